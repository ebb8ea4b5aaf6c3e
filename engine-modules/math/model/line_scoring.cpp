// Line processing's cost formulas (see line_scoring.h).
#include "line_scoring.h"

#include <cfloat>
#include <cmath>

namespace math {
namespace {

// ln(1 / (1 + e^-x)) for x = -4 + 8i / 255.
struct LogSigmoid {
  float values[256];
  LogSigmoid() {
    for (int i = 0; i < 256; ++i) {
      const double x = -4.0 + 8.0 * i / 255.0;
      values[i] = static_cast<float>(std::log(1.0 / (1.0 + std::exp(-x))));
    }
  }
};

// Rounded half away from zero and saturated: a cost never passes the impossible value (or its negative).
int32_t saturatedCost(double v) {
  if (!(v == v)) return kImpossibleCost;
  const double r = std::round(v);
  if (r >= kImpossibleCost) return kImpossibleCost;
  if (r <= -static_cast<double>(kImpossibleCost)) return -kImpossibleCost;
  return static_cast<int32_t>(r);
}

void widen(QeBoundingBox& b, const QeBoundingBox& o) {
  if (o.minX < b.minX) b.minX = o.minX;
  if (o.minY < b.minY) b.minY = o.minY;
  if (o.maxX > b.maxX) b.maxX = o.maxX;
  if (o.maxY > b.maxY) b.maxY = o.maxY;
}

}  // namespace

int32_t sigmoidCost(double t) {
  static const LogSigmoid kTable;
  if (!(t == t)) return kImpossibleCost;
  if (t > 4) return 0;
  if (t < -4) return saturatedCost(-t * 8192.0);
  const auto index = static_cast<int32_t>(0.5 + (t + 4.0) * 255.0) / 8;
  return saturatedCost(-static_cast<double>(kTable.values[index]) * 8192.0);
}

int32_t segmentGapCost(const QeBoundingBox* pieces, uint32_t count, float d, float slope, float centre) {
  if (!pieces || count < 2) return 0;
  int64_t sum = 0;
  for (uint32_t k = 1; k < count; ++k) {
    QeBoundingBox a{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX}, b = a;
    for (uint32_t i = 0; i < k; ++i) widen(a, pieces[i]);
    for (uint32_t i = k; i < count; ++i) widen(b, pieces[i]);
    const float g = std::max(b.minX - a.maxX, a.minX - b.maxX);
    const double t = -static_cast<double>(slope) * (static_cast<double>(g) / d - centre);
    if (t > 4) continue;
    sum += sigmoidCost(t);
    if (sum >= kImpossibleCost) return kImpossibleCost;
  }
  return static_cast<int32_t>(sum);
}

int32_t arcGapTerm(const float* c, const float* o, float h, float boundaryGapCentre, float slope) {
  const float F = std::max(c[0] - o[0], c[2] - o[2]) / h;
  if (!((slope >= 0 && F <= boundaryGapCentre) || (slope < 0 && F >= boundaryGapCentre))) return 0;
  // The product is cut to an integer before it is scaled.
  const double product = std::trunc(static_cast<double>((boundaryGapCentre - F) * slope));
  return saturatedCost(product * 8192.0);
}

int32_t layoutCost(const float* P, const float* Q, float e1, float f1, float e2, float f2, float h, float scale,
                   float bias, float cap) {
  const float first = P[0] - Q[0], second = P[1] - Q[1];
  const float d = (std::fabs((f1 - f2) / h - first) + std::fabs((e1 - e2) / h - (first - second))) * scale - bias;
  return saturatedCost(static_cast<double>(std::min(d, cap)) * 8192.0);
}

}  // namespace math
