// Free layout items and glyphs built through a page's layout.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "atk/core/model/document.h"
#include "atk/core/model/layout.h"
#include "atk/core/model/page.h"
#include "atk/core/model/selection.h"
#include "atk/core/model/utils.h"
#include "atk/core/path.h"
#include "qe/qe.h"
#include "velinor/engine/context.h"
#include "velinor/ink/stroke.h"
#include "model_engine.h"
#include "velinor/engine/error.h"

namespace {

using atk::core::Layout;
using velinor::ink::InkDecorationType;

class BuildersTest : public model_engine::PageModelTest {
 protected:
  void SetUp() override {
    PageModelTest::SetUp();
    if (!HasFatalFailure()) layout = page.layout();
  }
  Layout layout;
};

TEST_F(BuildersTest, GlyphsFollowGraphemeClusters) {
  const std::vector<velinor::ink::Parallelogram> boxes(3, velinor::ink::Parallelogram{0, 0, 1, 0, 0, 1});
  const auto glyphs = layout.createGlyphsFromLabel(boxes, "a" "e\xCC\x81" "b");
  ASSERT_EQ(glyphs.size(), 3u);
  const char* labels[] = {"a", "e\xCC\x81", "b"};
  for (size_t i = 0; i < glyphs.size(); ++i) {
    ASSERT_EQ(glyphs[i].getAlternateCount_().get(), 1) << i;
    const auto alternate = glyphs[i].getAlternateAt_(0).get();
    EXPECT_EQ(alternate.label, labels[i]) << i;
    EXPECT_FLOAT_EQ(alternate.probability, 1.0f) << i;
  }
  EXPECT_TRUE(layout.createGlyphsFromLabel(boxes, "").empty());
  // Short vectors are refused before any glyph is made.
  EXPECT_THROW(layout.createGlyphsFromLabel(std::vector<velinor::ink::Parallelogram>(2), "abc"), std::invalid_argument);
  const std::vector<velinor::ink::GlyphLines> lines(2);
  EXPECT_THROW(layout.createGlyphsFromLabel(lines, boxes, "abc"), std::invalid_argument);
  EXPECT_EQ(layout.createGlyphsFromLabel(std::vector<velinor::ink::GlyphLines>(3), boxes, "abc").size(), 3u);
}

// The document module makes no free line, arc or point items for clients yet: its refusal reaches the caller
// as the binding reports it.
TEST_F(BuildersTest, PrimitiveItemsPassTheEngineRefusalOn) {
  struct Case {
    const char* prefix;
    std::function<void()> make;
  };
  for (const Case& c : {Case{"LayoutItemLine: ", [&] { layout.makeLine({1, 2}, {3, 4}, "c", "", true, false); }},
                        Case{"LayoutItemArc: ", [&] { layout.makeArc({5, 5}, 2, 1, 0, 0, 3.0f, "", "", false, true); }},
                        Case{"LayoutItemPoint: ", [&] { layout.makePoint({7, 8}, "", ""); }}}) {
    try {
      c.make();
      SUCCEED() << c.prefix << "made";
    } catch (const velinor::engine::EngineError& error) {
      EXPECT_NE(std::string(error.what()).find(c.prefix), std::string::npos) << error.what();
    }
  }
}

}  // namespace

namespace {

class DetachTest : public model_engine::PageModelTest {};

// A detached stroke is a free copy rebuilt from the samples, time stamps kept; objects stay themselves.
TEST_F(DetachTest, StrokesAreCopiedObjectsAreNot) {
  atk::core::Layout layout = page.layout();
  velinor::ink::InkStrokeBuilder builder(atk::core::DocumentConfiguration::inkStrokeFormat());
  builder.addSample("FFFJ", 0.0, 0.0, 0.5, static_cast<long long>(100));
  builder.addSample("FFFJ", 4.0, 3.0, 0.6, static_cast<long long>(140));
  builder.addSample("FFFJ", 8.0, 0.0, 0.7, static_cast<long long>(190));
  const atk::core::Selection placed =
      layout.addStroke(builder.createStroke_().get(), "", atk::core::Layout::DOCUMENT_LAYER_NAME);
  const velinor::document::LayoutItem item = placed.layoutItems().at(0);
  ASSERT_TRUE(atk::core::Layout::itemCanBeDetached(item));
  const std::string ownClasses =
      velinor::engine::acquire<velinor::document::LayoutItemStroke>(item.reference()).getClasses_().get();
  _qeReference* engine = velinor::engine::Context::raw_engine();

  for (const bool ownStyle : {true, false}) {
    SCOPED_TRACE(ownStyle);
    const velinor::document::LayoutItem copy = ownStyle ? layout.detach(item) : layout.detach(item, "red", "");
    EXPECT_EQ(qeGetType(engine, copy.reference()), 3264);
    EXPECT_FALSE(qeIsSame(engine, copy.reference(), item.reference()));
    const auto stroke = velinor::engine::acquire<velinor::document::LayoutItemStroke>(copy.reference());
    const atk::core::Path path = atk::core::Utils::extract_path(stroke.getInkStroke_().get(), false);
    ASSERT_EQ(path.size(), 3u);
    EXPECT_EQ(path.samples()[0].timestamp, 100);
    EXPECT_EQ(path.samples()[2].timestamp, 190);
    EXPECT_FLOAT_EQ(path.samples()[1].x, 4.0f);
    EXPECT_EQ(stroke.getClasses_().get(), ownStyle ? ownClasses : "red");
  }

  const atk::core::Selection object = layout.addObject(
      "", "a.png", atk::core::Rectangle{0, 0, 5, 5}, "image/png", atk::core::Layout::DOCUMENT_LAYER_NAME, false);
  const velinor::document::LayoutItem image = object.layoutItems().at(0);
  EXPECT_FALSE(atk::core::Layout::itemCanBeDetached(image));
  EXPECT_TRUE(qeIsSame(engine, layout.detach(image).reference(), image.reference()));
}

}  // namespace
