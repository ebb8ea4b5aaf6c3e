#pragma once
#include <QImage>
#include <QSize>

#include <memory>

#include "tezmon/ImageView.h"

class FoxitPixmapSurface;

// Shows the page the reader service drew into the shared "reader" surface. The view only
// attaches to the surface (the service makes it) and paints it through the display transform.
class FoxitPixmapSurfaceView : public ImageViewBase
{
    Q_OBJECT
public:
    explicit FoxitPixmapSurfaceView(QWidget *parent);
    ~FoxitPixmapSurfaceView() override;

    // The attached surface's size, -1 x -1 without one.
    QSize surfaceSize() const;
    QRect imageRect() const override { return QRect(QPoint(0, 0), surfaceSize()); }
    void setSurfaceSize(const QSize &size);
    // The one-bit copy used while "panning-mode" is set (null until a panning paint).
    const QImage &panningImage() const { return m_panningImage; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void renderImage(QPainter *painter) override;

    QSize m_naturalSize{-1, -1};

private:
    std::unique_ptr<FoxitPixmapSurface> m_surface;
    QImage m_panningImage;
    bool m_panningImageDirty = false;
};
