#include "demonruleset.h"

namespace {

// The rank every foundation starts from: that of the first card dealt to a foundation.
int baseRank(const QList<Deck*>& decks)
{
    for (const Deck* deck : decks) {
        if (deck->type() == Foundation && !deck->cards().isEmpty())
            return deck->cards().first().rank();
    }
    return 1;
}

}

QString DemonRuleset::gameName() const
{
    return QStringLiteral("Demon");
}

void DemonRuleset::layoutNewGame(const QRect& area, QList<Deck*>& decks,
                                 QMap<Deck*, QRect>& locations) const
{
    const CardGrid grid = cardGrid(area.width() / 8);
    const int m = grid.width / 8;
    const int h = grid.height;
    const int p = grid.pitch;
    const int d = grid.rowStep;
    PileLayout table(decks, locations, grid.width, h);

    Deck* stock = table.place(new Deck(Stock), m, h);
    table.place(dealPile(*stock, 1, Foundation), m + 3 * p, h);
    for (int k = 1; k < 4; ++k)
        table.place(emptyDeck(Foundation), m + (3 + k) * p, h);
    table.place(emptyDeck(Waste), m + p, h);
    table.place(dealPile(*stock, 13, Reserve), m + p, h + d);
    for (int k = 0; k < 4; ++k)
        table.place(dealPile(*stock, 1, Tableau), m + (3 + k) * p, h + d);
}

bool DemonRuleset::canSelect(const Card& card, Deck* deck) const
{
    if (!deck || card.isNull() || !card.faceUp())
        return false;
    switch (deck->type()) {
    case Waste:
    case Reserve:
        return isTopCard(*deck, card);
    case Tableau:
        return isTopCard(*deck, card) || deck->cards().first() == card;
    default:
        return false;
    }
}

bool DemonRuleset::canMove(const Deck& from, const Deck& to, const Card& card,
                           QList<Deck*> decks) const
{
    const QList<Card>& target = to.cards();
    switch (to.type()) {
    case Foundation: {
        if (!isTopCard(from, card))
            return false;
        if (target.isEmpty())
            return card.rank() == baseRank(decks);
        QList<Card> built = target;
        built.append(card);
        return isAscendingSequence(built, true) && isSingleSuit(built);
    }
    case Tableau: {
        QList<Card> sequence;
        if (from.type() == Tableau) {
            if (from.cards().isEmpty() || from.cards().first() != card)
                return false;
            sequence = target + from.cards();
        } else {
            if (!isTopCard(from, card))
                return false;
            if (!target.isEmpty())
                sequence.append(target.last());
            sequence.append(card);
        }
        return isAlternatingSequence(sequence, true);
    }
    default:
        return false;
    }
}

bool DemonRuleset::tryMove(Deck* from, Deck* to, const Card& card, QList<Deck*> decks) const
{
    if (!from || !to || from == to || !canMove(*from, *to, card, decks))
        return false;
    moveRun(*from, positionOf(*from, card), *to);
    if (from->cards().isEmpty() && from->type() == Tableau) {
        Deck* reserve = deckWithType(decks, Reserve);
        if (reserve && !reserve->cards().isEmpty()) {
            from->cards().append(reserve->cards().takeLast());
            turnTopFaceUp(*reserve);
        }
    }
    turnTopFaceUp(*from);
    return true;
}

void DemonRuleset::stockTap(Deck* stock, QList<Deck*> decks) const
{
    turnStockOntoWaste(stock, decks);
}

bool DemonRuleset::hasWon(QList<Deck*> decks) const
{
    return allFoundationsFilled(decks);
}
