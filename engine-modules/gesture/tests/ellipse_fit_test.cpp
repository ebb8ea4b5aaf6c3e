// The ELLIPSE score of drawn fixtures.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ellipse_fit.h"

namespace gesture::ellipse {
namespace {

using geometry::Point;

struct Drawn {
  std::vector<Point> points;
  float diag() const {
    float minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
    for (const Point& p : points) {
      minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    return std::hypot(maxX - minX, maxY - minY);
  }
  EllipseFit fit() const {
    EllipseFit f;
    f.analyze(points.data(), static_cast<uint32_t>(points.size()), diag());
    return f;
  }
};

Drawn arc(double degrees, double a, double b, int n = 72) {
  Drawn d;
  for (int k = 0; k <= n; ++k) {
    const double t = degrees * 3.14159265358979 / 180 * k / n;
    d.points.push_back({static_cast<float>(100 + a * std::cos(t)), static_cast<float>(100 + b * std::sin(t))});
  }
  return d;
}

TEST(EllipseFitTest, ACircleScoresNearOneAndShortArcsOrFlatLoopsNot) {
  const EllipseFit circle = arc(365, 50, 50).fit();
  ASSERT_TRUE(circle.valid);
  EXPECT_GT(circle.score, 0.9f);
  EXPECT_NEAR(circle.turns, 365.0 / 360, 0.02);
  EXPECT_TRUE(arc(365, 60, 30).fit().valid);
  // Stopped by their limits alone: lifting the limit lets the same stroke score.
  const Drawn shortArc = arc(300, 50, 50), flat = arc(365, 90, 10);
  EXPECT_FALSE(shortArc.fit().valid);
  EXPECT_FALSE(flat.fit().valid);  // axis ratio 9
  EllipseFit lenient;
  lenient.minSweep = 0;
  lenient.analyze(shortArc.points.data(), static_cast<uint32_t>(shortArc.points.size()), shortArc.diag());
  EXPECT_TRUE(lenient.valid);
  lenient = EllipseFit{};
  lenient.maxAxisRatio = 100;
  lenient.analyze(flat.points.data(), static_cast<uint32_t>(flat.points.size()), flat.diag());
  EXPECT_TRUE(lenient.valid);
  Drawn two;
  two.points = {{0, 0}, {1, 1}};
  EXPECT_FALSE(two.fit().valid);
}

TEST(EllipseFitTest, SizeFactor) {
  EXPECT_NEAR(sizeFactor(std::sqrt(2000.0f)), 0.7f, 1e-6);
  EXPECT_NEAR(sizeFactor(0), 0.4f, 1e-6);
  EXPECT_GT(sizeFactor(1e4f), 0.99f);
}

}  // namespace
}  // namespace gesture::ellipse
