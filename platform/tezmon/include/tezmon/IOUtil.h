#pragma once
#include <QString>

class Device;

namespace IOUtil {

// Writes text to path (replacing what was there); false when it could not be written.
// Used for kernel files such as "/proc/self/oom_score_adj", which cannot be replaced by
// a rename, so it writes in place.
bool stringToFile(const QString &path, const QString &text);

// Folder of the device's sketches (created on first use), under the device root.
QString getScribbleDir(const Device &device);

} // namespace IOUtil
