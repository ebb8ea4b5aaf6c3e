// The text form and equality of selections of a real page: placed strokes, objects and guides.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "atk/core/model/document.h"
#include "atk/core/model/layout.h"
#include "atk/core/model/page.h"
#include "atk/core/model/selection.h"
#include "model_engine.h"
#include "velinor/ink/stroke.h"

namespace {

using atk::core::Layout;
using atk::core::Selection;
using Mode = atk::core::Selection::Mode;

template <typename T>
std::string printed(const T& value) {
  std::ostringstream stream;
  stream << value;
  return stream.str();
}

class SelectionPrintingTest : public model_engine::PageModelTest {
 protected:
  void SetUp() override {
    PageModelTest::SetUp();
    if (HasFatalFailure()) return;
    layout = page.layout();
  }
  Selection stroke(float x) { return model_engine::placeStroke(layout, x); }
  Selection object(const std::string& url) {
    return layout.addObject("", url, atk::core::Rectangle{0.0f, 0.0f, 5.0f, 5.0f}, "image/png",
                            Layout::DOCUMENT_LAYER_NAME, false);
  }
  Layout layout;
};

TEST_F(SelectionPrintingTest, TextForms) {
  EXPECT_EQ(printed(Selection(layout)), "[empty]");

  Selection strokes = stroke(0.0f);
  strokes.combine(stroke(20.0f), Mode::UNION);
  const std::string inkText = printed(strokes._selection().getInkSelection_().get());
  ASSERT_FALSE(inkText.empty());
  EXPECT_EQ(printed(strokes), inkText);

  Selection objects = object("a.png");
  EXPECT_EQ(printed(objects), "[1 object]");
  objects.combine(object("b.png"), Mode::UNION);
  EXPECT_EQ(printed(objects), "[2 objects]");

  Selection both = strokes.clone();
  both.combine(objects, Mode::UNION);
  EXPECT_EQ(printed(both), inkText + "U[2 objects]");

}

TEST_F(SelectionPrintingTest, EqualityIsTheEngines) {
  const Selection one = stroke(0.0f);
  const Selection same = one.clone();
  const Selection other = stroke(20.0f);
  EXPECT_TRUE(one == same);
  EXPECT_FALSE(one != same);
  EXPECT_FALSE(one == other);
  EXPECT_TRUE(one != other);
  EXPECT_TRUE(Selection(layout) == Selection(layout));
}

}  // namespace
