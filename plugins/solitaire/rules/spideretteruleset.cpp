#include "spideretteruleset.h"

QString SpideretteRuleset::gameName() const
{
    return QStringLiteral("Spiderette");
}

void SpideretteRuleset::layoutTable(const QRect& area, int cardWidth, const QList<int>& columnSizes,
                                    int foundations, Deck* stock, QList<Deck*>& decks,
                                    QMap<Deck*, QRect>& locations) const
{
    const CardGrid grid = cardGrid(cardWidth);
    const int h = grid.height;
    const int p = grid.pitch;
    const int m = scaled(0.2, cardWidth);
    const int bottomRow = area.height() - 2 * h;
    PileLayout table(decks, locations, cardWidth, h);

    // The stock's rectangle is set last, but the stock leads the pile list.
    decks.append(stock);
    for (int c = 0; c < columnSizes.size(); ++c)
        table.place(dealPile(*stock, columnSizes.at(c), Tableau), m + c * p, h);
    for (int k = 0; k < foundations; ++k)
        table.place(emptyDeck(Foundation), m + k * p, bottomRow);
    locations.insert(stock, QRect(m + (columnSizes.size() - 1) * p, bottomRow, cardWidth, h));
}

void SpideretteRuleset::layoutNewGame(const QRect& area, QList<Deck*>& decks,
                                      QMap<Deck*, QRect>& locations) const
{
    layoutTable(area, area.width() / 8, {1, 2, 3, 4, 5, 6, 7}, 4, new Deck(Stock), decks, locations);
}

bool SpideretteRuleset::canSelect(const Card& card, Deck* deck) const
{
    if (!deck || card.isNull() || !card.faceUp() || deck->type() == Foundation)
        return false;
    const QList<Card> run = runFrom(*deck, card);
    return !run.isEmpty() && isDescendingSequence(run, false);
}

bool SpideretteRuleset::tryMove(Deck* from, Deck* to, const Card& card, QList<Deck*>) const
{
    if (!from || !to || from == to)
        return false;
    const int position = positionOf(*from, card);
    if (position < 0)
        return false;
    QList<Card> run = from->cards().mid(position);

    switch (to->type()) {
    case Foundation:
        if (!to->cards().isEmpty() || card.rank() != 13 || run.size() != 13
            || !isSingleSuit(run) || !isDescendingSequence(run, false))
            return false;
        break;
    case Tableau:
        if (!to->cards().isEmpty())
            run.prepend(to->cards().last());
        if (!isDescendingSequence(run, false))
            return false;
        break;
    default:
        return false;
    }
    moveRun(*from, position, *to);
    turnTopFaceUp(*from);
    return true;
}

void SpideretteRuleset::stockTap(Deck* stock, QList<Deck*> decks) const
{
    if (!stock)
        return;
    for (const Deck* deck : decks) {
        if (deck->type() == Tableau && deck->cards().isEmpty())
            return;
    }
    for (Deck* deck : decks) {
        if (deck->type() != Tableau || stock->cards().isEmpty())
            continue;
        Card card = stock->pop();
        card.setFaceUp(true);
        deck->cards().append(card);
    }
}

bool SpideretteRuleset::hasWon(QList<Deck*> decks) const
{
    return allFoundationsFilled(decks);
}

QString SpiderRuleset::gameName() const
{
    return QStringLiteral("Spider");
}

void SpiderRuleset::layoutNewGame(const QRect& area, QList<Deck*>& decks,
                                  QMap<Deck*, QRect>& locations) const
{
    // 54 cards dealt leave 50 in the stock: five full deals of ten.
    layoutTable(area, area.width() / 12, {6, 6, 6, 6, 5, 5, 5, 5, 5, 5}, 8, newDoubleStock(),
                decks, locations);
}
