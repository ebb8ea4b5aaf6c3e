// Line processing's cost formulas: the sigmoid table, a segment's gap cost, an arc's gap term, the layout cost.
#include <gtest/gtest.h>

#include "line_scoring.h"

namespace {

TEST(LineScoringTest, TheSigmoidTable) {
  // t = 0 reads entry 127, ln sigmoid(-0.0157): 5743.
  EXPECT_EQ(math::sigmoidCost(0.0), 5743);
  EXPECT_EQ(math::sigmoidCost(4.5), 0);
  // Below -4 the value itself: -(-5) x 8192.
  EXPECT_EQ(math::sigmoidCost(-5.0), 40960);
  // Far below, the cost saturates at the impossible value.
  EXPECT_EQ(math::sigmoidCost(-1e9), math::kImpossibleCost);
}

TEST(LineScoringTest, SegmentGapCost) {
  const QeBoundingBox one[] = {{0, 0, 10, 10}};
  EXPECT_EQ(math::segmentGapCost(one, 1, 10, 2, 0.4f), 0);
  // Two pieces 4 apart over d = 10 with centre 0.4: t = 0, 5743.
  const QeBoundingBox two[] = {{0, 0, 10, 10}, {14, 0, 20, 10}};
  EXPECT_EQ(math::segmentGapCost(two, 2, 10, 2, 0.4f), 5743);
  // A wide gap (t below -4 with a positive slope... t = -slope x (g / d - centre)): costs -t x 8192.
  const QeBoundingBox wide[] = {{0, 0, 10, 10}, {60, 0, 70, 10}};
  EXPECT_EQ(math::segmentGapCost(wide, 2, 10, 1, 0.0f), 40960);
  // A gap far below the centre gives t above 4: nothing.
  const QeBoundingBox close[] = {{0, 0, 10, 10}, {-90, 0, 5, 10}};
  EXPECT_EQ(math::segmentGapCost(close, 2, 10, 1, 5.0f), 0);
}

TEST(LineScoringTest, ArcGapTermAtTheHinge) {
  const float c[] = {14, 0, 20, 10}, o[] = {10, 0, 16, 10};
  // F = 4 / 10 = 0.4 = the centre: 0 on either side of the hinge.
  EXPECT_EQ(math::arcGapTerm(c, o, 10, 0.4f, 3), 0);
  EXPECT_EQ(math::arcGapTerm(c, o, 10, 0.4f, -3), 0);
  // F = 0.4 below a centre of 1.5 with slope 2: (int)(1.1 x 2) = 2, x 8192.
  EXPECT_EQ(math::arcGapTerm(c, o, 10, 1.5f, 2), 2 * 8192);
  // On the other side of the hinge for that slope: nothing.
  EXPECT_EQ(math::arcGapTerm(c, o, 10, 0.1f, 2), 0);
}

TEST(LineScoringTest, LayoutCostIsCappedAndRounded) {
  const float P[] = {0, 1}, Q[] = {0, 1};
  // Same classes, same measures: -bias x 8192.
  EXPECT_EQ(math::layoutCost(P, Q, 5, 5, 5, 5, 10, 1, 0.5f, 4), -4096);
  // Both measures 10 apart over h = 10: (1 + 1) x 1 - 0.5 = 1.5.
  EXPECT_EQ(math::layoutCost(P, Q, 10, 10, 0, 0, 10, 1, 0.5f, 4), 12288);
  // 20 apart: 3.5, capped at 1.
  EXPECT_EQ(math::layoutCost(P, Q, 20, 20, 0, 0, 10, 1, 0.5f, 1), 8192);
  // Classes whose first values differ by the measured offset cost only the mismatch of the second.
  const float R[] = {1, 2};
  EXPECT_EQ(math::layoutCost(R, Q, 10, 10, 0, 0, 10, 1, 0, 4), 8192);
}

}  // namespace
