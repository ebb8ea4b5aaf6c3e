#pragma once
// boothelper: answers the start-up scripts' questions through its exit status
// (1 yes, 0 no or any failure): boot counter toward a factory reset, update
// check, RTC alarm, display start, raw picture display, wait for a tap.
#include <cstdint>
#include <cstdio>
#include <string>

struct QvrDevIo;

struct BootHelperEnv {
    const QvrDevIo *io;
    FILE *out;
    const char *product;     // the PRODUCT variable, or null
    int pictureFd;           // where showpic reads the raw picture (standard input)
    void (*pauseMs)(unsigned ms);
    std::string (*findTouch)(); // device path of the touch screen, empty when none
};

// The check values of the boot counter's steps 0-4 (shared with every other writer of the counter).
extern const uint32_t kBootCounterCheck[5];
constexpr long kBootCounterCheckOffset = 307;
constexpr long kBootCounterStepOffset = 311;

// The touch screen found through udev.
std::string BootHelper_FindTouchByUdev();

int BootHelper_Run(int argc, char **argv, const BootHelperEnv &env);

// True when (x, y) counts as inside the rectangle by the four-triangle area test.
bool BootHelper_IsHit(double x, double y, double x1, double y1, double width, double height);
