#include "BootHelper.h"
#include "QvrDevIo.h"

#ifdef QVR_BOOTHELPER_TEST_VARIANT
#include "QvrDevIoFake.h"
#endif

#include <cstdlib>
#include <unistd.h>

namespace {

void sleepMs(unsigned ms)
{
    usleep(useconds_t(ms) * 1000);
}

#ifdef QVR_BOOTHELPER_TEST_VARIANT
std::string testTouch()
{
    const char *path = std::getenv("QVR_TEST_TOUCH");
    return path != nullptr ? path : "/dev/input/event0";
}
#endif

} // namespace

int main(int argc, char **argv)
{
#ifdef QVR_BOOTHELPER_TEST_VARIANT
    // Devices only under the test root; no pause longer than the test asks for.
    if (!QvrFakeDev::ConfigureFromEnvironment())
        return 0;
    const BootHelperEnv env{QvrFakeDev::Table(), stdout, std::getenv("PRODUCT"), 0, sleepMs, testTouch};
#else
    const BootHelperEnv env{QvrDevIo_System(), stdout, std::getenv("PRODUCT"), 0, sleepMs, BootHelper_FindTouchByUdev};
#endif
    return BootHelper_Run(argc, argv, env);
}
