#include "TubrelService.h"

#include "SessionService/DevicePaths.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDebug>
#include <QFile>
#include <QThread>

TubrelService::TubrelService(QObject *parent, std::unique_ptr<tubrel::TubrelActions> actions, TubrelTimings timings)
    : QObject(parent), m_actions(std::move(actions)), m_timings(timings)
{
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, &TubrelService::reboot);
    m_timer.start(m_timings.firstIntervalMs);
    m_missCount = 0;
}

void TubrelService::Suspend()
{
    m_missCount = 0;
    m_timer.stop();
}

void TubrelService::Ping()
{
    if (calledFromDBus())
        rememberCaller();
    if (!m_timer.isActive())
        return;
    m_timer.start(m_timings.intervalMs);
    m_missCount = 0;
}

void TubrelService::Resume()
{
    m_timer.start(m_timings.intervalMs);
    m_missCount = 0;
}

void TubrelService::rememberCaller()
{
    QDBusMessage query = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
    query << message().service();
    const QDBusReply<uint> pid = connection().call(query);
    if (pid.isValid() && pid.value() != 0)
        m_peerPid = pid_t(pid.value());
}

void TubrelService::reboot()
{
    const int misses = m_missCount;
    if (misses < kKillAt)
        m_missCount = misses + 1;
    else if (misses == kKillAt)
        killStep();
    else
        rebootStep(misses);
}

void TubrelService::killStep()
{
    qCritical("trying to kill tezmon");
    const QByteArray marker = QFile::encodeName(sessionservice::devicePath(QStringLiteral("/mnt/onboard/.pelu/tubrel_frozen")));
    if (!tubrel::writeMarker(marker.constData()))
        qWarning("couldn't write %s", marker.constData());
    if (m_peerPid == 0)
        qWarning("tezmon never pinged: no process to signal");
    else
        m_actions->killApplication(m_peerPid);
    QThread::msleep(m_timings.pauseMs);
    if (m_peerPid != 0)
        m_actions->killApplication(m_peerPid);
    m_missCount = kKillAt + 1;
}

void TubrelService::rebootStep(int misses)
{
    qCritical("rebooting");
    m_actions->killAnimation();
    QThread::msleep(m_timings.pauseMs);
    m_actions->reboot();
    m_missCount = misses + 1;
}
