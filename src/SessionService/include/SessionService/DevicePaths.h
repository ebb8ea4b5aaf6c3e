#pragma once
// Files of the device's user partition ("/mnt/...") are reached through one root
// prefix, taken from QVR_DEVICE_ROOT when set (tests point it at a temporary folder).
#include <QString>

namespace sessionservice {

inline constexpr char kDeviceRootVariable[] = "QVR_DEVICE_ROOT";

// The path of a device file under the current root; absolutePath starts with "/".
QString devicePath(const QString &absolutePath);

} // namespace sessionservice
