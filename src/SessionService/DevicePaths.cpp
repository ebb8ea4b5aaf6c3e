#include "SessionService/DevicePaths.h"

#include <QDir>

namespace sessionservice {

QString devicePath(const QString &absolutePath)
{
    QString root = qEnvironmentVariable(kDeviceRootVariable);
    while (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return root + absolutePath;
}

} // namespace sessionservice
