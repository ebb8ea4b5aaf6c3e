#pragma once
// The reader's display settings of a device, from the application's settings file
// (group "ReadingSettings").
#include <QSettings>

class Device;

class ReadingSettings
{
public:
    explicit ReadingSettings(const Device &) {}
    bool getDarkMode() const { return QSettings().value(QStringLiteral("ReadingSettings/darkMode"), false).toBool(); }
    void setDarkMode(bool dark) { QSettings().setValue(QStringLiteral("ReadingSettings/darkMode"), dark); }
    bool disableDoubleTap() const
    {
        return QSettings().value(QStringLiteral("ReadingSettings/disableDoubleTap"), false).toBool();
    }
};
