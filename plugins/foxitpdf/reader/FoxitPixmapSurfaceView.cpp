#include "reader/FoxitPixmapSurfaceView.h"

#include <QPaintEvent>
#include <QPainter>

#include "TezmonDebug/Categories.h"
#include "qtdevice/renderhints.h"
#include "tezmon/DeviceAttributes.h"
#include "tezmon/Device.h"
#include "tezmon/FoxitPixmapSurface.h"
#include "tezmon/ReadingSettings.h"

FoxitPixmapSurfaceView::FoxitPixmapSurfaceView(QWidget *parent) : ImageViewBase(parent, FitImage) {}

FoxitPixmapSurfaceView::~FoxitPixmapSurfaceView() = default;

QSize FoxitPixmapSurfaceView::surfaceSize() const
{
    return m_surface ? m_surface->size() : QSize(-1, -1);
}

void FoxitPixmapSurfaceView::setSurfaceSize(const QSize &size)
{
    // Every notice may carry new pixels: the one-bit copy is stale.
    m_panningImageDirty = true;
    m_panningImage = QImage();
    if (m_surface && m_surface->size() == size)
        return;
    const QPointF centre = centerPoint();
    m_surface.reset();
    if (FoxitPixmapSurface::acceptableSize(size)) {
        auto surface = std::make_unique<FoxitPixmapSurface>(QStringLiteral("reader"), size, false);
        if (surface->isValid())
            m_surface = std::move(surface);
    }
    // The visible centre stays where it was on the new surface.
    calculateBaseScale();
    updateCenter(centre);
}

void FoxitPixmapSurfaceView::paintEvent(QPaintEvent *e)
{
    if (!m_surface)
        return;
    QPainter painter(this);
    painter.setClipRect(e->rect(), Qt::ReplaceClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const bool dark = ReadingSettings(Device::getCurrentDevice()).getDarkMode();
    bool panning = false;
    if (!dark) {
        if (directImagePaint()) {
            tezmon::setDeviceAttribute(this, 149, true);
        } else if (property("panning-mode").toBool()) {
            painter.setRenderHint(qtdevice::kEinkImageRenderHint, false);
            panning = true;
        } else {
            painter.setRenderHint(qtdevice::kEinkImageRenderHint, true);
        }
    }
    painter.setTransform(displayTransform());
    if (!m_surface->lock()) {
        qCWarning(foxitpdf) << "virtual void FoxitPixmapSurfaceView::paintEvent(QPaintEvent*)"
                            << "unable to lock surface.. dead?";
        return;
    }
    if (panning && (m_panningImage.isNull() || m_panningImageDirty)) {
        m_panningImage = m_surface->getImage().convertToFormat(QImage::Format_Mono, Qt::MonoOnly);
        m_panningImageDirty = false;
    }
    if (dark) {
        // The page inverted, as the device's dark mode shows it.
        QImage inverted = m_surface->getImage().copy();
        inverted.invertPixels();
        painter.drawImage(QPoint(0, 0), inverted);
    } else {
        painter.drawImage(QPoint(0, 0), panning ? m_panningImage : m_surface->getImage());
    }
    m_surface->unlock();
}

void FoxitPixmapSurfaceView::renderImage(QPainter *painter)
{
    if (m_surface && m_surface->lock()) {
        painter->drawImage(QPoint(0, 0), m_surface->getImage());
        m_surface->unlock();
    }
}
