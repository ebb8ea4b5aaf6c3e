#include "Device1.h"

#include "MTKBluedroidSettings.h"

#include "TezmonDebug/Categories.h"
#include "mtkbt/mtk_bt_client.h"

#include <QDBusConnection>

namespace {
const QString kFailed = QStringLiteral("org.bluez.Error.Failed");
const QString kInvalidArguments = QStringLiteral("org.bluez.Error.InvalidArguments");
const QString kAuthenticationFailed = QStringLiteral("org.bluez.Error.AuthenticationFailed");
const QString kNotSupported = QStringLiteral("org.bluez.Error.NotSupported");
const QString kAuthenticationText = QStringLiteral("authentication failed");
} // namespace

Device1::Device1(const QString &path, QObject *parent, const BtTimings &timings)
    : QObject(parent), m_path(path), m_timings(timings)
{
    m_connectTimer.setSingleShot(true);
    connect(&m_connectTimer, &QTimer::timeout, this, &Device1::connectTimeout);
    m_rssiTimer.setSingleShot(false);
    connect(&m_rssiTimer, &QTimer::timeout, this, &Device1::pollRssi);
    if (bt().isDebugEnabled())
        qCDebug(bt).noquote() << Q_FUNC_INFO << quotedPath();
}

Device1::~Device1()
{
    if (bt().isDebugEnabled())
        qCDebug(bt).noquote() << Q_FUNC_INFO << quotedPath();
}

QDBusObjectPath Device1::adapter() const
{
    const int at = m_path.indexOf(QStringLiteral("/dev_"));
    return QDBusObjectPath(at < 0 ? m_path : m_path.left(at));
}

QString Device1::address() const
{
    QString text = m_path;
    text.remove(adapter().path());
    text.remove(QStringLiteral("/dev_"));
    text.replace(QLatin1Char('_'), QLatin1Char(':'));
    return text;
}

bool Device1::blocked() const
{
    MTKBluedroidSettings settings;
    return settings.isBlocked(m_path);
}

QString Device1::icon() const
{
    return iconFor(m_deviceClass);
}

QString Device1::iconFor(quint32 cls)
{
    const quint32 major = (cls >> 8) & 0x1f;
    const quint32 minor = (cls >> 2) & 0x3f;
    switch (major) {
    case 1:
        return QStringLiteral("computer");
    case 2:
        if (minor == 1 || minor == 2 || minor == 3 || minor == 5)
            return QStringLiteral("phone");
        if (minor == 4)
            return QStringLiteral("modem");
        return QString();
    case 3:
        return QStringLiteral("network-wireless");
    case 4:
        if (minor == 1 || minor == 2)
            return QStringLiteral("audio-headset");
        if (minor == 6)
            return QStringLiteral("audio-headphones");
        if (minor == 11 || minor == 12 || minor == 13)
            return QStringLiteral("camera-video");
        return QStringLiteral("audio-card");
    case 5: {
        const quint32 kind = (cls >> 6) & 3;
        const quint32 sub = (cls >> 2) & 7;
        if (kind == 1)
            return QStringLiteral("input-keyboard");
        if (kind == 0 && (sub == 1 || sub == 2))
            return QStringLiteral("input-gaming");
        if (kind == 2 && sub == 5)
            return QStringLiteral("input-tablet");
        if (kind == 2)
            return QStringLiteral("input-mouse");
        return QString();
    }
    case 6:
        if (cls & 0x20)
            return QStringLiteral("camera-photo");
        if (cls & 0x80)
            return QStringLiteral("printer");
        return QString();
    default:
        return QString();
    }
}

QStringList Device1::uuidsFor(quint32 mask)
{
    static const char *const kUuids[32] = {
        "00001203-0000-1000-8000-00805f9b34fb", "00001101-0000-1000-8000-00805f9b34fb",
        "00001103-0000-1000-8000-00805f9b34fb", "0000110a-0000-1000-8000-00805f9b34fb",
        "00001117-0000-1000-8000-00805f9b34fb", "00001112-0000-1000-8000-00805f9b34fb",
        "0000111f-0000-1000-8000-00805f9b34fb", "00001105-0000-1000-8000-00805f9b34fb",
        "00001106-0000-1000-8000-00805f9b34fb", "DEADBEEF-DEAD-BEEF-DEAD-BEEFDEADBEEF",
        "DEADBEEF-DEAD-BEEF-DEAD-BEEFDEADBEEF", "00001104-0000-1000-8000-00805f9b34fb",
        "DEADBEEF-DEAD-BEEF-DEAD-BEEFDEADBEEF", "DEADBEEF-DEAD-BEEF-DEAD-BEEFDEADBEEF",
        "00001115-0000-1000-8000-00805f9b34fb", "00001116-0000-1000-8000-00805f9b34fb",
        "00001117-0000-1000-8000-00805f9b34fb", "0000112D-0000-1000-8000-00805f9b34fb",
        "0000110b-0000-1000-8000-00805f9b34fb", "0000110c-0000-1000-8000-00805f9b34fb",
        "00001124-0000-1000-8000-00805f9b34fb", "DEADBEEF-DEAD-BEEF-DEAD-BEEFDEADBEEF",
        "00001130-0000-1000-8000-00805f9b34fb", "00001108-0000-1000-8000-00805f9b34fb",
        "0000111e-0000-1000-8000-00805f9b34fb", "00001134-0000-1000-8000-00805f9b34fb",
        "00001133-0000-1000-8000-00805f9b34fb", "00001400-0000-1000-8000-00805f9b34fb",
        "0000112e-0000-1000-8000-00805f9b34fb", "00001200-0000-1000-8000-00805f9b34fb",
        "DEADBEEF-DEAD-BEEF-DEAD-BEEFDEADBEEF", "",
    };
    QStringList list;
    for (int bit = 0; bit < 32; ++bit)
        if (mask & (quint32(1) << bit))
            list.append(QString::fromLatin1(kUuids[bit]));
    const QString audioSource = QStringLiteral("0000110c-0000-1000-8000-00805f9b34fb");
    if (list.contains(audioSource))
        list.append(QStringLiteral("0000110e-0000-1000-8000-00805f9b34fb"));
    return list;
}

QStringList Device1::uUIDs() const
{
    return uuidsFor(m_uuidBitmask);
}

void Device1::answer(MessageSlot slot, const QString &errorName, const QString &errorText)
{
    const QDBusMessage message = m_messages.take(slot);
    if (message.type() != QDBusMessage::MethodCallMessage)
        return;
    btbus::connection().send(errorName.isEmpty() ? message.createReply()
                                                 : message.createErrorReply(errorName, errorText));
}

void Device1::Pair()
{
    if (bt().isDebugEnabled())
        qCDebug(bt).noquote() << Q_FUNC_INFO << quotedPath();
    if (blocked()) {
        qCWarning(bt).noquote() << Q_FUNC_INFO << "device is blocked.. ignoring" << quotedPath();
        sendErrorReply(kInvalidArguments, QStringLiteral("blocked"));
        return;
    }
    if (m_messages.contains(ConnectSlot))
        return;
    if (m_messages.contains(PairSlot)) {
        sendErrorReply(QStringLiteral("org.bluez.Error.AlreadyExists"), QStringLiteral("pairing in progress"));
        return;
    }
    if (!m_trusted) {
        sendErrorReply(kInvalidArguments, QStringLiteral("device must be trusted before pairing"));
        return;
    }
    if (m_paired)
        return;
    setDelayedReply(true);
    if (bt().isDebugEnabled())
        qCDebug(bt).noquote() << Q_FUNC_INFO << address();
    QByteArray addr = stackAddress();
    a_mtkapi_bt_gap_pair(addr.data(), 0);
    m_messages.insert(PairSlot, message());
}

void Device1::CancelPairing()
{
    if (bt().isDebugEnabled())
        qCDebug(bt).noquote() << Q_FUNC_INFO;
}

void Device1::Connect()
{
    if (bt().isDebugEnabled())
        qCDebug(bt).noquote() << Q_FUNC_INFO << quotedPath();
    if (blocked()) {
        qCWarning(bt).noquote() << Q_FUNC_INFO << "device is blocked.. ignoring" << quotedPath();
        sendErrorReply(kFailed, QStringLiteral("blocked"));
        return;
    }
    if (m_connected) {
        sendErrorReply(QStringLiteral("org.bluez.Error.AlreadyConnected"), QStringLiteral("already connected"));
        return;
    }
    if (m_messages.contains(PairSlot)) {
        sendErrorReply(QStringLiteral("org.bluez.Error.NotReady"), QStringLiteral("pairing in progress"));
        return;
    }
    if (m_messages.contains(ConnectSlot)) {
        sendErrorReply(QStringLiteral("org.bluez.Error.InProgress"), QStringLiteral("auto-pairing in progress"));
        return;
    }
    setDelayedReply(true);
    m_messages.insert(ConnectSlot, message());
    if (m_paired) {
        attemptConnect();
    } else {
        if (bt().isDebugEnabled())
            qCDebug(bt).noquote() << Q_FUNC_INFO << "will attempt autopair";
        QByteArray addr = stackAddress();
        a_mtkapi_bt_gap_pair(addr.data(), 0);
    }
}

void Device1::attemptConnect()
{
    if (!m_paired) {
        qCWarning(bt).noquote() << Q_FUNC_INFO << "not paired" << quotedPath();
        return;
    }
    if (!m_messages.contains(ConnectSlot)) {
        if (bt().isDebugEnabled())
            qCDebug(bt).noquote() << Q_FUNC_INFO << "looks like Pair was manually called, skipping auto-connect"
                                  << quotedPath();
        return;
    }
    m_connectTimer.start(m_timings.connectTimeoutMs);
    QByteArray addr = stackAddress();
    if (hasAudioService())
        a_mtkapi_a2dp_connect(addr.data(), 0);
    else
        a_mtkapi_hidh_connect(addr.data());
}

void Device1::setPaired(bool paired)
{
    m_paired = paired;
    if (m_messages.contains(ConnectSlot)) {
        if (paired)
            attemptConnect();
        else
            answer(ConnectSlot, kAuthenticationFailed, kAuthenticationText);
        return;
    }
    if (m_messages.contains(PairSlot)) {
        if (m_paired)
            answer(PairSlot);
        else
            answer(PairSlot, kAuthenticationFailed, kAuthenticationText);
    }
}

void Device1::setConnected(bool connected)
{
    m_connectTimer.stop();
    m_connected = connected;
    if (!connected) {
        m_rssiTimer.stop();
    } else if (m_paired) {
        m_rssiTimer.start(m_timings.rssiIntervalMs);
    } else {
        if (bt().isDebugEnabled())
            qCDebug(bt).noquote() << Q_FUNC_INFO << "not paired" << quotedPath();
        return;
    }
    if (m_messages.contains(ConnectSlot)) {
        if (m_connected)
            answer(ConnectSlot);
        else
            answer(ConnectSlot, kFailed, QStringLiteral("connection failed"));
    }
}

void Device1::connectTimeout()
{
    if (m_messages.contains(ConnectSlot))
        answer(ConnectSlot, kFailed, QStringLiteral("connection timeout"));
}

void Device1::Disconnect()
{
    if (!m_connected)
        return;
    if (bt().isDebugEnabled())
        qCDebug(bt).noquote() << Q_FUNC_INFO << quotedPath();
    QByteArray addr = stackAddress();
    if (hasAudioService())
        a_mtkapi_a2dp_disconnect(addr.data());
    else
        a_mtkapi_hidh_disconnect(addr.data());
}

void Device1::ConnectProfile(const QString &)
{
    sendErrorReply(kNotSupported, QStringLiteral("not implemented"));
}

void Device1::DisconnectProfile(const QString &)
{
    sendErrorReply(kNotSupported, QStringLiteral("not implemented"));
}

void Device1::setBlocked(bool blocked)
{
    {
        MTKBluedroidSettings settings;
        settings.setBlocked(m_path, blocked);
    }
    if (!blocked)
        return;
    m_trusted = false;
    QByteArray addr = stackAddress();
    if (hasAudioService())
        a_mtkapi_a2dp_disconnect(addr.data());
    else
        a_mtkapi_hidh_disconnect(addr.data());
    a_mtkapi_bt_gap_unpair(addr.data());
}

void Device1::pollRssi()
{
    QByteArray addr = stackAddress();
    a_mtkapi_bt_gap_get_rssi(addr.data(), &m_rssi);
    emit rssiChanged();
}

void Device1::aboutToScan(bool *veto)
{
    if (m_messages.isEmpty() || !veto)
        return;
    if (bt().isDebugEnabled())
        qCDebug(bt).noquote() << Q_FUNC_INFO << "will veto discovery" << quotedPath();
    *veto = false;
}
