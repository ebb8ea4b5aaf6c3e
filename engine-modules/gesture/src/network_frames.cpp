// Sample selection and frame indices of the network input.
#include "network_frames.h"

#include <algorithm>
#include <cmath>

namespace gesture::network {

namespace {

bool spaced(const FrameConfig& c) { return c.penUpParameter >= 1 && (c.penUpMode == 1 || c.penUpMode == 2); }

}  // namespace

uint32_t bridgeSize(const FrameConfig& c, int64_t storedTime, int64_t firstTime) {
  double n = 2;
  // A parameter below 1 (mode 1) or negative (mode 2) gives no sound count: the bridge is two points.
  if (c.penUpMode == 1 && c.penUpParameter >= 1) {
    const float gap = std::fabs(static_cast<float>(firstTime - storedTime));
    n = std::ceil(gap / (static_cast<float>(c.penUpParameter) * 1000.0f)) + 1;
  } else if (c.penUpMode == 2 && c.penUpParameter >= 0) {
    n = c.penUpParameter;
  }
  if (!(n >= 2)) n = 2;
  return n > 65536 ? 65536u : static_cast<uint32_t>(n);
}

std::vector<uint32_t> selectSamples(const FrameConfig& c, const int64_t* times, const int32_t* labels, uint32_t n) {
  std::vector<uint32_t> selected;
  if (!spaced(c)) {
    for (uint32_t k = 0; k < n; ++k) selected.push_back(k);
    return selected;
  }
  if (n == 0) return selected;
  int64_t step;
  if (c.penUpMode == 1)
    step = int64_t{c.penUpParameter} * 1000;
  else
    step = c.penUpParameter == 1 ? times[n - 1] - times[0] : (times[n - 1] - times[0]) / (c.penUpParameter - 1);
  if (step < 0) return selected;
  int64_t reference = times[0];
  for (uint32_t k = 0; k < n; ++k) {
    const bool take = step == 0 || k == 0 || k == n - 1 || (!c.stepFrames && labels && labels[k] >= 0) ||
                      times[k] - reference >= step;
    if (!take) continue;
    selected.push_back(k);
    reference = times[k];
  }
  return selected;
}

std::vector<std::pair<uint32_t, uint32_t>> framePairs(const FrameConfig& c, const std::vector<uint32_t>& selected,
                                                      uint32_t n) {
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  const size_t k = selected.size();
  if (!c.stepFrames) {
    for (uint32_t s : selected) pairs.push_back({s, s});
    return pairs;
  }
  if (k == 0) return pairs;
  const size_t frames = k > 1 ? k - 1 : 1;
  const bool all = k == n;
  for (size_t f = 1; f <= frames; ++f) {
    const uint32_t first = selected[f - 1];
    uint32_t last;
    if (f >= k)
      last = first;  // past the selected samples
    else if (all)
      last = selected[f];
    else if (f == frames)
      last = selected[k - 1];
    else
      last = selected[f] - 1;
    pairs.push_back({first, last});
  }
  return pairs;
}

float frameScale(std::vector<float> values) {
  values.erase(std::remove_if(values.begin(), values.end(), [](float v) { return !(v > 0 && v < 100); }),
               values.end());
  if (values.empty()) return 10.0f;
  std::sort(values.begin(), values.end());
  return values[(values.size() - 1) / 2];
}

}  // namespace gesture::network
