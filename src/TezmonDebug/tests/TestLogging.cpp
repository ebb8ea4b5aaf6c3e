#include "TestLogging.h"

#include "TezmonDebug/ServiceFrame.h"
#include "TezmonDebug/SyslogMixin.h"

#include <sys/ipc.h>
#include <sys/shm.h>

void attachPrivateTraceRing()
{
    // Never the device key: parallel tests and the machine's own segment stay apart.
    TezmonDebugHooks::setUserTraceKey(IPC_PRIVATE);
    TezmonDebugHooks::resetUserTraceCounters();
    SyslogMixin mixin;
    (void)mixin;
    shmctl(TezmonDebugHooks::userTraceSegmentId(), IPC_RMID, nullptr);
}

void installCapturedLogging(TezmonDebugHooks::SyslogWriter writer)
{
    TezmonDebugHooks::setSyslogWriter(writer);
    TezmonDebugHooks::setStandardOutputFlag(false);
    installServiceMessagePattern();
    attachPrivateTraceRing();
}
