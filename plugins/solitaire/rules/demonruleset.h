#pragma once

#include "ruleset.h"

// Demon: a reserve of thirteen that refills emptied columns, foundations based on the rank of
// the first card dealt to them, and ranks that wrap around (King to Ace on foundations, Ace to
// King on columns). Columns move only as whole piles.
class DemonRuleset : public Ruleset
{
public:
    QString gameName() const override;
    void layoutNewGame(const QRect& area, QList<Deck*>& decks,
                       QMap<Deck*, QRect>& locations) const override;
    bool tryMove(Deck* from, Deck* to, const Card& card, QList<Deck*> decks) const override;
    void stockTap(Deck* stock, QList<Deck*> decks) const override;
    bool canSelect(const Card& card, Deck* deck) const override;
    bool hasWon(QList<Deck*> decks) const override;

    bool canMove(const Deck& from, const Deck& to, const Card& card, QList<Deck*> decks) const;
};
