#include <QMouseEvent>
#include <QTouchEvent>

#include "tezmon/N3ButtonLabel.h"
#include "tezmon/TouchLabel.h"

TouchLabel::TouchLabel(QWidget *parent) : QLabel(parent)
{
    setAttribute(Qt::WA_AcceptTouchEvents);
}

bool TouchLabel::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
        m_down = true;
        event->accept();
        return true;
    case QEvent::TouchUpdate:
        event->accept();
        return true;
    case QEvent::TouchEnd: {
        const auto *touch = static_cast<QTouchEvent *>(event);
        const bool inside = !touch->touchPoints().isEmpty()
            && rect().contains(touch->touchPoints().first().pos().toPoint());
        const bool wasDown = m_down;
        m_down = false;
        if (inside)
            emit tapped(wasDown);
        return true;
    }
    case QEvent::TouchCancel:
        m_down = false;
        return true;
    default:
        return QLabel::event(event);
    }
}

void TouchLabel::mousePressEvent(QMouseEvent *event)
{
    m_down = event->button() == Qt::LeftButton;
    event->accept();
}

void TouchLabel::mouseReleaseEvent(QMouseEvent *event)
{
    const bool wasDown = m_down;
    m_down = false;
    if (event->button() == Qt::LeftButton && rect().contains(event->pos()))
        emit tapped(wasDown);
}

N3ButtonLabel::N3ButtonLabel(QWidget *parent) : TouchLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::Box);
    setMargin(8);
}
