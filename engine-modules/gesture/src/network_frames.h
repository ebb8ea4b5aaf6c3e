// How a candidate's resampled copy is cut into network frames: the pen-up bridge size, the selected
// samples, the index pair of each frame and the scale of a run of frames.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace gesture::network {

struct FrameConfig {
  bool stepFrames = true;
  int32_t penUpMode = 0;       // 1 by time, 2 by count, else no spacing
  int32_t penUpParameter = -1;  // milliseconds in mode 1, points in mode 2
};

// Points of the bridge from the previous candidate's end to this one's start (at least 2).
uint32_t bridgeSize(const FrameConfig& c, int64_t storedTime, int64_t firstTime);
// Indices of the selected samples; empty when the spacing is negative.
std::vector<uint32_t> selectSamples(const FrameConfig& c, const int64_t* times, const int32_t* labels, uint32_t n);
// The (first, last) sample indices of each frame.
std::vector<std::pair<uint32_t, uint32_t>> framePairs(const FrameConfig& c, const std::vector<uint32_t>& selected,
                                                      uint32_t n);
// The lower median of the values strictly between 0 and 100, or 10.0 when there is none.
float frameScale(std::vector<float> values);

}  // namespace gesture::network
