#include "rulesetfactory.h"

#include "demonruleset.h"
#include "freecellruleset.h"
#include "klondikeruleset.h"
#include "spideretteruleset.h"

#include <QDebug>

Ruleset* RulesetFactory::newRuleset(const QString& name)
{
    if (name == QLatin1String("Klondike"))
        return new KlondikeRuleset;
    if (name == QLatin1String("Double Klondike"))
        return new DoubleKlondikeRuleset;
    if (name == QLatin1String("Freecell"))
        return new FreecellRuleset;
    if (name == QLatin1String("Spider"))
        return new SpiderRuleset;
    if (name == QLatin1String("Spiderette"))
        return new SpideretteRuleset;
    if (name == QLatin1String("Demon"))
        return new DemonRuleset;
    qDebug() << "WHAAAAA?";
    return new KlondikeRuleset;
}
