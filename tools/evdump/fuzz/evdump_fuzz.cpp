// evdump's event reader over a file of fuzzed bytes standing for the device.
#include "EvDump.h"
#include "QvrDevIo.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <linux/input.h>
#include <string>
#include <unistd.h>

namespace {

int versionIoctl(int, unsigned long request, void *argument)
{
    if (request != EVIOCGVERSION) {
        errno = ENOTTY;
        return -1;
    }
    *static_cast<int *>(argument) = EV_VERSION;
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QvrDevIo io = [] {
        QvrDevIo table = *QvrDevIo_System();
        table.ioctl = versionIoctl;
        return table;
    }();
    static FILE *sink = std::fopen("/dev/null", "w");
    static std::string path = [] {
        char pattern[] = "/tmp/evdump_fuzz_XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd < 0)
            std::abort();
        close(fd);
        return std::string(pattern);
    }();
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        std::abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    char name[] = "evdump";
    std::string device = path;
    char *argv[] = {name, device.data(), nullptr};
    const int code = EvDump_Run(2, argv, &io, sink, sink);
    if (code < 0 || code > 0xFFFF)
        std::abort();
    return 0;
}
