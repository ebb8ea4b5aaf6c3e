// Small scores of the page context.
#include <gtest/gtest.h>

#include "page_scores.h"

namespace {

using gesture::geometry::Box;
using gesture::page::gapBetween;
using gesture::page::tapDistanceScore;

TEST(PageScores, TapDistanceFallsFromTheCentreToTheModesFloor) {
  const Box extent{0, 0, 6, 8};  // half diagonal 5, centre (3, 4)
  struct Case {
    float x, y;
    int32_t mode;
    float score;
  };
  const Case cases[] = {
      {3, 4, 1, 1},     {3, 4, 2, 1},      // the centre
      {0, 0, 2, 0.5f},  {0, 0, 1, 0.001f}, // a corner: d = r
      {6, 4, 1, 0.4f},  {6, 4, 2, 0.5f},   // 3 from the centre: 1 - 3/5, floored at 0.5 in mode 2
      {30, 40, 0, 0.5f},                   // far away, any mode but 1
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(tapDistanceScore({c.x, c.y}, c.mode, &extent), c.score) << c.x << "," << c.y << " " << c.mode;
  EXPECT_EQ(tapDistanceScore({100, 100}, 1, nullptr), 1.0f) << "no extent";
  const Box point{2, 2, 2, 2};
  EXPECT_EQ(tapDistanceScore({100, 100}, 1, &point), 1.0f) << "an extent without size";
}

TEST(PageScores, TheGapBetweenInkBeforeAndAfter) {
  EXPECT_FLOAT_EQ(gapBetween({0, 0, 10, 5}, {14, 0, 20, 5}), 4);
  EXPECT_FLOAT_EQ(gapBetween({14, 0, 20, 5}, {0, 0, 10, 5}), 4) << "after lies left of before";
  EXPECT_EQ(gapBetween({0, 0, 10, 5}, {8, 0, 20, 5}), 0) << "overlapping extents";
  EXPECT_EQ(gapBetween({0, 0, 10, 5}, {0, 0, 10, 5}), 0);
}

}  // namespace
