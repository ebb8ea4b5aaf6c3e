// The heat map of a batch over a real page: the page content under the map counts once, each new stroke once.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "atk/core/heat_map_cleaning.h"
#include "atk/core/model/document.h"
#include "atk/core/model/layout.h"
#include "atk/core/model/page.h"
#include "atk/core/model/selection.h"
#include "model_engine.h"
#include "velinor/ink/stroke.h"

namespace {

using atk::core::Extent;
using atk::core::HeatMapCleaning;
using atk::core::Layout;
using atk::core::PendingStroke;

class HeatMapPageTest : public model_engine::PageModelTest {
 protected:
  static velinor::ink::InkStroke ink(float x, float y) { return model_engine::diagonalStroke(x, y); }
  static std::shared_ptr<PendingStroke> pending(float x, float y) {
    auto stroke = std::make_shared<PendingStroke>();
    stroke->stroke = ink(x, y);
    stroke->extent = Extent{x, y, x + 10.0f, y + 10.0f};
    return stroke;
  }
};

TEST_F(HeatMapPageTest, PageContentCountsOnceUnderTheMap) {
  Layout layout = page.layout();
  layout.addStroke(ink(0.0f, 0.0f), "", Layout::DOCUMENT_LAYER_NAME);
  layout.addStroke(ink(200.0f, 200.0f), "", Layout::DOCUMENT_LAYER_NAME);  // outside the map
  const std::vector<std::shared_ptr<PendingStroke>> batch = {pending(0.0f, 0.0f), pending(30.0f, 30.0f)};

  HeatMapCleaning alone(batch);
  alone.constructHeatMap();
  EXPECT_EQ(alone.getMaxValue(Extent{2.0f, 2.0f, 8.0f, 8.0f}), 1);

  HeatMapCleaning withPage(batch);
  withPage.constructHeatMap(layout);
  EXPECT_EQ(withPage.getMaxValue(Extent{2.0f, 2.0f, 8.0f, 8.0f}), 2);
  EXPECT_EQ(withPage.getMaxValue(Extent{32.0f, 32.0f, 38.0f, 38.0f}), 1);

  // Objects count as well.
  layout.addObject("", "a.png", atk::core::Rectangle{31.0f, 31.0f, 8.0f, 8.0f}, "image/png",
                   Layout::DOCUMENT_LAYER_NAME, false);
  HeatMapCleaning withObject(batch);
  withObject.constructHeatMap(layout);
  EXPECT_EQ(withObject.getMaxValue(Extent{33.0f, 33.0f, 37.0f, 37.0f}), 2);
  EXPECT_EQ(withObject.getMaxValue(Extent{2.0f, 2.0f, 8.0f, 8.0f}), 2);
}

// Only the stroke items of a selection make the batch, numbered in order, as pen strokes of pointer 1.
TEST_F(HeatMapPageTest, ABatchFromASelectionTakesItsStrokeItems) {
  Layout layout = page.layout();
  atk::core::Selection selection = layout.addStroke(ink(0.0f, 0.0f), "", Layout::DOCUMENT_LAYER_NAME);
  selection.combine(layout.addObject("", "a.png", atk::core::Rectangle{15.0f, 0.0f, 5.0f, 5.0f}, "image/png",
                                     Layout::DOCUMENT_LAYER_NAME, false),
                    atk::core::Selection::Mode::UNION);
  selection.combine(layout.addStroke(ink(30.0f, 0.0f), "", Layout::DOCUMENT_LAYER_NAME),
                    atk::core::Selection::Mode::UNION);
  ASSERT_EQ(selection.layoutItems().size(), 3u);
  const HeatMapCleaning map(selection);
  ASSERT_EQ(map.strokes.size(), 2u);
  for (size_t k = 0; k < map.strokes.size(); ++k) {
    const PendingStroke& s = *map.strokes[k];
    EXPECT_EQ(s.inkSamplerId, static_cast<int32_t>(k + 1));
    EXPECT_EQ(s.pointerType, atk::core::PointerType::Pen);
    EXPECT_EQ(s.pointerId, 1);
    EXPECT_EQ(s.stroke.getSampleCount_().get(), 2);
  }
  EXPECT_NEAR(map.strokes[1]->extent.xmin, 30.0f, 1.5f);
  EXPECT_NEAR(map.extent->xmax, 40.0f, 1.5f);
}

}  // namespace
