// Origin tags of a real page's ink: strokes placed on the page's layer, tagged by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "atk/core/model/data_collect.h"
#include "atk/core/model/document.h"
#include "atk/core/model/layout.h"
#include "atk/core/model/page.h"
#include "atk/core/model/selection.h"
#include "model_engine.h"
#include "velinor/ink/stroke.h"
#include "velinor/engine/error.h"
#include "velinor/json/json.h"

namespace {

using atk::core::Layout;
using atk::core::Selection;

class DataCollectTest : public model_engine::PageModelTest {
 protected:
  void SetUp() override {
    PageModelTest::SetUp();
    if (HasFatalFailure()) return;
    layout = page.layout();
  }
  Selection placed(float x) { return model_engine::placeStroke(layout, x); }
  // How many strokes the tag covers.
  int covered(long long tag) {
    Selection s(layout);
    s.selectTag(tag, Selection::Mode::SET);
    return s.inkItemsCount();
  }
  Layout layout;
};

TEST_F(DataCollectTest, InputTagsGrowWithEachUpdate) {
  DataCollect collect(page);
  EXPECT_EQ(collect.tagIdFromTag(DataCollect::INPUT_KEYBOARD), -1);
  collect.update({DataCollect::INPUT_KEYBOARD}, Selection(layout));  // empty: nothing
  EXPECT_TRUE(layout.tags(DataCollect::INPUT_KEYBOARD).empty());

  collect.update({DataCollect::INPUT_KEYBOARD, "unknown"}, placed(0.0f));
  const int64_t id = collect.tagIdFromTag(DataCollect::INPUT_KEYBOARD);
  ASSERT_NE(id, -1);
  EXPECT_EQ(covered(id), 1);
  collect.update({DataCollect::INPUT_KEYBOARD}, placed(20.0f));
  EXPECT_EQ(collect.tagIdFromTag(DataCollect::INPUT_KEYBOARD), id);
  EXPECT_EQ(covered(id), 2);
  EXPECT_EQ(layout.tags(DataCollect::INPUT_KEYBOARD), std::vector<long long>{id});
  EXPECT_FALSE(layout.hasMetadata(id));
  EXPECT_EQ(collect.tagIdFromTag("unknown"), -1);
  EXPECT_TRUE(layout.tags("unknown").empty());

  // Another collector of the page finds the tag.
  DataCollect later(page);
  later.initTags();
  EXPECT_EQ(later.tagIdFromTag(DataCollect::INPUT_KEYBOARD), id);
  EXPECT_EQ(later.tagIdFromTag(DataCollect::INPUT_EXTERNAL), -1);

  // A tag removed from the page is made again from the new selection alone.
  layout.removeTag(id);
  collect.update({DataCollect::INPUT_KEYBOARD}, placed(40.0f));
  const int64_t again = collect.tagIdFromTag(DataCollect::INPUT_KEYBOARD);
  ASSERT_NE(again, -1);
  EXPECT_NE(again, id);
  EXPECT_EQ(covered(again), 1);
}

TEST_F(DataCollectTest, AuthorAndPositionTagsNeedAValue) {
  DataCollect collect(page);
  collect.update({DataCollect::AUTHOR_TAG, DataCollect::WRITING_POSITION}, placed(0.0f));
  EXPECT_TRUE(layout.tags(DataCollect::AUTHOR_TAG).empty());
  EXPECT_TRUE(layout.tags(DataCollect::WRITING_POSITION_UNDEFINED).empty());
  EXPECT_EQ(collect.tagIdFromTag(DataCollect::AUTHOR_TAG), -1);

  collect.setAuthor("me");
  collect.setWritingPosition(DataCollect::WRITING_POSITION_TOP_LEFT);
  collect.update({DataCollect::AUTHOR_TAG, DataCollect::WRITING_POSITION}, placed(20.0f));
  const int64_t mine = collect.tagIdFromTag(DataCollect::AUTHOR_TAG);
  ASSERT_NE(mine, -1);
  EXPECT_EQ(layout.metadata(mine).getObjectEntryValue_("id").get().getStringValue_().get(), "me");
  ASSERT_EQ(layout.tags(DataCollect::WRITING_POSITION_TOP_LEFT).size(), 1u);

  // Another author gets a tag of its own; coming back to the first extends its tag.
  collect.setAuthor("you");
  EXPECT_EQ(collect.tagIdFromTag(DataCollect::AUTHOR_TAG), -1);
  collect.update({DataCollect::AUTHOR_TAG}, placed(40.0f));
  EXPECT_EQ(layout.tags(DataCollect::AUTHOR_TAG).size(), 2u);
  DataCollect other(page);
  other.setAuthor("me");
  EXPECT_EQ(other.tagIdFromTag(DataCollect::AUTHOR_TAG), mine);
  other.update({DataCollect::AUTHOR_TAG}, placed(60.0f));
  EXPECT_EQ(covered(mine), 2);
  EXPECT_EQ(layout.tags(DataCollect::AUTHOR_TAG).size(), 2u);

  // An empty author resets the id and makes no tag.
  other.setAuthor("");
  EXPECT_EQ(other.author(), "");
  EXPECT_EQ(other.tagIdFromTag(DataCollect::AUTHOR_TAG), -1);
  other.update({DataCollect::AUTHOR_TAG}, placed(80.0f));
  EXPECT_EQ(layout.tags(DataCollect::AUTHOR_TAG).size(), 2u);

  // A new position without a tag gets its own.
  collect.setWritingPosition(DataCollect::WRITING_POSITION_BOTTOM_RIGHT);
  EXPECT_EQ(collect.tagIdFromTag(DataCollect::WRITING_POSITION), -1);
  collect.update({DataCollect::WRITING_POSITION}, placed(100.0f));
  EXPECT_EQ(layout.tags(DataCollect::WRITING_POSITION_BOTTOM_RIGHT).size(), 1u);
  EXPECT_EQ(covered(layout.tags(DataCollect::WRITING_POSITION_TOP_LEFT).front()), 1);
}

// An author tag whose "id" is not a string is a failure, not a match.
TEST_F(DataCollectTest, AMalformedAuthorTagFails) {
  const Selection s = placed(0.0f);
  velinor::json::Json data = velinor::json::Json::createObject();
  data.putObjectEntry("id", velinor::json::Json::createBoolean_(true).get());
  ASSERT_GE(layout.addTag(s, DataCollect::AUTHOR_TAG, data), 0);
  DataCollect collect(page);
  EXPECT_THROW(collect.setAuthor("me"), velinor::engine::EngineError);
}

}  // namespace
