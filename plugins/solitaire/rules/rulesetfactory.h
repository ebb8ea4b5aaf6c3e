#pragma once

#include "ruleset.h"

class RulesetFactory
{
public:
    // A new rule set for a game name (case-sensitive); the caller owns it. An unknown name
    // plays Klondike.
    static Ruleset* newRuleset(const QString& name);
};
