#pragma once
#include <QGesture>
#include <QGestureRecognizer>
#include <QPoint>

// A swipe: a single touch that travels at least kMinDistance pixels. Directions: 0 none,
// 1 left, 2 right, 3 up, 4 down.
class SwipeGesture : public QGesture
{
    Q_OBJECT
public:
    enum Direction { None = 0, Left = 1, Right = 2, Up = 3, Down = 4 };
    explicit SwipeGesture(QObject *parent = nullptr);

    int horizontalDirection() const { return m_horizontal; }
    int verticalDirection() const { return m_vertical; }
    void setHorizontalDirection(int direction) { m_horizontal = direction; }
    void setVerticalDirection(int direction) { m_vertical = direction; }
    QPoint start() const { return m_start; }
    void setStart(const QPoint &global) { m_start = global; }

private:
    int m_horizontal = None;
    int m_vertical = None;
    QPoint m_start;
};

class SwipeGestureRecognizer : public QGestureRecognizer
{
public:
    static Qt::GestureType _gestureType;
    static Qt::GestureType registerRecognizer();
    static constexpr int kMinDistance = 60;

    QGesture *create(QObject *target) override;
    Result recognize(QGesture *gesture, QObject *watched, QEvent *event) override;
    void reset(QGesture *gesture) override;
};
