#include "TubrelActions.h"

#include <QByteArray>
#include <QDebug>
#include <QDir>
#include <QFile>

#include <csignal>
#include <fcntl.h>
#include <sys/reboot.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tubrel {

namespace {

QByteArray readProcFile(pid_t pid, const char *name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

class LoggingActions final : public TubrelActions
{
public:
    void killApplication(pid_t pid) override
    {
        qDebug("would send signal %d to %s (pid %d)", kApplicationSignal, kApplicationName, int(pid));
    }
    void killAnimation() override { qDebug("would end %s", kAnimationScript); }
    void reboot() override { qDebug("would reboot the device"); }
};

class DeviceActions final : public TubrelActions
{
public:
    void killApplication(pid_t pid) override
    {
        if (!signalApplication(pid, kApplicationSignal))
            qWarning("pid %d is not %s: nothing signalled", int(pid), kApplicationName);
    }

    // The script has no pid of its own to remember: it is found as a script of
    // that exact name run by this user, and ended like killall would end it.
    void killAnimation() override
    {
        const uid_t self = ::getuid();
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &entry : entries) {
            bool isPid = false;
            const pid_t pid = pid_t(entry.toInt(&isPid));
            if (!isPid || pid == ::getpid())
                continue;
            struct stat owner {};
            if (::stat(QFile::encodeName(QStringLiteral("/proc/") + entry).constData(), &owner) != 0 || owner.st_uid != self)
                continue;
            const QList<QByteArray> argv = readProcFile(pid, "cmdline").split('\0');
            for (int i = 0; i < qMin(2, argv.size()); ++i) {
                if (argv[i].mid(argv[i].lastIndexOf('/') + 1) == kAnimationScript) {
                    ::kill(pid, SIGTERM);
                    break;
                }
            }
        }
    }

    void reboot() override
    {
#ifdef TUBREL_DEVICE_BUILD
        ::sync();
        ::reboot(RB_AUTOBOOT);
#else
        // Never restart a development or test machine.
        qDebug("would reboot the device");
#endif
    }
};

} // namespace

std::unique_ptr<TubrelActions> makeLoggingActions()
{
    return std::make_unique<LoggingActions>();
}

std::unique_ptr<TubrelActions> makeDeviceActions()
{
    return std::make_unique<DeviceActions>();
}

bool isApplicationProcess(pid_t pid)
{
    if (pid <= 0)
        return false;
    return readProcFile(pid, "comm").trimmed() == kApplicationName;
}

bool signalApplication(pid_t pid, int signal)
{
    return isApplicationProcess(pid) && ::kill(pid, signal) == 0;
}

bool writeMarker(const char *path)
{
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::futimens(fd, nullptr) == 0 && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

} // namespace tubrel
