// Nearest items and points around a gesture point, their encodings, and the chords of elliptic arcs.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "near_items.h"

namespace {

using namespace gesture::nearby;
using gesture::geometry::Point;

struct Collection {
  explicit Collection(uint32_t capacity) : storage(capacity), items{storage.data(), 0, capacity} {
    resetNearItems(items);
  }
  std::vector<NearItem> storage;
  NearItems items;
};

TEST(NearItems, AResetCollectionIsFullOfEmptyEntries) {
  Collection c(4);
  EXPECT_EQ(c.items.count, 4u);
  for (const NearItem& e : c.storage) {
    EXPECT_EQ(e.id, -1);
    EXPECT_EQ(e.distance, -1.0f);
  }
}

// Directional entries by the direction of the box centre from P (0, 0).
TEST(NearItems, DirectionalEntriesTakeTheNearestItemOfTheirDirection) {
  struct Case {
    float box[4];
    uint32_t entry;
    float distance;
  };
  const Case cases[] = {
      {{-1, 4, 1, 6}, kDown, 4},  {{-1, -6, 1, -4}, kUp, 4},      {{4, -1, 6, 1}, kRight, 4},
      {{-6, -1, -4, 1}, kLeft, 4}, {{2, 2, 4, 4}, kRight, 2.828427f},  // |dx| = |dy|: not vertical
  };
  for (const Case& c : cases) {
    Collection d(4);
    offerNearItem(0, 0, {0, 0}, 7, c.box, nullptr, d.items);
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(d.storage[k].id, k == c.entry ? 7 : -1) << c.entry << " " << k;
    EXPECT_FLOAT_EQ(d.storage[c.entry].distance, c.distance);
  }
  Collection d(4);
  const float near[4] = {-1, 4, 1, 6}, same[4] = {-2, 4, 2, 6}, nearer[4] = {-1, 2, 1, 6};
  offerNearItem(0, 0, {0, 0}, 1, near, nullptr, d.items);
  offerNearItem(0, 0, {0, 0}, 2, same, nullptr, d.items);
  EXPECT_EQ(d.storage[kDown].id, 1) << "equal distance: the first offered stays";
  offerNearItem(0, 0, {0, 0}, 3, nearer, nullptr, d.items);
  EXPECT_EQ(d.storage[kDown].id, 3);
}

TEST(NearItems, ARankedEntryGoesToTheNearestAndABoxHoldingThePointWins) {
  Collection r(1);
  const float far[4] = {3, 4, 5, 6}, around[4] = {-1, -1, 1, 1}, nearer[4] = {0.5f, 2, 1, 3};
  offerNearItem(2.5f, 9, {0, 0}, 1, far, nullptr, r.items);
  EXPECT_EQ(r.storage[0].id, 1);
  EXPECT_FLOAT_EQ(r.storage[0].distance, 5) << "outside a corner: the distance to the corner";
  EXPECT_EQ(r.storage[0].value, 9);
  offerNearItem(0, 0, {0, 0}, 2, around, nullptr, r.items);
  EXPECT_EQ(r.storage[0].id, 2);
  EXPECT_EQ(r.storage[0].distance, 0);
  offerNearItem(0, 0, {0, 0}, 3, nearer, nullptr, r.items);
  EXPECT_EQ(r.storage[0].id, 2);
  EXPECT_EQ(r.items.count, 1u);
  Collection three(3);
  for (int64_t id : {5, 6, 7}) {
    const float box[4] = {static_cast<float>(10 - id), 0, 20, 1};
    offerNearItem(0, 0, {0, 0}, id, box, nullptr, three.items);
  }
  EXPECT_EQ(three.storage[0].id, 7);
  EXPECT_EQ(three.storage[1].id, 6);
  EXPECT_EQ(three.storage[2].id, 5);
}

TEST(NearPoints, PointsGoToTheirDirectionAndADiagonalOneIsAbove) {
  NearPoints points;
  int32_t counter = 0;
  seedNearPoints({0, 0}, 10, points, counter);
  EXPECT_EQ(counter, 4);
  EXPECT_FLOAT_EQ(points.records[kRightPoint].distance, 14.142135f);
  offerNearPoint({0, 0}, {3, 3}, {}, points, false);
  EXPECT_FLOAT_EQ(points.records[kAbovePoint].x, 3) << "|dx| = |dy| counts as above";
  offerNearPoint({0, 0}, {4, 1}, {}, points, false);
  EXPECT_FLOAT_EQ(points.records[kRightPoint].x, 4);
  offerNearPoint({0, 0}, {-5, 1}, {}, points, false);
  EXPECT_FLOAT_EQ(points.records[kLeftPoint].x, -5);
  offerNearPoint({0, 0}, {1, 6}, {}, points, false);
  EXPECT_FLOAT_EQ(points.records[kBelowPoint].y, 6);
  // Clipped: the segment's point nearest to P.
  offerNearPoint({0, 0}, {-2, 2}, {2, 2}, points, true);
  EXPECT_FLOAT_EQ(points.records[kBelowPoint].x, 0);
  EXPECT_FLOAT_EQ(points.records[kBelowPoint].y, 2);
}

TEST(NearPoints, PositionsOneToEightFromTheSeededCornersOrTheUnitVectors) {
  NearPoints points;
  int32_t counter = 0;
  seedNearPoints({5, 5}, 10, points, counter);
  float out[8];
  nearestPointValues({5, 5}, 20, points, out);
  const float t = std::tanh(10.0f / 20);
  const float expected[8] = {t, t, -t, t, -t, -t, t, -t};
  for (int k = 0; k < 8; ++k) EXPECT_FLOAT_EQ(out[k], expected[k]) << k;
  nearestPointValues({5, 5}, 0, points, out);
  const float units[8] = {1, 0, 0, 1, -1, 0, 0, -1};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(out[k], units[k]) << k;
  // Merging a nearer outline point to the right lowers the right x value.
  NearPoints outline;
  seedNearPoints({5, 5}, 10, outline, counter);
  outline.records[kRightPoint] = {7, 5, 2};
  nearestPointValues({5, 5}, 20, points, out);
  mergeNearPoints({5, 5}, 10, outline, out);
  EXPECT_FLOAT_EQ(out[0], std::tanh(0.2f));
  EXPECT_FLOAT_EQ(out[1], 0.0f);
  EXPECT_FLOAT_EQ(out[2], -t) << "a farther value stays";
}

TEST(Encodings, BoxAndSpanRelations) {
  float out[6] = {};
  EXPECT_EQ(boxRelation(10, out, 0, {0, 0}, {4, 2}, {5, 1}), 4u);
  EXPECT_FLOAT_EQ(out[0], std::tanh(0.3f));
  EXPECT_FLOAT_EQ(out[1], 0.0f);
  EXPECT_FLOAT_EQ(out[2], std::tanh(1.5f));
  EXPECT_FLOAT_EQ(out[3], 0.0f);
  EXPECT_EQ(boxRelation(0, out, 2, {1, 1}, {1, 3}, {5, 1}), 6u);
  EXPECT_EQ(out[2], 1.0f);
  EXPECT_EQ(out[3], 1.0f);
  EXPECT_EQ(out[4], 1.0f) << "zero width";
  EXPECT_FLOAT_EQ(out[5], std::tanh(1.0f));
  EXPECT_EQ(spanRelation(3, 1, 0.5f, 4, out, 0), 2u);
  EXPECT_FLOAT_EQ(out[0], std::tanh(0.5f));
  EXPECT_FLOAT_EQ(out[1], std::tanh(1.5f / 4));
  spanRelation(3, 1, 0.5f, 0, out, 0);
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_EQ(out[1], 1.0f);
}

TEST(ArcChords, SweepsGiveTheirShareOfTwelveChords) {
  Chord chords[12];
  ASSERT_EQ(arcChords(10, 20, 4, 2, 0, 0, 3.1415927f, chords), 6u);
  EXPECT_FLOAT_EQ(chords[0].a.x, 14);
  EXPECT_FLOAT_EQ(chords[0].a.y, 20);
  EXPECT_FLOAT_EQ(chords[5].b.x, 6) << "half way round";
  ASSERT_EQ(arcChords(10, 20, 4, 2, 0, 0, 6.2831855f, chords), 12u);
  EXPECT_FLOAT_EQ(chords[11].b.x, 14) << "the last chord closes the loop";
  EXPECT_FLOAT_EQ(chords[3].a.y, 22);
  EXPECT_EQ(arcChords(10, 20, 4, 2, 0, 0, -3.1415927f, chords), 7u) << "backwards: n + 1 chords";
  EXPECT_FLOAT_EQ(chords[0].a.x, 14);
  EXPECT_FLOAT_EQ(chords[0].b.y, 20 - 2 * 0.6614378f);
  EXPECT_EQ(arcChords(10, 20, 4, 2, 0, 0, 0, chords), 1u);
  EXPECT_EQ(arcChords(10, 20, 4, 2, 0, NAN, 1, chords), 0u);
  // Rotated a quarter turn: the first point lies below the centre.
  ASSERT_EQ(arcChords(0, 0, 4, 2, 1.5707964f, -1.5707964f, 6.2831855f, chords), 12u);
  EXPECT_NEAR(chords[0].a.x, 0, 1e-5);
  EXPECT_NEAR(chords[0].a.y, 4, 1e-5);
}

TEST(StepGeometry, StepBoxesAndProjections) {
  Point c[4];
  gesture::geometry::orientedStepBox(0.1f, {0, 0}, {10, 0}, c);
  const float horizontal[8] = {-0.1f, -0.1f, -0.1f, 0.1f, 10.1f, 0.1f, 10.1f, -0.1f};
  for (int k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(c[k].x, horizontal[2 * k]) << k;
    EXPECT_FLOAT_EQ(c[k].y, horizontal[2 * k + 1]) << k;
  }
  gesture::geometry::orientedStepBox(0.5f, {1, 1}, {1, 1}, c);
  EXPECT_FLOAT_EQ(c[0].x, 0.5f);
  EXPECT_FLOAT_EQ(c[2].y, 1.5f);
  using gesture::geometry::projectOnSegment;
  EXPECT_FLOAT_EQ(projectOnSegment({-5, 3}, {0, 0}, {10, 0}).x, 0);
  EXPECT_FLOAT_EQ(projectOnSegment({15, 3}, {0, 0}, {10, 0}).x, 10);
  EXPECT_FLOAT_EQ(projectOnSegment({4, 3}, {0, 0}, {10, 0}).x, 4);
  EXPECT_FLOAT_EQ(projectOnSegment({4, 3}, {2, 2}, {2, 2}).x, 2);
}

}  // namespace
