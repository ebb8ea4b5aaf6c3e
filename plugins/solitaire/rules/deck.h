#pragma once

#include "card.h"

#include <QList>
#include <QVariant>

// Kinds of pile. Saved games store the number; 4 is never used.
enum DeckType : int {
    Foundation = 0,
    Stock = 1,
    Waste = 2,
    Tableau = 3,
    FreeCell = 5,
    Reserve = 6,
    Dealing = 7,
};

// One pile of cards; index 0 is the bottom card, the last one the top card.
class Deck
{
public:
    // A full pack of 52, face down for a stock and face up otherwise, shuffled.
    explicit Deck(DeckType type);
    Deck(QList<Card> cards, DeckType type);
    // Restores a pile from serialize()'s form; every card gets a new identity.
    explicit Deck(const QVariant& serialized);

    QList<Card>& cards() { return m_cards; }
    const QList<Card>& cards() const { return m_cards; }
    DeckType type() const { return m_type; }

    void addCard(int cardNo, bool faceUp);
    // Removes and returns the bottom card; an empty pile gives a fresh null card.
    Card pop();
    // Uses the C library's rand(): n - 1 calls for n cards.
    void shuffle();
    QVariant serialize() const;

    bool operator==(const Deck& other) const;
    bool operator!=(const Deck& other) const { return !(*this == other); }

private:
    QList<Card> m_cards;
    DeckType m_type;
};
