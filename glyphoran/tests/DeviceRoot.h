#pragma once
// A device root in temporary folders: "<root>/mnt" on one file system and
// "<root>/mnt/onboard" on another (a tmpfs under /dev/shm), so that the user
// partition counts as mounted.
#include "SessionService/DevicePaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

class DeviceRoot
{
public:
    explicit DeviceRoot(bool mounted = true) : m_onboard(QStringLiteral("/dev/shm/glyphoran-XXXXXX"))
    {
        QDir(m_root.path()).mkpath(QStringLiteral("mnt"));
        if (mounted)
            QFile::link(m_onboard.path(), path("/mnt/onboard"));
        else
            QDir(m_root.path()).mkpath(QStringLiteral("mnt/onboard"));
        QDir(path("/mnt/onboard")).mkpath(QStringLiteral("fonts"));
        qputenv(sessionservice::kDeviceRootVariable, QFile::encodeName(m_root.path()));
    }
    ~DeviceRoot() { qunsetenv(sessionservice::kDeviceRootVariable); }

    // Whether the two folders really lie on different devices here.
    bool separateDevices() const
    {
        struct stat a {}, b {};
        return m_onboard.isValid() && ::stat(QFile::encodeName(path("/mnt/")).constData(), &a) == 0
            && ::stat(QFile::encodeName(path("/mnt/onboard")).constData(), &b) == 0 && a.st_dev != b.st_dev;
    }
    QString path(const char *absolute) const { return m_root.path() + QString::fromLatin1(absolute); }
    QString root() const { return m_root.path(); }

    // Copies a real font file into the scanned folder under the given name.
    bool addFont(const QString &relativeName, const QString &source = QStringLiteral(DEJAVU_SANS)) const
    {
        const QString target = path("/mnt/onboard/fonts/") + relativeName;
        QDir().mkpath(QFileInfo(target).path());
        return QFile::copy(source, target);
    }

private:
    QTemporaryDir m_root;
    QTemporaryDir m_onboard;
};
