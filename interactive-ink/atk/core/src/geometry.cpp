#include "atk/core/geometry.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "atk/core/geom.h"

namespace atk::core {

namespace {
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kOpen = std::numeric_limits<float>::max();

bool close(float a, float b) { return std::fabs(a - b) < geom::EPSILON; }
}  // namespace

// Constant-initialised, so they hold before any other code runs.
constinit const Point Point::Undefined{kNaN, kNaN};
constinit const Rectangle Rectangle::Undefined{kNaN, kNaN, kNaN, kNaN};
constinit const Line Line::Undefined{{kNaN, kNaN}, {kNaN, kNaN}};

Point operator-(const Point& a, const Point& b) { return {a.x - b.x, a.y - b.y}; }
Point operator+(const Point& a, const Point& b) { return {a.x + b.x, a.y + b.y}; }
Point operator*(const Point& p, float factor) { return {p.x * factor, p.y * factor}; }
Point operator*(float factor, const Point& p) { return p * factor; }
bool operator==(const Point& a, const Point& b) { return close(a.x, b.x) && close(a.y, b.y); }
bool operator!=(const Point& a, const Point& b) { return !(a == b); }
std::ostream& operator<<(std::ostream& stream, const Point& point) {
  return stream << "Point[" << point.x << ", " << point.y << "]";
}

PointerInfo operator+(const PointerInfo& sample, const Point& by) {
  return PointerInfo(Point{sample.x + by.x, sample.y + by.y}, sample.data());
}
PointerInfo operator-(const PointerInfo& sample, const Point& by) {
  return PointerInfo(Point{sample.x - by.x, sample.y - by.y}, sample.data());
}

// ---- Rectangle

bool Rectangle::isUndefined() const {
  return std::isnan(x) || std::isnan(y) || std::isnan(width) || std::isnan(height) || std::fabs(width) > kOpen ||
         std::fabs(height) > kOpen;
}
float Rectangle::aspectRatio() const { return height == 0 ? kNaN : width / height; }
Rectangle& Rectangle::translate(float dx, float dy) {
  x += dx;
  y += dy;
  return *this;
}
Rectangle& Rectangle::inset(float dx, float dy) {
  x += dx;
  y += dy;
  width -= 2 * dx;
  height -= 2 * dy;
  return *this;
}
Rectangle& Rectangle::adjust(float dx1, float dy1, float dx2, float dy2) {
  x += dx1;
  y += dy1;
  width += dx2 - dx1;
  height += dy2 - dy1;
  return *this;
}
// Each comparison lets a NaN of the other rectangle lose, so Undefined never spreads.
Rectangle& Rectangle::add(const Rectangle& other) {
  const float left = other.x < x ? other.x : x;
  const float top = other.y < y ? other.y : y;
  const float right = other.x + other.width > x + width ? other.x + other.width : x + width;
  const float bottom = other.y + other.height > y + height ? other.y + other.height : y + height;
  x = left;
  y = top;
  width = right - left;
  height = bottom - top;
  return *this;
}
Rectangle Rectangle::intersected(const Rectangle& other) const {
  const float left = other.x > x ? other.x : x;
  const float right = other.x + other.width < x + width ? other.x + other.width : x + width;
  const float w = right - left;
  if (w < 0) return Undefined;
  const float top = other.y > y ? other.y : y;
  const float bottom = other.y + other.height < y + height ? other.y + other.height : y + height;
  const float h = bottom - top;
  if (h < 0) return Undefined;
  return {left, top, w, h};
}
bool Rectangle::strictlyEquals(const Rectangle& o) const {
  return x == o.x && y == o.y && width == o.width && height == o.height;
}
bool Rectangle::almostEquals(const Rectangle& o, float t) const {
  return std::fabs(x - o.x) < t && std::fabs(y - o.y) < t && std::fabs(width - o.width) < t &&
         std::fabs(height - o.height) < t;
}
Rectangle Rectangle::fromExtent(const Extent& e) { return {e.xmin, e.ymin, e.xmax - e.xmin, e.ymax - e.ymin}; }
Rectangle Rectangle::fromExtentEx(const Extent& e) {
  const auto open = [](float low, float high) {
    return low <= -kOpen || high >= kOpen || std::isinf(low) || std::isinf(high);
  };
  if (open(e.xmin, e.xmax) || open(e.ymin, e.ymax)) return Undefined;
  return fromExtent(e);
}
Rectangle Rectangle::fromPoints(const std::vector<Point>& points) {
  if (points.empty()) return Undefined;
  Point low = points.front(), high = points.front();
  for (const Point& p : points) {
    low.x = std::min(low.x, p.x);
    low.y = std::min(low.y, p.y);
    high.x = std::max(high.x, p.x);
    high.y = std::max(high.y, p.y);
  }
  return {low.x, low.y, high.x - low.x, high.y - low.y};
}
Point Rectangle::forceInside(const Point& p) const {
  if (isUndefined()) return p;
  return {std::min(std::max(x, p.x), x + width), std::min(std::max(y, p.y), y + height)};
}
Point Rectangle::forceInsideHomothetically(const Point& p, const Point& q) const {
  if (isUndefined()) return p;
  const Point c = forceInside(p);
  if (std::fabs(c.x - p.x) < 0.01f && std::fabs(c.y - p.y) < 0.01f) return c;
  const Point tl{x, y}, tr{x + width, y}, br{x + width, y + height}, bl{x, y + height};
  const Point sides[4][2] = {{tl, tr}, {tr, br}, {br, bl}, {bl, tl}};
  for (const auto& side : sides) {
    const Point found = geom::intersectionOfTwoSegments(side[0], side[1], p, q, false);
    if (!found.isUndefined()) return found;
  }
  return c;
}
Rectangle Rectangle::forceInside(const Rectangle& r) const {
  if (isUndefined() || r.isUndefined()) return Undefined;
  const Point size{r.width, r.height};
  const Point a = forceInside(Point{r.x, r.y});
  const Point b = forceInside(a + size);
  const Point c = forceInside(Point{r.x + r.width, r.y + r.height});
  const Point d = forceInside(c - size);
  return fromPoints({a, b, c, d});
}

bool operator==(const Rectangle& a, const Rectangle& b) { return a.almostEquals(b, geom::EPSILON); }
bool operator!=(const Rectangle& a, const Rectangle& b) { return !(a == b); }
std::ostream& operator<<(std::ostream& stream, const Rectangle& r) {
  return stream << "Rect[" << r.x << ", " << r.y << ", " << r.width << "x" << r.height << "]";
}

// ---- Line

Point Line::center() const { return {(p1.x + p2.x) / 2, (p1.y + p2.y) / 2}; }
bool Line::intersects(const Rectangle& rectangle) const {
  return !geom::intersectionOfRectAndSegment(rectangle, p1, p2).empty();
}
Point Line::intersection(const Line& other) const {
  return geom::intersectionOfTwoSegments(p1, p2, other.p1, other.p2, false);
}
bool Line::intersects(const Line& other) const { return !intersection(other).isUndefined(); }
Point Line::orthogonalProjection(const Point& point, bool clamp) const {
  return geom::orthogonalProjection(p1, p2, point, clamp);
}
float Line::distanceTo(const Point& point) const { return geom::distancePointToSegment(p1, p2, point); }

bool operator==(const Line& a, const Line& b) { return a.p1 == b.p1 && a.p2 == b.p2; }
bool operator!=(const Line& a, const Line& b) { return !(a == b); }
std::ostream& operator<<(std::ostream& stream, const Line& line) {
  return stream << "Line[" << line.p1.x << ", " << line.p1.y << " -> " << line.p2.x << ", " << line.p2.y << "]";
}

std::ostream& operator<<(std::ostream& stream, const FloatWithPrecision<double>& number) {
  if (std::fabs(number.value) < 0.5 * std::pow(10.0, -number.precision)) return stream << "0";
  const std::streamsize previous = stream.precision(number.precision);
  stream << std::fixed << number.value;
  stream.precision(previous);
  return stream;
}

}  // namespace atk::core

namespace atk::core {

Extent& Extent::add(const Extent& o) {
  xmin = std::min(xmin, o.xmin);
  ymin = std::min(ymin, o.ymin);
  xmax = std::max(xmax, o.xmax);
  ymax = std::max(ymax, o.ymax);
  return *this;
}

bool Extent::empty() const {
  return xmin > xmax || std::fabs(xmax - xmin) < geom::EPSILON || ymin > ymax ||
         std::fabs(ymax - ymin) < geom::EPSILON;
}

bool Extent::valid() const { return !(xmin - xmax >= geom::EPSILON) && !(ymin - ymax >= geom::EPSILON); }

bool Extent::intersects(const Extent& o) const {
  return !(o.xmin - xmax > geom::EPSILON || xmin - o.xmax > geom::EPSILON || o.ymin - ymax > geom::EPSILON ||
           ymin - o.ymax > geom::EPSILON);
}

Extent Extent::intersection(const Extent& o) const {
  // Where a comparison is unordered this extent's value stays.
  auto larger = [](float mine, float other) { return other > mine ? other : mine; };
  auto smaller = [](float mine, float other) { return other < mine ? other : mine; };
  return {larger(xmin, o.xmin), larger(ymin, o.ymin), smaller(xmax, o.xmax), smaller(ymax, o.ymax)};
}

}  // namespace atk::core
