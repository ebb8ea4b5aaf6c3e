#include "tezmon/FoxitPixmapSurface.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint32_t kMagic = 0x53584650u; // "PFXS" little-endian
constexpr size_t kHeaderBytes = 128;

// Lies at the start of the segment; every process maps the same layout.
struct SurfaceHeader {
    uint32_t magic;
    int32_t width;
    int32_t height;
    int32_t rowLength;
    pthread_mutex_t mutex;
};
static_assert(sizeof(SurfaceHeader) <= kHeaderBytes, "the header must fit before the pixels");

SurfaceHeader *headerOf(void *mapping) { return static_cast<SurfaceHeader *>(mapping); }

// The session bus's id keeps surfaces of different buses (tests, users) apart.
QString sessionBusId()
{
    static const QString id = [] {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return QStringLiteral("nobus");
        const QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId"));
        const QDBusReply<QString> reply = bus.call(call);
        return reply.isValid() ? reply.value() : QStringLiteral("nobus");
    }();
    return id;
}

int64_t pixelBytes(const QSize &size) { return int64_t(size.width()) * int64_t(size.height()) * 4; }

} // namespace

bool FoxitPixmapSurface::acceptableSize(const QSize &size)
{
    return size.width() > 0 && size.height() > 0 && size.width() <= kMaxSide && size.height() <= kMaxSide;
}

QString FoxitPixmapSurface::segmentName(const QString &key)
{
    QString safeKey;
    for (const QChar c : key)
        safeKey += (c.isLetterOrNumber() && c.unicode() < 128) ? c : QChar(u'_');
    return QStringLiteral("/tezmon-surface-%1-%2").arg(safeKey, sessionBusId());
}

FoxitPixmapSurface::FoxitPixmapSurface(const QString &key, const QSize &size, bool create)
{
    if (!acceptableSize(size))
        return;
    const QByteArray name = segmentName(key).toUtf8();
    const size_t total = kHeaderBytes + size_t(pixelBytes(size));
    int fd = -1;
    if (create) {
        // Holders of an older segment keep their mapping; new attachers find this one.
        ::shm_unlink(name.constData());
        fd = ::shm_open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        ::fchmod(fd, 0600);
        struct stat st {};
        if (::ftruncate(fd, off_t(total)) != 0 || ::fstat(fd, &st) != 0) {
            ::close(fd);
            ::shm_unlink(name.constData());
            return;
        }
        m_inode = uint64_t(st.st_ino);
    } else {
        fd = ::shm_open(name.constData(), O_RDWR | O_CLOEXEC, 0);
        if (fd < 0)
            return;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || st.st_size < 0 || size_t(st.st_size) != total) {
            ::close(fd);
            return;
        }
    }
    void *mapping = ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (mapping == MAP_FAILED)
        return;
    SurfaceHeader *header = headerOf(mapping);
    if (create) {
        header->width = size.width();
        header->height = size.height();
        header->rowLength = size.width() * 4;
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
        pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
        pthread_mutex_init(&header->mutex, &attr);
        pthread_mutexattr_destroy(&attr);
        __atomic_store_n(&header->magic, kMagic, __ATOMIC_RELEASE);
    } else if (__atomic_load_n(&header->magic, __ATOMIC_ACQUIRE) != kMagic || header->width != size.width()
               || header->height != size.height() || header->rowLength != size.width() * 4) {
        ::munmap(mapping, total);
        return;
    }
    m_mapping = mapping;
    m_mappingSize = total;
    m_pixels = static_cast<unsigned char *>(mapping) + kHeaderBytes;
    m_size = size;
    m_creator = create;
    m_name = name;
}

FoxitPixmapSurface::~FoxitPixmapSurface()
{
    if (!m_mapping)
        return;
    if (m_locked)
        unlock();
    if (m_creator) {
        // Remove the name only while it still names our segment, not a newer one.
        struct stat named {};
        const int fd = ::shm_open(m_name.constData(), O_RDONLY | O_CLOEXEC, 0);
        if (fd >= 0) {
            const bool same = ::fstat(fd, &named) == 0 && uint64_t(named.st_ino) == m_inode;
            ::close(fd);
            if (same)
                ::shm_unlink(m_name.constData());
        }
    }
    ::munmap(m_mapping, m_mappingSize);
}

QImage FoxitPixmapSurface::getImage() const
{
    if (!m_pixels)
        return QImage();
    return QImage(m_pixels, m_size.width(), m_size.height(), bytesPerLine(), QImage::Format_RGB32);
}

int64_t FoxitPixmapSurface::byteCount() const
{
    return m_pixels ? pixelBytes(m_size) : 0;
}

void FoxitPixmapSurface::clear()
{
    if (m_pixels)
        std::memset(m_pixels, 0, size_t(pixelBytes(m_size)));
}

bool FoxitPixmapSurface::lock()
{
    if (!m_mapping || m_locked)
        return false;
    struct timespec deadline {};
    ::clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += kLockTimeoutMs / 1000;
    deadline.tv_nsec += long(kLockTimeoutMs % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    pthread_mutex_t *mutex = &headerOf(m_mapping)->mutex;
    int result = pthread_mutex_timedlock(mutex, &deadline);
    if (result == EOWNERDEAD) {
        // The holder died while drawing: the pixels may be half drawn, the lock is ours.
        pthread_mutex_consistent(mutex);
        result = 0;
    }
    m_locked = result == 0;
    return m_locked;
}

void FoxitPixmapSurface::unlock()
{
    if (!m_mapping || !m_locked)
        return;
    pthread_mutex_unlock(&headerOf(m_mapping)->mutex);
    m_locked = false;
}
