// The arithmetic of geometric scoring, on its own.
#include <gtest/gtest.h>

#include <vector>

#include "scoring.h"

namespace gesture::scoring {
namespace {

TEST(ScoringTest, ThresholdsFollowTheSensitivity) {
  EXPECT_NEAR(thresholdFor(1.0f, 0.3f), 0.3f, 1e-6);
  EXPECT_NEAR(thresholdFor(0.001f, 0.3f), 1.0f, 1e-6);
  EXPECT_NEAR(thresholdFor(0.5f, 0.3f), 0.65035f, 1e-5);
}

TEST(ScoringTest, CalibrationRowsAndCuts) {
  struct Row {
    uint32_t geometry;
    float c;
  };
  const Row rows[] = {{QE_GESTURE_GEOMETRY_LEFT, 0.5f},   {QE_GESTURE_GEOMETRY_PIGTAIL, 0.66f},
                      {QE_GESTURE_GEOMETRY_ELLIPSE, 0.3f}, {QE_GESTURE_GEOMETRY_BOTTOM_ARC, 0.5f},
                      {QE_GESTURE_GEOMETRY_ARROW, 0.4f},   {QE_GESTURE_GEOMETRY_PERP, 0.23f},
                      {QE_GESTURE_GEOMETRY_ANGLE, 0.05f}};
  for (const Row& r : rows) EXPECT_NEAR(calibrate(r.geometry, r.c), 0.5f, 1e-6) << r.geometry;
  EXPECT_NEAR(calibrate(QE_GESTURE_GEOMETRY_LEFT, 0.29f), 0.0411f, 1e-4);
  EXPECT_EQ(calibrate(QE_GESTURE_GEOMETRY_SCRATCH, 0.7f), 0.7f);

  float raw[kGeometries] = {}, thresholds[kGeometries], scores[kGeometries][2];
  for (float& t : thresholds) t = 0.3f;
  raw[QE_GESTURE_GEOMETRY_UNDEFINED] = 0.5f;
  raw[QE_GESTURE_GEOMETRY_LEFT] = 0.29f;
  scoreAll(raw, thresholds, true, true, scores);
  EXPECT_EQ(scores[QE_GESTURE_GEOMETRY_LEFT][0], 0.0f);
  EXPECT_EQ(scores[QE_GESTURE_GEOMETRY_UNDEFINED][0], 0.5f);
  EXPECT_EQ(scores[QE_GESTURE_GEOMETRY_UNDEFINED][1], 1.0f);
  const float zeros[kGeometries] = {};
  scoreAll(zeros, thresholds, true, true, scores);
  for (uint32_t g = 0; g < kGeometries; ++g) EXPECT_EQ(scores[g][1], 0.0f) << g;
}

TEST(ScoringTest, TimelinesAreReSpacedOverCountMinusTwoSteps) {
  struct Case {
    std::vector<int64_t> in, out;
  };
  const Case cases[] = {
      {{0, 10, 20, 30}, {0, 15, 30, 45}},
      {{0, 10, 30, 30}, {0, 30, 60, 90}},
      {{5, 5, 5}, {5, 5, 5}},
      {{7}, {7}},
  };
  for (const Case& c : cases) {
    std::vector<int64_t> times = c.in;
    respaceTimeline(times.data(), static_cast<uint32_t>(times.size()));
    EXPECT_EQ(times, c.out);
  }
}

TEST(ScoringTest, CoordinateStepAndStatistics) {
  const geometry::Point one[1] = {{3, 4}};
  EXPECT_EQ(coordinateStep(one, 1), 1.0f);
  const geometry::Point grid[4] = {{0, 0}, {1, 0}, {3, 0}, {6, 0}};
  EXPECT_EQ(coordinateStep(grid, 4), 1.0f);
  const geometry::Point halves[4] = {{0, 0}, {0.5f, 0}, {1.5f, 0}, {3, 0}};
  EXPECT_EQ(coordinateStep(halves, 4), 0.5f);

  PointStatistics stats{};
  addToStatistics(stats, {3, 4});
  finishStatistics(stats, 0.1f);
  EXPECT_FLOAT_EQ(stats.box.minX, 2.9f);
  EXPECT_FLOAT_EQ(stats.box.maxX, 3.1f);
  EXPECT_FLOAT_EQ(stats.box.minY, 3.9f);
  EXPECT_FLOAT_EQ(stats.box.maxY, 4.1f);
  addToStatistics(stats, {3, 6});  // a tie on x goes to the later point
  EXPECT_EQ(stats.leftmost.y, 6.0f);
  EXPECT_EQ(stats.rightmost.y, 6.0f);
}

}  // namespace
}  // namespace gesture::scoring
