#pragma once
// Start-up pieces of the small session service programs beside those of the
// debug unit (settings path, message pattern, out-of-memory score): their own
// "ui" category, the syslog message handlers and the bus registration.
#include <QDBusConnection>
#include <QLoggingCategory>
#include <QString>

#include "TezmonDebug/ServiceFrame.h"

namespace sessionservice {

// Category "ui": warnings and above by default, debug with the rule "ui.debug=true".
const QLoggingCategory &ui();

// Formats each message with the installed pattern and hands the line to syslog.
void syslogMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);
// Hands the bare message text to syslog.
void rawSyslogMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);

// Where the handlers' lines go; syslog(3) unless a test replaces it (null restores it).
using SyslogSink = void (*)(int priority, const QByteArray &line);
void setSyslogSink(SyslogSink sink);

// Headless machines have no display: let Qt draw offscreen there.
void useOffscreenPlatformWithoutDisplay();

// How a program reports the outcome of its bus registrations.
enum class RegistrationReport {
    UiCategory,  // warnings in "ui", "Launching" as a debug line in "ui"
    Tubrel,      // fixed debug lines in the default category, no "Launching"
};

// Registers busName and exports the adaptors of service at "/". Failures are logged
// and otherwise ignored: the program still runs its event loop.
void registerOnBus(QDBusConnection &bus, QObject *service, const QString &busName,
                   RegistrationReport report);

} // namespace sessionservice
