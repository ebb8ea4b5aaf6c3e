#pragma once
// A picture shared between processes: POSIX shared memory named from a key and the
// session bus's id, a header with the size, and a lock that holds across processes.
#include <QImage>
#include <QSize>
#include <QString>

#include <cstddef>
#include <cstdint>

class FoxitPixmapSurface
{
public:
    // Sides above this are refused, so that sizes from the bus never make giant segments.
    static constexpr int kMaxSide = 16384;
    // How long lock() waits for the other process.
    static constexpr int kLockTimeoutMs = 2000;

    // create: make a fresh segment (holders of an older one keep theirs);
    // otherwise attach to the one that exists, which must hold exactly this size.
    FoxitPixmapSurface(const QString &key, const QSize &size, bool create);
    ~FoxitPixmapSurface();
    FoxitPixmapSurface(const FoxitPixmapSurface &) = delete;
    FoxitPixmapSurface &operator=(const FoxitPixmapSurface &) = delete;

    bool isValid() const { return m_pixels != nullptr; }
    QSize size() const { return m_size; }
    // 32 bits a pixel, rows of 4 x width bytes; a null image when not valid.
    QImage getImage() const;
    unsigned char *data() const { return m_pixels; }
    int64_t byteCount() const;
    int bytesPerLine() const { return m_size.width() * 4; }
    // Fills the pixels with zero bytes; call it under the lock.
    void clear();
    // False when the lock cannot be had within kLockTimeoutMs (or the surface is not valid).
    bool lock();
    void unlock();

    // The shared-memory name for a key on the current session bus.
    static QString segmentName(const QString &key);
    // Whether the sides can make a surface at all.
    static bool acceptableSize(const QSize &size);

private:
    void *m_mapping = nullptr;
    size_t m_mappingSize = 0;
    unsigned char *m_pixels = nullptr;
    QSize m_size;
    bool m_locked = false;
    bool m_creator = false;
    uint64_t m_inode = 0;
    QByteArray m_name;
};
