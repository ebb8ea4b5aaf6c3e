// Pasting selected layout nodes of one page into another through the page model's internal table: layers,
// groups, transforms and the content guides that pasted guide elements reference.
#include <cfloat>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "doc_engine.h"
#include "module/ink_calls.h"
#include "page/page.h"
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

namespace doctest {
namespace {

// Pastes with strokes: the strokes, the fields over them, the areas that hold those fields, and tags.
class PagePasteInkTest : public PagePasteTest {
 protected:
  void SetUp() override {
    PagePasteTest::SetUp();
    inks = static_cast<const QeZOrePrivApi*>(qeGetInterface(engine, QE_ZOrePriv));
    sourceInk = inkOf(sourceRef);
    targetInk = inkOf(targetRef);
    ops = static_cast<const QeInkIntervalsOperations*>(qeServices(context)->types->getFunctionTable(context, QE_InkIntervals));
  }
  _qeReference* inkOf(_qeReference* page) {
    void* object = resolve(page);
    return keep(qeServices(context)->references->newReference(
        context, doc::page::methodsOf(object)->getInk(context, object), 0));
  }
  void stroke(_qeReference* ink, float x) {
    _qeReference* made = keep(newStroke(x, 1, 0, 2));
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(inks->addStroke(engine, ink, made));
  }
  // Whole raw strokes first to last (10 samples each).
  static InkSegment strokes(uint32_t first, uint32_t last) {
    return {{QE_INK_START_INCLUSIVE, 0, 0, first}, {QE_INK_END_INCLUSIVE, 0, 9, last}};
  }
  _qeReference* segment(_qeReference* ink, const std::vector<InkSegment>& segments) {
    const QeInkSegmentParameters block = {resolve(ink), segments.data(), static_cast<uint32_t>(segments.size()), 0};
    return keep(qeCreateObjectEx(engine, QE_InkSegment, &block, sizeof block));
  }
  int64_t tagOver(const char* name, uint32_t first, uint32_t last) {
    const _qeString n{name, static_cast<int32_t>(std::strlen(name))};
    return inks->addTag(engine, sourceInk, nullptr, &n, segment(sourceInk, {strokes(first, last)}), nullptr);
  }
  QeDomNode* field(QeDomNode* parent, const char* kind, const char* id, int64_t tag) {
    QeDomNode* f = element(source, parent, kind, {{"id", id}});
    dom()->setInt64Attribute(context, element(source, f, "input"), "tag", tag);
    return f;
  }
  _qeReference* selectStrokes(const std::vector<InkSegment>& segments) {
    const QePageSelectionHandleParameters made{sourceRef};
    _qeReference* s = keep(qeCreateObjectEx(engine, QE_PageSelection, &made, sizeof made));
    EXPECT_EQ(api->select(engine, s, segment(sourceInk, segments), QE_SELECT_SET), 1);
    return s;
  }
  // As the page pastes: in a transaction and a field batch of the page model. The error of a failure is
  // kept in `failure` (ending the batch and the rollback clear it).
  int32_t pasteInBatch(_qeReference* selection) {
    void* page = resolve(targetRef);
    void* h = qeServices(context)->history->historyOf(context, page);
    EXPECT_TRUE(qeServices(context)->history->beginTransaction(context, h));
    EXPECT_TRUE(doc::page::methodsOf(page)->beginFieldBatch(context, page, nullptr, 0, 1));
    const int32_t ok = internal->pasteSelection(context, page, resolve(selection), nullptr);
    failure = qeGetError(engine);
    EXPECT_TRUE(doc::page::methodsOf(page)->endFieldBatch(context, page, 0));
    if (ok) EXPECT_TRUE(qeServices(context)->history->commitTransaction(context, h, 0, 0));
    else qeServices(context)->history->rollbackTransaction(context, h);
    return ok;
  }
  bool targetHasTag(int64_t tag) const { return doc::inkTagSegment(context, resolve(targetInk), tag) != nullptr; }
  std::string rangeText(const std::vector<InkSegment>& segments) const {
    char* text = ops->formatIntervals(context, segments.data(), static_cast<uint32_t>(segments.size()));
    std::string out = text ? text : "";
    qeServices(context)->memory->freeMemory(context, text);
    return out;
  }
  const QeZOrePrivApi* inks = nullptr;
  const QeInkIntervalsOperations* ops = nullptr;
  _qeReference* sourceInk = nullptr;
  _qeReference* targetInk = nullptr;
  int32_t failure = 0;
};

TEST_F(PagePasteInkTest, FieldsAndAreasFollowTheirStrokes) {
  for (float x : {0.0f, 20.0f, 40.0f, 60.0f}) stroke(sourceInk, x);
  for (float x : {0.0f, 20.0f}) stroke(targetInk, x);
  const int64_t textTag = tagOver("INPUT", 0, 0), shape = tagOver("INPUT", 1, 2), result = tagOver("SHAPE", 1, 1),
                drawing = tagOver("INPUT", 3, 3), math = tagOver("INPUT", 0, 0);
  store(sourceRef, [&] {
    QeDomNode* t = field(source.content, "textField", "t", textTag);
    dom()->setTextAttribute(context, t, "uuid", "0123");
    element(source, t, "textResult", {{"range", "[0:0,0:5]"}, {"uuid", "4567"}});
    field(source.content, "mathField", "m", math);
    QeDomNode* a = element(source, source.content, "activeArea", {{"id", "activeArea2"}});
    QeDomNode* s = field(a, "shapeField", "s", shape);
    element(source, s, "conf");
    dom()->setInt64Attribute(context, element(source, element(source, s, "shapeResult"), "shape"), "tag", result);
    QeDomNode* unselected = element(source, source.content, "activeArea", {{"id", "activeArea5"}});
    field(unselected, "drawingField", "d", drawing);
  });
  store(targetRef, [&] {
    for (const char* id : {"activeArea1", "activeArea2", "activeArea7", "activeArea3b"})
      element(target, target.content, "activeArea", {{"id", id}});
    element(target, target.content, "textField", {{"id", "t"}});
    element(target, target.content, "textField", {{"id", "field4"}});
  });
  ASSERT_EQ(pasteInBatch(selectStrokes({strokes(0, 1)})), 1) << std::hex << qeGetError(engine);
  // The text field's id is taken: "field" and the next number; the math field keeps its id; the area
  // whose field lies outside the selection is not pasted, the other takes the next area number.
  EXPECT_EQ(children(target.content), (std::vector<std::string>{"activeArea1", "activeArea2", "activeArea7",
                                                                 "activeArea3b", "t", "field4", "field5", "m",
                                                                 "activeArea8"}));
  QeDomNode* pastedText = dom()->childElementAt(context, target.content, "textField", 2);
  EXPECT_EQ(text(pastedText, "uuid"), "");
  QeDomNode* textResult = dom()->firstChildElement(context, pastedText, "textResult");
  EXPECT_EQ(text(textResult, "uuid"), "");
  // The copies follow the target's two strokes.
  EXPECT_EQ(text(textResult, "range"), rangeText({{{QE_INK_START_INCLUSIVE, 0, 0, 2}, {QE_INK_END_INCLUSIVE, 0, 5, 2}}}));
  const int64_t pastedInput = dom()->getInt64Attribute(context, dom()->firstChildElement(context, pastedText, "input"), "tag", -1);
  EXPECT_NE(pastedInput, -1);
  EXPECT_TRUE(targetHasTag(pastedInput));
  // A shape field covered in part comes without its result, and the result's tag leaves the target ink.
  QeDomNode* area = dom()->childElementAt(context, target.content, "activeArea", 4);
  QeDomNode* pastedShape = dom()->firstChildElement(context, area, "shapeField");
  ASSERT_NE(pastedShape, nullptr);
  EXPECT_EQ(text(pastedShape, "id"), "s");
  EXPECT_EQ(dom()->firstChildElement(context, pastedShape, "shapeResult"), nullptr);
  EXPECT_NE(dom()->firstChildElement(context, pastedShape, "conf"), nullptr);
  EXPECT_TRUE(targetHasTag(dom()->getInt64Attribute(context, dom()->firstChildElement(context, pastedShape, "input"), "tag", -1)));
  int32_t shapeTags = 0;
  for (int64_t id = 0; id < 64; ++id)
    if (targetHasTag(id)) {
      void* segmentObject = doc::inkTagSegment(context, resolve(targetInk), id);
      using NameFn = const char* (*)(QeModuleContext*, void*, int64_t);
      const char* name = reinterpret_cast<NameFn>(const_cast<void*>(doc::inkWord(resolve(targetInk), 34)))(
          context, resolve(targetInk), id);
      shapeTags += segmentObject && name && std::string(name) == "SHAPE";
    }
  EXPECT_EQ(shapeTags, 0);
}

TEST_F(PagePasteInkTest, AnAnalyzerFieldKeepsOnlyGroupsOfPastedInk) {
  for (float x : {0.0f, 20.0f}) stroke(sourceInk, x);
  const int64_t input = tagOver("INPUT", 0, 1), kept = tagOver("GROUP", 0, 0), gone = tagOver("GROUP", 1, 1);
  store(sourceRef, [&] {
    QeDomNode* a = field(source.content, "analyzerField", "a", input);
    QeDomNode* r = element(source, a, "analyzer2Result");
    dom()->setInt64Attribute(context, element(source, element(source, r, "group"), "item"), "tag", kept);
    dom()->setInt64Attribute(context, element(source, element(source, r, "group"), "item"), "tag", gone);
    QeDomNode* b = field(source.content, "analyzerField", "b", input);
    dom()->setInt64Attribute(context, element(source, element(source, element(source, b, "analyzer2Result"), "group"), "item"), "tag", gone);
  });
  ASSERT_EQ(pasteInBatch(selectStrokes({strokes(0, 0)})), 1) << std::hex << qeGetError(engine);
  // Field "b" had only the group over the stroke left behind: it is not pasted.
  EXPECT_EQ(children(target.content), std::vector<std::string>{"a"});
  QeDomNode* result = dom()->firstChildElement(context, dom()->firstChildElement(context, target.content, "analyzerField"), "analyzer2Result");
  EXPECT_EQ(dom()->countChildElements(context, result, "group"), 1);
}

TEST_F(PagePasteInkTest, ThePagesPasteAndItsChecks) {
  for (float x : {0.0f, 20.0f}) {
    stroke(sourceInk, x);
    stroke(targetInk, x);
  }
  const int64_t input = tagOver("INPUT", 0, 1);
  store(sourceRef, [&] { field(source.content, "drawingField", "d", input); });
  const auto errorText = [&] { return std::string(qeGetErrorMessage(engine) ? qeGetErrorMessage(engine) : ""); };
  _qeReference* selection = selectStrokes({strokes(0, 1)});
  // Checks first: nothing is pasted.
  EXPECT_EQ(pages->paste2(engine, targetRef, targetInk), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OBJECT);
  EXPECT_EQ(errorText(), "selection is not a qePageSelection");
  EXPECT_EQ(pages->paste2(engine, document, selection), 0);
  EXPECT_EQ(errorText(), "target is not a qePage");
  EXPECT_EQ(pages->paste3(engine, targetRef, targetInk, selection), 0);
  EXPECT_EQ(errorText(), "sourceSelection is not a qePageSelection");
  EXPECT_EQ(pages->paste3(engine, targetRef, selection, targetInk), 0);
  EXPECT_EQ(errorText(), "pastedSelection is not a qePageSelection");
  EXPECT_EQ(pages->paste3(engine, targetRef, selection, selection), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT);
  EXPECT_EQ(errorText(), "pastedSelection comes from a different page");
  EXPECT_TRUE(children(target.content).empty());
  // Pasted with a selection of the target: it holds what the paste added, the target's own strokes not.
  const QePageSelectionHandleParameters made{targetRef};
  _qeReference* added = keep(qeCreateObjectEx(engine, QE_PageSelection, &made, sizeof made));
  ASSERT_EQ(pages->paste3(engine, targetRef, selection, added), 1) << std::hex << qeGetError(engine);
  EXPECT_EQ(children(target.content), std::vector<std::string>{"d"});
  const InkSegment* segments = nullptr;
  uint32_t count = 0;
  void* ink = api ? qeServices(context)->references->resolveReference(context, keep(api->getInkSelection(engine, added))) : nullptr;
  static_cast<const QeInkIntervalsMethods*>(static_cast<const QeObjectHeader*>(ink)->methods)->getSegments(context, ink, &segments, &count);
  EXPECT_EQ(ops->countStrokes(segments, count), 2u);
  EXPECT_FALSE(ops->intersectsIntervals(segments, count, std::vector<InkSegment>{strokes(0, 1)}.data(), 1));
  // A second paste without a target: one more field under a new id.
  ASSERT_EQ(pages->paste2(engine, targetRef, selection), 1) << std::hex << qeGetError(engine);
  EXPECT_EQ(children(target.content), (std::vector<std::string>{"d", "field1"}));
}

// The page's content edits check their selection and transform before anything changes; the layout's
// edit operations behind them are not built, so a call that passes the checks is refused.
TEST_F(PagePasteInkTest, ContentEditsCheckTheirArguments) {
  stroke(sourceInk, 0);
  stroke(targetInk, 0);
  const QePageSelectionHandleParameters made{targetRef};
  _qeReference* own = keep(qeCreateObjectEx(engine, QE_PageSelection, &made, sizeof made));
  ASSERT_EQ(api->select(engine, own, targetRef, QE_SELECT_SET), 1);
  _qeReference* other = selectStrokes({strokes(0, 0)});
  const float identity[6] = {1, 0, 0, 0, 1, 0}, singular[6] = {1, 2, 0, 2, 4, 0};
  void* h = qeServices(context)->history->historyOf(context, resolve(targetRef));
  const auto* versions = static_cast<const QeIHistoryManager*>(qeGetInterface(engine, QE_IHistoryManager));
  const auto* versionable = static_cast<const QeIVersionable*>(qeGetInterface(engine, QE_IVersionable));
  _qeReference* history = keep(versionable->getHistoryManager(engine, targetRef));
  ASSERT_NE(h, nullptr);
  const int32_t depth = versions->getUndoStackDepth(engine, history);
  struct Case {
    const char* name;
    std::function<int32_t()> call;
    int32_t error;
  };
  const Case cases[] = {
      {"transform without a transform", [&] { return pages->transform(engine, targetRef, own, nullptr); }, QE_INVALID_USER_BUFFER},
      {"a singular transform", [&] { return pages->transform(engine, targetRef, own, singular); }, QE_INVALID_ARGUMENT},
      {"another page's ink", [&] { return pages->transform(engine, targetRef, other, identity); }, QE_INVALID_ARGUMENT},
      {"erase of another page's ink", [&] { return pages->erase(engine, targetRef, other); }, QE_INVALID_ARGUMENT},
      {"erase of an ink", [&] { return pages->erase(engine, targetRef, targetInk); }, QE_INVALID_OBJECT},
      {"a reference that is no selection", [&] { return pages->stackUnder(engine, targetRef, own, targetInk); }, QE_INVALID_OBJECT},
      {"bring to front", [&] { return pages->bringToFront(engine, targetRef, own); }, QE_INVALID_OPERATION},
      {"a valid transform", [&] { return pages->transform(engine, targetRef, own, identity); }, QE_INVALID_OPERATION},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(), 0) << c.name;
    EXPECT_EQ(qeGetError(engine), c.error) << c.name;
    EXPECT_EQ(versions->getUndoStackDepth(engine, history), depth) << c.name;
  }
}

// Every allocation of the page's paste of strokes with a field over them fails once: the paste fails with
// an error and leaves the target as it was, or succeeds and is undone; nothing leaks.
TEST_F(PagePasteInkTest, EveryFailedAllocationOfAStrokePaste) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  for (float x : {0.0f, 20.0f}) stroke(sourceInk, x);
  const int64_t input = tagOver("INPUT", 0, 1);
  store(sourceRef, [&] {
    QeDomNode* a = element(source, source.content, "activeArea", {{"id", "activeArea1"}});
    QeDomNode* d = field(a, "drawingField", "d", input);
    element(source, d, "drawingResult", {{"range", "[0:0,1:9]"}});
  });
  _qeReference* selection = selectStrokes({strokes(0, 1)});
  const auto* versionable = static_cast<const QeIVersionable*>(qeGetInterface(engine, QE_IVersionable));
  const auto* histories = static_cast<const QeIHistoryManager*>(qeGetInterface(engine, QE_IHistoryManager));
  _qeReference* history = keep(versionable->getHistoryManager(engine, targetRef));
  const qe::AllocWalk result = qe::walkAllocations(
      [&] {}, [&] { return pages->paste2(engine, targetRef, selection) == 1; },
      [&](bool ok, uint64_t failAt) {
        if (!ok) {
          EXPECT_NE(error(), 0) << failAt;
        } else {
          EXPECT_TRUE(histories->undo(engine, history)) << failAt;
        }
        EXPECT_TRUE(children(target.content).empty()) << failAt;
      });
  EXPECT_GT(result.allocations, 0u);
  EXPECT_EQ(result.allocations, result.failedRuns);
}

// A content field's ink is that of its input tag; a field without one, and objects of other kinds, have none.
TEST_F(PagePasteInkTest, TheInkOfAContentField) {
  stroke(sourceInk, 0);
  const int64_t input = tagOver("INPUT", 0, 0);
  store(sourceRef, [&] {
    field(source.content, "drawingField", "d", input);
    element(source, source.content, "drawingField", {{"id", "bare"}});
  });
  const auto* contents = static_cast<const QeIContentPriv*>(qeGetInterface(engine, QE_IContentPriv));
  ASSERT_NE(contents, nullptr);
  _qeReference* content = keep(pages->getContent2(engine, sourceRef));
  const _qeString d{"d", 1}, bare{"bare", 4};
  _qeReference* tagged = keep(contents->getField(engine, content, nullptr, const_cast<_qeString*>(&d)));
  _qeReference* untagged = keep(contents->getField(engine, content, nullptr, const_cast<_qeString*>(&bare)));
  ASSERT_NE(tagged, nullptr);
  ASSERT_NE(untagged, nullptr);
  EXPECT_EQ(pages->getInkTagIdForObject(engine, sourceRef, tagged), input);
  EXPECT_EQ(pages->isObjectAssociatedWithInkTagId(engine, sourceRef, tagged), 1);
  EXPECT_EQ(pages->isObjectAssociatedWithInkSegment(engine, sourceRef, tagged), 1);
  _qeReference* segmentRef = keep(pages->getInkSegmentForObject(engine, sourceRef, tagged));
  ASSERT_NE(segmentRef, nullptr);
  EXPECT_EQ(resolve(segmentRef), doc::inkTagSegment(context, resolve(sourceInk), input));
  EXPECT_EQ(pages->getInkTagIdForObject(engine, sourceRef, untagged), -1);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_STATE);
  EXPECT_EQ(pages->isObjectAssociatedWithInkTagId(engine, sourceRef, untagged), 0);
  EXPECT_EQ(pages->getInkSegmentForObject(engine, sourceRef, untagged), nullptr);
  EXPECT_EQ(pages->getInkTagIdForObject(engine, sourceRef, sourceInk), -1);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OBJECT);
  EXPECT_EQ(pages->isObjectAssociatedWithInkTagId(engine, sourceRef, sourceInk), 0);
}

TEST_F(PagePasteInkTest, PartOfATextFieldIsRefusedAndNothingStays) {
  for (float x : {0.0f, 20.0f}) stroke(sourceInk, x);
  const int64_t input = tagOver("INPUT", 0, 1);
  store(sourceRef, [&] { field(source.content, "textField", "t", input); });
  EXPECT_EQ(pasteInBatch(selectStrokes({strokes(0, 0)})), 0);
  EXPECT_EQ(failure, QE_INVALID_OPERATION);
  EXPECT_TRUE(children(target.content).empty());
}

}  // namespace
}  // namespace doctest
