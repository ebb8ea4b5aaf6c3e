// Convex hull and principal axis on drawn fixtures.
#include <gtest/gtest.h>

#include <cmath>

#include <vector>

#include "hull_axis.h"

namespace gesture::hull {
namespace {

using geometry::Point;

TEST(HullAxisTest, ConvexHullDropsCollinearPoints) {
  const Point line[3] = {{0, 0}, {1, 1}, {2, 2}};
  ConvexHull h = convexHull(line, 3);
  EXPECT_EQ(h.points.size(), 2u);
  EXPECT_EQ(h.area, 0.0f);
  const Point square[5] = {{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}};
  h = convexHull(square, 5);
  EXPECT_EQ(h.points.size(), 4u);
  EXPECT_FLOAT_EQ(h.area, 4.0f);
  EXPECT_FLOAT_EQ(h.perimeter, 8.0f);
  for (int32_t i : h.indices) EXPECT_NE(i, 2);
  EXPECT_EQ(convexHull(square, 1).points.size(), 1u);
  EXPECT_TRUE(convexHull(square, 0).points.empty());
}

Axis axisOf(const std::vector<Point>& pts) {
  Axis a;
  for (size_t k = 1; k < pts.size(); ++k) a.addSegment(pts[k - 1], pts[k]);
  a.analyze(pts.data(), static_cast<uint32_t>(pts.size()));
  return a;
}

TEST(HullAxisTest, TheAxisPointsInTheDrawingDirection) {
  const Axis leftward = axisOf({{10, 5}, {6, 5.2f}, {2, 4.9f}, {0, 5}});
  EXPECT_NEAR(leftward.axisStart.x, 10, 0.05);
  EXPECT_NEAR(leftward.axisEnd.x, 0, 0.05);
  const Axis rightward = axisOf({{0, 5}, {2, 4.9f}, {6, 5.2f}, {10, 5}});
  EXPECT_NEAR(rightward.axisStart.x, 0, 0.05);
  EXPECT_NEAR(rightward.centroid.x, 5, 0.05);
  const Axis one = axisOf({{3, 4}});
  EXPECT_EQ(one.axisStart.x, 3);
  EXPECT_EQ(one.axisEnd.y, 4);
  EXPECT_EQ(one.width, 0);
}

}  // namespace
}  // namespace gesture::hull

namespace gesture::hull {
namespace {

using geometry::Point;

bool insideOrOn(const std::vector<Point>& poly, Point p) {
  double winding = 0;
  for (size_t i = 0; i < poly.size(); ++i) {
    const Point a = poly[i], b = poly[(i + 1) % poly.size()];
    const double ax = a.x - p.x, ay = a.y - p.y, bx = b.x - p.x, by = b.y - p.y;
    if (std::fabs(ax * by - ay * bx) < 1e-6 && ax * bx + ay * by <= 1e-6) return true;  // on an edge
    winding += std::atan2(ax * by - ay * bx, ax * bx + ay * by);
  }
  return std::fabs(winding) > 3.0;
}

TEST(ConcaveHullTest, HullsOfSmallAndDrawnPointSets) {
  EXPECT_TRUE(concaveHull(nullptr, 0).empty());
  const Point three[3] = {{0, 0}, {5, 1}, {2, 4}};
  const std::vector<Point> same = concaveHull(three, 3);
  ASSERT_EQ(same.size(), 3u);
  EXPECT_EQ(same[1].x, 5.0f);

  // A figure eight: the hull holds every point of both lobes.
  std::vector<Point> eight;
  for (int k = 0; k < 80; ++k) {
    const float t = 6.2831855f * static_cast<float>(k) / 80.0f;
    eight.push_back({20 * std::sin(t), 10 * std::sin(2 * t)});
  }
  const std::vector<Point> hull = concaveHull(eight.data(), static_cast<uint32_t>(eight.size()));
  ASSERT_GE(hull.size(), 4u);
  for (const Point& p : eight) EXPECT_TRUE(insideOrOn(hull, p)) << p.x << "," << p.y;

}

}  // namespace
}  // namespace gesture::hull
