#pragma once
// Where log lines end up: standard output or the system log (private to the unit).

namespace TezmonDebugPrivate {

// Writes one text to the system log at a priority, never reading it as a format.
void writeSyslog(int priority, const char *text);

} // namespace TezmonDebugPrivate
