// The arithmetic of geometric scoring: thresholds from sensitivities, calibration of raw analyzer
// scores, probabilities, the re-spaced timeline and the coordinate step of a candidate's points.
#pragma once

#include <cstdint>

#include "geometry.h"
#include "qe/gesture.h"

namespace gesture::scoring {

constexpr uint32_t kGeometries = QE_GESTURE_GEOMETRY_COUNT;

// Sensitivity 1 gives the floor, 0.001 gives 1.
float thresholdFor(float sensitivity, float floor);
// The logistic calibration of a geometry's raw score; geometries without a row keep theirs.
float calibrate(uint32_t geometry, float raw);
// Calibrated (when asked) and cut below the thresholds (UNDEFINED never), then the probabilities.
void scoreAll(const float* raw, const float* thresholds, bool doCalibrate, bool applyThresholds,
              float (*scores)[2]);
// Times re-spaced evenly from the first over count - r - 1 steps, r the trailing times equal to the last.
void respaceTimeline(int64_t* times, uint32_t count);
// The grid the points lie on, 1.0 when none is found.
float coordinateStep(const geometry::Point* points, uint32_t count);

struct PointStatistics {
  geometry::Point leftmost, rightmost, topmost, bottommost, mean;
  double sumX, sumY;
  uint32_t count;
  geometry::Box box;
  float diagonal, area;
};
void addToStatistics(PointStatistics& stats, geometry::Point p);
// A box flat in one direction widens by minExtent on each side of it.
void finishStatistics(PointStatistics& stats, float minExtent);

}  // namespace gesture::scoring
