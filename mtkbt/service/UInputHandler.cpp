#include "UInputHandler.h"

#include "SessionService/DevicePaths.h"
#include "TezmonDebug/Categories.h"

#include "QvrDevIo.h"

#include <QMutex>

#include <cstring>
#include <fcntl.h>
#include <linux/input.h>
#include <linux/uinput.h>

namespace {

struct Key {
    const char *name;
    quint16 code;
};
constexpr Key kKeys[13] = {
    {"PLAY", KEY_PLAYCD},         {"PAUSE", KEY_PAUSECD},      {"NEXT", KEY_NEXTSONG},
    {"PREVIOUS", KEY_PREVIOUSSONG}, {"FORWARD", KEY_FASTFORWARD}, {"REWIND", KEY_REWIND},
    {"STOP", KEY_STOPCD},         {"VOLUME UP", KEY_VOLUMEUP}, {"VOLUME DOWN", KEY_VOLUMEDOWN},
    {"CHANNEL UP", KEY_CHANNELUP}, {"CHANNEL DOWN", KEY_CHANNELDOWN}, {"MUTE", KEY_MUTE},
    {"POWER", KEY_POWER},
};
static_assert(sizeof(uinput_user_dev) == 1116);

QMutex gMutex;
const QvrDevIo *gIo = nullptr;
QString gPath;

void *intArgument(int value)
{
    return reinterpret_cast<void *>(static_cast<uintptr_t>(value));
}

} // namespace

void UInputHandler::setDevIo(const QvrDevIo *io, const QString &path)
{
    QMutexLocker lock(&gMutex);
    gIo = io;
    gPath = path;
}

QByteArray UInputHandler::deviceName(const QString &name)
{
    QByteArray text = (name.left(71) + QStringLiteral(" (AVRCP)")).toUtf8();
    if (text.size() > 79) {
        int end = 79;
        // Never end inside a character: step back over continuation bytes.
        while (end > 0 && (static_cast<unsigned char>(text.at(end)) & 0xC0) == 0x80)
            --end;
        text.truncate(end);
    }
    return text;
}

UInputHandler::UInputHandler(const QString &name, QObject *parent)
    : QObject(parent)
{
    QString path;
    {
        QMutexLocker lock(&gMutex);
        m_io = gIo ? gIo : defaultDevIo();
        path = gIo ? gPath : QString();
    }
    if (path.isEmpty()) {
#ifdef BTBRIDGE_DEVICE_BUILD
        path = QStringLiteral("/dev/uinput");
#else
        path = sessionservice::devicePath(QStringLiteral("/dev/uinput"));
#endif
    }
    const QByteArray file = path.toLocal8Bit();
    m_fd = m_io->open(file.constData(), O_RDWR | O_CLOEXEC, 0);
    if (m_fd < 0) {
        qCWarning(bt).noquote() << Q_FUNC_INFO << "couldn't open /dev/uinput";
        return;
    }
    setObjectName(name);
    if (bt().isDebugEnabled())
        qCDebug(bt).noquote() << Q_FUNC_INFO << QLatin1Char('"') + name + QLatin1Char('"');

    uinput_user_dev setup;
    std::memset(&setup, 0, sizeof setup);
    const QByteArray deviceText = deviceName(name);
    std::memcpy(setup.name, deviceText.constData(), size_t(deviceText.size()));
    setup.id.bustype = BUS_USB;
    setup.id.vendor = kVendorId;
    setup.id.product = kProductId;
    setup.id.version = kVersion;
    if (QvrDevIo_WriteFull(m_io, m_fd, &setup, sizeof setup) != ssize_t(sizeof setup)) {
        qCWarning(bt).noquote() << Q_FUNC_INFO << "couldn't write to /dev/uinput";
        return;
    }
    for (int type : {EV_KEY, EV_REL, EV_REP, EV_SYN})
        m_io->ioctl(m_fd, UI_SET_EVBIT, intArgument(type));
    for (const Key &key : kKeys)
        m_io->ioctl(m_fd, UI_SET_KEYBIT, intArgument(key.code));
    if (m_io->ioctl(m_fd, UI_DEV_CREATE, nullptr) < 0) {
        qCWarning(bt).noquote() << Q_FUNC_INFO << "couldn't create uinput device";
        return;
    }
    send(EV_REP, REP_DELAY, 300);
}

UInputHandler::~UInputHandler()
{
    if (bt().isDebugEnabled())
        qCDebug(bt).noquote() << Q_FUNC_INFO << QLatin1Char('"') + objectName() + QLatin1Char('"');
    if (m_fd < 0)
        return;
    m_io->ioctl(m_fd, UI_DEV_DESTROY, nullptr);
    m_io->close(m_fd);
}

void UInputHandler::send(quint8 key, bool pressed)
{
    if (key >= 13) {
        qCWarning(bt).noquote() << Q_FUNC_INFO << "unknown key" << key << (pressed ? "true" : "false");
        return;
    }
    if (bt().isDebugEnabled())
        qCDebug(bt).noquote() << Q_FUNC_INFO << kKeys[key].name << kKeys[key].code << (pressed ? "true" : "false");
    send(EV_KEY, kKeys[key].code, pressed ? 1 : 0);
    send(EV_SYN, SYN_REPORT, 0);
}

void UInputHandler::send(quint16 type, quint16 code, int value)
{
    input_event event;
    std::memset(&event, 0, sizeof event);
    event.type = type;
    event.code = code;
    event.value = value;
    m_io->write(m_fd, &event, sizeof event);
}
