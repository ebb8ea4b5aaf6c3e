#pragma once
#include <QGesture>
#include <QGestureRecognizer>
#include <QPoint>

// A drag: a single touch that moved further than a tap may. Each update carries the step
// since the previous one, in screen pixels.
class DragGesture : public QGesture
{
    Q_OBJECT
public:
    explicit DragGesture(QObject *parent = nullptr);

    QPoint start() const { return m_start; }
    void setStart(const QPoint &global) { m_start = global; }
    QPoint position() const { return m_position; }
    void setPosition(const QPoint &global) { m_position = global; }
    QPoint offset() const { return m_offset; }
    void setOffset(const QPoint &offset) { m_offset = offset; }

private:
    QPoint m_start;
    QPoint m_position;
    QPoint m_offset;
};

class DragGestureRecognizer : public QGestureRecognizer
{
public:
    static Qt::GestureType _gestureType;
    static Qt::GestureType registerRecognizer();

    QGesture *create(QObject *target) override;
    Result recognize(QGesture *gesture, QObject *watched, QEvent *event) override;
    void reset(QGesture *gesture) override;
};
