#pragma once
// Where the display tool's messages go and how it reaches devices and time; the
// program sets them once, tests point them at captured streams and fakes.
#include <cstdio>

struct QvrDevIo;

struct PanelEnv {
    const QvrDevIo *io;
    FILE *out;
    FILE *err;
    void (*pauseMs)(unsigned ms);
    const char *testRoot; // test variants: the folder every device path is taken under; null on the device
};

const PanelEnv &PP_Env();
void PP_SetEnv(const PanelEnv &env);
inline FILE *PP_Out() { return PP_Env().out; }
inline FILE *PP_Err() { return PP_Env().err; }
inline const QvrDevIo *PP_Io() { return PP_Env().io; }
void PP_SleepMs(unsigned ms);
#include <string>
// A path to hand to something outside the device seam (a spawned program).
std::string PP_TestPath(const char *path);
