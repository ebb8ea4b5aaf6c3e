#include "atk/core/renderer_printing.h"

#include <ostream>

namespace atk::core {

std::ostream& operator<<(std::ostream& stream, const Renderer&) { return stream << "PageRenderer"; }

}  // namespace atk::core
