// The content queries over a page of the document module: a math field's state comes from the page's
// field states (its word 42) as the math module's own result, and the gesture module reads its entries.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "content_queries.h"
#include "gesture_engine.h"
#include "qe/document.h"
#include "qe/dom.h"
#include "qe/ink.h"
#include "qe/math.h"

namespace gesturetest {
namespace {

namespace fs = std::filesystem;

class RealPageTest : public GestureEngineTest {
 protected:
  void SetUp() override {
    GestureEngineTest::SetUp();
    const QeTypeServices* types = qeServices(context)->types;
    if (!types->lookupType(context, QE_Document) || !types->lookupType(context, QE_MathFieldResult))
      GTEST_SKIP() << "the document and math modules are not built beside this one";
    root = fs::temp_directory_path() / ("gesture-real-page-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    const std::string path = (root / "d.mirra").string(), temporary = (root / "t").string();
    const QeDocumentParameters parameters{0, path.c_str(), static_cast<int32_t>(path.size()), temporary.c_str(),
                                          static_cast<int32_t>(temporary.size()), 1, 0};
    document = keep(qeCreateObjectEx(engine, QE_Document, &parameters, sizeof parameters));
    ASSERT_NE(document, nullptr) << qeGetErrorMessage(engine);
    const auto* docs = static_cast<const QeIDocumentPriv*>(qeGetInterface(engine, QE_IDocumentPriv));
    pageRef = keep(docs->addPage(engine, document));
    ASSERT_NE(pageRef, nullptr) << qeGetErrorMessage(engine);
    page = object(pageRef);
    content = methods()->getContent(context, page);
    ASSERT_NE(content, nullptr) << qeGetErrorMessage(engine);
    contentTable = static_cast<const QeContentElementTable*>(
        qeServices(context)->objects->queryInterface(context, content, QE_IContentPriv));
    ASSERT_NE(contentTable, nullptr);
    queries = static_cast<const gesture::ResultBuilderTable*>(
        qeServices(context)->types->getFunctionTable(context, QE_IGestureResultBuilder));
    ASSERT_NE(queries, nullptr);
    format = keep(makeStrokeFormat(engine, {"X", "Y"}));
    ASSERT_NE(format, nullptr);
  }
  void TearDown() override {
    if (list.boxes) qeServices(context)->memory->freeMemory(context, list.boxes);
    for (void* handle : handles) qeServices(context)->holds->releaseObject(context, handle);
    if (content) qeServices(context)->holds->releaseObject(context, content);
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) qeReleaseObject(engine, *it);
    GestureEngineTest::TearDown();
    fs::remove_all(root);
  }
  _qeReference* keep(_qeReference* r) {
    if (r) owned.push_back(r);
    return r;
  }
  const QeGesturePageMethods* methods() const {
    return static_cast<const QeGesturePageMethods*>(static_cast<const QeObjectHeader*>(page)->methods);
  }
  const QeDomServices* dom() const { return qeServices(context)->dom; }

  // A stroke over the box's diagonal in the page's ink, tagged alone; its tag id.
  int64_t taggedStroke(float x0, float y0, float x1, float y1) {
    _qeReference* ink = keep(qeServices(context)->references->newReference(context, methods()->getInk(context, page), 0));
    const QeInkStrokeBuilderParameters parameters{format};
    _qeReference* builder = qeCreateObjectEx(engine, QE_InkStrokeBuilder, &parameters, sizeof parameters);
    const auto* builders = static_cast<const QeZOreStrokeBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeBuilder));
    builders->addSampleXY(engine, builder, x0, y0);
    builders->addSampleXY(engine, builder, x1, y1);
    _qeReference* stroke = builders->createStroke(engine, builder);
    qeReleaseObject(engine, builder);
    const auto* inks = static_cast<const QeZOrePrivApi*>(qeGetInterface(engine, QE_ZOrePriv));
    EXPECT_TRUE(inks->addStroke(engine, ink, stroke)) << qeGetErrorMessage(engine);
    QeInkInterval interval{};
    EXPECT_TRUE(inks->getStrokeInterval(engine, ink, stroke, &interval)) << qeGetErrorMessage(engine);
    qeReleaseObject(engine, stroke);
    const InkSegment range = {{QE_INK_START_INCLUSIVE, 0, static_cast<uint16_t>(interval.firstPoint),
                               static_cast<uint32_t>(interval.firstStroke)},
                              {QE_INK_END_INCLUSIVE, 255, static_cast<uint16_t>(interval.lastPoint),
                               static_cast<uint32_t>(interval.lastStroke)}};
    const QeInkSegmentParameters block{object(ink), &range, 1, 0};
    _qeReference* segment = qeCreateObjectEx(engine, QE_InkSegment, &block, sizeof block);
    const _qeString name{"MATH_SYMBOL", 11};
    const int64_t tag = inks->addTag(engine, ink, nullptr, &name, segment, nullptr);
    qeReleaseObject(engine, segment);
    return tag;
  }
  QeDomNode* element(QeDomNode* parent, const char* name) {
    QeDomNode* e = dom()->createElement(context, dom()->ownerTree(context, parent), name);
    EXPECT_TRUE(e && dom()->appendChild(context, parent, e));
    return e;
  }
  void text(QeDomNode* e, const char* name, const char* value) {
    QeDomValue v{};
    v.valueType = QE_DOM_VALUE_TEXT;
    v.value.text = value;
    EXPECT_TRUE(dom()->setAttribute(context, e, name, &v));
  }
  // A content field of the type with the id; its element.
  QeDomNode* field(int32_t type, const char* id) {
    void* handle = contentTable->addNewField(context, content, type, id);
    EXPECT_NE(handle, nullptr) << qeGetErrorMessage(engine);
    if (!handle) return nullptr;
    handles.push_back(handle);
    return static_cast<QeDomNode*>(static_cast<QeContentFieldHandle*>(handle)->element);
  }
  // A stored math result of one terminal "x" over the tag.
  void oneSymbol(QeDomNode* math, int64_t tag) {
    QeDomNode* result = element(math, "mathResult");
    QeDomNode* terminal = element(result, "mathTerminalNode");
    QeDomValue t{};
    t.valueType = QE_DOM_VALUE_INT64;
    t.value.int64Value = tag;
    EXPECT_TRUE(dom()->setAttribute(context, terminal, "tag", &t));
    text(terminal, "selected", "0");
    text(terminal, "ref", "r");
    QeDomNode* segment = element(element(result, "symbolSegmentList"), "symbolSegment");
    text(segment, "range", "r");
    QeDomNode* candidate = element(segment, "symbolCandidate");
    EXPECT_TRUE(dom()->appendChild(context, candidate, dom()->createText(context, dom()->ownerTree(context, math), "x")));
  }

  fs::path root;
  _qeReference* document = nullptr;
  _qeReference* pageRef = nullptr;
  _qeReference* format = nullptr;
  void* page = nullptr;
  void* content = nullptr;
  const QeContentElementTable* contentTable = nullptr;
  const gesture::ResultBuilderTable* queries = nullptr;
  gesture::BoxList list{};
  std::vector<void*> handles;
  std::vector<_qeReference*> owned;
};

TEST_F(RealPageTest, AMathFieldsEntriesReachTheContentQueries) {
  const int64_t tag = taggedStroke(10, 20, 30, 50);
  ASSERT_GE(tag, 0) << qeGetErrorMessage(engine);
  QeDomNode* math = field(QE_CONTENT_FIELD_MATH, "m");
  ASSERT_NE(math, nullptr);
  oneSymbol(math, tag);

  EXPECT_EQ(queries->isMathItem(context, page, tag), 1) << qeGetErrorMessage(engine);
  ASSERT_EQ(queries->mathItemBoxes(context, page, tag, &list, 0), 1);
  ASSERT_EQ(list.count, 1u);
  EXPECT_EQ(std::vector<float>(list.boxes, list.boxes + 4), (std::vector<float>{10, 20, 30, 50}));
  EXPECT_EQ(queries->isMathItem(context, page, tag + 1), 0);
}

TEST_F(RealPageTest, FieldStatesAreKeptPerFieldUntilRemoved) {
  const auto updateFlags = methods()->updateFieldStateFlags;
  const auto remove = methods()->removeFieldState;
  ASSERT_NE(updateFlags, nullptr);
  ASSERT_NE(remove, nullptr);

  QeDomNode* math = field(QE_CONTENT_FIELD_MATH, "m");
  QeDomNode* other = field(QE_CONTENT_FIELD_MATH, "n");
  void* state = methods()->getFieldState(context, page, math);
  ASSERT_NE(state, nullptr) << qeGetErrorMessage(engine);
  auto* result = static_cast<QeMathFieldResult*>(state);
  EXPECT_TRUE(qeServices(context)->objects->isInstanceOf(context, state, QE_MathFieldResult));
  EXPECT_EQ(methods()->getFieldState(context, page, math), state) << "made once, then found";
  EXPECT_NE(methods()->getFieldState(context, page, other), state) << "each field its own";

  const auto* build = static_cast<const QeMathFieldResultMethods*>(result->header.methods);
  ASSERT_TRUE(build->buildIndex(context, state));
  EXPECT_EQ(result->stale, 0);
  EXPECT_EQ(updateFlags(context, page, math, 1, 1, 1, 1), 1);
  EXPECT_EQ(result->stale, 1) << "a math result is marked for a new index";

  // Removed: the next request makes a new state (the old one may reuse the address: compare a mark).
  ASSERT_TRUE(build->buildIndex(context, state));
  EXPECT_EQ(remove(context, page, math), 1);
  EXPECT_EQ(remove(context, page, math), 1) << "nothing there: still success";
  void* again = methods()->getFieldState(context, page, math);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(static_cast<QeMathFieldResult*>(again)->stale, 1);

  // Text fields' states come from the text recognition (not in this system); no field, no state.
  QeDomNode* textField = field(QE_CONTENT_FIELD_TEXT, "t");
  EXPECT_EQ(methods()->getFieldState(context, page, textField), nullptr);
  EXPECT_NE(qeGetError(engine), 0);
  EXPECT_EQ(methods()->getFieldState(context, page, dom()->parent(context, math)), nullptr);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT) << "the content is no field";
  EXPECT_EQ(methods()->getFieldState(context, page, nullptr), nullptr);
  EXPECT_EQ(updateFlags(context, page, nullptr, 0, 0, 0, 0), 0);
}

TEST_F(RealPageTest, APageIsAGestureTargetWithItsActiveAreas) {
  const auto* target = static_cast<const QeIGestureTargetImpl*>(
      qeServices(context)->objects->queryInterface(context, page, QE_IGestureTarget));
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->getInk(context, page), methods()->getInk(context, page));
  const QeExtent a{0, 0, 100, 100}, b{50, 50, 200, 200};
  for (void* area : {contentTable->addActiveArea(context, content, &a, "a"),
                     contentTable->addActiveArea(context, content, &b, "b")}) {
    ASSERT_NE(area, nullptr) << qeGetErrorMessage(engine);
    qeServices(context)->holds->releaseObject(context, area);
  }

  // By point: the last area holding it, bounds included; none outside.
  struct Case {
    float x, y;
    const char* id;
  };
  for (const Case& k : {Case{60, 60, "b"}, Case{10, 10, "a"}, Case{200, 200, "b"}, Case{150, 20, nullptr}}) {
    const float point[2] = {k.x, k.y};
    char* id = target->getActiveAreaIdAt(context, page, point);
    EXPECT_EQ(id ? std::string(id) : "-", k.id ? k.id : "-") << k.x << "," << k.y;
    qeServices(context)->memory->freeMemory(context, id);
  }

  // A sampler made on the page is told the areas there and hit-tests them (outside their overlap).
  const auto* samplers = static_cast<const QeZOreSamplerPriv*>(qeGetInterface(engine, QE_ZOreSamplerPriv));
  const QeInkSamplerParameters parameters{pageRef};
  _qeReference* sampler = keep(qeCreateObjectEx(engine, QE_InkSampler, &parameters, sizeof parameters));
  ASSERT_NE(sampler, nullptr) << qeGetErrorMessage(engine);
  for (const Case& k : {Case{150, 150, "b"}, Case{10, 10, "a"}}) {
    char buffer[32] = {};
    _qeString id{buffer, sizeof buffer};
    const float point[2] = {k.x, k.y};
    EXPECT_EQ(samplers->hitActiveArea(engine, sampler, point, &id), 1) << qeGetErrorMessage(engine);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(id.byteCount)), k.id);
  }

  // The page-level gesture configuration, as the content keeps it.
  QeGestureConfiguration record{};
  record.bundle = "en_US";
  record.name = "gestures";
  record.value = "script";
  ASSERT_TRUE(contentTable->setGestureConfiguration(context, content, nullptr, &record)) << qeGetErrorMessage(engine);
  QeGestureConfigurationRequest request{};
  ASSERT_EQ(target->configure(context, page, &request), 1);
  EXPECT_STREQ(request.bundle, "en_US");
  EXPECT_STREQ(request.name, "gestures");
  EXPECT_STREQ(request.script, "script");
  for (char* text : {request.bundle, request.name, request.script}) qeServices(context)->memory->freeMemory(context, text);

  // A page selection of the page.
  void* selection = target->newPageSelection(context, page, nullptr);
  ASSERT_NE(selection, nullptr) << qeGetErrorMessage(engine);
  EXPECT_TRUE(qeServices(context)->objects->isInstanceOf(context, selection, QE_PageSelection));
  qeServices(context)->holds->releaseObject(context, selection);
}

TEST_F(RealPageTest, AStateOverATreeThePageNoLongerHoldsIsMadeAgain) {
  const auto* pages = static_cast<const QeIPage*>(qeGetInterface(engine, QE_IPage));
  QeDomNode* math = field(QE_CONTENT_FIELD_MATH, "m");
  void* first = methods()->getFieldState(context, page, math);
  ASSERT_NE(first, nullptr) << qeGetErrorMessage(engine);
  ASSERT_TRUE(pages->saveToTemp(engine, pageRef, nullptr, nullptr)) << qeGetErrorMessage(engine);
  ASSERT_TRUE(pages->discardChanges2(engine, pageRef, false)) << qeGetErrorMessage(engine);
  // The page reads its tree again: the field is there under its key, in a new tree.
  _qeReference* contentRef = keep(pages->getContent2(engine, pageRef));
  ASSERT_NE(contentRef, nullptr) << qeGetErrorMessage(engine);
  void* handle = contentTable->getFieldAt(context, object(contentRef), QE_CONTENT_FIELD_MATH, 0);
  ASSERT_NE(handle, nullptr) << qeGetErrorMessage(engine);
  handles.push_back(handle);
  auto* again = static_cast<QeDomNode*>(static_cast<QeContentFieldHandle*>(handle)->element);
  void* tree = dom()->ownerTree(context, again);
  ASSERT_NE(tree, static_cast<QeMathFieldResult*>(first)->tree) << "the page was read again";
  void* state = methods()->getFieldState(context, page, again);
  ASSERT_NE(state, nullptr) << qeGetErrorMessage(engine);
  EXPECT_EQ(static_cast<QeMathFieldResult*>(state)->tree, tree) << "not the state over the old tree";
}

}  // namespace
}  // namespace gesturetest
