// Smoothing spline over the samples of one stroke, delivered as flattened cubic curves.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "atk/core/geometry.h"

namespace atk::core {

template <typename T>
struct CubicBezier {
  T p0, p1, p2, p3;
};

float computePointSegmentSquaredDistance(float px, float py, float ax, float ay, float bx, float by);

class Smoother {
 public:
  struct SplineRecord {
    float a = 0, b = 0, c = 0, d = 0;
  };
  using BandRow = std::array<float, 5>;

  Smoother() = default;

  void setSmoothing(float s) { smoothing = s; }
  void setApproximation(float tolerance) { approximation = tolerance * tolerance; }

  void moveTo(const PointerInfo& sample, float parameter);
  void lineTo(const PointerInfo& sample, float parameter);
  void reserve(size_t sampleCount);

  bool solve();
  // The weight of the curvature term for the samples held now.
  float smoothingWeight() const { return smoothing * (static_cast<float>(xs.size()) * smoothing) / 1280; }

  template <typename Target>
  void sendTo(Target& target);

  template <typename Target>
  void interpolateBezierCurve(Target& target, const CubicBezier<float>& x, const CubicBezier<float>& y,
                              const CubicBezier<long long>& time, const CubicBezier<float>& pressure,
                              int depth = 0) const;

  // Beyond this many halvings a curve is taken as flat: a zero or non-finite tolerance would never end.
  static constexpr int kMaxSubdivisionDepth = 16;

  static PointerInfo deliveredSample(float x, float y, int64_t timestamp, float pressure);

  float smoothing = 1.0f;
  float approximation = 0.015625f;
  std::vector<float> steps;
  std::vector<float> xs, ys, pressures;
  std::vector<int64_t> timestamps;
  std::vector<BandRow> bandMatrix;
  std::vector<BandRow> factorRows;
  std::vector<SplineRecord> xSpline, ySpline, pressureSpline, timeSpline;
  float lastParameter = 0;

 private:
  bool fitChannel(const std::vector<float>& values, const std::vector<float>& differences, float lambda,
                  std::vector<SplineRecord>& spline);
};

template <typename Target>
void Smoother::sendTo(Target& target) {
  const size_t n = xs.size();
  if (n == 0) return;
  if (n >= 4 && solve()) {
    for (size_t j = 0; j + 1 < n; ++j) {
      const float h = steps[j];
      auto bezier = [h](const SplineRecord& r) {
        return CubicBezier<float>{r.a, r.a + h * r.b / 3, r.a + h * (2 * r.b + h * r.c) / 3,
                                  r.a + h * (r.b + h * (r.c + h * r.d))};
      };
      const CubicBezier<float> x = bezier(xSpline[j]), y = bezier(ySpline[j]), p = bezier(pressureSpline[j]);
      const CubicBezier<float> tf = bezier(timeSpline[j]);
      const CubicBezier<long long> t{static_cast<long long>(tf.p0), static_cast<long long>(tf.p1),
                                     static_cast<long long>(tf.p2), static_cast<long long>(tf.p3)};
      if (j == 0) target.moveTo(deliveredSample(x.p0, y.p0, t.p0, p.p0));
      interpolateBezierCurve(target, x, y, t, p);
    }
    return;
  }
  target.moveTo(deliveredSample(xs[0], ys[0], timestamps[0], pressures[0]));
  for (size_t i = 1; i < n; ++i) target.lineTo(deliveredSample(xs[i], ys[i], timestamps[i], pressures[i]));
}

template <typename Target>
void Smoother::interpolateBezierCurve(Target& target, const CubicBezier<float>& x, const CubicBezier<float>& y,
                                      const CubicBezier<long long>& time, const CubicBezier<float>& pressure,
                                      int depth) const {
  if (depth >= kMaxSubdivisionDepth ||
      (computePointSegmentSquaredDistance(x.p1, y.p1, x.p0, y.p0, x.p3, y.p3) < approximation &&
       computePointSegmentSquaredDistance(x.p2, y.p2, x.p0, y.p0, x.p3, y.p3) < approximation)) {
    target.lineTo(deliveredSample(x.p3, y.p3, time.p3, pressure.p3));
    return;
  }
  auto split = [](const auto& c, auto mid, auto& left, auto& right) {
    const auto m01 = mid(c.p0, c.p1), m12 = mid(c.p1, c.p2), m23 = mid(c.p2, c.p3);
    const auto m012 = mid(m01, m12), m123 = mid(m12, m23), m = mid(m012, m123);
    left = {c.p0, m01, m012, m};
    right = {m, m123, m23, c.p3};
  };
  auto midFloat = [](float a, float b) { return (a + b) / 2; };
  auto midTime = [](long long a, long long b) {
    return static_cast<long long>(static_cast<float>(a + b) * 0.5f);
  };
  CubicBezier<float> xl, xr, yl, yr, pl, pr;
  CubicBezier<long long> tl, tr;
  split(x, midFloat, xl, xr);
  split(y, midFloat, yl, yr);
  split(pressure, midFloat, pl, pr);
  split(time, midTime, tl, tr);
  interpolateBezierCurve(target, xl, yl, tl, pl, depth + 1);
  interpolateBezierCurve(target, xr, yr, tr, pr, depth + 1);
}

}  // namespace atk::core
