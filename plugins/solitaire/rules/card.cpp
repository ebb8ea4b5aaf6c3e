#include "card.h"

Card::Card(int cardNo)
    : m_cardNo(cardNo), m_id(QUuid::createUuid())
{
}

int Card::suit() const
{
    return m_cardNo / 13;
}

int Card::rank() const
{
    const int rest = m_cardNo % 13;
    return rest == 0 ? 13 : rest;
}

bool Card::isRed() const
{
    return suit() == 1 || suit() == 2;
}

bool Card::isBlack() const
{
    return suit() == 0 || suit() == 3;
}

const Card& Card::null()
{
    static const Card nullCard(-1);
    return nullCard;
}

QString Card::suitString() const
{
    switch (suit()) {
    case 0: return QStringLiteral("clubs");
    case 1: return QStringLiteral("diamonds");
    case 2: return QStringLiteral("hearts");
    default: return QStringLiteral("spades");
    }
}

QString Card::rankString() const
{
    switch (rank()) {
    case 1: return QStringLiteral("Ace");
    case 11: return QStringLiteral("Jack");
    case 12: return QStringLiteral("Queen");
    case 13: return QStringLiteral("King");
    default: return QString::number(rank());
    }
}

QString Card::debugPrint() const
{
    return QStringLiteral("%1 of %2").arg(rankString(), suitString());
}
