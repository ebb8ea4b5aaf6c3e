#include "near_items.h"

#include <cmath>
#include <cstring>

namespace gesture::geometry {

Point projectOnSegment(Point p, Point a, Point b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float length2 = dx * dx + dy * dy;
  if (!(length2 > 0)) return a;
  const float t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2;
  if (t < 0) return a;
  if (t > 1) return b;
  return {a.x + t * dx, a.y + t * dy};
}

void orientedStepBox(float r, Point a, Point b, Point* c) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float length = std::sqrt(dx * dx + dy * dy);
  if (!(length > 0)) {
    c[0] = {a.x - r, a.y - r};
    c[1] = {a.x - r, a.y + r};
    c[2] = {b.x + r, b.y + r};
    c[3] = {b.x + r, b.y - r};
    return;
  }
  const float tx = r * dx / length, ty = r * dy / length;
  c[0] = {a.x - tx - ty, a.y - ty - tx};
  c[1] = {a.x - tx + ty, a.y - ty + tx};
  c[2] = {b.x + tx + ty, b.y + ty + tx};
  c[3] = {b.x + tx - ty, b.y + ty - tx};
}

}  // namespace gesture::geometry

namespace gesture::nearby {

namespace {
constexpr NearItem kEmpty = {-1, {0, 0, 0, 0}, -1.0f, {0, 0, 0, 0}, 0, 0, 0};

NearItem itemOf(float height, int32_t value, int64_t id, const float* box, const float* baseline, float distance) {
  NearItem item = kEmpty;
  item.id = id;
  std::memcpy(item.box, box, sizeof item.box);
  item.distance = distance;
  if (baseline) std::memcpy(item.baseline, baseline, sizeof item.baseline);
  item.height = height;
  item.value = value;
  return item;
}
bool isEmpty(const NearItem& e) { return e.id == -1 || e.distance < 0; }
}  // namespace

void resetNearItems(NearItems& items) {
  for (uint32_t k = 0; k < items.capacity; ++k) items.entries[k] = kEmpty;
  items.count = items.capacity;
}

float boxDistance(Point p, const float* box) {
  const bool left = p.x < box[0], right = p.x > box[2], above = p.y < box[1], below = p.y > box[3];
  if (!left && !right && !above && !below) return 0;
  if ((left || right) && (above || below)) {
    const float cx = left ? box[0] : box[2], cy = above ? box[1] : box[3];
    return std::sqrt((cx - p.x) * (cx - p.x) + (cy - p.y) * (cy - p.y));
  }
  if (left) return box[0] - p.x;
  if (right) return p.x - box[2];
  if (above) return box[1] - p.y;
  return p.y - box[3];
}

void offerNearItem(float height, int32_t value, Point p, int64_t id, const float* box, const float* baseline,
                   NearItems& items) {
  const float d = boxDistance(p, box);
  const NearItem item = itemOf(height, value, id, box, baseline, d);
  if (items.count == 4) {
    const float cx = (box[0] + box[2]) * 0.5f, cy = (box[1] + box[3]) * 0.5f;
    const bool vertical = std::fabs(p.x - cx) < std::fabs(p.y - cy);
    const uint32_t k = vertical ? (p.y < cy ? kDown : kUp) : (p.x >= cx ? kLeft : kRight);
    NearItem& e = items.entries[k];
    if (isEmpty(e) || e.distance > d) e = item;
    return;
  }
  uint32_t at = 0;
  while (at < items.count && !isEmpty(items.entries[at]) && !(items.entries[at].distance > d)) ++at;
  if (at == items.count) {
    if (items.count < items.capacity) items.entries[items.count++] = item;
    return;
  }
  const uint32_t last = items.count < items.capacity ? items.count : items.capacity - 1;
  for (uint32_t k = last; k > at; --k) items.entries[k] = items.entries[k - 1];
  items.entries[at] = item;
  if (items.count < items.capacity) ++items.count;
}

void offerNearPoint(Point p, Point a, Point b, NearPoints& points, bool clip) {
  const Point c = clip ? geometry::projectOnSegment(p, a, b) : a;
  const float dx = c.x - p.x, dy = c.y - p.y;
  const float d = std::sqrt(dx * dx + dy * dy);
  uint32_t k = kAbovePoint;
  if (dx > 0 && std::fabs(dx) > std::fabs(dy)) k = kRightPoint;
  else if (dy > 0 && std::fabs(dy) > std::fabs(dx)) k = kBelowPoint;
  else if (dx < 0 && std::fabs(dx) > std::fabs(dy)) k = kLeftPoint;
  if (d < points.records[k].distance) points.records[k] = {c.x, c.y, d};
}

void seedNearPoints(Point p, float s, NearPoints& points, int32_t& counter) {
  const float d = s * 1.4142135f;
  points.records[kRightPoint] = {p.x + s, p.y + s, d};
  points.records[kBelowPoint] = {p.x - s, p.y + s, d};
  points.records[kLeftPoint] = {p.x - s, p.y - s, d};
  points.records[kAbovePoint] = {p.x + s, p.y - s, d};
  counter += 4;
}

uint32_t boxRelation(float s, float* out, uint32_t k, Point boxMin, Point boxMax, Point q) {
  const float cx = (boxMin.x + boxMax.x) * 0.5f, cy = (boxMin.y + boxMax.y) * 0.5f;
  const float ax = std::fabs(q.x - cx), ay = std::fabs(q.y - cy);
  const float w = std::fabs(boxMax.x - boxMin.x), h = std::fabs(boxMax.y - boxMin.y);
  out[k] = s == 0 ? 1.0f : std::tanh(ax / s);
  out[k + 1] = s == 0 ? 1.0f : std::tanh(ay / s);
  out[k + 2] = w == 0 ? 1.0f : std::tanh(2 * ax / w);
  out[k + 3] = h == 0 ? 1.0f : std::tanh(2 * ay / h);
  return k + 4;
}

uint32_t spanRelation(float v, float w, float h, float s, float* out, uint32_t k) {
  const float d = v - w;
  out[k] = s == 0 ? 1.0f : std::tanh(std::fabs(d) / s);
  out[k + 1] = s == 0 ? 1.0f : std::tanh(std::fabs(d - h) / s);
  return k + 2;
}

void nearestPointValues(Point p, float ext, const NearPoints& points, float* out) {
  if (ext == 0) {
    const float units[8] = {1, 0, 0, 1, -1, 0, 0, -1};
    std::memcpy(out, units, sizeof units);
    return;
  }
  for (uint32_t k = 0; k < 4; ++k) {
    out[2 * k] = std::tanh((points.records[k].x - p.x) / ext);
    out[2 * k + 1] = std::tanh((points.records[k].y - p.y) / ext);
  }
}

void mergeNearPoints(Point p, float s, const NearPoints& points, float* out) {
  if (s == 0) return;
  // Per value: whether the smaller (true) or the larger value is the nearer one.
  constexpr bool kSmaller[8] = {true, true, false, true, false, false, true, false};
  for (uint32_t k = 0; k < 4; ++k) {
    const float v[2] = {std::tanh((points.records[k].x - p.x) / s), std::tanh((points.records[k].y - p.y) / s)};
    for (uint32_t j = 0; j < 2; ++j) {
      float& o = out[2 * k + j];
      if (kSmaller[2 * k + j] ? v[j] < o : v[j] > o) o = v[j];
    }
  }
}

uint32_t arcChords(float cx, float cy, float rx, float ry, float phi, float startAngle, float sweepAngle, Chord* out) {
  const float c = std::sqrt(1.0f - 0.25f), e = std::sqrt(1.0f - 0.5625f);
  const float fx[12] = {1, 0.75f, 0.5f, 0, -0.5f, -0.75f, -1, -0.75f, -0.5f, 0, 0.5f, 0.75f};
  const float fy[12] = {0, e, c, 1, c, e, 0, -e, -c, -1, -c, -e};
  Point points[12];
  const float cosPhi = std::cos(phi), sinPhi = std::sin(phi);
  for (int k = 0; k < 12; ++k) {
    Point q{cx + fx[k] * rx, cy + fy[k] * ry};
    if (phi != 0) q = {cx + cosPhi * (q.x - cx) - sinPhi * (q.y - cy), cy + sinPhi * (q.x - cx) + cosPhi * (q.y - cy)};
    points[k] = q;
  }
  auto at = [&](int64_t i) { return points[((i % 12) + 12) % 12]; };
  uint32_t n = 0;
  if (std::fabs(static_cast<double>(sweepAngle)) >= 6.2831854820251465) {
    for (int k = 0; k < 12; ++k) out[n++] = {points[k], at(k + 1)};
    return n;
  }
  const double twoPi = 6.2831854820251465;
  const double first = std::floor((static_cast<double>(startAngle) + phi + 25.132742) * 12 / twoPi);
  if (!std::isfinite(first) || !std::isfinite(sweepAngle) || std::fabs(first) > 1e15) return 0;
  const auto chords = static_cast<int64_t>(std::floor(std::fabs(static_cast<double>(sweepAngle) * 12 / twoPi)));
  const auto k = static_cast<int64_t>(first);
  if (sweepAngle > 0) {
    for (int64_t i = k; i < k + chords && n < 12; ++i) out[n++] = {at(i), at(i + 1)};
  } else {
    for (int64_t i = k + 12; i >= k + 12 - chords && n < 12; --i) out[n++] = {at(i), at(i - 1)};
  }
  return n;
}

}  // namespace gesture::nearby
