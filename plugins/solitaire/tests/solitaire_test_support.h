#pragma once

#include "deck.h"
#include "ruleset.h"

#include <QList>
#include <QMap>
#include <QRect>
#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace solitaire_test {

enum Suit { Clubs = 0, Diamonds = 1, Hearts = 2, Spades = 3 };

// The number of a card: rank 1 (Ace) to 13 (King) within a suit.
int cardNumber(int rank, Suit suit);

// Cards written as "Kc Qh 10s #7d": rank A, 2-10, J, Q, K, suit c/d/h/s; '#' lays it face down.
QList<Card> parseCards(const std::string& text);
// The same notation for what a pile holds now.
std::string describe(const QList<Card>& cards);

struct PileSetup
{
    DeckType type;
    std::string cards;
};

// Piles of one position, owned and deleted together.
class Table
{
public:
    Table() = default;
    explicit Table(const std::vector<PileSetup>& piles);
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    Deck* add(DeckType type, const std::string& cards);
    Deck* operator[](int index) const { return decks.at(index); }
    // Number, face and identity of every card of every pile, to see that nothing changed.
    struct Snapshot
    {
        std::vector<std::string> faces;
        QList<QList<Card>> identities;
    };
    Snapshot snapshot() const;

    QList<Deck*> decks;
    QMap<Deck*, QRect> locations;
};

// A new game laid out by the rule set, in an area of the given size.
std::unique_ptr<Table> newGame(const Ruleset& ruleset, int width, int height);

std::vector<int> pileSizes(const Table& table);
std::vector<DeckType> pileTypes(const Table& table);
int faceUpCount(const Deck& deck);

struct PlacedPile
{
    DeckType type;
    int x;
    int y;
};

// Checks the pile order and every pile's bottom-card rectangle of a new game.
void expectLayout(const Table& table, int cardWidth, int cardHeight,
                  const std::vector<PlacedPile>& piles);

// How often each card number occurs over all piles.
std::vector<int> cardNumberCounts(const Table& table);

// One tryMove case: the card at position 'card' of pile 'from' (negative counts from the top,
// -1 being the top card) onto pile 'to'.
struct MoveCase
{
    const char* label;
    std::vector<PileSetup> piles;
    int from;
    int card;
    int to;
    bool legal;
};

// Runs the move and checks it: a legal move carries the run, in order, onto 'to'; an illegal
// one changes nothing at all.
void expectMove(const Ruleset& ruleset, const MoveCase& move);

struct SelectCase
{
    const char* label;
    PileSetup pile;
    int card;
    bool selectable;
};

void expectSelect(const Ruleset& ruleset, const SelectCase& select);

}
