#include "klondikeruleset.h"
#include "solitaire_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace solitaire_test;

namespace {

const std::string kClubs = "Ac 2c 3c 4c 5c 6c 7c 8c 9c 10c Jc Qc Kc";

TEST(Klondike, LayoutAndDeal)
{
    std::srand(3);
    const KlondikeRuleset klondike;
    const auto game = newGame(klondike, 600, 900);
    std::vector<PlacedPile> piles = {{Stock, 9, 84}, {Waste, 91, 84}};
    for (int x : {255, 337, 419, 501})
        piles.push_back({Foundation, x, 84});
    for (int c = 0; c < 7; ++c)
        piles.push_back({Tableau, 9 + c * 82, 229});
    expectLayout(*game, 75, 112, piles);

    EXPECT_EQ(pileSizes(*game), (std::vector<int>{24, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(faceUpCount(*(*game)[0]), 0);
    for (int c = 0; c < 7; ++c) {
        const Deck& column = *(*game)[6 + c];
        EXPECT_EQ(faceUpCount(column), 1);
        EXPECT_TRUE(column.cards().last().faceUp());
    }
    EXPECT_EQ(cardNumberCounts(*game), std::vector<int>(52, 1));
}

TEST(Klondike, DealTakesTheStocksBottomCardsInOrder)
{
    std::srand(1);
    const auto game = newGame(KlondikeRuleset(), 600, 900);
    // After srand(1) the stock begins 4, 51, 11, ...: the first column gets the first card.
    EXPECT_EQ((*game)[6]->cards()[0].cardNo(), 4);
    EXPECT_EQ((*game)[7]->cards()[0].cardNo(), 51);
    EXPECT_EQ((*game)[7]->cards()[1].cardNo(), 11);
}

TEST(DoubleKlondike, LayoutAndDeal)
{
    std::srand(3);
    const DoubleKlondikeRuleset doubleKlondike;
    EXPECT_EQ(doubleKlondike.gameName(), "Double Klondike");
    const auto game = newGame(doubleKlondike, 600, 900);
    std::vector<PlacedPile> piles;
    for (int k = 0; k < 8; ++k)
        piles.push_back({Foundation, 12 + k * 66, 90});
    piles.push_back({Stock, 12, 207});
    piles.push_back({Waste, 78, 207});
    for (int c = 0; c < 9; ++c)
        piles.push_back({Tableau, 12 + c * 66, 324});
    expectLayout(*game, 60, 90, piles);

    EXPECT_EQ(pileSizes(*game),
              (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 59, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(faceUpCount(*(*game)[8]), 0);
    for (int c = 0; c < 9; ++c)
        EXPECT_EQ(faceUpCount(*(*game)[10 + c]), 1);
    EXPECT_EQ(cardNumberCounts(*game), std::vector<int>(52, 2));
}

TEST(Klondike, Selection)
{
    const SelectCase cases[] = {
        {"face-down card", {Tableau, "#9c 8h"}, 0, false},
        {"alternating run from its first card", {Tableau, "#9c 8h 7s 6d"}, 1, true},
        {"top card", {Tableau, "#9c 8h 7s"}, -1, true},
        {"run that does not alternate", {Tableau, "8h 7d"}, 0, false},
        {"run that skips a rank", {Tableau, "8h 6s"}, 0, false},
        {"waste top card", {Waste, "#4c 5h 6s"}, -1, true},
        {"face-up waste card below the top", {Waste, "#4c 5h 6s"}, 1, false},
        {"foundation top card", {Foundation, "Ac 2c"}, -1, false},
        {"stock card", {Stock, "#Ac #2c"}, -1, false},
    };
    for (const SelectCase& c : cases)
        expectSelect(KlondikeRuleset(), c);

    Deck column(parseCards("Kc"), Tableau);
    EXPECT_FALSE(KlondikeRuleset().canSelect(Card::null(), &column));
}

TEST(Klondike, Moves)
{
    const MoveCase cases[] = {
        {"7h onto 8s", {{Tableau, "8s"}, {Tableau, "#3c 7h"}}, 1, -1, 0, true},
        {"7h onto 8d", {{Tableau, "8d"}, {Tableau, "#3c 7h"}}, 1, -1, 0, false},
        {"7h onto 9s", {{Tableau, "9s"}, {Tableau, "#3c 7h"}}, 1, -1, 0, false},
        {"run 7h 6c onto 8s", {{Tableau, "8s"}, {Tableau, "#2c 7h 6c"}}, 1, 1, 0, true},
        {"broken run", {{Tableau, "8s"}, {Tableau, "7h 6d"}}, 1, 0, 0, false},
        {"King onto empty column", {{Tableau, ""}, {Tableau, "#2c Kh"}}, 1, -1, 0, true},
        {"King run onto empty column", {{Tableau, ""}, {Tableau, "#2c Kh Qs Jd"}}, 1, 1, 0, true},
        {"Queen onto empty column", {{Tableau, ""}, {Tableau, "#2c Qh"}}, 1, -1, 0, false},
        {"Ace onto empty foundation", {{Foundation, ""}, {Tableau, "#2c Ah"}}, 1, -1, 0, true},
        {"2 onto empty foundation", {{Foundation, ""}, {Tableau, "2h"}}, 1, -1, 0, false},
        {"2h onto Ah", {{Foundation, "Ah"}, {Tableau, "2h"}}, 1, -1, 0, true},
        {"2d onto Ah", {{Foundation, "Ah"}, {Tableau, "2d"}}, 1, -1, 0, false},
        {"3h onto Ah", {{Foundation, "Ah"}, {Tableau, "3h"}}, 1, -1, 0, false},
        {"run onto foundation though its first card fits",
         {{Foundation, "Ah"}, {Tableau, "2h As"}}, 1, 0, 0, false},
        {"waste top onto column", {{Tableau, "8s"}, {Waste, "#4c 7h"}}, 1, -1, 0, true},
        {"waste top onto foundation", {{Foundation, "Ah 2h"}, {Waste, "#4c 3h"}}, 1, -1, 0, true},
        {"onto the waste", {{Waste, "8s"}, {Tableau, "7h"}}, 1, -1, 0, false},
        {"onto the stock", {{Stock, ""}, {Tableau, "7h"}}, 1, -1, 0, false},
    };
    for (const MoveCase& c : cases)
        expectMove(KlondikeRuleset(), c);
}

TEST(Klondike, MoveTurnsTheNewTopCardFaceUp)
{
    Table table({{Tableau, "8s"}, {Tableau, "#3c #Jd 7h"}, {Tableau, "Ks"}, {Tableau, ""}});
    const KlondikeRuleset klondike;
    ASSERT_TRUE(klondike.tryMove(table[1], table[0], table[1]->cards().last(), table.decks));
    EXPECT_EQ(describe(table[1]->cards()), "#3c Jd");
    EXPECT_EQ(describe(table[0]->cards()), "8s 7h");

    ASSERT_TRUE(klondike.tryMove(table[2], table[3], table[2]->cards().last(), table.decks));
    EXPECT_TRUE(table[2]->cards().isEmpty());

    Table waste({{Waste, "#4c #9d 5h"}, {Tableau, "6s"}});
    ASSERT_TRUE(klondike.tryMove(waste[0], waste[1], waste[0]->cards().last(), waste.decks));
    EXPECT_EQ(describe(waste[0]->cards()), "#4c 9d");
}

TEST(Klondike, StockTurnsThreeAndTurnsTheWasteBack)
{
    const KlondikeRuleset klondike;
    Table table({{Stock, "#Ac #2c #3c #4c #5c"}, {Waste, ""}});
    Deck* stock = table[0];
    Deck* waste = table[1];

    klondike.stockTap(stock, table.decks);
    EXPECT_EQ(describe(waste->cards()), "Ac 2c 3c");
    EXPECT_EQ(describe(stock->cards()), "#4c #5c");

    klondike.stockTap(stock, table.decks);
    EXPECT_EQ(describe(waste->cards()), "#Ac #2c #3c 4c 5c");
    EXPECT_TRUE(stock->cards().isEmpty());

    klondike.stockTap(stock, table.decks);
    EXPECT_TRUE(waste->cards().isEmpty());
    EXPECT_EQ(describe(stock->cards()), "#Ac #2c #3c #4c #5c");

    klondike.stockTap(stock, table.decks);
    EXPECT_EQ(describe(waste->cards()), "Ac 2c 3c");
}

TEST(Klondike, StockTapWithNothingToTurn)
{
    const KlondikeRuleset klondike;
    Table empty({{Stock, ""}, {Waste, ""}});
    klondike.stockTap(empty[0], empty.decks);
    EXPECT_EQ(pileSizes(empty), (std::vector<int>{0, 0}));

    Table noWaste({{Stock, "#Ac"}, {Tableau, ""}});
    klondike.stockTap(noWaste[0], noWaste.decks);
    EXPECT_EQ(pileSizes(noWaste), (std::vector<int>{1, 0}));
}

TEST(Klondike, WonWhenEveryFoundationIsFull)
{
    const std::string hearts = "Ah 2h 3h 4h 5h 6h 7h 8h 9h 10h Jh Qh Kh";
    const std::string twelve = "Ah 2h 3h 4h 5h 6h 7h 8h 9h 10h Jh Qh";
    Table won({{Stock, ""}, {Foundation, kClubs}, {Foundation, kClubs}, {Foundation, kClubs},
               {Foundation, hearts}, {Tableau, ""}});
    EXPECT_TRUE(KlondikeRuleset().hasWon(won.decks));

    // Double Klondike builds both foundations of a suit together and needs all eight.
    std::vector<PileSetup> eight(7, PileSetup{Foundation, kClubs});
    eight.push_back({Foundation, twelve});
    Table notYet(eight);
    EXPECT_FALSE(DoubleKlondikeRuleset().hasWon(notYet.decks));
    notYet[7]->addCard(cardNumber(13, Hearts), true);
    EXPECT_TRUE(DoubleKlondikeRuleset().hasWon(notYet.decks));
}

}
