#pragma once
// The card game's reading widget: draws the decks, plays taps through the rule set, keeps
// the game in the settings while hidden, and lists the legal moves for a hint.
#include <QImage>
#include <QList>
#include <QMap>
#include <QRect>
#include <QWidget>

#include "card.h"
#include "deck.h"
#include "ruleset.h"
#include "tezmon/GestureDelegate.h"
#include "tezmon/GestureReceiver.h"

struct Move
{
    Deck *from;
    Deck *to;
    Card card;
};

class SolitaireGame : public QWidget, public GestureReceiver, public GestureDelegate
{
    Q_OBJECT
public:
    explicit SolitaireGame(QWidget *parent = nullptr);
    ~SolitaireGame() override;

    // Every move the rule set allows now; the position is the same afterwards.
    QList<Move> allMoves();

    QList<QRect> cardRects(Deck *deck) const;
    Deck *deckAt(const QPoint &p) const;
    Card cardAt(const QPoint &p) const;

    const QList<Deck *> &deckList() const { return decks; }
    QRect deckRect(Deck *deck) const { return deckRects.value(deck); }
    const Ruleset *currentRuleset() const { return ruleset; }
    Deck *selectionDeck() const { return selectedDeck; }
    const Card &selection() const { return selectedCard; }

    bool tapGesture(GestureReceiver *receiver, QGesture *gesture) override;

    void saveGame();
    void clearSavedGame();

    static const QStringList &gameTypes();

signals:
    void doneLoading();

private slots:
    void onForcePartial();
    void gameTypeSelected(QString gameType);
    void newGame();
    void newGameDialogRejected();
    void hint();
    void quit();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void loadGame();
    void drawDeck(Deck *deck, QPainter &painter);
    void clearSelection();
    void checkForWin();
    void deleteDecks();

    Ruleset *ruleset = nullptr;
    QList<Deck *> decks;
    QMap<Deck *, QRect> deckRects;
    Deck *selectedDeck = nullptr;
    Card selectedCard = Card::null();
    QMap<QString, QImage> imageCache;
};
