#include "SessionService/Frame.h"

#include <syslog.h>

#include <atomic>

namespace sessionservice {

Q_LOGGING_CATEGORY(uiCategory, "ui", QtWarningMsg)

const QLoggingCategory &ui()
{
    return uiCategory();
}

namespace {

std::atomic<SyslogSink> g_sink{nullptr};

// A fatal message goes out one step less severe than a critical one.
int priorityOf(QtMsgType type)
{
    switch (type) {
    case QtWarningMsg: return LOG_WARNING;
    case QtCriticalMsg: return LOG_CRIT;
    case QtFatalMsg: return LOG_ERR;
    default: return LOG_DEBUG;
    }
}

void emitLine(int priority, const QByteArray &line)
{
    if (SyslogSink sink = g_sink.load())
        sink(priority, line);
    else
        syslog(priority, "%s", line.constData());
}

} // namespace

void setSyslogSink(SyslogSink sink)
{
    g_sink.store(sink);
}

void syslogMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    emitLine(priorityOf(type), qFormatLogMessage(type, context, message).toUtf8());
}

void rawSyslogMessageHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    emitLine(priorityOf(type), message.toUtf8());
}

} // namespace sessionservice
