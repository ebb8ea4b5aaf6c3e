// Simulated pen pressure from speed and time, blended with the recorded pressure; thins the samples on the way.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "atk/core/geometry.h"

namespace atk::core {

class PressureSimulator {
 public:
  enum PenStyle : int32_t {};

  std::array<float, 8> table{};
  int32_t profile = 0;
  float distanceWidth = 1;
  float speedWidth = 1;
  float scale = 1;
  float pressureWeight = 0;

  // The target receives moveTo(sample, 0) once, then lineTo(sample, 0.5), lineTo(sample, 1.0), ...
  template <typename Target>
  void sendTo_(Target& target, const std::vector<PointerInfo>& samples, const Rectangle& bounds,
               bool strokeFinished, float realWeight) const;

  static PointerInfo pipelineSample(float x, float y, int64_t timestamp, float pressure);

 private:
  static constexpr size_t kRingSize = 100;
};

template <typename Target>
void PressureSimulator::sendTo_(Target& target, const std::vector<PointerInfo>& samples, const Rectangle& bounds,
                                bool strokeFinished, float realWeight) const {
  const size_t n = samples.size();
  if (n == 0) return;
  target.reserve(n);
  const float X = realWeight;
  float w = speedWidth;
  int32_t style = profile;
  float A = 1, B = 1, C = 1, D = 1;
  if (style == 3) {
    A = table[0] / 256;
    C = table[1] / 256;
    B = table[2] / 256;
  } else if (style == 0 || style == 2) {
    A = B = 0.95f;
    C = 0.9f;
  }
  if (n <= 10 && strokeFinished && bounds.width * bounds.width + bounds.height * bounds.height < scale * 1000) {
    if (style == 2) {
      style = 4;
      A = B = C = D = 0.95f;
    } else if (style != 1 && style != 4) {
      D = 0.089f * static_cast<float>(n) - 0.011f;
      w = 0.7f * w;
    }
  }
  const float E = 0.35f * w * w;
  float F = 0, G = 0;
  if (style == 1) {
    F = std::trunc(256 + 5 * w);
    G = 560;
  } else if (style == 0 || style == 2) {
    F = 512;
    G = 1120;
  }
  const float K = G / (E * D);

  // Ring of kept samples; the oldest leaves first when it is full.
  std::array<PointerInfo, kRingSize> ring;
  size_t ringStart = 0, ringCount = 0;
  size_t emitted = 0;
  auto at = [&](size_t index) -> PointerInfo& { return ring[(ringStart + index) % kRingSize]; };
  auto emit = [&](const PointerInfo& sample) {
    if (emitted == 0)
      target.moveTo(sample, 0.0f);
    else
      target.lineTo(sample, 0.5f * static_cast<float>(emitted));
    ++emitted;
  };
  auto distance = [](const PointerInfo& a, const PointerInfo& b) { return std::hypot(a.x - b.x, a.y - b.y); };
  auto push = [&](const PointerInfo& r) {
    if (ringCount > 0) {
      const PointerInfo& newest = at(ringCount - 1);
      if (r.pressure + distance(r, newest) / distanceWidth <= newest.pressure) return;
      bool overwritten = false;
      for (size_t index = ringCount; index-- > 0;) {
        const PointerInfo& entry = at(index);
        if (!(r.pressure >= entry.pressure + distance(r, entry) / distanceWidth)) break;
        at(index) = r;
        ringCount = index + 1;
        overwritten = true;
      }
      if (overwritten) return;
    }
    if (ringCount == kRingSize) {
      emit(at(0));
      ringStart = (ringStart + 1) % kRingSize;
      --ringCount;
    }
    at(ringCount++) = r;
  };

  const int64_t duration = samples[n - 1].timestamp - samples[0].timestamp;
  push(pipelineSample(samples[0].x, samples[0].y, samples[0].timestamp, (1 - X) * A + X * samples[0].pressure));
  float previous2 = C, previous1 = B, p = A;
  float S = (1 - X) * A;
  float L = 0;
  int64_t T = 0, total = 0;
  size_t lastKept = 0;
  for (size_t i = 1; i < n; ++i) {
    const int64_t dt = samples[i].timestamp - samples[i - 1].timestamp;
    L += distance(samples[i], samples[i - 1]);
    T += dt;
    total += dt;
    if (i != n - 1 && duration >= 9 && T + dt < 8) continue;
    const float v = T >= 1 ? 8 * L / static_cast<float>(T) : L;
    float next;
    if (style >= 0 && style <= 2) {
      const float s = std::sqrt(E / p);
      const float e = v - s;
      if (v < s) {
        const float q = 1024 * p + K * e * e;
        next = q > 1024 ? 1.0f : q / 1024;
      } else {
        next = std::fmax(1024 * p - K * e * e, F) / 1024;
      }
    } else if (style == 3) {
      const int64_t k = i < n / 2 ? total / 8 + 2 : duration / 8 - total / 8;
      next = (k >= 0 && k <= 7 && table[static_cast<size_t>(k)] / D < 256) ? table[static_cast<size_t>(k)] / D / 256
                                                                          : 1.0f;
    } else {
      next = D;
    }
    const float smoothed = (1 - X) * (0.5f * previous1 + 0.25f * next + 0.25f * previous2);
    previous2 = previous1;
    previous1 = next;
    p = next;
    const size_t m = i - lastKept;
    for (size_t q = 1; q <= m; ++q) {
      const PointerInfo& sample = samples[lastKept + q];
      const float t = static_cast<float>(q) / static_cast<float>(m);
      push(pipelineSample(sample.x, sample.y, sample.timestamp, S * (1 - t) + smoothed * t + X * sample.pressure));
    }
    S = smoothed;
    L = 0;
    T = 0;
    lastKept = i;
  }
  for (size_t index = 0; index < ringCount; ++index) emit(at(index));
}

}  // namespace atk::core
