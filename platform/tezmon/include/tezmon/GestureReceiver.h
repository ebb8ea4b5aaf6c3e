#pragma once
// Mixed into a view that takes gestures: hands each recognised gesture to its delegate.
class QGestureEvent;
class QObject;
class GestureDelegate;

class GestureReceiver
{
public:
    GestureReceiver();
    virtual ~GestureReceiver();

    // The delegate must also be a GestureDelegate; anything else clears it.
    void setGestureDelegate(QObject *delegate);
    GestureDelegate *gestureDelegate() const { return m_delegate; }

    // Hands the event's taps, swipes and drags to the delegate's handlers; true when one took it.
    virtual bool gestureEvent(QGestureEvent *event);

private:
    GestureDelegate *m_delegate = nullptr;
};
