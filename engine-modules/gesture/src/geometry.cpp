// Plane geometry routines of the module, in float32 as the trained thresholds expect.
#include "geometry.h"

#include <cmath>
#include <limits>

namespace gesture::geometry {

float angleOf(Point a, Point b) { return std::atan2(b.y - a.y, b.x - a.x); }

float wrapToPi(float x) {
  float r = static_cast<float>(std::fmod(static_cast<double>(x + kPi), static_cast<double>(kTwoPi))) - kPi;
  if (r < -kPi) r += kTwoPi;
  if (r >= kPi) r -= kTwoPi;
  return r;
}

float wrapToHalfPi(float x) {
  float r = static_cast<float>(std::fmod(static_cast<double>(x + kHalfPi), static_cast<double>(kPi))) - kHalfPi;
  if (r < -kHalfPi) r += kPi;
  if (r >= kHalfPi) r -= kPi;
  return r;
}

float wrapTo2Pi(float x) {
  float r = static_cast<float>(std::fmod(static_cast<double>(x + kTwoPi), static_cast<double>(kTwoPi)));
  if (r < 0) r += kTwoPi;
  if (r >= kTwoPi) r -= kTwoPi;
  return r;
}

float meanAngle(float a, float b) {
  const float m = (a + b) / 2;
  return std::fabs(m - a) > kHalfPi ? wrapToPi(m + kPi) : m;
}

float turnAngle(Point a, Point b, Point c) {
  const float ux = b.x - a.x, uy = b.y - a.y, wx = b.x - c.x, wy = b.y - c.y;
  return std::atan2(ux * wy - uy * wx, ux * wx + uy * wy);
}

int32_t isOnSegmentForward(Point p, Point a, Point c) {
  if ((p.x - a.x) * (c.y - a.y) != (p.y - a.y) * (c.x - a.x)) return 0;
  if (a.x == c.x) return a.y <= p.y && p.y < c.y;
  return a.x <= p.x && p.x < c.x;
}

namespace {

// v within the half-open span from `from` (included) towards `to` (excluded); no test when they are equal.
bool inSpan(float v, float from, float to) {
  if (from < to) return from <= v && v < to;
  if (from > to) return to < v && v <= from;
  return true;
}

}  // namespace

int32_t segmentIntersection(Point p1, Point p2, Point p3, Point p4, Point* out) {
  const float dx1 = p2.x - p1.x, dy1 = p2.y - p1.y, dx2 = p4.x - p3.x, dy2 = p4.y - p3.y;
  const float det = dx1 * dy2 - dy1 * dx2;
  if (det == 0) return 0;
  const float t = ((p3.x - p1.x) * dy2 - (p3.y - p1.y) * dx2) / det;
  const Point x{p1.x + t * dx1, p1.y + t * dy1};
  if (!inSpan(x.x, p1.x, p2.x) || !inSpan(x.y, p1.y, p2.y) || !inSpan(x.x, p3.x, p4.x) || !inSpan(x.y, p3.y, p4.y))
    return 0;
  if (out) *out = x;
  return 1;
}

namespace {

// Parameters along a-b (s) and c-d (t) of the crossing of the two lines; false when parallel.
bool crossingParameters(Point a, Point b, Point c, Point d, float* s, float* t) {
  const float rx = b.x - a.x, ry = b.y - a.y, qx = d.x - c.x, qy = d.y - c.y;
  const float det = rx * qy - ry * qx;
  if (det == 0) return false;
  *s = ((c.x - a.x) * qy - (c.y - a.y) * qx) / det;
  *t = ((c.x - a.x) * ry - (c.y - a.y) * rx) / det;
  return true;
}

}  // namespace

int32_t segmentsCross(Point a, Point b, Point c, Point d) {
  float s, t;
  return crossingParameters(a, b, c, d, &s, &t) && s >= 0 && s <= 1 && t >= 0 && t <= 1;
}

int32_t segmentsCrossWithin(float lo, float hi, float ratio, Point a, Point b, Point c, Point d) {
  float s, t;
  if (!crossingParameters(a, b, c, d, &s, &t)) return 0;
  const float l1 = std::hypot(b.x - a.x, b.y - a.y), l2 = std::hypot(d.x - c.x, d.y - c.y);
  const float shorter = l1 < l2 ? l1 : l2, longer = l1 < l2 ? l2 : l1;
  if (!(shorter > ratio * longer)) return 0;
  auto within = [&](float v) { return v >= lo && v <= hi && v >= 0 && v <= 1; };
  return within(s) && within(t);
}

int32_t orientation(Point p, Point a, Point b) {
  const float v = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
  return v > 0 ? 1 : v < 0 ? -1 : 0;
}

void pointsBox(const Point* first, const Point* last, Box* out) {
  if (last < first) {
    *out = {0, 0, 0, 0};
    return;
  }
  *out = {first->x, first->y, first->x, first->y};
  for (const Point* p = first + 1; p <= last; ++p) {
    if (p->x < out->minX) out->minX = p->x;
    if (p->x > out->maxX) out->maxX = p->x;
    if (p->y < out->minY) out->minY = p->y;
    if (p->y > out->maxY) out->maxY = p->y;
  }
}

void inflateDegenerateBox(float rx, float ry, Box* box) {
  if (box->maxX - box->minX <= 0) {
    box->minX -= rx;
    box->maxX += rx;
  }
  if (box->maxY - box->minY <= 0) {
    box->minY -= ry;
    box->maxY += ry;
  }
}

int32_t isEnclosed(const Point* polygon, uint32_t n, Point p) {
  bool below = false, above = false, left = false, right = false;
  auto between = [](float v, float a, float b) { return (a <= v && v <= b) || (b <= v && v <= a); };
  for (uint32_t k = 0; k < n; ++k) {
    const Point e1 = polygon[k], e2 = polygon[(k + 1) % n];
    if (!below && e1.y >= p.y && e2.y >= p.y && between(p.x, e1.x, e2.x))
      below = true;
    else if (!above && e1.y <= p.y && e2.y <= p.y && between(p.x, e1.x, e2.x))
      above = true;
    else if (!left && e1.x <= p.x && e2.x <= p.x && between(p.y, e1.y, e2.y))
      left = true;
    else if (!right && e1.x >= p.x && e2.x >= p.x && between(p.y, e1.y, e2.y))
      right = true;
    if (below && above && left && right) return 1;
  }
  return 0;
}

Point centroid(const Point* points, uint32_t n) {
  if (n == 0) return {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()};
  float x = 0, y = 0;
  for (uint32_t k = 0; k < n; ++k) {
    x += points[k].x;
    y += points[k].y;
  }
  return {x / static_cast<float>(n), y / static_cast<float>(n)};
}

float linearRamp(float x, float c, float w) {
  if (x < c - w) return 0;
  if (x > c + w) return 1;
  return (x - c + w) / (2 * w);
}

float roundTo1e7(float x) {
  const double scaled = static_cast<double>(x) * 1e7 + 0.5;
  // Saturating, as the device's conversion does.
  const int32_t i = std::isnan(scaled)                   ? 0
                    : scaled >= 2147483647.0             ? INT32_MAX
                    : scaled <= -2147483648.0            ? INT32_MIN
                                                         : static_cast<int32_t>(scaled);
  return static_cast<float>(i) / 1e7f;
}

void sortFloats(float* values, uint32_t n) {
  // Quicksort on the middle element: recursion on the left part, iteration on the right.
  while (n > 1) {
    const float pivot = values[(n - 1) / 2];
    int64_t i = -1, j = n;
    for (;;) {
      do ++i;
      while (values[i] < pivot);
      do --j;
      while (values[j] > pivot);
      if (i >= j) break;
      const float t = values[i];
      values[i] = values[j];
      values[j] = t;
    }
    const uint32_t left = static_cast<uint32_t>(j + 1);
    sortFloats(values, left);
    values += left;
    n -= left;
  }
}

uint32_t dedupePoints(float eps, Point* points, uint32_t n) {
  uint32_t kept = 0;
  for (uint32_t k = 0; k < n; ++k) {
    bool near = false;
    for (uint32_t i = 0; i < kept && !near; ++i)
      near = std::fabs(points[i].x - points[k].x) < eps && std::fabs(points[i].y - points[k].y) < eps;
    if (!near) points[kept++] = points[k];
  }
  return kept;
}

uint32_t indexAtLength(const Point* points, uint32_t n, float total, float target) {
  if (n == 0) return 0;
  if (target >= total) return n - 1;
  auto step = [&](uint32_t a, uint32_t b) { return std::hypot(points[b].x - points[a].x, points[b].y - points[a].y); };
  float sum = 0;
  if (target <= total / 2) {
    uint32_t k = 0;
    while (k + 1 < n && sum + step(k, k + 1) <= target) sum += step(k, k + 1), ++k;
    return k;
  }
  const float fromEnd = total - target;
  uint32_t k = n - 1;
  while (k > 0 && sum + step(k, k - 1) <= fromEnd) sum += step(k, k - 1), --k;
  return k;
}

float flaggedRatio(const FlaggedPoint* points, uint32_t n) {
  if (n == 0) return 0;
  uint32_t flagged = 0;
  for (uint32_t k = 0; k < n; ++k) flagged += points[k].flag ? 1 : 0;
  return static_cast<float>(flagged) / static_cast<float>(n);
}

}  // namespace gesture::geometry
