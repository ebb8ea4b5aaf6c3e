// Builds without libudev have no way to find the touch screen: answered as a
// missing udev context.
#include "BootHelper.h"

#include <cstdio>

std::string BootHelper_FindTouchByUdev()
{
    std::puts("no udev");
    return std::string();
}
