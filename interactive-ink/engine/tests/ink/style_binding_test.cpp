// The style manager bindings over the real engine core and the built ink module.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ink_tables.h"
#include "velinor/ink/selection.h"
#include "velinor/ink/stroke.h"
#include "velinor/ink/style.h"

namespace {

using namespace velinor::ink;
using velinor::engine::Expected;

template <typename T>
std::string failure(const Expected<T>& result) {
  return result.valid ? std::string("(valid)") : result.engineError.message;
}

class StyleBindings : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(context->raw_engine(), nullptr); }
  static InkStroke stroke(int samples) {
    InkStrokeFormatBuilder formats;
    formats.addChannel_("X").get();
    formats.addChannel_("Y").get();
    InkStrokeBuilder builder(formats.createStrokeFormat_().get());
    for (int i = 0; i < samples; ++i) builder.addSample("FF", double(i), double(2 * i));
    return builder.createStroke_().get();
  }
  std::shared_ptr<velinor::engine::Context> context = ink_tables::context();
};

TEST_F(StyleBindings, ResolvesWithoutSheets) {
  StyleManager manager;
  InkStyle style{};
  ASSERT_TRUE(manager.resolveStyle_(3104, "", "color: #FF0000FF", &style).valid);
  EXPECT_EQ(style.color, 0xFF0000FFu);
  EXPECT_STREQ(style.fontFamily, "sans-serif");
  EXPECT_EQ(style.width, 1.0f);
}

TEST_F(StyleBindings, RefusalsCarryTheMethodAndTheEngineText) {
  StyleManager manager;
  struct Case {
    Expected<void> result;
    const char* message;
  } cases[] = {
      {manager.setExtraStylingCategory_(InkTagCategory::STYLE), "INVALID_ARGUMENT: setExtraStylingCategory_: "},
      {manager.loadStyleSheetFromString_("ink {}", InkStyleSheetPriority(4)),
       "INVALID_ARGUMENT: loadStyleSheetFromString_: invalid style sheet priority"},
      {manager.clear_(InkStyleSheetPriority(-2)), "INVALID_ARGUMENT: clear_: invalid style sheet priority"},
  };
  for (const Case& c : cases) EXPECT_EQ(failure(c.result), c.message);
  EXPECT_TRUE(manager.clear_(InkStyleSheetPriority(-1)).valid);
  const Expected<StyleIterator> noInk = manager.getIterator_(InkSelection(Ink()));
  EXPECT_EQ(failure(noInk), "INVALID_STATE: getIterator_: ");
}

TEST_F(StyleBindings, SelectorsComeBackWholeInOneOrTwoCalls) {
  for (size_t length : {32u, 33u}) {
    StyleManager manager;
    const std::string selector = "." + std::string(length - 1, 'c');
    ASSERT_TRUE(manager.loadStyleSheetFromString_(selector + " { color: #00FF00FF }", InkStyleSheetPriority::PAGE).valid);
    StyleSelectorIterator it = manager.getSelectors_().get();
    ASSERT_FALSE(it.isAtEnd_().get());
    const int before = ink_tables::counts().getSelector.load();
    EXPECT_EQ(it.getSelector_().get(), selector);
    EXPECT_EQ(ink_tables::counts().getSelector.load() - before, length == 32 ? 1 : 2) << length;
    EXPECT_EQ(it.getResolvedStyle_().get().color, 0x00FF00FFu);
    ASSERT_TRUE(it.next_().valid);
    EXPECT_TRUE(it.isAtEnd_().get());
  }
}

TEST_F(StyleBindings, IteratorWalksTheInkWithItsStyles) {
  StyleManager manager;
  Ink ink;
  ASSERT_TRUE(ink.addStroke_(stroke(10)).valid);
  ASSERT_TRUE(ink.addStroke_(stroke(5)).valid);
  ASSERT_TRUE(manager.setInk_(ink).valid);
  ASSERT_TRUE(manager.loadStyleSheetFromString_("stroke { -velinor-pen-width: 2.5 }", InkStyleSheetPriority::DOCUMENT).valid);
  InkSelection all(ink);
  ASSERT_TRUE(all.selectAll_().valid);
  StyleIterator it = manager.getIterator_(all).get();
  std::vector<float> lastPoints;
  for (; !IStyleIterator::isAtEnd_(it).get(); IStyleIterator::next_(it).get()) {
    EXPECT_EQ(IStyleIterator::getStrokeStyle_(it).get().width, 2.5f);
    lastPoints.push_back(IStyleIterator::getInterval_(it).get().lastPoint);
    EXPECT_TRUE(IStyleIterator::getStroke_(it).valid);
  }
  EXPECT_EQ(lastPoints, (std::vector<float>{9, 4}));
  EXPECT_EQ(failure(IStyleIterator::next_(it)), "NO_SUCH_ELEMENT: next_: ");
  EXPECT_TRUE(IStyleIterator::equals_(it, StyleIterator()).get()) << "both at their end";
}

TEST_F(StyleBindings, PriorityPrinter) {
  struct Case {
    int value;
    const char* text;
  } cases[] = {{0, "InkStyleSheetPriority::DOCUMENT"},   {1, "InkStyleSheetPriority::PAGE"},
               {2, "InkStyleSheetPriority::USER_AGENT"}, {3, "InkStyleSheetPriority::CUSTOM"},
               {4, "Failure is not an option, yet here we are."}, {-1, "Failure is not an option, yet here we are."}};
  for (const Case& c : cases) EXPECT_EQ(to_string(InkStyleSheetPriority(c.value)), c.text) << c.value;
}

}  // namespace
