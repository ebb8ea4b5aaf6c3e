#pragma once

#include "ruleset.h"

// Spiderette: one pack in seven columns built down regardless of suit; only a complete
// King-to-Ace run of one suit leaves the table, for an empty foundation.
class SpideretteRuleset : public Ruleset
{
public:
    QString gameName() const override;
    void layoutNewGame(const QRect& area, QList<Deck*>& decks,
                       QMap<Deck*, QRect>& locations) const override;
    bool tryMove(Deck* from, Deck* to, const Card& card, QList<Deck*> decks) const override;
    void stockTap(Deck* stock, QList<Deck*> decks) const override;
    bool canSelect(const Card& card, Deck* deck) const override;
    bool hasWon(QList<Deck*> decks) const override;

protected:
    // Deals the columns from the stock (face down but for each top card) and places the
    // foundations and the stock in the bottom row, below the last column.
    void layoutTable(const QRect& area, int cardWidth, const QList<int>& columnSizes,
                     int foundations, Deck* stock, QList<Deck*>& decks,
                     QMap<Deck*, QRect>& locations) const;
};

// Two packs, ten columns and eight foundations under Spiderette's rules.
class SpiderRuleset : public SpideretteRuleset
{
public:
    QString gameName() const override;
    void layoutNewGame(const QRect& area, QList<Deck*>& decks,
                       QMap<Deck*, QRect>& locations) const override;
};
