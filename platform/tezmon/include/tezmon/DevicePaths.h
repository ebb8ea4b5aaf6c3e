#pragma once
// Device files ("/mnt/onboard/...") live under one root prefix: empty on the device,
// taken from QVR_DEVICE_ROOT elsewhere (tests point it at a temporary folder).
#include <QString>

namespace tezmon {

inline constexpr char kDeviceRootVariable[] = "QVR_DEVICE_ROOT";

// The local path of a device path; devicePath starts with "/".
QString devicePath(const QString &absoluteDevicePath);

} // namespace tezmon
