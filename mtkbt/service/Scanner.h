#pragma once
// Repeats the stack's inquiry while discovery is on; listeners may veto one cycle.
#include <QObject>
#include <QTimer>

class Scanner : public QObject
{
    Q_OBJECT
public:
    explicit Scanner(int intervalMs = 7000);

    void start();
    void stop();

signals:
    void aboutToScan(bool *veto);

private:
    QTimer m_timer;
    int m_intervalMs;
};
