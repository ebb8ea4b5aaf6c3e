// Geometry routines of the module, on their own.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry.h"

namespace gesture::geometry {
namespace {

TEST(GeometryTest, AnglesWrapIntoHalfOpenRanges) {
  EXPECT_EQ(wrapToPi(kPi), -kPi);
  EXPECT_EQ(wrapToHalfPi(kHalfPi), -kHalfPi);
  EXPECT_FLOAT_EQ(wrapTo2Pi(-0.1f), kTwoPi - 0.1f);
  EXPECT_FLOAT_EQ(wrapToPi(3 * kPi + 0.5f), -kPi + 0.5f);
  EXPECT_FLOAT_EQ(turnAngle({0, 0}, {1, 1}, {2, 2}), kPi);
  EXPECT_FLOAT_EQ(turnAngle({0, 0}, {1, 0}, {0, 0}), 0.0f);
  // Two directions either side of the wrap average to +-pi, not 0.
  EXPECT_FLOAT_EQ(std::fabs(meanAngle(kPi - 0.1f, -kPi + 0.1f)), kPi);
}

TEST(GeometryTest, SegmentsAndBoxes) {
  Point x{};
  struct Case {
    Point p1, p2, p3, p4;
    int32_t crosses;
  };
  const Case cases[] = {
      {{0, 0}, {2, 2}, {0, 2}, {2, 0}, 1},   // an X
      {{0, 0}, {1, 1}, {1, 1}, {2, 0}, 0},   // touching only at p2
      {{0, 0}, {2, 0}, {0, 1}, {2, 1}, 0},   // parallel
      {{1, -1}, {1, 1}, {0, 0}, {2, 0}, 1},  // vertical against horizontal
  };
  for (const Case& c : cases)
    EXPECT_EQ(segmentIntersection(c.p1, c.p2, c.p3, c.p4, nullptr), c.crosses) << c.p2.x << "," << c.p4.y;
  ASSERT_EQ(segmentIntersection(cases[0].p1, cases[0].p2, cases[0].p3, cases[0].p4, &x), 1);
  EXPECT_FLOAT_EQ(x.x, 1);
  EXPECT_FLOAT_EQ(x.y, 1);
  EXPECT_EQ(segmentsCross({0, 0}, {1, 1}, {1, 1}, {2, 0}), 1);  // closed intervals here
  EXPECT_EQ(isOnSegmentForward({1, 1}, {0, 0}, {2, 2}), 1);
  EXPECT_EQ(isOnSegmentForward({2, 2}, {0, 0}, {2, 2}), 0);
  EXPECT_EQ(orientation({0, 1}, {0, 0}, {1, 0}), 1);
  Box box{};
  const Point pts[2] = {{1, 2}, {3, -1}};
  pointsBox(pts + 1, pts, &box);
  EXPECT_EQ(box.minX + box.minY + box.maxX + box.maxY, 0.0f);
  pointsBox(pts, pts + 1, &box);
  EXPECT_EQ(box.minY, -1.0f);
  EXPECT_EQ(box.maxX, 3.0f);
  const Point square[4] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
  EXPECT_EQ(isEnclosed(square, 4, {1, 1}), 1);
  EXPECT_EQ(isEnclosed(square, 4, {3, 1}), 0);
}

TEST(GeometryTest, ListsAndUnguardedDivisions) {
  std::vector<Point> pts = {{0, 0}, {0, 0}, {0.5f, 0.5f}, {0.05f, 0.0f}};
  EXPECT_EQ(dedupePoints(0.0f, pts.data(), 4), 4u);
  EXPECT_EQ(dedupePoints(0.1f, pts.data(), 4), 2u);
  EXPECT_TRUE(std::isnan(centroid(nullptr, 0).x));
  EXPECT_EQ(flaggedRatio(nullptr, 0), 0.0f);
  std::vector<float> values = {3, -1, 2, 2, 8, 0, -5};
  sortFloats(values.data(), static_cast<uint32_t>(values.size()));
  EXPECT_EQ(values, (std::vector<float>{-5, -1, 0, 2, 2, 3, 8}));
  const Point line[4] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
  EXPECT_EQ(indexAtLength(line, 4, 3, 5), 3u);
  EXPECT_EQ(indexAtLength(line, 4, 3, 1.5f), 1u);
  EXPECT_EQ(indexAtLength(line, 4, 3, 2.5f), 3u);  // walked from the end: 0.5 does not reach point 2
  EXPECT_EQ(linearRamp(0.5f, 0.5f, 0.25f), 0.5f);
  EXPECT_EQ(linearRamp(0.0f, 0.5f, 0.25f), 0.0f);
}

}  // namespace
}  // namespace gesture::geometry
