// Off the device, uinput is a journal file: "/dev/uinput" under the device root
// receives every record and request the kernel would have received.
//   'W', 32-bit length, the bytes written
//   'I', 32-bit request, 64-bit argument
//   'C' when the descriptor is closed
// Numbers are little-endian. The file must exist (tests create it).
#include "UInputHandler.h"

#include "QvrDevIo.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

#ifndef BTBRIDGE_DEVICE_BUILD
namespace {

bool writeAll(int fd, const unsigned char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

void putLe(unsigned char *out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<unsigned char>(value >> (8 * i));
}

int journalOpen(const char *path, int flags, mode_t)
{
    (void)flags;
    return ::open(path, O_WRONLY | O_APPEND | O_CLOEXEC);
}

ssize_t journalRead(int, void *, size_t)
{
    return -1;
}

ssize_t journalWrite(int fd, const void *buffer, size_t size)
{
    unsigned char head[5];
    head[0] = 'W';
    putLe(head + 1, uint64_t(size), 4);
    if (!writeAll(fd, head, sizeof head) || !writeAll(fd, static_cast<const unsigned char *>(buffer), size))
        return -1;
    return ssize_t(size);
}

off_t journalSeek(int, off_t, int)
{
    return -1;
}

int journalIoctl(int fd, unsigned long request, void *argument)
{
    unsigned char record[13];
    record[0] = 'I';
    putLe(record + 1, uint64_t(request & 0xffffffffu), 4);
    putLe(record + 5, uint64_t(reinterpret_cast<uintptr_t>(argument)), 8);
    return writeAll(fd, record, sizeof record) ? 0 : -1;
}

void *journalMap(size_t, int, int, int, off_t)
{
    return nullptr;
}

int journalUnmap(void *, size_t)
{
    return -1;
}

int journalClose(int fd)
{
    const unsigned char record = 'C';
    writeAll(fd, &record, 1);
    return ::close(fd);
}

// The journal stands for one device node; nothing asks it about other files.
int journalStat(const char *, struct stat *)
{
    errno = ENOSYS;
    return -1;
}

const QvrDevIo kJournal = {journalOpen, journalRead, journalWrite, journalSeek,
                           journalIoctl, journalMap, journalUnmap, journalClose, journalStat};

} // namespace
#endif

const QvrDevIo *UInputHandler::defaultDevIo()
{
#ifdef BTBRIDGE_DEVICE_BUILD
    return QvrDevIo_System();
#else
    return &kJournal;
#endif
}
