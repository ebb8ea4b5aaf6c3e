#pragma once
// Log routing of the service programs: every Qt message goes to the system log
// (or to standard output when PELU_DEBUG_STDOUT is set), and messages of the
// category "usertrace" go to a small ring in System V shared memory.
#include <QMessageLogContext>
#include <QString>
#include <QtGlobal>

#include <cstdint>

// Key, slot count and slot size of the user-trace ring that every service shares.
constexpr int kUserTraceKey = 20171002;
constexpr int kUserTraceSlots = 128;
constexpr int kUserTraceSlotSize = 16;

// The shared segment as it lies in memory (native byte order).
struct UserTraceSegment {
    int32_t start;   // index of the oldest entry
    int32_t count;   // entries in use, 0 to 128
    unsigned char entries[kUserTraceSlots][kUserTraceSlotSize];
};
static_assert(sizeof(UserTraceSegment) == 2056, "the segment layout is shared with other processes");

// System-log priority of a Qt message type: warning 4, critical 2, fatal 3, all else 7.
int syslogPriority(QtMsgType type);

// True when PELU_DEBUG_STDOUT was set and not empty at program start.
bool logsToStandardOutput();

// The process-wide Qt message handler installed by SyslogMixin.
void syslogMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);

// Base class of the service classes (derive from QObject first, this second):
// constructing it installs syslogMessageHandler and attaches the user-trace segment.
class SyslogMixin
{
public:
    SyslogMixin();
};
