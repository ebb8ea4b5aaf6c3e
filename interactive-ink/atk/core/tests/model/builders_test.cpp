// Free layout items and glyphs built through a page's layout.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "atk/core/model/document.h"
#include "atk/core/model/layout.h"
#include "atk/core/model/page.h"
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
