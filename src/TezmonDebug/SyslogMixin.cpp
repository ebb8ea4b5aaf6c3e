#include "TezmonDebug/SyslogMixin.h"

#include "LogTarget.h"
#include "TezmonDebug/DebugHooks.h"

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <syslog.h>

namespace {

// Process-wide state of the handler.
std::atomic<int> gSegmentKey{kUserTraceKey};
std::atomic<int> gSegmentId{-1};
std::atomic<UserTraceSegment *> gSegment{nullptr};
std::mutex gRingMutex;
int32_t gCount = 0;
int32_t gStart = 0;

void appendUserTrace(UserTraceSegment *segment, const QString &message)
{
    const QByteArray text = message.toUtf8();
    std::lock_guard<std::mutex> lock(gRingMutex);
    int32_t slot;
    if (gCount >= kUserTraceSlots) {
        slot = gStart;
        gStart = (gStart + 1) % kUserTraceSlots;
    } else {
        slot = (gStart + gCount) % kUserTraceSlots;
        ++gCount;
    }
    unsigned char *entry = segment->entries[slot];
    const size_t length = std::min<size_t>(size_t(text.size()), kUserTraceSlotSize - 1);
    std::memset(entry, 0, kUserTraceSlotSize);
    std::memcpy(entry, text.constData(), length);
    segment->start = gStart;
    segment->count = gCount;
}

} // namespace

SyslogMixin::SyslogMixin()
{
    qInstallMessageHandler(syslogMessageHandler);
    // Owner-only: the ring is read by the device's own tools, never written by strangers.
    const int id = shmget(gSegmentKey.load(), sizeof(UserTraceSegment), IPC_CREAT | 0600);
    gSegmentId.store(id);
    if (id < 0) {
        gSegment.store(nullptr);
        TezmonDebugPrivate::writeSyslog(LOG_DEBUG, "shmget error");
        return;
    }
    void *address = shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void *>(-1)) {
        gSegment.store(nullptr);
        TezmonDebugPrivate::writeSyslog(LOG_DEBUG, "shmat error");
        return;
    }
    gSegment.store(static_cast<UserTraceSegment *>(address));
}

void syslogMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const int priority = syslogPriority(type);
    UserTraceSegment *segment = gSegment.load();
    if (segment != nullptr && context.category != nullptr && std::strcmp(context.category, "usertrace") == 0) {
        appendUserTrace(segment, message);
        return;
    }
    const QByteArray line = (qFormatLogMessage(type, context, message) + QLatin1Char('\n')).toUtf8();
    if (logsToStandardOutput()) {
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fflush(stdout);
    } else {
        TezmonDebugPrivate::writeSyslog(priority, line.constData());
    }
}

namespace TezmonDebugHooks {

void setUserTraceKey(int key)
{
    gSegmentKey.store(key);
}

void resetUserTraceCounters()
{
    std::lock_guard<std::mutex> lock(gRingMutex);
    gCount = 0;
    gStart = 0;
}

void *userTraceSegment()
{
    return gSegment.load();
}

int userTraceSegmentId()
{
    return gSegmentId.load();
}

} // namespace TezmonDebugHooks
