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

}  // namespace gesture::hull
