#include "MoltraneAdaptor.h"
#include "MoltraneService.h"

#include "SessionService/DevicePaths.h"
#include "SessionService/Frame.h"

#include <QCoreApplication>
#include <QDBusConnection>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    setServiceSettingsPath(sessionservice::devicePath(QString::fromLatin1(kServiceSettingsFolder)));
    installServiceMessagePattern();
    qInstallMessageHandler(sessionservice::syslogMessageHandler);
    QDBusConnection bus = QDBusConnection::sessionBus();
    [[maybe_unused]] const QStringList arguments = QCoreApplication::arguments();
    writeOutOfMemoryScore();

    auto *service = new MoltraneService;
    new MoltraneAdaptor(service);
    sessionservice::registerOnBus(bus, service, QStringLiteral("com.pelu.tezmon.Moltrane"),
                                  sessionservice::RegistrationReport::UiCategory);
    return app.exec();
}
