// bookhost: one process per e-book SDK service. The service objects are the reading
// application's; this program only picks one by its arguments and puts it on the bus.
#include <QApplication>
#include <QDBusConnection>
#include <QDebug>

#include "ServiceChoice.h"
#include "TezmonDebug/CrashHandler.h"
#include "TezmonDebug/ServiceFrame.h"
#include "tezmon/DevicePaths.h"
#include "tezmon/IOUtil.h"
#include "tezmon/Services.h"

namespace {

QObject *createService(BookService choice)
{
    switch (choice) {
    case BookService::Parser: {
        auto *service = new ParserService(nullptr);
        new ParserAdaptor(service);
        return service;
    }
    case BookService::Reader: {
        auto *service = new ReaderService(nullptr);
        new ReaderAdaptor(service);
        return service;
    }
    case BookService::Search: {
        auto *service = new SearchService(nullptr);
        new SearchAdaptor(service);
        return service;
    }
    case BookService::Thumbnailer: {
        auto *service = new ThumbnailerService(nullptr);
        new ThumbnailerAdaptor(service);
        return service;
    }
    case BookService::None:
        break;
    }
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    set_sig_actions();
    // Machines without a display draw offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setServiceSettingsPath(tezmon::devicePath(QString::fromLatin1(kServiceSettingsFolder)));
    installServiceMessagePattern();
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QStringList arguments = QCoreApplication::arguments();
    IOUtil::stringToFile(QStringLiteral("/proc/self/oom_score_adj"), QStringLiteral("-1000"));

    const BookService choice = chooseBookService(arguments);
    // Lives until the process ends.
    QObject *service = createService(choice);
    const QString serviceName = busNameOf(choice);

    if (!bus.registerService(serviceName))
        qDebug() << "Register service failed!  Service name: " << serviceName;
    qDebug() << "Launching" << serviceName << QCoreApplication::applicationPid();
    if (service == nullptr
        || !bus.registerObject(QStringLiteral("/"), service, QDBusConnection::ExportAdaptors))
        qDebug() << "Register object failed!  Service name: " << serviceName;
    return app.exec();
}
