// Scores of two small analyzers as routines: the tap test (POINT) and the lasso closure (FREE_FORM).
#pragma once

#include <cstdint>

#include "geometry.h"

namespace gesture::shapes {

struct PointTest {
  bool valid;
  float timeOk, sizeOk;
  float score() const { return valid ? timeOk * sizeOk : 0.0f; }
};

// n points, the duration from the first to the last sample (microseconds), the points' box, the
// input-to-millimetre transform (xx, xy, tx, yx, yy, ty) and the tap limits.
PointTest pointTest(uint32_t n, int64_t duration, const geometry::Box& box, const double* transform,
                    int32_t tapMaxDuration, float tapMaxSize);

// The FREE_FORM score of points with their cumulative lengths; 0 when no closure is found.
float freeFormScore(const geometry::Point* points, const double* cumulative, uint32_t n);

}  // namespace gesture::shapes
