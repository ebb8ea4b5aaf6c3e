// Selections of a real page: strokes written to the page's ink, selected through the page selection.
// Strokes on no layer are selected ink but no layout item, so the counts below are the ink's.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "atk/core/model/content.h"
#include "atk/core/model/document.h"
#include "atk/core/model/layout.h"
#include "atk/core/model/page.h"
#include "atk/core/model/selection.h"
#include "atk/core/path.h"
#include "atk/core/transaction.h"
#include "atk/core/transform.h"
#include "velinor/engine/history.h"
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
  const Selection fromContent(page.content());
  EXPECT_TRUE(fromContent.isEmpty());
  EXPECT_TRUE(fromContent == selection);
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

  // The selection forms tag the selected ink.
  const long long onSecond = layout.addTag(secondOnly, "word", velinor::json::Json::createString("b"));
  ASSERT_GE(onSecond, 0);
  EXPECT_EQ(secondOnly.tags("word"), std::vector<long long>{onSecond});
  layout.updateTag(onSecond, firstOnly, velinor::json::Json::createString("moved"));
  EXPECT_TRUE(secondOnly.tags("word").empty());
  EXPECT_EQ(firstOnly.tags("word"), (std::vector<long long>{tag, onSecond}));
  EXPECT_EQ(layout.metadata(onSecond).getStringValue_().get(), "moved");
}

// The engine's item type ids: strokes are the ink items; objects and guides are layout items, of which the
// page has none here.
TEST_F(SelectionTest, SelectingByEngineType) {
  addStroke(0.0f);
  addStroke(50.0f);
  Selection selection(page);
  selection.selectByType(3264, Mode::SET);
  EXPECT_EQ(selection.inkItemsCount(), 2);
  EXPECT_TRUE(selection.hasStroke());
  selection.selectByType(3268, Mode::UNION);
  EXPECT_EQ(selection.inkItemsCount(), 2);
  selection.selectByType(3269, Mode::INTERSECTION);
  EXPECT_EQ(selection.inkItemsCount(), 0);
  selection.selectByType(3264, Mode::UNION).selectByType(3264, Mode::DIFFERENCE);
  EXPECT_EQ(selection.inkItemsCount(), 0);

  selection.selectAll();
  try {
    selection.selectByType(4711, Mode::SET);
    ADD_FAILURE() << "an unknown type was taken";
  } catch (const velinor::engine::EngineError& error) {
    EXPECT_NE(std::string(error.what()).find("itemType 4711 is not supported"), std::string::npos) << error.what();
  }
  EXPECT_EQ(selection.inkItemsCount(), 2);
}

// The module does not edit placed items yet: every edit is refused, raises and leaves no step behind.
TEST_F(SelectionTest, RefusedEditsLeaveNoStep) {
  const velinor::ink::InkStroke stroke = addStroke(0.0f);
  atk::core::Layout layout = page.layout();
  Selection selection = layout.allSelection();
  ASSERT_EQ(selection.inkItemsCount(), 1);
  const velinor::engine::IHistoryManagerPriv history(page._page().getHistoryManager_().get());
  const size_t steps = velinor::engine::getCommitInfos(history, velinor::engine::HistoryDirection::UNDO).size();
  const atk::core::Transform shift(1.0f, 1.0f, 5.0f, 0.0f);
  const std::vector<std::function<void()>> edits = {
      [&] { selection.transform(shift); },
      [&] { layout.transform(selection, shift); },
      [&] { layout.erase(selection); },
      [&] { layout.bringToFront(selection); },
      [&] { layout.pushToBack(selection); },
      [&] { layout.stackUnder(selection, Selection(layout)); },
      [&] { layout.stackAbove(selection, Selection(layout)); },
      [&] { layout.clear(); },
  };
  for (size_t k = 0; k < edits.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_THROW(edits[k](), velinor::engine::EngineError);
    EXPECT_EQ(velinor::engine::getCommitInfos(history, velinor::engine::HistoryDirection::UNDO).size(), steps);
  }
  EXPECT_EQ(page.ink().getStrokeCount_().get(), 1);
  // The stroke is where it was.
  EXPECT_LE(selection.extent(Selection::ExtentPolicy::NO_STYLING).xmax, 11.0f);
  EXPECT_TRUE(layout.createPageSelection().isEmpty_().get());
  EXPECT_EQ(layout.inkItem(idOf(stroke)).getSampleCount_().get(), 2);
  velinor::ink::InkStrokeId missing = idOf(stroke);
  for (int k = 0; k < 10; ++k) missing.bytes[k] = 0xFF;
  EXPECT_TRUE(layout.inkItem(missing).isNull());
}

}  // namespace
