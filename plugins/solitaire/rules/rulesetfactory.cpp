#include "rulesetfactory.h"

#include "demonruleset.h"
#include "freecellruleset.h"
#include "klondikeruleset.h"
#include "spideretteruleset.h"

#include <QDebug>

namespace {

template <typename T>
Ruleset* make()
{
    return new T;
}

const struct
{
    const char* name;
    Ruleset* (*create)();
} kRulesets[] = {
    {"Klondike", make<KlondikeRuleset>},
    {"Double Klondike", make<DoubleKlondikeRuleset>},
    {"Freecell", make<FreecellRuleset>},
    {"Spider", make<SpiderRuleset>},
    {"Spiderette", make<SpideretteRuleset>},
    {"Demon", make<DemonRuleset>},
};

}

Ruleset* RulesetFactory::newRuleset(const QString& name)
{
    for (const auto& ruleset : kRulesets) {
        if (name == QLatin1String(ruleset.name))
            return ruleset.create();
    }
    qDebug() << "WHAAAAA?";
    return new KlondikeRuleset;
}
