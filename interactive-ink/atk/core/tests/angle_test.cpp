#include <gtest/gtest.h>

#include <cmath>

#include "atk/core/angle.h"

namespace {

using atk::core::PeriodicAngle;
using atk::core::Point;
using atk::core::ValuedAngle;

TEST(PeriodicAngles, Normalisation) {
  const std::tuple<double, double, const char*> two[] = {
      {-M_PI, M_PI, "-π"}, {3 * M_PI, M_PI, "3π"}, {2 * M_PI, 0, "2π"}, {M_PI, M_PI, "π"}};
  for (const auto& [given, held, name] : two) EXPECT_NEAR(PeriodicAngle<2>(given).value(), held, 1e-12) << name;
  EXPECT_NEAR(PeriodicAngle<4>(3 * M_PI).value(), -M_PI, 1e-12);
  EXPECT_NEAR(PeriodicAngle<1>(-M_PI / 2).value(), M_PI / 2, 1e-12);
  EXPECT_NEAR(PeriodicAngle<1>(M_PI / 2).value(), M_PI / 2, 1e-12);
  EXPECT_NEAR(PeriodicAngle<1>(3 * M_PI / 4).value(), -M_PI / 4, 1e-12);
  EXPECT_EQ(PeriodicAngle<2>(3.1415927f).value(), M_PI);  // the float π holds exactly the double π
  const PeriodicAngle<2> degrees = PeriodicAngle<2>::fromDegrees(270);
  EXPECT_NEAR(degrees.value(), -M_PI / 2, 1e-12);
  EXPECT_NEAR(degrees.valueModuloTwoPI(), 3 * M_PI / 2, 1e-12);
  EXPECT_TRUE(std::isnan(PeriodicAngle<2>::Undefined().value()));
  EXPECT_FALSE(PeriodicAngle<2>::Undefined().almostEquals(PeriodicAngle<2>::Undefined(), 10));
}

TEST(PeriodicAngles, ThreePointsWithNaN) {
  const Point nan{NAN, 0};
  EXPECT_NEAR((PeriodicAngle<2>(nan, {0, 0}, {1, 1}).value()), -M_PI / 2, 1e-12);
  EXPECT_NEAR((PeriodicAngle<4>(nan, {0, 0}, {1, 1}).value()), -M_PI / 2, 1e-12);
  EXPECT_NEAR((PeriodicAngle<1>(nan, {0, 0}, {1, 1}).value()), M_PI / 2, 1e-12);
}

TEST(PeriodicAngles, ArcMembership) {
  const std::tuple<double, double, double, bool> cases[] = {
      {3.1, 0.3, -3.1, true}, {3.1, 0.3, 3.0, false}, {0, -0.2, -0.1, true},
      {0, 0, 0, false},       {0, 2 * M_PI, 1, true},
  };
  for (const auto& [start, span, angle, inside] : cases)
    EXPECT_EQ(PeriodicAngle<2>(angle).isInRange(PeriodicAngle<2>(start), ValuedAngle(span)), inside)
        << start << " " << span << " " << angle;
}

TEST(PeriodicAngles, Differences) {
  using A = PeriodicAngle<2>;
  EXPECT_NEAR(A::minDiff(A(3.0), A(-3.0), 0.001).value(), 2 * M_PI - 6, 1e-12);
  EXPECT_NEAR(A::maxDiff(A(3.0), A(-3.0), 0.001).value(), 6 - 2 * M_PI, 1e-12);
  EXPECT_NEAR(A::minDiff(A(0.5), A(0.25), 0.001).value(), 0.25, 1e-12);
  EXPECT_NEAR(A::maxDiff(A(0.5), A(0.25), 0.001).value(), -0.25, 1e-12);
  const A nearPi(M_PI - 0.001), nearMinusPi(-M_PI + 0.001);
  EXPECT_TRUE(nearPi.almostEquals(nearMinusPi, 0.01));
  EXPECT_EQ(nearPi.roundedAround(nearMinusPi, 0.01).value(), nearMinusPi.value());
}

}  // namespace
