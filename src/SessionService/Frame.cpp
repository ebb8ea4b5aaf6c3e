#include "SessionService/Frame.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDebug>

#include <fcntl.h>
#include <unistd.h>

namespace sessionservice {

void writeOutOfMemoryScore()
{
    const int fd = ::open("/proc/self/oom_score_adj", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    static constexpr char kScore[] = "-1000";
    [[maybe_unused]] const ssize_t written = ::write(fd, kScore, sizeof kScore - 1);
    ::close(fd);
}

void useOffscreenPlatformWithoutDisplay()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

void registerOnBus(QDBusConnection &bus, QObject *service, const QString &busName,
                   RegistrationReport report)
{
    const bool tubrel = report == RegistrationReport::Tubrel;
    if (!bus.registerService(busName)) {
        if (tubrel)
            qDebug("Tubrel register service failed");
        else
            qCWarning(ui) << "Register service failed!  Service name:" << busName;
    }
    if (!tubrel)
        qCDebug(ui) << "Launching" << busName << QCoreApplication::applicationPid();
    // Only what the adaptors declare is reachable over the bus.
    if (!bus.registerObject(QStringLiteral("/"), service, QDBusConnection::ExportAdaptors)) {
        if (tubrel)
            qDebug("Tubrel register object failed");
        else
            qCWarning(ui) << "Register object failed!  Service name:" << busName;
    }
}

} // namespace sessionservice
