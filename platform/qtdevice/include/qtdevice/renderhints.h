#pragma once
// Render hint 0x40: the device's Qt build takes it as "draw this image for the e-paper
// panel". Stock Qt 5.15 names the same bit LosslessImageRendering, which does no harm here.
#include <QPainter>

namespace qtdevice {

inline constexpr QPainter::RenderHint kEinkImageRenderHint = static_cast<QPainter::RenderHint>(0x40);

} // namespace qtdevice
