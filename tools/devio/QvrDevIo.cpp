#include "QvrDevIo.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

int systemOpen(const char *path, int flags, mode_t mode)
{
    return ::open(path, flags | O_CLOEXEC, mode);
}

int systemIoctl(int fd, unsigned long request, void *argument)
{
    return ::ioctl(fd, request, argument);
}

void *systemMmap(size_t length, int prot, int flags, int fd, off_t offset)
{
    return ::mmap(nullptr, length, prot, flags, fd, offset);
}

int systemStat(const char *path, struct stat *info)
{
    return ::stat(path, info);
}

const QvrDevIo kSystem = {
    systemOpen, ::read, ::write, ::lseek, systemIoctl, systemMmap, ::munmap, ::close, systemStat,
};

} // namespace

const QvrDevIo *QvrDevIo_System()
{
    return &kSystem;
}

ssize_t QvrDevIo_ReadFull(const QvrDevIo *io, int fd, void *buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = io->read(fd, static_cast<char *>(buffer) + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return done > 0 ? ssize_t(done) : -1;
        if (n == 0)
            break;
        done += size_t(n);
    }
    return ssize_t(done);
}

ssize_t QvrDevIo_WriteFull(const QvrDevIo *io, int fd, const void *buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = io->write(fd, static_cast<const char *>(buffer) + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return done > 0 ? ssize_t(done) : -1;
        done += size_t(n);
    }
    return ssize_t(done);
}

ssize_t QvrDevIo_ReadAt(const QvrDevIo *io, int fd, off_t offset, void *buffer, size_t size)
{
    if (io->lseek(fd, offset, SEEK_SET) != offset)
        return -1;
    return QvrDevIo_ReadFull(io, fd, buffer, size);
}

ssize_t QvrDevIo_WriteAt(const QvrDevIo *io, int fd, off_t offset, const void *buffer, size_t size)
{
    if (io->lseek(fd, offset, SEEK_SET) != offset)
        return -1;
    return QvrDevIo_WriteFull(io, fd, buffer, size);
}
