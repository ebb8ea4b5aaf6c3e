// Pasting selected layout nodes of one page into another through the page model's internal table: layers,
// groups, transforms and the content guides that pasted guide elements reference.
#include <cfloat>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "doc_engine.h"
#include "qe/alloc_walk.h"
#include "qe/dom.h"
#include "qe/history.h"
#include "qe/ink.h"

namespace doctest {
namespace {

class PagePasteTest : public DocEngineTest {
 protected:
  void SetUp() override {
    DocEngineTest::SetUp();
    const auto* docs = static_cast<const QeIDocumentPriv*>(qeGetInterface(engine, QE_IDocumentPriv));
    pages = static_cast<const QeIPage*>(qeGetInterface(engine, QE_IPage));
    api = static_cast<const QeIPageSelectionPriv*>(qeGetInterface(engine, QE_IPageSelectionPriv));
    const std::string path = (root / "p.mirra").string(), temporary = (root / "t").string();
    const QeDocumentParameters parameters{0, path.c_str(), static_cast<int32_t>(path.size()), temporary.c_str(),
                                          static_cast<int32_t>(temporary.size()), 1, 0};
    document = keep(qeCreateObjectEx(engine, QE_Document, &parameters, sizeof parameters));
    ASSERT_NE(document, nullptr);
    sourceRef = keep(docs->addPage(engine, document));
    targetRef = keep(docs->addPage(engine, document));
    ASSERT_NE(targetRef, nullptr);
    source = treeOf(sourceRef);
    target = treeOf(targetRef);
    internal = static_cast<const QePageModelInternal*>(
        qeServices(context)->types->getFunctionTable(context, QE_IPageModelInternal));
    ASSERT_NE(internal, nullptr);
    ASSERT_NE(internal->pasteSelection, nullptr);
  }
  void TearDown() override {
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) qeReleaseObject(engine, *it);
    DocEngineTest::TearDown();
  }
  struct Tree {
    void* tree;
    QeDomNode* layout;
    QeDomNode* content;
  };
  Tree treeOf(_qeReference* page) {
    _qeReference* layoutRef = keep(pages->getLayout2(engine, page));
    QeDomNode* layout = dom()->nodeOfObject(context, resolve(layoutRef));
    void* tree = dom()->ownerTree(context, layout);
    QeDomNode* content = dom()->getOrCreateChild(context, dom()->parent(context, layout), "content", 1);
    return {tree, layout, content};
  }
  _qeReference* keep(_qeReference* reference) {
    if (reference) owned.push_back(reference);
    return reference;
  }
  void* resolve(_qeReference* reference) const {
    return qeServices(context)->references->resolveReference(context, reference);
  }
  const QeDomServices* dom() const { return qeServices(context)->dom; }
  void store(_qeReference* page, const std::function<void()>& edit) {
    void* h = qeServices(context)->history->historyOf(context, resolve(page));
    ASSERT_TRUE(qeServices(context)->history->beginTransaction(context, h));
    edit();
    ASSERT_TRUE(qeServices(context)->history->commitTransaction(context, h, 0, 0));
  }
  QeDomNode* element(const Tree& t, QeDomNode* parent, const char* name,
                     std::initializer_list<std::pair<const char*, const char*>> texts = {}) {
    QeDomNode* node = dom()->createElement(context, t.tree, name);
    for (const auto& [key, value] : texts) dom()->setTextAttribute(context, node, key, value);
    dom()->appendChild(context, parent, node);
    return node;
  }
  QeDomNode* object(const Tree& t, QeDomNode* parent, const char* url, const char* transform = nullptr) {
    QeDomNode* o = element(t, parent, "object", {{"url", url}, {"x", "0"}, {"y", "0"}, {"width", "1"}, {"height", "1"}});
    if (transform) dom()->setTextAttribute(context, o, "transform", transform);
    return o;
  }
  // Selects the object elements of the source page one by one.
  _qeReference* selectionOf(const std::vector<QeDomNode*>& nodes) {
    const QePageSelectionHandleParameters made{sourceRef};
    _qeReference* s = keep(qeCreateObjectEx(engine, QE_PageSelection, &made, sizeof made));
    EXPECT_NE(s, nullptr);
    for (QeDomNode* n : nodes) {
      const QeLayoutItemObjectParameters block{resolve(sourceRef), source.tree, source.layout, n};
      _qeReference* item = keep(qeCreateObjectEx(engine, QE_LayoutItemObject, &block, sizeof block));
      EXPECT_EQ(api->selectLayoutItem(engine, s, item, QE_SELECT_UNION), 1);
    }
    return s;
  }
  int32_t paste(_qeReference* selection) {
    void* h = qeServices(context)->history->historyOf(context, resolve(targetRef));
    EXPECT_TRUE(qeServices(context)->history->beginTransaction(context, h));
    const int32_t ok = internal->pasteSelection(context, resolve(targetRef), resolve(selection), nullptr);
    if (ok) EXPECT_TRUE(qeServices(context)->history->commitTransaction(context, h, 0, 0));
    else qeServices(context)->history->rollbackTransaction(context, h);
    return ok;
  }
  // "url" values (or names) of the element children, in order.
  std::vector<std::string> children(const QeDomNode* parent) const {
    std::vector<std::string> out;
    for (QeDomNode* n = parent ? dom()->firstChild(context, parent) : nullptr; n; n = dom()->nextSibling(context, n)) {
      if (dom()->nodeType(context, n) != QE_DOM_ELEMENT_NODE) continue;
      QeDomNode* url = dom()->getAttributeNode(context, n, "url");
      QeDomNode* id = dom()->getAttributeNode(context, n, "id");
      out.push_back(url ? dom()->nodeText(context, url) : id ? dom()->nodeText(context, id) : dom()->nodeName(context, n));
    }
    return out;
  }
  std::string text(const QeDomNode* e, const char* name) const {
    QeDomNode* a = e ? dom()->getAttributeNode(context, e, name) : nullptr;
    return a ? dom()->nodeText(context, a) : "";
  }
  QeDomNode* layers(const Tree& t) const { return dom()->firstChildElement(context, t.layout, "layers"); }

  const QeIPage* pages = nullptr;
  const QeIPageSelectionPriv* api = nullptr;
  const QePageModelInternal* internal = nullptr;
  _qeReference* document = nullptr;
  _qeReference* sourceRef = nullptr;
  _qeReference* targetRef = nullptr;
  Tree source{}, target{};
  std::vector<_qeReference*> owned;
};

TEST_F(PagePasteTest, OnlySelectedNodesAndTheGroupsHoldingThem) {
  QeDomNode *kept = nullptr, *dropped = nullptr, *alone = nullptr, *fresh = nullptr;
  store(sourceRef, [&] {
    QeDomNode* l = element(source, dom()->getOrCreateChild(context, source.layout, "layers", 1), "layer", {{"id", "L0"}});
    QeDomNode* g1 = element(source, l, "group");
    kept = object(source, g1, "kept");
    dropped = object(source, g1, "dropped");
    QeDomNode* g2 = element(source, l, "group");
    object(source, g2, "unselected");
    alone = object(source, l, "alone");
    QeDomNode* n = element(source, dom()->getOrCreateChild(context, source.layout, "layers", 1), "layer", {{"id", "New"}});
    fresh = object(source, n, "fresh");
    object(source, n, "stale");
  });
  store(targetRef, [&] {
    QeDomNode* l = element(target, dom()->getOrCreateChild(context, target.layout, "layers", 1), "layer", {{"id", "L0"}});
    object(target, l, "own");
  });
  _qeReference* s = selectionOf({kept, alone, fresh});
  ASSERT_EQ(paste(s), 1) << std::hex << qeGetError(engine);
  // The existing layer gets the selected children appended; an unselected group vanishes.
  EXPECT_EQ(children(layers(target)), (std::vector<std::string>{"L0", "New"}));
  QeDomNode* l0 = dom()->firstChildElement(context, layers(target), "layer");
  EXPECT_EQ(children(l0), (std::vector<std::string>{"own", "group", "alone"}));
  EXPECT_EQ(children(dom()->firstChildElement(context, l0, "group")), std::vector<std::string>{"kept"});
  // A layer the target does not have comes with the selected nodes only.
  EXPECT_EQ(children(dom()->childElementAt(context, layers(target), "layer", 1)), std::vector<std::string>{"fresh"});
  // Nothing selected: nothing pasted.
  _qeReference* none = selectionOf({});
  ASSERT_EQ(paste(none), 1);
  EXPECT_EQ(children(l0).size(), 3u);
}

TEST_F(PagePasteTest, TransformsAreCopiedOnceAndNeverOverwritten) {
  QeDomNode *first = nullptr, *second = nullptr, *other = nullptr;
  store(sourceRef, [&] {
    QeDomNode* t = dom()->getOrCreateChild(context, source.layout, "transforms", 1);
    element(source, t, "transform", {{"id", "t1"}, {"a", "2"}, {"e", "2"}});
    element(source, t, "transform", {{"id", "same"}, {"c", "5"}});
    QeDomNode* l = element(source, dom()->getOrCreateChild(context, source.layout, "layers", 1), "layer", {{"id", "L"}});
    first = object(source, l, "first", "t1");
    second = object(source, l, "second", "t1");
    other = object(source, l, "other", "same");
  });
  store(targetRef, [&] {
    QeDomNode* t = dom()->getOrCreateChild(context, target.layout, "transforms", 1);
    element(target, t, "transform", {{"id", "t1"}, {"a", "3"}});
    element(target, t, "transform", {{"id", "same"}, {"c", "5"}});
  });
  ASSERT_EQ(paste(selectionOf({first, second, other})), 1) << std::hex << qeGetError(engine);
  QeDomNode* transforms = dom()->firstChildElement(context, target.layout, "transforms");
  // The target's "t1" keeps its values; the pasted nodes follow one copy under a new id.
  EXPECT_EQ(children(transforms), (std::vector<std::string>{"t1", "same", "transform1"}));
  EXPECT_EQ(text(dom()->firstChildElement(context, transforms, "transform"), "a"), "3");
  QeDomNode* layer = dom()->firstChildElement(context, layers(target), "layer");
  std::vector<std::string> references;
  for (QeDomNode* n = dom()->firstChild(context, layer); n; n = dom()->nextSibling(context, n))
    references.push_back(text(n, "transform"));
  EXPECT_EQ(references, (std::vector<std::string>{"transform1", "transform1", "same"}));
}

TEST_F(PagePasteTest, GuidesAreReusedWhenEqualAndCopiedOnceWhenNot) {
  std::vector<QeDomNode*> refs;
  store(sourceRef, [&] {
    QeDomNode* g = dom()->getOrCreateChild(context, source.content, "guides", 1);
    element(source, g, "horizontalLineSet", {{"id", "ruled"}, {"y0", "10"}, {"dy", "20"}, {"count", "3"}});
    element(source, g, "horizontalLineSet", {{"id", "near"}, {"y0", "100"}, {"dy", "8"}});
    element(source, g, "horizontalLineSet", {{"id", "fresh"}, {"y0", "1"}});
    QeDomNode* l = element(source, dom()->getOrCreateChild(context, source.layout, "layers", 1), "layer", {{"id", "L"}});
    for (const char* ref : {"ruled", "ruled", "near", "fresh"}) refs.push_back(element(source, l, "guide", {{"ref", ref}}));
  });
  store(targetRef, [&] {
    QeDomNode* g = dom()->getOrCreateChild(context, target.content, "guides", 1);
    element(target, g, "horizontalLineSet", {{"id", "ruled"}, {"y0", "10"}, {"dy", "20"}, {"count", "4"}});
    // Equal within 2^-22 of the larger value.
    QeDomNode* near = element(target, g, "horizontalLineSet", {{"id", "near"}, {"dy", "8"}});
    dom()->setDoubleAttribute(context, near, "y0", 100.0 * (1 + 1.0 / (1 << 23)));
  });
  const QePageSelectionHandleParameters made{sourceRef};
  _qeReference* s = keep(qeCreateObjectEx(engine, QE_PageSelection, &made, sizeof made));
  ASSERT_EQ(api->selectByType(engine, s, QE_LayoutItemGuide, QE_SELECT_SET), 1);
  ASSERT_EQ(paste(s), 1) << std::hex << qeGetError(engine);
  QeDomNode* guides = dom()->firstChildElement(context, target.content, "guides");
  EXPECT_EQ(children(guides), (std::vector<std::string>{"ruled", "near", "guide1", "fresh"}));
  QeDomNode* layer = dom()->firstChildElement(context, layers(target), "layer");
  std::vector<std::string> references;
  for (QeDomNode* n = dom()->firstChild(context, layer); n; n = dom()->nextSibling(context, n)) references.push_back(text(n, "ref"));
  EXPECT_EQ(references, (std::vector<std::string>{"guide1", "guide1", "near", "fresh"}));
}

// The page's paste through its client interface: one undo step, and the pasted selection holds exactly what
// the paste added.
TEST_F(PagePasteTest, ThePagePastesInOneStep) {
  QeDomNode* a = nullptr;
  store(sourceRef, [&] {
    QeDomNode* l = element(source, dom()->getOrCreateChild(context, source.layout, "layers", 1), "layer", {{"id", "L0"}});
    a = object(source, l, "a");
  });
  QeDomNode* own = nullptr;
  store(targetRef, [&] {
    QeDomNode* l = element(target, dom()->getOrCreateChild(context, target.layout, "layers", 1), "layer", {{"id", "L0"}});
    own = object(target, l, "own");
  });
  _qeReference* s = selectionOf({a});
  const QePageSelectionHandleParameters made{targetRef};
  _qeReference* pasted = keep(qeCreateObjectEx(engine, QE_PageSelection, &made, sizeof made));
  ASSERT_NE(pasted, nullptr);
  // Argument checks, in order; nothing changes.
  EXPECT_EQ(pages->paste2(engine, s, s), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OPERATION);
  EXPECT_STREQ(qeGetErrorMessage(engine), "target is not a qePage");
  EXPECT_EQ(pages->paste2(engine, targetRef, targetRef), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OBJECT);
  EXPECT_STREQ(qeGetErrorMessage(engine), "selection is not a qePageSelection");
  EXPECT_EQ(pages->paste3(engine, targetRef, targetRef, pasted), 0);
  EXPECT_STREQ(qeGetErrorMessage(engine), "sourceSelection is not a qePageSelection");
  EXPECT_EQ(pages->paste3(engine, targetRef, s, targetRef), 0);
  EXPECT_STREQ(qeGetErrorMessage(engine), "pastedSelection is not a qePageSelection");
  EXPECT_EQ(pages->paste3(engine, targetRef, s, s), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT);
  EXPECT_STREQ(qeGetErrorMessage(engine), "pastedSelection comes from a different page");
  QeDomNode* l0 = dom()->firstChildElement(context, layers(target), "layer");
  EXPECT_EQ(children(l0), std::vector<std::string>{"own"});
  // Pasted: the target's selection holds the pasted object only.
  ASSERT_EQ(pages->paste3(engine, targetRef, s, pasted), 1) << std::hex << qeGetError(engine) << qeGetErrorMessage(engine);
  EXPECT_EQ(children(l0), (std::vector<std::string>{"own", "a"}));
  const auto* m = static_cast<const QePageSelectionMethods*>(static_cast<const QeObjectHeader*>(resolve(pasted))->methods);
  QeDomNode* const* items = nullptr;
  uint32_t count = 0;
  ASSERT_TRUE(m->getLayerItems(context, resolve(pasted), 0, &items, &count));
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(items[0], dom()->childElementAt(context, l0, "object", 1));
  // One undo takes the whole paste back.
  void* h = qeServices(context)->history->historyOf(context, resolve(targetRef));
  _qeReference* history = keep(qeServices(context)->references->newReference(context, h, 0));
  const auto* histories = static_cast<const QeIHistoryManager*>(qeGetInterface(engine, QE_IHistoryManager));
  ASSERT_TRUE(histories->undo(engine, history));
  EXPECT_EQ(children(l0), std::vector<std::string>{"own"});
  // paste2: the same, without a pasted selection.
  ASSERT_EQ(pages->paste2(engine, targetRef, s), 1);
  EXPECT_EQ(children(l0), (std::vector<std::string>{"own", "a"}));
  (void)own;
}

TEST_F(PagePasteTest, TheArgumentsAreChecked) {
  EXPECT_EQ(internal->pasteSelection(context, resolve(targetRef), resolve(targetRef), nullptr), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OBJECT);
  // A page without strokes selected whole: nothing in the ink, the layers go on (none here).
  const QePageSelectionHandleParameters made{sourceRef};
  _qeReference* s = keep(qeCreateObjectEx(engine, QE_PageSelection, &made, sizeof made));
  ASSERT_EQ(api->select(engine, s, sourceRef, QE_SELECT_SET), 1);
  EXPECT_EQ(paste(s), 1) << std::hex << qeGetError(engine);
}

}  // namespace
}  // namespace doctest

namespace doctest {
namespace {

// Every allocation of making a page selection, selecting by shape and by type, and pasting the selected
// layout nodes fails once: the run fails with an error reported, or succeeds; nothing leaks or crashes.
TEST_F(PagePasteTest, EveryFailedAllocation) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  QeDomNode* layer = nullptr;
  store(sourceRef, [&] {
    QeDomNode* t = dom()->getOrCreateChild(context, source.layout, "transforms", 1);
    element(source, t, "transform", {{"id", "t1"}, {"a", "2"}});
    QeDomNode* g = dom()->getOrCreateChild(context, source.content, "guides", 1);
    element(source, g, "horizontalLineSet", {{"id", "ruled"}, {"y0", "10"}, {"dy", "20"}});
    layer = element(source, dom()->getOrCreateChild(context, source.layout, "layers", 1), "layer", {{"id", "L"}});
    QeDomNode* group = element(source, layer, "group");
    object(source, group, "a", "t1");
    element(source, layer, "guide", {{"ref", "ruled"}});
  });
  store(targetRef, [&] {
    QeDomNode* g = dom()->getOrCreateChild(context, target.content, "guides", 1);
    element(target, g, "horizontalLineSet", {{"id", "ruled"}, {"y0", "11"}});
    // The document counts the pages' references to "a" from here on: every run finds its entry.
    QeDomNode* l = element(target, dom()->getOrCreateChild(context, target.layout, "layers", 1), "layer", {{"id", "X"}});
    object(target, l, "a");
  });
  void* h = qeServices(context)->history->historyOf(context, resolve(targetRef));
  const auto* selections = static_cast<const QeISelectionApi*>(qeGetInterface(engine, QE_ISelection));
  _qeReference* s = nullptr;
  const qe::AllocWalk result = qe::walkAllocations(
      [&] {
        if (s) qeReleaseObject(engine, s);
        s = nullptr;
        qeServices(context)->history->beginTransaction(context, h);
      },
      [&] {
        const QePageSelectionHandleParameters made{sourceRef};
        s = qeCreateObjectEx(engine, QE_PageSelection, &made, sizeof made);
        const QeRectangle all{-10, -10, 100, 100};
        const bool ok = s && selections->selectRectangle(engine, s, &all, QE_SELECT_SET) == 1 &&
                        api->selectByType(engine, s, QE_LayoutItemGuide, QE_SELECT_UNION) == 1 &&
                        internal->pasteSelection(context, resolve(targetRef), resolve(s), nullptr) == 1;
        return ok;
      },
      [&](bool ok, uint64_t failAt) {
        if (!ok) {
          EXPECT_NE(error(), 0) << failAt;
        }
        // Whatever was written goes again with the transaction.
        qeServices(context)->history->rollbackTransaction(context, h);
        EXPECT_EQ(children(layers(target)), std::vector<std::string>{"X"})
            << failAt;
      });
  if (s) qeReleaseObject(engine, s);
  EXPECT_GT(result.allocations, 0u);
  EXPECT_EQ(result.allocations, result.failedRuns);
}

}  // namespace
}  // namespace doctest
