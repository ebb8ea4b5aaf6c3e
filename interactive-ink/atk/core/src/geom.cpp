#include "atk/core/geom.h"

#include <cmath>
#include <limits>

#include "atk/core/numeric.h"

namespace atk::geom {

namespace {

// Close: within the float machine epsilon of the larger magnitude, compared as floats.
bool close(double u, double w) {
  const float a = static_cast<float>(u), b = static_cast<float>(w);
  return std::fabs(a - b) <= std::max(std::fabs(a), std::fabs(b)) * std::numeric_limits<float>::epsilon();
}

// Inside [min, max] of the segment's two coordinates, or just outside by closeness. Equal ends skip the test.
bool withinClosed(double value, double s, double e) {
  if (s == e) return true;
  const double low = std::min(s, e), high = std::max(s, e);
  if (value >= low && value <= high) return true;
  if (value < low) return close(value, low);
  if (value > high) return close(value, high);
  return false;  // NaN
}

// From the start (inclusive, with closeness) to the end (exclusive, no tolerance).
bool withinSemiOpen(double value, double s, double e) {
  if (s == e) return true;
  if (s < e) return !((value < s && !close(value, s)) || value >= e);
  return !(value <= e || (value > s && !close(value, s)));
}

struct Crossing {
  bool parallel;
  double x, y;
};

Crossing crossing(const Point& a, const Point& b, const Point& c, const Point& d) {
  const double ax = a.x, ay = a.y, bx = b.x, by = b.y, cx = c.x, cy = c.y, dx = d.x, dy = d.y;
  const double den = (ax - bx) * (cy - dy) - (ay - by) * (cx - dx);
  if (den == 0) return {true, 0, 0};
  const double u = ax * by - ay * bx;
  const double w = cx * dy - cy * dx;
  return {false, ((cx - dx) * u - (ax - bx) * w) / den, ((cy - dy) * u - (ay - by) * w) / den};
}

}  // namespace

float distanceSquared(const Point& p, const Point& q) {
  return (p.y - q.y) * (p.y - q.y) + (p.x - q.x) * (p.x - q.x);
}

Point orthogonalProjection(const Point& a, const Point& b, const Point& p, bool clamp) {
  if (a == b) return a;
  const float t = ((p.y - a.y) * (b.y - a.y) + (p.x - a.x) * (b.x - a.x)) / distanceSquared(a, b);
  if (clamp) {
    if (t < 0) return a;
    if (t > 1) return b;
  }
  return a + t * (b - a);
}

float distanceSquaredPointToSegment(const Point& a, const Point& b, const Point& p) {
  return distanceSquared(p, orthogonalProjection(a, b, p, true));
}
float distancePointToSegment(const Point& a, const Point& b, Point p) {
  return std::sqrt(distanceSquaredPointToSegment(a, b, p));
}

bool intersectionOfPointAndSegment(const Point& p, const Point& a, const Point& b) {
  const float g = (p.x - a.x) * (b.y - a.y);
  const float h = (p.y - a.y) * (b.x - a.x);
  if (!close(g, h)) return false;
  if (a.x != b.x) return a.x <= p.x && p.x < b.x;
  return a.y <= p.y && p.y < b.y;
}

Point intersectionOfTwoSegments(const Point& a, const Point& b, const Point& c, const Point& d, bool overlap) {
  const Crossing x = crossing(a, b, c, d);
  if (x.parallel) {
    if (!overlap) return Point::Undefined;
    if (intersectionOfPointAndSegment(a, c, d)) return a;
    if (intersectionOfPointAndSegment(c, a, b)) return c;
    if (intersectionOfPointAndSegment(b, c, d)) return b;
    if (intersectionOfPointAndSegment(d, a, b)) return d;
    return Point::Undefined;
  }
  if (!withinClosed(x.x, a.x, b.x) || !withinClosed(x.x, c.x, d.x) || !withinClosed(x.y, a.y, b.y) ||
      !withinClosed(x.y, c.y, d.y))
    return Point::Undefined;
  return {static_cast<float>(x.x), static_cast<float>(x.y)};
}

Point intersectionOfTwoSemiOpenSegments(const Point& a, const Point& b, const Point& c, const Point& d, bool overlap) {
  const Crossing x = crossing(a, b, c, d);
  if (x.parallel) {
    if (!overlap) return Point::Undefined;
    if (intersectionOfPointAndSegment(a, c, d)) return a;
    if (intersectionOfPointAndSegment(c, a, b)) return c;
    return Point::Undefined;
  }
  if (!withinSemiOpen(x.x, a.x, b.x) || !withinSemiOpen(x.x, c.x, d.x) || !withinSemiOpen(x.y, a.y, b.y) ||
      !withinSemiOpen(x.y, c.y, d.y))
    return Point::Undefined;
  return {static_cast<float>(x.x), static_cast<float>(x.y)};
}

Point intersectionOfTwoLines(const Point& a, const Point& b, const Point& c, const Point& d) {
  const Crossing x = crossing(a, b, c, d);
  if (x.parallel) return Point::Undefined;
  return {static_cast<float>(x.x), static_cast<float>(x.y)};
}

Point intersectionOfTwoLines(float angle1, float offset1, float angle2, float offset2) {
  const Point p1{offset1 * -std::sin(angle1), offset1 * std::cos(angle1)};
  const Point p2{offset2 * -std::sin(angle2), offset2 * std::cos(angle2)};
  const Point d1{std::cos(angle1), std::sin(angle1)};
  const Point d2{std::cos(angle2), std::sin(angle2)};
  return intersectionOfTwoLines(p1, p1 + d1, p2, p2 + d2);
}

std::vector<Point> intersectionOfRectAndSegment(const Rectangle& r, const Point& p, const Point& q) {
  const Point tl{r.x, r.y}, tr{r.x + r.width, r.y}, br{r.x + r.width, r.y + r.height}, bl{r.x, r.y + r.height};
  const Point sides[4][2] = {{tl, tr}, {tr, br}, {br, bl}, {bl, tl}};
  std::vector<Point> found;
  for (const auto& side : sides) {
    const Point x = intersectionOfTwoSemiOpenSegments(p, q, side[0], side[1], false);
    if (!x.isUndefined()) found.push_back(x);
  }
  return found;
}

void focalPointsAsDouble(const Point& centre, const PeriodicAngle<2>& theta, float a, float b, double& x1, double& y1,
                         double& x2, double& y2) {
  const float c = std::sqrt(std::fabs(a * a - b * b));
  const double cos = std::cos(theta.value()), sin = std::sin(theta.value());
  x1 = centre.x - c * cos;
  y1 = centre.y - c * sin;
  x2 = centre.x + c * cos;
  y2 = centre.y + c * sin;
}

std::pair<Point, Point> focalPoints(const Point& centre, const PeriodicAngle<2>& theta, float a, float b) {
  double x1, y1, x2, y2;
  focalPointsAsDouble(centre, theta, a, b, x1, y1, x2, y2);
  return {Point{static_cast<float>(x1), static_cast<float>(y1)}, Point{static_cast<float>(x2), static_cast<float>(y2)}};
}

void ellipseParams(const Point& f1, const Point& f2, float length, Point* centre, PeriodicAngle<2>* theta, float* a,
                   float* b) {
  if (centre) *centre = {(f1.x + f2.x) / 2, (f1.y + f2.y) / 2};
  if (a) *a = length / 2;
  if (b) {
    const double half = double(length) / 2;
    const double b2 = half * half - double(distanceSquared(f1, f2)) / 4;
    *b = b2 < 0 ? 0.0f : static_cast<float>(std::sqrt(b2));
  }
  if (theta) *theta = PeriodicAngle<2>(f2, f1);
}

Point ellipsePoint(const Point& centre, const PeriodicAngle<2>& theta, float a, float b, const PeriodicAngle<2>& phi) {
  const double f = phi.value(), ad = a, bd = b;
  double u, v;
  if (a != 0 && b != 0) {
    const double r = ad * bd / std::sqrt((ad * std::sin(f)) * (ad * std::sin(f)) + (bd * std::cos(f)) * (bd * std::cos(f)));
    u = r * std::cos(f);
    v = r * std::sin(f);
  } else if (b == 0) {
    u = ad * std::cos(f);
    v = 0;
  } else {
    u = 0;
    v = bd * std::sin(f);
  }
  const double t = theta.value();
  return {static_cast<float>(u * std::cos(t) - v * std::sin(t) + centre.x),
          static_cast<float>(u * std::sin(t) + v * std::cos(t) + centre.y)};
}

// ---- solve

Transform solve(const Point& from, const Point& to) {
  Transform t;
  t.translate(to - from);
  return t;
}

Transform solve(const Point& from0, const Point& to0, const Point& from1, const Point& to1) {
  Transform t;
  if (from0 == to0 && from1 == to1) return t;
  const float s = static_cast<float>(std::hypot(double(to0.x) - to1.x, double(to0.y) - to1.y) /
                                     std::hypot(double(from0.x) - from1.x, double(from0.y) - from1.y));
  const PeriodicAngle<2> delta(PeriodicAngle<2>(to0, to1).value() - PeriodicAngle<2>(from0, from1).value());
  t.translate(to0 * (1 / s));
  t.scale(s, s);
  t.rotate(static_cast<float>(delta.value()));
  t.translate(from0 * -1.0f);
  return t;
}

namespace {
// Carries p0 to (0, 0), p1 to (1, 0) and p2 to (0, 1).
Transform toUnitTriangle(const Point& p0, const Point& p1, const Point& p2) {
  const float c = std::sqrt(distanceSquared(p0, p1));
  const float alpha = static_cast<float>(PeriodicAngle<2>(p0, p1).value());
  Transform g;
  g.scale(1 / c, 1).rotate(-alpha).translate(p0 * -1.0f);
  const Point e = g.map(p2);
  Transform f;
  f.shear(-e.x, 0).scale(1 / c, 1 / e.y).rotate(-alpha).translate(p0 * -1.0f);
  return f;
}
}  // namespace

Transform solve(const Point& from0, const Point& to0, const Point& from1, const Point& to1, const Point& from2,
                const Point& to2) {
  if (from0 == to0 && from1 == to1 && from2 == to2) return Transform();
  const Transform f = toUnitTriangle(from0, from1, from2);
  const Transform t = toUnitTriangle(to0, to1, to2);
  return t.inverted() * f;
}

Transform solve(const std::vector<Point>& from, const std::vector<Point>& to) {
  if (from.size() != to.size()) return Transform();
  switch (from.size()) {
    case 1: return solve(from[0], to[0]);
    case 2: return solve(from[0], to[0], from[1], to[1]);
    case 3: return solve(from[0], to[0], from[1], to[1], from[2], to[2]);
    default: return Transform();
  }
}

Transform solve(const Rectangle& from, const Rectangle& to) {
  Transform t;
  t.m00 = to.width / from.width;
  t.m11 = to.height / from.height;
  t.m02 = to.x - t.m00 * from.x;
  t.m12 = to.y - t.m11 * from.y;
  return t;
}

Transform solve(const Extent& from, const Extent& to) {
  return solve(Rectangle::fromExtent(from), Rectangle::fromExtent(to));
}

}  // namespace atk::geom

namespace atk::geom {

std::vector<Point> intersectionsOfTwoPath(const Path& p1, const Path& p2) {
  std::vector<Point> found;
  if (p1.size() < 2 || p2.size() < 2) return found;
  for (size_t i = 0; i + 1 < p1.size(); ++i) {
    const Point a = p1.pointAt(i), b = p1.pointAt(i + 1);
    for (size_t j = 0; j + 1 < p2.size(); ++j) {
      const Point c = p2.pointAt(j), d = p2.pointAt(j + 1);
      const Point x = intersectionOfTwoSemiOpenSegments(a, b, c, d, false);
      if (!x.isUndefined()) found.push_back(x);
      else if (j + 2 == p2.size() && intersectionOfPointAndSegment(d, a, b)) found.push_back(d);
      else if (i + 2 == p1.size() && intersectionOfPointAndSegment(b, c, d)) found.push_back(b);
    }
  }
  return found;
}

namespace {

// Angles between polar and parametric forms; `forward` chooses which.
void convertAngles(double a, double b, PeriodicAngle<2>& start, PeriodicAngle<4>& sweep, bool toUnitCircle) {
  const auto convert = [&](double angle) {
    return toUnitCircle ? std::atan2(a * std::sin(angle), b * std::cos(angle))
                        : std::atan2(b * std::sin(angle), a * std::cos(angle));
  };
  const PeriodicAngle<2> s(convert(start.value()));
  if (!sweep.almostEquals(PeriodicAngle<4>(2 * M_PI), 0.001)) {
    const double given = sweep.value();
    PeriodicAngle<4> converted(convert(start.value() + given) - s.value());
    if (converted.value() > 0 && given < 0) converted = PeriodicAngle<4>(converted.value() - 2 * M_PI);
    else if (converted.value() < 0 && given > 0) converted = PeriodicAngle<4>(converted.value() + 2 * M_PI);
    sweep = converted;
  }
  start = s;
}

}  // namespace

void convertEllipticToUnitCircleAngles(double a, double b, PeriodicAngle<2>& start, PeriodicAngle<4>& sweep) {
  convertAngles(a, b, start, sweep, true);
}
void convertUnitCircleToEllipticAngles(double a, double b, PeriodicAngle<2>& start, PeriodicAngle<4>& sweep) {
  convertAngles(a, b, start, sweep, false);
}

void addSampledArc(Path& path, const Point& centre, const PeriodicAngle<2>& theta, float a, float b,
                   PeriodicAngle<2> start, PeriodicAngle<4> sweep, int count) {
  if (a == 0 && b == 0) {
    if (path.empty()) path.startAt(centre.x, centre.y);
    else if (!(path.last() == centre)) path.lineTo(centre);
    return;
  }
  const double total = std::fabs(PeriodicAngle<4>(sweep.value()).value());
  const double step = total < 0.01f ? 2 * M_PI / count : sweep.value() / count;
  const PeriodicAngle<2> wrappedStep(PeriodicAngle<4>(step).value());
  if (count < 0) return;
  PeriodicAngle<2> phi = start;
  for (int i = 0; i <= count; ++i) {
    if (i > 0) phi += core::ValuedAngle(wrappedStep.value());
    const Point p = ellipsePoint(centre, theta, a, b, phi);
    if (path.empty()) path.startAt(p.x, p.y);
    else if (i > 0 || !(p == path.last())) path.lineTo(p);
  }
}

void addSampledArc(Path& path, const Point& centre, const PeriodicAngle<2>& theta, float a, float b,
                   PeriodicAngle<2> start, PeriodicAngle<4> sweep, double maxSegmentLength) {
  const bool full = std::fabs(sweep.value()) < 0.01;
  const PeriodicAngle<4> used = full ? PeriodicAngle<4>(2 * M_PI) : sweep;
  Path probe;
  addSampledArc(probe, centre, theta, a, b, start, used, 64);
  // A length that is not positive and finite samples as a count of 0 would: 64.
  int count = 0;
  if (maxSegmentLength > 0 && std::isfinite(maxSegmentLength))
    count = core::saturating<int>(probe.length() / maxSegmentLength + 0.5);
  if (count == 0) count = 64;
  addSampledArc(path, centre, theta, a, b, start, used, count);
}

}  // namespace atk::geom
