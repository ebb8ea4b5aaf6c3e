#include <gtest/gtest.h>

#include <sstream>

#include "atk/core/handle.h"

namespace {

using atk::core::Extent;
using atk::core::Handle;
using atk::core::Point;
using atk::core::Rectangle;

std::string text(const Handle& handle) {
  std::ostringstream out;
  out << handle;
  return out.str();
}

TEST(Handles, PointsOnBoxesAndLines) {
  const Rectangle box{0, 0, 10, 20};
  struct Case {
    Handle handle;
    bool withOffset;
    Point expected;
  };
  const Case cases[] = {
      {Handle::TopLeft, false, {0, 0}},
      {Handle::Right, false, {10, 10}},
      {Handle::Center, false, {5, 10}},
      {Handle(Handle::Bottom_ | Handle::Right_, 0, 2), true, {12, 22}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.handle.pointOf(box, c.withOffset), c.expected) << text(c.handle);
  EXPECT_TRUE(Handle::Begin.pointOf(box, false).isUndefined());
  const atk::core::Line line{{0, 0}, {4, 2}};
  EXPECT_EQ(Handle::Center.pointOf(line), (Point{2, 1}));
  EXPECT_TRUE(Handle::Top.pointOf(line).isUndefined());
}

TEST(Handles, DragsAndSymmetries) {
  const Extent e = Handle(Handle::Right_, 0, 1).update(Extent{0, 0, 10, 20}, {15, 5});
  EXPECT_EQ(e.xmax, 14.0f);
  const Extent corner = Handle::TopLeft.update(Extent{0, 0, 10, 20}, {3, 4});
  EXPECT_EQ(corner.xmin, 3.0f);
  EXPECT_EQ(corner.ymin, 4.0f);
  EXPECT_EQ(corner.xmax, 10.0f);

  const std::tuple<Handle, int, Handle> opposites[] = {
      {Handle::TopLeft, 1, Handle::BottomRight}, {Handle::TopLeft, 2, Handle::BottomLeft},
      {Handle::TopLeft, 3, Handle::TopRight},    {Handle::Begin, 1, Handle::End},
      {Handle::TopLeft, 0, Handle::TopLeft},
  };
  for (const auto& [handle, symetry, expected] : opposites)
    EXPECT_EQ(handle.opposite(symetry).flags, expected.flags) << text(handle) << " " << symetry;
  EXPECT_EQ(Handle(Handle::Left_ | Handle::Right_).swap(Handle::Left_, Handle::Right_).flags,
            Handle::Left_ | Handle::Right_);
}

TEST(Handles, ClassesIndicesSetsAndText) {
  EXPECT_TRUE(Handle::BottomLeft.isCorner());
  EXPECT_FALSE(Handle::BottomLeft.isSide());
  EXPECT_TRUE(Handle::Top.isSide());
  EXPECT_FALSE(Handle::Center.isCorner() || Handle::Center.isSide());
  const Handle marked(Handle::Right_ | 0x100);
  EXPECT_EQ(marked.index(), 3);
  EXPECT_FALSE(marked.is(Handle::Right_));
  EXPECT_EQ(Handle::fromIndex(3, false).flags, Handle::Right_);
  EXPECT_EQ(Handle::fromIndex(8, true).flags, Handle::Undefined_);

  const auto handles = Handle::SelectionHandles(1, false, true, false);
  ASSERT_EQ(handles.size(), 8u);
  EXPECT_EQ(handles[0].shape, 1);
  EXPECT_EQ(handles[4].flags, Handle::Top_);
  EXPECT_EQ(handles[5].flags, Handle::Left_);
  EXPECT_EQ(handles[7].shape, 0);
  EXPECT_EQ(&Handle::ConnectorHandles(), &Handle::ConnectorHandles());

  EXPECT_EQ(text(Handle::TopLeft), "Handle[Top|Left]");
  EXPECT_EQ(text(Handle::Undefined), "Handle[Undefined]");
  EXPECT_EQ(text(Handle(Handle::Top_ | Handle::Cursor_)), "Handle[Top|Cursor]");
}

}  // namespace

namespace {

TEST(Handles, GlyphOutlines) {
  const atk::core::Point at{10, 10};
  const Rectangle corner = Handle(Handle::Top_ | Handle::Left_, 1).path(at, 2).boundingRect();
  EXPECT_NEAR(corner.x, 9, 1e-4);  // one radius outside the corner
  EXPECT_NEAR(corner.x + corner.width, 15, 1e-4);   // legs centred 4 along, reaching 5
  EXPECT_NEAR(corner.y + corner.height, 15, 1e-4);
  const Rectangle mirrored = Handle(Handle::Bottom_ | Handle::Right_, 3).path(at, 2).boundingRect();
  EXPECT_NEAR(mirrored.x, 5, 1e-4);
  EXPECT_NEAR(mirrored.y + mirrored.height, 11, 1e-4);
  const Rectangle top = Handle(Handle::Top_, 1).path(at, 2).boundingRect();
  EXPECT_NEAR(top.x, 6, 1e-4);
  EXPECT_NEAR(top.width, 8, 1e-4);
  EXPECT_NEAR(top.height, 2, 1e-4);
  const Rectangle side = Handle(Handle::Left_, 1).path(at, 2).boundingRect();
  EXPECT_NEAR(side.height, 8, 1e-4);
  EXPECT_NEAR(side.width, 2, 1e-4);
  EXPECT_TRUE(Handle(Handle::Top_, 0).path(at, 2).empty());
  EXPECT_TRUE(Handle(Handle::Begin_, 1).path(at, 2).empty());
  EXPECT_TRUE(Handle(Handle::Top_, 1).path(at, 2).isClosed());
}

}  // namespace
