// Layers, groups, added items, styles and settings of a real page's layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "atk/core/model/document.h"
#include "atk/core/model/layout.h"
#include "atk/core/model/page.h"
#include "atk/core/model/selection.h"
#include "atk/core/transaction.h"
#include "atk/core/transform.h"
#include "model_engine.h"
#include "velinor/engine/error.h"
#include "velinor/engine/history.h"
#include "velinor/ink/stroke.h"

namespace {

using atk::core::Layout;
using atk::core::Selection;
using Mode = atk::core::Selection::Mode;

class LayoutLayersTest : public model_engine::LayoutModelTest {
 protected:
  size_t undoSteps() const {
    const velinor::engine::IHistoryManagerPriv history(page._page().getHistoryManager_().get());
    return velinor::engine::getCommitInfos(history, velinor::engine::HistoryDirection::UNDO).size();
  }
  static velinor::ink::InkStroke stroke(float x) { return model_engine::diagonalStroke(x); }
};

TEST_F(LayoutLayersTest, LayersAreMadeOnceAndRemovedByName) {
  const int before = layout._layout().getLayerCount_().get();
  const size_t steps = undoSteps();
  const velinor::document::LayerIterator made = layout.getOrCreateLayer("notes");
  EXPECT_EQ(made.getId_().get(), "notes");
  EXPECT_EQ(undoSteps(), steps + 1);
  EXPECT_EQ(layout.getOrCreateLayer("notes").getId_().get(), "notes");
  layout.addLayer("notes");
  EXPECT_EQ(layout._layout().getLayerCount_().get(), before + 1);
  EXPECT_EQ(undoSteps(), steps + 1);

  layout.setLayerColor("notes", 0x11223344u);
  EXPECT_EQ(layout.getOrCreateLayer("notes").getBackgroundColor_().get(), 0x11223344u);
  EXPECT_THROW(layout.setLayerColor("absent", 1u), velinor::engine::EngineError);

  EXPECT_FALSE(layout.layoutGroup("notes").isNull());

  EXPECT_NO_THROW(layout.removeLayer("absent"));
  layout.removeLayer("notes");
  EXPECT_EQ(layout._layout().getLayerCount_().get(), before);
  EXPECT_TRUE(layout._layout().getLayer_("notes").get().isAtEnd_().get());
}

// A layer answers as a group: searching one without a matching group ends with a null group; a missing layer
// is null without a walk.
TEST_F(LayoutLayersTest, GroupSearches) {
  layout.addLayer("groups");
  EXPECT_TRUE(layout.find(layout.layoutGroup("groups"), "kind", "target").isNull());
  EXPECT_TRUE(layout.findGroupUsingCustomAttribute("groups", "kind", "target").isNull());
  EXPECT_TRUE(layout.findGroupUsingCustomAttribute("absent", "kind", "target").isNull());
}

TEST_F(LayoutLayersTest, AStrokeAddedToALayerIsSelected) {
  const size_t steps = undoSteps();
  const Selection added = layout.addStroke(stroke(0.0f), "", Layout::DOCUMENT_LAYER_NAME);
  EXPECT_EQ(undoSteps(), steps + 1);
  EXPECT_FALSE(added.isEmpty());
  EXPECT_FALSE(layout.layoutGroup(Layout::DOCUMENT_LAYER_NAME).isNull());
  EXPECT_TRUE(layout.allSelection().intersects(added));
  const atk::core::Extent bare = added.extent(Selection::ExtentPolicy::NO_STYLING);
  EXPECT_NEAR(bare.xmin, 0.0f, 1e-3f);
  EXPECT_NEAR(bare.xmax, 10.0f, 1e-3f);
  // The precise extent takes the pen in: wider on every side, by the same amount.
  const atk::core::Extent wide = added.extent(Selection::ExtentPolicy::PRECISE_STYLING);
  EXPECT_LT(wide.xmin, bare.xmin);
  EXPECT_LT(wide.ymin, bare.ymin);
  EXPECT_NEAR(wide.xmax - bare.xmax, bare.xmin - wide.xmin, 1e-4f);
  EXPECT_NEAR(wide.ymax - bare.ymax, bare.ymin - wide.ymin, 1e-4f);
  EXPECT_NEAR(wide.xmax - bare.xmax, wide.ymax - bare.ymax, 1e-4f);

  // A layer the page does not have: UNION keeps the selection, SET empties it.
  Selection byLayer = added.clone();
  byLayer.selectLayer("absent", Mode::UNION);
  EXPECT_FALSE(byLayer.isEmpty());
  byLayer.selectLayer("absent", Mode::SET);
  EXPECT_TRUE(byLayer.isEmpty());
  byLayer.selectLayer(Layout::DOCUMENT_LAYER_NAME, Mode::UNION);
  EXPECT_TRUE(byLayer.intersects(added));
  EXPECT_FALSE(byLayer.isEmpty());
}

// Styles and space widths are one step each; a refused move between layers raises and leaves no step.
TEST_F(LayoutLayersTest, StylesSpaceWidthsAndTheViewPort) {
  const Selection added = layout.addStroke(stroke(0.0f), "", Layout::DOCUMENT_LAYER_NAME);
  EXPECT_FALSE(layout.hasFontSpaceWidth("Serif", 12.0f));
  layout.setFontSpaceWidth("Serif", 12.0f, 2.5f);
  EXPECT_TRUE(layout.hasFontSpaceWidth("Serif", 12.0f));
  EXPECT_FLOAT_EQ(layout.getFontSpaceWidth("Serif", 12.0f), 2.5f);
  EXPECT_FALSE(layout.hasFontSpaceWidth("Serif", 13.0f));
  size_t steps = undoSteps();
  EXPECT_THROW(layout.setFontSpaceWidth("Serif", 0.0f, 2.5f), velinor::engine::EngineError);
  EXPECT_EQ(undoSteps(), steps);

  layout.applyStyle(added, "red", "color:#FF0000FF;");
  EXPECT_EQ(undoSteps(), ++steps);
  layout.removeStyle(added, "red");
  EXPECT_EQ(undoSteps(), ++steps);
  EXPECT_EQ(layout.resolveStyle(3102, "", "color:#FF0000FF;").color, 0xFF0000FFu);
  std::vector<std::string> styles;
  layout.listStyles(added, "color",
                    [](const velinor::document::Layout&, const std::string& style, void* user) {
                      static_cast<std::vector<std::string>*>(user)->push_back(style);
                    },
                    &styles);
  // The inline colour stays after its class went.
  ASSERT_EQ(styles.size(), 1u);
  EXPECT_NE(styles[0].find("#FF0000FF"), std::string::npos) << styles[0];

  // The page does not move items between layers yet: the layer made for the move is rolled back with it.
  steps = undoSteps();
  EXPECT_THROW(layout.moveSelectionToLayer(added, "moved"), velinor::engine::EngineError);
  EXPECT_TRUE(layout._layout().getLayer_("moved").get().isAtEnd_().get());
  EXPECT_EQ(undoSteps(), steps);

  layout.setViewPort(atk::core::Rectangle{1.0f, 2.0f, 30.0f, 40.0f});
  const atk::core::Rectangle viewport = layout.getViewPort();
  EXPECT_FLOAT_EQ(viewport.x, 1.0f);
  EXPECT_FLOAT_EQ(viewport.y, 2.0f);
  EXPECT_FLOAT_EQ(viewport.width, 30.0f);
  EXPECT_FLOAT_EQ(viewport.height, 40.0f);
}

}  // namespace

namespace {

velinor::ink::InkStroke strokeThrough(const std::vector<atk::core::Point>& points) {
  velinor::ink::InkStrokeBuilder builder(atk::core::DocumentConfiguration::inkStrokeFormat());
  long long t = 0;
  for (const atk::core::Point& p : points) builder.addSample("FFFJ", double(p.x), double(p.y), 0.5, t++);
  return builder.createStroke_().get();
}

TEST_F(LayoutLayersTest, ItemsInDrawingOrderAndTheirLength) {
  Selection all = layout.addStroke(strokeThrough({{0, 0}, {3, 4}, {3, 10}}), "", Layout::DOCUMENT_LAYER_NAME);
  EXPECT_FLOAT_EQ(all.length(), 11.0f);
  all.combine(layout.addStroke(strokeThrough({{50, 50}}), "", Layout::DOCUMENT_LAYER_NAME), Mode::UNION);
  EXPECT_FLOAT_EQ(all.length(), 11.0f);  // one sample adds nothing
  const std::vector<velinor::document::LayoutItem> items = all.layoutItems();
  ASSERT_EQ(items.size(), 2u);
  for (const auto& item : items) {
    EXPECT_EQ(qeGetType(velinor::engine::Context::raw_engine(), item.reference()), 3264);
    EXPECT_GT(Selection::inkWidth(item), 0.0f);
  }
  EXPECT_EQ(Selection(layout).layoutItems().size(), 0u);
  EXPECT_FLOAT_EQ(Selection(layout).length(), 0.0f);


  // The precise extent grows on every side by the widest pen of the selection.
  const Selection thick = layout.addStroke(strokeThrough({{20, 20}, {30, 25}}), "", Layout::DOCUMENT_LAYER_NAME);
  layout.applyStyle(thick, "", "-velinor-pen-width: 3;");
  EXPECT_FLOAT_EQ(Selection::inkWidth(thick.layoutItems().at(0)), 3.0f);
  all.combine(thick, Mode::UNION);
  const atk::core::Extent bare = all.extent(Selection::ExtentPolicy::NO_STYLING);
  const atk::core::Extent wide = all.extent(Selection::ExtentPolicy::PRECISE_STYLING);
  EXPECT_FLOAT_EQ(bare.xmin - wide.xmin, 3.0f);
  EXPECT_FLOAT_EQ(wide.xmax - bare.xmax, 3.0f);
  EXPECT_FLOAT_EQ(bare.ymin - wide.ymin, 3.0f);
  EXPECT_FLOAT_EQ(wide.ymax - bare.ymax, 3.0f);
}

}  // namespace
