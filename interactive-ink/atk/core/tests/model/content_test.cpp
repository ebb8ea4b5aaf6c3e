// The field operations of a page's content over the real document module.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "atk/core/model/content.h"
#include "atk/core/model/document.h"
#include "atk/core/model/layout.h"
#include "atk/core/model/page.h"
#include "atk/core/model/selection.h"
#include "atk/core/transaction.h"
#include "model_engine.h"
#include "velinor/engine/error.h"
#include "velinor/engine/history.h"
#include "velinor/ink/stroke.h"

namespace {

using atk::core::Content;
using atk::core::Selection;
using velinor::document::ContentFieldType;

class ContentFieldsTest : public model_engine::PageModelTest {
 protected:
  void SetUp() override {
    PageModelTest::SetUp();
    if (HasFatalFailure()) return;
    held.emplace(page.content());
  }
  size_t undoSteps() const {
    const velinor::engine::IHistoryManagerPriv history(page._page().getHistoryManager_().get());
    return velinor::engine::getCommitInfos(history, velinor::engine::HistoryDirection::UNDO).size();
  }
  Content& content() { return *held; }
  // Made once the page exists: a content made before the engine would throw.
  std::optional<Content> held;
};

TEST_F(ContentFieldsTest, FieldsByTypeAndIndex) {
  ASSERT_TRUE(content().valid());
  EXPECT_FALSE(Content().valid());
  content().addContentField("t1", ContentFieldType::TEXT);
  content().addContentField("m", ContentFieldType::MATH);
  content().addContentField("t2", ContentFieldType::TEXT);
  EXPECT_EQ(content().fieldCount(ContentFieldType::TEXT), 2);
  EXPECT_EQ(content().fieldCount(ContentFieldType::MATH), 1);
  EXPECT_EQ(content().fieldCount(ContentFieldType::SHAPE), 0);
  EXPECT_FALSE(content().field(ContentFieldType::MATH, 0).isNull());
  EXPECT_THROW(content().field(ContentFieldType::TEXT, 2), velinor::engine::EngineError);
  EXPECT_EQ(content().fieldName(ContentFieldType::MATH, 0), "m");
  EXPECT_TRUE(content().hasContentField("m"));
  EXPECT_FALSE(content().hasContentField("none"));
  EXPECT_THROW(content().addContentField("m", ContentFieldType::MATH), velinor::engine::EngineError);
  EXPECT_THROW(content().fieldConfiguration("none"), velinor::engine::EngineError);

  EXPECT_TRUE(content().removeContentField("m"));
  EXPECT_FALSE(content().hasContentField("m"));
  EXPECT_EQ(content().fieldCount(ContentFieldType::MATH), 0);
}

TEST_F(ContentFieldsTest, MissingFieldsChangeNothing) {
  const size_t steps = undoSteps();
  EXPECT_FALSE(content().removeContentField("none"));
  const Selection any(page);
  EXPECT_FALSE(content().addItems("none", any));
  EXPECT_FALSE(content().removeItems("none", any));
  EXPECT_FALSE(content().clearField("none"));
  EXPECT_EQ(undoSteps(), steps);
  EXPECT_EQ(content().tagId("none"), -1);
  const Selection input = content().fieldInput("none");
  ASSERT_TRUE(input.valid());
  EXPECT_EQ(input.inkItemsCount(), 0);
}

// The module does not fill fields from clients yet: a refused write raises and leaves no step.
TEST_F(ContentFieldsTest, RefusedFieldWritesLeaveNoStep) {
  {
    atk::core::Transaction transaction(page);
    velinor::ink::InkStrokeBuilder builder(atk::core::DocumentConfiguration::inkStrokeFormat());
    builder.addSample("FFFJ", 0.0, 0.0, 0.5, static_cast<long long>(1));
    builder.addSample("FFFJ", 5.0, 5.0, 0.5, static_cast<long long>(2));
    page.ink().addStroke_(builder.createStroke_().get()).get();
    transaction.commit();
  }
  content().addContentField("t", ContentFieldType::TEXT);
  const Selection all = page.layout().allSelection();
  ASSERT_EQ(all.inkItemsCount(), 1);
  const size_t steps = undoSteps();
  EXPECT_THROW(content().addItems("t", all), velinor::engine::EngineError);
  EXPECT_THROW(content().removeItems("t", all), velinor::engine::EngineError);
  EXPECT_THROW(content().clearField("t"), velinor::engine::EngineError);
  EXPECT_EQ(undoSteps(), steps);
}

}  // namespace
