// The tap test and the lasso closure search.
#include "shape_scores.h"

#include <cmath>
#include <vector>

namespace gesture::shapes {
namespace {

geometry::Point apply(const double* m, float x, float y) {
  return {static_cast<float>(m[0] * x + m[1] * y + m[2]), static_cast<float>(m[3] * x + m[4] * y + m[5])};
}

float clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

}  // namespace

PointTest pointTest(uint32_t n, int64_t duration, const geometry::Box& box, const double* transform,
                    int32_t tapMaxDuration, float tapMaxSize) {
  PointTest t{false, 0, 0};
  if (n == 0) return t;
  if (n == 1) return {true, 1, 1};
  if (tapMaxDuration > 0 && duration >= 0 && duration <= int64_t{1000} * tapMaxDuration) t.timeOk = 1;
  const geometry::Point a = apply(transform, box.minX, box.minY), b = apply(transform, box.maxX, box.maxY);
  const float d = std::hypot(b.x - a.x, b.y - a.y);
  if (tapMaxSize > 0 && tapMaxSize >= d) {
    t.sizeOk = 1;
    t.valid = t.timeOk > 0;
  }
  return t;
}

float freeFormScore(const geometry::Point* p, const double* cum, uint32_t n) {
  if (n < 2) return 0;
  const double v = cum[n - 1];
  // Running counts of direction reversals per axis.
  std::vector<int32_t> reversals(n, 0);
  int32_t count = 1;
  int sign[2] = {0, 0};
  bool counted[2] = {false, false};
  float at[2] = {0, 0};
  for (uint32_t k = 0; k < n; ++k) {
    if (k > 0) {
      const float delta[2] = {p[k].x - p[k - 1].x, p[k].y - p[k - 1].y};
      const float coord[2] = {p[k].x, p[k].y};
      for (int axis = 0; axis < 2; ++axis) {
        const int s = delta[axis] > 0 ? 1 : delta[axis] < 0 ? -1 : 0;
        if (s == 0) continue;
        if (sign[axis] != 0 && s != sign[axis] &&
            (!counted[axis] || std::fabs(coord[axis] - at[axis]) > 0.01 * v)) {
          ++count;
          counted[axis] = true;
          at[axis] = coord[axis];
        }
        sign[axis] = s;
      }
    }
    reversals[k] = count;
  }
  ++reversals[n - 1];
  const double quarter = v / 4;
  double bestProduct = 0, bestQ = 0, bestR = 0;
  for (uint32_t e = n; e-- > 1;) {
    const double after = v - cum[e];
    if (!(after < quarter)) continue;
    for (uint32_t s = e; s-- > 0;) {
      const double beforeS = cum[s];
      if (!(beforeS < quarter) || !(beforeS + after < quarter)) continue;
      const double dx = p[e].x - p[s].x, dy = p[e].y - p[s].y;
      if (!(dx * dx + dy * dy < 0.1 * v * v) || reversals[e] - reversals[s] >= 11) continue;
      const double gap = std::sqrt(dx * dx + dy * dy);
      const double closed = (cum[e] - cum[s]) + gap;
      if (!(closed > 0)) continue;
      const double r = (beforeS + after + 2 * gap) / closed;
      if (!(r < 0.5) || e - s < 3) continue;
      // The polygon P[s..e-1], closed back to P[s].
      double area = 0;
      for (uint32_t k = s; k < e; ++k) {
        const geometry::Point a = p[k], b = p[k + 1 < e ? k + 1 : s];
        area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
      }
      area = std::fabs(area) / 2;
      const double back = std::hypot(p[e - 1].x - p[s].x, p[e - 1].y - p[s].y);
      const double perimeter = (cum[e - 1] - cum[s]) + back;
      if (!(perimeter > 0)) continue;
      const double q = area / (perimeter * perimeter);
      if (q > 0.0159 && q * (1 - r) > bestProduct) {
        bestProduct = q * (1 - r);
        bestQ = q;
        bestR = r;
      }
    }
  }
  if (bestProduct <= 0) return 0;
  const float open = clamp01(static_cast<float>(1 / (std::exp(-12 * (0.45 - bestR)) + 1)));
  const float round = clamp01(static_cast<float>(1 / (std::exp(-10 * 12.566 * bestQ) + 1)));
  return open * round;
}

}  // namespace gesture::shapes
