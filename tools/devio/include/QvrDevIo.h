#pragma once
// The one seam through which the hardware tools reach device files. The system
// table calls the kernel; tests hand the tools a table over plain files, pipes or
// a fake register window instead.
#include <cstddef>
#include <sys/stat.h>
#include <sys/types.h>

struct QvrDevIo {
    int (*open)(const char *path, int flags, mode_t mode);
    ssize_t (*read)(int fd, void *buffer, size_t size);
    ssize_t (*write)(int fd, const void *buffer, size_t size);
    off_t (*lseek)(int fd, off_t offset, int whence);
    int (*ioctl)(int fd, unsigned long request, void *argument);
    void *(*mmap)(size_t length, int prot, int flags, int fd, off_t offset);
    int (*munmap)(void *address, size_t length);
    int (*close)(int fd);
    int (*stat)(const char *path, struct stat *info);
};

// The table that goes to the kernel.
const QvrDevIo *QvrDevIo_System();

// Reads until size bytes arrived or the input ends; returns the bytes read, or -1.
ssize_t QvrDevIo_ReadFull(const QvrDevIo *io, int fd, void *buffer, size_t size);

// Writes all size bytes unless an error stops it; returns the bytes written, or -1.
ssize_t QvrDevIo_WriteFull(const QvrDevIo *io, int fd, const void *buffer, size_t size);

// Seeks to offset, then reads (or writes) as the two calls above; -1 when the seek fails.
ssize_t QvrDevIo_ReadAt(const QvrDevIo *io, int fd, off_t offset, void *buffer, size_t size);
ssize_t QvrDevIo_WriteAt(const QvrDevIo *io, int fd, off_t offset, const void *buffer, size_t size);
