// QE_ICurveGeometry (3141): stateless plane geometry over 32-bit float points.
#include <cmath>

#include "geometry.h"

namespace ink {
namespace {

using P = QeInkPoint;
constexpr double kEpsilon = 1.1920928955078125e-7;

void extend(Bounds* b, float x, float y) {
  if (x < b->minX) b->minX = x;
  if (y < b->minY) b->minY = y;
  if (x > b->maxX) b->maxX = x;
  if (y > b->maxY) b->maxY = y;
}
P along(const P* points, uint32_t k, float t) {
  return {points[k].x + t * (points[k + 1].x - points[k].x), points[k].y + t * (points[k + 1].y - points[k].y)};
}

void boundsOfPoints(Context*, const P* points, uint32_t count, Bounds* out) {
  *out = {points[0].x, points[0].y, points[0].x, points[0].y};
  for (uint32_t i = 1; i < count; ++i) extend(out, points[i].x, points[i].y);
}
void extendBoundsWithPoints(Context*, const P* points, uint32_t count, Bounds* b) {
  for (uint32_t i = 0; i < count; ++i) extend(b, points[i].x, points[i].y);
}
void extendBoundsWithPolylineRange(Context*, const P* points, uint32_t first, uint32_t last, Bounds* b, float tStart,
                                   float tEnd) {
  uint32_t k = first;
  if (tStart != 0) {
    const P p = along(points, first, tStart);
    extend(b, p.x, p.y);
    if (last == first) {
      const P q = along(points, first, tEnd);
      extend(b, q.x, q.y);
      return;
    }
    k = first + 1;
  }
  for (; k <= last; ++k) extend(b, points[k].x, points[k].y);
  if (tEnd != 0) {
    const P p = along(points, last, tEnd);
    extend(b, p.x, p.y);
  }
}
void boundsOfPolylineRange(Context* context, const P* points, uint32_t first, uint32_t last, Bounds* b, float tStart,
                           float tEnd) {
  *b = {kFloatMax, kFloatMax, -kFloatMax, -kFloatMax};
  extendBoundsWithPolylineRange(context, points, first, last, b, tStart, tEnd);
}

double cross(const P& o, const P& a, const P& b) {
  return (double{a.x} - o.x) * (double{b.y} - o.y) - (double{a.y} - o.y) * (double{b.x} - o.x);
}
bool before(const P& a, const P& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); }
void sortPoints(P* points, int64_t low, int64_t high) {
  while (low < high) {
    const P pivot = points[(low + high) / 2];
    int64_t i = low, j = high;
    while (i <= j) {
      while (before(points[i], pivot)) ++i;
      while (before(pivot, points[j])) --j;
      if (i <= j) std::swap(points[i++], points[j--]);
    }
    if (low < j) sortPoints(points, low, j);
    low = i;
  }
}

int32_t convexHull(Context* context, const P* points, uint32_t count, PointArray* out) {
  if (count == 0) return 0;
  out->count = 0;
  auto* sorted = static_cast<P*>(services(context)->memory->reallocateArray(context, nullptr, sizeof(P), count));
  if (!sorted) return 0;
  for (uint32_t i = 0; i < count; ++i) sorted[i] = points ? points[i] : P{0, 0};
  if (!growArray(context, out->points, out->capacity, 2 * count)) {
    release(context, sorted);
    return 0;
  }
  sortPoints(sorted, 0, int64_t{count} - 1);
  P* h = out->points;
  uint32_t n = 0;
  for (uint32_t i = 0; i < count; ++i) {
    while (n >= 2 && cross(h[n - 2], h[n - 1], sorted[i]) <= 0) --n;
    h[n++] = sorted[i];
  }
  const uint32_t lower = n + 1;
  for (int64_t i = int64_t{count} - 2; i >= 0; --i) {
    while (n >= lower && cross(h[n - 2], h[n - 1], sorted[i]) <= 0) --n;
    h[n++] = sorted[i];
  }
  out->count = n > 1 ? n - 1 : 1;
  release(context, sorted);
  return 1;
}

int32_t clearMoments(Context*, int32_t order, double* m0, double* m1, double* m2, double* m3, double* m4) {
  double* arrays[] = {m0, m1, m2, m3, m4};
  if (order > 4) return 0;
  for (int32_t k = 0; k <= order; ++k)
    if (arrays[k])
      for (int32_t i = 0; i <= k; ++i) arrays[k][i] = 0;
  return 0;
}
// Moment k, element i: the sum of x^(k-i)·y^i.
void addMoments(int32_t order, double* const arrays[5], double x, double y, double weight) {
  for (int32_t k = 0; k <= order; ++k)
    if (arrays[k])
      for (int32_t i = 0; i <= k; ++i) arrays[k][i] += weight * std::pow(x, k - i) * std::pow(y, i);
}
void pointMoments(Context*, const P* points, uint32_t count, int32_t order, double* m0, double* m1, double* m2,
                  double* m3, double* m4) {
  if (order > 4) return;
  double* const arrays[5] = {m0, m1, m2, m3, m4};
  for (uint32_t i = 0; i < count; ++i) addMoments(order, arrays, points[i].x, points[i].y, 1);
}
// Along each segment, by its midpoint weighted with its length.
void polylineMoments(Context*, const P* points, uint32_t count, int32_t order, double* m0, double* m1, double* m2,
                     double* m3, double* m4) {
  if (order > 4) return;
  double* const arrays[5] = {m0, m1, m2, m3, m4};
  for (uint32_t i = 1; i < count; ++i) {
    const double dx = double{points[i].x} - points[i - 1].x, dy = double{points[i].y} - points[i - 1].y;
    addMoments(order, arrays, (double{points[i].x} + points[i - 1].x) / 2, (double{points[i].y} + points[i - 1].y) / 2,
               std::sqrt(dx * dx + dy * dy));
  }
}

int32_t intersectLines(Context*, double* x, double* y, double x1, double y1, double x2, double y2, double x3, double y3,
                       double x4, double y4) {
  const double a1 = y1 - y2, b1 = x2 - x1, c1 = -(b1 * y1) - a1 * x1;
  const double a2 = y3 - y4, b2 = x4 - x3, c2 = -(b2 * y3) - a2 * x3;
  const double det = a1 * b2 - a2 * b1;
  if (std::fabs(det) < 1e-10) return 0;
  *x = (b1 * c2 - b2 * c1) / det;
  *y = (c1 * a2 - a1 * c2) / det;
  return 1;
}
bool inBox(double v, double p, double q) {
  return v >= std::fmin(p, q) - 1e-10 && v <= std::fmax(p, q) + 1e-10;
}
int32_t intersectSegments(Context* context, double* x, double* y, double x1, double y1, double x2, double y2, double x3,
                          double y3, double x4, double y4) {
  if (!intersectLines(context, x, y, x1, y1, x2, y2, x3, y3, x4, y4)) return 0;
  return inBox(*x, x1, x2) && inBox(*y, y1, y2) && inBox(*x, x3, x4) && inBox(*y, y3, y4);
}
int32_t intersectLinesF(Context* context, P* out, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                        float y4) {
  double x, y;
  if (!intersectLines(context, &x, &y, x1, y1, x2, y2, x3, y3, x4, y4)) return 0;
  *out = {static_cast<float>(x), static_cast<float>(y)};
  return 1;
}
int32_t intersectSegmentsF(Context* context, P* out, float x1, float y1, float x2, float y2, float x3, float y3,
                           float x4, float y4) {
  double x = 0, y = 0;
  const bool parallel = !intersectLines(context, &x, &y, x1, y1, x2, y2, x3, y3, x4, y4);
  if (parallel) return 0;
  *out = {static_cast<float>(x), static_cast<float>(y)};
  return inBox(x, x1, x2) && inBox(y, y1, y2) && inBox(x, x3, x4) && inBox(y, y3, y4);
}

// Calls visit(crossing point) for every polygon edge that the segment crosses, edges from the closing one.
template <typename Visit>
bool forEachCrossing(Context* context, const P& p0, const P& p1, const P* polygon, uint32_t count, Visit visit) {
  const float minX = std::fmin(p0.x, p1.x), maxX = std::fmax(p0.x, p1.x);
  const float minY = std::fmin(p0.y, p1.y), maxY = std::fmax(p0.y, p1.y);
  for (uint32_t i = 0; i < count; ++i) {
    const P& a = polygon[i == 0 ? count - 1 : i - 1];
    const P& b = polygon[i];
    if (std::fmax(a.x, b.x) < minX || std::fmin(a.x, b.x) > maxX || std::fmax(a.y, b.y) < minY ||
        std::fmin(a.y, b.y) > maxY)
      continue;
    P hit;
    if (intersectSegmentsF(context, &hit, p0.x, p0.y, p1.x, p1.y, a.x, a.y, b.x, b.y) && !visit(hit)) return false;
  }
  return true;
}
int32_t segmentCrossesPolygon(Context* context, const P* p0, const P* p1, const P* polygon, uint32_t count) {
  bool crossed = false;
  forEachCrossing(context, *p0, *p1, polygon, count, [&](const P&) { return !(crossed = true); });
  return crossed;
}
// Orders points from p0 toward p1 along the dominant axis.
void orderAlong(P* points, uint32_t count, const P& p0, const P& p1) {
  const float dx = p1.x - p0.x, dy = p1.y - p0.y;
  const bool byX = std::fabs(dx) > std::fabs(dy);
  const bool ascending = byX ? dx > 0 : dy > 0;
  for (uint32_t pass = 0; pass < count; ++pass)
    for (uint32_t i = 1; i < count; ++i) {
      const float u = byX ? points[i - 1].x : points[i - 1].y, v = byX ? points[i].x : points[i].y;
      if (ascending ? u > v : u < v) std::swap(points[i - 1], points[i]);
    }
}
int32_t intersectSegmentWithPolygon(Context* context, const P* p0, const P* p1, const P* polygon, uint32_t count,
                                    PointArray* out) {
  out->count = 0;
  const bool ok = forEachCrossing(context, *p0, *p1, polygon, count, [&](const P& hit) {
    if (!growArray(context, out->points, out->capacity, out->count + 1)) return false;
    out->points[out->count++] = hit;
    return true;
  });
  if (!ok) return 0;
  if (out->count > 1) orderAlong(out->points, out->count, *p0, *p1);
  return 1;
}

int32_t pointInPolygon(Context*, const P* point, const P* polygon, uint32_t count, uint8_t* onBoundary) {
  if (onBoundary) *onBoundary = 0;
  if (count == 0) return 0;
  int32_t winding = 0;
  const float px = point->x, py = point->y;
  for (uint32_t i = 0; i < count; ++i) {
    const P& prev = polygon[i == 0 ? count - 1 : i - 1];
    const P& cur = polygon[i];
    const float c = (cur.x - prev.x) * (py - prev.y) - (cur.y - prev.y) * (px - prev.x);
    const bool down = cur.y <= py && py < prev.y;
    if ((down || (prev.y <= py && py <= cur.y)) && std::fabs(c) < 0.001f) {
      const bool inX = px >= std::fmin(prev.x, cur.x) && px <= std::fmax(prev.x, cur.x);
      const bool inY = py >= std::fmin(prev.y, cur.y) && py <= std::fmax(prev.y, cur.y);
      if (inX && inY) {
        if (onBoundary) *onBoundary = 1;
        return 1;
      }
    }
    if (prev.y <= py && py < cur.y && c > 0) ++winding;
    else if (down && c < 0) --winding;
  }
  return winding != 0;
}

float polygonArea(Context*, const P* polygon, uint32_t count) {
  if (count < 3) return 0;
  float sum = 0;
  for (uint32_t i = 1; i < count; ++i) sum += polygon[i - 1].x * polygon[i].y - polygon[i].x * polygon[i - 1].y;
  sum += polygon[count - 1].x * polygon[0].y - polygon[0].x * polygon[count - 1].y;
  return std::fabs(sum) / 2;
}

bool nearlyEqual(float x, float v) { return std::fabs(x - v) * 8388608.0f < std::fabs(x) + std::fabs(v); }

int32_t intersectSegmentWithCircle(Context*, const P* p0, const P* p1, const Circle* circle, P out[2]) {
  const float dx = p1->x - p0->x, dy = p1->y - p0->y;
  if (dx == 0 && dy == 0) return 0;
  const float cx = circle->cx, cy = circle->cy, r = circle->r;
  P candidates[2];
  int32_t n = 0;
  if (std::fabs(dx) * 8388608.0f < 1 || std::fabs(dy) * 8388608.0f < 1) {
    const bool vertical = std::fabs(dx) * 8388608.0f < 1;
    const float v = vertical ? p0->x : p0->y;
    const float centre = vertical ? cx : cy, other = vertical ? cy : cx;
    if (nearlyEqual(v, centre - r) || nearlyEqual(v, centre + r)) {
      out[0] = vertical ? P{v, cy} : P{cx, v};
      return 1;
    }
    if (v < centre - r || v > centre + r) return 0;
    const float h = std::sqrt(r * r - (v - centre) * (v - centre));
    candidates[0] = vertical ? P{v, other + h} : P{other + h, v};
    candidates[1] = vertical ? P{v, other - h} : P{other - h, v};
    n = 2;
  } else {
    const double x0 = p0->x, y0 = p0->y;
    const double a = double{dx} * dx + double{dy} * dy;
    const double b = 2 * (dx * (x0 - cx) + dy * (y0 - cy));
    const double c = double{cx} * cx + double{cy} * cy + x0 * x0 + y0 * y0 - 2 * (cx * x0 + cy * y0) - double{r} * r;
    const double disc = b * b - 4 * a * c;
    const double smaller = std::fmin(double{dx} * dx, double{dy} * dy);
    const double r4 = double{r} * r * r * r;
    auto at = [&](double t) { return P{static_cast<float>(x0 + t * dx), static_cast<float>(y0 + t * dy)}; };
    if (std::fabs(disc) < 0.01 * std::fmin(smaller * smaller, r4)) {
      candidates[n++] = at(-b / (2 * a));
    } else {
      if (disc < 0) return 0;
      candidates[n++] = at((-b - std::sqrt(disc)) / (2 * a));
      candidates[n++] = at((-b + std::sqrt(disc)) / (2 * a));
    }
  }
  const float minX = std::fmin(p0->x, p1->x), maxX = std::fmax(p0->x, p1->x);
  const float minY = std::fmin(p0->y, p1->y), maxY = std::fmax(p0->y, p1->y);
  auto within = [&](const P& p) {
    return (minX == maxX || (p.x >= minX && p.x <= maxX)) && (minY == maxY || (p.y >= minY && p.y <= maxY));
  };
  if (n == 1) {
    if (!within(candidates[0])) return 0;
    out[0] = candidates[0];
    return 1;
  }
  const bool first = within(candidates[0]), second = within(candidates[1]);
  if (first && second) {
    out[0] = candidates[0];
    out[1] = candidates[1];
    orderAlong(out, 2, *p0, *p1);
    return 2;
  }
  if (!first && !second) return 0;
  out[0] = first ? candidates[0] : candidates[1];
  return 1;
}

int32_t pointInCircle(Context*, const P* p, const Circle* c) {
  const float dx = p->x - c->cx, dy = p->y - c->cy;
  return dx * dx + dy * dy <= c->r * c->r;
}

float segmentLength(const P& a, const P& b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  return static_cast<float>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
}
float polylineLength(Context*, const P* points, uint32_t count) {
  float sum = 0;
  for (uint32_t i = 1; i < count; ++i) sum += segmentLength(points[i - 1], points[i]);
  return sum;
}
float polylineRangeLength(Context*, const P* points, uint32_t first, uint32_t last, float tStart, float tEnd) {
  if (tStart != 0 && last == first) return (tEnd - tStart) * segmentLength(points[first], points[first + 1]);
  float sum = 0;
  uint32_t k = first;
  if (tStart != 0) {
    sum = (1 - tStart) * segmentLength(points[first], points[first + 1]);
    k = first + 1;
  }
  for (; k < last; ++k) sum += segmentLength(points[k], points[k + 1]);
  if (tEnd != 0) sum += tEnd * segmentLength(points[last], points[last + 1]);
  return sum;
}

float squaredDistance(Context*, const P* a, const P* b) {
  const float dx = a->x - b->x, dy = a->y - b->y;
  return dx * dx + dy * dy;
}
float projection(const P* p, const P* a, const P* b) {
  const float dx = b->x - a->x, dy = b->y - a->y;
  return ((p->x - a->x) * dx + (p->y - a->y) * dy) / (dx * dx + dy * dy);
}
float squaredDistanceToLine(Context* context, const P* p, const P* a, const P* b) {
  if (a->x == b->x && a->y == b->y) return squaredDistance(context, p, a);
  const float t = projection(p, a, b);
  const P foot = {a->x + t * (b->x - a->x), a->y + t * (b->y - a->y)};
  return squaredDistance(context, p, &foot);
}
float squaredDistanceToSegment(Context* context, const P* p, const P* a, const P* b) {
  if (a->x == b->x && a->y == b->y) return squaredDistance(context, p, a);
  const float t = projection(p, a, b);
  if (t < 0) return squaredDistance(context, p, a);
  if (t > 1) return squaredDistance(context, p, b);
  const P foot = {a->x + t * (b->x - a->x), a->y + t * (b->y - a->y)};
  return squaredDistance(context, p, &foot);
}
float squaredDistanceToPolyline(Context* context, const P* p, const P* points, uint32_t count) {
  float best = kFloatMax;
  for (uint32_t i = 1; i < count; ++i) best = std::fmin(best, squaredDistanceToSegment(context, p, &points[i - 1], &points[i]));
  return best;
}
float squaredDistanceToPolygon(Context* context, const P* p, const P* points, uint32_t count) {
  return std::fmin(squaredDistanceToPolyline(context, p, points, count),
                   squaredDistanceToSegment(context, p, &points[count - 1], &points[0]));
}

double rootOf(double v) { return std::fabs(v) < kEpsilon ? 0 : std::sqrt(v); }

int32_t decomposeMatrix2(Context*, double a, double b, double c, double d, MatrixDecomposition2* out) {
  const double rows = (a * a + b * b) - (c * c + d * d), columns = (a * a + c * c) - (b * b + d * d);
  const double s = 2 * (a * c + b * d), s2 = 2 * (a * b + c * d);
  auto angleOf = [](double shear, double difference) {
    if (std::fabs(shear) < kEpsilon) return 0.0;
    if (std::fabs(difference) < kEpsilon) return 3.14159265358979323846 / 4;
    return 0.5 * std::atan2(shear, difference);
  };
  out->angleU = angleOf(s, rows);
  out->angleV = angleOf(s2, columns);
  double sigma1Squared = a * a + b * b, sigma2Squared = c * c + d * d;
  if (std::fabs(s) >= kEpsilon) {
    const double big = std::sqrt(s * s + rows * rows), sum = (a * a + b * b) + (c * c + d * d);
    sigma1Squared = (sum + big) / 2;
    sigma2Squared = (sum - big) / 2;
  }
  out->sigma1 = rootOf(sigma1Squared);
  out->sigma2 = rootOf(sigma2Squared);
  const double cu = std::cos(out->angleU), su = std::sin(out->angleU);
  const double cv = std::cos(out->angleV), sv = std::sin(out->angleV);
  out->sign1 = su * (d * sv + c * cv) + cu * (b * sv + a * cv) < 0 ? -1 : 1;
  out->sign2 = cu * (d * cv - c * sv) - su * (b * cv - a * sv) < 0 ? -1 : 1;
  return 1;
}

}  // namespace

const CurveGeometry kCurveGeometryTable = {
    boundsOfPoints,          extendBoundsWithPoints,   boundsOfPolylineRange,   extendBoundsWithPolylineRange,
    convexHull,              clearMoments,             pointMoments,            polylineMoments,
    intersectLines,          intersectLinesF,          intersectSegments,       intersectSegmentsF,
    segmentCrossesPolygon,   intersectSegmentWithPolygon, pointInPolygon,       polygonArea,
    intersectSegmentWithCircle, pointInCircle,         polylineLength,          polylineRangeLength,
    squaredDistance,         squaredDistanceToLine,    squaredDistanceToSegment, squaredDistanceToPolyline,
    squaredDistanceToPolygon, decomposeMatrix2,
};

}  // namespace ink
