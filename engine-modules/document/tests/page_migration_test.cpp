// Pages stored in older page formats are upgraded when they bind.
#include <cstring>
#include <string>

#include "doc_engine.h"
#include "package/document.h"
#include "qe/dom.h"
#include "qe/history.h"

namespace doctest {
namespace {

#define PAGE_OPEN(v) "<page xmlns=\"" QE_PAGE_NAMESPACE "\" version=\"" v "\">"

class PageMigrationTest : public DocEngineTest {
 protected:
  void SetUp() override {
    DocEngineTest::SetUp();
    docs = static_cast<const QeIDocumentPriv*>(qeGetInterface(engine, QE_IDocumentPriv));
    pages = static_cast<const QeIPage*>(qeGetInterface(engine, QE_IPage));
    ASSERT_NE(docs, nullptr);
    ASSERT_NE(pages, nullptr);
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
  std::string message() const { return qeGetErrorMessage(engine) ? qeGetErrorMessage(engine) : ""; }
  _qeReference* open() {
    const std::string path = (root / "m.mirra").string(), temporary = (root / "t").string();
    const QeDocumentParameters parameters{0, path.c_str(), static_cast<int32_t>(path.size()), temporary.c_str(),
                                          static_cast<int32_t>(temporary.size()), 1, 0};
    return keep(qeCreateObjectEx(engine, QE_Document, &parameters, sizeof parameters));
  }
  // A document whose one page holds `tree` as stored; answers it opened again, its page not yet loaded.
  _qeReference* documentWithPage(const std::string& tree) {
    _qeReference* d = open();
    if (!d) return nullptr;
    int32_t policy = 0;
    EXPECT_TRUE(qeSetProperty(engine, d, QE_DOCUMENT_PROPERTY_STORAGE_POLICY, &policy, sizeof policy));
    _qeReference* page = keep(docs->addPage(engine, d));
    char id[16] = {};
    _qeString out{id, sizeof id};
    EXPECT_TRUE(pages->getId(engine, page, nullptr, &out));
    release(page);
    EXPECT_TRUE(docs->saveToTemp2(engine, d)) << message();
    spit(root / "t" / "m.mirra-files" / "pages" / id / "page.xml", tree);
    release(d);
    return open();
  }
  // The page tree as XML once the page is loaded, or "" when it does not load.
  std::string loadedTree(_qeReference* d) {
    _qeReference* page = keep(docs->getPageAt(engine, d, 0));
    _qeReference* content = page ? keep(pages->getContent2(engine, page)) : nullptr;
    if (!content) return {};
    QeDomNode* node = qeServices(context)->dom->nodeOfObject(
        context, qeServices(context)->references->resolveReference(context, content));
    char* xml = qeServices(context)->dom->writeXml(context, qeServices(context)->dom->ownerTree(context, node), nullptr,
                                                   nullptr);
    std::string result = xml ? xml : "";
    qeServices(context)->memory->freeMemory(context, xml);
    const auto at = result.find("<page");
    return at == std::string::npos ? result : result.substr(at);
  }

  const QeIDocumentPriv* docs = nullptr;
  const QeIPage* pages = nullptr;
  std::vector<_qeReference*> owned;
};

TEST_F(PageMigrationTest, EquationFieldsBecomeMathFields) {
  _qeReference* d = documentWithPage(
      PAGE_OPEN("1") "<content><equationField id=\"f\" a=\"1\"><equationResult><equationRuleNode n=\"2\"/>x"
                     "</equationResult></equationField><textField><equationResult/></textField></content>"
                     "<layout/></page>");
  ASSERT_NE(d, nullptr) << message();
  // Only what lies below an equation field of "content" is renamed; attributes, text and order stay.
  EXPECT_EQ(loadedTree(d),
            PAGE_OPEN("5") "<content><mathField id=\"f\" a=\"1\"><mathResult><mathRuleNode n=\"2\"/>x"
                           "</mathResult></mathField><textField><equationResult/></textField></content>"
                           "<layout/></page>")
      << message();
  // The upgrade is not an edit the user can undo.
  _qeReference* page = keep(docs->getPageAt(engine, d, 0));
  const auto* versionable = static_cast<const QeIVersionable*>(qeGetInterface(engine, QE_IVersionable));
  const auto* histories = static_cast<const QeIHistoryManager*>(qeGetInterface(engine, QE_IHistoryManager));
  _qeReference* history = versionable->getHistoryManager(engine, page);
  ASSERT_NE(history, nullptr);
  EXPECT_EQ(histories->canUndo(engine, history), 0);
}

TEST_F(PageMigrationTest, TextStructuresTakeTheCurrentForm) {
  _qeReference* d = documentWithPage(
      PAGE_OPEN("4") "<content><textField><textResult/></textField>"
                     "<textField><textResult/><textStructure><textItem/><listItem t=\"1\"/><other/>"
                     "<divItem/></textStructure></textField><textField/></content><layout/></page>");
  ASSERT_NE(d, nullptr) << message();
  EXPECT_EQ(loadedTree(d),
            PAGE_OPEN("5") "<content><textField><textResult/><textStructure migrate=\"1\"/></textField>"
                           "<textField><textResult/><textStructure><item type=\"1\"/><item t=\"1\" type=\"2\"/>"
                           "<other/><item type=\"3\"/></textStructure></textField><textField/></content>"
                           "<layout/></page>")
      << message();
}

TEST_F(PageMigrationTest, LayoutObjectsOfOlderPagesAreRecorded) {
  _qeReference* d = documentWithPage(
      PAGE_OPEN("3") "<content/><layout><layers><layer><group><object url=\"objects/a.png\"/></group></layer>"
                     "<layer><object url=\"objects/b.png\"/></layer></layers></layout></page>");
  ASSERT_NE(d, nullptr) << message();
  for (const char* url : {"objects/a.png", "objects/b.png"}) {
    const _qeString u{url, static_cast<int32_t>(std::strlen(url))};
    QeBlob blob{const_cast<char*>("abc"), 3};
    ASSERT_TRUE(docs->addObjectFromMemory(engine, d, nullptr, &u, &blob)) << message();
  }
  ASSERT_NE(loadedTree(d), "") << message();
  auto* document = static_cast<doc::document::Document*>(qeServices(context)->references->resolveReference(context, d));
  const auto* methods = static_cast<const doc::document::DocumentMethods*>(
      static_cast<const QeObjectHeader*>(static_cast<void*>(document))->methods);
  for (const char* url : {"objects/a.png", "objects/b.png"}) {
    int32_t count = -1;
    ASSERT_TRUE(methods->getObjectLayoutReferenceCount(context, document, url, -1, &count)) << message();
    EXPECT_EQ(count, 1) << url;
  }
}

TEST_F(PageMigrationTest, PagesThatCannotBeUpgradedDoNotLoad) {
  struct Case {
    const char* tree;
    int32_t error;
  };
  const Case cases[] = {
      {PAGE_OPEN("0") "<content/><layout/></page>", 0x01020000},
      {PAGE_OPEN("6") "<content/><layout/></page>", 0x01020000},
      // Without "content" nothing can be upgraded; no error of the binding's own.
      {PAGE_OPEN("2") "<layout/></page>", 0},
  };
  for (const Case& c : cases) {
    _qeReference* d = documentWithPage(c.tree);
    ASSERT_NE(d, nullptr) << message();
    EXPECT_EQ(loadedTree(d), "") << c.tree;
    if (c.error) {
      EXPECT_EQ(qeGetError(engine), c.error) << c.tree;
    }
    release(d);
  }
}

}  // namespace
}  // namespace doctest
