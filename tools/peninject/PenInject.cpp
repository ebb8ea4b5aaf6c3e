#include "PenInject.h"

#include "QvrDevIo.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/input.h>
#include <strings.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

constexpr unsigned kReleasePauseMs = 300;

struct PenOptions {
    long x = 0;
    long y = 0;
    long pressure = 0;
    bool pressAndRelease = false;
};

PenOptions parseOptions(int argc, char **argv)
{
    PenOptions options;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (strcasecmp(argv[i], "-a") == 0) {
            options.pressAndRelease = true;
        } else if (strcasecmp(argv[i], "-x") == 0 && hasValue) {
            options.x = std::atol(argv[++i]);
        } else if (strcasecmp(argv[i], "-y") == 0 && hasValue) {
            options.y = std::atol(argv[++i]);
        } else if (strcasecmp(argv[i], "-p") == 0 && hasValue) {
            options.pressure = std::atol(argv[++i]);
        }
    }
    return options;
}

input_event record(int type, int code, long value, bool stamped)
{
    input_event event;
    std::memset(&event, 0, sizeof(event));
    if (stamped) {
        timeval now;
        gettimeofday(&now, nullptr);
        event.input_event_sec = now.tv_sec;
        event.input_event_usec = now.tv_usec;
    }
    event.type = uint16_t(type);
    event.code = uint16_t(code);
    event.value = int32_t(value);
    return event;
}

// One report: position (only positive coordinates), pressure, touch, sync.
void sendReport(const PenInjectEnv &env, int fd, long x, long y, long pressure)
{
    input_event events[5];
    size_t count = 0;
    if (x > 0)
        events[count++] = record(EV_ABS, ABS_X, x, true);
    if (y > 0)
        events[count++] = record(EV_ABS, ABS_Y, y, true);
    events[count++] = record(EV_ABS, ABS_PRESSURE, pressure, false);
    events[count++] = record(EV_KEY, BTN_TOUCH, pressure, false);
    events[count++] = record(EV_SYN, SYN_REPORT, 0, false);
    const size_t size = count * sizeof(input_event);
    if (env.io->write(fd, events, size) != ssize_t(size))
        std::fprintf(env.out, "pressure error~~~:%s\n", std::strerror(errno));
}

void sleepMs(unsigned ms)
{
    usleep(ms * 1000u);
}

} // namespace

PenInjectEnv PenInject_SystemEnv()
{
    return PenInjectEnv{QvrDevIo_System(), kPenInjectDevice, stdout, sleepMs};
}

int PenInject_Run(int argc, char **argv, const PenInjectEnv &env)
{
    const PenOptions options = parseOptions(argc, argv);
    const int fd = env.io->open(env.device, O_WRONLY, 0);
    if (fd < 0) {
        std::fprintf(env.out, "Open mouse device [%s]  failed \n", env.device);
        return 1;
    }
    if (options.pressAndRelease) {
        sendReport(env, fd, options.x, options.y, 1);
        env.pauseMs(kReleasePauseMs);
        sendReport(env, fd, 0, 0, 0);
    } else {
        sendReport(env, fd, options.x, options.y, options.pressure);
    }
    env.io->close(fd);
    return 0;
}
