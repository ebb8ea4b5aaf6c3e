#include "freecellruleset.h"

#include <cmath>

QString FreecellRuleset::gameName() const
{
    return QStringLiteral("Freecell");
}

void FreecellRuleset::layoutNewGame(const QRect& area, QList<Deck*>& decks,
                                    QMap<Deck*, QRect>& locations) const
{
    const CardGrid grid = cardGrid(area.width() / 9);
    const int h = grid.height;
    const int m = scaled(0.2, grid.width);
    const int p = grid.pitch;
    PileLayout table(decks, locations, grid.width, h);

    for (int k = 0; k < 4; ++k)
        table.place(emptyDeck(Foundation), m + k * p, h);
    for (int k = 0; k < 4; ++k)
        table.place(emptyDeck(FreeCell), m + (4 + k) * p, h);
    Deck pack(Dealing);
    for (int c = 0; c < 8; ++c) {
        QList<Card> column;
        for (int i = 0; i < (c < 4 ? 7 : 6); ++i)
            column.append(pack.pop());
        table.place(new Deck(column, Tableau), m + c * p, h + grid.rowStep);
    }
}

bool FreecellRuleset::canSelect(const Card& card, Deck* deck) const
{
    if (!deck || card.isNull() || deck->type() == Foundation)
        return false;
    const QList<Card> run = runFrom(*deck, card);
    return !run.isEmpty() && isAlternatingSequence(run, false);
}

bool FreecellRuleset::tryMove(Deck* from, Deck* to, const Card& card, QList<Deck*> decks) const
{
    if (!from || !to || from == to)
        return false;
    const int position = positionOf(*from, card);
    if (position < 0)
        return false;
    const int runLength = from->cards().size() - position;
    QList<Card>& target = to->cards();

    switch (to->type()) {
    case FreeCell:
        if (runLength != 1 || !target.isEmpty())
            return false;
        break;
    case Foundation:
        if (runLength != 1)
            return false;
        if (target.isEmpty() ? card.rank() != 1
                             : (card.suit() != target.last().suit()
                                || card.rank() != target.last().rank() + 1))
            return false;
        break;
    case Tableau: {
        int emptyCells = 0;
        int emptyColumns = 0;
        for (const Deck* deck : decks) {
            if (deck == to || !deck->cards().isEmpty())
                continue;
            if (deck->type() == FreeCell)
                ++emptyCells;
            else if (deck->type() == Tableau)
                ++emptyColumns;
        }
        // Compared in double: a restored game may hold more empty piles than an int can count to.
        if (runLength > std::ldexp(emptyCells + 1.0, emptyColumns))
            return false;
        QList<Card> sequence = from->cards().mid(position);
        if (!target.isEmpty())
            sequence.prepend(target.last());
        if (!isAlternatingSequence(sequence, false))
            return false;
        break;
    }
    default:
        return false;
    }
    moveRun(*from, position, *to);
    return true;
}

bool FreecellRuleset::hasWon(QList<Deck*> decks) const
{
    return allFoundationsFilled(decks);
}
