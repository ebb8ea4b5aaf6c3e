// The geometric analysis of one finished stroke: its extent, hot spot, convex hull, polyline and zigzag hulls,
// as the recognition task's worker needs them; the 22 geometry score pairs are the scorer object's.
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

// times in microseconds.
void analyzeStroke(const geometry::Point* points, const int64_t* times, uint32_t n, const QeGestureSettingsFields& s,
                   StrokeGeometry& out);

}  // namespace gesture::analysis
