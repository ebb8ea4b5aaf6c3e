// The toolkit's geometry values: points, rectangles, lines and extents of 32-bit floats in page
// millimetres. Absent answers are the undefined (NaN) values; nothing here throws.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <vector>

#include "velinor/ink/geometry.h"

namespace atk::geom {
// The tolerance of every almost-equal test that names no other: strictly below it counts as equal.
inline constexpr float EPSILON = 0.002f;
}  // namespace atk::geom

namespace atk::core {

struct Extent;
class Transform;

struct Point {
  float x = 0;
  float y = 0;

  static const Point Undefined;
  bool isUndefined() const { return x != x || y != y; }
};

Point operator-(const Point& a, const Point& b);
Point operator+(const Point& a, const Point& b);
Point operator*(const Point& p, float factor);
Point operator*(float factor, const Point& p);
bool operator==(const Point& a, const Point& b);
bool operator!=(const Point& a, const Point& b);
std::ostream& operator<<(std::ostream& stream, const Point& point);

// The bounds of a box; ±3.4028235e38 on a side marks it open. Empty when xmin > xmax or ymin > ymax.
struct Extent {
  float xmin = 0;
  float ymin = 0;
  float xmax = 0;
  float ymax = 0;

  // The bounding box of the four mapped corners.
  Extent mapped(const Transform& transform) const;
  bool strictlyEquals(const Extent& other) const;
  bool almostEquals(const Extent& other, float tolerance) const;
  float diagonalLength() const;
  // The parts of this extent that the other does not cover: above, below, left, right (empty or inverted
  // parts are skipped by callers).
  std::array<Extent, 4> subtract(const Extent& other) const;
  // Widens this extent to the union; the empty extent is neutral.
  Extent& add(const Extent& other);
  // Inverted, or a side shorter than the tolerance.
  bool empty() const;
  // Not inverted by the tolerance or more (a flat extent is valid).
  bool valid() const;
  // Edges within the tolerance touch.
  bool intersects(const Extent& other) const;
  // Larger minimums and smaller maximums, not normalised.
  Extent intersection(const Extent& other) const;
};

inline constexpr Extent EXTENT_ZERO{0, 0, 0, 0};
inline constexpr Extent EXTENT_EMPTY{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                                     -std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
inline constexpr Extent EXTENT_PLANE{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                                     std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};

// Distances inward from the sides of a box: vertical, horizontal, vertical, horizontal.
struct Insets {
  float top = 0;
  float left = 0;
  float bottom = 0;
  float right = 0;

  Insets mapped(const Transform& transform) const;
};

struct Rectangle {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;

  static const Rectangle Undefined;

  // Any NaN field, or an infinite width or height.
  bool isUndefined() const;
  float aspectRatio() const;
  Rectangle& translate(float dx, float dy);
  Rectangle& translate(const Point& by) { return translate(by.x, by.y); }
  Rectangle translated(float dx, float dy) const { return Rectangle(*this).translate(dx, dy); }
  Rectangle translated(const Point& by) const { return translated(by.x, by.y); }
  Rectangle& inset(float dx, float dy);
  Rectangle& adjust(float dx1, float dy1, float dx2, float dy2);
  Rectangle adjusted(float dx1, float dy1, float dx2, float dy2) const {
    return Rectangle(*this).adjust(dx1, dy1, dx2, dy2);
  }
  // The union box; an undefined operand never spreads into a defined rectangle.
  Rectangle& add(const Rectangle& other);
  Rectangle& operator+=(const Rectangle& other) { return add(other); }
  Rectangle united(const Rectangle& other) const { return Rectangle(*this).add(other); }
  // The common part (touching boxes give a degenerate one), or Undefined.
  Rectangle intersected(const Rectangle& other) const;
  bool strictlyEquals(const Rectangle& other) const;
  bool almostEquals(const Rectangle& other, float tolerance) const;
  Extent toExtent() const { return {x, y, x + width, y + height}; }
  static Rectangle fromExtent(const Extent& extent);
  // Undefined when a side is open or infinite.
  static Rectangle fromExtentEx(const Extent& extent);
  static Rectangle fromPoints(const std::vector<Point>& points);
  Point forceInside(const Point& point) const;
  // The point brought onto the border along the segment towards `towards`.
  Point forceInsideHomothetically(const Point& point, const Point& towards) const;
  // The other rectangle moved, and cut where it is larger, into this one.
  Rectangle forceInside(const Rectangle& other) const;
};

bool operator==(const Rectangle& a, const Rectangle& b);
bool operator!=(const Rectangle& a, const Rectangle& b);
std::ostream& operator<<(std::ostream& stream, const Rectangle& rectangle);

struct Line {
  Point p1;
  Point p2;

  static const Line Undefined;

  Point center() const;
  bool intersects(const Rectangle& rectangle) const;
  Point intersection(const Line& other) const;
  bool intersects(const Line& other) const;
  Point orthogonalProjection(const Point& point, bool clamp) const;
  float distanceTo(const Point& point) const;
};

bool operator==(const Line& a, const Line& b);
bool operator!=(const Line& a, const Line& b);
std::ostream& operator<<(std::ostream& stream, const Line& line);

enum class PointerType : int32_t { Undefined = 0, Mouse = 1, Pen = 2, Touch = 3, DoubleTouch = 4 };
enum class ButtonType : int32_t { Undefined = 0, Primary = 1, Secondary = 2, Tertiary = 3 };

// A pen or touch sample apart from its position.
struct PointerInfoData {
  int64_t timestamp = 0;
  float pressure = 0;
  PointerType pointerType = PointerType::Undefined;
  ButtonType buttonType = ButtonType::Undefined;
  int32_t pointerId = -1;
  uint32_t flags = 0;  // bit 0: more samples of the same batch follow
};

struct PointerInfo {
  float x = 0;
  float y = 0;
  int64_t timestamp = 0;
  float pressure = 0;
  PointerType pointerType = PointerType::Undefined;
  ButtonType buttonType = ButtonType::Undefined;
  int32_t pointerId = -1;
  uint32_t flags = 0;

  PointerInfo() = default;
  PointerInfo(const Point& at, const PointerInfoData& data)
      : x(at.x),
        y(at.y),
        timestamp(data.timestamp),
        pressure(data.pressure),
        pointerType(data.pointerType),
        buttonType(data.buttonType),
        pointerId(data.pointerId),
        flags(data.flags) {}
  PointerInfoData data() const { return {timestamp, pressure, pointerType, buttonType, pointerId, flags}; }
};

PointerInfo operator+(const PointerInfo& sample, const Point& by);
PointerInfo operator-(const PointerInfo& sample, const Point& by);

// A number printed with a fixed count of decimals ("0" when it rounds to nothing).
template <typename T>
struct FloatWithPrecision {
  T value;
  int precision;
};
std::ostream& operator<<(std::ostream& stream, const FloatWithPrecision<double>& number);

static_assert(sizeof(Point) == sizeof(velinor::ink::Point) && offsetof(Point, y) == offsetof(velinor::ink::Point, y));
static_assert(sizeof(Rectangle) == sizeof(velinor::ink::Rectangle) &&
              offsetof(Rectangle, width) == offsetof(velinor::ink::Rectangle, width));
static_assert(sizeof(Extent) == sizeof(velinor::ink::Extent) && offsetof(Extent, ymax) == offsetof(_qeExtent, yMax));

}  // namespace atk::core
