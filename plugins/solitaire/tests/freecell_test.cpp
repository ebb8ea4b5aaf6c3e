#include "freecellruleset.h"
#include "solitaire_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace solitaire_test;

namespace {

TEST(Freecell, LayoutAndDeal)
{
    std::srand(3);
    const FreecellRuleset freecell;
    const auto game = newGame(freecell, 600, 900);
    std::vector<PlacedPile> piles;
    for (int k = 0; k < 4; ++k)
        piles.push_back({Foundation, 13 + k * 72, 99});
    for (int x : {301, 373, 445, 517})
        piles.push_back({FreeCell, x, 99});
    for (int c = 0; c < 8; ++c)
        piles.push_back({Tableau, 13 + c * 72, 227});
    expectLayout(*game, 66, 99, piles);

    EXPECT_EQ(pileSizes(*game), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 7, 7, 7, 7, 6, 6, 6, 6}));
    for (const Deck* deck : game->decks)
        EXPECT_EQ(faceUpCount(*deck), deck->cards().size());
    EXPECT_EQ(cardNumberCounts(*game), std::vector<int>(52, 1));
}

TEST(Freecell, Selection)
{
    const SelectCase cases[] = {
        {"alternating run", {Tableau, "9c 8h 7s"}, 0, true},
        {"top card", {Tableau, "9c 8d"}, -1, true},
        {"run that does not alternate", {Tableau, "8h 7d"}, 0, false},
        {"free cell card", {FreeCell, "Qd"}, 0, true},
        {"foundation card", {Foundation, "Ac"}, 0, false},
        {"faces are not looked at", {Tableau, "#8h"}, 0, true},
    };
    for (const SelectCase& c : cases)
        expectSelect(FreecellRuleset(), c);

    Deck column(parseCards("Kc"), Tableau);
    EXPECT_FALSE(FreecellRuleset().canSelect(Card::null(), &column));
}

const PileSetup kFullCell{FreeCell, "Kd"};
const PileSetup kEmptyCell{FreeCell, ""};
const std::string kLongRun = "Kh Qs Jh 10s 9h 8s 7h 6s 5h 4s 3h";

TEST(Freecell, Moves)
{
    const MoveCase cases[] = {
        {"6c onto 7h", {{Tableau, "7h"}, {Tableau, "Kd 6c"}}, 1, -1, 0, true},
        {"6c onto 7s", {{Tableau, "7s"}, {Tableau, "Kd 6c"}}, 1, -1, 0, false},
        {"any card onto an empty column", {{Tableau, ""}, {Tableau, "Kd 5d"}}, 1, -1, 0, true},
        {"single card with no free space",
         {kFullCell, kFullCell, kFullCell, kFullCell, {Tableau, "7d"}, {Tableau, "Kd 7h 6c"}},
         5, -1, 4, true},
        {"two cards with no free space",
         {kFullCell, kFullCell, kFullCell, kFullCell, {Tableau, "8s"}, {Tableau, "Kd 7h 6c"}},
         5, 1, 4, false},
        {"ten cards with four cells and another empty column",
         {kEmptyCell, kEmptyCell, kEmptyCell, kEmptyCell, {Tableau, ""}, {Tableau, ""},
          {Tableau, kLongRun}},
         6, 1, 4, true},
        {"eleven cards with four cells and another empty column",
         {kEmptyCell, kEmptyCell, kEmptyCell, kEmptyCell, {Tableau, ""}, {Tableau, ""},
          {Tableau, kLongRun}},
         6, 0, 4, false},
        {"three cards to an empty column with two cells",
         {kEmptyCell, kEmptyCell, kFullCell, kFullCell, {Tableau, ""}, {Tableau, "Kd 7h 6c 5d"}},
         5, 1, 4, true},
        {"four cards to an empty column with two cells",
         {kEmptyCell, kEmptyCell, kFullCell, kFullCell, {Tableau, ""}, {Tableau, "8s 7h 6c 5d"}},
         5, 0, 4, false},
        {"run that does not alternate", {{Tableau, "9s"}, {Tableau, "8h 7d"}}, 1, 0, 0, false},
        {"card into an empty free cell", {kEmptyCell, {Tableau, "Kd 5d"}}, 1, -1, 0, true},
        {"card from a free cell into another", {kEmptyCell, {FreeCell, "5d"}}, 1, -1, 0, true},
        {"card into an occupied free cell", {kFullCell, {Tableau, "5d"}}, 1, -1, 0, false},
        {"run into an empty free cell", {kEmptyCell, {Tableau, "6c 5d"}}, 1, 0, 0, false},
        {"Ace onto empty foundation", {{Foundation, ""}, {Tableau, "Kd Ah"}}, 1, -1, 0, true},
        {"2 onto empty foundation", {{Foundation, ""}, {Tableau, "2h"}}, 1, -1, 0, false},
        {"2h onto Ah", {{Foundation, "Ah"}, {FreeCell, "2h"}}, 1, -1, 0, true},
        {"2d onto Ah", {{Foundation, "Ah"}, {Tableau, "2d"}}, 1, -1, 0, false},
        {"run onto foundation though its first card fits",
         {{Foundation, "Ah"}, {Tableau, "2h As"}}, 1, 0, 0, false},
        {"onto a waste", {{Waste, ""}, {Tableau, "5d"}}, 1, -1, 0, false},
        {"onto a stock", {{Stock, ""}, {Tableau, "5d"}}, 1, -1, 0, false},
    };
    for (const MoveCase& c : cases)
        expectMove(FreecellRuleset(), c);
}

TEST(Freecell, MovesTurnNoCard)
{
    Table table({{Tableau, "7h"}, {Tableau, "#Kd 6c"}});
    ASSERT_TRUE(FreecellRuleset().tryMove(table[1], table[0], table[1]->cards().last(), table.decks));
    EXPECT_EQ(describe(table[1]->cards()), "#Kd");
}

// A whole deal after srand(6), as pile index the card leaves, card number, pile index it joins.
struct ScriptedMove
{
    int from;
    int cardNo;
    int to;
};

const ScriptedMove kWinningGame[] = {
    {15, 14, 0}, {9, 36, 14}, {14, 50, 10}, {8, 8, 4}, {8, 1, 1}, {9, 18, 5}, {9, 40, 2},
    {4, 8, 9}, {12, 16, 14}, {12, 13, 4}, {12, 3, 6}, {12, 15, 0}, {14, 16, 0}, {12, 34, 7},
    {15, 29, 14}, {5, 18, 15}, {14, 43, 15}, {11, 47, 14}, {11, 51, 5}, {11, 48, 8},
    {11, 27, 3}, {11, 41, 2}, {12, 28, 3}, {15, 29, 3}, {11, 37, 12}, {7, 34, 8}, {11, 32, 13},
    {14, 35, 11}, {13, 7, 8}, {13, 10, 12}, {9, 22, 12}, {13, 46, 9}, {13, 20, 12}, {14, 44, 8},
    {13, 4, 14}, {13, 9, 10}, {4, 13, 13}, {5, 51, 13}, {15, 6, 12}, {15, 19, 9}, {15, 5, 9},
    {15, 24, 13}, {10, 38, 15}, {10, 49, 13}, {10, 17, 0}, {11, 35, 13}, {6, 3, 11},
    {8, 34, 15}, {12, 18, 10}, {14, 31, 12}, {8, 23, 14}, {8, 25, 4}, {8, 30, 3}, {8, 2, 1},
    {8, 42, 2}, {10, 43, 2}, {10, 18, 0}, {11, 3, 1}, {12, 4, 1}, {9, 5, 1}, {9, 19, 0},
    {12, 31, 3}, {12, 6, 1}, {12, 20, 0}, {15, 44, 2}, {10, 45, 2}, {9, 46, 2}, {9, 21, 0},
    {13, 47, 2}, {14, 48, 2}, {15, 32, 3}, {15, 7, 1}, {12, 8, 1}, {12, 22, 0}, {14, 23, 0},
    {10, 39, 8}, {10, 12, 9}, {10, 33, 3}, {15, 34, 3}, {13, 35, 3}, {13, 49, 2}, {13, 24, 0},
    {4, 25, 0}, {15, 9, 1}, {12, 10, 1}, {14, 11, 1}, {9, 12, 1}, {15, 36, 3}, {12, 37, 3},
    {15, 50, 2}, {13, 51, 2}, {8, 39, 2}, {13, 13, 0}, {15, 38, 3}, {9, 26, 3}, {9, 0, 1},
};

TEST(Freecell, ScriptedGameIsWon)
{
    std::srand(6);
    const FreecellRuleset freecell;
    const auto game = newGame(freecell, 600, 900);
    int step = 0;
    for (const ScriptedMove& move : kWinningGame) {
        SCOPED_TRACE("move " + std::to_string(step++));
        ASSERT_FALSE(freecell.hasWon(game->decks));
        Deck* from = game->decks.at(move.from);
        Deck* to = game->decks.at(move.to);
        const auto found = std::find_if(from->cards().begin(), from->cards().end(),
                                        [&](const Card& card) { return card.cardNo() == move.cardNo; });
        ASSERT_NE(found, from->cards().end());
        const Card card = *found;
        ASSERT_TRUE(freecell.canSelect(card, from));
        ASSERT_TRUE(freecell.tryMove(from, to, card, game->decks));
        EXPECT_TRUE(to->cards().contains(card));
    }
    EXPECT_TRUE(freecell.hasWon(game->decks));
    EXPECT_EQ(pileSizes(*game), (std::vector<int>{13, 13, 13, 13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

}
