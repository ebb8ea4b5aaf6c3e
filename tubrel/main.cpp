#include "TubrelAdaptor.h"
#include "TubrelService.h"

#include "SessionService/Frame.h"

#include <QDBusConnection>
#include <QGuiApplication>

namespace {

#ifndef TUBREL_DEVICE_BUILD
// Off the device, tests shorten the watch: TUBREL_INTERVALS_MS="first,interval,pause".
TubrelTimings timingsFromEnvironment()
{
    TubrelTimings timings;
    const QList<QByteArray> parts = qgetenv("TUBREL_INTERVALS_MS").split(',');
    if (parts.size() == 3) {
        int *fields[] = {&timings.firstIntervalMs, &timings.intervalMs, &timings.pauseMs};
        for (int i = 0; i < 3; ++i) {
            bool ok = false;
            const int value = parts[i].toInt(&ok);
            if (ok && value >= 0)
                *fields[i] = value;
        }
    }
    return timings;
}
#endif

} // namespace

int main(int argc, char *argv[])
{
    qInstallMessageHandler(sessionservice::rawSyslogMessageHandler);
    writeOutOfMemoryScore();
    sessionservice::useOffscreenPlatformWithoutDisplay();
    QGuiApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();

#ifdef TUBREL_DEVICE_BUILD
    auto *service = new TubrelService(nullptr, tubrel::makeDeviceActions());
#else
    auto *service = new TubrelService(nullptr, tubrel::makeLoggingActions(), timingsFromEnvironment());
#endif
    new TubrelAdaptor(service);
    sessionservice::registerOnBus(bus, service, QStringLiteral("com.pelu.watchdog.Tubrel"),
                                  sessionservice::RegistrationReport::Tubrel);
    return app.exec();
}
