// Convex hull and principal axis of a stroke's points, as routines.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry.h"

namespace gesture::hull {

struct ConvexHull {
  std::vector<geometry::Point> points;
  std::vector<int32_t> indices;  // input index of each hull point
  float area = 0, perimeter = 0;
};
// Monotone chain; collinear points are dropped.
ConvexHull convexHull(const geometry::Point* points, uint32_t n);

// A concave hull by nearest neighbours: starts at the lowest-y point and turns as far right as it can
// without crossing itself, retrying with more neighbours until every point lies inside. Empty when no
// neighbour count works; the points themselves when there are at most three.
std::vector<geometry::Point> concaveHull(const geometry::Point* points, uint32_t n);

// Length-weighted moments of a polyline, grown one segment at a time.
struct Axis {
  double length = 0, sumX = 0, sumY = 0, sumXX = 0, sumYY = 0, sumXY = 0;
  geometry::Point centroid{}, axisStart{}, axisEnd{};
  float width = 0;
  void addSegment(geometry::Point p, geometry::Point q);
  // The axis through the centroid, its ends in drawing order.
  void analyze(const geometry::Point* points, uint32_t n);
};

}  // namespace gesture::hull
