#pragma once
// A page image view: scales the image to fit (the base scale) times the zoom, paints it
// through renderImage, and takes gestures. It keeps the zoom (through its ZoomController),
// the fit mode, and the position of the visible part on a page larger than the view.
#include <QObject>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QTransform>
#include <QWidget>

#include <limits>

#include "tezmon/GestureDelegate.h"
#include "tezmon/GestureReceiver.h"

class QPainter;
class TapGesture;

// Zoom factor (1.0 is the page fitted to the view), its limits and the fit mode. Zoom changes
// made by the user are announced; configuring is not.
class ZoomController : public QObject
{
    Q_OBJECT
public:
    enum FitMode { FitAll, FitWidth, FitHalfWidth, FitNone };

    double zoomFactor() const { return m_zoom; }
    double currentZoomFactor() const { return m_zoom; }
    double minZoom() const { return m_min; }
    double maxZoom() const { return m_max; }
    double zoomStep() const { return m_step; }
    FitMode fitMode() const { return m_fit; }

    // Limits and a zoom, without notice (the zoom is kept within the limits).
    void configureValues(double zoom, double minZoom, double maxZoom, double step);
    // The same, announcing the zoom when it changed.
    void configure(double zoom, double minZoom, double maxZoom, double step);
    // A zoom chosen by the user (a pinch, a zoom menu): leaves the fit modes above 1.0.
    void setZoomFactor(double zoom);
    void setZoomFactorWithOffset(double zoom, const QPointF &focus);
    // Back to the whole page.
    void resetToFit();
    // The fit mode alone; the zoom factor is left as it is.
    void setFitMode(FitMode mode) { m_fit = mode; }
    // A pinch has ended.
    void finishPinch() { emit pinchComplete(); }

signals:
    void zoomFactorUpdated(double newZoomFactor, double oldZoomFactor);
    void zoomFactorUpdatedWithOffset(double newZoomFactor, double oldZoomFactor, QPointF focusPoint);
    void pinchComplete();

private:
    double bounded(double zoom) const;
    void apply(double zoom, const QPointF *focus);

    double m_zoom = 1.0;
    double m_min = 0.0;
    double m_max = std::numeric_limits<double>::max();
    double m_step = 1.0;
    FitMode m_fit = FitAll;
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
    // How the base scale fits the image into the view: the whole image, or its width.
    enum BaseZoomMethod { FitImage = 0, FitImageWidth = 1 };

    explicit ImageViewBase(QWidget *parent = nullptr, BaseZoomMethod method = FitImage);
    ~ImageViewBase() override;

    virtual QRect imageRect() const = 0;
    virtual void renderImage(QPainter *painter) = 0;

    void calculateBaseScale();
    double baseScale() const { return m_baseScale; }
    ZoomController *zoomController() { return &m_zoom; }
    const ZoomController *zoomController() const { return &m_zoom; }
    // 0 and 2 portrait, 1 and 3 landscape (the screen's).
    int orientation() const;

    // The image as shown, in widget pixels: the image scaled by the base scale and the zoom.
    virtual QSize currentImageSize() const;
    virtual QSize scaledPageSize() const { return currentImageSize(); }
    virtual bool supportsSoftwareRotateAndFit() const { return false; }
    // The whole shown image fits in the view.
    virtual bool isZoomFitAll() const;
    bool isZoomFitWidth() const { return m_zoom.fitMode() == ZoomController::FitWidth; }
    bool isZoomFitHalfWidth() const { return m_zoom.fitMode() == ZoomController::FitHalfWidth; }
    // Fit modes; the view hears of the change through fitModeChanged.
    virtual void fitWidth();
    virtual void fitHalfWidth();
    // A double tap at a widget point (the stand-in's own does nothing).
    virtual void toggleZoom(const QPoint &point);

    // Position: the top left of the visible part, in pixels of the shown image, kept within
    // 0 .. shown size - widget size. Centres are the visible part's middle in the same pixels.
    QPoint getPosition() const { return m_position; }
    void setPosition(const QPoint &position);
    QPointF centerPoint() const;
    void updateCenter(const QPointF &centre);
    // The centres the position limits allow (a point rectangle: right = left + width).
    QRectF panLimits() const;
    // The visible centre relative to the shown image (0..1 each way), and a stored one that
    // the view applies when it has laid out the image.
    QPointF relativeCenter() const;
    QPointF storedRelativeCenter() const { return m_storedCentre; }
    void setRelativeCenter(const QPointF &centre) { m_storedCentre = centre; }
    void resetCenter() { m_storedCentre = QPointF(0.5, 0.5); }
    // A pan step in widget pixels: the image moves with the finger.
    virtual void processOffset(const QPoint &offset);
    // Where the shown image sits in the widget: centred when smaller, else from the position.
    virtual QTransform displayTransform() const;
    // Drawn as it is, without the e-paper image hint (a full-quality refresh of the page).
    bool directImagePaint() const { return m_directPaint; }
    void setDirectImagePaint(bool on) { m_directPaint = on; }

signals:
    void displayTransformUpdated(QTransform transform);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // The view's own use of a tap (none in the stand-in: no tap-to-zoom).
    bool handleTap(TapGesture *tap);
    // Called after fitWidth/fitHalfWidth changed the fit mode.
    virtual void fitModeChanged() { update(); }
    // Announces the display transform when it differs from the last one announced.
    void updateDisplayTransform();

private:
    double m_baseScale = 1.0;
    BaseZoomMethod m_method = FitImage;
    ZoomController m_zoom;
    QPoint m_position;
    QPointF m_storedCentre{0.5, 0.5};
    QTransform m_announced;
    bool m_announcedOnce = false;
    bool m_directPaint = false;
};

class ImageView : public ImageViewBase
{
    Q_OBJECT
public:
    explicit ImageView(QWidget *parent = nullptr);
    ~ImageView() override;
};
