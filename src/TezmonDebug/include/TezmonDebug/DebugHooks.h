#pragma once
// Hooks that let tests run the debug unit without the device's shared segment key,
// crash listener or system log. Service programs never call these.
#include <cstddef>

namespace TezmonDebugHooks {

// Segment key used by the next SyslogMixin construction.
void setUserTraceKey(int key);
// Sets the in-process start and count of the ring back to zero.
void resetUserTraceCounters();
// The attached segment (null when not attached) and the id of the last shmget.
void *userTraceSegment();
int userTraceSegmentId();

// Replaces syslog(3) as the system-log sink; null restores it.
using SyslogWriter = void (*)(int priority, const char *text);
void setSyslogWriter(SyslogWriter writer);

// Overrides the PELU_DEBUG_STDOUT flag read at program start.
void setStandardOutputFlag(bool toStdout);

// Crash listener name (abstract namespace) and how long the handler waits for it.
void setCrashListenerName(const char *name);
void setCrashAnswerTimeoutMs(int ms);

} // namespace TezmonDebugHooks
