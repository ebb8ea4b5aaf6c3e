// Page selections over a real page: strokes of the page ink under "strokes" elements, objects and guides
// of two layers; reached through their client interfaces (the ink module's QE_ISelection, IPageSelectionPriv)
// and, for what only the module calls, through their method table with the probe's context.
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "doc_engine.h"
#include "qe/alloc_walk.h"
#include "qe/dom.h"
#include "qe/history.h"
#include "qe/ink.h"
#include "page/page.h"
#include "selection/arguments.h"
#include "selection/detached.h"

namespace doctest {
namespace {

std::vector<uint32_t> gFlags;

class PageSelectionTest : public DocEngineTest {
 protected:
  void SetUp() override {
    DocEngineTest::SetUp();
    const auto* docs = static_cast<const QeIDocumentPriv*>(qeGetInterface(engine, QE_IDocumentPriv));
    const auto* pages = static_cast<const QeIPage*>(qeGetInterface(engine, QE_IPage));
    api = static_cast<const QeIPageSelectionPriv*>(qeGetInterface(engine, QE_IPageSelectionPriv));
    selections = static_cast<const QeISelectionApi*>(qeGetInterface(engine, QE_ISelection));
    inks = static_cast<const QeZOrePrivApi*>(qeGetInterface(engine, QE_ZOrePriv));
    ASSERT_NE(api, nullptr);
    ASSERT_NE(selections, nullptr);
    const std::string path = (root / "s.mirra").string(), temporary = (root / "t").string();
    const QeDocumentParameters parameters{0, path.c_str(), static_cast<int32_t>(path.size()), temporary.c_str(),
                                          static_cast<int32_t>(temporary.size()), 1, 0};
    document = keep(qeCreateObjectEx(engine, QE_Document, &parameters, sizeof parameters));
    ASSERT_NE(document, nullptr);
    pageRef = keep(docs->addPage(engine, document));
    otherPageRef = keep(docs->addPage(engine, document));
    ASSERT_NE(otherPageRef, nullptr);
    _qeReference* layoutRef = keep(pages->getLayout2(engine, pageRef));
    ASSERT_NE(layoutRef, nullptr);
    layout = dom()->nodeOfObject(context, resolve(layoutRef));
    tree = dom()->ownerTree(context, layout);
    void* pageObject = resolve(pageRef);
    inkRef = keep(qeServices(context)->references->newReference(
        context, doc::page::methodsOf(pageObject)->getInk(context, pageObject), 0));
    ASSERT_NE(inkRef, nullptr);
    // Two strokes: one under the tag of a "strokes" element, one free.
    strokeAt(100, 200);
    strokeAt(300, 300);
    const InkSegment first = {{QE_INK_START_INCLUSIVE, 0, 0, 0}, {QE_INK_END_INCLUSIVE, 0, 9, 0}};
    const QeInkSegmentParameters block = {resolve(inkRef), &first, 1, 0};
    _qeReference* segment = keep(qeCreateObjectEx(engine, QE_InkSegment, &block, sizeof block));
    ASSERT_NE(segment, nullptr);
    const _qeString name{"LAYOUT_STROKES", 14};
    tag = inks->addTag(engine, inkRef, nullptr, &name, segment, nullptr);
    ASSERT_GE(tag, 0);
    store([&] {
      QeDomNode* layers = element(layout, "layers");
      bottom = element(layers, "layer", {{"id", "L0"}});
      top = element(layers, "layer", {{"id", "L1"}});
      strokes = element(bottom, "strokes");
      dom()->setInt64Attribute(context, strokes, "tag", tag);
      below = element(bottom, "object", {{"url", "a"}, {"x", "10"}, {"y", "10"}, {"width", "20"}, {"height", "20"}});
      later = element(bottom, "object", {{"url", "b"}, {"x", "15"}, {"y", "15"}, {"width", "20"}, {"height", "20"}});
      above = element(top, "object", {{"url", "c"}, {"x", "500"}, {"y", "500"}, {"width", "10"}, {"height", "10"}});
    });
    const QePageSelectionHandleParameters made{pageRef};
    selection = keep(qeCreateObjectEx(engine, QE_PageSelection, &made, sizeof made));
    ASSERT_NE(selection, nullptr) << std::hex << qeGetError(engine);
    object = resolve(selection);
    gFlags.clear();
  }
  void TearDown() override {
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) qeReleaseObject(engine, *it);
    DocEngineTest::TearDown();
  }
  _qeReference* keep(_qeReference* reference) {
    if (reference) owned.push_back(reference);
    return reference;
  }
  void* resolve(_qeReference* reference) const {
    return qeServices(context)->references->resolveReference(context, reference);
  }
  const QeDomServices* dom() const { return qeServices(context)->dom; }
  void store(const std::function<void()>& edit) {
    void* page = resolve(pageRef);
    void* h = qeServices(context)->history->historyOf(context, page);
    ASSERT_TRUE(qeServices(context)->history->beginTransaction(context, h));
    edit();
    ASSERT_TRUE(qeServices(context)->history->commitTransaction(context, h, 0, 0));
  }
  QeDomNode* element(QeDomNode* parent, const char* name,
                     std::initializer_list<std::pair<const char*, const char*>> texts = {}) {
    QeDomNode* node = dom()->createElement(context, tree, name);
    for (const auto& [key, value] : texts) dom()->setTextAttribute(context, node, key, value);
    dom()->appendChild(context, parent, node);
    return node;
  }
  void strokeAt(float x, float y) {
    const auto* formats =
        static_cast<const QeZOreStrokeFormatBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeFormatBuilder));
    const auto* builders = static_cast<const QeZOreStrokeBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeBuilder));
    _qeReference* formatBuilder = keep(qeCreateObject(engine, QE_InkStrokeFormatBuilder));
    for (const char* channel : {"X", "Y"}) {
      const _qeString c{channel, 1};
      ASSERT_TRUE(formats->addChannel(engine, formatBuilder, nullptr, &c));
    }
    _qeReference* format = keep(formats->createStrokeFormat(engine, formatBuilder));
    const QeInkStrokeBuilderParameters block{format};
    _qeReference* builder = keep(qeCreateObjectEx(engine, QE_InkStrokeBuilder, &block, sizeof block));
    for (int k = 0; k < 10; ++k) builders->addSampleXY(engine, builder, x + k, y + 2.0f * k);
    _qeReference* stroke = keep(builders->createStroke(engine, builder));
    ASSERT_TRUE(inks->addStroke(engine, inkRef, stroke));
  }
  const QePageSelectionMethods* methods() const {
    return static_cast<const QePageSelectionMethods*>(static_cast<const QeObjectHeader*>(object)->methods);
  }
  std::vector<QeDomNode*> listed(int32_t layer) const {
    QeDomNode* const* items = nullptr;
    uint32_t count = 0;
    if (!methods()->getLayerItems(context, object, layer, &items, &count)) return {nullptr};
    return {items, items + count};
  }
  bool inkSelected() const {
    void* ink = methods()->getInkSelection(context, object);
    return !static_cast<const QeInkSelectionImpl*>(qeServices(context)->objects->queryInterface(context, ink, QE_ISelection))
                ->isEmpty(context, ink);
  }
  _qeReference* listener() {
    static QeISelectionChangeListenerClient table{};
    table.onSelectionChanged = [](void*, _qeReference*, _qeReference*, uint32_t flags) { gFlags.push_back(flags); };
    const QeUserObjectParameters parameters{nullptr, nullptr};
    _qeReference* user = keep(qeCreateObjectEx(engine, QE_UserObject, &parameters, sizeof parameters));
    static_cast<const QeIUserObjectPriv*>(qeGetInterface(engine, QE_IUserObjectPriv))
        ->registerInterface(engine, user, QE_ISelectionChangeListener, &table);
    return user;
  }
  std::string message() const { return qeGetErrorMessage(engine) ? qeGetErrorMessage(engine) : ""; }
  QeExtent extent() const {
    const auto* provider =
        static_cast<const QeExtentProviderImpl*>(qeServices(context)->objects->queryInterface(context, object, QE_IExtentProvider));
    QeExtent e{3.4028235e38f, 3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
    EXPECT_TRUE(provider->getExtent(context, object, &e));
    return e;
  }
  void setMode(int32_t key, int32_t value) {
    const QePropertyDescriptor* descriptor = nullptr;
    void* holder = nullptr;
    ASSERT_TRUE(qeServices(context)->objects->getProperty(context, object, key, &descriptor, &holder));
    ASSERT_TRUE(descriptor->set(context, holder, &value));
  }

  const QeIPageSelectionPriv* api = nullptr;
  const QeISelectionApi* selections = nullptr;
  const QeZOrePrivApi* inks = nullptr;
  _qeReference* document = nullptr;
  _qeReference* pageRef = nullptr;
  _qeReference* otherPageRef = nullptr;
  _qeReference* inkRef = nullptr;
  _qeReference* selection = nullptr;
  void* object = nullptr;
  void* tree = nullptr;
  QeDomNode* layout = nullptr;
  QeDomNode *bottom = nullptr, *top = nullptr, *strokes = nullptr, *below = nullptr, *later = nullptr, *above = nullptr;
  int64_t tag = -1;
  std::vector<_qeReference*> owned;
};

TEST_F(PageSelectionTest, ANewSelectionIsEmptyWithAListPerLayer) {
  EXPECT_EQ(selections->isEmpty(engine, selection), 1);
  EXPECT_TRUE(listed(0).empty());
  EXPECT_TRUE(listed(1).empty());
  EXPECT_FALSE(methods()->getLayerItems(context, object, 2, nullptr, nullptr));
  const QeExtent e = extent();
  EXPECT_EQ(e.xmin, 3.4028235e38f);
  EXPECT_EQ(e.xmax, -3.4028235e38f);
  _qeReference* page = keep(api->getPage(engine, selection));
  EXPECT_EQ(resolve(page), resolve(pageRef));
  // Forms that match no creation block, and handles that are not pages.
  const uint32_t wrong[5] = {};
  EXPECT_EQ(qeCreateObjectEx(engine, QE_PageSelection, wrong, sizeof wrong), nullptr);
  EXPECT_EQ(qeGetError(engine), QE_NO_SUCH_CONSTRUCTOR);
  const QePageSelectionHandleParameters notAPage{inkRef};
  EXPECT_EQ(qeCreateObjectEx(engine, QE_PageSelection, &notAPage, sizeof notAPage), nullptr);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OBJECT);
}

TEST_F(PageSelectionTest, ListenersAreToldOfEveryChange) {
  _qeReference* user = listener();
  ASSERT_EQ(selections->addChangeListener(engine, selection, user), 1) << message();
  EXPECT_EQ(selections->addChangeListener(engine, selection, user), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_STATE);
  // Even when nothing was selected.
  selections->selectNone(engine, selection);
  EXPECT_EQ(gFlags, std::vector<uint32_t>{1});
  ASSERT_EQ(selections->removeChangeListener(engine, selection, user), 1);
  EXPECT_EQ(selections->removeChangeListener(engine, selection, user), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_STATE);
  selections->selectNone(engine, selection);
  EXPECT_EQ(gFlags.size(), 1u);
}

TEST_F(PageSelectionTest, SelectAllListsEveryItemInDocumentOrder) {
  ASSERT_EQ(selections->selectAll(engine, selection), 1) << message();
  EXPECT_EQ(listed(0), (std::vector<QeDomNode*>{strokes, below, later}));
  EXPECT_EQ(listed(1), std::vector<QeDomNode*>{above});
  EXPECT_TRUE(inkSelected());
  EXPECT_EQ(selections->isEmpty(engine, selection), 0);
  selections->selectNone(engine, selection);
  EXPECT_EQ(selections->isEmpty(engine, selection), 1);
  EXPECT_FALSE(inkSelected());
}

TEST_F(PageSelectionTest, ItemTypes) {
  ASSERT_EQ(api->selectByType(engine, selection, QE_LayoutItemObject, QE_SELECT_SET), 1) << message();
  EXPECT_EQ(listed(0), (std::vector<QeDomNode*>{below, later}));
  EXPECT_EQ(listed(1), std::vector<QeDomNode*>{above});
  EXPECT_FALSE(inkSelected()) << "the strokes stay as they were";
  EXPECT_EQ(api->selectByType(engine, selection, 4711, QE_SELECT_SET), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT);
  EXPECT_EQ(message(), "itemType 4711 is not supported");
  EXPECT_EQ(api->selectByType(engine, inkRef, QE_LayoutItemObject, QE_SELECT_SET), 0);
  EXPECT_EQ(message(), "target is not a qePageSelection");
  // The ink part: the whole ink.
  ASSERT_EQ(api->selectByType(engine, selection, QE_Ink, QE_SELECT_UNION), 1) << message();
  EXPECT_TRUE(inkSelected());
  // DIFFERENCE takes the objects out again, and the strokes element follows the ink.
  ASSERT_EQ(api->selectByType(engine, selection, QE_LayoutItemObject, QE_SELECT_DIFFERENCE), 1);
  EXPECT_TRUE(listed(1).empty());
  EXPECT_EQ(listed(0), std::vector<QeDomNode*>{strokes});
}

TEST_F(PageSelectionTest, TagAttributesAsStoredValues) {
  struct Case {
    std::function<void(QeDomNode*)> write;
    bool selects;
  };
  // Texts must read whole; reals round to the nearest id, halves away from zero (2.5 names tag 3).
  const std::vector<Case> cases = {
      {[&](QeDomNode* e) { dom()->setTextAttribute(context, e, "tag", (std::to_string(tag) + "a").c_str()); }, false},
      {[&](QeDomNode* e) { dom()->setTextAttribute(context, e, "tag", std::to_string(tag).c_str()); }, true},
      {[&](QeDomNode* e) { dom()->setDoubleAttribute(context, e, "tag", static_cast<double>(tag) - 0.4); }, true},
      {[&](QeDomNode* e) { dom()->setDoubleAttribute(context, e, "tag", static_cast<double>(tag) - 0.5); }, tag > 0},
      {[&](QeDomNode* e) { dom()->setDoubleAttribute(context, e, "tag", static_cast<double>(tag) + 0.5); }, false},
      {[&](QeDomNode* e) { dom()->setInt64Attribute(context, e, "tag", tag); }, true},
  };
  for (size_t k = 0; k < cases.size(); ++k) {
    // A new element each time: the page drops the ink tag of a "tag" attribute that changes.
    QeDomNode* e = dom()->createElement(context, tree, "strokes");
    cases[k].write(e);
    store([&] { dom()->appendChild(context, bottom, e); });
    selections->selectNone(engine, selection);
    const QeLayoutItemIteratorParameters block{resolve(pageRef), layout, e, 0, {0, 0}};
    _qeReference* it = keep(qeCreateObjectEx(engine, QE_LayoutItemIterator, &block, sizeof block));
    ASSERT_NE(it, nullptr);
    ASSERT_EQ(api->selectItem(engine, selection, it, QE_SELECT_SET), 1) << k << message();
    EXPECT_EQ(listed(0), std::vector<QeDomNode*>{e}) << k;
    EXPECT_EQ(inkSelected(), cases[k].selects) << k;
  }
}

TEST_F(PageSelectionTest, ItemsOfAnotherPageAreRefused) {
  const auto* pages = static_cast<const QeIPage*>(qeGetInterface(engine, QE_IPage));
  _qeReference* otherLayout = keep(pages->getLayout2(engine, otherPageRef));
  QeDomNode* otherNode = dom()->nodeOfObject(context, resolve(otherLayout));
  void* otherTree = dom()->ownerTree(context, otherNode);
  QeDomNode* foreign = nullptr;
  void* otherPage = resolve(otherPageRef);
  void* h = qeServices(context)->history->historyOf(context, otherPage);
  ASSERT_TRUE(qeServices(context)->history->beginTransaction(context, h));
  QeDomNode* layers = dom()->getOrCreateChild(context, otherNode, "layers", 1);
  QeDomNode* layer = dom()->getOrCreateChild(context, layers, "layer", 1);
  foreign = dom()->createElement(context, otherTree, "object");
  dom()->setTextAttribute(context, foreign, "url", "x");
  dom()->appendChild(context, layer, foreign);
  ASSERT_TRUE(qeServices(context)->history->commitTransaction(context, h, 0, 0));
  const QeLayoutItemObjectParameters block{otherPage, otherTree, otherNode, foreign};
  _qeReference* item = keep(qeCreateObjectEx(engine, QE_LayoutItemObject, &block, sizeof block));
  ASSERT_NE(item, nullptr) << std::hex << qeGetError(engine);
  EXPECT_EQ(api->selectLayoutItem(engine, selection, item, QE_SELECT_SET), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT);
  EXPECT_EQ(message(), "item cannot be selected, it does not belong to the target page");
  EXPECT_EQ(selections->isEmpty(engine, selection), 1);
  // An item of this page is taken, at its place in document order.
  const QeLayoutItemObjectParameters own{resolve(pageRef), tree, layout, later};
  _qeReference* mine = keep(qeCreateObjectEx(engine, QE_LayoutItemObject, &own, sizeof own));
  ASSERT_EQ(api->selectLayoutItem(engine, selection, mine, QE_SELECT_UNION), 1) << message();
  const QeLayoutItemObjectParameters first{resolve(pageRef), tree, layout, below};
  _qeReference* earlier = keep(qeCreateObjectEx(engine, QE_LayoutItemObject, &first, sizeof first));
  ASSERT_EQ(api->selectLayoutItem(engine, selection, earlier, QE_SELECT_UNION), 1);
  EXPECT_EQ(listed(0), (std::vector<QeDomNode*>{below, later}));
  ASSERT_EQ(api->selectLayoutItem(engine, selection, earlier, QE_SELECT_DIFFERENCE), 1);
  EXPECT_EQ(listed(0), std::vector<QeDomNode*>{later});
  ASSERT_EQ(api->selectLayoutItem(engine, selection, earlier, QE_SELECT_INTERSECTION), 1);
  EXPECT_TRUE(listed(0).empty());
  // A selection of the other page cannot be combined with this one.
  const QePageSelectionHandleParameters made{otherPageRef};
  _qeReference* theirs = keep(qeCreateObjectEx(engine, QE_PageSelection, &made, sizeof made));
  ASSERT_NE(theirs, nullptr);
  ASSERT_EQ(selections->selectAll(engine, selection), 1);
  EXPECT_EQ(selections->combine(engine, selection, theirs, QE_SELECT_SET), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OBJECT);
  EXPECT_EQ(listed(0).size(), 3u);
  EXPECT_EQ(selections->equals(engine, selection, theirs), 0);
}

TEST_F(PageSelectionTest, CombiningSelectionsOfOnePage) {
  const QePageSelectionHandleParameters made{pageRef};
  _qeReference* other = keep(qeCreateObjectEx(engine, QE_PageSelection, &made, sizeof made));
  ASSERT_EQ(api->selectByType(engine, other, QE_LayoutItemObject, QE_SELECT_SET), 1);
  ASSERT_EQ(api->select(engine, selection, inkRef, QE_SELECT_SET), 1) << message();
  EXPECT_TRUE(inkSelected());
  EXPECT_EQ(listed(0), std::vector<QeDomNode*>{strokes}) << "the strokes element follows its ink";
  ASSERT_EQ(selections->combine(engine, selection, other, QE_SELECT_UNION), 1) << message();
  EXPECT_EQ(listed(0), (std::vector<QeDomNode*>{strokes, below, later}));
  EXPECT_EQ(listed(1), std::vector<QeDomNode*>{above});
  EXPECT_EQ(selections->intersects(engine, selection, other), 1);
  EXPECT_EQ(selections->equals(engine, selection, other), 0);
  ASSERT_EQ(selections->combine(engine, selection, other, QE_SELECT_DIFFERENCE), 1);
  EXPECT_EQ(listed(0), std::vector<QeDomNode*>{strokes}) << "its strokes are still selected";
  ASSERT_EQ(selections->combine(engine, selection, other, QE_SELECT_SET), 1);
  EXPECT_EQ(selections->equals(engine, selection, other), 1);
}

TEST_F(PageSelectionTest, ExactAndIntersectingRectangles) {
  // Covers `below` (10..30) whole and `later` (15..35) in part.
  const QeRectangle r{5, 5, 27, 27};
  ASSERT_EQ(selections->selectRectangle(engine, selection, &r, QE_SELECT_SET), 1) << message();
  EXPECT_EQ(listed(0), std::vector<QeDomNode*>{below});
  setMode(QE_PAGE_SELECTION_GEOMETRIC_MODE, QE_GEOMETRIC_INTERSECTION);
  ASSERT_EQ(selections->selectRectangle(engine, selection, &r, QE_SELECT_SET), 1);
  EXPECT_EQ(listed(0), (std::vector<QeDomNode*>{below, later}));
  // The owned ink selection selects by shape the same way.
  void* ink = methods()->getInkSelection(context, object);
  const QePropertyDescriptor* descriptor = nullptr;
  void* holder = nullptr;
  ASSERT_TRUE(qeServices(context)->objects->getProperty(context, ink, QE_InkSelection << 16, &descriptor, &holder));
  int32_t mode = -1;
  descriptor->get(context, holder, &mode);
  EXPECT_EQ(mode, 1);
  // A strokes element is selected as soon as the shape touches one of its strokes.
  setMode(QE_PAGE_SELECTION_GEOMETRIC_MODE, QE_GEOMETRIC_EXACT);
  const QeRectangle part{99, 199, 3, 3};
  ASSERT_EQ(selections->selectRectangle(engine, selection, &part, QE_SELECT_SET), 1);
  EXPECT_EQ(listed(0), std::vector<QeDomNode*>{strokes});
  // DIFFERENCE keeps a listed strokes element while any of its ink is selected.
  const QeRectangle all{0, 0, 1000, 1000};
  ASSERT_EQ(selections->selectRectangle(engine, selection, &all, QE_SELECT_SET), 1);
  ASSERT_EQ(selections->selectRectangle(engine, selection, &part, QE_SELECT_DIFFERENCE), 1);
  EXPECT_EQ(listed(0).front(), strokes);
  ASSERT_EQ(selections->selectRectangle(engine, selection, &all, QE_SELECT_DIFFERENCE), 1);
  EXPECT_TRUE(listed(0).empty()) << "its ink is gone";
}

TEST_F(PageSelectionTest, AnOpenGuideIsTouchedNeverContained) {
  QeDomNode* guide = nullptr;
  store([&] {
    QeDomNode* content = dom()->getOrCreateChild(context, dom()->parent(context, layout), "content", 1);
    QeDomNode* guides = dom()->getOrCreateChild(context, content, "guides", 1);
    element(guides, "horizontalLineSet", {{"id", "ruled"}, {"y0", "100"}, {"dy", "10"}, {"count", "3"}});
    guide = element(top, "guide", {{"ref", "ruled"}});
  });
  const QeRectangle r{0, 105, 50, 10};
  ASSERT_EQ(selections->selectRectangle(engine, selection, &r, QE_SELECT_SET), 1) << message();
  EXPECT_TRUE(listed(1).empty()) << "touched, but an open line is never inside";
  setMode(QE_PAGE_SELECTION_GEOMETRIC_MODE, QE_GEOMETRIC_INTERSECTION);
  ASSERT_EQ(selections->selectRectangle(engine, selection, &r, QE_SELECT_SET), 1);
  EXPECT_EQ(listed(1), std::vector<QeDomNode*>{guide});
  // Beyond the last line nothing is touched.
  const QeRectangle below{0, 200, 50, 10};
  ASSERT_EQ(selections->selectRectangle(engine, selection, &below, QE_SELECT_SET), 1);
  EXPECT_TRUE(listed(1).empty());
}

TEST_F(PageSelectionTest, HitTakesTheTopmostThing) {
  // Over the two overlapping objects of one layer: the later one.
  const QeCircle overlap{20, 20, 1};
  ASSERT_EQ(api->hit(engine, selection, &overlap, nullptr, QE_SELECT_SET), 1) << message();
  EXPECT_EQ(listed(0), std::vector<QeDomNode*>{later});
  const QeCircle nothing{20, 20, 0};
  EXPECT_EQ(api->hit(engine, selection, &nothing, nullptr, QE_SELECT_SET), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT);
  EXPECT_EQ(api->hit(engine, selection, nullptr, nullptr, QE_SELECT_SET), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT);
  // A layer on top: its object wins over anything below it.
  store([&] {
    element(top, "object", {{"url", "d"}, {"x", "0"}, {"y", "0"}, {"width", "50"}, {"height", "50"}});
  });
  ASSERT_EQ(api->hit(engine, selection, &overlap, nullptr, QE_SELECT_SET), 1);
  EXPECT_TRUE(listed(0).empty());
  EXPECT_EQ(listed(1).size(), 1u);
}

TEST_F(PageSelectionTest, LayersThroughTheirIterators) {
  auto layerOf = [&](void* page, QeDomNode* node, const char* id) {
    const QeLayerIteratorParameters block{page, node, id, nullptr, 0};
    return keep(qeCreateObjectEx(engine, QE_Layout, &block, sizeof block));
  };
  _qeReference* bottomLayer = layerOf(resolve(pageRef), layout, "L0");
  _qeReference* topLayer = layerOf(resolve(pageRef), layout, "L1");
  ASSERT_NE(bottomLayer, nullptr) << std::hex << qeGetError(engine);
  ASSERT_NE(topLayer, nullptr);
  // SET: the layer's items in document order and the ink of its strokes elements.
  ASSERT_EQ(api->selectLayer(engine, selection, bottomLayer, QE_SELECT_SET), 1) << message();
  EXPECT_EQ(listed(0), (std::vector<QeDomNode*>{strokes, below, later}));
  EXPECT_TRUE(listed(1).empty());
  EXPECT_TRUE(inkSelected());
  // UNION keeps what is listed and adds the other layer; INTERSECTION keeps only that layer.
  ASSERT_EQ(api->selectLayer(engine, selection, topLayer, QE_SELECT_UNION), 1);
  EXPECT_EQ(listed(0).size(), 3u);
  EXPECT_EQ(listed(1), std::vector<QeDomNode*>{above});
  ASSERT_EQ(api->selectLayer(engine, selection, topLayer, QE_SELECT_INTERSECTION), 1);
  EXPECT_TRUE(listed(0).empty());
  EXPECT_EQ(listed(1), std::vector<QeDomNode*>{above});
  EXPECT_FALSE(inkSelected()) << "the top layer holds no strokes";
  // DIFFERENCE empties the layer's list and takes its strokes away.
  ASSERT_EQ(api->selectLayer(engine, selection, bottomLayer, QE_SELECT_SET), 1);
  ASSERT_EQ(api->selectLayer(engine, selection, bottomLayer, QE_SELECT_DIFFERENCE), 1);
  EXPECT_EQ(selections->isEmpty(engine, selection), 1);
  EXPECT_FALSE(inkSelected());
  // A UNION after a single item keeps that item once, in place.
  const QeLayoutItemObjectParameters own{resolve(pageRef), tree, layout, later};
  _qeReference* item = keep(qeCreateObjectEx(engine, QE_LayoutItemObject, &own, sizeof own));
  ASSERT_EQ(api->selectLayoutItem(engine, selection, item, QE_SELECT_SET), 1);
  ASSERT_EQ(api->selectLayer(engine, selection, bottomLayer, QE_SELECT_UNION), 1);
  EXPECT_EQ(listed(0), (std::vector<QeDomNode*>{strokes, below, later}));

  // hit in the given layer only: the bottom layer's later object though the top layer covers it.
  store([&] {
    element(top, "object", {{"url", "d"}, {"x", "0"}, {"y", "0"}, {"width", "50"}, {"height", "50"}});
  });
  const QeCircle overlap{20, 20, 1};
  ASSERT_EQ(api->hit(engine, selection, &overlap, bottomLayer, QE_SELECT_SET), 1) << message();
  EXPECT_EQ(listed(0), std::vector<QeDomNode*>{later});
  EXPECT_TRUE(listed(1).empty());
  // Nothing of the given layer under the circle: INTERSECTION empties the lists.
  const QeCircle far{900, 900, 1};
  ASSERT_EQ(api->hit(engine, selection, &far, topLayer, QE_SELECT_INTERSECTION), 1);
  EXPECT_EQ(selections->isEmpty(engine, selection), 1);
  // Iterators of another page, and arguments that are no layer iterators.
  const auto* pages = static_cast<const QeIPage*>(qeGetInterface(engine, QE_IPage));
  _qeReference* otherLayout = keep(pages->getLayout2(engine, otherPageRef));
  QeDomNode* otherNode = dom()->nodeOfObject(context, resolve(otherLayout));
  void* otherPage = resolve(otherPageRef);
  void* h = qeServices(context)->history->historyOf(context, otherPage);
  ASSERT_TRUE(qeServices(context)->history->beginTransaction(context, h));
  QeDomNode* layers = dom()->getOrCreateChild(context, otherNode, "layers", 1);
  ASSERT_NE(dom()->getOrCreateChild(context, layers, "layer", 1), nullptr);
  ASSERT_TRUE(qeServices(context)->history->commitTransaction(context, h, 0, 0));
  _qeReference* foreign = layerOf(otherPage, otherNode, nullptr);
  ASSERT_NE(foreign, nullptr);
  ASSERT_EQ(selections->selectAll(engine, selection), 1);
  EXPECT_EQ(api->selectLayer(engine, selection, foreign, QE_SELECT_SET), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT);
  EXPECT_EQ(message(), "");
  EXPECT_EQ(api->hit(engine, selection, &overlap, foreign, QE_SELECT_SET), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT);
  EXPECT_EQ(listed(0).size(), 3u) << "a refused call changes nothing";
  EXPECT_EQ(api->selectLayer(engine, selection, inkRef, QE_SELECT_SET), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OBJECT);
  _qeReference* ended = layerOf(resolve(pageRef), layout, "none");
  ASSERT_NE(ended, nullptr);
  EXPECT_EQ(api->selectLayer(engine, selection, ended, QE_SELECT_SET), 0);
  EXPECT_EQ(qeGetError(engine), QE_NO_SUCH_ELEMENT);
  // Through the generic select: a layer iterator selects its layer.
  ASSERT_EQ(api->select(engine, selection, topLayer, QE_SELECT_SET), 1) << message();
  EXPECT_TRUE(listed(0).empty());
  EXPECT_EQ(listed(1).size(), 2u);
}

TEST_F(PageSelectionTest, TheLayoutIteratorsCurrentItem) {
  const QePageSelectionHandleParameters made{pageRef};
  _qeReference* objects = keep(qeCreateObjectEx(engine, QE_PageSelection, &made, sizeof made));
  ASSERT_EQ(api->selectByType(engine, objects, QE_LayoutItemObject, QE_SELECT_SET), 1) << message();
  const QeLayoutIteratorHandleParameters block{objects};
  _qeReference* walker = keep(qeCreateObjectEx(engine, QE_LayoutIterator, &block, sizeof block));
  ASSERT_NE(walker, nullptr) << std::hex << qeGetError(engine);
  const auto* walk = static_cast<const QeILayoutIterator*>(qeGetInterface(engine, QE_ILayoutIterator));
  ASSERT_NE(walk, nullptr);
  // Drawing order: the bottom layer's objects, then the top one's.
  ASSERT_EQ(api->selectLayoutIterator(engine, selection, walker, QE_SELECT_SET), 1) << message();
  EXPECT_EQ(listed(0), std::vector<QeDomNode*>{below});
  ASSERT_TRUE(walk->next(engine, walker));
  ASSERT_EQ(api->selectLayoutIterator(engine, selection, walker, QE_SELECT_UNION), 1);
  EXPECT_EQ(listed(0), (std::vector<QeDomNode*>{below, later}));
  ASSERT_EQ(api->select(engine, selection, walker, QE_SELECT_DIFFERENCE), 1) << "through select as well";
  EXPECT_EQ(listed(0), std::vector<QeDomNode*>{below});
  while (walk->isAtEnd(engine, walker) == 0) ASSERT_TRUE(walk->next(engine, walker));
  EXPECT_EQ(api->selectLayoutIterator(engine, selection, walker, QE_SELECT_SET), 0);
  EXPECT_EQ(qeGetError(engine), QE_NO_SUCH_ELEMENT);
  EXPECT_EQ(message(), "");
  EXPECT_EQ(listed(0), std::vector<QeDomNode*>{below}) << "nothing changed";
  EXPECT_EQ(api->selectLayoutIterator(engine, selection, inkRef, QE_SELECT_SET), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OBJECT);

  // An iterator over another page's selection.
  const auto* pages = static_cast<const QeIPage*>(qeGetInterface(engine, QE_IPage));
  _qeReference* otherLayout = keep(pages->getLayout2(engine, otherPageRef));
  QeDomNode* otherNode = dom()->nodeOfObject(context, resolve(otherLayout));
  void* otherPage = resolve(otherPageRef);
  void* h = qeServices(context)->history->historyOf(context, otherPage);
  ASSERT_TRUE(qeServices(context)->history->beginTransaction(context, h));
  QeDomNode* layers = dom()->getOrCreateChild(context, otherNode, "layers", 1);
  QeDomNode* layer = dom()->getOrCreateChild(context, layers, "layer", 1);
  QeDomNode* foreign = dom()->createElement(context, dom()->ownerTree(context, otherNode), "object");
  dom()->setTextAttribute(context, foreign, "url", "x");
  dom()->setTextAttribute(context, foreign, "width", "5");
  dom()->setTextAttribute(context, foreign, "height", "5");
  dom()->appendChild(context, layer, foreign);
  ASSERT_TRUE(qeServices(context)->history->commitTransaction(context, h, 0, 0));
  const QePageSelectionHandleParameters theirs{otherPageRef};
  _qeReference* elsewhere = keep(qeCreateObjectEx(engine, QE_PageSelection, &theirs, sizeof theirs));
  ASSERT_EQ(selections->selectAll(engine, elsewhere), 1);
  const QeLayoutIteratorHandleParameters foreignBlock{elsewhere};
  _qeReference* foreignWalker = keep(qeCreateObjectEx(engine, QE_LayoutIterator, &foreignBlock, sizeof foreignBlock));
  ASSERT_NE(foreignWalker, nullptr);
  ASSERT_EQ(walk->isAtEnd(engine, foreignWalker), 0);
  EXPECT_EQ(api->selectLayoutIterator(engine, selection, foreignWalker, QE_SELECT_SET), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT);
  EXPECT_EQ(message(), "");
  EXPECT_EQ(listed(0), std::vector<QeDomNode*>{below});
}

TEST_F(PageSelectionTest, TheLayoutViewIsReadOnly) {
  const auto* view = static_cast<const QeLayoutViewImpl*>(qeServices(context)->objects->queryInterface(context, object, QE_ILayout));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->getLayerCount(context, object), 2);
  EXPECT_EQ(view->addStroke(context, object), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OPERATION);
  EXPECT_EQ(message(), "operation not permitted on a PageSelection");
  EXPECT_EQ(view->setViewport(context, object), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OPERATION);
  EXPECT_EQ(message(), "");
  EXPECT_EQ(view->hasFontSpaceWidth(context, object), -1);
  EXPECT_EQ(view->getFontSpaceWidth(context, object), -1.0f);
}

TEST_F(PageSelectionTest, TreeChangesAreFollowed) {
  _qeReference* user = listener();
  ASSERT_EQ(selections->addChangeListener(engine, selection, user), 1);
  ASSERT_EQ(api->selectByType(engine, selection, QE_LayoutItemObject, QE_SELECT_SET), 1);
  gFlags.clear();
  store([&] { dom()->setTextAttribute(context, below, "transform", "t1"); });
  ASSERT_FALSE(gFlags.empty());
  EXPECT_EQ(gFlags.back(), 2u) << "selected content changed in place";
  gFlags.clear();
  store([&] { dom()->freeNode(context, below); });
  ASSERT_FALSE(gFlags.empty());
  EXPECT_EQ(gFlags.back() & 1u, 1u);
  EXPECT_EQ(listed(0), std::vector<QeDomNode*>{later});
  // A new layer gets a list of its own at its place.
  store([&] {
    QeDomNode* layers = dom()->parent(context, bottom);
    QeDomNode* layer = dom()->createElement(context, tree, "layer");
    dom()->setTextAttribute(context, layer, "id", "L-1");
    dom()->insertBefore(context, bottom, layer);
    (void)layers;
  });
  EXPECT_TRUE(listed(0).empty());
  EXPECT_EQ(listed(1), std::vector<QeDomNode*>{later});
  EXPECT_EQ(listed(2), std::vector<QeDomNode*>{above});
  store([&] { dom()->freeNode(context, top); });
  EXPECT_EQ(listed(2), std::vector<QeDomNode*>{nullptr}) << "the layer's list went with it";
}

TEST_F(PageSelectionTest, TheInterfaceChecksItsArguments) {
  EXPECT_EQ(api->selectLayoutItem(engine, selection, inkRef, QE_SELECT_SET), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OBJECT);
  EXPECT_EQ(api->selectLayoutGroup(engine, selection, inkRef, QE_SELECT_SET), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OBJECT);
  EXPECT_EQ(api->selectItem(engine, selection, inkRef, QE_SELECT_SET), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OBJECT);
  EXPECT_EQ(api->getPage(engine, inkRef), nullptr);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OPERATION);
  // An item iterator at its end.
  const QeLayoutItemIteratorParameters block{resolve(pageRef), layout, top, 0, {0, 0}};
  _qeReference* it = keep(qeCreateObjectEx(engine, QE_LayoutItemIterator, &block, sizeof block));
  const auto* walker = static_cast<const QeILayoutItemIterator*>(qeGetInterface(engine, QE_ILayoutItemIterator));
  ASSERT_TRUE(walker->next(engine, it));
  EXPECT_EQ(api->selectItem(engine, selection, it, QE_SELECT_SET), 0);
  EXPECT_EQ(qeGetError(engine), QE_NO_SUCH_ELEMENT);
  _qeReference* ink = keep(api->getInkSelection(engine, selection));
  ASSERT_NE(ink, nullptr);
  EXPECT_EQ(resolve(ink), methods()->getInkSelection(context, object));
  // A layer group through its node object.
  _qeReference* group = keep(qeServices(context)->references->newReference(context, dom()->nodeObject(context, tree, top), QE_REFERENCE_ADOPT));
  ASSERT_EQ(api->selectLayoutGroup(engine, selection, group, QE_SELECT_SET), 1) << message();
  EXPECT_EQ(listed(1), std::vector<QeDomNode*>{above});
}

TEST_F(PageSelectionTest, SelectionArgumentsOfInterfaceEntries) {
  void* page = resolve(pageRef);
  void* ink = resolve(inkRef);
  void* own = methods()->getInkSelection(context, object);
  // A page selection of this page gives its ink selection, also through another object over the same page.
  EXPECT_EQ(doc::selection::validateSelectionArgument(context, selection, page, ink), own);
  const auto* docs = static_cast<const QeIDocumentPriv*>(qeGetInterface(engine, QE_IDocumentPriv));
  _qeReference* again = keep(docs->getPageAt(engine, document, 0));
  EXPECT_EQ(doc::selection::validateSelectionArgument(context, selection, resolve(again), ink), own);
  void* other = resolve(otherPageRef);
  EXPECT_EQ(doc::selection::validateSelectionArgument(context, selection, other, ink), nullptr);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  EXPECT_EQ(message(), "selection does not belong to the same page");
  EXPECT_EQ(doc::selection::resolveSelectionArgument(context, selection, other, ink), nullptr);
  EXPECT_EQ(message(), "");
  // An ink selection must be of the given ink.
  const QeInkSelectionParameters block{inkRef};
  _qeReference* inkSelection = keep(qeCreateObjectEx(engine, QE_InkSelection, &block, sizeof block));
  ASSERT_NE(inkSelection, nullptr);
  EXPECT_EQ(doc::selection::validateSelectionArgument(context, inkSelection, page, ink), resolve(inkSelection));
  void* otherInk = doc::page::methodsOf(other)->getInk(context, other);
  EXPECT_EQ(doc::selection::validateSelectionArgument(context, inkSelection, other, otherInk), nullptr);
  EXPECT_EQ(message(), "selection does not belong to the same ink");
  // Not a selection.
  EXPECT_EQ(doc::selection::validateSelectionArgument(context, inkRef, page, ink), nullptr);
  EXPECT_EQ(error(), QE_INVALID_OBJECT);
}

TEST_F(PageSelectionTest, DrawingFieldsTakeInkThroughTheirInputTag) {
  const auto* pages = static_cast<const QeIPage*>(qeGetInterface(engine, QE_IPage));
  _qeReference* contentRef = keep(pages->getContent2(engine, pageRef));
  void* content = resolve(contentRef);
  const auto* contents =
      static_cast<const QeContentElementTable*>(qeServices(context)->objects->queryInterface(context, content, QE_IContentPriv));
  void* field = contents->addNewField(context, content, QE_FIELD_DRAWING, "a/d");
  ASSERT_NE(field, nullptr) << message();
  const auto* t = static_cast<const QeContentFieldImpl*>(qeServices(context)->objects->queryInterface(context, field, QE_IContentFieldPriv));
  ASSERT_NE(t, nullptr);
  int32_t type = -1;
  EXPECT_TRUE(t->getType(context, field, &type));
  EXPECT_EQ(type, QE_CONTENT_FIELD_DRAWING);
  QeTextBuffer id{};
  ASSERT_TRUE(t->getId(context, field, &id));
  EXPECT_EQ(std::string(id.data, id.length), "a/d");
  qeServices(context)->memory->freeMemory(context, id.data);
  QeDomNode* node = dom()->nodeOfObject(context, field);
  auto inputTag = [&] {
    QeDomNode* input = dom()->firstChildElement(context, node, "input");
    return input ? dom()->getInt64Attribute(context, input, "tag", -1) : -1;
  };
  // How many of the two strokes the tag holds.
  auto tagStrokes = [&](int64_t t) {
    _qeReference* segment = inks->getTagSegment(engine, inkRef, t);
    if (!segment) return -1;
    // The two strokes lie at x 100 and 300: the tag's box tells which it holds.
    const auto* set = static_cast<const QeZOreIntervalsApi*>(qeGetInterface(engine, QE_ZOreIntervals));
    _qeExtent box{};
    const bool any = set->getIntervalCount(engine, segment) > 0 && set->getExtent(engine, segment, &box);
    qeReleaseObject(engine, segment);
    return !any ? 0 : (box.xMin < 200 ? 1 : 0) + (box.xMax > 200 ? 1 : 0);
  };
  // The first stroke: a new "INPUT" tag; the second: the same tag grows.
  const QeRectangle first{95, 195, 20, 30};
  ASSERT_EQ(selections->selectRectangle(engine, selection, &first, QE_SELECT_SET), 1);
  ASSERT_TRUE(t->addItems(context, field, object)) << message();
  const int64_t input = inputTag();
  ASSERT_GE(input, 0);
  EXPECT_EQ(tagStrokes(input), 1);
  const QeRectangle second{295, 295, 20, 30};
  ASSERT_EQ(selections->selectRectangle(engine, selection, &second, QE_SELECT_SET), 1);
  ASSERT_TRUE(t->addItems(context, field, object)) << message();
  EXPECT_EQ(inputTag(), input);
  EXPECT_EQ(tagStrokes(input), 2);
  // Removing both leaves the tag without ink, but there.
  ASSERT_EQ(api->select(engine, selection, inkRef, QE_SELECT_SET), 1);
  ASSERT_TRUE(t->removeItems(context, field, object, 0)) << message();
  EXPECT_EQ(inputTag(), input);
  EXPECT_EQ(tagStrokes(input), 0);
  // Results go with clearResult; "input", "conf" and "guides" stay; clear also empties the input tag.
  ASSERT_TRUE(t->addItems(context, field, object));
  store([&] {
    element(node, "conf", {{"bundle", "b"}});
    element(node, "guides");
    QeDomNode* result = element(node, "drawingResult", {{"x", "1"}});
    element(result, "shape");
  });
  ASSERT_TRUE(t->clearResult(context, field)) << message();
  QeDomNode* result = dom()->firstChildElement(context, node, "drawingResult");
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(dom()->firstChild(context, result), nullptr);
  EXPECT_EQ(dom()->attributeCount(context, result), 0);
  EXPECT_NE(dom()->firstChildElement(context, node, "conf"), nullptr);
  EXPECT_NE(dom()->firstChildElement(context, node, "guides"), nullptr);
  EXPECT_EQ(tagStrokes(input), 2);
  // The area hands its fields' input ink to an ink selection.
  void* area = contents->getActiveArea(context, content, "a");
  ASSERT_NE(area, nullptr);
  const auto* areas =
      static_cast<const QeActiveAreaTable*>(qeServices(context)->objects->queryInterface(context, area, QE_IActiveArea));
  const QeInkSelectionParameters block{inkRef};
  _qeReference* picked = keep(qeCreateObjectEx(engine, QE_InkSelection, &block, sizeof block));
  ASSERT_TRUE(areas->selectFieldsInput(context, area, resolve(picked), QE_SELECT_SET)) << message();
  EXPECT_EQ(selections->isEmpty(engine, picked), 0);
  qeServices(context)->holds->releaseObject(context, area);
  ASSERT_TRUE(t->clear(context, field)) << message();
  EXPECT_EQ(inputTag(), input);
  EXPECT_EQ(tagStrokes(input), 0);
  // Only selections of this page's ink are items.
  EXPECT_FALSE(t->addItems(context, field, resolve(inkRef)));
  EXPECT_EQ(error(), QE_INVALID_OBJECT);
  qeServices(context)->holds->releaseObject(context, field);
}

TEST(DetachedIdentifiers, RunsAndDecorations) {
  // Five little-endian words 0x0001, 0x00ab, 0x1000, 0xffff, 0x0000.
  const unsigned char position[10] = {0x01, 0x00, 0xab, 0x00, 0x00, 0x10, 0xff, 0xff, 0x00, 0x00};
  char id[doc::selection::kDetachedStringIdLength];
  doc::selection::detachedStringId(position, id);
  EXPECT_EQ(std::string(id, sizeof id), "dsg000100ab1000ffff0000");
  char dd[doc::selection::kDecorationIdCapacity];
  EXPECT_EQ(std::string(dd, doc::selection::decorationId(9, 0x1234, dd)), "dd91234");
  EXPECT_EQ(std::string(dd, doc::selection::decorationId(0, 0, dd)), "dd00");
  EXPECT_EQ(std::string(dd, doc::selection::decorationId(0xffffffffu, ~uint64_t{0}, dd)), "ddffffffffffffffffffffffff");
}

}  // namespace
}  // namespace doctest

namespace doctest {
namespace {

class DetachedLayoutTest : public PageSelectionTest {
 protected:
  const QeIDetachedLayout* api2() const {
    return static_cast<const QeIDetachedLayout*>(qeGetInterface(engine, QE_IDetachedLayout));
  }
  _qeReference* detach() {
    const QeDetachedLayoutParameters block{selection, 0, 1, 0, 0};
    return keep(qeCreateObjectEx(engine, QE_DetachedLayout, &block, sizeof block));
  }
  std::string idOf(_qeReference* item) {
    const auto* items = static_cast<const QeILayoutItem*>(qeGetInterface(engine, QE_ILayoutItem));
    char id[64];
    _qeString out{id, sizeof id};
    if (!items->getId(engine, item, nullptr, &out)) return "?";
    return std::string(id, static_cast<size_t>(out.byteCount));
  }
};

TEST_F(DetachedLayoutTest, RefusedInitializers) {
  const unsigned char twelve[12] = {};
  EXPECT_EQ(qeCreateObjectEx(engine, QE_DetachedLayout, twelve, sizeof twelve), nullptr);
  EXPECT_EQ(qeGetError(engine), QE_NO_SUCH_CONSTRUCTOR);
  EXPECT_EQ(message(), "unsupported initializer");
  const QeDetachedLayoutParameters none{nullptr, 0, 1, 0, 0};
  EXPECT_EQ(qeCreateObjectEx(engine, QE_DetachedLayout, &none, sizeof none), nullptr);
  EXPECT_EQ(qeGetError(engine), QE_NO_SUCH_CONSTRUCTOR);
  EXPECT_EQ(message(), "selection must not be null");
  // Only a page selection has layers to copy.
  const QeDetachedLayoutParameters page{pageRef, 0, 1, 0, 0};
  EXPECT_EQ(qeCreateObjectEx(engine, QE_DetachedLayout, &page, sizeof page), nullptr);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OBJECT);
  EXPECT_EQ(api2()->getItemCount(engine, pageRef), -1);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OPERATION);
  EXPECT_EQ(message(), "target is not a DetachedLayout");
}

TEST_F(DetachedLayoutTest, NothingSelected) {
  _qeReference* copy = detach();
  ASSERT_NE(copy, nullptr) << std::hex << qeGetError(engine) << " " << message();
  EXPECT_EQ(api2()->getItemCount(engine, copy), 0);
  EXPECT_EQ(api2()->getGroupCount(engine, copy), 0);
  EXPECT_EQ(api2()->getStyleCount(engine, copy), 0);
  int32_t first = 0, last = 0;
  QeExtent extent{};
  const std::vector<std::function<bool(int32_t)>> indexed = {
      [&](int32_t k) { return api2()->getItemTypeAt(engine, copy, k) == -1; },
      [&](int32_t k) { return api2()->getItemAt(engine, copy, k) == nullptr; },
      [&](int32_t k) { return api2()->getGroupAt(engine, copy, k) == nullptr; },
      [&](int32_t k) { return api2()->getGroupRangeAt(engine, copy, k, &first, &last) == 0; },
      [&](int32_t k) { return api2()->getGroupExtentAt(engine, copy, k, &extent) == 0; },
      [&](int32_t k) { return api2()->getStyleRangeAt(engine, copy, k, &first, &last) == 0; },
      // The index is checked before the outs.
      [&](int32_t k) { return api2()->getGroupRangeAt(engine, copy, k, nullptr, nullptr) == 0; },
  };
  for (size_t entry = 0; entry < indexed.size(); ++entry) {
    for (int32_t k : {-1, 0}) {
      EXPECT_TRUE(indexed[entry](k)) << entry;
      EXPECT_EQ(qeGetError(engine), QE_INDEX_OUT_OF_BOUNDS) << entry;
      EXPECT_EQ(message(), "index value is out of bound") << entry;
    }
  }
}

TEST_F(DetachedLayoutTest, GroupsItemsAndStyleRanges) {
  // G1 holds A, B, then G2 holding C, then D; G3 holds only a guide, which makes no item here.
  QeDomNode *g1 = nullptr, *g2 = nullptr;
  store([&] {
    g1 = element(bottom, "group", {{"id", "G1"}});
    element(g1, "object", {{"url", "A"}, {"x", "0"}, {"y", "0"}, {"width", "5"}, {"height", "5"}});
    element(g1, "object", {{"url", "B"}, {"x", "10"}, {"y", "0"}, {"width", "5"}, {"height", "5"}});
    g2 = element(g1, "group", {{"id", "G2"}});
    element(g2, "object", {{"url", "C"}, {"x", "20"}, {"y", "0"}, {"width", "5"}, {"height", "5"}});
    element(g1, "object", {{"url", "D"}, {"x", "30"}, {"y", "0"}, {"width", "5"}, {"height", "5"}});
  });
  ASSERT_EQ(selections->selectAll(engine, selection), 1) << message();
  _qeReference* copy = detach();
  ASSERT_NE(copy, nullptr) << std::hex << qeGetError(engine) << " " << message();
  // strokes, below, later | A, B | C | D | above
  ASSERT_EQ(api2()->getItemCount(engine, copy), 8);
  const std::vector<std::pair<int32_t, int32_t>> groups = {{0, 2}, {3, 4}, {5, 5}, {6, 6}, {7, 7}};
  ASSERT_EQ(api2()->getGroupCount(engine, copy), static_cast<int32_t>(groups.size()));
  const std::vector<std::string> groupNames = {"layer", "group", "group", "group", "layer"};
  QeDomNode* layers = nullptr;
  for (size_t k = 0; k < groups.size(); ++k) {
    int32_t first = -5, last = -5;
    ASSERT_EQ(api2()->getGroupRangeAt(engine, copy, static_cast<int32_t>(k), &first, &last), 1);
    EXPECT_EQ(std::make_pair(first, last), groups[k]) << k;
    _qeReference* node = keep(api2()->getGroupAt(engine, copy, static_cast<int32_t>(k)));
    ASSERT_NE(node, nullptr);
    QeDomNode* group = dom()->nodeOfObject(context, resolve(node));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(dom()->getBoolAttribute(context, group, "detached", 0), 1) << k;
    EXPECT_EQ(std::string(dom()->nodeName(context, group)), groupNames[k]) << k;
    // Copies without their children, all under the copy's own "layers".
    EXPECT_EQ(dom()->firstChild(context, group), nullptr) << k;
    if (!layers) layers = dom()->parent(context, group);
    EXPECT_EQ(dom()->parent(context, group), layers);
    EXPECT_STREQ(dom()->nodeName(context, layers), "layers");
    EXPECT_NE(dom()->ownerTree(context, group), tree);
    QeExtent extent{};
    EXPECT_EQ(api2()->getGroupExtentAt(engine, copy, static_cast<int32_t>(k), &extent), 1) << message();
    EXPECT_LE(extent.xmin, extent.xmax) << k;
  }
  int32_t first = 0, last = 0;
  EXPECT_EQ(api2()->getGroupRangeAt(engine, copy, 0, nullptr, &last), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_USER_BUFFER);
  EXPECT_EQ(message(), "fromItem or toItem is NULL");
  EXPECT_EQ(api2()->getStyleRangeAt(engine, copy, 0, &first, nullptr), 0);
  EXPECT_EQ(message(), "fromItem or toItem is NULL");
  // Every object and the stroke's first run start a style range.
  ASSERT_EQ(api2()->getStyleCount(engine, copy), 8);
  for (int32_t k = 0; k < 8; ++k) {
    ASSERT_EQ(api2()->getStyleRangeAt(engine, copy, k, &first, &last), 1);
    EXPECT_EQ(first, k);
    EXPECT_EQ(last, k);
  }
  EXPECT_EQ(api2()->getItemTypeAt(engine, copy, 0), QE_LayoutItemStroke);
  for (int32_t k = 1; k < 8; ++k) EXPECT_EQ(api2()->getItemTypeAt(engine, copy, k), QE_LayoutItemObject) << k;
  EXPECT_EQ(api2()->getItemTypeAt(engine, copy, 8), -1);

  // The stroke's identifier is its stroke id; a second copy of the same selection names it alike.
  const std::string stroke = idOf(keep(api2()->getItemAt(engine, copy, 0)));
  ASSERT_EQ(stroke.size(), 22u) << stroke;
  EXPECT_EQ(stroke.substr(0, 2), "ds");
  EXPECT_EQ(idOf(keep(api2()->getItemAt(engine, copy, 1))).substr(0, 2), "do");
  _qeReference* again = detach();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(idOf(keep(api2()->getItemAt(engine, again, 0))), stroke);
}

// Each failed allocation fails the construction with an error and leaves nothing behind (the sanitizer
// build reports what a failure would leak).
TEST_F(DetachedLayoutTest, EveryFailedAllocation) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  store([&] {
    QeDomNode* g = element(bottom, "group");
    element(g, "object", {{"url", "A"}, {"x", "0"}, {"y", "0"}, {"width", "5"}, {"height", "5"}});
  });
  ASSERT_EQ(selections->selectAll(engine, selection), 1) << message();
  const QeDetachedLayoutParameters block{selection, 1, 1, 0, 0};
  _qeReference* copy = nullptr;
  const qe::AllocWalk result = qe::walkAllocations(
      [&] {},
      [&] {
        copy = qeCreateObjectEx(engine, QE_DetachedLayout, &block, sizeof block);
        return copy != nullptr;
      },
      [&](bool ok, uint64_t failAt) {
        if (ok) {
          EXPECT_EQ(api2()->getItemCount(engine, copy), 5) << failAt;
        } else {
          EXPECT_NE(qeGetError(engine), 0) << failAt;
        }
        if (copy) qeReleaseObject(engine, copy);
        copy = nullptr;
      });
  EXPECT_GT(result.allocations, 0u);
  EXPECT_EQ(result.allocations, result.failedRuns);
}

// A fill area over the tagged stroke comes once, just before the stroke, in a style range of its own; the
// stroke after it starts a new one.
TEST_F(DetachedLayoutTest, FillAreaBeforeWhatItDecorates) {
  const auto* helpers = static_cast<const QeIFillAreaDecorationHelper*>(qeGetInterface(engine, QE_IFillAreaDecorationHelper));
  const auto* inkSelections = static_cast<const QeZOreSelectionApi*>(qeGetInterface(engine, QE_ZOreSelection));
  const QeFillAreaHelperParameters helperBlock = {pageRef};
  _qeReference* helper = keep(qeCreateObjectEx(engine, QE_FillAreaDecorationHelper, &helperBlock, sizeof helperBlock));
  ASSERT_NE(helper, nullptr) << std::hex << qeGetError(engine);
  const InkSegment first = {{QE_INK_START_INCLUSIVE, 0, 0, 0}, {QE_INK_END_INCLUSIVE, 0, 9, 0}};
  const QeInkSegmentParameters segmentBlock = {resolve(inkRef), &first, 1, 0};
  _qeReference* segment = keep(qeCreateObjectEx(engine, QE_InkSegment, &segmentBlock, sizeof segmentBlock));
  const QeInkSelectionParameters inkBlock = {inkRef};
  _qeReference* piece = keep(qeCreateObjectEx(engine, QE_InkSelection, &inkBlock, sizeof inkBlock));
  ASSERT_TRUE(inkSelections->selectIntervals(engine, piece, segment, 0));
  ASSERT_TRUE(helpers->addSegment(engine, helper, piece, 0));
  ASSERT_TRUE(helpers->createFillArea(engine, helper)) << std::hex << qeGetError(engine);

  ASSERT_EQ(selections->selectAll(engine, selection), 1) << message();
  _qeReference* copy = detach();
  ASSERT_NE(copy, nullptr) << std::hex << qeGetError(engine) << " " << message();
  // area, stroke, below, later | above
  ASSERT_EQ(api2()->getItemCount(engine, copy), 5);
  EXPECT_EQ(api2()->getItemTypeAt(engine, copy, 0), QE_LayoutItemDecoration);
  EXPECT_EQ(api2()->getItemTypeAt(engine, copy, 1), QE_LayoutItemStroke);
  const std::string area = idOf(keep(api2()->getItemAt(engine, copy, 0)));
  EXPECT_EQ(area.substr(0, 3), "dd0") << area;
  int32_t from = -5, to = -5;
  ASSERT_EQ(api2()->getStyleCount(engine, copy), 5);
  for (int32_t k = 0; k < 2; ++k) {
    ASSERT_EQ(api2()->getStyleRangeAt(engine, copy, k, &from, &to), 1);
    EXPECT_EQ(std::make_pair(from, to), std::make_pair(k, k));
  }
  // The same selection of the unchanged page names the copies alike.
  _qeReference* again = detach();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(idOf(keep(api2()->getItemAt(engine, again, 0))), area);
}

TEST_F(DetachedLayoutTest, GroupWithoutItems) {
  store([&] {
    QeDomNode* g3 = element(bottom, "group", {{"id", "G3"}});
    element(g3, "strokes");  // no tag: nothing to copy
    element(g3, "strokes", {{"tag", "0abc"}});
    element(g3, "strokes", {{"tag", "-1"}});
  });
  ASSERT_EQ(selections->selectAll(engine, selection), 1) << message();
  _qeReference* copy = detach();
  ASSERT_NE(copy, nullptr) << std::hex << qeGetError(engine) << " " << message();
  const int32_t groups = api2()->getGroupCount(engine, copy);
  ASSERT_EQ(groups, 3);
  int32_t first = 0, last = 0;
  ASSERT_EQ(api2()->getGroupRangeAt(engine, copy, 1, &first, &last), 1);
  EXPECT_EQ(last, first - 1);
  QeExtent extent{};
  ASSERT_EQ(api2()->getGroupExtentAt(engine, copy, 1, &extent), 1);
  EXPECT_EQ(extent.xmin, 3.4028235e38f);
  EXPECT_EQ(extent.ymin, 3.4028235e38f);
  EXPECT_EQ(extent.xmax, -3.4028235e38f);
  EXPECT_EQ(extent.ymax, -3.4028235e38f);
}

}  // namespace
}  // namespace doctest
