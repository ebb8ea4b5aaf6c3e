#include "BlueAlsaManager1.h"

BlueAlsaManager1::BlueAlsaManager1(const QString &path, QObject *parent)
    : QObject(parent), m_path(path)
{
}

void BlueAlsaManager1::add(const QString &path, const QString &interface, const QObject *object)
{
    if (interface != btnames::kPcm)
        return;
    m_pcms.insert(path, QPointer<const QObject>(object));
    emit PCMAdded(QDBusObjectPath(path), propertySnapshot(object));
}

void BlueAlsaManager1::remove(const QString &path, const QString &interface, const QObject *)
{
    if (interface != btnames::kPcm)
        return;
    emit PCMRemoved(QDBusObjectPath(path));
    m_pcms.remove(path);
}

QDBusObjectVariantMap BlueAlsaManager1::GetPCMs()
{
    for (auto it = m_pcms.begin(); it != m_pcms.end();) {
        if (it.value().isNull())
            it = m_pcms.erase(it);
        else
            ++it;
    }
    QDBusObjectVariantMap result;
    for (auto it = m_pcms.cbegin(); it != m_pcms.cend(); ++it)
        result.insert(QDBusObjectPath(it.key()), propertySnapshot(it.value().data()));
    return result;
}
