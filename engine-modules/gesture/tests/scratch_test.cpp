// The SCRATCH analysis: zigzag runs, tangles of loops, and what is not a scratch.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "hull_axis.h"
#include "scratch.h"
#include "stroke_events.h"

namespace gesture::scratch {
namespace {

using geometry::Point;

std::vector<Point> segment(Point a, Point b, int n) {
  std::vector<Point> p;
  for (int k = 0; k < n; ++k) {
    const float t = static_cast<float>(k) / static_cast<float>(n - 1);
    p.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
  }
  return p;
}
void append(std::vector<Point>& to, const std::vector<Point>& more) {
  to.insert(to.end(), more.begin() + (to.empty() ? 0 : 1), more.end());
}
std::vector<Point> zigzag(int pieces, float width = 24, float height = 6) {
  std::vector<Point> p;
  for (int k = 0; k < pieces; ++k) {
    const float from = k % 2 ? width : 0, to = k % 2 ? 0 : width;
    const float ya = height * static_cast<float>(k) / static_cast<float>(pieces);
    const float yb = height * static_cast<float>(k + 1) / static_cast<float>(pieces);
    append(p, segment({from, ya}, {to, yb}, 8));
  }
  return p;
}
// A seven-pointed star traced over and over: many crossings, sharp turns all one way.
std::vector<Point> tangle(int passes) {
  std::vector<Point> p;
  for (int k = 0; k <= 7 * passes; ++k) {
    const float a = 6.2831855f * static_cast<float>((3 * k) % 7) / 7.0f + 0.01f * static_cast<float>(k);
    const Point v{20 * std::cos(a), 20 * std::sin(a)};
    if (p.empty()) p.push_back(v);
    else append(p, segment(p.back(), v, 10));
  }
  return p;
}

ScratchAnalysis analyse(const std::vector<Point>& p, bool scratchOption = true) {
  std::vector<int64_t> times(p.size());
  std::vector<double> cumulative(p.size(), 0.0);
  for (size_t k = 0; k < p.size(); ++k) {
    times[k] = static_cast<int64_t>(k) * 10000;
    if (k) cumulative[k] = cumulative[k - 1] + std::hypot(p[k].x - p[k - 1].x, p[k].y - p[k - 1].y);
  }
  events::StrokeEvents e;
  events::analyze(p.data(), times.data(), static_cast<uint32_t>(p.size()), e);
  const hull::ConvexHull h = hull::convexHull(p.data(), static_cast<uint32_t>(p.size()));
  ScratchAnalysis s;
  s.analyze(p.data(), cumulative.data(), static_cast<uint32_t>(p.size()), e, h.perimeter, scratchOption, true);
  return s;
}

TEST(ScratchTest, ZigzagsAndWhatIsNotOne) {
  const ScratchAnalysis six = analyse(zigzag(6));
  EXPECT_EQ(six.kind, 1);
  EXPECT_GT(six.score, 0.5f);
  EXPECT_EQ(six.runs.size(), 1u);
  ASSERT_EQ(six.hulls.size(), 1u);
  EXPECT_GT(six.hullsArea, 0.0f);

  EXPECT_EQ(analyse(zigzag(2)).kind, 0) << "two pieces are never a run";
  EXPECT_EQ(analyse(segment({0, 0}, {30, 0}, 30)).kind, 0) << "a plain line";
}

TEST(ScratchTest, ATangleOfLoopsIsAScratchWithoutHulls) {
  const ScratchAnalysis s = analyse(tangle(3));
  EXPECT_EQ(s.kind, 2);
  EXPECT_GT(s.score, 0.5f);
  EXPECT_TRUE(s.hulls.empty());
  EXPECT_TRUE(s.runs.empty());
}

}  // namespace
}  // namespace gesture::scratch
