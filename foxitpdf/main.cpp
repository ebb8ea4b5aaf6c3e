// pdfhost: one PDF service per process, chosen by a word on the command line.
#include "service/DBusTypes.h"
#include "service/FoxitParserService.h"
#include "service/FoxitReaderAdaptor.h"
#include "service/FoxitReaderService.h"
#include "service/FoxitSearchService.h"
#include "service/FoxitThumbnailerService.h"

#include "SessionService/Frame.h"
#include "TezmonDebug/TezmonDebug.h"

#include <QDBusConnection>
#include <QGuiApplication>

namespace {

int idleIntervalMs()
{
#ifndef PDFHOST_DEVICE_BUILD
    // Off the device, tests shorten the idle exit of the parser and the thumbnailer.
    bool ok = false;
    const int value = qEnvironmentVariableIntValue("PDFHOST_IDLE_MS", &ok);
    if (ok && value > 0)
        return value;
#endif
    return kServiceIdleIntervalMs;
}

} // namespace

int main(int argc, char *argv[])
{
    sessionservice::useOffscreenPlatformWithoutDisplay();
    QGuiApplication app(argc, argv);
    set_sig_actions();
    setServiceSettingsPath();
    installServiceMessagePattern();
    registerPdfHostTypes();

    static const QList<QByteArray> words = {"parser", "reader", "search", "thumbnailer"};
    QObject *service = nullptr;
    QByteArray busName;
    switch (chooseServiceWord(app.arguments(), words)) {
    case 0:
        service = new FoxitParserService(nullptr, idleIntervalMs());
        new FoxitParserAdaptor(service);
        busName = "com.pelu.foxit.Parser";
        break;
    case 1:
        service = new FoxitReaderService(nullptr);
        new FoxitReaderAdaptor(service);
        busName = "com.pelu.foxit.Reader";
        break;
    case 2:
        service = new FoxitSearchService(nullptr);
        new FoxitSearchAdaptor(service);
        busName = "com.pelu.foxit.Search";
        break;
    case 3:
        service = new FoxitThumbnailerService(nullptr, idleIntervalMs());
        new FoxitThumbnailerAdaptor(service);
        busName = "com.pelu.foxit.Thumbnailer";
        break;
    default:
        break;
    }
    return runService(app, QDBusConnection::sessionBus(), busName, service, foxitpdf());
}
