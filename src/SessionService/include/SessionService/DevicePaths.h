#pragma once
// Files of the device's user partition ("/mnt/...") are reached through one root
// prefix, taken from QVR_DEVICE_ROOT when set (tests point it at a temporary folder).
// The prefix is a way to reach the device's folders, never part of a stored or answered path.
#include <QString>

namespace sessionservice {

inline constexpr char kDeviceRootVariable[] = "QVR_DEVICE_ROOT";

// The path of a device file under the current root; absolutePath starts with "/". For opening,
// stat'ing and walking only: what a service stores or answers is the device path itself.
QString devicePath(const QString &absolutePath);

// The device path of a host path that a walk under the current root gave back: the root prefix taken
// off again. A path outside the root comes back unchanged.
QString pathOnDevice(const QString &hostPath);

} // namespace sessionservice
