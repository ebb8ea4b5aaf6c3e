#include "BlueAlsaPCM1.h"

#include "Device1.h"

#include "TezmonDebug/Categories.h"
#include "mtkbt/mtk_bt_client.h"

#include <QMutex>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
std::atomic<uint> gSequence{0};
QMutex gMixerMutex;
QByteArray gMixerName("pelu:mtkbtmwrpc");
constexpr int kMixerTimeoutMs = 200;

quint8 percentOf(quint16 word)
{
    return quint8((word & 0x7f) / 127.0 * 100.0);
}

// One connection per update, never blocking the main thread for longer than the
// bound: anyone can bind the mixer's abstract name and stop accepting.
bool writeToMixer(quint16 word)
{
    QByteArray name;
    {
        QMutexLocker lock(&gMixerMutex);
        name = gMixerName;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const size_t length = std::min<size_t>(size_t(name.size()), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, name.constData(), length);
    const socklen_t size = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + length);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&address), size) == 0;
    if (!ok && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int error = 0;
        socklen_t errorSize = sizeof error;
        ok = poll(&p, 1, kMixerTimeoutMs) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &errorSize) == 0 &&
             error == 0;
    }
    if (ok) {
        const unsigned char bytes[2] = {static_cast<unsigned char>(word & 0xff), static_cast<unsigned char>(word >> 8)};
        pollfd p{fd, POLLOUT, 0};
        ok = poll(&p, 1, kMixerTimeoutMs) == 1 && send(fd, bytes, 2, MSG_NOSIGNAL) == 2;
    }
    close(fd);
    return ok;
}
} // namespace

BlueAlsaPCM1::BlueAlsaPCM1(const QString &path, Device1 *device)
    : QObject(device), m_path(path), m_device(device)
{
}

void BlueAlsaPCM1::setMixerSocketName(const QByteArray &name)
{
    QMutexLocker lock(&gMixerMutex);
    gMixerName = name;
}

QDBusObjectPath BlueAlsaPCM1::devicePath() const
{
    return QDBusObjectPath(m_device.isNull() ? QStringLiteral("/") : m_device->path());
}

uint BlueAlsaPCM1::sequence() const
{
    return ++gSequence;
}

void BlueAlsaPCM1::setVolume(quint16 volume)
{
    if (volume == m_volume)
        return;
    m_volume = volume;
    updateVolume();
}

void BlueAlsaPCM1::updateVolume()
{
    if (!m_softVolume) {
        const quint8 percent = (m_volume & 0x80) ? 0 : percentOf(m_volume);
        QByteArray address = m_device.isNull() ? QByteArray() : m_device->address().toLatin1();
        if (a_mtkapi_avrcp_change_volume(address.data(), percent) != 0)
            qCWarning(bt).noquote() << Q_FUNC_INFO << "couldn't set absolute volume" << m_volume << percent;
        return;
    }
    if (!writeToMixer(m_volume))
        qCWarning(bt).noquote() << Q_FUNC_INFO << "gstmtkbtmwrpc not listening, software volume mixing won't work!";
}

void BlueAlsaPCM1::setAbsoluteVolume(quint8 percent)
{
    const quint16 level = quint16(std::min<int>(percent, 100) * 127 / 100);
    const quint16 word = quint16(level | (level << 8));
    if (word == m_volume)
        return;
    if (word == 0 && (m_volume & 0x80))
        return;
    m_volume = word;
}

quint8 BlueAlsaPCM1::absoluteVolume() const
{
    return percentOf(m_volume);
}

QDBusUnixFileDescriptor BlueAlsaPCM1::Open(QDBusUnixFileDescriptor &)
{
    sendErrorReply(QStringLiteral("dbus.error.NotSupported"), QStringLiteral("not supported"));
    return QDBusUnixFileDescriptor();
}

QVariantMapMap BlueAlsaPCM1::GetCodecs()
{
    return QVariantMapMap();
}

void BlueAlsaPCM1::SelectCodec(const QString &, const QVariantMap &)
{
    sendErrorReply(QStringLiteral("dbus.error.NotSupported"), QStringLiteral("not supported"));
}
