#include "deck.h"

#include <QVariantList>
#include <QVariantMap>

#include <cstdlib>
#include <utility>

namespace {
const QString kDeckTypeKey = QStringLiteral("deckType");
const QString kCardsKey = QStringLiteral("cards");
const QString kCardNoKey = QStringLiteral("cardNo");
const QString kFaceUpKey = QStringLiteral("faceUp");
}

Deck::Deck(DeckType type)
    : m_type(type)
{
    for (int cardNo = 0; cardNo < 52; ++cardNo)
        addCard(cardNo, type != Stock);
    shuffle();
}

Deck::Deck(QList<Card> cards, DeckType type)
    : m_cards(std::move(cards)), m_type(type)
{
}

Deck::Deck(const QVariant& serialized)
{
    const QVariantMap map = serialized.toMap();
    m_type = static_cast<DeckType>(map.value(kDeckTypeKey).toInt());
    const QVariantList cards = map.value(kCardsKey).toList();
    for (const QVariant& entry : cards) {
        const QVariantMap card = entry.toMap();
        addCard(card.value(kCardNoKey).toInt(), card.value(kFaceUpKey).toBool());
    }
}

void Deck::addCard(int cardNo, bool faceUp)
{
    Card card(cardNo);
    card.setFaceUp(faceUp);
    m_cards.append(card);
}

Card Deck::pop()
{
    if (m_cards.isEmpty())
        return Card(-1);
    return m_cards.takeFirst();
}

void Deck::shuffle()
{
    for (int i = 1; i < m_cards.size(); ++i) {
        const int j = std::rand() % (i + 1);
        if (j != i)
            m_cards.swapItemsAt(i, j);
    }
}

QVariant Deck::serialize() const
{
    QVariantList cards;
    for (const Card& card : m_cards) {
        QVariantMap entry;
        entry.insert(kCardNoKey, card.cardNo());
        entry.insert(kFaceUpKey, card.faceUp());
        cards.append(entry);
    }
    QVariantMap map;
    map.insert(kDeckTypeKey, static_cast<int>(m_type));
    map.insert(kCardsKey, cards);
    return map;
}

bool Deck::operator==(const Deck& other) const
{
    return m_type == other.m_type && m_cards == other.m_cards;
}
