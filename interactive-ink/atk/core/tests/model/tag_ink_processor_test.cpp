// A named ink tag kept by the tag processor over strokes placed on a real page.
#include <gtest/gtest.h>

#include "atk/core/model/document.h"
#include "atk/core/model/layout.h"
#include "atk/core/model/page.h"
#include "atk/core/model/selection.h"
#include "atk/core/tag_ink_processor.h"
#include "model_engine.h"
#include "velinor/ink/stroke.h"
#include "velinor/json/json.h"

namespace {

using atk::core::Layout;
using atk::core::Selection;
using atk::core::TagInkProcessor;
using Mode = atk::core::Selection::Mode;

class TagInkProcessorTest : public model_engine::PageModelTest {
 protected:
  void SetUp() override {
    PageModelTest::SetUp();
    if (HasFatalFailure()) return;
    layout = page.layout();
  }
  Selection placed(float x) { return model_engine::placeStroke(layout, x); }
  Layout layout;
};

TEST_F(TagInkProcessorTest, TheTagIsReusedOrMadeEmpty) {
  TagInkProcessor first(layout, "new-ink");
  ASSERT_GE(first.tagId(), 0);
  EXPECT_EQ(layout.tags("new-ink"), std::vector<long long>{first.tagId()});
  EXPECT_EQ(first.taggedSelection().inkItemsCount(), 0);
  EXPECT_TRUE(first.isAllTagged(Selection(layout)));  // nothing to tag

  TagInkProcessor second(layout, "new-ink");
  EXPECT_EQ(second.tagId(), first.tagId());
  EXPECT_EQ(layout.tags("new-ink").size(), 1u);
}

TEST_F(TagInkProcessorTest, StrokesGoInAndOut) {
  TagInkProcessor processor(layout, "delayed");
  const Selection a = placed(0.0f);
  const Selection b = placed(20.0f);
  const Selection c = placed(40.0f);
  processor.tagSelection(a);
  processor.tagSelection(b);
  EXPECT_EQ(processor.taggedSelection().inkItemsCount(), 2);
  EXPECT_TRUE(processor.isAllTagged(a));
  EXPECT_FALSE(processor.isAllTagged(c));
  Selection ac = a.clone();
  ac.combine(c, Mode::UNION);
  EXPECT_FALSE(processor.isAllTagged(ac));
  EXPECT_EQ(processor.taggedSelection(ac).inkItemsCount(), 1);

  // A selection sharing no stroke with the tag takes nothing out.
  const Selection none = processor.removeTag(c);
  EXPECT_EQ(none.inkItemsCount(), 0);
  EXPECT_EQ(processor.taggedSelection().inkItemsCount(), 2);

  const Selection removed = processor.removeTag(ac);
  EXPECT_EQ(removed.inkItemsCount(), 1);
  EXPECT_TRUE(removed.intersects(a));
  EXPECT_EQ(processor.taggedSelection().inkItemsCount(), 1);
  EXPECT_TRUE(processor.isAllTagged(b));
  EXPECT_FALSE(processor.isAllTagged(a));
}

}  // namespace
