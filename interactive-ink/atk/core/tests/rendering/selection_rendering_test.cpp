#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "atk/core/renderer.h"
#include "atk/core/selection_rendering.h"
#include "atk/core/transaction.h"
#include "renderer_fixture.h"

namespace {

using atk::core::SelectionRendering;
using atk::core::SelectionRenderingItems;
using atk::core::Transform;
using Type = atk::core::SelectionRenderingType;
using namespace std::chrono_literals;

class SelectionRenderings : public test_support::Renderers {
 protected:
  void SetUp() override {
    Renderers::SetUp();
    attach();
    pad = renderer->renderPad();
  }
  void TearDown() override {
    if (pad) pad->animationsEnded();
  }
  velinor::document::LayoutItem line(float y) const {
    atk::core::ModelLock lock(page);
    return page.layout().makeLine({1, y}, {9, y}, "", "", false, false);
  }
  std::set<uint32_t> shown() {
    settle();
    const auto order = pad->drawOrder();
    return {order.begin(), order.end()};
  }
  float alphaOf(uint32_t id) const {
    atk::core::TemporaryPadGroup group;
    EXPECT_TRUE(pad->displayedGroup(id, group)) << id;
    return group.alpha;
  }
  std::shared_ptr<atk::core::RenderPad> pad;
};

TEST(SelectionStyle, TheInteractionStyleHasItsThirteenRules) {
  const std::string sheet = SelectionRendering::interactionStyle();
  const std::string first = ".selection-outline{-velinor-pen-brush:Polyline; color:#1a8cffff; -velinor-pen-width:0.208;}";
  const std::string last = ".space-management-arrow{-velinor-pen-fill-color:#1a8cffff; -velinor-pen-fill-style:solid;}";
  EXPECT_EQ(sheet.substr(0, first.size()), first);
  ASSERT_GE(sheet.size(), last.size());
  EXPECT_EQ(sheet.substr(sheet.size() - last.size()), last);
  EXPECT_EQ(std::count(sheet.begin(), sheet.end(), '{'), 13);
  EXPECT_NE(sheet.find("}.section-handles{-velinor-pen-brush:default round; color:#1a8cffff;"), std::string::npos);
}

TEST_F(SelectionRenderings, ShowOnNothingTouchesNothing) {
  SelectionRendering rendering(page.layout(), renderer);
  const int before = model_engine::lockCalls();
  rendering.show();
  rendering.clear();
  EXPECT_EQ(model_engine::lockCalls(), before);  // no lock, no update session
  settle();
  EXPECT_TRUE(target->takeInvalidations().empty());

  EXPECT_EQ(rendering.getItem("box", Type::BoxOverlay, 0), nullptr);  // leaves an empty list behind
  rendering.show();
  EXPECT_GT(model_engine::lockCalls(), before);
  EXPECT_TRUE(shown().empty());
}

TEST_F(SelectionRenderings, AGroupClearedBeforeShowNeverReachesTheRenderer) {
  SelectionRendering rendering(page.layout(), renderer);
  rendering.addCursor(Type::Cursor, "text", {5, 5}, 4, 0);
  rendering.addTemporaryItems({}, {0, 0, 1, 1}, "none", Type::Ghost, Transform(1, 1, 0, 0), 0, 1);  // no group
  rendering.clear();
  rendering.show();
  EXPECT_TRUE(shown().empty());
  EXPECT_EQ(rendering.getItem("text", Type::Cursor, 0), nullptr);
  EXPECT_EQ(rendering.getItem("none", Type::Ghost, 0), nullptr);
}

TEST_F(SelectionRenderings, PiecesNotAskedForAgainLeaveAtTheNextShow) {
  SelectionRendering rendering(page.layout(), renderer);
  rendering.addCursor(Type::Cursor, "text", {5, 5}, 4, 0);
  rendering.addLineRepresentation(Type::DropArea, "drop", {{0, 1}, {8, 1}}, Transform(1, 1, 0, 0), 0, "");
  rendering.addLineRepresentation(Type::SpaceManagement, SelectionRendering::SpaceHandleLine, {{0, 2}, {8, 2}},
                                  Transform(1, 1, 0, 0), 0, "");
  rendering.addTemporaryItem(line(3), "box", Type::TextOverlay, Transform(1, 1, 0, 0), 0, 1);
  rendering.show();
  const auto all = shown();
  ASSERT_EQ(all.size(), 4u);
  const auto spaceLine = rendering.getItem(SelectionRendering::SpaceHandleLine, Type::SpaceManagement, 0);
  ASSERT_NE(spaceLine, nullptr);
  const uint32_t kept = static_cast<uint32_t>(spaceLine->idTempRendering());

  // The cursor is asked for again, the rest is not: without an animator they go at once.
  auto cursor = rendering.getItem("text", Type::Cursor, 0);
  ASSERT_NE(cursor, nullptr);
  cursor->setKeep(true);
  rendering.show();
  EXPECT_EQ(shown(), (std::set<uint32_t>{kept, static_cast<uint32_t>(cursor->idTempRendering())}));
  EXPECT_EQ(rendering.getItem("drop", Type::DropArea, 0), nullptr);
  rendering.show();
  EXPECT_EQ(shown(), (std::set<uint32_t>{kept}));  // space management stays until cleared
  rendering.clear();
  EXPECT_TRUE(shown().empty());
}

TEST_F(SelectionRenderings, FadeTypesFadeInAndOutWithAnAnimator) {
  renderer->useAnimations(true);
  attach();
  auto animator = renderer->animator();
  SelectionRendering rendering(page.layout(), renderer);
  rendering.addCursor(Type::Cursor, "text", {5, 5}, 4, 0);
  rendering.addLineRepresentation(Type::DropArea, "drop", {{0, 1}, {8, 1}}, Transform(1, 1, 0, 0), 0, "");
  rendering.show();
  EXPECT_EQ(shown().size(), 2u);
  ASSERT_EQ(animator->animations.size(), 1u);  // only the cursor fades in
  const auto fadeIn = std::dynamic_pointer_cast<atk::core::animation::AlphaAnimation>(animator->animations[0]);
  ASSERT_NE(fadeIn, nullptr);
  EXPECT_EQ(fadeIn->duration, 200);
  EXPECT_EQ(fadeIn->from, 0.0f);

  const uint32_t cursorId = static_cast<uint32_t>(rendering.getItem("text", Type::Cursor, 0)->idTempRendering());
  rendering.show();
  // The drop line left at once; the cursor fades out first.
  EXPECT_EQ(shown(), (std::set<uint32_t>{cursorId}));
  ASSERT_EQ(animator->animations.size(), 2u);
  const auto fadeOut = std::dynamic_pointer_cast<atk::core::animation::AlphaAnimation>(animator->animations[1]);
  ASSERT_NE(fadeOut, nullptr);
  EXPECT_EQ(fadeOut->from, 1.0f);
  EXPECT_EQ(fadeOut->to, 0.0f);
  for (const auto& callback : fadeOut->endCallbacksCopy()) callback(1.0f);
  EXPECT_TRUE(shown().empty());
}

TEST_F(SelectionRenderings, ARendererReleasedDuringAFadeOutIsDestroyed) {
  renderer->useAnimations(true);
  attach();
  std::weak_ptr<atk::core::Renderer> weak = renderer;
  {
    SelectionRendering rendering(page.layout(), renderer);
    rendering.addCursor(Type::Cursor, "text", {5, 5}, 4, 0);
    rendering.show();
    rendering.show();  // the fade-out now runs
    settle();
    ASSERT_EQ(renderer->animator()->animations.size(), 2u);
  }
  pad->animationsEnded();
  pad.reset();
  renderer.reset();
  EXPECT_TRUE(weak.expired());
}

TEST_F(SelectionRenderings, TransformsMoveGroupsAndKeepThem) {
  SelectionRendering rendering(page.layout(), renderer);
  rendering.addTemporaryItem(line(1), "box", Type::BoxOverlay, Transform(1, 1, 0, 0), 0, 1);
  rendering.addTemporaryItem(line(2), "box", Type::BoxOverlay, Transform(1, 1, 0, 0), 1, 1);
  rendering.addTemporaryItem(line(3), "other", Type::BoxOverlay, Transform(1, 1, 0, 0), 0, 1);
  auto* first = rendering.getItem("box", Type::BoxOverlay, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(first->needUpdate());  // built with the identity
  rendering.show();
  EXPECT_EQ(shown().size(), 3u);

  // Without a group: every group of that type and id, whatever its sub id.
  rendering.updateTransform(nullptr, Transform(1, 1, 4, 0), "box", Type::BoxOverlay, 7);
  auto* second = rendering.getItem("box", Type::BoxOverlay, 1);
  EXPECT_TRUE(first->keep() && second->keep());
  EXPECT_TRUE(first->needUpdate());
  // With a group whose sub id differs: nothing.
  rendering.updateTransform(second, Transform(1, 1, 9, 9), "box", Type::BoxOverlay, 0);
  EXPECT_EQ(second->transform().m02, 4.0f);
  rendering.show();
  const auto ids = shown();
  EXPECT_EQ(ids.size(), 2u);  // "other" was not asked for
  atk::core::TemporaryPadGroup moved;
  ASSERT_TRUE(pad->displayedGroup(static_cast<uint32_t>(first->idTempRendering()), moved));
  EXPECT_EQ(moved.transform.m02, 4.0f);

  // The same transform again is no update.
  first->setTransform(Transform(1, 1, 4, 0));
  EXPECT_FALSE(first->needUpdate());
}

TEST_F(SelectionRenderings, CursorsStretchOnlyWhenTheirHeightChanges) {
  SelectionRendering rendering(page.layout(), renderer);
  rendering.addCursor(Type::Cursor, "text", {5, 5}, 4, 1);
  auto* cursor = rendering.getItem("text", Type::Cursor, 1);
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(cursor->transform().m02, 5.0f);
  EXPECT_EQ(cursor->transform().m12, 5.0f);
  rendering.updateCursorTransform(cursor, {6, 7}, 4.001f, "text", 1, Type::Cursor);
  EXPECT_EQ(cursor->transform().m11, 1.0f);  // within the tolerance: only moved
  EXPECT_EQ(cursor->transform().m02, 6.0f);
  rendering.updateCursorTransform(cursor, {6, 7}, 6, "text", 1, Type::Cursor);
  EXPECT_FLOAT_EQ(cursor->transform().m11, 1.5f);
  EXPECT_EQ(cursor->transform().m12, 7.0f);
}

TEST_F(SelectionRenderings, GhostsAreShownAtTwoThirds) {
  SelectionRendering rendering(page.layout(), renderer);
  rendering.addTemporaryItem(line(1), "ghost", Type::Ghost, Transform(1, 1, 0, 0), 0, 1);
  rendering.addTemporaryItem(line(2), "origin", Type::DragOrigin, Transform(1, 1, 0, 0), 0, 1);
  rendering.show();
  settle();
  EXPECT_FLOAT_EQ(alphaOf(static_cast<uint32_t>(rendering.getItem("ghost", Type::Ghost, 0)->idTempRendering())), 0.68f);
  EXPECT_FLOAT_EQ(alphaOf(static_cast<uint32_t>(rendering.getItem("origin", Type::DragOrigin, 0)->idTempRendering())),
                  1.0f);
  // Drawn in the order of their types.
  const auto order = pad->drawOrder();
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[0], static_cast<uint32_t>(rendering.getItem("origin", Type::DragOrigin, 0)->idTempRendering()));
}

TEST_F(SelectionRenderings, SpriteRequestsFollowTheItems) {
  const SelectionRenderingItems one(line(1), "a", 0, 1, Type::Ghost);
  EXPECT_FALSE(one.useSprite());
  const SelectionRenderingItems two({line(1), line(2)}, {0, 0, 10, 3}, "a", 0, 1, Type::Ghost);
  EXPECT_FALSE(two.useSprite());  // lines pass: the walk ends without a reason
  EXPECT_EQ(two.idTempRendering(), -1);
  EXPECT_TRUE(two.keep());
  EXPECT_TRUE(two.needUpdate());
}

}  // namespace
