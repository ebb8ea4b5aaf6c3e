// Polyline fits of a stroke: a free least-significance simplification, the best polylines of 2 to 6
// vertices with their costs, and the best one-, two- and three-segment fits with end hooks cut off.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry.h"

namespace gesture::polyline {

struct Fit {
  std::vector<geometry::Point> points;
  std::vector<int32_t> vertexIndices;
  float length = 0;
  float cost = -1;  // -1: no fit
};

// Tolerance mode (target -1) or target mode (target >= 2). False with empty outputs on bad arguments.
bool simplify(const geometry::Point* input, uint32_t n, std::vector<geometry::Point>& points,
              std::vector<int32_t>& indices, float scale, float tolerance, int32_t target);

// Lower is better; -1 when no cost can be computed.
float fitCost(const geometry::Point* input, uint32_t n, const geometry::Point* vertices, float diagonal,
              float coordinateStep, uint32_t vertexCount, const int32_t* indices, uint32_t indexCount);

// fits[0] free, fits[1..5] exactly 2..6 vertices, fits[6] = fits[0], fits[7..9] best 1..3 segments.
struct Fits {
  Fit fits[10];
  float simplificationFactor = 2.0f;
  // cumulativeLength: of the last sample; sampleCount must equal n for any fit to be made.
  void analyze(const geometry::Point* points, uint32_t n, uint32_t sampleCount, float cumulativeLength,
               float coordinateStep, float diagonal);
};

}  // namespace gesture::polyline
