// Geometric features of the boundary between two strokes (and the stroke after them), in units of the
// writing line, for the classifier that rates whether the later stroke starts a new symbol.
#include "tables.h"

namespace math {
namespace {

constexpr float kZero = 1.1920929e-7f;  // 2^-23

// NaN (a line of no height, points at infinity) counts as 0 rather than poisoning the classifier.
float clamp(float v) {
  if (v != v) return 0.0f;
  return v < -10.0f ? -10.0f : v > 10.0f ? 10.0f : v;
}
bool isZero(float v) { return std::fabs(v) <= kZero; }
float logRatio(float u, float v) {
  const bool zu = isZero(u), zv = isZero(v);
  if (zu && zv) return 0.0f;
  if (zu) return -10.0f;
  if (zv) return 10.0f;
  return clamp(static_cast<float>(std::log(static_cast<double>(u))) - static_cast<float>(std::log(static_cast<double>(v))));
}
float slope(float dx, float dy) { return isZero(dx) ? 0.0f : std::sin(std::atan(dy / dx)); }
float dist(Qe2DPoint p, Qe2DPoint q) {
  const float dx = q.x - p.x, dy = q.y - p.y;
  return clamp(std::sqrt(dx * dx + dy * dy));
}
float width(const QeBoundingBox& b) { return b.maxX - b.minX; }
float height(const QeBoundingBox& b) { return b.maxY - b.minY; }
float diag(const QeBoundingBox& b) {
  const float w = width(b), h = height(b);
  return clamp(static_cast<float>(std::sqrt(static_cast<double>(w * w + h * h))));
}
float area(const QeBoundingBox& b) {
  return clamp(static_cast<float>(std::sqrt(static_cast<double>(width(b) * height(b)))));
}

struct Frame {
  float xc, y0, h;
  Qe2DPoint point(Qe2DPoint p) const { return {(p.x - xc) / h, (p.y - y0) / h}; }
  QeBoundingBox box(const QeBoundingBox& b) const {
    return {(b.minX - xc) / h, (b.minY - y0) / h, (b.maxX - xc) / h, (b.maxY - y0) / h};
  }
};

struct Stroke {
  Qe2DPoint first, last, mean;
  QeBoundingBox box;
};

Stroke strokeOf(Context* context, const QeStrokePointList* ink, int32_t i, const Frame& f) {
  const Qe2DPoint* begin = strokeFirstPoint(context, ink, i);
  const Qe2DPoint* end = strokePointOffset(context, ink, i);
  Stroke s{};
  Qe2DPoint mean{};
  strokeMeanPoint(context, ink, i, &mean);
  QeBoundingBox box{};
  pointRangeBox(context, ink, begin, end, &box);
  s.first = begin < end ? f.point(begin[0]) : f.point({0, 0});
  s.last = begin < end ? f.point(end[-1]) : f.point({0, 0});
  s.mean = f.point(mean);
  s.box = f.box(box);
  return s;
}

}  // namespace

int32_t computeBoundaryFeatures(Context* context, const QeStrokePointList* ink, int32_t a, float* out, float y0,
                                float h, int32_t d, int32_t contextFlag) {
  if (!ink || !out || a < 1 || a >= ink->strokeCount) return 0;
  // A line of no height has no units: it counts as one.
  if (!(h > 0) || !std::isfinite(h)) h = 1.0f;
  const bool hasNext = contextFlag ? a > 1 : a + 1 < ink->strokeCount;
  const int32_t n = contextFlag ? a - 2 : a + 1;
  const int32_t spanFirst = contextFlag && a > 1 ? a - 2 : a - 1;

  QeBoundingBox span{};
  pointRangeBox(context, ink, strokeFirstPoint(context, ink, spanFirst), strokePointOffset(context, ink, a), &span);
  const Frame frame{(span.minX + span.maxX) / 2, y0, h};
  const Stroke P = strokeOf(context, ink, a - 1, frame), C = strokeOf(context, ink, a, frame);
  Qe2DPoint meanPC{};
  strokeRunMeanPoint(context, ink, a - 1, a + 1, &meanPC);
  const Qe2DPoint mPC = frame.point(meanPC);
  QeBoundingBox bPC = P.box;
  unionBox(context, &bPC, &C.box);

  const float v[45] = {
      P.mean.x, P.mean.y, C.mean.x, C.mean.y,
      C.mean.x - P.mean.x, C.mean.y - P.mean.y,
      C.box.minX - P.box.minX, C.box.maxX - P.box.maxX, C.box.minY - P.box.minY, C.box.maxY - P.box.maxY,
      C.box.minX - P.box.maxX, C.box.maxX - P.box.minX, C.box.minY - P.box.maxY, C.box.maxY - P.box.minY,
      width(P.box), height(P.box), width(C.box), height(C.box),
      logRatio(width(P.box), height(P.box)), logRatio(width(C.box), height(C.box)),
      diag(P.box), diag(C.box), area(P.box), area(C.box),
      P.last.x, P.last.y, C.first.x, C.first.y,
      C.first.x - P.last.x, C.first.y - P.last.y,
      dist(P.last, C.first),
      P.last.x - P.box.minX, P.last.y - P.box.minY,
      C.first.x - P.box.maxX, C.first.y - P.box.minY,
      C.last.x - C.box.minX, C.last.y - C.box.minY,
      width(bPC), height(bPC), logRatio(width(bPC), height(bPC)),
      mPC.x, mPC.y,
      0, 0, 0,
  };
  for (int i = 0; i < 42; ++i) out[i] = clamp(v[i]);
  out[42] = slope(P.last.x - P.first.x, P.last.y - P.first.y);
  out[43] = slope(C.last.x - C.first.x, C.last.y - C.first.y);
  out[44] = slope(C.last.x - P.first.x, C.last.y - P.first.y);
  if (!hasNext) {
    for (int32_t i = 45; i < d; ++i) out[i] = 0.0f;
    return 1;
  }

  const Stroke N = strokeOf(context, ink, n, frame);
  QeBoundingBox bPCN = bPC;
  unionBox(context, &bPCN, &N.box);
  auto slopeFrom = [](Qe2DPoint p, Qe2DPoint q) { return slope(q.x - p.x, q.y - p.y); };
  const float w[40] = {
      clamp(N.mean.x - C.mean.x), clamp(N.mean.y - C.mean.y),
      clamp(N.mean.x - P.mean.x), clamp(N.mean.y - P.mean.y),
      dist(C.last, N.first),
      dist(N.mean, C.mean), dist(N.mean, P.mean),
      dist(C.last, N.last),
      dist(P.last, N.first), dist(P.last, N.last),
      slopeFrom(P.first, N.first), slopeFrom(C.first, N.first),
      slopeFrom(P.first, N.last), slopeFrom(C.first, N.last),
      slopeFrom(P.mean, N.mean), slopeFrom(C.mean, N.mean),
      slopeFrom(N.first, N.last),
      clamp(N.mean.x), clamp(N.mean.y),
      clamp(width(bPCN)), clamp(height(bPCN)),
      clamp(width(N.box)), clamp(height(N.box)),
      logRatio(width(bPCN), height(bPCN)),
      clamp(N.last.x - N.box.minX), clamp(N.last.y - N.box.minY),
      clamp(N.box.minX - C.box.minX), clamp(N.box.maxX - C.box.maxX), clamp(N.box.minY - C.box.minY),
      clamp(N.box.maxY - C.box.maxY),
      clamp(N.box.minX - P.box.minX), clamp(N.box.maxX - P.box.maxX), clamp(N.box.minY - P.box.minY),
      clamp(N.box.maxY - P.box.maxY),
      diag(N.box), area(N.box),
      clamp(C.last.x - N.box.minX), clamp(C.last.y - N.box.minY),
      clamp(P.last.x - N.box.minX), clamp(P.last.y - N.box.minY),
  };
  for (int i = 0; i < 40; ++i) out[45 + i] = w[i];
  return d == 85 ? 1 : 0;
}

}  // namespace math
