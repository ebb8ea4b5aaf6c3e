#include "BluedroidServiceWatcher.h"

#include "BtCommon.h"

#include "SessionService/DevicePaths.h"
#include "TezmonDebug/Categories.h"

#include <cstring>

BluedroidServiceWatcher::BluedroidServiceWatcher()
{
    std::memset(m_line, 0, sizeof m_line);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    connect(&m_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &BluedroidServiceWatcher::finished);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &BluedroidServiceWatcher::readOutput);
}

void BluedroidServiceWatcher::on()
{
    if (m_process.state() != QProcess::NotRunning)
        return;
    m_process.start(sessionservice::devicePath(QStringLiteral("/usr/bin/btservice")), QStringList(),
                    QIODevice::ReadWrite);
}

void BluedroidServiceWatcher::off()
{
    m_process.kill();
}

void BluedroidServiceWatcher::finished(int exitCode, QProcess::ExitStatus exitStatus)
{
    qCWarning(bt) << Q_FUNC_INFO
                  << QStringLiteral("btservice exited (%1/%2)").arg(exitCode).arg(int(exitStatus));
    emit died();
}

void BluedroidServiceWatcher::readOutput()
{
    for (;;) {
        const qint64 read = m_process.readLine(m_line, sizeof m_line);
        if (read < 2)
            return;
        if (btservice().isDebugEnabled())
            qCDebug(btserviceCategory).noquote() << QString::fromUtf8(m_line);
    }
}
