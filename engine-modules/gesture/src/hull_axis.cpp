// Convex hull (monotone chain) and principal axis from length-weighted moments.
#include "hull_axis.h"

#include <algorithm>
#include <cmath>

namespace gesture::hull {

using geometry::Point;

ConvexHull convexHull(const Point* p, uint32_t n) {
  ConvexHull h;
  if (n == 0) return h;
  std::vector<int32_t> order(n);
  for (uint32_t k = 0; k < n; ++k) order[k] = static_cast<int32_t>(k);
  std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    return p[a].x < p[b].x || (p[a].x == p[b].x && p[a].y < p[b].y);
  });
  auto cross = [&](int32_t o, int32_t a, int32_t b) {
    return (p[a].x - p[o].x) * (p[b].y - p[o].y) - (p[a].y - p[o].y) * (p[b].x - p[o].x);
  };
  std::vector<int32_t> chain;
  for (int32_t i : order) {
    while (chain.size() >= 2 && cross(chain[chain.size() - 2], chain.back(), i) <= 0) chain.pop_back();
    chain.push_back(i);
  }
  const size_t lower = chain.size() + 1;
  for (size_t k = order.size() - 1; k-- > 0;) {
    const int32_t i = order[k];
    while (chain.size() >= lower && cross(chain[chain.size() - 2], chain.back(), i) <= 0) chain.pop_back();
    chain.push_back(i);
  }
  if (chain.size() > 1) chain.pop_back();  // the first point again
  for (int32_t i : chain) {
    h.points.push_back(p[i]);
    h.indices.push_back(i);
  }
  double area = 0, perimeter = 0;
  const size_t m = h.points.size();
  for (size_t k = 0; k + 1 < m; ++k)
    perimeter += std::hypot(h.points[k + 1].x - h.points[k].x, h.points[k + 1].y - h.points[k].y);
  if (m > 2) perimeter += std::hypot(h.points[0].x - h.points[m - 1].x, h.points[0].y - h.points[m - 1].y);
  for (size_t k = 0; k < m; ++k) {
    const Point a = h.points[k], b = h.points[(k + 1) % m];
    area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  h.area = static_cast<float>(std::fabs(area) / 2);
  h.perimeter = static_cast<float>(perimeter);
  return h;
}

void Axis::addSegment(Point p, Point q) {
  const double px = p.x, py = p.y, qx = q.x, qy = q.y;
  const double l = std::hypot(qx - px, qy - py);
  length += l;
  sumX += l * (px + qx) / 2;
  sumY += l * (py + qy) / 2;
  sumXX += l * (px * px + px * qx + qx * qx) / 3;
  sumYY += l * (py * py + py * qy + qy * qy) / 3;
  sumXY += l * (2 * px * py + px * qy + qx * py + 2 * qx * qy) / 6;
}

void Axis::analyze(const Point* p, uint32_t n) {
  width = 0;
  centroid = axisStart = axisEnd = n ? p[0] : Point{0, 0};
  if (n < 2 || !(length > 0)) return;
  const double L = length;
  const double phi = std::atan2(2 * (L * sumXY - sumX * sumY), sumY * sumY - sumX * sumX + L * (sumXX - sumYY)) / 2;
  const double m = L * sumXX - sumX * sumX, o = L * sumYY - sumY * sumY, c = L * sumXY - sumX * sumY;
  width = static_cast<float>((m + o - std::sqrt((m - o) * (m - o) + 4 * c * c)) / (2 * L * L));
  const double cx = sumX / L, cy = sumY / L;
  centroid = {static_cast<float>(cx), static_cast<float>(cy)};
  const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
  uint32_t lowIndex = 0, highIndex = 0;
  double low = 0, high = 0;
  for (uint32_t k = 0; k < n; ++k) {
    const double t = cosPhi * (p[k].x - cx) + sinPhi * (p[k].y - cy);
    if (k == 0 || t < low) low = t, lowIndex = k;
    if (k == 0 || t > high) high = t, highIndex = k;
  }
  const Point lowEnd{static_cast<float>(cx + low * cosPhi), static_cast<float>(cy + low * sinPhi)};
  const Point highEnd{static_cast<float>(cx + high * cosPhi), static_cast<float>(cy + high * sinPhi)};
  const bool lowFirst = lowIndex <= highIndex;
  axisStart = lowFirst ? lowEnd : highEnd;
  axisEnd = lowFirst ? highEnd : lowEnd;
}

namespace {

// Both segments meet, ends included; parallel segments never do.
bool segmentsMeet(Point a0, Point a1, Point b0, Point b1) {
  const double rx = a1.x - a0.x, ry = a1.y - a0.y, sx = b1.x - b0.x, sy = b1.y - b0.y;
  const double det = rx * sy - ry * sx;
  if (det == 0) return false;
  const double qx = b0.x - a0.x, qy = b0.y - a0.y;
  const double t = (qx * sy - qy * sx) / det, u = (qx * ry - qy * rx) / det;
  return t >= 0 && t <= 1 && u >= 0 && u <= 1;
}

bool boxesApart(Point a0, Point a1, Point b0, Point b1) {
  return std::max(a0.x, a1.x) < std::min(b0.x, b1.x) || std::max(b0.x, b1.x) < std::min(a0.x, a1.x) ||
         std::max(a0.y, a1.y) < std::min(b0.y, b1.y) || std::max(b0.y, b1.y) < std::min(a0.y, a1.y);
}

// Inside or on the boundary.
bool insidePolygon(const std::vector<Point>& poly, Point p) {
  const size_t m = poly.size();
  for (size_t i = 0; i < m; ++i) {
    const Point a = poly[i], b = poly[(i + 1) % m];
    const double cross = static_cast<double>(b.x - a.x) * (p.y - a.y) - static_cast<double>(b.y - a.y) * (p.x - a.x);
    if (std::fabs(cross) <= 1e-9 && p.x >= std::min(a.x, b.x) - 1e-6f && p.x <= std::max(a.x, b.x) + 1e-6f &&
        p.y >= std::min(a.y, b.y) - 1e-6f && p.y <= std::max(a.y, b.y) + 1e-6f)
      return true;
  }
  bool inside = false;
  for (size_t i = 0, j = m - 1; i < m; j = i++) {
    const Point a = poly[i], b = poly[j];
    if ((a.y > p.y) != (b.y > p.y) &&
        p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
      inside = !inside;
  }
  return inside;
}

// The signed angle at b from (b - a) to (b - c), wrapped into [0, 2 pi).
double rightTurn(Point a, Point b, Point c) {
  const double ux = b.x - a.x, uy = b.y - a.y, vx = b.x - c.x, vy = b.y - c.y;
  double angle = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  if (angle < 0) angle += 2 * 3.141592653589793;
  return angle;
}

bool concaveAttempt(const Point* s, uint32_t n, uint32_t k, std::vector<Point>& hull) {
  hull.clear();
  std::vector<uint32_t> order;  // hull point indexes
  std::vector<bool> taken(n, false);
  uint32_t start = 0;
  for (uint32_t i = 1; i < n; ++i)
    if (s[i].y < s[start].y) start = i;
  order.push_back(start);
  taken[start] = true;
  uint32_t remaining = n - 1;
  bool startBack = false;
  uint32_t current = start;
  Point previous{s[start].x + 1, s[start].y};
  for (uint32_t steps = 0; steps <= n + 1; ++steps) {
    if (!startBack && order.size() == 4) {
      taken[start] = false;
      ++remaining;
      startBack = true;
    }
    const uint32_t window = std::max(n / 5, std::min(k, remaining > 0 ? remaining - 1 : 0));
    std::vector<std::pair<float, uint32_t>> near;
    for (uint32_t i = 0; i < n; ++i) {
      if (taken[i]) continue;
      const uint32_t gap = i > current ? i - current : current - i;
      if (gap > window) continue;
      const float dx = s[i].x - s[current].x, dy = s[i].y - s[current].y;
      near.push_back({dx * dx + dy * dy, i});
    }
    std::stable_sort(near.begin(), near.end());
    if (near.size() > std::min(k, n - 1)) near.resize(std::min(k, n - 1));
    std::vector<std::pair<double, uint32_t>> turns;
    for (const auto& [d, i] : near) turns.push_back({rightTurn(previous, s[current], s[i]), i});
    std::stable_sort(turns.begin(), turns.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    bool found = false;
    for (const auto& [angle, i] : turns) {
      const bool closing = i == start;
      bool crosses = false;
      // Earlier edges, without the one ending at the current point (and the first when closing).
      for (size_t e = closing ? 1 : 0; !crosses && e + 2 < order.size(); ++e) {
        const Point a = s[order[e]], b = s[order[e + 1]];
        if (boxesApart(s[current], s[i], a, b)) continue;
        crosses = segmentsMeet(s[current], s[i], a, b);
      }
      if (crosses) continue;
      found = true;
      previous = s[current];
      current = i;
      if (closing) {
        for (uint32_t index : order) hull.push_back(s[index]);
        for (uint32_t p = 0; p < n; ++p)
          if (!insidePolygon(hull, s[p])) return false;
        return true;
      }
      order.push_back(i);
      taken[i] = true;
      --remaining;
      break;
    }
    if (!found) return false;
  }
  return false;
}

}  // namespace

std::vector<Point> concaveHull(const Point* s, uint32_t n) {
  if (n == 0) return {};
  if (n <= 3) return std::vector<Point>(s, s + n);
  const uint32_t step = std::clamp<uint32_t>(n / 100, 3, 10);
  std::vector<Point> hull;
  for (uint32_t k = std::min<uint32_t>(5, n);;) {
    if (concaveAttempt(s, n, k, hull)) return hull;
    const uint32_t next = std::min(k + step, n);
    if (next == k) return {};
    k = next;
  }
}

}  // namespace gesture::hull
