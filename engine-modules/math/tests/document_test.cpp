// The math document through its C entries: argument checks in order, components, parse trees.
#include <vector>

#include "context.h"
#include "math_engine.h"

namespace mathtest {
namespace {

class MathDocumentTest : public MathEngineTest {
 protected:
  void SetUp() override {
    MathEngineTest::SetUp();
    document = newDocument();
    ASSERT_NE(document, nullptr);
  }
  const Qe2DDocument& base() { return object<QeMathDocument>(document)->base; }
  _qeReference* document = nullptr;
};

TEST_F(MathDocumentTest, AddStrokeChecksInOrder) {
  std::vector<float> points(32768, 1.0f);
  EXPECT_TRUE(documents->addStroke(engine, document, points.data(), 4, points.data(), 4, 32767));
  EXPECT_EQ(base().componentCount, 1u);
  EXPECT_EQ(base().strokes.strokeEnds[0], 32767);

  struct Case {
    const float* x;
    int32_t xStride;
    const float* y;
    int32_t yStride;
    int32_t count;
    int32_t error;
  } cases[] = {
      {points.data(), 4, points.data(), 4, 32768, QE_LIMIT_EXCEEDED},
      {nullptr, 4, nullptr, 4, 32768, QE_LIMIT_EXCEEDED},  // before any buffer is looked at
      {points.data(), 0, points.data(), 4, 3, QE_INVALID_ARGUMENT},
      {points.data(), 4, points.data(), 0, 3, QE_INVALID_ARGUMENT},
      {points.data(), -4, points.data(), 4, 3, QE_INVALID_ARGUMENT},
      {points.data(), 4, points.data(), 4, 0, QE_INVALID_ARGUMENT},
      {nullptr, 4, points.data(), 4, 3, QE_INVALID_USER_BUFFER},
      {points.data(), 4, nullptr, 4, 3, QE_INVALID_USER_BUFFER},
      // the readable size overflows 32 bits
      {points.data(), 0x7FFFFFFF, points.data(), 4, 3, QE_INVALID_USER_BUFFER},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(documents->addStroke(engine, document, c.x, c.xStride, c.y, c.yStride, c.count)) << c.count;
    EXPECT_EQ(error(), c.error) << c.xStride << " " << c.count;
  }
  EXPECT_EQ(base().componentCount, 1u);

  // Interleaved points: x and y with a stride of two floats.
  const float xy[] = {1, 10, 2, 20, 3, 30};
  ASSERT_TRUE(documents->addStroke(engine, document, xy, 8, xy + 1, 8, 3));
  EXPECT_EQ(base().strokes.strokeEnds[1], 32770);
  EXPECT_EQ(base().strokes.points[32769].x, 3.0f);
  EXPECT_EQ(base().strokes.points[32769].y, 30.0f);
}

TEST_F(MathDocumentTest, AddCharacterTakesAnInputCharacter) {
  _qeReference* x = inputCharacter("x");
  EXPECT_TRUE(documents->addCharacter(engine, document, x, 1, 2, 3, 4));
  ASSERT_EQ(base().componentCount, 1u);
  EXPECT_EQ(base().components[0].strokeIndex, -1);
  EXPECT_STREQ(base().characters[0].label.data, "x");
  EXPECT_EQ(base().characters[0].height, 4.0f);

  _qeReference* ink = qeCreateObject(engine, QE_Ink);
  ASSERT_NE(ink, nullptr) << qeGetErrorMessage(engine);
  owned.push_back(ink);
  struct Case {
    _qeReference* character;
    float width, height;
    int32_t error;
  } cases[] = {
      {ink, 1, 1, QE_INVALID_OBJECT},
      {nullptr, 1, 1, QE_INVALID_OBJECT},
      {inputCharacter(""), 1, 1, QE_INVALID_ARGUMENT},
      {x, 0, 1, QE_INVALID_ARGUMENT},
      {x, 1, -1, QE_INVALID_ARGUMENT},
      {x, 1, std::nanf(""), QE_INVALID_ARGUMENT},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(documents->addCharacter(engine, document, c.character, 0, 0, c.width, c.height));
    EXPECT_EQ(error(), c.error);
  }
  EXPECT_EQ(base().componentCount, 1u);
}

TEST_F(MathDocumentTest, ComponentsKeepTheirIndexWhenDeleted) {
  ASSERT_TRUE(addStroke(document, 3));
  ASSERT_TRUE(documents->addCharacter(engine, document, inputCharacter("y"), 0, 0, 1, 1));
  EXPECT_TRUE(documents->deleteComponentAt(engine, document, 0));
  EXPECT_EQ(base().live.items[0], 2u);
  EXPECT_TRUE(documents->undeleteComponentAt(engine, document, 0));
  EXPECT_EQ(base().live.items[0], 3u);
  EXPECT_FALSE(documents->deleteComponentAt(engine, document, -1));
  EXPECT_EQ(error(), QE_INDEX_OUT_OF_BOUNDS);
  EXPECT_FALSE(documents->undeleteComponentAt(engine, document, 2));
  EXPECT_EQ(error(), QE_INDEX_OUT_OF_BOUNDS);
}

TEST_F(MathDocumentTest, NoTreeIsInvalidState) {
  EXPECT_FALSE(documents->hasParseTree(engine, document));
  EXPECT_EQ(documents->getParseTree(engine, document), nullptr);
  EXPECT_EQ(error(), QE_INVALID_STATE);
  EXPECT_EQ(documents->getScratchOutCount(engine, document), 0);
  EXPECT_EQ(documents->getScratchOutAt(engine, document, 0), nullptr);
  EXPECT_EQ(error(), QE_INDEX_OUT_OF_BOUNDS);
}

TEST_F(MathDocumentTest, EntriesOnAnObjectWithoutTheInterfaceFail) {
  _qeReference* character = inputCharacter("x");
  EXPECT_FALSE(documents->clear(engine, character));
  EXPECT_EQ(error(), QE_INVALID_OPERATION);
  EXPECT_EQ(documents->getScratchOutCount(engine, character), -1);
  EXPECT_EQ(error(), QE_INVALID_OPERATION);
  EXPECT_EQ(terminals->getCandidateCount(engine, document), -1);
  EXPECT_EQ(terminals->getCandidateNormalizedRecognitionScoreAt(engine, document, 0), -1.0f);
  EXPECT_EQ(error(), QE_INVALID_OPERATION);
  EXPECT_EQ(terminals->getCandidateCharacterAt(engine, document, 0, 0), nullptr);
  EXPECT_EQ(rules->getChildAt(engine, document, 0), nullptr);
  EXPECT_EQ(error(), QE_INVALID_OPERATION);
  char buffer[4];
  _qeString out{buffer, sizeof buffer};
  EXPECT_EQ(nonTerminals->getName(engine, document, nullptr, &out), 0);
  EXPECT_EQ(error(), QE_INVALID_OPERATION);
}

TEST_F(MathDocumentTest, TextAndRangeEntriesNeedTheirOutputRecords) {
  ASSERT_TRUE(addStroke(document, 3));
  HookBuilder b(context, object(document));
  ASSERT_EQ(b.symbol("x", 0), 1);
  _qeReference* x = documents->getParseTree(engine, document);
  ASSERT_NE(x, nullptr);
  owned.push_back(x);
  EXPECT_EQ(terminals->getName(engine, x, nullptr, nullptr), 0);
  EXPECT_EQ(error(), QE_INVALID_USER_BUFFER);
  EXPECT_EQ(terminals->getCandidateLabelAt(engine, x, 0, nullptr, nullptr), 0);
  EXPECT_EQ(error(), QE_INVALID_USER_BUFFER);
  EXPECT_EQ(terminals->getCandidateLabelAt(engine, x, 1, nullptr, nullptr), 0);
  EXPECT_EQ(error(), QE_INDEX_OUT_OF_BOUNDS);  // the index is checked first
  EXPECT_FALSE(terminals->getInputRangeAt(engine, x, 5, nullptr));
  EXPECT_EQ(error(), QE_INVALID_USER_BUFFER);  // the record first
}

// A small tree: expression -> "horizontal pair" (x, absent).
void buildPair(QeModuleContext* context, void* document, bool withSecond) {
  HookBuilder b(context, document);
  ASSERT_EQ(b.nt("expression"), 1);
  ASSERT_EQ(b.rule("horizontal pair"), 1);
  ASSERT_EQ(b.symbol("x", 0), 1);
  if (withSecond) {
    ASSERT_EQ(b.symbol("2", 1), 1);
  }
  ASSERT_EQ(b.endRule(), 1);
  ASSERT_EQ(b.endNt(), 1);
}

TEST_F(MathDocumentTest, TheBuiltTreeIsReadThroughTheEntries) {
  ASSERT_TRUE(addStroke(document, 10));
  ASSERT_TRUE(documents->addCharacter(engine, document, inputCharacter("2"), 0, 0, 1, 1));
  buildPair(context, object(document), true);
  EXPECT_TRUE(documents->hasParseTree(engine, document));
  _qeReference* root = documents->getParseTree(engine, document);
  _qeReference* again = documents->getParseTree(engine, document);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(qeIsSame(engine, root, again), 1);
  release(again);
  owned.push_back(root);

  EXPECT_EQ(name(nonTerminals->getName, root), "expression");
  EXPECT_EQ(nonTerminals->getCandidateCount(engine, root), 1);
  EXPECT_EQ(nonTerminals->getSelectedCandidateIndex(engine, root), 0);
  ASSERT_EQ(nonTerminals->getInputRangeCount(engine, root), 2);
  QeInputRange range{};
  ASSERT_TRUE(nonTerminals->getInputRangeAt(engine, root, 1, &range));
  EXPECT_EQ(range.component, 1);
  EXPECT_EQ(range.last, 3.0f);
  EXPECT_FALSE(nonTerminals->getInputRangeAt(engine, root, 0, nullptr));
  EXPECT_EQ(error(), QE_INVALID_USER_BUFFER);
  EXPECT_FALSE(nonTerminals->getInputRangeAt(engine, root, 2, &range));
  EXPECT_EQ(error(), QE_INDEX_OUT_OF_BOUNDS);

  _qeReference* pair = nonTerminals->getCandidateAt(engine, root, 0);
  ASSERT_NE(pair, nullptr);
  owned.push_back(pair);
  EXPECT_EQ(name(rules->getName, pair), "horizontal pair");
  ASSERT_EQ(rules->getChildCount(engine, pair), 2);
  _qeReference* x = rules->getChildAt(engine, pair, 0);
  ASSERT_NE(x, nullptr);
  owned.push_back(x);
  EXPECT_EQ(name(terminals->getName, x), "symbol");
  char buffer[8] = {};
  _qeString label{buffer, sizeof buffer};
  ASSERT_TRUE(terminals->getCandidateLabelAt(engine, x, 0, nullptr, &label));
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(label.byteCount)), "x");
  EXPECT_EQ(terminals->getCandidateNormalizedRecognitionScoreAt(engine, x, 0), 0.5f);
  EXPECT_EQ(terminals->getCandidateNormalizedRecognitionScoreAt(engine, x, 1), -1.0f);
  EXPECT_EQ(error(), QE_INDEX_OUT_OF_BOUNDS);
  EXPECT_EQ(terminals->getSelectedCandidateIndex(engine, x), 0);
  ASSERT_TRUE(terminals->getInputRangeAt(engine, x, 0, &range));
  EXPECT_EQ(range.last, 9.0f);
  EXPECT_EQ(rules->getChildAt(engine, pair, 2), nullptr);
  EXPECT_EQ(error(), QE_INDEX_OUT_OF_BOUNDS);
  EXPECT_EQ(terminals->getCandidateCharacterAt(engine, x, 0, 1), nullptr);
  EXPECT_EQ(error(), QE_INDEX_OUT_OF_BOUNDS);
}

TEST_F(MathDocumentTest, AbsentPartsAnswerNothingAndLeaveTheErrorAlone) {
  ASSERT_TRUE(addStroke(document, 4));
  HookBuilder b(context, object(document));
  ASSERT_EQ(b.nt("expression"), 1);
  ASSERT_EQ(b.rule("fraction"), 1);
  ASSERT_EQ(b.symbol("-", 0), 1);
  ASSERT_EQ(b.endRule(), 1);
  ASSERT_EQ(b.endNt(), 1);
  _qeReference* root = documents->getParseTree(engine, document);
  ASSERT_NE(root, nullptr);
  owned.push_back(root);
  _qeReference* fraction = nonTerminals->getCandidateAt(engine, root, 0);
  owned.push_back(fraction);
  // An absent child: the rule holds a null entry.
  ASSERT_EQ(math::ruleBase(context)->addChild(context, object(fraction), nullptr), 1);
  qeSetError(engine, QE_IO_FAILURE);
  EXPECT_EQ(rules->getChildAt(engine, fraction, 1), nullptr);
  EXPECT_EQ(error(), QE_IO_FAILURE);
}

TEST_F(MathDocumentTest, ACopyOwnsItsClone) {
  ASSERT_TRUE(addStroke(document, 4));
  ASSERT_TRUE(addStroke(document, 4));
  buildPair(context, object(document), true);
  _qeReference* copy = qeCloneObject(engine, document);
  ASSERT_NE(copy, nullptr) << qeGetErrorMessage(engine);
  owned.push_back(copy);
  void* original = object<QeMathDocument>(document)->parseTree;
  void* cloned = object<QeMathDocument>(copy)->parseTree;
  ASSERT_NE(cloned, nullptr);
  EXPECT_NE(cloned, original);
  EXPECT_EQ(object<QeMathDocument>(copy)->base.componentCount, 2u);
  documents->clear(engine, document);
  EXPECT_FALSE(documents->hasParseTree(engine, document));
  _qeReference* tree = documents->getParseTree(engine, copy);
  ASSERT_NE(tree, nullptr);
  owned.push_back(tree);
  EXPECT_EQ(nonTerminals->getCandidateCount(engine, tree), 1);
}

TEST_F(MathDocumentTest, ClearKeepsACurrentResult) {
  ASSERT_TRUE(addStroke(document, 4));
  buildPair(context, object(document), false);
  object<QeMathDocument>(document)->base.resultCurrent = 1;
  EXPECT_TRUE(documents->clear(engine, document));
  EXPECT_TRUE(documents->hasParseTree(engine, document));
  EXPECT_EQ(base().componentCount, 0u);
  // A reset of the build drops it whatever the flag says.
  const auto* hooks = math::methodsOf<Qe2DDocumentMethods>(object(document));
  object<QeMathDocument>(document)->base.resultCurrent = 1;
  EXPECT_EQ(hooks->resetBuild(context, object(document)), 1);
  EXPECT_FALSE(documents->hasParseTree(engine, document));
}

TEST_F(MathDocumentTest, TheDocumentsOwnTreeIsAnsweredBeforeAnythingIsCached) {
  ASSERT_TRUE(addStroke(document, 4));
  buildPair(context, object(document), false);
  const auto* functions = static_cast<const Qe2DDocumentFunctions*>(
      qeServices(context)->types->getFunctionTable(context, QE_2DDocument));
  ASSERT_EQ(functions->adoptBuiltTree(context, object(document)), 1);
  EXPECT_EQ(object<QeMathDocument>(document)->parseTree, nullptr);
  void* own = base().parseTree;
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(documents->hasParseTree(engine, document));
  EXPECT_EQ(object<QeMathDocument>(document)->parseTree, nullptr);
  _qeReference* tree = documents->getParseTree(engine, document);
  ASSERT_NE(tree, nullptr);
  owned.push_back(tree);
  EXPECT_NE(object(tree), own);  // a clone: the document's own tree is not rewritten
  EXPECT_EQ(base().parseTree, own);
}

}  // namespace
}  // namespace mathtest

namespace mathtest {
namespace {

TEST_F(MathDocumentTest, ScratchOutsAreReadThroughTheirEntries) {
  QeInputRange crossing[] = {{2, 0, 7}};
  QeInputRange erased[] = {{0, 0, 3}, {1, 1, 2}};
  QeInputRangeList crossingList{crossing, 1, 1}, erasedList{erased, 2, 2};
  const void* record[2] = {&crossingList, &erasedList};
  auto* d = object<QeMathDocument>(document);
  void* scratch = math::methodsOf<Qe2DDocumentMethods>(d)->createScratchOut(context, d, record);
  ASSERT_NE(scratch, nullptr);
  EXPECT_TRUE(math::isA(context, scratch, QE_MathScratchOut));
  // The recognition run keeps its scratch-outs in the document.
  d->base.scratchOuts = static_cast<void**>(qeServices(context)->memory->allocateArray(context, sizeof(void*), 1));
  d->base.scratchOuts[0] = qeServices(context)->holds->holdNewObject(context, scratch);
  d->base.scratchOutCount = d->base.scratchOutCapacity = 1;

  EXPECT_EQ(documents->getScratchOutCount(engine, document), 1);
  _qeReference* reference = documents->getScratchOutAt(engine, document, 0);
  ASSERT_NE(reference, nullptr);
  owned.push_back(reference);
  const auto* scratchOuts = api<QeIMathScratchOut>(QE_IMathScratchOut);
  EXPECT_EQ(scratchOuts->getInputRangeCount(engine, reference), 1);
  EXPECT_EQ(scratchOuts->getErasedInputRangeCount(engine, reference), 2);
  QeInputRange range{};
  ASSERT_TRUE(scratchOuts->getErasedInputRangeAt(engine, reference, 1, &range));
  EXPECT_EQ(range.component, 1);
  EXPECT_EQ(range.last, 2.0f);
  EXPECT_FALSE(scratchOuts->getInputRangeAt(engine, reference, 1, &range));
  EXPECT_EQ(error(), QE_INDEX_OUT_OF_BOUNDS);
  EXPECT_EQ(documents->getScratchOutAt(engine, document, 1), nullptr);
  EXPECT_EQ(error(), QE_INDEX_OUT_OF_BOUNDS);
}

}  // namespace
}  // namespace mathtest
