#include "ObjectManager.h"

ObjectManager::ObjectManager(const QString &path, QObject *parent)
    : QObject(parent), m_path(path)
{
}

ObjectManager::Map *ObjectManager::mapFor(const QString &interface)
{
    if (interface == btnames::kAdapter)
        return &m_adapters;
    if (interface == btnames::kDevice)
        return &m_devices;
    if (interface == btnames::kTransport)
        return &m_transports;
    return nullptr;
}

void ObjectManager::add(const QString &path, const QString &interface, const QObject *object)
{
    QVariantMapMap interfaces;
    interfaces.insert(interface, propertySnapshot(object));
    emit InterfacesAdded(QDBusObjectPath(path), interfaces);
    if (Map *map = mapFor(interface))
        map->insert(path, QPointer<const QObject>(object));
}

void ObjectManager::remove(const QString &path, const QString &interface, const QObject *)
{
    emit InterfacesRemoved(QDBusObjectPath(path), QStringList{interface});
    if (Map *map = mapFor(interface))
        map->remove(path);
}

DBusManagerStruct ObjectManager::GetManagedObjects()
{
    for (Map *map : {&m_adapters, &m_devices, &m_transports}) {
        for (auto it = map->begin(); it != map->end();) {
            if (it.value().isNull())
                it = map->erase(it);
            else
                ++it;
        }
    }
    DBusManagerStruct result;
    const std::pair<Map *, QString> lists[] = {
        {&m_adapters, btnames::kAdapter}, {&m_devices, btnames::kDevice}, {&m_transports, btnames::kTransport}};
    for (const auto &[map, interface] : lists) {
        for (auto it = map->cbegin(); it != map->cend(); ++it) {
            QVariantMapMap interfaces;
            interfaces.insert(interface, propertySnapshot(it.value().data()));
            result.insert(QDBusObjectPath(it.key()), interfaces);
        }
    }
    return result;
}

void ObjectManager::On()
{
    emit on();
}

void ObjectManager::Off()
{
    emit off();
}
