#include <QGestureEvent>
#include <QTouchEvent>
#include <QWidget>

#include "tezmon/DragGesture.h"
#include "tezmon/GestureDelegate.h"
#include "tezmon/GestureReceiver.h"
#include "tezmon/SwipeGesture.h"
#include "tezmon/TapGesture.h"
#include "tezmon/TapGestureRecognizer.h"

TapGesture::TapGesture(QObject *parent) : QGesture(parent) {}

Qt::GestureType TapGestureRecognizer::_gestureType = Qt::CustomGesture;

Qt::GestureType TapGestureRecognizer::registerRecognizer()
{
    // Once per process; Qt owns the recognizer from here on.
    static const Qt::GestureType type = QGestureRecognizer::registerRecognizer(new TapGestureRecognizer);
    _gestureType = type;
    return type;
}

QGesture *TapGestureRecognizer::create(QObject *target)
{
    if (target != nullptr && target->isWidgetType())
        static_cast<QWidget *>(target)->setAttribute(Qt::WA_AcceptTouchEvents);
    return new TapGesture;
}

QGestureRecognizer::Result TapGestureRecognizer::recognize(QGesture *state, QObject *, QEvent *event)
{
    auto *tap = static_cast<TapGesture *>(state);
    switch (event->type()) {
    case QEvent::TouchBegin: {
        const auto *touch = static_cast<const QTouchEvent *>(event);
        if (touch->touchPoints().size() != 1)
            return CancelGesture;
        const QTouchEvent::TouchPoint &point = touch->touchPoints().first();
        tap->setPosition(point.screenPos().toPoint());
        tap->setPen(point.flags().testFlag(QTouchEvent::TouchPoint::Pen));
        tap->setHotSpot(point.screenPos());
        return MayBeGesture;
    }
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        const auto *touch = static_cast<const QTouchEvent *>(event);
        if (touch->touchPoints().size() != 1)
            return CancelGesture;
        const QPoint now = touch->touchPoints().first().screenPos().toPoint();
        if ((now - tap->position()).manhattanLength() > kMaxMovement)
            return CancelGesture;
        return event->type() == QEvent::TouchEnd ? FinishGesture : MayBeGesture;
    }
    case QEvent::TouchCancel:
        return CancelGesture;
    default:
        return Ignore;
    }
}

void TapGestureRecognizer::reset(QGesture *state)
{
    auto *tap = static_cast<TapGesture *>(state);
    tap->setPosition(QPoint());
    tap->setPen(false);
    QGestureRecognizer::reset(state);
}

DragGesture::DragGesture(QObject *parent) : QGesture(parent) {}

Qt::GestureType DragGestureRecognizer::_gestureType = Qt::CustomGesture;

Qt::GestureType DragGestureRecognizer::registerRecognizer()
{
    static const Qt::GestureType type = QGestureRecognizer::registerRecognizer(new DragGestureRecognizer);
    _gestureType = type;
    return type;
}

QGesture *DragGestureRecognizer::create(QObject *target)
{
    if (target != nullptr && target->isWidgetType())
        static_cast<QWidget *>(target)->setAttribute(Qt::WA_AcceptTouchEvents);
    return new DragGesture;
}

QGestureRecognizer::Result DragGestureRecognizer::recognize(QGesture *state, QObject *, QEvent *event)
{
    auto *drag = static_cast<DragGesture *>(state);
    const QEvent::Type type = event->type();
    if (type != QEvent::TouchBegin && type != QEvent::TouchUpdate && type != QEvent::TouchEnd
        && type != QEvent::TouchCancel)
        return Ignore;
    const auto *touch = static_cast<const QTouchEvent *>(event);
    // A second finger makes it a pinch, not a drag.
    if (type != QEvent::TouchCancel && touch->touchPoints().size() != 1)
        return CancelGesture;
    switch (type) {
    case QEvent::TouchBegin: {
        const QPoint at = touch->touchPoints().first().screenPos().toPoint();
        drag->setStart(at);
        drag->setPosition(at);
        drag->setOffset(QPoint());
        drag->setHotSpot(touch->touchPoints().first().screenPos());
        return MayBeGesture;
    }
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        const QPoint now = touch->touchPoints().first().screenPos().toPoint();
        const bool started = drag->state() != Qt::NoGesture;
        // Within a tap's tolerance it may still be a tap.
        if (!started && (now - drag->start()).manhattanLength() <= TapGestureRecognizer::kMaxMovement)
            return type == QEvent::TouchEnd ? CancelGesture : MayBeGesture;
        // The same event may come through more than one object: a step without movement is none.
        if (started && type == QEvent::TouchUpdate && now == drag->position())
            return Ignore;
        drag->setOffset(now - drag->position());
        drag->setPosition(now);
        if (type == QEvent::TouchEnd)
            return started ? FinishGesture : CancelGesture;
        return TriggerGesture;
    }
    default:
        return CancelGesture;
    }
}

void DragGestureRecognizer::reset(QGesture *state)
{
    auto *drag = static_cast<DragGesture *>(state);
    drag->setStart(QPoint());
    drag->setPosition(QPoint());
    drag->setOffset(QPoint());
    QGestureRecognizer::reset(state);
}

GestureDelegate::~GestureDelegate() = default;
bool GestureDelegate::panGesture(GestureReceiver *, QGesture *) { return false; }
bool GestureDelegate::pinchGesture(GestureReceiver *, QGesture *) { return false; }
bool GestureDelegate::quinchGesture(GestureReceiver *, QGesture *) { return false; }
bool GestureDelegate::swipeGesture(GestureReceiver *, QGesture *) { return false; }
bool GestureDelegate::tapGesture(GestureReceiver *, QGesture *) { return false; }
bool GestureDelegate::allowDoubleTap(GestureReceiver *, QGesture *) { return false; }
bool GestureDelegate::dragGesture(GestureReceiver *, QGesture *) { return false; }
bool GestureDelegate::allowLongPress(GestureReceiver *, QGesture *) { return false; }
int GestureDelegate::wakeDisplayGestureState(GestureReceiver *, QGesture *) { return 3; }

GestureReceiver::GestureReceiver()
{
    TapGestureRecognizer::registerRecognizer();
    DragGestureRecognizer::registerRecognizer();
}

GestureReceiver::~GestureReceiver() = default;

void GestureReceiver::setGestureDelegate(QObject *delegate)
{
    m_delegate = dynamic_cast<GestureDelegate *>(delegate);
}

bool GestureReceiver::gestureEvent(QGestureEvent *event)
{
    if (m_delegate == nullptr)
        return false;
    bool taken = false;
    for (QGesture *gesture : event->gestures()) {
        bool handled = false;
        if (gesture->gestureType() == TapGestureRecognizer::_gestureType)
            handled = m_delegate->tapGesture(this, gesture);
        else if (gesture->gestureType() == SwipeGestureRecognizer::_gestureType)
            handled = m_delegate->swipeGesture(this, gesture);
        else if (gesture->gestureType() == DragGestureRecognizer::_gestureType)
            handled = m_delegate->dragGesture(this, gesture);
        else
            continue;
        event->setAccepted(gesture, handled);
        taken = taken || handled;
    }
    return taken;
}
