// The layout of a page through the layout's operations (reached as the module's other code reaches them,
// with the probe's context) and the pen and font iterators through their client interfaces: layers,
// viewport, transforms, item records, pens and fonts, history, and hostile stored layouts.
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "doc_engine.h"
#include "qe/alloc_walk.h"
#include "qe/dom.h"
#include "qe/errors.h"
#include "qe/history.h"
#include "qe/ink.h"
#include "layout/item_measures.h"
#include "layout/string_item.h"
#include "page/page.h"

namespace doctest {
namespace {

class LayoutTest : public DocEngineTest {
 protected:
  void SetUp() override {
    DocEngineTest::SetUp();
    const auto* docs = static_cast<const QeIDocumentPriv*>(qeGetInterface(engine, QE_IDocumentPriv));
    pages = static_cast<const QeIPage*>(qeGetInterface(engine, QE_IPage));
    pens = static_cast<const QeIPenIterator*>(qeGetInterface(engine, QE_IPenIterator));
    fonts = static_cast<const QeIFontIterator*>(qeGetInterface(engine, QE_IFontIterator));
    histories = static_cast<const QeIHistoryManager*>(qeGetInterface(engine, 167));
    ASSERT_NE(docs, nullptr);
    ASSERT_NE(pens, nullptr);
    ASSERT_NE(fonts, nullptr);
    const std::string path = (root / "a.mirra").string(), temporary = (root / "t").string();
    const QeDocumentParameters parameters{0, path.c_str(), static_cast<int32_t>(path.size()), temporary.c_str(),
                                          static_cast<int32_t>(temporary.size()), 1, 0};
    document = keep(qeCreateObjectEx(engine, QE_Document, &parameters, sizeof parameters));
    ASSERT_NE(document, nullptr);
    pageRef = keep(docs->addPage(engine, document));
    ASSERT_NE(pageRef, nullptr);
    layoutRef = keep(pages->getLayout2(engine, pageRef));
    ASSERT_NE(layoutRef, nullptr);
    page = resolve(pageRef);
    layoutObject = resolve(layoutRef);
    layout = dom()->nodeOfObject(context, layoutObject);
    tree = dom()->ownerTree(context, layout);
    methods = static_cast<const QeLayoutMethods*>(qeServices(context)->types->getFunctionTable(context, QE_LayoutBase));
    ASSERT_NE(methods, nullptr);
    const auto* versionable = static_cast<const QeIVersionable*>(qeGetInterface(engine, QE_IVersionable));
    history = keep(versionable->getHistoryManager(engine, pageRef));
    ASSERT_NE(history, nullptr);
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
  void* resolve(_qeReference* reference) const {
    return qeServices(context)->references->resolveReference(context, reference);
  }
  // A new object handed to the test as a client reference.
  _qeReference* adopt(void* object) {
    return object ? keep(qeServices(context)->references->newReference(context, object, 0)) : nullptr;
  }
  const QeDomServices* dom() const { return qeServices(context)->dom; }
  std::string xml() const {
    char* text = dom()->writeXml(context, tree, layout, nullptr);
    std::string out = text ? text : "";
    qeServices(context)->memory->freeMemory(context, text);
    return out;
  }
  int32_t undoDepth() const { return histories->getUndoStackDepth(engine, history); }
  // Writes the layout as a stored page holds it: DOM services inside one modification of the page.
  void store(const std::function<void()>& edit) {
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

  const QeIPage* pages = nullptr;
  const QeIPenIterator* pens = nullptr;
  const QeIFontIterator* fonts = nullptr;
  const QeIHistoryManager* histories = nullptr;
  const QeLayoutMethods* methods = nullptr;
  _qeReference* document = nullptr;
  _qeReference* pageRef = nullptr;
  _qeReference* layoutRef = nullptr;
  _qeReference* history = nullptr;
  void* page = nullptr;
  void* layoutObject = nullptr;
  QeDomNode* layout = nullptr;
  void* tree = nullptr;
  std::vector<_qeReference*> owned;
};

TEST_F(LayoutTest, LayersAreAddedCountedAndFound) {
  EXPECT_EQ(methods->getLayerCount(context, page, layout), 0);
  ASSERT_TRUE(methods->addLayer(context, page, layout, "b", -1));
  // A position equal to the number of children appends; a smaller one goes before that layer.
  ASSERT_TRUE(methods->addLayer(context, page, layout, "c", 1));
  ASSERT_TRUE(methods->addLayer(context, page, layout, "a", 0));
  EXPECT_EQ(xml(), "<layout><layers><layer id=\"a\"/><layer id=\"b\"/><layer id=\"c\"/></layers></layout>");
  EXPECT_EQ(methods->getLayerCount(context, page, layout), 3);

  // A taken id and a position past the end change nothing; only the first is reported.
  const std::string before = xml();
  const int32_t depth = undoDepth();
  clearError();
  EXPECT_FALSE(methods->addLayer(context, page, layout, "b", -1));
  EXPECT_EQ(error(), QE_INVALID_STATE);
  clearError();
  EXPECT_FALSE(methods->addLayer(context, page, layout, "d", 5));
  EXPECT_EQ(error(), 0);
  EXPECT_FALSE(methods->addLayer(context, page, layout, "d", -2));
  EXPECT_EQ(xml(), before);
  EXPECT_EQ(undoDepth(), depth);

  // Ids compare as texts: an integer 7 is found as "7".
  QeDomNode* layers = dom()->firstChildElement(context, layout, "layers");
  store([&] { dom()->setInt64Attribute(context, element(layers, "layer"), "id", 7); });
  QeDomNode* seven = methods->findLayer(context, tree, layout, "7");
  ASSERT_NE(seven, nullptr);
  EXPECT_EQ(dom()->getAttribute(context, seven, "id")->valueType, static_cast<uint32_t>(QE_DOM_VALUE_INT64));
  EXPECT_EQ(methods->findLayer(context, tree, layout, "b"), dom()->childElementAt(context, layers, "layer", 1));
  clearError();
  EXPECT_EQ(methods->findLayer(context, tree, layout, "zz"), nullptr);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  // An id-less child ends the search before the layer that carries the id.
  store([&] { dom()->insertBefore(context, dom()->firstChildElement(context, layers, nullptr),
                                  dom()->createElement(context, tree, "layer")); });
  clearError();
  EXPECT_EQ(methods->findLayer(context, tree, layout, "a"), nullptr);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
}

TEST_F(LayoutTest, TransformsReadTheirCoefficients) {
  clearError();
  double m[6] = {};
  EXPECT_FALSE(methods->getTransform(context, page, layout, "x", m));
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  store([&] {
    QeDomNode* transforms = element(layout, "transforms");
    element(transforms, "transform", {{"id", "t1"}, {"c", "10"}});
    QeDomNode* mixed = element(transforms, "transform", {{"id", "t2"}, {"a", "2x"}, {"ab", "5"}});
    dom()->setBoolAttribute(context, mixed, "b", 1);
    dom()->setDoubleAttribute(context, mixed, "f", -3.5);
    dom()->setInt64Attribute(context, mixed, "e", 4);
    element(transforms, "transform", {{"id", "t3"}});
    element(transforms, "transform", {{"id", "t3"}});
  });
  ASSERT_TRUE(methods->getTransform(context, page, layout, "t1", m));
  EXPECT_EQ(std::vector<double>(m, m + 6), (std::vector<double>{1, 0, 10, 0, 1, 0}));
  // A text that does not read whole keeps the coefficient; other names than a-f are not coefficients.
  ASSERT_TRUE(methods->getTransform(context, page, layout, "t2", m));
  EXPECT_EQ(std::vector<double>(m, m + 6), (std::vector<double>{1, 1, 0, 0, 4, -3.5}));
  // Two transforms of one id, or none: not found, nothing reported.
  clearError();
  EXPECT_FALSE(methods->getTransform(context, page, layout, "t3", m));
  EXPECT_FALSE(methods->getTransform(context, page, layout, "t9", m));
  EXPECT_EQ(error(), 0);
}

TEST_F(LayoutTest, ViewportIsOneStepOfHistory) {
  float v[4] = {9, 9, 9, 9};
  ASSERT_TRUE(methods->getViewport(context, page, layout, &v[0], &v[1], &v[2], &v[3]));
  EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float>{0, 0, 0, 0}));
  const std::string before = xml();
  const int32_t depth = undoDepth();
  ASSERT_TRUE(methods->setViewport(context, page, layout, 1.5f, 2, 210, 297));
  const std::string after = xml();
  ASSERT_TRUE(methods->getViewport(context, page, layout, &v[0], &v[1], &v[2], &v[3]));
  EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float>{1.5f, 2, 210, 297}));
  EXPECT_EQ(undoDepth(), depth + 1);
  ASSERT_TRUE(histories->undo(engine, history));
  EXPECT_EQ(xml(), before);
  ASSERT_TRUE(histories->redo(engine, history));
  EXPECT_EQ(xml(), after);
  // A box that does not read as numbers reads as four zeros, never NaN.
  store([&] { dom()->setTextAttribute(context, layout, "width", "nan"); });
  ASSERT_TRUE(methods->getViewport(context, page, layout, &v[0], &v[1], &v[2], &v[3]));
  EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float>{0, 0, 0, 0}));
}

TEST_F(LayoutTest, ItemRecords) {
  QeDomNode* layer = nullptr;
  std::vector<QeDomNode*> items;
  store([&] {
    layer = element(element(layout, "layers"), "layer", {{"id", "L"}});
    for (const char* tag : {"12a", "", "99999999999999999999", "-99999999999999999999", "1e300", "42"})
      items.push_back(element(layer, "strokes", {{"tag", tag}, {"pen", "p"}}));
    QeDomNode* numeric = element(layer, "strokes");
    dom()->setInt64Attribute(context, numeric, "tag", 5);
    dom()->setInt64Attribute(context, numeric, "font", 3);
    items.push_back(numeric);
    items.push_back(element(layer, "strokes"));
  });
  struct Case {
    int64_t tag;
    int32_t result;
  };
  const Case cases[] = {{-1, 1},
                        {-1, 1},
                        {std::numeric_limits<int64_t>::max(), 1},
                        {std::numeric_limits<int64_t>::min(), 1},
                        {-1, 1},
                        {42, 1},
                        {5, 1},
                        {-1, 0}};
  for (size_t k = 0; k < items.size(); ++k) {
    QeLayoutItemData data{};
    EXPECT_EQ(methods->readLayoutItem(context, tree, items[k], &data), cases[k].result) << k;
    EXPECT_EQ(data.kind, QE_LAYOUT_ITEM_STROKES);
    EXPECT_EQ(data.u.strokes.tag, cases[k].tag) << k;
  }
  QeLayoutItemData data{};
  methods->readLayoutItem(context, tree, items[0], &data);
  EXPECT_STREQ(data.u.strokes.pen, "p");
  methods->readLayoutItem(context, tree, items[6], &data);
  EXPECT_EQ(data.u.strokes.font, nullptr);  // held as a number, not a text

  QeDomNode *object = nullptr, *image = nullptr, *guide = nullptr, *broken = nullptr;
  std::vector<QeDomNode*> others;
  store([&] {
    object = element(layer, "object", {{"url", "o.png"}, {"x", "1"}, {"y", "2"}, {"width", "30"}, {"height", "40"},
                                       {"transform", "tr1"}, {"mimeType", "image/png"}});
    image = element(layer, "image", {{"x", "1"}});
    broken = element(layer, "object", {{"url", "b"}, {"x", "abc"}, {"y", "2"}, {"width", "3"}, {"height", "4"}});
    guide = element(layer, "guide", {{"ref", "g1"}, {"pen", "p"}});
    for (const char* name : {"layer", "strokez", "objects", "g", "guides", "transform"})
      others.push_back(element(layer, name, {{"tag", "1"}, {"url", "u"}, {"ref", "r"}}));
  });
  ASSERT_TRUE(methods->readLayoutItem(context, tree, object, &data));
  EXPECT_EQ(data.kind, QE_LAYOUT_ITEM_OBJECT);
  EXPECT_STREQ(data.u.object.url, "o.png");
  EXPECT_EQ(std::vector<float>({data.u.object.x, data.u.object.y, data.u.object.width, data.u.object.height}),
            (std::vector<float>{1, 2, 30, 40}));
  EXPECT_STREQ(data.u.object.transform, "tr1");
  EXPECT_STREQ(data.u.object.mimeType, "image/png");
  EXPECT_FALSE(methods->readLayoutItem(context, tree, image, &data));  // an image without url
  EXPECT_EQ(data.kind, QE_LAYOUT_ITEM_OBJECT);
  EXPECT_EQ(data.u.object.x, 0.0f);
  ASSERT_TRUE(methods->readLayoutItem(context, tree, broken, &data));
  EXPECT_EQ(std::vector<float>({data.u.object.x, data.u.object.y, data.u.object.width, data.u.object.height}),
            (std::vector<float>{0, 0, 0, 0}));
  ASSERT_TRUE(methods->readLayoutItem(context, tree, guide, &data));
  EXPECT_EQ(data.kind, QE_LAYOUT_ITEM_GUIDE);
  EXPECT_STREQ(data.u.guide.ref, "g1");
  EXPECT_STREQ(data.u.guide.pen, "p");
  // Any other element leaves the record as it was.
  for (QeDomNode* other : others) {
    QeLayoutItemData untouched{};
    std::memset(&untouched, 0x5A, sizeof untouched);
    QeLayoutItemData copy = untouched;
    EXPECT_FALSE(methods->readLayoutItem(context, tree, other, &untouched));
    EXPECT_EQ(std::memcmp(&copy, &untouched, sizeof copy), 0) << dom()->nodeName(context, other);
  }
}

TEST_F(LayoutTest, PensAreAddedReadAndChanged) {
  EXPECT_EQ(methods->getPenCount(context, page, layout), 0);
  const QePenData pen{nullptr, nullptr, 0.75f, 0x11223344u};
  ASSERT_TRUE(methods->addPen(context, page, layout, "p1", &pen));
  EXPECT_NE(dom()->firstChildElement(context, layout, "pens"), nullptr);
  const std::string before = xml();
  clearError();
  EXPECT_FALSE(methods->addPen(context, page, layout, "p1", &pen));
  EXPECT_EQ(error(), QE_INVALID_STATE);
  EXPECT_EQ(xml(), before);
  EXPECT_EQ(methods->getPenCount(context, page, layout), 1);

  _qeReference* it = adopt(methods->getPen(context, layoutObject, "p1"));
  ASSERT_NE(it, nullptr);
  EXPECT_EQ(pens->isAtEnd(engine, it), 0);
  QePenData read{};
  ASSERT_TRUE(pens->getData(engine, it, &read));
  EXPECT_EQ(read.brush, nullptr);
  EXPECT_EQ(read.smoothing, nullptr);
  EXPECT_EQ(read.width, 0.75f);
  EXPECT_EQ(read.color, 0x11223344u);
  char buffer[8];
  _qeString id{buffer, sizeof buffer};
  ASSERT_TRUE(pens->getId(engine, it, nullptr, &id));
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(id.byteCount)), "p1");
  EXPECT_FALSE(pens->getId(engine, it, nullptr, nullptr));
  EXPECT_EQ(qeGetError(engine), QE_INVALID_USER_BUFFER);

  // The iterator reads back what its own setData wrote (a direct write, recorded on its own).
  const int32_t depth = undoDepth();
  const QePenData changed{"pencil", "none", 2.5f, 0xFF0000FFu};
  ASSERT_TRUE(pens->setData(engine, it, &changed));
  ASSERT_EQ(pens->isAtEnd(engine, it), 0);
  ASSERT_TRUE(pens->getData(engine, it, &read));
  EXPECT_STREQ(read.brush, "pencil");
  EXPECT_STREQ(read.smoothing, "none");
  EXPECT_EQ(read.width, 2.5f);
  EXPECT_EQ(read.color, 0xFF0000FFu);
  EXPECT_EQ(undoDepth(), depth);  // not a step of the page: a direct write of its tree
  EXPECT_FALSE(pens->setData(engine, it, nullptr));
  EXPECT_EQ(qeGetError(engine), QE_INVALID_USER_BUFFER);

  // A pen element without width and color reads the defaults.
  store([&] { element(dom()->firstChildElement(context, layout, "pens"), "pen", {{"id", "bare"}}); });
  _qeReference* bare = adopt(methods->getPen(context, layoutObject, "bare"));
  ASSERT_TRUE(pens->getData(engine, bare, &read));
  EXPECT_EQ(read.width, 1.0f);
  EXPECT_EQ(read.color, 0x000000FFu);

  // An unknown id stands at its end; every pen is walked in order.
  _qeReference* none = adopt(methods->getPen(context, layoutObject, "nope"));
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(pens->isAtEnd(engine, none), 1);
  EXPECT_FALSE(pens->getData(engine, none, &read));
  EXPECT_EQ(qeGetError(engine), QE_NO_SUCH_ELEMENT);
  EXPECT_FALSE(pens->next(engine, none));
  EXPECT_EQ(qeGetError(engine), QE_NO_SUCH_ELEMENT);
  _qeReference* all = adopt(methods->getPen(context, layoutObject, nullptr));
  std::vector<std::string> ids;
  while (pens->isAtEnd(engine, all) == 0) {
    _qeString out{buffer, sizeof buffer};
    ASSERT_TRUE(pens->getId(engine, all, nullptr, &out));
    ids.emplace_back(buffer, static_cast<size_t>(out.byteCount));
    ASSERT_TRUE(pens->next(engine, all));
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"p1", "bare"}));

  // equals: null and ended iterators are ends; the same pen is equal.
  EXPECT_EQ(pens->equals(engine, nullptr, nullptr), 1);
  EXPECT_EQ(pens->equals(engine, none, nullptr), 1);
  EXPECT_EQ(pens->equals(engine, it, nullptr), 0);
  _qeReference* again = adopt(methods->getPen(context, layoutObject, "p1"));
  EXPECT_EQ(pens->equals(engine, it, again), 1);
  EXPECT_EQ(pens->equals(engine, it, bare), 0);
  // Quotes in an id stay inside the literal.
  _qeReference* quoted = adopt(methods->getPen(context, layoutObject, "p1' or '1'='1"));
  ASSERT_NE(quoted, nullptr);
  EXPECT_EQ(pens->isAtEnd(engine, quoted), 1);
}

TEST_F(LayoutTest, FontsAndTheirIterator) {
  EXPECT_EQ(methods->getFontCount(context, page, layout), 0);
  const QeFontData font{"Serif", 400, 12, 1.2f, "normal", "small-caps"};
  ASSERT_TRUE(methods->addFont(context, page, layout, "f1", &font));
  EXPECT_EQ(methods->getFontCount(context, page, layout), 1);
  store([&] { element(dom()->firstChildElement(context, layout, "fonts"), "font", {{"id", "f2"}}); });
  _qeReference* it = adopt(methods->getFont(context, layoutObject, "f1"));
  _qeReference* bare = adopt(methods->getFont(context, layoutObject, "f2"));
  QeFontData read{};
  ASSERT_TRUE(fonts->getData(engine, it, &read));
  EXPECT_STREQ(read.family, "Serif");
  EXPECT_EQ(read.weight, 400.0f);
  EXPECT_EQ(read.size, 12.0f);
  EXPECT_EQ(read.lineHeight, 1.2f);
  EXPECT_STREQ(read.style, "normal");
  EXPECT_STREQ(read.variant, "small-caps");
  ASSERT_TRUE(fonts->getData(engine, bare, &read));
  EXPECT_EQ(read.size, 1.0f);
  EXPECT_EQ(read.family, nullptr);

  QeFontData missing = font;
  missing.variant = nullptr;
  EXPECT_FALSE(fonts->setData(engine, it, &missing));
  EXPECT_EQ(qeGetError(engine), QE_INVALID_USER_BUFFER);
  const QeFontData changed{"Sans", 700, 9, 1, "italic", "normal"};
  ASSERT_TRUE(fonts->setData(engine, it, &changed));
  ASSERT_TRUE(fonts->getData(engine, it, &read));
  EXPECT_STREQ(read.family, "Sans");
  EXPECT_EQ(read.size, 9.0f);

  // A pen iterator is not a font iterator, and the other way round.
  const QePenData pen{nullptr, nullptr, 1, 0};
  ASSERT_TRUE(methods->addPen(context, page, layout, "p", &pen));
  _qeReference* penIt = adopt(methods->getPen(context, layoutObject, "p"));
  EXPECT_EQ(pens->equals(engine, penIt, it), -1);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OBJECT);
  EXPECT_EQ(fonts->isAtEnd(engine, penIt), -1);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OPERATION);
  EXPECT_FALSE(fonts->getData(engine, penIt, &read));
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OPERATION);

  // Creation blocks of another size are refused.
  const QePenIteratorParameters block{layoutObject, nullptr};
  EXPECT_EQ(qeServices(context)->types->createObjectWithParams(context, QE_FontIterator, &block, 4), nullptr);
  EXPECT_EQ(error(), QE_NO_SUCH_CONSTRUCTOR);
}

TEST_F(LayoutTest, AdditionsAreOneUndoStepEach) {
  const QePenData pen{"b", nullptr, 1, 0x000000FFu};
  const QeFontData font{"Serif", 400, 12, 1.2f, "normal", "normal"};
  std::vector<std::function<int32_t()>> steps = {
      [&] { return methods->addLayer(context, page, layout, "L", -1); },
      [&] { return methods->setViewport(context, page, layout, 0, 0, 100, 200); },
      [&] { return methods->addPen(context, page, layout, "p", &pen); },
      [&] { return methods->addFont(context, page, layout, "f", &font); },
  };
  std::vector<std::string> states = {xml()};
  for (auto& step : steps) {
    const int32_t depth = undoDepth();
    ASSERT_TRUE(step());
    EXPECT_EQ(undoDepth(), depth + 1);
    states.push_back(xml());
    // Refused again (taken ids) without a step; the viewport is simply written again.
  }
  const int32_t depth = undoDepth();
  EXPECT_FALSE(steps[0]());
  EXPECT_FALSE(steps[2]());
  EXPECT_FALSE(steps[3]());
  EXPECT_EQ(undoDepth(), depth);
  for (size_t k = steps.size(); k > 0; --k) {
    ASSERT_TRUE(histories->undo(engine, history));
    EXPECT_EQ(xml(), states[k - 1]) << k;
  }
  for (size_t k = 1; k <= steps.size(); ++k) {
    ASSERT_TRUE(histories->redo(engine, history));
    EXPECT_EQ(xml(), states[k]) << k;
  }
}

// Every failed allocation of an addition fails it with the layout as it was and leaves no transaction open:
// the next addition is an undo step of its own.
TEST_F(LayoutTest, EveryFailedAllocationOfAnAdditionLeavesTheLayoutAsItWas) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  const QePenData pen{"b", nullptr, 1, 0x000000FFu};
  const std::string before = xml();
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] { clearError(); }, [&] { return methods->setViewport(context, page, layout, 0, 0, 100, 200) == 1 &&
                                         methods->addPen(context, page, layout, "p", &pen) == 1; },
      [&](bool, uint64_t failAt) {
        while (xml() != before && histories->undo(engine, history)) {
        }
        EXPECT_EQ(xml(), before) << failAt;
        const int32_t depth = undoDepth();
        ASSERT_TRUE(methods->addLayer(context, page, layout, "L", -1)) << failAt;
        EXPECT_EQ(undoDepth(), depth + 1) << failAt;
        ASSERT_TRUE(histories->undo(engine, history)) << failAt;
        EXPECT_EQ(xml(), before) << failAt;
      });
  qeAllocSeamDisarm();
  EXPECT_GT(walk.allocations, 0u);
}

TEST_F(LayoutTest, DirectWritesAreUndoneLikeOtherEdits) {
  const QePenData pen{nullptr, nullptr, 1, 0x000000FFu};
  ASSERT_TRUE(methods->addPen(context, page, layout, "p", &pen));
  const std::string before = xml();
  _qeReference* it = adopt(methods->getPen(context, layoutObject, "p"));
  const QePenData changed{"b", nullptr, 3, 0x112233FFu};
  ASSERT_TRUE(pens->setData(engine, it, &changed));
  const std::string after = xml();
  ASSERT_NE(after, before);
  // Outside a modification the tree's own history records each write: undone there, write by write.
  void* treeHistory = qeServices(context)->history->historyOf(context, tree);
  ASSERT_NE(treeHistory, nullptr);
  _qeReference* own = adopt(treeHistory);
  for (int k = 0; k < 8 && xml() != before; ++k) ASSERT_TRUE(histories->undo(engine, own));
  EXPECT_EQ(xml(), before);
  while (histories->canRedo(engine, own) == 1 && xml() != after) ASSERT_TRUE(histories->redo(engine, own));
  EXPECT_EQ(xml(), after);
}

TEST_F(LayoutTest, APenThatLeftTheTreeEndsItsIterator) {
  const QePenData pen{nullptr, nullptr, 1, 0};
  ASSERT_TRUE(methods->addPen(context, page, layout, "p", &pen));
  _qeReference* it = adopt(methods->getPen(context, layoutObject, "p"));
  ASSERT_EQ(pens->isAtEnd(engine, it), 0);
  // Another pen does not disturb it; undoing the addition of its own does.
  ASSERT_TRUE(methods->addPen(context, page, layout, "q", &pen));
  EXPECT_EQ(pens->isAtEnd(engine, it), 0);
  ASSERT_TRUE(histories->undo(engine, history));
  ASSERT_TRUE(histories->undo(engine, history));
  EXPECT_EQ(pens->isAtEnd(engine, it), 1);
  QePenData read{};
  EXPECT_FALSE(pens->getData(engine, it, &read));
  EXPECT_EQ(qeGetError(engine), QE_NO_SUCH_ELEMENT);
}

TEST_F(LayoutTest, LargeStoredLayouts) {
  // 20,000 layers and 5,000 nested groups, made through DOM services apart and stored in one insertion.
  store([&] {
    QeDomNode* layers = dom()->createElement(context, tree, "layers");
    char id[16];
    for (int k = 0; k < 20000; ++k) {
      std::snprintf(id, sizeof id, "l%d", k);
      element(layers, "layer", {{"id", id}});
    }
    // 5,000 nested groups, wrapped from the innermost outwards so each insertion has one ancestor.
    QeDomNode* chain = dom()->createElement(context, tree, "group");
    for (int k = 1; k < 5000; ++k) {
      QeDomNode* outer = dom()->createElement(context, tree, "group");
      ASSERT_TRUE(dom()->appendChild(context, outer, chain));
      chain = outer;
    }
    QeDomNode* innermost = chain;
    while (dom()->firstChild(context, innermost)) innermost = dom()->firstChild(context, innermost);
    element(innermost, "object", {{"url", "deep"}});
    ASSERT_TRUE(dom()->appendChild(context, dom()->firstChildElement(context, layers, "layer"), chain));
    ASSERT_TRUE(dom()->appendChild(context, layout, layers));
  });
  EXPECT_EQ(methods->getLayerCount(context, page, layout), 20000);
  EXPECT_NE(methods->findLayer(context, tree, layout, "l19999"), nullptr);
  // The deep object is reached through the groups without recursion.
  const auto* layerApi = static_cast<const QeILayerIteratorPriv*>(qeGetInterface(engine, QE_ILayerIteratorPriv));
  _qeReference* first = adopt(methods->getLayer(context, page, layout, "l0"));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(layerApi->getItemCount(engine, first), 1);
  const auto* items = static_cast<const QeILayoutItemIterator*>(qeGetInterface(engine, QE_ILayoutItemIterator));
  _qeReference* walk = keep(layerApi->getItems(engine, first));
  QeLayoutItemData data{};
  ASSERT_TRUE(items->getData(engine, walk, &data));
  EXPECT_STREQ(data.u.object.url, "deep");
  clearError();
  EXPECT_FALSE(methods->addLayer(context, page, layout, "l5", -1));
  EXPECT_EQ(error(), QE_INVALID_STATE);
  ASSERT_TRUE(methods->addLayer(context, page, layout, "new", 20000));
  EXPECT_EQ(methods->getLayerCount(context, page, layout), 20001);
}

class ObjectItemTest : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    items = static_cast<const QeILayoutItem*>(qeGetInterface(engine, QE_ILayoutItem));
    objects = static_cast<const QeILayoutItemObject*>(qeGetInterface(engine, QE_ILayoutItemObject));
    extents = static_cast<const QeIExtentProvider*>(qeGetInterface(engine, QE_IExtentProvider));
    attributes = static_cast<const QeICustomAttributeSet*>(qeGetInterface(engine, QE_ICustomAttributeSet));
    ASSERT_NE(items, nullptr);
    ASSERT_NE(objects, nullptr);
    ASSERT_NE(extents, nullptr);
    store([&] {
      layer = element(element(layout, "layers"), "layer", {{"id", "L"}});
      QeDomNode* transforms = element(layout, "transforms");
      element(transforms, "transform", {{"id", "move"}, {"c", "5"}, {"f", "7"}});
      element(transforms, "transform", {{"id", "turn"}, {"a", "0"}, {"b", "-1"}, {"d", "1"}, {"e", "0"}});
      element(transforms, "transform", {{"id", "same"}, {"a", "1"}});
    });
  }
  _qeReference* item(QeDomNode* node) {
    const QeLayoutItemObjectParameters block{page, tree, layout, node};
    return adopt(qeServices(context)->types->createObjectWithParams(context, QE_LayoutItemObject, &block,
                                                                     static_cast<int32_t>(sizeof block)));
  }
  QeDomNode* placed(std::initializer_list<std::pair<const char*, const char*>> texts) {
    QeDomNode* node = nullptr;
    store([&] { node = element(layer, "object", texts); });
    return node;
  }
  std::string text(const std::function<int32_t(_qeString*)>& get) {
    char buffer[64];
    _qeString out{buffer, sizeof buffer};
    return get(&out) ? std::string(buffer, static_cast<size_t>(out.byteCount)) : std::string("<failed>");
  }
  std::vector<float> extentOf(_qeReference* object) {
    QeExtent e{};
    if (!extents->getExtent(engine, object, &e)) return {};
    return {e.xmin, e.ymin, e.xmax, e.ymax};
  }

  const QeILayoutItem* items = nullptr;
  const QeILayoutItemObject* objects = nullptr;
  const QeIExtentProvider* extents = nullptr;
  const QeICustomAttributeSet* attributes = nullptr;
  QeDomNode* layer = nullptr;
};

TEST_F(ObjectItemTest, TransformsAndExtents) {
  _qeReference* plain = item(placed({{"url", "a.png"}, {"x", "1"}, {"y", "2"}, {"width", "3"}, {"height", "4"}}));
  ASSERT_NE(plain, nullptr) << std::hex << qeGetError(engine);
  float m[6] = {};
  ASSERT_TRUE(objects->getTransform(engine, plain, m));
  EXPECT_EQ(std::vector<float>(m, m + 6), (std::vector<float>{1, 0, 0, 0, 1, 0}));
  EXPECT_EQ(extentOf(plain), (std::vector<float>{1, 2, 4, 6}));

  _qeReference* moved = item(placed({{"url", "a"}, {"x", "1"}, {"y", "2"}, {"width", "3"}, {"height", "4"},
                                     {"transform", "move"}}));
  EXPECT_EQ(extentOf(moved), (std::vector<float>{6, 9, 9, 13}));
  _qeReference* turned = item(placed({{"url", "a"}, {"x", "1"}, {"y", "2"}, {"width", "3"}, {"height", "4"},
                                      {"transform", "turn"}}));
  EXPECT_EQ(extentOf(turned), (std::vector<float>{-6, 1, -2, 4}));
  ASSERT_TRUE(objects->getTransform(engine, turned, m));
  EXPECT_EQ(std::vector<float>(m, m + 6), (std::vector<float>{0, -1, 0, 1, 0, 0}));
  // An identity stored under an id is taken as none.
  _qeReference* same = item(placed({{"url", "a"}, {"x", "1"}, {"y", "2"}, {"width", "3"}, {"height", "4"},
                                    {"transform", "same"}}));
  EXPECT_EQ(extentOf(same), (std::vector<float>{1, 2, 4, 6}));

  // A transform that names none, or a box that does not read, gives no extent.
  _qeReference* lost = item(placed({{"url", "a"}, {"x", "1"}, {"y", "2"}, {"width", "3"}, {"height", "4"},
                                    {"transform", "nowhere"}}));
  EXPECT_TRUE(extentOf(lost).empty());
  EXPECT_FALSE(objects->getTransform(engine, lost, m));
  _qeReference* nan = item(placed({{"url", "a"}, {"x", "nan"}, {"y", "2"}, {"width", "3"}, {"height", "4"}}));
  EXPECT_TRUE(extentOf(nan).empty());

  // The shared extent entry refuses what provides no extent, and null extents.
  QeExtent e{};
  EXPECT_FALSE(extents->getExtent(engine, pageRef, &e));
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OPERATION);
  EXPECT_FALSE(extents->getExtent(engine, plain, nullptr));
  EXPECT_EQ(qeGetError(engine), QE_INVALID_USER_BUFFER);
}

TEST_F(ObjectItemTest, UrlDataIdsAndParents) {
  QeDomNode* numeric = nullptr;
  store([&] {
    numeric = element(layer, "object", {{"x", "1"}, {"y", "2"}, {"width", "3"}, {"height", "4"}});
    dom()->setInt64Attribute(context, numeric, "url", 42);
  });
  _qeReference* a = item(numeric);
  EXPECT_EQ(text([&](_qeString* out) { return objects->getUrl(engine, a, nullptr, out); }), "42");
  QeLayoutObjectData data{};
  EXPECT_FALSE(objects->getData(engine, a, &data));
  EXPECT_EQ(data.url, nullptr);

  _qeReference* b = item(placed({{"url", "u.png"}, {"x", "1"}, {"y", "2"}, {"width", "3"}, {"height", "4"},
                                 {"mimeType", "image/png"}}));
  ASSERT_TRUE(objects->getData(engine, b, &data));
  EXPECT_STREQ(data.url, "u.png");
  EXPECT_EQ(data.height, 4.0f);
  EXPECT_EQ(data.transform, nullptr);
  EXPECT_STREQ(data.mimeType, "image/png");

  // Two items of one element have ids of their own.
  _qeReference* again = item(numeric);
  const std::string first = text([&](_qeString* out) { return items->getId(engine, a, nullptr, out); });
  const std::string second = text([&](_qeString* out) { return items->getId(engine, again, nullptr, out); });
  EXPECT_EQ(first.rfind("detached_o", 0), 0u) << first;
  EXPECT_NE(first, second);
  // A non-item is refused before its out record is looked at.
  EXPECT_FALSE(items->getId(engine, layoutRef, nullptr, nullptr));
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OPERATION);
  EXPECT_FALSE(items->getId(engine, a, nullptr, nullptr));
  EXPECT_EQ(qeGetError(engine), QE_INVALID_USER_BUFFER);

  _qeReference* parent = keep(items->getParentGroup(engine, a));
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(dom()->nodeOfObject(context, resolve(parent)), layer);
  // An element out of the tree has no parent group, and that is no error.
  QeDomNode* loose = dom()->createElement(context, tree, "object");
  _qeReference* alone = item(loose);
  clearError();
  EXPECT_EQ(items->getParentGroup(engine, alone), nullptr);
  EXPECT_EQ(qeGetError(engine), 0);
  release(alone);
  dom()->freeNode(context, loose);

  // Blocks of another size are refused.
  const QeLayoutItemObjectParameters block{page, tree, layout, numeric};
  EXPECT_EQ(qeServices(context)->types->createObjectWithParams(context, QE_LayoutItemObject, &block, 8), nullptr);
  EXPECT_EQ(error(), QE_NO_SUCH_CONSTRUCTOR);
}

TEST_F(ObjectItemTest, CustomAttributesAreTheXNames) {
  _qeReference* o = item(placed({{"x-a", "1"}, {"name", "n"}, {"x-b", "2"}, {"url", "u"}}));
  EXPECT_EQ(attributes->getCustomAttributeCount(engine, o), 2);
  char nameBuffer[16], valueBuffer[16];
  _qeString name{nameBuffer, sizeof nameBuffer}, value{valueBuffer, sizeof valueBuffer};
  ASSERT_TRUE(attributes->getCustomAttributeAt(engine, o, 1, nullptr, &name, &value));
  EXPECT_EQ(std::string(nameBuffer, static_cast<size_t>(name.byteCount)), "b");
  EXPECT_EQ(std::string(valueBuffer, static_cast<size_t>(value.byteCount)), "2");
  EXPECT_FALSE(attributes->getCustomAttributeAt(engine, o, 2, nullptr, &name, &value));
  EXPECT_EQ(qeGetError(engine), QE_INDEX_OUT_OF_BOUNDS);
  const _qeString missing{"zz", 2}, c{"c", 1};
  EXPECT_TRUE(attributes->removeCustomAttribute(engine, o, nullptr, &missing));
  int64_t number = 0;
  ASSERT_TRUE(attributes->getCustomAttributeAsInt64(engine, o, nullptr, &missing, &number, -9));
  EXPECT_EQ(number, -9);
  ASSERT_TRUE(attributes->setCustomAttributeAsInt64(engine, o, nullptr, &c, 77));
  ASSERT_TRUE(attributes->getCustomAttributeAsInt64(engine, o, nullptr, &c, &number, 0));
  EXPECT_EQ(number, 77);
  EXPECT_EQ(attributes->getCustomAttributeCount(engine, o), 3);
  // Names reach the element with their prefix.
  EXPECT_NE(dom()->getAttribute(context, dom()->childElementAt(context, layer, "object", 0), "x-c"), nullptr);
}

TEST_F(ObjectItemTest, DetachedObjectsFromCallerData) {
  const QeDetachedObjectParameters block{"pics/a.png", 1, 2, 3, 4, "image/png"};
  _qeReference* o = adopt(qeServices(context)->types->createObjectWithParams(context, QE_DetachedLayoutItemObject,
                                                                              &block, sizeof block));
  ASSERT_NE(o, nullptr) << std::hex << qeGetError(engine);
  EXPECT_EQ(qeGetType(engine, o), QE_LayoutItemObject);
  EXPECT_EQ(extentOf(o), (std::vector<float>{1, 2, 4, 6}));
  float m[6];
  ASSERT_TRUE(objects->getTransform(engine, o, m));
  EXPECT_EQ(std::vector<float>(m, m + 6), (std::vector<float>{1, 0, 0, 0, 1, 0}));
  QeLayoutObjectData data{};
  ASSERT_TRUE(objects->getData(engine, o, &data));
  EXPECT_STREQ(data.url, "pics/a.png");
  EXPECT_STREQ(data.mimeType, "image/png");
  EXPECT_EQ(data.transform, nullptr);
  const std::string id = text([&](_qeString* out) { return items->getId(engine, o, nullptr, out); });
  EXPECT_EQ(id[0], 'o');
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef", 1), std::string::npos) << id;
  clearError();
  EXPECT_EQ(items->getParentGroup(engine, o), nullptr);
  EXPECT_EQ(qeGetError(engine), 0);
  EXPECT_EQ(attributes->getCustomAttributeCount(engine, o), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OPERATION);
  EXPECT_STREQ(qeGetErrorMessage(engine), "This detached LayoutItemObject cannot be associated with custom attributes");

  for (const char* url : {"", static_cast<const char*>(nullptr)}) {
    const QeDetachedObjectParameters empty{url, 1, 2, 3, 4, nullptr};
    clearError();
    EXPECT_EQ(qeServices(context)->types->createObjectWithParams(context, QE_DetachedLayoutItemObject, &empty,
                                                                 sizeof empty),
              nullptr);
    EXPECT_EQ(error(), QE_INVALID_USER_BUFFER);
  }
}

TEST_F(ObjectItemTest, DetachedCopiesOfPageObjects) {
  QeDomNode* element = nullptr;
  store([&] {
    element = this->element(layer, "object", {{"url", "u"}, {"x", "1"}, {"y", "2"}, {"width", "3"},
                                                          {"height", "4"}, {"x-k", "v"}});
    dom()->setInt64Attribute(context, element, "transform", 5);
  });
  const QeDomTreeParameters treeBlock{0, 0};
  void* copyTree = qeServices(context)->types->createObjectWithParams(context, QE_DomTree, &treeBlock, sizeof treeBlock);
  ASSERT_NE(copyTree, nullptr);
  adopt(copyTree);  // the copies' tree, released with the test
  const QeDetachedObjectCopyParameters block{page, tree, layout, element, "do12", 4, copyTree};
  _qeReference* o = adopt(
      qeServices(context)->types->createObjectWithParams(context, QE_DetachedLayoutItemObject, &block, sizeof block));
  ASSERT_NE(o, nullptr) << std::hex << qeGetError(engine);
  EXPECT_EQ(text([&](_qeString* out) { return items->getId(engine, o, nullptr, out); }), "do12");
  // A transform stored as a number names none: the identity stays.
  float m[6];
  ASSERT_TRUE(objects->getTransform(engine, o, m));
  EXPECT_EQ(std::vector<float>(m, m + 6), (std::vector<float>{1, 0, 0, 0, 1, 0}));
  EXPECT_EQ(extentOf(o), (std::vector<float>{1, 2, 4, 6}));
  // Custom attributes read and change the copy only.
  EXPECT_EQ(attributes->getCustomAttributeCount(engine, o), 1);
  const _qeString name{"k", 1}, value{"w", 1};
  ASSERT_TRUE(attributes->setCustomAttribute(engine, o, nullptr, &name, &value));
  EXPECT_STREQ(dom()->getAttribute(context, element, "x-k")->value.text, "v");
  char buffer[8];
  _qeString out{buffer, sizeof buffer};
  ASSERT_TRUE(attributes->getCustomAttribute(engine, o, nullptr, &name, &out));
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(out.byteCount)), "w");
  // The page may change afterwards: the item keeps what it copied.
  store([&] { dom()->setTextAttribute(context, element, "url", "changed"); });
  QeLayoutObjectData data{};
  ASSERT_TRUE(objects->getData(engine, o, &data));
  EXPECT_STREQ(data.url, "u");

  // An identifier longer than its 24-byte field is refused.
  const QeDetachedObjectCopyParameters longer{page, tree, layout, element, "do-0123456789abcdefghijk", 25, copyTree};
  clearError();
  EXPECT_EQ(qeServices(context)->types->createObjectWithParams(context, QE_DetachedLayoutItemObject, &longer,
                                                               sizeof longer),
            nullptr);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
}

class ItemIteratorTest : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    walker = static_cast<const QeILayoutItemIterator*>(qeGetInterface(engine, QE_ILayoutItemIterator));
    extents = static_cast<const QeIExtentProvider*>(qeGetInterface(engine, QE_IExtentProvider));
    ASSERT_NE(walker, nullptr);
    store([&] { layers = element(layout, "layers"); });
  }
  _qeReference* iterator(QeDomNode* start, int32_t listen = 1) {
    const QeLayoutItemIteratorParameters block{page, layout, start, listen, {0, 0}};
    return adopt(qeServices(context)->types->createObjectWithParams(context, QE_LayoutItemIterator, &block,
                                                                     static_cast<int32_t>(sizeof block)));
  }
  // The elements an iterator yields, by their "n" attribute.
  std::vector<std::string> walk(_qeReference* it) {
    std::vector<std::string> names;
    const auto* impl = static_cast<const QeLayoutItemIteratorImpl*>(
        qeServices(context)->objects->queryInterface(context, resolve(it), QE_ILayoutItemIterator));
    while (walker->isAtEnd(engine, it) == 0) {
      const QeDomValue* n = dom()->getAttribute(context, impl->current(context, resolve(it)), "n");
      names.emplace_back(n ? n->value.text : "?");
      if (!walker->next(engine, it)) break;
    }
    return names;
  }
  std::vector<float> extentOf(_qeReference* it) {
    QeExtent e{};
    if (!extents->getExtent(engine, it, &e)) return {};
    return {e.xmin, e.ymin, e.xmax, e.ymax};
  }
  const QeILayoutItemIterator* walker = nullptr;
  const QeIExtentProvider* extents = nullptr;
  QeDomNode* layers = nullptr;
};

TEST_F(ItemIteratorTest, WalksItemsInDocumentOrder) {
  QeDomNode *layer = nullptr, *run = nullptr, *empty = nullptr;
  store([&] {
    layer = element(layers, "layer", {{"id", "L"}});
    run = element(layer, "strokes", {{"n", "run"}, {"tag", "1"}});
    element(run, "object", {{"n", "inside-an-item"}, {"url", "x"}});
    QeDomNode* group = element(layer, "group");
    element(group, "object", {{"n", "a"}, {"url", "a"}});
    element(element(group, "group"), "guide", {{"n", "g"}, {"ref", "g"}});
    element(element(layer, "unknown"), "image", {{"n", "b"}, {"url", "b"}});
    element(layer, "object", {{"n", "c"}, {"url", "c"}});
    empty = element(layers, "layer", {{"id", "E"}});
  });
  _qeReference* all = iterator(layer);
  ASSERT_NE(all, nullptr) << std::hex << qeGetError(engine);
  EXPECT_EQ(walk(all), (std::vector<std::string>{"run", "a", "g", "b", "c"}));
  EXPECT_FALSE(walker->next(engine, all));
  EXPECT_EQ(qeGetError(engine), QE_NO_SUCH_ELEMENT);

  // On an item element: that one item.
  _qeReference* one = iterator(run);
  EXPECT_EQ(walk(one), (std::vector<std::string>{"run"}));
  _qeReference* single = iterator(run);
  QeLayoutItemData data{};
  ASSERT_TRUE(walker->getData(engine, single, &data));
  EXPECT_EQ(data.kind, QE_LAYOUT_ITEM_STROKES);
  EXPECT_EQ(data.u.strokes.tag, 1);
  EXPECT_FALSE(walker->getData(engine, single, nullptr));
  EXPECT_EQ(qeGetError(engine), QE_INVALID_USER_BUFFER);

  // An empty layer is at its end at once.
  _qeReference* none = iterator(empty);
  EXPECT_EQ(walker->isAtEnd(engine, none), 1);
  EXPECT_FALSE(walker->getData(engine, none, &data));
  EXPECT_EQ(qeGetError(engine), QE_NO_SUCH_ELEMENT);

  // equals: nulls and ends are ends; the same element of the same start is equal.
  EXPECT_EQ(walker->equals(engine, nullptr, nullptr), 1);
  EXPECT_EQ(walker->equals(engine, nullptr, none), 1);
  EXPECT_EQ(walker->equals(engine, nullptr, single), 0);
  EXPECT_EQ(walker->equals(engine, single, iterator(run)), 1);
  EXPECT_EQ(walker->equals(engine, single, iterator(layer)), 0);
  EXPECT_EQ(walker->equals(engine, single, layoutRef), -1);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OBJECT);
  EXPECT_EQ(walker->isAtEnd(engine, layoutRef), -1);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OPERATION);

  // A block of another size, or one without a page, makes no iterator (and leaks nothing).
  const QeLayoutItemIteratorParameters block{page, layout, layer, 1, {0, 0}};
  EXPECT_EQ(qeServices(context)->types->createObjectWithParams(context, QE_LayoutItemIterator, &block, 16), nullptr);
  const QeLayoutItemIteratorParameters pageless{layoutObject, layout, layer, 1, {0, 0}};
  EXPECT_EQ(qeServices(context)->types->createObjectWithParams(context, QE_LayoutItemIterator, &pageless,
                                                               static_cast<int32_t>(sizeof pageless)),
            nullptr);
  EXPECT_EQ(error(), QE_INVALID_OBJECT);
}

TEST_F(ItemIteratorTest, ALayerUpdateEndsAListeningIterator) {
  QeDomNode* layer = nullptr;
  store([&] {
    layer = element(layers, "layer", {{"id", "L"}});
    element(layer, "object", {{"n", "a"}, {"url", "a"}, {"x", "0"}, {"y", "0"}, {"width", "1"}, {"height", "1"}});
    element(layer, "object", {{"n", "b"}, {"url", "b"}, {"x", "0"}, {"y", "0"}, {"width", "1"}, {"height", "1"}});
  });
  _qeReference* listening = iterator(layer, 1);
  _qeReference* quiet = iterator(layer, 0);
  ASSERT_EQ(walker->isAtEnd(engine, listening), 0);
  store([&] {
    element(layer, "object", {{"n", "c"}, {"url", "c"}, {"x", "5"}, {"y", "5"}, {"width", "1"}, {"height", "1"}});
  });
  EXPECT_EQ(walker->isAtEnd(engine, listening), 1);
  EXPECT_FALSE(walker->next(engine, listening));
  EXPECT_EQ(qeGetError(engine), QE_NO_SUCH_ELEMENT);
  EXPECT_TRUE(extentOf(listening).empty());
  EXPECT_EQ(walk(quiet), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(ItemIteratorTest, ExtentsOfStrokeRuns) {
  void* ink = doc::page::methodsOf(page)->getInk(context, page);
  ASSERT_NE(ink, nullptr);
  _qeReference* inkRef = adopt(ink);
  const auto* inks = static_cast<const QeZOrePrivApi*>(qeGetInterface(engine, QE_ZOrePriv));
  ASSERT_NE(inks, nullptr);
  const _qeString name{"LAYOUT_STROKES", 14};
  const int64_t emptyTag = inks->addTag(engine, inkRef, nullptr, &name, nullptr, nullptr);
  EXPECT_GE(emptyTag, 0) << std::hex << qeGetError(engine);
  QeDomNode* layer = nullptr;
  store([&] {
    layer = element(layers, "layer", {{"id", "L"}});
    dom()->setInt64Attribute(context, element(layer, "strokes"), "tag", 987654);
    if (emptyTag >= 0) dom()->setInt64Attribute(context, element(layer, "strokes"), "tag", emptyTag);
  });
  // A run of a tag over a real stroke measures its samples (padded by the tag's pen, if any).
  const auto* formats =
      static_cast<const QeZOreStrokeFormatBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeFormatBuilder));
  const auto* builders = static_cast<const QeZOreStrokeBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeBuilder));
  _qeReference* formatBuilder = keep(qeCreateObject(engine, QE_InkStrokeFormatBuilder));
  for (const char* channel : {"X", "Y"}) {
    const _qeString c{channel, 1};
    ASSERT_TRUE(formats->addChannel(engine, formatBuilder, nullptr, &c));
  }
  _qeReference* format = keep(formats->createStrokeFormat(engine, formatBuilder));
  const QeInkStrokeBuilderParameters builderBlock{format};
  _qeReference* builder = keep(qeCreateObjectEx(engine, QE_InkStrokeBuilder, &builderBlock, sizeof builderBlock));
  for (int k = 0; k < 10; ++k) builders->addSampleXY(engine, builder, 100.0f + k, 200.0f + 2 * k);
  _qeReference* stroke = keep(builders->createStroke(engine, builder));
  ASSERT_TRUE(inks->addStroke(engine, inkRef, stroke));
  const InkSegment whole = {{QE_INK_START_INCLUSIVE, 0, 0, 0}, {QE_INK_END_INCLUSIVE, 0, 9, 0}};
  const QeInkSegmentParameters segmentBlock = {ink, &whole, 1, 0};
  _qeReference* all = keep(qeCreateObjectEx(engine, QE_InkSegment, &segmentBlock, sizeof segmentBlock));
  ASSERT_NE(all, nullptr);
  const int64_t tag = inks->addTag(engine, inkRef, nullptr, &name, all, nullptr);
  ASSERT_GE(tag, 0);
  store([&] { dom()->setInt64Attribute(context, element(layer, "strokes"), "tag", tag); });

  _qeReference* it = iterator(layer, 0);
  // A tag the ink does not hold cannot be measured.
  EXPECT_TRUE(extentOf(it).empty());
  if (emptyTag >= 0) {
    ASSERT_TRUE(walker->next(engine, it));
    constexpr float kMax = 3.4028235e38f;
    // A tag without strokes measures empty, with success.
    EXPECT_EQ(extentOf(it), (std::vector<float>{kMax, kMax, -kMax, -kMax}));
  }
  ASSERT_TRUE(walker->next(engine, it));
  const std::vector<float> box = extentOf(it);
  ASSERT_EQ(box.size(), 4u);
  EXPECT_LE(box[0], 100);
  EXPECT_LE(box[1], 200);
  EXPECT_GE(box[2], 109);
  EXPECT_GE(box[3], 218);
  EXPECT_GT(box[0], 90);
  EXPECT_EQ(100 - box[0], box[2] - 109);  // the same pen on every side
}

TEST_F(ItemIteratorTest, ExtentsOfObjectsAndGuides) {
  QeDomNode* layer = nullptr;
  store([&] {
    QeDomNode* guides = element(dom()->firstChildElement(context, dom()->parent(context, layout), "content"), "guides");
    auto set = [&](const char* id, std::initializer_list<std::pair<const char*, int64_t>> numbers) {
      QeDomNode* g = element(guides, "horizontalLineSet", {{"id", id}});
      for (const auto& [key, value] : numbers) dom()->setInt64Attribute(context, g, key, value);
    };
    set("lines", {{"y0", 10}, {"dy", 5}, {"first", 2}, {"count", 3}});
    set("down", {{"y0", 10}, {"dy", -5}, {"first", 2}, {"count", 3}});
    set("open", {{"y0", 10}, {"dy", 5}, {"first", 2}, {"count", 0}});
    element(guides, "verticalLineSet", {{"id", "twice"}});
    element(guides, "verticalLineSet", {{"id", "twice"}});
    element(element(layout, "transforms"), "transform", {{"id", "turn"}, {"a", "0"}, {"b", "-1"}, {"d", "1"}, {"e", "0"}});
    layer = element(layers, "layer", {{"id", "L"}});
    for (const char* ref : {"lines", "down", "open", "twice", "missing"}) element(layer, "guide", {{"ref", ref}});
    element(layer, "object", {{"url", "a"}, {"x", "1"}, {"y", "2"}, {"width", "3"}, {"height", "4"}, {"transform", "turn"}});
    element(layer, "object", {{"url", "a"}, {"x", "1"}, {"y", "2"}, {"width", "0"}, {"height", "0"}});
  });
  constexpr float kMax = 3.4028235e38f;
  _qeReference* it = iterator(layer, 0);
  auto guide = [&](float low, float high) {
    const std::vector<float> e = extentOf(it);
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0], -kMax);
    EXPECT_EQ(e[2], kMax);
    // Finite bounds are padded by the default pen width, the same on both sides.
    EXPECT_LE(e[1], low);
    EXPECT_EQ(low - e[1], high == kMax ? low - e[1] : e[3] - high);
    if (high == kMax) EXPECT_EQ(e[3], kMax);
    else EXPECT_GE(e[3], high);
  };
  guide(20, 30);
  ASSERT_TRUE(walker->next(engine, it));
  guide(-10, 0);  // ordered although the spacing is negative
  ASSERT_TRUE(walker->next(engine, it));
  guide(20, kMax);  // no count: open upwards
  ASSERT_TRUE(walker->next(engine, it));
  EXPECT_TRUE(extentOf(it).empty());  // two sets of one id
  ASSERT_TRUE(walker->next(engine, it));
  EXPECT_TRUE(extentOf(it).empty());  // none
  ASSERT_TRUE(walker->next(engine, it));
  EXPECT_EQ(extentOf(it), (std::vector<float>{-6, 1, -2, 4}));
  ASSERT_TRUE(walker->next(engine, it));
  EXPECT_EQ(extentOf(it), (std::vector<float>{1, 2, 1, 2}));
}

// Pages as stored: a package whose page.xml was rewritten with a hostile layout, opened and read.
class StoredLayoutTest : public DocEngineTest {};

TEST_F(StoredLayoutTest, HostilePagesAreReadWithoutHarm) {
  const auto* docs = static_cast<const QeIDocumentPriv*>(qeGetInterface(engine, QE_IDocumentPriv));
  const auto* pages = static_cast<const QeIPage*>(qeGetInterface(engine, QE_IPage));
  const auto* walker = static_cast<const QeILayoutItemIterator*>(qeGetInterface(engine, QE_ILayoutItemIterator));
  const auto* extents = static_cast<const QeIExtentProvider*>(qeGetInterface(engine, QE_IExtentProvider));
  const std::string path = (root / "h.mirra").string(), temporary = (root / "t").string();
  const QeDocumentParameters parameters{0, path.c_str(), static_cast<int32_t>(path.size()), temporary.c_str(),
                                        static_cast<int32_t>(temporary.size()), 1, 0};
  {
    _qeReference* d = qeCreateObjectEx(engine, QE_Document, &parameters, sizeof parameters);
    ASSERT_NE(d, nullptr);
    int32_t policy = 0;
    ASSERT_TRUE(qeSetProperty(engine, d, QE_DOCUMENT_PROPERTY_STORAGE_POLICY, &policy, sizeof policy));
    _qeReference* p = docs->addPage(engine, d);
    ASSERT_NE(p, nullptr);
    // A changed page is stored.
    _qeReference* l = pages->getLayout2(engine, p);
    const auto* core =
        static_cast<const QeLayoutMethods*>(qeServices(context)->types->getFunctionTable(context, QE_LayoutBase));
    ASSERT_TRUE(core->addLayer(context, qeServices(context)->references->resolveReference(context, p),
                               qeServices(context)->dom->nodeOfObject(
                                   context, qeServices(context)->references->resolveReference(context, l)),
                               "tmp", -1));
    qeReleaseObject(engine, l);
    ASSERT_TRUE(docs->save2(engine, d)) << std::hex << qeGetError(engine);
    qeReleaseObject(engine, p);
    qeReleaseObject(engine, d);
  }
  // Rewrite the stored page tree inside the archive.
  const fs::path unpacked = root / "x";
  ASSERT_EQ(std::system(("unzip -qq '" + path + "' -d '" + unpacked.string() + "'").c_str()), 0);
  std::string entry;
  for (const std::string& name : listFiles(unpacked))
    if (name.size() > 9 && name.compare(name.size() - 9, 9, "/page.xml") == 0) entry = name;
  ASSERT_FALSE(entry.empty()) << [&] { std::string all; for (auto& n : listFiles(unpacked)) all += n + " "; return all; }();
  std::string xml = slurp(unpacked / entry);
  const std::string content =
      "<content><guides><horizontalLineSet id=\"g\" y0=\"1\"/><horizontalLineSet id=\"g\" y0=\"2\"/>"
      "<horizontalLineSet id=\"big\" y0=\"1\" dy=\"1\" count=\"2147483648\"/></guides></content>";
  const std::string layout =
      "<layout><layers><layer id=\"L\"><strokes tag=\"12a\"/><strokes tag=\"\"/>"
      "<strokes tag=\"99999999999999999999\"/><strokes tag=\"1e300\"/>"
      "<object url=\"a\" x=\"abc\" y=\"1\" width=\"1\" height=\"1\"/>"
      "<object url=\"b\" x=\"nan\" y=\"1\" width=\"1\" height=\"1\"/>"
      "<object url=\"c\" x=\"0\" y=\"0\" width=\"1\" height=\"1\" transform=\"dup\"/>"
      "<guide ref=\"g\"/><guide ref=\"big\"/></layer></layers>"
      "<transforms><transform id=\"dup\" c=\"1\"/><transform id=\"dup\" c=\"2\"/></transforms></layout>";
  const size_t contentAt = xml.find("<content/>");
  ASSERT_NE(contentAt, std::string::npos) << xml;
  xml.replace(contentAt, 10, content);
  const size_t layoutAt = xml.find("<layout>"), layoutEnd = xml.find("</layout>");
  ASSERT_TRUE(layoutAt != std::string::npos && layoutEnd != std::string::npos) << xml;
  xml.replace(layoutAt, layoutEnd + 9 - layoutAt, layout);
  spit(unpacked / entry, xml);
  ASSERT_EQ(std::system(("cd '" + unpacked.string() + "' && zip -qq '" + path + "' '" + entry + "'").c_str()), 0);

  _qeReference* d = qeCreateObjectEx(engine, QE_Document, &parameters, sizeof parameters);
  ASSERT_NE(d, nullptr);
  _qeReference* pageRef = docs->getPageAt(engine, d, 0);
  ASSERT_NE(pageRef, nullptr) << std::hex << qeGetError(engine);
  _qeReference* layoutRef = pages->getLayout2(engine, pageRef);
  ASSERT_NE(layoutRef, nullptr);
  void* page = qeServices(context)->references->resolveReference(context, pageRef);
  QeDomNode* layoutNode =
      qeServices(context)->dom->nodeOfObject(context, qeServices(context)->references->resolveReference(context, layoutRef));
  void* tree = qeServices(context)->dom->ownerTree(context, layoutNode);
  char* before = qeServices(context)->dom->writeXml(context, tree, nullptr, nullptr);
  const auto* methods =
      static_cast<const QeLayoutMethods*>(qeServices(context)->types->getFunctionTable(context, QE_LayoutBase));

  EXPECT_EQ(methods->getLayerCount(context, page, layoutNode), 1);
  double m[6];
  EXPECT_FALSE(methods->getTransform(context, page, layoutNode, "dup", m));
  QeDomNode* layer = methods->findLayer(context, tree, layoutNode, "L");
  ASSERT_NE(layer, nullptr);
  const QeLayoutItemIteratorParameters block{page, layoutNode, layer, 0, {0, 0}};
  void* object = qeServices(context)->types->createObjectWithParams(context, QE_LayoutItemIterator, &block,
                                                                    static_cast<int32_t>(sizeof block));
  _qeReference* it = object ? qeServices(context)->references->newReference(context, object, 0) : nullptr;
  ASSERT_NE(it, nullptr);
  std::vector<int64_t> tags;
  std::vector<std::vector<float>> boxes;
  while (walker->isAtEnd(engine, it) == 0) {
    QeLayoutItemData data{};
    walker->getData(engine, it, &data);
    if (data.kind == QE_LAYOUT_ITEM_STROKES) {
      tags.push_back(data.u.strokes.tag);
    } else {
      QeExtent e{};
      if (extents->getExtent(engine, it, &e)) boxes.push_back({e.xmin, e.ymin, e.xmax, e.ymax});
      else boxes.push_back({});
      for (float v : boxes.back()) EXPECT_FALSE(std::isnan(v));
    }
    ASSERT_TRUE(walker->next(engine, it));
  }
  EXPECT_EQ(tags, (std::vector<int64_t>{-1, -1, std::numeric_limits<int64_t>::max(), -1}));
  ASSERT_EQ(boxes.size(), 5u);
  EXPECT_EQ(boxes[0], (std::vector<float>{0, 0, 0, 0}));  // an unreadable box reads as zeros
  EXPECT_EQ(boxes[1], (std::vector<float>{0, 0, 0, 0}));
  EXPECT_TRUE(boxes[2].empty());  // two transforms of one id
  EXPECT_TRUE(boxes[3].empty());  // two guides of one id
  ASSERT_EQ(boxes[4].size(), 4u);
  EXPECT_LE(boxes[4][1], 1.0f);
  EXPECT_GE(boxes[4][3], 2147483648.0f);

  char* after = qeServices(context)->dom->writeXml(context, tree, nullptr, nullptr);
  EXPECT_STREQ(before, after);
  qeServices(context)->memory->freeMemory(context, before);
  qeServices(context)->memory->freeMemory(context, after);
  qeReleaseObject(engine, it);
  qeReleaseObject(engine, layoutRef);
  qeReleaseObject(engine, pageRef);
  qeReleaseObject(engine, d);
}

// What a stroke item measures: the samples of a real stroke builder, read as one array or 20 at a time.
class StrokeSamplesTest : public LayoutTest {
 protected:
  // A builder of `n` samples (k, -2k), and its stroke table.
  void* builderOf(int n, const QeInkStrokeMethods** table) {
    const auto* formats =
        static_cast<const QeZOreStrokeFormatBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeFormatBuilder));
    const auto* builders =
        static_cast<const QeZOreStrokeBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeBuilder));
    _qeReference* formatBuilder = keep(qeCreateObject(engine, QE_InkStrokeFormatBuilder));
    for (const char* channel : {"X", "Y"}) {
      const _qeString c{channel, 1};
      EXPECT_TRUE(formats->addChannel(engine, formatBuilder, nullptr, &c));
    }
    _qeReference* format = keep(formats->createStrokeFormat(engine, formatBuilder));
    const QeInkStrokeBuilderParameters block{format};
    _qeReference* builder = keep(qeCreateObjectEx(engine, QE_InkStrokeBuilder, &block, sizeof block));
    for (int k = 0; k < n; ++k) builders->addSampleXY(engine, builder, float(k), -2.0f * float(k));
    void* object = qeServices(context)->references->resolveReference(context, builder);
    *table = static_cast<const QeInkStrokeMethods*>(
        qeServices(context)->objects->queryInterface(context, object, QE_ZOreStroke));
    return object;
  }
};

// Reads points as the real table does, but never as one array, and fails at the chunk starting at `failAt`.
const QeInkStrokeMethods* gRealStroke = nullptr;
uint32_t gFailAt = UINT32_MAX;
std::vector<uint32_t> gReads;
QeInkStrokeMethods chunkedOf(const QeInkStrokeMethods& real) {
  gRealStroke = &real;
  gReads.clear();
  QeInkStrokeMethods table = real;
  table.isPointArrayCompatible = [](QeModuleContext*, const void*) -> int32_t { return 0; };
  table.getPoints = [](QeModuleContext* c, const void* s, uint32_t first, uint32_t count, QeInkPoint* out) {
    gReads.push_back(count);
    if (first == gFailAt) return int32_t{0};
    return gRealStroke->getPoints(c, s, first, count, out);
  };
  return table;
}

TEST_F(StrokeSamplesTest, ExtentsCoverTheSamplesAndTheInsets) {
  const QeInkStrokeMethods* real = nullptr;
  void* stroke = builderOf(45, &real);
  ASSERT_NE(real, nullptr);
  const float insets[4] = {1, 2, 3, 4};
  QeExtent direct = QeExtent{3.4028235e38f, 3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
  ASSERT_EQ(doc::layout::widenByStrokeSamples(context, real, stroke, insets, &direct), 1);
  EXPECT_EQ(direct.xmin, -1.0f);
  EXPECT_EQ(direct.ymin, -90.0f);
  EXPECT_EQ(direct.xmax, 47.0f);
  EXPECT_EQ(direct.ymax, 4.0f);

  // Without a point array: three reads of 20, 20 and 5, the same box (the last 5 samples hold the ends).
  gFailAt = UINT32_MAX;
  const QeInkStrokeMethods chunked = chunkedOf(*real);
  QeExtent read = QeExtent{3.4028235e38f, 3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
  ASSERT_EQ(doc::layout::widenByStrokeSamples(context, &chunked, stroke, insets, &read), 1);
  EXPECT_EQ(gReads, (std::vector<uint32_t>{20, 20, 5}));
  EXPECT_EQ(std::memcmp(&read, &direct, sizeof read), 0);

  // A failed read answers 0 and leaves the caller's extent as it was.
  gFailAt = 40;
  const QeInkStrokeMethods failing = chunkedOf(*real);
  QeExtent kept{5, 6, 7, 8};
  EXPECT_EQ(doc::layout::widenByStrokeSamples(context, &failing, stroke, insets, &kept), 0);
  EXPECT_EQ(kept.xmin, 5.0f);
  EXPECT_EQ(kept.ymax, 8.0f);
  gFailAt = UINT32_MAX;
}

TEST_F(StrokeSamplesTest, AStrokeWithoutSamplesMovesOnlyByItsInsets) {
  const QeInkStrokeMethods* real = nullptr;
  void* stroke = builderOf(0, &real);
  ASSERT_NE(real, nullptr);
  const float none[4] = {0, 0, 0, 0};
  const QeExtent before{1, 2, 3, 4};
  QeExtent finite = before;
  ASSERT_EQ(doc::layout::widenByStrokeSamples(context, real, stroke, none, &finite), 1);
  EXPECT_EQ(std::memcmp(&finite, &before, sizeof finite), 0);
}

// An item showing a builder forwards every stroke slot to it: same answers, same arrays, and an extent
// measured through the item is the builder's.
TEST_F(StrokeSamplesTest, ItemsForwardEveryStrokeSlotToTheHeldStroke) {
  const QeInkStrokeMethods* real = nullptr;
  void* stroke = builderOf(45, &real);
  ASSERT_NE(real, nullptr);
  doc::layout::HeldStroke item{};
  item.stroke = stroke;
  item.strokeTable = real;
  const QeInkStrokeMethods* f = doc::layout::strokeForwardingTable();

  EXPECT_EQ(f->getSampleCount(context, &item), 45u);
  EXPECT_EQ(f->getTimestamp(context, &item), real->getTimestamp(context, stroke));
  EXPECT_EQ(f->isFirstPointIncluded(context, &item), real->isFirstPointIncluded(context, stroke));
  EXPECT_EQ(f->isLastPointIncluded(context, &item), real->isLastPointIncluded(context, stroke));
  EXPECT_EQ(f->isFirstPointPenDown(context, &item), real->isFirstPointPenDown(context, stroke));
  EXPECT_EQ(f->isLastPointPenUp(context, &item), real->isLastPointPenUp(context, stroke));
  EXPECT_EQ(f->isPointArrayCompatible(context, &item), real->isPointArrayCompatible(context, stroke));
  EXPECT_EQ(f->getPointArray(context, &item), real->getPointArray(context, stroke));
  uint8_t ownedF = 7, ownedR = 7;
  void* formatF = f->getFormat(context, &item, &ownedF);
  void* formatR = real->getFormat(context, stroke, &ownedR);
  // The builder keeps its format: both calls lend the same one.
  EXPECT_EQ(ownedF, 1);
  EXPECT_EQ(ownedR, 1);
  EXPECT_EQ(formatF, formatR);

  QeInkPoint points[5];
  ASSERT_EQ(f->getPoints(context, &item, 40, 5, points), 1);
  EXPECT_EQ(points[4].x, 44.0f);
  EXPECT_EQ(points[4].y, -88.0f);
  for (uint32_t channel : {0u, 1u}) {
    SCOPED_TRACE(channel);
    EXPECT_EQ(f->isFloatArrayCompatible(context, &item, channel), real->isFloatArrayCompatible(context, stroke, channel));
    EXPECT_EQ(f->getFloatArray(context, &item, channel), real->getFloatArray(context, stroke, channel));
    EXPECT_EQ(f->isInt32ArrayCompatible(context, &item, channel), real->isInt32ArrayCompatible(context, stroke, channel));
    EXPECT_EQ(f->getInt32Array(context, &item, channel), real->getInt32Array(context, stroke, channel));
    EXPECT_EQ(f->isInt64ArrayCompatible(context, &item, channel), real->isInt64ArrayCompatible(context, stroke, channel));
    EXPECT_EQ(f->getInt64Array(context, &item, channel), real->getInt64Array(context, stroke, channel));
    float fv[6] = {}, rv[6] = {};
    EXPECT_EQ(f->getValuesAsFloat(context, &item, channel, 2, 3, fv, 2 * sizeof(float)),
              real->getValuesAsFloat(context, stroke, channel, 2, 3, rv, 2 * sizeof(float)));
    EXPECT_EQ(std::memcmp(fv, rv, sizeof fv), 0);
    int32_t fi[3] = {}, ri[3] = {};
    EXPECT_EQ(f->getValuesAsInt32(context, &item, channel, 0, 3, fi, sizeof(int32_t)),
              real->getValuesAsInt32(context, stroke, channel, 0, 3, ri, sizeof(int32_t)));
    EXPECT_EQ(std::memcmp(fi, ri, sizeof fi), 0);
    int64_t fl[3] = {}, rl[3] = {};
    EXPECT_EQ(f->getValuesAsInt64(context, &item, channel, 0, 3, fl, sizeof(int64_t)),
              real->getValuesAsInt64(context, stroke, channel, 0, 3, rl, sizeof(int64_t)));
    EXPECT_EQ(std::memcmp(fl, rl, sizeof fl), 0);
  }
  // Channel 1 of the builder is Y: -2k.
  float ys[3] = {};
  ASSERT_EQ(f->getValuesAsFloat(context, &item, 1, 2, 3, ys, sizeof(float)), 1);
  EXPECT_EQ(ys[2], -8.0f);

  const float insets[4] = {1, 2, 3, 4};
  QeExtent direct{3.4028235e38f, 3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
  QeExtent through = direct;
  ASSERT_EQ(doc::layout::widenByStrokeSamples(context, real, stroke, insets, &direct), 1);
  ASSERT_EQ(doc::layout::widenByStrokeSamples(context, f, &item, insets, &through), 1);
  EXPECT_EQ(std::memcmp(&direct, &through, sizeof direct), 0);
}

// Stroke items copied for a detached layout: samples through the stroke interface, extent padded by the
// style's width, the block's identifier or a "detached_i" one per item.
TEST_F(StrokeSamplesTest, DetachedStrokeCopies) {
  const QeInkStrokeMethods* real = nullptr;
  void* stroke = builderOf(45, &real);
  const auto* items = static_cast<const QeILayoutItem*>(qeGetInterface(engine, QE_ILayoutItem));
  const auto* extents = static_cast<const QeIExtentProvider*>(qeGetInterface(engine, QE_IExtentProvider));
  ASSERT_NE(items, nullptr);
  ASSERT_NE(extents, nullptr);
  QeDetachedStrokeCopyParameters block{};
  block.stroke = stroke;
  block.id = "s1";
  block.idLength = 2;
  block.classes = "thick";  // no pool: not kept
  block.style.width = 2.0f;
  block.style.brush = "";
  auto make = [&](const QeDetachedStrokeCopyParameters& b) {
    return adopt(qeServices(context)->types->createObjectWithParams(context, QE_LayoutItemStroke, &b,
                                                                     static_cast<int32_t>(sizeof b)));
  };
  auto idOf = [&](_qeReference* item) {
    char buffer[64];
    _qeString out{buffer, sizeof buffer};
    return items->getId(engine, item, nullptr, &out) ? std::string(buffer, static_cast<size_t>(out.byteCount))
                                                      : std::string("<failed>");
  };
  _qeReference* a = make(block);
  ASSERT_NE(a, nullptr) << std::hex << qeGetError(engine);
  EXPECT_EQ(qeGetType(engine, a), QE_LayoutItemStroke);
  EXPECT_EQ(idOf(a), "s1");

  void* object = resolve(a);
  const auto* forwarded =
      static_cast<const QeInkStrokeMethods*>(qeServices(context)->objects->queryInterface(context, object, QE_ZOreStroke));
  ASSERT_NE(forwarded, nullptr);
  EXPECT_EQ(forwarded->getSampleCount(context, object), 45u);
  QeInkPoint last{};
  ASSERT_EQ(forwarded->getPoints(context, object, 44, 1, &last), 1);
  EXPECT_EQ(last.x, 44.0f);
  EXPECT_EQ(last.y, -88.0f);

  QeExtent e{};
  ASSERT_TRUE(extents->getExtent(engine, a, &e));
  EXPECT_EQ(std::vector<float>({e.xmin, e.ymin, e.xmax, e.ymax}), (std::vector<float>{-2, -90, 46, 2}));

  // The style as given; without pools the copy keeps neither classes nor an override style.
  const auto* style = static_cast<const QeLayoutItemStyleImpl*>(
      qeServices(context)->objects->queryInterface(context, object, QE_ILayoutItemStyle));
  ASSERT_NE(style, nullptr);
  QeInkStyle read{};
  ASSERT_EQ(style->getStyle(context, object, &read), 1);
  EXPECT_EQ(read.width, 2.0f);
  QeTextBuffer classes{nullptr, 0, 0};
  EXPECT_EQ(style->getClasses(context, object, &classes), 1);
  EXPECT_EQ(style->getOverrideStyle(context, object, &classes), 1);
  EXPECT_EQ(classes.length, 0u);
  qeServices(context)->memory->freeMemory(context, classes.data);
  EXPECT_NE(qeServices(context)->objects->queryInterface(context, object, QE_ILayoutItemInkElement), nullptr);

  // With pools the texts are the pools' copies.
  void* pool = qeServices(context)->types->createObject(context, QE_StringPool);
  ASSERT_NE(pool, nullptr);
  {
    _qeReference* poolRef = adopt(pool);
    QeDetachedStrokeCopyParameters pooled = block;
    pooled.classesPool = pooled.overrideStylePool = resolve(poolRef);
    pooled.overrideStyle = "color: red";
    _qeReference* p = make(pooled);
    ASSERT_NE(p, nullptr) << std::hex << qeGetError(engine);
    QeTextBuffer texts{nullptr, 0, 0};
    ASSERT_EQ(style->getClasses(context, resolve(p), &texts), 1);
    ASSERT_EQ(style->getOverrideStyle(context, resolve(p), &texts), 1);
    EXPECT_EQ(std::string(texts.data, texts.length), "thickcolor: red");
    qeServices(context)->memory->freeMemory(context, texts.data);
  }

  block.id = nullptr;
  block.idLength = 0;
  _qeReference* b = make(block);
  _qeReference* c = make(block);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(idOf(b).rfind("detached_i", 0), 0u) << idOf(b);
  EXPECT_NE(idOf(b), idOf(c));

  // An identifier longer than its 24-byte field, a block of another size and an object that is no stroke are
  // refused, and nothing they took is left held (the sanitizer checks the leak).
  QeDetachedStrokeCopyParameters longer = block;
  longer.id = "0123456789abcdef012345678";
  longer.idLength = 25;
  EXPECT_EQ(qeServices(context)->types->createObjectWithParams(context, QE_LayoutItemStroke, &longer,
                                                                static_cast<int32_t>(sizeof longer)),
            nullptr);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  // 20 bytes is no form on either ABI.
  EXPECT_EQ(qeServices(context)->types->createObjectWithParams(context, QE_LayoutItemStroke, &block, 20), nullptr);
  EXPECT_EQ(error(), QE_NO_SUCH_CONSTRUCTOR);
  QeDetachedStrokeCopyParameters notStroke = block;
  notStroke.stroke = resolve(keep(qeCreateObject(engine, QE_InkStrokeFormatBuilder)));
  EXPECT_EQ(qeServices(context)->types->createObjectWithParams(context, QE_LayoutItemStroke, &notStroke,
                                                                static_cast<int32_t>(sizeof notStroke)),
            nullptr);
}

TEST(StrokeIdTest, FiveWordsAsTwentyLowerCaseHexDigits) {
  const struct {
    uint16_t words[5];
    const char* text;
  } cases[] = {
      {{0, 0, 0, 0, 0}, "i00000000000000000000"},
      {{0x1234, 0xabcd, 0x00ef, 0xffff, 0x0001}, "i1234abcd00efffff0001"},
  };
  for (const auto& c : cases) {
    char out[22];
    doc::layout::formatStrokeId(c.words, out);
    EXPECT_STREQ(out, c.text);
  }
}

// The arc geometry that arc items hand on from their primitive: the stored centre form bit for bit, and the
// end-point form computed from it. (An arc made with phi at pi/2 or beyond is stored turned by pi, so only
// phi 0 is compared here.)
TEST_F(StrokeSamplesTest, ArcPrimitivesGiveBothForms) {
  const auto* primitives = static_cast<const QeIPrimitiveApi*>(qeGetInterface(engine, QE_IPrimitive));
  ASSERT_NE(primitives, nullptr);
  constexpr float kHalfPi = 1.5707964f;
  const struct {
    float phi, sweepAngle;
    float x1, y1, x2, y2;
    uint32_t largeArc, sweep;
  } cases[] = {
      {0, kHalfPi, 2, 0, -8.742278e-08f, 1, 0, 1},
      {0, -kHalfPi, 2, 0, -8.742278e-08f, -1, 0, 0},
      {0, 3.1415927f, 2, 0, -2, -8.742278e-08f, 1, 1},
      {0, 3.1415925f, 2, 0, -2, 1.5099580e-07f, 0, 1},
      {0, 0.0f, 2, 0, 2, 0, 0, 1},
      {0, -0.0f, 2, 0, 2, 0, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "phi " << c.phi << " sweep " << c.sweepAngle);
    const QeArcPrimitiveParameters block{{0, 0, 2, 1, c.phi, 0, c.sweepAngle}, 0, 0, 0, nullptr, 0};
    _qeReference* arc = keep(qeCreateObjectEx(engine, QE_ArcPrimitive, &block, sizeof block));
    ASSERT_NE(arc, nullptr) << std::hex << qeGetError(engine);
    QeCenterEllipticArc centre{};
    ASSERT_TRUE(primitives->getData(engine, arc, &centre, sizeof centre));
    EXPECT_EQ(std::memcmp(&centre, &block.arc, sizeof centre), 0);
    QeEndpointEllipticArc e{};
    ASSERT_TRUE(primitives->getData(engine, arc, &e, sizeof e));
    EXPECT_EQ(e.x1, c.x1);
    EXPECT_EQ(e.y1, c.y1);
    EXPECT_FLOAT_EQ(e.x2, c.x2);
    EXPECT_FLOAT_EQ(e.y2, c.y2);
    EXPECT_EQ(e.largeArc, c.largeArc);
    EXPECT_EQ(e.sweep, c.sweep);
    EXPECT_EQ(e.rx, 2.0f);
    EXPECT_EQ(e.phi, c.phi);
  }
}

TEST(GlyphRunsTest, NeighboursOfEqualStyleShareARun) {
  QeInkStyle a{};
  a.fontFamily = "serif";
  a.width = 1;
  QeInkStyle b = a;
  b.color = 0xFF0000FFu;
  static char sameText[] = "serif";  // equal text at another address is the same style
  QeInkStyle a2 = a;
  a2.fontFamily = sameText;
  const struct {
    std::vector<QeInkStyle> styles;
    std::vector<std::pair<int32_t, int32_t>> runs;
  } cases[] = {
      {{a, a2, b}, {{0, 1}, {2, 2}}},
      {{a, b, a}, {{0, 0}, {1, 1}, {2, 2}}},
      {{b}, {{0, 0}}},
      {{}, {{0, -1}}},
  };
  for (const auto& c : cases) {
    std::vector<QeGlyphStyleRun> records(c.styles.empty() ? 1 : c.styles.size());
    for (size_t g = 0; g < c.styles.size(); ++g)
      records[g] = {c.styles[g], uint32_t(g), uint32_t(g), {0, 0}};
    const uint32_t n = doc::layout::mergeGlyphRuns(records.data(), uint32_t(c.styles.size()));
    std::vector<std::pair<int32_t, int32_t>> runs;
    for (uint32_t r = 0; r < n; ++r)
      runs.emplace_back(int32_t(records[r].firstItem), int32_t(records[r].lastItem));
    EXPECT_EQ(runs, c.runs);
  }
  QeInkStyle nan = a;
  nan.width = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(doc::layout::stylesEqual(nan, nan));
  QeInkStyle none = a;
  none.brush = nullptr;
  QeInkStyle some = a;
  some.brush = "pen";
  EXPECT_FALSE(doc::layout::stylesEqual(none, some));
  EXPECT_TRUE(doc::layout::stylesEqual(none, none));
}

TEST(GlyphRunsTest, InsetsOfSeveralRunsOnlyGrow) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  float insets[4] = {0, 0, 0, 0};
  const float first[4] = {-3, 2, kNaN, 0.5f};
  const float second[4] = {1, 1, 4, -7};
  doc::layout::growInsets(insets, first);
  doc::layout::growInsets(insets, second);
  EXPECT_EQ(std::vector<float>(insets, insets + 4), (std::vector<float>{1, 2, 4, 0.5f}));
}

// Arc, line and point items over the ink's primitives, made in the detached copy form.
TEST_F(StrokeSamplesTest, ArcLineAndPointItems) {
  const auto* arcs = static_cast<const QeILayoutItemArc*>(qeGetInterface(engine, QE_ILayoutItemArc));
  const auto* lines = static_cast<const QeILayoutItemLine*>(qeGetInterface(engine, QE_ILayoutItemLine));
  const auto* points = static_cast<const QeILayoutItemPoint*>(qeGetInterface(engine, QE_ILayoutItemPoint));
  const auto* items = static_cast<const QeILayoutItem*>(qeGetInterface(engine, QE_ILayoutItem));
  ASSERT_TRUE(arcs && lines && points && items);
  auto itemOver = [&](int32_t type, _qeReference* primitive, const char* id, int32_t size) {
    QeDetachedStrokeCopyParameters block{};
    block.stroke = resolve(primitive);
    block.id = id;
    block.idLength = id ? static_cast<uint32_t>(std::strlen(id)) : 0;
    block.style.width = 1.0f;
    block.style.brush = "";
    return adopt(qeServices(context)->types->createObjectWithParams(context, type, &block, size));
  };
  constexpr int32_t kCopy = static_cast<int32_t>(sizeof(QeDetachedStrokeCopyParameters));
  struct Case {
    float sweep, x2, y2;
    uint32_t largeArc, sweepFlag;
    bool checkEnd;
  };
  const Case cases[] = {
      {1.5707964f, -8.742278e-08f, 1.0f, 0, 1, true},  {-1.5707964f, -8.742278e-08f, -1.0f, 0, 0, true},
      {3.1415927f, 0, 0, 1, 1, false},                 {3.1415925f, 0, 0, 0, 1, false},
      {0.0f, 2.0f, 0.0f, 0, 1, true},                  {-0.0f, 2.0f, 0.0f, 0, 1, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.sweep);
    const QeArcPrimitiveParameters b{{0, 0, 2, 1, 0, 0, k.sweep}, 0, 1, 0, nullptr, 0};
    _qeReference* primitive = keep(qeCreateObjectEx(engine, QE_ArcPrimitive, &b, sizeof b));
    ASSERT_NE(primitive, nullptr);
    _qeReference* arc = itemOver(QE_LayoutItemArc, primitive, "a1", kCopy);
    ASSERT_NE(arc, nullptr) << std::hex << qeGetError(engine);
    QeEndpointEllipticArc e{};
    ASSERT_EQ(arcs->getEndPointParametrization(engine, arc, &e), 1);
    EXPECT_FLOAT_EQ(e.x1, 2.0f);
    EXPECT_FLOAT_EQ(e.y1, 0.0f);
    if (k.checkEnd) {
      EXPECT_FLOAT_EQ(e.x2, k.x2);
      EXPECT_FLOAT_EQ(e.y2, k.y2);
    }
    EXPECT_EQ(e.largeArc, k.largeArc);
    EXPECT_EQ(e.sweep, k.sweepFlag);
    QeCenterEllipticArc centre{};
    ASSERT_EQ(arcs->getCenterParametrization(engine, arc, &centre), 1);
    EXPECT_EQ(std::memcmp(&centre, &b.arc, sizeof centre), 0);
    EXPECT_EQ(arcs->getFirstDecoration(engine, arc), 0);
    EXPECT_EQ(arcs->getLastDecoration(engine, arc), 1);
    // An arc is not a sample stroke to its callers; its id is the stroke item's.
    EXPECT_EQ(qeServices(context)->objects->queryInterface(context, resolve(arc), QE_ZOreStroke), nullptr);
    char buffer[32];
    _qeString out{buffer, sizeof buffer};
    ASSERT_EQ(items->getId(engine, arc, nullptr, &out), 1);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(out.byteCount)), "a1");
    EXPECT_EQ(arcs->getEndPointParametrization(engine, arc, nullptr), 0);
    EXPECT_EQ(qeGetError(engine), QE_INVALID_USER_BUFFER);
  }

  const QeLinePrimitiveParameters lb{1, 2, 3, 4, 1, 0, 0, nullptr, 0};
  _qeReference* linePrimitive = keep(qeCreateObjectEx(engine, QE_LinePrimitive, &lb, sizeof lb));
  _qeReference* line = itemOver(QE_LayoutItemLine, linePrimitive, nullptr, kCopy);
  ASSERT_NE(line, nullptr) << std::hex << qeGetError(engine);
  QeLineSegment segment{};
  ASSERT_EQ(lines->getLineSegment(engine, line, &segment), 1);
  EXPECT_EQ(segment.x1, 1.0f);
  EXPECT_EQ(segment.y2, 4.0f);
  EXPECT_EQ(lines->getFirstDecoration(engine, line), 1);
  EXPECT_EQ(lines->getLastDecoration(engine, line), 0);
  EXPECT_NE(qeServices(context)->objects->queryInterface(context, resolve(line), QE_ZOreStroke), nullptr);
  // A line through the arc interface: the wrong kind.
  EXPECT_EQ(arcs->getFirstDecoration(engine, line), -1);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OPERATION);
  QeEndpointEllipticArc untouched{};
  EXPECT_EQ(arcs->getEndPointParametrization(engine, line, &untouched), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OPERATION);

  const QePointPrimitiveParameters pb{3, 4, 0, nullptr, 0};
  _qeReference* pointPrimitive = keep(qeCreateObjectEx(engine, QE_PointPrimitive, &pb, sizeof pb));
  _qeReference* point = itemOver(QE_LayoutItemPoint, pointPrimitive, nullptr, kCopy);
  ASSERT_NE(point, nullptr) << std::hex << qeGetError(engine);
  QeInkPoint p{};
  ASSERT_EQ(points->getPoint(engine, point, &p), 1);
  EXPECT_EQ(p.x, 3.0f);
  EXPECT_EQ(p.y, 4.0f);
  EXPECT_NE(qeServices(context)->objects->queryInterface(context, resolve(point), QE_ZOreStroke), nullptr);
  EXPECT_EQ(points->getPoint(engine, line, &p), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OPERATION);

  // Record forms the stroke item does not know yet, and sizes no form has.
  EXPECT_EQ(itemOver(QE_LayoutItemPoint, pointPrimitive, nullptr, 20), nullptr);
  EXPECT_EQ(qeGetError(engine), QE_NO_SUCH_CONSTRUCTOR);

  // The kinds take any stroke: a point over one without samples answers 0 and reads nothing.
  const QeInkStrokeMethods* real = nullptr;
  QeDetachedStrokeCopyParameters block{};
  block.stroke = builderOf(0, &real);
  block.style.brush = "";
  _qeReference* hollow = adopt(
      qeServices(context)->types->createObjectWithParams(context, QE_LayoutItemPoint, &block, kCopy));
  ASSERT_NE(hollow, nullptr) << std::hex << qeGetError(engine);
  QeInkPoint none{7, 7};
  EXPECT_EQ(points->getPoint(engine, hollow, &none), 0);
  EXPECT_EQ(none.x, 7.0f);
}

}  // namespace
}  // namespace doctest

namespace doctest {
namespace {

// Stroke items over the page ink: the attached form the layout iterator makes and the bindings' public form.
class PageStrokeItemTest : public StrokeSamplesTest {
 protected:
  void SetUp() override {
    StrokeSamplesTest::SetUp();
    ink = doc::page::methodsOf(page)->getInk(context, page);
    manager = doc::page::methodsOf(page)->getStyleManager(context, page);
    ASSERT_TRUE(ink && manager);
    inkRef = adopt(ink);
    inks = static_cast<const QeZOrePrivApi*>(qeGetInterface(engine, QE_ZOrePriv));
    const QeInkStrokeMethods* table = nullptr;
    builder = builderOf(10, &table);
    const auto* builders = static_cast<const QeZOreStrokeBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeBuilder));
    _qeReference* builderRef = adopt(builder);
    pageStroke = keep(builders->createStroke(engine, builderRef));
    ASSERT_TRUE(inks->addStroke(engine, inkRef, pageStroke));
    const QeInkSegmentParameters segmentBlock = {ink, &span, 1, 0};
    whole = keep(qeCreateObjectEx(engine, QE_InkSegment, &segmentBlock, sizeof segmentBlock));
    ASSERT_NE(whole, nullptr);
    store([&] {
      layer = element(layers(), "layer", {{"id", "L"}});
      strokes = element(layer, "strokes");
    });
  }
  QeDomNode* layers() {
    QeDomNode* found = dom()->firstChildElement(context, layout, "layers");
    return found ? found : element(layout, "layers");
  }
  const QeStyleManagerMethods* styles() const {
    return static_cast<const QeStyleManagerMethods*>(static_cast<QeObjectHeader*>(manager)->methods);
  }
  // A style iterator of the page ink on its first run, held by the test.
  void* styleIterator() {
    void* it = styles()->getIterator(context, manager, resolve(whole));
    if (it) {
      adopt(it);
      qeServices(context)->holds->releaseObject(context, it);  // the reference holds it now
    }
    return it;
  }
  _qeReference* attached(void* iterator, QeDomNode* at) {
    const QeAttachedStrokeParameters block{tree, at, iterator};
    return adopt(qeServices(context)->types->createObjectWithParams(context, QE_LayoutItemStroke, &block,
                                                                     static_cast<int32_t>(sizeof block)));
  }
  std::string idOf(_qeReference* item) {
    const auto* items = static_cast<const QeILayoutItem*>(qeGetInterface(engine, QE_ILayoutItem));
    char buffer[64];
    _qeString out{buffer, sizeof buffer};
    return items->getId(engine, item, nullptr, &out) ? std::string(buffer, static_cast<size_t>(out.byteCount))
                                                      : std::string("<failed>");
  }
  const QeLayoutItemStyleImpl* styleOf(_qeReference* item) {
    return static_cast<const QeLayoutItemStyleImpl*>(
        qeServices(context)->objects->queryInterface(context, resolve(item), QE_ILayoutItemStyle));
  }
  std::string text(_qeReference* item, bool classes) {
    QeTextBuffer b{nullptr, 0, 0};
    const auto* s = styleOf(item);
    const int32_t ok = classes ? s->getClasses(context, resolve(item), &b) : s->getOverrideStyle(context, resolve(item), &b);
    std::string out = ok ? std::string(b.data ? b.data : "", b.length) : "<failed>";
    qeServices(context)->memory->freeMemory(context, b.data);
    return out;
  }
  void* inkStrokeOf(_qeReference* item) {
    const auto* e = static_cast<const QeLayoutItemInkElementImpl*>(
        qeServices(context)->objects->queryInterface(context, resolve(item), QE_ILayoutItemInkElement));
    return e ? e->getInkStroke(context, resolve(item)) : nullptr;
  }

  void* ink = nullptr;
  void* manager = nullptr;
  void* builder = nullptr;
  _qeReference* inkRef = nullptr;
  _qeReference* pageStroke = nullptr;
  _qeReference* whole = nullptr;
  const QeZOrePrivApi* inks = nullptr;
  const InkSegment span = {{QE_INK_START_INCLUSIVE, 0, 0, 0}, {QE_INK_END_INCLUSIVE, 0, 9, 0}};
  QeDomNode* layer = nullptr;
  QeDomNode* strokes = nullptr;
};

TEST_F(PageStrokeItemTest, AttachedItemsReadThePageInk) {
  ASSERT_TRUE(styles()->loadStyleSheetFromBuffer(context, manager, ".thick { -velinor-pen-width: 7 }", 33, 0));
  ASSERT_TRUE(styles()->addStyleClasses(context, manager, "thick", resolve(whole))) << std::hex << error();
  void* iterator = styleIterator();
  ASSERT_NE(iterator, nullptr) << std::hex << error();
  _qeReference* item = attached(iterator, strokes);
  ASSERT_NE(item, nullptr) << std::hex << error();

  // The id is the stroke's id in the page ink.
  QeInkStrokeId id{};
  ASSERT_TRUE(inks->getStrokeId(engine, inkRef, pageStroke, &id));
  uint16_t words[5];
  for (int k = 0; k < 5; ++k) words[k] = static_cast<uint16_t>(id.bytes[2 * k] | id.bytes[2 * k + 1] << 8);
  char expected[22];
  doc::layout::formatStrokeId(words, expected);
  EXPECT_EQ(idOf(item), expected);
  EXPECT_EQ(idOf(item).size(), 21u);

  // Style and sources as the page's style sheet has them for the stroke's run.
  QeInkStyle style{}, fromIterator{};
  ASSERT_EQ(styleOf(item)->getStyle(context, resolve(item), &style), 1);
  ASSERT_TRUE(static_cast<const QeStyleIteratorMethods*>(static_cast<QeObjectHeader*>(iterator)->methods)
                  ->getStrokeStyle(context, iterator, &fromIterator));
  EXPECT_TRUE(doc::layout::stylesEqual(style, fromIterator));
  EXPECT_EQ(style.width, 7.0f);
  EXPECT_EQ(PageStrokeItemTest::text(item, true), "thick");
  EXPECT_EQ(text(item, false), "");

  // The samples are the page stroke's, padded by the pen.
  const auto* extents = static_cast<const QeIExtentProvider*>(qeGetInterface(engine, QE_IExtentProvider));
  QeExtent e{};
  ASSERT_TRUE(extents->getExtent(engine, item, &e));
  EXPECT_LE(e.xmin, 0.0f);
  EXPECT_GE(e.xmax, 9.0f);
  EXPECT_LE(e.ymin, -18.0f);

  // Tree and element are the layout's; the parent group is the element's parent.
  // The item kinds' common method words (2-4), after destroy and the descriptor.
  struct ItemWords {
    QeMethodTableHeader header;
    void* (*getParentGroupNode)(QeModuleContext*, void*);
    QeDomNode* (*getElementNode)(QeModuleContext*, void*);
    void* (*getOwnerTree)(QeModuleContext*, void*);
  };
  const auto* methods = static_cast<const ItemWords*>(static_cast<QeObjectHeader*>(resolve(item))->methods);
  EXPECT_EQ(methods->getElementNode(context, resolve(item)), strokes);
  EXPECT_EQ(methods->getOwnerTree(context, resolve(item)), tree);
  void* parent = methods->getParentGroupNode(context, resolve(item));
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(dom()->nodeOfObject(context, parent), layer);
  qeServices(context)->holds->releaseObject(context, parent);

  // An element that is not in the layout has no parent group: INVALID_OBJECT.
  QeDomNode* loose = dom()->createElement(context, tree, "strokes");
  _qeReference* orphan = attached(iterator, loose);
  ASSERT_NE(orphan, nullptr) << std::hex << error();
  EXPECT_EQ(methods->getParentGroupNode(context, resolve(orphan)), nullptr);
  EXPECT_EQ(error(), QE_INVALID_OBJECT);

  // Not a style iterator: refused, nothing held.
  const QeAttachedStrokeParameters wrong{tree, strokes, resolve(whole)};
  EXPECT_EQ(qeServices(context)->types->createObjectWithParams(context, QE_LayoutItemStroke, &wrong,
                                                                static_cast<int32_t>(sizeof wrong)),
            nullptr);
  EXPECT_NE(error(), 0);
}

TEST_F(PageStrokeItemTest, PublicItemsResolveTheirStyleAndCopyThePageInk) {
  ASSERT_TRUE(styles()->loadStyleSheetFromBuffer(context, manager, ".thick { -velinor-pen-width: 7 }", 33, 0))
      << std::hex << error();
  const auto* builders = static_cast<const QeZOreStrokeBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeBuilder));
  _qeReference* builderRef = adopt(builder);
  _qeReference* loose = keep(builders->createStroke(engine, builderRef));
  auto make = [&](_qeReference* stroke, _qeReference* on, const char* classes, const char* override) {
    QeStrokeItemParameters block{stroke, on, nullptr, {classes, classes ? int32_t(std::strlen(classes)) : 0},
                                 {override, override ? int32_t(std::strlen(override)) : 0}};
    return adopt(qeServices(context)->types->createObjectWithParams(context, QE_LayoutItemStroke, &block,
                                                                     static_cast<int32_t>(sizeof block)));
  };
  // Classes only: the override style reads empty, with success.
  _qeReference* a = make(loose, layoutRef, "thick", nullptr);
  ASSERT_NE(a, nullptr) << std::hex << error();
  EXPECT_EQ(text(a, true), "thick");
  EXPECT_EQ(text(a, false), "");
  QeInkStyle style{};
  ASSERT_EQ(styleOf(a)->getStyle(context, resolve(a), &style), 1);
  EXPECT_EQ(style.width, 7.0f);
  // A stroke of no ink is held as it is; one of the page ink through the ink's copy.
  EXPECT_EQ(inkStrokeOf(a), resolve(loose));
  _qeReference* b = make(pageStroke, layoutRef, nullptr, "-velinor-pen-width: 3");
  ASSERT_NE(b, nullptr) << std::hex << error();
  EXPECT_NE(inkStrokeOf(b), nullptr);
  EXPECT_NE(inkStrokeOf(b), resolve(pageStroke));
  {
    QeInkStrokeId id{};
    _qeReference* shown = keep(qeServices(context)->references->newReference(context, inkStrokeOf(b), 0));
    EXPECT_TRUE(inks->getStrokeId(engine, inkRef, pageStroke, &id));
    EXPECT_FALSE(inks->getStrokeId(engine, inkRef, shown, &id)) << "the copy is not the page ink's";
    const auto* table = static_cast<const QeInkStrokeMethods*>(
        qeServices(context)->objects->queryInterface(context, inkStrokeOf(b), QE_ZOreStroke));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->getSampleCount(context, inkStrokeOf(b)), 10u);
  }
  ASSERT_EQ(styleOf(b)->getStyle(context, resolve(b), &style), 1);
  EXPECT_EQ(style.width, 3.0f);
  EXPECT_EQ(text(b, false), "-velinor-pen-width: 3");
  // Ids: "detached_i" and the address, distinct per item.
  EXPECT_EQ(idOf(a).rfind("detached_i", 0), 0u) << idOf(a);
  EXPECT_NE(idOf(a), idOf(b));
  // A layout reference that is no layout, or a stroke that is none: no such constructor.
  EXPECT_EQ(make(loose, pageRef, nullptr, nullptr), nullptr);
  EXPECT_EQ(error(), QE_NO_SUCH_CONSTRUCTOR);
  EXPECT_EQ(make(layoutRef, layoutRef, nullptr, nullptr), nullptr);
  EXPECT_EQ(error(), QE_NO_SUCH_CONSTRUCTOR);
}

TEST_F(PageStrokeItemTest, OverABuilderTheInkStrokeIsTheBuildersStroke) {
  QeDetachedStrokeCopyParameters block{};
  block.stroke = builder;
  block.style.brush = "";
  _qeReference* item = adopt(qeServices(context)->types->createObjectWithParams(
      context, QE_LayoutItemStroke, &block, static_cast<int32_t>(sizeof block)));
  ASSERT_NE(item, nullptr) << std::hex << error();
  void* stroke = inkStrokeOf(item);
  ASSERT_NE(stroke, nullptr);
  EXPECT_NE(stroke, builder);
  EXPECT_TRUE(qeServices(context)->objects->isInstanceOf(context, stroke, QE_InkItem));
  const auto* table = static_cast<const QeInkStrokeMethods*>(
      qeServices(context)->objects->queryInterface(context, stroke, QE_ZOreStroke));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->getSampleCount(context, stroke), 10u);
  EXPECT_EQ(inkStrokeOf(item), stroke) << "asked again without new samples: the same stroke";
}

}  // namespace
}  // namespace doctest

namespace doctest {
namespace {

// Typeset text of the page ink: glyphs "a", "b", "c" one after the other (raw strokes 1-3, after the fixture's
// stroke), under one "TYPESET_STRING" tag.
class StringItemTest : public PageStrokeItemTest {
 protected:
  void SetUp() override {
    PageStrokeItemTest::SetUp();
    const char* labels[] = {"a", "b", "c"};
    for (int k = 0; k < 3; ++k) {
      const QeGlyphAlternate alternate{labels[k], 1, 1.0f};
      QeGlyphStoredParameters block{};
      block.alternateCount = 1;
      block.alternates = &alternate;
      block.parallelogram = {10.0f * float(k + 1), 0, 8, 0, 0, 10};
      glyphs[k] = keep(qeCreateObjectEx(engine, QE_Glyph, &block, sizeof block));
      ASSERT_NE(glyphs[k], nullptr);
      ASSERT_TRUE(inks->addStroke(engine, inkRef, glyphs[k])) << std::hex << error();
    }
    ASSERT_TRUE(styles()->loadStyleSheetFromBuffer(context, manager, ".red { color: #FF0000FF }", 25, 0));
    const _qeString name{"TYPESET_STRING", 14};
    tag = inks->addTag(engine, inkRef, nullptr, &name, keep(segmentRef(1, 3)), nullptr);
    ASSERT_GE(tag, 0);
  }
  // An ink segment of whole raw strokes first..last, as a client reference.
  _qeReference* segmentRef(uint32_t first, uint32_t last) {
    const InkSegment s = {{QE_INK_START_INCLUSIVE, 0, 0, first}, {QE_INK_END_INCLUSIVE, 255, 3, last}};
    const QeInkSegmentParameters block = {ink, &s, 1, 0};
    return qeServices(context)->references->newReference(
        context, qeServices(context)->types->createObjectWithParams(context, QE_InkSegment, &block, sizeof block), 0);
  }
  void* segment(uint32_t first, uint32_t last) { return resolve(keep(segmentRef(first, last))); }
  void redden(uint32_t raw) { ASSERT_TRUE(styles()->addStyleClasses(context, manager, "red", segment(raw, raw))); }
  _qeReference* textTag(void* selected, int64_t id) {
    const QeAttachedTextTagParameters block{tree,    ink,
                                            strokes, manager,
                                            selected, nullptr,
                                            uint32_t(uint64_t(id)), uint32_t(uint64_t(id) >> 32),
                                            {0, 0}};
    return adopt(qeServices(context)->types->createObjectWithParams(context, QE_LayoutItemString, &block,
                                                                     static_cast<int32_t>(sizeof block)));
  }
  _qeReference* typeset(void* selection, uint8_t hide, void* pool = nullptr) {
    QeDetachedTypesetParameters block{};
    block.page = page;
    block.tagId = tag;
    block.selection = selection;
    block.classPool = block.overridePool = pool;
    block.hide = hide;
    return adopt(qeServices(context)->types->createObjectWithParams(context, QE_DetachedLayoutItemString, &block,
                                                                     static_cast<int32_t>(sizeof block)));
  }
  std::vector<std::pair<int32_t, int32_t>> ranges(_qeReference* item) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t r = 0; r < api()->getStyleCount(engine, item); ++r) {
      int32_t first = -9, last = -9;
      EXPECT_TRUE(api()->getStyleRangeAt(engine, item, r, &first, &last));
      out.emplace_back(first, last);
    }
    return out;
  }
  std::string label(_qeReference* item) {
    char buffer[32];
    _qeString out{buffer, sizeof buffer};
    return api()->getLabel(engine, item, nullptr, &out) ? std::string(buffer, size_t(out.byteCount)) : "<failed>";
  }
  std::string classesAt(_qeReference* item, int32_t run) {
    char buffer[64];
    _qeString out{buffer, sizeof buffer};
    return api()->getStyleClassesAt(engine, item, run, nullptr, &out) ? std::string(buffer, size_t(out.byteCount))
                                                                        : "<failed>";
  }
  const QeILayoutItemString* api() const {
    return static_cast<const QeILayoutItemString*>(qeGetInterface(engine, QE_ILayoutItemString));
  }
  _qeReference* glyphs[3] = {};
  int64_t tag = -1;
};

TEST_F(StringItemTest, ATextTagGivesItsGlyphsRunsAndLabel) {
  redden(3);  // A, A, B
  _qeReference* item = textTag(segment(1, 3), tag);
  ASSERT_NE(item, nullptr) << std::hex << error();
  EXPECT_EQ(qeGetType(engine, item), QE_LayoutItemString);
  EXPECT_EQ(api()->getGlyphCount(engine, item), 3);
  EXPECT_EQ(label(item), "abc");
  // The stored label is one longer: its zero byte is counted.
  const auto* s = static_cast<const doc::layout::StringItem*>(resolve(item));
  EXPECT_EQ(s->label.length, 4u);
  EXPECT_EQ(ranges(item), (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {2, 2}}));
  QeInkStyle a{}, b{};
  ASSERT_TRUE(api()->getStyleAt(engine, item, 0, &a));
  ASSERT_TRUE(api()->getStyleAt(engine, item, 1, &b));
  EXPECT_EQ(b.color, 0xFF0000FFu);
  EXPECT_NE(a.color, b.color);
  EXPECT_EQ(classesAt(item, 0), "");
  EXPECT_EQ(classesAt(item, 1), "red");
  for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(api()->isGlyphSelected(engine, item, k), 1);
  EXPECT_EQ(api()->containsStretchedGlyphs(engine, item), 0);
  // Glyphs come back in order.
  _qeReference* second = keep(api()->getGlyphAt(engine, item, 1));
  EXPECT_EQ(resolve(second), resolve(glyphs[1]));
  // "s" and the tag id in hex.
  char hex[20];
  std::snprintf(hex, sizeof hex, "s%llx", static_cast<unsigned long long>(tag));
  EXPECT_EQ(idOf(item), hex);
  // The extent covers the three boxes, x 10..38 by y 0..10.
  const auto* extents = static_cast<const QeIExtentProvider*>(qeGetInterface(engine, QE_IExtentProvider));
  QeExtent e{};
  ASSERT_TRUE(extents->getExtent(engine, item, &e));
  EXPECT_EQ(std::vector<float>({e.xmin, e.ymin, e.xmax, e.ymax}), (std::vector<float>{10, 0, 38, 10}));

  // The entries check their index before their output, and their target.
  EXPECT_EQ(api()->getGlyphAt(engine, item, 3), nullptr);
  EXPECT_EQ(error(), QE_INDEX_OUT_OF_BOUNDS);
  EXPECT_EQ(api()->isGlyphSelected(engine, item, -1), -1);
  EXPECT_EQ(error(), QE_INDEX_OUT_OF_BOUNDS);
  EXPECT_EQ(api()->getStyleAt(engine, item, 2, nullptr), 0);
  EXPECT_EQ(error(), QE_INDEX_OUT_OF_BOUNDS);
  EXPECT_EQ(api()->getStyleAt(engine, item, 0, nullptr), 0);
  EXPECT_EQ(error(), QE_INVALID_USER_BUFFER);
  int32_t first = 0;
  EXPECT_EQ(api()->getStyleRangeAt(engine, item, 0, &first, nullptr), 0);
  EXPECT_EQ(error(), QE_INVALID_USER_BUFFER);
  EXPECT_EQ(api()->getLabel(engine, item, nullptr, nullptr), 0);
  EXPECT_EQ(error(), QE_INVALID_USER_BUFFER);
  EXPECT_EQ(api()->getGlyphCount(engine, layoutRef), -1);
  EXPECT_EQ(error(), QE_INVALID_OPERATION);

  // Selected flags follow the selection; a part of the tag selected reads the tag's own runs.
  _qeReference* part = textTag(segment(1, 1), tag);
  ASSERT_NE(part, nullptr) << std::hex << error();
  EXPECT_EQ(api()->isGlyphSelected(engine, part, 0), 1);
  EXPECT_EQ(api()->isGlyphSelected(engine, part, 1), 0);
  EXPECT_EQ(api()->isGlyphSelected(engine, part, 2), 0);
  EXPECT_EQ(ranges(part), (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {2, 2}}));
}

TEST_F(StringItemTest, ATagWithoutGlyphsIsOneRunEndingBeforeItsStart) {
  const _qeString name{"TYPESET_STRING", 14};
  const int64_t empty = inks->addTag(engine, inkRef, nullptr, &name, nullptr, nullptr);
  ASSERT_GE(empty, 0);
  _qeReference* item = textTag(nullptr, empty);
  ASSERT_NE(item, nullptr) << std::hex << error();
  EXPECT_EQ(api()->getGlyphCount(engine, item), 0);
  EXPECT_EQ(ranges(item), (std::vector<std::pair<int32_t, int32_t>>{{0, -1}}));
  EXPECT_EQ(label(item), "");
  // A tag the ink does not hold: no item.
  EXPECT_EQ(textTag(nullptr, 987654), nullptr);
}

TEST_F(StringItemTest, PublicStringsOfOneGlyph) {
  const QeStringItemParameters block{glyphs[1], layoutRef, nullptr, {"red", 3}, {nullptr, 0}};
  _qeReference* item = adopt(qeServices(context)->types->createObjectWithParams(context, QE_LayoutItemString, &block,
                                                                               static_cast<int32_t>(sizeof block)));
  ASSERT_NE(item, nullptr) << std::hex << error();
  EXPECT_EQ(api()->getGlyphCount(engine, item), 1);
  EXPECT_EQ(api()->isGlyphSelected(engine, item, 0), 1);
  EXPECT_EQ(resolve(keep(api()->getGlyphAt(engine, item, 0))), resolve(glyphs[1]));
  EXPECT_EQ(api()->getGlyphAt(engine, item, 1), nullptr);
  EXPECT_EQ(label(item), "b");
  QeInkStyle style{};
  ASSERT_TRUE(api()->getStyleAt(engine, item, 0, &style));
  EXPECT_EQ(style.color, 0xFF0000FFu);
  EXPECT_EQ(classesAt(item, 0), "red");
  EXPECT_EQ(ranges(item), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}}));
  EXPECT_EQ(idOf(item).rfind("detached_s", 0), 0u) << idOf(item);
  // A layout that is none, a glyph that is none: no such constructor.
  QeStringItemParameters wrong = block;
  wrong.layout = pageRef;
  EXPECT_EQ(qeServices(context)->types->createObjectWithParams(context, QE_LayoutItemString, &wrong,
                                                                static_cast<int32_t>(sizeof wrong)),
            nullptr);
  EXPECT_EQ(error(), QE_NO_SUCH_CONSTRUCTOR);
  wrong = block;
  wrong.glyph = pageStroke;
  EXPECT_EQ(qeServices(context)->types->createObjectWithParams(context, QE_LayoutItemString, &wrong,
                                                                static_cast<int32_t>(sizeof wrong)),
            nullptr);
  EXPECT_EQ(error(), QE_NO_SUCH_CONSTRUCTOR);
  EXPECT_EQ(qeServices(context)->types->createObjectWithParams(context, QE_LayoutItemString, &block, 12), nullptr);
  EXPECT_EQ(error(), QE_NO_SUCH_CONSTRUCTOR);
}

TEST_F(StringItemTest, DetachedStringsKeepTheirRuns) {
  redden(2);  // A, B, A: three runs, though the first and the last style are equal
  _qeReference* item = typeset(segment(1, 3), 0);
  ASSERT_NE(item, nullptr) << std::hex << error();
  EXPECT_EQ(qeGetType(engine, item), QE_LayoutItemString) << "reported as the attached kind";
  EXPECT_EQ(ranges(item), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {1, 1}, {2, 2}}));
  EXPECT_EQ(label(item), "abc");
  EXPECT_EQ(idOf(item).rfind("detached_s", 0), 0u) << idOf(item);
  // Without pools no texts are kept.
  EXPECT_EQ(classesAt(item, 1), "");

  // With hiding, unselected glyphs are transparent and not selected; they split runs of equal style.
  _qeReference* hidden = typeset(segment(1, 1), 1);
  ASSERT_NE(hidden, nullptr) << std::hex << error();
  EXPECT_EQ(api()->isGlyphSelected(engine, hidden, 0), 1);
  EXPECT_EQ(api()->isGlyphSelected(engine, hidden, 2), 0);
  EXPECT_EQ(ranges(hidden), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {1, 1}, {2, 2}}));
  QeInkStyle shown{}, gone{};
  ASSERT_TRUE(api()->getStyleAt(engine, hidden, 0, &shown));
  ASSERT_TRUE(api()->getStyleAt(engine, hidden, 2, &gone));
  EXPECT_NE(shown.color & 0xFFu, 0u);
  EXPECT_EQ(gone.color & 0xFFu, 0u);

  // With pools, every run's texts are the pool's copies; the same text is one pointer.
  void* pool = qeServices(context)->types->createObject(context, QE_StringPool);
  ASSERT_NE(pool, nullptr);
  adopt(pool);
  _qeReference* pooled = typeset(segment(1, 3), 0, pool);
  ASSERT_NE(pooled, nullptr) << std::hex << error();
  EXPECT_EQ(classesAt(pooled, 0), "");
  EXPECT_EQ(classesAt(pooled, 1), "red");

  // One glyph of a string run, with the identifier it was given.
  QeDetachedStringRunParameters one{};
  one.page = page;
  one.glyph = resolve(glyphs[1]);
  one.classPool = pool;
  one.id = "dsg7";
  one.idLength = 4;
  _qeReference* single = adopt(qeServices(context)->types->createObjectWithParams(
      context, QE_DetachedLayoutItemString, &one, static_cast<int32_t>(sizeof one)));
  ASSERT_NE(single, nullptr) << std::hex << error();
  EXPECT_EQ(idOf(single), "dsg7");
  EXPECT_EQ(label(single), "b");
  EXPECT_EQ(classesAt(single, 0), "red");
  one.idLength = 25;
  one.id = "0123456789012345678901234";
  EXPECT_EQ(qeServices(context)->types->createObjectWithParams(context, QE_DetachedLayoutItemString, &one,
                                                                static_cast<int32_t>(sizeof one)),
            nullptr);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  // A typeset tag without glyphs cannot be detached.
  const _qeString name{"TYPESET_STRING", 14};
  tag = inks->addTag(engine, inkRef, nullptr, &name, nullptr, nullptr);
  EXPECT_EQ(typeset(nullptr, 0), nullptr);
}

}  // namespace
}  // namespace doctest

namespace doctest {
namespace {

TEST_F(StringItemTest, StretchedGlyphsAreScaledOrTurnedNotMoved) {
  // Each step moves the middle glyph further: a translation first, then a scale.
  struct Case {
    float m[6];
    int32_t stretched;
  };
  const Case cases[] = {{{1, 0, 5, 0, 1, 7}, 0}, {{2, 0, 0, 0, 2, 0}, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.m[0]);
    ASSERT_TRUE(inks->transform(engine, inkRef, keep(segmentRef(2, 2)), k.m)) << std::hex << error();
    _qeReference* item = textTag(segment(1, 3), tag);
    ASSERT_NE(item, nullptr) << std::hex << error();
    ASSERT_EQ(api()->getGlyphCount(engine, item), 3);
    EXPECT_EQ(api()->containsStretchedGlyphs(engine, item), k.stretched);
  }
}

}  // namespace
}  // namespace doctest

namespace doctest {
namespace {

// Adding strokes and objects to a layer: one modification of the page each.
class AddingTest : public PageStrokeItemTest {
 protected:
  // A new stroke of n samples starting at x, not yet in any ink.
  _qeReference* newStroke(float x, int n = 5) {
    const auto* builders = static_cast<const QeZOreStrokeBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeBuilder));
    const QeInkStrokeMethods* table = nullptr;
    void* b = builderOf(0, &table);
    _qeReference* ref = adopt(b);
    for (int k = 0; k < n; ++k) builders->addSampleXY(engine, ref, x + float(k), 0.0f);
    return keep(builders->createStroke(engine, ref));
  }
  void* added(_qeReference* stroke, const char* layerId = "L", const char* pen = nullptr) {
    void* selection = methods->addStroke(context, page, layout, layerId, resolve(stroke), pen, nullptr);
    if (selection) {
      adopt(selection);
      qeServices(context)->holds->releaseObject(context, selection);
    }
    return selection;
  }
  std::vector<int64_t> runTags(QeDomNode* group) {
    std::vector<int64_t> tags;
    for (QeDomNode* n = dom()->firstChild(context, group); n; n = dom()->nextSibling(context, n))
      if (std::strcmp(dom()->nodeName(context, n), "strokes") == 0)
        tags.push_back(dom()->getInt64Attribute(context, n, "tag", -1));
    return tags;
  }
  int32_t strokesOfTag(int64_t t) {
    _qeReference* segment = keep(inks->getTagSegment(engine, inkRef, t));
    const auto* ops = static_cast<const QeZOreIntervalsApi*>(qeGetInterface(engine, QE_ZOreIntervals));
    if (!segment) return -1;
    int32_t n = 0;
    for (int32_t k = 0; k < ops->getIntervalCount(engine, segment); ++k) {
      QeInkInterval i{};
      ops->getIntervalAt(engine, segment, k, &i);
      n += i.lastStroke - i.firstStroke + 1;
    }
    return n;
  }
  std::string storedTextOf(QeDomNode* element, const char* name) {
    const QeDomValue* v = dom()->getAttribute(context, element, name);
    return v && v->valueType == QE_DOM_VALUE_TEXT && v->value.text ? v->value.text : "";
  }
  int32_t inkStrokeCount() {
    const auto* sets = static_cast<const QeZOreStrokeSetApi*>(qeGetInterface(engine, QE_ZOreStrokeSet));
    return sets->getStrokeCount(engine, inkRef);
  }
  int32_t selectedStrokes(void* selection) {
    const auto* pm = static_cast<const QePageSelectionMethods*>(static_cast<QeObjectHeader*>(selection)->methods);
    void* inner = pm->getInkSelection(context, selection);
    const auto* im = static_cast<const QeInkIntervalsMethods*>(static_cast<QeObjectHeader*>(inner)->methods);
    const InkSegment* segments = nullptr;
    uint32_t count = 0;
    im->getSegments(context, inner, &segments, &count);
    int32_t n = 0;
    for (uint32_t k = 0; k < count; ++k) n += int32_t(segments[k].to.rawIndex - segments[k].from.rawIndex) + 1;
    return n;
  }
};

TEST_F(AddingTest, StrokesExtendTheLastRunOrStartOne) {
  // The fixture's layer ends with an untagged "strokes" element: a fresh layer.
  store([&] { element(layers(), "layer", {{"id", "M"}}); });
  QeDomNode* m = methods->findLayer(context, tree, layout, "M");
  const int32_t before = inkStrokeCount();
  const int32_t depth = undoDepth();
  void* first = added(newStroke(200), "M");
  ASSERT_NE(first, nullptr) << std::hex << error();
  EXPECT_EQ(selectedStrokes(first), 1) << "the answer selects exactly the stroke";
  ASSERT_TRUE(added(newStroke(300), "M"));
  std::vector<int64_t> tags = runTags(m);
  ASSERT_EQ(tags.size(), 1u) << "two strokes whose ranges do not meet share one run";
  EXPECT_EQ(strokesOfTag(tags[0]), 2);
  int32_t category = -1;
  ASSERT_TRUE(inks->getTagCategory(engine, inkRef, tags[0], &category));
  EXPECT_EQ(category, QE_TAG_LAYOUT);
  EXPECT_EQ(inkStrokeCount(), before + 2);
  EXPECT_EQ(undoDepth(), depth + 2) << "one step per stroke";

  // A stroke the ink already holds is not appended again; it gets a run of its own when it meets the run.
  _qeReference* again = newStroke(400);
  ASSERT_TRUE(inks->addStroke(engine, inkRef, again));
  const int32_t held = inkStrokeCount();
  ASSERT_TRUE(added(again, "M")) << std::hex << error() << xml();
  EXPECT_EQ(inkStrokeCount(), held);

  // After a run with a pen, or an object, a new run starts.
  store([&] {
    element(m, "strokes", {{"pen", "p1"}});
  });
  ASSERT_TRUE(added(newStroke(500), "M"));
  store([&] { element(m, "object", {{"url", "u"}}); });
  ASSERT_TRUE(added(newStroke(600), "M"));
  EXPECT_EQ(runTags(m).size(), 4u) << xml();

  // Undo gives back the page and its ink; redo the state after.
  const std::string after = xml();
  const int32_t strokes = inkStrokeCount();
  ASSERT_TRUE(histories->undo(engine, history));
  EXPECT_EQ(inkStrokeCount(), strokes - 1);
  EXPECT_EQ(runTags(m).size(), 3u);
  ASSERT_TRUE(histories->redo(engine, history));
  EXPECT_EQ(inkStrokeCount(), strokes);
  EXPECT_EQ(xml(), after);
}

TEST_F(AddingTest, RefusedStrokesLeaveThePageAsItWas) {
  const std::string page0 = xml();
  const int32_t strokes0 = inkStrokeCount();
  const int32_t depth = undoDepth();
  // An unknown layer.
  EXPECT_EQ(added(newStroke(100), "nope"), nullptr);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  // A last run without its tag: refused plainly, the stroke taken back out of the ink.
  EXPECT_EQ(added(newStroke(100), "L"), nullptr);
  EXPECT_EQ(error(), QE_INVALID_STATE);
  EXPECT_EQ(xml(), page0);
  EXPECT_EQ(inkStrokeCount(), strokes0);
  EXPECT_EQ(undoDepth(), depth);
}

TEST_F(AddingTest, ObjectsAndTheirUrls) {
  store([&] {
    QeDomNode* m = element(layers(), "layer", {{"id", "M"}});
    QeDomNode* g = element(m, "group");
    element(element(g, "group"), "object", {{"url", "deep"}});
    element(m, "image", {{"url", "picture"}});
  });
  const float box[4] = {1, 2, 3, 4};
  const int32_t depth = undoDepth();
  void* selection = methods->addObject(context, page, layout, "M", "first", box, nullptr);
  ASSERT_NE(selection, nullptr) << std::hex << error();
  adopt(selection);
  qeServices(context)->holds->releaseObject(context, selection);
  EXPECT_EQ(undoDepth(), depth + 1);
  void* typed = methods->addObject(context, page, layout, "M", "second", box, "image/png");
  ASSERT_NE(typed, nullptr);
  adopt(typed);
  qeServices(context)->holds->releaseObject(context, typed);
  const std::string text = xml();
  EXPECT_NE(text.find("<object url=\"first\" width=\"3\" height=\"4\" x=\"1\" y=\"2\"/>"), std::string::npos) << text;
  EXPECT_NE(text.find("<object url=\"second\" width=\"3\" height=\"4\" x=\"1\" y=\"2\" mimeType=\"image/png\"/>"),
            std::string::npos)
      << text;
  // The answer selects the new element.
  const auto* pm = static_cast<const QePageSelectionMethods*>(static_cast<QeObjectHeader*>(selection)->methods);
  QeDomNode* const* listed = nullptr;
  uint32_t count = 0;
  bool found = false;
  for (int32_t l = 0; l < 2; ++l)
    if (pm->getLayerItems(context, selection, l, &listed, &count) && count == 1)
      found = storedTextOf(listed[0], "url") == "first";
  EXPECT_TRUE(found);

  // Urls of objects in layers and nested groups, in document order; images are not objects.
  QeTextList urls{nullptr, 0, 0};
  ASSERT_EQ(methods->collectObjectUrls(context, tree, &urls), 1);
  std::vector<std::string> read;
  for (uint32_t k = 0; k < urls.count; ++k) {
    read.emplace_back(urls.data[k]);
    qeServices(context)->memory->freeMemory(context, urls.data[k]);
  }
  qeServices(context)->memory->freeMemory(context, urls.data);
  EXPECT_EQ(read, (std::vector<std::string>{"deep", "first", "second"}));

  // An unknown layer: nothing written.
  const std::string page0 = xml();
  EXPECT_EQ(methods->addObject(context, page, layout, "nope", "x", box, nullptr), nullptr);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  EXPECT_EQ(xml(), page0);
}

}  // namespace
}  // namespace doctest

namespace doctest {
namespace {

TEST_F(StringItemTest, HidingSplitsRunsOfEqualStyleAtTheSelection) {
  // Three glyphs of one style, the first selected.
  _qeReference* shown = typeset(segment(1, 1), 0);
  ASSERT_NE(shown, nullptr) << std::hex << error();
  EXPECT_EQ(ranges(shown), (std::vector<std::pair<int32_t, int32_t>>{{0, 2}}));
  _qeReference* hidden = typeset(segment(1, 1), 1);
  ASSERT_NE(hidden, nullptr) << std::hex << error();
  EXPECT_EQ(ranges(hidden), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {1, 2}}));
  // Insets never go below zero, whatever the runs.
  const auto* s = static_cast<const doc::layout::DetachedStringItem*>(resolve(hidden));
  for (float inset : s->base.insets) EXPECT_GE(inset, 0.0f);
}

}  // namespace
}  // namespace doctest

namespace doctest {
namespace {

TEST_F(LayoutTest, LayerIteratorsWalkTheLayers) {
  const auto* layersApi = static_cast<const QeILayerIteratorPriv*>(qeGetInterface(engine, QE_ILayerIteratorPriv));
  ASSERT_NE(layersApi, nullptr);
  for (const char* id : {"a", "b", "c"}) ASSERT_TRUE(methods->addLayer(context, page, layout, id, -1));
  store([&] {
    QeDomNode* b = methods->findLayer(context, tree, layout, "b");
    element(b, "strokes", {{"tag", "1"}});
    QeDomNode* g = element(b, "group");
    element(g, "object", {{"url", "u1"}});
    element(element(g, "group"), "object", {{"url", "u2"}});
  });
  auto idOf = [&](_qeReference* it) {
    char buffer[16];
    _qeString out{buffer, sizeof buffer};
    return layersApi->getId(engine, it, nullptr, &out) ? std::string(buffer, size_t(out.byteCount)) : "<failed>";
  };
  void* all = methods->getLayer(context, page, layout, nullptr);
  ASSERT_NE(all, nullptr) << std::hex << error();
  _qeReference* it = adopt(all);
  std::vector<std::string> ids;
  while (layersApi->isAtEnd(engine, it) == 0) {
    ids.push_back(idOf(it));
    if (!layersApi->next(engine, it)) break;
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(layersApi->next(engine, it), 0);
  EXPECT_EQ(qeGetError(engine), QE_NO_SUCH_ELEMENT);

  // One layer by id: its items counted through nested groups, its background colour.
  _qeReference* b = adopt(methods->getLayer(context, page, layout, "b"));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(idOf(b), "b");
  EXPECT_EQ(layersApi->getItemCount(engine, b), 3);
  uint32_t color = 0;
  ASSERT_TRUE(layersApi->getBackgroundColor(engine, b, &color));
  EXPECT_EQ(color, 0xFFFFFF00u) << "no background: white, transparent";
  ASSERT_TRUE(layersApi->setBackgroundColor(engine, b, 0x11223344u));
  ASSERT_TRUE(layersApi->getBackgroundColor(engine, b, &color));
  EXPECT_EQ(color, 0x11223344u);
  EXPECT_EQ(layersApi->getBackgroundColor(engine, b, nullptr), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_USER_BUFFER);
  _qeReference* items = keep(layersApi->getItems(engine, b));
  ASSERT_NE(items, nullptr) << std::hex << qeGetError(engine);
  EXPECT_EQ(qeGetType(engine, items), QE_LayoutItemIterator);
  // Equality: an iterator equals another on the same layer; ends equal ends.
  _qeReference* b2 = adopt(methods->getLayer(context, page, layout, "b"));
  EXPECT_EQ(layersApi->equals(engine, b, b2), 1);
  EXPECT_EQ(layersApi->equals(engine, nullptr, nullptr), 1);
  EXPECT_EQ(layersApi->equals(engine, b, nullptr), 0);

  // An unknown id (quoted: the caller's text) is at its end at once.
  _qeReference* none = adopt(methods->getLayer(context, page, layout, "x' or '1'='1"));
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(layersApi->isAtEnd(engine, none), 1);
  char buffer[8];
  _qeString out{buffer, sizeof buffer};
  EXPECT_EQ(layersApi->getId(engine, none, nullptr, &out), 0);
  EXPECT_EQ(qeGetError(engine), QE_NO_SUCH_ELEMENT);
  EXPECT_EQ(layersApi->getItemCount(engine, none), -1);
  EXPECT_EQ(qeGetError(engine), QE_NO_SUCH_ELEMENT);
  // A target that is no layer iterator.
  EXPECT_EQ(layersApi->isAtEnd(engine, layoutRef), -1);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OPERATION);
  // Removing the middle layer: one undo step, and the remover stands on the next layer.
  _qeReference* walker = adopt(methods->getLayer(context, page, layout, nullptr));
  ASSERT_TRUE(layersApi->next(engine, walker));
  ASSERT_EQ(idOf(walker), "b");
  const std::string before = xml();
  const int32_t depth = undoDepth();
  ASSERT_TRUE(layersApi->remove(engine, walker)) << std::hex << qeGetError(engine);
  EXPECT_EQ(idOf(walker), "c");
  EXPECT_EQ(methods->getLayerCount(context, page, layout), 2);
  EXPECT_EQ(undoDepth(), depth + 1);
  ASSERT_TRUE(histories->undo(engine, history));
  EXPECT_EQ(xml(), before);
}

}  // namespace
}  // namespace doctest

namespace doctest {
namespace {

TEST_F(StringItemTest, AnAttachedGlyphIsOneGlyphOfTheStyleIterator) {
  redden(2);
  void* iterator = styles()->getIterator(context, manager, segment(2, 2));
  ASSERT_NE(iterator, nullptr) << std::hex << error();
  adopt(iterator);
  qeServices(context)->holds->releaseObject(context, iterator);
  const QeAttachedGlyphParameters block{tree, ink, strokes, manager, iterator};
  _qeReference* item = adopt(qeServices(context)->types->createObjectWithParams(context, QE_LayoutItemString, &block,
                                                                               static_cast<int32_t>(sizeof block)));
  ASSERT_NE(item, nullptr) << std::hex << error();
  EXPECT_EQ(api()->getGlyphCount(engine, item), 1);
  EXPECT_EQ(label(item), "b");
  EXPECT_EQ(idOf(item), "sg2") << "the glyph's raw stroke in the page ink";
  EXPECT_EQ(classesAt(item, 0), "red");
  QeInkStyle style{};
  ASSERT_TRUE(api()->getStyleAt(engine, item, 0, &style));
  EXPECT_EQ(style.color, 0xFF0000FFu);
  EXPECT_EQ(resolve(keep(api()->getGlyphAt(engine, item, 0))), resolve(glyphs[1]));
}

// The layout's client interface, on the layout element and on a page selection of its page.
class LayoutInterfaceTest : public AddingTest {
 protected:
  void SetUp() override {
    AddingTest::SetUp();
    api = static_cast<const QeILayout*>(qeGetInterface(engine, QE_ILayout));
    ASSERT_NE(api, nullptr);
    const QePageSelectionHandleParameters block = {pageRef};
    selection = keep(qeCreateObjectEx(engine, QE_PageSelection, &block, sizeof block));
    ASSERT_NE(selection, nullptr) << std::hex << error();
  }
  static _qeString text(const char* t) { return {t, static_cast<int32_t>(std::strlen(t))}; }
  std::string message() const { return qeGetErrorMessage(engine) ? qeGetErrorMessage(engine) : ""; }
  std::string layerIds() {
    std::string ids;
    QeDomNode* all = dom()->firstChildElement(context, layout, "layers");
    for (QeDomNode* n = all ? dom()->firstChild(context, all) : nullptr; n; n = dom()->nextSibling(context, n))
      ids += storedTextOf(n, "id") + ",";
    return ids;
  }
  const QeILayout* api = nullptr;
  _qeReference* selection = nullptr;
};

TEST_F(LayoutInterfaceTest, LayersViewportAndTransforms) {
  const int32_t count = api->getLayerCount(engine, layoutRef);
  ASSERT_GE(count, 1);
  const std::string before = layerIds();
  _qeString a = text("A"), z = text("Z"), b = text("B");
  // A position equal to the count appends; -1 is refused, unlike addLayer, which always appends.
  ASSERT_TRUE(api->insertLayer(engine, layoutRef, nullptr, &a, count)) << std::hex << error();
  EXPECT_FALSE(api->insertLayer(engine, layoutRef, nullptr, &z, -1));
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  EXPECT_EQ(message(), "invalid insertion position");
  EXPECT_FALSE(api->insertLayer(engine, layoutRef, nullptr, &z, count + 2));
  EXPECT_EQ(message(), "invalid insertion position");
  ASSERT_TRUE(api->insertLayer(engine, layoutRef, nullptr, &b, 0));
  EXPECT_EQ(layerIds(), "B," + before + "A,");
  ASSERT_TRUE(api->addLayer(engine, layoutRef, nullptr, &z));
  EXPECT_EQ(api->getLayerCount(engine, layoutRef), count + 3);
  EXPECT_FALSE(api->insertLayer(engine, layoutRef, nullptr, nullptr, 0));
  EXPECT_EQ(error(), QE_INVALID_USER_BUFFER);
  EXPECT_EQ(message(), "id must not be NULL");
  EXPECT_NE(keep(api->getLayer(engine, layoutRef, nullptr, &a)), nullptr);
  EXPECT_NE(keep(api->getLayers(engine, layoutRef)), nullptr);
  EXPECT_EQ(api->getLayer(engine, layoutRef, nullptr, nullptr), nullptr);
  EXPECT_EQ(error(), QE_INVALID_USER_BUFFER);

  // Writing the viewport through the interface reads back; a null viewport is a user buffer fault.
  const float box[4] = {1.5f, 2, 210, 297};
  ASSERT_TRUE(api->setViewport(engine, layoutRef, box));
  float v[4] = {};
  ASSERT_TRUE(api->getViewport(engine, layoutRef, v));
  EXPECT_EQ(std::vector<float>(v, v + 4), std::vector<float>(box, box + 4));
  EXPECT_FALSE(api->getViewport(engine, layoutRef, nullptr));
  EXPECT_EQ(error(), QE_INVALID_USER_BUFFER);

  // Transforms narrow to floats; an unknown id leaves the output as it was.
  store([&] {
    element(element(layout, "transforms"), "transform", {{"id", "t1"}, {"c", "10"}, {"e", "1e300"}});
  });
  _qeString t1 = text("t1"), t9 = text("t9");
  float m[6] = {7, 7, 7, 7, 7, 7};
  EXPECT_FALSE(api->getTransform(engine, layoutRef, nullptr, &t9, m));
  EXPECT_EQ(std::vector<float>(m, m + 6), std::vector<float>(6, 7.0f));
  ASSERT_TRUE(api->getTransform(engine, layoutRef, nullptr, &t1, m));
  EXPECT_EQ(std::vector<float>(m, m + 6),
            (std::vector<float>{1, 0, 10, 0, std::numeric_limits<float>::infinity(), 0}));

  // A target that is no layout: the entry's own message.
  EXPECT_FALSE(api->insertLayer(engine, document, nullptr, &a, 0));
  EXPECT_EQ(error(), QE_INVALID_OPERATION);
  EXPECT_EQ(message(), "target is does not implement qeILayout");
  EXPECT_EQ(api->getLayerCount(engine, document), -1);
  EXPECT_EQ(error(), QE_INVALID_OPERATION);
}

TEST_F(LayoutInterfaceTest, StrokesAndObjectsThroughTheInterface) {
  store([&] { element(layers(), "layer", {{"id", "M"}}); });
  _qeString m = text("M"), nope = text("nope");
  const int32_t strokes = inkStrokeCount();
  _qeReference* added = keep(api->addStroke(engine, layoutRef, nullptr, &m, newStroke(200), nullptr));
  ASSERT_NE(added, nullptr) << std::hex << error();
  EXPECT_TRUE(qeServices(context)->objects->isInstanceOf(context, resolve(added), QE_PageSelection));
  EXPECT_EQ(selectedStrokes(resolve(added)), 1);
  EXPECT_EQ(inkStrokeCount(), strokes + 1);
  // The stroke's type is checked before the layer id.
  EXPECT_EQ(api->addStroke(engine, layoutRef, nullptr, nullptr, document, nullptr), nullptr);
  EXPECT_EQ(error(), QE_INVALID_OBJECT);
  EXPECT_EQ(api->addStroke(engine, layoutRef, nullptr, nullptr, newStroke(300), nullptr), nullptr);
  EXPECT_EQ(error(), QE_INVALID_USER_BUFFER);
  const std::string page0 = xml();
  EXPECT_EQ(api->addStroke(engine, layoutRef, nullptr, &nope, newStroke(300), nullptr), nullptr);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  EXPECT_EQ(xml(), page0);

  _qeString url = text("u.png"), empty = text("");
  const float rectangle[4] = {1, 2, 30, 40};
  ASSERT_NE(keep(api->addObject(engine, layoutRef, nullptr, &m, &url, rectangle, &empty)), nullptr)
      << std::hex << error();
  QeDomNode* object = dom()->firstChildElement(context, methods->findLayer(context, tree, layout, "M"), "object");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(storedTextOf(object, "url"), "u.png");
  EXPECT_EQ(dom()->getAttributeNode(context, object, "mimeType"), nullptr) << "an empty mime type is absent";
  clearError();
  EXPECT_EQ(api->addObject(engine, layoutRef, nullptr, &m, &url, nullptr, nullptr), nullptr);
  EXPECT_EQ(error(), QE_INVALID_USER_BUFFER);

  // Into a group: the group must be a layer or group node.
  void* node = dom()->nodeObject(context, tree, methods->findLayer(context, tree, layout, "M"));
  _qeReference* layerNode = adopt(node);
  qeServices(context)->holds->releaseObject(context, node);
  ASSERT_NE(keep(api->addObjectToGroup(engine, layoutRef, layerNode, nullptr, &url, rectangle, nullptr)), nullptr)
      << std::hex << error();
  EXPECT_EQ(api->addObjectToGroup(engine, layoutRef, document, nullptr, &url, rectangle, nullptr), nullptr);
  EXPECT_EQ(error(), QE_INVALID_OBJECT);
  EXPECT_EQ(message(), "group does not implement qeILayoutGroup");
  EXPECT_EQ(api->addStrokeToGroup(engine, layoutRef, layerNode, document, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(message(), "stroke is not a qeInkStroke");
  EXPECT_NE(keep(api->addStrokeToGroup(engine, layoutRef, layerNode, newStroke(900), nullptr, nullptr, nullptr)),
            nullptr)
      << std::hex << error();
  EXPECT_EQ(api->addObjectToGroup(engine, layoutRef, layerNode, nullptr, nullptr, rectangle, nullptr), nullptr);
  EXPECT_EQ(message(), "url and rectangle must not be NULL");
}

TEST_F(LayoutInterfaceTest, ArgumentChecksRunBeforeTheLayout) {
  _qeString style = text("color: red"), font = text("serif"), props = text("color");
  EXPECT_FALSE(api->applyStyle2(engine, layoutRef, selection, nullptr, nullptr, nullptr));
  EXPECT_EQ(error(), QE_INVALID_USER_BUFFER);
  // With only the override style the entry hands the call on.
  api->applyStyle2(engine, layoutRef, selection, nullptr, nullptr, &style);
  EXPECT_NE(error(), QE_INVALID_USER_BUFFER);
  EXPECT_FALSE(api->applyStyle(engine, layoutRef, document, nullptr, &style));
  EXPECT_EQ(error(), QE_INVALID_OBJECT);

  auto callback = [](_qeReference*, _qeReference*, _qeReference*, const _qeString*, void*) {};
  EXPECT_FALSE(api->listStyles(engine, layoutRef, selection, QE_InkItem + 1, nullptr, &props, callback, nullptr));
  EXPECT_EQ(error(), QE_INVALID_OPERATION);
  EXPECT_EQ(message(), "typeId is not supported");
  api->listStyles(engine, layoutRef, selection, QE_Ink, nullptr, &props, callback, nullptr);
  EXPECT_NE(message(), "typeId is not supported");
  EXPECT_FALSE(api->listStyles(engine, layoutRef, document, QE_Ink, nullptr, &props, callback, nullptr));
  EXPECT_EQ(message(), "selection is not a PageSelection");
  EXPECT_FALSE(api->listStyles(engine, layoutRef, selection, QE_Ink, nullptr, nullptr, callback, nullptr));
  EXPECT_EQ(message(), "properties is NULL");
  EXPECT_FALSE(api->listStyles(engine, layoutRef, selection, QE_Ink, nullptr, &props, nullptr, nullptr));
  EXPECT_EQ(message(), "callback is NULL");

  // Sizes and widths must be greater than 0; a NaN is refused the same way.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (float size : {0.0f, -1.0f, nan}) {
    EXPECT_FALSE(api->setFontSpaceWidth(engine, layoutRef, nullptr, &font, size, 3));
    EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
    EXPECT_EQ(message(), "fontSize is not strictly positive.");
    EXPECT_EQ(api->hasFontSpaceWidth(engine, layoutRef, nullptr, &font, size), -1);
    EXPECT_EQ(message(), "fontSize is not strictly positive.");
    EXPECT_EQ(api->getFontSpaceWidth(engine, layoutRef, nullptr, &font, size), -1.0f);
    EXPECT_EQ(message(), "fontSize is not strictly positive.");
  }
  for (float width : {0.0f, nan}) {
    EXPECT_FALSE(api->setFontSpaceWidth(engine, layoutRef, nullptr, &font, 12, width));
    EXPECT_EQ(message(), "spaceWidth is not strictly positive.");
  }
  EXPECT_FALSE(api->setFontSpaceWidth(engine, document, nullptr, &font, 12, 3));
  EXPECT_EQ(message(), "target does not implement this interface");

  _qeString attribute = text("pen"), value = text("p1");
  EXPECT_FALSE(api->replaceInAttributes(engine, layoutRef, nullptr, nullptr, &value, &value));
  EXPECT_EQ(message(), "attribute must not be NULL");
  EXPECT_FALSE(api->replaceInAttributes(engine, layoutRef, nullptr, &attribute, &value, nullptr));
  EXPECT_EQ(message(), "replacement must not be NULL");

  QeFontData data{};
  _qeString id = text("f");
  EXPECT_FALSE(api->addFont(engine, layoutRef, nullptr, &id, &data));
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT) << "a font record without family, style and variant";
  EXPECT_FALSE(api->addPen(engine, layoutRef, nullptr, &id, nullptr));
  EXPECT_EQ(error(), QE_INVALID_USER_BUFFER);
}

TEST_F(LayoutInterfaceTest, APageSelectionReadsAndRefusesToWrite) {
  _qeString l = text("L"), a = text("A");
  // Its layer count is the number of its per-layer lists.
  EXPECT_EQ(api->getLayerCount(engine, selection), api->getLayerCount(engine, layoutRef));
  const std::string page0 = xml();
  EXPECT_EQ(api->addStroke(engine, selection, nullptr, &l, newStroke(100), nullptr), nullptr);
  EXPECT_EQ(error(), QE_INVALID_OPERATION);
  EXPECT_EQ(message(), "operation not permitted on a PageSelection");
  EXPECT_FALSE(api->insertLayer(engine, selection, nullptr, &a, 0));
  EXPECT_EQ(error(), QE_INVALID_OPERATION);
  EXPECT_EQ(xml(), page0);
  EXPECT_EQ(api->getPage(engine, selection), nullptr);
  EXPECT_EQ(error(), QE_INVALID_OPERATION);

  _qeReference* owner = keep(api->getPage(engine, layoutRef));
  ASSERT_NE(owner, nullptr) << std::hex << error();
  EXPECT_TRUE(qeServices(context)->objects->isInstanceOf(context, resolve(owner), QE_DocumentPage));
  // A page of the same document: its layout is this layout.
  EXPECT_EQ(resolve(keep(pages->getLayout2(engine, owner))), layoutObject);
}

}  // namespace
}  // namespace doctest

namespace doctest {
namespace {

class LayoutIteratorTest : public LayoutInterfaceTest {
 protected:
  void SetUp() override {
    LayoutInterfaceTest::SetUp();
    walker = static_cast<const QeILayoutIterator*>(qeGetInterface(engine, QE_ILayoutIterator));
    ASSERT_NE(walker, nullptr);
  }
  const QeInkSelectionImpl* selectionOps(void* s) {
    return static_cast<const QeInkSelectionImpl*>(qeServices(context)->objects->queryInterface(context, s, QE_ISelection));
  }
  void selectAll() { ASSERT_TRUE(selectionOps(resolve(selection))->selectAll(context, resolve(selection))); }
  _qeReference* iterate() {
    const QeLayoutIteratorParameters block = {resolve(selection), {0, 0, 0}};
    return adopt(qeServices(context)->types->createObjectWithParams(context, QE_LayoutIterator, &block,
                                                                     static_cast<int32_t>(sizeof block)));
  }
  const QeLayoutIteratorImpl* impl(_qeReference* it) {
    return static_cast<const QeLayoutIteratorImpl*>(
        qeServices(context)->objects->queryInterface(context, resolve(it), QE_ILayoutIterator));
  }
  // The type of each item in order, and the groupChanged answers.
  std::vector<int32_t> walk(_qeReference* it, std::vector<int32_t>* groups = nullptr) {
    std::vector<int32_t> types;
    while (walker->isAtEnd(engine, it) == 0) {
      _qeReference* item = walker->getItem(engine, it);
      types.push_back(item ? qeServices(context)->objects->getType(context, resolve(item)) : -impl(it)->currentKind(context, resolve(it)));
      if (groups) groups->push_back(walker->groupChanged(engine, it));
      if (item) qeReleaseObject(engine, item);
      if (!walker->next(engine, it)) break;
    }
    return types;
  }
  // The page's "content/guides", made when missing (inside a store).
  QeDomNode* contentGuides() {
    QeDomNode* pageElement = dom()->parent(context, layout);
    QeDomNode* content = dom()->firstChildElement(context, pageElement, "content");
    if (!content) content = element(pageElement, "content");
    QeDomNode* list = dom()->firstChildElement(context, content, "guides");
    return list ? list : element(content, "guides");
  }
  const QeILayoutIterator* walker = nullptr;
};

TEST_F(LayoutIteratorTest, AnEmptySelectionIsAtItsEnd) {
  _qeReference* it = iterate();
  ASSERT_NE(it, nullptr) << std::hex << error();
  EXPECT_EQ(walker->isAtEnd(engine, it), 1);
  EXPECT_EQ(walker->getItem(engine, it), nullptr);
  EXPECT_EQ(error(), QE_NO_SUCH_ELEMENT);
  EXPECT_EQ(walker->next(engine, it), 0);
  EXPECT_EQ(error(), QE_NO_SUCH_ELEMENT);
  EXPECT_EQ(walker->equals(engine, it, nullptr), 1) << "an iterator at its end equals the null end";
  EXPECT_EQ(walker->equals(engine, nullptr, nullptr), 1);

  // Only a page selection makes one: the handle form checks the type.
  const QeLayoutIteratorHandleParameters wrong = {layoutRef};
  EXPECT_EQ(qeCreateObjectEx(engine, QE_LayoutIterator, &wrong, sizeof wrong), nullptr);
  EXPECT_EQ(error(), QE_INVALID_OBJECT);
  const QeLayoutIteratorHandleParameters right = {selection};
  _qeReference* made = keep(qeCreateObjectEx(engine, QE_LayoutIterator, &right, sizeof right));
  EXPECT_NE(made, nullptr);
  EXPECT_EQ(walker->isAtEnd(engine, layoutRef), -1) << "a layout is no layout iterator";
  EXPECT_EQ(error(), QE_INVALID_OPERATION);
}

TEST_F(LayoutIteratorTest, StrokesOfARunAreItemsOfTheirOwn) {
  store([&] { element(layers(), "layer", {{"id", "M"}}); });
  for (float x : {200.0f, 300.0f, 400.0f}) ASSERT_TRUE(added(newStroke(x), "M"));
  selectAll();
  _qeReference* it = iterate();
  ASSERT_NE(it, nullptr) << std::hex << error();
  std::vector<int32_t> groups;
  // The fixture's untagged run in "L" shows nothing; the three strokes of "M" come one by one.
  EXPECT_EQ(walk(it, &groups), (std::vector<int32_t>{QE_LayoutItemStroke, QE_LayoutItemStroke, QE_LayoutItemStroke}));
  EXPECT_EQ(groups, (std::vector<int32_t>{1, 0, 0}));

  // Two iterators over one selection advanced alike are equal; one more step parts them.
  _qeReference* a = iterate();
  _qeReference* b = iterate();
  EXPECT_EQ(walker->styleChanged(engine, a), 1) << "the first item reports a style change";
  EXPECT_EQ(walker->equals(engine, a, b), 1);
  ASSERT_TRUE(walker->next(engine, a));
  EXPECT_EQ(walker->equals(engine, a, b), 0);
  ASSERT_TRUE(walker->next(engine, b));
  EXPECT_EQ(walker->equals(engine, a, b), 1);

  // The extent of the current item, through the shared extent entry.
  const auto* extents = static_cast<const QeIExtentProvider*>(qeGetInterface(engine, QE_IExtentProvider));
  QeExtent box{};
  ASSERT_TRUE(extents->getExtent(engine, a, &box)) << std::hex << error();
  EXPECT_LE(box.xmin, 300.0f);
  EXPECT_GE(box.xmax, 304.0f);
  EXPECT_LT(box.xmax, 400.0f) << "the second stroke only";
}

TEST_F(LayoutIteratorTest, UnreadableRunsAreSkippedAndGroupsWalked) {
  store([&] {
    QeDomNode* m = element(layers(), "layer", {{"id", "M"}});
    element(m, "strokes", {{"tag", "12a"}});
    QeDomNode* g = element(m, "group");
    element(g, "object", {{"url", "u"}, {"x", "0"}, {"y", "0"}, {"width", "5"}, {"height", "5"}});
    element(g, "guide", {{"ref", "g1"}});
    element(element(m, "group"), "group");  // nothing to show below
    element(m, "object", {{"url", "v"}, {"x", "0"}, {"y", "0"}, {"width", "5"}, {"height", "5"}});
  });
  selectAll();
  _qeReference* it = iterate();
  ASSERT_NE(it, nullptr) << std::hex << error();
  std::vector<int32_t> groups;
  EXPECT_EQ(walk(it, &groups),
            (std::vector<int32_t>{QE_LayoutItemObject, QE_LayoutItemGuide, QE_LayoutItemObject}));
  EXPECT_EQ(groups, (std::vector<int32_t>{1, 0, 1}));
}

TEST_F(LayoutIteratorTest, AChangeOfTheSelectionEndsTheWalk) {
  store([&] { element(layers(), "layer", {{"id", "M"}}); });
  ASSERT_TRUE(added(newStroke(200), "M"));
  ASSERT_TRUE(added(newStroke(300), "M"));
  selectAll();
  _qeReference* it = iterate();
  ASSERT_NE(it, nullptr) << std::hex << error();
  ASSERT_EQ(walker->isAtEnd(engine, it), 0);
  // The selection the iterator was made from is not its own: changing it changes nothing.
  ASSERT_TRUE(selectionOps(resolve(selection))->selectNone(context, resolve(selection)));
  EXPECT_EQ(walker->isAtEnd(engine, it), 0);
  // Removing the selected run from the page reaches its private copy.
  QeDomNode* m = methods->findLayer(context, tree, layout, "M");
  store([&] {
    QeDomNode* run = dom()->firstChildElement(context, m, "strokes");
    dom()->detach(context, run);
    dom()->freeNode(context, run);
  });
  EXPECT_EQ(walker->isAtEnd(engine, it), 1);
  EXPECT_EQ(walker->next(engine, it), 0);
  EXPECT_EQ(error(), QE_NO_SUCH_ELEMENT);
}


TEST_F(LayoutIteratorTest, StylesOfGuidesAndStrokesAreOneStepEach) {
  ASSERT_TRUE(styles()->loadStyleSheetFromBuffer(context, manager, ".thick { -velinor-pen-width: 7 }", 33, 0));
  store([&] {
    QeDomNode* m = element(layers(), "layer", {{"id", "M"}});
    element(m, "guide", {{"ref", "g1"}, {"pen", "p1"}});
  });
  ASSERT_TRUE(added(newStroke(200), "M"));
  selectAll();
  QeDomNode* guide = dom()->firstChildElement(context, methods->findLayer(context, tree, layout, "M"), "guide");
  _qeString thick = text("thick"), red = text("color: red");
  const int32_t depth = undoDepth();
  ASSERT_TRUE(api->applyStyle(engine, layoutRef, selection, nullptr, &thick)) << std::hex << error();
  EXPECT_EQ(storedTextOf(guide, "style"), "thick");
  EXPECT_EQ(dom()->getAttribute(context, guide, "overrideStyle"), nullptr) << "no override style given";
  EXPECT_EQ(undoDepth(), depth + 1);
  // The stroke's item, as the layout iterator makes it, now carries the class.
  _qeReference* it = iterate();
  ASSERT_NE(it, nullptr) << std::hex << error();
  while (impl(it)->currentKind(context, resolve(it)) != QE_LayoutItemStroke) ASSERT_TRUE(walker->next(engine, it));
  _qeReference* item = keep(walker->getItem(engine, it));
  ASSERT_NE(item, nullptr) << std::hex << error();
  EXPECT_EQ(PageStrokeItemTest::text(item, true), "thick");
  QeInkStyle style{};
  ASSERT_TRUE(styleOf(item)->getStyle(context, resolve(item), &style));
  EXPECT_EQ(style.width, 7.0f);

  ASSERT_TRUE(api->applyStyle2(engine, layoutRef, selection, nullptr, nullptr, &red));
  EXPECT_EQ(storedTextOf(guide, "overrideStyle"), "color: red");
  EXPECT_EQ(storedTextOf(guide, "style"), "thick") << "the style is left as it was";

  // Undo gives back the page as it was before each step.
  const std::string styled = xml();
  ASSERT_TRUE(histories->undo(engine, history));
  EXPECT_EQ(dom()->getAttribute(context, guide, "overrideStyle"), nullptr);
  ASSERT_TRUE(histories->redo(engine, history));
  EXPECT_EQ(xml(), styled);

  ASSERT_TRUE(api->removeStyle(engine, layoutRef, selection, nullptr, &thick)) << std::hex << error();
  _qeReference* again = iterate();
  while (impl(again)->currentKind(context, resolve(again)) != QE_LayoutItemStroke) ASSERT_TRUE(walker->next(engine, again));
  _qeReference* plain = keep(walker->getItem(engine, again));
  EXPECT_EQ(PageStrokeItemTest::text(plain, true), "") << "the class left the stroke";

  // The resolved style of a class, and the styles of the selection listed one by one.
  QeInkStyle resolved{};
  ASSERT_TRUE(api->resolveStyle(engine, layoutRef, QE_InkItem, nullptr, &thick, &resolved)) << std::hex << error();
  EXPECT_EQ(resolved.width, 7.0f);
  ASSERT_TRUE(api->applyStyle(engine, layoutRef, selection, nullptr, &thick));
  static std::vector<std::string> listed;
  listed.clear();
  auto callback = [](_qeReference*, _qeReference*, _qeReference*, const _qeString* s, void*) {
    listed.emplace_back(s->bytes, static_cast<size_t>(s->byteCount));
  };
  _qeString props = text("-velinor-pen-width");
  ASSERT_TRUE(api->listStyles(engine, layoutRef, selection, QE_InkItem, nullptr, &props, callback, nullptr))
      << std::hex << error();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_NE(listed[0].find("7"), std::string::npos) << listed[0];
}

TEST_F(LayoutInterfaceTest, FontSpaceWidthsAndAttributeReplacement) {
  _qeString serif = text("serif");
  EXPECT_EQ(api->hasFontSpaceWidth(engine, layoutRef, nullptr, &serif, 12), 0) << "never set";
  ASSERT_TRUE(api->setFontSpaceWidth(engine, layoutRef, nullptr, &serif, 12, 3.5f)) << std::hex << error();
  EXPECT_EQ(api->hasFontSpaceWidth(engine, layoutRef, nullptr, &serif, 12), 1);
  EXPECT_EQ(api->getFontSpaceWidth(engine, layoutRef, nullptr, &serif, 12), 3.5f);
  EXPECT_EQ(api->hasFontSpaceWidth(engine, layoutRef, nullptr, &serif, 14), 0) << "another size";

  QeDomNode *a = nullptr, *b = nullptr, *c = nullptr;
  store([&] {
    QeDomNode* m = element(layers(), "layer", {{"id", "M"}});
    a = element(m, "strokes", {{"pen", "p1"}});
    QeDomNode* g = element(m, "group");
    b = element(g, "guide", {{"pen", "p1"}});
    c = element(g, "strokes", {{"pen", "p3"}});
  });
  _qeString pen = text("pen"), p1 = text("p1"), p2 = text("p2"), quote = text("x' or '1'='1");
  ASSERT_TRUE(api->replaceInAttributes(engine, layoutRef, nullptr, &pen, &p1, &p2)) << std::hex << error();
  EXPECT_EQ(storedTextOf(a, "pen"), "p2");
  EXPECT_EQ(storedTextOf(b, "pen"), "p2");
  EXPECT_EQ(storedTextOf(c, "pen"), "p3") << "only p1 is rewritten";
  // A value is compared as it is, never read as part of a query.
  ASSERT_TRUE(api->replaceInAttributes(engine, layoutRef, nullptr, &pen, &quote, &p1));
  EXPECT_EQ(storedTextOf(c, "pen"), "p3");
  // Without a value every "pen" is rewritten.
  ASSERT_TRUE(api->replaceInAttributes(engine, layoutRef, nullptr, &pen, nullptr, &p1));
  EXPECT_EQ(storedTextOf(a, "pen") + storedTextOf(b, "pen") + storedTextOf(c, "pen"), "p1p1p1");
  _qeString empty = text("");
  EXPECT_FALSE(api->replaceInAttributes(engine, layoutRef, nullptr, &pen, &p1, &empty));
}

TEST_F(LayoutIteratorTest, GuidesAndLayoutItemsAreAdded) {
  QeDomNode* m = nullptr;
  store([&] {
    element(contentGuides(), "horizontalLineSet", {{"id", "g1"}});
    m = element(layers(), "layer", {{"id", "M"}});
  });
  _qeString layerM = text("M"), g1 = text("g1"), missing = text("zz"), thin = text("thin"), empty = text("");
  auto guides = [&] {
    std::string refs;
    for (QeDomNode* n = dom()->firstChild(context, m); n; n = dom()->nextSibling(context, n))
      if (std::strcmp(dom()->nodeName(context, n), "guide") == 0)
        refs += storedTextOf(n, "ref") + "/" + storedTextOf(n, "style") + "/" + storedTextOf(n, "overrideStyle") + ";";
    return refs;
  };
  const int32_t depth = undoDepth();
  _qeReference* added1 = keep(api->addGuide(engine, layoutRef, nullptr, &layerM, &g1, &thin));
  ASSERT_NE(added1, nullptr) << std::hex << error();
  EXPECT_EQ(undoDepth(), depth + 1);
  // The answer selects the new element.
  _qeReference* it = keep(walker->getItem(engine, nullptr));
  EXPECT_EQ(it, nullptr);
  const QeLayoutIteratorHandleParameters over = {added1};
  _qeReference* walk1 = keep(qeCreateObjectEx(engine, QE_LayoutIterator, &over, sizeof over));
  ASSERT_NE(walk1, nullptr) << std::hex << error();
  EXPECT_EQ(impl(walk1)->currentKind(context, resolve(walk1)), QE_LayoutItemGuide);
  // An empty style writes none; a second guide of one content guide is another element.
  ASSERT_TRUE(keep(api->addGuide2(engine, layoutRef, nullptr, &layerM, &g1, &empty, &thin)));
  EXPECT_EQ(guides(), "g1/thin/;g1//thin;");
  // A content guide that does not exist opens no modification.
  const std::string before = xml();
  EXPECT_EQ(api->addGuide(engine, layoutRef, nullptr, &layerM, &missing, &thin), nullptr);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  EXPECT_EQ(undoDepth(), depth + 2);
  EXPECT_EQ(xml(), before);

  // A detached object goes in as an object; one already in the layout is refused.
  const QeDetachedObjectParameters block{"pics/a.png", 1, 2, 3, 4, "image/png"};
  _qeReference* detached = keep(qeCreateObjectEx(engine, QE_DetachedLayoutItemObject, &block, sizeof block));
  ASSERT_NE(detached, nullptr) << std::hex << error();
  ASSERT_TRUE(keep(api->addLayoutItem(engine, layoutRef, nullptr, &layerM, detached))) << std::hex << error();
  QeDomNode* object = dom()->firstChildElement(context, m, "object");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(storedTextOf(object, "url"), "pics/a.png");
  EXPECT_EQ(storedTextOf(object, "mimeType"), "image/png");
  const QeLayoutItemObjectParameters bound = {page, tree, layout, object};
  _qeReference* placed = adopt(qeServices(context)->types->createObjectWithParams(context, QE_LayoutItemObject, &bound,
                                                                                   static_cast<int32_t>(sizeof bound)));
  EXPECT_EQ(api->addLayoutItem(engine, layoutRef, nullptr, &layerM, placed), nullptr);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  EXPECT_EQ(message(), "item is already added to the layout");

  // A public stroke item goes in as a stroke whose classes become the run's pen.
  _qeString classes = text("thick"), none = text("");
  const QeStrokeItemParameters strokeBlock = {newStroke(700), layoutRef, nullptr, classes, none};
  _qeReference* strokeItem = keep(qeCreateObjectEx(engine, QE_LayoutItemStroke, &strokeBlock, sizeof strokeBlock));
  ASSERT_NE(strokeItem, nullptr) << std::hex << error();
  const int32_t strokes = inkStrokeCount();
  ASSERT_TRUE(keep(api->addLayoutItem(engine, layoutRef, nullptr, &layerM, strokeItem))) << std::hex << error();
  EXPECT_EQ(inkStrokeCount(), strokes + 1);
  EXPECT_EQ(runTags(m).size(), 1u);
  // Anything else is no layout item.
  EXPECT_EQ(api->addLayoutItem(engine, layoutRef, nullptr, &layerM, layoutRef), nullptr);
  EXPECT_EQ(error(), QE_INVALID_OBJECT);
}

TEST_F(LayoutIteratorTest, LayersTakeItemsAndEndWhenAnotherRemovesOne) {
  const auto* layers = static_cast<const QeILayerIteratorPriv*>(qeGetInterface(engine, QE_ILayerIteratorPriv));
  QeDomNode* m = nullptr;
  store([&] {
    element(contentGuides(), "horizontalLineSet", {{"id", "g1"}});
    m = element(this->layers(), "layer", {{"id", "M"}});
    element(this->layers(), "layer", {{"id", "N"}});
  });
  ASSERT_TRUE(added(newStroke(200), "M"));
  const int64_t tag = runTags(m).at(0);
  _qeString p1 = text("p1"), layerM = text("M");
  const QePenData pen = {nullptr, nullptr, 2.0f, 0x000000FFu};
  ASSERT_TRUE(api->addPen(engine, layoutRef, nullptr, &p1, &pen));
  _qeReference* layer = keep(api->getLayer(engine, layoutRef, nullptr, &layerM));
  ASSERT_NE(layer, nullptr);

  // The extent of a layer is its items'.
  const auto* extents = static_cast<const QeIExtentProvider*>(qeGetInterface(engine, QE_IExtentProvider));
  QeExtent box{};
  ASSERT_TRUE(extents->getExtent(engine, layer, &box)) << std::hex << error();
  EXPECT_LE(box.xmin, 200.0f);
  EXPECT_GE(box.xmax, 204.0f);

  // Records the entry refuses, and records the layer refuses without leaving an element.
  const std::string before = xml();
  const int32_t depth = undoDepth();
  QeLayoutItemData data{};
  data.kind = QE_LAYOUT_ITEM_OBJECT;
  data.u.object = {"u", 0, 0, 0, 5, nullptr, nullptr};
  EXPECT_FALSE(layers->addItem(engine, layer, &data));
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT) << "width 0";
  data.u.object.width = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(layers->addItem(engine, layer, &data));
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT) << "a NaN width";
  data = {};
  data.kind = QE_LAYOUT_ITEM_STROKES;
  data.u.strokes = {-1, "p1", nullptr};
  EXPECT_FALSE(layers->addItem(engine, layer, &data));
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT) << "tag -1";
  data.kind = 4;
  EXPECT_FALSE(layers->addItem(engine, layer, &data));
  EXPECT_EQ(error(), QE_INTERNAL_ERROR);
  EXPECT_FALSE(layers->addItem(engine, layer, nullptr));
  EXPECT_EQ(error(), QE_INVALID_USER_BUFFER);
  data.kind = QE_LAYOUT_ITEM_STROKES;
  data.u.strokes = {tag + 1000, "p1", nullptr};
  EXPECT_FALSE(layers->addItem(engine, layer, &data));
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT) << "a tag the ink lacks";
  data.u.strokes = {tag, "p9", nullptr};
  EXPECT_FALSE(layers->addItem(engine, layer, &data));
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT) << "an unknown pen";
  EXPECT_EQ(xml(), before);
  EXPECT_EQ(undoDepth(), depth);

  // Accepted: one step each; a layer shows a content guide once.
  data.u.strokes = {tag, "p1", nullptr};
  ASSERT_TRUE(layers->addItem(engine, layer, &data)) << std::hex << error();
  data = {};
  data.kind = QE_LAYOUT_ITEM_GUIDE;
  data.u.guide = {"g1", "p1"};
  ASSERT_TRUE(layers->addItem(engine, layer, &data)) << std::hex << error();
  EXPECT_FALSE(layers->addItem(engine, layer, &data));
  EXPECT_EQ(error(), QE_INVALID_STATE);
  EXPECT_EQ(undoDepth(), depth + 2);
  EXPECT_EQ(layers->getItemCount(engine, layer), 3);
  ASSERT_TRUE(histories->undo(engine, history));
  EXPECT_EQ(layers->getItemCount(engine, layer), 2);

  // Removing a layer through one iterator ends a second listening one, not the remover.
  _qeReference* remover = keep(api->getLayers(engine, layoutRef));
  _qeReference* watcher = keep(api->getLayers(engine, layoutRef));
  ASSERT_TRUE(layers->next(engine, remover));  // "L" then "M"
  ASSERT_TRUE(layers->remove(engine, remover)) << std::hex << error();
  EXPECT_EQ(layers->isAtEnd(engine, remover), 0);
  char id[8];
  _qeString out{id, sizeof id};
  ASSERT_TRUE(layers->getId(engine, remover, nullptr, &out));
  EXPECT_EQ(std::string(id, size_t(out.byteCount)), "N");
  EXPECT_EQ(layers->isAtEnd(engine, watcher), 1);
  EXPECT_EQ(layers->next(engine, watcher), 0);
  EXPECT_EQ(error(), QE_NO_SUCH_ELEMENT);
  EXPECT_EQ(layers->equals(engine, watcher, nullptr), 1) << "an ended iterator is an end";
}

TEST_F(LayoutIteratorTest, ALayerOfASelectionWalksOnlyWhatItHolds) {
  const auto* layers = static_cast<const QeILayerIteratorPriv*>(qeGetInterface(engine, QE_ILayerIteratorPriv));
  const auto* items = static_cast<const QeILayoutItemIterator*>(qeGetInterface(engine, QE_ILayoutItemIterator));
  const auto* extents = static_cast<const QeIExtentProvider*>(qeGetInterface(engine, QE_IExtentProvider));
  store([&] { element(this->layers(), "layer", {{"id", "M"}}); });
  ASSERT_TRUE(added(newStroke(200), "M"));
  void* middle = added(newStroke(300), "M");
  ASSERT_TRUE(middle);
  ASSERT_TRUE(added(newStroke(400), "M"));
  _qeReference* held = adopt(middle);
  _qeString layerM = text("M"), layerL = text("L");
  _qeReference* layer = keep(api->getLayer(engine, held, nullptr, &layerM));
  ASSERT_NE(layer, nullptr) << std::hex << error();
  EXPECT_EQ(layers->getItemCount(engine, layer), 1);
  _qeReference* walk = keep(layers->getItems(engine, layer));
  ASSERT_NE(walk, nullptr) << std::hex << error();
  ASSERT_EQ(items->isAtEnd(engine, walk), 0);
  QeLayoutItemData data{};
  ASSERT_TRUE(items->getData(engine, walk, &data));
  EXPECT_EQ(data.kind, QE_LAYOUT_ITEM_STROKES);
  // The run's extent covers only its selected stroke, padded by the pen.
  QeExtent box{};
  ASSERT_TRUE(extents->getExtent(engine, walk, &box)) << std::hex << error();
  EXPECT_LE(box.xmin, 300.0f);
  EXPECT_GT(box.xmin, 250.0f);
  EXPECT_GE(box.xmax, 304.0f);
  EXPECT_LT(box.xmax, 350.0f);
  ASSERT_TRUE(items->next(engine, walk));
  EXPECT_EQ(items->isAtEnd(engine, walk), 1);

  // A layer where the selection holds nothing is at its end at once; edits are refused.
  _qeReference* other = keep(api->getLayer(engine, held, nullptr, &layerL));
  ASSERT_NE(other, nullptr);
  _qeReference* none = keep(layers->getItems(engine, other));
  ASSERT_NE(none, nullptr) << std::hex << error();
  EXPECT_EQ(items->isAtEnd(engine, none), 1);
  QeLayoutItemData object{};
  object.kind = QE_LAYOUT_ITEM_OBJECT;
  object.u.object = {"u", 0, 0, 5, 5, nullptr, nullptr};
  EXPECT_FALSE(layers->addItem(engine, layer, &object));
  EXPECT_EQ(error(), QE_INVALID_OPERATION);
}

TEST_F(LayoutIteratorTest, ASelectedChainOfEmptyGroupsIsSkipped) {
  QeDomNode* outer = nullptr;
  store([&] {
    QeDomNode* m = element(layers(), "layer", {{"id", "M"}});
    // 10,000 nested empty groups, wrapped from the innermost outwards, then an object after them.
    QeDomNode* chain = dom()->createElement(context, tree, "group");
    for (int k = 1; k < 10000; ++k) {
      QeDomNode* wrap = dom()->createElement(context, tree, "group");
      ASSERT_TRUE(dom()->appendChild(context, wrap, chain));
      chain = wrap;
    }
    ASSERT_TRUE(dom()->appendChild(context, m, chain));
    outer = chain;
    element(m, "object", {{"url", "after"}, {"x", "0"}, {"y", "0"}, {"width", "1"}, {"height", "1"}});
  });
  void* groupObject = dom()->nodeObject(context, tree, outer);
  ASSERT_NE(groupObject, nullptr);
  const auto* pm = static_cast<const QePageSelectionMethods*>(static_cast<QeObjectHeader*>(resolve(selection))->methods);
  ASSERT_TRUE(pm->selectLayoutGroup(context, resolve(selection), groupObject, 0)) << std::hex << error();
  qeServices(context)->holds->releaseObject(context, groupObject);
  _qeReference* it = iterate();
  ASSERT_NE(it, nullptr) << std::hex << error();
  EXPECT_EQ(walker->isAtEnd(engine, it), 1) << "nothing below the groups to show";
  // With the object selected too, the walk passes the chain and stands on it.
  const QeInkSelectionImpl* ops = selectionOps(resolve(selection));
  ASSERT_TRUE(ops->selectAll(context, resolve(selection)));
  void* sameGroup = dom()->nodeObject(context, tree, outer);
  ASSERT_TRUE(pm->selectLayoutGroup(context, resolve(selection), sameGroup, 1));
  qeServices(context)->holds->releaseObject(context, sameGroup);
  _qeReference* again = iterate();
  ASSERT_NE(again, nullptr) << std::hex << error();
  EXPECT_EQ(walk(again), (std::vector<int32_t>{QE_LayoutItemObject}));
}

TEST_F(LayoutIteratorTest, GuideItemsReadTheirContentGuide) {
  const auto* guides = static_cast<const QeILayoutItemGuide*>(qeGetInterface(engine, QE_ILayoutItemGuide));
  ASSERT_NE(guides, nullptr);
  QeDomNode *set = nullptr, *guide = nullptr, *other = nullptr, *m = nullptr;
  store([&] {
    for (auto [k, v] : {std::pair{"x", "10"}, {"y", "20"}, {"width", "100"}, {"height", "200"}})
      dom()->setTextAttribute(context, layout, k, v);
    QeDomNode* list = contentGuides();
    set = element(list, "horizontalLineSet", {{"id", "g1"}, {"y0", "5"}, {"zeroIndexedPos", "2"}, {"purpose", "Baseline"}});
    other = element(list, "circleSet", {{"id", "g2"}, {"x0", "3"}, {"dx", "4"}, {"y1", "1"}, {"y2", "2"}});
    m = element(layers(), "layer", {{"id", "M"}});
    guide = element(m, "guide", {{"ref", "g1"}, {"pen", "p1"}});
    element(m, "guide", {{"ref", "g2"}});
  });
  auto bound = [&](QeDomNode* e) {
    const QeLayoutItemObjectParameters block = {page, tree, layout, e};
    return adopt(qeServices(context)->types->createObjectWithParams(context, QE_LayoutItemGuide, &block,
                                                                     static_cast<int32_t>(sizeof block)));
  };
  _qeReference* item = bound(guide);
  ASSERT_NE(item, nullptr) << std::hex << error() << " " << (qeGetErrorMessage(engine) ? qeGetErrorMessage(engine) : "");
  QeGuideData data{};
  ASSERT_TRUE(guides->getData(engine, item, &data)) << std::hex << error();
  EXPECT_EQ(data.type, 0);
  EXPECT_EQ(data.origin, 225.0f) << "5 from the bottom of the box {10, 20, 100, 200}";
  EXPECT_EQ(data.purpose, 0) << "\"Baseline\" is no purpose";
  EXPECT_EQ(PageStrokeItemTest::text(item, true), "p1") << "the pen stands for missing classes";
  EXPECT_EQ(idOf(item).rfind("g", 0), 0u);
  store([&] { dom()->setTextAttribute(context, set, "zeroIndexedPos", "3"); });
  ASSERT_TRUE(guides->getData(engine, item, &data));
  EXPECT_EQ(data.origin, 5.0f) << "an x code leaves a horizontal origin";
  QeDomNode* second = dom()->nextSibling(context, guide);
  ASSERT_TRUE(guides->getData(engine, bound(second), &data));
  EXPECT_EQ(data.type, -1);
  EXPECT_EQ(data.origin, 3.0f);
  EXPECT_EQ(data.spacing, 4.0f);
  EXPECT_EQ(data.beginBound, 1.0f);
  EXPECT_EQ(data.endBound, 2.0f);
  (void)other;

  // The line range is written into the content guide; unchanged values write nothing.
  ASSERT_TRUE(guides->setLineRange(engine, item, 2, 0));
  EXPECT_EQ(dom()->getInt64Attribute(context, set, "first", -1), 2);
  EXPECT_EQ(dom()->getInt64Attribute(context, set, "count", -1), 0);
  EXPECT_FALSE(guides->setLineRange(engine, item, 0, -1));
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  EXPECT_EQ(dom()->getInt64Attribute(context, set, "first", -1), 2);
  const std::string before = xml();
  ASSERT_TRUE(guides->setLineRange(engine, item, 2, 0));
  EXPECT_EQ(xml(), before);

  // Detached guides from caller data: the extent of their lines, ordered even for a negative spacing.
  auto detached = [&](float spacing, int32_t count) {
    QeGuideItemParameters block{};
    block.data = {0, 0, 10.0f, spacing, count, 2, 0.0f, 100.0f};
    block.layout = layoutRef;
    block.guideId = {"g1", 2};
    return keep(qeCreateObjectEx(engine, QE_LayoutItemGuide, &block, sizeof block));
  };
  const auto* extents = static_cast<const QeIExtentProvider*>(qeGetInterface(engine, QE_IExtentProvider));
  QeExtent box{};
  _qeReference* loose = detached(5, 3);
  ASSERT_NE(loose, nullptr) << std::hex << error();
  ASSERT_TRUE(extents->getExtent(engine, loose, &box));
  EXPECT_LE(box.xmin, 0.0f);
  EXPECT_GE(box.xmax, 100.0f);
  EXPECT_LE(box.ymin, 20.0f);
  EXPECT_GE(box.ymax, 30.0f);
  EXPECT_LT(box.ymax, 40.0f);
  EXPECT_EQ(idOf(loose).rfind("detached_g", 0), 0u);
  char id[8];
  _qeString out{id, sizeof id};
  ASSERT_TRUE(guides->getContentGuideId(engine, loose, nullptr, &out));
  EXPECT_EQ(std::string(id, size_t(out.byteCount)), "g1");
  ASSERT_TRUE(extents->getExtent(engine, detached(5, 0), &box));
  EXPECT_EQ(box.ymax, 3.4028235e38f) << "no count: no last line";
  ASSERT_TRUE(extents->getExtent(engine, detached(-5, 3), &box));
  EXPECT_LE(box.ymin, -10.0f);
  EXPECT_GE(box.ymax, 0.0f);
  EXPECT_LT(box.ymax, 10.0f);
  const QeGuideItemParameters noLayout{};
  EXPECT_EQ(qeCreateObjectEx(engine, QE_LayoutItemGuide, &noLayout, sizeof noLayout), nullptr);
  EXPECT_EQ(error(), QE_NO_SUCH_CONSTRUCTOR);

  // The layout iterator hands out guide items now.
  selectAll();
  _qeReference* it = iterate();
  ASSERT_NE(it, nullptr) << std::hex << error();
  EXPECT_EQ(walk(it), (std::vector<int32_t>{QE_LayoutItemGuide, QE_LayoutItemGuide}));
}

TEST_F(LayoutIteratorTest, ALayerIteratorIsItsLayerAsAGroup) {
  const auto* groups = static_cast<const QeILayoutGroup*>(qeGetInterface(engine, QE_ILayoutGroup));
  const auto* attributes = static_cast<const QeICustomAttributeSet*>(qeGetInterface(engine, QE_ICustomAttributeSet));
  ASSERT_TRUE(groups && attributes);
  store([&] {
    QeDomNode* m = element(layers(), "layer", {{"id", "M"}, {"background-color", "#112233"}, {"x-a", "1"}});
    element(m, "group");
    element(m, "group");
  });
  _qeString layerM = text("M");
  _qeReference* layer = keep(api->getLayer(engine, layoutRef, nullptr, &layerM));
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(groups->isLayer(engine, layer), 1);
  EXPECT_EQ(groups->getChildGroupCount(engine, layer), 2);
  EXPECT_EQ(groups->getParentGroup(engine, layer), nullptr);
  EXPECT_EQ(error(), 0) << "a layer has no parent group, and that is no error";
  _qeReference* child = keep(groups->getChildGroupAt(engine, layer, 1));
  ASSERT_NE(child, nullptr) << std::hex << error();
  EXPECT_EQ(groups->getIndexInParentGroup(engine, child), 1);
  // "id" and "background-color" are no custom attributes.
  EXPECT_EQ(attributes->getCustomAttributeCount(engine, layer), 1);
  // An iterator at its end has no layer to answer for.
  _qeString nope = text("nope");
  _qeReference* none = keep(api->getLayer(engine, layoutRef, nullptr, &nope));
  EXPECT_EQ(attributes->getCustomAttributeCount(engine, none), -1);
  EXPECT_EQ(error(), QE_NO_SUCH_ELEMENT);
  EXPECT_EQ(groups->getChildGroupCount(engine, none), -1);
  EXPECT_EQ(error(), QE_NO_SUCH_ELEMENT);
}

TEST_F(StringItemTest, TheLayoutIteratorShowsATypesetStringOnce) {
  // A fourth glyph "d" outside the typeset tag, then one run over the fixture's stroke and the four glyphs.
  const QeGlyphAlternate alternate{"d", 1, 1.0f};
  QeGlyphStoredParameters block{};
  block.alternateCount = 1;
  block.alternates = &alternate;
  block.parallelogram = {40.0f, 0, 8, 0, 0, 10};
  ASSERT_TRUE(inks->addStroke(engine, inkRef, keep(qeCreateObjectEx(engine, QE_Glyph, &block, sizeof block))));
  const _qeString name{"LAYOUT_STROKES", 14};
  const int64_t run = inks->addTag(engine, inkRef, nullptr, &name, keep(segmentRef(0, 4)), nullptr);
  ASSERT_GE(run, 0);
  store([&] { dom()->setInt64Attribute(context, strokes, "tag", run); });
  const QePageSelectionPageParameters selectionBlock = {page, nullptr};
  void* selection = qeServices(context)->types->createObjectWithParams(context, QE_PageSelection, &selectionBlock,
                                                                        sizeof selectionBlock);
  ASSERT_NE(adopt(selection), nullptr);
  const auto* ops =
      static_cast<const QeInkSelectionImpl*>(qeServices(context)->objects->queryInterface(context, selection, QE_ISelection));
  ASSERT_TRUE(ops->selectAll(context, selection));
  const QeLayoutIteratorParameters walkBlock = {selection, {0, 0, 0}};
  _qeReference* it = adopt(qeServices(context)->types->createObjectWithParams(context, QE_LayoutIterator, &walkBlock,
                                                                               sizeof walkBlock));
  ASSERT_NE(it, nullptr) << std::hex << error();
  const auto* walker = static_cast<const QeILayoutIterator*>(qeGetInterface(engine, QE_ILayoutIterator));
  std::vector<std::string> seen;
  while (walker->isAtEnd(engine, it) == 0) {
    _qeReference* item = keep(walker->getItem(engine, it));
    ASSERT_NE(item, nullptr) << std::hex << error();
    const int32_t type = qeServices(context)->objects->getType(context, resolve(item));
    seen.push_back(type == QE_LayoutItemString ? "s:" + label(item) : std::to_string(type));
    ASSERT_TRUE(walker->next(engine, it));
  }
  // The stroke, the whole typeset string once, then the glyph of no typeset tag on its own.
  EXPECT_EQ(seen, (std::vector<std::string>{"3264", "s:abc", "s:d"}));
}

TEST_F(LayoutIteratorTest, GroupPrimitivesAreOneStepEach) {
  QeDomNode *m = nullptr, *g1 = nullptr, *g2 = nullptr;
  store([&] {
    m = element(layers(), "layer", {{"id", "M"}});
    g1 = element(m, "group");
    element(g1, "object", {{"url", "a"}});
    element(g1, "object", {{"url", "b"}});
    element(m, "object", {{"url", "c"}});
    g2 = element(m, "group");
  });
  auto names = [&] {
    std::string out;
    for (QeDomNode* n = dom()->firstChild(context, m); n; n = dom()->nextSibling(context, n))
      out += std::string(dom()->nodeName(context, n)) + storedTextOf(n, "url") + ",";
    return out;
  };
  const int32_t depth = undoDepth();
  // Bad indices are refused before any modification.
  EXPECT_FALSE(methods->setChildGroupIndex(context, page, layout, m, g1, 2));
  EXPECT_EQ(error(), QE_INDEX_OUT_OF_BOUNDS);
  EXPECT_EQ(undoDepth(), depth);
  ASSERT_TRUE(methods->setChildGroupIndex(context, page, layout, m, g1, 1)) << std::hex << error();
  EXPECT_EQ(names(), "objectc,group,group,");
  ASSERT_TRUE(methods->setChildGroupIndex(context, page, layout, m, g1, 0));
  EXPECT_EQ(names(), "objectc,group,group,");
  EXPECT_EQ(dom()->nextSibling(context, g1), g2);
  // Ungrouping a first child puts its children at the front, in order.
  ASSERT_TRUE(methods->setChildGroupIndex(context, page, layout, m, g2, 0));
  store([&] { dom()->insertBefore(context, dom()->firstChild(context, m), g1); });
  ASSERT_TRUE(methods->ungroup(context, page, layout, g1)) << std::hex << error();
  EXPECT_EQ(names(), "objecta,objectb,objectc,group,");
  // A group never goes into itself or below itself; a layer is no group to move.
  QeDomNode* inner = methods->createGroup(context, page, layout, g2);
  ASSERT_NE(inner, nullptr);
  EXPECT_FALSE(methods->appendInto(context, page, layout, g2, inner));
  EXPECT_EQ(error(), QE_INVALID_OPERATION);
  EXPECT_FALSE(methods->appendInto(context, page, layout, m, layers()));
  EXPECT_EQ(error(), QE_INVALID_OPERATION);
  ASSERT_TRUE(methods->appendInto(context, page, layout, inner, m));
  EXPECT_EQ(names(), "objecta,objectb,objectc,group,group,");
  const std::string after = xml();
  const int32_t steps = undoDepth();
  ASSERT_TRUE(histories->undo(engine, history));
  EXPECT_EQ(dom()->parent(context, inner), g2);
  ASSERT_TRUE(histories->redo(engine, history));
  EXPECT_EQ(xml(), after);
  EXPECT_EQ(undoDepth(), steps);
}

TEST_F(StringItemTest, TypesetStringsMayNotShareAStroke) {
  EXPECT_EQ(methods->checkTypesetTags(context, nullptr), 1);
  EXPECT_EQ(methods->checkTypesetTags(context, ink), 1) << "one typeset string";
  const _qeString name{"TYPESET_STRING", 14};
  ASSERT_GE(inks->addTag(engine, inkRef, nullptr, &name, keep(segmentRef(3, 3)), nullptr), 0);
  EXPECT_EQ(methods->checkTypesetTags(context, ink), 0) << "glyph 3 is in both";
}

TEST_F(LayoutIteratorTest, TransformsAreSharedNamedByTheirHashAndSwept) {
  QeDomNode *a = nullptr, *b = nullptr;
  store([&] {
    QeDomNode* m = element(layers(), "layer", {{"id", "M"}});
    a = element(m, "object", {{"url", "a"}, {"x", "0"}, {"y", "0"}, {"width", "5"}, {"height", "5"}});
    b = element(m, "object", {{"url", "b"}, {"x", "0"}, {"y", "0"}, {"width", "5"}, {"height", "5"}});
  });
  selectAll();
  QeDomNode* transforms = nullptr;
  auto ids = [&] {
    std::string out;
    transforms = dom()->firstChildElement(context, layout, "transforms");
    for (QeDomNode* t = transforms ? dom()->firstChild(context, transforms) : nullptr; t; t = dom()->nextSibling(context, t))
      out += storedTextOf(t, "id") + ",";
    return out;
  };
  auto apply = [&](std::initializer_list<double> m) {
    const std::vector<double> v(m);
    bool ok = false;
    store([&] { ok = methods->transform(context, page, layout, resolve(selection), v.data()) != 0; });
    return ok;
  };
  // Two objects transformed from the identity by one matrix share one element.
  ASSERT_TRUE(apply({1, 0, 10, 0, 1, 0})) << std::hex << error();
  EXPECT_EQ(ids(), "tr114983915,");
  EXPECT_EQ(storedTextOf(a, "transform"), "tr114983915");
  EXPECT_EQ(storedTextOf(b, "transform"), "tr114983915");
  // The same translation again: the composed one replaces it, and the unused one goes.
  ASSERT_TRUE(apply({1, 0, 10, 0, 1, 0}));
  EXPECT_EQ(ids(), "tr3701472531,");
  // A hash taken by other coefficients gives the first free suffix.
  store([&] {
    dom()->removeAttribute(context, a, "transform");
    dom()->removeAttribute(context, b, "transform");
  });
  const std::string before = xml();
  ASSERT_TRUE(apply({1, 0, 126, 0, 1, 277}));
  EXPECT_EQ(ids(), "tr2472023148,");
  store([&] { dom()->removeAttribute(context, b, "transform"); });
  // Only b is selected now: it gets (1,0,285,0,1,529), whose hash collides.
  ASSERT_TRUE(selectionOps(resolve(selection))->selectNone(context, resolve(selection)));
  const QeLayoutItemIteratorParameters one = {page, layout, b, 0, {0, 0}};
  void* itemIt = qeServices(context)->types->createObjectWithParams(context, QE_LayoutItemIterator, &one, sizeof one);
  ASSERT_NE(adopt(itemIt), nullptr);
  const auto* pm = static_cast<const QePageSelectionMethods*>(static_cast<QeObjectHeader*>(resolve(selection))->methods);
  ASSERT_TRUE(pm->selectItem(context, resolve(selection), itemIt, 0));
  ASSERT_TRUE(apply({1, 0, 285, 0, 1, 529}));
  EXPECT_EQ(storedTextOf(b, "transform"), "tr2472023148-1");
  EXPECT_EQ(ids(), "tr2472023148,tr2472023148-1,");
  (void)before;
  // A scale, then a translation: one composed transform.
  store([&] {
    dom()->removeAttribute(context, a, "transform");
    dom()->removeAttribute(context, b, "transform");
  });
  selectAll();
  ASSERT_TRUE(apply({2, 0, 0, 0, 2, 0}));
  ASSERT_TRUE(apply({1, 0, 10, 0, 1, 0}));
  EXPECT_EQ(ids(), "tr4108189245,");
  double composed[6] = {};
  ASSERT_TRUE(methods->getTransform(context, page, layout, "tr4108189245", composed));
  EXPECT_EQ(std::vector<double>(composed, composed + 6), (std::vector<double>{2, 0, 10, 0, 2, 0}));
  // A transform that names no element makes the operation fail.
  store([&] { dom()->setTextAttribute(context, b, "transform", "nowhere"); });
  bool ok = true;
  void* h = qeServices(context)->history->historyOf(context, page);
  ASSERT_TRUE(qeServices(context)->history->beginTransaction(context, h));
  const double shift[6] = {1, 0, 1, 0, 1, 0};
  ok = methods->transform(context, page, layout, resolve(selection), shift) != 0;
  qeServices(context)->history->rollbackTransaction(context, h);
  EXPECT_FALSE(ok);
  EXPECT_EQ(storedTextOf(b, "transform"), "nowhere");
}

TEST_F(LayoutIteratorTest, ErasingKeepsRunsThatKeepStrokes) {
  QeDomNode* m = nullptr;
  store([&] { m = element(layers(), "layer", {{"id", "M"}}); });
  ASSERT_TRUE(added(newStroke(200), "M"));
  void* middle = added(newStroke(300), "M");
  ASSERT_TRUE(added(newStroke(400), "M"));
  auto erase = [&](void* s) {
    bool ok = false;
    store([&] { ok = methods->erase(context, page, layout, s) != 0; });
    return ok;
  };
  // Half a run erased: its element stays, its ink loses the stroke.
  ASSERT_TRUE(erase(middle)) << std::hex << error();
  EXPECT_EQ(runTags(m).size(), 1u);
  EXPECT_EQ(strokesOfTag(runTags(m).at(0)), 2);

  // Objects sharing a transform and a run whose tag the ink lost all go, and so does the transform.
  QeDomNode *a = nullptr, *b = nullptr;
  store([&] {
    a = element(m, "object", {{"url", "a"}, {"x", "0"}, {"y", "0"}, {"width", "5"}, {"height", "5"}});
    b = element(m, "object", {{"url", "b"}, {"x", "0"}, {"y", "0"}, {"width", "5"}, {"height", "5"}});
    element(m, "strokes", {{"tag", "99999"}});
  });
  selectAll();
  // The fixture's run without a tag would make the erase fail (it is removed and the walk stops).
  EXPECT_FALSE(erase(resolve(selection)));
  store([&] {
    dom()->detach(context, strokes);
    dom()->freeNode(context, strokes);
  });
  selectAll();
  const double shift[6] = {1, 0, 10, 0, 1, 0};
  store([&] { ASSERT_TRUE(methods->transform(context, page, layout, resolve(selection), shift)); });
  QeDomNode* transforms = dom()->firstChildElement(context, layout, "transforms");
  ASSERT_NE(dom()->firstChild(context, transforms), nullptr);
  selectAll();
  ASSERT_TRUE(erase(resolve(selection))) << std::hex << error();
  EXPECT_EQ(dom()->firstChild(context, m), nullptr) << xml();
  EXPECT_EQ(dom()->firstChild(context, transforms), nullptr) << "no item uses the transform any more";
  EXPECT_EQ(selectionOps(resolve(selection))->isEmpty(context, resolve(selection)), 1);
}

TEST_F(LayoutIteratorTest, MovingHalfARunToAnotherLayerSplitsIt) {
  QeDomNode *m = nullptr, *n = nullptr;
  store([&] {
    m = element(layers(), "layer", {{"id", "M"}});
    n = element(layers(), "layer", {{"id", "N"}});
  });
  ASSERT_TRUE(added(newStroke(200), "M"));
  void* middle = added(newStroke(300), "M");
  ASSERT_TRUE(added(newStroke(400), "M"));
  store([&] { dom()->setTextAttribute(context, dom()->firstChildElement(context, m, "strokes"), "pen", "p1"); });
  const int64_t before = runTags(m).at(0);
  const int32_t depth = undoDepth();
  ASSERT_TRUE(methods->moveToLayer(context, page, layout, middle, n)) << std::hex << error();
  EXPECT_EQ(undoDepth(), depth + 1);
  ASSERT_EQ(runTags(m), (std::vector<int64_t>{before}));
  EXPECT_EQ(strokesOfTag(before), 2) << "the run keeps the strokes the selection lacks";
  const std::vector<int64_t> moved = runTags(n);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_NE(moved[0], before);
  EXPECT_EQ(strokesOfTag(moved[0]), 1);
  EXPECT_EQ(storedTextOf(dom()->firstChildElement(context, n, "strokes"), "pen"), "p1") << "other attributes kept";
  int32_t category = -1;
  ASSERT_TRUE(inks->getTagCategory(engine, inkRef, moved[0], &category));
  EXPECT_EQ(category, QE_TAG_LAYOUT);
  // Undo gives the run back whole.
  ASSERT_TRUE(histories->undo(engine, history));
  EXPECT_EQ(runTags(n).size(), 0u);
  EXPECT_EQ(strokesOfTag(before), 3);
  // A whole run moves as it is; the target must be a layer.
  selectAll();
  EXPECT_FALSE(methods->moveToLayer(context, page, layout, resolve(selection), dom()->firstChildElement(context, m, "strokes")));
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
}

TEST_F(LayoutIteratorTest, BringingHalfARunToTheFrontSplitsIt) {
  QeDomNode* m = nullptr;
  store([&] { m = element(layers(), "layer", {{"id", "M"}}); });
  ASSERT_TRUE(added(newStroke(200), "M"));
  void* middle = added(newStroke(300), "M");
  ASSERT_TRUE(added(newStroke(400), "M"));
  QeDomNode* object = nullptr;
  store([&] { object = element(m, "object", {{"url", "o"}, {"x", "0"}, {"y", "0"}, {"width", "1"}, {"height", "1"}}); });
  auto names = [&] {
    std::string out;
    for (QeDomNode* n = dom()->firstChild(context, m); n; n = dom()->nextSibling(context, n))
      out += std::string(dom()->nodeName(context, n)) + ",";
    return out;
  };
  const int64_t first = runTags(m).at(0);
  const int32_t depth = undoDepth();
  ASSERT_TRUE(methods->reorderItems(context, page, layout, middle, nullptr, 0)) << std::hex << error();
  EXPECT_EQ(undoDepth(), depth + 1);
  EXPECT_EQ(names(), "strokes,object,strokes,");
  const std::vector<int64_t> tags = runTags(m);
  ASSERT_EQ(tags.size(), 2u);
  EXPECT_EQ(tags[0], first);
  EXPECT_NE(tags[1], first) << "a new tag for the moved stroke";
  EXPECT_EQ(strokesOfTag(tags[0]), 2);
  EXPECT_EQ(strokesOfTag(tags[1]), 1);

  // The object pushed to the back.
  const QeLayoutItemIteratorParameters one = {page, layout, object, 0, {0, 0}};
  void* itemIt = qeServices(context)->types->createObjectWithParams(context, QE_LayoutItemIterator, &one, sizeof one);
  ASSERT_NE(adopt(itemIt), nullptr);
  const auto* pm = static_cast<const QePageSelectionMethods*>(static_cast<QeObjectHeader*>(resolve(selection))->methods);
  ASSERT_TRUE(pm->selectItem(context, resolve(selection), itemIt, 0));
  ASSERT_TRUE(methods->reorderItems(context, page, layout, resolve(selection), nullptr, 1)) << std::hex << error();
  EXPECT_EQ(names(), "object,strokes,strokes,");
  // Items of two layers are refused, nothing changed.
  selectAll();
  const int32_t steps = undoDepth();
  EXPECT_FALSE(methods->reorderItems(context, page, layout, resolve(selection), nullptr, 0));
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  EXPECT_EQ(undoDepth(), steps);
}

TEST_F(LayoutIteratorTest, RunsThatFollowEachOtherBecomeOneInAGroup) {
  QeDomNode *m = nullptr, *g = nullptr;
  store([&] {
    m = element(layers(), "layer", {{"id", "M"}});
    g = element(m, "group");
  });
  void* first = added(newStroke(200), "M");
  store([&] { element(m, "object", {{"url", "o"}, {"x", "0"}, {"y", "0"}, {"width", "1"}, {"height", "1"}}); });
  void* second = added(newStroke(300), "M");
  ASSERT_TRUE(first && second);
  ASSERT_EQ(runTags(m).size(), 2u) << "the object parts the runs";
  ASSERT_TRUE(selectionOps(first)->combine(context, first, second, 1));
  const int32_t depth = undoDepth();
  ASSERT_TRUE(methods->addToGroup(context, page, layout, first, g)) << std::hex << error();
  EXPECT_EQ(undoDepth(), depth + 1);
  EXPECT_EQ(runTags(m).size(), 0u);
  const std::vector<int64_t> merged = runTags(g);
  ASSERT_EQ(merged.size(), 1u) << "one run in the group";
  EXPECT_EQ(strokesOfTag(merged[0]), 2);

}
}  // namespace
}  // namespace doctest
