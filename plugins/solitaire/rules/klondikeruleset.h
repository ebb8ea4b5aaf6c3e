#pragma once

#include "ruleset.h"

// Klondike: stock turned three at a time, four foundations up by suit from the Ace,
// seven columns down in alternating colours with only Kings on empty columns.
class KlondikeRuleset : public Ruleset
{
public:
    QString gameName() const override;
    void layoutNewGame(const QRect& area, QList<Deck*>& decks,
                       QMap<Deck*, QRect>& locations) const override;
    bool tryMove(Deck* from, Deck* to, const Card& card, QList<Deck*> decks) const override;
    void stockTap(Deck* stock, QList<Deck*> decks) const override;
    bool canSelect(const Card& card, Deck* deck) const override;
    bool hasWon(QList<Deck*> decks) const override;

    bool canMove(const Deck& from, const Deck& to, const Card& card) const;
};

// Two packs, eight foundations and nine columns under Klondike's rules.
class DoubleKlondikeRuleset : public KlondikeRuleset
{
public:
    QString gameName() const override;
    void layoutNewGame(const QRect& area, QList<Deck*>& decks,
                       QMap<Deck*, QRect>& locations) const override;
};
