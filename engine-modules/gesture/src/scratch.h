// The SCRATCH score: back-and-forth runs found by a beam search over the stroke's turning points, or a
// tangle of loops; the runs' outlines are the zigzag hulls.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry.h"
#include "stroke_events.h"

namespace gesture::scratch {

struct Run {
  uint32_t firstPoint, lastPoint, hull;
};

struct ScratchAnalysis {
  int32_t kind = 0;  // 0 none, 1 zigzag, 2 loops
  float score = 0;
  float hullsArea = 0;
  std::vector<Run> runs;
  std::vector<std::vector<geometry::Point>> hulls;

  // cumulative: the cumulative length at each point; hullPerimeter of the points' convex hull.
  void analyze(const geometry::Point* points, const double* cumulative, uint32_t n, const events::StrokeEvents& e,
               float hullPerimeter, bool scratchOption, bool calibrate);
};

}  // namespace gesture::scratch
