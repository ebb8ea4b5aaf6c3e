#pragma once
#include <QLabel>

// A label that reports taps: a touch or a mouse press that is released over it.
class TouchLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TouchLabel(QWidget *parent = nullptr);

signals:
    // pressed is true when the tap came from a press inside the label.
    void tapped(bool pressed);

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_down = false;
};
