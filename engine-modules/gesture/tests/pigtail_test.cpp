// Pigtail and bottom-arc scores of drawn strokes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "pigtail.h"

namespace {

using gesture::geometry::Box;
using gesture::geometry::Point;

gesture::pigtail::Scores score(const std::vector<Point>& points) {
  Box box;
  gesture::geometry::pointsBox(points.data(), points.data() + points.size() - 1, &box);  // last inclusive
  return gesture::pigtail::analyze(points.data(), static_cast<uint32_t>(points.size()), box);
}

// A line to (10, 0), a loop of radius 3 above it, on to (20, 0); mirrored in x when `leftward`.
std::vector<Point> pigtail(bool leftward) {
  std::vector<Point> p;
  for (int k = 0; k < 10; ++k) p.push_back({static_cast<float>(k), 0});
  for (int k = 0; k < 36; ++k) {
    const double phi = 2 * M_PI * k / 36;
    p.push_back({static_cast<float>(10 + 3 * std::sin(phi)), static_cast<float>(-3 + 3 * std::cos(phi))});
  }
  for (int k = 0; k <= 10; ++k) p.push_back({static_cast<float>(10 + k), 0});
  if (leftward)
    for (Point& q : p) q.x = -q.x;
  return p;
}

// From (0, 0) to (20, 0), bulging `depth` downwards (y grows down); `waves` 2 makes an S.
std::vector<Point> arc(float depth, int waves = 1) {
  std::vector<Point> p;
  for (int k = 0; k <= 40; ++k) {
    const double x = k * 0.5;
    p.push_back({static_cast<float>(x), static_cast<float>(depth * std::sin(waves * M_PI * x / 20))});
  }
  return p;
}

TEST(PigtailTest, ALoopEndingRightOfItsStartIsAPigtailAndOneEndingLeftIsNot) {
  EXPECT_GT(score(pigtail(false)).pigtail, 0.9f);
  EXPECT_EQ(score(pigtail(true)).pigtail, 0.0f);
  // Ending below the start.
  std::vector<Point> lower = pigtail(false);
  lower.push_back({21, 1});
  EXPECT_EQ(score(lower).pigtail, 0.0f);
  EXPECT_EQ(score({{0, 0}, {1, 0}}).pigtail, 0.0f);
}

TEST(PigtailTest, BottomArcsAreShallowAndOneSided) {
  std::vector<Point> straight;
  for (int k = 0; k <= 20; ++k) straight.push_back({static_cast<float>(k), 0});
  struct Case {
    const char* name;
    std::vector<Point> points;
    float min, max;
  };
  const Case cases[] = {
      {"straight", straight, 0, 0},
      {"shallow arc", arc(3), 0.9f, 1},
      {"drawn right to left", [] { auto p = arc(3); std::reverse(p.begin(), p.end()); return p; }(), 0.9f, 1},
      {"arc bulging up", arc(-3), 0, 0},
      {"S curve: both sides", arc(3, 2), 0, 0.1f},
  };
  for (const Case& c : cases) {
    const float s = score(c.points).arc;
    EXPECT_GE(s, c.min) << c.name;
    EXPECT_LE(s, c.max) << c.name;
  }
  EXPECT_LT(score(arc(9)).arc, score(arc(3)).arc) << "an arc as deep as half its chord";
}

}  // namespace
