#pragma once
// A page image view: scales the image to fit (the base scale) times the zoom, paints it
// through renderImage, and takes gestures. The stand-in zooms only when told to (no pinch).
#include <QRect>
#include <QWidget>

#include "tezmon/GestureDelegate.h"
#include "tezmon/GestureReceiver.h"

class QPainter;
class TapGesture;

class ZoomController
{
public:
    double zoomFactor() const { return m_zoom; }
    void setZoomFactor(double zoom) { m_zoom = zoom; }

private:
    double m_zoom = 1.0;
};

// Quick panning draws with less care; the view leaves that mode when a page is set.
class PanningMixin
{
public:
    virtual ~PanningMixin();
    virtual void enterAnimationMode() { m_animating = true; }
    virtual void exitAnimationMode(bool) { m_animating = false; }
    bool inAnimationMode() const { return m_animating; }

private:
    bool m_animating = false;
};

class ImageViewBase : public QWidget, public GestureReceiver, public GestureDelegate, public PanningMixin
{
    Q_OBJECT
public:
    explicit ImageViewBase(QWidget *parent = nullptr);
    ~ImageViewBase() override;

    virtual QRect imageRect() const = 0;
    virtual void renderImage(QPainter *painter) = 0;

    void calculateBaseScale();
    double baseScale() const { return m_baseScale; }
    ZoomController *zoomController() { return &m_zoom; }
    // 0 and 2 portrait, 1 and 3 landscape (the screen's).
    int orientation() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // The view's own use of a tap (none in the stand-in: no tap-to-zoom).
    bool handleTap(TapGesture *tap);

private:
    double m_baseScale = 1.0;
    ZoomController m_zoom;
};

class ImageView : public ImageViewBase
{
    Q_OBJECT
public:
    explicit ImageView(QWidget *parent = nullptr);
    ~ImageView() override;
};
