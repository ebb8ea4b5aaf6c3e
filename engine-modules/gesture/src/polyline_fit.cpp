// Least-significance simplification and the fit cost of polylines.
#include "polyline_fit.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace gesture::polyline {
namespace {

using geometry::Point;
constexpr float kHalfPi = geometry::kHalfPi;
constexpr float kNever = 3.4028236e36f;

float distance(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Inside the segment's span the distance comes from the cross product, so points on the segment's line
// measure exactly 0.
float squaredToSegment(Point p, Point a, Point b) {
  const float dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
  const float t = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0;
  if (t <= 0) return (p.x - a.x) * (p.x - a.x) + (p.y - a.y) * (p.y - a.y);
  if (t >= 1) return (p.x - b.x) * (p.x - b.x) + (p.y - b.y) * (p.y - b.y);
  const float c = dx * (p.y - a.y) - dy * (p.x - a.x);
  return c * c / l2;
}

float squaredToLine(Point p, Point a, Point b) {
  const float dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
  if (!(l2 > 0)) return (p.x - a.x) * (p.x - a.x) + (p.y - a.y) * (p.y - a.y);
  const float c = dx * (p.y - a.y) - dy * (p.x - a.x);
  return c * c / l2;
}

// The signed angle at b between (b - a) and (b - c).
float angleAtVertex(Point a, Point b, Point c) {
  const float ux = b.x - a.x, uy = b.y - a.y, wx = b.x - c.x, wy = b.y - c.y;
  return std::atan2(ux * wy - uy * wx, ux * wx + uy * wy);
}

float polylineLength(const std::vector<Point>& p, size_t first = 0, size_t count = SIZE_MAX) {
  const size_t end = std::min(p.size(), count == SIZE_MAX ? p.size() : first + count);
  float l = 0;
  for (size_t k = first + 1; k < end; ++k) l += distance(p[k - 1], p[k]);
  return l;
}

void clearFit(Fit& f) {
  f.points.clear();
  f.vertexIndices.clear();
  f.length = 0;
  f.cost = -1;
}

}  // namespace

bool simplify(const Point* input, uint32_t n, std::vector<Point>& points, std::vector<int32_t>& indices, float a,
              float b, int32_t target) {
  points.clear();
  indices.clear();
  if (!(a > 0)) return false;
  if (target == -1) {
    if (n == 0) return true;
  } else {
    if (target < 2 || n < static_cast<uint32_t>(target)) return false;
    b = FLT_MAX;
  }
  struct Node {
    int32_t prev, next;
    float significance;
  };
  std::vector<Node> nodes(n);
  for (uint32_t k = 0; k < n; ++k) nodes[k] = {static_cast<int32_t>(k) - 1, k + 1 < n ? static_cast<int32_t>(k + 1) : -1, kNever};
  auto rate = [&](int32_t v) {
    const Node& node = nodes[v];
    if (node.prev < 0 || node.next < 0) {
      nodes[v].significance = kNever;
      return;
    }
    const float theta = geometry::wrapToHalfPi(angleAtVertex(input[node.prev], input[v], input[node.next]));
    nodes[v].significance =
        (std::fabs(theta) / kHalfPi + 0.25f) * squaredToSegment(input[v], input[node.prev], input[node.next]);
  };
  for (uint32_t k = 0; k < n; ++k) rate(static_cast<int32_t>(k));
  uint32_t remaining = n;
  const uint32_t floor = target == -1 ? 2 : static_cast<uint32_t>(target);
  while (remaining > floor && b >= -1) {
    int32_t best = -1;
    for (int32_t v = 0; v >= 0; v = nodes[v].next)
      if (best < 0 || nodes[v].significance < nodes[best].significance) best = v;
    if (target == -1 && nodes[best].significance > a * b) break;
    if (nodes[best].significance >= kNever) break;
    const int32_t p = nodes[best].prev, q = nodes[best].next;
    nodes[p].next = q;
    nodes[q].prev = p;
    --remaining;
    rate(p);
    rate(q);
  }
  for (int32_t v = 0; v >= 0 && n > 0; v = nodes[v].next) {
    points.push_back(input[v]);
    indices.push_back(v);
  }
  return true;
}

float fitCost(const Point* P, uint32_t N, const Point* V, float diag, float step, uint32_t m, const int32_t* I,
              uint32_t indexCount) {
  if (!(diag > 0) || !(step > 0) || N <= 1 || m <= 1 || indexCount != m) return -1;
  std::vector<float> s(m - 1);
  float S = 0;
  for (uint32_t j = 0; j + 1 < m; ++j) S = std::max(S, s[j] = distance(V[j], V[j + 1]));
  if (!(S > 0)) return -1;
  double sumA = 0, sumW = 0, R = 0, E = 0, H = 0, D = 0, worst = 0;
  uint32_t roughCount = 0;
  for (uint32_t j = 0; j + 1 < m; ++j) {
    if (I[j + 1] == -1) continue;
    const float phi = geometry::angleOf(V[j], V[j + 1]);
    double A = 0, W = 0;
    const uint32_t from = static_cast<uint32_t>(I[j]) % N, to = static_cast<uint32_t>(I[j + 1]) % N;
    float previousStep = 0;
    bool first = true;
    for (uint32_t k = from;; k = (k + 1) % N) {
      const uint32_t next = (k + 1) % N;
      const float l = distance(P[k], P[next]);
      if (k != to && l > 0) {
        const float alpha = geometry::wrapToHalfPi(geometry::angleOf(P[k], P[next]) - phi);
        A += l;
        W += l * (alpha / kHalfPi) * (alpha / kHalfPi);
      }
      if (k != from && k != to) {
        R += squaredToLine(P[k], P[(k + N - 1) % N], P[next]);
        ++roughCount;
      }
      const double e = squaredToSegment(P[k], V[j], V[j + 1]);
      E = std::max(E, e);
      const double h = ((first ? 0 : previousStep) + (k != to ? l : 0)) * 0.5;
      H += h;
      D += e * h;
      previousStep = l;
      first = false;
      if (k == to) break;
    }
    sumA += A;
    sumW += W;
    const double a = A > 0 ? std::sqrt(W / A) : 0;
    worst = std::max(worst, static_cast<double>(s[j] / S) * a);
  }
  const double g = sumA > 0 ? std::sqrt(sumW / sumA) : 0;
  const double t = (g + worst) / 4;
  const double d = std::sqrt(E) / diag + (H > 0 ? std::sqrt(D / H) / diag : 0);
  const double r = roughCount ? 0.75 * std::sqrt(R / roughCount) / diag : 0;
  return static_cast<float>(((t + d + r) / 3 + 2 * std::max({t, d, r})) / 3);
}

void Fits::analyze(const Point* pts, uint32_t n, uint32_t sampleCount, float cumulative, float step, float diag) {
  for (Fit& f : fits) clearFit(f);
  if (n == 0 || n != sampleCount) return;
  const float x = (cumulative / step) * 0.01f, factor = x / (x + 1);
  auto measure = [&](Fit& f) {
    f.length = polylineLength(f.points);
    const uint32_t m = static_cast<uint32_t>(f.points.size());
    f.cost = m == 1 ? 0
                    : factor * fitCost(pts, n, f.points.data(), diag, step, m, f.vertexIndices.data(),
                                       static_cast<uint32_t>(f.vertexIndices.size()));
  };
  if (!simplify(pts, n, fits[0].points, fits[0].vertexIndices, step, simplificationFactor, -1) ||
      fits[0].points.empty()) {
    clearFit(fits[0]);
    return;
  }
  measure(fits[0]);
  for (int target = 2; target <= 6; ++target) {
    Fit& f = fits[target - 1];
    if (n < static_cast<uint32_t>(target)) continue;
    if (!simplify(pts, n, f.points, f.vertexIndices, step, simplificationFactor, target)) break;
    if (f.points.size() == static_cast<size_t>(target))
      measure(f);
    else
      clearFit(f);
  }
  fits[6] = fits[0];
  struct Limit {
    float angle, ratio;
  };
  constexpr Limit kHooks[5] = {{0.0872665f, 0.25f}, {0.2617994f, 0.2f}, {0.7853982f, 0.15f},
                               {1.5707964f, 0.1f},  {2.0943952f, 0.05f}};
  auto isHook = [&](Point end, Point corner, Point beyond, float length) {
    const float angle = std::fabs(angleAtVertex(end, corner, beyond));
    const float ratio = length > 0 ? distance(end, corner) / length : FLT_MAX;
    for (const Limit& l : kHooks)
      if (angle < l.angle && ratio < l.ratio) return true;
    return false;
  };
  for (int t = 0; t < 3; ++t) {
    Fit& target = fits[7 + t];
    const size_t vertices = static_cast<size_t>(t) + 2;
    for (int k = 1; k <= 4; ++k)
      if (fits[k].points.size() == vertices) {
        target = fits[k];
        break;
      }
    for (int k = 1; k <= 4; ++k) {
      const Fit& f = fits[k];
      const size_t m = f.points.size();
      if (m < 3) continue;
      const bool startHook = isHook(f.points[0], f.points[1], f.points[2], f.length);
      const bool endHook = isHook(f.points[m - 1], f.points[m - 2], f.points[m - 3], f.length);
      std::vector<std::pair<size_t, size_t>> candidates;  // first vertex, vertex count
      if (m == vertices + 1) {
        if (startHook) candidates.push_back({1, m - 1});
        if (endHook) candidates.push_back({0, m - 1});
      } else if (m == vertices + 2 && startHook && endHook) {
        candidates.push_back({1, m - 2});
      }
      for (const auto& [first, count] : candidates) {
        const float cost = fitCost(pts, n, f.points.data() + first, diag, step, static_cast<uint32_t>(count),
                                   f.vertexIndices.data() + first, static_cast<uint32_t>(count));
        if (cost >= 0 && cost <= target.cost) {
          Fit view;
          view.points.assign(f.points.begin() + first, f.points.begin() + first + count);
          view.vertexIndices.assign(f.vertexIndices.begin() + first, f.vertexIndices.begin() + first + count);
          view.length = polylineLength(view.points);
          view.cost = cost;
          target = view;
        }
      }
    }
  }
}

}  // namespace gesture::polyline
