#include <QEvent>
#include <QPainter>
#include <QTouchEvent>

#include "tezmon/ContentStore.h"
#include "tezmon/DogEarDelegate.h"
#include "tezmon/ImageView.h"
#include "tezmon/SwipeGesture.h"
#include "tezmon/TapGestureRecognizer.h"

PanningMixin::~PanningMixin() = default;

ImageViewBase::ImageViewBase(QWidget *parent) : QWidget(parent)
{
    SwipeGestureRecognizer::registerRecognizer();
    setAttribute(Qt::WA_AcceptTouchEvents);
}

ImageViewBase::~ImageViewBase() = default;

int ImageViewBase::orientation() const
{
    return ScreenOrientation::current();
}

void ImageViewBase::calculateBaseScale()
{
    const QRect image = imageRect();
    if (image.width() <= 0 || image.height() <= 0 || width() <= 0 || height() <= 0) {
        m_baseScale = 1.0;
        return;
    }
    m_baseScale = qMin(double(width()) / image.width(), double(height()) / image.height());
}

void ImageViewBase::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const double scale = m_baseScale * m_zoom.zoomFactor();
    const QRect image = imageRect();
    painter.translate((width() - image.width() * scale) / 2, (height() - image.height() * scale) / 2);
    painter.scale(scale, scale);
    renderImage(&painter);
}

void ImageViewBase::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    calculateBaseScale();
}

bool ImageViewBase::handleTap(TapGesture *)
{
    return false;
}

ImageView::ImageView(QWidget *parent) : ImageViewBase(parent) {}
ImageView::~ImageView() = default;

DogEarDelegate::DogEarDelegate(QWidget *, const QString &imagePath)
    : m_manager(new DogEarManager), m_imagePath(imagePath)
{
}

DogEarDelegate::~DogEarDelegate()
{
    delete m_manager;
}

HyperlinkDelegate::~HyperlinkDelegate() = default;

SwipeGesture::SwipeGesture(QObject *parent) : QGesture(parent) {}

Qt::GestureType SwipeGestureRecognizer::_gestureType = Qt::CustomGesture;

Qt::GestureType SwipeGestureRecognizer::registerRecognizer()
{
    static const Qt::GestureType type = QGestureRecognizer::registerRecognizer(new SwipeGestureRecognizer);
    _gestureType = type;
    return type;
}

QGesture *SwipeGestureRecognizer::create(QObject *target)
{
    if (target != nullptr && target->isWidgetType())
        static_cast<QWidget *>(target)->setAttribute(Qt::WA_AcceptTouchEvents);
    return new SwipeGesture;
}

QGestureRecognizer::Result SwipeGestureRecognizer::recognize(QGesture *state, QObject *, QEvent *event)
{
    auto *swipe = static_cast<SwipeGesture *>(state);
    const QEvent::Type type = event->type();
    if (type != QEvent::TouchBegin && type != QEvent::TouchUpdate && type != QEvent::TouchEnd
        && type != QEvent::TouchCancel)
        return Ignore;
    const auto *touch = static_cast<const QTouchEvent *>(event);
    switch (type) {
    case QEvent::TouchBegin:
        if (touch->touchPoints().size() != 1)
            return CancelGesture;
        swipe->setStart(touch->touchPoints().first().screenPos().toPoint());
        swipe->setHorizontalDirection(SwipeGesture::None);
        swipe->setVerticalDirection(SwipeGesture::None);
        return MayBeGesture;
    case QEvent::TouchUpdate: {
        if (touch->touchPoints().size() != 1)
            return CancelGesture;
        if (swipe->state() != Qt::NoGesture)
            return TriggerGesture;
        const QPoint d = touch->touchPoints().first().screenPos().toPoint() - swipe->start();
        if (qAbs(d.x()) < kMinDistance && qAbs(d.y()) < kMinDistance)
            return MayBeGesture;
        if (qAbs(d.x()) >= qAbs(d.y()))
            swipe->setHorizontalDirection(d.x() < 0 ? SwipeGesture::Left : SwipeGesture::Right);
        else
            swipe->setVerticalDirection(d.y() < 0 ? SwipeGesture::Up : SwipeGesture::Down);
        return TriggerGesture;
    }
    case QEvent::TouchEnd:
        return swipe->state() != Qt::NoGesture ? FinishGesture : CancelGesture;
    case QEvent::TouchCancel:
        return CancelGesture;
    default:
        return Ignore;
    }
}

void SwipeGestureRecognizer::reset(QGesture *state)
{
    auto *swipe = static_cast<SwipeGesture *>(state);
    swipe->setHorizontalDirection(SwipeGesture::None);
    swipe->setVerticalDirection(SwipeGesture::None);
    QGestureRecognizer::reset(state);
}
