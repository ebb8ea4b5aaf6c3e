#pragma once

#include "peluimage.h"

#include <QtGui/QImageIOHandler>

#include <optional>

class PeluImageHandler : public QImageIOHandler
{
public:
    PeluImageHandler();
    ~PeluImageHandler() override;

    bool canRead() const override;
    bool read(QImage *image) override;
    bool write(const QImage &image) override;
    QVariant option(ImageOption option) const override;
    bool supportsOption(ImageOption option) const override;

    static bool canRead(QIODevice *device);
    static bool isFileDevice(const QIODevice *device);

private:
    // A copy of the descriptor that the device holds; the device's position does not move.
    static std::optional<PeluImage> fromDevice(QIODevice *device);
};
