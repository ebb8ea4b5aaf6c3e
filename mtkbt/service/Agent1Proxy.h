#pragma once
// Client of a registered agent's "org.bluez.Agent1"; the service keeps it as the
// record of who the agent is and sends it nothing.
#include <QDBusAbstractInterface>
#include <QDBusObjectPath>
#include <QDBusPendingReply>

class Agent1Proxy : public QDBusAbstractInterface
{
    Q_OBJECT
public:
    Agent1Proxy(const QString &service, const QString &path, const QDBusConnection &connection,
                QObject *parent = nullptr)
        : QDBusAbstractInterface(service, path, "org.bluez.Agent1", connection, parent)
    {
    }

public slots:
    QDBusPendingReply<> AuthorizeService(const QDBusObjectPath &device, const QString &uuid)
    {
        return asyncCall(QStringLiteral("AuthorizeService"), QVariant::fromValue(device), uuid);
    }
    QDBusPendingReply<> Cancel() { return asyncCall(QStringLiteral("Cancel")); }
    QDBusPendingReply<> DisplayPasskey(const QDBusObjectPath &device, uint passkey, quint16 entered)
    {
        return asyncCall(QStringLiteral("DisplayPasskey"), QVariant::fromValue(device), passkey, entered);
    }
    QDBusPendingReply<> DisplayPinCode(const QDBusObjectPath &device, const QString &pincode)
    {
        return asyncCall(QStringLiteral("DisplayPinCode"), QVariant::fromValue(device), pincode);
    }
    QDBusPendingReply<> Release() { return asyncCall(QStringLiteral("Release")); }
    QDBusPendingReply<> RequestAuthorization(const QDBusObjectPath &device)
    {
        return asyncCall(QStringLiteral("RequestAuthorization"), QVariant::fromValue(device));
    }
    QDBusPendingReply<> RequestConfirmation(const QDBusObjectPath &device, uint passkey)
    {
        return asyncCall(QStringLiteral("RequestConfirmation"), QVariant::fromValue(device), passkey);
    }
    QDBusPendingReply<uint> RequestPasskey(const QDBusObjectPath &device)
    {
        return asyncCall(QStringLiteral("RequestPasskey"), QVariant::fromValue(device));
    }
    QDBusPendingReply<QString> RequestPinCode(const QDBusObjectPath &device)
    {
        return asyncCall(QStringLiteral("RequestPinCode"), QVariant::fromValue(device));
    }
};
