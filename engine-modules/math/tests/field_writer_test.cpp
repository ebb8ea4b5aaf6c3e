// Writing a parse tree into a math field in place, through the document module's typeset builder. That builder
// writes every candidate; for the selected-only form the test's own module provides a small builder
// (provisional ids handed out, real ink tags made when it finishes, tags of the old result deleted) in an
// engine that loads the ink, "2D" and math libraries only.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "context.h"
#include "math_engine.h"
#include "qe/alloc_walk.h"
#include "qe/document.h"
#include "qe/dom.h"
#include "qe/ink.h"

namespace mathtest {
namespace {

// ---- the test's typeset builder

struct Pending {
  std::string kind;
  std::vector<InkSegment> ink;
};
struct BuilderState {
  void* ink = nullptr;
  void* tree = nullptr;
  uint32_t tagData = 0;
  QeDomNode* root = nullptr;
  int64_t next = 2;
  std::map<int64_t, Pending> pending;
  std::vector<int64_t> before;
};
struct TestBuilder {
  QeObjectHeader header;
  BuilderState* state;
};
bool gSelectedOnly = false;

BuilderState& stateOf(void* builder) { return *static_cast<TestBuilder*>(builder)->state; }
const QeDomServices* domOf(QeModuleContext* c) { return qeServices(c)->dom; }

template <typename F>
F inkWord(void* ink, int word) {
  const void* const* words = static_cast<const void* const*>(static_cast<QeObjectHeader*>(ink)->methods);
  return reinterpret_cast<F>(const_cast<void*>(words[word]));
}

// The "tag" values below the root.
std::vector<std::pair<QeDomNode*, int64_t>> tagsBelow(QeModuleContext* c, BuilderState& s) {
  std::vector<std::pair<QeDomNode*, int64_t>> found;
  domOf(c)->forEachMatch(
      c, domOf(c)->ownerTree(c, s.root), s.root,
      [](QeModuleContext* cc, QeDomNode* e, void* user) -> int32_t {
        static_cast<std::vector<std::pair<QeDomNode*, int64_t>>*>(user)->push_back(
            {e, qeServices(cc)->dom->getInt64Attribute(cc, e, "tag", -1)});
        return 1;
      },
      &found, ".//*[@tag]");
  return found;
}

int32_t openBuilder(QeModuleContext* c, void* builder, QeDomNode* root) {
  BuilderState& s = stateOf(builder);
  s.root = root;
  for (const auto& [e, tag] : tagsBelow(c, s))
    if (tag >= 0) s.before.push_back(tag);
  return 1;
}
int32_t selectedOnly(QeModuleContext*, void*) { return gSelectedOnly ? 1 : 0; }
int64_t tagSegment(QeModuleContext* c, void* builder, const char* kind, void* segment) {
  BuilderState& s = stateOf(builder);
  const auto* methods = static_cast<const QeInkIntervalsMethods*>(static_cast<QeObjectHeader*>(segment)->methods);
  const InkSegment* segments = nullptr;
  uint32_t count = 0;
  methods->getSegments(c, segment, &segments, &count);
  const int64_t id = s.next++;
  s.pending[id] = {kind, std::vector<InkSegment>(segments, segments + count)};
  return id;
}
int32_t finish(QeModuleContext* c, void* builder) {
  BuilderState& s = stateOf(builder);
  std::vector<int64_t> after;
  for (const auto& [e, value] : tagsBelow(c, s)) {
    int64_t real = value;
    if (value < 0) {
      auto it = s.pending.find(-value);
      if (it == s.pending.end()) return 0;
      const QeInkSegmentParameters block = {s.ink, it->second.ink.data(), static_cast<uint32_t>(it->second.ink.size()), 0};
      void* segment = qeServices(c)->types->createObjectWithParams(c, QE_InkSegment, &block, sizeof block);
      if (!segment) return 0;
      segment = qeServices(c)->holds->holdNewObject(c, segment);
      real = inkWord<QeInkAddTagFn>(s.ink, QE_INK_WORD_ADD_TAG)(c, s.ink, it->second.kind.c_str(), segment, nullptr,
                                                               nullptr, nullptr, -1, s.tagData);
      math::drop(c, segment);
      if (real < 0 || !domOf(c)->setInt64Attribute(c, e, "tag", real)) return 0;
    }
    after.push_back(real);
  }
  for (int64_t tag : s.before)
    if (std::find(after.begin(), after.end(), tag) == after.end() &&
        !inkWord<QeInkDeleteTagFn>(s.ink, QE_INK_WORD_DELETE_TAG)(c, s.ink, tag))
      return 0;
  return 1;
}

int32_t constructBuilder(QeModuleContext*, void* object, const void* parameters, int32_t size) {
  if (size != static_cast<int32_t>(sizeof(QeTypesetBuilderParameters))) return 0;
  const auto* p = static_cast<const QeTypesetBuilderParameters*>(parameters);
  auto* b = static_cast<TestBuilder*>(object);
  b->state = new BuilderState;
  b->state->ink = p->ink;
  b->state->tree = p->tree;
  b->state->tagData = p->tagData;
  return 1;
}
void destroyBuilder(QeModuleContext*, void* object) { delete static_cast<TestBuilder*>(object)->state; }
uint32_t builderSize() { return sizeof(TestBuilder); }
extern const QeTypeDescriptor kBuilderDescriptor;
const QeMethodTableHeader kBuilderMethods = {destroyBuilder, &kBuilderDescriptor};
const QeConstructorTable kBuilderConstructors = {nullptr, nullptr, constructBuilder, nullptr};
const QeClassRecord kBuilderClass = {builderSize, &kBuilderMethods, &kBuilderConstructors, nullptr, nullptr, nullptr};
const QeTypesetBuilderFunctions kBuilderFunctions = {openBuilder, selectedOnly, tagSegment, finish};
const QeTypeDescriptor kBuilderDescriptor = {QE_KIND_TYPE, 0, QE_TypesetBuilder, QE_UserObjectBase, -1,
                                             &kBuilderClass, &kBuilderFunctions, nullptr, nullptr, QE_TYPE_FORMAT, 0};
int32_t enumerateBuilder(QeModuleContext* c, QeDescriptorCallback cb, void* user) {
  return cb(c, &kBuilderDescriptor, user);
}
int32_t registerBuilder(const QeEngineCoreTable* core, _qeReference* engine, QeRegistrationFilter, void*) {
  QeModuleContext* c = core->getContext(engine, 0);
  return c && qeServices(c)->types->registerType(c, &kBuilderDescriptor);
}
const QeModuleDescriptor kBuilderModule = {QE_MODULE_MAGIC, "MathTestTypesetBuilder", QE_MODULE_VERSION,
                                           QE_MODULE_VERSION, enumerateBuilder,        nullptr,
                                           registerBuilder,   {0, 0}};

// ---- the test

class MathFieldWriterTest : public MathEngineTest {
 protected:
  std::string moduleFolder() const override { return folder.string(); }
  // The document module's builder, or the test's own (selected candidates only) in an engine without it.
  virtual bool ownBuilder() const { return false; }
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() / ("math_writer_" + std::to_string(static_cast<long>(::getpid())));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::vector<const char*> libraries = {"libVelinorInk.so", "libVelinor2D.so", "libVelinorMath.so"};
    if (!ownBuilder()) libraries.push_back("libVelinorDocument.so");
    for (const char* library : libraries)
      std::filesystem::create_symlink(std::filesystem::path(MATH_MODULE_DIR) / library, folder / library);
    MathEngineTest::SetUp();
    if (ownBuilder()) {
      ASSERT_EQ(qeRegisterModule(engine, &kBuilderModule, nullptr, nullptr), 1) << qeGetErrorMessage(engine);
    }
    gSelectedOnly = ownBuilder();
  }
  void TearDown() override {
    MathEngineTest::TearDown();
    std::filesystem::remove_all(folder);
  }
  _qeReference* keep(_qeReference* r) {
    if (r) owned.push_back(r);
    return r;
  }
  std::filesystem::path folder;
  // The page side: a tree with history holding the field, and an ink with five strokes of ten points; the
  // ink's tag 0 stands for an old result's.
  void makePage() {
    const QeDomTreeParameters withHistory{QE_DOM_TREE_WITH_HISTORY, 0};
    tree = keep(qeCreateObjectEx(engine, QE_DomTree, &withHistory, sizeof withHistory));
    ASSERT_NE(tree, nullptr) << qeGetErrorMessage(engine);
    const _qeString xml = text("<page xmlns=\"" QE_PAGE_NAMESPACE "\"><mathField id=\"f\"><input/><mathResult>"
                               "<mathTerminalNode tag=\"0\"/></mathResult></mathField></page>");
    _qeReference* page = keep(api<QeIDomTree>(QE_IDomTree)->parse(engine, tree, nullptr, &xml));
    ASSERT_NE(page, nullptr) << qeGetErrorMessage(engine);
    fieldRef = keep(api<QeIDomNode>(QE_IDomNode)->getFirstChild(engine, page));
    ASSERT_NE(fieldRef, nullptr);

    ink = keep(qeCreateObject(engine, QE_Ink));
    ASSERT_NE(ink, nullptr) << qeGetErrorMessage(engine);
    const auto* formats = api<QeZOreStrokeFormatBuilderApi>(QE_ZOreStrokeFormatBuilder);
    const auto* builders = api<QeZOreStrokeBuilderApi>(QE_ZOreStrokeBuilder);
    inks = api<QeZOrePrivApi>(QE_ZOrePriv);
    _qeReference* formatBuilder = keep(qeCreateObject(engine, QE_InkStrokeFormatBuilder));
    for (const char* channel : {"X", "Y"}) {
      const _qeString name = text(channel);
      ASSERT_TRUE(formats->addChannel(engine, formatBuilder, nullptr, &name));
    }
    _qeReference* format = keep(formats->createStrokeFormat(engine, formatBuilder));
    const QeInkStrokeBuilderParameters builderParameters{format};
    _qeReference* strokeBuilder =
        keep(qeCreateObjectEx(engine, QE_InkStrokeBuilder, &builderParameters, sizeof builderParameters));
    for (int s = 0; s < 5; ++s) {
      for (int k = 0; k < 10; ++k) builders->addSampleXY(engine, strokeBuilder, 20.0f * s + k, 10.0f);
      _qeReference* stroke = keep(builders->createStroke(engine, strokeBuilder));
      ASSERT_TRUE(inks->addStroke(engine, ink, stroke)) << qeGetErrorMessage(engine);
    }
    const _qeString oldName = text("OLD");
    oldTag = inks->addTag(engine, ink, nullptr, &oldName, nullptr, nullptr);
    ASSERT_EQ(oldTag, 0) << qeGetErrorMessage(engine);
    for (uint32_t s = 0; s < 5; ++s) components.push_back({s, 10, 0, -1, 0.0f, 0.0f, 1, 0, 0, 0});
  }
  // x² beside a one-cell table holding a fraction, stroke k being component k; answers the parse tree.
  _qeReference* buildTree(_qeReference* document) {
    auto* doc = object<QeMathDocument>(document);
    HookBuilder b(context, doc);
    auto one = [](const char* label, int32_t c, uint8_t state = 0) {
      return HookBuilder::Character{label, {{c, 0.0f, 9.0f}}, 0, state};
    };
    const bool built =
        b.nt("e") && b.rule("horizontal pair") && b.nt("s") && b.rule("superscript") &&
        b.terminal("symbol", "x", {one("x", 0, 1)}) && b.terminal("symbol", "2", {one("2", 1)}) && b.endRule() &&
        b.endNt() && b.nt("grid") && b.table("table", 1, 1) && b.cell(0, 0, 0, 0) && b.rule("fraction") &&
        b.terminal("symbol", "-", {one("-", 2)}) && b.terminal("symbol", "a", {one("a", 3)}) &&
        b.terminal("symbol", "b", {one("b", 4)}) && b.endRule() && b.endCell() && b.endTable() && b.endNt() &&
        b.endRule() && b.endNt();
    return built ? documents->getParseTree(engine, document) : nullptr;
  }
  // The page, a document of five strokes and its tree (x², a fraction in a one-cell table), written in place.
  struct Written {
    _qeReference* root = nullptr;
    QeMathInkComponentSpan span{};
    QeMathFieldResultParameters target{};
  };
  void writeTree(Written& w) {
    makePage();
    _qeReference* document = newDocument();
    for (int s = 0; s < 5; ++s) ASSERT_TRUE(addStroke(document, 10));
    w.root = keep(buildTree(document));
    ASSERT_NE(w.root, nullptr) << qeGetErrorMessage(engine);
    w.span = {components.data(), static_cast<uint32_t>(components.size())};
    w.target = {object(tree), object(ink), object(fieldRef)};
    ASSERT_NE(writers(), nullptr);
    ASSERT_EQ(writers()->writeInPlace(context, &w.target, nullptr, &w.span, nullptr, object(w.root)), 1)
        << qeGetErrorMessage(engine);
  }
  const QeMathFieldResultFunctions* writers() {
    return static_cast<const QeMathFieldResultFunctions*>(
        qeServices(context)->types->getFunctionTable(context, QE_MathFieldResult));
  }
  _qeReference* tree = nullptr;
  _qeReference* fieldRef = nullptr;
  _qeReference* ink = nullptr;
  const QeZOrePrivApi* inks = nullptr;
  int64_t oldTag = -1;
  std::vector<QeMathInkComponent> components;
};

// x² beside a fraction and a one-cell table, over five strokes of ten points each (stroke k is component k).
TEST_F(MathFieldWriterTest, ATreeIsWrittenInPlaceWithItsInkTags) {
  Written w;
  ASSERT_NO_FATAL_FAILURE(writeTree(w));
  _qeReference* root = w.root;
  const QeMathInkComponentSpan span = w.span;
  const QeMathFieldResultParameters target = w.target;
  void* field = target.field;

  // The layout, read back as XML with the real tag ids.
  char* written = nullptr;
  const QeDomServices* d = qeServices(context)->dom;
  QeDomNode* fieldNode = static_cast<QeDomNode*>(static_cast<QeMathDomNodeObject*>(field)->node);
  QeDomNode* result = d->firstChildElement(context, fieldNode, "mathResult");
  ASSERT_NE(result, nullptr);
  written = d->writeXml(context, object(tree), result, nullptr);
  ASSERT_NE(written, nullptr);
  std::string xmlOut = written;
  qeServices(context)->memory->freeMemory(context, written);
  EXPECT_EQ(xmlOut.find("tag=\"-"), std::string::npos) << xmlOut;  // every provisional id committed
  EXPECT_NE(xmlOut.find("<symbolSegmentList>"), std::string::npos) << xmlOut;
  EXPECT_NE(xmlOut.find("<mathNonTerminalNode name=\"e\""), std::string::npos) << xmlOut;
  EXPECT_NE(xmlOut.find("<mathRuleNode"), std::string::npos) << xmlOut;
  EXPECT_NE(xmlOut.find("<mathTableNode"), std::string::npos) << xmlOut;
  EXPECT_NE(xmlOut.find("rowCount=\"1\""), std::string::npos) << xmlOut;
  EXPECT_NE(xmlOut.find("<mathCellNode"), std::string::npos) << xmlOut;
  EXPECT_NE(xmlOut.find("freezeState=\"set\""), std::string::npos) << xmlOut;
  // The old result went, with its tag.
  _qeString name{nullptr, 0};
  EXPECT_FALSE(inks->getTagName(engine, ink, oldTag, nullptr, &name));
  qeSetError(engine, 0);

  // Read back through the stored-tree entries: the segments name their strokes, each terminal's tag is a
  // "MATH_SYMBOL" tag over its stroke, the cell answers its data.
  QeDomNode* rootElement = d->firstChildElement(context, result, "mathNonTerminalNode");
  ASSERT_NE(rootElement, nullptr);
  EXPECT_EQ(d->countChildElements(context, d->firstChildElement(context, result, "symbolSegmentList"), "symbolSegment"),
            5);
  int terminalsSeen = 0;
  d->forEachMatch(
      context, object(tree), result,
      [](QeModuleContext* c, QeDomNode* e, void* user) -> int32_t {
        const QeDomServices* dd = qeServices(c)->dom;
        EXPECT_GE(dd->getInt64Attribute(c, e, "tag", -1), 1);
        EXPECT_NE(dd->getAttributeNode(c, e, "ref"), nullptr);
        EXPECT_EQ(dd->getInt64Attribute(c, e, "selected", -1), 0);
        ++*static_cast<int*>(user);
        return 1;
      },
      &terminalsSeen, ".//mathTerminalNode");
  EXPECT_EQ(terminalsSeen, 5);
  int32_t category = -1;
  QeDomNode* firstTerminal = nullptr;
  d->forEachMatch(
      context, object(tree), result,
      [](QeModuleContext*, QeDomNode* e, void* user) -> int32_t {
        *static_cast<QeDomNode**>(user) = e;
        return 0;
      },
      &firstTerminal, ".//mathTerminalNode");
  ASSERT_NE(firstTerminal, nullptr);
  const int64_t xTag = d->getInt64Attribute(context, firstTerminal, "tag", -1);
  ASSERT_TRUE(inks->getTagCategory(engine, ink, xTag, &category)) << qeGetErrorMessage(engine);
  EXPECT_EQ(category, QE_TAG_MATH);
  _qeReference* xInk = inks->getTagSegment(engine, ink, xTag);
  ASSERT_NE(xInk, nullptr);
  QeInkInterval interval{};
  ASSERT_TRUE(api<QeZOreIntervalsApi>(QE_ZOreIntervals)->getIntervalAt(engine, xInk, 0, &interval));
  EXPECT_EQ(interval.firstStroke, 0);
  EXPECT_EQ(interval.lastStroke, 0);
  EXPECT_FLOAT_EQ(interval.lastPoint, 9.0f);
  release(xInk);
  QeDomNode* cell = nullptr;
  d->forEachMatch(
      context, object(tree), result,
      [](QeModuleContext*, QeDomNode* e, void* user) -> int32_t {
        *static_cast<QeDomNode**>(user) = e;
        return 0;
      },
      &cell, ".//mathCellNode");
  ASSERT_NE(cell, nullptr);
  void* cellObject = d->nodeObject(context, object(tree), cell);
  _qeReference* cellRef = keep(qeServices(context)->references->newReference(context, cellObject, QE_REFERENCE_ADOPT));
  QeMathCellData data{-7, -7, -7, -7};
  ASSERT_TRUE(api<QeIMathCellNode>(QE_IMathCellNode)->getData(engine, cellRef, &data)) << qeGetErrorMessage(engine);
  EXPECT_EQ(data.rowStart, 0);
  EXPECT_EQ(data.columnStop, 0);

  // Written detached, on a copy of the field that then replaces its content: the same XML but for tag ids.
  auto withoutTags = [&](QeDomNode* e) {
    char* bytes = d->writeXml(context, object(tree), e, nullptr);
    std::string out = bytes ? bytes : "";
    qeServices(context)->memory->freeMemory(context, bytes);
    std::string plain;
    for (size_t i = 0; i < out.size();) {
      if (out.compare(i, 5, "tag=\"") == 0) {
        plain += "tag=\"#";
        for (i += 5; i < out.size() && out[i] != '"'; ++i) {
        }
      } else {
        plain += out[i++];
      }
    }
    return plain;
  };
  const std::string inPlace = withoutTags(d->firstChildElement(context, fieldNode, "mathResult"));
  ASSERT_EQ(writers()->writeDetached(context, &target, nullptr, &span, nullptr, object(root)), 1)
      << qeGetErrorMessage(engine);
  EXPECT_EQ(withoutTags(d->firstChildElement(context, fieldNode, "mathResult")), inPlace);
  EXPECT_NE(d->firstChildElement(context, fieldNode, "input"), nullptr);
  // A field without "mathResult", and a state without a tree: nothing is written.
  QeDomNode* bare = d->createElement(context, object(tree), "mathField");
  ASSERT_TRUE(d->appendChild(context, d->parent(context, fieldNode), bare));
  void* bareObject = d->nodeObject(context, object(tree), bare);
  keep(qeServices(context)->references->newReference(context, bareObject, QE_REFERENCE_ADOPT));
  const QeMathFieldResultParameters bareTarget{object(tree), object(ink), bareObject};
  EXPECT_EQ(writers()->writeDetached(context, &bareTarget, nullptr, &span, nullptr, nullptr), 1);
  EXPECT_EQ(d->firstChild(context, bare), nullptr);

  // A range naming a component the span lacks fails the write, which leaves the field as it was.
  const QeMathInkComponentSpan shortSpan{components.data(), 4};
  EXPECT_EQ(writers()->writeInPlace(context, &target, nullptr, &shortSpan, nullptr, object(root)), 0);
  EXPECT_NE(qeGetError(engine), 0);
  qeSetError(engine, 0);
  EXPECT_EQ(d->countChildElements(context, d->firstChildElement(context, fieldNode, "mathResult"), nullptr), 2);
  // The field's ink as scratch: the transforms the page ink holds over it (none: it moves ink by rewriting
  // strokes) go into "transforms", and the state's range records become them, the old ones freed.
  const auto* ops = static_cast<const QeInkIntervalsOperations*>(
      qeServices(context)->types->getFunctionTable(context, QE_InkIntervals));
  const InkSegment strokes = {{QE_INK_START_INCLUSIVE, 0, 0, 0}, {QE_INK_END_INCLUSIVE, 0, 9, 4}};
  const QeInkSegmentParameters block = {object(ink), &strokes, 1, 0};
  void* fieldInk = qeServices(context)->holds->holdNewObject(
      context, qeServices(context)->types->createObjectWithParams(context, QE_InkSegment, &block, sizeof block));
  void* state = qeServices(context)->holds->holdNewObject(context,
                                                          qeServices(context)->types->createObject(context, QE_MathFieldState));
  ASSERT_TRUE(fieldInk && state && ops);
  // An object that is no ink fails the write, which leaves the field as it was.
  EXPECT_EQ(writers()->writeInPlace(context, &target, state, &span, nullptr, object(root)), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT);
  qeSetError(engine, 0);
  EXPECT_EQ(d->firstChildElement(context, d->firstChildElement(context, fieldNode, "mathResult"), "transforms"),
            nullptr);
  auto* s = static_cast<QeMathFieldState*>(state);
  s->ranges = qeServices(context)->memory->reallocateArray(context, nullptr, sizeof(QeTypesetTransformRecord), 1);
  ASSERT_NE(s->ranges, nullptr);
  auto* stale = static_cast<QeTypesetTransformRecord*>(s->ranges);
  *stale = {};
  ops->initIntervalArray(&stale->ranges);
  ASSERT_TRUE(ops->appendIntervals(context, &stale->ranges, &strokes, 1));
  s->rangeCount = s->rangeCapacity = 1;
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(writers()->writeInPlace(context, &target, fieldInk, &span, state, object(root)), 1)
        << qeGetErrorMessage(engine);
    QeDomNode* result = d->firstChildElement(context, fieldNode, "mathResult");
    EXPECT_EQ(d->countChildElements(context, result, "transforms"), 1);
    EXPECT_EQ(d->countChildElements(context, d->firstChildElement(context, result, "transforms"), nullptr), 0);
    EXPECT_EQ(d->countChildElements(context, result, "symbolSegmentList"), 1);
    EXPECT_EQ(s->rangeCount, 0u);
  }
  ASSERT_EQ(writers()->writeDetached(context, &target, fieldInk, &span, state, object(root)), 1)
      << qeGetErrorMessage(engine);
  EXPECT_EQ(d->countChildElements(context, d->firstChildElement(context, fieldNode, "mathResult"), "transforms"), 1);
  qeServices(context)->holds->releaseObject(context, state);
  qeServices(context)->holds->releaseObject(context, fieldInk);
  // Without a tree the field gets an empty "mathResult" at most.
  EXPECT_EQ(writers()->writeInPlace(context, &target, nullptr, &span, nullptr, nullptr), 1);
}

class SelectedOnlyWriterTest : public MathFieldWriterTest {
 protected:
  bool ownBuilder() const override { return true; }
};

// A builder that asks for the selected candidates only: one candidate per terminal, "selected" 0.
TEST_F(SelectedOnlyWriterTest, OneCandidatePerTerminal) {
  Written w;
  ASSERT_NO_FATAL_FAILURE(writeTree(w));
  void* field = w.target.field;
  const QeDomServices* d = qeServices(context)->dom;
  QeDomNode* fieldNode = static_cast<QeDomNode*>(static_cast<QeMathDomNodeObject*>(field)->node);
  QeDomNode* result = d->firstChildElement(context, fieldNode, "mathResult");
  int candidates = 0;
  d->forEachMatch(
      context, object(tree), result, [](QeModuleContext*, QeDomNode*, void* user) -> int32_t {
        ++*static_cast<int*>(user);
        return 1;
      },
      &candidates, ".//symbolCandidate");
  EXPECT_EQ(candidates, 5);
}

// Every allocation of a hooks build, getParseTree and a write in place failed once: a run fails and the field
// keeps its old result, or (where the refused allocation was one the ink does without: a shrinking array, a
// change record of an ink without history) the whole result is written; nothing leaks.
TEST_F(MathFieldWriterTest, EveryFailedAllocationFailsTheWrite) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  makePage();
  void* field = object(fieldRef);
  const QeMathFieldResultParameters target{object(tree), object(ink), field};
  const QeMathInkComponentSpan span{components.data(), static_cast<uint32_t>(components.size())};
  QeDomNode* fieldNode = static_cast<QeDomNode*>(static_cast<QeMathDomNodeObject*>(field)->node);
  const QeDomServices* d = qeServices(context)->dom;
  _qeReference* document = nullptr;
  _qeReference* root = nullptr;
  uint64_t failed = 0;
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] {
        document = qeCreateObject(engine, QE_MathDocument);
        for (int s = 0; s < 5; ++s) addStroke(document, 10);
      },
      [&] {
        root = buildTree(document);
        return root && writers()->writeInPlace(context, &target, nullptr, &span, nullptr, object(root)) == 1;
      },
      [&](bool ok, uint64_t failAt) {
        qeAllocSeamDisarm();
        if (failAt == 0) {
          EXPECT_TRUE(ok) << qeGetErrorMessage(engine);
        }
        if (!ok) ++failed;
        qeSetError(engine, 0);
        if (ok) {  // the whole result; then back to the old one for the next run
          QeDomNode* result = d->firstChildElement(context, fieldNode, "mathResult");
          int terminals = 0;
          d->forEachMatch(
              context, object(tree), result,
              [](QeModuleContext* c, QeDomNode* e, void* user) -> int32_t {
                if (qeServices(c)->dom->getInt64Attribute(c, e, "tag", -1) >= 0) ++*static_cast<int*>(user);
                return 1;
              },
              &terminals, ".//mathTerminalNode");
          EXPECT_EQ(terminals, 5) << failAt;
          while (QeDomNode* child = d->firstChild(context, result)) d->freeNode(context, child);
          const _qeString oldName = text("OLD");
          oldTag = inks->addTag(engine, ink, nullptr, &oldName, nullptr, nullptr);
          QeDomNode* old = d->createElement(context, object(tree), "mathTerminalNode");
          d->setInt64Attribute(context, old, "tag", oldTag);
          d->appendChild(context, result, old);
        } else {
          QeDomNode* result = d->firstChildElement(context, fieldNode, "mathResult");
          EXPECT_EQ(d->countChildElements(context, result, nullptr), 1) << failAt;
        }
        release(root);
        root = nullptr;
        qeReleaseObject(engine, document);
      });
  EXPECT_GT(walk.allocations, 0u);
  EXPECT_GT(failed, walk.allocations / 2) << walk.allocations;
}

}  // namespace
}  // namespace mathtest
