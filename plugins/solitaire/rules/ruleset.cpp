#include "ruleset.h"

#include <algorithm>

Ruleset::~Ruleset() = default;

void Ruleset::stockTap(Deck*, QList<Deck*>) const
{
}

bool Ruleset::isDescendingSequence(const QList<Card>& cards, bool wrap)
{
    for (int i = 1; i < cards.size(); ++i) {
        const Card& below = cards.at(i - 1);
        const Card& above = cards.at(i);
        const bool oneLower = above.rank() == below.rank() - 1;
        const bool wrapsAround = wrap && above.rank() == 13 && below.rank() == 1;
        if (!oneLower && !wrapsAround)
            return false;
    }
    return true;
}

bool Ruleset::isAscendingSequence(QList<Card> cards, bool wrap)
{
    std::reverse(cards.begin(), cards.end());
    return isDescendingSequence(cards, wrap);
}

bool Ruleset::isAlternatingSequence(const QList<Card>& cards, bool wrap)
{
    for (int i = 1; i < cards.size(); ++i) {
        const Card& below = cards.at(i - 1);
        const Card& above = cards.at(i);
        if ((below.isRed() && above.isRed()) || (below.isBlack() && above.isBlack()))
            return false;
    }
    return isDescendingSequence(cards, wrap);
}

bool Ruleset::isSingleSuit(const QList<Card>& cards)
{
    for (int i = 1; i < cards.size(); ++i) {
        if (cards.at(i).suit() != cards.at(i - 1).suit())
            return false;
    }
    return true;
}

bool Ruleset::allFoundationsFilled(QList<Deck*> decks)
{
    for (const Deck* deck : decks) {
        if (deck->type() == Foundation && deck->cards().size() <= 12)
            return false;
    }
    return true;
}

Deck* Ruleset::deckWithType(QList<Deck*> decks, DeckType type)
{
    for (Deck* deck : decks) {
        if (deck->type() == type)
            return deck;
    }
    return nullptr;
}

int Ruleset::positionOf(const Deck& deck, const Card& card)
{
    return deck.cards().indexOf(card);
}

bool Ruleset::isTopCard(const Deck& deck, const Card& card)
{
    return !deck.cards().isEmpty() && deck.cards().last() == card;
}

QList<Card> Ruleset::runFrom(const Deck& deck, const Card& card)
{
    const int position = positionOf(deck, card);
    if (position < 0)
        return {};
    return deck.cards().mid(position);
}

void Ruleset::moveRun(Deck& from, int position, Deck& to)
{
    while (from.cards().size() > position)
        to.cards().append(from.cards().takeAt(position));
}

void Ruleset::turnTopFaceUp(Deck& deck)
{
    if (!deck.cards().isEmpty())
        deck.cards().last().setFaceUp(true);
}

Deck* Ruleset::dealPile(Deck& source, int count, DeckType type)
{
    QList<Card> cards;
    for (int i = 0; i < count; ++i) {
        Card card = source.pop();
        card.setFaceUp(i == count - 1);
        cards.append(card);
    }
    return new Deck(cards, type);
}

Deck* Ruleset::newDoubleStock()
{
    auto* stock = new Deck(Stock);
    const Deck second(Stock);
    stock->cards().append(second.cards());
    stock->shuffle();
    return stock;
}

void Ruleset::turnStockOntoWaste(Deck* stock, const QList<Deck*>& decks)
{
    Deck* waste = deckWithType(decks, Waste);
    if (!waste || !stock)
        return;
    if (stock->cards().isEmpty()) {
        while (!waste->cards().isEmpty()) {
            Card card = waste->pop();
            card.setFaceUp(false);
            stock->cards().append(card);
        }
        return;
    }
    for (Card& card : waste->cards())
        card.setFaceUp(false);
    for (int turned = 0; turned < 3 && !stock->cards().isEmpty(); ++turned) {
        Card card = stock->pop();
        card.setFaceUp(true);
        waste->cards().append(card);
    }
}

int Ruleset::scaled(double factor, int length)
{
    return static_cast<int>(factor * length);
}

Ruleset::PileLayout::PileLayout(QList<Deck*>& decks, QMap<Deck*, QRect>& locations,
                                int cardWidth, int cardHeight)
    : m_decks(decks), m_locations(locations), m_cardWidth(cardWidth), m_cardHeight(cardHeight)
{
}

Deck* Ruleset::PileLayout::place(Deck* deck, int x, int y)
{
    m_decks.append(deck);
    m_locations.insert(deck, QRect(x, y, m_cardWidth, m_cardHeight));
    return deck;
}

Ruleset::CardGrid Ruleset::cardGrid(int cardWidth)
{
    const int height = scaled(1.5, cardWidth);
    return {cardWidth, height, scaled(1.1, cardWidth), scaled(1.3, height)};
}

Deck* Ruleset::emptyDeck(DeckType type)
{
    return new Deck(QList<Card>(), type);
}
