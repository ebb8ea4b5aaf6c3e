// Easing of an animation's linear progress, and the curves the library exports for clients.
#pragma once

#include <cstdint>

extern "C" {
double LinearInterpolationIn(double p);
double LinearInterpolationOut(double p);
double LinearInterpolationInOut(double p);
double QuadraticEaseIn(double p);
double QuadraticEaseOut(double p);
double QuadraticEaseInOut(double p);
double CubicEaseIn(double p);
double CubicEaseOut(double p);
double CubicEaseInOut(double p);
double QuarticEaseIn(double p);
double QuarticEaseOut(double p);
double QuarticEaseInOut(double p);
double QuinticEaseIn(double p);
double QuinticEaseOut(double p);
double QuinticEaseInOut(double p);
double SineEaseIn(double p);
double SineEaseOut(double p);
double SineEaseInOut(double p);
double CircularEaseIn(double p);
double CircularEaseOut(double p);
double CircularEaseInOut(double p);
double ExponentialEaseIn(double p);
double ExponentialEaseOut(double p);
double ExponentialEaseInOut(double p);
double ElasticEaseIn(double p);
double ElasticEaseOut(double p);
double ElasticEaseInOut(double p);
double BackEaseIn(double p);
double BackEaseOut(double p);
double BackEaseInOut(double p);
double BounceEaseIn(double p);
double BounceEaseOut(double p);
double BounceEaseInOut(double p);
}

namespace atk::core::animation {

enum class AnimationDirection : int32_t { In = 0, Out = 1, InOut = 2, OutIn = 3 };

struct EasingFunction {
  double position = 0;
  double a = 0;
  double b = 0;
  int32_t kind = 4;
  AnimationDirection direction = AnimationDirection::In;

  static EasingFunction linear(AnimationDirection direction);
  static EasingFunction parametric(float a, float b, AnimationDirection direction);
  static EasingFunction elastic(AnimationDirection direction);
  static EasingFunction bounce(float factor, AnimationDirection direction);
  static EasingFunction exponential(float factor, AnimationDirection direction);

  double currentPosition() const { return position; }
  double predictPosition(double progress) const;
  double advance(double progress) { return position = predictPosition(progress); }
  void invertDirection();
};

}  // namespace atk::core::animation
