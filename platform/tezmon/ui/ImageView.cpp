#include <QEvent>
#include <QPainter>
#include <QTouchEvent>

#include <cmath>
#include <limits>

#include "tezmon/ContentStore.h"
#include "tezmon/DogEarDelegate.h"
#include "tezmon/ImageView.h"
#include "tezmon/SwipeGesture.h"
#include "tezmon/TapGestureRecognizer.h"

PanningMixin::~PanningMixin() = default;

double ZoomController::bounded(double zoom) const
{
    // NaN and infinities are not zooms: keep the current one.
    if (!std::isfinite(zoom))
        return m_zoom;
    return qBound(m_min, zoom, qMax(m_min, m_max));
}

void ZoomController::configureValues(double zoom, double minZoom, double maxZoom, double step)
{
    m_min = std::isfinite(minZoom) ? minZoom : 0.0;
    m_max = std::isfinite(maxZoom) ? maxZoom : std::numeric_limits<double>::max();
    m_step = step;
    m_zoom = bounded(zoom);
}

void ZoomController::configure(double zoom, double minZoom, double maxZoom, double step)
{
    const double old = m_zoom;
    configureValues(zoom, minZoom, maxZoom, step);
    if (m_zoom != old) {
        const double now = m_zoom;
        m_zoom = old;
        apply(now, nullptr);
    }
}

void ZoomController::apply(double zoom, const QPointF *focus)
{
    const double old = m_zoom;
    m_zoom = bounded(zoom);
    m_fit = m_zoom > 1.0 ? FitNone : FitAll;
    if (m_zoom == old)
        return;
    // One notice a change: with the fingers' focus when there is one.
    if (focus)
        emit zoomFactorUpdatedWithOffset(m_zoom, old, *focus);
    else
        emit zoomFactorUpdated(m_zoom, old);
}

void ZoomController::setZoomFactor(double zoom)
{
    apply(zoom, nullptr);
}

void ZoomController::setZoomFactorWithOffset(double zoom, const QPointF &focus)
{
    apply(zoom, &focus);
}

void ZoomController::resetToFit()
{
    apply(1.0, nullptr);
    m_fit = FitAll;
}

ImageViewBase::ImageViewBase(QWidget *parent, BaseZoomMethod method) : QWidget(parent), m_method(method)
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
    const double byWidth = double(width()) / image.width();
    m_baseScale = m_method == FitImageWidth ? byWidth : qMin(byWidth, double(height()) / image.height());
}

QSize ImageViewBase::currentImageSize() const
{
    const QRect image = imageRect();
    if (image.width() <= 0 || image.height() <= 0)
        return QSize(-1, -1);
    const double scale = m_baseScale * m_zoom.zoomFactor();
    return QSize(qRound(image.width() * scale), qRound(image.height() * scale));
}

bool ImageViewBase::isZoomFitAll() const
{
    const QSize shown = currentImageSize();
    return shown.width() <= width() && shown.height() <= height();
}

void ImageViewBase::fitWidth()
{
    m_zoom.setFitMode(ZoomController::FitWidth);
    fitModeChanged();
}

void ImageViewBase::fitHalfWidth()
{
    m_zoom.setFitMode(ZoomController::FitHalfWidth);
    fitModeChanged();
}

void ImageViewBase::toggleZoom(const QPoint &) {}

void ImageViewBase::setPosition(const QPoint &position)
{
    const QSize shown = currentImageSize();
    const int maxX = qMax(0, shown.width() - width());
    const int maxY = qMax(0, shown.height() - height());
    const QPoint clamped(qBound(0, position.x(), maxX), qBound(0, position.y(), maxY));
    if (clamped == m_position)
        return;
    m_position = clamped;
    updateDisplayTransform();
    update();
}

QPointF ImageViewBase::centerPoint() const
{
    const QSize shown = currentImageSize();
    return QPointF(m_position.x() + qMin(width(), qMax(0, shown.width())) / 2.0,
                   m_position.y() + qMin(height(), qMax(0, shown.height())) / 2.0);
}

void ImageViewBase::updateCenter(const QPointF &centre)
{
    const QSize shown = currentImageSize();
    setPosition(QPoint(qRound(centre.x() - qMin(width(), qMax(0, shown.width())) / 2.0),
                       qRound(centre.y() - qMin(height(), qMax(0, shown.height())) / 2.0)));
}

QRectF ImageViewBase::panLimits() const
{
    const QSize shown = currentImageSize();
    const double halfW = qMin(width(), qMax(0, shown.width())) / 2.0;
    const double halfH = qMin(height(), qMax(0, shown.height())) / 2.0;
    return QRectF(halfW, halfH, qMax(0, shown.width() - width()), qMax(0, shown.height() - height()));
}

QPointF ImageViewBase::relativeCenter() const
{
    const QSize shown = currentImageSize();
    if (shown.width() <= 0 || shown.height() <= 0)
        return QPointF(0.5, 0.5);
    const QPointF centre = centerPoint();
    return QPointF(centre.x() / shown.width(), centre.y() / shown.height());
}

void ImageViewBase::processOffset(const QPoint &offset)
{
    setPosition(m_position - offset);
}

QTransform ImageViewBase::displayTransform() const
{
    const QSize shown = currentImageSize();
    const qreal dx = shown.width() < width() ? (width() - shown.width()) / 2.0 : -qreal(m_position.x());
    const qreal dy = shown.height() < height() ? (height() - shown.height()) / 2.0 : -qreal(m_position.y());
    return QTransform::fromTranslate(dx, dy);
}

void ImageViewBase::updateDisplayTransform()
{
    const QTransform transform = displayTransform();
    if (m_announcedOnce && transform == m_announced)
        return;
    m_announced = transform;
    m_announcedOnce = true;
    emit displayTransformUpdated(transform);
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
