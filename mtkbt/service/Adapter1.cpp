#include "Adapter1.h"

#include "BlueAlsaPCM1.h"
#include "MediaTransport1.h"
#include "UInputHandler.h"

#include "TezmonDebug/Categories.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The forwarders run on the stack thread: copy the record and hand it to the
// main thread in arrival order.
template <typename Record>
void forward(Record *record, void *user, void (Adapter1::*handler)(const Record *))
{
    if (!user)
        return;
    auto *adapter = static_cast<Adapter1 *>(user);
    if (!record) {
        QMetaObject::invokeMethod(qApp, [adapter, handler] { (adapter->*handler)(nullptr); }, Qt::QueuedConnection);
        return;
    }
    auto *copy = static_cast<Record *>(std::malloc(sizeof(Record)));
    if (!copy)
        return;
    std::memcpy(copy, record, sizeof(Record));
    QMetaObject::invokeMethod(qApp, [adapter, handler, copy] {
        (adapter->*handler)(copy);
        std::free(copy);
    }, Qt::QueuedConnection);
}

void gapEventForwarder(tBTMW_GAP_STATE *state, void *user)
{
    forward(state, user, &Adapter1::event_callback);
}

void deviceInfoForwarder(tBTMW_GAP_DEVICE_INFO *info, void *user)
{
    forward(info, user, &Adapter1::dev_info_callback);
}

void a2dpForwarder(BT_A2DP_EVENT_PARAM *param, void *user)
{
    forward(param, user, &Adapter1::a2dp_callback);
}

void avrcpForwarder(BT_AVRCP_EVENT_PARAM *param, void *user)
{
    forward(param, user, &Adapter1::avrcp_callback);
}

void hidhForwarder(_BT_HIDH_CBK_STRUCT *param, void *user)
{
    forward(param, user, &Adapter1::hidh_callback);
}

void pairingKeyCallback(pairing_key_value_t *key, uint8_t *accept, void *user)
{
    if (!accept)
        return;
    *accept = 0;
    if (user)
        static_cast<Adapter1 *>(user)->get_pairing_key_callback(key, accept);
}

QString quoted(const QString &path)
{
    return QLatin1Char('"') + path + QLatin1Char('"');
}

} // namespace

namespace {

template <typename T>
T *childOf(QObject *device)
{
    return device ? device->findChild<T *>() : nullptr;
}

// Text of at most 254 UTF-8 bytes, cut at a character boundary, NUL-padded into field.
void copyMediaText(char *field, size_t size, const QString &text)
{
    QByteArray bytes = text.toUtf8();
    int end = std::min<int>(bytes.size(), int(size) - 1);
    if (end < bytes.size()) {
        while (end > 0 && (static_cast<unsigned char>(bytes.at(end)) & 0xC0) == 0x80)
            --end;
    }
    std::memset(field, 0, size);
    std::memcpy(field, bytes.constData(), size_t(end));
}

quint32 low32(const QVariant &value)
{
    bool ok = false;
    const qulonglong number = value.toULongLong(&ok);
    if (ok)
        return quint32(number & 0xffffffffu);
    return quint32(quint64(value.toLongLong()) & 0xffffffffu);
}

} // namespace

Adapter1::Adapter1(const QString &path, QObject *parent, const BtTimings &timings)
    : QObject(parent), m_scanner(timings.scanIntervalMs), m_path(path), m_timings(timings)
{
    m_discoverableTimer.setSingleShot(true);
    connect(&m_discoverableTimer, &QTimer::timeout, this, &Adapter1::discoverableExpired, Qt::DirectConnection);

    a_mtk_bt_service_init();
    if (m_timings.initPauseMs > 0)
        QThread::msleep(ulong(m_timings.initPauseMs));

    MTKRPCAPI_BT_APP_CB_FUNC callbacks;
    std::memset(&callbacks, 0, sizeof callbacks);
    callbacks.gap_event_cb = gapEventForwarder;
    callbacks.get_pairing_key_cb = pairingKeyCallback;
    callbacks.dev_info_cb = deviceInfoForwarder;
    a_mtkapi_gap_bt_base_init(&callbacks, this);
    a_mtkapi_a2dp_register_callback(a2dpForwarder, this);
    a_mtkapi_avrcp_register_callback(avrcpForwarder, this);
    a_mtkapi_hidh_register_callback(hidhForwarder, this);
}

Adapter1::~Adapter1() = default;

QString Adapter1::address() const
{
    tBTMW_GAP_LOCAL_INFO info;
    std::memset(&info, 0, sizeof info);
    if (a_mtkapi_bt_gap_get_local_dev_info(&info) != 0)
        return QString();
    return recordText(info.bdAddr, sizeof info.bdAddr);
}

QString Adapter1::devicePath(const QString &address) const
{
    return QStringLiteral("%0/dev_%1").arg(m_path, QString(address).replace(QLatin1Char(':'), QLatin1Char('_')));
}

void Adapter1::setAlias(const QString &alias)
{
    m_name = alias;
    QByteArray name = alias.toUtf8();
    a_mtkapi_bt_gap_set_name(name.data());
}

void Adapter1::setPowered(bool powered)
{
    if (powered) {
        a_mtkapi_a2dp_sink_enable(0);
        a_mtkapi_a2dp_src_enable(1);
        a_mtkapi_bt_gap_on_off(1);
        setAlias(m_name);
        if (m_discovering)
            m_scanner.start();
        return;
    }
    m_scanner.stop();
    a_mtkapi_a2dp_sink_enable(0);
    a_mtkapi_a2dp_src_enable(0);
    m_discoverableTimer.stop();
    const QList<Device1 *> children = findChildren<Device1 *>();
    {
        QMutexLocker lock(&m_setMutex);
        m_devices.clear();
    }
    for (Device1 *device : children)
        device->deleteLater();
    a_mtkapi_bt_gap_on_off(0);
}

void Adapter1::setDiscoverable(bool discoverable)
{
    if (bt().isDebugEnabled())
        qCDebug(bt).noquote() << Q_FUNC_INFO << (discoverable ? "true" : "false");
    m_discoverable = discoverable;
    a_mtkapi_bt_gap_set_connectable_and_discoverable(1, discoverable ? 1 : 0);
    if (discoverable)
        m_discoverableTimer.start(int(qMin<quint64>(quint64(m_discoverableTimeout) * 1000, INT32_MAX)));
}

void Adapter1::discoverableExpired()
{
    if (bt().isDebugEnabled())
        qCDebug(bt).noquote() << Q_FUNC_INFO << "false";
    m_discoverable = false;
    a_mtkapi_bt_gap_set_connectable_and_discoverable(1, 0);
}

QStringList Adapter1::GetDiscoveryFilters()
{
    return QStringList();
}

void Adapter1::SetDiscoveryFilter(const QVariantMap &properties)
{
    if (bt().isDebugEnabled())
        qCDebug(bt) << Q_FUNC_INFO << properties;
}

void Adapter1::StartDiscovery()
{
    m_discovering = true;
    emitChanged(m_path, btnames::kAdapter, QStringLiteral("Discovering"), true);
    m_scanner.start();
}

void Adapter1::StopDiscovery()
{
    m_scanner.stop();
    m_discovering = false;
    emitChanged(m_path, btnames::kAdapter, QStringLiteral("Discovering"), false);
}

void Adapter1::RemoveDevice(const QDBusObjectPath &device)
{
    const QString path = device.path();
    if (Device1 *found = findDevice(path)) {
        removeDeviceFromSet(found);
        found->Disconnect();
        found->deleteLater();
    }
    QString address = path;
    address.remove(m_path);
    address.remove(QStringLiteral("/dev_"));
    address.replace(QLatin1Char('_'), QLatin1Char(':'));
    // Only a well-formed address reaches the stack; the call succeeds either way.
    if (!isWellFormedAddress(address)) {
        qCWarning(bt).noquote() << Q_FUNC_INFO << "not a device address" << quoted(path);
        return;
    }
    QByteArray latin = address.toLatin1();
    a_mtkapi_bt_gap_unpair(latin.data());
}

void Adapter1::RegisterApplication(const QDBusObjectPath &, const QVariantMap &)
{
    sendErrorReply(QStringLiteral("org.bluez.Error.NotSupported"), QStringLiteral("not implemented"));
}

void Adapter1::RegisterEndpoint(const QDBusObjectPath &, const QVariantMap &)
{
    sendErrorReply(QStringLiteral("org.bluez.Error.NotSupported"), QStringLiteral("not implemented"));
}

void Adapter1::UnregisterApplication(const QDBusObjectPath &)
{
    sendErrorReply(QStringLiteral("org.bluez.Error.NotSupported"), QStringLiteral("not implemented"));
}

void Adapter1::UnregisterEndpoint(const QDBusObjectPath &)
{
    sendErrorReply(QStringLiteral("org.bluez.Error.NotSupported"), QStringLiteral("not implemented"));
}

void Adapter1::RegisterPlayer(const QDBusObjectPath &player, const QVariantMap &properties)
{
    if (bt().isDebugEnabled())
        qCDebug(bt).noquote() << Q_FUNC_INFO;
    m_playerPath = player.path();
    m_playerProperties = properties;
    reset_avrcp_player_media_info();
    if (!calledFromDBus())
        return;
    const QString sender = message().service();
    if (bt().isDebugEnabled())
        qCDebug(bt).noquote() << Q_FUNC_INFO << sender;
    connection().connect(sender, m_playerPath, btnames::kProperties, QStringLiteral("PropertiesChanged"), this,
                         SLOT(playerPropertiesChanged(QString, QVariantMap, QStringList)));
}

void Adapter1::UnregisterPlayer(const QDBusObjectPath &player)
{
    if (calledFromDBus()) {
        const QString sender = message().service();
        if (bt().isDebugEnabled())
            qCDebug(bt).noquote() << Q_FUNC_INFO << sender;
        connection().disconnect(sender, player.path(), btnames::kProperties, QStringLiteral("PropertiesChanged"), this,
                                SLOT(playerPropertiesChanged(QString, QVariantMap, QStringList)));
    }
    m_playerPath.clear();
    m_playerProperties.clear();
    reset_avrcp_player_media_info();
    if (bt().isDebugEnabled())
        qCDebug(bt).noquote() << Q_FUNC_INFO << "done";
}

void Adapter1::playerPropertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &)
{
    if (interface != QLatin1String("org.mpris.MediaPlayer2.Player"))
        return;
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        m_playerProperties.insert(it.key(), it.value());
    const QString status = m_playerProperties.value(QStringLiteral("PlaybackStatus")).toString();
    // Standard players send "Stopped" and "Paused": compare without regard to case.
    const bool stopped = status.compare(QLatin1String("stopped"), Qt::CaseInsensitive) == 0;
    const bool paused = status.compare(QLatin1String("paused"), Qt::CaseInsensitive) == 0;
    if (changed.contains(QStringLiteral("Metadata"))) {
        QVariantMap metadata;
        const QVariant value = changed.value(QStringLiteral("Metadata"));
        if (value.userType() == qMetaTypeId<QDBusArgument>())
            value.value<QDBusArgument>() >> metadata;
        else
            metadata = value.toMap();
        auto joined = [&](const char *key) {
            const QVariant v = metadata.value(QString::fromLatin1(key));
            if (v.userType() == qMetaTypeId<QDBusArgument>()) {
                QStringList list;
                v.value<QDBusArgument>() >> list;
                return list.join(QLatin1Char(','));
            }
            return v.toStringList().join(QLatin1Char(','));
        };
        avrcp_player_media_info_t info;
        std::memset(&info, 0, sizeof info);
        copyMediaText(info.title, sizeof info.title, metadata.value(QStringLiteral("xesam:title")).toString());
        copyMediaText(info.artist, sizeof info.artist, joined("xesam:artist"));
        copyMediaText(info.album, sizeof info.album, metadata.value(QStringLiteral("xesam:album")).toString());
        copyMediaText(info.genre, sizeof info.genre, joined("xesam:genre"));
        info.track_number = low32(metadata.value(QStringLiteral("xesam:trackNumber")));
        info.position = low32(m_playerProperties.value(QStringLiteral("Position")));
        if (stopped)
            std::memset(info.track_id, 0xFF, sizeof info.track_id);
        else
            info.track_id[0] = uint8_t(info.track_number & 0xff);
        if (a_mtkapi_avrcp_update_player_media_info(&info) != 0) {
            qCWarning(bt).noquote() << Q_FUNC_INFO << "update player media metadata failed";
            return;
        }
    }
    avrcp_player_status_t record;
    std::memset(&record, 0, sizeof record);
    record.position = low32(m_playerProperties.value(QStringLiteral("Position")));
    record.length = low32(m_playerProperties.value(QStringLiteral("Duration")));
    record.status = stopped ? 0 : paused ? 2 : 1;
    if (a_mtkapi_avrcp_update_player_status(&record) != 0)
        qCWarning(bt).noquote() << Q_FUNC_INFO << "update player status failed";
}

Device1 *Adapter1::findDevice(const QString &path) const
{
    for (const QPointer<Device1> &device : m_devices)
        if (!device.isNull() && device->path() == path)
            return device.data();
    return nullptr;
}

void Adapter1::insertDevice(Device1 *device)
{
    QMutexLocker lock(&m_setMutex);
    m_devices.insert(QPointer<Device1>(device));
}

void Adapter1::removeDeviceFromSet(Device1 *device)
{
    QMutexLocker lock(&m_setMutex);
    for (auto it = m_devices.begin(); it != m_devices.end();) {
        if (it->data() == device)
            it = m_devices.erase(it);
        else
            ++it;
    }
}

Device1 *Adapter1::deviceForRecord(const char *field, size_t size, QString *path, const char *function)
{
    const QString address = recordText(field, size);
    if (!isWellFormedAddress(address)) {
        qCWarning(bt).noquote() << function << "ignoring an event with a malformed address" << address;
        return nullptr;
    }
    *path = devicePath(address);
    return findDevice(*path);
}

void Adapter1::event_callback(const tBTMW_GAP_STATE *state)
{
    if (!state)
        return;
    static const QMap<int, GapHandler> kHandlers = {
        {GAP_STATE_ON, &Adapter1::event_onoff_callback},
        {GAP_STATE_OFF, &Adapter1::event_onoff_callback},
        {GAP_STATE_ACL_CONNECTED, &Adapter1::event_acl_connected_callback},
        {GAP_STATE_ACL_DISCONNECTED, &Adapter1::event_acl_disconnected_callback},
        {GAP_STATE_BONDED, &Adapter1::event_bonded_callback},
        {GAP_STATE_BONDING, &Adapter1::event_bonding_callback},
        {GAP_STATE_NO_BOND, &Adapter1::event_no_bond_callback},
        {GAP_STATE_UNPAIR_SUCCESS, &Adapter1::event_unpair_success_callback},
        {GAP_STATE_DISCOVERY_STARTED, &Adapter1::event_discovery_started_callback},
        {GAP_STATE_DISCOVERY_STOPPED, &Adapter1::event_discovery_stopped_callback},
    };
    const auto it = kHandlers.constFind(state->state);
    if (it == kHandlers.constEnd()) {
        qCWarning(bt).noquote() << Q_FUNC_INFO << "not implemented" << state->state;
        return;
    }
    (this->*it.value())(state);
}

void Adapter1::event_onoff_callback(const tBTMW_GAP_STATE *state)
{
    m_powered = state->state == GAP_STATE_ON;
    emitChanged(m_path, btnames::kAdapter, QStringLiteral("Powered"), m_powered);
}

void Adapter1::event_acl_connected_callback(const tBTMW_GAP_STATE *state)
{
    QString path;
    Device1 *device = deviceForRecord(state->bd_addr, sizeof state->bd_addr, &path, Q_FUNC_INFO);
    if (path.isEmpty())
        return;
    if (!device) {
        qCWarning(bt).noquote() << Q_FUNC_INFO << "ACL connected but no Device1 exists" << quoted(path);
        return;
    }
    if (!device->paired()) {
        if (bt().isDebugEnabled())
            qCDebug(bt).noquote() << Q_FUNC_INFO << "ACL connected, but not paired.. ignoring" << path;
        return;
    }
    device->setConnected(true);
    emitChanged(path, btnames::kDevice, QStringLiteral("Connected"), true);
}

void Adapter1::event_acl_disconnected_callback(const tBTMW_GAP_STATE *state)
{
    QString path;
    Device1 *device = deviceForRecord(state->bd_addr, sizeof state->bd_addr, &path, Q_FUNC_INFO);
    if (path.isEmpty())
        return;
    if (bt().isDebugEnabled())
        qCDebug(bt).noquote() << Q_FUNC_INFO << path << state->reason;
    if (!device) {
        qCWarning(bt).noquote() << Q_FUNC_INFO << "ACL disconnected but no Device1 exists" << quoted(path);
        return;
    }
    device->setConnected(false);
    emitChanged(path, btnames::kDevice, QStringLiteral("Connected"), false);
}

void Adapter1::event_bonded_callback(const tBTMW_GAP_STATE *state)
{
    QString path;
    Device1 *device = deviceForRecord(state->bd_addr, sizeof state->bd_addr, &path, Q_FUNC_INFO);
    if (path.isEmpty())
        return;
    if (!device) {
        qCWarning(bt).noquote() << Q_FUNC_INFO << "bonded but no Device1 exists" << quoted(path);
        return;
    }
    QPointer<Device1> guard(device);
    device->setPaired(true);
    if (guard.isNull())
        return;
    QVariantMap changed;
    changed.insert(QStringLiteral("Paired"), true);
    if (!device->connected()) {
        changed.insert(QStringLiteral("Connected"), true);
        device->setConnected(true);
    }
    emitChanged(path, btnames::kDevice, changed);
}

void Adapter1::event_bonding_callback(const tBTMW_GAP_STATE *state)
{
    if (bt().isDebugEnabled())
        qCDebug(bt).noquote() << Q_FUNC_INFO << recordText(state->bd_addr, sizeof state->bd_addr);
}

void Adapter1::event_no_bond_callback(const tBTMW_GAP_STATE *state)
{
    QString path;
    Device1 *device = deviceForRecord(state->bd_addr, sizeof state->bd_addr, &path, Q_FUNC_INFO);
    if (path.isEmpty())
        return;
    if (!device) {
        qCWarning(bt).noquote() << Q_FUNC_INFO << "not bonded but no Device1 exists" << quoted(path);
        return;
    }
    device->setPaired(false);
    emitChanged(path, btnames::kDevice, QStringLiteral("Paired"), false);
}

void Adapter1::event_unpair_success_callback(const tBTMW_GAP_STATE *state)
{
    if (bt().isDebugEnabled())
        qCDebug(bt).noquote() << Q_FUNC_INFO << recordText(state->bd_addr, sizeof state->bd_addr);
}

void Adapter1::event_discovery_started_callback(const tBTMW_GAP_STATE *)
{
    m_scanSnapshot = m_devices;
    QMutexLocker lock(&m_setMutex);
    for (auto it = m_devices.begin(); it != m_devices.end();) {
        if (it->isNull() || (!(*it)->paired() && !(*it)->connected()))
            it = m_devices.erase(it);
        else
            ++it;
    }
}

void Adapter1::event_discovery_stopped_callback(const tBTMW_GAP_STATE *)
{
    reconcileScanResults();
}

void Adapter1::reconcileScanResults()
{
    QList<QPointer<Device1>> gone;
    for (const QPointer<Device1> &device : m_scanSnapshot)
        if (!m_devices.contains(device))
            gone.append(device);
    for (const QPointer<Device1> &device : gone) {
        if (device.isNull())
            continue;
        emit deviceRemoved(device->path());
        device->deleteLater();
    }
    m_scanSnapshot.clear();
}

void Adapter1::dev_info_callback(const tBTMW_GAP_DEVICE_INFO *info)
{
    if (!info || info->device_kind == 0)
        return;
    const QString address = recordText(info->bd_addr, sizeof info->bd_addr);
    if (!isWellFormedAddress(address)) {
        qCWarning(bt).noquote() << Q_FUNC_INFO << "ignoring a report with a malformed address" << address;
        return;
    }
    const QString path = devicePath(address);
    if (bt().isDebugEnabled())
        qCDebug(bt).noquote() << Q_FUNC_INFO << "devicePath" << path;
    Device1 *device = nullptr;
    bool known = false;
    for (const QPointer<Device1> &entry : m_scanSnapshot) {
        if (!entry.isNull() && entry->path() == path) {
            device = entry.data();
            known = true;
            break;
        }
    }
    if (!device)
        device = findDevice(path);
    if (!device) {
        if (bt().isDebugEnabled())
            qCDebug(bt).noquote() << Q_FUNC_INFO << "could not find device, will start scanning";
        device = new Device1(path, this, m_timings);
        connect(&m_scanner, &Scanner::aboutToScan, device, &Device1::aboutToScan);
        QPointer<Device1> guard(device);
        connect(device, &Device1::rssiChanged, this, [guard, path] {
            if (!guard.isNull())
                emitChanged(path, btnames::kDevice, QStringLiteral("RSSI"), QVariant::fromValue(guard->rSSI()));
        });
    }
    device->setName(QString::fromUtf8(info->name, int(strnlen(info->name, sizeof info->name))));
    if (info->cod != 0)
        device->setDeviceClass(info->cod);
    device->setRSSI(info->rssi);
    device->setUUIDBitmask(info->service);
    device->setServicesResolved(info->service != 0);
    if (info->device_kind == 2) {
        device->setPaired(true);
        if (info->rssi == 0)
            device->setRSSI(-127);
    }
    if (known) {
        QVariantMap changed;
        changed.insert(QStringLiteral("Name"), device->name());
        changed.insert(QStringLiteral("RSSI"), QVariant::fromValue(device->rSSI()));
        changed.insert(QStringLiteral("UUIDs"), device->uUIDs());
        changed.insert(QStringLiteral("ServicesResolved"), device->servicesResolved());
        emitChanged(path, btnames::kDevice, changed);
    } else {
        emit deviceAdded(path, device);
    }
    insertDevice(device);
}

void Adapter1::get_pairing_key_callback(const pairing_key_value_t *key, quint8 *accept)
{
    if (!accept)
        return;
    *accept = 0;
    if (!key)
        return;
    const QString address = recordText(key->bd_addr, sizeof key->bd_addr);
    if (bt().isDebugEnabled())
        qCDebug(bt).noquote() << Q_FUNC_INFO << address;
    if (!isWellFormedAddress(address)) {
        qCWarning(bt).noquote() << Q_FUNC_INFO << "ignoring a request with a malformed address" << address;
        return;
    }
    const QString path = devicePath(address);
    bool found = false;
    bool blocked = false;
    {
        // The main thread may delete the device once the lock is released: take
        // what the prompt needs now and never touch the object afterwards.
        QMutexLocker lock(&m_setMutex);
        if (Device1 *device = findDevice(path)) {
            found = true;
            blocked = device->blocked();
        }
    }
    if (!found) {
        qCWarning(bt).noquote() << Q_FUNC_INFO << "pairing request but unknown device" << quoted(path);
        return;
    }
    if (key->key_type == 0)
        emit agentDisplayPinCode(path, blocked, recordText(key->pin_code, sizeof key->pin_code), accept);
    else
        emit agentRequestConfirmation(path, blocked, key->key_value, accept);
}

void reset_avrcp_player_media_info()
{
    avrcp_player_media_info_t info;
    std::memset(&info, 0, sizeof info);
    std::memset(info.track_id, 0xFF, sizeof info.track_id);
    if (a_mtkapi_avrcp_update_player_media_info(&info) != 0)
        qCWarning(bt).noquote() << "void reset_avrcp_player_media_info()" << "update player media metadata failed";
}

void Adapter1::a2dp_callback(const BT_A2DP_EVENT_PARAM *param)
{
    if (!param)
        return;
    QString path;
    Device1 *device = nullptr;
    const int event = param->event;
    if (event <= BT_A2DP_EVENT_STREAM_START) {
        device = deviceForRecord(param->addr, sizeof param->addr, &path, Q_FUNC_INFO);
        if (path.isEmpty())
            return;
    }
    switch (event) {
    case BT_A2DP_EVENT_CONNECTED: {
        if (!device) {
            qCWarning(bt).noquote() << Q_FUNC_INFO << "A2DP connected but no Device1 exists" << quoted(path);
            return;
        }
        MediaTransport1 *transport = childOf<MediaTransport1>(device);
        if (!transport) {
            transport = new MediaTransport1(QStringLiteral("%0/fd0").arg(path), device);
            const QString transportPath = transport->path();
            emit mediaTransportAdded(transportPath, transport);
            connect(transport, &QObject::destroyed, this, [this, transportPath] { emit mediaTransportRemoved(transportPath); });
        }
        transport->setConnected(true);
        emitChanged(path, btnames::kTransport, QStringLiteral("Connected"), true);
        if (!childOf<BlueAlsaPCM1>(device)) {
            const QString pcmPath =
                QStringLiteral("%0/a2dpsrc/sink")
                    .arg(QStringLiteral("%0/dev_%1")
                             .arg(btnames::kBlueAlsaDevicesBase, device->address().replace(QLatin1Char(':'), QLatin1Char('_'))));
            auto *pcm = new BlueAlsaPCM1(pcmPath, device);
            emit pcmAdded(pcmPath, pcm);
            connect(pcm, &QObject::destroyed, this, [this, pcmPath] { emit pcmRemoved(pcmPath); });
        }
        return;
    }
    case BT_A2DP_EVENT_DISCONNECTED: {
        if (!device) {
            qCWarning(bt).noquote() << Q_FUNC_INFO << "A2DP disconnected but no Device1 exists" << quoted(path);
            return;
        }
        if (MediaTransport1 *transport = childOf<MediaTransport1>(device)) {
            transport->setConnected(false);
            emitChanged(path, btnames::kTransport, QStringLiteral("Connected"), false);
            transport->deleteLater();
        }
        if (BlueAlsaPCM1 *pcm = childOf<BlueAlsaPCM1>(device))
            pcm->deleteLater();
        return;
    }
    case BT_A2DP_EVENT_CONNECT_TIMEOUT:
        if (!device) {
            qCWarning(bt).noquote() << Q_FUNC_INFO << "A2DP timeout but no Device1 exists" << quoted(path);
            return;
        }
        device->connectTimeout();
        return;
    case BT_A2DP_EVENT_STREAM_SUSPEND:
    case BT_A2DP_EVENT_STREAM_START: {
        if (!device) {
            qCWarning(bt).noquote() << Q_FUNC_INFO << "A2DP stream event but no Device1 exists" << quoted(path);
            return;
        }
        if (MediaTransport1 *transport = childOf<MediaTransport1>(device)) {
            const QString state = event == BT_A2DP_EVENT_STREAM_START ? QStringLiteral("active") : QStringLiteral("idle");
            transport->setState(state);
            emitChanged(path, btnames::kTransport, QStringLiteral("State"), state);
        }
        return;
    }
    case BT_A2DP_EVENT_CONNECT_COMING:
    case BT_A2DP_EVENT_PLAYER_EVENT:
    case BT_A2DP_EVENT_ROLE_CHANGED:
        if (bt().isDebugEnabled())
            qCDebug(bt).noquote() << Q_FUNC_INFO << event;
        return;
    default:
        qCWarning(bt).noquote() << Q_FUNC_INFO << "not implemented" << event;
    }
}

void Adapter1::avrcp_callback(const BT_AVRCP_EVENT_PARAM *param)
{
    if (!param)
        return;
    const int event = param->event;
    const bool handled = event == BT_AVRCP_EVENT_CONNECTED || event == BT_AVRCP_EVENT_DISCONNECTED ||
                         event == BT_AVRCP_EVENT_FEATURE || event == BT_AVRCP_EVENT_VOLUME_CHANGE ||
                         event == BT_AVRCP_EVENT_PASSTHROUGH_CMD_REQ;
    if (event < 0 || event > BT_AVRCP_EVENT_PASSTHROUGH_CMD_REQ) {
        qCWarning(bt).noquote() << Q_FUNC_INFO << "not implemented" << event;
        return;
    }
    if (!handled) {
        if (bt().isDebugEnabled())
            qCDebug(bt).noquote() << Q_FUNC_INFO << event;
        return;
    }
    QString path;
    Device1 *device = deviceForRecord(param->addr, sizeof param->addr, &path, Q_FUNC_INFO);
    if (path.isEmpty())
        return;
    switch (event) {
    case BT_AVRCP_EVENT_CONNECTED:
        if (!device) {
            qCWarning(bt).noquote() << Q_FUNC_INFO << "avrcp connected callback but no Device1 exists" << quoted(path);
            return;
        }
        new UInputHandler(device->name(), device);
        return;
    case BT_AVRCP_EVENT_DISCONNECTED:
        if (!device) {
            qCWarning(bt).noquote() << Q_FUNC_INFO << quoted(path);
            return;
        }
        if (UInputHandler *keys = childOf<UInputHandler>(device))
            keys->deleteLater();
        return;
    case BT_AVRCP_EVENT_FEATURE: {
        if (!device) {
            qCWarning(bt).noquote() << Q_FUNC_INFO << "AVRCP feature event but no Device1 exists" << quoted(path);
            return;
        }
        const quint8 flag = quint8(param->state & 0xff);
        if (MediaTransport1 *transport = childOf<MediaTransport1>(device)) {
            if (bt().isDebugEnabled())
                qCDebug(bt).noquote() << Q_FUNC_INFO << "absolute volume detection" << flag;
            transport->setVolume(flag ? 127 : 255);
            emitChanged(path, btnames::kTransport, QStringLiteral("Volume"), QVariant::fromValue(transport->volume()));
        }
        return;
    }
    case BT_AVRCP_EVENT_VOLUME_CHANGE: {
        if (!device) {
            qCWarning(bt).noquote() << Q_FUNC_INFO << "AVRCP volume changed but no Device1 exists" << quoted(path);
            return;
        }
        BlueAlsaPCM1 *pcm = childOf<BlueAlsaPCM1>(device);
        if (!pcm) {
            qCWarning(bt).noquote() << Q_FUNC_INFO << "AVRCP volume changed but no PCM1 exists" << quoted(path);
            return;
        }
        const quint8 volume = param->value;
        if (volume == pcm->absoluteVolume())
            return;
        if (bt().isDebugEnabled())
            qCDebug(bt).noquote() << Q_FUNC_INFO << "volume changed" << pcm->absoluteVolume() << "=>" << volume;
        pcm->setAbsoluteVolume(volume);
        emitChanged(pcm->path(), btnames::kPcm, QStringLiteral("Volume"), int(pcm->volume()));
        return;
    }
    case BT_AVRCP_EVENT_PASSTHROUGH_CMD_REQ: {
        if (!device) {
            qCWarning(bt).noquote() << Q_FUNC_INFO << "avrcp passthrough callback but no Device1 exists" << quoted(path);
            return;
        }
        UInputHandler *keys = childOf<UInputHandler>(device);
        if (!keys) {
            qCWarning(bt).noquote() << Q_FUNC_INFO << "avrcp passthrough callback but no UInputHandler exists"
                                    << quoted(path);
            return;
        }
        const quint8 key = param->value;
        if (param->state == 2) {
            keys->send(key, true);
            keys->send(key, false);
        } else {
            keys->send(key, param->state == 0);
        }
        return;
    }
    default:
        return;
    }
}

void Adapter1::hidh_callback(const _BT_HIDH_CBK_STRUCT *param)
{
    if (!param)
        return;
    const int event = param->event;
    if (event < 0 || event > BT_HIDH_EVENT_DISCONNECT_FAIL) {
        qCWarning(bt).noquote() << Q_FUNC_INFO << "not implemented" << event;
        return;
    }
    if (event != BT_HIDH_EVENT_DISCONNECTED && event != BT_HIDH_EVENT_CONNECT_FAIL) {
        if (bt().isDebugEnabled())
            qCDebug(bt).noquote() << Q_FUNC_INFO << quoted(recordText(param->addr, sizeof param->addr));
        return;
    }
    QString path;
    Device1 *device = deviceForRecord(param->addr, sizeof param->addr, &path, Q_FUNC_INFO);
    if (path.isEmpty())
        return;
    if (!device) {
        qCWarning(bt).noquote() << Q_FUNC_INFO << "hidh callback but no Device1 exists" << quoted(path);
        return;
    }
    if (event == BT_HIDH_EVENT_DISCONNECTED)
        device->setConnected(false);
    else
        device->connectTimeout();
}
