#pragma once
// The pimg descriptor: a record inside one process, never a file. The application places it in a
// buffer device and reads that device with the format "pimg"; the descriptor names the device that
// holds the real encoded image.

#include <QtCore/QByteArray>

#include <cstddef>
#include <cstdint>

class QIODevice;

#pragma pack(push, 1)
struct PeluImage
{
    char magic[3];      // 'G', 'T', 0
    int32_t width;      // negative: found by probing the source
    int32_t height;     // negative: found by probing the source
    uint8_t blur;       // non-zero: soften the decoded image
    int32_t format;     // PeluImageFormat
    QIODevice *source;  // holds the encoded image, in this process
};
#pragma pack(pop)

static_assert(offsetof(PeluImage, width) == 3 && offsetof(PeluImage, height) == 7);
static_assert(offsetof(PeluImage, blur) == 11 && offsetof(PeluImage, format) == 12);
static_assert(offsetof(PeluImage, source) == 16);
static_assert(sizeof(PeluImage) == 16 + sizeof(void *));
#if UINTPTR_MAX == 0xFFFFFFFF
static_assert(sizeof(PeluImage) == 20);
#endif

enum PeluImageFormat : int32_t {
    PeluImageJpeg = 0,
    PeluImageGif = 1,
    PeluImagePng = 2,
    PeluImageSvg = 3,
};

// The format name for Qt's image reader; empty (Qt detects the format) for any other code.
inline QByteArray imageReaderFormatFromEnum(int32_t format)
{
    switch (format) {
    case PeluImageJpeg: return QByteArrayLiteral("jpg");
    case PeluImageGif: return QByteArrayLiteral("gif");
    case PeluImagePng: return QByteArrayLiteral("png");
    case PeluImageSvg: return QByteArrayLiteral("svg");
    default: return QByteArray();
    }
}
