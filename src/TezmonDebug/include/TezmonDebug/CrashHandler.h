#pragma once
// Fatal-signal and terminate handlers of the service programs, and stack traces.
#include <QStringList>

// Abstract Unix socket name of the crash listener (no leading zero byte, no terminator).
constexpr char kCrashListenerName[] = "pelu:vozoveruro";

// Installs sighandler for SIGHUP, SIGILL, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSTKFLT
// and SIGPIPE, and handle_exception as the terminate handler.
void set_sig_actions();

// Reports the signalled thread to the crash listener, waits for its answer, then
// restores the signal's default action. Ends the process with exit code 1 when no
// listener takes the report.
void sighandler(int signal);

// Terminate handler: logs what was thrown and aborts.
[[noreturn]] void handle_exception();

// Logs the current call stack, one debug message a frame.
void printStackTrace();

// The current call stack as demangled names, innermost first, at most depth frames.
QStringList printStackTraceLines(int depth);
