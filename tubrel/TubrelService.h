#pragma once
// Watchdog of the reading application: it must ping; when the pings stop, the
// application is killed and then the device rebooted.
#include "TubrelActions.h"

#include <QDBusContext>
#include <QObject>
#include <QTimer>

#include <memory>

struct TubrelTimings {
    int firstIntervalMs = 20000;  // from start-up until the first Ping or Resume
    int intervalMs = 10000;
    int pauseMs = 1000;           // between the two kill signals, and before the reboot
};

class TubrelService : public QObject, protected QDBusContext
{
    Q_OBJECT
public:
    static constexpr int kKillAt = 6;  // the seventh timeout in a row kills

    explicit TubrelService(QObject *parent = nullptr,
                           std::unique_ptr<tubrel::TubrelActions> actions = tubrel::makeLoggingActions(),
                           TubrelTimings timings = {});

    // The process that pings is the one to signal when it freezes.
    void notePeer(pid_t pid) { m_peerPid = pid; }
    pid_t peerPid() const { return m_peerPid; }
    int missCount() const { return m_missCount; }
    const QTimer &timer() const { return m_timer; }

public slots:
    void Suspend();
    void Ping();
    void Resume();
    void reboot();

private:
    void rememberCaller();
    void killStep();
    void rebootStep(int misses);

    QTimer m_timer;
    int m_missCount = 0;
    pid_t m_peerPid = 0;
    std::unique_ptr<tubrel::TubrelActions> m_actions;
    TubrelTimings m_timings;
};
