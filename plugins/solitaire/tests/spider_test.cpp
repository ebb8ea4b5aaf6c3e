#include "solitaire_test_support.h"
#include "spideretteruleset.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace solitaire_test;

namespace {

const std::string kSpadesDown = "Ks Qs Js 10s 9s 8s 7s 6s 5s 4s 3s 2s As";

void expectEachColumnShowsOnlyItsTopCard(const Table& game)
{
    for (const Deck* deck : game.decks) {
        if (deck->type() != Tableau)
            continue;
        EXPECT_EQ(faceUpCount(*deck), 1);
        EXPECT_TRUE(deck->cards().last().faceUp());
    }
}

TEST(Spiderette, LayoutAndDeal)
{
    std::srand(3);
    const SpideretteRuleset spiderette;
    const auto game = newGame(spiderette, 600, 800);
    std::vector<PlacedPile> piles = {{Stock, 507, 576}};
    for (int c = 0; c < 7; ++c)
        piles.push_back({Tableau, 15 + c * 82, 112});
    for (int x : {15, 97, 179, 261})
        piles.push_back({Foundation, x, 576});
    expectLayout(*game, 75, 112, piles);

    EXPECT_EQ(pileSizes(*game), (std::vector<int>{24, 1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 0}));
    EXPECT_EQ(faceUpCount(*(*game)[0]), 0);
    expectEachColumnShowsOnlyItsTopCard(*game);
    EXPECT_EQ(cardNumberCounts(*game), std::vector<int>(52, 1));
}

TEST(Spider, LayoutAndDeal)
{
    std::srand(3);
    const SpiderRuleset spider;
    EXPECT_EQ(spider.gameName(), "Spider");
    const auto game = newGame(spider, 600, 800);
    std::vector<PlacedPile> piles = {{Stock, 505, 650}};
    for (int c = 0; c < 10; ++c)
        piles.push_back({Tableau, 10 + c * 55, 75});
    for (int k = 0; k < 8; ++k)
        piles.push_back({Foundation, 10 + k * 55, 650});
    expectLayout(*game, 50, 75, piles);

    EXPECT_EQ(pileSizes(*game),
              (std::vector<int>{50, 6, 6, 6, 6, 5, 5, 5, 5, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0}));
    expectEachColumnShowsOnlyItsTopCard(*game);
    EXPECT_EQ(cardNumberCounts(*game), std::vector<int>(52, 2));
}

TEST(Spiderette, Selection)
{
    const SelectCase cases[] = {
        {"descending run of mixed suits", {Tableau, "#Kc 9s 8h 7c"}, 1, true},
        {"face-down card", {Tableau, "#Kc 9s 8h 7c"}, 0, false},
        {"run with a gap", {Tableau, "9s 7h"}, 0, false},
        {"run that climbs", {Tableau, "7s 8h"}, 0, false},
        {"top card", {Tableau, "9s 7h"}, -1, true},
        {"foundation card", {Foundation, kSpadesDown}, -1, false},
    };
    for (const SelectCase& c : cases)
        expectSelect(SpideretteRuleset(), c);

    Deck column(parseCards("Kc"), Tableau);
    EXPECT_FALSE(SpideretteRuleset().canSelect(Card::null(), &column));
}

TEST(Spiderette, Moves)
{
    const PileSetup mixedRun{Tableau, "#Kc 9s 8h 7c"};
    const MoveCase cases[] = {
        {"mixed run onto a red 10", {{Tableau, "10d"}, mixedRun}, 1, 1, 0, true},
        {"mixed run onto a black 10", {{Tableau, "10s"}, mixedRun}, 1, 1, 0, true},
        {"mixed run onto an empty column", {{Tableau, ""}, mixedRun}, 1, 1, 0, true},
        {"mixed run onto a 9", {{Tableau, "9h"}, mixedRun}, 1, 1, 0, false},
        {"mixed run onto a Jack", {{Tableau, "Jc"}, mixedRun}, 1, 1, 0, false},
        {"King-to-Ace run of one suit to an empty foundation",
         {{Foundation, ""}, {Tableau, "#5d " + kSpadesDown}}, 1, 1, 0, true},
        {"twelve-card run", {{Foundation, ""}, {Tableau, "Qs Js 10s 9s 8s 7s 6s 5s 4s 3s 2s As"}},
         1, 0, 0, false},
        {"thirteen cards of mixed suits",
         {{Foundation, ""}, {Tableau, "Ks Qs Js 10s 9s 8s 7h 6s 5s 4s 3s 2s As"}}, 1, 0, 0, false},
        {"run aimed at a non-empty foundation",
         {{Foundation, "Kh"}, {Tableau, kSpadesDown}}, 1, 0, 0, false},
        {"single card to the stock", {{Stock, "#4c"}, {Tableau, "5d"}}, 1, -1, 0, false},
        {"single card to a waste", {{Waste, ""}, {Tableau, "5d"}}, 1, -1, 0, false},
    };
    for (const MoveCase& c : cases)
        expectMove(SpideretteRuleset(), c);
}

TEST(Spiderette, MoveTurnsTheNewTopCardFaceUp)
{
    Table table({{Tableau, "10d"}, {Tableau, "#Kc #2h 9s 8h"}, {Foundation, ""},
                 {Tableau, kSpadesDown}});
    const SpideretteRuleset spiderette;
    ASSERT_TRUE(spiderette.tryMove(table[1], table[0], table[1]->cards()[2], table.decks));
    EXPECT_EQ(describe(table[1]->cards()), "#Kc 2h");
    EXPECT_EQ(describe(table[0]->cards()), "10d 9s 8h");

    ASSERT_TRUE(spiderette.tryMove(table[3], table[2], table[3]->cards()[0], table.decks));
    EXPECT_TRUE(table[3]->cards().isEmpty());
    EXPECT_EQ(table[2]->cards().size(), 13);
}

TEST(Spiderette, StockDealsOneCardToEveryColumn)
{
    std::srand(4);
    const SpideretteRuleset spiderette;
    const auto game = newGame(spiderette, 600, 800);
    Deck* stock = (*game)[0];
    const QList<Card> stockCards = stock->cards();

    spiderette.stockTap(stock, game->decks);
    EXPECT_EQ(pileSizes(*game), (std::vector<int>{17, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0}));
    for (int c = 0; c < 7; ++c) {
        EXPECT_EQ((*game)[1 + c]->cards().last(), stockCards[c]) << "in the order of the piles";
        EXPECT_TRUE((*game)[1 + c]->cards().last().faceUp());
    }
    spiderette.stockTap(stock, game->decks);
    spiderette.stockTap(stock, game->decks);
    spiderette.stockTap(stock, game->decks);
    EXPECT_EQ(pileSizes(*game), (std::vector<int>{0, 5, 6, 7, 7, 8, 9, 10, 0, 0, 0, 0}));
    spiderette.stockTap(stock, game->decks);
    EXPECT_EQ(pileSizes(*game), (std::vector<int>{0, 5, 6, 7, 7, 8, 9, 10, 0, 0, 0, 0}));
}

TEST(Spider, StockServesFiveDealsOfTen)
{
    std::srand(4);
    const SpiderRuleset spider;
    const auto game = newGame(spider, 600, 800);
    for (int deal = 0; deal < 5; ++deal)
        spider.stockTap((*game)[0], game->decks);
    EXPECT_EQ(pileSizes(*game),
              (std::vector<int>{0, 11, 11, 11, 11, 10, 10, 10, 10, 10, 10, 0, 0, 0, 0, 0, 0, 0, 0}));
    spider.stockTap((*game)[0], game->decks);
    EXPECT_EQ((*game)[1]->cards().size(), 11) << "an empty stock deals nothing";
}

TEST(Spiderette, StockDealsNothingWhileAColumnIsEmpty)
{
    Table table({{Stock, "#Ac #2c #3c"}, {Tableau, "5d"}, {Tableau, ""}, {Tableau, "Kc"}});
    const Table::Snapshot before = table.snapshot();
    SpideretteRuleset().stockTap(table[0], table.decks);
    EXPECT_EQ(table.snapshot().faces, before.faces);
}

TEST(Spiderette, WonWhenEveryFoundationHoldsItsRun)
{
    std::vector<PileSetup> piles(4, PileSetup{Foundation, kSpadesDown});
    piles.push_back({Tableau, ""});
    Table won(piles);
    EXPECT_TRUE(SpideretteRuleset().hasWon(won.decks));
    won[3]->cards().removeLast();
    EXPECT_FALSE(SpideretteRuleset().hasWon(won.decks));
}

}
