#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "atk/core/smoother.h"

namespace {

using atk::core::PointerInfo;
using atk::core::Smoother;

struct Delivery {
  std::vector<PointerInfo> points;
  int moves = 0;
  void moveTo(const PointerInfo& sample) {
    ++moves;
    points.push_back(sample);
  }
  void lineTo(const PointerInfo& sample) { points.push_back(sample); }
};

PointerInfo sample(float x, float y, float pressure = 0.5f, int64_t timestamp = 0) {
  PointerInfo result;
  result.x = x;
  result.y = y;
  result.pressure = pressure;
  result.timestamp = timestamp;
  result.pointerType = atk::core::PointerType::Pen;
  result.pointerId = 7;
  return result;
}

// Feeds the samples with parameters 0, 0.5, 1, ... as the pressure simulator does.
Delivery smooth(Smoother& smoother, const std::vector<PointerInfo>& samples) {
  for (size_t i = 0; i < samples.size(); ++i) {
    if (i == 0)
      smoother.moveTo(samples[i], 0);
    else
      smoother.lineTo(samples[i], 0.5f * static_cast<float>(i));
  }
  Delivery delivery;
  smoother.sendTo(delivery);
  return delivery;
}

const std::vector<PointerInfo> kCurve = {sample(0, 0, 0.2f, 1000), sample(10, 5, 0.4f, 1010),
                                         sample(20, 0, 0.6f, 1020), sample(30, 8, 0.8f, 1030),
                                         sample(40, 2, 0.5f, 1040)};

TEST(Smoother, Settings) {
  Smoother smoother;
  EXPECT_EQ(smoother.smoothing, 1.0f);
  EXPECT_EQ(smoother.approximation, 0.015625f);
  smoother.setApproximation(0.5f);
  EXPECT_EQ(smoother.approximation, 0.25f);
  smoother.setSmoothing(0.25f);
  EXPECT_EQ(smoother.smoothing, 0.25f);
}

TEST(Smoother, FourSamplesAreSmoothedThreePassUnchanged) {
  Smoother four;
  const Delivery smoothed = smooth(four, {kCurve.begin(), kCurve.begin() + 4});
  EXPECT_FLOAT_EQ(four.smoothingWeight(), 0.003125f);
  EXPECT_EQ(smoothed.moves, 1);
  EXPECT_GT(smoothed.points.size(), 4u);
  // The first delivered point is the fitted value, not the raw sample.
  EXPECT_EQ(smoothed.points[0].x, four.xSpline[0].a);
  EXPECT_NE(smoothed.points[0].y, 0.0f);
  EXPECT_EQ(smoothed.points[0].pointerType, atk::core::PointerType::Undefined);
  EXPECT_EQ(smoothed.points[0].pointerId, -1);

  Smoother three;
  const Delivery raw = smooth(three, {kCurve.begin(), kCurve.begin() + 3});
  ASSERT_EQ(raw.points.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(raw.points[i].x, kCurve[i].x);
    EXPECT_EQ(raw.points[i].y, kCurve[i].y);
    EXPECT_EQ(raw.points[i].timestamp, kCurve[i].timestamp);
    EXPECT_EQ(raw.points[i].pressure, kCurve[i].pressure);
  }
  Smoother empty;
  EXPECT_TRUE(smooth(empty, {}).points.empty());
}

TEST(Smoother, SmoothedCoefficientsSolveTheBandedSystem) {
  std::vector<PointerInfo> samples = kCurve;
  samples.push_back(sample(50, 9, 0.3f, 1050));
  samples.push_back(sample(55, 20, 0.3f, 1060));
  Smoother smoother;
  smoother.setSmoothing(3);
  for (size_t i = 0; i < samples.size(); ++i) {
    if (i == 0)
      smoother.moveTo(samples[i], 0);
    else
      smoother.lineTo(samples[i], 0.5f * static_cast<float>(i));
  }
  ASSERT_TRUE(smoother.solve());
  const size_t n = samples.size();
  const std::vector<float>& h = smoother.steps;
  for (size_t j = 1; j + 1 < n; ++j) {
    float sum = 0;
    for (int k = -2; k <= 2; ++k) {
      const long column = static_cast<long>(j) + k;
      if (column >= 1 && column <= static_cast<long>(n) - 2)
        sum += smoother.bandMatrix[j - 1][static_cast<size_t>(k + 2)] * smoother.ySpline[static_cast<size_t>(column)].c;
    }
    const float rhs = 3 * ((samples[j + 1].y - samples[j].y) / h[j] - (samples[j].y - samples[j - 1].y) / h[j - 1]);
    EXPECT_NEAR(sum, rhs, 1e-3f * (1 + std::fabs(rhs))) << j;
  }
  // The curves join: each segment ends where the next begins.
  for (size_t j = 0; j + 1 < n; ++j) {
    const auto& r = smoother.ySpline[j];
    EXPECT_NEAR(r.a + h[j] * (r.b + h[j] * (r.c + h[j] * r.d)), smoother.ySpline[j + 1].a, 1e-3f) << j;
  }
}

TEST(Smoother, ZeroSmoothingInterpolatesTheSamples) {
  Smoother smoother;
  smoother.setSmoothing(0);
  const Delivery delivery = smooth(smoother, kCurve);
  EXPECT_EQ(delivery.points[0].x, 0.0f);
  EXPECT_EQ(delivery.points[0].y, 0.0f);
  EXPECT_EQ(delivery.points[0].timestamp, 1000);
  // Every sample is the end of a segment, so it is among the delivered points.
  for (const PointerInfo& expected : kCurve) {
    bool found = false;
    for (const PointerInfo& point : delivery.points)
      found = found || (std::fabs(point.x - expected.x) < 1e-3f && std::fabs(point.y - expected.y) < 1e-3f &&
                        std::fabs(point.pressure - expected.pressure) < 1e-4f);
    EXPECT_TRUE(found) << expected.x;
  }
  EXPECT_NEAR(static_cast<double>(delivery.points.back().timestamp), 1040, 1);
}

TEST(Smoother, NearDuplicatesAreDroppedAndTheirParameterForgotten) {
  Smoother smoother;
  smoother.moveTo(sample(1, 1), 0);
  smoother.lineTo(sample(1 + 5e-7f, 1 - 5e-7f), 0.5f);
  smoother.lineTo(sample(2, 1), 1.0f);
  EXPECT_EQ(smoother.xs.size(), 2u);
  ASSERT_EQ(smoother.steps.size(), 1u);
  EXPECT_EQ(smoother.steps[0], 1.0f);
  EXPECT_EQ(smoother.lastParameter, 1.0f);
  // moveTo restarts the stroke.
  smoother.moveTo(sample(5, 5), 3);
  EXPECT_EQ(smoother.xs.size(), 1u);
  EXPECT_TRUE(smoother.steps.empty());
}

TEST(Smoother, StraightEvenStrokeGivesOnePointPerSegment) {
  std::vector<PointerInfo> line;
  for (int i = 0; i < 8; ++i) line.push_back(sample(static_cast<float>(i) * 4, static_cast<float>(i) * 3));
  Smoother smoother;
  EXPECT_EQ(smooth(smoother, line).points.size(), line.size());
}

TEST(Smoother, FlatterToleranceGivesFewerPoints) {
  Smoother fine, coarse;
  fine.setApproximation(0.01f);
  coarse.setApproximation(2.0f);
  EXPECT_GT(smooth(fine, kCurve).points.size(), smooth(coarse, kCurve).points.size());
}

TEST(Smoother, ZeroToleranceStillEnds) {
  std::vector<PointerInfo> line;
  for (int i = 0; i < 4; ++i) line.push_back(sample(static_cast<float>(i), 0));
  Smoother smoother;
  smoother.setApproximation(0);
  const Delivery delivery = smooth(smoother, line);
  EXPECT_EQ(delivery.points.size(), 1u + 3u * (1u << Smoother::kMaxSubdivisionDepth));
}

TEST(Smoother, PointSegmentSquaredDistance) {
  const struct {
    float px, py, expected;
  } cases[] = {
      {-3, 4, 25},  // before A
      {13, 4, 25},  // past B
      {5, 2, 4},    // across the segment
      {5, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(atk::core::computePointSegmentSquaredDistance(c.px, c.py, 0, 0, 10, 0), c.expected) << c.px;
  // A degenerate segment is the distance to its point.
  EXPECT_FLOAT_EQ(atk::core::computePointSegmentSquaredDistance(3, 4, 0, 0, 0, 0), 25);
}

}  // namespace
