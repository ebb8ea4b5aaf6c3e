// The sanitizer and change-set bindings over the real document module.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "doc_tables.h"
#include "qe/document.h"
#include "qe/qe.h"
#include "velinor/document/change_sets.h"
#include "velinor/document/decorations.h"
#include "velinor/document/document.h"
#include "velinor/document/page.h"
#include "velinor/document/sanitizer.h"
#include "velinor/engine/error.h"

namespace {

using namespace velinor;
using document::Content;
using document::Document;
using document::DocumentAsyncCommand;
using document::DocumentSanitizer;
using document::DocumentSanitizerResult;
using document::IDocumentSanitizer;
using document::Page;
using document::PageChangeSet;
using document::PageChangeSetResult;

class ChecksBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(doc_tables::context());
    doc_tables::refuseInterface(0);
    doc_tables::scriptApply(std::nullopt);
    ASSERT_FALSE(folder.path.empty());
  }
  void TearDown() override { doc_tables::scriptApply(std::nullopt); }
  std::string file(const char* name) const { return (folder.path / name).string(); }

  doc_tables::TempFolder folder;
};

bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

Content contentOf(const Page& page) {
  Content found;
  auto keep = [](DocumentAsyncCommand, bool, document::DocumentAsyncCommandResult result, void* user) {
    *static_cast<Content*>(user) = engine::acquire<Content>(reinterpret_cast<_qeReference*>(result));
  };
  EXPECT_TRUE(page.getContent_(keep, &found).valid);
  return found;
}

TEST_F(ChecksBindingTest, AnUnreadableArchiveIsReportedWithItsLine) {
  const std::string junk = file("junk.qorvi");
  std::ofstream(junk, std::ios::binary) << "PK\x03\x04 not really a zip";
  const DocumentSanitizer sanitizer;
  ASSERT_FALSE(sanitizer.isNull());

  // Nothing found yet: an empty text after one call.
  doc_tables::counts().messages.store(0);
  const auto none = sanitizer.getMessages_();
  ASSERT_TRUE(none.valid) << none.engineError.message;
  EXPECT_EQ(none.value, "");
  EXPECT_EQ(doc_tables::counts().messages.load(), 1);

  const auto checked = sanitizer.verifyFile_(junk, "");
  ASSERT_TRUE(checked.valid) << checked.engineError.message;
  EXPECT_EQ(checked.value, static_cast<int>(DocumentSanitizerResult::FILE_ARCHIVE_CORRUPTED));

  // The line is longer than the first try: the whole of it after a second call.
  doc_tables::counts().messages.store(0);
  const auto lines = sanitizer.getMessages_();
  ASSERT_TRUE(lines.valid) << lines.engineError.message;
  EXPECT_NE(lines.value.find("corruption type 1.1: found corrupted file archive\n"), std::string::npos) << lines.value;
  EXPECT_EQ(doc_tables::counts().messages.load(), 2);

  // A missing package cannot have its index loaded; findings add up.
  const auto missing = sanitizer.verifyFile_(file("absent.qorvi"), file("tmp"));
  ASSERT_TRUE(missing.valid) << missing.engineError.message;
  EXPECT_EQ(missing.value, static_cast<int>(DocumentSanitizerResult::FILE_INDEX_LOAD_FAILED));
  const std::string both = sanitizer.getMessages_().value;
  EXPECT_TRUE(starts_with(both, lines.value)) << both;
  EXPECT_GT(both.size(), lines.value.size());
}

TEST_F(ChecksBindingTest, DocumentsAndPagesPassTheirChecks) {
  Document package(file("good.qorvi"), file("tmp"), true, false);
  const Page page = package.addPage();
  const DocumentSanitizer sanitizer;
  struct Case {
    const char* name;
    engine::Expected<int> result;
    int expected;  // -1: fails INVALID_OBJECT
  };
  const Case cases[] = {
      {"document", sanitizer.verifyDocument_(package), 0},
      {"page", sanitizer.verifyPage_(page), 0},
      // A new page has no ink loaded and none written to reload.
      {"no ink to reload", sanitizer.recoverPageInk_(page), 4},
      {"page as document", sanitizer.verifyDocument_(engine::acquire<Document>(page.reference())), -1},
      {"document as page", sanitizer.verifyPage_(engine::acquire<Page>(package.reference())), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.expected < 0) {
      EXPECT_FALSE(c.result.valid);
      EXPECT_EQ(c.result.engineError.code, QE_INVALID_OBJECT);
    } else {
      ASSERT_TRUE(c.result.valid) << c.result.engineError.message;
      EXPECT_EQ(c.result.value, c.expected);
    }
  }
  EXPECT_EQ(sanitizer.getMessages_().value, "");
}

// A content with one field and nothing wrong: valid, and the list of fields to reset is empty; the result
// pointer is required.
TEST_F(ChecksBindingTest, ContentChecksListTheFieldsToReset) {
  Document scratch;
  const Page page = scratch.addPage();
  const Content content = contentOf(page);
  ASSERT_FALSE(content.isNull());
  const document::ContentField field = content.addNewField(document::ContentFieldType::MATH, "m");
  const DocumentSanitizer sanitizer;

  auto result = DocumentSanitizerResult::ERROR;
  const auto fields = sanitizer.verifyContent_(content, &result);
  ASSERT_TRUE(fields.valid) << fields.engineError.message;
  EXPECT_EQ(result, DocumentSanitizerResult::VALID);
  ASSERT_FALSE(fields.value.isNull());
  EXPECT_TRUE(fields.value.isAtEnd());
  EXPECT_EQ(fields.value.getField_().engineError.code, QE_NO_SUCH_ELEMENT);

  const auto unchecked = sanitizer.verifyContent_(content, nullptr);
  EXPECT_FALSE(unchecked.valid);
  EXPECT_EQ(unchecked.engineError.code, QE_INVALID_USER_BUFFER) << unchecked.engineError.message;
  EXPECT_TRUE(starts_with(unchecked.engineError.message, "INVALID_USER_BUFFER: verifyContent_: "));
  EXPECT_TRUE(unchecked.value.isNull());

  const auto sanitized = sanitizer.sanitizeContentField_(field);
  ASSERT_TRUE(sanitized.valid) << sanitized.engineError.message;
  EXPECT_EQ(sanitized.value, static_cast<int>(DocumentSanitizerResult::VALID));
  EXPECT_TRUE(sanitizer.resetContentField_(field).valid);
  EXPECT_EQ(field.getId(), "m");
}

TEST_F(ChecksBindingTest, ANonSanitizerFailsEveryCheckNamingTheMethod) {
  Document scratch;
  const Page page = scratch.addPage();
  const IDocumentSanitizer notOne(page);
  auto result = DocumentSanitizerResult::VALID;
  struct Case {
    const char* method;
    engine::EngineError error;
  };
  const Case cases[] = {
      {"verifyFile_", notOne.verifyFile_(file("x.qorvi"), "").engineError},
      {"verifyDocument_", notOne.verifyDocument_(scratch).engineError},
      {"verifyPage_", notOne.verifyPage_(page).engineError},
      {"recoverPageInk_", notOne.recoverPageInk_(page).engineError},
      {"verifyContent_", notOne.verifyContent_(contentOf(page), &result).engineError},
      {"sanitizeContentField_", notOne.sanitizeContentField_(document::ContentField()).engineError},
      {"resetContentField_", notOne.resetContentField_(document::ContentField()).engineError},
      {"getMessages_", notOne.getMessages_().engineError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    EXPECT_EQ(c.error.code, QE_INVALID_OPERATION);
    EXPECT_TRUE(starts_with(c.error.message, std::string("INVALID_OPERATION: ") + c.method + ": ")) << c.error.message;
  }
  EXPECT_EQ(notOne.getMessages_().engineError.message,
            "INVALID_OPERATION: getMessages_: target is not a qeDocumentSanitizer");

  // The same calls through the interface wrapper of a real sanitizer.
  const DocumentSanitizer real;
  EXPECT_EQ(IDocumentSanitizer(real).verifyPage_(page).value, 0);
}

// A change set that asks for processing, made as the content processor makes one.
PageChangeSet processingChangeSet() {
  const QePageChangeSetParameters block{nullptr, 2};
  return PageChangeSet(engine::adopt_reference,
                       qeCreateObjectEx(engine::Context::raw_engine(), QE_PageChangeSet, &block, sizeof block));
}

TEST_F(ChecksBindingTest, ChangeSetResultsAndRefusals) {
  const PageChangeSet set = processingChangeSet();
  ASSERT_FALSE(set.isNull());
  const auto real = set.apply_();
  ASSERT_TRUE(real.valid) << real.engineError.message;
  EXPECT_EQ(real.value, PageChangeSetResult::PROCESS_REQUIRED);

  struct Case {
    int32_t answer;
    bool valid;
  };
  const Case cases[] = {{2, true}, {0, true}, {-1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    doc_tables::scriptApply(c.answer);
    const auto applied = set.apply_();
    ASSERT_EQ(applied.valid, c.valid);
    if (c.valid) {
      EXPECT_EQ(static_cast<int32_t>(applied.value), c.answer);
    } else {
      EXPECT_EQ(applied.engineError.code, QE_INVALID_STATE);
      EXPECT_TRUE(starts_with(applied.engineError.message, "INVALID_STATE: apply_: ")) << applied.engineError.message;
    }
  }
  doc_tables::scriptApply(std::nullopt);
  EXPECT_EQ(set.apply(), PageChangeSetResult::PROCESS_REQUIRED);

  // Anything else than a change set.
  Document scratch;
  const auto notOne = engine::acquire<PageChangeSet>(scratch.addPage().reference());
  EXPECT_EQ(notOne.apply_().engineError.code, QE_INVALID_OPERATION);
  try {
    notOne.apply();
    ADD_FAILURE() << "no throw";
  } catch (const engine::EngineError& e) {
    EXPECT_TRUE(starts_with(e.what(), "INVALID_OPERATION: apply_")) << e.what();
  }
}

TEST_F(ChecksBindingTest, TheFactoryMakesDetachedItemsAndRefusesBadDecorations) {
  using document::DecorationType;
  using document::ILayoutItemFactory;
  ink::InkStyle style{};
  style.width = 1.0f;
  const ink::Point points[2] = {{1, 2}, {3, 4}};
  const ink::Extent extent{1, 2, 3, 4};
  struct Case {
    int type;
    const ink::InkStyle* style;
    int count;
    int32_t code;  // 0: made
  };
  const Case cases[] = {
      {9, &style, 1, 0}, {0, &style, 2, 0}, {10, &style, 1, QE_INVALID_ARGUMENT}, {-1, &style, 1, QE_INVALID_ARGUMENT},
      {12, nullptr, 1, QE_INVALID_ARGUMENT}, {1, nullptr, 1, QE_INVALID_USER_BUFFER}, {1, &style, 0, QE_INVALID_ARGUMENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const auto made =
        ILayoutItemFactory::createDecoration_(static_cast<DecorationType>(c.type), c.style, points, c.count, &extent);
    if (c.code == 0) {
      ASSERT_TRUE(made.valid) << made.engineError.message;
      EXPECT_EQ(static_cast<int>(made.value.getType()), c.type);
      EXPECT_EQ(made.value.getPointCount(), c.count);
      EXPECT_EQ(made.value.getPointArray_().value[0].y, 2.0f);
    } else {
      EXPECT_EQ(made.engineError.code, c.code);
      EXPECT_TRUE(starts_with(made.engineError.message, engine::EngineError(c.code).message + ": createDecoration_: "))
          << made.engineError.message;
    }
  }
  // A type out of range is named before the missing style.
  const auto both = ILayoutItemFactory::createDecoration_(static_cast<DecorationType>(12), nullptr, points, 1, &extent);
  EXPECT_NE(both.engineError.message.find("12"), std::string::npos) << both.engineError.message;

  const ink::Rectangle box{1, 2, 3, 4};
  const auto object = ILayoutItemFactory::createObject_("u.png", &box, "");
  ASSERT_TRUE(object.valid) << object.engineError.message;
  EXPECT_EQ(object.value.getUrl(), "u.png");
  EXPECT_EQ(ILayoutItemFactory::createObject_("u.png", nullptr, "").engineError.code, QE_INVALID_USER_BUFFER);

  std::string classes = "fill", override = "";
  const auto fill = ILayoutItemFactory::createFillArea_(&style, points, 2, &extent, classes, override);
  EXPECT_EQ(fill.engineError.code, QE_INVALID_OPERATION);
  EXPECT_EQ(classes, "fill");
}

TEST_F(ChecksBindingTest, AFillAreaHelperWithoutSegmentsWritesNothing) {
  Document scratch;
  const Page page = scratch.addPage();
  const document::FillAreaDecorationHelper helper(page);
  ASSERT_FALSE(helper.isNull());
  ASSERT_TRUE(helper.setStyle_("fill").valid);
  ASSERT_TRUE(helper.setStyle2_("fill", "-velinor-pen-fill-color:#FF0000FF;").valid);
  const auto none = helper.createFillArea_();
  EXPECT_EQ(none.engineError.code, QE_INVALID_STATE);
  EXPECT_TRUE(starts_with(none.engineError.message, "INVALID_STATE: createFillArea_: ")) << none.engineError.message;
  EXPECT_TRUE(helper.clear_().valid);

  const auto notOne = document::IFillAreaDecorationHelper(page).clear_();
  EXPECT_EQ(notOne.engineError.code, QE_INVALID_OPERATION);
  EXPECT_TRUE(starts_with(notOne.engineError.message, "INVALID_OPERATION: clear_: "));
  try {
    document::FillAreaDecorationHelper(document::Page{});
    ADD_FAILURE() << "made without a page";
  } catch (const engine::EngineError& e) {
    EXPECT_NE(std::string(e.what()).find(": FillAreaDecorationHelper: "), std::string::npos) << e.what();
  }
}

}  // namespace
