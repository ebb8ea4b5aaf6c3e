#include "solitairegame.h"

#include <QGestureEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QtAlgorithms>
#include <QDebug>

#include <cstdlib>
#include <ctime>

#include "rulesetfactory.h"
#include "tezmon/ConfirmationDialog.h"
#include "tezmon/ConfirmationDialogFactory.h"
#include "tezmon/DeviceAttributes.h"
#include "tezmon/MainWindowController.h"
#include "tezmon/N3ButtonLabel.h"
#include "tezmon/QObjectUtil.h"
#include "tezmon/TapGesture.h"
#include "tezmon/TapGestureRecognizer.h"

namespace {

const QString kGameTypeKey = QStringLiteral("solitaireGameType");
const QString kDecksKey = QStringLiteral("solitaireDecks");
const QString kLocationsKey = QStringLiteral("solitaireDeckLocations");

QSize screenSize()
{
    if (QScreen *screen = QGuiApplication::primaryScreen())
        return screen->size();
    return QSize(600, 800);
}

} // namespace

const QStringList &SolitaireGame::gameTypes()
{
    static const QStringList types = {
        QStringLiteral("Klondike"), QStringLiteral("Double Klondike"), QStringLiteral("Freecell"),
        QStringLiteral("Spider"),   QStringLiteral("Spiderette"),      QStringLiteral("Demon"),
    };
    return types;
}

SolitaireGame::SolitaireGame(QWidget *parent) : QWidget(parent)
{
    grabGesture(TapGestureRecognizer::_gestureType, Qt::GestureFlags());
    setAttribute(Qt::WA_AcceptTouchEvents);
    setGestureDelegate(this);

    setWindowTitle(tr("Solitaire"));
    setProperty("showIndicators", true);
    setProperty("showTitle", true);

    srand(static_cast<unsigned>(time(nullptr)));
    loadGame();

    const QSize screen = screenSize();
    auto *newGameButton = new N3ButtonLabel(this);
    newGameButton->setText(tr("New Game"));
    newGameButton->ensurePolished();
    newGameButton->move(screen.width() - newGameButton->sizeHint().width() - 50,
                        screen.height() - newGameButton->height() - 20);
    connect(newGameButton, &TouchLabel::tapped, this, &SolitaireGame::newGame);

    auto *quitButton = new N3ButtonLabel(this);
    quitButton->setText(tr("Quit"));
    quitButton->ensurePolished();
    quitButton->move(50, screen.height() - newGameButton->height() - 20);
    connect(quitButton, &TouchLabel::tapped, this, &SolitaireGame::quit);
}

SolitaireGame::~SolitaireGame()
{
    deleteDecks();
    delete ruleset;
}

void SolitaireGame::deleteDecks()
{
    qDeleteAll(decks);
    decks.clear();
    deckRects.clear();
    selectedDeck = nullptr;
    selectedCard = Card::null();
}

void SolitaireGame::showEvent(QShowEvent *event)
{
    QTimer::singleShot(1000, this, &SolitaireGame::onForcePartial);
    QTimer::singleShot(1000, this, &SolitaireGame::doneLoading);
    QWidget::showEvent(event);
}

void SolitaireGame::hideEvent(QHideEvent *)
{
    if (ruleset != nullptr)
        saveGame();
}

void SolitaireGame::onForcePartial()
{
    tezmon::setDeviceAttribute(this, tezmon::kAttributeForcePartial, true);
}

bool SolitaireGame::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return true;
    case QEvent::Gesture:
        return gestureEvent(static_cast<QGestureEvent *>(event));
    default:
        return QWidget::event(event);
    }
}

QList<QRect> SolitaireGame::cardRects(Deck *deck) const
{
    const QRect r = deckRects.value(deck);
    const int w = r.width();
    const int h = r.height();
    const int step = (deck->type() == Tableau || deck->type() == Reserve) ? h / 4 : 0;
    const QList<Card> &cards = deck->cards();
    const int count = qMax(cards.size(), 1);
    QList<QRect> rects;
    int x = r.left();
    int y = r.top();
    for (int i = 0; i < count; ++i) {
        rects.append(QRect(x, y, w, h));
        if (deck->type() == Waste && i < cards.size() && cards.at(i).faceUp())
            x = static_cast<int>(x + w * 0.25);
        y += step;
    }
    return rects;
}

Deck *SolitaireGame::deckAt(const QPoint &p) const
{
    for (Deck *deck : decks) {
        QRect united;
        for (const QRect &rect : cardRects(deck))
            united = united.united(rect);
        if (united.contains(p))
            return deck;
    }
    return nullptr;
}

Card SolitaireGame::cardAt(const QPoint &p) const
{
    for (Deck *deck : decks) {
        const QList<QRect> rects = cardRects(deck);
        for (int i = rects.size() - 1; i >= 0; --i) {
            if (!rects.at(i).contains(p))
                continue;
            if (i < deck->cards().size())
                return deck->cards().at(i);
            break;
        }
    }
    return Card::null();
}

void SolitaireGame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    for (Deck *deck : decks)
        drawDeck(deck, painter);
}

void SolitaireGame::drawDeck(Deck *deck, QPainter &painter)
{
    const QList<QRect> rects = cardRects(deck);
    const QList<Card> &cards = deck->cards();
    if (cards.isEmpty()) {
        painter.drawRect(rects.first());
        return;
    }
    bool framed = false;
    for (int i = 0; i < cards.size(); ++i) {
        const Card &card = cards.at(i);
        const QString name = card.faceUp()
            ? QStringLiteral(":/images/%1_of_%2.svg").arg(card.rankString().toLower(), card.suitString().toLower())
            : QStringLiteral(":/images/back.svg");
        auto cached = imageCache.find(name);
        if (cached == imageCache.end())
            cached = imageCache.insert(name, QImage(name));
        if (!cached->isNull())
            painter.drawImage(rects.at(i), *cached, cached->rect());
        framed = framed || card == selectedCard;
        if (framed) {
            const QPen previous = painter.pen();
            QPen frame;
            frame.setWidth(4);
            painter.setPen(frame);
            painter.drawRect(rects.at(i));
            painter.setPen(previous);
        }
    }
}

bool SolitaireGame::tapGesture(GestureReceiver *receiver, QGesture *gesture)
{
    if (receiver != static_cast<GestureReceiver *>(this) || gesture->state() != Qt::GestureFinished)
        return true;
    const QPoint p = mapFromGlobal(static_cast<TapGesture *>(gesture)->position());
    const Card tapped = cardAt(p);
    Deck *deck = deckAt(p);
    if (deck == nullptr || ruleset == nullptr) {
        clearSelection();
    } else if (selectedDeck == nullptr) {
        if (deck->type() == Stock) {
            ruleset->stockTap(deck, decks);
            clearSelection();
        }
        if (ruleset->canSelect(tapped, deck)) {
            selectedDeck = deck;
            selectedCard = tapped;
        }
    } else if (tapped == selectedCard) {
        for (Deck *foundation : decks) {
            if (foundation->type() != Foundation || foundation == selectedDeck)
                continue;
            if (ruleset->tryMove(selectedDeck, foundation, selectedCard, decks)) {
                checkForWin();
                break;
            }
        }
        clearSelection();
    } else {
        // A move onto the deck it comes from is no move (the rules would not end).
        const bool moved = deck != selectedDeck && ruleset->tryMove(selectedDeck, deck, selectedCard, decks);
        if (moved) {
            checkForWin();
            clearSelection();
        } else if (ruleset->canSelect(tapped, deck)) {
            selectedDeck = deck;
            selectedCard = tapped;
        } else {
            clearSelection();
        }
    }
    update();
    return true;
}

void SolitaireGame::clearSelection()
{
    selectedDeck = nullptr;
    selectedCard = Card::null();
    update();
}

void SolitaireGame::checkForWin()
{
    if (ruleset == nullptr || !ruleset->hasWon(decks))
        return;
    ConfirmationDialog *dialog =
        ConfirmationDialogFactory::showOKDialog(tr("Winner!"), tr("Congratulations, you won!"));
    clearSavedGame();
    connect(dialog, &QObject::destroyed, this, &SolitaireGame::newGame);
}

void SolitaireGame::quit()
{
    auto *controller = QObjectUtil::findNonQObjectChild<AbstractController *>(this);
    MainWindowController::sharedInstance()->pop(controller);
}

void SolitaireGame::saveGame()
{
    QVariantList locations;
    QVariantList saved;
    for (auto it = deckRects.cbegin(); it != deckRects.cend(); ++it) {
        locations.append(QVariant(it.value()));
        saved.append(it.key()->serialize());
    }
    QSettings settings;
    settings.setValue(kGameTypeKey, ruleset->gameName());
    settings.setValue(kDecksKey, saved);
    settings.setValue(kLocationsKey, locations);
}

void SolitaireGame::loadGame()
{
    QSettings settings;
    const QString type = settings.value(kGameTypeKey).toString();
    const QVariantList saved = settings.value(kDecksKey).toList();
    const QVariantList locations = settings.value(kLocationsKey).toList();
    // Lists of unequal length were not written by saveGame: no saved game.
    if (type.isEmpty() || saved.isEmpty() || locations.isEmpty() || saved.size() != locations.size()) {
        newGame();
        return;
    }
    for (int i = 0; i < saved.size(); ++i) {
        auto *deck = new Deck(saved.at(i));
        decks.append(deck);
        deckRects.insert(deck, locations.at(i).toRect());
    }
    ruleset = RulesetFactory::newRuleset(type);
    update();
}

void SolitaireGame::clearSavedGame()
{
    QSettings settings;
    settings.remove(kGameTypeKey);
    settings.remove(kDecksKey);
    settings.remove(kLocationsKey);
}

void SolitaireGame::newGame()
{
    ConfirmationDialog *dialog = ConfirmationDialogFactory::getConfirmationDialog(nullptr);
    connect(dialog, &QDialog::rejected, this, &SolitaireGame::newGameDialogRejected);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<SolitaireGame> game(this);
    for (const QString &type : gameTypes()) {
        auto *label = new N3ButtonLabel;
        label->setText(tr(type.toUtf8().constData()));
        connect(label, &TouchLabel::tapped, dialog, [game, dialog, type] {
            if (game)
                game->gameTypeSelected(type);
            dialog->accept();
        });
        dialog->addWidget(label);
    }
    dialog->open();
}

void SolitaireGame::newGameDialogRejected()
{
    if (ruleset == nullptr)
        quit();
}

void SolitaireGame::gameTypeSelected(QString gameType)
{
    clearSavedGame();
    deleteDecks();
    delete ruleset;
    ruleset = RulesetFactory::newRuleset(gameType);
    ruleset->layoutNewGame(QRect(0, 0, width(), height()), decks, deckRects);
    update();
}

QList<Move> SolitaireGame::allMoves()
{
    QList<Move> moves;
    if (ruleset == nullptr)
        return moves;
    QList<QList<Card>> snapshot;
    for (Deck *deck : decks)
        snapshot.append(deck->cards());
    for (Deck *from : decks) {
        for (Deck *to : decks) {
            if (to == from)
                continue;
            const QList<Card> candidates = from->cards();
            for (const Card &card : candidates) {
                if (!ruleset->canSelect(card, from) || !card.faceUp())
                    continue;
                if (!ruleset->tryMove(from, to, card, decks))
                    continue;
                qDebug() << "FOUND MOVE: " << card.debugPrint();
                moves.append(Move{from, to, card});
                for (int i = 0; i < decks.size(); ++i)
                    decks.at(i)->cards() = snapshot.at(i);
            }
        }
    }
    return moves;
}

void SolitaireGame::hint()
{
    QList<Move> moves = allMoves();
    if (moves.isEmpty())
        return;
    static const QList<DeckType> priority = {Foundation, Tableau};
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    // qSort's order for equal priorities is the one the hint has always shown.
    qSort(moves.begin(), moves.end(), [](const Move &a, const Move &b) {
        const int ia = priority.indexOf(a.to->type());
        const int ib = priority.indexOf(b.to->type());
        if (ia < 0)
            return false;
        if (ib < 0)
            return true;
        return ia < ib;
    });
    QT_WARNING_POP
    qDebug() << "FOUND: " << moves.size() << "moves";
    qDebug() << "BEST: " << moves.first().card.debugPrint();
}
