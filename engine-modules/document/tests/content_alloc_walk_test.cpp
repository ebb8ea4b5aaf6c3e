// Every allocation of content edits failed once through the engine's allocation seam: each run fails
// with a reported error and leaves the content as it was, or succeeds; nothing leaks or crashes.
#include <cfloat>
#include <cstring>
#include <functional>
#include <string>

#include "doc_engine.h"
#include "qe/alloc_walk.h"
#include "qe/dom.h"

namespace doctest {
namespace {

class ContentAllocWalkTest : public DocEngineTest {
 protected:
  void SetUp() override {
    DocEngineTest::SetUp();
    if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
    docs = static_cast<const QeIDocumentPriv*>(qeGetInterface(engine, QE_IDocumentPriv));
    pages = static_cast<const QeIPage*>(qeGetInterface(engine, QE_IPage));
  }
  void TearDown() override {
    qeAllocSeamDisarm();
    release(contentRef);
    release(page);
    release(d);
    DocEngineTest::TearDown();
  }
  void release(_qeReference*& r) {
    if (r) qeReleaseObject(engine, r);
    r = nullptr;
  }
  void prepare() {
    release(contentRef);
    release(page);
    release(d);
    fs::remove_all(root / "t");
    fs::remove(root / "w.mirra");
    const std::string path = (root / "w.mirra").string(), temporary = (root / "t").string();
    const QeDocumentParameters parameters{0, path.c_str(), static_cast<int32_t>(path.size()), temporary.c_str(),
                                          static_cast<int32_t>(temporary.size()), 1, 0};
    d = qeCreateObjectEx(engine, QE_Document, &parameters, sizeof parameters);
    ASSERT_NE(d, nullptr);
    page = docs->addPage(engine, d);
    ASSERT_NE(page, nullptr);
    contentRef = pages->getContent2(engine, page);
    ASSERT_NE(contentRef, nullptr);
    content = qeServices(context)->references->resolveReference(context, contentRef);
    table = static_cast<const QeContentElementTable*>(
        qeServices(context)->objects->queryInterface(context, content, QE_IContentPriv));
    ASSERT_NE(table, nullptr);
    void* field = table->addNewField(context, content, QE_FIELD_TEXT, "a/f");
    ASSERT_NE(field, nullptr);
    qeServices(context)->holds->releaseObject(context, field);
    before = xml();
  }
  std::string xml() {
    const QeDomServices* dom = qeServices(context)->dom;
    QeDomNode* node = dom->nodeOfObject(context, content);
    char* text = dom->writeXml(context, dom->ownerTree(context, node), node, nullptr);
    std::string result = text ? text : "";
    qeServices(context)->memory->freeMemory(context, text);
    return result;
  }
  void walk(const std::function<bool()>& operation) {
    const qe::AllocWalk result = qe::walkAllocations([&] { prepare(); }, operation, [&](bool ok, uint64_t failAt) {
      if (!ok) {
        EXPECT_NE(failAt, 0u);
        EXPECT_NE(qeGetError(engine), 0) << failAt;
        EXPECT_EQ(xml(), before) << failAt;
      }
    });
    EXPECT_GT(result.allocations, 0u);
  }

  const QeIDocumentPriv* docs = nullptr;
  const QeIPage* pages = nullptr;
  _qeReference* d = nullptr;
  _qeReference* page = nullptr;
  _qeReference* contentRef = nullptr;
  void* content = nullptr;
  const QeContentElementTable* table = nullptr;
  std::string before;
};

TEST_F(ContentAllocWalkTest, AddingAFieldInANewArea) {
  walk([&] {
    void* field = table->addNewField(context, content, QE_FIELD_SHAPE, "b/g");
    if (field) qeServices(context)->holds->releaseObject(context, field);
    return field != nullptr;
  });
}

TEST_F(ContentAllocWalkTest, MovingAFieldAndAddingAGuide) {
  walk([&] { return table->renameField(context, content, "a/f", "g") != 0; });
  const QeGuideData data{QE_HORIZONTAL_LINE_SET, QE_GUIDE_TEXT_BASELINE, 10, 5, 3, 1, 0, 100};
  const QeGuidePositioning positioning{QE_RELATIVE_TO_TOP, QE_RELATIVE_TO_LEFT, QE_RELATIVE_TO_RIGHT};
  walk([&] { return table->addGuideEx(context, content, "g1", &data, &positioning) != 0; });
}

}  // namespace
}  // namespace doctest

namespace doctest {
namespace {

// Loading a stored page of format 1, which is upgraded as it binds.
TEST_F(ContentAllocWalkTest, UpgradingAStoredPage) {
  std::string id;
  {
    prepare();
    char bytes[16] = {};
    _qeString out{bytes, sizeof bytes};
    ASSERT_TRUE(pages->getId(engine, page, nullptr, &out));
    id = bytes;
    int32_t policy = 0;
    ASSERT_TRUE(qeSetProperty(engine, d, QE_DOCUMENT_PROPERTY_STORAGE_POLICY, &policy, sizeof policy));
    ASSERT_TRUE(docs->saveToTemp2(engine, d));
    release(contentRef);
    release(page);
    release(d);
  }
  const std::string stored =
      "<page xmlns=\"" QE_PAGE_NAMESPACE "\" version=\"1\"><content><equationField id=\"e\"><equationResult>"
      "<equationRuleNode/></equationResult></equationField><textField><textResult/><textStructure><listItem/>"
      "</textStructure></textField></content><layout><layers><layer><object url=\"objects/a.png\"/></layer>"
      "</layers></layout></page>";
  const fs::path saved = root / "saved";
  fs::remove_all(saved);
  fs::copy(root / "t", saved, fs::copy_options::recursive);
  spit(saved / "w.mirra-files" / "pages" / id / "page.xml", stored);
  _qeReference* loaded = nullptr;
  const qe::AllocWalk result = qe::walkAllocations(
      [&] {
        fs::remove_all(root / "t");
        fs::copy(saved, root / "t", fs::copy_options::recursive);
        const std::string path = (root / "w.mirra").string(), temporary = (root / "t").string();
        const QeDocumentParameters parameters{0, path.c_str(), static_cast<int32_t>(path.size()), temporary.c_str(),
                                              static_cast<int32_t>(temporary.size()), 1, 0};
        d = qeCreateObjectEx(engine, QE_Document, &parameters, sizeof parameters);
        ASSERT_NE(d, nullptr);
      },
      [&] {
        loaded = docs->getPageAt(engine, d, 0);
        contentRef = loaded ? pages->getContent2(engine, loaded) : nullptr;
        return contentRef != nullptr;
      },
      [&](bool ok, uint64_t failAt) {
        if (!ok) {
          EXPECT_NE(failAt, 0u);
          EXPECT_NE(qeGetError(engine), 0) << failAt;
        }
        release(contentRef);
        release(loaded);
        release(d);
      });
  EXPECT_GT(result.allocations, 0u);
}

}  // namespace
}  // namespace doctest
