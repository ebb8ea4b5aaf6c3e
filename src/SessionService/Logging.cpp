#include "SessionService/Frame.h"

#include "TezmonDebug/SyslogMixin.h"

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
    emitLine(syslogPriority(type), qFormatLogMessage(type, context, message).toUtf8());
}

void rawSyslogMessageHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    emitLine(syslogPriority(type), message.toUtf8());
}

} // namespace sessionservice
