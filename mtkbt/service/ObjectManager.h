#pragma once
// The object at "/": records the published adapter, devices and transports,
// announces them and lists them with their current properties.
#include "BtCommon.h"

#include <QDBusContext>
#include <QObject>
#include <QPointer>

class ObjectManager : public QObject, public QDBusContext
{
    Q_OBJECT
public:
    explicit ObjectManager(const QString &path, QObject *parent = nullptr);

    void add(const QString &path, const QString &interface, const QObject *object);
    void remove(const QString &path, const QString &interface, const QObject *object);

signals:
    void InterfacesAdded(const QDBusObjectPath &object, const QVariantMapMap &interfaces);
    void InterfacesRemoved(const QDBusObjectPath &object, const QStringList &interfaces);
    void on();
    void off();

public slots:
    DBusManagerStruct GetManagedObjects();
    void On();
    void Off();

private:
    using Map = QMap<QString, QPointer<const QObject>>;
    Map *mapFor(const QString &interface);

    Map m_adapters;
    Map m_devices;
    Map m_transports;
    QString m_path;
};
