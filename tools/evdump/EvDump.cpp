#include "EvDump.h"

#include "EvDumpNames.h"
#include "QvrDevIo.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/input.h>

namespace {

void reportError(FILE *err, const char *what)
{
    std::fprintf(err, "%s: %s\n", what, std::strerror(errno));
}

void printEvent(FILE *out, const input_event &event)
{
    const long seconds = long(event.input_event_sec);
    const long microseconds = long(event.input_event_usec);
    if (event.type == EV_SYN) {
        std::fprintf(out, "Event: time %ld.%06ld, -------------- %s ------------\n", seconds, microseconds,
                     event.code == SYN_REPORT ? "Report Sync" : "Config Sync");
        return;
    }
    const bool rawOrScan = event.type == EV_MSC && (event.code == MSC_RAW || event.code == MSC_SCAN);
    std::fprintf(out,
                 rawOrScan ? "Event: time %ld.%06ld, type %d (%s), code %d (%s), value %02x\n"
                           : "Event: time %ld.%06ld, type %d (%s), code %d (%s), value %d\n",
                 seconds, microseconds, event.type, EvDump_TypeName(event.type), event.code,
                 EvDump_CodeName(event.type, event.code), event.value);
}

} // namespace

int EvDump_Run(int argc, char **argv, const QvrDevIo *io, FILE *out, FILE *err)
{
    if (argc < 2)
        return 1;
    const char *device = argv[argc - 1];
    const int fd = io->open(device, O_RDONLY, 0);
    if (fd < 0) {
        reportError(err, "get_input_event");
        return 1;
    }
    int version = 0;
    if (io->ioctl(fd, EVIOCGVERSION, &version) < 0) {
        reportError(err, "get_input_event: can't get version");
        io->close(fd);
        return 1;
    }
    // One record of this machine's layout per read; the device's 32-bit layout differs.
    input_event event;
    for (;;) {
        errno = 0;
        if (QvrDevIo_ReadFull(io, fd, &event, sizeof(event)) != ssize_t(sizeof(event))) {
            if (errno == 0)
                errno = EIO;
            reportError(err, "\nget_input_event: error reading");
            io->close(fd);
            return 1;
        }
        if (event.value == 1)
            break;
    }
    io->close(fd);
    printEvent(out, event);
    return event.code & 0xFF;
}
