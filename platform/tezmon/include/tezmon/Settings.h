#pragma once
// The application's reading settings of one device, kept in the default QSettings.
#include <QString>

class Device;

class Settings
{
public:
    Settings(const Device &device, bool sync);

    // The user's display name on the social network; empty when not linked.
    QString facebookName() const;
    void setFacebookName(const QString &name);
};
