#include "peluimageplugin.h"

#include "peluimagehandler.h"

QImageIOPlugin::Capabilities PeluImagePlugin::capabilities(QIODevice *device,
                                                            const QByteArray &format) const
{
    // The descriptor holds a raw pointer, so a device is claimed only when the caller names the
    // format: never by content detection (an empty format), and never for a file, whose suffix
    // alone can make Qt pass "pimg".
    if (format == "pimg" && !PeluImageHandler::isFileDevice(device))
        return CanRead;
    return {};
}

QImageIOHandler *PeluImagePlugin::create(QIODevice *device, const QByteArray &format) const
{
    auto *handler = new PeluImageHandler;
    handler->setDevice(device);
    handler->setFormat(format);
    return handler;
}
