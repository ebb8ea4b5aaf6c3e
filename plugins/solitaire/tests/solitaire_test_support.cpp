#include "solitaire_test_support.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace solitaire_test {

int cardNumber(int rank, Suit suit)
{
    return suit * 13 + rank % 13;
}

namespace {

int parseRank(const std::string& rank)
{
    if (rank == "A")
        return 1;
    if (rank == "J")
        return 11;
    if (rank == "Q")
        return 12;
    if (rank == "K")
        return 13;
    const int value = std::stoi(rank);
    if (value < 2 || value > 10)
        throw std::invalid_argument("bad rank " + rank);
    return value;
}

Suit parseSuit(char suit)
{
    switch (suit) {
    case 'c': return Clubs;
    case 'd': return Diamonds;
    case 'h': return Hearts;
    case 's': return Spades;
    default: throw std::invalid_argument(std::string("bad suit ") + suit);
    }
}

int position(const Deck& deck, int index)
{
    return index < 0 ? deck.cards().size() + index : index;
}

}

QList<Card> parseCards(const std::string& text)
{
    QList<Card> cards;
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        const bool faceDown = word.front() == '#';
        if (faceDown)
            word.erase(0, 1);
        Card card(cardNumber(parseRank(word.substr(0, word.size() - 1)), parseSuit(word.back())));
        card.setFaceUp(!faceDown);
        cards.append(card);
    }
    return cards;
}

std::string describe(const QList<Card>& cards)
{
    static const char* const ranks[] = {"", "A", "2", "3", "4", "5", "6", "7",
                                        "8", "9", "10", "J", "Q", "K"};
    static const char suits[] = "cdhs";
    std::string text;
    for (const Card& card : cards) {
        if (!text.empty())
            text += ' ';
        if (!card.faceUp())
            text += '#';
        text += ranks[card.rank()];
        text += suits[card.suit()];
    }
    return text;
}

Table::Table(const std::vector<PileSetup>& piles)
{
    for (const PileSetup& pile : piles)
        add(pile.type, pile.cards);
}

Table::~Table()
{
    qDeleteAll(decks);
}

Deck* Table::add(DeckType type, const std::string& cards)
{
    auto* deck = new Deck(parseCards(cards), type);
    decks.append(deck);
    return deck;
}

Table::Snapshot Table::snapshot() const
{
    Snapshot snapshot;
    for (const Deck* deck : decks) {
        snapshot.faces.push_back(describe(deck->cards()));
        snapshot.identities.append(deck->cards());
    }
    return snapshot;
}

std::unique_ptr<Table> newGame(const Ruleset& ruleset, int width, int height)
{
    auto table = std::make_unique<Table>();
    ruleset.layoutNewGame(QRect(0, 0, width, height), table->decks, table->locations);
    return table;
}

std::vector<int> pileSizes(const Table& table)
{
    std::vector<int> sizes;
    for (const Deck* deck : table.decks)
        sizes.push_back(deck->cards().size());
    return sizes;
}

std::vector<DeckType> pileTypes(const Table& table)
{
    std::vector<DeckType> types;
    for (const Deck* deck : table.decks)
        types.push_back(deck->type());
    return types;
}

int faceUpCount(const Deck& deck)
{
    int count = 0;
    for (const Card& card : deck.cards())
        count += card.faceUp() ? 1 : 0;
    return count;
}

void expectLayout(const Table& table, int cardWidth, int cardHeight,
                  const std::vector<PlacedPile>& piles)
{
    ASSERT_EQ(table.decks.size(), static_cast<int>(piles.size()));
    ASSERT_EQ(table.locations.size(), static_cast<int>(piles.size()));
    for (int i = 0; i < table.decks.size(); ++i) {
        SCOPED_TRACE("pile " + std::to_string(i));
        Deck* deck = table.decks[i];
        EXPECT_EQ(deck->type(), piles[i].type);
        ASSERT_TRUE(table.locations.contains(deck));
        EXPECT_EQ(table.locations.value(deck), QRect(piles[i].x, piles[i].y, cardWidth, cardHeight));
    }
}

std::vector<int> cardNumberCounts(const Table& table)
{
    std::vector<int> counts(52, 0);
    for (const Deck* deck : table.decks) {
        for (const Card& card : deck->cards())
            ++counts.at(card.cardNo());
    }
    return counts;
}

void expectMove(const Ruleset& ruleset, const MoveCase& move)
{
    SCOPED_TRACE(move.label);
    Table table(move.piles);
    Deck* from = table[move.from];
    Deck* to = table[move.to];
    const int at = position(*from, move.card);
    const Card card = from->cards().at(at);
    const QList<Card> run = from->cards().mid(at);
    const int toSize = to->cards().size();
    const Table::Snapshot before = table.snapshot();

    ASSERT_EQ(ruleset.tryMove(from, to, card, table.decks), move.legal);
    if (!move.legal) {
        const Table::Snapshot after = table.snapshot();
        EXPECT_EQ(after.faces, before.faces);
        EXPECT_TRUE(after.identities == before.identities);
        return;
    }
    EXPECT_TRUE(from->cards().mid(0, at) == before.identities.at(move.from).mid(0, at))
        << "the cards below the run stay";
    EXPECT_EQ(to->cards().mid(toSize, run.size()), run);
}

void expectSelect(const Ruleset& ruleset, const SelectCase& select)
{
    SCOPED_TRACE(select.label);
    Table table({select.pile});
    Deck* deck = table[0];
    const Card card = deck->cards().at(position(*deck, select.card));
    EXPECT_EQ(ruleset.canSelect(card, deck), select.selectable);
}

}
