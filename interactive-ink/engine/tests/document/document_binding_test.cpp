// The document and page bindings over the real document and ink modules.
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "doc_tables.h"
#include "qe/module.h"
#include "velinor/document/items.h"
#include "velinor/math/border.h"
#include "velinor/shape/data.h"
#include "velinor/text/segment_iterator.h"
#include "velinor/document/layout.h"
#include "velinor/document/custom_attributes.h"
#include "velinor/document/document.h"
#include "velinor/document/enumerations.h"
#include "velinor/document/page.h"
#include "velinor/document/primitive_items.h"
#include "velinor/document/string_items.h"
#include "velinor/document/private_interfaces.h"
#include "velinor/engine/error.h"
#include "velinor/ink/ink.h"

namespace {

using namespace velinor;
using document::Document;
using document::DocumentAsyncCommand;
using document::IDocumentPriv;
using document::IPage;
using document::IPagePriv;
using document::Page;
using document::PageStyleSheetPriority;

class DocumentBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(doc_tables::context());
    doc_tables::scriptPageId(std::nullopt);
    doc_tables::scriptIsModified(std::nullopt);
    doc_tables::scriptInkTagId(std::nullopt);
    doc_tables::refuseInterface(0);
    ASSERT_FALSE(folder.path.empty());
  }
  std::string file(const char* name) const { return (folder.path / name).string(); }
  std::string temp() const { return (folder.path / "tmp").string(); }

  doc_tables::TempFolder folder;
};

bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// What a completion function saw.
struct Completion {
  int calls = 0;
  DocumentAsyncCommand command{};
  bool success = false;
  std::string text;  // GET_STYLE's record
};
void complete(DocumentAsyncCommand command, bool success, document::DocumentAsyncCommandResult result, void* user) {
  auto* seen = static_cast<Completion*>(user);
  ++seen->calls;
  seen->command = command;
  seen->success = success;
  if (static_cast<int>(command) == static_cast<int>(document::DocumentAsyncCommandPriv::GET_STYLE) && result) {
    const auto* text = reinterpret_cast<const _qeString*>(result);
    seen->text.assign(text->bytes ? text->bytes : "", text->byteCount);
  }
}
void completeAndThrow(DocumentAsyncCommand command, bool success, document::DocumentAsyncCommandResult result,
                      void* user) {
  complete(command, success, result, user);
  throw std::runtime_error("thrown by the caller's function");
}

// ---- Conventions ------------------------------------------------------------------------------------

TEST_F(DocumentBindingTest, PageIdsTakeASecondCallOnlyPastThirtyTwoBytes) {
  Document scratch;
  const Page page = scratch.addPage();
  struct Case {
    size_t length;
    int calls;
    int secondCapacity;
  };
  for (const Case& c : {Case{0, 1, 32}, Case{32, 1, 32}, Case{33, 2, 33}, Case{200, 2, 200}}) {
    const std::string id(c.length, 'p');
    doc_tables::scriptPageId(id);
    doc_tables::counts().getId.store(0);
    const auto got = page.getId_();
    ASSERT_TRUE(got.valid) << c.length;
    EXPECT_EQ(got.value, id);
    EXPECT_EQ(doc_tables::counts().getId.load(), c.calls) << c.length;
    EXPECT_EQ(doc_tables::counts().lastCapacity.load(), c.secondCapacity) << c.length;
  }
  // IPage answers as Page.
  doc_tables::scriptPageId(std::nullopt);
  EXPECT_EQ(IPage(page).getId(), page.getId());
  EXPECT_FALSE(page.getId().empty());
}

TEST_F(DocumentBindingTest, ResultKindsJudgeTheEngineAnswer) {
  Document scratch;
  struct Case {
    int32_t answer;
    bool valid;
    bool value;
  };
  for (const Case& c : {Case{0, true, false}, Case{1, true, true}, Case{2, true, true}, Case{-1, false, false}}) {
    doc_tables::scriptIsModified(c.answer);
    const auto got = scratch.isModified_();
    EXPECT_EQ(got.valid, c.valid) << c.answer;
    EXPECT_EQ(got.value, c.value) << c.answer;
    if (!got.valid) {
      EXPECT_EQ(got.engineError.message, "INVALID_STATE: isModified_: ") << got.engineError.message;
    }
  }
  doc_tables::scriptIsModified(std::nullopt);

  const Page page = scratch.addPage();
  const ink::Ink ink;
  doc_tables::scriptInkTagId(-1);
  const auto none = page.getInkTagIdForObject_(ink);
  EXPECT_FALSE(none.valid);
  EXPECT_TRUE(starts_with(none.engineError.message, "INVALID_STATE: getInkTagIdForObject_: "));
  EXPECT_THROW(page.getInkTagIdForObject(ink), engine::EngineError);
  doc_tables::scriptInkTagId(int64_t{0x123456789});
  EXPECT_EQ(page.getInkTagIdForObject(ink), int64_t{0x123456789});
}

TEST_F(DocumentBindingTest, MethodErrorsNameTheMethodAndConstructorsTheClass) {
  Document scratch;
  const auto missing = scratch.getPageAt_(3);
  ASSERT_FALSE(missing.valid);
  EXPECT_TRUE(missing.value.isNull());
  EXPECT_TRUE(starts_with(missing.engineError.message, "INDEX_OUT_OF_BOUNDS: getPageAt_: "))
      << missing.engineError.message;

  try {
    Document inMissingFolder(file("no/such/folder/a.qorvi"), temp());
    FAIL() << "a package in a missing folder was made";
  } catch (const engine::EngineError& error) {
    EXPECT_EQ(error.code, QE_IO_FAILURE);
    EXPECT_TRUE(starts_with(error.message, "IO_FAILURE: Document: ")) << error.message;
  }
}

TEST_F(DocumentBindingTest, AnUnfetchableTableFailsTheMethodAndIsFetchedAgain) {
  Document scratch;
  doc_tables::refuseInterface(QE_IVersionable);
  const auto refused = scratch.lock_();
  ASSERT_FALSE(refused.valid);
  EXPECT_EQ(refused.engineError.code, QE_NO_SUCH_INTERFACE);
  EXPECT_TRUE(starts_with(refused.engineError.message, "NO_SUCH_INTERFACE: lock_: ")) << refused.engineError.message;
  EXPECT_EQ(doc_tables::counts().fetches.load(), 1);
  EXPECT_FALSE(scratch.unlock_().valid);
  EXPECT_EQ(doc_tables::counts().fetches.load(), 2);

  doc_tables::refuseInterface(0);
  ASSERT_TRUE(scratch.lock_().valid);
  EXPECT_TRUE(scratch.isLocked());
  scratch.unlock();
}

TEST_F(DocumentBindingTest, PropertyAccessorsThrowTheCodeAlone) {
  static_assert(QE_DOCUMENT_PROPERTY_AUTO_SAVE == 0xC800000);
  Document package(file("auto.qorvi"), temp(), true, false);
  package.setAutoSave(true);
  EXPECT_TRUE(package.getAutoSave());
  package.setAutoSave(false);
  EXPECT_FALSE(package.getAutoSave());

  const Document empty{engine::adopt_reference, nullptr};
  try {
    (void)empty.getAutoSave();
    FAIL() << "a null document answered a property";
  } catch (const engine::EngineError& error) {
    EXPECT_NE(error.code, 0);
    EXPECT_EQ(error.message.find(':'), std::string::npos) << error.message;
  }
}

// ---- Completion callbacks ---------------------------------------------------------------------------

TEST_F(DocumentBindingTest, CompletionCallbacksRunOnceBeforeReturningAndOnlyOnSuccess) {
  Document package(file("calls.qorvi"), temp(), true, false);
  package.addPage();

  // No function: the engine gets neither stub nor record.
  ASSERT_TRUE(package.save_().valid);
  EXPECT_TRUE(doc_tables::counts().lastStubNull.load());
  EXPECT_TRUE(doc_tables::counts().lastRecordNull.load());

  Completion seen;
  ASSERT_TRUE(package.save_(complete, &seen).valid);
  EXPECT_FALSE(doc_tables::counts().lastStubNull.load());
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.command, DocumentAsyncCommand::SAVE);
  EXPECT_TRUE(seen.success);

  // A refused command never calls back; its record is freed by the method (the leak checker watches).
  Completion refused;
  const auto failed = package.saveAs_(file("no/such/folder/b.qorvi"), complete, &refused);
  EXPECT_FALSE(failed.valid);
  EXPECT_TRUE(starts_with(failed.engineError.message, engine::EngineError(failed.engineError.code).message +
                                                          ": saveAs_: "))
      << failed.engineError.message;
  EXPECT_EQ(refused.calls, 0);

  // What the caller's function throws stays in the stub.
  Completion thrown;
  const auto kept = package.saveToTemp_(completeAndThrow, &thrown);
  EXPECT_TRUE(kept.valid);
  EXPECT_EQ(thrown.calls, 1);
  EXPECT_EQ(thrown.command, DocumentAsyncCommand::SAVE_TO_TEMP);
}

TEST_F(DocumentBindingTest, StyleSheetReadByCallbackEqualsTheDirectRead) {
  Document scratch;
  const IDocumentPriv priv(scratch);
  ASSERT_TRUE(priv.setStyleSheetFromString2_("stroke { color: #FF0000FF; }").valid);
  Completion seen;
  ASSERT_TRUE(priv.getStyleSheet_(complete, &seen).valid);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(static_cast<int>(seen.command), 14);
  EXPECT_TRUE(seen.success);
  EXPECT_EQ(seen.text, priv.getStyleSheet2_().value);
  EXPECT_EQ(seen.text, "stroke { color: #FF0000FF; }");

  Completion set;
  ASSERT_TRUE(priv.setStyleSheetFromString_("a {}", complete, &set).valid);
  EXPECT_EQ(set.calls, 1);
  EXPECT_EQ(static_cast<int>(set.command), 13);
  EXPECT_EQ(priv.getStyleSheet2_().value, "a {}");

  Completion missing;
  EXPECT_FALSE(priv.setStyleSheetFromFile_(file("missing.css"), complete, &missing).valid);
  EXPECT_EQ(missing.calls, 0);
}

// ---- Documents and pages ----------------------------------------------------------------------------

TEST_F(DocumentBindingTest, AScratchDocumentGivesPagesWithoutAFile) {
  Document scratch;
  const auto count = scratch.getPageCount_();
  ASSERT_TRUE(count.valid);
  EXPECT_EQ(count.value, 0);
  const auto page = scratch.addPage_();
  ASSERT_TRUE(page.valid) << page.engineError.message;
  EXPECT_EQ(scratch.getPageCount(), 1);
  EXPECT_TRUE(page.value.getDocument() == scratch);
  EXPECT_EQ(scratch.indexOfPage(page.value), 0);
}

TEST_F(DocumentBindingTest, PagesMoveFromTheirCurrentIndexAndIdsEndAtTheCount) {
  Document scratch;
  const IDocumentPriv priv(scratch);
  std::vector<std::string> ids;
  for (int i = 0; i < 3; ++i) ids.push_back(scratch.addPage().getId());
  ASSERT_TRUE(scratch.movePage_(0, 2).valid);
  EXPECT_EQ(priv.getPageIdAt_(0).value, ids[1]);
  EXPECT_EQ(priv.getPageIdAt_(1).value, ids[2]);
  EXPECT_EQ(priv.getPageIdAt_(2).value, ids[0]);
  EXPECT_EQ(scratch.getPage(ids[0]).getId(), ids[0]);

  const auto past = priv.getPageIdAt_(scratch.getPageCount());
  ASSERT_FALSE(past.valid);
  EXPECT_EQ(past.engineError.code, QE_INDEX_OUT_OF_BOUNDS);
  EXPECT_TRUE(starts_with(past.engineError.message, "INDEX_OUT_OF_BOUNDS: getPageIdAt_: "));
  EXPECT_FALSE(scratch.movePage_(0, 3).valid);
  EXPECT_FALSE(scratch.removePage_(3).valid);
  ASSERT_TRUE(scratch.removePage_(1).valid);
  EXPECT_EQ(scratch.getPageCount(), 2);
}

TEST_F(DocumentBindingTest, APackageSavedAsPassesUnzipAndReopensWithItsPages) {
  std::vector<std::string> ids;
  {
    Document scratch(file("first.qorvi"), temp(), true, false);
    ids.push_back(scratch.addPage().getId());
    // The module's saveAs needs the package written once (a never-saved package answers NO_SUCH_FILE).
    ASSERT_TRUE(scratch.save_().valid);
    ids.push_back(scratch.addPageWithInk(ink::Ink()).getId());
    Completion seen;
    const auto saved = scratch.saveAs_(file("saved.qorvi"), complete, &seen);
    ASSERT_TRUE(saved.valid) << saved.engineError.message;
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.command, DocumentAsyncCommand::SAVE_AS);
    EXPECT_EQ(IDocumentPriv(scratch).getPathname_().value, file("saved.qorvi"));
    EXPECT_FALSE(scratch.isModified());
  }
  const std::string check = "unzip -tqq '" + file("saved.qorvi") + "' >/dev/null 2>&1";
  EXPECT_EQ(std::system(check.c_str()), 0);

  Document reopened(file("saved.qorvi"), temp(), true, false);
  ASSERT_EQ(reopened.getPageCount(), 2);
  EXPECT_EQ(reopened.getPageAt(0).getId(), ids[0]);
  EXPECT_EQ(reopened.getPageAt(1).getId(), ids[1]);
}

TEST_F(DocumentBindingTest, PageStyleSheetsKeepTheirPriorities) {
  Document scratch;
  const Page page = scratch.addPage();
  const IPagePriv priv(page);
  priv.setStyleSheetFromString2("high {}", PageStyleSheetPriority::HIGH);
  Completion seen;
  ASSERT_TRUE(priv.setStyleSheetFromString_("low {}", complete, &seen).valid);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(priv.getStyleSheet2(PageStyleSheetPriority::LOW), "low {}");
  EXPECT_EQ(priv.getStyleSheet2(PageStyleSheetPriority::HIGH), "high {}");

  Completion read;
  ASSERT_TRUE(priv.getStyleSheet_(complete, &read).valid);
  EXPECT_EQ(read.text, "low {}");

  const auto wrong = priv.getStyleSheet2_(static_cast<PageStyleSheetPriority>(2));
  EXPECT_FALSE(wrong.valid);
  EXPECT_EQ(wrong.engineError.code, QE_INVALID_ARGUMENT);
}

TEST_F(DocumentBindingTest, PageCommandsHandTheirObjectsToTheCallback) {
  Document scratch;
  const Page page = scratch.addPage();
  struct Seen {
    int calls = 0;
    DocumentAsyncCommand command{};
    bool isInk = false;
  } seen;
  auto onInk = [](DocumentAsyncCommand command, bool, document::DocumentAsyncCommandResult result, void* user) {
    auto* s = static_cast<Seen*>(user);
    ++s->calls;
    s->command = command;
    const auto held = engine::acquire<ink::Ink>(reinterpret_cast<_qeReference*>(result));
    s->isInk = !held.isNull() && held.getStrokeCount_().valid;
  };
  ASSERT_TRUE(page.getInk_(onInk, &seen).valid);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.command, DocumentAsyncCommand::GET_INK);
  EXPECT_TRUE(seen.isInk);

  const ink::Ink ink = IPagePriv(page).getInk2();
  EXPECT_TRUE(ink.getStrokeCount_().valid);

  // The synchronous forms hand out the same objects.
  const auto layout = IPagePriv(page).getLayout2_();
  ASSERT_TRUE(layout.valid) << layout.engineError.message;
  EXPECT_FALSE(layout.value.isNull());
  const auto content = IPagePriv(page).getContent2_();
  ASSERT_TRUE(content.valid) << content.engineError.message;
  document::ICustomAttributeSet(content.value).setCustomAttribute("k", "v");
  EXPECT_EQ(document::ICustomAttributeSet(IPagePriv(page).getContent2()).getCustomAttribute("k"), "v");
}

TEST_F(DocumentBindingTest, MemoryObjectsComeBackWithinTheCallersCapacity) {
  Document scratch(file("objects.qorvi"), temp(), true, false);
  const IDocumentPriv priv(scratch);
  std::string bytes = "abcdefgh";
  const engine::Blob in{bytes.data(), static_cast<uint32_t>(bytes.size())};
  const auto added = priv.addObjectFromMemory_("objects/a.bin", &in);
  ASSERT_TRUE(added.valid) << added.engineError.message;
  EXPECT_TRUE(scratch.containsObject("objects/a.bin"));

  // A buffer too small is never written past its capacity.
  char small[4] = {'x', 'x', 'x', 'x'};
  engine::Blob out{small, 3};
  (void)priv.extractObjectToMemory_("objects/a.bin", &out);
  EXPECT_EQ(small[3], 'x');
  char whole[16] = {};
  engine::Blob all{whole, sizeof whole};
  ASSERT_TRUE(priv.extractObjectToMemory_("objects/a.bin", &all).valid);
  EXPECT_EQ(std::string(whole, all.size), bytes);
  EXPECT_FALSE(priv.addObjectFromMemory_("objects/b.bin", nullptr).valid);
  EXPECT_EQ(priv.addObjectFromMemory_("objects/b.bin", nullptr).engineError.code, QE_INVALID_USER_BUFFER);
}

// ---- Names ------------------------------------------------------------------------------------------

TEST(DocumentEnumerationNames, NamedValuesAndTheFallback) {
  using namespace velinor::document;
  const std::string fallback = "Failure is not an option, yet here we are.";
  struct Case {
    std::string got;
    std::string want;
  };
  const Case cases[] = {
      {to_string(DocumentAsyncCommand::SAVE), "DocumentAsyncCommand::SAVE"},
      {to_string(static_cast<DocumentAsyncCommand>(12)), "DocumentAsyncCommand::IMPORT_PAGE"},
      {to_string(static_cast<DocumentAsyncCommand>(13)), fallback},
      {to_string(static_cast<LayoutItemType>(0)), fallback},
      {to_string(static_cast<LayoutItemType>(1)), "LayoutItemType::STROKES"},
      {to_string(static_cast<CharAttribute>(0x400)), "CharAttribute::SPACE"},
      {to_string(static_cast<CharAttribute>(0x8000)), fallback},
      {to_string(static_cast<CharAttribute>(0x4400)), fallback},
      {to_string(CharAttribute::ZERO_WIDTH_NON_JOINER), "CharAttribute::ZERO_WIDTH_NON_JOINER"},
      {to_string(static_cast<PageChangeSetResult>(-1)), fallback},
      {to_string(PageChangeSetResult::NEW_PATCH_PENDING), "PageChangeSetResult::NEW_PATCH_PENDING"},
      {to_string(TextBoundary::WORD_SCOPE), "TextBoundary::WORD_SCOPE"},
      {to_string(GuideType::HORIZONTAL_LINE_SET), "GuideType::HORIZONTAL_LINE_SET"},
      {to_string(static_cast<DocumentSanitizerResult>(-1)), "DocumentSanitizerResult::ERROR"},
      {to_string(static_cast<DocumentSanitizerResult>(9)), "DocumentSanitizerResult::CONTENTFIELD_UNKNWON_FIELD"},
      {to_string(static_cast<DocumentSanitizerResult>(11)), fallback},
      {to_string(static_cast<DocumentSanitizerResult>(-2)), fallback},
      {to_string(static_cast<TextImporterScriptType>(-1)), "TextImporterScriptType::UNSUPPORTED"},
      {to_string(static_cast<TextImporterScriptType>(-2)), fallback},
      {to_string(static_cast<TextImporterScriptType>(5)), fallback},
      {to_string(static_cast<DocumentAsyncCommandPriv>(13)), "DocumentAsyncCommandPriv::SET_STYLE"},
      {to_string(static_cast<DocumentAsyncCommandPriv>(14)), "DocumentAsyncCommandPriv::GET_STYLE"},
      {to_string(static_cast<DocumentAsyncCommandPriv>(0)), fallback},
      {to_string(static_cast<DocumentAsyncCommandPriv>(12)), fallback},
      {to_string(static_cast<TextStructureVisitFlag>(4)), "TextStructureVisitFlag::DEDENT_TEXT_STOPS_LISTS"},
      {to_string(static_cast<TextStructureVisitFlag>(3)), fallback},
      {to_string(static_cast<TextStructureVisitFlag>(5)), fallback},
      {to_string(static_cast<TextStructureVisitFlag>(6)), fallback},
      {to_string(PageStyleSheetPriority::LOW), "PageStyleSheetPriority::LOW"},
      {to_string(static_cast<PageStyleSheetPriority>(1)), "PageStyleSheetPriority::HIGH"},
      {to_string(static_cast<PageStyleSheetPriority>(2)), fallback},
      {to_string(static_cast<DecorationType>(10)), "DecorationType::DECORATION_COUNT"},
      {to_string(static_cast<DecorationType>(11)), fallback},
      {to_string(static_cast<DecorationType>(-1)), fallback},
      {to_string(static_cast<ListBulletKind2>(19)), fallback},
      {to_string(TextSructureIndentMode::STATIC_ML), "TextSructureIndentMode::STATIC_ML"},
      {to_string(static_cast<TextStructureLinebreakMode>(4)), "TextStructureLinebreakMode::REFLOW_ONE_AND_MIN_GAP2"},
      {to_string(static_cast<TextStructureLinebreakMode>(5)), "TextStructureLinebreakMode::REFLOW_ONE_AND_MIN_GAP22"},
      {to_string(DocumentStoragePolicy::COUNT), "DocumentStoragePolicy::COUNT"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

// The largest and the most negative int have no name in any of the 32 printers.
template <typename... Enumerations>
std::vector<std::string> extremes() {
  std::vector<std::string> texts;
  (texts.push_back(velinor::document::to_string(static_cast<Enumerations>(INT_MAX))), ...);
  (texts.push_back(velinor::document::to_string(static_cast<Enumerations>(INT_MIN))), ...);
  return texts;
}

TEST(DocumentEnumerationNames, ExtremesFallBackInEveryPrinter) {
  using namespace velinor::document;
  const auto texts =
      extremes<DocumentAsyncCommand, GuideType, GuidePurpose, ContentFieldType, ContentProcessorAction,
               PageChangeSetResult, LayoutItemType, LayoutGroupStatus, TextBoundary, CharAttribute,
               SelectionExtentMode, GuidePositioningType, TextCursorEraseMode, ReflowItemMode, SplitFieldMode,
               TextSelectionModifier, SpaceIndication, TextImporterScriptType, DecorationType,
               DocumentAsyncCommandPriv, PageStyleSheetPriority, DocumentStoragePolicy,
               DocumentStorageEncodingPolicy, DocumentSanitizerResult, TextSructureIndentMode,
               TextStructureLinebreakMode, SemanticElementType, ListBulletKind, ListBulletKind2,
               ListBulletSeparator, TextStructureBoundary, TextStructureVisitFlag>();
  ASSERT_EQ(texts.size(), 64u);
  for (const std::string& text : texts) EXPECT_EQ(text, "Failure is not an option, yet here we are.");
}

}  // namespace

namespace {

using velinor::document::ObjectIterator;

TEST_F(DocumentBindingTest, ObjectIteratorsWalkTheStoredObjectsAndEndAlike) {
  Document package(file("walk.qorvi"), temp(), true, false);
  const IDocumentPriv priv(package);
  std::string bytes = "abc";
  const engine::Blob blob{bytes.data(), static_cast<uint32_t>(bytes.size())};
  ASSERT_TRUE(priv.addObjectFromMemory_("objects/one.bin", &blob).valid);
  ASSERT_TRUE(priv.addObjectFromMemory_("objects/two.bin", &blob).valid);

  const auto walk = package.getObjects_();
  ASSERT_TRUE(walk.valid) << walk.engineError.message;
  const ObjectIterator& objects = walk.value;
  std::set<std::string> urls;
  while (!objects.isAtEnd()) {
    urls.insert(objects.getUrl());
    EXPECT_TRUE(objects.getReferenceCount_().valid);
    objects.next();
  }
  EXPECT_EQ(urls.size(), 2u);
  EXPECT_EQ(urls.count("objects/one.bin") + urls.count("objects/two.bin"), 2u) << *urls.begin();

  // At its end: moving and reading fail alike every time.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto moved = objects.next_();
    ASSERT_FALSE(moved.valid);
    EXPECT_EQ(moved.engineError.code, QE_NO_SUCH_ELEMENT);
    EXPECT_TRUE(starts_with(moved.engineError.message, "NO_SUCH_ELEMENT: next_: ")) << moved.engineError.message;
  }
  EXPECT_EQ(objects.getUrl_().engineError.code, QE_NO_SUCH_ELEMENT);
  const auto count = objects.getReferenceCount_();
  EXPECT_EQ(count.engineError.code, QE_NO_SUCH_ELEMENT);
  EXPECT_EQ(count.engineError.message, "NO_SUCH_ELEMENT: getReferenceCount_: iteration ended");

  // Ended iterators are equal, and equal a null one.
  const ObjectIterator other = package.getObjects();
  while (!other.isAtEnd()) other.next();
  EXPECT_TRUE(objects.equals(other));
  EXPECT_TRUE(objects.equals(ObjectIterator()));
  const ObjectIterator fresh = priv.getObjects2_(false).value;
  EXPECT_FALSE(fresh.isAtEnd());
  EXPECT_FALSE(fresh.equals(objects));

  const auto past = priv.getObjectsInPage_(package.getPageCount());
  EXPECT_FALSE(past.valid);
  EXPECT_EQ(past.engineError.code, QE_INDEX_OUT_OF_BOUNDS);
}

}  // namespace

namespace {

using velinor::document::ICustomAttributeSet;

// The page's content, which carries custom attributes, as the content command hands it over.
ICustomAttributeSet contentAttributes(const Page& page) {
  ICustomAttributeSet found;
  auto keep = [](DocumentAsyncCommand, bool, document::DocumentAsyncCommandResult result, void* user) {
    *static_cast<ICustomAttributeSet*>(user) =
        engine::acquire<ICustomAttributeSet>(reinterpret_cast<_qeReference*>(result));
  };
  EXPECT_TRUE(page.getContent_(keep, &found).valid);
  return found;
}

TEST_F(DocumentBindingTest, CustomAttributesReadBackWholeWithOneOrTwoCalls) {
  Document scratch;
  const ICustomAttributeSet attributes = contentAttributes(scratch.addPage());
  ASSERT_FALSE(attributes.isNull());

  struct Case {
    size_t length;
    int calls;
  };
  for (const Case& c : {Case{0, 1}, Case{32, 1}, Case{33, 2}}) {
    const std::string value(c.length, 'v');
    attributes.setCustomAttribute("text", value);
    doc_tables::counts().attributeText.store(0);
    EXPECT_EQ(attributes.getCustomAttribute("text"), value);
    EXPECT_EQ(doc_tables::counts().attributeText.load(), c.calls) << c.length;
  }
  attributes.removeCustomAttribute("text");

  // A 5-byte name with a 40-byte value: two calls, the second with the name's own 5-byte record.
  const std::string value(40, 'w');
  attributes.setCustomAttribute("named", value);
  const int index = attributes.getCustomAttributeCount() - 1;
  doc_tables::counts().attributeAt.store(0);
  const auto pair = attributes.getCustomAttributeAt_(index);
  ASSERT_TRUE(pair.valid) << pair.engineError.message;
  EXPECT_EQ(pair.value.name, "named");
  EXPECT_EQ(pair.value.value, value);
  EXPECT_EQ(doc_tables::counts().attributeAt.load(), 2);
  EXPECT_EQ(doc_tables::counts().nameCapacity.load(), 5);

  const auto past = attributes.getCustomAttributeAt_(attributes.getCustomAttributeCount());
  ASSERT_FALSE(past.valid);
  EXPECT_EQ(past.engineError.code, QE_INDEX_OUT_OF_BOUNDS);
  EXPECT_TRUE(starts_with(past.engineError.message, "INDEX_OUT_OF_BOUNDS: getCustomAttributeAt_: "));
  EXPECT_TRUE(past.value.name.empty() && past.value.value.empty());
}

TEST_F(DocumentBindingTest, TypedAttributesAndTheirDefaults) {
  Document scratch;
  const ICustomAttributeSet attributes = contentAttributes(scratch.addPage());
  EXPECT_EQ(attributes.getCustomAttributeAsInt64("unset", -1), -1);
  EXPECT_EQ(attributes.getCustomAttributeAsFloat("unset", 2.5f), 2.5f);
  EXPECT_EQ(attributes.getCustomAttribute("unset"), "");

  attributes.setCustomAttributeAsInt64("big", int64_t{1} << 40);
  EXPECT_EQ(attributes.getCustomAttributeAsInt64("big", 0), int64_t{1} << 40);
  attributes.setCustomAttributeAsFloat("minus", -1.0f);
  const auto minus = attributes.getCustomAttributeAsFloat_("minus", 0.0f);
  ASSERT_TRUE(minus.valid);
  EXPECT_EQ(minus.value, -1.0f);

  // An object without custom attributes refuses every method, naming it.
  const ICustomAttributeSet onDocument(scratch);
  const auto refused = onDocument.getCustomAttributeCount_();
  ASSERT_FALSE(refused.valid);
  EXPECT_TRUE(starts_with(refused.engineError.message,
                          engine::EngineError(refused.engineError.code).message + ": getCustomAttributeCount_: "))
      << refused.engineError.message;
}

}  // namespace

namespace {

using velinor::document::FontData;
using velinor::document::FontIterator;
using velinor::document::PenData;
using velinor::document::PenIterator;

// A page's layout, with the layout's own operations for what no client interface offers yet.
class LayoutIteratorTest : public DocumentBindingTest {
 protected:
  void SetUp() override {
    DocumentBindingTest::SetUp();
    context = doc_tables::probeContext();
    ASSERT_NE(context, nullptr);
    document = Document(file("layout.qorvi"), temp(), true, false);
    page = document.addPage();
    auto keep = [](DocumentAsyncCommand, bool, document::DocumentAsyncCommandResult result, void* user) {
      *static_cast<engine::EngineObject*>(user) =
          engine::acquire<engine::EngineObject>(reinterpret_cast<_qeReference*>(result));
    };
    ASSERT_TRUE(page.getLayout_(keep, &layoutRef).valid);
    ASSERT_FALSE(layoutRef.isNull());
    pageObject = qeServices(context)->references->resolveReference(context, page.reference());
    layoutObject = qeServices(context)->references->resolveReference(context, layoutRef.reference());
    layout = qeServices(context)->dom->nodeOfObject(context, layoutObject);
    methods = static_cast<const QeLayoutMethods*>(qeServices(context)->types->getFunctionTable(context, QE_LayoutBase));
    ASSERT_TRUE(pageObject && layout && methods);
  }
  template <typename T>
  T handOut(void* object) const {
    return T(engine::adopt_reference, object ? qeServices(context)->references->newReference(context, object, 0)
                                             : nullptr);
  }
  PenIterator pen(const char* id) const { return handOut<PenIterator>(methods->getPen(context, layoutObject, id)); }
  FontIterator font(const char* id) const {
    return handOut<FontIterator>(methods->getFont(context, layoutObject, id));
  }

  QeModuleContext* context = nullptr;
  Document document{engine::adopt_reference, nullptr};
  Page page;
  engine::EngineObject layoutRef;
  void* pageObject = nullptr;
  void* layoutObject = nullptr;
  QeDomNode* layout = nullptr;
  const QeLayoutMethods* methods = nullptr;
};

TEST_F(LayoutIteratorTest, PensReadWriteAndEndAlike) {
  const PenData first{nullptr, nullptr, 0.75f, 0x11223344u};
  ASSERT_TRUE(methods->addPen(context, pageObject, layout, "p1", &first));
  ASSERT_TRUE(methods->addPen(context, pageObject, layout, "p2", &first));

  const PenIterator p1 = pen("p1");
  EXPECT_FALSE(p1.isAtEnd());
  EXPECT_EQ(p1.getId(), "p1");
  const PenData read = p1.getData();
  EXPECT_EQ(read.brush, nullptr);
  EXPECT_EQ(read.smoothing, nullptr);
  EXPECT_EQ(read.width, 0.75f);
  EXPECT_EQ(read.color, 0x11223344u);
  const PenData changed{"pencil", "none", 2.5f, 0xFF0000FFu};
  ASSERT_TRUE(p1.setData_(changed).valid);
  EXPECT_STREQ(p1.getData().brush, "pencil");
  EXPECT_EQ(p1.getData().width, 2.5f);

  std::vector<std::string> ids;
  const PenIterator all = pen(nullptr);
  while (!all.isAtEnd()) {
    ids.push_back(all.getId());
    all.next();
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"p1", "p2"}));
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto moved = all.next_();
    EXPECT_EQ(moved.engineError.code, QE_NO_SUCH_ELEMENT);
    EXPECT_TRUE(starts_with(moved.engineError.message, "NO_SUCH_ELEMENT: next_: "));
  }

  // An unknown id: an ended iterator, not an error; reading it fails.
  const PenIterator none = pen("nope");
  ASSERT_FALSE(none.isNull());
  EXPECT_TRUE(none.isAtEnd());
  EXPECT_EQ(none.getId_().engineError.code, QE_NO_SUCH_ELEMENT);
  EXPECT_EQ(none.getData_().engineError.code, QE_NO_SUCH_ELEMENT);
  EXPECT_TRUE(none.equals(all));
  EXPECT_TRUE(none.equals(PenIterator()));
  EXPECT_FALSE(p1.equals(none));
}

TEST_F(LayoutIteratorTest, FontsRefuseAMissingVariantAndOtherKinds) {
  const FontData serif{"Serif", 400, 12, 1.2f, "normal", "small-caps"};
  ASSERT_TRUE(methods->addFont(context, pageObject, layout, "f1", &serif));
  const FontIterator f1 = font("f1");
  const FontData read = f1.getData();
  EXPECT_STREQ(read.family, "Serif");
  EXPECT_EQ(read.size, 12.0f);
  EXPECT_STREQ(read.variant, "small-caps");

  FontData missing = serif;
  missing.variant = nullptr;
  const auto refused = f1.setData_(missing);
  EXPECT_EQ(refused.engineError.code, QE_INVALID_USER_BUFFER);
  EXPECT_TRUE(starts_with(refused.engineError.message, "INVALID_USER_BUFFER: setData_: "));
  EXPECT_STREQ(f1.getData().variant, "small-caps");

  const PenIterator pens = pen(nullptr);
  const auto mixed = f1.equals_(pens);
  EXPECT_FALSE(mixed.valid);
  EXPECT_EQ(mixed.engineError.code, QE_INVALID_OBJECT);
}

}  // namespace

namespace {

using velinor::document::IExtentProvider;
using velinor::document::ILayoutItem;
using velinor::document::LayoutGroup;
using velinor::document::LayoutItem;
using velinor::document::LayoutItemObject;

// Object items placed in a layer of the page's layout as a stored page holds them.
class LayoutItemTest : public LayoutIteratorTest {
 protected:
  void SetUp() override {
    LayoutIteratorTest::SetUp();
    tree = dom()->ownerTree(context, layout);
    store([&] {
      layers = element(layout, "layers");
      layer = element(layers, "layer", {{"id", "L"}});
      element(element(layout, "transforms"), "transform", {{"id", "move"}, {"c", "5"}, {"f", "7"}});
    });
  }
  const QeDomServices* dom() const { return qeServices(context)->dom; }
  void store(const std::function<void()>& edit) {
    void* history = qeServices(context)->history->historyOf(context, pageObject);
    ASSERT_TRUE(qeServices(context)->history->beginTransaction(context, history));
    edit();
    ASSERT_TRUE(qeServices(context)->history->commitTransaction(context, history, 0, 0));
  }
  QeDomNode* element(QeDomNode* parent, const char* name,
                     std::initializer_list<std::pair<const char*, const char*>> texts = {}) {
    QeDomNode* node = dom()->createElement(context, tree, name);
    for (const auto& [key, value] : texts) dom()->setTextAttribute(context, node, key, value);
    dom()->appendChild(context, parent, node);
    return node;
  }
  LayoutItemObject item(std::initializer_list<std::pair<const char*, const char*>> texts) {
    QeDomNode* node = nullptr;
    store([&] { node = element(layer, "object", texts); });
    const QeLayoutItemObjectParameters block{pageObject, tree, layout, node};
    return handOut<LayoutItemObject>(qeServices(context)->types->createObjectWithParams(
        context, QE_LayoutItemObject, &block, static_cast<int32_t>(sizeof block)));
  }

  void* tree = nullptr;
  QeDomNode* layers = nullptr;
  QeDomNode* layer = nullptr;
};

TEST_F(LayoutItemTest, ObjectItemsReadTheirElement) {
  const LayoutItemObject plain =
      item({{"url", "u.png"}, {"x", "1"}, {"y", "2"}, {"width", "3"}, {"height", "4"}, {"mimeType", "image/png"}});
  ASSERT_FALSE(plain.isNull());
  EXPECT_EQ(plain.getUrl(), "u.png");
  const auto data = plain.getData();
  EXPECT_STREQ(data.url, "u.png");
  EXPECT_EQ(data.height, 4.0f);
  EXPECT_EQ(data.transform, nullptr);
  EXPECT_STREQ(data.mimeType, "image/png");
  const ink::Extent box = plain.getExtent();
  EXPECT_EQ(std::vector<float>({box.xMin, box.yMin, box.xMax, box.yMax}), (std::vector<float>{1, 2, 4, 6}));
  const ink::Transform identity = plain.getTransform();
  EXPECT_EQ(identity.a, 1.0f);
  EXPECT_EQ(identity.c, 0.0f);

  const LayoutItemObject moved =
      item({{"url", "a"}, {"x", "1"}, {"y", "2"}, {"width", "3"}, {"height", "4"}, {"transform", "move"}});
  const ink::Extent shifted = IExtentProvider(moved).getExtent();
  EXPECT_EQ(std::vector<float>({shifted.xMin, shifted.yMin, shifted.xMax, shifted.yMax}),
            (std::vector<float>{6, 9, 9, 13}));

  // A transform that names nothing: no extent (the module reports no error code for it yet).
  const LayoutItemObject lost =
      item({{"url", "a"}, {"x", "1"}, {"y", "2"}, {"width", "3"}, {"height", "4"}, {"transform", "nowhere"}});
  EXPECT_FALSE(lost.getExtent_().valid);
  EXPECT_FALSE(lost.getTransform_().valid);

  // The page provides no extent.
  EXPECT_EQ(IExtentProvider(page).getExtent_().engineError.code, QE_INVALID_OPERATION);
}

TEST_F(LayoutItemTest, ItemsKnowTheirIdsGroupsAndAttributes) {
  const LayoutItemObject object = item({{"url", "a"}, {"x", "1"}, {"y", "2"}, {"width", "3"}, {"height", "4"}});
  const LayoutItem& asItem = object;
  EXPECT_FALSE(asItem.getId().empty());
  EXPECT_EQ(ILayoutItem(object).getId(), asItem.getId());
  const LayoutGroup parent = asItem.getParentGroup();
  ASSERT_FALSE(parent.isNull());
  EXPECT_EQ(qeServices(context)->dom->nodeOfObject(
                context, qeServices(context)->references->resolveReference(context, parent.reference())),
            layer);

  // Outside any group: an empty group, not a failure.
  QeDomNode* loose = dom()->createElement(context, tree, "object");
  const QeLayoutItemObjectParameters block{pageObject, tree, layout, loose};
  {
    const LayoutItemObject alone = handOut<LayoutItemObject>(qeServices(context)->types->createObjectWithParams(
        context, QE_LayoutItemObject, &block, static_cast<int32_t>(sizeof block)));
    const auto orphan = alone.getParentGroup_();
    ASSERT_TRUE(orphan.valid) << orphan.engineError.message;
    EXPECT_TRUE(orphan.value.isNull());
  }
  dom()->freeNode(context, loose);

  // The same attribute through the item and through the attribute interface.
  object.setCustomAttribute("kind", "photo");
  EXPECT_EQ(document::ICustomAttributeSet(object).getCustomAttribute("kind"), "photo");
  parent.setCustomAttributeAsInt64("n", 7);
  EXPECT_EQ(document::ICustomAttributeSet(parent).getCustomAttributeAsInt64("n", 0), 7);

  // A non-item refuses the item interface, naming the method.
  const auto refused = ILayoutItem(page).getId_();
  EXPECT_EQ(refused.engineError.code, QE_INVALID_OPERATION);
  EXPECT_TRUE(starts_with(refused.engineError.message, "INVALID_OPERATION: getId_: "));
}

}  // namespace


namespace {

TEST_F(DocumentBindingTest, AFailedAllocationIsARuntimeError) {
  Document scratch;
  const Page page = scratch.addPage();
  const ICustomAttributeSet attributes = contentAttributes(page);
  attributes.setCustomAttribute("long", std::string(5000, 'v'));
  const int index = attributes.getCustomAttributeCount() - 1;

  // Growing an output text fails: the code's name alone, nothing thrown.
  doc_tables::scriptPageId(std::string(5000, 'p'));
  doc_tables::failAllocationsAbove(4096);
  const auto id = page.getId_();
  const auto pair = attributes.getCustomAttributeAt_(index);
  const auto value = attributes.getCustomAttribute_("long");
  doc_tables::failAllocationsAbove(0);
  for (const engine::ExpectedBase* failed : {static_cast<const engine::ExpectedBase*>(&id),
                                              static_cast<const engine::ExpectedBase*>(&pair),
                                              static_cast<const engine::ExpectedBase*>(&value)}) {
    EXPECT_FALSE(failed->valid);
    EXPECT_EQ(failed->engineError.code, QE_RUNTIME_ERROR);
    EXPECT_EQ(failed->engineError.message, "RUNTIME_ERROR");
  }
  EXPECT_EQ(page.getId(), std::string(5000, 'p'));

  // The completion record cannot be made: the command is not started.
  Completion seen;
  doc_tables::counts().lastStubNull.store(true);
  doc_tables::failNextAllocation();
  const auto saved = scratch.save_(complete, &seen);
  EXPECT_FALSE(saved.valid);
  EXPECT_EQ(saved.engineError.code, QE_RUNTIME_ERROR);
  EXPECT_EQ(seen.calls, 0);
  EXPECT_TRUE(doc_tables::counts().lastStubNull.load());
}

}  // namespace

namespace {

using velinor::document::ILayoutItemIterator;
using velinor::document::LayoutItemData;
using velinor::document::LayoutItemIterator;

class LayoutItemIteratorTest : public LayoutItemTest {
 protected:
  LayoutItemIterator items(QeDomNode* start) const {
    const QeLayoutItemIteratorParameters block{pageObject, layout, start, 0, {0, 0}};
    return handOut<LayoutItemIterator>(qeServices(context)->types->createObjectWithParams(
        context, QE_LayoutItemIterator, &block, static_cast<int32_t>(sizeof block)));
  }
};

TEST_F(LayoutItemIteratorTest, ItemsAreWalkedInOrderAndEndAlike) {
  QeDomNode* empty = nullptr;
  store([&] {
    element(layer, "object", {{"url", "a"}, {"x", "1"}, {"y", "2"}, {"width", "3"}, {"height", "4"}});
    element(element(layer, "group"), "object", {{"url", "b"}, {"x", "0"}, {"y", "0"}, {"width", "1"}, {"height", "1"}});
    empty = element(layers, "layer", {{"id", "E"}});
  });
  const LayoutItemIterator walk = items(layer);
  ASSERT_FALSE(walk.isNull());
  std::vector<std::string> urls;
  while (!walk.isAtEnd()) {
    const LayoutItemData data = walk.getData();
    EXPECT_EQ(data.kind, QE_LAYOUT_ITEM_OBJECT);
    urls.emplace_back(data.u.object.url ? data.u.object.url : "");
    if (urls.size() == 1) {
      const ink::Extent box = walk.getExtent();
      EXPECT_EQ(std::vector<float>({box.xMin, box.yMin, box.xMax, box.yMax}), (std::vector<float>{1, 2, 4, 6}));
    }
    walk.next();
  }
  EXPECT_EQ(urls, (std::vector<std::string>{"a", "b"}));
  for (int attempt = 0; attempt < 2; ++attempt) EXPECT_EQ(walk.next_().engineError.code, QE_NO_SUCH_ELEMENT);
  EXPECT_EQ(walk.getData_().engineError.code, QE_NO_SUCH_ELEMENT);
  EXPECT_EQ(walk.getExtent_().engineError.code, QE_NO_SUCH_ELEMENT);

  // An empty layer is at its end at once; ended iterators equal each other and a null one.
  const LayoutItemIterator none = items(empty);
  EXPECT_TRUE(none.isAtEnd());
  EXPECT_TRUE(none.equals(walk));
  EXPECT_TRUE(ILayoutItemIterator(none).equals(LayoutItemIterator()));
  EXPECT_FALSE(items(layer).equals(none));
  EXPECT_TRUE(items(layer).equals(items(layer)));

  // Another kind of iterator is refused.
  const auto mixed = items(layer).equals_(pen(nullptr));
  EXPECT_FALSE(mixed.valid);
  EXPECT_EQ(mixed.engineError.code, QE_INVALID_OBJECT);
  EXPECT_TRUE(starts_with(mixed.engineError.message, "INVALID_OBJECT: equals_: "));
}

}  // namespace

namespace {

// What the page's selection edits pass to the engine, in order (the module refuses these until page
// selections exist; the binding hands the refusal on under its own name).
TEST_F(DocumentBindingTest, SelectionEditsPassTheirArgumentsInOrder) {
  Document scratch;
  const Page page = scratch.addPage();
  const ink::Ink a, b, c;
  const auto selection = engine::acquire<document::PageSelection>(a.reference());
  const auto layer = engine::acquire<document::LayerIterator>(b.reference());
  auto passed = [](int i) { return reinterpret_cast<_qeReference*>(doc_tables::counts().passed[i].load()); };

  const ink::Transform move{1, 0, 5, 0, 1, 7};
  const auto moved = page.transform_(selection, &move);
  EXPECT_EQ(passed(0), selection.reference());
  EXPECT_EQ(doc_tables::counts().passed[1].load(), reinterpret_cast<uintptr_t>(&move));
  if (!moved.valid) {
    EXPECT_TRUE(starts_with(moved.engineError.message, engine::EngineError(moved.engineError.code).message +
                                                           ": transform_: "));
  }

  (void)page.moveToLayer_(selection, layer);
  EXPECT_EQ(passed(0), selection.reference());
  EXPECT_EQ(passed(1), layer.reference());

  (void)page.erase_(selection);
  EXPECT_EQ(passed(0), selection.reference());

  const auto field = engine::acquire<document::ContentField>(b.reference());
  const auto processor = engine::acquire<document::ContentProcessor>(c.reference());
  const auto typeset = page.getTypesetData_(field, selection, processor);
  EXPECT_EQ(passed(0), field.reference());
  EXPECT_EQ(passed(1), selection.reference());
  EXPECT_EQ(passed(2), processor.reference());
  if (!typeset.valid) {
    EXPECT_TRUE(typeset.value.isNull());
  }
}

}  // namespace

namespace {

using document::ILayoutItemArc;
using document::ILayoutItemLine;
using document::ILayoutItemPoint;
using document::LayoutItemArc;
using document::LayoutItemLine;
using document::LayoutItemPoint;
using ink::InkDecorationType;

// Line, arc and point items over the ink's primitives, in the form a detached layout copies them.
class PrimitiveItemTest : public LayoutItemTest {
 protected:
  template <typename T>
  T itemOver(int32_t type, const engine::ManagedObject& primitive, const char* id) const {
    QeDetachedStrokeCopyParameters block{};
    block.stroke = qeServices(context)->references->resolveReference(context, primitive.reference());
    block.id = id;
    block.idLength = static_cast<uint32_t>(std::strlen(id));
    block.style.width = 1.0f;
    block.style.brush = "";
    return handOut<T>(qeServices(context)->types->createObjectWithParams(context, type, &block,
                                                                          static_cast<int32_t>(sizeof block)));
  }
};

TEST_F(PrimitiveItemTest, ArcFlagsFollowTheSweep) {
  struct Case {
    float sweep;
    uint32_t largeArc, sweepFlag;
  };
  const Case cases[] = {{1.5f, 0, 1}, {-1.5f, 0, 0}, {3.5f, 1, 1}, {-3.5f, 1, 0}, {0.0f, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sweep);
    const ink::CenterEllipticArc centre{0, 0, 2, 1, 0, 0, c.sweep};
    const ink::ArcPrimitive primitive(&centre, InkDecorationType::NONE, InkDecorationType::ARROW_HEAD, "mm");
    const auto arc = itemOver<LayoutItemArc>(QE_LayoutItemArc, primitive, "arc");
    ASSERT_FALSE(arc.isNull());
    const auto ends = arc.getEndPointParametrization_();
    ASSERT_TRUE(ends.valid) << ends.engineError.message;
    EXPECT_EQ(ends.value.largeArc, c.largeArc);
    EXPECT_EQ(ends.value.sweep, c.sweepFlag);
    EXPECT_FLOAT_EQ(ends.value.x1, 2.0f);
    const ink::CenterEllipticArc read = arc.getCenterParametrization();
    EXPECT_EQ(read.sweepAngle, c.sweep);
    EXPECT_EQ(read.rx, 2.0f);
    EXPECT_EQ(arc.getFirstDecoration_().value, InkDecorationType::NONE);
    EXPECT_EQ(ILayoutItemArc(arc).getLastDecoration_().value, InkDecorationType::ARROW_HEAD);
    EXPECT_EQ(arc.getId(), "arc");
  }
}

TEST_F(PrimitiveItemTest, LinesAndPointsReadTheirGeometryAndSamples) {
  const ink::LineSegment segment{1, 2, 3, 4};
  const ink::LinePrimitive linePrimitive(&segment, InkDecorationType::ARROW_HEAD, InkDecorationType::NONE, "mm");
  const auto line = itemOver<LayoutItemLine>(QE_LayoutItemLine, linePrimitive, "line");
  ASSERT_FALSE(line.isNull());
  const ink::LineSegment read = line.getLineSegment();
  EXPECT_EQ(std::vector<float>({read.x1, read.y1, read.x2, read.y2}), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(line.getFirstDecoration_().value, InkDecorationType::ARROW_HEAD);
  EXPECT_EQ(ILayoutItemLine(line).getLastDecoration_().value, InkDecorationType::NONE);

  // The samples are the primitive's, through either read path.
  const ink::ZOreStroke own(linePrimitive);
  const auto count = line.getSampleCount_();
  ASSERT_TRUE(count.valid) << count.engineError.message;
  EXPECT_EQ(count.value, own.getSampleCount_().value);
  ASSERT_GT(count.value, 0);
  std::vector<ink::Point> points(static_cast<size_t>(count.value));
  ASSERT_TRUE(line.getPoints_(0, count.value, points.data()).valid);
  EXPECT_EQ(points.front().x, 1.0f);
  EXPECT_EQ(points.back().y, 4.0f);
  std::vector<float> xs(points.size());
  ASSERT_TRUE(line.getValuesAsFloat_(0, 0, count.value, xs.data(), sizeof(float)).valid);
  EXPECT_EQ(xs.front(), 1.0f);
  EXPECT_EQ(line.getTimestamp_().valid, own.getTimestamp_().valid);
  EXPECT_FALSE(line.getFormat_().value.isNull());

  const ink::Point at{3, 4};
  const ink::PointPrimitive pointPrimitive(&at, "mm");
  const auto point = itemOver<LayoutItemPoint>(QE_LayoutItemPoint, pointPrimitive, "point");
  const ink::Point p = point.getPoint_().value;
  EXPECT_EQ(p.x, 3.0f);
  EXPECT_EQ(p.y, 4.0f);
  EXPECT_EQ(point.getSampleCount_().value, ink::ZOreStroke(pointPrimitive).getSampleCount_().value);

  // Another kind through an interface it does not answer: refused under the method's name.
  struct Refusal {
    const char* method;
    engine::EngineError error;
  };
  const Refusal refusals[] = {
      {"getFirstDecoration_", ILayoutItemArc(line).getFirstDecoration_().engineError},
      {"getEndPointParametrization_", ILayoutItemArc(line).getEndPointParametrization_().engineError},
      {"getPoint_", ILayoutItemPoint(line).getPoint_().engineError},
      {"getLineSegment_", ILayoutItemLine(point).getLineSegment_().engineError},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.method);
    EXPECT_EQ(r.error.code, QE_INVALID_OPERATION);
    EXPECT_TRUE(starts_with(r.error.message, std::string("INVALID_OPERATION: ") + r.method + ": ")) << r.error.message;
  }
}

TEST_F(PrimitiveItemTest, ConstructorsNameTheirClassWhenRefused) {
  const document::Layout layoutHandle = engine::acquire<document::Layout>(layoutRef.reference());
  const ink::LineSegment segment{0, 0, 1, 1};
  const ink::LinePrimitive line(&segment, InkDecorationType::NONE, InkDecorationType::NONE, "mm");
  const ink::CenterEllipticArc centre{0, 0, 1, 1, 0, 0, 1};
  const ink::ArcPrimitive arc(&centre, InkDecorationType::NONE, InkDecorationType::NONE, "mm");
  const ink::Point at{1, 1};
  const ink::PointPrimitive point(&at, "mm");
  // Without a layout no item can be placed.
  const document::Layout none;
  struct Case {
    const char* name;
    std::function<void()> make;
  };
  const Case cases[] = {
      {"LayoutItemLine", [&] { LayoutItemLine(line, none, "space-management-line"); }},
      {"LayoutItemArc", [&] { LayoutItemArc(arc, none, "", "stroke-width: 1"); }},
      {"LayoutItemPoint", [&] { LayoutItemPoint(point, none, ""); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.make();
      ADD_FAILURE() << "made without a layout";
    } catch (const engine::EngineError& e) {
      EXPECT_NE(std::string(e.what()).find(std::string(": ") + c.name + ": "), std::string::npos) << e.what();
    }
  }
  // In the page's layout: the primitive's geometry, the classes kept.
  ASSERT_FALSE(layoutHandle.isNull());
  const LayoutItemLine placed(line, layoutHandle, "space-management-line");
  const ink::LineSegment read = placed.getLineSegment();
  EXPECT_EQ(std::vector<float>({read.x1, read.y1, read.x2, read.y2}), (std::vector<float>{0, 0, 1, 1}));
  const LayoutItemArc arcItem(arc, layoutHandle, "", "stroke-width: 1");
  EXPECT_EQ(arcItem.getCenterParametrization().sweepAngle, 1.0f);
}

}  // namespace

namespace {

using document::ILayoutGroup;

TEST_F(LayoutItemTest, GroupsWalkTheirTreeAndKeepTheirBox) {
  const std::string longId(33, 'g');
  QeDomNode* second = nullptr;
  store([&] {
    element(layer, "group", {{"id", "g1"}});
    second = element(layer, "group", {{"id", longId.c_str()}});
  });
  const LayoutItemObject object = item({{"url", "a"}, {"x", "1"}, {"y", "2"}, {"width", "3"}, {"height", "4"}});
  const LayoutGroup top = object.getParentGroup();
  ASSERT_FALSE(top.isNull());
  EXPECT_TRUE(top.isLayer());
  EXPECT_EQ(top.getId(), "L");
  // A layer has no parent: an empty group, not a failure.
  const auto none = top.getParentGroup_();
  ASSERT_TRUE(none.valid) << none.engineError.message;
  EXPECT_TRUE(none.value.isNull());

  EXPECT_EQ(top.getChildGroupCount(), 2);
  const LayoutGroup child = top.getChildGroupAt(1);
  EXPECT_FALSE(child.isLayer());
  EXPECT_EQ(child.getId(), longId);
  EXPECT_EQ(child.getIndexInParentGroup(), 1);
  EXPECT_EQ(dom()->nodeOfObject(context, qeServices(context)->references->resolveReference(context, child.reference())),
            second);
  EXPECT_TRUE(child.getParentGroup().isLayer());
  const auto before = top.getChildGroupAt_(-1);
  EXPECT_EQ(before.engineError.code, QE_INDEX_OUT_OF_BOUNDS);
  EXPECT_TRUE(starts_with(before.engineError.message, "INDEX_OUT_OF_BOUNDS: getChildGroupAt_: "));

  const ink::Rectangle box{10, 20, 30, 40};
  ASSERT_TRUE(child.setBox_(&box).valid);
  const ink::Rectangle read = child.getBox();
  EXPECT_EQ(std::vector<float>({read.x, read.y, read.width, read.height}), (std::vector<float>{10, 20, 30, 40}));
  EXPECT_EQ(child.setBox_(nullptr).engineError.code, QE_INVALID_USER_BUFFER);

  // The interface wrapper answers as the group; other objects are refused under the method's name.
  const ILayoutGroup same(child);
  EXPECT_EQ(same.getId(), longId);
  EXPECT_EQ(same.getBox().width, 30.0f);
  const auto refused = ILayoutGroup(page).isLayer_();
  EXPECT_EQ(refused.engineError.code, QE_INVALID_OPERATION);
  EXPECT_TRUE(starts_with(refused.engineError.message, "INVALID_OPERATION: isLayer_: "));
}

}  // namespace

namespace {

using document::IPageSelectionPriv;
using document::PageSelection;
using ink::SelectionModifier;

TEST_F(LayoutItemTest, PageSelectionsSelectItemsAndRefuseBadShapes) {
  const LayoutItemObject object = item({{"url", "a"}, {"x", "1"}, {"y", "2"}, {"width", "3"}, {"height", "4"}});
  const PageSelection selection(page);
  ASSERT_FALSE(selection.isNull());
  EXPECT_TRUE(selection.isEmpty());
  EXPECT_TRUE(selection.getPage() == page);
  EXPECT_FALSE(selection.getInkSelection().isNull());

  ASSERT_TRUE(IPageSelectionPriv(selection).selectLayoutItem_(object, SelectionModifier::SET).valid);
  EXPECT_FALSE(selection.isEmpty());
  const ink::Extent box = selection.getExtent();
  EXPECT_EQ(std::vector<float>({box.xMin, box.yMin, box.xMax, box.yMax}), (std::vector<float>{1, 2, 4, 6}));
  ASSERT_TRUE(selection.selectNone_().valid);
  EXPECT_TRUE(selection.isEmpty());

  const ink::Point corners[3] = {{0, 0}, {10, 0}, {0, 10}};
  const ink::Ink otherInk;
  const ink::InkSelection inkSelection(otherInk);
  struct Case {
    const char* method;
    engine::EngineError error;
    int32_t code;
  };
  const Case cases[] = {
      {"selectPolygon_", selection.selectPolygon_(corners, 0, SelectionModifier::SET).engineError, QE_INVALID_ARGUMENT},
      {"selectPolygon_", selection.selectPolygon_(nullptr, 3, SelectionModifier::SET).engineError,
       QE_INVALID_USER_BUFFER},
      {"combine_", selection.combine_(engine::acquire<engine::EngineObject>(inkSelection.reference()), SelectionModifier::UNION).engineError, QE_INVALID_OBJECT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    EXPECT_EQ(c.error.code, c.code);
    EXPECT_TRUE(starts_with(c.error.message, engine::EngineError(c.code).message + ": " + c.method + ": "))
        << c.error.message;
  }
  EXPECT_TRUE(selection.selectPolygon_(corners, 3, SelectionModifier::SET).valid);

  // Another page selection combines.
  const PageSelection all(page);
  ASSERT_TRUE(all.selectAll_().valid);
  EXPECT_TRUE(selection.combine_(engine::acquire<engine::EngineObject>(all.reference()), SelectionModifier::SET).valid);
  EXPECT_FALSE(selection.isEmpty());

  // An ink's raw strokes can be read as a page selection.
  const ink::Ink strokes;
  const auto raw = strokes.getRawStrokes_<PageSelection>();
  ASSERT_TRUE(raw.valid) << raw.engineError.message;
  EXPECT_FALSE(raw.value.isNull());
}

}  // namespace

namespace {

using document::ILayoutItemString;
using document::LayoutItemString;

TEST_F(LayoutIteratorTest, AStringOfOneGlyphOfThePageInk) {
  ink::Ink pageInk;
  auto keepInk = [](DocumentAsyncCommand, bool, document::DocumentAsyncCommandResult result, void* user) {
    *static_cast<ink::Ink*>(user) = engine::acquire<ink::Ink>(reinterpret_cast<_qeReference*>(result));
  };
  ASSERT_TRUE(page.getInk_(keepInk, &pageInk).valid);
  const QeGlyphAlternate alternate{"b", 1, 1.0f};
  QeGlyphStoredParameters block{};
  block.alternateCount = 1;
  block.alternates = &alternate;
  block.parallelogram = {10, 0, 8, 0, 0, 10};
  const ink::Glyph glyph(engine::adopt_reference,
                         qeCreateObjectEx(engine::Context::raw_engine(), QE_Glyph, &block, sizeof block));
  ASSERT_FALSE(glyph.isNull());
  ASSERT_TRUE(pageInk.addStroke_(engine::acquire<ink::InkStroke>(glyph.reference())).valid);

  const auto layoutHandle = engine::acquire<document::Layout>(layoutRef.reference());
  const LayoutItemString text(glyph, layoutHandle, "red");
  EXPECT_EQ(text.getLabel(), "b");
  EXPECT_EQ(text.getGlyphCount(), 1);
  EXPECT_TRUE(text.isGlyphSelected_(0).value);
  EXPECT_FALSE(text.getGlyphAt_(1).valid);
  EXPECT_EQ(text.getStyleCount(), 1);
  EXPECT_EQ(text.getStyleClassesAt(0), "red");
  const auto range = text.getStyleRangeAt_(0);
  ASSERT_TRUE(range.valid) << range.engineError.message;
  EXPECT_EQ(range.value.fromGlyph, 0);
  EXPECT_EQ(range.value.toGlyph, text.getGlyphCount() - 1);
  EXPECT_EQ(text.getOverrideStyleAt_(0).value, "");
  EXPECT_EQ(ILayoutItemString(text).getLabel(), "b");
  const auto refused = ILayoutItemString(page).getGlyphCount_();
  EXPECT_EQ(refused.engineError.code, QE_INVALID_OPERATION);
  EXPECT_TRUE(starts_with(refused.engineError.message, "INVALID_OPERATION: getGlyphCount_: "));

  // Not in a layout: the constructor names its class.
  try {
    LayoutItemString(glyph, engine::acquire<document::Layout>(page.reference()), "red");
    ADD_FAILURE() << "made outside a layout";
  } catch (const engine::EngineError& e) {
    EXPECT_NE(std::string(e.what()).find(": LayoutItemString: "), std::string::npos) << e.what();
  }
}

}  // namespace
