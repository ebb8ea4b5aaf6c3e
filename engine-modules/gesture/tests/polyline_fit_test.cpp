// Polyline fits of drawn strokes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "polyline_fit.h"

namespace gesture::polyline {
namespace {

using geometry::Point;

Fits fitsOf(const std::vector<Point>& p, uint32_t samples) {
  float cumulative = 0;
  for (size_t k = 1; k < p.size(); ++k) cumulative += std::hypot(p[k].x - p[k - 1].x, p[k].y - p[k - 1].y);
  float minX = p.empty() ? 0 : p[0].x, maxX = minX, minY = p.empty() ? 0 : p[0].y, maxY = minY;
  for (const Point& q : p) {
    minX = std::min(minX, q.x), maxX = std::max(maxX, q.x), minY = std::min(minY, q.y), maxY = std::max(maxY, q.y);
  }
  Fits f;
  f.analyze(p.data(), static_cast<uint32_t>(p.size()), samples, cumulative, 1.0f,
            std::max(0.2f, std::hypot(maxX - minX, maxY - minY)));
  return f;
}

TEST(PolylineFitTest, WhichFitsExist) {
  const std::vector<Point> three = {{0, 0}, {10, 0}, {10, 10}};
  Fits f = fitsOf(three, 3);
  EXPECT_GE(f.fits[1].cost, 0.0f);
  EXPECT_EQ(f.fits[1].points.size(), 2u);
  EXPECT_GE(f.fits[2].cost, 0.0f);
  EXPECT_EQ(f.fits[2].points.size(), 3u);
  for (int k = 3; k <= 5; ++k) EXPECT_EQ(f.fits[k].cost, -1.0f) << k;
  EXPECT_EQ(f.fits[9].cost, -1.0f);
  EXPECT_EQ(f.fits[8].points.size(), 3u);

  f = fitsOf(three, 2);  // points and samples differ
  for (const Fit& fit : f.fits) EXPECT_EQ(fit.cost, -1.0f);

  f = fitsOf({{4, 4}}, 1);
  EXPECT_EQ(f.fits[0].points.size(), 1u);
  EXPECT_EQ(f.fits[0].cost, 0.0f);
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(f.fits[k].cost, -1.0f) << k;
}

TEST(PolylineFitTest, SimplificationKeepsTheEndsAndTheCorner) {
  std::vector<Point> l;
  for (int k = 0; k <= 20; ++k) l.push_back({static_cast<float>(k), 0});
  for (int k = 1; k <= 20; ++k) l.push_back({20, static_cast<float>(k)});
  std::vector<Point> out;
  std::vector<int32_t> indices;
  ASSERT_TRUE(simplify(l.data(), static_cast<uint32_t>(l.size()), out, indices, 1.0f, 2.0f, -1));
  ASSERT_EQ(indices, (std::vector<int32_t>{0, 20, 40}));
  ASSERT_TRUE(simplify(l.data(), static_cast<uint32_t>(l.size()), out, indices, 1.0f, 0, 2));
  EXPECT_EQ(indices, (std::vector<int32_t>{0, 40}));
  EXPECT_FALSE(simplify(l.data(), 1, out, indices, 1.0f, 0, 2));
  EXPECT_FALSE(simplify(l.data(), 5, out, indices, 0.0f, 2.0f, -1));
  // A straight fit of the corner is dearer than the fit through it.
  const Fits f = fitsOf(l, static_cast<uint32_t>(l.size()));
  EXPECT_LT(f.fits[2].cost, f.fits[1].cost);
  EXPECT_EQ(f.fits[8].points.size(), 3u);
}

TEST(PolylineFitTest, FitCostRefusesWhatItCannotMeasure) {
  const Point p[3] = {{0, 0}, {1, 0}, {2, 0}};
  const Point v[2] = {{0, 0}, {2, 0}};
  const int32_t idx[2] = {0, 2};
  EXPECT_NEAR(fitCost(p, 3, v, 2, 1, 2, idx, 2), 0.0f, 1e-6);
  EXPECT_EQ(fitCost(p, 3, v, 0, 1, 2, idx, 2), -1.0f);
  EXPECT_EQ(fitCost(p, 3, v, 2, 1, 2, idx, 1), -1.0f);
  EXPECT_EQ(fitCost(p, 1, v, 2, 1, 2, idx, 2), -1.0f);
}

}  // namespace
}  // namespace gesture::polyline
