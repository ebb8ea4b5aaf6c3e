#include "SessionService/DevicePaths.h"

#include <QDir>

namespace sessionservice {

namespace {

QString deviceRoot()
{
    QString root = qEnvironmentVariable(kDeviceRootVariable);
    while (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return root;
}

} // namespace

QString devicePath(const QString &absolutePath)
{
    return deviceRoot() + absolutePath;
}

QString pathOnDevice(const QString &hostPath)
{
    const QString root = deviceRoot();
    if (root.isEmpty() || !hostPath.startsWith(root) || hostPath.size() == root.size()
        || hostPath.at(root.size()) != QLatin1Char('/'))
        return hostPath;
    return hostPath.mid(root.size());
}

} // namespace sessionservice
