#include <gtest/gtest.h>

#include <cmath>

#include "atk/core/geom.h"
#include "atk/core/path.h"
#include "atk/core/transform.h"
#include "ink_tables.h"

namespace {

using namespace atk::core;
namespace geom = atk::geom;

TEST(Paths2D, ShapesBoundsAndLength) {
  const Path box = Path::fromRectangle({1, 2, 3, 4});
  EXPECT_EQ(box.size(), 5u);  // the first corner repeated
  EXPECT_TRUE(box.isClosed());
  EXPECT_TRUE(box.boundingRect().strictlyEquals({1, 2, 3, 4}));
  EXPECT_FLOAT_EQ(box.length(), 14.0f);
  EXPECT_TRUE(Path().boundingRect().strictlyEquals({0, 0, 0, 0}));
  const Path copy = box;
  EXPECT_EQ(copy.data(), box.data());
}

TEST(Paths2D, SampledArcs) {
  Path full;
  geom::addSampledArc(full, {0, 0}, PeriodicAngle<2>(0.0), 2, 1, PeriodicAngle<2>(0.0), PeriodicAngle<4>(0.005), 4);
  ASSERT_EQ(full.size(), 5u);
  EXPECT_EQ(full.pointAt(4), full.pointAt(0));
  EXPECT_EQ(full.pointAt(1), (Point{0, 1}));

  for (double length : {0.0, -1.0, std::nan(""), double(INFINITY)}) {
    Path sampled;
    geom::addSampledArc(sampled, {0, 0}, PeriodicAngle<2>(0.0), 2, 1, PeriodicAngle<2>(0.0),
                        PeriodicAngle<4>(M_PI), length);
    EXPECT_EQ(sampled.size(), 65u) << length;
  }
  Path coarse;
  geom::addSampledArc(coarse, {0, 0}, PeriodicAngle<2>(0.0), 10, 10, PeriodicAngle<2>(0.0), PeriodicAngle<4>(M_PI),
                      10.0);
  EXPECT_EQ(coarse.size(), 4u);  // half a circle of radius 10 is about 31.4 long: 3 segments

  Path point;
  geom::addSampledArc(point, {5, 5}, PeriodicAngle<2>(0.0), 0, 0, PeriodicAngle<2>(0.0), PeriodicAngle<4>(1.0), 4);
  EXPECT_EQ(point.size(), 1u);
}

TEST(Paths2D, Crossings) {
  Path a, b;
  a.startAt(0, 0);
  a.lineTo(10, 0);
  b.startAt(5, -5);
  b.lineTo(5, 5);
  const auto found = geom::intersectionsOfTwoPath(a, b);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], (Point{5, 0}));
  Path ending;  // ends on a: its last point counts
  ending.startAt(3, 5);
  ending.lineTo(3, 0);
  EXPECT_EQ(geom::intersectionsOfTwoPath(a, ending).size(), 1u);
  EXPECT_TRUE(geom::intersectionsOfTwoPath(a, Path()).empty());
}

class MappedPaths : public ::testing::Test {
 protected:
  std::shared_ptr<velinor::engine::Context> context = ink_tables::context();
};

TEST_F(MappedPaths, IdentitySharesOthersCopy) {
  Path path;
  path.startAt(1, 1);
  path.lineTo(2, 3);
  EXPECT_EQ(mapped(path, Transform()).data(), path.data());
  const Path moved = mapped(path, Transform(1, 1, 5, 0));
  EXPECT_NE(moved.data(), path.data());
  EXPECT_EQ(moved.pointAt(1), (Point{7, 3}));
}

}  // namespace
