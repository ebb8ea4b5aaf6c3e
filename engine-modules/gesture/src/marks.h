// Small marks of geometric drawings, scored on the stroke in millimetres: an arrow head (ARROW), a length
// tick (LENGTH), a right-angle mark (PERP) and an angle mark (ANGLE).
#pragma once

#include <cstdint>

#include "geometry.h"

namespace gesture::marks {

// The arrow and the tick also give the direction they point in (radians).
float arrowScore(const geometry::Point* mm, uint32_t n, float* direction);
float tickScore(const geometry::Point* mm, uint32_t n, float* direction);
float rightAngleScore(const geometry::Point* mm, uint32_t n);
float angleScore(const geometry::Point* mm, uint32_t n);

}  // namespace gesture::marks
