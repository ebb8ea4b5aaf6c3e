#include "MTKBluedroid.h"

#include "TezmonDebug/TezmonDebug.h"

#include <QCoreApplication>
#include <QLoggingCategory>

namespace {

#ifndef BTBRIDGE_DEVICE_BUILD
// Off the device, tests shorten the pause after the stack client starts and the
// bound on a pairing prompt.
void timingsFromEnvironment(BtTimings *timings)
{
    bool ok = false;
    const int pause = qEnvironmentVariableIntValue("BTBRIDGE_INIT_PAUSE_MS", &ok);
    if (ok && pause >= 0)
        timings->initPauseMs = pause;
    const int prompt = qEnvironmentVariableIntValue("BTBRIDGE_PROMPT_TIMEOUT_MS", &ok);
    if (ok && prompt >= 0)
        timings->promptTimeoutMs = prompt;
}
#endif

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    SyslogMixin syslogMixin;
    set_sig_actions();
    const QStringList arguments = app.arguments();
    QLoggingCategory::setFilterRules(QStringLiteral("ui.debug=true"));
    if (arguments.contains(QStringLiteral("--btdebug")) || arguments.contains(QStringLiteral("-b")))
        QLoggingCategory::setFilterRules(QStringLiteral("ui.debug=true\nbt.debug=true\nbtservice.debug=true"));
    if (arguments.contains(QStringLiteral("--debug")) || arguments.contains(QStringLiteral("-d")))
        QLoggingCategory::setFilterRules(QStringLiteral("ui.debug=true\nbt.debug=true"));
    qSetMessagePattern(QStringLiteral("(%{time} @ %{threadid}%{if-category} / %{category}.%{type}%{endif}) %{message}"));

    BtTimings timings;
#ifndef BTBRIDGE_DEVICE_BUILD
    timingsFromEnvironment(&timings);
#endif
    MTKBluedroid bluedroid(QDBusConnection::systemBus(), timings);
    bluedroid.launch();
    return app.exec();
}
