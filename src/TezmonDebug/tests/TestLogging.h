#pragma once
// Brings up the service logging for a test: a private user-trace segment (removed
// once the process ends) and, optionally, a system-log sink of the test's own.
#include "TezmonDebug/DebugHooks.h"

// Constructs a SyslogMixin over a fresh private segment.
void attachPrivateTraceRing();

// The message pattern, the handler writing to writer, a private segment.
void installCapturedLogging(TezmonDebugHooks::SyslogWriter writer);
