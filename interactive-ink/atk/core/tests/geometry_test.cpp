#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "atk/core/geom.h"
#include "atk/core/geometry.h"
#include "ink_tables.h"

namespace {

using namespace atk::core;
namespace geom = atk::geom;

void expectPoint(const Point& p, float x, float y) {
  EXPECT_NEAR(p.x, x, 1e-5f);
  EXPECT_NEAR(p.y, y, 1e-5f);
}

TEST(GeometryValues, PointEqualityUsesEpsilon) {
  const std::tuple<Point, Point, bool> cases[] = {
      {{0, 0}, {0.0019f, 0.0019f}, true},
      {{0, 0}, {0.002f, 0.002f}, false},
      {{0, 0}, {0.0019f, 0.002f}, false},
      {Point::Undefined, Point::Undefined, false},
  };
  for (const auto& [a, b, equal] : cases) EXPECT_EQ(a == b, equal) << a << " " << b;
  EXPECT_FALSE(Rectangle::Undefined == Rectangle::Undefined);
  EXPECT_TRUE(Rectangle::Undefined.isUndefined());
  EXPECT_TRUE(Line::Undefined.p1.isUndefined() && Line::Undefined.p2.isUndefined());
}

TEST(GeometryValues, RectangleUnionAndIntersection) {
  const Rectangle box{0, 0, 10, 10};
  EXPECT_TRUE(box.intersected({10, 0, 5, 5}).strictlyEquals({10, 0, 0, 5}));
  EXPECT_TRUE(box.intersected({10.5f, 0, 5, 5}).isUndefined());
  Rectangle grown = box;
  grown.add(Rectangle::Undefined);
  EXPECT_TRUE(grown.strictlyEquals(box));
  EXPECT_TRUE(Rectangle::Undefined.united({0, 0, 1, 1}).isUndefined());
  EXPECT_TRUE(box.united({20, -5, 1, 1}).strictlyEquals({0, -5, 21, 15}));
  EXPECT_TRUE(std::isnan(Rectangle{0, 0, 1, 0}.aspectRatio()));
}

TEST(GeometryValues, ExtentsAndPoints) {
  const Extent open{0, 0, 3.4028235e38f, 1};
  EXPECT_TRUE(Rectangle::fromExtentEx(open).isUndefined());
  EXPECT_FALSE(std::isnan(Rectangle::fromExtent(open).x));
  EXPECT_TRUE(Rectangle::fromExtentEx({1, 2, 4, 6}).strictlyEquals({1, 2, 3, 4}));
  EXPECT_TRUE(Rectangle::fromPoints({}).isUndefined());
  EXPECT_TRUE(Rectangle::fromPoints({{2, 3}}).strictlyEquals({2, 3, 0, 0}));
}

TEST(GeometryValues, ForceInside) {
  const Rectangle box{0, 0, 10, 10};
  const std::pair<Rectangle, Rectangle> cases[] = {
      {{8, 0, 4, 2}, {6, 0, 4, 2}},
      {{-5, 0, 20, 2}, {0, 0, 10, 2}},
      {{2, 2, 3, 3}, {2, 2, 3, 3}},
  };
  for (const auto& [given, expected] : cases) EXPECT_TRUE(box.forceInside(given).strictlyEquals(expected)) << given;
  expectPoint(box.forceInside(Point{-3, 12}), 0, 10);
  expectPoint(box.forceInsideHomothetically({20, 5}, {5, 5}), 10, 5);
  expectPoint(box.forceInsideHomothetically({4, 4}, {5, 5}), 4, 4);
}

TEST(GeometryValues, Printing) {
  std::ostringstream text;
  text << Point{1.5f, 2} << " " << Rectangle{0, 1, 2, 3} << " " << Line{{0, 0}, {1, 2}};
  EXPECT_EQ(text.str(), "Point[1.5, 2] Rect[0, 1, 2x3] Line[0, 0 -> 1, 2]");

  std::ostringstream numbers;
  numbers << FloatWithPrecision<double>{0.004, 2} << " " << FloatWithPrecision<double>{0.006, 2} << " " << 1.5;
  EXPECT_EQ(numbers.str(), "0 0.01 1.500000");  // the stream stays fixed, its precision put back
}

TEST(GeometryAlgorithms, SegmentIntersections) {
  expectPoint(geom::intersectionOfTwoSegments({0, 0}, {10, 0}, {5, -5}, {5, 5}, false), 5, 0);
  expectPoint(geom::intersectionOfTwoSegments({0, 0}, {10, 0}, {10, 0}, {10, 5}, false), 10, 0);
  EXPECT_TRUE(geom::intersectionOfTwoSemiOpenSegments({0, 0}, {10, 0}, {10, 0}, {10, 5}, false).isUndefined());
  EXPECT_TRUE(geom::intersectionOfTwoSegments({0, 0}, {10, 0}, {5, 0}, {15, 0}, false).isUndefined());
  expectPoint(geom::intersectionOfTwoSegments({0, 0}, {10, 0}, {5, 0}, {15, 0}, true), 5, 0);

  const std::tuple<Point, Point, Point, bool> onSegment[] = {
      {{5, 0}, {10, 0}, {0, 0}, false},
      {{5, 0}, {0, 0}, {10, 0}, true},
      {{10, 0}, {0, 0}, {10, 0}, false},
  };
  for (const auto& [p, a, b, on] : onSegment) EXPECT_EQ(geom::intersectionOfPointAndSegment(p, a, b), on) << p << a;

  const std::vector<Point> crossings = geom::intersectionOfRectAndSegment({0, 0, 10, 10}, {-5, 5}, {15, 5});
  ASSERT_EQ(crossings.size(), 2u);
  expectPoint(crossings[0], 10, 5);
  expectPoint(crossings[1], 0, 5);
  EXPECT_TRUE((Line{{-5, 5}, {15, 5}}).intersects(Rectangle{0, 0, 10, 10}));
}

TEST(GeometryAlgorithms, ProjectionsAndEllipses) {
  expectPoint(geom::orthogonalProjection({0, 0}, {10, 0}, {15, 3}, true), 10, 0);
  expectPoint(geom::orthogonalProjection({0, 0}, {10, 0}, {15, 3}, false), 15, 0);
  expectPoint(geom::orthogonalProjection({1, 1}, {1, 1}, {15, 3}, false), 1, 1);
  EXPECT_NEAR(geom::distancePointToSegment({0, 0}, {10, 0}, {5, 4}), 4.0f, 1e-6f);

  expectPoint(geom::ellipsePoint({1, 1}, PeriodicAngle<2>(0.0), 2, 1, PeriodicAngle<2>(M_PI / 2)), 1, 2);
  expectPoint(geom::ellipsePoint({1, 1}, PeriodicAngle<2>(0.0), 2, 1, PeriodicAngle<2>(0.0)), 3, 1);
  float a = 0, b = 0;
  geom::ellipseParams({-3, 0}, {3, 0}, 10, nullptr, nullptr, &a, &b);
  EXPECT_FLOAT_EQ(a, 5);
  EXPECT_FLOAT_EQ(b, 4);
  const auto [f1, f2] = geom::focalPoints({0, 0}, PeriodicAngle<2>(0.0), 5, 4);
  expectPoint(f1, -3, 0);
  expectPoint(f2, 3, 0);
}

class Solve : public ::testing::Test {
 protected:
  std::shared_ptr<velinor::engine::Context> context = ink_tables::context();
};

TEST_F(Solve, CarriesPointsAndBoxes) {
  const Transform similarity = geom::solve({0, 0}, {1, 1}, {1, 0}, {1, 3});
  expectPoint(similarity.map(1, 0), 1, 3);
  expectPoint(similarity.map(0, 1), -1, 1);

  const Transform affine = geom::solve({0, 0}, {1, 1}, {1, 0}, {3, 1}, {0, 1}, {1, 4});
  expectPoint(affine.map(1, 1), 3, 4);

  for (const auto& [from, to] : {std::pair<std::vector<Point>, std::vector<Point>>{
                                     {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, {{5, 5}, {6, 5}, {5, 6}, {6, 6}}},
                                 {{{0, 0}}, {{1, 1}, {2, 2}}}})
    EXPECT_TRUE(geom::solve(from, to).isIdentity());
  expectPoint(geom::solve(std::vector<Point>{{1, 1}}, std::vector<Point>{{4, 5}}).map(0, 0), 3, 4);
  const Transform boxes = geom::solve(Rectangle{0, 0, 2, 2}, Rectangle{10, 10, 4, 8});
  expectPoint(boxes.map(2, 2), 14, 18);
}

}  // namespace
