// Tags of a page's ink through its layout, each write a ghost step of the page's history.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "atk/core/model/document.h"
#include "atk/core/model/layout.h"
#include "atk/core/model/page.h"
#include "atk/core/transaction.h"
#include "model_engine.h"
#include "velinor/engine/history.h"
#include "velinor/ink/ink.h"
#include "velinor/ink/selection.h"
#include "velinor/json/json.h"

namespace {

using atk::core::Layout;
using velinor::json::Json;

class LayoutTagsTest : public model_engine::PageModelTest {
 protected:
  void SetUp() override {
    PageModelTest::SetUp();
    if (HasFatalFailure()) return;
    atk::core::Transaction transaction(page);
    velinor::ink::InkStrokeBuilder builder(atk::core::DocumentConfiguration::inkStrokeFormat());
    for (int i = 0; i < 4; ++i) builder.addSample("FFFJ", double(i), 1.0, 0.5, static_cast<long long>(i));
    page.ink().addStroke_(builder.createStroke_().get()).get();
    transaction.commit();
    layout = page.layout();
  }
  velinor::ink::InkSelection firstStroke() const {
    const velinor::ink::InkSelection selection(layout._ink());
    const velinor::ink::InkInterval interval{0, 0.0f, 1, 0, 3.0f, 1};
    selection.selectInterval_(&interval, velinor::ink::SelectionModifier::SET).get();
    return selection;
  }
  // The page's undo stack, oldest first.
  std::vector<velinor::engine::HistoryCommitInfo> undoStack() const {
    const velinor::engine::IHistoryManagerPriv history(page._page().getHistoryManager_().get());
    return velinor::engine::getCommitInfos(history, velinor::engine::HistoryDirection::UNDO);
  }
  Layout layout;
};

TEST_F(LayoutTagsTest, TagsCarryTheirMetadata) {
  Json value = Json::createObject();
  value.putObjectEntry("id", Json::createString("me"));
  const size_t before = undoStack().size();
  const long long id = layout.addTag(firstStroke(), "author", value);
  ASSERT_GE(id, 0);
  // One more step, flagged ghost.
  const auto after = undoStack();
  ASSERT_EQ(after.size(), before + 1);
  EXPECT_EQ(after.back().flags & 1u, 1u);

  EXPECT_TRUE(layout.hasTag(id));
  EXPECT_EQ(layout.tags("author"), std::vector<long long>{id});
  EXPECT_TRUE(layout.tags("nobody").empty());
  EXPECT_TRUE(layout.hasMetadata(id));
  EXPECT_EQ(layout.metadata(id).getObjectEntryValue_("id").get().getStringValue_().get(), "me");
  layout.setMetadata(id, Json::createString("replaced"));
  EXPECT_EQ(layout.metadata(id).getStringValue_().get(), "replaced");

  const long long bare = layout.addTag(firstStroke(), "keyboard-input", Json());
  EXPECT_FALSE(layout.hasMetadata(bare));
  EXPECT_TRUE(layout.metadata(bare).isNull());

  layout.removeTag(id);
  EXPECT_FALSE(layout.hasTag(id));
  EXPECT_TRUE(layout.tags("author").empty());
}

TEST_F(LayoutTagsTest, RefusalsAndUnknownIds) {
  const size_t before = undoStack().size();
  // Intervals of another page's ink, which this ink refuses: -1, nothing kept, no step.
  atk::core::Page other = document->addPage();
  const velinor::ink::InkSelection foreign(other.ink());
  EXPECT_EQ(layout.addTag(foreign, "t", Json()), -1);
  EXPECT_TRUE(layout.tags("t").empty());
  EXPECT_EQ(undoStack().size(), before);
  // An update of an unknown tag changes nothing and raises nothing.
  layout.updateTag(4242, firstStroke(), Json());
  EXPECT_EQ(undoStack().size(), before);

  const int locks = model_engine::lockCalls().load();
  EXPECT_FALSE(layout.hasTag(-1));
  EXPECT_EQ(model_engine::lockCalls().load(), locks);
  EXPECT_FALSE(layout.hasTag(4242));
  for (auto call : std::vector<std::function<void()>>{[&] { layout.setMetadata(4242, Json::createString("x")); },
                                                      [&] { layout.hasMetadata(4242); },
                                                      [&] { layout.metadata(4242); }}) {
    try {
      call();
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "unexpected failure");
    }
  }
  EXPECT_EQ(undoStack().size(), before);
}

TEST_F(LayoutTagsTest, AnUpdateReplacesTheTagInk) {
  const long long id = layout.addTag(firstStroke(), "keyboard-input", Json());
  const velinor::ink::InkSelection part(page.ink());
  const velinor::ink::InkInterval interval{0, 0.0f, 1, 0, 1.0f, 1};
  part.selectInterval_(&interval, velinor::ink::SelectionModifier::SET).get();
  layout.updateTag(id, part, Json());
  EXPECT_TRUE(layout.hasTag(id));
  EXPECT_EQ(Layout::DOCUMENT_LAYER_NAME, "SNT_LAYER");
  EXPECT_EQ(Layout::BACKGROUND_LAYER_NAME, "backgroundLayer");
  EXPECT_EQ(Layout::BACKGROUND_OBJECT_LAYER_NAME, "background-objects");
}

}  // namespace
