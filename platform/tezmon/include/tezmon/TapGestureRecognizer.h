#pragma once
#include <QGestureRecognizer>
#include <QPoint>

// Recognises a tap from touch events: one touch point that goes down and comes up again
// without moving further than a few pixels.
class TapGestureRecognizer : public QGestureRecognizer
{
public:
    // The registered gesture type; valid once a GestureReceiver exists or
    // registerRecognizer() ran (needs the application object).
    static Qt::GestureType _gestureType;
    static Qt::GestureType registerRecognizer();

    // How far a touch may move and still be a tap.
    static constexpr int kMaxMovement = 20;

    QGesture *create(QObject *target) override;
    Result recognize(QGesture *gesture, QObject *watched, QEvent *event) override;
    void reset(QGesture *gesture) override;
};
