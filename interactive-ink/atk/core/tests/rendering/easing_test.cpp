#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>

#include "atk/core/easing.h"

namespace {

using atk::core::animation::AnimationDirection;
using atk::core::animation::EasingFunction;

TEST(EasingCurves, AllThirtyThreeAreExportedWithCLinkage) {
  const char* names[] = {
      "LinearInterpolationIn", "LinearInterpolationOut", "LinearInterpolationInOut", "QuadraticEaseIn",
      "QuadraticEaseOut",      "QuadraticEaseInOut",     "CubicEaseIn",              "CubicEaseOut",
      "CubicEaseInOut",        "QuarticEaseIn",          "QuarticEaseOut",           "QuarticEaseInOut",
      "QuinticEaseIn",         "QuinticEaseOut",         "QuinticEaseInOut",         "SineEaseIn",
      "SineEaseOut",           "SineEaseInOut",          "CircularEaseIn",           "CircularEaseOut",
      "CircularEaseInOut",     "ExponentialEaseIn",      "ExponentialEaseOut",       "ExponentialEaseInOut",
      "ElasticEaseIn",         "ElasticEaseOut",         "ElasticEaseInOut",         "BackEaseIn",
      "BackEaseOut",           "BackEaseInOut",          "BounceEaseIn",             "BounceEaseOut",
      "BounceEaseInOut"};
  static_assert(sizeof(names) / sizeof(names[0]) == 33);
  void* library = dlopen("libqorvi.so", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr) << dlerror();
  for (const char* name : names) {
    auto curve = reinterpret_cast<double (*)(double)>(dlsym(library, name));
    ASSERT_NE(curve, nullptr) << name;
    if (std::string(name).find("Out") != std::string::npos && std::string(name).find("Linear") == 0) continue;
    EXPECT_NEAR(curve(0.0), 0.0, 1e-3) << name;
  }
  dlclose(library);
}

TEST(EasingCurves, ExactEndsAndShapes) {
  EXPECT_EQ(ExponentialEaseIn(0), 0.0);
  EXPECT_EQ(ExponentialEaseOut(1), 1.0);
  EXPECT_EQ(ExponentialEaseInOut(0), 0.0);
  EXPECT_EQ(ExponentialEaseInOut(1), 1.0);
  EXPECT_EQ(LinearInterpolationInOut(0.5), 1.0);
  EXPECT_EQ(LinearInterpolationInOut(1), 0.0);
  const struct {
    double (*curve)(double);
    double p;
    double expected;
  } table[] = {
      {QuadraticEaseOut, 0.5, 0.75},     {CubicEaseInOut, 0.25, 0.0625},     {QuarticEaseOut, 0.5, 0.9375},
      {QuinticEaseInOut, 0.75, 0.984375}, {SineEaseInOut, 0.5, 0.5},          {CircularEaseOut, 1, 1},
      {BounceEaseOut, 1, 1},             {BounceEaseOut, 0.2, 121 * 0.04 * 0.0625}, {BounceEaseIn, 0, 0},
      {BackEaseIn, 1, 1},                {ElasticEaseOut, 0, 0},              {CircularEaseInOut, 0.5, 0.5},
  };
  for (const auto& row : table) EXPECT_NEAR(row.curve(row.p), row.expected, 1e-9) << row.p;
}

TEST(EasingFunctions, KindsAndDirections) {
  auto linearOut = EasingFunction::linear(AnimationDirection::Out);
  EXPECT_EQ(linearOut.predictPosition(0), 1.0);
  EXPECT_EQ(linearOut.predictPosition(1), 0.0);
  auto identity = EasingFunction::parametric(1, 0, AnimationDirection::Out);
  EXPECT_DOUBLE_EQ(identity.predictPosition(0.3), 0.3);
  EXPECT_DOUBLE_EQ(EasingFunction::parametric(2, 0, AnimationDirection::Out).predictPosition(0.5),
                   QuadraticEaseOut(0.5));

  for (double p : {0.1, 0.4, 0.6, 0.9}) {
    EXPECT_EQ(EasingFunction::elastic(AnimationDirection::OutIn).predictPosition(p),
              EasingFunction::elastic(AnimationDirection::InOut).predictPosition(p));
    EXPECT_EQ(EasingFunction::exponential(1, AnimationDirection::OutIn).predictPosition(p),
              ExponentialEaseInOut(1 - p));
    EXPECT_DOUBLE_EQ(EasingFunction::bounce(2, AnimationDirection::In).predictPosition(p),
                     BounceEaseIn(std::sqrt(p)));
    EXPECT_EQ(EasingFunction::bounce(1, AnimationDirection::In).predictPosition(p), BounceEaseIn(p));
    EXPECT_EQ(EasingFunction::bounce(0, AnimationDirection::In).predictPosition(p), BounceEaseIn(p));
    EXPECT_EQ(EasingFunction::linear(AnimationDirection::OutIn).predictPosition(p),
              1 - EasingFunction::linear(AnimationDirection::InOut).predictPosition(p));
  }
  // A factor that warps the progress out of [0, 1] is held to it.
  EXPECT_EQ(EasingFunction::bounce(-1, AnimationDirection::In).predictPosition(0.5), BounceEaseIn(1));

  auto moving = EasingFunction::linear(AnimationDirection::In);
  EXPECT_EQ(moving.currentPosition(), 0.0);
  EXPECT_EQ(moving.advance(0.25), 0.25);
  EXPECT_EQ(moving.currentPosition(), 0.25);
  moving.invertDirection();
  EXPECT_EQ(moving.direction, AnimationDirection::Out);
  EXPECT_EQ(moving.predictPosition(0.25), 0.75);
  auto both = EasingFunction::linear(AnimationDirection::InOut);
  both.invertDirection();
  EXPECT_EQ(both.direction, AnimationDirection::OutIn);
}

}  // namespace
