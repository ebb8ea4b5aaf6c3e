// Direction geometries of drawn strokes through their polyline fits.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "direction_templates.h"
#include "qe/gesture.h"

namespace gesture::directions {
namespace {

using geometry::Point;

std::vector<float> scoresOf(const std::vector<Point>& p) {
  float cumulative = 0, minX = p[0].x, maxX = minX, minY = p[0].y, maxY = minY;
  for (size_t k = 1; k < p.size(); ++k) cumulative += std::hypot(p[k].x - p[k - 1].x, p[k].y - p[k - 1].y);
  for (const Point& q : p) {
    minX = std::min(minX, q.x), maxX = std::max(maxX, q.x), minY = std::min(minY, q.y), maxY = std::max(maxY, q.y);
  }
  polyline::Fits fits;
  fits.analyze(p.data(), static_cast<uint32_t>(p.size()), static_cast<uint32_t>(p.size()), cumulative, 1.0f,
               std::max(0.2f, std::hypot(maxX - minX, maxY - minY)));
  std::vector<float> scores(QE_GESTURE_GEOMETRY_COUNT, 0);
  scoreFits(fits, scores.data());
  return scores;
}

std::vector<Point> line(float x0, float y0, float x1, float y1, int n = 30) {
  std::vector<Point> p;
  for (int k = 0; k <= n; ++k) p.push_back({x0 + (x1 - x0) * k / n, y0 + (y1 - y0) * k / n});
  return p;
}

TEST(DirectionTemplatesTest, StraightStrokes) {
  EXPECT_EQ(scoresOf(line(100, 50, 0, 50))[QE_GESTURE_GEOMETRY_LEFT], 1.0f);
  EXPECT_EQ(scoresOf(line(100, 50, 0, 50))[QE_GESTURE_GEOMETRY_RIGHT], 0.0f);
  const float off = 20 * 3.14159265f / 180;
  EXPECT_EQ(scoresOf(line(100, 50, 100 - 100 * std::cos(off), 50 + 100 * std::sin(off)))[QE_GESTURE_GEOMETRY_LEFT],
            0.0f);  // LEFT is strict
  EXPECT_GT(scoresOf(line(50, 0, 50, 100))[QE_GESTURE_GEOMETRY_DOWN], 0.9f);
}

TEST(DirectionTemplatesTest, DownIsScoredOnlyFromOneSegmentAndCrossNeedsItsMiddle) {
  const Point down[3] = {{0, 0}, {1, 50}, {0, 100}};
  EXPECT_TRUE(matchGeometry(down, 2, QE_GESTURE_GEOMETRY_DOWN));
  EXPECT_FALSE(matchGeometry(down, 3, QE_GESTURE_GEOMETRY_DOWN));
  // One-stroke crosses: diagonals meeting in their middles, or near the ends.
  const Point cross[4] = {{100, 0}, {0, 100}, {0, 0}, {100, 100}};
  EXPECT_TRUE(matchGeometry(cross, 4, QE_GESTURE_GEOMETRY_CROSS));
  const Point offCentre[4] = {{100, 0}, {0, 100}, {0, 85}, {100, 185}};
  EXPECT_FALSE(matchGeometry(offCentre, 4, QE_GESTURE_GEOMETRY_CROSS));
  // V to the right: the first two pieces within a length ratio of 0.5.
  const Point v[3] = {{0, 0}, {30, 60}, {60, 0}};
  EXPECT_TRUE(matchGeometry(v, 3, QE_GESTURE_GEOMETRY_V_TO_RIGHT));
  const Point lopsided[3] = {{0, 0}, {30, 60}, {40, 40}};
  EXPECT_FALSE(matchGeometry(lopsided, 3, QE_GESTURE_GEOMETRY_V_TO_RIGHT));
}

}  // namespace
}  // namespace gesture::directions
