#pragma once
// The blocked-device list in "/var/db/bluedroid/mtkbtd.conf" (under the device root).
#include <QSettings>

class MTKBluedroidSettings : public QSettings
{
    Q_OBJECT
public:
    MTKBluedroidSettings();

    bool isBlocked(const QString &key);
    void setBlocked(const QString &key, bool blocked);
};
