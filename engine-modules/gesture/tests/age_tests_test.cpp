// Age tests of the stroke analysis contexts.
#include <gtest/gtest.h>

#include "age_tests.h"

namespace gesture::age {
namespace {

TEST(AgeTest, ContentExactlyAtTheLimitIsRecent) {
  struct Case {
    int64_t t, s;
    int32_t limit;
    bool passes;
  };
  const Case cases[] = {
      {0, 5, 100, true},            {-1, 5, 100, true},        {500000, 5, 0, true},
      {100000, 0, 100, false},      {100001, 0, 100, true},    {50, 100, 100, true},  // written after t
      {100000, 100000, 100, false},
  };
  for (const Case& c : cases) EXPECT_EQ(passes(c.t, c.s, c.limit), c.passes) << c.t << " " << c.s << " " << c.limit;
}

TEST(AgeTest, RecentInkInABox) {
  const EarlierStroke strokes[3] = {{true, true, 1000}, {true, false, 0}, {false, true, 0}};
  EXPECT_FALSE(recentInkInBox(2000, 10, strokes, 0));
  EXPECT_TRUE(recentInkInBox(2000, 10, strokes, 1));
  EXPECT_FALSE(recentInkInBox(20000, 10, strokes, 1));  // 19 ms old with a 10 ms limit
  EXPECT_TRUE(recentInkInBox(20000, 10, strokes + 1, 2));  // none considered
  EXPECT_FALSE(recentInkInBox(0, 10, strokes, 1));
}

}  // namespace
}  // namespace gesture::age
