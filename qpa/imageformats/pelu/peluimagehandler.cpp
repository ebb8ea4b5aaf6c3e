#include "peluimagehandler.h"

#include <QtCore/QBuffer>
#include <QtCore/QFileDevice>
#include <QtCore/QLoggingCategory>
#include <QtCore/QVariant>
#include <QtGui/QImage>
#include <QtGui/QImageReader>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>

Q_LOGGING_CATEGORY(lcUi, "ui")

namespace {

constexpr qint64 FirstProbeBytes = 16384;

// Every read and probe starts the source afresh.
bool reopen(QIODevice *source)
{
    if (!source) {
        qCWarning(lcUi) << Q_FUNC_INFO << "null source";
        return false;
    }
    source->close();
    if (!source->open(QIODevice::ReadOnly)) {
        qCWarning(lcUi) << Q_FUNC_INFO << "cannot open source";
        return false;
    }
    return true;
}

// Softens the image in place with a 3 x 3 Gaussian kernel, over the image's own size and rows.
void blur(QImage &image)
{
    // Palette indices are no brightness: blur the colours instead, unless the palette is a plain
    // grey ramp (index = grey level).
    if (image.format() == QImage::Format_Indexed8 && !image.isGrayscale())
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                               : QImage::Format_RGB32);
    int type;
    switch (image.depth()) {
    case 32: type = CV_8UC4; break;
    case 24: type = CV_8UC3; break;
    case 8: type = CV_8UC1; break;
    default: return;
    }
    cv::Mat pixels(image.height(), image.width(), type, image.bits(),
                   static_cast<size_t>(image.bytesPerLine()));
    cv::GaussianBlur(pixels, pixels, cv::Size(3, 3), 0, 0);
}

} // namespace

PeluImageHandler::PeluImageHandler() = default;
PeluImageHandler::~PeluImageHandler() = default;

bool PeluImageHandler::isFileDevice(const QIODevice *device)
{
    return qobject_cast<const QFileDevice *>(device) != nullptr;
}

std::optional<PeluImage> PeluImageHandler::fromDevice(QIODevice *device)
{
    if (!device) {
        qCWarning(lcUi) << Q_FUNC_INFO << "null device";
        return std::nullopt;
    }
    if (device->size() != qint64(sizeof(PeluImage)))
        return std::nullopt;
    if (isFileDevice(device)) {
        qCWarning(lcUi) << Q_FUNC_INFO << "a file holds no descriptor";
        return std::nullopt;
    }
    if (!device->isReadable()) {
        qCWarning(lcUi) << Q_FUNC_INFO << "device not readable";
        return std::nullopt;
    }
    const QByteArray bytes = device->peek(sizeof(PeluImage));
    if (bytes.size() != int(sizeof(PeluImage)))
        return std::nullopt;
    if (bytes[0] != 'G' || bytes[1] != 'T' || bytes[2] != '\0') {
        qCWarning(lcUi) << Q_FUNC_INFO << "unexpected magic";
        return std::nullopt;
    }
    PeluImage descriptor;
    std::memcpy(&descriptor, bytes.constData(), sizeof descriptor);
    return descriptor;
}

bool PeluImageHandler::canRead(QIODevice *device)
{
    return fromDevice(device).has_value();
}

bool PeluImageHandler::canRead() const
{
    return canRead(device());
}

bool PeluImageHandler::read(QImage *image)
{
    const std::optional<PeluImage> descriptor = fromDevice(device());
    if (!descriptor || !reopen(descriptor->source))
        return false;
    QBuffer encoded;
    encoded.setData(descriptor->source->readAll());
    encoded.open(QIODevice::ReadOnly);
    QImageReader reader(&encoded, imageReaderFormatFromEnum(descriptor->format));
    if (!reader.read(image))
        return false;
    if (descriptor->blur)
        blur(*image);
    return true;
}

bool PeluImageHandler::write(const QImage &)
{
    qCWarning(lcUi) << Q_FUNC_INFO << "not supported";
    return false;
}

bool PeluImageHandler::supportsOption(ImageOption option) const
{
    return option == Size;
}

QVariant PeluImageHandler::option(ImageOption option) const
{
    if (option != Size)
        return {};
    const std::optional<PeluImage> descriptor = fromDevice(device());
    if (!descriptor)
        return {};
    if (descriptor->width >= 0 && descriptor->height >= 0)
        return QSize(descriptor->width, descriptor->height);

    const QByteArray format = imageReaderFormatFromEnum(descriptor->format);
    for (qint64 probeBytes = FirstProbeBytes;; probeBytes *= 2) {
        if (!reopen(descriptor->source))
            return {};
        QBuffer head;
        head.setData(descriptor->source->peek(probeBytes));
        head.open(QIODevice::ReadOnly);
        const QSize size = QImageReader(&head, format).size();
        if (size.isValid() || descriptor->source->size() <= probeBytes)
            return size;
    }
}
