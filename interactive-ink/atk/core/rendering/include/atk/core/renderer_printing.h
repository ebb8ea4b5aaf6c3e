// The one-line text form of a renderer.
#pragma once

#include <iosfwd>

namespace atk::core {

class Renderer;

// "PageRenderer", whatever the renderer holds.
std::ostream& operator<<(std::ostream& stream, const Renderer& renderer);

}  // namespace atk::core
