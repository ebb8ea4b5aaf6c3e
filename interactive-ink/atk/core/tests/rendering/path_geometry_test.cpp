#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "atk/core/path.h"

namespace {

using atk::core::Line;
using atk::core::Path;
using atk::core::Point;
using atk::core::PointerInfo;
using atk::core::Rectangle;

Path polyline(std::initializer_list<Point> points) {
  Path path;
  for (const Point& p : points) path.lineTo(p);
  return path;
}

std::vector<Point> pointsOf(const Path& path) {
  std::vector<Point> points;
  for (size_t i = 0; i < path.size(); ++i) points.push_back(path.pointAt(i));
  return points;
}

TEST(PathBuilders, EndToSkipsARepeatedSampleAndMarksTheEnd) {
  Path path;
  path.startAt(1.0f, 1.0f);
  EXPECT_FALSE(path.strokeFinished());
  path.endTo(1.0f + 1e-8f, 1.0f);
  EXPECT_TRUE(path.strokeFinished());
  EXPECT_EQ(path.size(), 1u);
  path.endTo(1.0f + 1e-6f, 1.0f);
  EXPECT_EQ(path.size(), 2u);
  path.startAt(Point{5, 5});
  EXPECT_FALSE(path.strokeFinished());
  EXPECT_EQ(path.size(), 1u);
  EXPECT_EQ(path.samples()[0].pressure, 0.0f);

  Path empty;  // an empty path simply takes the sample
  empty.endTo(2.0f, 3.0f);
  EXPECT_EQ(empty.size(), 1u);
}

TEST(PathBuilders, BuiltSamplesCarryTheirPressure) {
  Path path;
  path.startAt(0.0f, 0.0f);
  path.lineTo(Point{1, 0});
  path.lineTo(2.0f, 0.0f);
  EXPECT_EQ(path.samples()[0].pressure, 1.0f);
  EXPECT_EQ(path.samples()[1].pressure, 0.0f);
  EXPECT_EQ(path.samples()[2].pressure, 1.0f);
  EXPECT_EQ(path.samples()[2].pointerId, -1);
  EXPECT_EQ(path.samples()[2].timestamp, 0);
}

TEST(PathBuilders, CopiesShareUntilModifiedButChopShortensBoth) {
  Path source;
  source.startAt(0.0f, 0.0f);
  source.endTo(1.0f, 0.0f);
  Path copy = source;
  EXPECT_FALSE(copy.strokeFinished());
  EXPECT_TRUE(source.strokeFinished());
  EXPECT_EQ(copy.data(), source.data());

  copy.lineTo(2.0f, 0.0f);
  EXPECT_EQ(source.size(), 2u);
  EXPECT_EQ(copy.size(), 3u);

  Path sharer = source;
  sharer.chop();
  EXPECT_EQ(source.size(), 1u);

  Path cleared = copy;
  cleared.clear();
  EXPECT_EQ(copy.size(), 3u);
  EXPECT_TRUE(cleared.empty());
}

TEST(PathBuilders, CloseRepeatsTheFirstSampleOnce) {
  const Path box = Path::fromRectangle({0, 0, 2, 1});
  EXPECT_EQ(box.size(), 5u);
  EXPECT_TRUE(box.closed());
  Path nearlyClosed = polyline({{0, 0}, {1, 0}, {0.001f, 0}});
  nearlyClosed.close();
  EXPECT_EQ(nearlyClosed.size(), 3u);
  Path empty;
  empty.close();
  EXPECT_TRUE(empty.empty());
  EXPECT_FALSE(empty.closed());

  const Path fromExtent = Path::fromExtent({0, 0, 4, 2});
  EXPECT_EQ(pointsOf(fromExtent), (std::vector<Point>{{0, 2}, {4, 2}, {4, 0}, {0, 0}, {0, 2}}));
  EXPECT_EQ(fromExtent.samples()[0].pressure, 1.0f);
  EXPECT_EQ(pointsOf(Path::fromLine(Line{{1, 2}, {3, 4}})), (std::vector<Point>{{1, 2}, {3, 4}}));
  const Path joined = Path::concat({polyline({{0, 0}, {1, 0}}), polyline({{1, 0}, {2, 0}})});
  EXPECT_EQ(joined.size(), 4u);
}

TEST(PathMeasures, LengthAreaBoundsAndDistances) {
  const Path square = Path::fromRectangle({0, 0, 1, 1});
  EXPECT_FLOAT_EQ(square.length(), 4.0f);
  EXPECT_FLOAT_EQ(square.area(), 1.0f);
  EXPECT_FLOAT_EQ(polyline({{0, 0}, {3, 4}}).closingLength(), 5.0f);
  EXPECT_FLOAT_EQ(polyline({{0, 0}, {2, 0}, {2, 2}}).area(), 2.0f);
  EXPECT_TRUE(polyline({{1, 1}}).boundingRect().strictlyEquals({1, 1, 0, 0}));
  EXPECT_FLOAT_EQ(polyline({{0, 0}, {10, 0}}).distanceTo({5, 3}), 3.0f);
  EXPECT_FLOAT_EQ(polyline({{0, 0}}).distanceTo({3, 4}), 5.0f);

  const Path empty;
  EXPECT_FLOAT_EQ(empty.distanceTo({0, 0}), 1.8446743e19f);
  EXPECT_TRUE(empty.closestPoint({0, 0}).isUndefined());
  EXPECT_EQ(empty.area(), 0.0f);
  EXPECT_EQ(empty.length(), 0.0f);

  const Path line = polyline({{0, 0}, {1, 0}, {1, 0}, {2, 0}});
  EXPECT_EQ(line.closestPoint({1.2f, 5}), (Point{1, 0}));
  EXPECT_TRUE(line.hasPointsInside({2, -1, 1, 1}));  // bounds inclusive
  EXPECT_FALSE(line.hasPointsInside({2.1f, -1, 1, 1}));
}

TEST(PathMeasures, SurroundsNeedsCrossingsOnEverySide) {
  const Path square = polyline({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  const struct {
    Point p;
    bool inside;
  } cases[] = {{{0.5f, 0.5f}, true}, {{0, 0.5f}, false}, {{1, 0.5f}, false}, {{0.5f, 0}, false}, {{2, 2}, false}};
  for (const auto& c : cases) EXPECT_EQ(square.surrounds(c.p), c.inside) << c.p;
  EXPECT_FALSE(Path().surrounds({0, 0}));
}

TEST(PathDerived, ConvexHull) {
  const Path withCentre = polyline({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 0.5f}});
  EXPECT_EQ(pointsOf(withCentre.convexHull()), (std::vector<Point>{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}));
  EXPECT_EQ(pointsOf(polyline({{3, 4}}).convexHull()), (std::vector<Point>{{3, 4}}));
  EXPECT_TRUE(Path().convexHull().empty());
  // Collinear candidates: the farther one wins whatever the order.
  EXPECT_EQ(pointsOf(polyline({{0, 0}, {1, 0}, {2, 0}, {1, 1}}).convexHull()),
            (std::vector<Point>{{0, 0}, {2, 0}, {1, 1}, {0, 0}}));
  EXPECT_EQ(pointsOf(polyline({{0, 0}, {2, 0}, {1, 0}, {1, 1}}).convexHull()),
            (std::vector<Point>{{0, 0}, {2, 0}, {1, 1}, {0, 0}}));

  const Path spaced = polyline({{0, 0}, {2, 0}, {2, 2}, {0, 2}}).convexHullSpaced(1);
  ASSERT_FALSE(spaced.empty());
  const float d = std::sqrt(0.5f);
  EXPECT_NEAR(spaced.pointAt(0).x, -d, 1e-5);
  EXPECT_NEAR(spaced.pointAt(0).y, -d, 1e-5);
  EXPECT_TRUE(spaced.closed());
}

TEST(PathDerived, Resampling) {
  EXPECT_EQ(pointsOf(polyline({{0, 0}, {0.5f, 0}, {1, 0}, {1.2f, 0}}).ensureMaximumSampling(1)),
            (std::vector<Point>{{0, 0}, {1, 0}, {1.2f, 0}}));

  const Path constant = polyline({{0, 0}, {2.5f, 0}}).constantSampling(1);
  ASSERT_EQ(constant.size(), 4u);
  EXPECT_NEAR(constant.pointAt(1).x, 2.5f / 3, 1e-5);
  EXPECT_NEAR(constant.samples()[3].x, 2.4999998f, 2e-6);

  EXPECT_EQ(pointsOf(polyline({{0, 0}, {1.5f, 0}}).ensureMinimumSampling(1)),
            (std::vector<Point>{{0, 0}, {1.5f, 0}}));
  EXPECT_EQ(pointsOf(polyline({{0, 0}, {3, 0}}).ensureMinimumSampling(1)),
            (std::vector<Point>{{0, 0}, {0.75f, 0}, {1.5f, 0}, {2.25f, 0}, {3, 0}}));

  // Steps and gaps that are not positive give a copy instead of an endless walk.
  const Path line = polyline({{0, 0}, {3, 0}});
  for (float bad : {0.0f, -1.0f, NAN}) {
    EXPECT_EQ(line.constantSampling(bad).data(), line.data()) << bad;
    EXPECT_EQ(line.ensureMinimumSampling(bad).data(), line.data()) << bad;
  }
  EXPECT_EQ(line.resample(static_cast<Path::ResamplingMode>(7), 1).data(), line.data());
  EXPECT_EQ(line.resample(Path::MINIMUM_SAMPLING, 1).size(), 5u);
}

TEST(PathDerived, ClipPointsInsideGivesRunsWithTheirExit) {
  const auto runs = polyline({{-1, 0}, {1, 0}, {2, 0}, {5, 0}, {1, 1}}).clipPointsInside({0, -1, 3, 3});
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(pointsOf(runs[0]), (std::vector<Point>{{1, 0}, {2, 0}, {5, 0}}));
  EXPECT_EQ(pointsOf(runs[1]), (std::vector<Point>{{1, 1}}));
  EXPECT_TRUE(polyline({{NAN, 0}}).clipPointsInside({0, -1, 3, 3}).empty());
}

TEST(PathDerived, CentroidOfNothingIsTheOrigin) {
  EXPECT_EQ(Path::centroid({}), (Point{0, 0}));
  EXPECT_EQ(Path::centroid(polyline({{0, 0}, {2, 4}}).samples()), (Point{1, 2}));
}

}  // namespace
