#include "SafeSave.h"

#include <QByteArray>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool syncPath(const QByteArray &path, int flags)
{
    const int fd = ::open(path.constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

SafeSaveResult saveThroughTemporaryFile(const QString &documentPath,
                                        const std::function<bool(const QString &temporaryPath)> &write,
                                        QString *temporaryPath)
{
    const QFileInfo info(documentPath);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    QByteArray pattern = folder + "/." + QFile::encodeName(info.fileName()) + ".XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return SafeSaveResult::TemporaryFileFailed;
    struct stat original {};
    if (::stat(QFile::encodeName(documentPath).constData(), &original) == 0)
        ::fchmod(fd, original.st_mode & 07777);
    ::close(fd);
    const QString temporary = QFile::decodeName(pattern);
    if (temporaryPath)
        *temporaryPath = temporary;

    bool written = false;
    try {
        written = write(temporary);
    } catch (...) {
        written = false;
    }
    if (!written || !syncPath(pattern, O_RDONLY)) {
        ::unlink(pattern.constData());
        return SafeSaveResult::WriteFailed;
    }
    if (::rename(pattern.constData(), QFile::encodeName(documentPath).constData()) != 0) {
        ::unlink(pattern.constData());
        return SafeSaveResult::RenameFailed;
    }
    syncPath(folder, O_RDONLY | O_DIRECTORY);
    return SafeSaveResult::Saved;
}
