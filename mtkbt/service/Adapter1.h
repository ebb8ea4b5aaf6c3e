#pragma once
// The local adapter: starts the stack client, owns the device objects and turns
// stack events into changes of them and into bus signals.
#include "BtCommon.h"
#include "Device1.h"
#include "Scanner.h"

#include "mtkbt/mtk_bt_client.h"

#include <QDBusContext>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

class MediaTransport1;
class BlueAlsaPCM1;

// Clears the stack's media data of the player (identifier all 0xFF).
void reset_avrcp_player_media_info();

class Adapter1 : public QObject, public QDBusContext
{
    Q_OBJECT
    Q_PROPERTY(QString Address READ address)
    Q_PROPERTY(QString AddressType READ addressType)
    Q_PROPERTY(QString Alias READ alias WRITE setAlias)
    Q_PROPERTY(uint Class READ adapterClass)
    Q_PROPERTY(bool Discoverable READ discoverable WRITE setDiscoverable)
    Q_PROPERTY(uint DiscoverableTimeout READ discoverableTimeout WRITE setDiscoverableTimeout)
    Q_PROPERTY(bool Discovering READ discovering)
    Q_PROPERTY(QString Modalias READ modalias)
    Q_PROPERTY(QString Name READ name)
    Q_PROPERTY(bool Pairable READ pairable WRITE setPairable)
    Q_PROPERTY(uint PairableTimeout READ pairableTimeout WRITE setPairableTimeout)
    Q_PROPERTY(bool Powered READ powered WRITE setPowered)
    Q_PROPERTY(QStringList UUIDs READ uUIDs)
public:
    Adapter1(const QString &path, QObject *parent = nullptr, const BtTimings &timings = BtTimings());
    ~Adapter1() override;

    QString address() const;
    QString addressType() const { return QStringLiteral("public"); }
    QString alias() const { return m_name; }
    uint adapterClass() const { return 0; }
    bool discoverable() const { return m_discoverable; }
    uint discoverableTimeout() const { return m_discoverableTimeout; }
    bool discovering() const { return m_discovering; }
    QString modalias() const { return QString(); }
    QString name() const { return m_name; }
    bool pairable() const { return m_pairable; }
    uint pairableTimeout() const { return 0; }
    bool powered() const { return m_powered; }
    QStringList uUIDs() const { return QStringList(); }
    const QString &path() const { return m_path; }

    void setAlias(const QString &alias);
    void setDiscoverable(bool discoverable);
    void setDiscoverableTimeout(uint seconds) { m_discoverableTimeout = seconds; }
    void setPairable(bool pairable) { m_pairable = pairable; }
    void setPairableTimeout(uint) {}
    void setPowered(bool powered);

    // Device path of an address ("%0/dev_%1").
    QString devicePath(const QString &address) const;

    // Stack events, on the main thread with a copy of the record.
    void event_callback(const tBTMW_GAP_STATE *state);
    void dev_info_callback(const tBTMW_GAP_DEVICE_INFO *info);
    void a2dp_callback(const BT_A2DP_EVENT_PARAM *param);
    void avrcp_callback(const BT_AVRCP_EVENT_PARAM *param);
    void hidh_callback(const _BT_HIDH_CBK_STRUCT *param);
    // The pairing prompt, on the stack thread.
    void get_pairing_key_callback(const pairing_key_value_t *key, quint8 *accept);

signals:
    void deviceAdded(const QString &path, Device1 *device);
    void deviceRemoved(const QString &path);
    void mediaTransportAdded(const QString &path, MediaTransport1 *mediaTransport);
    void mediaTransportRemoved(const QString &path);
    void pcmAdded(const QString &path, BlueAlsaPCM1 *pcm);
    void pcmRemoved(const QString &path);
    // Emitted on the stack thread with what was read of the device under the
    // device-set lock; receivers never see the object, which the main thread may delete.
    void agentDisplayPinCode(const QString &devicePath, bool blocked, const QString &pinCode, quint8 *accept);
    void agentRequestConfirmation(const QString &devicePath, bool blocked, uint passkey, quint8 *accept);

public slots:
    QStringList GetDiscoveryFilters();
    void RemoveDevice(const QDBusObjectPath &device);
    void SetDiscoveryFilter(const QVariantMap &properties);
    void StartDiscovery();
    void StopDiscovery();
    void RegisterApplication(const QDBusObjectPath &root, const QVariantMap &options);
    void RegisterEndpoint(const QDBusObjectPath &endpoint, const QVariantMap &properties);
    void RegisterPlayer(const QDBusObjectPath &player, const QVariantMap &properties);
    void UnregisterApplication(const QDBusObjectPath &root);
    void UnregisterEndpoint(const QDBusObjectPath &endpoint);
    void UnregisterPlayer(const QDBusObjectPath &player);
    void playerPropertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &removed);

private:
    using GapHandler = void (Adapter1::*)(const tBTMW_GAP_STATE *);
    void event_onoff_callback(const tBTMW_GAP_STATE *state);
    void event_acl_connected_callback(const tBTMW_GAP_STATE *state);
    void event_acl_disconnected_callback(const tBTMW_GAP_STATE *state);
    void event_bonded_callback(const tBTMW_GAP_STATE *state);
    void event_bonding_callback(const tBTMW_GAP_STATE *state);
    void event_no_bond_callback(const tBTMW_GAP_STATE *state);
    void event_unpair_success_callback(const tBTMW_GAP_STATE *state);
    void event_discovery_started_callback(const tBTMW_GAP_STATE *state);
    void event_discovery_stopped_callback(const tBTMW_GAP_STATE *state);
    void reconcileScanResults();
    void discoverableExpired();

    // The device of a record's address field; null (with a warning) for an address
    // that is not well formed.
    Device1 *deviceForRecord(const char *field, size_t size, QString *path, const char *function);
    Device1 *findDevice(const QString &path) const;  // caller holds m_setMutex or is the main thread
    void insertDevice(Device1 *device);
    void removeDeviceFromSet(Device1 *device);

    Scanner m_scanner;
    QSet<QPointer<Device1>> m_scanSnapshot;
    QSet<QPointer<Device1>> m_devices;
    mutable QMutex m_setMutex; // guards m_devices against the stack thread's prompt lookup
    QString m_path;
    bool m_powered = false;
    bool m_discovering = false;
    QTimer m_discoverableTimer;
    bool m_discoverable = false;
    uint m_discoverableTimeout = 180;
    bool m_pairable = true;
    QString m_name = QStringLiteral("Pelu");
    QString m_playerPath;
    QVariantMap m_playerProperties;
    BtTimings m_timings;
};
