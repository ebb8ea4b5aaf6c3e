#include "tezmon/PanningViewMixin.h"

#include <QPinchGesture>

#include "tezmon/DragGesture.h"
#include "tezmon/ImageView.h"

PanningViewMixin::~PanningViewMixin() = default;

void PanningViewMixin::enter(State state)
{
    const bool wasIdle = m_state < 0;
    m_state = state;
    if (wasIdle)
        onEnterAnimationMode();
}

void PanningViewMixin::leave()
{
    if (m_state < 0)
        return;
    m_state = Idle;
    onExitFromAnimationMode();
}

void PanningViewMixin::processDragGesture(DragGesture *drag, double factor)
{
    if (!drag)
        return;
    const QPoint step(qRound(drag->offset().x() * factor), qRound(drag->offset().y() * factor));
    switch (drag->state()) {
    case Qt::GestureStarted:
        enter(Panning);
        processOffset(step);
        break;
    case Qt::GestureUpdated:
        if (m_state == Panning)
            processOffset(step);
        break;
    case Qt::GestureFinished:
        if (m_state == Panning) {
            processOffset(step);
            leave();
        }
        break;
    case Qt::GestureCanceled:
        if (m_state == Panning)
            leave();
        break;
    default:
        break;
    }
}

void PanningViewMixin::processPinchGesture(QPinchGesture *pinch)
{
    if (!pinch)
        return;
    switch (pinch->state()) {
    case Qt::GestureStarted:
        m_pinchStartZoom = m_controller ? m_controller->zoomFactor() : 1.0;
        enter(Pinching);
        break;
    case Qt::GestureUpdated:
    case Qt::GestureFinished:
        if (m_state != Pinching)
            break;
        if (m_controller)
            m_controller->setZoomFactorWithOffset(m_pinchStartZoom * pinch->totalScaleFactor(),
                                                  pinch->centerPoint());
        if (pinch->state() == Qt::GestureFinished) {
            leave();
            if (m_controller)
                m_controller->finishPinch();
        }
        break;
    case Qt::GestureCanceled:
        if (m_state != Pinching)
            break;
        if (m_controller)
            m_controller->setZoomFactor(m_pinchStartZoom);
        leave();
        break;
    default:
        break;
    }
}

void PanningViewMixin::hiding()
{
    leave();
}
