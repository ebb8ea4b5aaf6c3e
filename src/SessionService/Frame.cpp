#include "SessionService/Frame.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDebug>

namespace sessionservice {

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
