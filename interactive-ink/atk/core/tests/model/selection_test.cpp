// Selections of a real page: strokes written to the page's ink, selected through the page selection.
// Strokes on no layer are selected ink but no layout item, so the counts below are the ink's.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "atk/core/model/document.h"
#include "atk/core/model/layout.h"
#include "atk/core/model/page.h"
#include "atk/core/model/selection.h"
#include "atk/core/path.h"
#include "atk/core/transaction.h"
#include "model_engine.h"
#include "velinor/engine/error.h"
#include "velinor/ink/ink.h"
#include "velinor/ink/stroke.h"
#include "velinor/json/json.h"

namespace {

using atk::core::Document;
using atk::core::Page;
using atk::core::Selection;
using Mode = atk::core::Selection::Mode;

class SelectionTest : public model_engine::ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    document = Document::open(folder.file("sel.qvn"), true);
    document->addPage();
    page = document->page(0);
  }
  // A stroke of the page's ink from (x, 0) to (x + 10, 10), committed as one step.
  velinor::ink::InkStroke addStroke(float x) {
    const velinor::ink::Ink ink = page.ink();
    atk::core::Transaction transaction{velinor::engine::IVersionable(page._page())};
    velinor::ink::InkStrokeBuilder builder(atk::core::DocumentConfiguration::inkStrokeFormat());
    builder.addSample("FFFJ", double(x), 0.0, 0.5, static_cast<long long>(10));
    builder.addSample("FFFJ", double(x) + 10.0, 10.0, 0.5, static_cast<long long>(20));
    const velinor::ink::InkStroke stroke = builder.createStroke_().get();
    ink.addStroke_(stroke).get();
    transaction.commit();
    const int count = ink.getStrokeCount_().get();
    return ink.getStrokeAt_(count - 1).get();
  }
  velinor::ink::InkStrokeId idOf(const velinor::ink::InkStroke& stroke) {
    return page.ink().getStrokeId_(stroke).get();
  }

  std::shared_ptr<Document> document;
  Page page;
};

TEST_F(SelectionTest, AnEmptySelectionHasNothing) {
  const Selection selection(page);
  ASSERT_TRUE(selection.valid());
  EXPECT_FALSE(Selection().valid());
  EXPECT_TRUE(selection.isEmpty());
  EXPECT_EQ(selection.inkItemsCount(), 0);
  EXPECT_FALSE(selection.hasStroke());
  EXPECT_FALSE(selection.hasGlyph());
  EXPECT_FALSE(selection.hasPrimitive());
  EXPECT_TRUE(selection.tags("any").empty());
  EXPECT_NO_THROW(atk::core::logSelection(selection));
}

TEST_F(SelectionTest, ValuesOutsideTheEnumerationsAreRejected) {
  Selection selection(page);
  EXPECT_THROW(selection.setMode(static_cast<Selection::GeometricMode>(2)), std::invalid_argument);
  EXPECT_THROW(selection.extent(static_cast<Selection::ExtentPolicy>(3)), std::invalid_argument);
  EXPECT_THROW(selection.extent(static_cast<Selection::ExtentPolicy>(-1)), std::invalid_argument);
  EXPECT_NO_THROW(selection.setMode(Selection::GeometricMode::INTERSECTION));
  EXPECT_NO_THROW(selection.setMode(Selection::GeometricMode::EXACT));
}

TEST_F(SelectionTest, SelectingStrokesOfThePageInk) {
  const velinor::ink::InkStroke first = addStroke(0.0f);
  const velinor::ink::InkStroke second = addStroke(50.0f);
  Selection selection(page);
  selection.selectInkItem(first, Mode::SET);
  EXPECT_EQ(selection.inkItemsCount(), 1);
  EXPECT_TRUE(selection.hasStroke());
  EXPECT_FALSE(selection.hasGlyph());
  selection.selectInkItem(idOf(second), Mode::UNION);
  EXPECT_EQ(selection.inkItemsCount(), 2);
  selection.selectInkItem(first, Mode::DIFFERENCE);
  EXPECT_EQ(selection.inkItemsCount(), 1);

  const atk::core::Extent box = selection.extent(Selection::ExtentPolicy::NO_STYLING);
  EXPECT_GE(box.xmin, 49.0f);
  EXPECT_LE(box.xmax, 61.0f);
}

TEST_F(SelectionTest, ShapesSelectTheInkTheyEnclose) {
  addStroke(0.0f);
  addStroke(50.0f);
  Selection selection(page);
  selection.setMode(Selection::GeometricMode::EXACT);
  selection.selectAll();
  EXPECT_EQ(selection.inkItemsCount(), 2);

  // A path around the first stroke only.
  atk::core::Path around;
  around.startAt(-5.0f, -5.0f);
  around.lineTo(15.0f, -5.0f);
  around.lineTo(15.0f, 15.0f);
  around.lineTo(-5.0f, 15.0f);
  around.close();
  selection.selectPolygon(around, Mode::SET);
  EXPECT_EQ(selection.inkItemsCount(), 1);
  const atk::core::Extent first = selection.extent(Selection::ExtentPolicy::NO_STYLING);
  EXPECT_LE(first.xmax, 11.0f);

  const atk::core::Rectangle right{45.0f, -5.0f, 20.0f, 20.0f};
  selection.selectRectangle(&right, Mode::UNION);
  EXPECT_EQ(selection.inkItemsCount(), 2);
  selection.selectRectangle(&right, Mode::DIFFERENCE);
  EXPECT_EQ(selection.inkItemsCount(), 1);

  // An empty path passes no points, which the engine refuses; the selection stays as it was.
  EXPECT_THROW(selection.selectPolygon(atk::core::Path(), Mode::SET), velinor::engine::EngineError);
  EXPECT_EQ(selection.inkItemsCount(), 1);
}

TEST_F(SelectionTest, AMissingStrokeIdEmptiesOrThrowsByMode) {
  const velinor::ink::InkStroke stroke = addStroke(0.0f);
  velinor::ink::InkStrokeId missing = idOf(stroke);
  for (int k = 0; k < 10; ++k) missing.bytes[k] = 0xFF;
  struct Case {
    Mode mode;
    bool throws;
  };
  for (const Case& c : {Case{Mode::SET, false}, Case{Mode::INTERSECTION, false}, Case{Mode::UNION, true},
                        Case{Mode::DIFFERENCE, true}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    Selection selection(page);
    selection.selectInkItem(stroke, Mode::SET);
    if (c.throws) {
      EXPECT_THROW(selection.selectInkItem(missing, c.mode), velinor::engine::EngineError);
      EXPECT_EQ(selection.inkItemsCount(), 1);
    } else {
      EXPECT_NO_THROW(selection.selectInkItem(missing, c.mode));
      EXPECT_EQ(selection.inkItemsCount(), 0);
      EXPECT_TRUE(selection.isEmpty());
    }
  }
}

TEST_F(SelectionTest, CopiesShareAndClonesDoNot) {
  const velinor::ink::InkStroke stroke = addStroke(0.0f);
  Selection original(page);
  original.selectInkItem(stroke, Mode::SET);

  Selection cloned = original.clone();
  EXPECT_EQ(cloned.inkItemsCount(), 1);
  EXPECT_TRUE(cloned.intersects(original));
  cloned.selectNone();
  EXPECT_EQ(cloned.inkItemsCount(), 0);
  EXPECT_EQ(original.inkItemsCount(), 1);
  EXPECT_FALSE(cloned.intersects(original));

  Selection copy = original;
  copy.selectNone();
  EXPECT_EQ(copy.inkItemsCount(), 0);
  EXPECT_EQ(original.inkItemsCount(), 0);
}

TEST_F(SelectionTest, TagsAreThoseMeetingTheSelectedInk) {
  const velinor::ink::InkStroke first = addStroke(0.0f);
  const velinor::ink::InkStroke second = addStroke(50.0f);
  atk::core::Layout layout = page.layout();
  Selection firstOnly(layout);
  firstOnly.selectInkItem(first, Mode::SET);
  Selection secondOnly(layout);
  secondOnly.selectInkItem(second, Mode::SET);
  const long long tag = layout.addTag(firstOnly.inkSegment(), "word", velinor::json::Json());
  ASSERT_GE(tag, 0);
  EXPECT_EQ(firstOnly.tags("word"), std::vector<long long>{tag});
  EXPECT_TRUE(secondOnly.tags("word").empty());
  EXPECT_TRUE(firstOnly.tags("other").empty());

  Selection byTag(layout);
  byTag.selectTag(tag, Mode::SET);
  EXPECT_EQ(byTag.inkItemsCount(), 1);
  EXPECT_TRUE(byTag.intersects(firstOnly));
}

}  // namespace
