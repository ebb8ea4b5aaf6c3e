#include "MTKBluedroidSettings.h"

#include "SessionService/DevicePaths.h"

MTKBluedroidSettings::MTKBluedroidSettings()
    : QSettings(sessionservice::devicePath(QStringLiteral("/var/db/bluedroid/mtkbtd.conf")), QSettings::NativeFormat)
{
}

bool MTKBluedroidSettings::isBlocked(const QString &key)
{
    beginGroup(QStringLiteral("Blocked"));
    const bool blocked = value(key, false).toBool();
    endGroup();
    return blocked;
}

void MTKBluedroidSettings::setBlocked(const QString &key, bool blocked)
{
    beginGroup(QStringLiteral("Blocked"));
    setValue(key, blocked);
    endGroup();
}
