// The sanitizer wrapper over the real document module.
#include <gtest/gtest.h>

#include "atk/core/model/content.h"
#include "atk/core/model/document.h"
#include "atk/core/model/page.h"
#include "atk/core/model/sanitizer.h"
#include "model_engine.h"
#include "velinor/document/private_interfaces.h"
#include "velinor/engine/error.h"
#include "velinor/json/json.h"

namespace {

using atk::core::Sanitizer;
using velinor::json::Json;

TEST(SanitizerTest, ChecksOfAHealthyPackage) {
  ASSERT_TRUE(model_engine::context());
  model_engine::TempFolder folder;
  auto document = atk::core::Document::open(folder.file("ok.qvn"), true);
  const atk::core::Page page = document->addPage();
  document->save();
  Sanitizer sanitizer;
  EXPECT_EQ(sanitizer.verifyDocument(document), Sanitizer::Result::VALID);
  EXPECT_EQ(sanitizer.verifyPage(page), Sanitizer::Result::VALID);
  // The engine's verdicts come back as values, never thrown.
  EXPECT_NE(sanitizer.verifyFile(folder.file("missing.qvn"), ""), Sanitizer::Result::VALID);
  EXPECT_FALSE(sanitizer.messages().empty());
}

TEST(SanitizerTest, RemovingThePageValidMarkStoresTheMetadata) {
  ASSERT_TRUE(model_engine::context());
  model_engine::TempFolder folder;
  auto document = atk::core::Document::open(folder.file("mark.qvn"), true);
  atk::core::Page page = document->addPage();
  EXPECT_FALSE(Sanitizer::removePageValidTag(page));
  Json metadata = Json::createObject();
  metadata.putObjectEntry("pageValid", Json::createBoolean_(true).get());
  metadata.putObjectEntry("other", Json::createString("kept"));
  page.setMetadata(metadata);
  EXPECT_TRUE(Sanitizer::removePageValidTag(page));
  const Json stored = velinor::document::IPagePriv(page._page()).getMetadata2_().get();
  EXPECT_TRUE(stored.getObjectEntryValue_("pageValid").get().isNull());
  EXPECT_EQ(stored.getObjectEntryValue_("other").get().getStringValue_().get(), "kept");
  EXPECT_FALSE(Sanitizer::removePageValidTag(page));
}

// A healthy content lists nothing; the text pass visits only text fields.
TEST(SanitizerTest, FieldRepairsReachTheEngine) {
  ASSERT_TRUE(model_engine::context());
  model_engine::TempFolder folder;
  auto document = atk::core::Document::open(folder.file("fields.qvn"), true);
  atk::core::Content content = document->addPage().content();
  Sanitizer sanitizer;
  EXPECT_TRUE(sanitizer.sanitizeContentFields(content).empty());
  EXPECT_TRUE(sanitizer.sanitizeTextFields(content).empty());
  EXPECT_THROW(sanitizer.resetContentField(content, "missing"), velinor::engine::EngineError);

  // Only a healthy math field: nothing to list in either pass; it can be reset.
  content.addContentField("m", velinor::document::ContentFieldType::MATH);
  EXPECT_TRUE(sanitizer.sanitizeTextFields(content).empty());
  EXPECT_TRUE(sanitizer.sanitizeContentFields(content).empty());
  EXPECT_NO_THROW(sanitizer.resetContentField(content, "m"));
  EXPECT_TRUE(content.hasContentField("m"));
}

}  // namespace
