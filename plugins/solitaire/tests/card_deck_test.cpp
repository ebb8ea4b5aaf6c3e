#include "deck.h"
#include "solitaire_test_support.h"

#include <gtest/gtest.h>

#include <QVariantList>
#include <QVariantMap>

#include <cstdlib>

using namespace solitaire_test;

namespace {

struct CardCase
{
    int cardNo;
    int suit;
    int rank;
    const char* name;
    bool red;
    bool black;
};

TEST(Card, NumberingNamesAndColours)
{
    const CardCase cases[] = {
        {0, 0, 13, "King of clubs", false, true},
        {1, 0, 1, "Ace of clubs", false, true},
        {10, 0, 10, "10 of clubs", false, true},
        {11, 0, 11, "Jack of clubs", false, true},
        {12, 0, 12, "Queen of clubs", false, true},
        {13, 1, 13, "King of diamonds", true, false},
        {15, 1, 2, "2 of diamonds", true, false},
        {26, 2, 13, "King of hearts", true, false},
        {39, 3, 13, "King of spades", false, true},
        {51, 3, 12, "Queen of spades", false, true},
        // A stored number past the pack reads as spades and has no colour.
        {53, 4, 1, "Ace of spades", false, false},
    };
    for (const CardCase& c : cases) {
        SCOPED_TRACE(c.cardNo);
        const Card card(c.cardNo);
        EXPECT_EQ(card.cardNo(), c.cardNo);
        EXPECT_EQ(card.suit(), c.suit);
        EXPECT_EQ(card.rank(), c.rank);
        EXPECT_EQ(card.debugPrint().toStdString(), c.name);
        EXPECT_EQ(card.isRed(), c.red);
        EXPECT_EQ(card.isBlack(), c.black);
        EXPECT_TRUE(card.faceUp());
        EXPECT_FALSE(card.isNull());
    }
}

TEST(Card, OrdersByRankOnly)
{
    EXPECT_TRUE(Card(1) < Card(15));   // Ace of clubs below 2 of diamonds
    EXPECT_FALSE(Card(0) < Card(51));  // a King is above a Queen
    EXPECT_FALSE(Card(14) < Card(1));  // two Aces
}

TEST(Card, IdentityIsKeptByCopiesAndNotSharedByEqualNumbers)
{
    const Card original(7);
    Card copy = original;
    copy.setFaceUp(false);
    EXPECT_TRUE(original.faceUp());
    EXPECT_EQ(copy, original);
    EXPECT_NE(Card(7), Card(7));
}

TEST(Card, NullCardIsSharedAndNumberedMinusOne)
{
    EXPECT_TRUE(Card::null().isNull());
    EXPECT_EQ(Card::null().cardNo(), -1);
    EXPECT_EQ(&Card::null(), &Card::null());
    EXPECT_EQ(Card(Card::null()), Card::null());
}

TEST(Deck, FullPackHoldsEveryCardOnceFaceDownOnlyForStock)
{
    for (DeckType type : {Foundation, Stock, Waste, Tableau, FreeCell, Reserve, Dealing}) {
        SCOPED_TRACE(type);
        const Deck deck(type);
        EXPECT_EQ(deck.type(), type);
        ASSERT_EQ(deck.cards().size(), 52);
        std::vector<bool> seen(52, false);
        for (const Card& card : deck.cards()) {
            ASSERT_TRUE(card.cardNo() >= 0 && card.cardNo() < 52);
            EXPECT_FALSE(seen[card.cardNo()]);
            seen[card.cardNo()] = true;
            EXPECT_EQ(card.faceUp(), type != Stock);
        }
    }
}

TEST(Deck, PopTakesTheBottomCardAndGivesAFreshNullCardWhenEmpty)
{
    Deck deck(parseCards("Kc Qh"), Tableau);
    const Card bottom = deck.cards().first();
    EXPECT_EQ(deck.pop(), bottom);
    EXPECT_EQ(describe(deck.cards()), "Qh");
    deck.pop();

    const Card none = deck.pop();
    EXPECT_TRUE(none.isNull());
    EXPECT_NE(none, Card::null());
    EXPECT_TRUE(deck.cards().isEmpty());
}

TEST(Deck, AddCardAppendsANewCardOnTop)
{
    Deck deck(parseCards("Kc"), Tableau);
    deck.addCard(cardNumber(12, Hearts), false);
    EXPECT_EQ(describe(deck.cards()), "Kc #Qh");
}

TEST(Deck, EqualityNeedsTheSameCardsInOrderAndTheSameType)
{
    const QList<Card> cards = parseCards("Kc Qh Js");
    const Deck deck(cards, Tableau);
    EXPECT_EQ(deck, Deck(cards, Tableau));
    EXPECT_NE(deck, Deck(cards, Waste));
    EXPECT_NE(deck, Deck(cards.mid(0, 2), Tableau));
    EXPECT_NE(deck, Deck(parseCards("Kc Qh Js"), Tableau));
    QList<Card> swapped = cards;
    swapped.swapItemsAt(0, 1);
    EXPECT_NE(deck, Deck(swapped, Tableau));
}

TEST(Deck, SerializedFormHoldsTypeNumbersAndFaces)
{
    const Deck deck(parseCards("Kc #Ah"), Reserve);
    const QVariantMap map = deck.serialize().toMap();
    EXPECT_EQ(map.value("deckType"), QVariant(6));
    const QVariantList cards = map.value("cards").toList();
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0].toMap(), (QVariantMap{{"cardNo", 0}, {"faceUp", true}}));
    EXPECT_EQ(cards[1].toMap(), (QVariantMap{{"cardNo", 27}, {"faceUp", false}}));
}

TEST(Deck, SavedAndRestoredPileIsEqualButItsCardsAreNew)
{
    const Deck deck(parseCards("#Kc #7d 10h Qs 3c"), Tableau);
    const Deck restored(deck.serialize());
    EXPECT_EQ(restored.type(), Tableau);
    EXPECT_EQ(describe(restored.cards()), describe(deck.cards()));
    EXPECT_EQ(restored.serialize(), deck.serialize());
    for (int i = 0; i < deck.cards().size(); ++i)
        EXPECT_NE(restored.cards()[i], deck.cards()[i]);
}

TEST(Deck, RestoringIncompleteFormsGivesEmptyOrFoundationPiles)
{
    const Deck noCards(QVariant(QVariantMap{{"deckType", 2}}));
    EXPECT_EQ(noCards.type(), Waste);
    EXPECT_TRUE(noCards.cards().isEmpty());

    const Deck nothing{QVariant()};
    EXPECT_EQ(nothing.type(), Foundation);
    EXPECT_TRUE(nothing.cards().isEmpty());

    // Numbers and types are taken as stored.
    const QVariantMap odd{{"deckType", 42},
                          {"cards", QVariantList{QVariantMap{{"cardNo", 60}}, QVariantMap{}}}};
    const Deck restored{QVariant(odd)};
    EXPECT_EQ(static_cast<int>(restored.type()), 42);
    ASSERT_EQ(restored.cards().size(), 2);
    EXPECT_EQ(restored.cards()[0].cardNo(), 60);
    EXPECT_EQ(restored.cards()[0].suitString(), "spades");
    EXPECT_FALSE(restored.cards()[0].faceUp());
    EXPECT_EQ(restored.cards()[1].cardNo(), 0);
}

// The value rand() gives after 'calls' calls from srand(seed).
int randAfter(unsigned seed, int calls)
{
    std::srand(seed);
    for (int i = 0; i < calls; ++i)
        std::rand();
    return std::rand();
}

TEST(Deck, ShuffleCallsRandOncePerCardAfterTheFirst)
{
    const struct
    {
        const char* cards;
        int calls;
    } cases[] = {{"", 0}, {"Kc", 0}, {"Kc Qh", 1}, {"Kc Qh Js 10d 9c", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cards);
        Deck deck(parseCards(c.cards), Tableau);
        const QList<Card> before = deck.cards();
        std::srand(99);
        deck.shuffle();
        const int next = std::rand();
        EXPECT_EQ(next, randAfter(99, c.calls));
        if (c.calls == 0) {
            EXPECT_TRUE(deck.cards() == before);
        }
    }

    std::srand(7);
    const Deck pack(Stock);
    const int next = std::rand();
    EXPECT_EQ(next, randAfter(7, 51));
}

TEST(Deck, ShuffleIsTheFixedSwapWalk)
{
    // j = rand() % (i + 1) for i = 1 .. n - 1, swapping positions i and j.
    std::srand(5);
    QList<int> expected;
    for (int i = 0; i < 52; ++i)
        expected.append(i);
    for (int i = 1; i < 52; ++i)
        expected.swapItemsAt(i, std::rand() % (i + 1));

    std::srand(5);
    const Deck pack(Waste);
    QList<int> numbers;
    for (const Card& card : pack.cards())
        numbers.append(card.cardNo());
    EXPECT_EQ(numbers, expected);
}

TEST(Deck, StockAfterSrandOneBeginsWithTheKnownCards)
{
    std::srand(1);
    const Deck stock(Stock);
    QList<int> first;
    for (int i = 0; i < 12; ++i)
        first.append(stock.cards()[i].cardNo());
    EXPECT_EQ(first, (QList<int>{4, 51, 11, 15, 24, 35, 17, 36, 26, 50, 33, 39}));
}

}
