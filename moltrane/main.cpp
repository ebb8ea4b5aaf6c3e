#include "MoltraneAdaptor.h"
#include "MoltraneService.h"

#include "SessionService/DevicePaths.h"
#include "SessionService/Frame.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QSettings>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       sessionservice::devicePath(QStringLiteral("/mnt/onboard/.pelu")));
    qSetMessagePattern(QString::fromLatin1(sessionservice::kMessagePattern));
    qInstallMessageHandler(sessionservice::syslogMessageHandler);
    QDBusConnection bus = QDBusConnection::sessionBus();
    [[maybe_unused]] const QStringList arguments = QCoreApplication::arguments();
    sessionservice::writeOutOfMemoryScore();

    auto *service = new MoltraneService;
    new MoltraneAdaptor(service);
    sessionservice::registerOnBus(bus, service, QStringLiteral("com.pelu.tezmon.Moltrane"),
                                  sessionservice::RegistrationReport::UiCategory);
    return app.exec();
}
