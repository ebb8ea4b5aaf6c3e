// What the recognition task's worker keeps of one finished stroke: its extent and hot spot, and from the scorer
// object's analyzers its convex hull, free polyline, concave hull, zigzag hulls and the 22 geometry score pairs.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry.h"
#include "qe/gesture.h"

namespace gesture::analysis {

struct StrokeGeometry {
  geometry::Box extent{};
  geometry::Point first{}, last{}, hotSpot{};
  std::vector<geometry::Point> convexHull;
  std::vector<geometry::Point> polyline;     // the free simplification
  std::vector<geometry::Point> concaveHull;  // of the polyline; empty when none was found
  std::vector<std::vector<geometry::Point>> zigzagHulls;
  bool zigzag = false;
  float pairs[QE_GESTURE_GEOMETRY_COUNT][2] = {};  // filled from the scorer
  float raw[QE_GESTURE_GEOMETRY_COUNT] = {};
};

// Resets out and sets the extent, first and last points and hot spot.
void strokeExtent(const geometry::Point* points, uint32_t n, StrokeGeometry& out);

}  // namespace gesture::analysis
