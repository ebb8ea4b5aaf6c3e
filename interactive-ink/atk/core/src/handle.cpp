#include "atk/core/handle.h"

#include <cmath>

#include "atk/core/geom.h"
#include "atk/core/model/layout.h"

namespace atk::core {

const Handle Handle::Undefined{Undefined_};
const Handle Handle::Top{Top_};
const Handle Handle::Bottom{Bottom_};
const Handle Handle::Left{Left_};
const Handle Handle::Right{Right_};
const Handle Handle::Begin{Begin_};
const Handle Handle::Center{Center_};
const Handle Handle::End{End_};
const Handle Handle::TopLeft{Top_ | Left_};
const Handle Handle::TopRight{Top_ | Right_};
const Handle Handle::BottomLeft{Bottom_ | Left_};
const Handle Handle::BottomRight{Bottom_ | Right_};
const std::vector<std::string> Handle::FlagsLabels = Handle::MakeFlagsLabels();

std::vector<std::string> Handle::MakeFlagsLabels() {
  return {"Undefined", "Top", "Bottom", "Left", "Right", "Begin", "Center", "End", "Cursor"};
}

int Handle::index() const {
  switch (flags & 0xFF) {
    case Top_ | Left_:
    case Begin_: return 0;
    case Top_:
    case Center_: return 1;
    case Top_ | Right_:
    case End_: return 2;
    case Right_: return 3;
    case Bottom_ | Right_: return 4;
    case Bottom_: return 5;
    case Bottom_ | Left_: return 6;
    case Left_: return 7;
    default: return -1;
  }
}

Handle Handle::fromIndex(int position, bool box) {
  switch (position) {
    case 0: return box ? TopLeft : Begin;
    case 1: return box ? Top : Center;
    case 2: return box ? TopRight : End;
    case 3: return Right;
    case 4: return BottomRight;
    case 5: return Bottom;
    case 6: return BottomLeft;
    case 7: return Left;
    default: return Undefined;
  }
}

Point Handle::offsetToVect(float d) const {
  return {has(Left_) ? -d : has(Right_) ? d : 0.0f, has(Top_) ? -d : has(Bottom_) ? d : 0.0f};
}

Point Handle::pointOf(const Rectangle& r, bool withOffset) const {
  if ((flags & 0xFF) == 0 || has(Begin_ | End_ | Cursor_)) return Point::Undefined;
  Point p{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
  if (has(Left_)) p.x -= r.width * 0.5f;
  else if (has(Right_)) p.x += r.width * 0.5f;
  if (has(Top_)) p.y -= r.height * 0.5f;
  else if (has(Bottom_)) p.y += r.height * 0.5f;
  return withOffset ? p + offsetVect() : p;
}

Point Handle::pointOf(const Extent& e, bool withOffset) const {
  return pointOf(Rectangle{e.xmin, e.ymin, e.xmax - e.xmin, e.ymax - e.ymin}, withOffset);
}

Point Handle::pointOf(const Line& line) const {
  if (flags == Begin_) return line.p1;
  if (flags == End_) return line.p2;
  if (flags == Center_) return {(line.p1.x + line.p2.x) / 2, (line.p1.y + line.p2.y) / 2};
  return Point::Undefined;
}

Extent Handle::update(const Extent& extent, const Point& to) const {
  Extent e = extent;
  if (has(Left_)) e.xmin = to.x + offset;
  if (has(Right_)) e.xmax = to.x - offset;
  if (has(Top_)) e.ymin = to.y + offset;
  if (has(Bottom_)) e.ymax = to.y - offset;
  return e;
}

Rectangle Handle::update(const Rectangle& rectangle, const Point& to) const {
  return Rectangle::fromExtent(update(rectangle.toExtent(), to));
}

Handle Handle::swap(int32_t a, int32_t b) const {
  int32_t f = flags;
  if (has(a) && has(b)) return Handle(f);
  if (has(a)) f = (f & ~a) | b;
  else if (has(b)) f = (f & ~b) | a;
  return Handle(f);
}

Handle Handle::opposite(int32_t symetry) const {
  Handle h(flags);
  if (symetry == Both || symetry == Vertical) h = h.swap(Top_, Bottom_);
  if (symetry == Both || symetry == Horizontal) h = h.swap(Left_, Right_);
  if (symetry == Both) h = h.swap(Begin_, End_);
  return h;
}

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMaxSegment = 32;

void arc(Path& path, Point centre, float r, double start, double sweep) {
  geom::addSampledArc(path, centre, PeriodicAngle<2>(0.0), r, r, PeriodicAngle<2>(start), PeriodicAngle<4>(sweep),
                      kMaxSegment);
}

// Each sample (u, v) of a template around the origin placed at `at` as (at.x + xu·u + xv·v, at.y + yu·u + yv·v).
Path placed(const Path& shape, Point at, float xu, float xv, float yu, float yv) {
  Path out;
  for (const PointerInfo& s : shape.samples())
    out.lineTo(Point{at.x + xu * s.x + xv * s.y, at.y + yu * s.x + yv * s.y});
  out.close();
  return out;
}

}  // namespace

Path Handle::path(const Point& at, float size) const {
  Path none;
  none.close();
  if (shape != 1 && shape != 3) return none;
  const float r = size * 0.5f;
  const int32_t location = flags & 0xFF;
  if (isCorner() && (location & (Begin_ | Center_ | End_ | Cursor_)) == 0) {
    // The top-left band; the other corners mirror it so that its legs run into the box.
    const float L = 4 * r;
    Path band;
    band.startAt(0, -r);
    arc(band, {0, 0}, r, -kPi / 2, -kPi / 2);
    arc(band, {0, L}, r, kPi, -kPi);
    band.lineTo(r, r);
    arc(band, {L, 0}, r, kPi / 2, -kPi);
    const float sx = has(Left_) ? 1.0f : -1.0f, sy = has(Top_) ? 1.0f : -1.0f;
    return placed(band, at, sx, 0, 0, sy);
  }
  if (location == Top_ || location == Bottom_ || location == Left_ || location == Right_) {
    const float L = 3 * r;
    Path capsule;
    capsule.startAt(-L, -r);
    arc(capsule, {-L, 0}, r, -kPi / 2, -kPi);
    arc(capsule, {L, 0}, r, kPi / 2, -kPi);
    if (location == Top_ || location == Bottom_) return placed(capsule, at, 1, 0, 0, 1);
    return placed(capsule, at, 0, -1, 1, 0);  // upright, starting at (x + r, y - L)
  }
  return none;
}

std::vector<Handle> Handle::TextHandles(float offset, bool) {
  return {Handle(Left_, 2, offset), Handle(Right_, 2, offset)};
}

std::vector<Handle> Handle::SelectionHandles(float offset, bool cornersOnly, bool cornerGlyph, bool sideGlyph) {
  const int32_t corner = cornerGlyph ? 1 : 0, side = sideGlyph ? 1 : 0;
  std::vector<Handle> handles{Handle(Top_ | Left_, corner, offset), Handle(Top_ | Right_, corner, offset),
                              Handle(Bottom_ | Left_, corner, offset), Handle(Bottom_ | Right_, corner, offset)};
  if (!cornersOnly)
    for (int32_t f : {Top_, Left_, Right_, Bottom_}) handles.emplace_back(f, side, offset);
  return handles;
}

const std::vector<Handle>& Handle::ConnectorHandles() {
  static const std::vector<Handle> handles{Handle(Begin_), Handle(Center_), Handle(End_)};
  return handles;
}

const std::vector<Handle>& Handle::SectionHandles() {
  static const std::vector<Handle> handles{Handle(Top_, 4), Handle(Bottom_, 4)};
  return handles;
}

std::ostream& operator<<(std::ostream& stream, const Handle& handle) {
  stream << "Handle[";
  if (handle.flags == 0) {
    stream << Handle::FlagsLabels[0];
  } else {
    for (int i = 1; i <= 8; ++i)
      if (handle.flags & (1 << (i - 1))) {
        stream << Handle::FlagsLabels[static_cast<size_t>(i)];
        if (handle.flags >= (1 << i)) stream << "|";
      }
  }
  return stream << "]";
}

velinor::document::LayoutItem Handle::makeLayoutItem(const Layout& layout, const Point& at, float size,
                                                     const std::string& classes, bool asCircle) const {
  if (!asCircle && (shape == 1 || shape == 3)) return layout.makeStroke(path(at, size), classes, "");
  if (!asCircle && shape == 4)
    return layout.makeLine(Point{at.x - 2 * size, at.y}, Point{at.x + 2 * size, at.y}, classes, "", false, false);
  return layout.makeArc(at, size, size, 0.0f, 0.0f, 6.2831855f, classes, "", false, false);
}

}  // namespace atk::core
