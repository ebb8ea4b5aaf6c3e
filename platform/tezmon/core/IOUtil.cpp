#include "tezmon/IOUtil.h"

#include <QDir>
#include <QFile>

#include "tezmon/Device.h"
#include "tezmon/DevicePaths.h"

namespace IOUtil {

bool stringToFile(const QString &path, const QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = text.toUtf8();
    return file.write(bytes) == bytes.size() && file.flush();
}

QString getScribbleDir(const Device &device)
{
    const QString dir = tezmon::devicePath(device.userRoot() + QStringLiteral("/drawings"));
    QDir().mkpath(dir);
    return dir;
}

} // namespace IOUtil
