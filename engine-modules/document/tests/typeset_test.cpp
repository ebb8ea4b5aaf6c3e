// The typeset builder over a real page: provisional ids in a result tree's "tag" attributes become ink
// tags of the page ink when the tree is finished, and tags the new tree no longer names leave the ink.
#include <string>
#include <vector>

#include "doc_engine.h"
#include "page/page.h"
#include "qe/alloc_walk.h"
#include "qe/dom.h"
#include "qe/ink.h"

namespace doctest {
namespace {

struct BuilderMethods {
  QeMethodTableHeader header;
  QeDomNode* (*exportTo)(QeModuleContext*, void*, void*, QeDomNode*, int32_t);
  const void* intervalsFromPositions;
  int64_t (*newTagForObject)(QeModuleContext*, void*, const char*, void*);
  int64_t (*newTagForRange)(QeModuleContext*, void*, const char*, const InkSegment*);
  void* (*findEntry)(QeModuleContext*, void*, int64_t);
  int32_t (*commitTags)(QeModuleContext*, void*, QeDomNode*);
  int32_t (*collectTags)(QeModuleContext*, void*, QeDomNode*, int32_t);
  int32_t (*deleteUnusedTags)(QeModuleContext*, void*);
};

class TypesetBuilderTest : public DocEngineTest {
 protected:
  void SetUp() override {
    DocEngineTest::SetUp();
    const auto* docs = static_cast<const QeIDocumentPriv*>(qeGetInterface(engine, QE_IDocumentPriv));
    inks = static_cast<const QeZOrePrivApi*>(qeGetInterface(engine, QE_ZOrePriv));
    const std::string path = (root / "b.mirra").string(), temporary = (root / "t").string();
    const QeDocumentParameters parameters{0, path.c_str(), static_cast<int32_t>(path.size()), temporary.c_str(),
                                          static_cast<int32_t>(temporary.size()), 1, 0};
    _qeReference* d = keep(qeCreateObjectEx(engine, QE_Document, &parameters, sizeof parameters));
    ASSERT_NE(d, nullptr);
    _qeReference* pageRef = keep(docs->addPage(engine, d));
    void* page = qeServices(context)->references->resolveReference(context, pageRef);
    ASSERT_TRUE(doc::page::methodsOf(page)->ensureLoaded(context, page, &ink, &tree));
    inkRef = keep(qeServices(context)->references->newReference(context, ink, 0));
    for (int s = 0; s < 3; ++s) stroke(10.0f * s);
    functions = static_cast<const QeTypesetBuilderFunctions*>(
        qeServices(context)->types->getFunctionTable(context, QE_TypesetBuilder));
    ASSERT_NE(functions, nullptr);
    // The result element sits in the page tree, as a math field's "mathResult" does.
    result = dom()->createElement(context, tree, "mathResult");
    ASSERT_TRUE(dom()->appendChild(context, dom()->firstChildElement(context, dom()->documentNode(context, tree), "page"),
                                   result));
  }
  void TearDown() override {
    for (void* o : held) qeServices(context)->holds->releaseObject(context, o);
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) qeReleaseObject(engine, *it);
    DocEngineTest::TearDown();
  }
  _qeReference* keep(_qeReference* r) {
    if (r) owned.push_back(r);
    return r;
  }
  const QeDomServices* dom() const { return qeServices(context)->dom; }
  void stroke(float x) {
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
    for (int k = 0; k < 10; ++k) builders->addSampleXY(engine, builder, x + k, 5.0f);
    _qeReference* made = keep(builders->createStroke(engine, builder));
    ASSERT_TRUE(inks->addStroke(engine, inkRef, made));
  }
  // Stroke s whole, as a held ink segment.
  void* segment(uint32_t s) {
    const InkSegment whole = {{QE_INK_START_INCLUSIVE, 0, 0, s}, {QE_INK_END_INCLUSIVE, 0, 9, s}};
    const QeInkSegmentParameters block = {ink, &whole, 1, 0};
    void* made = qeServices(context)->types->createObjectWithParams(context, QE_InkSegment, &block, sizeof block);
    if (made) held.push_back(qeServices(context)->holds->holdNewObject(context, made));
    return made;
  }
  void* builder(const char* rootName = "mathResult") {
    const QeTypesetBuilderParameters block = {tree, ink, rootName, QE_TAG_MATH};
    void* made = qeServices(context)->types->createObjectWithParams(context, QE_TypesetBuilder, &block, sizeof block);
    if (made) held.push_back(qeServices(context)->holds->holdNewObject(context, made));
    return made;
  }
  QeDomNode* child(int64_t tag) {
    QeDomNode* node = dom()->createElement(context, tree, "node");
    dom()->setInt64Attribute(context, node, "tag", tag);
    dom()->appendChild(context, result, node);
    return node;
  }
  bool tagExists(int64_t tag) {
    const auto get = reinterpret_cast<QeInkGetTagSegmentFn>(const_cast<void*>(
        static_cast<const void* const*>(static_cast<QeObjectHeader*>(ink)->methods)[QE_INK_WORD_GET_TAG_SEGMENT]));
    const bool found = get(context, ink, tag) != nullptr;
    clearError();
    return found;
  }
  int64_t tagOf(QeDomNode* node) { return dom()->getInt64Attribute(context, node, "tag", -9); }

  const QeZOrePrivApi* inks = nullptr;
  const QeTypesetBuilderFunctions* functions = nullptr;
  void* ink = nullptr;
  void* tree = nullptr;
  _qeReference* inkRef = nullptr;
  QeDomNode* result = nullptr;
  std::vector<_qeReference*> owned;
  std::vector<void*> held;
};

TEST_F(TypesetBuilderTest, Construction) {
  const QeTypesetBuilderParameters block = {tree, ink, "mathResult", QE_TAG_MATH};
  EXPECT_EQ(qeServices(context)->types->createObjectWithParams(context, QE_TypesetBuilder, &block, 12), nullptr);
  EXPECT_EQ(error(), QE_NO_SUCH_CONSTRUCTOR);
  const QeTypesetBuilderParameters noInk = {tree, nullptr, "mathResult", 0};
  EXPECT_EQ(qeServices(context)->types->createObjectWithParams(context, QE_TypesetBuilder, &noInk, sizeof noInk), nullptr);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  // The builder's own tree holds one root of the given name, which it copies out on request.
  void* b = builder();
  ASSERT_NE(b, nullptr);
  const auto* m = static_cast<const BuilderMethods*>(static_cast<QeObjectHeader*>(b)->methods);
  QeDomNode* copy = m->exportTo(context, b, tree, result, 0);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(dom()->nodeName(context, copy), "mathResult");
  void* unnamed = builder(nullptr);
  ASSERT_NE(unnamed, nullptr);
  EXPECT_EQ(static_cast<const BuilderMethods*>(static_cast<QeObjectHeader*>(unnamed)->methods)
                ->exportTo(context, unnamed, tree, result, 0),
            nullptr);
  // Finishing what was never opened is refused.
  EXPECT_EQ(functions->finish(context, b), 0);
  EXPECT_EQ(error(), QE_INVALID_STATE);
}

TEST_F(TypesetBuilderTest, ProvisionalIdsBecomeTagsAndDroppedTagsLeave) {
  const _qeString name{"OLD", 3};
  _qeReference* oldSegment = keep(qeServices(context)->references->newReference(context, segment(0), 0));
  const int64_t old = inks->addTag(engine, inkRef, nullptr, &name, oldSegment, nullptr);
  ASSERT_GE(old, 0);
  QeDomNode* previous = child(old);

  void* b = builder();
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(functions->open(context, b, result), 1);
  EXPECT_EQ(functions->selectedOnly(context, b), 0);
  dom()->detach(context, previous);
  dom()->freeNode(context, previous);
  const int64_t first = functions->tagSegment(context, b, "CHAR", segment(1));
  const int64_t second = functions->tagSegment(context, b, "CHAR", segment(2));
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 3);
  QeDomNode* a = child(-first);
  QeDomNode* bNode = child(-second);
  QeDomNode* again = child(-first);
  ASSERT_EQ(functions->finish(context, b), 1) << qeGetErrorMessage(engine);
  EXPECT_GE(tagOf(a), 0);
  EXPECT_GE(tagOf(bNode), 0);
  EXPECT_NE(tagOf(a), tagOf(bNode));
  EXPECT_EQ(tagOf(again), tagOf(a));  // one ink tag per provisional id
  EXPECT_TRUE(tagExists(tagOf(a)));
  EXPECT_FALSE(tagExists(old));

  // Committing again makes nothing new; a result that keeps its tags deletes none.
  const int64_t madeA = tagOf(a);
  ASSERT_EQ(functions->open(context, b, result), 1);
  ASSERT_EQ(functions->finish(context, b), 1);
  EXPECT_EQ(tagOf(a), madeA);
  EXPECT_TRUE(tagExists(madeA));
}

TEST_F(TypesetBuilderTest, UnreadableOrUnknownTagsStopTheWork) {
  void* b = builder();
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(functions->open(context, b, result), 1);
  child(-7);  // no such provisional id
  EXPECT_EQ(functions->finish(context, b), 0);
  dom()->removeAttribute(context, dom()->firstChildElement(context, result, "node"), "tag");
  dom()->setTextAttribute(context, dom()->firstChildElement(context, result, "node"), "tag", "12x");
  EXPECT_EQ(functions->open(context, b, result), 0);
  dom()->setTextAttribute(context, dom()->firstChildElement(context, result, "node"), "tag", "12");
  EXPECT_EQ(functions->open(context, b, result), 1);
  EXPECT_EQ(functions->tagSegment(context, b, nullptr, nullptr), -1);
  EXPECT_EQ(error(), QE_INVALID_USER_BUFFER);
}

// Every allocation of a finish failed once: the run reports, nothing leaks, and a later finish of the same
// tree still gives every node a real tag.
TEST_F(TypesetBuilderTest, EveryFailedAllocationOfAFinishIsSurvived) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  void* b = nullptr;
  std::vector<QeDomNode*> nodes;
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] {
        // Each run starts from the same ink: the tags an earlier run made go first.
        const auto deleteTag = reinterpret_cast<QeInkDeleteTagFn>(const_cast<void*>(
            static_cast<const void* const*>(static_cast<QeObjectHeader*>(ink)->methods)[QE_INK_WORD_DELETE_TAG]));
        for (QeDomNode* n : nodes) {
          if (tagOf(n) >= 0) deleteTag(context, ink, tagOf(n));
          dom()->detach(context, n);
          dom()->freeNode(context, n);
        }
        nodes.clear();
        b = builder();
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(functions->open(context, b, result), 1);
        nodes.push_back(child(-functions->tagSegment(context, b, "CHAR", segment(1))));
        nodes.push_back(child(-functions->tagSegment(context, b, "CHAR", segment(2))));
      },
      [&] { return functions->finish(context, b) == 1; },
      [&](bool ok, uint64_t failAt) {
        qeAllocSeamDisarm();
        if (!ok) {
          EXPECT_NE(error(), 0) << failAt;
          clearError();
          EXPECT_EQ(functions->finish(context, b), 1) << failAt;
        }
        for (QeDomNode* n : nodes) EXPECT_GE(tagOf(n), 0) << failAt;
      });
  EXPECT_EQ(walk.allocations, walk.failedRuns);
}

// Transform records read from and written to "transform" elements (the typeset transforms' table).
class TypesetTransformTest : public TypesetBuilderTest {
 protected:
  void SetUp() override {
    TypesetBuilderTest::SetUp();
    const QeTypeDescriptor* d = qeServices(context)->types->lookupType(context, QE_ITypesetTransform);
    ASSERT_NE(d, nullptr);
    t = static_cast<const QeTypesetTransformFunctions*>(d->apiTable);
    ops = static_cast<const QeInkIntervalsOperations*>(qeServices(context)->types->getFunctionTable(context, QE_InkIntervals));
    ASSERT_TRUE(t && ops);
    const InkSegment whole = {{QE_INK_START_INCLUSIVE, 0, 0, 1}, {QE_INK_END_INCLUSIVE, 0, 9, 1}};
    char* text = ops->formatIntervals(context, &whole, 1);
    ASSERT_NE(text, nullptr);
    range = text;
    qeServices(context)->memory->freeMemory(context, text);
    transforms = dom()->createElement(context, tree, "transforms");
    dom()->appendChild(context, result, transforms);
  }
  void TearDown() override {
    for (uint32_t k = 0; k < records.count; ++k) ops->freeIntervalArray(context, &records.records[k].ranges);
    qeServices(context)->memory->freeMemory(context, records.records);
    TypesetBuilderTest::TearDown();
  }
  QeDomNode* transform(std::initializer_list<std::pair<const char*, const char*>> texts) {
    QeDomNode* node = dom()->createElement(context, tree, "transform");
    for (const auto& [key, value] : texts) dom()->setTextAttribute(context, node, key, value);
    dom()->appendChild(context, transforms, node);
    return node;
  }
  // The attributes of the element written back from the one record read, in order.
  std::string roundTrip() {
    char* buffer = nullptr;
    QeDomNode* e = t->makeTransformElement(context, tree, &records.records[0], &buffer);
    qeServices(context)->memory->freeMemory(context, buffer);
    if (!e) return "null";
    std::string names;
    for (int32_t k = 0; k < dom()->attributeCount(context, e); ++k)
      names += std::string(k ? " " : "") + dom()->nodeName(context, dom()->attributeAt(context, e, k));
    dom()->freeNode(context, e);
    return names;
  }

  const QeTypesetTransformFunctions* t = nullptr;
  const QeInkIntervalsOperations* ops = nullptr;
  std::string range;
  QeDomNode* transforms = nullptr;
  QeTypesetTransformRecords records{};
};

TEST_F(TypesetTransformTest, ComponentsFlagsAndWhatIsWrittenBack) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> attributes;
    uint8_t flags;
    double sx, sy;
    const char* written;
  };
  const Case cases[] = {
      {{}, 0, 1.0, 1.0, "range"},
      {{{"s", "1.0000001"}}, 0, 1.0000001, 1.0000001, "range"},
      {{{"s", "1.001"}}, QE_TYPESET_TRANSFORM_SCALE, 1.001, 1.001, "range s"},
      {{{"sx", "2"}, {"sy", "3"}}, QE_TYPESET_TRANSFORM_SCALE | QE_TYPESET_TRANSFORM_NON_UNIFORM, 2, 3, "range sx sy"},
      {{{"sx", "2"}, {"sy", "2"}}, QE_TYPESET_TRANSFORM_SCALE, 2, 2, "range s"},
      {{{"tx", "1e-8"}}, 0, 1, 1, "range"},
      {{{"tx", "3"}, {"a", "0.5"}, {"skewY", "0.25"}},
       QE_TYPESET_TRANSFORM_TRANSLATION | QE_TYPESET_TRANSFORM_ROTATION | QE_TYPESET_TRANSFORM_SKEW_Y, 1, 1,
       "range tx ty a skewY"},
      // Text that is not wholly a number reads as the fallback: 0, or 1 for a scale.
      {{{"tx", "2x"}, {"sx", "3,5"}}, 0, 1, 1, "range"},
  };
  for (const Case& c : cases) {
    while (QeDomNode* old = dom()->firstChildElement(context, transforms, "transform")) {
      dom()->detach(context, old);
      dom()->freeNode(context, old);
    }
    QeDomNode* e = transform({{"range", range.c_str()}});
    for (const auto& [key, value] : c.attributes) dom()->setTextAttribute(context, e, key, value);
    ASSERT_EQ(t->readTransformElements(context, nullptr, transforms, &records), 1) << c.written;
    ASSERT_EQ(records.count, 1u);
    EXPECT_EQ(records.records[0].flags, c.flags) << c.written;
    EXPECT_DOUBLE_EQ(records.records[0].sx, c.sx) << c.written;
    EXPECT_DOUBLE_EQ(records.records[0].sy, c.sy) << c.written;
    EXPECT_EQ(records.records[0].ranges.count, 1u);
    EXPECT_EQ(roundTrip(), c.written);
  }
}

TEST_F(TypesetTransformTest, WritingAndReadingBackAndFailures) {
  transform({{"range", range.c_str()}, {"tx", "1.5"}, {"ty", "-2"}});
  transform({{"range", range.c_str()}, {"sx", "2"}, {"sy", "0.5"}});
  ASSERT_EQ(t->readTransformElements(context, nullptr, transforms, &records), 1);
  ASSERT_EQ(records.count, 2u);
  QeDomNode* copy = dom()->createElement(context, tree, "transforms");
  dom()->appendChild(context, result, copy);
  ASSERT_EQ(t->writeTransformElements(context, tree, copy, &records), 1);
  QeTypesetTransformRecords again{};
  ASSERT_EQ(t->readTransformElements(context, nullptr, copy, &again), 1);
  ASSERT_EQ(again.count, 2u);
  EXPECT_DOUBLE_EQ(again.records[0].tx, 1.5);
  EXPECT_DOUBLE_EQ(again.records[0].ty, -2.0);
  EXPECT_DOUBLE_EQ(again.records[1].sy, 0.5);
  EXPECT_EQ(again.records[1].flags, QE_TYPESET_TRANSFORM_SCALE | QE_TYPESET_TRANSFORM_NON_UNIFORM);
  // A later element without a range ends the reading; what was read stays.
  transform({{"tx", "1"}});
  EXPECT_EQ(t->readTransformElements(context, nullptr, transforms, &again), 0);
  EXPECT_EQ(again.count, 2u);
  for (uint32_t k = 0; k < again.count; ++k) ops->freeIntervalArray(context, &again.records[k].ranges);
  qeServices(context)->memory->freeMemory(context, again.records);
  // No records: nothing to write; a node that is no element: nothing read.
  const QeTypesetTransformRecords none{};
  EXPECT_EQ(t->writeTransformElements(context, tree, copy, &none), 1);
  EXPECT_EQ(t->readTransformElements(context, nullptr, nullptr, &records), 1);
  EXPECT_EQ(records.count, 0u);
}

TEST_F(TypesetTransformTest, InputTagOfAField) {
  QeDomNode* field = dom()->createElement(context, tree, "mathField");
  dom()->appendChild(context, result, field);
  EXPECT_EQ(t->inputTagRecord(context, tree, field, ink), nullptr);
  const _qeString name{"INPUT", 5};
  _qeReference* seg = keep(qeServices(context)->references->newReference(context, segment(2), 0));
  const int64_t tag = inks->addTag(engine, inkRef, nullptr, &name, seg, nullptr);
  ASSERT_GE(tag, 0);
  QeDomNode* input = dom()->createElement(context, tree, "input");
  dom()->setInt64Attribute(context, input, "tag", tag);
  dom()->appendChild(context, field, input);
  void* found = t->inputTagRecord(context, tree, field, ink);
  ASSERT_NE(found, nullptr);
  EXPECT_TRUE(qeServices(context)->objects->isInstanceOf(context, found, QE_InkSegment));
}

}  // namespace
}  // namespace doctest
