#pragma once
// devmemtool: stores a short text in, or reads it back from, the word-sized data
// registers of the SoC's register block at 0x41002000 through /dev/mem.
#include <cstdint>
#include <cstdio>

struct QvrDevIo;

constexpr uint32_t kDevMemRegisterBase = 0x41002000u;
constexpr char kDevMemPath[] = "/dev/mem";

struct DevMemEnv {
    const QvrDevIo *io;
    FILE *out;
    void (*pauseMs)(unsigned ms); // after every register access
    bool (*isDeviceMachine)();    // only the device has the register block
};

// The system's /dev/mem, standard output, sleep and machine check.
DevMemEnv DevMem_SystemEnv();

// True on an ARM machine, or where /proc/iomem lists a device region that starts at the block.
bool DevMem_IsDeviceMachine();

// Returns the exit status: 0, or 1 when the run was refused.
int DevMem_Run(int argc, char **argv, const DevMemEnv &env);
