#include "klondikeruleset.h"

QString KlondikeRuleset::gameName() const
{
    return QStringLiteral("Klondike");
}

void KlondikeRuleset::layoutNewGame(const QRect& area, QList<Deck*>& decks,
                                    QMap<Deck*, QRect>& locations) const
{
    const CardGrid grid = cardGrid(area.width() / 8);
    const int m = grid.width / 8;
    const int p = grid.pitch;
    const int top = scaled(0.75, grid.height);
    const int d = grid.rowStep;
    PileLayout table(decks, locations, grid.width, grid.height);

    Deck* stock = table.place(new Deck(Stock), m, top);
    table.place(emptyDeck(Waste), m + p, top);
    for (int k = 0; k < 4; ++k)
        table.place(emptyDeck(Foundation), m + (3 + k) * p, top);
    for (int c = 0; c < 7; ++c)
        table.place(dealPile(*stock, c + 1, Tableau), m + c * p, top + d);
}

bool KlondikeRuleset::canSelect(const Card& card, Deck* deck) const
{
    if (!deck || card.isNull() || !card.faceUp())
        return false;
    switch (deck->type()) {
    case Foundation:
        return false;
    case Waste:
        return isTopCard(*deck, card);
    default: {
        const QList<Card> run = runFrom(*deck, card);
        return !run.isEmpty() && isAlternatingSequence(run, false);
    }
    }
}

bool KlondikeRuleset::canMove(const Deck& from, const Deck& to, const Card& card) const
{
    const QList<Card>& target = to.cards();
    switch (to.type()) {
    case Foundation:
        if (!isTopCard(from, card))
            return false;
        if (target.isEmpty())
            return card.rank() == 1;
        return card.rank() == target.last().rank() + 1 && card.suit() == target.last().suit();
    case Tableau: {
        QList<Card> run = runFrom(from, card);
        if (run.isEmpty() || !isAlternatingSequence(run, false))
            return false;
        if (target.isEmpty())
            return card.rank() == 13;
        run.prepend(target.last());
        return isAlternatingSequence(run, false);
    }
    default:
        return false;
    }
}

bool KlondikeRuleset::tryMove(Deck* from, Deck* to, const Card& card, QList<Deck*>) const
{
    if (!from || !to || from == to || !canMove(*from, *to, card))
        return false;
    moveRun(*from, positionOf(*from, card), *to);
    turnTopFaceUp(*from);
    return true;
}

void KlondikeRuleset::stockTap(Deck* stock, QList<Deck*> decks) const
{
    turnStockOntoWaste(stock, decks);
}

bool KlondikeRuleset::hasWon(QList<Deck*> decks) const
{
    return allFoundationsFilled(decks);
}

QString DoubleKlondikeRuleset::gameName() const
{
    return QStringLiteral("Double Klondike");
}

void DoubleKlondikeRuleset::layoutNewGame(const QRect& area, QList<Deck*>& decks,
                                          QMap<Deck*, QRect>& locations) const
{
    const CardGrid grid = cardGrid(area.width() / 10);
    const int m = grid.width / 5;
    const int h = grid.height;
    const int p = grid.width + grid.width / 10;
    const int d = grid.rowStep;
    PileLayout table(decks, locations, grid.width, h);

    for (int k = 0; k < 8; ++k)
        table.place(emptyDeck(Foundation), m + k * p, h);
    Deck* stock = table.place(newDoubleStock(), m, h + d);
    table.place(emptyDeck(Waste), m + p, h + d);
    for (int c = 0; c < 9; ++c)
        table.place(dealPile(*stock, c + 1, Tableau), m + c * p, h + 2 * d);
}
