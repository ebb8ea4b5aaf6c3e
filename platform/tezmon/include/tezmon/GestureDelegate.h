#pragma once
// Receives the gestures of a GestureReceiver. The order of the operations is the table
// that views built elsewhere override.
class GestureReceiver;
class QGesture;

class GestureDelegate
{
public:
    virtual ~GestureDelegate();
    virtual bool panGesture(GestureReceiver *receiver, QGesture *gesture);
    virtual bool pinchGesture(GestureReceiver *receiver, QGesture *gesture);
    virtual bool quinchGesture(GestureReceiver *receiver, QGesture *gesture);
    virtual bool swipeGesture(GestureReceiver *receiver, QGesture *gesture);
    virtual bool tapGesture(GestureReceiver *receiver, QGesture *gesture);
    virtual bool allowDoubleTap(GestureReceiver *receiver, QGesture *gesture);
    virtual bool dragGesture(GestureReceiver *receiver, QGesture *gesture);
    virtual bool allowLongPress(GestureReceiver *receiver, QGesture *gesture);
    virtual int wakeDisplayGestureState(GestureReceiver *receiver, QGesture *gesture);
};
