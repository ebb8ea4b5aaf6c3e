// The horizontal pair's build on the stand-in's parse fixture: seeded leaves, exact costs and nodes.
#include <algorithm>
#include <cfloat>
#include <functional>
#include <iterator>
#include <utility>
#include <vector>

#include "math_engine.h"
#include "qe/alloc_seam.h"
#include "qe/alloc_walk.h"

namespace mathtest {
namespace {

class PairRuleTest : public MathEngineTest {
 protected:
  void SetUp() override {
    MathEngineTest::SetUp();
    g = api<QeIMathGrammar>(QE_IMathGrammar);
    grammar = qeCreateObject(engine, QE_MathGrammar);
    owned.push_back(grammar);
    const _qeString a = text("A"), b = text("B"), none = text(""), e = text("E");
    first = g->createTerminalSymbol(engine, grammar, nullptr, &a, &none);
    second = g->createTerminalSymbol(engine, grammar, nullptr, &b, &none);
    pair = g->createNonTerminalSymbol(engine, grammar, nullptr, &e);
    alphabet = alphabetOf({"a", "b", "c", "d"});
    layout[0] = layout[1] = layout[2] = 1.0f;
    layout[3] = layout[4] = 0.5f;
    const int32_t five = 2;
    std::memcpy(&layout[5], &five, 4);
  }
  const Qe2DGrammarFunctions* functions() const {
    return static_cast<const Qe2DGrammarFunctions*>(qeServices(context)->types->getFunctionTable(context, QE_2DGrammar));
  }
  // Two elements, one per part, with the given left and right leaves.
  Qe2DFixtureResult run(QeBoundingBox leftBox, QeBoundingBox rightBox, std::vector<Qe2DFixtureEntry> left,
                        std::vector<Qe2DFixtureEntry> right, int32_t listFloor = -2, uint32_t rankSumLimit = 32,
                        int32_t structureConstraint = -2, const QeStructureConstraint* constraint = nullptr) {
    elements[0] = {1, leftBox};
    elements[1] = {1, rightBox};
    static const int32_t e0[] = {0}, e1[] = {1};
    const Qe2DFixtureList lists[] = {{first, e0, 1, left.data(), static_cast<uint32_t>(left.size())},
                                     {second, e1, 1, right.data(), static_cast<uint32_t>(right.size())}};
    Qe2DParseFixture f = fixtureOf(elements, 2, lists, 2);
    f.constraints = constraint;
    f.constraintCount = constraint ? 1 : 0;
    f.structureConstraint = structureConstraint;
    f.listFloor = listFloor;
    f.rankSumLimit = rankSumLimit;
    Qe2DFixtureResult out{};
    EXPECT_EQ(functions()->parseFixture(context, object(grammar), &f, pair, &out), 1) << qeGetErrorMessage(engine);
    // Every build gives back the span records and member words it took.
    EXPECT_EQ(out.spansAfter, out.spansBefore);
    EXPECT_EQ(out.membersAfter, out.membersBefore);
    return out;
  }
  // A fixture over the elements with the given seeded lists: s = 10, one element per symbol, the test's layout
  // and alphabet, no constraints, list floor -2, rank sum limit 32.
  Qe2DParseFixture fixtureOf(const QeRecognitionElement* elements, uint32_t elementCount, const Qe2DFixtureList* lists,
                             uint32_t listCount) {
    Qe2DParseFixture f{};
    f.elements = elements;
    f.elementCount = elementCount;
    f.maxElementsPerSymbol = 1;
    f.scale = 10;
    f.layout = layout;
    f.alphabet = object(alphabet);
    f.termConstraint = -1;
    f.structureConstraint = -2;
    f.listFloor = -2;
    f.lists = lists;
    f.listCount = listCount;
    f.rankSumLimit = 32;
    f.transitionModel = transitions;
    return f;
  }
  // Parses the pair symbol over one element per part (the given boxes), each part's symbol seeded with one entry.
  Qe2DFixtureResult parseParts(const std::vector<std::pair<int32_t, Qe2DFixtureEntry>>& parts,
                               const std::vector<QeBoundingBox>& boxes, float scale = 10) {
    const uint32_t n = static_cast<uint32_t>(parts.size());
    std::vector<QeRecognitionElement> els;
    std::vector<int32_t> ids;
    std::vector<Qe2DFixtureEntry> entries;
    for (uint32_t i = 0; i < n; ++i) {
      els.push_back({1, boxes[i]});
      ids.push_back(static_cast<int32_t>(i));
      entries.push_back(parts[i].second);
    }
    std::vector<Qe2DFixtureList> lists;
    for (uint32_t i = 0; i < n; ++i) lists.push_back({parts[i].first, &ids[i], 1, &entries[i], 1});
    Qe2DParseFixture f = fixtureOf(els.data(), n, lists.data(), n);
    f.scale = scale;
    Qe2DFixtureResult out{};
    EXPECT_EQ(functions()->parseFixture(context, object(grammar), &f, pair, &out), 1) << qeGetErrorMessage(engine);
    EXPECT_EQ(out.spansAfter, out.spansBefore);
    return out;
  }
  // The script fixtures' layouts (the table); the subscript's serves the presubscript too.
  void subscriptLayout() {
    layout[32] = 0.5f, layout[33] = 1, layout[34] = 0.5f, layout[35] = 1, layout[36] = 0.2f;
    for (int k = 37; k <= 40; ++k) layout[k] = 1;
    for (int k = 41; k <= 43; ++k) layout[k] = 0.5f;
  }
  void superscriptLayout() {
    layout[47] = 0.5f, layout[48] = 1, layout[49] = 0.5f;
    for (int k = 50; k <= 54; ++k) layout[k] = 1;
    for (int k = 55; k <= 57; ++k) layout[k] = 0.5f;
    for (int k = 59; k <= 62; ++k) layout[k] = 1;
  }
  const QeParseNode& node(const QeListEntry& e) const { return object<QeMathGrammar>(grammar)->nodes.items[e.node]; }

  const QeIMathGrammar* g = nullptr;
  _qeReference* grammar = nullptr;
  _qeReference* alphabet = nullptr;
  int32_t first = -1, second = -1, pair = -1;
  float layout[226] = {};
  QeRecognitionElement elements[2] = {};
  const QeTransitionModel* transitions = nullptr;
};

Qe2DFixtureEntry leaf(float cost, int32_t label) { return {cost, label, 0.0f, 1.0f, 0, 0xC00}; }

TEST_F(PairRuleTest, NeighboursOnOneLine) {
  ASSERT_EQ(g->addHorizontalPairRule(engine, grammar, pair, first, second), 1);
  Qe2DFixtureResult out = run({0, 10, 8, 20}, {10, 10, 16, 20}, {leaf(1.0f, 0)}, {leaf(2.0f, 1)});
  ASSERT_EQ(out.count, 1u);
  EXPECT_NEAR(out.entries[0].cost, 3.0f, 1e-5);
  const QeParseNode& n = node(out.entries[0]);
  EXPECT_EQ(n.hash, 1026u);
  EXPECT_EQ(n.tokenCount, 2);
  EXPECT_EQ(std::vector<float>(n.sizeStats, n.sizeStats + 4), (std::vector<float>{20, 2, 20, 2}));
  EXPECT_EQ(std::vector<float>(n.extent, n.extent + 4), (std::vector<float>{0, 16, 0, 16}));
  EXPECT_EQ(n.adjacency, 0xC00u & (0x8AA | 0x455));
  // The build gave back the span records and member words it took.
  EXPECT_EQ(out.spansAfter, out.spansBefore);
  EXPECT_EQ(out.membersAfter, out.membersBefore);

  // Lower on the right: the metric mismatch and the shape cost.
  out = run({0, 10, 8, 20}, {10, 8, 16, 18}, {leaf(1.0f, 0)}, {leaf(2.0f, 1)});
  ASSERT_EQ(out.count, 1u);
  EXPECT_NEAR(out.entries[0].cost, 3.4666667f, 1e-5);
  // List floor -3: no shape cost.
  out = run({0, 10, 8, 20}, {10, 8, 16, 18}, {leaf(1.0f, 0)}, {leaf(2.0f, 1)}, -3);
  ASSERT_EQ(out.count, 1u);
  EXPECT_NEAR(out.entries[0].cost, 3.4f, 1e-5);
}

TEST_F(PairRuleTest, OneDerivationPerTokenSequenceAndRankLimits) {
  ASSERT_EQ(g->addHorizontalPairRule(engine, grammar, pair, first, second), 1);
  // Two left entries of one label: the same token sequence, the cheaper stays.
  Qe2DFixtureResult out = run({0, 10, 8, 20}, {10, 10, 16, 20}, {leaf(1.0f, 0), leaf(1.5f, 0)}, {leaf(2.0f, 1)});
  ASSERT_EQ(out.count, 1u);
  EXPECT_NEAR(out.entries[0].cost, 3.0f, 1e-5);
  // Ranks add up above the limit: never combined.
  out = run({0, 10, 8, 20}, {10, 10, 16, 20}, {leaf(1.0f, 0), leaf(1.2f, 2)}, {leaf(2.0f, 1), leaf(2.1f, 3)}, -2, 0);
  EXPECT_EQ(out.count, 1u);
  out = run({0, 10, 8, 20}, {10, 10, 16, 20}, {leaf(1.0f, 0), leaf(1.2f, 2)}, {leaf(2.0f, 1), leaf(2.1f, 3)}, -2, 2);
  EXPECT_EQ(out.count, 4u);
  // Overlap beyond s x [3] builds nothing.
  out = run({0, 10, 8, 20}, {2, 10, 16, 20}, {leaf(1.0f, 0)}, {leaf(2.0f, 1)});
  EXPECT_EQ(out.count, 0u);
}

TEST_F(PairRuleTest, TableConstraintsOnlyForTableRows) {
  const QeStructureConstraint table{6};
  ASSERT_EQ(g->addHorizontalPairRule(engine, grammar, pair, first, second), 1);
  Qe2DFixtureResult out = run({0, 10, 8, 20}, {10, 10, 16, 20}, {leaf(1.0f, 0)}, {leaf(2.0f, 1)}, -2, 32, 0, &table);
  EXPECT_EQ(out.count, 0u);

  const auto* entries = static_cast<const QeMathGrammarPrivateTable*>(
      qeServices(context)->types->getFunctionTable(context, QE_MathGrammar));
  const _qeString rowName = text("row");
  const int32_t row = g->createNonTerminalSymbol(engine, grammar, nullptr, &rowName);
  ASSERT_EQ(entries->horizontalPairTableRow(context, object(grammar), row, first, second), 1);
  pair = row;
  out = run({0, 10, 8, 20}, {10, 10, 16, 20}, {leaf(1.0f, 0)}, {leaf(2.0f, 1)}, -2, 32, 0, &table);
  EXPECT_EQ(out.count, 1u);
}

TEST_F(PairRuleTest, ScriptsLowerAndUpperRight) {
  ASSERT_EQ(g->addSubscriptRule(engine, grammar, pair, first, second), 1);
  std::fill(std::begin(layout), std::end(layout), 0.0f);
  subscriptLayout();
  layout[44] = 1;
  for (int k = 59; k <= 61; ++k) layout[k] = 1;
  Qe2DFixtureResult out = run({0, 0, 10, 10}, {11, 8, 15, 14}, {leaf(1.0f, 0)}, {leaf(2.0f, 1)});
  ASSERT_EQ(out.count, 1u);
  EXPECT_NEAR(out.entries[0].cost, 4.0f, 1e-5);
  EXPECT_EQ(node(out.entries[0]).hash, 7882400783939727u);
  EXPECT_EQ(node(out.entries[0]).tokenCount, 7);
  EXPECT_EQ(std::vector<float>(node(out.entries[0]).extent, node(out.entries[0]).extent + 4),
            (std::vector<float>{0, 15, 0, 15}));
  // A zero-area base: the overlap ratio is +FLT_MAX and the split is rejected.
  out = run({0, 0, 10, 0}, {11, 8, 15, 14}, {leaf(1.0f, 0)}, {leaf(2.0f, 1)});
  EXPECT_EQ(out.count, 0u);
}

TEST_F(PairRuleTest, Superscript) {
  ASSERT_EQ(g->addSuperscriptRule(engine, grammar, pair, first, second), 1);
  std::fill(std::begin(layout), std::end(layout), 0.0f);
  superscriptLayout();
  Qe2DFixtureResult out = run({0, 10, 10, 20}, {11, 2, 16, 9}, {leaf(1.0f, 0)}, {leaf(2.0f, 1)});
  ASSERT_EQ(out.count, 1u);
  EXPECT_NEAR(out.entries[0].cost, 4.9f, 1e-5);
  EXPECT_EQ(node(out.entries[0]).hash, 7882400783925519u);
  EXPECT_EQ(std::vector<float>(node(out.entries[0]).metricsC, node(out.entries[0]).metricsC + 4),
            (std::vector<float>{2, 9, 0, -1}));
  // A script whose top is lower than the base top by more than s x [56]: never combined.
  out = run({0, 10, 10, 20}, {11, 16, 16, 22}, {leaf(1.0f, 0)}, {leaf(2.0f, 1)});
  EXPECT_EQ(out.count, 0u);
}

TEST_F(PairRuleTest, SubsuperscriptScoresBothScripts) {
  const _qeString c = text("C"), none = text("");
  const int32_t third = g->createTerminalSymbol(engine, grammar, nullptr, &c, &none);
  ASSERT_EQ(g->addSubsuperscriptRule(engine, grammar, pair, first, second, third), 1);
  std::fill(std::begin(layout), std::end(layout), 0.0f);
  for (int k : {36, 41, 42, 43, 55, 56, 57, 66, 67}) layout[k] = 100;
  layout[60] = 1, layout[61] = 1;
  // Upper script, base, lower script from top to bottom; only the gap between base and lower script costs.
  QeRecognitionElement three[3] = {{1, {0, 5, 10, 15}}, {1, {11, 0, 14, 4}}, {1, {11, 16, 14, 20}}};
  static const int32_t e0[] = {0}, e1[] = {1}, e2[] = {2};
  const Qe2DFixtureEntry base[] = {leaf(1.0f, 0)}, lower[] = {leaf(3.0f, 1)}, upper[] = {leaf(2.0f, 2)};
  const Qe2DFixtureList lists[] = {{first, e0, 1, base, 1}, {third, e1, 1, upper, 1}, {second, e2, 1, lower, 1}};
  Qe2DParseFixture f = fixtureOf(three, 3, lists, 3);
  Qe2DFixtureResult out{};
  ASSERT_EQ(functions()->parseFixture(context, object(grammar), &f, pair, &out), 1) << qeGetErrorMessage(engine);
  EXPECT_EQ(out.spansAfter, out.spansBefore);
  EXPECT_EQ(out.membersAfter, out.membersBefore);
  ASSERT_EQ(out.count, 1u);
  EXPECT_NEAR(out.entries[0].cost, 6.1f, 1e-5);
  const QeParseNode& n = node(out.entries[0]);
  const uint64_t p = 9007199254740881ull;
  uint64_t h = 941967;
  for (uint64_t token : {1ull, 1ull, 799ull, 2ull, 1ull, 799ull, 3ull, 912ull}) h = (h * 1024 + token) % p;
  EXPECT_EQ(n.hash, h);
  EXPECT_EQ(n.tokenCount, 10);
  EXPECT_EQ(std::vector<float>(n.extent, n.extent + 4), (std::vector<float>{0, 14, 0, 14}));
  if (qeAllocSeamAvailable()) {
    // Every failed allocation fails the parse.
    const qe::AllocWalk walk = qe::walkAllocations(
        [&] { out = {}; },
        [&] { return functions()->parseFixture(context, object(grammar), &f, pair, &out) == 1 && out.count == 1; },
        [&](bool ok, uint64_t failAt) {
          if (failAt == 0) EXPECT_TRUE(ok);
          else EXPECT_FALSE(ok) << failAt;
        });
    qeAllocSeamDisarm();
    EXPECT_EQ(walk.failedRuns, walk.allocations);
  }
  // The same gap beyond s x [61]: no split survives.
  layout[61] = 0.05f;
  out = {};
  ASSERT_EQ(functions()->parseFixture(context, object(grammar), &f, pair, &out), 1);
  EXPECT_EQ(out.count, 0u);
  // Scripts overlapping each other vertically beyond s x [67]: rejected.
  layout[61] = 1, layout[67] = 0;
  three[1].box = {11, 0, 14, 17};
  out = {};
  ASSERT_EQ(functions()->parseFixture(context, object(grammar), &f, pair, &out), 1);
  EXPECT_EQ(out.count, 0u);
}

TEST_F(PairRuleTest, FractionOverABar) {
  ASSERT_EQ(g->addFractionRule(engine, grammar, pair, first, second), 1);
  const int32_t bar = object<QeMathGrammar>(grammar)->fractionBarSymbol;
  std::fill(std::begin(layout), std::end(layout), 0.0f);
  layout[106] = layout[107] = layout[108] = 1;
  QeRecognitionElement three[3] = {{1, {2, 0, 8, 8}}, {1, {0, 10, 10, 11}}, {1, {2, 13, 8, 21}}};
  static const int32_t e0[] = {0}, e1[] = {1}, e2[] = {2};
  const Qe2DFixtureEntry num[] = {leaf(1.0f, 0)}, line[] = {{0.5f, 2, 0.0f, 1.0f, 0x30000, 0xC00}},
                         den[] = {leaf(2.0f, 1)};
  const Qe2DFixtureList lists[] = {{first, e0, 1, num, 1}, {bar, e1, 1, line, 1}, {second, e2, 1, den, 1}};
  Qe2DParseFixture f = fixtureOf(three, 3, lists, 3);
  Qe2DFixtureResult out{};
  ASSERT_EQ(functions()->parseFixture(context, object(grammar), &f, pair, &out), 1) << qeGetErrorMessage(engine);
  ASSERT_EQ(out.count, 1u);
  EXPECT_NEAR(out.entries[0].cost, 3.5f, 1e-5);
  const QeParseNode& n = node(out.entries[0]);
  EXPECT_EQ(n.hash, 7882400783882895u);
  EXPECT_EQ(n.tokenCount, 7);
  EXPECT_EQ(std::vector<float>(n.metricsA, n.metricsA + 4), (std::vector<float>{6.5f, 14.5f, 0, -1}));
  EXPECT_EQ(std::vector<float>(n.metricsB, n.metricsB + 4), (std::vector<float>{6.5f, 14.5f, 0, -1}));
  // The bar's own node lost its flags.
  const QeMathGrammar* gr = object<QeMathGrammar>(grammar);
  bool barCleared = false;
  for (uint32_t i = 0; i < gr->nodes.count; ++i)
    if (gr->nodes.items[i].hash == 3) barCleared = gr->nodes.items[i].extraFlags == 0;
  EXPECT_TRUE(barCleared);
}

TEST_F(PairRuleTest, SquareRoot) {
  ASSERT_EQ(g->addSqrtRule(engine, grammar, pair, second), 1);
  const int32_t radical = object<QeMathGrammar>(grammar)->radicalSymbol;
  std::fill(std::begin(layout), std::end(layout), 0.0f);
  for (int k = 27; k <= 30; ++k) layout[k] = 1;
  QeRecognitionElement two[2] = {{1, {0, 0, 30, 20}}, {1, {10, 5, 25, 18}}};
  static const int32_t e0[] = {0}, e1[] = {1};
  const Qe2DFixtureEntry sign[] = {{0.5f, 2, 0.0f, 1.0f, 0x5, 0xC00}}, content[] = {leaf(1.0f, 0)};
  const Qe2DFixtureList lists[] = {{radical, e0, 1, sign, 1}, {second, e1, 1, content, 1}};
  Qe2DParseFixture f = fixtureOf(two, 2, lists, 2);
  Qe2DFixtureResult out{};
  ASSERT_EQ(functions()->parseFixture(context, object(grammar), &f, pair, &out), 1) << qeGetErrorMessage(engine);
  ASSERT_EQ(out.count, 1u);
  EXPECT_NEAR(out.entries[0].cost, 1.5f, 1e-5);
  EXPECT_EQ(node(out.entries[0]).extraFlags, 0x8010u);
  EXPECT_EQ(node(out.entries[0]).hash, 981281539984u);
  EXPECT_EQ(node(out.entries[0]).tokenCount, 4);
  // Structure constraint -1 builds nothing; a radical starting right of the content is rejected.
  f.structureConstraint = -1;
  ASSERT_EQ(functions()->parseFixture(context, object(grammar), &f, pair, &out), 1);
  EXPECT_EQ(out.count, 0u);
  f.structureConstraint = -2;
  two[0].box = {12, 0, 30, 20};
  ASSERT_EQ(functions()->parseFixture(context, object(grammar), &f, pair, &out), 1);
  EXPECT_EQ(out.count, 0u);
}

TEST_F(PairRuleTest, FencesPairTheirGlyphs) {
  const QeTextBuffer labels[] = {{const_cast<char*>("("), 1, 1}, {const_cast<char*>(")"), 1, 1},
                                 {const_cast<char*>("]"), 1, 1}, {const_cast<char*>("x"), 1, 1}};
  QeMathKnowledgeBlock block{};
  block.base.labels = labels;
  block.base.labelCount = 4;
  block.base.specialLabel = -1;
  _qeReference* fences = qeCreateObjectEx(engine, QE_MathAlphabetKnowledge, &block, sizeof block);
  owned.push_back(fences);
  const _qeString contentName = text("C"), none = text("");
  const int32_t content = g->createNonTerminalSymbol(engine, grammar, nullptr, &contentName);
  const int32_t inner = g->createTerminalSymbol(engine, grammar, nullptr, &contentName, &none);
  ASSERT_EQ(g->addIdentityRule(engine, grammar, content, inner), 1);
  ASSERT_EQ(g->addFenceRule(engine, grammar, pair, content, first, second), 1);
  std::fill(std::begin(layout), std::end(layout), 0.0f);
  layout[10] = 0.25f, layout[11] = 0.5f, layout[12] = 1, layout[14] = 1, layout[15] = 0.5f, layout[16] = 1;
  layout[17] = 0.5f, layout[18] = 2, layout[19] = 1;
  QeRecognitionElement three[3] = {{1, {0, 0, 3, 20}}, {1, {5, 5, 12, 15}}, {1, {14, 0, 17, 20}}};
  static const int32_t e0[] = {0}, e1[] = {1}, e2[] = {2};
  const Qe2DFixtureEntry open[] = {leaf(0.5f, 0)}, x[] = {leaf(1.0f, 3)}, close[] = {leaf(0.5f, 1), leaf(0.6f, 2)};
  const Qe2DFixtureList lists[] = {{first, e0, 1, open, 1}, {inner, e1, 1, x, 1}, {second, e2, 1, close, 2}};
  Qe2DParseFixture f = fixtureOf(three, 3, lists, 3);
  f.alphabet = object(fences);
  Qe2DFixtureResult out{};
  ASSERT_EQ(functions()->parseFixture(context, object(grammar), &f, pair, &out), 1) << qeGetErrorMessage(engine);
  ASSERT_EQ(out.count, 2u);
  EXPECT_NEAR(out.entries[0].cost, 2.5f, 1e-5);
  EXPECT_EQ(node(out.entries[0]).hash, 995059102001154u);
  EXPECT_NEAR(out.entries[1].cost, 4.6f, 1e-5);
  EXPECT_EQ(node(out.entries[1]).hash, 995059102001155u);
}

TEST_F(PairRuleTest, SlantedFractionHashesLikeAFraction) {
  ASSERT_EQ(g->addSlantedFractionRule(engine, grammar, pair, first, second), 1);
  const int32_t slash = object<QeMathGrammar>(grammar)->slashSymbol;
  std::fill(std::begin(layout), std::end(layout), 0.0f);
  QeRecognitionElement three[3] = {{1, {0, 0, 6, 6}}, {1, {7, 0, 11, 18}}, {1, {12, 12, 18, 18}}};
  static const int32_t e0[] = {0}, e1[] = {1}, e2[] = {2};
  const Qe2DFixtureEntry num[] = {leaf(1.0f, 0)}, stroke[] = {leaf(0.5f, 2)}, den[] = {leaf(2.0f, 1)};
  const Qe2DFixtureList lists[] = {{first, e0, 1, num, 1}, {slash, e1, 1, stroke, 1}, {second, e2, 1, den, 1}};
  Qe2DParseFixture f = fixtureOf(three, 3, lists, 3);
  f.scale = 2;
  Qe2DFixtureResult out{};
  ASSERT_EQ(functions()->parseFixture(context, object(grammar), &f, pair, &out), 1) << qeGetErrorMessage(engine);
  ASSERT_EQ(out.count, 1u);
  EXPECT_NEAR(out.entries[0].cost, 3.9f, 1e-5);
  EXPECT_EQ(node(out.entries[0]).hash, 7882400783882895u);  // the fraction's
  // A gap above 2s between the parts builds nothing.
  three[2].box = {16, 12, 22, 18};
  ASSERT_EQ(functions()->parseFixture(context, object(grammar), &f, pair, &out), 1);
  EXPECT_EQ(out.count, 0u);
}

TEST_F(PairRuleTest, CarriesAreSmallerAndMoved) {
  const auto* columnar = api<QeIMathColumnarGrammar>(QE_IMathColumnarGrammar);
  ASSERT_EQ(columnar->addCarryDownRule(engine, grammar, pair, first), 1);
  std::fill(std::begin(layout), std::end(layout), 0.0f);
  layout[167] = 0.5f, layout[220] = 2;
  QeRecognitionElement one[1] = {{1, {0, 0, 6, 8}}};
  static const int32_t e0[] = {0};
  const Qe2DFixtureEntry child[] = {leaf(1.0f, 0)};
  const Qe2DFixtureList lists[] = {{first, e0, 1, child, 1}};
  Qe2DParseFixture f = fixtureOf(one, 1, lists, 1);
  Qe2DFixtureResult out{};
  ASSERT_EQ(functions()->parseFixture(context, object(grammar), &f, pair, &out), 1) << qeGetErrorMessage(engine);
  ASSERT_EQ(out.count, 1u);
  EXPECT_NEAR(out.entries[0].cost, 1.0f, 1e-5);
  const QeParseNode& n = node(out.entries[0]);
  EXPECT_EQ(std::vector<float>(n.sizeStats, n.sizeStats + 4), (std::vector<float>{4, 0.25f, 4, 0.25f}));
  EXPECT_EQ(std::vector<float>(n.metricsA, n.metricsA + 4), (std::vector<float>{0, 8, 2, 1.5f}));
  EXPECT_EQ(n.hash, 989871474576u);
  EXPECT_EQ(n.tokenCount, 4);
}

TEST_F(PairRuleTest, OverlappingParts) {
  const auto* columnar = api<QeIMathColumnarGrammar>(QE_IMathColumnarGrammar);
  ASSERT_EQ(columnar->addOverlapRule(engine, grammar, pair, first, second), 1);
  std::fill(std::begin(layout), std::end(layout), 0.0f);
  layout[221] = 1, layout[222] = 1, layout[223] = 0.1f, layout[224] = 10, layout[225] = 0.25f;
  Qe2DFixtureResult out = run({0, 0, 10, 10}, {0, 0, 10, 10}, {leaf(1.0f, 0)}, {leaf(2.0f, 1)});
  ASSERT_EQ(out.count, 1u);
  EXPECT_NEAR(out.entries[0].cost, 3.25f, 1e-5);
  EXPECT_EQ(node(out.entries[0]).hash, 7882400784110223u);
  // Touching boxes intersect; separated ones never combine; -1 builds nothing.
  out = run({0, 0, 10, 10}, {10, 0, 20, 10}, {leaf(1.0f, 0)}, {leaf(2.0f, 1)});
  EXPECT_EQ(out.count, 0u);  // touching, but the misfit 2 exceeds [222]
  layout[222] = 5;
  out = run({0, 0, 10, 10}, {10, 0, 20, 10}, {leaf(1.0f, 0)}, {leaf(2.0f, 1)});
  EXPECT_EQ(out.count, 1u);
  out = run({0, 0, 10, 10}, {11, 0, 20, 10}, {leaf(1.0f, 0)}, {leaf(2.0f, 1)});
  EXPECT_EQ(out.count, 0u);
  out = run({0, 0, 10, 10}, {0, 0, 10, 10}, {leaf(1.0f, 0)}, {leaf(2.0f, 1)}, -2, 32, -1);
  EXPECT_EQ(out.count, 0u);
}

TEST_F(PairRuleTest, VerticalPair) {
  ASSERT_EQ(g->addVerticalPairRule(engine, grammar, pair, first, second), 1);
  std::fill(std::begin(layout), std::end(layout), 0.0f);
  layout[117] = 0.5f, layout[118] = 0.2f, layout[119] = layout[120] = 1, layout[121] = 0.5f;
  layout[122] = layout[123] = layout[125] = 1, layout[126] = 0.5f, layout[127] = layout[128] = layout[155] = 1;
  Qe2DFixtureResult out = run({0, 0, 10, 8}, {0, 12, 10, 20}, {leaf(1.0f, 0)}, {leaf(2.0f, 1)});
  // One derivation: the second pass (writing order) tries no split, the bottom lying under the top.
  ASSERT_EQ(out.count, 1u);
  EXPECT_NEAR(out.entries[0].cost, 3.0f, 1e-5);
  const QeParseNode& n = node(out.entries[0]);
  EXPECT_EQ(n.hash, 1978370u);
  EXPECT_EQ(std::vector<float>(n.metricsA, n.metricsA + 4), (std::vector<float>{6, 14, 0, -1}));
  // A bottom centre not far enough below the top's builds nothing.
  out = run({0, 0, 10, 8}, {0, 4, 10, 10}, {leaf(1.0f, 0)}, {leaf(2.0f, 1)});
  EXPECT_EQ(out.count, 0u);
}

TEST_F(PairRuleTest, LeftFenceEndsWithItsOwnTokens) {
  ASSERT_EQ(g->addLeftFenceRule(engine, grammar, pair, second, first), 1);
  std::fill(std::begin(layout), std::end(layout), 0.0f);
  layout[10] = 0.25f, layout[11] = 0.5f, layout[12] = 1, layout[15] = 0.5f, layout[16] = 1;
  Qe2DFixtureResult out = run({0, 0, 3, 20}, {5, 5, 12, 15}, {leaf(0.5f, 0)}, {leaf(1.0f, 3)});
  ASSERT_EQ(out.count, 1u);
  EXPECT_NEAR(out.entries[0].cost, 2.0f, 1e-5);
  // 905, "(" , "x", 906, 907.
  const uint64_t p = 9007199254740881ull;  // 2^53 - 111
  uint64_t h = 905;
  for (uint64_t token : {1ull, 4ull, 906ull, 907ull}) h = (h * 1024 + token) % p;
  EXPECT_EQ(node(out.entries[0]).hash, h);
  EXPECT_EQ(node(out.entries[0]).tokenCount, 5);
  // Content reaching beyond the glyph by more than s x [16]: rejected.
  out = run({0, 5, 3, 15}, {5, 0, 12, 30}, {leaf(0.5f, 0)}, {leaf(1.0f, 3)});
  EXPECT_EQ(out.count, 0u);
}

TEST_F(PairRuleTest, UnderscriptAndConstraints) {
  ASSERT_EQ(g->addUnderscriptRule(engine, grammar, pair, first, second), 1);
  std::fill(std::begin(layout), std::end(layout), 0.0f);
  layout[95] = 0.5f, layout[99] = layout[100] = layout[101] = 1;
  Qe2DFixtureResult out = run({0, 0, 10, 10}, {2, 12, 8, 18}, {leaf(1.0f, 0)}, {leaf(2.0f, 1)});
  ASSERT_EQ(out.count, 1u);
  EXPECT_NEAR(out.entries[0].cost, 3.0f, 1e-5);
  const uint64_t p = 9007199254740881ull;
  uint64_t h = 924559;
  for (uint64_t token : {1ull, 1ull, 799ull, 2ull, 912ull}) h = (h * 1024 + token) % p;
  EXPECT_EQ(node(out.entries[0]).hash, h);
  // A structure constraint of another kind than 3 leaves the heap unchanged.
  const QeStructureConstraint overscript{2};
  out = run({0, 0, 10, 10}, {2, 12, 8, 18}, {leaf(1.0f, 0)}, {leaf(2.0f, 1)}, -2, 32, 0, &overscript);
  EXPECT_EQ(out.count, 0u);
}

TEST_F(PairRuleTest, Presubscript) {
  ASSERT_EQ(g->addPresubscriptRule(engine, grammar, pair, second, first), 1);
  std::fill(std::begin(layout), std::end(layout), 0.0f);
  subscriptLayout();
  layout[44] = 1, layout[80] = layout[81] = layout[82] = 1;
  // The script lower left (first in ordering 3: x - y), the base to its right.
  Qe2DFixtureResult out = run({0, 8, 4, 14}, {5, 0, 15, 10}, {leaf(2.0f, 1)}, {leaf(1.0f, 0)});
  ASSERT_EQ(out.count, 1u);
  const uint64_t p = 9007199254740881ull;
  uint64_t h = 937871;
  for (uint64_t token : {1ull, 1ull, 799ull, 2ull, 912ull}) h = (h * 1024 + token) % p;
  EXPECT_EQ(node(out.entries[0]).hash, h);
  EXPECT_EQ(node(out.entries[0]).tokenCount, 7);
  // A base of zero height: the ratio is +FLT_MAX and the split is rejected.
  out = run({0, 8, 4, 14}, {5, 5, 15, 5}, {leaf(2.0f, 1)}, {leaf(1.0f, 0)});
  EXPECT_EQ(out.count, 0u);
}

TEST_F(PairRuleTest, Presuperscript) {
  ASSERT_EQ(g->addPresuperscriptRule(engine, grammar, pair, second, first), 1);
  std::fill(std::begin(layout), std::end(layout), 0.0f);
  for (int k : {62, 76, 77, 78, 86, 87, 88}) layout[k] = 1;
  layout[80] = layout[82] = 1;
  // The script upper left (first in ordering 2: x + y), the base to its lower right.
  Qe2DFixtureResult out = run({0, 0, 4, 6}, {5, 5, 15, 15}, {leaf(2.0f, 1)}, {leaf(1.0f, 0)});
  ASSERT_EQ(out.count, 1u);
  const uint64_t p = 9007199254740881ull;
  uint64_t h = 936847;
  for (uint64_t token : {1ull, 1ull, 799ull, 2ull, 912ull}) h = (h * 1024 + token) % p;
  EXPECT_EQ(node(out.entries[0]).hash, h);
  // A script reaching below the base's centre line by more than s x [88]: rejected.
  out = run({0, 0, 4, 22}, {5, 5, 15, 15}, {leaf(2.0f, 1)}, {leaf(1.0f, 0)});
  EXPECT_EQ(out.count, 0u);
}

TEST_F(PairRuleTest, OverscriptModes) {
  // Mode C (neither a bar nor an accent): the over part's bottom may reach the base's centre line, no lower.
  ASSERT_EQ(g->addOverscriptRule(engine, grammar, pair, second, first), 1);
  std::fill(std::begin(layout), std::end(layout), 0.0f);
  layout[95] = 0.5f, layout[99] = layout[100] = layout[101] = 10;
  Qe2DFixtureResult out = run({0, 0, 10, 5}, {0, 5, 10, 15}, {leaf(2.0f, 1)}, {leaf(1.0f, 0)});
  ASSERT_EQ(out.count, 1u);
  const uint64_t p = 9007199254740881ull;
  uint64_t h = 923535;
  for (uint64_t token : {1ull, 1ull, 799ull, 2ull, 912ull}) h = (h * 1024 + token) % p;
  EXPECT_EQ(node(out.entries[0]).hash, h);
  EXPECT_NEAR(out.entries[0].cost, 3.0f, 1e-5);
  out = run({0, 0, 10, 10}, {0, 5, 10, 15}, {leaf(2.0f, 1)}, {leaf(1.0f, 0)});  // bottom on the centre line
  EXPECT_EQ(out.count, 1u);
  out = run({0, 0, 10, 11}, {0, 5, 10, 15}, {leaf(2.0f, 1)}, {leaf(1.0f, 0)});  // below it
  EXPECT_EQ(out.count, 0u);
  // Floating more than 2s above the base pays 3.25 x the excess in the side cost (the cheapest of three).
  out = run({0, 0, 10, 2}, {20, 30, 30, 40}, {leaf(2.0f, 1)}, {leaf(1.0f, 0)});
  ASSERT_EQ(out.count, 1u);
  EXPECT_NEAR(out.entries[0].cost, 3.0f + 3.25f * (30 - 2 - 20) / 10, 1e-4);
}

TEST_F(PairRuleTest, VerticalListOfOneLinePassesItsLineThrough) {
  ASSERT_EQ(g->addVerticalListRule(engine, grammar, pair, first), 1);
  QeRecognitionElement one[1] = {{1, {0, 0, 10, 10}}};
  static const int32_t e0[] = {0};
  const Qe2DFixtureEntry line[] = {leaf(1.0f, 0), leaf(1.5f, 2)};
  const Qe2DFixtureList lists[] = {{first, e0, 1, line, 2}};
  Qe2DParseFixture f = fixtureOf(one, 1, lists, 1);
  Qe2DFixtureResult out{};
  ASSERT_EQ(functions()->parseFixture(context, object(grammar), &f, pair, &out), 1) << qeGetErrorMessage(engine);
  ASSERT_EQ(out.count, 2u);
  EXPECT_NEAR(out.entries[0].cost, 1.0f, 1e-5);
  EXPECT_NEAR(out.entries[1].cost, 1.5f, 1e-5);
  EXPECT_EQ(node(out.entries[0]).hash, 1u);
}

// Two lines far apart: the break between them is taken at once, the first line above the rest (marker 908).
TEST_F(PairRuleTest, VerticalListBreaksBetweenLines) {
  ASSERT_EQ(g->addVerticalListRule(engine, grammar, pair, first), 1);
  layout[141] = layout[142] = 1;  // gap thresholds
  layout[143] = 1;                // smallest jump
  layout[148] = 0.5f;             // allowance
  layout[121] = 100;              // the pair symbol's vertical pair stacks nothing here: only the list can
  QeRecognitionElement two[2] = {{1, {0, 0, 10, 10}}, {1, {0, 30, 10, 40}}};
  static const int32_t e0[] = {0}, e1[] = {1};
  const Qe2DFixtureEntry top[] = {leaf(1.0f, 0), leaf(1.5f, 0)}, bottom[] = {leaf(2.0f, 1)};
  const Qe2DFixtureList lists[] = {{first, e0, 1, top, 2}, {first, e1, 1, bottom, 1}};
  Qe2DParseFixture f = fixtureOf(two, 2, lists, 2);
  Qe2DFixtureResult out{};
  ASSERT_EQ(functions()->parseFixture(context, object(grammar), &f, pair, &out), 1) << qeGetErrorMessage(engine);
  EXPECT_EQ(out.spansAfter, out.spansBefore);
  EXPECT_EQ(out.membersAfter, out.membersBefore);
  ASSERT_EQ(out.count, 2u);
  EXPECT_NEAR(out.entries[0].cost, 3.0f, 1e-5);
  EXPECT_NEAR(out.entries[1].cost, 3.5f, 1e-5);
  const QeParseNode& n = node(out.entries[0]);
  EXPECT_EQ(n.hash, (1u * 1024 + 908) * 1024 + 2);
  EXPECT_EQ(n.tokenCount, 3);
  EXPECT_EQ(n.adjacency & 0x30u, 0x30u);
  EXPECT_EQ(n.anchorX[1], FLT_MAX);
  // Centre of the span 20, height (10 + 10) / (1 + 1).
  EXPECT_FLOAT_EQ(n.metricsA[0], 15.0f);
  EXPECT_FLOAT_EQ(n.metricsA[1], 25.0f);
  // Lines that do not overlap horizontally are never split by the list; a jump within [143] is no break.
  for (auto [second, smallest] : {std::pair{QeBoundingBox{20, 30, 30, 40}, 1.0f}, {QeBoundingBox{0, 30, 10, 40}, 4.0f}}) {
    two[1].box = second;
    layout[143] = smallest;
    out = {};
    ASSERT_EQ(functions()->parseFixture(context, object(grammar), &f, pair, &out), 1) << qeGetErrorMessage(engine);
    EXPECT_EQ(out.count, 0u) << smallest;
  }
}

TEST_F(PairRuleTest, ColumnarScriptsCompareSizesInsteadOfAligning) {
  const auto* columnar = api<QeIMathColumnarGrammar>(QE_IMathColumnarGrammar);
  std::fill(std::begin(layout), std::end(layout), 0.0f);
  for (int k : {41, 42, 43}) layout[k] = 0.5f;
  layout[44] = 1, layout[189] = 1, layout[190] = 1, layout[199] = 1, layout[200] = 1;
  const uint64_t p = 9007199254740881ull;
  auto hashOf = [&](uint64_t seed) {
    for (uint64_t token : {1ull, 1ull, 799ull, 2ull, 912ull}) seed = (seed * 1024 + token) % p;
    return seed;
  };
  // Base then script lower right: only the gap between them costs ([189] / s).
  ASSERT_EQ(columnar->addColumnarSubscriptRule(engine, grammar, pair, first, second), 1);
  Qe2DFixtureResult out = run({0, 0, 10, 10}, {11, 8, 15, 14}, {leaf(1.0f, 0)}, {leaf(2.0f, 1)});
  ASSERT_EQ(out.count, 1u);
  EXPECT_NEAR(out.entries[0].cost, 3.1f, 1e-5);
  EXPECT_EQ(node(out.entries[0]).hash, hashOf(926607));
  EXPECT_EQ(node(out.entries[0]).tokenCount, 7);
  EXPECT_EQ(node(out.entries[0]).adjacency, 0xC00u);
  // Sizes are the parts' heights (10 and 6): a script k = 0.6 times the base costs nothing more; with k = 2
  // the mismatch |6 / 2 - 10| / s is paid.
  layout[167] = 0.6f, layout[168] = 1;
  out = run({0, 0, 10, 10}, {11, 8, 15, 14}, {leaf(1.0f, 0)}, {leaf(2.0f, 1)});
  ASSERT_EQ(out.count, 1u);
  EXPECT_NEAR(out.entries[0].cost, 3.1f, 1e-5);
  layout[167] = 2;
  out = run({0, 0, 10, 10}, {11, 8, 15, 14}, {leaf(1.0f, 0)}, {leaf(2.0f, 1)});
  ASSERT_EQ(out.count, 1u);
  EXPECT_NEAR(out.entries[0].cost, 3.8f, 1e-5);
  layout[167] = 0, layout[168] = 0;
  // A zero-area base: the overlap ratio is +FLT_MAX and the split is rejected.
  out = run({0, 0, 10, 0}, {11, 8, 15, 14}, {leaf(1.0f, 0)}, {leaf(2.0f, 1)});
  EXPECT_EQ(out.count, 0u);
}

TEST_F(PairRuleTest, ColumnarPresubscriptTakesTheScriptFirst) {
  const auto* columnar = api<QeIMathColumnarGrammar>(QE_IMathColumnarGrammar);
  std::fill(std::begin(layout), std::end(layout), 0.0f);
  for (int k : {41, 42, 43}) layout[k] = 0.5f;
  layout[44] = 1, layout[199] = 1, layout[200] = 1;
  ASSERT_EQ(columnar->addColumnarPresubscriptRule(engine, grammar, pair, second, first), 1);
  // The script lower left (first in ordering 3: x - y), the base to its right.
  Qe2DFixtureResult out = run({0, 8, 4, 14}, {5, 0, 15, 10}, {leaf(2.0f, 1)}, {leaf(1.0f, 0)});
  ASSERT_EQ(out.count, 1u);
  EXPECT_NEAR(out.entries[0].cost, 3.1f, 1e-5);
  const uint64_t p = 9007199254740881ull;
  uint64_t h = 937871;
  for (uint64_t token : {1ull, 1ull, 799ull, 2ull, 912ull}) h = (h * 1024 + token) % p;
  EXPECT_EQ(node(out.entries[0]).hash, h);
  // A gap beyond s x [200]: rejected.
  layout[200] = 0.05f;
  out = run({0, 8, 4, 14}, {5, 0, 15, 10}, {leaf(2.0f, 1)}, {leaf(1.0f, 0)});
  EXPECT_EQ(out.count, 0u);
}

TEST_F(PairRuleTest, ColumnarUnderscriptAndOverscript) {
  const auto* columnar = api<QeIMathColumnarGrammar>(QE_IMathColumnarGrammar);
  std::fill(std::begin(layout), std::end(layout), 0.0f);
  layout[208] = layout[209] = layout[210] = 1;
  ASSERT_EQ(columnar->addColumnarUnderscriptRule(engine, grammar, pair, first, second), 1);
  // The part below the base by 2: the vertical misfit 2 x [209] / s.
  Qe2DFixtureResult out = run({0, 0, 10, 10}, {2, 12, 8, 18}, {leaf(1.0f, 0)}, {leaf(2.0f, 1)});
  ASSERT_EQ(out.count, 1u);
  EXPECT_NEAR(out.entries[0].cost, 3.2f, 1e-5);
  const uint64_t p = 9007199254740881ull;
  uint64_t h = 924559;
  for (uint64_t token : {1ull, 1ull, 799ull, 2ull, 912ull}) h = (h * 1024 + token) % p;
  EXPECT_EQ(node(out.entries[0]).hash, h);
  // Without a structure constraint (-1) nothing is derived; nor beside the base without overlapping it.
  out = run({0, 0, 10, 10}, {2, 12, 8, 18}, {leaf(1.0f, 0)}, {leaf(2.0f, 1)}, -2, 32, -1);
  EXPECT_EQ(out.count, 0u);
  out = run({0, 0, 10, 10}, {11, 12, 15, 18}, {leaf(1.0f, 0)}, {leaf(2.0f, 1)});
  EXPECT_EQ(out.count, 0u);
}

TEST_F(PairRuleTest, ColumnarOverscriptSideExcess) {
  const auto* columnar = api<QeIMathColumnarGrammar>(QE_IMathColumnarGrammar);
  std::fill(std::begin(layout), std::end(layout), 0.0f);
  layout[214] = 1, layout[216] = 1, layout[217] = 0.4f, layout[218] = 10;
  ASSERT_EQ(columnar->addColumnarOverscriptRule(engine, grammar, pair, first, second), 1);
  // The base below, the part above reaching 5 past the base's left edge: within s x [214].
  Qe2DFixtureResult out = run({0, 10, 10, 20}, {-5, 0, 8, 6}, {leaf(1.0f, 0)}, {leaf(2.0f, 1)});
  ASSERT_EQ(out.count, 1u);
  EXPECT_NEAR(out.entries[0].cost, 3.0f, 1e-5);
  const uint64_t p = 9007199254740881ull;
  uint64_t h = 923535;
  for (uint64_t token : {1ull, 1ull, 799ull, 2ull, 912ull}) h = (h * 1024 + token) % p;
  EXPECT_EQ(node(out.entries[0]).hash, h);
  layout[214] = 0.2f;
  out = run({0, 10, 10, 20}, {-5, 0, 8, 6}, {leaf(1.0f, 0)}, {leaf(2.0f, 1)});
  EXPECT_EQ(out.count, 0u);
}

TEST_F(PairRuleTest, ColumnarHorizontalPairs) {
  const auto* columnar = api<QeIMathColumnarGrammar>(QE_IMathColumnarGrammar);
  std::fill(std::begin(layout), std::end(layout), 0.0f);
  layout[175] = 1;
  ASSERT_EQ(columnar->addColumnarHorizontalPairRule(engine, grammar, pair, first, second), 1);
  Qe2DFixtureResult out = run({0, 10, 8, 20}, {10, 10, 16, 20}, {leaf(1.0f, 0)}, {leaf(2.0f, 1)});
  ASSERT_EQ(out.count, 1u);
  EXPECT_NEAR(out.entries[0].cost, 3.0f, 1e-5);
  EXPECT_EQ(node(out.entries[0]).hash, 1026u);
  EXPECT_EQ(node(out.entries[0]).tokenCount, 2);
  // A left part ending right of the right part's right edge: rejected.
  out = run({0, 10, 18, 20}, {10, 10, 16, 20}, {leaf(1.0f, 0)}, {leaf(2.0f, 1)});
  EXPECT_EQ(out.count, 0u);
}

TEST_F(PairRuleTest, ColumnarDivisionPairAppliesNoGeometry) {
  const auto* columnar = api<QeIMathColumnarGrammar>(QE_IMathColumnarGrammar);
  std::fill(std::begin(layout), std::end(layout), 0.0f);
  ASSERT_EQ(columnar->addColumnarDivisionPairRule(engine, grammar, pair, first, second, 8, 1), 1);
  Qe2DFixtureResult out = run({0, 10, 18, 20}, {10, 10, 16, 20}, {leaf(1.0f, 0)}, {leaf(2.0f, 1)});
  ASSERT_EQ(out.count, 1u);
  EXPECT_NEAR(out.entries[0].cost, 3.0f, 1e-5);
  // The right part's list first: without right derivations the split ends.
  out = run({0, 10, 18, 20}, {10, 10, 16, 20}, {leaf(1.0f, 0)}, {});
  EXPECT_EQ(out.count, 0u);
}

TEST_F(PairRuleTest, ColumnarVerticalPairComparesRowSizes) {
  const auto* columnar = api<QeIMathColumnarGrammar>(QE_IMathColumnarGrammar);
  std::fill(std::begin(layout), std::end(layout), 0.0f);
  layout[183] = 1;
  ASSERT_EQ(columnar->addColumnarVerticalPairRule(engine, grammar, pair, first, second), 1);
  Qe2DFixtureResult out = run({0, 0, 10, 10}, {0, 12, 10, 22}, {leaf(1.0f, 0)}, {leaf(2.0f, 1)});
  ASSERT_EQ(out.count, 1u);
  EXPECT_NEAR(out.entries[0].cost, 3.0f, 1e-5);
  const QeParseNode& n = node(out.entries[0]);
  EXPECT_EQ(n.hash, 1978370u);
  EXPECT_EQ(n.tokenCount, 3);
  EXPECT_EQ(n.adjacency, 0x30u);
  // Rows of heights 10 and 6: beyond a size limit of 0 rejected; with the limit 1 they pay 0.4 x [168] x 0.25.
  out = run({0, 0, 10, 10}, {0, 12, 10, 18}, {leaf(1.0f, 0)}, {leaf(2.0f, 1)});
  EXPECT_EQ(out.count, 0u);
  layout[186] = 1, layout[168] = 1;
  out = run({0, 0, 10, 10}, {0, 12, 10, 18}, {leaf(1.0f, 0)}, {leaf(2.0f, 1)});
  ASSERT_EQ(out.count, 1u);
  EXPECT_NEAR(out.entries[0].cost, 3.1f, 1e-5);
  // Rows overlapping vertically beyond s x [183]: rejected.
  out = run({0, 0, 10, 25}, {0, 12, 10, 18}, {leaf(1.0f, 0)}, {leaf(2.0f, 1)});
  EXPECT_EQ(out.count, 0u);
}

TEST_F(PairRuleTest, EveryFailedAllocationFailsAColumnarStack) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  const auto* columnar = api<QeIMathColumnarGrammar>(QE_IMathColumnarGrammar);
  std::fill(std::begin(layout), std::end(layout), 0.0f);
  layout[183] = 1;
  ASSERT_EQ(columnar->addColumnarVerticalPairRule(engine, grammar, pair, first, second), 1);
  // The other columnar builds take their records and boxes on the same span too.
  ASSERT_EQ(columnar->addColumnarHorizontalPairRule(engine, grammar, pair, first, second), 1);
  ASSERT_EQ(columnar->addColumnarSubscriptRule(engine, grammar, pair, first, second), 1);
  ASSERT_EQ(columnar->addColumnarUnderscriptRule(engine, grammar, pair, first, second), 1);
  ASSERT_EQ(columnar->addColumnarDivisionPairRule(engine, grammar, pair, first, second, 8, 1), 1);
  QeRecognitionElement two[2] = {{1, {0, 0, 10, 10}}, {1, {0, 12, 10, 22}}};
  static const int32_t e0[] = {0}, e1[] = {1};
  const Qe2DFixtureEntry top[] = {leaf(1.0f, 0)}, bottom[] = {leaf(2.0f, 1)};
  const Qe2DFixtureList lists[] = {{first, e0, 1, top, 1}, {second, e1, 1, bottom, 1}};
  Qe2DParseFixture f = fixtureOf(two, 2, lists, 2);
  Qe2DFixtureResult out{};
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] { out = {}; },
      [&] { return functions()->parseFixture(context, object(grammar), &f, pair, &out) == 1 && out.count >= 1; },
      [&](bool ok, uint64_t failAt) {
        if (failAt == 0) EXPECT_TRUE(ok);
        else EXPECT_FALSE(ok) << failAt;
      });
  qeAllocSeamDisarm();
  EXPECT_GT(walk.allocations, 0u);
  EXPECT_EQ(walk.failedRuns, walk.allocations);
}

TEST_F(PairRuleTest, ASeededListWithoutEntriesIsNoList) {
  ASSERT_EQ(g->addHorizontalPairRule(engine, grammar, pair, first, second), 1);
  Qe2DFixtureResult out = run({0, 10, 8, 20}, {10, 10, 16, 20}, {leaf(1.0f, 0)}, {});
  EXPECT_EQ(out.count, 0u);
  out = run({0, 10, 8, 20}, {10, 10, 16, 20}, {}, {leaf(2.0f, 1)}, -3);
  EXPECT_EQ(out.count, 0u);
}

TEST_F(PairRuleTest, CellsPassTheirContentThrough) {
  const auto* columnar = api<QeIMathColumnarGrammar>(QE_IMathColumnarGrammar);
  const _qeString cellName = text("cell");
  const int32_t cell = g->createNonTerminalSymbol(engine, grammar, nullptr, &cellName);
  ASSERT_EQ(columnar->addCellRule(engine, grammar, cell, pair, 1, 2, 3, 4), 1);
  ASSERT_EQ(g->addHorizontalPairRule(engine, grammar, pair, first, second), 1);
  const int32_t saved = pair;
  pair = cell;
  Qe2DFixtureResult out = run({0, 10, 8, 20}, {10, 10, 16, 20}, {leaf(1.0f, 0), leaf(1.5f, 2)}, {leaf(2.0f, 1)});
  pair = saved;
  ASSERT_EQ(out.count, 2u);
  EXPECT_NEAR(out.entries[0].cost, 3.0f, 1e-5);
  EXPECT_NEAR(out.entries[1].cost, 3.5f, 1e-5);
  // The pair's nodes, held once more by the cell's derivations.
  EXPECT_EQ(node(out.entries[0]).refCount, 2);
  EXPECT_EQ(node(out.entries[0]).hash, 1026u);
}


namespace {

// Four model indices (label l is index l), offset 0.5 and weight 1/8, every cell its own value: matrix
// 4r + c, the attachment matrices (two rows) 20 / 40 / 60 + 4r + c. Index 0 is its own row; 1 and 3 map
// to row 1, 2 to row 0.
struct AttachmentModel {
  uint8_t matrix[16], attach[8], lower[8], pre[8];
  const uint16_t characters[4] = {0, 1, 2, 3}, rows[4] = {0xFFFF, 1, 0, 1};
  const uint16_t labels[2] = {2, 3}, lowerLabels[2] = {3, 2}, stackLabels[2] = {1, 0};
  QeTransitionModel model{};
  AttachmentModel() {
    for (uint8_t i = 0; i < 16; ++i) matrix[i] = i;
    for (uint8_t i = 0; i < 8; ++i) attach[i] = static_cast<uint8_t>(20 + i), lower[i] = static_cast<uint8_t>(40 + i),
                                    pre[i] = static_cast<uint8_t>(60 + i);
    model.offset = 0.5f;
    model.weight = 0.125f;
    model.matrix = matrix;
    model.size = 4;
    model.characterIndex = characters;
    model.alphabetSize = 4;
    model.startRow = 0xFFFF;
    model.directCount = 1;
    model.rowMap = rows;
    model.attachMatrix = attach;
    model.lowerAttachMatrix = lower;
    model.preAttachMatrix = pre;
    model.attachRows = 2;
    model.labelIndex = labels;
    model.lowerLabelIndex = lowerLabels;
    model.stackLabelIndex = stackLabels;
    model.endColumn = 3;
    model.lowerEndColumn = 2;
    model.barIndex = 2;
    model.barRow = 3;
    model.lowerBarRow = 1;
    model.fractionIndex = 3;
    model.numeratorContext = 0;
    model.denominatorContext = 1;
    model.radicalOpen = 2;
    model.radicalClose = 3;
  }
};

// One transition: offset + weight x cell.
float step(int cell) { return 0.5f + cell / 8.0f; }

}  // namespace

// The geometry of the fixtures above, with a transition model: what each build adds and the indices its node
// takes. The costs without a model are those of the tests above.
TEST_F(PairRuleTest, AttachmentTransitions) {
  const AttachmentModel m;
  transitions = &m.model;
  const _qeString eName = text("E");
  auto fresh = [&] {
    pair = g->createNonTerminalSymbol(engine, grammar, nullptr, &eName);
    std::fill(std::begin(layout), std::end(layout), 0.0f);
  };
  auto expectNode = [&](const Qe2DFixtureResult& out, float cost, uint16_t firstIndex, uint16_t lastIndex) {
    ASSERT_EQ(out.count, 1u);
    EXPECT_NEAR(out.entries[0].cost, cost, 1e-5);
    EXPECT_EQ(node(out.entries[0]).firstIndex, firstIndex);
    EXPECT_EQ(node(out.entries[0]).lastIndex, lastIndex);
  };
  {
    // Two parts, one element each: the rule, its layout, the boxes and labels of the leading and trailing
    // parts (the adder takes the trailing part's symbol first when `overFirst`), the cost, the node's index.
    struct Case {
      const char* name;
      decltype(QeIMathGrammar::addSubscriptRule) QeIMathGrammar::*add;
      bool overFirst;
      std::function<void()> setLayout;
      QeBoundingBox leading, trailing;
      int32_t leadingLabel, trailingLabel;
      float cost;
      uint16_t index;
    };
    const auto subscript = [&] {
      subscriptLayout();
      layout[44] = 1;
      for (int k = 59; k <= 61; ++k) layout[k] = 1;
    };
    const auto superscript = [&] { superscriptLayout(); };
    const auto underscript = [&] { layout[95] = 0.5f, layout[99] = layout[100] = layout[101] = 1; };
    const auto overscript = [&] { layout[95] = 0.5f, layout[99] = layout[100] = layout[101] = 10; };
    const Case cases[] = {
        {"subscript: lower attachment from the base's row, the script's end, the lower label",
         &QeIMathGrammar::addSubscriptRule, false, subscript, {0, 0, 10, 10}, {11, 8, 15, 14}, 0, 1,
         4.0f + step(41) + step(6), 3},
        {"superscript: attachment above, the end column, the label", &QeIMathGrammar::addSuperscriptRule, false,
         superscript, {0, 10, 10, 20}, {11, 2, 16, 9}, 0, 1, 4.9f + step(21) + step(7), 2},
        {"superscript: a base index past directCount takes its row through the map",
         &QeIMathGrammar::addSuperscriptRule, false, superscript, {0, 10, 10, 20}, {11, 2, 16, 9}, 3, 1,
         4.9f + step(25) + step(7), 3},
        {"underscript: lower attachment and the lower label", &QeIMathGrammar::addUnderscriptRule, false,
         underscript, {0, 0, 10, 10}, {2, 12, 8, 18}, 0, 1, 3.0f + step(41) + step(6), 3},
        {"overscript, plain mode: attachment above the base's row, the label index",
         &QeIMathGrammar::addOverscriptRule, true, overscript, {0, 0, 10, 5}, {0, 5, 10, 15}, 1, 0,
         3.0f + step(21) + step(7), 2},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      fresh();
      ASSERT_EQ((g->*c.add)(engine, grammar, pair, c.overFirst ? second : first, c.overFirst ? first : second), 1);
      c.setLayout();
      expectNode(run(c.leading, c.trailing, {leaf(1.0f, c.leadingLabel)}, {leaf(2.0f, c.trailingLabel)}), c.cost,
                 c.index, c.index);
    }
  }
  {
    SCOPED_TRACE("fraction: both sides of the bar, the bar's index");
    fresh();
    ASSERT_EQ(g->addFractionRule(engine, grammar, pair, first, second), 1);
    const int32_t bar = object<QeMathGrammar>(grammar)->fractionBarSymbol;
    layout[106] = layout[107] = layout[108] = 1;
    const Qe2DFixtureResult out =
        parseParts({{first, leaf(1.0f, 0)}, {bar, {0.5f, 2, 0.0f, 1.0f, 0x30000, 0xC00}}, {second, leaf(2.0f, 1)}},
                   {{2, 0, 8, 8}, {0, 10, 10, 11}, {2, 13, 8, 21}});
    expectNode(out, 3.5f + step(12) + step(3) + step(5) + step(5), 2, 2);
  }
  {
    SCOPED_TRACE("square root: into and out of the radical");
    fresh();
    ASSERT_EQ(g->addSqrtRule(engine, grammar, pair, second), 1);
    const int32_t radical = object<QeMathGrammar>(grammar)->radicalSymbol;
    for (int k = 27; k <= 30; ++k) layout[k] = 1;
    const Qe2DFixtureResult out = parseParts({{radical, {0.5f, 2, 0.0f, 1.0f, 0x5, 0xC00}}, {second, leaf(1.0f, 0)}},
                                             {{0, 0, 30, 20}, {10, 5, 25, 18}});
    expectNode(out, 1.5f + step(8) + step(3), 2, 3);
  }
  {
    SCOPED_TRACE("slanted fraction: numerator and denominator contexts, both ways");
    fresh();
    ASSERT_EQ(g->addSlantedFractionRule(engine, grammar, pair, first, second), 1);
    const int32_t slash = object<QeMathGrammar>(grammar)->slashSymbol;
    const Qe2DFixtureResult out = parseParts({{first, leaf(1.0f, 0)}, {slash, leaf(0.5f, 2)}, {second, leaf(2.0f, 1)}},
                                             {{0, 0, 6, 6}, {7, 0, 11, 18}, {12, 12, 18, 18}}, 2);
    expectNode(out, 3.9f + step(0) + step(0) + step(5) + step(5), 0, 1);
  }
  {
    SCOPED_TRACE("prescripts: one transition from the base's first row, the base's indices kept");
    fresh();
    ASSERT_EQ(g->addPresubscriptRule(engine, grammar, pair, second, first), 1);
    subscriptLayout();
    layout[44] = 1, layout[80] = layout[81] = layout[82] = 1;
    transitions = nullptr;
    Qe2DFixtureResult out = run({0, 8, 4, 14}, {5, 0, 15, 10}, {leaf(2.0f, 1)}, {leaf(1.0f, 0)});
    ASSERT_EQ(out.count, 1u);
    const float plain = out.entries[0].cost;
    transitions = &m.model;
    expectNode(run({0, 8, 4, 14}, {5, 0, 15, 10}, {leaf(2.0f, 1)}, {leaf(1.0f, 0)}), plain + step(61), 0, 0);

    fresh();
    ASSERT_EQ(g->addPresuperscriptRule(engine, grammar, pair, second, first), 1);
    for (int k : {62, 76, 77, 78, 86, 87, 88}) layout[k] = 1;
    layout[80] = layout[82] = 1;
    transitions = nullptr;
    out = run({0, 0, 4, 6}, {5, 5, 15, 15}, {leaf(2.0f, 1)}, {leaf(1.0f, 0)});
    ASSERT_EQ(out.count, 1u);
    const float plainUpper = out.entries[0].cost;
    transitions = &m.model;
    expectNode(run({0, 0, 4, 6}, {5, 5, 15, 15}, {leaf(2.0f, 1)}, {leaf(1.0f, 0)}), plainUpper + step(21), 0, 0);
  }
  {
    SCOPED_TRACE("a model without attachment rows: only the end transition, and no label index");
    AttachmentModel bare;
    bare.model.attachRows = 0;
    transitions = &bare.model;
    fresh();
    ASSERT_EQ(g->addSuperscriptRule(engine, grammar, pair, first, second), 1);
    superscriptLayout();
    expectNode(run({0, 10, 10, 20}, {11, 2, 16, 9}, {leaf(1.0f, 0)}, {leaf(2.0f, 1)}), 4.9f + step(7), 0xFFFF,
               0xFFFF);
    transitions = &m.model;
  }
}

}  // namespace
}  // namespace mathtest

namespace mathtest {
namespace {

// The table rule over one seeded cell per element (labels 0, 1, ... at cost 1), layout [0] 0 so that the cells'
// alignment adds nothing; [164] 0.25.
class TableRuleTest : public PairRuleTest {
 protected:
  Qe2DFixtureResult parseCells(const std::vector<QeBoundingBox>& boxes, const std::vector<uint32_t>& flags = {}) {
    const uint32_t n = static_cast<uint32_t>(boxes.size());
    els.clear(), ids.clear(), entries.clear();
    for (uint32_t i = 0; i < n; ++i) {
      els.push_back({1, boxes[i]});
      ids.push_back(static_cast<int32_t>(i));
      entries.push_back({1.0f, static_cast<int32_t>(i), 0.0f, 1.0f, i < flags.size() ? flags[i] : 0u, 0xC00});
    }
    std::vector<Qe2DFixtureList> lists;
    for (uint32_t i = 0; i < n; ++i) lists.push_back({first, &ids[i], 1, &entries[i], 1});
    Qe2DParseFixture f = fixtureOf(els.data(), n, lists.data(), n);
    Qe2DFixtureResult out{};
    EXPECT_EQ(functions()->parseFixture(context, object(grammar), &f, pair, &out), 1) << qeGetErrorMessage(engine);
    EXPECT_EQ(out.spansAfter, out.spansBefore);
    EXPECT_EQ(out.membersAfter, out.membersBefore);
    return out;
  }
  void SetUp() override {
    PairRuleTest::SetUp();
    layout[0] = 0.0f;
    layout[164] = 0.25f;
    ASSERT_EQ(g->addTableRule(engine, grammar, pair, first), 1);
  }
  std::vector<QeRecognitionElement> els;
  std::vector<int32_t> ids;
  std::vector<Qe2DFixtureEntry> entries;
};

TEST_F(TableRuleTest, ATwoByTwoGridOfLabels) {
  const Qe2DFixtureResult out = parseCells({{0, 0, 10, 10}, {30, 0, 40, 10}, {0, 30, 10, 40}, {30, 30, 40, 40}});
  ASSERT_GE(out.count, 1u);
  const QeListEntry* grid = nullptr;
  for (uint32_t i = 0; i < out.count; ++i)
    if (node(out.entries[i]).markFlags == 1) grid = grid ? grid : &out.entries[i];
  ASSERT_NE(grid, nullptr);
  // Four cells at 1.0 each, several rows: + [164].
  EXPECT_NEAR(grid->cost, 4.25f, 1e-5);
  const QeParseNode& n = node(*grid);
  // 910 911 908 1 909 2 908 3 909 4 912
  EXPECT_EQ(n.hash, 1680528805057060u);
  EXPECT_EQ(n.tokenCount, 11);
  EXPECT_EQ(n.extraFlags & 0x10000u, 0x10000u);
  EXPECT_EQ(n.adjacency, 0xC00u);
  EXPECT_EQ(std::vector<float>(n.extent, n.extent + 4), (std::vector<float>{0, 40, 0, 40}));
}

// A grid cell without elements is no position: its row simply has fewer.
TEST_F(TableRuleTest, AnEmptyCellIsNoPosition) {
  const Qe2DFixtureResult out = parseCells({{0, 0, 10, 10}, {30, 0, 40, 10}, {0, 30, 10, 40}});
  const QeListEntry* grid = nullptr;
  for (uint32_t i = 0; i < out.count; ++i)
    if (node(out.entries[i]).markFlags == 1) grid = grid ? grid : &out.entries[i];
  ASSERT_NE(grid, nullptr);
  EXPECT_NEAR(grid->cost, 3.25f, 1e-5);
  // 910 911 908 1 909 2 908 3 912
  EXPECT_EQ(node(*grid).tokenCount, 9);
  // The last row's only position gives the extent's bottom edges.
  EXPECT_EQ(std::vector<float>(node(*grid).extent, node(*grid).extent + 4), (std::vector<float>{0, 40, 0, 10}));
}

TEST_F(TableRuleTest, OneRowTakesTheOffsetOffAndNarrowGapsMerge) {
  // Two cells far apart: one row of two columns, the scored cost less [164].
  Qe2DFixtureResult out = parseCells({{0, 0, 10, 10}, {30, 0, 40, 10}});
  const QeListEntry* grid = nullptr;
  for (uint32_t i = 0; i < out.count; ++i)
    if (node(out.entries[i]).markFlags == 2) grid = grid ? grid : &out.entries[i];
  ASSERT_NE(grid, nullptr);
  EXPECT_NEAR(grid->cost, 1.75f, 1e-5);
  EXPECT_EQ(node(*grid).tokenCount, 7);  // 910 911 908 1 909 2 912

  // A least column gap of 3 x s: the two columns become one group, a single position, no table.
  layout[161] = 3.0f;
  out = parseCells({{0, 0, 10, 10}, {30, 0, 40, 10}});
  for (uint32_t i = 0; i < out.count; ++i) EXPECT_EQ(node(out.entries[i]).extraFlags & 0x10000u, 0u);
}

// One row of two cells 5 apart, a least column gap of s: merged into one column, no table; when the cells'
// nodes are marked as a pair (0x2000 then 0x1000) the gap counts s x [165] more and they stay two columns.
TEST_F(TableRuleTest, APairOfMarkedCellsKeepsItsColumns) {
  layout[161] = 1.0f;
  layout[165] = 1.0f;
  const std::vector<QeBoundingBox> boxes = {{0, 0, 10, 10}, {15, 0, 25, 10}};
  auto tables = [&](const Qe2DFixtureResult& out) {
    uint32_t n = 0;
    for (uint32_t i = 0; i < out.count; ++i) n += (node(out.entries[i]).extraFlags & 0x10000u) ? 1 : 0;
    return n;
  };
  EXPECT_EQ(tables(parseCells(boxes)), 0u);
  EXPECT_EQ(tables(parseCells(boxes, {0x2000, 0x1000})), 1u);
  // Marked the other way round, they merge again.
  EXPECT_EQ(tables(parseCells(boxes, {0x1000, 0x2000})), 0u);
}

TEST_F(TableRuleTest, CellsAndColumns) {
  // A single cell is no table.
  Qe2DFixtureResult out = parseCells({{0, 0, 10, 10}});
  for (uint32_t i = 0; i < out.count; ++i) EXPECT_EQ(node(out.entries[i]).extraFlags & 0x10000u, 0u);

  // A narrow cell (14..16) above two wide ones (0..10, 30..40): three columns, the narrow one between.
  const std::vector<QeBoundingBox> boxes = {{14, 0, 16, 10}, {0, 20, 10, 30}, {30, 20, 40, 30}};
  out = parseCells(boxes);
  const QeListEntry* grid = nullptr;
  for (uint32_t i = 0; i < out.count; ++i)
    if (node(out.entries[i]).markFlags == 1) grid = grid ? grid : &out.entries[i];
  ASSERT_NE(grid, nullptr);
  // 910 911 908 909 1 908 2 909 909 3 912
  EXPECT_EQ(node(*grid).tokenCount, 11);
  // Widened to s about its centre (10..20) it touches the first wide cell's right edge: one column with it.
  layout[166] = 1.0f;
  out = parseCells(boxes);
  grid = nullptr;
  for (uint32_t i = 0; i < out.count; ++i)
    if (node(out.entries[i]).markFlags == 1) grid = grid ? grid : &out.entries[i];
  ASSERT_NE(grid, nullptr);
  // Widened, the top cell joins the first column: 910 911 908 1 908 2 909 3 912.
  EXPECT_EQ(node(*grid).tokenCount, 9);
}

}  // namespace
}  // namespace mathtest
