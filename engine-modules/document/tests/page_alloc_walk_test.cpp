// Every allocation of adding a page, loading a stored one and dispatching a change failed once through
// the engine's allocation seam: each run fails with a reported error or succeeds, and nothing leaks or
// crashes (the sanitizers watch the whole walk).
#include <cstring>

#include "doc_engine.h"
#include "qe/alloc_walk.h"
#include "qe/dom.h"

namespace doctest {
namespace {

class PageAllocWalkTest : public DocEngineTest {
 protected:
  void SetUp() override {
    DocEngineTest::SetUp();
    if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
    docs = static_cast<const QeIDocumentPriv*>(qeGetInterface(engine, QE_IDocumentPriv));
    pages = static_cast<const QeIPage*>(qeGetInterface(engine, QE_IPage));
    path = (root / "a.mirra").string();
    temporary = (root / "t").string();
  }
  void TearDown() override {
    qeAllocSeamDisarm();
    DocEngineTest::TearDown();
  }
  _qeReference* open() {
    const QeDocumentParameters parameters{0, path.c_str(), static_cast<int32_t>(path.size()), temporary.c_str(),
                                          static_cast<int32_t>(temporary.size()), 1, 0};
    return qeCreateObjectEx(engine, QE_Document, &parameters, sizeof parameters);
  }
  void release(_qeReference*& r) {
    if (r) qeReleaseObject(engine, r);
    r = nullptr;
  }
  void expectReported(bool ok, uint64_t failAt) {
    if (!ok && failAt) {
      EXPECT_NE(qeGetError(engine), 0) << failAt;
    }
  }

  const QeIDocumentPriv* docs = nullptr;
  const QeIPage* pages = nullptr;
  std::string path, temporary;
};

TEST_F(PageAllocWalkTest, AddingAPage) {
  _qeReference* d = nullptr;
  _qeReference* page = nullptr;
  _qeReference* content = nullptr;
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] {
        fs::remove_all(root / "t");
        fs::remove(path);
        d = open();
        ASSERT_NE(d, nullptr);
      },
      [&] {
        page = docs->addPage(engine, d);
        content = page ? pages->getContent2(engine, page) : nullptr;
        return content != nullptr;
      },
      [&](bool ok, uint64_t failAt) {
        expectReported(ok, failAt);
        if (ok) {
          EXPECT_EQ(docs->getPageCount(engine, d), 1);
        }
        release(content);
        release(page);
        release(d);
      });
  EXPECT_GT(walk.allocations, 0u);
  EXPECT_GT(walk.failedRuns, 0u);
}

TEST_F(PageAllocWalkTest, LoadingAStoredPageAndTellingAListener) {
  {
    _qeReference* d = open();
    ASSERT_NE(d, nullptr);
    int32_t policy = 1;
    ASSERT_TRUE(qeSetProperty(engine, d, QE_DOCUMENT_PROPERTY_STORAGE_POLICY, &policy, sizeof policy));
    _qeReference* page = docs->addPage(engine, d);
    ASSERT_NE(page, nullptr);
    const _qeString sheet{"ink { color: #FF0000FF }", 24};
    ASSERT_TRUE(pages->setStyleSheetFromString2(engine, page, nullptr, &sheet, 0));
    ASSERT_TRUE(docs->save2(engine, d));
    release(page);
    release(d);
  }
  static int told;
  static QeIPageUpdateListener table{};
  table.onLayoutUpdate = [](void*, _qeReference*, _qeReference*, const QeExtent*) { ++told; };
  _qeReference* d = nullptr;
  _qeReference* page = nullptr;
  _qeReference* layout = nullptr;
  _qeReference* listener = nullptr;
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] {
        fs::remove_all(root / "t");
        d = open();
        ASSERT_NE(d, nullptr);
        const QeUserObjectParameters parameters{nullptr, nullptr};
        listener = qeCreateObjectEx(engine, QE_UserObject, &parameters, sizeof parameters);
        static_cast<const QeIUserObjectPriv*>(qeGetInterface(engine, QE_IUserObjectPriv))
            ->registerInterface(engine, listener, QE_IPageUpdateListener, &table);
        told = 0;
      },
      [&] {
        page = docs->getPageAt(engine, d, 0);
        layout = page && pages->addListener(engine, page, listener) ? pages->getLayout2(engine, page) : nullptr;
        if (!layout) return false;
        const QeDomServices* dom = qeServices(context)->dom;
        QeDomNode* node = dom->nodeOfObject(context, qeServices(context)->references->resolveReference(context, layout));
        QeDomNode* layers = node ? dom->getOrCreateChild(context, node, "layers", 1) : nullptr;
        QeDomNode* layer = layers ? dom->getOrCreateChild(context, layers, "layer", 1) : nullptr;
        QeDomNode* object = layer ? dom->createElement(context, dom->ownerTree(context, node), "object") : nullptr;
        if (!object) return false;
        for (const char* a : {"x", "y", "width", "height"}) dom->setFloatAttribute(context, object, a, 5);
        return dom->appendChild(context, layer, object) != 0;
      },
      [&](bool ok, uint64_t failAt) {
        expectReported(ok, failAt);
        if (ok && !failAt) {
          EXPECT_GE(told, 1);
        }
        release(layout);
        release(page);
        release(listener);
        release(d);
      });
  EXPECT_GT(walk.failedRuns, 0u);
}

}  // namespace
}  // namespace doctest
