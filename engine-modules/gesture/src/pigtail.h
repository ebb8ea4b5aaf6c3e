// One pass over a stroke scoring a curl that ends right of its start (PIGTAIL) and a shallow one-sided arc
// (BOTTOM_ARC), with a loop measure beside them.
#pragma once

#include <cstdint>

#include "geometry.h"

namespace gesture::pigtail {

struct Scores {
  float pigtail, loop, arc;
};

// Points in input units with their box; all scores 0 for fewer than 3 points.
Scores analyze(const geometry::Point* points, uint32_t n, const geometry::Box& box);

}  // namespace gesture::pigtail
