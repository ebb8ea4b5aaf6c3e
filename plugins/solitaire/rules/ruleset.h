#pragma once

#include "deck.h"

#include <QList>
#include <QMap>
#include <QRect>
#include <QString>

// One solitaire game's rules. A rule set holds no state: every position lives in the piles.
class Ruleset
{
public:
    virtual QString gameName() const = 0;
    virtual ~Ruleset();

    // Creates and deals every pile (the caller owns them), appends them to decks in the game's
    // order and stores the rectangle of each pile's bottom card, measured from (0, 0).
    virtual void layoutNewGame(const QRect& area, QList<Deck*>& decks,
                               QMap<Deck*, QRect>& locations) const = 0;
    // Moves card and every card above it from 'from' onto 'to' when that is legal; false leaves
    // every pile as it was.
    virtual bool tryMove(Deck* from, Deck* to, const Card& card, QList<Deck*> decks) const = 0;
    virtual void stockTap(Deck* stock, QList<Deck*> decks) const;
    virtual bool canSelect(const Card& card, Deck* deck) const = 0;
    virtual bool hasWon(QList<Deck*> decks) const = 0;

    static bool isDescendingSequence(const QList<Card>& cards, bool wrap);
    static bool isAscendingSequence(QList<Card> cards, bool wrap);
    static bool isAlternatingSequence(const QList<Card>& cards, bool wrap);
    static bool isSingleSuit(const QList<Card>& cards);
    static bool allFoundationsFilled(QList<Deck*> decks);
    static Deck* deckWithType(QList<Deck*> decks, DeckType type);

protected:
    // Appends the piles of a new game to the caller's lists, each with a card-sized rectangle.
    class PileLayout
    {
    public:
        PileLayout(QList<Deck*>& decks, QMap<Deck*, QRect>& locations, int cardWidth, int cardHeight);
        Deck* place(Deck* deck, int x, int y);

    private:
        QList<Deck*>& m_decks;
        QMap<Deck*, QRect>& m_locations;
        int m_cardWidth;
        int m_cardHeight;
    };

    // Card height, column pitch and row step follow from the card width in every game.
    struct CardGrid
    {
        int width;
        int height;
        int pitch;
        int rowStep;
    };
    static CardGrid cardGrid(int cardWidth);

    static Deck* emptyDeck(DeckType type);
    // Position of card in deck, or -1 when it is not there.
    static int positionOf(const Deck& deck, const Card& card);
    static bool isTopCard(const Deck& deck, const Card& card);
    // The card and every card above it; empty when the card is not in the deck.
    static QList<Card> runFrom(const Deck& deck, const Card& card);
    // Moves the cards from position 'from' upward onto 'to', keeping their order.
    static void moveRun(Deck& from, int position, Deck& to);
    static void turnTopFaceUp(Deck& deck);
    // A pile of count cards taken off the bottom of source, face down but for the last one taken.
    static Deck* dealPile(Deck& source, int count, DeckType type);
    // Two packs in one stock, shuffled once more after both were made.
    static Deck* newDoubleStock();
    // The three-at-a-time stock of Klondike and Demon, turning the waste back when it runs out.
    static void turnStockOntoWaste(Deck* stock, const QList<Deck*>& decks);
    // factor × length, truncated toward zero as the layouts require.
    static int scaled(double factor, int length);
};
