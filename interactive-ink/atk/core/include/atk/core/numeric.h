// The one float-to-integer conversion of the kit core: saturating, NaN gives 0.
#pragma once

#include <cmath>
#include <limits>
#include <type_traits>

namespace atk::core {

template <typename Integer>
Integer saturating(double value) {
  static_assert(std::is_integral_v<Integer>);
  if (std::isnan(value)) return 0;
  if (value <= static_cast<double>(std::numeric_limits<Integer>::min())) return std::numeric_limits<Integer>::min();
  if (value >= static_cast<double>(std::numeric_limits<Integer>::max())) return std::numeric_limits<Integer>::max();
  return static_cast<Integer>(value);
}

}  // namespace atk::core
