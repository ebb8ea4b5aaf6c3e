// Self-crossings and sharp turns of a stroke.
#include "stroke_events.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace gesture::events {
namespace {

using geometry::Point;

bool before(const StrokeEvent& a, const StrokeEvent& b) {
  return std::tie(a.pointIndex, a.fraction, a.kind, a.id, a.x, a.y) <
         std::tie(b.pointIndex, b.fraction, b.kind, b.id, b.x, b.y);
}

void sortEvents(std::vector<StrokeEvent>& events) { std::stable_sort(events.begin(), events.end(), before); }

// The event at fraction f of the segment starting at point `start`; 200 moves to the next point.
StrokeEvent eventOn(uint32_t start, float f, Point c, uint8_t kind, int32_t id) {
  const int code = static_cast<int>(0.5f + 200 * f);
  StrokeEvent e{c.x, c.y, static_cast<uint16_t>(start), static_cast<uint8_t>(code), kind, id};
  if (code >= 200) {
    e.pointIndex = static_cast<uint16_t>(start + 1);
    e.fraction = 0;
  } else if (code < 0) {
    e.fraction = 0;
  }
  return e;
}

float fractionOn(Point a, Point b, Point c) {
  const float dx = b.x - a.x;
  return dx != 0 ? (c.x - a.x) / dx : (b.y != a.y ? (c.y - a.y) / (b.y - a.y) : 0);
}

// Every pair of a segment and a later segment starting at or after the next point that moved.
void findCrossings(const Point* p, uint32_t n, std::vector<StrokeEvent>& events) {
  std::vector<uint32_t> nextMoving(n, n);
  for (uint32_t i = n; i-- > 0;) {
    uint32_t j = i + 1;
    while (j < n && std::fabs(p[j].x - p[i].x) <= 1e-10f && std::fabs(p[j].y - p[i].y) <= 1e-10f) ++j;
    nextMoving[i] = j;
  }
  int32_t crossings = 0;
  for (uint32_t l = 1; l < n; ++l) {
    const geometry::Box box{std::min(p[l - 1].x, p[l].x), std::min(p[l - 1].y, p[l].y), std::max(p[l - 1].x, p[l].x),
                            std::max(p[l - 1].y, p[l].y)};
    for (uint32_t m = std::max(nextMoving[l], l + 1) + 1; m < n; ++m) {
      // Pruning: a partner wholly outside the segment's box cannot cross it.
      if (std::max(p[m - 1].x, p[m].x) < box.minX || std::min(p[m - 1].x, p[m].x) > box.maxX ||
          std::max(p[m - 1].y, p[m].y) < box.minY || std::min(p[m - 1].y, p[m].y) > box.maxY)
        continue;
      Point c{};
      if (!geometry::segmentIntersection(p[l - 1], p[l], p[m - 1], p[m], &c)) continue;
      ++crossings;
      events.push_back(eventOn(l - 1, fractionOn(p[l - 1], p[l], c), c, kFirstPassage, crossings));
      events.push_back(eventOn(m - 1, fractionOn(p[m - 1], p[m], c), c, kSecondPassage, crossings));
    }
  }
  sortEvents(events);
  std::vector<StrokeEvent> kept;
  for (const StrokeEvent& e : events)
    if (kept.empty() || kept.back().pointIndex != e.pointIndex || kept.back().fraction != e.fraction) kept.push_back(e);
  events.swap(kept);
}

// The weighted mean displacement towards later (step +1) or earlier (step -1) points.
Point smoothed(const Point* p, const int64_t* t, uint32_t n, uint32_t i, int step) {
  double sx = 0, sy = 0, sw = 0;
  for (int64_t j = static_cast<int64_t>(i) + step; j >= 0 && j < static_cast<int64_t>(n); j += step) {
    const int64_t dt = step > 0 ? t[j] - t[i] : t[i] - t[j];
    const double w = dt <= 1500 ? 10.0 : 15000.0 / static_cast<double>(dt);
    if (w < 0.25 && sw > 0) break;
    sx += w * (p[j].x - p[i].x);
    sy += w * (p[j].y - p[i].y);
    sw += w;
  }
  return sw > 0 ? Point{static_cast<float>(sx / sw), static_cast<float>(sy / sw)} : Point{0, 0};
}

void findTurns(const Point* p, uint32_t n, const std::vector<float>& v, std::vector<StrokeEvent>& events) {
  int trend = 0;  // 1 rising, -1 falling
  uint32_t plateauStart = 0;
  for (uint32_t i = 1; i < n; ++i) {
    if (v[i] == v[i - 1]) continue;
    const int now = v[i] > v[i - 1] ? 1 : -1;
    if (now != trend && trend != 0) {
      const float extreme = v[i - 1];
      const uint32_t at = static_cast<uint32_t>(0.5 + (plateauStart + (i - 1)) / 2.0);
      if (trend < 0 && extreme < -kTurnLimit)
        events.push_back({p[at].x, p[at].y, static_cast<uint16_t>(at), 0, kTurnNegative, 0});
      if (trend > 0 && extreme > kTurnLimit)
        events.push_back({p[at].x, p[at].y, static_cast<uint16_t>(at), 0, kTurnPositive, 0});
    }
    trend = now;
    plateauStart = i;
  }
}

}  // namespace

void mergeTurns(std::vector<StrokeEvent>& events, const std::vector<float>& turning, const int64_t* times) {
  std::vector<StrokeEvent> kept;
  const StrokeEvent* previousTurn = nullptr;
  size_t best = 0;
  for (const StrokeEvent& e : events) {
    if (e.kind != kTurnNegative && e.kind != kTurnPositive) {
      kept.push_back(e);
      continue;
    }
    const bool chained = previousTurn && times[e.pointIndex] - times[previousTurn->pointIndex] <= kTurnMergeWindow;
    if (chained && std::fabs(turning[e.pointIndex]) > std::fabs(turning[kept[best].pointIndex])) kept[best] = e;
    if (!chained) {
      best = kept.size();
      kept.push_back(e);
    }
    previousTurn = &e;
  }
  events.swap(kept);
}

void analyze(const Point* p, const int64_t* t, uint32_t n, StrokeEvents& out) {
  out = {};
  // Event point indexes are 16 bits: points past 65,535 record no event (a wrapped index would name
  // another point).
  const uint32_t eventPoints = std::min<uint32_t>(n, 65536);
  if (eventPoints > 3) findCrossings(p, eventPoints, out.events);
  out.forward.resize(n);
  out.backward.resize(n);
  out.turning.assign(n, 0.0f);
  for (uint32_t i = 0; i + 1 < n; ++i) out.forward[i] = smoothed(p, t, n, i, 1);
  for (uint32_t i = 1; i < n; ++i) out.backward[i] = smoothed(p, t, n, i, -1);
  if (n >= 2) {
    out.forward[n - 1] = out.forward[n - 2];
    out.backward[0] = out.backward[1];
  }
  for (uint32_t i = 1; i + 1 < n; ++i) {
    const Point f = out.forward[i], b{-out.backward[i].x, -out.backward[i].y};
    out.turning[i] = std::atan2(b.x * f.y - b.y * f.x, b.x * f.x + b.y * f.y);
  }
  if (n >= 3) {
    std::vector<StrokeEvent> turns;
    findTurns(p, eventPoints, out.turning, turns);
    mergeTurns(turns, out.turning, t);
    out.events.insert(out.events.end(), turns.begin(), turns.end());
  }
  sortEvents(out.events);
}

std::vector<int32_t> labels(const StrokeEvents& e, uint32_t n) {
  std::vector<int32_t> result(n, -1);
  for (const StrokeEvent& ev : e.events)
    if (ev.pointIndex < n) result[ev.pointIndex] = ev.kind;
  return result;
}

}  // namespace gesture::events
