#pragma once
// The device the application runs on. Off the device there is one, generic, model.
#include <QString>

#include <utility>

class Device
{
public:
    static const Device &getCurrentDevice();

    QString modelName() const { return m_modelName; }
    // Root of the user partition as the device names it.
    QString userRoot() const { return QStringLiteral("/mnt/onboard"); }
    // The library database's name, as the stores take it.
    QString getDbName() const { return QStringLiteral("/mnt/onboard/.pelu/PeluReader.sqlite"); }

private:
    explicit Device(QString modelName) : m_modelName(std::move(modelName)) {}
    QString m_modelName;
};
