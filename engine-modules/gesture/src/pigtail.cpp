// Pigtail and bottom-arc scores: turning, side and chord-distance counts between 1/8 and 7/8 of the length.
#include "pigtail.h"

#include <algorithm>
#include <cmath>

namespace gesture::pigtail {
namespace {

using geometry::Point;

float squaredDistanceToSegment(Point p, Point a, Point b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float l2 = dx * dx + dy * dy;
  float t = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  const float ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
  return ex * ex + ey * ey;
}

int sideOfLine(Point p, Point a, Point b) {
  const float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
  return cross > 0 ? 1 : cross < 0 ? -1 : 0;
}

bool same(Point a, Point b) { return a.x == b.x && a.y == b.y; }

}  // namespace

Scores analyze(const Point* p, uint32_t n, const geometry::Box& box) {
  Scores out{0, 0, 0};
  if (!p || n < 3) return out;
  const Point centre{(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2};
  float length = 0;
  for (uint32_t k = 1; k < n; ++k) length += std::hypot(p[k].x - p[k - 1].x, p[k].y - p[k - 1].y);
  const uint32_t i0 = geometry::indexAtLength(p, n, length, length / 8);
  const uint32_t i1 = std::max(i0, geometry::indexAtLength(p, n, length, 7 * length / 8));
  const Point a = p[i0], b = p[i1];
  const float chord = std::hypot(b.x - a.x, b.y - a.y);

  float m = 0, total = 0, loopTurn = 0, loopDistances = 0;
  uint32_t firstCount = 0, secondCount = 0, level = 0, considered = 0, positive = 0, negative = 0, loops = 0;
  double sumX = p[0].x + a.x, sumY = p[0].y + a.y;
  uint32_t inLoop = 2;
  Point before = p[0], previous = a;
  auto consider = [&](Point q, bool onChordPart) {
    if (onChordPart) m = std::max(m, squaredDistanceToSegment(q, a, b));
    const int side = sideOfLine(q, a, b);
    positive += side > 0;
    negative += side < 0;
    // The exterior angle at the previous point, signed, 0 on a straight run.
    const float theta = geometry::turnAngle(before, previous, q);
    const float exterior = theta > 0 ? geometry::kPi - theta : -(theta + geometry::kPi);
    total += exterior;
    loopTurn += exterior;
    firstCount += exterior <= 0.17453292f;
    secondCount += exterior >= -0.17453292f;
    level += q.y <= p[0].y;
    ++considered;
    sumX += q.x, sumY += q.y, ++inLoop;
    if (std::fabs(loopTurn) >= geometry::kTwoPi) {
      loopTurn -= std::copysign(geometry::kTwoPi, loopTurn);
      loopDistances += std::hypot(static_cast<float>(sumX / inLoop) - centre.x,
                                  static_cast<float>(sumY / inLoop) - centre.y);
      ++loops;
      sumX = sumY = 0;
      inLoop = 0;
    }
    before = previous;
    previous = q;
  };
  for (uint32_t k = i0 + 1; k <= i1; ++k)
    if (!same(p[k], p[k - 1])) consider(p[k], true);
  if (i1 < n - 1 && !same(p[n - 1], p[n - 2])) consider(p[n - 1], false);
  if (considered == 0) return out;

  const float turns = std::fabs(total) / geometry::kTwoPi;
  const float consistency = static_cast<float>(std::max(firstCount, secondCount)) / static_cast<float>(considered);
  const float d = std::sqrt(m);

  const Point last = p[n - 1];
  if (!(last.x < p[0].x || last.y > p[0].y))
    out.pigtail = consistency * std::min(turns, 1.0f) * (static_cast<float>(level) / static_cast<float>(considered));

  const float k = std::max((box.maxX - box.minX) / 2, (box.maxY - box.minY) / 2);
  if (loops > 0 && k > 0) {
    const float g = loopDistances / static_cast<float>(loops);
    out.loop = consistency * std::min(turns / 3, 1.0f) * (1 - std::min(k, g) / k);
  }

  if (chord != 0) {
    const float s = (b.x - a.x) / chord, half = chord / 2;
    const float base = consistency * std::fabs(s);
    float value = d > 0.65f * half ? base * (1 - std::min(d, half) / half) : base;
    if (d < 0.1f * half) value = 0;
    // Points above the chord over points below it, whichever way the chord runs.
    const uint32_t over = s < 0 ? positive : negative, under = s < 0 ? negative : positive;
    const float ratio = under ? static_cast<float>(over) / static_cast<float>(under) : 2.0f;
    out.arc = ratio > 1 ? 0.0f : value * (1 - ratio);
  }
  return out;
}

}  // namespace gesture::pigtail
