#include <gtest/gtest.h>

#include <cmath>

#include "atk/core/transform.h"
#include "ink_tables.h"

namespace {

using atk::core::Extent;
using atk::core::Insets;
using atk::core::Transform;

bool emptyOrInverted(const Extent& e) { return e.xmin > e.xmax || e.ymin > e.ymax; }

TEST(Extents, ComparisonsDiagonalAndSubtraction) {
  const Extent box{0, 0, 10, 10};
  EXPECT_TRUE(box.strictlyEquals(box));
  EXPECT_FALSE(box.almostEquals(box, 0));
  EXPECT_FLOAT_EQ((Extent{0, 0, 3, 4}.diagonalLength()), 5.0f);
  for (const Extent& part : box.subtract({-1, -1, 11, 11})) EXPECT_TRUE(emptyOrInverted(part));
  const auto touching = box.subtract({10.001f, 0, 12, 10});
  EXPECT_FALSE(touching[0].strictlyEquals(box));
  const auto apart = box.subtract({20, 20, 30, 30});
  EXPECT_TRUE(apart[0].strictlyEquals(box));
  EXPECT_TRUE(emptyOrInverted(apart[1]));
  const auto middle = box.subtract({4, 4, 6, 6});
  EXPECT_TRUE(middle[0].strictlyEquals({0, 0, 10, 4}));
  EXPECT_TRUE(middle[1].strictlyEquals({0, 6, 10, 10}));
  EXPECT_TRUE(middle[2].strictlyEquals({0, 4, 4, 6}));
  EXPECT_TRUE(middle[3].strictlyEquals({6, 4, 10, 6}));
  for (const Extent& part : Extent{5, 5, 5, 9}.subtract(box)) EXPECT_TRUE(part.strictlyEquals(atk::core::EXTENT_EMPTY));
}

class MappedExtents : public ::testing::Test {
 protected:
  std::shared_ptr<velinor::engine::Context> context = ink_tables::context();
};

TEST_F(MappedExtents, IdentityAndRotation) {
  const Extent box{1, 2, 3, 5};
  EXPECT_TRUE(box.mapped(Transform()).strictlyEquals(box));
  Transform quarter;
  quarter.rotate(static_cast<float>(M_PI / 2));
  EXPECT_TRUE(box.mapped(quarter).almostEquals({-5, 1, -2, 3}, 1e-5f));
  const Insets insets = Insets{1, 2, 3, 4}.mapped(Transform(1, 1, 10, 20));
  EXPECT_EQ(insets.top, 21.0f);
  EXPECT_EQ(insets.left, 12.0f);
  EXPECT_EQ(insets.bottom, 23.0f);
  EXPECT_EQ(insets.right, 14.0f);
}

}  // namespace

namespace {

TEST(Extents, UnionEmptinessValidityAndOverlap) {
  Extent grown = atk::core::EXTENT_EMPTY;
  grown.add({1, 2, 3, 4});
  EXPECT_TRUE(grown.strictlyEquals({1, 2, 3, 4}));
  grown.add({0, 3, 2, 5});
  EXPECT_TRUE(grown.strictlyEquals({0, 2, 3, 5}));
  const struct {
    Extent e;
    bool empty, valid;
  } table[] = {
      {atk::core::EXTENT_EMPTY, true, false},   {{0, 0, 1, 1}, false, true},     {{0, 0, 0.001f, 1}, true, true},
      {{0, 0, 1, 0}, true, true},               {{1, 0, 0.999f, 1}, true, true}, {{1, 0, 0, 1}, true, false},
      {atk::core::EXTENT_PLANE, false, true},
  };
  for (const auto& row : table) {
    EXPECT_EQ(row.e.empty(), row.empty) << row.e.xmin << " " << row.e.xmax;
    EXPECT_EQ(row.e.valid(), row.valid) << row.e.xmin << " " << row.e.xmax;
  }
  const Extent box{0, 0, 10, 10};
  EXPECT_TRUE(box.intersects({10.001f, 0, 12, 10}));  // touching within the tolerance
  EXPECT_FALSE(box.intersects({10.01f, 0, 12, 10}));
  EXPECT_TRUE(box.intersection({5, -5, 20, 5}).strictlyEquals({5, 0, 10, 5}));
  const Extent apart = box.intersection({20, 20, 30, 30});
  EXPECT_GT(apart.xmin, apart.xmax);
}

}  // namespace
