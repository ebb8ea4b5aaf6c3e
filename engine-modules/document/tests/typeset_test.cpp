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

}  // namespace
}  // namespace doctest
