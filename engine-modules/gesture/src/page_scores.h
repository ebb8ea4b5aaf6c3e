// Small scores of the page context, built ahead of it: how near a tap lies to an item's centre, and the
// horizontal gap between the ink before and after a point.
#pragma once

#include "geometry.h"

namespace gesture::page {

// 1 without an extent or for an extent without size; otherwise 1 - d / r (d the distance to the centre, r
// half the diagonal), never below the mode's floor (0.001 for mode 1, 0.5 for any other), and the floor
// itself from d >= r on.
float tapDistanceScore(geometry::Point p, int32_t mode, const geometry::Box* extent);

// The gap between the extents of the ink before and after: after's left edge less before's right edge
// when after starts at or right of before's start, else before's left edge less after's right edge; an
// overlap gives 0.
float gapBetween(const geometry::Box& before, const geometry::Box& after);

}  // namespace gesture::page
