// Mark shapes: the stroke reduced to two, three or four vertices, scored by its corner angle and its size.
#include "marks.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "polyline_fit.h"

namespace gesture::marks {
namespace {

using geometry::kPi;
using geometry::Point;

struct Simplified {
  std::vector<Point> points;
  std::vector<int32_t> indices;
  uint32_t n() const { return static_cast<uint32_t>(points.size()); }
};

void simplify(const Point* p, uint32_t n, float tolerance, Simplified& s) {
  s.points.clear();
  s.indices.clear();
  if (!polyline::simplify(p, n, s.points, s.indices, 0.15390626f, tolerance, -1)) s.points.clear();
}

// Tolerances start, start * factor, ... until three vertices or fewer are left.
void coarsen(const Point* p, uint32_t n, float start, float factor, int runs, Simplified& s) {
  float tolerance = start;
  for (int r = 0; r < runs; ++r, tolerance *= factor) {
    simplify(p, n, tolerance, s);
    if (s.n() <= 3) return;
  }
}

// 0 for a full reversal, pi for a straight run.
float corner(Point a, Point b, Point c) {
  return std::fabs(geometry::wrapToPi(geometry::roundTo1e7(geometry::turnAngle(a, b, c))));
}

float sizeFactor(float x, float reference) {
  const float v = x / reference;
  return v <= 1 ? 1.0f : 0.5f / v;
}

float distance(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

float length(const Point* p, uint32_t n) {
  float sum = 0;
  for (uint32_t k = 1; k < n; ++k) sum += distance(p[k - 1], p[k]);
  return sum;
}

geometry::Box box(const Point* p, uint32_t n) {
  geometry::Box b{0, 0, 0, 0};
  if (n) geometry::pointsBox(p, p + n - 1, &b);
  return b;
}

// A triangle peaking at a right angle.
float fold(float a) { return a > 1 ? 2 - a : a; }

bool halvesCross(const Point* p, uint32_t n) {
  const uint32_t half = n / 2;
  const Point* a = p;
  const Point* b = p + half;
  for (uint32_t i = 0; i + 1 < half; ++i)
    for (uint32_t j = 0; j + 1 < half; ++j) {
      Point x;
      if (geometry::segmentIntersection(a[i], a[i + 1], b[j], b[j + 1], &x)) return true;
    }
  return false;
}

}  // namespace

float arrowScore(const Point* mm, uint32_t n, float* direction) {
  float score = 0, dir = 0;
  Simplified s;
  coarsen(mm, n, 4.0f, 1.15f, 10, s);
  const std::vector<Point>& v = s.points;
  if (s.n() == 3) {
    score = fold(corner(v[0], v[1], v[2]) / (kPi / 2));
    auto w = [](float x) { return geometry::roundTo1e7(geometry::wrapToPi(x)); };
    dir = (w(-geometry::angleOf(v[1], v[0])) + w(-geometry::angleOf(v[1], v[2]))) / 2;
  } else if (s.n() == 4) {
    const float l1 = distance(v[0], v[1]), l2 = distance(v[1], v[2]), l3 = distance(v[2], v[3]);
    const float total = l1 + l2 + l3, mean = total / 3;
    float a = 0, arms = 0;
    Point from1{}, to1{}, from2{}, to2{};
    if (l1 < mean) {
      a = corner(v[1], v[2], v[3]) / (kPi / 2), arms = l2 + l3;
      from1 = v[2], to1 = v[1], from2 = v[2], to2 = v[3];
    } else if (l2 < mean) {
      // The arms do not meet: the angle between them as drawn from their outer ends' pieces.
      const Point u{v[0].x - v[1].x, v[0].y - v[1].y}, w{v[3].x - v[2].x, v[3].y - v[2].y};
      a = std::fabs(std::atan2(u.x * w.y - u.y * w.x, u.x * w.x + u.y * w.y)) / (kPi / 2), arms = l1 + l3;
      from1 = v[1], to1 = v[0], from2 = v[2], to2 = v[3];
    } else if (l3 < mean) {
      a = corner(v[0], v[1], v[2]) / (kPi / 2), arms = l1 + l2;
      from1 = v[1], to1 = v[0], from2 = v[1], to2 = v[2];
    }
    if (arms > 0)
      dir = (geometry::roundTo1e7(-geometry::angleOf(from1, to1)) + geometry::roundTo1e7(-geometry::angleOf(from2, to2))) /
            2;
    score = total > 0 ? arms * fold(a) / total : 0.0f;
  }
  if (n > 4 && halvesCross(mm, n)) score = 0;
  const geometry::Box b = box(mm, n);
  score *= sizeFactor(((b.maxX - b.minX) + (b.maxY - b.minY)) / 2, 46.171875f);
  if (direction) *direction = dir;
  return score;
}

float tickScore(const Point* mm, uint32_t n, float* direction) {
  float score = 0, dir = 0;
  Simplified s;
  coarsen(mm, n, 4.0f, 1.15f, 10, s);
  const std::vector<Point>& v = s.points;
  if (s.n() == 2 || s.n() == 3) {
    dir = geometry::roundTo1e7(geometry::wrapToPi(geometry::angleOf(v[s.n() - 1], v[0])));
    score = 1;
    if (s.n() == 3) {
      const float c = corner(v[0], v[1], v[2]) / kPi;
      score = c * c;
    }
    const geometry::Box b = box(mm, n);
    const float w = b.maxX - b.minX, h = b.maxY - b.minY;
    if ((w < 2.6933594f && h < 2.6933594f) || w > 17.129766f || h > 17.129766f) score = 0;
    else score *= sizeFactor((w + h) / 2, 13.8515625f);
  }
  if (direction) *direction = dir;
  return score;
}

float rightAngleScore(const Point* mm, uint32_t n) {
  Simplified s;
  simplify(mm, n, 4.0f, s);
  const float total = length(s.points.data(), s.n());
  float c = 0;
  if (s.n() == 3) {
    const float l1 = distance(s.points[0], s.points[1]), l2 = distance(s.points[1], s.points[2]);
    const float longer = std::max(l1, l2);
    const float r = longer > 0 ? std::min(l1, l2) / longer : 0.0f;
    const float f = r > 0.4f ? 1.0f : 1 - (0.4f - r) / 0.4f;
    c = f * corner(s.points[0], s.points[1], s.points[2]) / 1.4137167f;
  } else if (s.n() == 4) {
    const float pieces[3] = {distance(s.points[0], s.points[1]), distance(s.points[1], s.points[2]),
                             distance(s.points[2], s.points[3])};
    const float third = total / 3;
    const bool anyLong = std::any_of(pieces, pieces + 3, [&](float l) { return l > 1.2f * third; });
    const bool anyShort = std::any_of(pieces, pieces + 3, [&](float l) { return l < third / 2.5f; });
    if (anyLong && anyShort) {
      coarsen(mm, n, 4.0f, 1.2f, 10, s);
      if (s.n() == 3) c = corner(s.points[0], s.points[1], s.points[2]) / (kPi / 2);
    }
  } else {
    return 0;
  }
  return std::min(c * c, 1.0f) * sizeFactor(total / 2, 12.3125f);
}

float angleScore(const Point* mm, uint32_t n) {
  Simplified s;
  simplify(mm, n, 4.0f, s);
  if (s.n() > 3) coarsen(mm, n, 4.0f, 1.2f, 12, s);
  const float total = length(s.points.data(), s.n());
  float bend = 0;
  if (s.n() == 2) {
    const geometry::Box b = box(mm, n);
    const float diagonal = std::hypot(b.maxX - b.minX, b.maxY - b.minY), path = length(mm, n);
    const float q = path > 0 ? diagonal / path : 1.0f;
    bend = q < 0.96f ? 1.0f : 1 - (q - 0.96f) / 0.04f;
  } else if (s.n() == 3) {
    const float c = corner(s.points[0], s.points[1], s.points[2]) / 2.356194490192345f;
    bend = c * c;
  }
  // A path measured a hair shorter than its diagonal would give a negative bend.
  return std::clamp(bend, 0.0f, 1.0f) * sizeFactor(total / 2, 12.3125f);
}

}  // namespace gesture::marks
