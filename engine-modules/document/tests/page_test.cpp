// Pages of a document through IDocumentPriv and IPage: hand-outs and the page cache, the page tree and its
// schema, page storage, custom attributes, listeners and the kit's listener tables.
#include <cstring>
#include <algorithm>
#include <deque>
#include <functional>
#include <string>

#include <chrono>
#include <thread>

#include "doc_engine.h"
#include "package/document.h"
#include "page/page.h"
#include "qe/ink.h"
#include "qe/dom.h"
#include "qe/history.h"

namespace doctest {
namespace {

_qeString text(const char* bytes) { return {bytes, static_cast<int32_t>(std::strlen(bytes))}; }

class PageTest : public DocEngineTest {
 protected:
  void SetUp() override {
    DocEngineTest::SetUp();
    docs = static_cast<const QeIDocumentPriv*>(qeGetInterface(engine, QE_IDocumentPriv));
    pages = static_cast<const QeIPage*>(qeGetInterface(engine, QE_IPage));
    attributes = static_cast<const QeICustomAttributeSet*>(qeGetInterface(engine, QE_ICustomAttributeSet));
    ASSERT_NE(docs, nullptr);
    ASSERT_NE(pages, nullptr);
    ASSERT_NE(attributes, nullptr);
  }
  void TearDown() override {
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) qeReleaseObject(engine, *it);
    DocEngineTest::TearDown();
  }
  _qeReference* keep(_qeReference* reference) {
    if (reference) owned.push_back(reference);
    return reference;
  }
  void release(_qeReference*& reference) {
    std::erase(owned, reference);
    qeReleaseObject(engine, reference);
    reference = nullptr;
  }
  _qeReference* open(const std::string& path) {
    const std::string temporary = (root / "t").string();
    const QeDocumentParameters parameters{0, path.c_str(), static_cast<int32_t>(path.size()), temporary.c_str(),
                                          static_cast<int32_t>(temporary.size()), 1, 0};
    return keep(qeCreateObjectEx(engine, QE_Document, &parameters, sizeof parameters));
  }
  std::string message() const { return qeGetErrorMessage(engine) ? qeGetErrorMessage(engine) : ""; }
  std::string idOf(_qeReference* page) {
    _qeString out{nullptr, 0};
    if (!pages->getId(engine, page, nullptr, &out)) return {};
    std::string id(static_cast<size_t>(out.byteCount), '\0');
    out.bytes = id.data();
    return pages->getId(engine, page, nullptr, &out) ? id : std::string();
  }
  void setPolicy(_qeReference* d, int32_t policy) {
    ASSERT_TRUE(qeSetProperty(engine, d, QE_DOCUMENT_PROPERTY_STORAGE_POLICY, &policy, sizeof policy));
  }

  const QeIDocumentPriv* docs = nullptr;
  const QeIPage* pages = nullptr;
  const QeICustomAttributeSet* attributes = nullptr;
  std::vector<_qeReference*> owned;
};

TEST_F(PageTest, AddedPagesHaveLetterIdsAndStayCached) {
  _qeReference* d = open((root / "a.mirra").string());
  ASSERT_NE(d, nullptr) << message();
  _qeReference* page = keep(docs->addPage(engine, d));
  ASSERT_NE(page, nullptr) << std::hex << qeGetError(engine) << " " << message();
  const std::string id = idOf(page);
  ASSERT_EQ(id.size(), 8u);
  for (char ch : id) EXPECT_TRUE(ch >= 'a' && ch <= 'z') << id;
  EXPECT_EQ(docs->getPageCount(engine, d), 1);
  EXPECT_EQ(docs->indexOfPage(engine, d, page), 0);

  // The same page comes back by index and by id; each hand-out is a new document page.
  _qeReference* again = keep(docs->getPageAt(engine, d, 0));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(idOf(again), id);
  _qeString idText = text(id.c_str());
  _qeReference* byId = keep(docs->getPage(engine, d, nullptr, &idText));
  ASSERT_NE(byId, nullptr);
  EXPECT_EQ(qeGetType(engine, byId), QE_DocumentPage);

  _qeString unknown = text("zzzzzzzz");
  EXPECT_EQ(docs->getPage(engine, d, nullptr, &unknown), nullptr);
  EXPECT_EQ(qeGetError(engine), 0x01000000);
  EXPECT_EQ(docs->getPageAt(engine, d, 1), nullptr);
  EXPECT_EQ(qeGetError(engine), 0x01020002);

  // A page of another document is not one of this document's.
  _qeReference* other = open((root / "b.mirra").string());
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(docs->indexOfPage(engine, other, page), -1);
  EXPECT_EQ(qeGetError(engine), 0x01000000);
  // Neither is a document.
  EXPECT_EQ(docs->indexOfPage(engine, d, other), -1);
  EXPECT_EQ(qeGetError(engine), 0x01020003);
}

TEST_F(PageTest, NewPageTreeFollowsTheSchema) {
  _qeReference* d = open((root / "a.mirra").string());
  ASSERT_NE(d, nullptr) << message();
  _qeReference* page = keep(docs->addPage(engine, d));
  ASSERT_NE(page, nullptr) << message();
  _qeReference* content = keep(pages->getContent2(engine, page));
  _qeReference* layout = keep(pages->getLayout2(engine, page));
  ASSERT_NE(content, nullptr) << std::hex << qeGetError(engine) << " " << message();
  ASSERT_NE(layout, nullptr) << message();
  EXPECT_TRUE(qeGetInterface(engine, QE_IUserObjectHost));

  // The tree as stored: "page" in the page namespace, version 5, "content" then "layout".
  void* object = qeServices(context)->references->resolveReference(context, content);
  QeDomNode* node = qeServices(context)->dom->nodeOfObject(context, object);
  ASSERT_NE(node, nullptr);
  void* tree = qeServices(context)->dom->ownerTree(context, node);
  char* xml = qeServices(context)->dom->writeXml(context, tree, nullptr, nullptr);
  ASSERT_NE(xml, nullptr);
  EXPECT_NE(std::string(xml).find("<page xmlns=\"" QE_PAGE_NAMESPACE "\" version=\"5\"><content/><layout/></page>"),
            std::string::npos)
      << xml;
  qeServices(context)->memory->freeMemory(context, xml);
  // Nodes report the module's element types.
  EXPECT_TRUE(qeServices(context)->objects->isInstanceOf(context, object, QE_ContentElement));
  EXPECT_TRUE(qeServices(context)->objects->isInstanceOf(
      context, qeServices(context)->references->resolveReference(context, layout), QE_LayoutBase));
  // "content" answers the user-object host and custom attributes.
  EXPECT_NE(qeServices(context)->objects->queryInterface(context, object, QE_IUserObjectHost), nullptr);
  EXPECT_NE(qeServices(context)->objects->queryInterface(context, object, QE_ICustomAttributeSet), nullptr);
}

// Code that holds only a node of a page (a field) finds the page, and so its ink, through the tree's owner.
TEST_F(PageTest, APageTreeLeadsBackToItsPage) {
  _qeReference* d = open((root / "a.mirra").string());
  ASSERT_NE(d, nullptr) << message();
  _qeReference* first = keep(docs->addPage(engine, d));
  _qeReference* second = keep(docs->addPage(engine, d));
  ASSERT_NE(second, nullptr) << message();
  const QeDomServices* dom = qeServices(context)->dom;
  for (_qeReference* page : {first, second}) {
    _qeReference* content = keep(pages->getContent2(engine, page));
    ASSERT_NE(content, nullptr) << message();
    void* nodeObject = qeServices(context)->references->resolveReference(context, content);
    void* tree = dom->ownerTree(context, dom->nodeOfObject(context, nodeObject));
    ASSERT_NE(tree, nullptr);
    void* owner = dom->getOwner(context, tree);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(dom->getOwner(context, nodeObject), owner) << "a node handle answers its tree's owner";
    // The owner is the page itself: its ink is the one the page hands out.
    EXPECT_NE(doc::page::methodsOf(owner)->getInk(context, owner), nullptr) << message();
    EXPECT_EQ(doc::page::recordOf(owner)->tree, tree);
  }
  // A tree that outlives its page (a node of it is still held) stops naming the page.
  {
    _qeReference* content = pages->getContent2(engine, first);
    ASSERT_NE(content, nullptr);
    void* nodeObject = qeServices(context)->references->resolveReference(context, content);
    release(first);
    release(second);
    release(d);
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) qeReleaseObject(engine, *it);
    owned.clear();
    EXPECT_EQ(dom->getOwner(context, nodeObject), nullptr);
    qeReleaseObject(engine, content);
  }
  // A tree nobody took has no owner, without an error.
  _qeReference* loose = keep(qeCreateObject(engine, QE_DomTree));
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(dom->getOwner(context, qeServices(context)->references->resolveReference(context, loose)), nullptr);
  EXPECT_EQ(qeGetError(engine), 0);
}

TEST_F(PageTest, CustomAttributes) {
  _qeReference* d = open((root / "a.mirra").string());
  _qeReference* page = keep(docs->addPage(engine, d));
  _qeReference* content = keep(pages->getContent2(engine, page));
  ASSERT_NE(content, nullptr) << std::hex << qeGetError(engine) << " " << message();
  void* object = qeServices(context)->references->resolveReference(context, content);
  QeDomNode* node = qeServices(context)->dom->nodeOfObject(context, object);

  // x-a, id, x-b: two custom attributes, the element's own one is not counted.
  _qeString a = text("a"), b = text("b"), one = text("1"), two = text("2");
  ASSERT_TRUE(attributes->setCustomAttribute(engine, content, nullptr, &a, &one)) << message();
  ASSERT_TRUE(qeServices(context)->dom->setTextAttribute(context, node, "id", "c"));
  ASSERT_TRUE(attributes->setCustomAttribute(engine, content, nullptr, &b, &two));
  EXPECT_NE(qeServices(context)->dom->getAttributeNode(context, node, "x-a"), nullptr);
  EXPECT_EQ(attributes->getCustomAttributeCount(engine, content), 2);
  char nameBytes[16] = {}, valueBytes[16] = {};
  _qeString name{nameBytes, sizeof nameBytes}, value{valueBytes, sizeof valueBytes};
  ASSERT_TRUE(attributes->getCustomAttributeAt(engine, content, 1, nullptr, &name, &value)) << message();
  EXPECT_EQ(std::string(name.bytes, static_cast<size_t>(name.byteCount)), "b");
  EXPECT_EQ(std::string(value.bytes, static_cast<size_t>(value.byteCount)), "2");
  EXPECT_FALSE(attributes->getCustomAttributeAt(engine, content, 2, nullptr, &name, &value));
  EXPECT_EQ(qeGetError(engine), 0x01020002);
  EXPECT_FALSE(attributes->getCustomAttributeAt(engine, content, -1, nullptr, nullptr, nullptr));
  EXPECT_EQ(qeGetError(engine), 0x01020002);

  // Absent: null bytes, 0, success.
  _qeString missing = text("none");
  _qeString out{valueBytes, sizeof valueBytes};
  EXPECT_TRUE(attributes->getCustomAttribute(engine, content, nullptr, &missing, &out));
  EXPECT_EQ(out.bytes, nullptr);
  EXPECT_EQ(out.byteCount, 0);
  float f = 0;
  EXPECT_TRUE(attributes->getCustomAttributeAsFloat(engine, content, nullptr, &missing, &f, 2.5f));
  EXPECT_EQ(f, 2.5f);
  int64_t n = 0;
  _qeString big = text("big");
  ASSERT_TRUE(attributes->setCustomAttributeAsInt64(engine, content, nullptr, &big, int64_t{1} << 40));
  EXPECT_TRUE(attributes->getCustomAttributeAsInt64(engine, content, nullptr, &big, &n, 0));
  EXPECT_EQ(n, int64_t{1} << 40);

  // "" is "x-"; names that are no XML names would make the page unreadable.
  _qeString empty = text("");
  EXPECT_TRUE(attributes->setCustomAttribute(engine, content, nullptr, &empty, &one)) << message();
  EXPECT_NE(qeServices(context)->dom->getAttributeNode(context, node, "x-"), nullptr);
  for (const char* bad : {"a b", "a<b", "p:q"}) {
    _qeString badName = text(bad);
    EXPECT_FALSE(attributes->setCustomAttribute(engine, content, nullptr, &badName, &one)) << bad;
    EXPECT_EQ(qeGetError(engine), 0x01000000) << bad;
  }
  EXPECT_FALSE(attributes->setCustomAttribute(engine, content, nullptr, nullptr, &one));
  EXPECT_EQ(qeGetError(engine), 0x01030000);
  // Targets without custom attributes.
  EXPECT_FALSE(attributes->setCustomAttribute(engine, d, nullptr, &a, &one));
  EXPECT_EQ(qeGetError(engine), 0x02000000);
  EXPECT_EQ(attributes->getCustomAttributeCount(engine, page), -1);
  EXPECT_EQ(qeGetError(engine), 0x02000000);
}

class PageStorageTest : public PageTest, public ::testing::WithParamInterface<int32_t> {};

// Under policy 1 the page is index.bdom, page.bdom and ink.bink, under policy 0 index.xml, page.xml and
// ink.jink; the same page comes back either way.
TEST_P(PageStorageTest, StorageAndModification) {
  const int32_t policy = GetParam();
  const std::string path = (root / "a.mirra").string();
  _qeReference* d = open(path);
  setPolicy(d, policy);
  _qeReference* page = keep(docs->addPage(engine, d));
  ASSERT_NE(page, nullptr) << message();
  const std::string id = idOf(page);
  // A new page counts as unmodified until something changes.
  EXPECT_EQ(pages->isModified(engine, page), 0);
  _qeReference* metadata = keep(pages->getMetadata2(engine, page));
  ASSERT_NE(metadata, nullptr) << message();
  EXPECT_EQ(pages->isModified(engine, page), 0);
  EXPECT_TRUE(pages->saveMetadataToTemp(engine, page));
  const std::string working = (root / "t" / "a.mirra-files").string();
  EXPECT_FALSE(fs::exists(working + "/pages/" + id + "/meta.json"));

  _qeString sheet = text("stroke { color: #ff0000; }");
  ASSERT_TRUE(pages->setStyleSheetFromString2(engine, page, nullptr, &sheet, 0)) << message();
  EXPECT_EQ(pages->isModified(engine, page), 1);
  EXPECT_EQ(docs->isModified(engine, d), 1);
  EXPECT_TRUE(pages->saveToTemp(engine, page, nullptr, nullptr)) << message();
  EXPECT_EQ(pages->isModified(engine, page), 0);
  // A metadata change makes the page modified until it is written.
  setNumber(qeServices(context)->references->resolveReference(context, metadata), "rating", 7);
  EXPECT_EQ(pages->isModified(engine, page), 1);

  // Priorities above HIGH are refused before anything happens.
  _qeString out{nullptr, 0};
  EXPECT_FALSE(pages->getStyleSheet2(engine, page, 2, nullptr, &out));
  EXPECT_EQ(qeGetError(engine), 0x01000000);
  ASSERT_TRUE(pages->getStyleSheet2(engine, page, 0, nullptr, &out)) << message();
  EXPECT_EQ(out.byteCount, sheet.byteCount);

  ASSERT_TRUE(docs->save2(engine, d)) << std::hex << qeGetError(engine) << " " << message();
  EXPECT_TRUE(unzipTest(path));
  release(page);
  release(d);

  // Reopened: the page's binary files, the same sheet.
  const std::string listing = "unzip -Z1 '" + path + "' > '" + (root / "list").string() + "'";
  ASSERT_EQ(std::system(listing.c_str()), 0);
  const std::string names = slurp(root / "list");
  const std::vector<std::string> files = policy ? std::vector<std::string>{"page.bdom", "ink.bink", "style.css"}
                                                : std::vector<std::string>{"page.xml", "ink.jink", "style.css"};
  for (const std::string& file : files)
    EXPECT_NE(names.find("pages/" + id + "/" + file), std::string::npos) << file << "\n" << names;
  EXPECT_NE(names.find(policy ? "index.bdom" : "index.xml"), std::string::npos) << names;
  d = open(path);
  ASSERT_NE(d, nullptr) << message();
  page = keep(docs->getPageAt(engine, d, 0));
  ASSERT_NE(page, nullptr) << message();
  EXPECT_NE(keep(pages->getInk2(engine, page)), nullptr) << message();
  out = {nullptr, 0};
  ASSERT_TRUE(pages->getStyleSheet2(engine, page, 0, nullptr, &out)) << message();
  EXPECT_EQ(out.byteCount, sheet.byteCount);
  EXPECT_EQ(pages->isModified(engine, page), 0);
  _qeReference* reread = pages->getMetadata2(engine, page);
  ASSERT_NE(reread, nullptr) << message();
  EXPECT_EQ(numberOf(qeServices(context)->references->resolveReference(context, reread), "rating"), 7);
  qeReleaseObject(engine, reread);
}

INSTANTIATE_TEST_SUITE_P(Policies, PageStorageTest, ::testing::Values(0, 1));

TEST_F(PageTest, SavingWithACallback) {
  _qeReference* d = open((root / "a.mirra").string());
  setPolicy(d, 1);
  _qeReference* page = keep(docs->addPage(engine, d));
  static int calls;
  calls = 0;
  auto callback = [](_qeReference*, int32_t command, bool success, QeDocumentAsyncCommandResult, void*) {
    EXPECT_EQ(command, QE_DOCUMENT_SAVE);
    EXPECT_TRUE(success);
    ++calls;
  };
  EXPECT_EQ(pages->save(engine, page, callback, nullptr), 1) << message();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(pages->sync(engine, page));
  EXPECT_FALSE(pages->sync(engine, d));
  EXPECT_EQ(qeGetError(engine), 0x02000000);
}

TEST_F(PageTest, DetachedPagesKeepWorkingInMemoryOnly) {
  _qeReference* d = open((root / "a.mirra").string());
  _qeReference* page = keep(docs->addPage(engine, d));
  ASSERT_TRUE(docs->detachPage(engine, d, page)) << message();
  EXPECT_FALSE(pages->saveToTemp(engine, page, nullptr, nullptr));
  EXPECT_EQ(message(), "a detached page cannot be saved");
  EXPECT_FALSE(pages->discardChanges2(engine, page, true));
  EXPECT_EQ(message(), "cannot discard changes on a detached page");
  EXPECT_NE(keep(pages->getInk2(engine, page)), nullptr) << message();
  EXPECT_FALSE(docs->detachPage(engine, d, d));
  EXPECT_EQ(message(), "page is not a qePage");
}

TEST_F(PageTest, ObjectsOfAPage) {
  _qeReference* d = open((root / "a.mirra").string());
  _qeReference* page = keep(docs->addPage(engine, d));
  _qeString url = text("objects/none.png");
  EXPECT_EQ(pages->containsObject(engine, page, nullptr, &url), 0);
  EXPECT_FALSE(pages->extractObjectTo(engine, page, nullptr, &url, nullptr));
  EXPECT_EQ(message(), "filename is invalid");
  const std::string out = (root / "out.png").string();
  _qeString target = text(out.c_str());
  EXPECT_FALSE(pages->extractObjectTo(engine, page, nullptr, &url, &target));
  EXPECT_EQ(message(), "The url does not reference any object in the target page");
  EXPECT_FALSE(pages->extractObjectTo(engine, d, nullptr, &url, &target));
  EXPECT_EQ(message(), "target is not a qePage");
}

// Page trees of versions the binding does not know fail the load; a half-bound tree is not kept.
TEST_F(PageTest, BindingChecksTheVersion) {
  for (const char* root_ : {"<page xmlns=\"" QE_PAGE_NAMESPACE "\"><content/><layout/></page>",
                            "<page xmlns=\"" QE_PAGE_NAMESPACE "\" version=\"6\"><content/><layout/></page>"}) {
    const std::string path = (root / "v.mirra").string();
    fs::remove_all(root / "t");
    fs::remove(path);
    {
      _qeReference* d = open(path);
      setPolicy(d, 0);
      _qeReference* page = keep(docs->addPage(engine, d));
      const std::string id = idOf(page);
      release(page);
      ASSERT_TRUE(docs->saveToTemp2(engine, d)) << message();
      // Replace the page tree with the one under test.
      spit(root / "t" / "v.mirra-files" / "pages" / id / "page.xml", root_);
      _qeString none = text("x");
      (void)none;
      release(d);
    }
    _qeReference* d = open(path);
    ASSERT_NE(d, nullptr) << message();
    _qeReference* page = keep(docs->getPageAt(engine, d, 0));
    ASSERT_NE(page, nullptr) << message();
    EXPECT_EQ(pages->getInk2(engine, page), nullptr);
    EXPECT_EQ(qeGetError(engine), 0x01020000) << root_;
    release(page);
    release(d);
  }
}

int threadsNamed(const std::string& name) {
  int found = 0;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::string comm = slurp(task.path() / "comm");
    while (!comm.empty() && comm.back() == '\n') comm.pop_back();
    if (comm == name) ++found;
  }
  return found;
}

// A joined thread can stay listed in /proc for a moment (seen under qemu-arm), and a new one names
// itself: wait up to ten seconds for the count.
bool threadCountBecomes(const std::string& name, int count) {
  for (int k = 0; k < 1000; ++k) {
    if (threadsNamed(name) == count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return threadsNamed(name) == count;
}

TEST_F(PageTest, TheWorkerUnloadsReleasedPagesAndIsJoined) {
  _qeReference* d = open((root / "a.mirra").string());
  auto* document = static_cast<doc::document::Document*>(qeServices(context)->references->resolveReference(context, d));
  const auto* methods =
      static_cast<const doc::document::DocumentMethods*>(static_cast<const QeObjectHeader*>(
          static_cast<void*>(document))->methods);
  ASSERT_TRUE(methods->setCleanupDelays(context, document, 5, 60000, 5, 5));
  const int before = threadsNamed("qeDocCleanup");
  _qeReference* page = keep(docs->addPage(engine, d));
  ASSERT_NE(page, nullptr) << message();
  const std::string id = idOf(page);
  EXPECT_TRUE(threadCountBecomes("qeDocCleanup", before + 1));
  // Held by the client: it stays.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(methods->isPageLoaded(context, document, id.c_str()));
  // A page with unsaved edits stays too.
  _qeString sheet = text("a { color: red; }");
  ASSERT_TRUE(pages->setStyleSheetFromString2(engine, page, nullptr, &sheet, 0));
  release(page);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(methods->isPageLoaded(context, document, id.c_str()));
  ASSERT_TRUE(docs->saveToTemp2(engine, d)) << message();
  bool gone = false;
  for (int k = 0; k < 300 && !gone; ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    gone = !methods->isPageLoaded(context, document, id.c_str());
  }
  EXPECT_TRUE(gone);
  // The next hand-out wakes the sleeping worker; the document joins it when it goes.
  page = keep(docs->getPageAt(engine, d, 0));
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(methods->isPageLoaded(context, document, id.c_str()));
  release(page);
  release(d);
  EXPECT_TRUE(threadCountBecomes("qeDocCleanup", before));
}

// Discarding: document pages handed out before keep their (discarded) page objects; the next hand-out
// makes a new one, loaded again from the package.
TEST_F(PageTest, DiscardedDocumentsHandOutNewPageObjects) {
  const std::string path = (root / "a.mirra").string();
  _qeReference* d = open(path);
  setPolicy(d, 1);
  _qeReference* page = keep(docs->addPage(engine, d));
  ASSERT_TRUE(docs->save2(engine, d)) << message();
  _qeString sheet = text("a { color: blue; }");
  ASSERT_TRUE(pages->setStyleSheetFromString2(engine, page, nullptr, &sheet, 0));
  ASSERT_TRUE(pages->saveToTemp(engine, page, nullptr, nullptr)) << message();
  _qeReference* before = keep(docs->getPageAt(engine, d, 0));
  EXPECT_EQ(qeIsSame(engine, page, before), 0) << "each hand-out is a new document page";
  const QeHistoryServices* histories = qeServices(context)->history;
  void* object = qeServices(context)->references->resolveReference(context, d);
  const uint64_t version = histories->version(context, histories->historyOf(context, object));
  ASSERT_TRUE(docs->discardChanges2(engine, d, true)) << message();
  EXPECT_EQ(docs->isModified(engine, d), 0);
  _qeReference* after = keep(docs->getPageAt(engine, d, 0));
  ASSERT_NE(after, nullptr) << message();
  // The reloaded index's history goes on from the old one's version.
  EXPECT_GT(histories->version(context, histories->historyOf(context, object)), version);
  // The new page object reads the package: the sheet written only to the working folder is gone.
  _qeString out{nullptr, 0};
  ASSERT_TRUE(pages->getStyleSheet2(engine, after, 0, nullptr, &out)) << message();
  EXPECT_EQ(out.byteCount, 0);
  // The old one is still a page object of its own over the same page.
  EXPECT_EQ(idOf(before), idOf(after));
  EXPECT_EQ(docs->indexOfPage(engine, d, before), 0);
}

TEST_F(PageTest, PagesWithInkAndImportedPages) {
  _qeReference* d = open((root / "a.mirra").string());
  setPolicy(d, 1);
  // An ink whose history already belongs to a page cannot start another one.
  _qeReference* page = keep(docs->addPage(engine, d));
  _qeReference* ink = keep(pages->getInk2(engine, page));
  ASSERT_NE(ink, nullptr) << message();
  EXPECT_EQ(docs->addPageWithInk(engine, d, ink), nullptr);
  EXPECT_EQ(qeGetError(engine), 0x01000000);
  EXPECT_EQ(docs->getPageCount(engine, d), 1);
  _qeReference* fresh = keep(qeCreateObject(engine, QE_Ink));
  ASSERT_NE(fresh, nullptr);
  _qeReference* withInk = keep(docs->addPageWithInk(engine, d, fresh));
  ASSERT_NE(withInk, nullptr) << std::hex << qeGetError(engine) << " " << message();
  EXPECT_EQ(docs->getPageCount(engine, d), 2);
  EXPECT_EQ(docs->addPageWithInk(engine, d, d), nullptr);
  EXPECT_EQ(qeGetError(engine), 0x01020003);

  // Importing into another document keeps a free id and copies the page's files and its objects.
  const std::string id = idOf(page);
  const _qeString url = text("objects/a.png");
  QeBlob blob{const_cast<char*>("abc"), 3};
  ASSERT_TRUE(docs->addObjectFromMemory(engine, d, nullptr, &url, &blob)) << message();
  auto* source = static_cast<doc::document::Document*>(qeServices(context)->references->resolveReference(context, d));
  const auto* sm = static_cast<const doc::document::DocumentMethods*>(
      static_cast<const QeObjectHeader*>(static_cast<void*>(source))->methods);
  ASSERT_TRUE(sm->addObjectReference(context, source, id.c_str(), "objects/a.png"));
  _qeString sheet = text("a { color: green; }");
  ASSERT_TRUE(pages->setStyleSheetFromString2(engine, page, nullptr, &sheet, 0));
  _qeReference* other = open((root / "b.mirra").string());
  setPolicy(other, 1);
  _qeReference* imported = keep(docs->importPage2(engine, other, page));
  ASSERT_NE(imported, nullptr) << std::hex << qeGetError(engine) << " " << message();
  EXPECT_EQ(idOf(imported), id);
  _qeString out{nullptr, 0};
  ASSERT_TRUE(pages->getStyleSheet2(engine, imported, 0, nullptr, &out)) << message();
  EXPECT_EQ(out.byteCount, sheet.byteCount);
  EXPECT_EQ(docs->containsObject(engine, other, nullptr, &url), 1);
  EXPECT_EQ(pages->containsObject(engine, imported, nullptr, &url), 1);
  // A second import of the same page gets a new id.
  _qeReference* twice = keep(docs->importPage2(engine, other, page));
  ASSERT_NE(twice, nullptr) << message();
  EXPECT_NE(idOf(twice), id);
  EXPECT_EQ(docs->getPageCount(engine, other), 2);
  ASSERT_TRUE(docs->save2(engine, other)) << message();
  EXPECT_TRUE(unzipTest((root / "b.mirra").string()));
  EXPECT_EQ(docs->importPage2(engine, other, d), nullptr);
  EXPECT_EQ(qeGetError(engine), 0x02000000);
}

// The document's sheet reaches every cached page; each page styles its ink with document, page and user
// sheets in its own style manager.
TEST_F(PageTest, StyleSheetsReachThePagesStyleManagers) {
  _qeReference* d = open((root / "a.mirra").string());
  _qeReference* page = keep(docs->addPage(engine, d));
  ASSERT_NE(keep(pages->getInk2(engine, page)), nullptr) << message();
  void* object = qeServices(context)->references->resolveReference(context, page);
  const auto* pm = static_cast<const doc::page::PageMethods*>(static_cast<const QeObjectHeader*>(object)->methods);
  void* manager = pm->getStyleManager(context, object);
  ASSERT_NE(manager, nullptr);
  const auto* styles = static_cast<const QeStyleManagerMethods*>(static_cast<const QeObjectHeader*>(manager)->methods);
  auto width = [&] {
    QeInkStyle style{};
    EXPECT_TRUE(styles->resolveStyle(context, manager, QE_Ink, nullptr, nullptr, &style));
    return style.width;
  };
  _qeString sheet = text("ink { -velinor-pen-width: 2 }");
  ASSERT_TRUE(docs->setStyleSheetFromString2(engine, d, nullptr, &sheet)) << message();
  EXPECT_EQ(width(), 2.0f);
  // The page's own sheet comes after the document's.
  _qeString own = text("ink { -velinor-pen-width: 3 }");
  ASSERT_TRUE(pages->setStyleSheetFromString2(engine, page, nullptr, &own, 0)) << message();
  EXPECT_EQ(width(), 3.0f);
  // Replaced, not added to.
  _qeString other = text("ink { -velinor-pen-width: 4 }");
  ASSERT_TRUE(pages->setStyleSheetFromString2(engine, page, nullptr, &other, 0));
  EXPECT_EQ(width(), 4.0f);
}

// Pens and fonts that older pages declared in their layout become rules of the page sheet at first load.
TEST_F(PageTest, LegacyPensAndFontsBecomePageRules) {
  const std::string layout =
      "<layout><pens><pen id=\"p1\" color=\"#FF0000FF\" width=\"2\"/><pen id=\"p2\" color=\"notacolor\"/></pens>"
      "<fonts><font id=\"f1\" family=\"Serif\" size=\"12\"/></fonts><layers><layer>"
      "<strokes tag=\"5\" pen=\"p1\" font=\"f1\"/><strokes tag=\"6\" pen=\"p2\"/><strokes pen=\"p1\"/>"
      "<strokes tag=\"7\"/><guide pen=\"p1\"/></layer></layers></layout>";
  struct Case {
    std::string layout;
    bool loads;
  } cases[] = {{layout, true}, {"<layout><pens/><layers><layer><strokes tag=\"1\" pen=\"nope\"/></layer></layers></layout>", false}};
  for (const Case& k : cases) {
    const std::string path = (root / "legacy.mirra").string();
    fs::remove_all(root / "t");
    fs::remove(path);
    std::string id;
    {
      _qeReference* d = open(path);
      setPolicy(d, 0);
      _qeReference* page = keep(docs->addPage(engine, d));
      id = idOf(page);
      release(page);
      ASSERT_TRUE(docs->saveToTemp2(engine, d)) << message();
      spit(root / "t" / "legacy.mirra-files" / "pages" / id / "page.xml",
           "<page xmlns=\"" QE_PAGE_NAMESPACE "\" version=\"5\"><content/>" + k.layout + "</page>");
      release(d);
    }
    _qeReference* d = open(path);
    ASSERT_NE(d, nullptr) << message();
    _qeReference* page = keep(docs->getPageAt(engine, d, 0));
    ASSERT_NE(page, nullptr) << message();
    _qeReference* ink = keep(pages->getInk2(engine, page));
    EXPECT_EQ(ink != nullptr, k.loads) << message();
    if (!k.loads) continue;
    _qeString out{nullptr, 0};
    ASSERT_TRUE(pages->getStyleSheet2(engine, page, 0, nullptr, &out)) << message();
    std::string css(static_cast<size_t>(out.byteCount), '\0');
    out.bytes = css.data();
    ASSERT_TRUE(pages->getStyleSheet2(engine, page, 0, nullptr, &out));
    EXPECT_NE(css.find("#tag5 { color: #FF0000FF; -velinor-pen-width: 2; font-family: Serif; font-size: 12; }"),
              std::string::npos) << css;
    EXPECT_NE(css.find("#tag6 { color: notacolor; }"), std::string::npos) << css;
    EXPECT_NE(css.find(".p1 {"), std::string::npos) << css;
    EXPECT_EQ(css.find("#tag7"), std::string::npos) << css;
    // Saved and loaded again: the manager has rules, nothing is converted twice.
    ASSERT_TRUE(docs->save2(engine, d)) << message();
    release(page);
    ASSERT_TRUE(docs->discardChanges2(engine, d, true));
    page = keep(docs->getPageAt(engine, d, 0));
    ASSERT_NE(keep(pages->getInk2(engine, page)), nullptr) << message();
    out = {nullptr, 0};
    ASSERT_TRUE(pages->getStyleSheet2(engine, page, 0, nullptr, &out));
    EXPECT_EQ(static_cast<size_t>(out.byteCount), css.size());
    EXPECT_EQ(pages->isModified(engine, page), 0);
    release(d);
  }
}

// A document history held 65535 times inside the engine takes no further page.
TEST_F(PageTest, AFullDocumentHistoryTakesNoPage) {
  _qeReference* d = open((root / "a.mirra").string());
  _qeReference* page = keep(docs->addPage(engine, d));
  ASSERT_NE(page, nullptr);
  void* object = qeServices(context)->references->resolveReference(context, d);
  void* history = qeServices(context)->history->historyOf(context, object);
  ASSERT_NE(history, nullptr);
  const QeHoldServices* holds = qeServices(context)->holds;
  uint32_t added = 0;
  while ((holds->getHoldCount(context, history) >> 16) < 65535) {
    holds->retainObject(context, history);
    ++added;
  }
  EXPECT_EQ(docs->addPage(engine, d), nullptr);
  EXPECT_EQ(qeGetError(engine), 0x03010000);
  _qeReference* ink = keep(qeCreateObject(engine, QE_Ink));
  EXPECT_EQ(docs->addPageWithInk(engine, d, ink), nullptr);
  EXPECT_EQ(qeGetError(engine), 0x03010000);
  _qeReference* other = open((root / "b.mirra").string());
  EXPECT_EQ(docs->importPage2(engine, d, page), nullptr);
  EXPECT_EQ(qeGetError(engine), 0x03010000);
  for (uint32_t k = 0; k < added; ++k) holds->releaseObject(context, history);
  EXPECT_EQ(docs->getPageCount(engine, d), 1);
  EXPECT_NE(keep(docs->addPage(engine, d)), nullptr) << message();
  (void)other;
}

// Discarding a page's changes with its working files removes those of its tree, ink and metadata; its
// style sheet is the document's to save and stays.
TEST_F(PageTest, DiscardingAPageRemovesItsWorkingFilesButTheSheet) {
  _qeReference* d = open((root / "a.mirra").string());
  setPolicy(d, 1);
  _qeReference* page = keep(docs->addPage(engine, d));
  const std::string id = idOf(page);
  ASSERT_NE(keep(pages->getInk2(engine, page)), nullptr) << message();
  _qeReference* metadata = keep(pages->getMetadata2(engine, page));
  setNumber(qeServices(context)->references->resolveReference(context, metadata), "n", 1);
  _qeString sheet = text("ink { color: #FF0000FF }");
  ASSERT_TRUE(pages->setStyleSheetFromString2(engine, page, nullptr, &sheet, 0));
  ASSERT_TRUE(docs->saveToTemp2(engine, d)) << message();
  const fs::path folder = root / "t" / "a.mirra-files" / "pages" / id;
  for (const char* file : {"meta.json", "ink.bink", "page.bdom", "style.css"})
    ASSERT_TRUE(fs::exists(folder / file)) << file;
  ASSERT_TRUE(pages->discardChanges2(engine, page, true)) << message();
  for (const char* file : {"meta.json", "ink.bink", "page.bdom"}) EXPECT_FALSE(fs::exists(folder / file)) << file;
  EXPECT_TRUE(fs::exists(folder / "style.css"));
  EXPECT_EQ(pages->isModified(engine, page), 0);
}

// ---- listeners

struct Seen {
  int added = 0, removed = 0, layout = 0, directAdded = 0;
  _qeReference* lastPage = nullptr;
};

QeIPageUpdateListener updateTable() {
  QeIPageUpdateListener t{};
  t.onListenerAdded = [](void* user, _qeReference*, _qeReference*) { ++static_cast<Seen*>(user)->added; };
  t.onListenerRemoved = [](void* user, _qeReference*, _qeReference* page) {
    ++static_cast<Seen*>(user)->removed;
    static_cast<Seen*>(user)->lastPage = page;
  };
  return t;
}

class ListenerTest : public PageTest {
 protected:
  // Listeners outlive the test body (the document pages tell them when they go at tear-down).
  Seen& seen() { return records.emplace_back(); }
  std::deque<Seen> records;
  _qeReference* listener(Seen* seen, bool update, bool direct) {
    static const QeIPageUpdateListener kUpdate = updateTable();
    static QeIPageDirectUpdateListener kDirect{};
    kDirect.onListenerAdded = [](void* user, _qeReference*, _qeReference*) { ++static_cast<Seen*>(user)->directAdded; };
    const QeUserObjectParameters parameters{seen, nullptr};
    _qeReference* user = keep(qeCreateObjectEx(engine, QE_UserObject, &parameters, sizeof parameters));
    const auto* priv = static_cast<const QeIUserObjectPriv*>(qeGetInterface(engine, QE_IUserObjectPriv));
    if (update) priv->registerInterface(engine, user, QE_IPageUpdateListener, &kUpdate);
    if (direct) priv->registerInterface(engine, user, QE_IPageDirectUpdateListener, &kDirect);
    return user;
  }
};

TEST_F(ListenerTest, RegistrationRules) {
  _qeReference* d = open((root / "a.mirra").string());
  _qeReference* page = keep(docs->addPage(engine, d));
  Seen& first = seen();
  _qeReference* l = listener(&first, true, false);
  ASSERT_TRUE(pages->addListener(engine, page, l)) << message();
  EXPECT_FALSE(pages->addListener(engine, page, l));
  EXPECT_EQ(qeGetError(engine), 0x03000000);
  EXPECT_EQ(message(), "object is already registered");
  EXPECT_EQ(first.added, 1);

  Seen& both = seen();
  _qeReference* b = listener(&both, true, true);
  ASSERT_TRUE(pages->addListener(engine, page, b));
  EXPECT_EQ(both.added, 1);
  EXPECT_EQ(both.directAdded, 1);

  Seen& none = seen();
  _qeReference* n = listener(&none, false, false);
  EXPECT_FALSE(pages->addListener(engine, page, n));
  EXPECT_EQ(qeGetError(engine), 0x01020003);
  EXPECT_EQ(message(), "object is not a page listener");

  ASSERT_TRUE(pages->removeListener(engine, page, l));
  EXPECT_EQ(first.removed, 1);
  EXPECT_FALSE(pages->removeListener(engine, page, l));
  EXPECT_EQ(message(), "object is not a listener on this page");
}

// A document page that goes tells its update listeners, with the wrapped page; its listeners are its own.
TEST_F(ListenerTest, DocumentPagesKeepTheirOwnListeners) {
  _qeReference* d = open((root / "a.mirra").string());
  _qeReference* first = keep(docs->addPage(engine, d));
  _qeReference* second = keep(docs->getPageAt(engine, d, 0));
  Seen& a = seen();
  Seen& b = seen();
  _qeReference* la = listener(&a, true, false);
  _qeReference* lb = listener(&b, true, false);
  ASSERT_TRUE(pages->addListener(engine, first, la));
  ASSERT_TRUE(pages->addListener(engine, second, lb));
  // Registered on the other document page: not a listener there.
  EXPECT_FALSE(pages->removeListener(engine, second, la));
  // 40 listeners on one document page are all kept.
  std::vector<Seen*> many;
  for (int k = 0; k < 40; ++k) {
    many.push_back(&seen());
    ASSERT_TRUE(pages->addListener(engine, second, listener(many.back(), true, false)));
  }
  release(second);
  EXPECT_EQ(b.removed, 1);
  EXPECT_EQ(a.removed, 0);
  for (const Seen* s : many) EXPECT_EQ(s->removed, 1);
  ASSERT_NE(b.lastPage, nullptr);
}

// ---- dispatch to kit listeners

struct Heard {
  std::vector<std::string> events;
  QeExtent lastLayout{};
  _qeReference* engine = nullptr;
  int editsInCallback = 0;
  void* tree = nullptr;
  QeDomNode* layer = nullptr;
  QeModuleContext* context = nullptr;
};

std::string textOf(const _qeString* s) { return s && s->bytes ? std::string(s->bytes, static_cast<size_t>(s->byteCount)) : "null"; }

QeIPageUpdateListener heardUpdates() {
  QeIPageUpdateListener t{};
  t.onLayoutUpdate = [](void* user, _qeReference*, _qeReference*, const QeExtent* extent) {
    auto* h = static_cast<Heard*>(user);
    h->events.push_back("layout");
    h->lastLayout = *extent;
    // An edit made here is delivered in a second cycle.
    if (h->editsInCallback > 0) {
      --h->editsInCallback;
      const QeDomServices* dom = qeServices(h->context)->dom;
      QeDomNode* object = dom->createElement(h->context, h->tree, "object");
      dom->setFloatAttribute(h->context, object, "x", 500);
      dom->setFloatAttribute(h->context, object, "y", 500);
      dom->setFloatAttribute(h->context, object, "width", 1);
      dom->setFloatAttribute(h->context, object, "height", 1);
      dom->appendChild(h->context, h->layer, object);
    }
    qeSetError(h->engine, 0x01000000);  // changes nothing of the operation
  };
  t.onLayerUpdate = [](void* user, _qeReference*, _qeReference*, int32_t layer, const QeExtent*) {
    static_cast<Heard*>(user)->events.push_back("layer " + std::to_string(layer));
  };
  t.onContentFieldInputUpdate = [](void* user, _qeReference*, _qeReference*, _qeReference* field) {
    static_cast<Heard*>(user)->events.push_back(field ? "input" : "input without field");
  };
  t.onContentFieldResultUpdate = [](void* user, _qeReference*, _qeReference*, _qeReference*) {
    static_cast<Heard*>(user)->events.push_back("result");
  };
  t.onContentFieldRemoved = [](void* user, _qeReference*, _qeReference*, _qeReference*, const _qeString* name) {
    static_cast<Heard*>(user)->events.push_back("removed " + textOf(name));
  };
  return t;
}
QeIPageDirectUpdateListener heardDirect() {
  QeIPageDirectUpdateListener t{};
  t.onLayoutGroupChanged = [](void* user, _qeReference*, _qeReference*, _qeReference*, const _qeString* id,
                              int32_t status, const _qeString* detail) {
    static_cast<Heard*>(user)->events.push_back("group " + textOf(id) + " " + std::to_string(status) + " " +
                                                textOf(detail));
  };
  return t;
}

class DispatchTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    d = open((root / "a.mirra").string());
    page = keep(docs->addPage(engine, d));
    ASSERT_NE(page, nullptr) << message();
    _qeReference* layoutRef = keep(pages->getLayout2(engine, page));
    ASSERT_NE(layoutRef, nullptr) << message();
    dom = qeServices(context)->dom;
    layout = dom->nodeOfObject(context, qeServices(context)->references->resolveReference(context, layoutRef));
    tree = dom->ownerTree(context, layout);
    content = dom->firstChildElement(context, dom->parent(context, layout), "content");
    void* pageObject = qeServices(context)->references->resolveReference(context, page);
    history = qeServices(context)->history->historyOf(context, pageObject);
    ASSERT_NE(history, nullptr);
  }
  _qeReference* listen(Heard* h, bool direct = false) {
    static const QeIPageUpdateListener kUpdate = heardUpdates();
    static const QeIPageDirectUpdateListener kDirect = heardDirect();
    h->engine = engine;
    h->context = context;
    h->tree = tree;
    const QeUserObjectParameters parameters{h, nullptr};
    _qeReference* user = keep(qeCreateObjectEx(engine, QE_UserObject, &parameters, sizeof parameters));
    const auto* priv = static_cast<const QeIUserObjectPriv*>(qeGetInterface(engine, QE_IUserObjectPriv));
    priv->registerInterface(engine, user, direct ? QE_IPageDirectUpdateListener : QE_IPageUpdateListener,
                            direct ? static_cast<const void*>(&kDirect) : static_cast<const void*>(&kUpdate));
    EXPECT_TRUE(pages->addListener(engine, page, user)) << message();
    return user;
  }
  QeDomNode* element(QeDomNode* parent, const char* name, std::vector<std::pair<const char*, float>> boxes = {}) {
    QeDomNode* e = dom->createElement(context, tree, name);
    for (const auto& [attribute, value] : boxes) dom->setFloatAttribute(context, e, attribute, value);
    EXPECT_TRUE(dom->appendChild(context, parent, e));
    return e;
  }
  // A stroke format of X and Y.
  _qeReference* xyFormat() {
    const auto* formats =
        static_cast<const QeZOreStrokeFormatBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeFormatBuilder));
    _qeReference* formatBuilder = keep(qeCreateObject(engine, QE_InkStrokeFormatBuilder));
    for (const char* channel : {"X", "Y"}) {
      const _qeString name = text(channel);
      EXPECT_TRUE(formats->addChannel(engine, formatBuilder, nullptr, &name));
    }
    return keep(formats->createStrokeFormat(engine, formatBuilder));
  }
  QeDomNode* layer() {
    QeDomNode* layers = dom->getOrCreateChild(context, layout, "layers", 1);
    return dom->getOrCreateChild(context, layers, "layer", 1);
  }

  _qeReference* d = nullptr;
  _qeReference* page = nullptr;
  const QeDomServices* dom = nullptr;
  QeDomNode* layout = nullptr;
  QeDomNode* content = nullptr;
  void* tree = nullptr;
  void* history = nullptr;
  std::deque<Heard> heard;
};

TEST_F(DispatchTest, OnlyTheOutermostEndDispatches) {
  QeDomNode* l = layer();
  Heard& h = heard.emplace_back();
  listen(&h);
  const QeHistoryServices* histories = qeServices(context)->history;
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(histories->beginTransaction(context, history));
  element(l, "object", {{"x", 10}, {"y", 20}, {"width", 30}, {"height", 40}});
  ASSERT_TRUE(histories->commitTransaction(context, history, 0, 0));
  ASSERT_TRUE(histories->commitTransaction(context, history, 0, 0));
  EXPECT_TRUE(h.events.empty());
  ASSERT_TRUE(histories->commitTransaction(context, history, 0, 0));
  EXPECT_EQ(h.events, (std::vector<std::string>{"layout", "layer 0"}));
  EXPECT_EQ(h.lastLayout.xmin, 10);
  EXPECT_EQ(h.lastLayout.ymin, 20);
  EXPECT_EQ(h.lastLayout.xmax, 40);
  EXPECT_EQ(h.lastLayout.ymax, 60);
  // The error a listener sets does not reach the operation.
  EXPECT_EQ(qeServices(context)->memory->getErrorCode(context), 0);
}


// A fill area that a new stroke touches is redrawn whole.
TEST_F(DispatchTest, AStrokeTouchingAFillAreaRedrawsTheWholeArea) {
  _qeReference* ink = keep(pages->getInk2(engine, page));
  ASSERT_NE(ink, nullptr) << message();
  const auto* builders = static_cast<const QeZOreStrokeBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeBuilder));
  const auto* inks = static_cast<const QeZOrePrivApi*>(qeGetInterface(engine, QE_ZOrePriv));
  const QeInkStrokeBuilderParameters parameters{xyFormat()};
  auto addStroke = [&](std::vector<std::pair<float, float>> points) {
    _qeReference* builder = keep(qeCreateObjectEx(engine, QE_InkStrokeBuilder, &parameters, sizeof parameters));
    for (const auto& [x, y] : points) builders->addSampleXY(engine, builder, x, y);
    _qeReference* made = keep(builders->createStroke(engine, builder));
    ASSERT_TRUE(inks->addStroke(engine, ink, made)) << message();
  };
  addStroke({{100, 100}, {200, 100}, {200, 200}, {100, 200}});
  const InkSegment whole = {{QE_INK_START_INCLUSIVE, 0, 0, 0}, {QE_INK_END_INCLUSIVE, 0, 3, 0}};
  const QeInkSegmentParameters block = {qeServices(context)->references->resolveReference(context, ink), &whole, 1, 0};
  _qeReference* outline = keep(qeCreateObjectEx(engine, QE_InkSegment, &block, sizeof block));
  const _qeString segmentName = text("DECORATION_FILL_SEGMENT");
  const int64_t piece = inks->addTag(engine, ink, nullptr, &segmentName, outline, nullptr);
  ASSERT_GE(piece, 0) << message();
  const std::string data = "{\"segments\":[{\"reversed\":false,\"tag\":" + std::to_string(piece) + "}]}";
  void* parsed = json(data);
  _qeReference* value = keep(qeServices(context)->references->newReference(context, parsed, 0));
  dropObject(parsed);
  const _qeString areaName = text("DECORATION_FILL_AREA");
  ASSERT_GE(inks->addTag(engine, ink, nullptr, &areaName, outline, value), 0) << message();

  Heard& h = heard.emplace_back();
  listen(&h);
  // A small stroke at the area's corner: the redraw covers the whole area.
  addStroke({{199, 199}, {205, 205}});
  ASSERT_FALSE(h.events.empty());
  EXPECT_EQ(h.events.front(), "layout");
  EXPECT_LE(h.lastLayout.xmin, 100);
  EXPECT_LE(h.lastLayout.ymin, 100);
  EXPECT_GE(h.lastLayout.xmax, 205);
  // A stroke far away redraws only itself.
  h.events.clear();
  addStroke({{500, 500}, {510, 510}});
  ASSERT_FALSE(h.events.empty());
  EXPECT_GT(h.lastLayout.xmin, 400);
}

TEST_F(DispatchTest, AnAddedStrokesBoxReachesTheNextLayoutUpdate) {
  Heard& h = heard.emplace_back();
  listen(&h);
  _qeReference* ink = keep(pages->getInk2(engine, page));
  ASSERT_NE(ink, nullptr) << message();
  const auto* formats = static_cast<const QeZOreStrokeFormatBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeFormatBuilder));
  const auto* builders = static_cast<const QeZOreStrokeBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeBuilder));
  const auto* inks = static_cast<const QeZOrePrivApi*>(qeGetInterface(engine, QE_ZOrePriv));
  ASSERT_TRUE(formats && builders && inks);
  _qeReference* formatBuilder = keep(qeCreateObject(engine, QE_InkStrokeFormatBuilder));
  for (const char* channel : {"X", "Y"}) {
    const _qeString name = text(channel);
    ASSERT_TRUE(formats->addChannel(engine, formatBuilder, nullptr, &name)) << message();
  }
  _qeReference* format = keep(formats->createStrokeFormat(engine, formatBuilder));
  ASSERT_NE(format, nullptr) << message();
  const QeInkStrokeBuilderParameters parameters{format};
  _qeReference* builder = keep(qeCreateObjectEx(engine, QE_InkStrokeBuilder, &parameters, sizeof parameters));
  for (int k = 0; k < 10; ++k) builders->addSampleXY(engine, builder, 100.0f + k, 200.0f + 2 * k);
  _qeReference* stroke = keep(builders->createStroke(engine, builder));
  ASSERT_NE(stroke, nullptr) << message();
  ASSERT_TRUE(inks->addStroke(engine, ink, stroke)) << message();
  ASSERT_FALSE(h.events.empty());
  EXPECT_EQ(h.events.front(), "layout");
  EXPECT_LE(h.lastLayout.xmin, 100);
  EXPECT_LE(h.lastLayout.ymin, 200);
  EXPECT_GE(h.lastLayout.xmax, 109);
  EXPECT_GE(h.lastLayout.ymax, 218);
  EXPECT_GT(h.lastLayout.xmin, 90);
  // The ink's change makes the page modified.
  EXPECT_EQ(pages->isModified(engine, page), 1);

  // A strokes element whose tag is -1 or one the ink lacks shows nothing; one of a tag shows its ink.
  const InkSegment whole = {{QE_INK_START_INCLUSIVE, 0, 0, 0}, {QE_INK_END_INCLUSIVE, 0, 9, 0}};
  const QeInkSegmentParameters block = {qeServices(context)->references->resolveReference(context, ink), &whole, 1, 0};
  _qeReference* all = keep(qeCreateObjectEx(engine, QE_InkSegment, &block, sizeof block));
  ASSERT_NE(all, nullptr) << message();
  const _qeString name = text("LAYOUT_STROKES");
  const int64_t tag = inks->addTag(engine, ink, nullptr, &name, all, nullptr);
  ASSERT_GE(tag, 0) << message();
  QeDomNode* l = layer();
  for (const int64_t none : {int64_t{-1}, tag + 1000}) {
    h.events.clear();
    QeDomNode* strokes = dom->createElement(context, tree, "strokes");
    ASSERT_TRUE(dom->setInt64Attribute(context, strokes, "tag", none));
    ASSERT_TRUE(dom->appendChild(context, l, strokes));
    EXPECT_TRUE(h.events.empty()) << none;
  }
  // A strokes element of the tag shows its strokes.
  h.events.clear();
  QeDomNode* strokes = dom->createElement(context, tree, "strokes");
  ASSERT_TRUE(dom->setInt64Attribute(context, strokes, "tag", tag));
  ASSERT_TRUE(dom->appendChild(context, l, strokes));
  ASSERT_FALSE(h.events.empty());
  EXPECT_LE(h.lastLayout.xmin, 100);
  EXPECT_LE(h.lastLayout.ymin, 200);
  EXPECT_GE(h.lastLayout.xmax, 109);
  EXPECT_GE(h.lastLayout.ymax, 218);
  EXPECT_GT(h.lastLayout.xmin, 90);

  // Moved strokes mark where they were and where they are; erased ones where they were.
  h.events.clear();
  const float shift[6] = {1, 0, 100, 0, 1, 0};
  ASSERT_TRUE(inks->transform(engine, ink, all, shift)) << message();
  ASSERT_FALSE(h.events.empty());
  EXPECT_LE(h.lastLayout.xmin, 100);
  EXPECT_GE(h.lastLayout.xmax, 209);
  h.events.clear();
  ASSERT_TRUE(inks->erase(engine, ink, all)) << message();
  ASSERT_FALSE(h.events.empty());
  EXPECT_LE(h.lastLayout.xmin, 200);
  EXPECT_GE(h.lastLayout.xmax, 209);
}


TEST_F(DispatchTest, RemovingOrReplacingAStrokesTagDeletesTheInkTag) {
  _qeReference* ink = keep(pages->getInk2(engine, page));
  ASSERT_NE(ink, nullptr) << message();
  const auto* inks = static_cast<const QeZOrePrivApi*>(qeGetInterface(engine, QE_ZOrePriv));
  auto hasTag = [&](int64_t id) {
    _qeReference* segment = inks->getTagSegment(engine, ink, id);
    if (segment) qeReleaseObject(engine, segment);
    return segment != nullptr;
  };
  const _qeString name = text("LAYOUT_STROKES");
  const int64_t first = inks->addTag(engine, ink, nullptr, &name, nullptr, nullptr);
  const int64_t second = inks->addTag(engine, ink, nullptr, &name, nullptr, nullptr);
  ASSERT_GE(first, 0) << message();
  ASSERT_GE(second, 0) << message();
  QeDomNode* strokes = element(layer(), "strokes");
  ASSERT_TRUE(dom->setInt64Attribute(context, strokes, "tag", first));
  EXPECT_TRUE(hasTag(first));
  // Replaced: the old tag goes.
  ASSERT_TRUE(dom->setInt64Attribute(context, strokes, "tag", second));
  EXPECT_FALSE(hasTag(first));
  EXPECT_TRUE(hasTag(second));
  // Removed: that tag goes too.
  ASSERT_TRUE(dom->removeAttribute(context, strokes, "tag"));
  EXPECT_FALSE(hasTag(second));
}


TEST_F(DispatchTest, LayerRectanglesFollowTheLayers) {
  QeDomNode* layers = dom->getOrCreateChild(context, layout, "layers", 1);
  std::vector<QeDomNode*> objects;
  std::vector<QeDomNode*> all;
  for (int k = 0; k < 3; ++k) {
    all.push_back(element(layers, "layer"));
    objects.push_back(element(all.back(), "object", {{"x", 10.0f * k}, {"y", 0}, {"width", 5}, {"height", 5}}));
  }
  Heard& h = heard.emplace_back();
  listen(&h);
  auto layerTold = [&](QeDomNode* object) {
    h.events.clear();
    EXPECT_TRUE(dom->setFloatAttribute(context, object, "width", 6));
    std::vector<std::string> layersTold;
    for (const std::string& e : h.events)
      if (e.rfind("layer", 0) == 0) layersTold.push_back(e);
    return layersTold;
  };
  EXPECT_EQ(layerTold(objects[2]), std::vector<std::string>{"layer 2"});
  // The second of three goes: the third is now the second.
  ASSERT_TRUE(dom->detach(context, all[1]));
  EXPECT_EQ(layerTold(objects[2]), std::vector<std::string>{"layer 1"});
  // A layer inserted first moves the others up.
  QeDomNode* front = dom->createElement(context, tree, "layer");
  ASSERT_TRUE(dom->prependChild(context, layers, front));
  EXPECT_EQ(layerTold(objects[0]), std::vector<std::string>{"layer 1"});
  EXPECT_EQ(layerTold(objects[2]), std::vector<std::string>{"layer 2"});
}

TEST_F(DispatchTest, TwoDocumentPagesTellTheirOwnListeners) {
  _qeReference* other = keep(docs->getPageAt(engine, d, 0));
  ASSERT_NE(other, nullptr);
  Heard& a = heard.emplace_back();
  Heard& b = heard.emplace_back();
  listen(&a);
  // The second listener on the other document page.
  static const QeIPageUpdateListener kUpdate = heardUpdates();
  b.engine = engine;
  b.context = context;
  const QeUserObjectParameters parameters{&b, nullptr};
  _qeReference* user = keep(qeCreateObjectEx(engine, QE_UserObject, &parameters, sizeof parameters));
  static_cast<const QeIUserObjectPriv*>(qeGetInterface(engine, QE_IUserObjectPriv))
      ->registerInterface(engine, user, QE_IPageUpdateListener, &kUpdate);
  ASSERT_TRUE(pages->addListener(engine, other, user));
  element(layer(), "object", {{"x", 1}, {"y", 1}, {"width", 1}, {"height", 1}});
  EXPECT_EQ(std::count(a.events.begin(), a.events.end(), "layout"), 1);
  EXPECT_EQ(std::count(b.events.begin(), b.events.end(), "layout"), 1);
}


TEST_F(DispatchTest, GuideLineSets) {
  QeDomNode* guides = element(content, "guides");
  Heard& h = heard.emplace_back();
  listen(&h);
  void* pageObject = qeServices(context)->references->resolveReference(context, page);
  void* manager = static_cast<const doc::page::PageMethods*>(static_cast<const QeObjectHeader*>(pageObject)->methods)
                      ->getStyleManager(context, pageObject);
  const float margin = manager ? std::max(0.0f, static_cast<const QeStyleManagerMethods*>(
                                                    static_cast<const QeObjectHeader*>(manager)->methods)
                                                    ->maxStrokeWidth(context, manager, nullptr, 0) / 2)
                               : 0.0f;
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, float>> set;
    QeExtent expected;
  } cases[] = {
      {"plain", {{"y0", 100}, {"dy", 20}, {"count", 3}, {"x1", 10}, {"x2", 200}}, {10, 100, 200, 140}},
      {"from line 2", {{"y0", 100}, {"dy", 20}, {"count", 3}, {"first", 2}, {"x1", 10}, {"x2", 200}}, {10, 140, 200, 180}},
      {"bounds swapped", {{"y0", 0}, {"dy", 10}, {"count", 1}, {"x1", 50}, {"x2", 20}}, {20, 0, 50, 0}},
  };
  int n = 0;
  for (const Case& k : cases) {
    const std::string id = "s" + std::to_string(n++);
    QeDomNode* set = dom->createElement(context, tree, "horizontalLineSet");
    ASSERT_TRUE(dom->setTextAttribute(context, set, "id", id.c_str()));
    for (const auto& [a, v] : k.set) {
      if (std::string(a) == "count" || std::string(a) == "first")
        ASSERT_TRUE(dom->setInt64Attribute(context, set, a, static_cast<int64_t>(v)));
      else
        ASSERT_TRUE(dom->setFloatAttribute(context, set, a, v));
    }
    ASSERT_TRUE(dom->appendChild(context, guides, set));
    h.events.clear();
    QeDomNode* guide = dom->createElement(context, tree, "guide");
    ASSERT_TRUE(dom->setTextAttribute(context, guide, "ref", id.c_str()));
    ASSERT_TRUE(dom->appendChild(context, layer(), guide));
    if (k.expected.ymin == k.expected.ymax && margin <= 0) {
      EXPECT_TRUE(h.events.empty()) << k.what;  // a single line without width has no area
      continue;
    }
    ASSERT_FALSE(h.events.empty()) << k.what;
    EXPECT_EQ(h.lastLayout.xmin, k.expected.xmin - margin) << k.what;
    EXPECT_EQ(h.lastLayout.ymin, k.expected.ymin - margin) << k.what;
    EXPECT_EQ(h.lastLayout.xmax, k.expected.xmax + margin) << k.what;
    EXPECT_EQ(h.lastLayout.ymax, k.expected.ymax + margin) << k.what;
  }
  // Unbounded lines are clipped to ten layout sizes around the layout.
  ASSERT_TRUE(dom->setFloatAttribute(context, layout, "x", 0));
  ASSERT_TRUE(dom->setFloatAttribute(context, layout, "y", 0));
  ASSERT_TRUE(dom->setFloatAttribute(context, layout, "width", 1000));
  ASSERT_TRUE(dom->setFloatAttribute(context, layout, "height", 1500));
  QeDomNode* open = dom->createElement(context, tree, "horizontalLineSet");
  ASSERT_TRUE(dom->setTextAttribute(context, open, "id", "open"));
  ASSERT_TRUE(dom->setFloatAttribute(context, open, "dy", 10));
  ASSERT_TRUE(dom->setInt64Attribute(context, open, "count", 2));
  ASSERT_TRUE(dom->appendChild(context, guides, open));
  h.events.clear();
  QeDomNode* guide = dom->createElement(context, tree, "guide");
  ASSERT_TRUE(dom->setTextAttribute(context, guide, "ref", "open"));
  ASSERT_TRUE(dom->appendChild(context, layer(), guide));
  ASSERT_FALSE(h.events.empty());
  EXPECT_EQ(h.lastLayout.xmin, -10000 - margin);
  EXPECT_EQ(h.lastLayout.xmax, 11000 + margin);
  // RELATIVE_TO_BOTTOM puts line 0 at the layout's bottom.
  QeDomNode* bottom = dom->createElement(context, tree, "horizontalLineSet");
  ASSERT_TRUE(dom->setTextAttribute(context, bottom, "id", "bottom"));
  ASSERT_TRUE(dom->setFloatAttribute(context, bottom, "dy", 10));
  ASSERT_TRUE(dom->setInt64Attribute(context, bottom, "count", 2));
  ASSERT_TRUE(dom->setInt64Attribute(context, bottom, "zeroIndexedPos", 2));
  ASSERT_TRUE(dom->appendChild(context, guides, bottom));
  h.events.clear();
  guide = dom->createElement(context, tree, "guide");
  ASSERT_TRUE(dom->setTextAttribute(context, guide, "ref", "bottom"));
  ASSERT_TRUE(dom->appendChild(context, layer(), guide));
  ASSERT_FALSE(h.events.empty());
  EXPECT_EQ(h.lastLayout.ymin, 1500 - margin);
  // A line set whose first line moves from 0 to 2: y from 0 to 40 is dirty.
  h.events.clear();
  QeDomNode* moving = dom->createElement(context, tree, "horizontalLineSet");
  ASSERT_TRUE(dom->setFloatAttribute(context, moving, "dy", 10));
  ASSERT_TRUE(dom->setInt64Attribute(context, moving, "count", 3));
  ASSERT_TRUE(dom->setInt64Attribute(context, moving, "first", 0));
  ASSERT_TRUE(dom->setFloatAttribute(context, moving, "x1", 0));
  ASSERT_TRUE(dom->setFloatAttribute(context, moving, "x2", 5));
  ASSERT_TRUE(dom->appendChild(context, guides, moving));
  h.events.clear();
  ASSERT_TRUE(dom->setInt64Attribute(context, moving, "first", 2));
  ASSERT_FALSE(h.events.empty());
  EXPECT_EQ(h.lastLayout.ymin, 0 - margin);
  EXPECT_EQ(h.lastLayout.ymax, 40 + margin);
  // Its count grows from 3 to 5: the lines from the old last (40) to the new last (60).
  h.events.clear();
  ASSERT_TRUE(dom->setInt64Attribute(context, moving, "count", 5));
  ASSERT_FALSE(h.events.empty());
  EXPECT_EQ(h.lastLayout.ymin, 40 - margin);
  EXPECT_EQ(h.lastLayout.ymax, 60 + margin);
  EXPECT_EQ(h.lastLayout.xmin, 0 - margin);
  EXPECT_EQ(h.lastLayout.xmax, 5 + margin);
}


// A tag deleted from the ink takes the strokes elements that show it out of the layout (their area marked
// in their layer) and its reference out of the content fields, which are told.
TEST_F(DispatchTest, ADeletedInkTagLeavesTheLayoutAndTheFields) {
  _qeReference* ink = keep(pages->getInk2(engine, page));
  ASSERT_NE(ink, nullptr) << message();
  const auto* formats = static_cast<const QeZOreStrokeFormatBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeFormatBuilder));
  const auto* builders = static_cast<const QeZOreStrokeBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeBuilder));
  const auto* inks = static_cast<const QeZOrePrivApi*>(qeGetInterface(engine, QE_ZOrePriv));
  _qeReference* formatBuilder = keep(qeCreateObject(engine, QE_InkStrokeFormatBuilder));
  for (const char* channel : {"X", "Y"}) {
    const _qeString name = text(channel);
    ASSERT_TRUE(formats->addChannel(engine, formatBuilder, nullptr, &name));
  }
  _qeReference* format = keep(formats->createStrokeFormat(engine, formatBuilder));
  const QeInkStrokeBuilderParameters parameters{format};
  _qeReference* builder = keep(qeCreateObjectEx(engine, QE_InkStrokeBuilder, &parameters, sizeof parameters));
  for (int k = 0; k < 5; ++k) builders->addSampleXY(engine, builder, 300.0f + k, 400.0f + k);
  _qeReference* stroke = keep(builders->createStroke(engine, builder));
  ASSERT_TRUE(inks->addStroke(engine, ink, stroke)) << message();
  const InkSegment whole = {{QE_INK_START_INCLUSIVE, 0, 0, 0}, {QE_INK_END_INCLUSIVE, 0, 4, 0}};
  const QeInkSegmentParameters block = {qeServices(context)->references->resolveReference(context, ink), &whole, 1, 0};
  _qeReference* all = keep(qeCreateObjectEx(engine, QE_InkSegment, &block, sizeof block));
  const _qeString name = text("LAYOUT_STROKES");
  const int64_t shown = inks->addTag(engine, ink, nullptr, &name, all, nullptr);
  const _qeString inputName = text("INPUT");
  const int64_t written = inks->addTag(engine, ink, nullptr, &inputName, all, nullptr);
  ASSERT_GE(shown, 0) << message();
  ASSERT_GE(written, 0) << message();
  QeDomNode* l = layer();
  QeDomNode* strokes = element(l, "strokes");
  ASSERT_TRUE(dom->setInt64Attribute(context, strokes, "tag", shown));
  QeDomNode* field = element(content, "textField");
  ASSERT_TRUE(dom->setTextAttribute(context, field, "id", "f"));
  QeDomNode* input = element(field, "input");
  ASSERT_TRUE(dom->setInt64Attribute(context, input, "tag", written));

  Heard& h = heard.emplace_back();
  listen(&h);
  ASSERT_TRUE(inks->deleteTag(engine, ink, shown)) << message();
  EXPECT_EQ(dom->countChildElements(context, l, "strokes"), 0);
  ASSERT_FALSE(h.events.empty());
  EXPECT_LE(h.lastLayout.xmin, 300);
  EXPECT_GE(h.lastLayout.xmax, 304);
  EXPECT_NE(std::find(h.events.begin(), h.events.end(), "layer 0"), h.events.end());

  h.events.clear();
  ASSERT_TRUE(inks->deleteTag(engine, ink, written)) << message();
  EXPECT_EQ(dom->getAttributeNode(context, input, "tag"), nullptr);
  EXPECT_EQ(h.events, std::vector<std::string>{"input"});

  // A layer destroyed with a strokes element takes its tag out of the ink; later changes are still told.
  const int64_t third = inks->addTag(engine, ink, nullptr, &name, all, nullptr);
  ASSERT_GE(third, 0);
  QeDomNode* again = element(l, "strokes");
  ASSERT_TRUE(dom->setInt64Attribute(context, again, "tag", third));
  dom->freeNode(context, l);
  _qeReference* gone = inks->getTagSegment(engine, ink, third);
  EXPECT_EQ(gone, nullptr);
  if (gone) qeReleaseObject(engine, gone);
  h.events.clear();
  element(layer(), "object", {{"x", 1}, {"y", 1}, {"width", 1}, {"height", 1}});
  EXPECT_FALSE(h.events.empty());
}

TEST_F(DispatchTest, ExtentsOfObjects) {
  QeDomNode* l = layer();
  QeDomNode* transforms = element(layout, "transforms");
  QeDomNode* t = element(transforms, "transform", {{"c", 10}, {"f", 5}});
  ASSERT_TRUE(dom->setTextAttribute(context, t, "id", "t1"));
  Heard& h = heard.emplace_back();
  listen(&h);
  // Width 0: no extent, nothing to tell.
  element(l, "image", {{"x", 10}, {"y", 20}, {"width", 0}, {"height", 40}});
  EXPECT_TRUE(h.events.empty());
  QeDomNode* moved = dom->createElement(context, tree, "image");
  ASSERT_TRUE(dom->setTextAttribute(context, moved, "transform", "t1"));
  for (const auto& [a, v] : std::vector<std::pair<const char*, float>>{{"x", 0}, {"y", 0}, {"width", 4}, {"height", 2}})
    dom->setFloatAttribute(context, moved, a, v);
  h.events.clear();
  ASSERT_TRUE(dom->appendChild(context, l, moved));
  ASSERT_FALSE(h.events.empty());
  EXPECT_EQ(h.lastLayout.xmin, 10);
  EXPECT_EQ(h.lastLayout.ymin, 5);
  EXPECT_EQ(h.lastLayout.xmax, 14);
  EXPECT_EQ(h.lastLayout.ymax, 7);
}

TEST_F(DispatchTest, FieldsAndRemovals) {
  QeDomNode* area = element(content, "activeArea");
  ASSERT_TRUE(dom->setInt64Attribute(context, area, "id", 3));
  QeDomNode* field = element(area, "textField");
  ASSERT_TRUE(dom->setInt64Attribute(context, field, "id", 7));
  QeDomNode* outside = element(content, "textField");
  ASSERT_TRUE(dom->setFloatAttribute(context, outside, "id", 0.5f));
  QeDomNode* anonymous = element(content, "textField");
  Heard& h = heard.emplace_back();
  listen(&h);
  element(field, "input");
  EXPECT_EQ(h.events, std::vector<std::string>{"input"});
  h.events.clear();
  element(outside, "textResult");
  EXPECT_EQ(h.events, std::vector<std::string>{"result"});

  // Queued for input, then removed in the same update: only the removal is told.
  h.events.clear();
  const QeHistoryServices* histories = qeServices(context)->history;
  ASSERT_TRUE(histories->beginTransaction(context, history));
  element(field, "input");
  ASSERT_TRUE(dom->detach(context, field));
  ASSERT_TRUE(histories->commitTransaction(context, history, 0, 0));
  EXPECT_EQ(h.events, std::vector<std::string>{"removed 3/7"});
  h.events.clear();
  ASSERT_TRUE(dom->detach(context, outside));
  EXPECT_EQ(h.events, std::vector<std::string>{"removed 0.5"});
  h.events.clear();
  ASSERT_TRUE(dom->detach(context, anonymous));
  EXPECT_TRUE(h.events.empty());

  // Removed and inserted again with its id before the end: not reported as removed.
  h.events.clear();
  ASSERT_TRUE(histories->beginTransaction(context, history));
  ASSERT_TRUE(dom->detach(context, outside = element(content, "textField")) || true);
  QeDomNode* again = dom->createElement(context, tree, "textField");
  ASSERT_TRUE(dom->setTextAttribute(context, again, "id", "9"));
  ASSERT_TRUE(dom->appendChild(context, content, again));
  ASSERT_TRUE(dom->detach(context, again));
  QeDomNode* back = dom->createElement(context, tree, "textField");
  ASSERT_TRUE(dom->setTextAttribute(context, back, "id", "9"));
  ASSERT_TRUE(dom->appendChild(context, content, back));
  ASSERT_TRUE(histories->commitTransaction(context, history, 0, 0));
  for (const std::string& e : h.events) EXPECT_EQ(e.find("removed 9"), std::string::npos) << e;
}

TEST_F(DispatchTest, AnEditInsideALayoutUpdateMakesASecondCycleAndManyListenersAreAllTold) {
  QeDomNode* l = layer();
  std::vector<Heard*> all;
  for (int k = 0; k < 33; ++k) {
    all.push_back(&heard.emplace_back());
    listen(all.back());
  }
  all[0]->editsInCallback = 1;
  all[0]->layer = l;
  element(l, "object", {{"x", 1}, {"y", 1}, {"width", 2}, {"height", 2}});
  for (Heard* h : all) EXPECT_EQ(std::count(h->events.begin(), h->events.end(), "layout"), 2);
  EXPECT_EQ(all[32]->lastLayout.xmin, 500);
}

TEST_F(DispatchTest, LayoutGroupsHaveIdsOfTheirOwn) {
  QeDomNode* l = layer();
  Heard& h = heard.emplace_back();
  listen(&h, true);
  QeDomNode* first = element(l, "group");
  QeDomNode* second = element(l, "group");
  ASSERT_EQ(h.events.size(), 2u);
  EXPECT_EQ(h.events[0].rfind("group G", 0), 0u) << h.events[0];
  EXPECT_NE(h.events[0], h.events[1]);
  EXPECT_EQ(h.events[0].substr(h.events[0].size() - 7), " 0 null");
  h.events.clear();
  ASSERT_TRUE(dom->setTextAttribute(context, first, "x-name", "a"));
  ASSERT_EQ(h.events.size(), 1u);
  EXPECT_EQ(h.events[0].substr(h.events[0].size() - 9), " 1 x-name");
  (void)second;
}

// ---- a module-side listener: the slots the kit's invokers do not reach

std::vector<std::string> gModuleEvents;
QeDomServices const* gDom = nullptr;

std::string idOfNode(QeModuleContext* c, QeDomNode* node) {
  QeDomNode* a = gDom->getAttributeNode(c, node, "id");
  return a ? gDom->nodeText(c, a) : "?";
}

QePageUpdateListenerImpl moduleListenerTable() {
  QePageUpdateListenerImpl t{};
  t.onActiveAreaUpdate = [](QeModuleContext* c, void*, void*, void*, QeDomNode* area, int32_t change) {
    gModuleEvents.push_back("area " + idOfNode(c, area) + " " + std::to_string(change));
  };
  t.onContentFieldResultGroupUpdate = [](QeModuleContext* c, void*, void*, void*, QeDomNode* field, int32_t last,
                                         int32_t first) {
    gModuleEvents.push_back("group " + idOfNode(c, field) + " " + std::to_string(last) + std::to_string(first));
  };
  t.onUpdateBegin = [](QeModuleContext*, void*, void*, void*, int32_t, int32_t, int32_t) {
    gModuleEvents.push_back("begin");
  };
  t.onUpdateEnd = [](QeModuleContext*, void*, void*, void*) { gModuleEvents.push_back("end"); };
  return t;
}
const QePageUpdateListenerImpl kModuleListener = moduleListenerTable();
constexpr int32_t kModuleListenerType = 9300;
const void* moduleListenerInterface(QeModuleContext*, int32_t id) {
  return id == QE_IPageUpdateListener ? &kModuleListener : nullptr;
}
uint32_t moduleListenerSize() { return sizeof(QeObjectHeader); }
int32_t moduleListenerConstruct(QeModuleContext*, void*) { return 1; }
void moduleListenerDestroy(QeModuleContext*, void*) {}
extern const QeTypeDescriptor kModuleListenerDescriptor;
const QeConstructorTable kModuleListenerConstructors = {moduleListenerConstruct, nullptr, nullptr, nullptr};
const QeMethodTableHeader kModuleListenerMethods = {moduleListenerDestroy, &kModuleListenerDescriptor};
const QeClassRecord kModuleListenerClass = {moduleListenerSize, &kModuleListenerMethods, &kModuleListenerConstructors,
                                            moduleListenerInterface, nullptr, nullptr};
const QeTypeDescriptor kModuleListenerDescriptor = {QE_KIND_TYPE, 0, kModuleListenerType, QE_UserObjectBase, -1,
                                                    &kModuleListenerClass, nullptr, nullptr, nullptr, QE_TYPE_FORMAT, 0};

int32_t registerListenerType(const QeEngineCoreTable* core, _qeReference* engine, QeRegistrationFilter, void*) {
  QeModuleContext* c = core->getContext(engine, 0);
  return qeServices(c)->types->registerType(c, &kModuleListenerDescriptor);
}
int32_t enumerateListenerType(QeModuleContext* c, QeDescriptorCallback callback, void* user) {
  return callback(c, &kModuleListenerDescriptor, user);
}
const QeModuleDescriptor kListenerModule = {QE_MODULE_MAGIC, "PageListenerProbe", QE_MODULE_VERSION,
                                            QE_MODULE_VERSION, enumerateListenerType, nullptr,
                                            registerListenerType, {0, 0}};

class ModuleListenerTest : public DispatchTest {
 protected:
  void SetUp() override {
    DispatchTest::SetUp();
    gDom = dom;
    gModuleEvents.clear();
    ASSERT_TRUE(qeRegisterModule(engine, &kListenerModule, nullptr, nullptr)) << message();
    void* object = qeServices(context)->types->createObject(context, kModuleListenerType);
    ASSERT_NE(object, nullptr) << std::hex << error() << " " << message();
    _qeReference* listener = keep(qeServices(context)->references->newReference(context, object, 0));
    ASSERT_TRUE(pages->addListener(engine, page, listener)) << message();
  }
  void inTransaction(const std::function<void()>& edits) {
    const QeHistoryServices* histories = qeServices(context)->history;
    ASSERT_TRUE(histories->beginTransaction(context, history));
    edits();
    ASSERT_TRUE(histories->commitTransaction(context, history, 0, 0));
  }
  QeDomNode* withId(QeDomNode* parent, const char* name, const char* id) {
    QeDomNode* e = dom->createElement(context, tree, name);
    EXPECT_TRUE(dom->setTextAttribute(context, e, "id", id));
    EXPECT_TRUE(dom->appendChild(context, parent, e));
    return e;
  }
  std::vector<std::string> events(const char* prefix) const {
    std::vector<std::string> found;
    for (const std::string& e : gModuleEvents)
      if (e.rfind(prefix, 0) == 0) found.push_back(e);
    return found;
  }
};

TEST_F(ModuleListenerTest, ActiveAreasAddedAndRemovedCancelOut) {
  struct Case {
    const char* what;
    std::function<void()> edits;
    std::vector<std::string> told;
  } cases[] = {
      {"added", [this] { withId(content, "activeArea", "a1"); }, {"area a1 0"}},
      {"added then removed", [this] { ASSERT_TRUE(dom->detach(context, withId(content, "activeArea", "a2"))); }, {}},
      {"removed then added with its id",
       [this] {
         QeDomNode* existing = dom->firstChildElement(context, content, "activeArea");
         ASSERT_TRUE(dom->detach(context, existing));
         withId(content, "activeArea", "a1");
       },
       {"area a1 1"}},
  };
  for (const Case& k : cases) {
    gModuleEvents.clear();
    inTransaction(k.edits);
    EXPECT_EQ(events("area"), k.told) << k.what;
  }
}

TEST_F(ModuleListenerTest, ResultGroupsKnowTheirSiblings) {
  QeDomNode* a = withId(content, "textField", "A");
  QeDomNode* b = withId(content, "textField", "B");
  QeDomNode* cc = withId(content, "textField", "C");
  QeDomNode* area = withId(content, "activeArea", "X");
  QeDomNode* lone = withId(area, "textField", "L");
  gModuleEvents.clear();
  inTransaction([&] {
    for (QeDomNode* f : {a, b, cc}) element(f, "textResult");
  });
  EXPECT_EQ(events("group"), (std::vector<std::string>{"group C 10", "group B 00", "group A 01"}));
  EXPECT_EQ(gModuleEvents.front(), "begin");
  EXPECT_EQ(gModuleEvents.back(), "end");
  gModuleEvents.clear();
  element(lone, "textResult");
  EXPECT_EQ(events("group"), std::vector<std::string>{"group L 11"});
}

// At the end of a field batch, strokes elements whose tag the ink does not hold leave the layout (at any
// depth); a batch ended with skipPrune keeps them.
TEST_F(DispatchTest, AFieldBatchPrunesStaleStrokes) {
  _qeReference* ink = keep(pages->getInk2(engine, page));
  ASSERT_NE(ink, nullptr) << message();
  const auto* inks = static_cast<const QeZOrePrivApi*>(qeGetInterface(engine, QE_ZOrePriv));
  const _qeString name = text("LAYOUT_STROKES");
  const int64_t live = inks->addTag(engine, ink, nullptr, &name, nullptr, nullptr);
  ASSERT_GE(live, 0) << message();
  QeDomNode* l = layer();
  QeDomNode* kept = element(l, "strokes");
  ASSERT_TRUE(dom->setInt64Attribute(context, kept, "tag", live));
  QeDomNode* untagged = element(l, "strokes");
  QeDomNode* unknown = element(l, "strokes");
  ASSERT_TRUE(dom->setInt64Attribute(context, unknown, "tag", live + 1000));
  QeDomNode* group = element(l, "group");
  QeDomNode* nested = element(group, "strokes");
  ASSERT_TRUE(dom->setInt64Attribute(context, nested, "tag", -1));
  (void)untagged;

  void* object = qeServices(context)->references->resolveReference(context, page);
  const auto* pm = static_cast<const doc::page::PageMethods*>(static_cast<const QeObjectHeader*>(object)->methods);
  ASSERT_TRUE(pm->beginFieldBatch(context, object, nullptr, 0, 1));
  EXPECT_TRUE(pm->endFieldBatch(context, object, 1));
  EXPECT_EQ(dom->countChildElements(context, l, "strokes"), 3);
  EXPECT_EQ(dom->countChildElements(context, group, "strokes"), 1);

  ASSERT_TRUE(pm->beginFieldBatch(context, object, nullptr, 0, 0));
  EXPECT_TRUE(pm->endFieldBatch(context, object, 0));
  EXPECT_EQ(dom->countChildElements(context, l, "strokes"), 1);
  EXPECT_EQ(dom->countChildElements(context, group, "strokes"), 0);
  EXPECT_EQ(dom->firstChildElement(context, l, "strokes"), kept);
  // The live tag stays in the ink.
  _qeReference* segment = inks->getTagSegment(engine, ink, live);
  EXPECT_NE(segment, nullptr);
  if (segment) qeReleaseObject(engine, segment);
}

// An updated tag: a layout strokes tag marks its old and new ink in its layer; a field whose input tag
// changed is told and keeps its reference; a removed layout strokes tag leaves content references alone.
TEST_F(DispatchTest, UpdatedTagsMarkTheirInkAndTellTheirFields) {
  _qeReference* ink = keep(pages->getInk2(engine, page));
  ASSERT_NE(ink, nullptr) << message();
  const auto* formats = static_cast<const QeZOreStrokeFormatBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeFormatBuilder));
  const auto* builders = static_cast<const QeZOreStrokeBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeBuilder));
  const auto* inks = static_cast<const QeZOrePrivApi*>(qeGetInterface(engine, QE_ZOrePriv));
  _qeReference* formatBuilder = keep(qeCreateObject(engine, QE_InkStrokeFormatBuilder));
  for (const char* channel : {"X", "Y"}) {
    const _qeString name = text(channel);
    ASSERT_TRUE(formats->addChannel(engine, formatBuilder, nullptr, &name));
  }
  _qeReference* format = keep(formats->createStrokeFormat(engine, formatBuilder));
  const QeInkStrokeBuilderParameters parameters{format};
  for (float x : {300.0f, 600.0f}) {
    _qeReference* builder = keep(qeCreateObjectEx(engine, QE_InkStrokeBuilder, &parameters, sizeof parameters));
    for (int k = 0; k < 5; ++k) builders->addSampleXY(engine, builder, x + k, 400.0f + k);
    _qeReference* stroke = keep(builders->createStroke(engine, builder));
    ASSERT_TRUE(inks->addStroke(engine, ink, stroke)) << message();
  }
  void* inkObject = qeServices(context)->references->resolveReference(context, ink);
  const InkSegment first[] = {{{QE_INK_START_INCLUSIVE, 0, 0, 0}, {QE_INK_END_INCLUSIVE, 0, 4, 0}}};
  const InkSegment both[] = {{{QE_INK_START_INCLUSIVE, 0, 0, 0}, {QE_INK_END_INCLUSIVE, 0, 4, 1}}};
  const QeInkSegmentParameters firstBlock = {inkObject, first, 1, 0};
  const QeInkSegmentParameters bothBlock = {inkObject, both, 1, 0};
  _qeReference* firstInk = keep(qeCreateObjectEx(engine, QE_InkSegment, &firstBlock, sizeof firstBlock));
  _qeReference* bothInk = keep(qeCreateObjectEx(engine, QE_InkSegment, &bothBlock, sizeof bothBlock));
  const _qeString layoutName = text("LAYOUT_STROKES");
  const _qeString inputName = text("INPUT");
  const int64_t shown = inks->addTag(engine, ink, nullptr, &layoutName, firstInk, nullptr);
  const int64_t written = inks->addTag(engine, ink, nullptr, &inputName, firstInk, nullptr);
  const int64_t other = inks->addTag(engine, ink, nullptr, &layoutName, firstInk, nullptr);
  ASSERT_GE(shown, 0) << message();
  ASSERT_GE(written, 0) << message();
  ASSERT_GE(other, 0) << message();
  QeDomNode* l = layer();
  QeDomNode* strokes = element(l, "strokes");
  ASSERT_TRUE(dom->setInt64Attribute(context, strokes, "tag", shown));
  QeDomNode* field = element(content, "textField");
  ASSERT_TRUE(dom->setTextAttribute(context, field, "id", "f"));
  QeDomNode* input = element(field, "input");
  ASSERT_TRUE(dom->setInt64Attribute(context, input, "tag", written));
  QeDomNode* stray = element(field, "input");
  ASSERT_TRUE(dom->setInt64Attribute(context, stray, "tag", other));

  Heard& h = heard.emplace_back();
  listen(&h);
  ASSERT_TRUE(inks->updateTag(engine, ink, shown, bothInk, nullptr)) << message();
  EXPECT_NE(std::find(h.events.begin(), h.events.end(), "layer 0"), h.events.end());
  // Only the ink the tag gained is redrawn: the second stroke, and at most the bound it shares with the
  // first, not the first stroke's samples before it.
  EXPECT_GT(h.lastLayout.xmin, 303);
  EXPECT_LE(h.lastLayout.xmin, 600);
  EXPECT_GE(h.lastLayout.xmax, 604);
  EXPECT_EQ(dom->countChildElements(context, l, "strokes"), 1);
  // And when it loses it again, the same.
  h.events.clear();
  ASSERT_TRUE(inks->updateTag(engine, ink, shown, firstInk, nullptr)) << message();
  ASSERT_FALSE(h.events.empty());
  EXPECT_GT(h.lastLayout.xmin, 303);
  EXPECT_GE(h.lastLayout.xmax, 604);
  ASSERT_TRUE(inks->updateTag(engine, ink, shown, bothInk, nullptr)) << message();

  h.events.clear();
  ASSERT_TRUE(inks->updateTag(engine, ink, written, bothInk, nullptr)) << message();
  EXPECT_EQ(h.events, std::vector<std::string>{"input"});
  EXPECT_EQ(dom->getInt64Attribute(context, input, "tag", -1), written);

  // Only layout strokes tags changed: the content is not searched.
  h.events.clear();
  ASSERT_TRUE(inks->deleteTag(engine, ink, other)) << message();
  EXPECT_EQ(dom->getInt64Attribute(context, stray, "tag", -1), other);
  EXPECT_TRUE(std::find(h.events.begin(), h.events.end(), "input") == h.events.end());

  // A deleted tag named inside an analyzer result: the reference goes and the field's result is told.
  const int64_t analyzed = inks->addTag(engine, ink, nullptr, &inputName, firstInk, nullptr);
  ASSERT_GE(analyzed, 0) << message();
  QeDomNode* resultField = element(content, "textField");
  ASSERT_TRUE(dom->setTextAttribute(context, resultField, "id", "g"));
  QeDomNode* item = element(element(resultField, "analyzer2Result"), "item");
  ASSERT_TRUE(dom->setInt64Attribute(context, item, "tag", analyzed));
  h.events.clear();
  ASSERT_TRUE(inks->deleteTag(engine, ink, analyzed)) << message();
  EXPECT_EQ(dom->getAttributeNode(context, item, "tag"), nullptr);
  EXPECT_NE(std::find(h.events.begin(), h.events.end(), "result"), h.events.end());
}

// A field batch covers its fields and the fields whose input ink overlaps theirs: a tag deleted under the
// batch leaves those fields' references at once; the others are queued for the batch's end.
TEST_F(DispatchTest, AFieldBatchCoversFieldsOfOverlappingInk) {
  _qeReference* ink = keep(pages->getInk2(engine, page));
  ASSERT_NE(ink, nullptr) << message();
  const auto* formats = static_cast<const QeZOreStrokeFormatBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeFormatBuilder));
  const auto* builders = static_cast<const QeZOreStrokeBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeBuilder));
  const auto* inks = static_cast<const QeZOrePrivApi*>(qeGetInterface(engine, QE_ZOrePriv));
  _qeReference* formatBuilder = keep(qeCreateObject(engine, QE_InkStrokeFormatBuilder));
  for (const char* channel : {"X", "Y"}) {
    const _qeString name = text(channel);
    ASSERT_TRUE(formats->addChannel(engine, formatBuilder, nullptr, &name));
  }
  _qeReference* format = keep(formats->createStrokeFormat(engine, formatBuilder));
  const QeInkStrokeBuilderParameters parameters{format};
  for (float x : {300.0f, 600.0f}) {
    _qeReference* builder = keep(qeCreateObjectEx(engine, QE_InkStrokeBuilder, &parameters, sizeof parameters));
    for (int k = 0; k < 5; ++k) builders->addSampleXY(engine, builder, x + k, 400.0f + k);
    _qeReference* stroke = keep(builders->createStroke(engine, builder));
    ASSERT_TRUE(inks->addStroke(engine, ink, stroke)) << message();
  }
  void* inkObject = qeServices(context)->references->resolveReference(context, ink);
  const InkSegment first[] = {{{QE_INK_START_INCLUSIVE, 0, 0, 0}, {QE_INK_END_INCLUSIVE, 0, 4, 0}}};
  const InkSegment second[] = {{{QE_INK_START_INCLUSIVE, 0, 0, 1}, {QE_INK_END_INCLUSIVE, 0, 4, 1}}};
  const QeInkSegmentParameters firstBlock = {inkObject, first, 1, 0};
  const QeInkSegmentParameters secondBlock = {inkObject, second, 1, 0};
  _qeReference* firstInk = keep(qeCreateObjectEx(engine, QE_InkSegment, &firstBlock, sizeof firstBlock));
  _qeReference* secondInk = keep(qeCreateObjectEx(engine, QE_InkSegment, &secondBlock, sizeof secondBlock));
  const _qeString name = text("INPUT");
  const int64_t a = inks->addTag(engine, ink, nullptr, &name, firstInk, nullptr);
  const int64_t b = inks->addTag(engine, ink, nullptr, &name, firstInk, nullptr);
  const int64_t cTag = inks->addTag(engine, ink, nullptr, &name, secondInk, nullptr);
  ASSERT_GE(a, 0) << message();
  ASSERT_GE(b, 0) << message();
  ASSERT_GE(cTag, 0) << message();
  auto field = [&](const char* id, int64_t tag) {
    QeDomNode* f = element(content, "textField");
    EXPECT_TRUE(dom->setTextAttribute(context, f, "id", id));
    QeDomNode* input = element(f, "input");
    EXPECT_TRUE(dom->setInt64Attribute(context, input, "tag", tag));
    return input;
  };
  QeDomNode* inputA = field("A", a);
  QeDomNode* inputB = field("B", b);
  QeDomNode* inputC = field("C", cTag);
  QeDomNode* fieldA = dom->parent(context, inputA);

  Heard& h = heard.emplace_back();
  listen(&h);
  void* object = qeServices(context)->references->resolveReference(context, page);
  const auto* pm = static_cast<const doc::page::PageMethods*>(static_cast<const QeObjectHeader*>(object)->methods);
  ASSERT_TRUE(pm->beginFieldBatch(context, object, &fieldA, 1, 1)) << message();
  ASSERT_TRUE(inks->deleteTag(engine, ink, b)) << message();
  ASSERT_TRUE(inks->deleteTag(engine, ink, cTag)) << message();
  // B overlaps A: in the batch, its reference goes now; C is outside and keeps it until the batch ends.
  EXPECT_EQ(dom->getAttributeNode(context, inputB, "tag"), nullptr);
  EXPECT_EQ(dom->getInt64Attribute(context, inputC, "tag", -1), cTag);
  // B is told at once (the batch keeps notifying), C at the batch's end.
  EXPECT_EQ(std::count(h.events.begin(), h.events.end(), "input"), 1);
  pm->markFieldAspects(context, object, fieldA, 0xF);
  EXPECT_TRUE(pm->endFieldBatch(context, object, 1));
  element(layer(), "object", {{"x", 1}, {"y", 1}, {"width", 1}, {"height", 1}});  // the next dispatch
  EXPECT_EQ(std::count(h.events.begin(), h.events.end(), "input"), 2);
  EXPECT_EQ(dom->getInt64Attribute(context, inputC, "tag", -1), cTag);
  // A field added to no batch is refused.
  EXPECT_FALSE(pm->addFieldToBatch(context, object, nullptr));
}

}  // namespace
}  // namespace doctest
