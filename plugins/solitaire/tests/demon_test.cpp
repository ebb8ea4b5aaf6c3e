#include "demonruleset.h"
#include "solitaire_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace solitaire_test;

namespace {

TEST(Demon, LayoutAndDeal)
{
    std::srand(3);
    const DemonRuleset demon;
    const auto game = newGame(demon, 600, 900);
    std::vector<PlacedPile> piles = {{Stock, 9, 112}};
    for (int x : {255, 337, 419, 501})
        piles.push_back({Foundation, x, 112});
    piles.push_back({Waste, 91, 112});
    piles.push_back({Reserve, 91, 257});
    for (int x : {255, 337, 419, 501})
        piles.push_back({Tableau, x, 257});
    expectLayout(*game, 75, 112, piles);

    EXPECT_EQ(pileSizes(*game), (std::vector<int>{34, 1, 0, 0, 0, 0, 13, 1, 1, 1, 1}));
    EXPECT_EQ(faceUpCount(*(*game)[0]), 0);
    EXPECT_TRUE((*game)[1]->cards()[0].faceUp());
    const Deck& reserve = *(*game)[6];
    EXPECT_EQ(faceUpCount(reserve), 1);
    EXPECT_TRUE(reserve.cards().last().faceUp());
    for (int k = 7; k < 11; ++k)
        EXPECT_EQ(faceUpCount(*(*game)[k]), 1);
    EXPECT_EQ(cardNumberCounts(*game), std::vector<int>(52, 1));
}

TEST(Demon, DealTakesTheFoundationCardFirst)
{
    std::srand(1);
    const auto game = newGame(DemonRuleset(), 600, 900);
    // After srand(1) the stock begins 4, 51, 11: the base card, then the reserve.
    EXPECT_EQ((*game)[1]->cards()[0].cardNo(), 4);
    EXPECT_EQ((*game)[6]->cards()[0].cardNo(), 51);
}

TEST(Demon, Selection)
{
    const SelectCase cases[] = {
        {"waste top card", {Waste, "#2c 5h 6s"}, -1, true},
        {"waste card below the top", {Waste, "#2c 5h 6s"}, 1, false},
        {"reserve top card", {Reserve, "#2c #9d Qh"}, -1, true},
        {"face-down reserve card", {Reserve, "#2c #9d Qh"}, 1, false},
        {"column's bottom card", {Tableau, "9c 8h 7s"}, 0, true},
        {"column's top card", {Tableau, "9c 8h 7s"}, -1, true},
        {"column's middle card", {Tableau, "9c 8h 7s"}, 1, false},
        {"foundation card", {Foundation, "7c 8c"}, -1, false},
        {"stock card", {Stock, "#7c"}, 0, false},
    };
    for (const SelectCase& c : cases)
        expectSelect(DemonRuleset(), c);

    Deck column(parseCards("Kc"), Tableau);
    EXPECT_FALSE(DemonRuleset().canSelect(Card::null(), &column));
}

TEST(Demon, Moves)
{
    const PileSetup base{Foundation, "7c"};
    const MoveCase cases[] = {
        {"base rank onto an empty foundation", {base, {Foundation, ""}, {Waste, "7h"}}, 2, -1, 1, true},
        {"other rank onto an empty foundation", {base, {Foundation, ""}, {Waste, "8h"}}, 2, -1, 1,
         false},
        {"Ace when every foundation is empty", {{Foundation, ""}, {Waste, "Ac"}}, 1, -1, 0, true},
        {"5 when every foundation is empty", {{Foundation, ""}, {Waste, "5c"}}, 1, -1, 0, false},
        {"8c onto 7c", {base, {Tableau, "8c"}}, 1, -1, 0, true},
        {"Ace after King on a foundation", {{Foundation, "7c 8c 9c 10c Jc Qc Kc"}, {Waste, "Ac"}},
         1, -1, 0, true},
        {"other suit on a foundation", {base, {Waste, "8s"}}, 1, -1, 0, false},
        {"rank skipped on a foundation", {base, {Waste, "9c"}}, 1, -1, 0, false},
        {"column top card onto a foundation", {base, {Tableau, "Kd 8c"}}, 1, -1, 0, true},
        {"waste card below the top onto a foundation", {base, {Waste, "8c 2d"}}, 1, 0, 0, false},
        {"whole column, black King onto red Ace", {{Tableau, "2s Ah"}, {Tableau, "Ks Qh Jc"}}, 1, 0,
         0, true},
        {"whole column of the same colour", {{Tableau, "9h"}, {Tableau, "8d 7s"}}, 1, 0, 0, false},
        {"column top card that is not its bottom", {{Tableau, "9h"}, {Tableau, "Ks 8c"}}, 1, -1, 0,
         false},
        {"alternating column onto an empty column", {{Tableau, ""}, {Tableau, "Ac Kh Qs"}}, 1, 0, 0,
         true},
        {"mixed column onto an empty column", {{Tableau, ""}, {Tableau, "Ac Kc"}}, 1, 0, 0, false},
        {"red 5 from the waste onto a black 6", {{Tableau, "6s"}, {Waste, "5h"}}, 1, -1, 0, true},
        {"red 5 from the waste onto a red 6", {{Tableau, "6d"}, {Waste, "5h"}}, 1, -1, 0, false},
        {"red 5 from the waste onto a black 7", {{Tableau, "7c"}, {Waste, "5h"}}, 1, -1, 0, false},
        {"King from the waste onto an Ace", {{Tableau, "Ad"}, {Waste, "Kc"}}, 1, -1, 0, true},
        {"waste card onto an empty column", {{Tableau, ""}, {Waste, "5h"}}, 1, -1, 0, true},
        {"reserve top card onto a column", {{Tableau, "6s"}, {Reserve, "#Kc 5h"}}, 1, -1, 0, true},
        {"onto the waste", {{Waste, "6s"}, {Tableau, "5h"}}, 1, -1, 0, false},
        {"onto the reserve", {{Reserve, "6s"}, {Tableau, "5h"}}, 1, -1, 0, false},
        {"onto the stock", {{Stock, ""}, {Tableau, "5h"}}, 1, -1, 0, false},
    };
    for (const MoveCase& c : cases)
        expectMove(DemonRuleset(), c);
}

TEST(Demon, FoundationRunsFromTheBaseRoundTheCorner)
{
    const DemonRuleset demon;
    Table table({{Foundation, "7c"}, {Waste, ""}});
    for (const char* card : {"8c", "9c", "10c", "Jc", "Qc", "Kc", "Ac", "2c", "3c", "4c", "5c", "6c"}) {
        SCOPED_TRACE(card);
        table[1]->cards().append(parseCards(card));
        ASSERT_TRUE(demon.tryMove(table[1], table[0], table[1]->cards().last(), table.decks));
    }
    EXPECT_TRUE(demon.hasWon(table.decks));
}

TEST(Demon, EmptiedColumnIsRefilledFromTheReserve)
{
    const DemonRuleset demon;
    Table table({{Foundation, "4c"}, {Reserve, "#9d #Qh 2s"}, {Tableau, "5c"}});
    ASSERT_TRUE(demon.tryMove(table[2], table[0], table[2]->cards().last(), table.decks));
    EXPECT_EQ(describe(table[2]->cards()), "2s");
    EXPECT_EQ(describe(table[1]->cards()), "#9d Qh");

    // The reserve's last card leaves nothing to turn.
    Table last({{Tableau, "6h"}, {Reserve, "Jd"}, {Tableau, "5c"}});
    ASSERT_TRUE(demon.tryMove(last[2], last[0], last[2]->cards().last(), last.decks));
    EXPECT_EQ(describe(last[2]->cards()), "Jd");
    EXPECT_TRUE(last[1]->cards().isEmpty());

    // With the reserve empty the column stays empty and takes any card.
    Table empty({{Tableau, "6h"}, {Reserve, ""}, {Tableau, "5c"}, {Waste, "Qs"}});
    ASSERT_TRUE(demon.tryMove(empty[2], empty[0], empty[2]->cards().last(), empty.decks));
    EXPECT_TRUE(empty[2]->cards().isEmpty());
    ASSERT_TRUE(demon.tryMove(empty[3], empty[2], empty[3]->cards().last(), empty.decks));
    EXPECT_EQ(describe(empty[2]->cards()), "Qs");
}

TEST(Demon, MovesFromWasteAndReserveTurnTheirNewTopCard)
{
    const DemonRuleset demon;
    Table table({{Tableau, "6s"}, {Waste, "#4c #5h"}, {Reserve, "#9d #5d"}});
    ASSERT_TRUE(demon.tryMove(table[1], table[0], table[1]->cards().last(), table.decks));
    EXPECT_EQ(describe(table[1]->cards()), "4c");
    table[0]->cards().removeLast();
    ASSERT_TRUE(demon.tryMove(table[2], table[0], table[2]->cards().last(), table.decks));
    EXPECT_EQ(describe(table[2]->cards()), "9d");
}

TEST(Demon, StockTurnsThreeAndTurnsTheWasteBack)
{
    const DemonRuleset demon;
    Table table({{Stock, "#Ac #2c #3c #4c"}, {Foundation, ""}, {Waste, ""}});
    demon.stockTap(table[0], table.decks);
    EXPECT_EQ(describe(table[2]->cards()), "Ac 2c 3c");
    demon.stockTap(table[0], table.decks);
    EXPECT_EQ(describe(table[2]->cards()), "#Ac #2c #3c 4c");
    demon.stockTap(table[0], table.decks);
    EXPECT_EQ(describe(table[0]->cards()), "#Ac #2c #3c #4c");
    EXPECT_TRUE(table[2]->cards().isEmpty());

    Table noWaste({{Stock, "#Ac"}});
    demon.stockTap(noWaste[0], noWaste.decks);
    EXPECT_EQ(describe(noWaste[0]->cards()), "#Ac");
}

}
