// The game view: dealing, taps through real touch input, the saved game, the move search.
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "TezmonTesting.h"
#include "solitaire_test_support.h"
#include "solitairegame.h"
#include "tezmon/ConfirmationDialog.h"
#include "tezmon/TouchLabel.h"

using namespace solitaire_test;
using tezmon::testing::closeAllDialogs;
using tezmon::testing::dialogTitled;
using tezmon::testing::openDialogs;

namespace {

QStringList g_log;
void captureLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_log.append(message);
}

class SolitaireGameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings().clear();
        g_log.clear();
    }
    void TearDown() override
    {
        qInstallMessageHandler(nullptr);
        game.reset();
        closeAllDialogs();
        QSettings().clear();
    }

    void show()
    {
        game->resize(600, 900);
        game->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(game.get()));
    }

    // A dealt game of the given type after srand(seed).
    void deal(const QString &type, unsigned seed)
    {
        game = std::make_unique<SolitaireGame>();
        show();
        closeAllDialogs();
        std::srand(seed);
        ASSERT_TRUE(QMetaObject::invokeMethod(game.get(), "gameTypeSelected", Q_ARG(QString, type)));
    }

    // Writes a saved game of these piles (deck i at a rectangle of its own) and opens the view.
    void restore(const QString &type, const std::vector<PileSetup> &piles)
    {
        QVariantList decks;
        QVariantList rects;
        int column = 0;
        for (const PileSetup &pile : piles) {
            decks.append(Deck(parseCards(pile.cards), pile.type).serialize());
            rects.append(QRect(5 + 82 * (column % 7), column < 7 ? 10 : 300, 75, 112));
            ++column;
        }
        QSettings settings;
        settings.setValue("solitaireGameType", type);
        settings.setValue("solitaireDecks", decks);
        settings.setValue("solitaireDeckLocations", rects);
        settings.sync();
        game = std::make_unique<SolitaireGame>();
        show();
    }

    Deck *deckOf(int index) const { return game->deckList().at(index); }
    QPoint centreOfCard(Deck *deck, int position) const
    {
        const QList<QRect> rects = game->cardRects(deck);
        const QRect r = rects.at(position < 0 ? rects.size() + position : position);
        // The lower part of a fanned card stays visible under the next one.
        return QPoint(r.center().x(), r.top() + 5);
    }
    void tapCard(Deck *deck, int position)
    {
        tezmon::testing::tap(game.get(), centreOfCard(deck, position));
    }

    std::unique_ptr<SolitaireGame> game;
};

std::vector<std::string> describeAll(const QList<Deck *> &decks)
{
    std::vector<std::string> out;
    for (const Deck *deck : decks)
        out.push_back(std::to_string(deck->type()) + ":" + describe(deck->cards()));
    return out;
}

TEST_F(SolitaireGameTest, KlondikeDealAtSixHundredWide)
{
    deal("Klondike", 1);
    const QList<Deck *> &decks = game->deckList();
    ASSERT_EQ(decks.size(), 13);
    EXPECT_EQ(decks.at(0)->type(), Stock);
    EXPECT_EQ(decks.at(0)->cards().size(), 24);
    const std::vector<std::vector<int>> firstColumns = {{4}, {51, 11}, {15, 24, 35}};
    for (int c = 0; c < 3; ++c) {
        std::vector<int> numbers;
        for (const Card &card : decks.at(6 + c)->cards())
            numbers.push_back(card.cardNo());
        EXPECT_EQ(numbers, firstColumns[c]) << "column " << c;
    }
    const QStringList tops = {"4 of clubs", "Jack of clubs", "9 of hearts", "Jack of spades",
                              "8 of spades", "5 of clubs", "6 of clubs"};
    for (int c = 0; c < 7; ++c) {
        const Card &top = decks.at(6 + c)->cards().last();
        EXPECT_TRUE(top.faceUp());
        EXPECT_EQ(top.debugPrint(), tops.at(c));
    }
    EXPECT_EQ(game->currentRuleset()->gameName(), "Klondike");
}

TEST_F(SolitaireGameTest, TapsSelectAndMoveAsTheRulesAllow)
{
    deal("Klondike", 1);
    Deck *nineOfHearts = deckOf(8);
    Deck *eightOfSpades = deckOf(10);

    // A face-down card is never selected.
    tapCard(eightOfSpades, 0);
    EXPECT_EQ(game->selectionDeck(), nullptr);

    tapCard(eightOfSpades, -1);
    ASSERT_EQ(game->selectionDeck(), eightOfSpades);
    EXPECT_EQ(game->selection().debugPrint(), "8 of spades");

    tapCard(nineOfHearts, -1);
    EXPECT_EQ(game->selectionDeck(), nullptr);
    EXPECT_EQ(nineOfHearts->cards().size(), 4);
    EXPECT_EQ(nineOfHearts->cards().last().debugPrint(), "8 of spades");
    EXPECT_EQ(eightOfSpades->cards().size(), 4);
    EXPECT_TRUE(eightOfSpades->cards().last().faceUp());

    // The stock turns cards onto the waste.
    tapCard(deckOf(0), -1);
    EXPECT_EQ(deckOf(0)->cards().size(), 21);
    EXPECT_EQ(deckOf(1)->cards().size(), 3);
}

TEST_F(SolitaireGameTest, AMoveOntoItsOwnDeckIsRefused)
{
    deal("Klondike", 1);
    Deck *column = deckOf(12);
    const std::string before = describe(column->cards());
    tapCard(column, -1);
    ASSERT_EQ(game->selectionDeck(), column);
    tapCard(column, 2);  // another card of the same deck
    EXPECT_EQ(game->selectionDeck(), nullptr);
    EXPECT_EQ(describe(column->cards()), before);
}

TEST_F(SolitaireGameTest, TheSelectedCardTappedAgainGoesToAFoundation)
{
    restore("Klondike", {{Stock, ""}, {Waste, ""}, {Foundation, ""}, {Foundation, ""}, {Foundation, ""},
                         {Foundation, ""}, {Tableau, "#5c Ad"}, {Tableau, ""}});
    Deck *column = deckOf(6);
    tapCard(column, -1);
    tapCard(column, -1);
    EXPECT_EQ(describe(column->cards()), "5c");
    EXPECT_EQ(describe(deckOf(2)->cards()), "Ad");
    EXPECT_EQ(game->selectionDeck(), nullptr);
}

TEST_F(SolitaireGameTest, AWinShowsTheMessageDropsTheSavedGameAndOffersTheChoice)
{
    const std::string clubs = "Ac 2c 3c 4c 5c 6c 7c 8c 9c 10c Jc Qc Kc";
    const std::string diamonds = "Ad 2d 3d 4d 5d 6d 7d 8d 9d 10d Jd Qd Kd";
    const std::string hearts = "Ah 2h 3h 4h 5h 6h 7h 8h 9h 10h Jh Qh Kh";
    restore("Klondike", {{Stock, ""}, {Waste, ""}, {Foundation, clubs}, {Foundation, diamonds},
                         {Foundation, hearts}, {Foundation, "As 2s 3s 4s 5s 6s 7s 8s 9s 10s Js Qs"},
                         {Tableau, "Ks"}, {Tableau, ""}});
    ASSERT_TRUE(openDialogs().isEmpty());
    tapCard(deckOf(6), -1);
    tapCard(deckOf(6), -1);
    ConfirmationDialog *winner = dialogTitled("Winner!");
    ASSERT_NE(winner, nullptr);
    EXPECT_EQ(winner->text(), "Congratulations, you won!");
    EXPECT_FALSE(QSettings().contains("solitaireGameType"));
    EXPECT_FALSE(QSettings().contains("solitaireDecks"));

    winner->accept();
    ASSERT_TRUE(tezmon::testing::waitFor([] { return !openDialogs().isEmpty() && !dialogTitled("Winner!"); }));
    ConfirmationDialog *choice = openDialogs().first();
    QStringList names;
    for (QWidget *label : choice->contentWidgets())
        names.append(qobject_cast<QLabel *>(label)->text());
    EXPECT_EQ(names, SolitaireGame::gameTypes());
}

TEST_F(SolitaireGameTest, ChoosingAGameTypeDealsIt)
{
    game = std::make_unique<SolitaireGame>();
    show();
    ASSERT_EQ(openDialogs().size(), 1);
    ConfirmationDialog *choice = openDialogs().first();
    auto *freecell = qobject_cast<TouchLabel *>(choice->contentWidgets().at(2));
    emit freecell->tapped(true);
    ASSERT_NE(game->currentRuleset(), nullptr);
    EXPECT_EQ(game->currentRuleset()->gameName(), "Freecell");
    EXPECT_FALSE(game->deckList().isEmpty());
}

TEST_F(SolitaireGameTest, SavedAndRestoredGameHasTheSamePiles)
{
    deal("Spiderette", 7);
    std::map<std::pair<int, int>, std::string> before;
    for (Deck *deck : game->deckList())
        before[{game->deckRect(deck).x(), game->deckRect(deck).y()}] =
            std::to_string(deck->type()) + ":" + describe(deck->cards());
    game->hide();
    EXPECT_EQ(QSettings().value("solitaireGameType").toString(), "Spiderette");
    game.reset();
    closeAllDialogs();

    game = std::make_unique<SolitaireGame>();
    EXPECT_TRUE(openDialogs().isEmpty());
    ASSERT_NE(game->currentRuleset(), nullptr);
    EXPECT_EQ(game->currentRuleset()->gameName(), "Spiderette");
    std::map<std::pair<int, int>, std::string> after;
    for (Deck *deck : game->deckList())
        after[{game->deckRect(deck).x(), game->deckRect(deck).y()}] =
            std::to_string(deck->type()) + ":" + describe(deck->cards());
    EXPECT_EQ(after, before);
    EXPECT_EQ(game->selectionDeck(), nullptr);
}

TEST_F(SolitaireGameTest, DamagedSavedGamesFallBack)
{
    struct Case
    {
        const char *label;
        QString type;
        int decks;
        int rects;
        bool restored;
    };
    const Case cases[] = {
        {"lists of unequal length", "Klondike", 3, 2, false},
        {"more rectangles than decks", "Klondike", 2, 3, false},
        {"no decks", "Klondike", 0, 2, false},
        {"no type", "", 2, 2, false},
        {"unknown type plays Klondike", "Canfield", 2, 2, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QSettings settings;
        settings.clear();
        QVariantList decks;
        QVariantList rects;
        for (int i = 0; i < c.decks; ++i)
            decks.append(Deck(parseCards("Kc Qh"), Tableau).serialize());
        for (int i = 0; i < c.rects; ++i)
            rects.append(QRect(i * 80, 0, 75, 112));
        settings.setValue("solitaireGameType", c.type);
        settings.setValue("solitaireDecks", decks);
        settings.setValue("solitaireDeckLocations", rects);
        settings.sync();
        game = std::make_unique<SolitaireGame>();
        if (c.restored) {
            ASSERT_NE(game->currentRuleset(), nullptr);
            EXPECT_EQ(game->currentRuleset()->gameName(), "Klondike");
            EXPECT_EQ(game->deckList().size(), c.decks);
            EXPECT_TRUE(openDialogs().isEmpty());
        } else {
            EXPECT_EQ(game->currentRuleset(), nullptr);
            EXPECT_TRUE(game->deckList().isEmpty());
            EXPECT_EQ(openDialogs().size(), 1);
        }
        game.reset();
        closeAllDialogs();
    }
}

TEST_F(SolitaireGameTest, MoveSearchCountsRunsOnceAndLeavesThePosition)
{
    restore("Klondike", {{Stock, "#3d"}, {Waste, ""}, {Foundation, ""}, {Foundation, ""}, {Foundation, ""},
                         {Foundation, ""}, {Tableau, "#2h Kh Qs Jh"}, {Tableau, "#5c 10c"}, {Tableau, ""}});
    const std::vector<std::string> before = describeAll(game->deckList());
    qInstallMessageHandler(captureLog);
    const QList<Move> moves = game->allMoves();
    qInstallMessageHandler(nullptr);
    ASSERT_EQ(moves.size(), 2);
    EXPECT_EQ(moves.at(0).from, deckOf(6));
    EXPECT_EQ(moves.at(0).to, deckOf(8));
    EXPECT_EQ(moves.at(0).card.debugPrint(), "King of hearts");
    EXPECT_EQ(moves.at(1).from, deckOf(7));
    EXPECT_EQ(moves.at(1).to, deckOf(6));
    EXPECT_EQ(moves.at(1).card.debugPrint(), "10 of clubs");
    EXPECT_EQ(describeAll(game->deckList()), before);
    EXPECT_EQ(g_log.filter("FOUND MOVE: ").size(), 2);

    g_log.clear();
    qInstallMessageHandler(captureLog);
    ASSERT_TRUE(QMetaObject::invokeMethod(game.get(), "hint"));
    qInstallMessageHandler(nullptr);
    EXPECT_EQ(describeAll(game->deckList()), before);
    ASSERT_FALSE(g_log.filter("FOUND: ").isEmpty());
    EXPECT_TRUE(g_log.filter("FOUND: ").first().contains("2 moves"));
    EXPECT_EQ(g_log.filter("BEST: ").size(), 1);
}

TEST_F(SolitaireGameTest, HintWithoutMovesLogsNothing)
{
    restore("Klondike", {{Stock, ""}, {Waste, ""}, {Foundation, ""}, {Foundation, ""}, {Foundation, ""},
                         {Foundation, ""}, {Tableau, "#2h 5s"}, {Tableau, "#5c 9c"}});
    qInstallMessageHandler(captureLog);
    EXPECT_TRUE(game->allMoves().isEmpty());
    g_log.clear();
    ASSERT_TRUE(QMetaObject::invokeMethod(game.get(), "hint"));
    qInstallMessageHandler(nullptr);
    EXPECT_TRUE(g_log.isEmpty()) << g_log.join('\n').toStdString();
}

} // namespace
