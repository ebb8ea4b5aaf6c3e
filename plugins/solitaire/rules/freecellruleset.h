#pragma once

#include "ruleset.h"

// Freecell: every card dealt face up into eight columns, four one-card cells, and runs
// only as long as the free cells and empty columns allow.
class FreecellRuleset : public Ruleset
{
public:
    QString gameName() const override;
    void layoutNewGame(const QRect& area, QList<Deck*>& decks,
                       QMap<Deck*, QRect>& locations) const override;
    bool tryMove(Deck* from, Deck* to, const Card& card, QList<Deck*> decks) const override;
    bool canSelect(const Card& card, Deck* deck) const override;
    bool hasWon(QList<Deck*> decks) const override;
};
