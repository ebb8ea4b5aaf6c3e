#pragma once
// One remote device: pairing, connecting and blocking over the bus, its icon and UUIDs.
#include "BtCommon.h"

#include <QDBusContext>
#include <QDBusMessage>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTimer>

class Device1 : public QObject, public QDBusContext
{
    Q_OBJECT
    Q_PROPERTY(QDBusObjectPath Adapter READ adapter)
    Q_PROPERTY(QString Address READ address)
    Q_PROPERTY(QString Alias READ alias WRITE setAlias)
    Q_PROPERTY(quint16 Appearance READ appearance)
    Q_PROPERTY(bool Blocked READ blocked WRITE setBlocked)
    Q_PROPERTY(uint Class READ deviceClass)
    Q_PROPERTY(bool Connected READ connected)
    Q_PROPERTY(QString Icon READ icon)
    Q_PROPERTY(bool LegacyPairing READ legacyPairing)
    Q_PROPERTY(QString Modalias READ modalias)
    Q_PROPERTY(QString Name READ name)
    Q_PROPERTY(bool Paired READ paired)
    Q_PROPERTY(qint16 RSSI READ rSSI)
    Q_PROPERTY(bool Trusted READ trusted WRITE setTrusted)
    Q_PROPERTY(QStringList UUIDs READ uUIDs)
    Q_PROPERTY(bool ServicesResolved READ servicesResolved)
public:
    enum MessageSlot { PairSlot = 0, ConnectSlot = 1 };

    Device1(const QString &path, QObject *parent, const BtTimings &timings = BtTimings());
    ~Device1() override;

    QDBusObjectPath adapter() const;
    QString address() const;
    QString alias() const { return m_alias; }
    quint16 appearance() const { return 0; }
    bool blocked() const;
    uint deviceClass() const { return m_deviceClass; }
    bool connected() const { return m_connected; }
    QString icon() const;
    bool legacyPairing() const { return false; }
    QString modalias() const { return QString(); }
    QString name() const { return m_name; }
    bool paired() const { return m_paired; }
    qint16 rSSI() const { return m_rssi; }
    bool trusted() const { return m_trusted; }
    QStringList uUIDs() const;
    bool servicesResolved() const { return m_servicesResolved; }
    const QString &path() const { return m_path; }
    bool hasAudioService() const { return (m_deviceClass & 0x240000u) != 0; }

    void setName(const QString &name) { m_name = name; }
    void setDeviceClass(quint32 deviceClass) { m_deviceClass = deviceClass; }
    void setRSSI(qint16 rssi) { m_rssi = rssi; }
    void setUUIDBitmask(quint32 mask) { m_uuidBitmask = mask; }
    void setServicesResolved(bool resolved) { m_servicesResolved = resolved; }
    void setAlias(const QString &alias) { m_alias = alias; }
    void setTrusted(bool trusted) { m_trusted = trusted; }
    void setPaired(bool paired);
    void setConnected(bool connected);
    void setBlocked(bool blocked);

    bool operator==(const Device1 &other) const { return m_path == other.m_path; }
    bool operator!=(const Device1 &other) const { return !(*this == other); }

    static QString iconFor(quint32 deviceClass);
    static QStringList uuidsFor(quint32 mask);

signals:
    void rssiChanged();

public slots:
    void Pair();
    void CancelPairing();
    void Connect();
    void Disconnect();
    void ConnectProfile(const QString &UUID);
    void DisconnectProfile(const QString &UUID);
    void connectTimeout();
    void aboutToScan(bool *veto);

private:
    void attemptConnect();
    void pollRssi();
    void answer(MessageSlot slot, const QString &errorName = QString(), const QString &errorText = QString());
    QByteArray stackAddress() const { return address().toLatin1(); }
    QString quotedPath() const { return QLatin1Char('"') + m_path + QLatin1Char('"'); }

    QMap<MessageSlot, QDBusMessage> m_messages;
    QTimer m_connectTimer;
    QTimer m_rssiTimer;
    QString m_path;
    QString m_alias;
    QString m_name;
    bool m_servicesResolved = false;
    quint32 m_deviceClass = 0;
    qint16 m_rssi = 0;
    bool m_trusted = false;
    bool m_paired = false;
    bool m_connected = false;
    quint32 m_uuidBitmask = 0;
    BtTimings m_timings;
};

inline uint qHash(const Device1 &device) { return qHash(device.path(), 0); }
inline uint qHash(const QPointer<Device1> &device) { return qHash(static_cast<const void *>(device.data())); }
