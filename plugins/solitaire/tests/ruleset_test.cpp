#include "demonruleset.h"
#include "freecellruleset.h"
#include "klondikeruleset.h"
#include "rulesetfactory.h"
#include "solitaire_test_support.h"
#include "spideretteruleset.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>
#include <typeinfo>

using namespace solitaire_test;

namespace {

struct SequenceCase
{
    const char* cards;
    bool wrap;
    bool expected;
};

TEST(SequenceRules, Descending)
{
    const SequenceCase cases[] = {
        {"", false, true},
        {"7h", false, true},
        {"Kc Qd Js", false, true},
        {"Kc Kd", false, false},
        {"Kc Jd", false, false},
        {"2c Ac Kc", false, false},
        {"2c Ac Kc", true, true},
        {"Ac Kh", false, false},
        {"Ac Kh", true, true},
        {"Kc Ac", true, false},
        {"#5c #4c", false, true},  // faces play no part
    };
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.cards);
        EXPECT_EQ(Ruleset::isDescendingSequence(parseCards(c.cards), c.wrap), c.expected);
    }
}

TEST(SequenceRules, Ascending)
{
    const SequenceCase cases[] = {
        {"", false, true},
        {"Ac 2d 3h", false, true},
        {"Qc Kc Ac 2c", true, true},
        {"Qc Kc Ac 2c", false, false},
        {"3c 2c", false, false},
    };
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.cards);
        EXPECT_EQ(Ruleset::isAscendingSequence(parseCards(c.cards), c.wrap), c.expected);
    }
}

TEST(SequenceRules, Alternating)
{
    const SequenceCase cases[] = {
        {"7h 6s 5d", false, true},
        {"7h 6h", false, false},
        {"7d 6h", false, false},
        {"7s 6c", false, false},
        {"7s 5h", false, false},
        {"Ah Ks", false, false},
        {"Ah Ks", true, true},
        {"Ah Kd", true, false},
        {"6c", false, true},
    };
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.cards);
        EXPECT_EQ(Ruleset::isAlternatingSequence(parseCards(c.cards), c.wrap), c.expected);
    }
}

TEST(SequenceRules, SingleSuit)
{
    EXPECT_TRUE(Ruleset::isSingleSuit({}));
    EXPECT_TRUE(Ruleset::isSingleSuit(parseCards("9h")));
    EXPECT_TRUE(Ruleset::isSingleSuit(parseCards("9h 2h Kh")));
    EXPECT_FALSE(Ruleset::isSingleSuit(parseCards("9h 8h 7d")));
}

TEST(SequenceRules, AllFoundationsFilled)
{
    const std::string full = "Ac 2c 3c 4c 5c 6c 7c 8c 9c 10c Jc Qc Kc";
    const std::string twelve = "Ad 2d 3d 4d 5d 6d 7d 8d 9d 10d Jd Qd";

    Table filled({{Foundation, full}, {Tableau, ""}, {Foundation, full}});
    EXPECT_TRUE(Ruleset::allFoundationsFilled(filled.decks));

    Table oneShort({{Foundation, full}, {Foundation, twelve}});
    EXPECT_FALSE(Ruleset::allFoundationsFilled(oneShort.decks));

    Table none({{Tableau, "Kc"}, {Stock, ""}});
    EXPECT_TRUE(Ruleset::allFoundationsFilled(none.decks));
}

TEST(SequenceRules, DeckWithTypeFindsTheFirstOfItsType)
{
    Table table({{Stock, ""}, {Waste, "Kc"}, {Waste, ""}});
    EXPECT_EQ(Ruleset::deckWithType(table.decks, Waste), table[1]);
    EXPECT_EQ(Ruleset::deckWithType(table.decks, Stock), table[0]);
    EXPECT_EQ(Ruleset::deckWithType(table.decks, Reserve), nullptr);
    EXPECT_EQ(Ruleset::deckWithType({}, Waste), nullptr);
}

template <typename T>
bool isExactly(const Ruleset& ruleset)
{
    return typeid(ruleset) == typeid(T);
}

TEST(RulesetFactory, EachNameGivesItsRuleset)
{
    const struct
    {
        const char* name;
        bool (*check)(const Ruleset&);
    } cases[] = {
        {"Klondike", isExactly<KlondikeRuleset>},
        {"Double Klondike", isExactly<DoubleKlondikeRuleset>},
        {"Freecell", isExactly<FreecellRuleset>},
        {"Spider", isExactly<SpiderRuleset>},
        {"Spiderette", isExactly<SpideretteRuleset>},
        {"Demon", isExactly<DemonRuleset>},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<Ruleset> ruleset(RulesetFactory::newRuleset(c.name));
        ASSERT_TRUE(ruleset);
        EXPECT_TRUE(c.check(*ruleset));
        EXPECT_EQ(ruleset->gameName(), c.name);
    }
}

QStringList gDebugMessages;

void collectDebug(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtDebugMsg)
        gDebugMessages.append(message);
}

TEST(RulesetFactory, UnknownNameLogsAndPlaysKlondike)
{
    for (const char* name : {"klondike", "", "Solitaire"}) {
        SCOPED_TRACE(name);
        gDebugMessages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collectDebug);
        const std::unique_ptr<Ruleset> ruleset(RulesetFactory::newRuleset(name));
        qInstallMessageHandler(previous);
        ASSERT_TRUE(ruleset);
        EXPECT_TRUE(isExactly<KlondikeRuleset>(*ruleset));
        EXPECT_EQ(ruleset->gameName(), "Klondike");
        EXPECT_EQ(gDebugMessages, QStringList{"WHAAAAA?"});
    }
}

TEST(RulesetFactory, KnownNameLogsNothing)
{
    gDebugMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectDebug);
    const std::unique_ptr<Ruleset> ruleset(RulesetFactory::newRuleset("Demon"));
    qInstallMessageHandler(previous);
    EXPECT_TRUE(gDebugMessages.isEmpty());
}

TEST(Ruleset, BaseStockTapChangesNothing)
{
    // Freecell has no stock and keeps the base's stock tap.
    Table table({{Stock, "#Kc #Qh"}, {Waste, ""}, {Tableau, ""}});
    const Table::Snapshot before = table.snapshot();
    FreecellRuleset().stockTap(table[0], table.decks);
    EXPECT_EQ(table.snapshot().faces, before.faces);
}

}
