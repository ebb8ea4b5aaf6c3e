#include "TezmonDebug/ServiceFrame.h"

#include "TezmonDebug/Categories.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSettings>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

void setServiceSettingsPath(const QString &folder)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
}

void installServiceMessagePattern()
{
    qSetMessagePattern(QString::fromLatin1(kServiceMessagePattern));
}

bool writeOutOfMemoryScore(const char *path)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    static const char score[] = "-1000";
    const bool written = ::write(fd, score, sizeof(score) - 1) == ssize_t(sizeof(score) - 1);
    ::close(fd);
    return written;
}

int chooseServiceWord(const QStringList &arguments, const QList<QByteArray> &words)
{
    const QStringList candidates = arguments.mid(1);
    for (int i = 0; i < words.size(); ++i) {
        if (candidates.contains(QString::fromLatin1(words[i])))
            return i;
    }
    return -1;
}

void registerService(QDBusConnection bus, const QByteArray &busName, QObject *service,
                     const QLoggingCategory &ownCategory)
{
    if (!bus.registerService(QString::fromLatin1(busName)))
        qCWarning(ownCategory) << "Register service failed!  Service name: " << busName;
    qCDebug(ui) << "Launching" << busName << QCoreApplication::applicationPid();
    if (service == nullptr || !bus.registerObject(QStringLiteral("/"), service, QDBusConnection::ExportAdaptors))
        qCWarning(ownCategory) << "Register object failed!  Service name: " << busName;
}

int runService(QCoreApplication &app, QDBusConnection bus, const QByteArray &busName, QObject *service,
               const QLoggingCategory &ownCategory)
{
    registerService(bus, busName, service, ownCategory);
    return app.exec();
}

ServiceKiller::ServiceKiller(QObject *parent, int intervalMs)
    : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &ServiceKiller::idleExit);
    m_timer.setSingleShot(true);
    m_timer.start(intervalMs);
}

void ServiceKiller::restart()
{
    m_timer.start();
}

void ServiceKiller::idleExit()
{
    qCDebug(ui) << Q_FUNC_INFO << "idle service exiting";
    // A plain exit: the event loop is not left and the service objects stay.
    std::exit(0);
}
