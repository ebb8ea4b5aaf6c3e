// The tap test and the lasso closure on drawn fixtures.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "shape_scores.h"

namespace gesture::shapes {
namespace {

constexpr double kIdentity[6] = {1, 0, 0, 0, 1, 0};

TEST(ShapeScoresTest, TapTest) {
  const geometry::Box small{0, 0, 3, 4};
  struct Case {
    uint32_t n;
    int64_t duration;
    int32_t maxDuration;
    float maxSize;
    float score;
  };
  const Case cases[] = {
      {1, 0, 0, 0, 1},               // one point whatever the settings
      {20, 200000, 300, 10, 1},      // short and small
      {20, 400000, 300, 10, 0},      // longer than tapMaxDuration
      {20, 200000, 300, 0, 0},       // tapMaxSize 0: never
      {20, 200000, 0, 10, 0},        // tapMaxDuration 0: never
      {20, 200000, 300, 4.9f, 0},    // the box's diagonal is 5
      {0, 0, 300, 10, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pointTest(c.n, c.duration, small, kIdentity, c.maxDuration, c.maxSize).score(), c.score)
        << c.n << " " << c.duration << " " << c.maxDuration << " " << c.maxSize;
  // Sizes are measured in millimetres through the transform.
  const double halve[6] = {0.5, 0, 0, 0, 0.5, 0};
  EXPECT_EQ(pointTest(20, 0, {0, 0, 6, 8}, halve, 300, 5).sizeOk, 1.0f);
}

struct Path {
  std::vector<geometry::Point> points;
  std::vector<double> cumulative;
  void add(float x, float y) {
    cumulative.push_back(points.empty() ? 0.0
                                        : cumulative.back() + std::hypot(x - points.back().x, y - points.back().y));
    points.push_back({x, y});
  }
  float freeForm() const { return freeFormScore(points.data(), cumulative.data(), static_cast<uint32_t>(points.size())); }
};

TEST(ShapeScoresTest, ALassoClosesAndASpiralOfReversalsDoesNot) {
  Path circle;
  for (int k = 0; k <= 64; ++k) {
    const double t = 6.283185307 * k / 64 * 1.05;  // closes a little past its start
    circle.add(static_cast<float>(50 * std::cos(t)), static_cast<float>(50 * std::sin(t)));
  }
  EXPECT_GT(circle.freeForm(), 0.9f);

  Path open;
  for (int k = 0; k <= 32; ++k) {
    const double t = 3.14159265 * k / 32;
    open.add(static_cast<float>(50 * std::cos(t)), static_cast<float>(50 * std::sin(t)));
  }
  EXPECT_EQ(open.freeForm(), 0.0f);

  // Six turns of a spiral: round enough to close over three turns, yet every start and end candidate
  // lie at least eleven reversals apart.
  Path spiral;
  for (int k = 0; k <= 6 * 64; ++k) {
    const double t = 6.283185307 * k / 64, radius = 50 + 6.0 * k / (6 * 64);
    spiral.add(static_cast<float>(radius * std::cos(t)), static_cast<float>(radius * std::sin(t)));
  }
  EXPECT_EQ(spiral.freeForm(), 0.0f);

  EXPECT_EQ(Path{}.freeForm(), 0.0f);
}

}  // namespace
}  // namespace gesture::shapes
