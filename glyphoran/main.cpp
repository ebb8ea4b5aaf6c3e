#include "GlyphoranAdaptor.h"
#include "GlyphoranService.h"

#include "SessionService/DevicePaths.h"
#include "SessionService/Frame.h"

#include <QDBusConnection>
#include <QDBusMetaType>
#include <QGuiApplication>

int main(int argc, char *argv[])
{
    sessionservice::useOffscreenPlatformWithoutDisplay();
    QGuiApplication app(argc, argv);
    setServiceSettingsPath(sessionservice::devicePath(QString::fromLatin1(kServiceSettingsFolder)));
    installServiceMessagePattern();
    qInstallMessageHandler(sessionservice::syslogMessageHandler);
    QDBusConnection bus = QDBusConnection::sessionBus();
    [[maybe_unused]] const QStringList arguments = QCoreApplication::arguments();

    // The scan's results cross from the pool thread by a queued signal.
    qRegisterMetaType<QMap<QString, QString>>("QMap<QString,QString>");
    qRegisterMetaType<QList<QVariantMap>>("QList<QVariantMap>");
    qDBusRegisterMetaType<QList<QVariantMap>>();
    qRegisterMetaType<FontWritingSystemMap>("QMap<QString,QList<QFontDatabase::WritingSystem>>");
    writeOutOfMemoryScore();

    auto *service = new GlyphoranService;
    new GlyphoranAdaptor(service);
    sessionservice::registerOnBus(bus, service, QStringLiteral("com.pelu.tezmon.Glyphoran"),
                                  sessionservice::RegistrationReport::UiCategory);
    return app.exec();
}
