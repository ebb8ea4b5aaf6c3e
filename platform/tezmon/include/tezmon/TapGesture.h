#pragma once
#include <QGesture>
#include <QPoint>

// A finished tap, at a position in global (screen) coordinates.
class TapGesture : public QGesture
{
    Q_OBJECT
public:
    explicit TapGesture(QObject *parent = nullptr);

    QPoint position() const { return m_position; }
    void setPosition(const QPoint &global) { m_position = global; }
    // Whether the pen (not a finger) made it.
    bool isPen() const { return m_pen; }
    void setPen(bool pen) { m_pen = pen; }

private:
    QPoint m_position;
    bool m_pen = false;
};
