// The kind of a border a math result builder starts.
#pragma once

#include <cstdint>

namespace velinor::math {

enum class MathBorderType : int32_t { HORIZONTAL = 0, VERTICAL = 1, COUNT = 2 };

}  // namespace velinor::math
