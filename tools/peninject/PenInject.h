#pragma once
// peninject: writes one synthetic pen report (or a press and a release) into the
// pen's input device.
#include <cstdio>

struct QvrDevIo;

constexpr char kPenInjectDevice[] = "/dev/input/event1";

struct PenInjectEnv {
    const QvrDevIo *io;
    const char *device;
    FILE *out;
    void (*pauseMs)(unsigned ms);
};

// The system's device, streams and sleep.
PenInjectEnv PenInject_SystemEnv();

// Returns the exit status: 0, or 1 when the device does not open.
int PenInject_Run(int argc, char **argv, const PenInjectEnv &env);
