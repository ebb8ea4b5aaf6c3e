// The stroke part of the gesture network's rows, through the module's registered table.
#include <vector>

#include "gesture_engine.h"
#include "stroke_features.h"

namespace gesturetest {
namespace {

using gesture::features::ClassifierTable;
using gesture::features::PointRecord;
using gesture::features::PointRelation;

class FeaturesTest : public GestureEngineTest {
 protected:
  void SetUp() override {
    GestureEngineTest::SetUp();
    table = functions<ClassifierTable>(QE_IGestureClassifier);
    ASSERT_NE(table, nullptr);
  }
  static QeGestureFeatureConfig config(int firstFlag, int lastFlag) {
    QeGestureFeatureConfig c{};
    c.perSegment = 1;
    c.reserved1 = -1;
    for (int f = firstFlag; f <= lastFlag; ++f) c.flags[f] = 1;
    return c;
  }
  const ClassifierTable* table = nullptr;
};

TEST_F(FeaturesTest, RowWidthsFollowTheFlags) {
  const QeGestureFeatureConfig none = config(1, 0), stroke = config(0, 8), all = config(0, 15);
  EXPECT_EQ(table->pointFeatureCount(context, &none), 7);
  EXPECT_EQ(table->segmentFeatureCount(context, &none), 17);
  EXPECT_EQ(table->contextFeatureCount(context, &none), 9);
  EXPECT_EQ(table->pointFeatureCount(context, &stroke), 27);
  EXPECT_EQ(table->segmentFeatureCount(context, &stroke), 65);
  EXPECT_EQ(table->contextFeatureCount(context, &stroke), 9);
  EXPECT_EQ(table->contextFeatureCount(context, &all), 75);
}

TEST_F(FeaturesTest, WithoutAPageTheContextPartSaysNothingFound) {
  const std::vector<float> nothing = {0, 1, 0, 0, 1, -1, 0, 0, -1};
  const QeGestureFeatureConfig all = config(0, 15);
  std::vector<float> row(75, -7);
  ASSERT_EQ(table->neutralContextFeatures(context, &all, row.data(), 75), 1);
  EXPECT_EQ(std::vector<float>(row.begin(), row.begin() + 9), nothing);
  for (size_t k = 9; k < row.size(); ++k) EXPECT_EQ(row[k], 1.0f) << k;
  std::vector<float> wrong(80, -7);
  EXPECT_EQ(table->neutralContextFeatures(context, &all, wrong.data(), 80), 0);
  EXPECT_EQ(std::vector<float>(wrong.begin(), wrong.begin() + 9), nothing) << "the nine are written anyway";
  EXPECT_EQ(wrong[9], -7.0f);
}

TEST_F(FeaturesTest, APointRowInOrder) {
  const QeGestureFeatureConfig stroke = config(0, 8);
  const PointRecord r{0.5f, 3000000, 3000000, 20, -10, 22.0, 40.0, 0.6, 0.8, 0.9, 2};
  const PointRelation rel{{10, 20}, {-10, -20}, {1, 2}, {3, 4}, 2, {1, 2, 3, 4, 5}};
  std::vector<float> row(27, -7);
  ASSERT_EQ(table->fillPointFeatures(context, &r, &rel, nullptr, 1000000, 1, &stroke, row.data(), 27), 1);
  const std::vector<float> head = {1, 0.5f, 2000, 2, -1, 2.2f, 4, 0.6f, 0.8f, 0.9f, 1, 2, -1, -2, 0.1f, 0.2f, 0.3f, 0.4f};
  for (size_t k = 0; k < head.size(); ++k) EXPECT_FLOAT_EQ(row[k], head[k]) << k;
  for (size_t k = 18; k < 22; ++k) EXPECT_EQ(row[k], 0.0f) << "kind 2 has no place";
  std::vector<float> other(28, -7);
  EXPECT_EQ(table->fillPointFeatures(context, &r, &rel, nullptr, 1000000, 1, &stroke, other.data(), 28), 0);
  EXPECT_EQ(other[0], -7.0f) << "a width that does not match writes nothing";
}

// Points of a segment: steps (dx, dy) with their lengths.
std::vector<PointRecord> steps(const std::vector<std::pair<float, float>>& d) {
  std::vector<PointRecord> r;
  for (auto [dx, dy] : d) {
    const double len = std::hypot(dx, dy);
    r.push_back({0, 0, 0, dx, dy, len, 0, len ? dx / len : 1, len ? dy / len : 0, 0, 0});
  }
  return r;
}

TEST_F(FeaturesTest, SegmentRowsStraightnessAndMedians) {
  const QeGestureFeatureConfig none = config(1, 0);
  std::vector<float> row(17);
  // A closed square: the steps sum to nothing.
  const auto loop = steps({{10, 0}, {0, 10}, {-10, 0}, {0, -10}});
  std::vector<PointRelation> rel(loop.size(), PointRelation{});
  ASSERT_EQ(table->fillSegmentFeatures(10, 0, 0, 10, 10, context, loop.data(), rel.data(), nullptr, 0, 3, 0, &none,
                                       row.data(), 17), 1);
  EXPECT_FLOAT_EQ(row[10], 6.9077554f);
  EXPECT_FLOAT_EQ(row[9], 4.0f) << "path 40 / scale 10";
  // Four points: the median is the third smallest.
  const auto four = steps({{4, 0}, {1, 0}, {3, 0}, {2, 0}});
  ASSERT_EQ(table->fillSegmentFeatures(1, 0, 0, 10, 10, context, four.data(), rel.data(), nullptr, 0, 3, 0, &none,
                                       row.data(), 17), 1);
  EXPECT_FLOAT_EQ(row[0], 3.0f);
  EXPECT_FLOAT_EQ(row[1], 1.0f);
  EXPECT_FLOAT_EQ(row[2], 4.0f);
  EXPECT_FLOAT_EQ(row[10], 0.0f) << "straight: ln 1";
  // One point: median, minimum and maximum are its own.
  ASSERT_EQ(table->fillSegmentFeatures(1, 0, 0, 10, 10, context, four.data(), rel.data(), nullptr, 2, 2, 0, &none,
                                       row.data(), 17), 1);
  EXPECT_FLOAT_EQ(row[0], 3.0f);
  EXPECT_FLOAT_EQ(row[1], 3.0f);
  EXPECT_FLOAT_EQ(row[2], 3.0f);
  EXPECT_EQ(table->fillSegmentFeatures(1, 0, 0, 10, 10, context, four.data(), rel.data(), nullptr, 3, 2, 0, &none,
                                       row.data(), 17), 0) << "last before first";
}

TEST_F(FeaturesTest, SegmentOffsetsOverAnEmptyBoxAreZeroNotInfinite) {
  QeGestureFeatureConfig offsets = config(3, 3);
  const auto pts = steps({{1, 0}, {1, 0}});
  std::vector<PointRelation> rel(2, PointRelation{{5, 5}, {0, 0}, {0, 0}, {0, 0}, -1, {}});
  std::vector<float> row(23, -7);
  ASSERT_EQ(table->fillSegmentFeatures(10, 3, 3, 3, 3, context, pts.data(), rel.data(), nullptr, 0, 1, 0, &offsets,
                                       row.data(), 23), 1);
  for (size_t k = 17; k < 23; ++k) EXPECT_EQ(row[k], 0.0f) << k;
}

}  // namespace
}  // namespace gesturetest
