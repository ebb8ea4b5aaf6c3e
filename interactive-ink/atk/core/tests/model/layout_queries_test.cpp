// Stacking, tag items and object lookups of a real page's layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "atk/core/model/document.h"
#include "atk/core/model/layout.h"
#include "atk/core/model/page.h"
#include "atk/core/model/selection.h"
#include "atk/core/transaction.h"
#include "model_engine.h"
#include "qe/qe.h"
#include "velinor/engine/context.h"
#include "velinor/ink/stroke.h"
#include "velinor/json/json.h"

namespace {

using atk::core::Layout;
using atk::core::Selection;
using Mode = atk::core::Selection::Mode;

class LayoutQueriesTest : public model_engine::PageModelTest {
 protected:
  void SetUp() override {
    PageModelTest::SetUp();
    if (HasFatalFailure()) return;
    layout = page.layout();
  }
  Selection placed(float x) { return model_engine::placeStroke(layout, x); }
  Selection object(const std::string& url, const std::string& mimeType, float x) {
    return layout.addObject("", url, atk::core::Rectangle{x, 20.0f, 5.0f, 5.0f}, mimeType,
                            Layout::DOCUMENT_LAYER_NAME, false);
  }
  static std::vector<std::string> urls(const std::vector<velinor::document::LayoutItemObject>& objects) {
    std::vector<std::string> found;
    for (const auto& o : objects) found.push_back(o.getUrl_().get());
    return found;
  }
  Layout layout;
};

TEST_F(LayoutQueriesTest, LaterItemsLieAbove) {
  const Selection first = placed(0.0f);
  const Selection second = placed(5.0f);
  const Selection none(layout);
  EXPECT_TRUE(layout.isAbove(second, first));
  EXPECT_FALSE(layout.isAbove(first, second));
  EXPECT_TRUE(layout.isAbove(first, none));
  EXPECT_TRUE(layout.isAbove(none, first));
  Selection both = first.clone();
  both.combine(second, Mode::UNION);
  const Selection third = placed(10.0f);
  EXPECT_TRUE(layout.isAbove(third, both));
  EXPECT_FALSE(layout.isAbove(both, third));
}

TEST_F(LayoutQueriesTest, ItemsOfATag) {
  const Selection tagged = placed(0.0f);
  placed(20.0f);
  const long long tag = layout.addTag(tagged, "word", velinor::json::Json());
  ASSERT_GE(tag, 0);
  const auto items = layout.layoutItemsFromTag(tag);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(qeGetType(velinor::engine::Context::raw_engine(), items[0].reference()), 3264);
  EXPECT_TRUE(layout.layoutItemsFromTag(tag + 1000).empty());
}

TEST_F(LayoutQueriesTest, ObjectsByTypeUrlAndAttribute) {
  placed(0.0f);
  const Selection png = object("a.png", "image/png", 0.0f);
  const Selection jpg = object("b.jpg", "image/jpeg", 10.0f);
  EXPECT_EQ(urls(layout.layoutItemObjectsFromMimeType("image/png")), std::vector<std::string>{"a.png"});
  EXPECT_TRUE(layout.layoutItemObjectsFromMimeType("image/pn").empty());
  EXPECT_TRUE(layout.layoutItemObjectsFromMimeType("").empty());
  EXPECT_EQ(urls(layout.layoutItemObjectsFromUrl("b.jpg")), std::vector<std::string>{"b.jpg"});
  EXPECT_TRUE(layout.layoutItemObjectsFromUrl("").empty());

  {
    atk::core::Transaction transaction(layout);
    for (const auto& o : layout.layoutItemObjectsFromUrl("b.jpg")) o.setCustomAttribute_("role", "photo").get();
    transaction.commit();
  }
  EXPECT_EQ(urls(layout.layoutItemObjectsFromCustomAttribute("role", "photo")), std::vector<std::string>{"b.jpg"});
  EXPECT_TRUE(layout.layoutItemObjectsFromCustomAttribute("role", "").empty());
  EXPECT_TRUE(layout.layoutItemObjectsFromCustomAttribute("role", "photo", png).empty());
  EXPECT_EQ(urls(layout.layoutItemObjectsFromCustomAttribute("role", "photo", jpg)), std::vector<std::string>{"b.jpg"});
}

}  // namespace
