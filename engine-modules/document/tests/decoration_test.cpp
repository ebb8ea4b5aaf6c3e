// The decoration geometry of a page: fill areas read from the page ink's tags, the entry stamp, the
// damaged list and the growth of redraw regions, over the real core with the document and ink modules.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "doc_engine.h"
#include "qe/alloc_seam.h"
#include "qe/alloc_walk.h"
#include "qe/history.h"
#include "layout/decoration.h"
#include "page/page.h"

namespace doctest {
namespace {

_qeString text(const char* bytes) { return {bytes, static_cast<int32_t>(std::strlen(bytes))}; }

class DecorationTest : public DocEngineTest {
 protected:
  void SetUp() override {
    DocEngineTest::SetUp();
    docs = static_cast<const QeIDocumentPriv*>(qeGetInterface(engine, QE_IDocumentPriv));
    pages = static_cast<const QeIPage*>(qeGetInterface(engine, QE_IPage));
    inks = static_cast<const QeZOrePrivApi*>(qeGetInterface(engine, QE_ZOrePriv));
    ASSERT_TRUE(docs && pages && inks);
    const std::string path = (root / "a.mirra").string(), temporary = (root / "t").string();
    const QeDocumentParameters parameters{0, path.c_str(), static_cast<int32_t>(path.size()), temporary.c_str(),
                                          static_cast<int32_t>(temporary.size()), 1, 0};
    d = keep(qeCreateObjectEx(engine, QE_Document, &parameters, sizeof parameters));
    ASSERT_NE(d, nullptr);
    page = keep(docs->addPage(engine, d));
    ASSERT_NE(page, nullptr);
    ink = keep(pages->getInk2(engine, page));
    ASSERT_NE(ink, nullptr);
    void* object = qeServices(context)->references->resolveReference(context, page);
    geometry = doc::page::methodsOf(object)->getDecorationGeometry(context, object);
    ASSERT_NE(geometry, nullptr);
    g = doc::layout::decorationMethods(geometry);
    const auto* formats =
        static_cast<const QeZOreStrokeFormatBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeFormatBuilder));
    _qeReference* formatBuilder = keep(qeCreateObject(engine, QE_InkStrokeFormatBuilder));
    for (const char* channel : {"X", "Y"}) {
      const _qeString name = text(channel);
      ASSERT_TRUE(formats->addChannel(engine, formatBuilder, nullptr, &name));
    }
    format = keep(formats->createStrokeFormat(engine, formatBuilder));
    ASSERT_NE(format, nullptr);
  }
  void TearDown() override {
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) qeReleaseObject(engine, *it);
    DocEngineTest::TearDown();
  }
  _qeReference* keep(_qeReference* reference) {
    if (reference) owned.push_back(reference);
    return reference;
  }
  // Adds a stroke through the points; answers its index in the ink.
  uint32_t stroke(std::vector<QeInkPoint> points) {
    const auto* builders = static_cast<const QeZOreStrokeBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeBuilder));
    const QeInkStrokeBuilderParameters parameters{format};
    _qeReference* builder = keep(qeCreateObjectEx(engine, QE_InkStrokeBuilder, &parameters, sizeof parameters));
    for (const QeInkPoint& p : points) builders->addSampleXY(engine, builder, p.x, p.y);
    _qeReference* made = keep(builders->createStroke(engine, builder));
    EXPECT_TRUE(inks->addStroke(engine, ink, made));
    sampleCounts.push_back(static_cast<uint16_t>(points.size()));
    return static_cast<uint32_t>(sampleCounts.size() - 1);
  }
  // A segment over whole strokes of the ink.
  _qeReference* over(std::vector<uint32_t> strokes) {
    std::vector<InkSegment> parts;
    for (uint32_t k : strokes)
      parts.push_back({{QE_INK_START_INCLUSIVE, 0, 0, k},
                       {QE_INK_END_INCLUSIVE, 0, static_cast<uint16_t>(sampleCounts[k] - 1), k}});
    const QeInkSegmentParameters block = {qeServices(context)->references->resolveReference(context, ink),
                                          parts.data(), static_cast<uint32_t>(parts.size()), 0};
    return keep(qeCreateObjectEx(engine, QE_InkSegment, &block, sizeof block));
  }
  int64_t tag(const char* name, _qeReference* segment, const std::string& data = {}) {
    _qeReference* value = nullptr;
    if (!data.empty()) {
      void* parsed = json(data);
      EXPECT_NE(parsed, nullptr) << data;
      value = keep(qeServices(context)->references->newReference(context, parsed, 0));
      dropObject(parsed);
    }
    const _qeString n = text(name);
    return inks->addTag(engine, ink, nullptr, &n, segment, value);
  }
  // a, b, c of three strokes: a boundary of a then, reversed, b and c; no widths, so that the extents are
  // the ink's.
  void threePieces(int64_t* first = nullptr, int64_t* second = nullptr) {
    const uint32_t a = stroke({{0, 0}, {1, 0}, {2, 0}});
    const uint32_t b = stroke({{2, 1}, {3, 1}});
    const uint32_t c = stroke({{3, 2}, {4, 2}});
    const int64_t s1 = tag("DECORATION_FILL_SEGMENT", over({a}));
    const int64_t s2 = tag("DECORATION_FILL_SEGMENT", over({b, c}));
    ASSERT_GE(s1, 0);
    ASSERT_GE(s2, 0);
    if (first) *first = s1;
    if (second) *second = s2;
    area = tag("DECORATION_FILL_AREA", over({a, b, c}),
               "{\"overrideStyle\":\"-velinor-pen-width: 0; -velinor-text-decoration-pen-width: 0\","
               "\"segments\":[{\"reversed\":false,\"tag\":" + std::to_string(s1) + "},{\"reversed\":true,\"tag\":" +
                   std::to_string(s2) + "}]}");
    ASSERT_GE(area, 0);
  }
  std::vector<QeInkPoint> points(int32_t index) const {
    const uint32_t n = g->getPointCount(context, geometry, index);
    const QeInkPoint* p = g->getPoints(context, geometry, index);
    return p ? std::vector<QeInkPoint>(p, p + n) : std::vector<QeInkPoint>();
  }

  const QeIDocumentPriv* docs = nullptr;
  const QeIPage* pages = nullptr;
  const QeZOrePrivApi* inks = nullptr;
  _qeReference* d = nullptr;
  _qeReference* page = nullptr;
  _qeReference* ink = nullptr;
  _qeReference* format = nullptr;
  void* geometry = nullptr;
  const QeDecorationGeometryMethods* g = nullptr;
  std::vector<uint16_t> sampleCounts;
  std::vector<_qeReference*> owned;
  int64_t area = -1;
};

TEST_F(DecorationTest, AFillAreaWalksItsPiecesInOrderAndBackwards) {
  EXPECT_EQ(g->getCount(context, geometry), 0);
  threePieces();
  ASSERT_EQ(g->getCount(context, geometry), 1);
  EXPECT_EQ(g->getType(context, geometry, 0), QE_DECORATION_FILL_AREA);
  const std::vector<QeInkPoint> expected = {{0, 0}, {1, 0}, {2, 0}, {4, 2}, {3, 2}, {3, 1}, {2, 1}};
  const std::vector<QeInkPoint> got = points(0);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t k = 0; k < got.size(); ++k) {
    EXPECT_EQ(got[k].x, expected[k].x) << k;
    EXPECT_EQ(got[k].y, expected[k].y) << k;
  }
  EXPECT_NE(g->getSelection(context, geometry, 0), nullptr);
  QeExtent outline{};
  ASSERT_TRUE(g->getExtent(context, geometry, 0, &outline));
  EXPECT_EQ(outline.xmin, 0);
  EXPECT_EQ(outline.ymin, 0);
  EXPECT_EQ(outline.xmax, 4);
  EXPECT_EQ(outline.ymax, 2);
  // An index past the entries is refused, not read.
  EXPECT_EQ(g->getType(context, geometry, 1), -1);
  EXPECT_EQ(error(), QE_INDEX_OUT_OF_BOUNDS);
  EXPECT_EQ(g->getPoints(context, geometry, -1), nullptr);
  clearError();
  // A second query without change keeps the stamp and rebuilds nothing.
  const int64_t stamp = g->getStamp(context, geometry);
  uint32_t damaged = 9;
  g->getDamaged(context, geometry, &damaged);
  EXPECT_EQ(g->getCount(context, geometry), 1);
  EXPECT_EQ(g->getStamp(context, geometry), stamp);
  g->getDamaged(context, geometry, &damaged);
  EXPECT_EQ(damaged, 0u);
}

TEST_F(DecorationTest, AreasOfTheWrongShapeAreLeftOutSilently) {
  const uint32_t a = stroke({{0, 0}, {1, 1}});
  const int64_t piece = tag("DECORATION_FILL_SEGMENT", over({a}));
  ASSERT_GE(piece, 0);
  const std::string p = std::to_string(piece);
  const std::vector<std::string> shapes = {
      "{\"style\":\"S\"}",
      "{\"segments\":{\"tag\":" + p + ",\"reversed\":false}}",
      "{\"segments\":[{\"tag\":" + p + "}]}",
      "{\"segments\":[{\"tag\":-1,\"reversed\":false}]}",
      "{\"segments\":[{\"tag\":" + p + ",\"reversed\":false},{\"tag\":" + std::to_string(piece + 50) +
          ",\"reversed\":false}]}",
      "{\"segments\":[{\"tag\":\"" + p + "\",\"reversed\":false}]}",
      "[1,2]",
  };
  for (const std::string& shape : shapes) {
    const int64_t id = tag("DECORATION_FILL_AREA", over({a}), shape);
    ASSERT_GE(id, 0) << shape;
    EXPECT_EQ(g->getCount(context, geometry), 0) << shape;
    EXPECT_EQ(error(), 0) << shape;
    ASSERT_TRUE(inks->deleteTag(engine, ink, id));
  }
  // An empty list of pieces is an area without points, not a failure.
  tag("DECORATION_FILL_AREA", over({a}), "{\"segments\":[]}");
  ASSERT_EQ(g->getCount(context, geometry), 1);
  EXPECT_EQ(g->getPointCount(context, geometry, 0), 0u);
  QeExtent outline{};
  ASSERT_TRUE(g->getExtent(context, geometry, 0, &outline));
  EXPECT_GT(outline.xmin, outline.xmax);
}

TEST_F(DecorationTest, AnAreasClassesComeFromThePageSheet) {
  void* object = qeServices(context)->references->resolveReference(context, page);
  void* manager = doc::page::methodsOf(object)->getStyleManager(context, object);
  ASSERT_NE(manager, nullptr);
  const auto* styles = static_cast<const QeStyleManagerMethods*>(static_cast<const QeObjectHeader*>(manager)->methods);
  const char sheet[] = ".S { color: #ff0000; }";
  ASSERT_TRUE(styles->loadStyleSheetFromBuffer(context, manager, sheet, sizeof sheet - 1, 1));
  const uint32_t a = stroke({{0, 0}, {1, 1}});
  const int64_t piece = tag("DECORATION_FILL_SEGMENT", over({a}));
  tag("DECORATION_FILL_AREA", over({a}),
      "{\"style\":\"S\",\"segments\":[{\"tag\":" + std::to_string(piece) + ",\"reversed\":false}]}");
  ASSERT_EQ(g->getCount(context, geometry), 1);
  QeInkStyle style{};
  ASSERT_TRUE(g->getStyle(context, geometry, 0, &style));
  EXPECT_EQ(style.color, 0xFF0000FFu);
}

TEST_F(DecorationTest, OnlyDecorationTagsAndChangedEntriesRenewTheStamp) {
  int64_t first = -1;
  threePieces(&first);
  ASSERT_EQ(g->getCount(context, geometry), 1);
  const int64_t stamp = g->getStamp(context, geometry);
  uint32_t damaged = 0;

  // A tag of another name leaves the entries as they are: no rebuild, nothing damaged.
  const uint32_t other = stroke({{50, 50}, {60, 60}});
  ASSERT_GE(tag("SOMETHING_ELSE", over({other})), 0);
  EXPECT_EQ(g->getCount(context, geometry), 1);
  g->getDamaged(context, geometry, &damaged);
  EXPECT_EQ(damaged, 0u);

  // The same outlines again: the stamp and the changed rectangle stay, the old extents are damaged.
  g->invalidate(context, geometry);
  QeExtent changed = {100, 100, 101, 101};
  ASSERT_TRUE(g->update(context, geometry, &changed));
  EXPECT_EQ(g->getStamp(context, geometry), stamp);
  EXPECT_EQ(changed.xmin, 100);
  EXPECT_EQ(changed.xmax, 101);
  const QeExtent* list = g->getDamaged(context, geometry, &damaged);
  ASSERT_EQ(damaged, 2u);
  EXPECT_EQ(list[1].xmax, 4);

  // The area goes: it counts as changed, and the stamp moves on. Inside a page transaction, so that the
  // page's own redraw does not update the geometry first.
  const QeHistoryServices* histories = qeServices(context)->history;
  void* history = histories->historyOf(context, qeServices(context)->references->resolveReference(context, page));
  ASSERT_TRUE(histories->beginTransaction(context, history));
  ASSERT_TRUE(inks->deleteTag(engine, ink, area));
  changed = {100, 100, 101, 101};
  ASSERT_TRUE(g->update(context, geometry, &changed));
  ASSERT_TRUE(histories->commitTransaction(context, history, 0, 0));
  EXPECT_GT(g->getStamp(context, geometry), stamp);
  EXPECT_EQ(changed.xmin, 0);
  EXPECT_EQ(g->getCount(context, geometry), 0);
  // Two renewals in a row still differ.
  const int64_t before = g->getStamp(context, geometry);
  threePieces();
  ASSERT_EQ(g->getCount(context, geometry), 1);
  EXPECT_GT(g->getStamp(context, geometry), before);
}

TEST_F(DecorationTest, RegionsGrowByWhatTheyTouchedOnEntry) {
  threePieces();  // outline and ink 0..4 x 0..2
  struct Case {
    QeExtent region;
    QeExtent grown;
  };
  const Case cases[] = {
      {{4, 2, 10, 10}, {0, 0, 10, 10}},      // meets the corner: grows
      {{5, 5, 6, 6}, {5, 5, 6, 6}},          // apart: stays
      {{1, -3, 2, -0.5f}, {1, -3, 2, -0.5f}},  // just above: stays
  };
  for (const Case& k : cases) {
    QeExtent r = k.region;
    ASSERT_TRUE(g->expandRegion(context, geometry, &r));
    EXPECT_EQ(r.xmin, k.grown.xmin);
    EXPECT_EQ(r.ymin, k.grown.ymin);
    EXPECT_EQ(r.xmax, k.grown.xmax);
    EXPECT_EQ(r.ymax, k.grown.ymax);
  }

  // A first rectangle touching nothing grows none of the others, and the damaged list is emptied anyway.
  g->invalidate(context, geometry);
  ASSERT_EQ(g->getCount(context, geometry), 1);
  uint32_t damaged = 0;
  g->getDamaged(context, geometry, &damaged);
  ASSERT_EQ(damaged, 2u);
  QeExtent others[2] = {{3, 1, 8, 8}, {0, 0, 0, 5}};
  const QeDecorationRegions list = {others, 2};
  QeExtent first = {20, 20, 30, 30};
  ASSERT_TRUE(g->expandRegions(context, geometry, &first, &list));
  EXPECT_EQ(others[0].xmin, 3);
  g->getDamaged(context, geometry, &damaged);
  EXPECT_EQ(damaged, 0u);
  // One that touches grows the listed rectangles of some size; a flat one is left alone.
  QeExtent touching = {3, 1, 8, 8};
  ASSERT_TRUE(g->expandRegions(context, geometry, &touching, &list));
  EXPECT_EQ(touching.xmin, 0);
  EXPECT_EQ(others[0].xmin, 0);
  EXPECT_EQ(others[1].ymax, 5);
  EXPECT_EQ(others[1].xmax, 0);
}

TEST_F(DecorationTest, DecorationTagsAndConstruction) {
  EXPECT_TRUE(g->isDecorationTag(context, geometry, QE_TAG_DECORATION, "ANY"));
  EXPECT_TRUE(g->isDecorationTag(context, geometry, QE_TAG_LAYOUT, "DECORATION_FILL_SEGMENT"));
  EXPECT_TRUE(g->isDecorationTag(context, geometry, -1, "DECORATION_FILL_AREA"));
  EXPECT_FALSE(g->isDecorationTag(context, geometry, QE_TAG_LAYOUT, "LAYOUT_STROKES"));
  EXPECT_EQ(qeServices(context)->objects->getType(context, geometry), QE_DecorationGeometry);

  const QeTypeServices* types = qeServices(context)->types;
  const QeDecorationGeometryParameters none = {nullptr};
  EXPECT_EQ(types->createObjectWithParams(context, QE_DecorationGeometry, &none, sizeof none), nullptr);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  const int64_t wrong = 0;
  EXPECT_EQ(types->createObjectWithParams(context, QE_DecorationGeometry, &wrong, sizeof wrong + 1), nullptr);
  EXPECT_EQ(error(), QE_NO_SUCH_CONSTRUCTOR);
  clearError();
}




// An area whose pieces repeat a long stroke until its point block cannot be one allocation is left out; the
// others still build.
TEST_F(DecorationTest, AnAreaPastTheAllocationLimitIsLeftOut) {
  std::vector<QeInkPoint> many(30000);
  for (size_t k = 0; k < many.size(); ++k) many[k] = {static_cast<float>(k % 100), static_cast<float>(k / 100)};
  const uint32_t big = stroke(many);
  const int64_t piece = tag("DECORATION_FILL_SEGMENT", over({big}));
  ASSERT_GE(piece, 0) << std::hex << qeGetError(engine);
  std::string data = "{\"segments\":[";
  // 18,000 times 30,000 points of 8 bytes pass 4 GiB.
  for (int k = 0; k < 18000; ++k)
    data += std::string(k ? "," : "") + "{\"reversed\":false,\"tag\":" + std::to_string(piece) + "}";
  data += "]}";
  ASSERT_GE(tag("DECORATION_FILL_AREA", over({big}), data), 0);
  threePieces();
  ASSERT_EQ(g->getCount(context, geometry), 1);
  EXPECT_EQ(g->getPointCount(context, geometry, 0), 7u);
  EXPECT_EQ(error(), 0);
}

// A decoration item over a geometry entry: reads through while the stamp holds, stale after a renewal.
TEST_F(DecorationTest, ItemsReadTheirEntryUntilTheDecorationsChange) {
  threePieces();
  ASSERT_EQ(g->getCount(context, geometry), 1);
  _qeReference* layoutRef = keep(pages->getLayout2(engine, page));
  const QeDomServices* dom = qeServices(context)->dom;
  QeDomNode* layout = dom->nodeOfObject(context, qeServices(context)->references->resolveReference(context, layoutRef));
  void* tree = dom->ownerTree(context, layout);
  const QeDecorationItemParameters block = {geometry, 0, tree, layout};
  void* made = qeServices(context)->types->createObjectWithParams(context, QE_LayoutItemDecoration, &block, sizeof block);
  ASSERT_NE(made, nullptr) << std::hex << error();
  _qeReference* decoration = keep(qeServices(context)->references->newReference(context, made, 0));
  const auto* api = static_cast<const QeILayoutItemDecoration*>(qeGetInterface(engine, QE_ILayoutItemDecoration));
  const auto* items = static_cast<const QeILayoutItem*>(qeGetInterface(engine, QE_ILayoutItem));
  const auto* extents = static_cast<const QeIExtentProvider*>(qeGetInterface(engine, QE_IExtentProvider));
  ASSERT_TRUE(api && items && extents);
  EXPECT_EQ(api->getType(engine, decoration), QE_DECORATION_FILL_AREA);
  EXPECT_EQ(api->getPointCount(engine, decoration), 7);
  ASSERT_NE(api->getPointArray(engine, decoration), nullptr);
  EXPECT_EQ(api->getPointArray(engine, decoration)[3].x, 4);
  QeExtent box{};
  ASSERT_TRUE(extents->getExtent(engine, decoration, &box));
  EXPECT_LE(box.xmin, 0);
  EXPECT_GE(box.xmax, 4);
  char id[64];
  _qeString out{id, sizeof id};
  ASSERT_TRUE(items->getId(engine, decoration, nullptr, &out));
  EXPECT_EQ(id[0], 'd');
  EXPECT_NE(keep(items->getParentGroup(engine, decoration)), nullptr);
  // A page selection of what the area decorates: it holds the area.
  _qeReference* decorated = keep(api->getDecoratedSelection(engine, decoration));
  ASSERT_NE(decorated, nullptr) << std::hex << qeGetError(engine);
  EXPECT_EQ(qeGetType(engine, decorated), QE_PageSelection);
  const auto* helpers = static_cast<const QeIFillAreaDecorationHelper*>(qeGetInterface(engine, QE_IFillAreaDecorationHelper));
  const QeFillAreaHelperParameters helperBlock = {page};
  _qeReference* helper = keep(qeCreateObjectEx(engine, QE_FillAreaDecorationHelper, &helperBlock, sizeof helperBlock));
  EXPECT_EQ(helpers->hasFillAreas(engine, helper, decorated, 1), 1) << std::hex << qeGetError(engine);
  // An area without "style": no classes, and no failure.
  const auto* style = static_cast<const QeLayoutItemStyleImpl*>(
      qeServices(context)->objects->queryInterface(context, made, QE_ILayoutItemStyle));
  ASSERT_NE(style, nullptr);
  QeTextBuffer classes{nullptr, 0, 0};
  EXPECT_EQ(style->getClasses(context, made, &classes), 1);
  EXPECT_EQ(classes.length, 0u);
  QeTextBuffer declarations{nullptr, 0, 0};
  EXPECT_EQ(style->getOverrideStyle(context, made, &declarations), 1);
  EXPECT_EQ(std::string(declarations.data, declarations.length),
            "-velinor-pen-width: 0; -velinor-text-decoration-pen-width: 0");
  qeServices(context)->memory->freeMemory(context, classes.data);
  qeServices(context)->memory->freeMemory(context, declarations.data);

  // A renewal makes the item stale for good.
  ASSERT_TRUE(inks->deleteTag(engine, ink, area));
  EXPECT_EQ(g->getCount(context, geometry), 0);
  EXPECT_EQ(api->getType(engine, decoration), -1);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OBJECT);
  EXPECT_EQ(items->getId(engine, decoration, nullptr, &out), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OBJECT);
}

// Detached copies of an entry keep their own points; identifiers past their room are refused.
TEST_F(DecorationTest, DetachedCopiesKeepTheirOwnOutline) {
  threePieces();
  ASSERT_EQ(g->getCount(context, geometry), 1);
  const QeFillAreaDecorationCopyParameters block = {geometry, 0, "dd0", 3};
  void* copy = qeServices(context)->types->createObjectWithParams(context, QE_FillAreaDecoration, &block, sizeof block);
  ASSERT_NE(copy, nullptr) << std::hex << error();
  _qeReference* reference = keep(qeServices(context)->references->newReference(context, copy, 0));
  ASSERT_TRUE(inks->deleteTag(engine, ink, area));
  EXPECT_EQ(g->getCount(context, geometry), 0);
  const auto* api = static_cast<const QeILayoutItemDecoration*>(qeGetInterface(engine, QE_ILayoutItemDecoration));
  EXPECT_EQ(api->getType(engine, reference), QE_DECORATION_FILL_AREA);
  ASSERT_EQ(api->getPointCount(engine, reference), 7);
  EXPECT_EQ(api->getPointArray(engine, reference)[6].x, 2);
  const auto* items = static_cast<const QeILayoutItem*>(qeGetInterface(engine, QE_ILayoutItem));
  char id[64];
  _qeString out{id, sizeof id};
  ASSERT_TRUE(items->getId(engine, reference, nullptr, &out));
  EXPECT_EQ(std::string(id, static_cast<size_t>(out.byteCount)), "dd0");

  threePieces();
  ASSERT_EQ(g->getCount(context, geometry), 1);
  const std::string longId(45, 'x');
  const QeFillAreaDecorationCopyParameters tooLong = {geometry, 0, longId.c_str(), 45};
  EXPECT_EQ(qeServices(context)->types->createObjectWithParams(context, QE_FillAreaDecoration, &tooLong, sizeof tooLong),
            nullptr);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  clearError();
}

TEST_F(DecorationTest, TheFactoryChecksItsArgumentsInOrder) {
  const auto* factory = static_cast<const QeILayoutItemFactory*>(qeGetInterface(engine, QE_ILayoutItemFactory));
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(factory->slot2, nullptr);
  const QeInkStyle style{};
  const QeInkPoint points[2] = {{0, 0}, {1, 1}};
  const QeExtent extent = {10, 20, 30, 40};
  auto message = [&] { return std::string(qeGetErrorMessage(engine) ? qeGetErrorMessage(engine) : ""); };
  struct Case {
    int32_t type;
    bool style, points, extent;
    int32_t count;
    int32_t error;
    const char* message;
  };
  const Case cases[] = {
      {10, true, true, true, 2, QE_INVALID_ARGUMENT, "unknown decoration type: 10 not in the range [0,9]"},
      {-1, true, true, true, 2, QE_INVALID_ARGUMENT, "unknown decoration type: -1 not in the range [0,9]"},
      {3, true, true, true, 0, QE_INVALID_ARGUMENT, "invalid point count 0"},
      {3, true, true, false, 0, QE_INVALID_USER_BUFFER, "extent cannot be NULL"},
      {3, false, true, true, 2, QE_INVALID_USER_BUFFER, "style cannot be NULL"},
      {3, true, false, true, 2, QE_INVALID_USER_BUFFER, "points cannot be NULL"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(factory->createDecoration(engine, k.type, k.style ? &style : nullptr, k.points ? points : nullptr,
                                        k.count, k.extent ? &extent : nullptr),
              nullptr);
    EXPECT_EQ(qeGetError(engine), k.error) << k.message;
    EXPECT_EQ(message(), k.message);
  }
  // Past what one allocation holds.
  EXPECT_EQ(factory->createDecoration(engine, 9, &style, points, 0x7FFFFFFF, &extent), nullptr);
  EXPECT_EQ(qeGetError(engine), QE_LIMIT_EXCEEDED);

  _qeReference* made = keep(factory->createDecoration(engine, 0, &style, points, 2, &extent));
  ASSERT_NE(made, nullptr) << message();
  EXPECT_EQ(qeGetType(engine, made), QE_LayoutItemDecoration);
  const auto* api = static_cast<const QeILayoutItemDecoration*>(qeGetInterface(engine, QE_ILayoutItemDecoration));
  EXPECT_EQ(api->getType(engine, made), 0);
  EXPECT_EQ(api->getDecoratedSelection(engine, made), nullptr);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OBJECT);
  void* object = qeServices(context)->references->resolveReference(context, made);
  const auto* styles = static_cast<const QeLayoutItemStyleImpl*>(
      qeServices(context)->objects->queryInterface(context, object, QE_ILayoutItemStyle));
  QeTextBuffer classes{nullptr, 0, 0};
  EXPECT_EQ(styles->getClasses(context, object, &classes), 0);
  EXPECT_EQ(error(), QE_INVALID_OPERATION);
  clearError();
  // Its extent is the given one grown by its margins: decoration width 1 and a "shadow" brush.
  const auto* extents = static_cast<const QeIExtentProvider*>(qeGetInterface(engine, QE_IExtentProvider));
  QeInkStyle shadow{};
  shadow.brush = "shadow";
  shadow.textDecorationWidth = 1;
  _qeReference* shaded = keep(factory->createDecoration(engine, 9, &shadow, points, 2, &extent));
  ASSERT_NE(shaded, nullptr) << message();
  QeExtent box{};
  ASSERT_TRUE(extents->getExtent(engine, shaded, &box));
  EXPECT_EQ(box.xmin, 9);
  EXPECT_EQ(box.ymin, 19);
  EXPECT_EQ(box.xmax, 33);
  EXPECT_EQ(box.ymax, 43);

  const QeRectangle rectangle = {1, 2, 3, 4};
  EXPECT_EQ(factory->createObject(engine, nullptr, nullptr, &rectangle, nullptr), nullptr);
  EXPECT_EQ(message(), "url cannot be NULL");
  const _qeString url = text("images/a.png");
  EXPECT_EQ(factory->createObject(engine, nullptr, &url, nullptr, nullptr), nullptr);
  EXPECT_EQ(message(), "rectangle cannot be NULL");
  const _qeString empty = text("");
  _qeReference* object2 = keep(factory->createObject(engine, nullptr, &url, &rectangle, &empty));
  ASSERT_NE(object2, nullptr) << message();
  EXPECT_EQ(factory->createObject(engine, nullptr, &empty, &rectangle, nullptr), nullptr);
  EXPECT_NE(qeGetError(engine), 0);
}


// Active areas as clients reach them: checks before the area is asked, and its fields' input ink.
TEST_F(DecorationTest, ActiveAreaEntriesCheckThenForward) {
  const auto* areas = static_cast<const QeIActiveArea*>(qeGetInterface(engine, QE_IActiveArea));
  ASSERT_NE(areas, nullptr);
  _qeReference* contentRef = keep(pages->getContent2(engine, page));
  void* content = qeServices(context)->references->resolveReference(context, contentRef);
  const auto* t = static_cast<const QeContentElementTable*>(
      qeServices(context)->objects->queryInterface(context, content, QE_IContentPriv));
  ASSERT_NE(t, nullptr);
  void* made = t->addActiveArea(context, content, nullptr, "a-long-identifier");
  ASSERT_NE(made, nullptr);
  _qeReference* area = keep(qeServices(context)->references->newReference(context, made, QE_REFERENCE_ADOPT));
  ASSERT_NE(area, nullptr);

  // A node of another kind.
  EXPECT_EQ(areas->getIndex(engine, contentRef), -1);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OPERATION);
  // Missing extent attributes read 0.
  QeExtent extent = {9, 9, 9, 9};
  ASSERT_TRUE(areas->getExtent(engine, area, &extent));
  EXPECT_EQ(extent.xmin, 0);
  EXPECT_EQ(extent.ymax, 0);
  EXPECT_EQ(areas->getExtent(engine, area, nullptr), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_USER_BUFFER);
  // A short buffer gets the full count back.
  char one[1];
  _qeString out{one, 1};
  areas->getId(engine, area, nullptr, &out);
  EXPECT_EQ(out.byteCount, 17);
  // Types and indexes outside never reach the area.
  for (const int32_t type : {6, -1}) {
    EXPECT_EQ(areas->getFieldCount(engine, area, type), -1);
    EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT);
  }
  EXPECT_EQ(areas->getFieldCount(engine, area, 5), 0);
  EXPECT_EQ(areas->getFieldAt(engine, area, 5, 0), nullptr);
  EXPECT_EQ(qeGetError(engine), QE_INDEX_OUT_OF_BOUNDS);
  EXPECT_EQ(areas->setIndex(engine, area, -1), 0);
  EXPECT_EQ(qeGetError(engine), QE_INDEX_OUT_OF_BOUNDS);

  // Fields' input ink: none gives success and leaves the selection as it was; a tagged input selects it.
  const auto* selections = static_cast<const QeZOreSelectionApi*>(qeGetInterface(engine, QE_ZOreSelection));
  const auto* sets = static_cast<const QeISelectionApi*>(qeGetInterface(engine, QE_ISelection));
  const QeInkSelectionParameters parameters = {ink};
  _qeReference* selection = keep(qeCreateObjectEx(engine, QE_InkSelection, &parameters, sizeof parameters));
  const uint32_t a = stroke({{0, 0}, {1, 1}});
  EXPECT_EQ(areas->selectFieldsInput(engine, area, selection, 0), 1);
  EXPECT_EQ(sets->isEmpty(engine, selection), 1);
  EXPECT_EQ(areas->selectFieldsInput(engine, area, format, 0), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OBJECT);
  const int64_t input = tag("INPUT", over({a}));
  const QeDomServices* dom = qeServices(context)->dom;
  QeDomNode* areaNode = dom->nodeOfObject(context, made);
  void* tree = dom->ownerTree(context, areaNode);
  QeDomNode* field = dom->createElement(context, tree, "drawingField");
  QeDomNode* in = dom->createElement(context, tree, "input");
  ASSERT_TRUE(dom->setInt64Attribute(context, in, "tag", input));
  ASSERT_TRUE(dom->appendChild(context, field, in));
  ASSERT_TRUE(dom->appendChild(context, areaNode, field));
  EXPECT_EQ(areas->getFieldCount(engine, area, 5), 1);
  _qeReference* fieldRef = keep(areas->getFieldAt(engine, area, 5, 0));
  EXPECT_NE(fieldRef, nullptr);
  ASSERT_EQ(areas->selectFieldsInput(engine, area, selection, 0), 1) << std::hex << qeGetError(engine);
  EXPECT_EQ(sets->isEmpty(engine, selection), 0);
  // A page selection passes the entry's check (it serves ink-selection words); the area's table takes ink
  // selections only.
  const QePageSelectionHandleParameters pageBlock = {page};
  _qeReference* pageSelection = keep(qeCreateObjectEx(engine, QE_PageSelection, &pageBlock, sizeof pageBlock));
  ASSERT_NE(pageSelection, nullptr) << std::hex << qeGetError(engine);
  EXPECT_EQ(areas->selectFieldsInput(engine, area, pageSelection, 0), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OBJECT);
  (void)selections;
}


// The content as clients reach it: checks in their order, before the content is asked.
TEST_F(DecorationTest, ContentEntriesCheckInOrder) {
  const auto* contents = static_cast<const QeIContentPriv*>(qeGetInterface(engine, QE_IContentPriv));
  ASSERT_NE(contents, nullptr);
  _qeReference* content = keep(pages->getContent2(engine, page));
  _qeReference* layout = keep(pages->getLayout2(engine, page));
  ASSERT_TRUE(content && layout);
  auto message = [&] { return std::string(qeGetErrorMessage(engine) ? qeGetErrorMessage(engine) : ""); };

  EXPECT_EQ(contents->addNewField(engine, content, 6, nullptr, nullptr), nullptr);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT);
  EXPECT_EQ(contents->getFieldCount(engine, content, 6), -1);
  EXPECT_EQ(contents->removeField(engine, layout, nullptr, nullptr), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_USER_BUFFER);
  const _qeString id = text("f");
  EXPECT_EQ(contents->removeField(engine, layout, nullptr, &id), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OPERATION);
  EXPECT_EQ(contents->renameField(engine, layout, nullptr, &id, &id), 0);
  EXPECT_EQ(message(), "target is not a qeContent");
  EXPECT_EQ(contents->renameField(engine, content, nullptr, nullptr, &id), 0);
  EXPECT_EQ(message(), "srcId is not readable");
  const QeInkTransform flat = {1, 2, 0, 2, 4, 0};
  const QeInkTransform infinite = {1, 0, INFINITY, 0, 1, 0};
  for (const QeInkTransform* transform : {&flat, &infinite}) {
    EXPECT_EQ(contents->transformGuide(engine, content, nullptr, &id, transform), 0);
    EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT);
  }
  EXPECT_EQ(contents->setGestureConfiguration(engine, content, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT);
  const _qeString empty = text("");
  EXPECT_EQ(contents->setGestureConfiguration(engine, content, nullptr, nullptr, nullptr, nullptr, &empty), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT);
  EXPECT_EQ(contents->getActiveAreaAt(engine, content, -1), nullptr);
  EXPECT_EQ(qeGetError(engine), QE_INDEX_OUT_OF_BOUNDS);

  // A field added through the entries is one undo step of the page.
  _qeReference* field = keep(contents->addNewField(engine, content, QE_FIELD_DRAWING, nullptr, &id));
  ASSERT_NE(field, nullptr) << message();
  EXPECT_EQ(contents->getFieldCount(engine, content, QE_FIELD_DRAWING), 1);
  EXPECT_EQ(contents->getFieldAt(engine, content, QE_FIELD_DRAWING, 1), nullptr);
  EXPECT_EQ(qeGetError(engine), QE_INDEX_OUT_OF_BOUNDS);
  void* history = qeServices(context)->history->historyOf(context,
                                                          qeServices(context)->references->resolveReference(context, page));
  _qeReference* historyRef = keep(qeServices(context)->references->newReference(context, history, 0));
  const auto* histories = static_cast<const QeIHistoryManager*>(qeGetInterface(engine, QE_IHistoryManager));
  ASSERT_TRUE(histories->undo(engine, historyRef)) << std::hex << qeGetError(engine);
  EXPECT_EQ(contents->getFieldCount(engine, content, QE_FIELD_DRAWING), 0);
  ASSERT_TRUE(histories->redo(engine, historyRef));
  EXPECT_EQ(contents->getFieldCount(engine, content, QE_FIELD_DRAWING), 1);

  // The page of the content, as a document page.
  _qeReference* owner = keep(contents->getPage(engine, content));
  ASSERT_NE(owner, nullptr) << message();
  EXPECT_TRUE(qeGetType(engine, owner) == QE_DocumentPage);
}


// A drawing field as clients reach it: no guides and no line spacing, configuration checks, its input ink.
TEST_F(DecorationTest, DrawingFieldEntries) {
  const auto* contents = static_cast<const QeIContentPriv*>(qeGetInterface(engine, QE_IContentPriv));
  const auto* fields = static_cast<const QeIContentFieldPriv*>(qeGetInterface(engine, QE_IContentFieldPriv));
  const auto* processors =
      static_cast<const QeIContentFieldProcessor*>(qeGetInterface(engine, QE_IContentFieldProcessor));
  ASSERT_TRUE(contents && fields && processors);
  _qeReference* content = keep(pages->getContent2(engine, page));
  const _qeString id = text("f");
  _qeReference* field = keep(contents->addNewField(engine, content, QE_FIELD_DRAWING, nullptr, &id));
  ASSERT_NE(field, nullptr) << std::hex << qeGetError(engine);
  EXPECT_EQ(fields->getType(engine, field), QE_FIELD_DRAWING);
  char buffer[8];
  _qeString out{buffer, sizeof buffer};
  ASSERT_TRUE(fields->getId(engine, field, nullptr, &out));
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(out.byteCount)), "f");
  // Not offered by drawing fields.
  EXPECT_EQ(fields->setLineSpacing(engine, field, 1.5f), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OPERATION);
  EXPECT_EQ(fields->hasLineSpacing(engine, field), -1);
  EXPECT_EQ(fields->getLineSpacing(engine, field), -1.0f);
  EXPECT_EQ(fields->removeLineSpacing(engine, field), 0);
  EXPECT_EQ(fields->addGuide(engine, field, nullptr, &id), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OPERATION);
  EXPECT_EQ(fields->getGuide(engine, field, nullptr, &id), nullptr);
  EXPECT_EQ(fields->getGuides(engine, field), nullptr);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OPERATION);
  // A bundle without a name is refused before anything is converted.
  EXPECT_EQ(fields->setConfiguration(engine, field, nullptr, &id, nullptr, nullptr), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT);
  // A node of another kind.
  EXPECT_EQ(fields->getType(engine, content), -1);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OPERATION);

  // Without an "input" the selection is still asked, with no ink.
  const QeInkSelectionParameters parameters = {ink};
  _qeReference* selection = keep(qeCreateObjectEx(engine, QE_InkSelection, &parameters, sizeof parameters));
  const auto* sets = static_cast<const QeISelectionApi*>(qeGetInterface(engine, QE_ISelection));
  fields->selectInput(engine, field, selection, 0);
  EXPECT_EQ(sets->isEmpty(engine, selection), 1);
  EXPECT_EQ(fields->selectInput(engine, field, format, 0), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OBJECT);
  // With an input tag, its ink.
  const uint32_t a = stroke({{0, 0}, {1, 1}});
  const int64_t input = tag("INPUT", over({a}));
  const QeDomServices* dom = qeServices(context)->dom;
  QeDomNode* node = dom->nodeOfObject(context, qeServices(context)->references->resolveReference(context, field));
  QeDomNode* in = dom->createElement(context, dom->ownerTree(context, node), "input");
  ASSERT_TRUE(dom->setInt64Attribute(context, in, "tag", input));
  ASSERT_TRUE(dom->appendChild(context, node, in));
  ASSERT_TRUE(fields->selectInput(engine, field, selection, 0)) << std::hex << qeGetError(engine);
  EXPECT_EQ(sets->isEmpty(engine, selection), 0);

  // Something that processes no fields.
  EXPECT_EQ(processors->process(engine, format, field, nullptr, nullptr), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OPERATION);
}


// A field iterator and a field processor of a test module: the text structure's iterators and the
// recognizers come later.
struct TestIterator {
  QeObjectHeader header;
  int32_t position;
  int32_t count;
};
void* gIteratorField = nullptr;  // a node object the test iterator hands out
void* const* gProcessed = nullptr;
void* gProcessedRecord[5] = {};
const QeContentFieldIteratorImpl kTestIterator = {
    [](QeModuleContext*, void* i) { return static_cast<TestIterator*>(i)->position >= static_cast<TestIterator*>(i)->count ? 1 : 0; },
    [](QeModuleContext*, void* i) { return ++static_cast<TestIterator*>(i)->position, 1; },
    [](QeModuleContext*, void* a, void* b) {
      return static_cast<TestIterator*>(a)->position == static_cast<TestIterator*>(b)->position ? 1 : 0;
    },
    [](QeModuleContext* c, void*) { return qeServices(c)->holds->retainObject(c, gIteratorField); }};
const QeContentFieldProcessorImpl kTestProcessor = {
    [](QeModuleContext*, void*, void* const* record, QeFieldProgressFn, void*) {
      for (int k = 0; k < 5; ++k) gProcessedRecord[k] = record[k];
      gProcessed = gProcessedRecord;
      return 1;
    }};
constexpr int32_t kTestIteratorType = 9310, kTestProcessorType = 9311;
extern const QeTypeDescriptor kTestTypes[2];
const QeMethodTableHeader kTestIteratorMethods = {[](QeModuleContext*, void*) {}, &kTestTypes[0]};
const QeMethodTableHeader kTestProcessorMethods = {[](QeModuleContext*, void*) {}, &kTestTypes[1]};
const QeConstructorTable kTestConstructors = {[](QeModuleContext*, void* o) {
                                                static_cast<TestIterator*>(o)->position = 0;
                                                static_cast<TestIterator*>(o)->count = 2;
                                                return 1;
                                              },
                                              nullptr, nullptr, nullptr};
const QeClassRecord kTestIteratorClass = {
    [] { return static_cast<uint32_t>(sizeof(TestIterator)); }, &kTestIteratorMethods, &kTestConstructors,
    [](QeModuleContext*, int32_t id) -> const void* { return id == QE_IContentFieldIterator ? &kTestIterator : nullptr; },
    nullptr, nullptr};
const QeClassRecord kTestProcessorClass = {
    [] { return static_cast<uint32_t>(sizeof(TestIterator)); }, &kTestProcessorMethods, &kTestConstructors,
    [](QeModuleContext*, int32_t id) -> const void* { return id == QE_IContentFieldProcessor ? &kTestProcessor : nullptr; },
    nullptr, nullptr};
const QeTypeDescriptor kTestTypes[2] = {
    {QE_KIND_TYPE, 0, kTestIteratorType, QE_UserObjectBase, -1, &kTestIteratorClass, nullptr, nullptr, nullptr,
     QE_TYPE_FORMAT, 0},
    {QE_KIND_TYPE, 0, kTestProcessorType, QE_UserObjectBase, -1, &kTestProcessorClass, nullptr, nullptr, nullptr,
     QE_TYPE_FORMAT, 0}};
const QeModuleDescriptor kFieldTestModule = {
    QE_MODULE_MAGIC, "FieldIteratorProbe", QE_MODULE_VERSION, QE_MODULE_VERSION,
    [](QeModuleContext* c, QeDescriptorCallback callback, void* user) {
      return callback(c, &kTestTypes[0], user) && callback(c, &kTestTypes[1], user) ? 1 : 0;
    },
    nullptr,
    [](const QeEngineCoreTable* core, _qeReference* engine, QeRegistrationFilter, void*) {
      QeModuleContext* c = core->getContext(engine, 0);
      return qeServices(c)->types->registerType(c, &kTestTypes[0]) && qeServices(c)->types->registerType(c, &kTestTypes[1])
                 ? 1
                 : 0;
    },
    {0, 0}};

TEST_F(DecorationTest, FieldIteratorsAndProcessors) {
  ASSERT_TRUE(qeRegisterModule(engine, &kFieldTestModule, nullptr, nullptr));
  const auto* iterators = static_cast<const QeIContentFieldIterator*>(qeGetInterface(engine, QE_IContentFieldIterator));
  const auto* processors =
      static_cast<const QeIContentFieldProcessor*>(qeGetInterface(engine, QE_IContentFieldProcessor));
  ASSERT_TRUE(iterators && processors);
  _qeReference* content = keep(pages->getContent2(engine, page));
  gIteratorField = qeServices(context)->references->resolveReference(context, content);
  _qeReference* first = keep(qeCreateObject(engine, kTestIteratorType));
  _qeReference* second = keep(qeCreateObject(engine, kTestIteratorType));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(iterators->equals(engine, nullptr, nullptr), 1);
  EXPECT_EQ(iterators->equals(engine, nullptr, first), 0);
  EXPECT_EQ(iterators->equals(engine, first, first), 1);
  EXPECT_EQ(iterators->equals(engine, first, second), 1);
  EXPECT_EQ(iterators->equals(engine, first, format), -1);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OBJECT);
  EXPECT_EQ(iterators->isAtEnd(engine, format), -1);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OPERATION);
  EXPECT_NE(keep(iterators->getField(engine, first)), nullptr);
  ASSERT_TRUE(iterators->next(engine, first));
  EXPECT_EQ(iterators->equals(engine, first, second), 0);
  ASSERT_TRUE(iterators->next(engine, first));
  EXPECT_EQ(iterators->isAtEnd(engine, first), 1);
  EXPECT_EQ(iterators->next(engine, first), 0);
  EXPECT_EQ(qeGetError(engine), QE_NO_SUCH_ELEMENT);
  EXPECT_EQ(iterators->getField(engine, first), nullptr);
  EXPECT_EQ(qeGetError(engine), QE_NO_SUCH_ELEMENT);

  // A processor gets {field, page ink, 0, 0, 0}; a field that is no node is refused.
  _qeReference* processor = keep(qeCreateObject(engine, kTestProcessorType));
  ASSERT_NE(processor, nullptr);
  EXPECT_EQ(processors->process(engine, processor, format, nullptr, nullptr), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OBJECT);
  gProcessed = nullptr;
  ASSERT_TRUE(processors->process(engine, processor, content, nullptr, nullptr)) << std::hex << qeGetError(engine);
  ASSERT_NE(gProcessed, nullptr);
  EXPECT_EQ(gProcessed[0], gIteratorField);
  EXPECT_EQ(gProcessed[1], qeServices(context)->references->resolveReference(context, ink));
  EXPECT_EQ(gProcessed[2], nullptr);
}

class FillAreaHelperTest : public DecorationTest {
 protected:
  void SetUp() override {
    DecorationTest::SetUp();
    helpers = static_cast<const QeIFillAreaDecorationHelper*>(qeGetInterface(engine, QE_IFillAreaDecorationHelper));
    selections = static_cast<const QeZOreSelectionApi*>(qeGetInterface(engine, QE_ZOreSelection));
    ASSERT_TRUE(helpers && selections);
    const QeFillAreaHelperParameters parameters = {page};
    helper = keep(qeCreateObjectEx(engine, QE_FillAreaDecorationHelper, &parameters, sizeof parameters));
    ASSERT_NE(helper, nullptr) << std::hex << qeGetError(engine);
  }
  _qeReference* selectionOf(_qeReference* segment) {
    const QeInkSelectionParameters parameters = {ink};
    _qeReference* s = keep(qeCreateObjectEx(engine, QE_InkSelection, &parameters, sizeof parameters));
    if (segment) {
      EXPECT_TRUE(selections->selectIntervals(engine, s, segment, 0));
    }
    return s;
  }
  int32_t count(const char* name) {
    const QeInkTagQuery query = {-1, nullptr, text(name), nullptr, 0};
    return inks->tagLookupCount(engine, ink, &query);
  }
  int32_t undo() {
    void* object = qeServices(context)->references->resolveReference(context, ink);
    void* history = qeServices(context)->history->historyOf(context, object);
    _qeReference* reference = keep(qeServices(context)->references->newReference(context, history, 0));
    const auto* histories = static_cast<const QeIHistoryManager*>(qeGetInterface(engine, QE_IHistoryManager));
    return histories->undo(engine, reference);
  }

  const QeIFillAreaDecorationHelper* helpers = nullptr;
  const QeZOreSelectionApi* selections = nullptr;
  _qeReference* helper = nullptr;
};

TEST_F(FillAreaHelperTest, PiecesAndAStyleBecomeOneFillAreaInOneStep) {
  EXPECT_EQ(helpers->createFillArea(engine, helper), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_STATE);
  EXPECT_EQ(count("DECORATION_FILL_SEGMENT"), 0);

  const uint32_t a = stroke({{0, 0}, {1, 0}, {2, 0}});
  const uint32_t b = stroke({{2, 1}, {3, 1}});
  const uint32_t c = stroke({{3, 2}, {4, 2}});
  const _qeString style = text("S");
  ASSERT_TRUE(helpers->setStyle(engine, helper, nullptr, &style));
  ASSERT_TRUE(helpers->addSegment(engine, helper, selectionOf(over({a})), 0));
  ASSERT_TRUE(helpers->addSegment(engine, helper, selectionOf(over({b, c})), 1));
  ASSERT_TRUE(helpers->createFillArea(engine, helper)) << std::hex << qeGetError(engine);
  EXPECT_EQ(count("DECORATION_FILL_SEGMENT"), 2);
  ASSERT_EQ(count("DECORATION_FILL_AREA"), 1);

  // The area's data names the pieces in order, with their directions.
  const _qeString areaName = text("DECORATION_FILL_AREA");
  const QeInkTagQuery query = {-1, nullptr, areaName, nullptr, 0};
  const auto* tags = static_cast<const QeZOreTagIteratorPrivApi*>(qeGetInterface(engine, QE_ZOreTagIteratorPriv));
  _qeReference* found = keep(inks->tagLookup(engine, ink, &query));
  ASSERT_NE(found, nullptr);
  const int64_t id = tags->getId(engine, found);
  int32_t category = -1;
  ASSERT_TRUE(inks->getTagCategory(engine, ink, id, &category));
  EXPECT_EQ(category, QE_TAG_DECORATION);
  _qeReference* data = keep(inks->getTagData(engine, ink, id));
  ASSERT_NE(data, nullptr);
  void* value = qeServices(context)->references->resolveReference(context, data);
  void* document = nullptr;
  QeJsonNode* root = nullptr;
  ASSERT_TRUE(qeServices(context)->json->unwrap(context, value, &document, &root));
  const auto* m = static_cast<const QeJsonDocumentMethods*>(
      qeServices(context)->types->getMethodTable(context, QE_JsonDocument));
  const char* classes = nullptr;
  int32_t length = 0;
  ASSERT_TRUE(m->getString(context, document, m->findMember(context, document, root, "style", 5), &classes, &length));
  EXPECT_EQ(std::string(classes, static_cast<size_t>(length)), "S");
  EXPECT_EQ(m->findMember(context, document, root, "overrideStyle", 13), nullptr);
  const QeJsonNode* list = m->findMember(context, document, root, "segments", 8);
  ASSERT_EQ(m->getCount(context, document, list), 2);
  for (int32_t k = 0; k < 2; ++k) {
    const QeJsonNode* element = m->getElement(context, document, list, k);
    int32_t reversed = -1;
    int64_t piece = -1;
    ASSERT_TRUE(m->getBoolean(context, document, m->findMember(context, document, element, "reversed", 8), &reversed));
    ASSERT_TRUE(m->getInteger(context, document, m->findMember(context, document, element, "tag", 3), &piece));
    EXPECT_EQ(reversed, k);
    EXPECT_EQ(inks->getTagSegment(engine, ink, piece) != nullptr, true);
    clearError();
  }

  // The page draws it: the outline runs a, then c and b backwards.
  ASSERT_EQ(g->getCount(context, geometry), 1);
  const std::vector<QeInkPoint> got = points(0);
  ASSERT_EQ(got.size(), 7u);
  EXPECT_EQ(got[3].x, 4);
  EXPECT_EQ(got[6].y, 1);

  // One undo step takes all three tags away.
  ASSERT_TRUE(undo()) << std::hex << qeGetError(engine);
  EXPECT_EQ(count("DECORATION_FILL_SEGMENT"), 0);
  EXPECT_EQ(count("DECORATION_FILL_AREA"), 0);
  EXPECT_EQ(g->getCount(context, geometry), 0);
}

TEST_F(FillAreaHelperTest, ArgumentsAreCheckedBeforeAnythingIsWritten) {
  EXPECT_EQ(helpers->setStyle2(engine, helper, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_USER_BUFFER);
  const _qeString empty = text("");
  EXPECT_EQ(helpers->setStyle2(engine, helper, nullptr, &empty, &empty), 1);
  // An empty selection, and something that is no selection.
  EXPECT_EQ(helpers->addSegment(engine, helper, selectionOf(nullptr), 0), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT);
  EXPECT_EQ(helpers->addSegment(engine, helper, format, 0), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OBJECT);
  EXPECT_EQ(helpers->hasFillAreas(engine, helper, format, 0), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OBJECT);
  // Not a helper.
  EXPECT_EQ(helpers->clear(engine, format), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OPERATION);
  // Not a page.
  const QeFillAreaHelperParameters wrong = {format};
  EXPECT_EQ(qeCreateObjectEx(engine, QE_FillAreaDecorationHelper, &wrong, sizeof wrong), nullptr);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OPERATION);

  // Cleared pieces leave nothing to write.
  const uint32_t a = stroke({{0, 0}, {1, 1}});
  ASSERT_TRUE(helpers->addSegment(engine, helper, selectionOf(over({a})), 0));
  ASSERT_TRUE(helpers->clear(engine, helper));
  EXPECT_EQ(helpers->createFillArea(engine, helper), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_STATE);
}

TEST_F(FillAreaHelperTest, RemovedFillAreasAreGone) {
  const uint32_t a = stroke({{0, 0}, {1, 1}, {2, 0}});
  _qeReference* all = selectionOf(over({a}));
  EXPECT_EQ(helpers->hasFillAreas(engine, helper, all, 0), 0);
  ASSERT_TRUE(helpers->addSegment(engine, helper, all, 0));
  ASSERT_TRUE(helpers->createFillArea(engine, helper));
  EXPECT_EQ(helpers->hasFillAreas(engine, helper, all, 0), 1);
  ASSERT_TRUE(helpers->removeFillAreas(engine, helper, all, 0)) << std::hex << qeGetError(engine);
  EXPECT_EQ(helpers->hasFillAreas(engine, helper, all, 0), 0);
  EXPECT_EQ(count("DECORATION_FILL_SEGMENT"), 0);
  // The removal is one undo step.
  ASSERT_TRUE(undo());
  EXPECT_EQ(helpers->hasFillAreas(engine, helper, all, 0), 1);
}


// Writing a fill area with every allocation failed once: a failed run leaves no tag of its own.
TEST_F(FillAreaHelperTest, AFailedWriteLeavesNoTag) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  const uint32_t a = stroke({{0, 0}, {1, 1}, {2, 0}});
  const uint32_t b = stroke({{2, 0}, {3, 1}});
  _qeReference* first = selectionOf(over({a}));
  _qeReference* second = selectionOf(over({b}));
  const _qeString style = text("S");
  ASSERT_TRUE(helpers->setStyle(engine, helper, nullptr, &style));
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] {
        ASSERT_TRUE(helpers->clear(engine, helper));
        ASSERT_TRUE(helpers->addSegment(engine, helper, first, 0));
        ASSERT_TRUE(helpers->addSegment(engine, helper, second, 1));
      },
      [&] { return helpers->createFillArea(engine, helper) != 0; },
      [&](bool ok, uint64_t failAt) {
        qeAllocSeamDisarm();
        if (ok) {
          EXPECT_EQ(count("DECORATION_FILL_SEGMENT"), 2) << failAt;
          EXPECT_EQ(count("DECORATION_FILL_AREA"), 1) << failAt;
          _qeReference* all = selectionOf(over({a, b}));
          ASSERT_TRUE(helpers->removeFillAreas(engine, helper, all, 0)) << failAt;
        } else {
          EXPECT_NE(qeGetError(engine), 0) << failAt;
        }
        EXPECT_EQ(count("DECORATION_FILL_SEGMENT"), 0) << failAt;
        EXPECT_EQ(count("DECORATION_FILL_AREA"), 0) << failAt;
      });
  EXPECT_GT(walk.allocations, 0u);
  EXPECT_GT(walk.failedRuns, 0u);
}

// Rebuilding fill areas with every allocation failed once: each run fails with a report or succeeds with the
// whole area, and a later rebuild comes back to the area.
TEST_F(DecorationTest, ARebuildSurvivesEveryFailedAllocation) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  threePieces();
  ASSERT_EQ(g->getCount(context, geometry), 1);
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] {
        g->invalidate(context, geometry);
        clearError();
      },
      [&] { return g->update(context, geometry, nullptr) != 0; },
      [&](bool ok, uint64_t failAt) {
        qeAllocSeamDisarm();
        // The damaged list keeps its block, so later runs may ask for less than the first.
        if (ok && failAt && qeAllocSeamFired()) ADD_FAILURE() << "succeeded past failed allocation " << failAt;
        if (ok) {
          EXPECT_EQ(g->getCount(context, geometry), 1) << failAt;
          EXPECT_EQ(g->getPointCount(context, geometry, 0), 7u) << failAt;
        } else {
          EXPECT_NE(error(), 0) << failAt;
          // The entries that stand are answered until something changes again.
          EXPECT_LE(g->getCount(context, geometry), 1) << failAt;
        }
        clearError();
        g->invalidate(context, geometry);
        EXPECT_EQ(g->getCount(context, geometry), 1) << failAt;
      });
  EXPECT_GT(walk.allocations, 0u);
  EXPECT_GE(walk.failedRuns + 1, walk.allocations);
  qeAllocSeamDisarm();
}

// In INTERSECTION geometric mode a shape that touches a decoration selects the ink it decorates, and the
// selection's extent takes the decorations in.
TEST_F(DecorationTest, IntersectingShapesTakeTheDecoratedInk) {
  threePieces();  // a (0,0)-(2,0), b (2,1)-(3,1), c (3,2)-(4,2), one area over all three
  ASSERT_EQ(g->getCount(context, geometry), 1);
  const auto* selections = static_cast<const QeISelectionApi*>(qeGetInterface(engine, QE_ISelection));
  const auto* pageSelections = static_cast<const QeIPageSelectionPriv*>(qeGetInterface(engine, QE_IPageSelectionPriv));
  const auto* intervals = static_cast<const QeZOreIntervalsApi*>(qeGetInterface(engine, QE_ZOreIntervals));
  const QePageSelectionHandleParameters made{page};
  _qeReference* selection = keep(qeCreateObjectEx(engine, QE_PageSelection, &made, sizeof made));
  ASSERT_NE(selection, nullptr);
  void* object = qeServices(context)->references->resolveReference(context, selection);
  auto setMode = [&](int32_t value) {
    const QePropertyDescriptor* descriptor = nullptr;
    void* holder = nullptr;
    ASSERT_TRUE(qeServices(context)->objects->getProperty(context, object, QE_PAGE_SELECTION_GEOMETRIC_MODE,
                                                          &descriptor, &holder));
    ASSERT_TRUE(descriptor->set(context, holder, &value));
  };
  auto selectedInk = [&] {
    _qeReference* ink = keep(pageSelections->getInkSelection(engine, selection));
    _qeExtent box{};
    if (intervals->getIntervalCount(engine, ink) <= 0 || !intervals->getExtent(engine, ink, &box)) return -1.0f;
    return box.xMax;
  };
  // Around the start of a only.
  const QeRectangle r{-0.5f, -0.5f, 1.0f, 1.0f};
  setMode(QE_GEOMETRIC_EXACT);
  ASSERT_EQ(selections->selectRectangle(engine, selection, &r, QE_SELECT_SET), 1) << std::hex << qeGetError(engine);
  EXPECT_LT(selectedInk(), 3.0f) << "only what the rectangle holds";
  setMode(QE_GEOMETRIC_INTERSECTION);
  ASSERT_EQ(selections->selectRectangle(engine, selection, &r, QE_SELECT_SET), 1) << std::hex << qeGetError(engine);
  EXPECT_EQ(selectedInk(), 4.0f) << "the whole decorated boundary";
  // Far from everything: nothing.
  const QeRectangle far{50, 50, 1, 1};
  ASSERT_EQ(selections->selectRectangle(engine, selection, &far, QE_SELECT_SET), 1);
  EXPECT_EQ(selectedInk(), -1.0f);
  // A decoration item selects what it decorates.
  _qeReference* layoutRef = keep(pages->getLayout2(engine, page));
  QeDomNode* layout = qeServices(context)->dom->nodeOfObject(
      context, qeServices(context)->references->resolveReference(context, layoutRef));
  const QeDecorationItemParameters block = {geometry, 0, qeServices(context)->dom->ownerTree(context, layout), layout};
  _qeReference* item = keep(qeServices(context)->references->newReference(
      context, qeServices(context)->types->createObjectWithParams(context, QE_LayoutItemDecoration, &block, sizeof block), 0));
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(pageSelections->select(engine, selection, item, QE_SELECT_SET), 1) << std::hex << qeGetError(engine);
  EXPECT_EQ(selectedInk(), 4.0f);
  ASSERT_EQ(pageSelections->select(engine, selection, item, QE_SELECT_DIFFERENCE), 1);
  EXPECT_EQ(selectedInk(), -1.0f);
}

}  // namespace
}  // namespace doctest
