// Mark shapes drawn in millimetres: arrow heads, length ticks, right angles and angle marks.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "marks.h"

namespace {

using gesture::geometry::Point;
using Points = std::vector<Point>;

// Straight pieces through the given vertices, sampled every 0.25 mm.
Points polyline(const Points& vertices) {
  Points p{vertices[0]};
  for (size_t k = 1; k < vertices.size(); ++k) {
    const Point a = vertices[k - 1], b = vertices[k];
    const int steps = std::max(1, static_cast<int>(std::hypot(b.x - a.x, b.y - a.y) / 0.25f));
    for (int s = 1; s <= steps; ++s) p.push_back({a.x + (b.x - a.x) * s / steps, a.y + (b.y - a.y) * s / steps});
  }
  return p;
}

// Two arms of `arm` mm meeting at (20, 20) with `opening` degrees between them, symmetric about the x axis.
Points vee(float openingDegrees, float arm = 8, float otherArm = -1) {
  const double half = openingDegrees * M_PI / 360;
  const float second = otherArm < 0 ? arm : otherArm;
  const Point tip{20, 20};
  return polyline({{static_cast<float>(tip.x + arm * std::cos(half)), static_cast<float>(tip.y - arm * std::sin(half))},
                   tip,
                   {static_cast<float>(tip.x + second * std::cos(half)),
                    static_cast<float>(tip.y + second * std::sin(half))}});
}

float arrow(const Points& p) { return gesture::marks::arrowScore(p.data(), static_cast<uint32_t>(p.size()), nullptr); }
float tick(const Points& p) { return gesture::marks::tickScore(p.data(), static_cast<uint32_t>(p.size()), nullptr); }
float perp(const Points& p) { return gesture::marks::rightAngleScore(p.data(), static_cast<uint32_t>(p.size())); }
float angle(const Points& p) { return gesture::marks::angleScore(p.data(), static_cast<uint32_t>(p.size())); }

TEST(MarksTest, ArrowHeadsPeakAtARightAngle) {
  EXPECT_NEAR(arrow(vee(90)), 1.0f, 1e-3f);
  EXPECT_NEAR(arrow(vee(45)), 0.5f, 1e-3f);
  EXPECT_NEAR(arrow(vee(135)), 0.5f, 1e-3f);
  // The arms leave the tip at -45 and +45 degrees (y down); the direction is the mean of their negations.
  float direction = 1;
  const Points head = vee(90);
  gesture::marks::arrowScore(head.data(), static_cast<uint32_t>(head.size()), &direction);
  EXPECT_NEAR(direction, 0.0f, 1e-3f);
  // A long stroke whose second half crosses its first.
  const Points crossing = polyline({{0, 0}, {30, 30}, {30, 0}, {0, 30}});
  EXPECT_EQ(arrow(crossing), 0.0f);
}

TEST(MarksTest, TicksOutsideTheirSizeRangeScoreNothing) {
  struct Case {
    const char* name;
    Points points;
    float min, max;
  };
  const Case cases[] = {
      {"straight 8 mm", polyline({{0, 0}, {8, 2}}), 0.99f, 1},
      {"under 2.69 mm both ways", polyline({{0, 0}, {2.5f, 2.5f}}), 0, 0},
      {"wider than 17.13 mm", polyline({{0, 0}, {17.5f, 3}}), 0, 0},
      {"higher than 17.13 mm", polyline({{0, 0}, {3, 17.5f}}), 0, 0},
      {"a bent tick scores its corner over pi, squared", vee(90), 0.24f, 0.26f},
  };
  for (const Case& c : cases) {
    const float s = tick(c.points);
    EXPECT_GE(s, c.min) << c.name;
    EXPECT_LE(s, c.max) << c.name;
  }
}

TEST(MarksTest, RightAnglesWithArmsOfRatioPointFourOrMoreScoreOne) {
  EXPECT_NEAR(perp(vee(90, 8, 4)), 1.0f, 1e-6f);   // ratio 0.5
  EXPECT_NEAR(perp(vee(90, 10, 4)), 1.0f, 1e-6f);  // ratio 0.4: the corner term is clamped after squaring
  EXPECT_LT(perp(vee(90, 10, 2)), 0.6f);           // ratio 0.2 halves the corner term
  EXPECT_LT(perp(vee(150, 8, 8)), perp(vee(90, 8, 8)) + 1e-6f);
}

TEST(MarksTest, AngleMarksMustBend) {
  EXPECT_EQ(angle(polyline({{0, 0}, {10, 5}})), 0.0f) << "straight: its diagonal is its length";
  EXPECT_NEAR(angle(vee(135)), 1.0f, 1e-3f);
  EXPECT_NEAR(angle(vee(90)), 4.0f / 9.0f, 1e-3f);
  // Long marks lose score as 0.5 / v.
  EXPECT_NEAR(angle(vee(135, 20)), 0.5f / (40.0f / 2 / 12.3125f), 1e-3f);
}

}  // namespace
