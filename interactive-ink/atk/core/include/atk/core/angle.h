// Angles in radians that wrap: PeriodicAngle<N> keeps its value in the window (-N·π/2, N·π/2], so two
// angles that denote the same thing hold the same value. ValuedAngle is a plain, unwrapped angle.
#pragma once

#include <cmath>

#include "atk/core/geometry.h"

namespace atk::core {

struct ValuedAngle {
  double value = 0;
  ValuedAngle() = default;
  explicit ValuedAngle(double radians) : value(radians) {}
};

template <unsigned N>
class PeriodicAngle {
  static_assert(N == 1 || N == 2 || N == 4, "the kit uses the windows of one, two and four half-turns");

 public:
  // Half window and period, as the nearest doubles and the nearest floats of the multiples of π.
  static constexpr double kHalf = N == 1 ? 1.5707963267948966 : N == 2 ? 3.141592653589793 : 6.283185307179586;
  static constexpr double kPeriod = 2 * kHalf;
  static constexpr float kHalfF = N == 1 ? 1.5707964f : N == 2 ? 3.1415927f : 6.2831855f;
  static constexpr float kPeriodF = N == 1 ? 3.1415927f : N == 2 ? 6.2831855f : 12.566371f;
  static constexpr double kTwoPi = 6.283185307179586;

  PeriodicAngle() = default;
  PeriodicAngle(float radians) : value_(normalize(radians)) {}
  PeriodicAngle(double radians) : value_(normalize(radians)) {}
  PeriodicAngle(const ValuedAngle& angle) : value_(normalize(angle.value)) {}
  // The direction of the vector from `from` to `to`.
  PeriodicAngle(const Point& from, const Point& to)
      : value_(normalize(std::atan2(double(to.y) - double(from.y), double(to.x) - double(from.x)))) {}
  // The signed angle at (x2, y2) from the ray towards (x1, y1) to the ray towards p3; -π/2 when undefined.
  PeriodicAngle(double x1, double y1, double x2, double y2, const Point& p3) {
    const double ux = x2 - x1, uy = y2 - y1;
    const double vx = x2 - double(p3.x), vy = y2 - double(p3.y);
    double angle = std::atan2(ux * vy - uy * vx, uy * vy + vx * ux);
    if (std::isnan(angle)) angle = -1.5707963267948966;
    value_ = normalize(angle);
  }
  PeriodicAngle(const Point& p1, const Point& p2, const Point& p3) : PeriodicAngle(p1.x, p1.y, p2.x, p2.y, p3) {}

  static PeriodicAngle Undefined() {
    PeriodicAngle angle;
    angle.value_ = std::nan("");
    return angle;
  }
  static PeriodicAngle fromDegrees(double degrees) { return PeriodicAngle((degrees * 3.141592653589793) / 180.0); }

  static double normalize(double x) {
    if (x > -kHalf && x <= kHalf) return x;
    double r = std::fmod(x + kHalf, kPeriod) - kHalf;
    if (r <= -kHalf) r += kPeriod;
    return r;
  }
  static double normalize(float x) {
    float r = x;
    if (!(x > -kHalfF && x <= kHalfF)) {
      r = std::fmod(x + kHalfF, kPeriodF) - kHalfF;
      if (r <= -kHalfF) r += kPeriodF;
    }
    return promoteHalfPiSpan(r);
  }
  // The float half window stands for the exact double one.
  static double promoteHalfPiSpan(float x) { return x == kHalfF ? kHalf : double(x); }
  static double normalizePositive(double x) {
    const double r = normalize(x);
    return r < 0 ? r + kPeriod : r;
  }

  double value() const { return value_; }
  operator double() const { return value_; }
  double valueModuloTwoPI() const { return normalizePositive(value_); }
  float valueModuloTwoPIAsFloat() const { return static_cast<float>(valueModuloTwoPI()); }

  // Whether this angle lies on the arc from `start` over `span` (start included, end excluded).
  bool isInRange(const PeriodicAngle& start, const ValuedAngle& span) const {
    const double w = span.value;
    if (std::fabs(w) >= kTwoPi) return true;
    double s = normalize(start.value_);
    if (!(w > 0)) s = normalize(s + w);
    double c = normalize(value_);
    if (s > c) c += kTwoPi;
    return c < s + std::fabs(w);
  }

  static PeriodicAngle minDiff(const PeriodicAngle& a, const PeriodicAngle& b, double tolerance) {
    const auto [d1, d2] = differences(a, b, tolerance);
    return PeriodicAngle(d2 < d1 ? d2 : d1);
  }
  static PeriodicAngle maxDiff(const PeriodicAngle& a, const PeriodicAngle& b, double tolerance) {
    const auto [d1, d2] = differences(a, b, tolerance);
    return PeriodicAngle(d1 < d2 ? d2 : d1);
  }

  PeriodicAngle operator-() const { return PeriodicAngle(-normalize(value_)); }
  PeriodicAngle& operator+=(const ValuedAngle& by) {
    value_ = normalize(normalize(value_) + by.value);
    return *this;
  }
  PeriodicAngle& operator-=(const ValuedAngle& by) {
    value_ = normalize(normalize(value_) - by.value);
    return *this;
  }
  PeriodicAngle& operator*=(double factor) {
    value_ = normalize(normalize(value_) * factor);
    return *this;
  }
  PeriodicAngle& operator/=(double divisor) {
    value_ = normalize(normalize(value_) / divisor);
    return *this;
  }
  PeriodicAngle abs() const { return PeriodicAngle(std::fabs(normalize(value_))); }

  bool almostEquals(const PeriodicAngle& other, double tolerance) const {
    if (std::fabs(value_ - other.value_) < tolerance) return true;
    return std::fabs(valueModuloTwoPI() - other.valueModuloTwoPI()) < tolerance;
  }
  PeriodicAngle roundedAround(const PeriodicAngle& other, double tolerance) const {
    return almostEquals(other, tolerance) ? other : *this;
  }

 private:
  struct Differences {
    double d1, d2;
  };
  static Differences differences(const PeriodicAngle& a, const PeriodicAngle& b, double tolerance) {
    const double d1 = std::fabs(a.value_ - b.value_);
    double d2 = std::fabs(a.valueModuloTwoPI() - b.valueModuloTwoPI());
    if (std::fabs(d1 - d2) < tolerance) d2 = kTwoPi - d1;
    return {d1, d2};
  }

  double value_ = 0;
};

}  // namespace atk::core
