#include "stroke_analysis.h"

#include <algorithm>

namespace gesture::analysis {

using geometry::Point;

void strokeExtent(const Point* points, uint32_t n, StrokeGeometry& out) {
  out = StrokeGeometry{};
  if (n == 0) return;
  out.first = points[0];
  out.last = points[n - 1];
  out.extent = {points[0].x, points[0].y, points[0].x, points[0].y};
  for (uint32_t k = 0; k < n; ++k) {
    out.extent.minX = std::min(out.extent.minX, points[k].x);
    out.extent.minY = std::min(out.extent.minY, points[k].y);
    out.extent.maxX = std::max(out.extent.maxX, points[k].x);
    out.extent.maxY = std::max(out.extent.maxY, points[k].y);
  }
  out.hotSpot = {(out.extent.minX + out.extent.maxX) / 2, (out.extent.minY + out.extent.maxY) / 2};
}

}  // namespace gesture::analysis
