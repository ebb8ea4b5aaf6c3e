#include "tezmon/Device.h"

const Device &Device::getCurrentDevice()
{
    static const Device device(QStringLiteral("generic"));
    return device;
}
