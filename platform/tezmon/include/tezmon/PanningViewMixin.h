#pragma once
// Pans and pinch-zooms a view: drags become offsets handed to processOffset, pinches zoom the
// view's ZoomController. The view hears when a pan or pinch starts and ends (animation mode).
#include <QPoint>
#include <QPointF>

class DragGesture;
class QPinchGesture;
class ZoomController;

class PanningViewMixin
{
public:
    // The state word: negative while nothing is panned or pinched.
    enum State { Idle = -1, Panning = 0, Pinching = 1 };

    virtual ~PanningViewMixin();

    void setZoomController(ZoomController *controller) { m_controller = controller; }
    int panningState() const { return m_state; }
    bool animating() const { return m_state >= 0; }

    // A drag step; its offset is multiplied by factor before it reaches processOffset.
    void processDragGesture(DragGesture *drag, double factor);
    // A pinch: the zoom follows the fingers from the zoom the pinch started at; a cancelled
    // pinch puts that zoom back.
    void processPinchGesture(QPinchGesture *pinch);
    // The view is being hidden: a pan or pinch in progress ends.
    void hiding();

protected:
    virtual void processOffset(const QPoint &offset) = 0;
    virtual void onEnterAnimationMode() {}
    virtual void onExitFromAnimationMode() {}

private:
    void enter(State state);
    void leave();

    ZoomController *m_controller = nullptr;
    int m_state = Idle;
    double m_pinchStartZoom = 1.0;
};
