#include "LogTarget.h"

#include "TezmonDebug/DebugHooks.h"
#include "TezmonDebug/SyslogMixin.h"

#include <atomic>
#include <cstdlib>
#include <syslog.h>

namespace {

bool readStdoutFlag()
{
    const char *value = std::getenv("PELU_DEBUG_STDOUT");
    return value != nullptr && *value != '\0';
}

// Read once at program start; the crash handler reads it from signal context.
std::atomic<bool> gToStdout{readStdoutFlag()};
std::atomic<TezmonDebugHooks::SyslogWriter> gSyslogWriter{nullptr};

} // namespace

bool logsToStandardOutput()
{
    return gToStdout.load(std::memory_order_relaxed);
}

int syslogPriority(QtMsgType type)
{
    switch (type) {
    case QtWarningMsg:
        return LOG_WARNING;
    case QtCriticalMsg:
        return LOG_CRIT;
    case QtFatalMsg:
        return LOG_ERR;
    default:
        return LOG_DEBUG;
    }
}

namespace TezmonDebugPrivate {

void writeSyslog(int priority, const char *text)
{
    if (auto writer = gSyslogWriter.load()) {
        writer(priority, text);
        return;
    }
    syslog(priority, "%s", text);
}

} // namespace TezmonDebugPrivate

namespace TezmonDebugHooks {

void setSyslogWriter(SyslogWriter writer)
{
    gSyslogWriter.store(writer);
}

void setStandardOutputFlag(bool toStdout)
{
    gToStdout.store(toStdout);
}

} // namespace TezmonDebugHooks
