// Pen-up bridges, sample selection, frame indices and the frame scale of the network input.
#include <gtest/gtest.h>

#include <vector>

#include "network_frames.h"

namespace gesture::network {
namespace {

TEST(NetworkFramesTest, BridgeSizes) {
  struct Case {
    int32_t mode, parameter;
    int64_t gap;
    uint32_t size;
  };
  const Case cases[] = {
      {1, 20, 100000, 6},  // a 100 ms pen-up in 20 ms steps: 6 points, 5 step frames
      {1, 20, 0, 2},       {2, 4, 100000, 4}, {2, 1, 100000, 2},
      {0, 20, 100000, 2},  {1, 0, 100000, 2}, {1, -5, 100000, 2}, {2, -3, 100000, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bridgeSize({true, c.mode, c.parameter}, 1000, 1000 + c.gap), c.size)
        << c.mode << " " << c.parameter << " " << c.gap;
}

TEST(NetworkFramesTest, SelectionAndFramePairs) {
  const int64_t times[6] = {0, 5000, 10000, 15000, 20000, 25000};
  const int32_t labels[6] = {-1, -1, 3, -1, -1, -1};
  // Without spacing every sample, one frame per step.
  FrameConfig plain;
  std::vector<uint32_t> s = selectSamples(plain, times, labels, 6);
  EXPECT_EQ(s.size(), 6u);
  auto pairs = framePairs(plain, s, 6);
  ASSERT_EQ(pairs.size(), 5u);
  EXPECT_EQ(pairs[4], std::make_pair(4u, 5u));
  // Mode 2 with parameter 1: first and last (and labelled ones without step frames).
  FrameConfig ends{true, 2, 1};
  EXPECT_EQ(selectSamples(ends, times, labels, 6), (std::vector<uint32_t>{0, 5}));
  FrameConfig endsPoints{false, 2, 1};
  EXPECT_EQ(selectSamples(endsPoints, times, labels, 6), (std::vector<uint32_t>{0, 2, 5}));
  // Mode 1, 10 ms: every other sample; a frame ends one sample before the next selected one.
  FrameConfig timed{true, 1, 10};
  s = selectSamples(timed, times, labels, 6);
  EXPECT_EQ(s, (std::vector<uint32_t>{0, 2, 4, 5}));
  pairs = framePairs(timed, s, 6);
  EXPECT_EQ(pairs, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 1}, {2, 3}, {4, 5}}));
  // One resampled sample with step frames: one frame (0, 0).
  const int64_t one[1] = {0};
  pairs = framePairs(plain, selectSamples(plain, one, nullptr, 1), 1);
  EXPECT_EQ(pairs, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}}));
}

TEST(NetworkFramesTest, ScaleIsTheLowerMedianOfTheValuesInRange) {
  EXPECT_EQ(frameScale({}), 10.0f);
  EXPECT_EQ(frameScale({0, 100, -3, 250}), 10.0f);
  EXPECT_EQ(frameScale({4, 2, 8, 6, 0}), 4.0f);
  EXPECT_EQ(frameScale({5, 1, 9}), 5.0f);
}

}  // namespace
}  // namespace gesture::network
