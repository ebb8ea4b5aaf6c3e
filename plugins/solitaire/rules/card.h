#pragma once

#include <QString>
#include <QUuid>

// One playing card. Numbers run King, Ace, 2 .. Queen within each suit
// (0 is the King of clubs, 51 the Queen of spades); -1 is the null card.
// Saved games store these numbers, so the numbering must not change.
class Card
{
public:
    explicit Card(int cardNo);

    int cardNo() const { return m_cardNo; }
    bool faceUp() const { return m_faceUp; }
    void setFaceUp(bool faceUp) { m_faceUp = faceUp; }

    int suit() const;
    int rank() const;
    bool isRed() const;
    bool isBlack() const;
    bool isNull() const { return m_cardNo == -1; }

    static const Card& null();

    // Cards compare by identity: two cards of the same number from two packs differ,
    // and a card stays itself whichever way up it lies.
    bool operator==(const Card& other) const { return m_id == other.m_id; }
    bool operator!=(const Card& other) const { return !(*this == other); }
    bool operator<(const Card& other) const { return rank() < other.rank(); }

    QString suitString() const;
    QString rankString() const;
    QString debugPrint() const;

private:
    int m_cardNo;
    bool m_faceUp = true;
    QUuid m_id;
};
