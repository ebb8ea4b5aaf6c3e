// Grab points of a selection: a corner or side of a box, or the begin, centre or end of a line.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "atk/core/geometry.h"
#include "atk/core/path.h"

namespace velinor::document {
class LayoutItem;
}

namespace atk::core {

class Layout;

class Handle {
 public:
  enum Flags : int32_t {
    Undefined_ = 0,
    Top_ = 1,
    Bottom_ = 2,
    Left_ = 4,
    Right_ = 8,
    Begin_ = 16,
    Center_ = 32,
    End_ = 64,
    Cursor_ = 128,
  };
  enum Symetry : int32_t { Both = 1, Vertical = 2, Horizontal = 3 };

  Handle() = default;
  Handle(int32_t flags, int32_t shape = 0, float offset = 0) : flags(flags), shape(shape), offset(offset) {}

  static const Handle Undefined, Top, Bottom, Left, Right, Begin, Center, End, TopLeft, TopRight, BottomLeft,
      BottomRight;
  static const std::vector<std::string> FlagsLabels;
  static std::vector<std::string> MakeFlagsLabels();

  bool has(int32_t f) const { return (flags & f) != 0; }
  bool is(int32_t f) const { return flags == f; }
  bool isLocated(int32_t f) const { return (flags & 0xFF) == f; }
  bool sameLocation(const Handle& other) const { return (flags & 0xFF) == (other.flags & 0xFF); }
  bool isCorner() const { return has(Left_ | Right_) && has(Top_ | Bottom_); }
  bool isSide() const { return has(Left_ | Right_) != has(Top_ | Bottom_); }
  bool isExtremity() const { return isLocated(Begin_) || isLocated(End_); }
  int index() const;
  static Handle fromIndex(int position, bool box);
  Point offsetToVect(float d) const;
  Point offsetVect() const { return offsetToVect(offset); }
  Point pointOf(const Rectangle& rectangle, bool withOffset) const;
  Point pointOf(const Extent& extent, bool withOffset) const;
  Point pointOf(const Line& line) const;
  Extent update(const Extent& extent, const Point& to) const;
  Rectangle update(const Rectangle& rectangle, const Point& to) const;
  Handle swap(int32_t a, int32_t b) const;
  Handle opposite(int32_t symetry) const;
  // The outline glyph of shapes 1 and 3 at a point; a closed path with no points otherwise.
  Path path(const Point& at, float size) const;
  // The free layout item that draws the handle: the glyph stroke (shapes 1 and 3), a bar of 4·size (shape 4),
  // or a full circle of radius size (any other shape, or `asCircle`).
  velinor::document::LayoutItem makeLayoutItem(const Layout& layout, const Point& at, float size,
                                               const std::string& classes, bool asCircle) const;

  static std::vector<Handle> TextHandles(float offset, bool unused);
  static std::vector<Handle> SelectionHandles(float offset, bool cornersOnly, bool cornerGlyph, bool sideGlyph);
  static const std::vector<Handle>& ConnectorHandles();
  static const std::vector<Handle>& SectionHandles();

  std::weak_ptr<void> owner;
  int32_t flags = 0;
  int32_t shape = 0;
  float offset = 0;
};

std::ostream& operator<<(std::ostream& stream, const Handle& handle);

}  // namespace atk::core
