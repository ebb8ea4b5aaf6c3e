#pragma once
// The PCM list at "/org/bluealsa".
#include "BtCommon.h"

#include <QDBusContext>
#include <QObject>
#include <QPointer>

class BlueAlsaManager1 : public QObject, public QDBusContext
{
    Q_OBJECT
public:
    BlueAlsaManager1(const QString &path, QObject *parent = nullptr);

    const QString &path() const { return m_path; }
    void add(const QString &path, const QString &interface, const QObject *object);
    void remove(const QString &path, const QString &interface, const QObject *object);

signals:
    void PCMAdded(const QDBusObjectPath &path, const QVariantMap &props);
    void PCMRemoved(const QDBusObjectPath &path);

public slots:
    QDBusObjectVariantMap GetPCMs();

private:
    QString m_path;
    QMap<QString, QPointer<const QObject>> m_pcms;
};
