#pragma once
// The BlueZ-shaped media transport of a device's A2DP connection.
#include "BtCommon.h"

#include <QDBusContext>
#include <QObject>

class MediaTransport1 : public QObject, public QDBusContext
{
    Q_OBJECT
    Q_PROPERTY(QByteArray Configuration READ configuration)
    Q_PROPERTY(bool Connected READ connected)
    Q_PROPERTY(quint16 Delay READ delay)
    Q_PROPERTY(QDBusObjectPath Device READ device)
    Q_PROPERTY(QString State READ state)
    Q_PROPERTY(QString UUID READ uUID)
    Q_PROPERTY(quint16 Volume READ volume)
public:
    MediaTransport1(const QString &path, QObject *parent);

    QByteArray configuration() const { return QByteArray(); }
    bool connected() const { return m_connected; }
    quint16 delay() const { return 0; }
    QDBusObjectPath device() const;
    QString state() const { return m_state; }
    QString uUID() const { return QString(); }
    quint16 volume() const { return m_volume; }
    const QString &path() const { return m_path; }

    void setConnected(bool connected) { m_connected = connected; }
    void setState(const QString &state) { m_state = state; }
    void setVolume(quint16 volume) { m_volume = volume; }

private:
    QString m_path;
    bool m_connected = false;
    quint16 m_volume = 0;
    QString m_state;
};
