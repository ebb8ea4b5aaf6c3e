// Page checks of the sanitizer over stored page files, damaged by the tests.
#include "doc_engine.h"
#include "package/document.h"
#include "package/sanitizer.h"
#include "page/page.h"
#include "qe/alloc_walk.h"
#include "qe/dom.h"

namespace doctest {
namespace {

#define PAGE_OPEN "<page xmlns=\"" QE_PAGE_NAMESPACE "\" version=\"5\">"

class SanitizerPageTest : public DocEngineTest {
 protected:
  _qeReference* open(const std::string& name) {
    const std::string path = (root / name).string(), temporary = (root / "t").string();
    const QeDocumentParameters parameters{0, path.c_str(), static_cast<int32_t>(path.size()), temporary.c_str(),
                                          static_cast<int32_t>(temporary.size()), 1, 0};
    return qeCreateObjectEx(engine, QE_Document, &parameters, sizeof parameters);
  }
  // A document of one saved page whose stored files are then replaced; answers it opened again with the
  // page not loaded, and the page's folder.
  _qeReference* documentWithFiles(const std::string& name, const char* tree, const char* ink, std::string& id) {
    const auto* docs = static_cast<const QeIDocumentPriv*>(qeGetInterface(engine, QE_IDocumentPriv));
    const auto* pages = static_cast<const QeIPage*>(qeGetInterface(engine, QE_IPage));
    _qeReference* d = open(name);
    if (!d) return nullptr;
    int32_t policy = 0;
    EXPECT_TRUE(qeSetProperty(engine, d, QE_DOCUMENT_PROPERTY_STORAGE_POLICY, &policy, sizeof policy));
    _qeReference* page = docs->addPage(engine, d);
    char text[16] = {};
    _qeString out{text, sizeof text};
    EXPECT_TRUE(pages->getId(engine, page, nullptr, &out));
    id = text;
    qeReleaseObject(engine, page);
    EXPECT_TRUE(docs->saveToTemp2(engine, d));
    qeReleaseObject(engine, d);
    const fs::path folder = root / "t" / (name + "-files") / "pages" / id;
    for (const char* file : {"page.xml", "page.bdom", "ink.jink", "ink.bink"}) fs::remove(folder / file);
    if (tree) spit(folder / "page.xml", tree);
    if (ink) spit(folder / "ink.jink", ink);
    return open(name);
  }
  void* storeOf(_qeReference* d) {
    auto* object = static_cast<doc::document::Document*>(qeServices(context)->references->resolveReference(context, d));
    const auto* methods = static_cast<const doc::document::DocumentMethods*>(
        static_cast<const QeObjectHeader*>(static_cast<void*>(object))->methods);
    return methods->getFileStore(context, object);
  }
};

constexpr const char* kInkJunk = "\x01\x02 this is no ink";

TEST_F(SanitizerPageTest, PageFilesAreCheckedInTurn) {
  struct Case {
    const char* name;
    const char* tree;  // page.xml, null: none
    const char* ink;   // ink.jink, null: none
    int32_t result;
    const char* lines;
  };
  const Case cases[] = {
      {"no files", nullptr, nullptr, 0, ""},
      {"valid page", PAGE_OPEN "<content/><layout><layers><layer><strokes/></layer></layers></layout></page>",
       nullptr, 0, ""},
      {"tree does not parse", "<page><content>", nullptr, 5,
       "corruption type 5: found page whose tree can not be loaded\n"},
      {"ink and tree unreadable", "<page", kInkJunk, 5,
       "corruption type 4: found page whose ink can not be loaded\n"
       "corruption type 5: found page whose tree can not be loaded\n"},
      {"ink unreadable", PAGE_OPEN "<content/><layout/></page>", kInkJunk, 4,
       "corruption type 4: found page whose ink can not be loaded\n"},
      {"not a page", "<other/>", nullptr, 6, "corruption type 6.1: found page without page node\n"},
      {"no content, no layout", PAGE_OPEN "</page>", nullptr, 6,
       "corruption type 6.2: found page without content node\n"
       "corruption type 6.3: found page without layout node\n"},
      {"two layouts", PAGE_OPEN "<content/><layout/><layout/></page>", nullptr, 6,
       "corruption type 6.3: found page without layout node\n"},
      {"a group among the layers",
       PAGE_OPEN "<content/><layout><layers><layer/><group/><layer><strokes><x/></strokes></layer></layers>"
                 "</layout></page>",
       nullptr, 7, "corruption type 7.2: found layers child whose name is not layer\n"},
      {"a guide with a child deep in a layer",
       PAGE_OPEN "<content/><layout><layers><layer><group><group><guide><x/></guide></group></group></layer>"
                 "</layers></layout></page>",
       nullptr, 7, "corruption type 7.1: found layout item with children\n"},
  };
  std::string log, expected;
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "d" + std::to_string(n++) + ".mirra";
    std::string id;
    _qeReference* d = documentWithFiles(name, c.tree, c.ink, id);
    ASSERT_NE(d, nullptr) << c.name;
    const fs::path folder = root / "t" / (name + "-files") / "pages" / id;
    EXPECT_EQ(doc::sanitizer::verifyPageFiles(context, storeOf(d), id.c_str(), log), c.result) << c.name;
    expected += c.lines;
    EXPECT_EQ(log, expected) << c.name;
    // Nothing is repaired or lost: the files stay as they were.
    if (c.tree) {
      EXPECT_EQ(slurp(folder / "page.xml"), c.tree) << c.name;
    }
    if (c.ink) {
      EXPECT_EQ(slurp(folder / "ink.jink"), c.ink) << c.name;
    }
    qeReleaseObject(engine, d);
    clearError();
  }
  EXPECT_EQ(doc::sanitizer::verifyPageFiles(context, nullptr, "a", log), -1);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  clearError();
}

TEST_F(SanitizerPageTest, APageIsCheckedThroughItsDocument) {
  const auto* docs = static_cast<const QeIDocumentPriv*>(qeGetInterface(engine, QE_IDocumentPriv));
  std::string id, log;
  _qeReference* d = documentWithFiles(
      "p.mirra", PAGE_OPEN "<content/><layout><layers><group/></layers></layout></page>", nullptr, id);
  ASSERT_NE(d, nullptr);
  _qeReference* page = docs->getPageAt(engine, d, 0);
  ASSERT_NE(page, nullptr);
  void* object = qeServices(context)->references->resolveReference(context, page);
  EXPECT_EQ(doc::sanitizer::verifyPage(context, object, log), 7);
  EXPECT_EQ(log, "corruption type 7.2: found layers child whose name is not layer\n");
  // Anything else is refused.
  void* store = storeOf(d);
  EXPECT_EQ(doc::sanitizer::verifyPage(context, store, log), -1);
  EXPECT_EQ(error(), QE_INVALID_OBJECT);
  clearError();
  qeReleaseObject(engine, page);
  qeReleaseObject(engine, d);
}

TEST_F(SanitizerPageTest, InkRecovery) {
  const auto* docs = static_cast<const QeIDocumentPriv*>(qeGetInterface(engine, QE_IDocumentPriv));
  std::string id;
  // A page whose ink did not load: junk gives no ink back, and the file stays.
  _qeReference* d = documentWithFiles("r.mirra", PAGE_OPEN "<content/><layout/></page>", kInkJunk, id);
  ASSERT_NE(d, nullptr);
  const fs::path ink = root / "t" / "r.mirra-files" / "pages" / id / "ink.jink";
  _qeReference* page = docs->getPageAt(engine, d, 0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(doc::sanitizer::recoverPageInk(context, qeServices(context)->references->resolveReference(context, page)),
            4);
  EXPECT_EQ(slurp(ink), kInkJunk);
  clearError();
  qeReleaseObject(engine, page);
  qeReleaseObject(engine, d);

  // A page whose ink is loaded keeps it, with its unsaved strokes' place in the page and the store.
  d = documentWithFiles("l.mirra", PAGE_OPEN "<content/><layout/></page>", nullptr, id);
  ASSERT_NE(d, nullptr);
  page = docs->getPageAt(engine, d, 0);
  ASSERT_NE(page, nullptr);
  void* object = qeServices(context)->references->resolveReference(context, page);
  const doc::page::Record* record = static_cast<doc::page::Page*>(object)->record;
  const auto* methods = static_cast<const doc::page::PageMethods*>(static_cast<const QeObjectHeader*>(object)->methods);
  void* inkBefore = methods->getInk(context, object);
  ASSERT_NE(inkBefore, nullptr);
  ASSERT_EQ(record->ink, inkBefore);
  EXPECT_EQ(doc::sanitizer::recoverPageInk(context, object), 0);
  EXPECT_EQ(record->ink, inkBefore);
  EXPECT_FALSE(fs::exists(root / "t" / "l.mirra-files" / "pages" / id / "ink.jink"));

  EXPECT_EQ(doc::sanitizer::recoverPageInk(context, storeOf(d)), -1);
  EXPECT_EQ(error(), QE_INVALID_OBJECT);
  clearError();
  qeReleaseObject(engine, page);
  qeReleaseObject(engine, d);
}

// A failed allocation never passes for damage: the check answers its finding or -1 with an error and no line.
TEST_F(SanitizerPageTest, EveryFailedAllocationFailsThePageCheck) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  std::string id;
  _qeReference* d = nullptr;
  std::string log;
  int32_t result = 0;
  const char* tree = PAGE_OPEN "<content/><layout><layers><group/></layers></layout></page>";
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] {
        if (d) qeReleaseObject(engine, d);
        fs::remove_all(root / "t");
        d = documentWithFiles("a.mirra", tree, nullptr, id);
        ASSERT_NE(d, nullptr);
        log.clear();
        clearError();
      },
      [&] {
        result = doc::sanitizer::verifyPageFiles(context, storeOf(d), id.c_str(), log);
        return result != -1;
      },
      [&](bool ok, uint64_t failAt) {
        if (ok) {
          EXPECT_EQ(result, 7) << failAt;
          EXPECT_EQ(log, "corruption type 7.2: found layers child whose name is not layer\n") << failAt;
        } else {
          EXPECT_NE(failAt, 0u);
          EXPECT_NE(error(), 0) << failAt;
          EXPECT_EQ(log, "") << failAt;
        }
        EXPECT_EQ(slurp(root / "t" / "a.mirra-files" / "pages" / id / "page.xml"), tree) << failAt;
      });
  EXPECT_GT(walk.allocations, 0u);
  if (d) qeReleaseObject(engine, d);
  clearError();
}

// The object made, used and read back through its interface with every allocation failing once: a
// failure is reported, leaves no line and leaks nothing.
TEST_F(SanitizerPageTest, EveryFailedAllocationThroughTheInterface) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  const auto* api = static_cast<const QeIDocumentSanitizer*>(qeGetInterface(engine, QE_IDocumentSanitizer));
  const auto* docs = static_cast<const QeIDocumentPriv*>(qeGetInterface(engine, QE_IDocumentPriv));
  ASSERT_NE(api, nullptr);
  std::string id;
  _qeReference* d = documentWithFiles("a.mirra", PAGE_OPEN "<content/></page>", nullptr, id);
  ASSERT_NE(d, nullptr);
  _qeReference* page = docs->getPageAt(engine, d, 0);
  ASSERT_NE(page, nullptr);
  const std::string line = "corruption type 6.3: found page without layout node\n";
  std::string text;
  int32_t result = 0;
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] {
        text.clear();
        clearError();
      },
      [&] {
        _qeReference* s = qeCreateObject(engine, QE_DocumentSanitizer);
        if (!s) return false;
        // Each entry starts by clearing the error: keep the first failure's.
        result = api->verifyPage(engine, s, page);
        int32_t code = qeGetError(engine);
        std::string buffer(256, '\0');
        _qeString out{buffer.data(), static_cast<int32_t>(buffer.size())};
        const bool read = result != -1 && api->getMessages(engine, s, nullptr, &out) != 0;
        if (result != -1) code = qeGetError(engine);
        qeReleaseObject(engine, s);
        if (read) text = buffer.c_str();
        if (code) qeServices(context)->memory->reportError(context, code, nullptr);
        return result != -1 && read;
      },
      [&](bool ok, uint64_t failAt) {
        if (ok) {
          EXPECT_EQ(result, 6) << failAt;
          EXPECT_EQ(text, line) << failAt;
        } else {
          EXPECT_NE(failAt, 0u);
          EXPECT_NE(error(), 0) << failAt;
          EXPECT_TRUE(text.empty() || text == line) << failAt;
        }
      });
  EXPECT_GT(walk.allocations, 0u);
  qeReleaseObject(engine, page);
  qeReleaseObject(engine, d);
  clearError();
}

// The engine object as a client reaches it: its log keeps every line of every check, in order.
TEST_F(SanitizerPageTest, TheSanitizerObjectThroughItsInterface) {
  const auto* api = static_cast<const QeIDocumentSanitizer*>(qeGetInterface(engine, QE_IDocumentSanitizer));
  const auto* docs = static_cast<const QeIDocumentPriv*>(qeGetInterface(engine, QE_IDocumentPriv));
  ASSERT_NE(api, nullptr);
  _qeReference* s = qeCreateObject(engine, QE_DocumentSanitizer);
  ASSERT_NE(s, nullptr);
  auto messages = [&] {
    std::string text(512, '\0');
    _qeString out{text.data(), static_cast<int32_t>(text.size())};
    EXPECT_TRUE(api->getMessages(engine, s, nullptr, &out));
    return std::string(text.c_str());
  };
  EXPECT_EQ(messages(), "");

  // A package that is no zip, then a missing one; an empty working folder is the same as none.
  const std::string junk = (root / "junk.mirra").string(), missing = (root / "none.mirra").string();
  spit(junk, "PK\x03\x04 not really a zip");
  const _qeString junkPath{junk.c_str(), static_cast<int32_t>(junk.size())};
  const _qeString missingPath{missing.c_str(), static_cast<int32_t>(missing.size())};
  const _qeString emptyFolder{"", 0};
  EXPECT_EQ(api->verifyFile(engine, s, nullptr, &junkPath, nullptr), 1);
  EXPECT_EQ(api->verifyFile(engine, s, nullptr, &missingPath, &emptyFolder), 2);

  // A page whose ink and tree are unreadable, checked through the document that holds it.
  std::string id;
  _qeReference* d = documentWithFiles("p.mirra", "<page", kInkJunk, id);
  ASSERT_NE(d, nullptr);
  _qeReference* page = docs->getPageAt(engine, d, 0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(api->verifyPage(engine, s, page), 5);
  EXPECT_EQ(api->verifyDocument(engine, s, d), 0);
  const std::string all = "corruption type 1.1: found corrupted file archive\n"
                          "corruption type 2: found file index that can not be loaded\n"
                          "corruption type 4: found page whose ink can not be loaded\n"
                          "corruption type 5: found page whose tree can not be loaded\n";
  EXPECT_EQ(messages(), all);
  EXPECT_EQ(messages(), all);  // reading does not consume
  // The ink recovery finds nothing readable in the junk and leaves the log alone.
  EXPECT_EQ(api->recoverPageInk(engine, s, page), 4);
  EXPECT_EQ(messages(), all);

  // Argument checks.
  _qeString out{nullptr, 0};
  EXPECT_EQ(api->verifyFile(engine, s, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(error(), QE_INVALID_USER_BUFFER);
  EXPECT_EQ(api->verifyPage(engine, s, d), -1);
  EXPECT_EQ(error(), QE_INVALID_OBJECT);
  EXPECT_EQ(api->recoverPageInk(engine, s, d), -1);
  EXPECT_EQ(error(), QE_INVALID_OBJECT);
  EXPECT_EQ(api->verifyDocument(engine, s, page), -1);
  EXPECT_EQ(error(), QE_INVALID_OBJECT);
  EXPECT_FALSE(api->getMessages(engine, s, nullptr, nullptr));
  EXPECT_EQ(error(), QE_INVALID_USER_BUFFER);
  EXPECT_STREQ(qeGetErrorMessage(engine), "messages must not be NULL");
  // Another object as the target.
  EXPECT_EQ(api->verifyPage(engine, d, page), -1);
  EXPECT_EQ(error(), QE_INVALID_OPERATION);
  EXPECT_FALSE(api->getMessages(engine, page, nullptr, &out));
  EXPECT_EQ(error(), QE_INVALID_OPERATION);
  EXPECT_STREQ(qeGetErrorMessage(engine), "target is not a qeDocumentSanitizer");
  // The content checks take DOM nodes: a page is refused.
  int32_t code = 7;
  EXPECT_EQ(api->verifyContent(engine, s, page, &code), nullptr);
  EXPECT_EQ(code, -1);
  EXPECT_EQ(error(), QE_INVALID_OBJECT);
  EXPECT_EQ(api->sanitizeContentField(engine, s, page), -1);
  EXPECT_FALSE(api->resetContentField(engine, s, page));
  code = 7;
  EXPECT_EQ(api->verifyContent(engine, d, page, &code), nullptr);  // not a sanitizer: code still -1
  EXPECT_EQ(code, -1);
  EXPECT_EQ(messages(), all);
  clearError();

  qeReleaseObject(engine, page);
  qeReleaseObject(engine, d);
  qeReleaseObject(engine, s);
}

}  // namespace
}  // namespace doctest
