#include "atk/core/stroke_outline.h"

#include <algorithm>

namespace atk::core {

float DynamicEnvelope::speedWidthFactor(float distance, size_t index) {
  const float g = (index < 10 && index != 1) ? std::pow(0.1f * distance, 0.4f) + 0.2f : 1.0f;
  return std::min(1.0f, g * std::max(0.2f, 1 - 0.25f * std::sqrt(distance)));
}

void singleSampleOffsets(float x, float y, float offsets[4]) {
  uint32_t bx, by;
  std::memcpy(&bx, &x, sizeof bx);
  std::memcpy(&by, &y, sizeof by);
  uint32_t state = bx + by;
  for (int k = 0; k < 4; ++k) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    const float scaled = static_cast<float>(state) / 3141.5928f;
    offsets[k] = scaled - std::floor(scaled);
    // Rounding can land the fraction on 1; keep it inside [0, 1).
    if (offsets[k] >= 1.0f) offsets[k] = 0.0f;
  }
}

}  // namespace atk::core
