// Pages over the real document and ink modules.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "atk/core/model/content.h"
#include "atk/core/model/document.h"
#include "atk/core/model/layout.h"
#include "atk/core/model/page.h"
#include "atk/core/transaction.h"
#include "model_engine.h"
#include "velinor/document/content.h"
#include "qe/qe.h"
#include "velinor/engine/context.h"
#include "velinor/engine/error.h"
#include "velinor/ink/ink.h"
#include "velinor/json/json.h"

namespace {

using atk::core::Document;
using atk::core::Layout;
using atk::core::Page;
using velinor::json::Json;

class PageTest : public model_engine::ModelTest {
 protected:
  // A saved package of `pages` pages.
  std::shared_ptr<Document> make(const std::string& name, int pages) {
    auto document = Document::open(folder.file(name), true);
    for (int i = 0; i < pages; ++i) document->addPage();
    document->save();
    return document;
  }
};

TEST_F(PageTest, SerializedPathsNameTheDocumentAndIndex) {
  auto document = make("s.qvn", 13);
  const std::string file = document->filePath();
  Page third = document->page(2);
  EXPECT_EQ(third.serializePath(), file + ";2");
  EXPECT_EQ(Page().serializePath(), "");
  struct Case {
    std::string text;
    int index;  // -1: the empty page
  };
  for (const Case& c : {Case{file + ";2", 2}, Case{file + ";", 0}, Case{file, 0}, Case{file + ";12x", 12},
                        Case{file + "; 3", 3}, Case{file + ";13", -1}, Case{folder.file("none.qvn") + ";1", -1},
                        Case{";" + file, -1}}) {
    const Page page = Page::loadFromSerializedPath(c.text);
    if (c.index < 0) {
      EXPECT_TRUE(page.isNull()) << c.text;
    } else {
      ASSERT_FALSE(page.isNull()) << c.text;
      EXPECT_EQ(page.id(), document->pageId(c.index)) << c.text;
      EXPECT_EQ(page.document().get(), document.get()) << c.text;
    }
  }
  try {
    Page::loadFromSerializedPath(file + ";x");
    FAIL() << "no exception";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "stoi");
  }
  EXPECT_THROW(Page::loadFromSerializedPath(file + ";99999999999"), std::out_of_range);
}

TEST_F(PageTest, HandlesShareOneRecordAndItsMetadataOverride) {
  auto document = make("m.qvn", 1);
  Page a = document->page(0);
  Page b(a._page());
  Page c = document->page(a.id());
  EXPECT_EQ(Page::user_data(&a), Page::user_data(&b));
  EXPECT_EQ(Page::user_data(&a), Page::user_data(&c));
  EXPECT_EQ(b.document().get(), document.get());

  Json stored = Json::createObject();
  stored.putObjectEntry("k", Json::createString("stored"));
  a.setMetadata(stored);

  Json override = Json::createObject();
  override.putObjectEntry("k", Json::createString("override"));
  a.setMetadataOverride(override);
  EXPECT_EQ(b.metadata().getObjectEntryValue_("k").get().getStringValue_().get(), "override");
  Json replaced = Json::createObject();
  replaced.putObjectEntry("k", Json::createString("replaced"));
  b.setMetadata(replaced);
  EXPECT_EQ(a.metadata().getObjectEntryValue_("k").get().getStringValue_().get(), "replaced");

  a.setMetadataOverride(Json());
  EXPECT_EQ(c.metadata().getObjectEntryValue_("k").get().getStringValue_().get(), "stored");
}

TEST_F(PageTest, ATemporaryCloneIsDetachedWithADeepCopyOfTheOverride) {
  auto document = make("c.qvn", 2);
  Page page = document->page(1);
  Json override = Json::createObject();
  override.putObjectEntry("k", Json::createString("one"));
  page.setMetadataOverride(override);

  Page clone;
  try {
    clone = page.createTemporaryClone();
  } catch (const velinor::engine::EngineError& error) {
    // The module makes no detached copies yet; its refusal passes through unchanged.
    EXPECT_EQ(std::string(error.what()).rfind("INVALID_OPERATION: cloneAndDetachPage_: ", 0), 0u) << error.what();
    EXPECT_EQ(document->numberOfPages(), 2);
    GTEST_SKIP() << "the document module makes no detached page copies yet";
  }
  ASSERT_FALSE(clone.isNull());
  EXPECT_NE(Page::user_data(&clone), Page::user_data(&page));
  EXPECT_EQ(document->numberOfPages(), 2);
  EXPECT_EQ(document->indexOfPage(clone), -1);
  ASSERT_TRUE(clone.getObjectManager());
  EXPECT_NE(clone.getObjectManager(), page.getObjectManager());
  EXPECT_EQ(clone.metadata().getObjectEntryValue_("k").get().getStringValue_().get(), "one");
  // Deep: a change of the original's override does not reach the clone.
  override.putObjectEntry("k", Json::createString("two"));
  EXPECT_EQ(page.metadata().getObjectEntryValue_("k").get().getStringValue_().get(), "two");
  EXPECT_EQ(clone.metadata().getObjectEntryValue_("k").get().getStringValue_().get(), "one");
  // A page without a document clones to the empty page.
  EXPECT_TRUE(Page().createTemporaryClone().isNull());
}

TEST_F(PageTest, LayoutAndContentBindingsAreSharedWhileAlive) {
  auto document = make("l.qvn", 1);
  const Page page = document->page(0);
  {
    const atk::core::Layout first = page.layout();
    const atk::core::Layout second = Page(page._page()).layout();
    EXPECT_EQ(first.binding(), second.binding());
    const atk::core::Content content = page.content();
    EXPECT_EQ(content.binding(), page.content().binding());
    EXPECT_FALSE(content._content().isNull());
  }
  EXPECT_TRUE(Page::user_data(&page)->layout.expired());
  EXPECT_TRUE(Page::user_data(&page)->content.expired());
}

TEST_F(PageTest, UndoAndRedoFollowTheHistory) {
  auto document = make("u.qvn", 1);
  Page page = document->page(0);
  EXPECT_FALSE(page.canUndo());
  EXPECT_FALSE(page.undo());
  EXPECT_FALSE(page.redo());
  velinor::ink::Ink ink = page.ink();
  {
    atk::core::Transaction transaction{velinor::engine::IVersionable(page._page())};
    velinor::ink::InkStrokeBuilder builder(atk::core::DocumentConfiguration::inkStrokeFormat());
    builder.addSample("FFFJ", 1.0, 2.0, 0.5, static_cast<long long>(10));
    builder.addSample("FFFJ", 3.0, 4.0, 0.5, static_cast<long long>(20));
    ink.addStroke_(builder.createStroke_().get()).get();
    transaction.commit();
  }
  EXPECT_EQ(ink.getStrokeCount_().get(), 1);
  EXPECT_TRUE(page.canUndo());
  EXPECT_TRUE(page.undo());
  EXPECT_EQ(ink.getStrokeCount_().get(), 0);
  EXPECT_TRUE(page.canRedo());
  EXPECT_TRUE(page.redo());
  EXPECT_EQ(ink.getStrokeCount_().get(), 1);
  EXPECT_TRUE(page.preventUndo());
  EXPECT_FALSE(page.canUndo());
}

TEST_F(PageTest, StyleSheetsGoToTheLowPriority) {
  auto document = make("st.qvn", 1);
  Page page = document->page(0);
  page.setStyleSheetFromString(".a { color: #ff0000ff; }");
  EXPECT_NE(page.styleSheet().find(".a"), std::string::npos) << page.styleSheet();
}

TEST_F(PageTest, TheObjectManagerAddsOnlyNewUrls) {
  auto document = make("o.qvn", 1);
  Page page = document->page(0);
  const std::string source = folder.file("picture.bin");
  { std::ofstream(source) << "bytes"; }
  auto objects = page.getObjectManager();
  ASSERT_TRUE(objects);
  EXPECT_FALSE(objects->contains("pic"));
  objects->remove("pic");
  objects->extract("pic", folder.file("never.bin"));
  EXPECT_FALSE(std::filesystem::exists(folder.file("never.bin")));
  EXPECT_TRUE(objects->add("pic", source));
  EXPECT_TRUE(objects->contains("pic"));
  EXPECT_FALSE(objects->add("pic", source));
  objects->extract("pic", folder.file("out.bin"));
  EXPECT_TRUE(std::filesystem::exists(folder.file("out.bin")));
  objects->trackUpdates();
  objects->remove("pic");
  EXPECT_FALSE(objects->contains("pic"));
}

TEST_F(PageTest, TwoThreadsAttachingAtOnceShareOneRecord) {
  auto document = Document::open(folder.file("race.qvn"), true);
  for (int round = 0; round < 20; ++round) {
    // An engine page that no kit handle has seen yet.
    const velinor::document::Page fresh = document->_document().addPage_().get();
    Page first, second;
    std::thread a([&] { first = Page(fresh); });
    std::thread b([&] { second = Page(fresh); });
    a.join();
    b.join();
    ASSERT_NE(Page::user_data(&first), nullptr);
    EXPECT_EQ(Page::user_data(&first), Page::user_data(&second)) << round;
    atk::core::Layout x, y;
    std::thread c([&] { x = first.layout(); });
    std::thread d([&] { y = second.layout(); });
    c.join();
    d.join();
    EXPECT_EQ(x.binding(), y.binding()) << round;
    EXPECT_EQ(Layout::user_data(&x), Layout::user_data(&y)) << round;
  }
}

struct Provider : atk::core::TextStructureProvider {
  _qeTextStructureGeometry getGeometry(const atk::core::Content&, const std::string&) override { return {1, 2, 3}; }
  bool getHideListItems(const atk::core::Content&, const std::string&) override { return true; }
  int getMaxIndentationLevel(const atk::core::Content&, const std::string&) override { return 4; }
};

TEST_F(PageTest, ALiveProviderIsRegisteredOnce) {
  auto document = make("p.qvn", 1);
  Page page = document->page(0);
  Page other(page._page());
  auto first = std::make_shared<Provider>();
  page.setTextStructureProvider(first);
  const velinor::engine::UserObject registered = Page::user_data(&page)->providerObject;
  ASSERT_FALSE(registered.isNull());
  // A second live provider replaces the reference only.
  auto second = std::make_shared<Provider>();
  other.setTextStructureProvider(second);
  _qeReference* engine = velinor::engine::Context::raw_engine();
  EXPECT_EQ(qeIsSame(engine, Page::user_data(&page)->providerObject.reference(), registered.reference()), 1);
  EXPECT_EQ(page.getTextStructureProvider(), second);
  // Once the provider is gone, the next one registers a fresh object.
  first.reset();
  second.reset();
  EXPECT_EQ(page.getTextStructureProvider(), nullptr);
  auto third = std::make_shared<Provider>();
  page.setTextStructureProvider(third);
  const velinor::engine::UserObject fresh = Page::user_data(&page)->providerObject;
  EXPECT_EQ(qeIsSame(engine, fresh.reference(), registered.reference()), 0);
  // None: the engine's provider goes.
  page.setTextStructureProvider(nullptr);
  EXPECT_TRUE(Page::user_data(&page)->providerObject.isNull());
  EXPECT_EQ(page.getTextStructureProvider(), nullptr);
}

// The INVALID_STATE the callbacks report goes to the engine call that invoked them; called directly, only
// their answer is seen.
TEST_F(PageTest, ProviderCallbacksAnswerFromTheProvider) {
  auto document = make("q.qvn", 1);
  Page page = document->page(0);
  _qeReference* engine = velinor::engine::Context::raw_engine();
  const velinor::engine::UserObject orphan(nullptr, nullptr);
  _qeTextStructureGeometry geometry{7, 7, 7};
  EXPECT_EQ(Page::Data::iTextStructureProvider.getGeometry(engine, orphan.reference(), page._page().reference(),
                                                           nullptr, &geometry),
            0);
  EXPECT_EQ(geometry.lineGap, 7);
  bool hide = false;
  EXPECT_EQ(Page::Data::iTextStructureProvider.hideListItems(engine, orphan.reference(), page._page().reference(),
                                                             nullptr, &hide),
            0);
  // With a record and a field: the provider's answers; without a live provider the defaults.
  const velinor::document::Content content = page.content()._content();
  const velinor::document::ContentField field = content.addNewField_(velinor::document::ContentFieldType::TEXT, "f1").get();
  const auto& table = Page::Data::iTextStructureProvider;
  auto provider = std::make_shared<Provider>();
  page.setTextStructureProvider(provider);
  _qeReference* self = Page::user_data(&page)->providerObject.reference();
  const velinor::document::Page enginePage = page._page();
  _qeReference* pageRef = enginePage.reference();
  if (!field.getId_().valid) {
    // The module does not give a field's id to clients yet: the callbacks answer 0, no engine error.
    qeSetError(engine, 0);
    EXPECT_EQ(table.getGeometry(engine, self, pageRef, field.reference(), &geometry), 0);
    EXPECT_EQ(qeGetError(engine), 0);
    GTEST_SKIP() << "the document module gives no field id yet";
  }
  EXPECT_EQ(table.getGeometry(engine, self, pageRef, field.reference(), &geometry), 1);
  EXPECT_EQ(geometry.lineGap, 1);
  EXPECT_EQ(geometry.right, 3);
  EXPECT_EQ(table.hideListItems(engine, self, pageRef, field.reference(), &hide), 1);
  EXPECT_TRUE(hide);
  int level = -1;
  EXPECT_EQ(table.getMaxIndentationLevel(engine, self, pageRef, field.reference(), &level), 1);
  EXPECT_EQ(level, 4);
  provider.reset();
  level = -1;
  EXPECT_EQ(table.getGeometry(engine, self, pageRef, field.reference(), &geometry), 1);
  EXPECT_EQ(geometry.lineGap, 0);
  EXPECT_EQ(geometry.left, 3.4028235e38f);
  EXPECT_EQ(geometry.right, -3.4028235e38f);
  EXPECT_EQ(table.getMaxIndentationLevel(engine, self, pageRef, field.reference(), &level), 1);
  EXPECT_EQ(level, -1);
  // A throwing provider: 0, no engine error.
  struct Throwing : Provider {
    int getMaxIndentationLevel(const atk::core::Content&, const std::string&) override {
      throw std::runtime_error("provider failed");
    }
  };
  auto throwing = std::make_shared<Throwing>();
  page.setTextStructureProvider(throwing);
  self = Page::user_data(&page)->providerObject.reference();
  qeSetError(engine, 0);
  EXPECT_EQ(table.getMaxIndentationLevel(engine, self, pageRef, field.reference(), &level), 0);
  EXPECT_EQ(qeGetError(engine), 0);
  EXPECT_EQ(level, -1);
}

}  // namespace
