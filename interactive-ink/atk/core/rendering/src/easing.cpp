#include "atk/core/easing.h"

#include <cmath>

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kElastic = 20.420352248333657;  // 13π/2
// π rounded to single precision, as the parametric curves use it.
constexpr double kFloatPi = 3.1415927410125732;

double backCurve(double f) { return f * f * f - f * std::sin(f * kPi); }
}  // namespace

extern "C" {

double LinearInterpolationIn(double p) { return p; }
double LinearInterpolationOut(double p) { return 1 - p; }
double LinearInterpolationInOut(double p) { return p < 0.5 ? 2 * p : 1 - (p - 0.5) * 2; }
double QuadraticEaseIn(double p) { return p * p; }
double QuadraticEaseOut(double p) { return -(p * (p - 2)); }
double QuadraticEaseInOut(double p) { return p < 0.5 ? 2 * p * p : 4 * p - 2 * p * p - 1; }
double CubicEaseIn(double p) { return p * p * p; }
double CubicEaseOut(double p) {
  const double f = p - 1;
  return f * f * f + 1;
}
double CubicEaseInOut(double p) {
  if (p < 0.5) return 4 * p * p * p;
  const double f = 2 * p - 2;
  return 0.5 * f * f * f + 1;
}
double QuarticEaseIn(double p) { return p * p * p * p; }
double QuarticEaseOut(double p) {
  const double f = p - 1;
  return 1 + f * f * f * (1 - p);
}
double QuarticEaseInOut(double p) {
  if (p < 0.5) return 8 * p * p * p * p;
  const double f = p - 1;
  return 1 - 8 * f * f * f * f;
}
double QuinticEaseIn(double p) { return p * p * p * p * p; }
double QuinticEaseOut(double p) {
  const double f = p - 1;
  return f * f * f * f * f + 1;
}
double QuinticEaseInOut(double p) {
  if (p < 0.5) return 16 * p * p * p * p * p;
  const double f = 2 * p - 2;
  return 0.5 * f * f * f * f * f + 1;
}
double SineEaseIn(double p) { return std::sin((p - 1) * kHalfPi) + 1; }
double SineEaseOut(double p) { return std::sin(p * kHalfPi); }
double SineEaseInOut(double p) { return 0.5 * (1 - std::cos(p * kPi)); }
double CircularEaseIn(double p) { return 1 - std::sqrt(1 - p * p); }
double CircularEaseOut(double p) { return std::sqrt((2 - p) * p); }
double CircularEaseInOut(double p) {
  if (p < 0.5) return 0.5 * (1 - std::sqrt(1 - 4 * (p * p)));
  return 0.5 * (std::sqrt(-((2 * p) - 3) * ((2 * p) - 1)) + 1);
}
double ExponentialEaseIn(double p) { return p == 0.0 ? p : std::pow(2, 10 * (p - 1)); }
double ExponentialEaseOut(double p) { return p == 1.0 ? p : 1 - std::pow(2, -10 * p); }
double ExponentialEaseInOut(double p) {
  if (p == 0.0 || p == 1.0) return p;
  if (p < 0.5) return 0.5 * std::pow(2, (20 * p) - 10);
  return -0.5 * std::pow(2, (-20 * p) + 10) + 1;
}
double ElasticEaseIn(double p) { return std::sin(kElastic * p) * std::pow(2, 10 * (p - 1)); }
double ElasticEaseOut(double p) { return std::sin(-kElastic * (p + 1)) * std::pow(2, -10 * p) + 1; }
double ElasticEaseInOut(double p) {
  if (p < 0.5) return 0.5 * std::sin(kElastic * (2 * p)) * std::pow(2, 10 * ((2 * p) - 1));
  return 0.5 * (std::sin(-kElastic * (2 * p)) * std::pow(2, -10 * ((2 * p) - 1)) + 2);
}
double BackEaseIn(double p) { return backCurve(p); }
double BackEaseOut(double p) { return 1 - backCurve(1 - p); }
double BackEaseInOut(double p) {
  if (p < 0.5) return 0.5 * backCurve(2 * p);
  return 0.5 * (1 - backCurve(1 - (2 * p - 1))) + 0.5;
}
double BounceEaseOut(double p) {
  if (p < 4 / 11.0) return (121 * p * p) * 0.0625;
  if (p < 8 / 11.0) return (363 / 40.0 * p * p) - (99 / 10.0 * p) + 17 / 5.0;
  if (p < 9 / 10.0) return (4356 / 361.0 * p * p) - (35442 / 1805.0 * p) + 16061 / 1805.0;
  return (54 / 5.0 * p * p) - (513 / 25.0 * p) + 268 / 25.0;
}
double BounceEaseIn(double p) { return 1 - BounceEaseOut(1 - p); }
double BounceEaseInOut(double p) {
  if (p < 0.5) return 0.5 * BounceEaseIn(p * 2);
  return 0.5 * BounceEaseOut(p * 2 - 1) + 0.5;
}

}  // extern "C"

namespace atk::core::animation {

namespace {

double parametricCurve(double a, double b, double x) { return std::pow(x, a) - b * x * std::sin(kFloatPi * x); }

double parametricInOut(double a, double b, double p) {
  if (p < 0.5) return 0.5 * parametricCurve(a, b, 2 * p);
  return 0.5 * (1 - parametricCurve(a, b, 2 - 2 * p)) + 0.5;
}

}  // namespace

EasingFunction EasingFunction::linear(AnimationDirection direction) { return {0, 0, 0, 4, direction}; }
EasingFunction EasingFunction::parametric(float a, float b, AnimationDirection direction) {
  return {0, a, b, 0, direction};
}
EasingFunction EasingFunction::elastic(AnimationDirection direction) { return {0, 1, 0, 2, direction}; }
EasingFunction EasingFunction::bounce(float factor, AnimationDirection direction) {
  return {0, factor, 0, 3, direction};
}
EasingFunction EasingFunction::exponential(float factor, AnimationDirection direction) {
  return {0, factor, 0, 1, direction};
}

double EasingFunction::predictPosition(double p) const {
  switch (kind) {
    case 0:
      switch (direction) {
        case AnimationDirection::In: return parametricCurve(a, b, p);
        case AnimationDirection::Out: return 1 - parametricCurve(a, b, 1 - p);
        case AnimationDirection::InOut: return parametricInOut(a, b, p);
        case AnimationDirection::OutIn: return parametricInOut(a, b, 1 - p);
      }
      return p;
    case 1:
      switch (direction) {
        case AnimationDirection::In: return ExponentialEaseIn(p);
        case AnimationDirection::Out: return ExponentialEaseOut(p);
        case AnimationDirection::InOut: return ExponentialEaseInOut(p);
        case AnimationDirection::OutIn: return ExponentialEaseInOut(1 - p);
      }
      return p;
    case 2:
      switch (direction) {
        case AnimationDirection::In: return ElasticEaseIn(p);
        case AnimationDirection::Out: return ElasticEaseOut(p);
        case AnimationDirection::InOut:
        case AnimationDirection::OutIn: return ElasticEaseInOut(p);
      }
      return p;
    case 3: {
      double q = p;
      if (a != 0 && a != 1) {
        q = std::pow(p, 1 / a);
        // A factor that warps the progress out of [0, 1] (a negative one, for instance) is held to it.
        if (!(q >= 0)) q = 0;
        if (q > 1) q = 1;
      }
      switch (direction) {
        case AnimationDirection::In: return BounceEaseIn(q);
        case AnimationDirection::Out: return BounceEaseOut(q);
        case AnimationDirection::InOut: return BounceEaseInOut(q);
        case AnimationDirection::OutIn: return BounceEaseInOut(1 - q);
      }
      return q;
    }
    default:
      switch (direction) {
        case AnimationDirection::In: return p;
        case AnimationDirection::Out: return 1 - p;
        case AnimationDirection::InOut: return p < 0.5 ? 2 * p : 2 - 2 * p;
        case AnimationDirection::OutIn: return 1 - (p < 0.5 ? 2 * p : 2 - 2 * p);
      }
      return p;
  }
}

void EasingFunction::invertDirection() {
  switch (direction) {
    case AnimationDirection::In: direction = AnimationDirection::Out; break;
    case AnimationDirection::Out: direction = AnimationDirection::In; break;
    case AnimationDirection::InOut: direction = AnimationDirection::OutIn; break;
    case AnimationDirection::OutIn: direction = AnimationDirection::InOut; break;
  }
}

}  // namespace atk::core::animation
