#include "tezmon/DevicePaths.h"

namespace tezmon {

QString devicePath(const QString &absoluteDevicePath)
{
    QString root = qEnvironmentVariable(kDeviceRootVariable);
    while (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return root + absoluteDevicePath;
}

} // namespace tezmon
