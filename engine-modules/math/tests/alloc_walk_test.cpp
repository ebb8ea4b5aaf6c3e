// Every allocation of the grammar building, a knowledge load and a recognition run failed once: the
// operation fails cleanly and nothing leaks (LeakSanitizer).
#include <string>
#include <vector>

#include "math_engine.h"
#include "qe/alloc_walk.h"

namespace mathtest {
namespace {

class MathAllocWalkTest : public MathEngineTest {
 protected:
  void SetUp() override {
    MathEngineTest::SetUp();
    if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  }
  void TearDown() override {
    qeAllocSeamDisarm();
    MathEngineTest::TearDown();
  }
};

TEST_F(MathAllocWalkTest, BuildingAGrammar) {
  const auto* g = api<QeIMathGrammar>(QE_IMathGrammar);
  _qeReference* grammar = nullptr;
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] { grammar = qeCreateObject(engine, QE_MathGrammar); },
      [&] {
        const _qeString digits = text("digit"), labels = text("1 2 sin sinh"), e = text("expression");
        const int32_t d = g->createTerminalSymbol(engine, grammar, nullptr, &digits, &labels);
        const int32_t x = g->createNonTerminalSymbol(engine, grammar, nullptr, &e);
        return d >= 0 && x >= 0 && g->addFractionRule(engine, grammar, x, x, d) && g->addTableRule(engine, grammar, x, d) &&
               g->addColumnarOperationRule(engine, grammar, x, d, -1, 1, 1, 1);
      },
      [&](bool ok, uint64_t failAt) {
        if (failAt == 0) EXPECT_TRUE(ok);
        else EXPECT_FALSE(ok) << failAt;
        qeReleaseObject(engine, grammar);
      });
  EXPECT_GT(walk.allocations, 0u);
  EXPECT_EQ(walk.failedRuns, walk.allocations);
}

TEST_F(MathAllocWalkTest, LoadingAKnowledgeAndRunningARecognition) {
  const QeTextBuffer labels[] = {{const_cast<char*>("1"), 1, 1}, {const_cast<char*>("2"), 1, 1}};
  QeMathKnowledgeBlock block{};
  block.base.labels = labels;
  block.base.labelCount = 2;
  block.base.specialLabel = -1;
  _qeReference* made = qeCreateObjectEx(engine, QE_MathAlphabetKnowledge, &block, sizeof block);
  ASSERT_NE(made, nullptr);
  owned.push_back(made);
  uint32_t size = 0;
  unsigned char* stored = qeServices(context)->stored->storeToMemory(context, object(made), &size);
  ASSERT_NE(stored, nullptr);
  std::vector<unsigned char> bytes(stored, stored + size);
  qeServices(context)->memory->freeMemory(context, stored);

  void* loaded = nullptr;
  qe::AllocWalk walk = qe::walkAllocations(
      [&] { loaded = nullptr; },
      [&] {
        loaded = qeServices(context)->stored->loadFromMemory(context, bytes.data(), static_cast<uint32_t>(bytes.size()));
        return loaded != nullptr;
      },
      [&](bool ok, uint64_t failAt) {
        if (failAt == 0) EXPECT_TRUE(ok);
        else EXPECT_FALSE(ok) << failAt;
        if (loaded) qeServices(context)->holds->releaseObject(context, loaded);
      });
  EXPECT_GT(walk.allocations, 0u);
  EXPECT_EQ(walk.failedRuns, walk.allocations);

  const auto* attach = static_cast<const QeIAttachTarget*>(qeGetInterface(engine, QE_IAttachTarget));
  const auto* recognizers = api<QeIMathRecognizer>(QE_IMathRecognizer);
  _qeReference* grammar = qeCreateObject(engine, QE_MathGrammar);
  owned.push_back(grammar);
  const auto* grammars = api<QeIMathGrammar>(QE_IMathGrammar);
  const _qeString digitName = text("digit"), digitLabels = text("1 2"), exprName = text("expression");
  const int32_t digit = grammars->createTerminalSymbol(engine, grammar, nullptr, &digitName, &digitLabels);
  const int32_t expr = grammars->createNonTerminalSymbol(engine, grammar, nullptr, &exprName);
  ASSERT_EQ(grammars->addIdentityRule(engine, grammar, expr, digit), 1);
  ASSERT_EQ(grammars->addHorizontalPairRule(engine, grammar, expr, expr, expr), 1);
  ASSERT_EQ(grammars->setStartSymbol(engine, grammar, expr), 1);
  _qeReference* recognizer = nullptr;
  _qeReference* document = nullptr;
  walk = qe::walkAllocations(
      [&] {
        recognizer = qeCreateObject(engine, QE_MathRecognizer);
        document = qeCreateObject(engine, QE_MathDocument);
        addStroke(document, 4);
        addStroke(document, 5);
      },
      [&] {
        return attach->attach(engine, recognizer, made) && attach->attach(engine, recognizer, grammar) &&
               recognizers->process(engine, recognizer, document, nullptr, nullptr);
      },
      [&](bool ok, uint64_t failAt) {
        if (failAt == 0) EXPECT_TRUE(ok);
        else EXPECT_FALSE(ok) << failAt;
        qeReleaseObject(engine, recognizer);
        qeReleaseObject(engine, document);
      });
  EXPECT_GT(walk.allocations, 0u);
  EXPECT_EQ(walk.failedRuns, walk.allocations);
}

}  // namespace
}  // namespace mathtest
