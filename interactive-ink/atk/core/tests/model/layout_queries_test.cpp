// Stacking, tag items and object lookups of a real page's layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "atk/core/model/document.h"
#include "atk/core/model/layout.h"
#include "atk/core/model/page.h"
#include "atk/core/model/selection.h"
#include "atk/core/model/utils.h"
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

class LayoutQueriesTest : public model_engine::LayoutModelTest {
 protected:
  Selection object(const std::string& url, const std::string& mimeType, float x) {
    return layout.addObject("", url, atk::core::Rectangle{x, 20.0f, 5.0f, 5.0f}, mimeType,
                            Layout::DOCUMENT_LAYER_NAME, false);
  }
  static std::vector<std::string> urls(const std::vector<velinor::document::LayoutItemObject>& objects) {
    std::vector<std::string> found;
    for (const auto& o : objects) found.push_back(o.getUrl_().get());
    return found;
  }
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

namespace {

using atk::core::Utils;

// A named tag that follows a working selection: made when it first has items, removed when it has none.
TEST_F(LayoutQueriesTest, TagInfoFollowsTheWorkingSelection) {
  std::string name = "session";
  Selection working(layout);
  int64_t id = -1;
  Utils::TagInfo info{&name, &working, &id, layout.allSelection()};

  Utils::updateTagInfo(info, Selection(layout), Mode::UNION);  // nothing to tag
  EXPECT_EQ(id, -1);
  EXPECT_TRUE(layout.tags(name).empty());

  const Selection a = placed(0.0f);
  const Selection b = placed(20.0f);
  Utils::updateTagInfo(info, a, Mode::UNION);
  ASSERT_NE(id, -1);
  EXPECT_EQ(layout.tags(name), std::vector<long long>{id});
  Utils::updateTagInfo(info, b, Mode::UNION);
  EXPECT_EQ(layout.layoutItemsFromTag(id).size(), 2u);
  Utils::updateTagInfo(info, a, Mode::DIFFERENCE);
  EXPECT_EQ(layout.layoutItemsFromTag(id).size(), 1u);
  EXPECT_EQ(working.inkItemsCount(), 1);

  // Another user finds the tag within its scope.
  Selection found(layout);
  int64_t foundId = -1;
  Utils::TagInfo again{&name, &found, &foundId, layout.allSelection()};
  Utils::loadTagInfo(again);
  EXPECT_EQ(foundId, id);
  EXPECT_TRUE(found.intersects(b));
  EXPECT_FALSE(found.intersects(a));

  Utils::clearTagInfo(info);
  EXPECT_EQ(id, -1);
  EXPECT_TRUE(layout.tags(name).empty());
  EXPECT_EQ(working.inkItemsCount(), 0);

  // Nothing of that name: nothing changes.
  Selection untouched(layout);
  int64_t none = -1;
  std::string other = "other";
  Utils::TagInfo empty{&other, &untouched, &none, layout.allSelection()};
  Utils::loadTagInfo(empty);
  EXPECT_EQ(none, -1);
}

TEST_F(LayoutQueriesTest, FirstStyles) {
  const Selection stroke = placed(0.0f);
  EXPECT_FLOAT_EQ(Utils::getFirstStyle(stroke.layoutItems().at(0)).width, 1.0f);
  const Selection image = object("a.png", "image/png", 0.0f);
  const velinor::ink::InkStyle none = Utils::getFirstStyle(image.layoutItems().at(0));
  EXPECT_EQ(none.fontFamily, nullptr);
  EXPECT_EQ(none.color, 0u);
  EXPECT_EQ(none.width, 0.0f);
}

}  // namespace
