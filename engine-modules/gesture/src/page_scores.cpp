#include "page_scores.h"

#include <cmath>

namespace gesture::page {

float tapDistanceScore(geometry::Point p, int32_t mode, const geometry::Box* extent) {
  if (!extent) return 1.0f;
  const float w = extent->maxX - extent->minX, h = extent->maxY - extent->minY;
  const float r = std::sqrt(w * w + h * h) / 2;
  if (!(r > 0)) return 1.0f;
  const float cx = (extent->minX + extent->maxX) / 2, cy = (extent->minY + extent->maxY) / 2;
  const float d = std::sqrt((p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy));
  const float floor = mode == 1 ? 0.001f : 0.5f;
  if (!(d / r < 1)) return floor;
  const float score = 1 - d / r;
  return score < floor ? floor : score;
}

float gapBetween(const geometry::Box& before, const geometry::Box& after) {
  const float gap = after.minX >= before.minX ? after.minX - before.maxX : before.minX - after.maxX;
  return gap > 0 ? gap : 0.0f;
}

}  // namespace gesture::page
