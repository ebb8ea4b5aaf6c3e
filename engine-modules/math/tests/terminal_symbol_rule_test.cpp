// The terminal symbol rule's search on the stand-in's parse fixture: labels of several characters cut from a
// span along the trie, each character from the character model's seeded lists.
#include <vector>

#include "math_engine.h"
#include "qe/alloc_seam.h"
#include "qe/alloc_walk.h"

namespace mathtest {
namespace {

class TerminalSymbolRuleTest : public MathEngineTest {
 protected:
  void SetUp() override {
    MathEngineTest::SetUp();
    g = api<QeIMathGrammar>(QE_IMathGrammar);
    grammar = qeCreateObject(engine, QE_MathGrammar);
    owned.push_back(grammar);
    alphabet = alphabetOf({"a", "b", "c", "d"});
    layout[7] = 0.25f;  // each further character
  }
  int32_t word(const char* labels) {
    const _qeString name = text("word"), words = text(labels);
    return g->createTerminalSymbol(engine, grammar, nullptr, &name, &words);
  }
  const Qe2DGrammarFunctions* functions() const {
    return static_cast<const Qe2DGrammarFunctions*>(qeServices(context)->types->getFunctionTable(context, QE_2DGrammar));
  }
  struct Seed {
    std::vector<int32_t> elements;
    std::vector<Qe2DFixtureEntry> entries;
  };
  Qe2DFixtureResult run(int32_t symbol, const std::vector<QeBoundingBox>& boxes, const std::vector<Seed>& seeds,
                        uint8_t perSymbol = 1) {
    std::vector<QeRecognitionElement> elements;
    for (const QeBoundingBox& b : boxes) elements.push_back({1, b});
    std::vector<Qe2DFixtureList> lists;
    for (const Seed& s : seeds)
      lists.push_back({QE_2D_CHARACTER_LIST, s.elements.data(), static_cast<uint32_t>(s.elements.size()),
                       s.entries.data(), static_cast<uint32_t>(s.entries.size())});
    Qe2DParseFixture f{};
    f.elements = elements.data();
    f.elementCount = static_cast<uint32_t>(elements.size());
    f.maxElementsPerSymbol = perSymbol;
    f.scale = 10;
    f.layout = layout;
    f.alphabet = object(alphabet);
    f.termConstraint = -1;
    f.structureConstraint = -2;
    f.listFloor = -2;
    f.lists = lists.data();
    f.listCount = static_cast<uint32_t>(lists.size());
    f.rankSumLimit = 32;
    Qe2DFixtureResult out{};
    EXPECT_EQ(functions()->parseFixture(context, object(grammar), &f, symbol, &out), 1) << qeGetErrorMessage(engine);
    EXPECT_EQ(out.spansAfter, out.spansBefore);
    EXPECT_EQ(out.membersAfter, out.membersBefore);
    if (walk && qeAllocSeamAvailable()) {
      // Every failed allocation fails the parse.
      Qe2DFixtureResult again{};
      const qe::AllocWalk w = qe::walkAllocations(
          [&] { again = {}; },
          [&] {
            return functions()->parseFixture(context, object(grammar), &f, symbol, &again) == 1 &&
                   again.count == out.count;
          },
          [&](bool ok, uint64_t failAt) {
            if (failAt == 0) {
              EXPECT_TRUE(ok);
            } else {
              EXPECT_FALSE(ok) << failAt;
            }
          });
      qeAllocSeamDisarm();
      EXPECT_GT(w.allocations, 0u);
      EXPECT_EQ(w.failedRuns, w.allocations);
    }
    return out;
  }
  const QeParseNode& node(const QeListEntry& e) const { return object<QeMathGrammar>(grammar)->nodes.items[e.node]; }
  static Qe2DFixtureEntry leaf(int32_t label, float cost) { return {cost, label, 0.0f, 1.0f, 0, 0xC00}; }

  const QeIMathGrammar* g = nullptr;
  _qeReference* grammar = nullptr;
  _qeReference* alphabet = nullptr;
  float layout[226] = {};
  bool walk = false;
};

TEST_F(TerminalSymbolRuleTest, AWordIsCutAlongTheTrie) {
  const int32_t w = word("ab abc");
  ASSERT_GE(w, 0) << qeGetErrorMessage(engine);
  const std::vector<QeBoundingBox> boxes = {{0, 0, 8, 10}, {10, 0, 18, 10}, {20, 0, 28, 10}};
  walk = true;
  const Qe2DFixtureResult out =
      run(w, boxes, {{{0}, {leaf(0, 1.0f)}}, {{1}, {leaf(1, 0.5f)}}, {{2}, {leaf(2, 2.0f), leaf(1, 3.0f)}}});
  // "abc": 1 + 0.5 + 2 and two further characters; "ab" with b over the last element: 1 + 3 + 0.25 does not
  // use the middle element, so the only cut over all three is "abc" (b cannot take two elements here).
  ASSERT_EQ(out.count, 1u);
  EXPECT_NEAR(out.entries[0].cost, 4.0f, 1e-5f);
  const QeParseNode& n = node(out.entries[0]);
  EXPECT_EQ(n.tokenCount, 3);
  EXPECT_EQ(n.hash, (1u * 1024 + 2) * 1024 + 3);  // tokens a, b, c (label + 1)
  EXPECT_EQ(n.extraFlags & 0x400u, 0x400u);
  EXPECT_FLOAT_EQ(n.extent[0], 0.0f);
  EXPECT_FLOAT_EQ(n.extent[1], 28.0f);
}

TEST_F(TerminalSymbolRuleTest, EdgeCases) {
  const int32_t w = word("ab");
  ASSERT_GE(w, 0);
  // One element: single characters are the base's terminals.
  EXPECT_EQ(run(w, {{0, 0, 8, 10}}, {{{0}, {leaf(0, 1.0f)}}}).count, 0u);
  // A gap of more than s after the first character ends the cut; s exactly passes.
  EXPECT_EQ(run(w, {{0, 0, 8, 10}, {19, 0, 27, 10}}, {{{0}, {leaf(0, 1.0f)}}, {{1}, {leaf(1, 1.0f)}}}).count, 0u);
  const Qe2DFixtureResult atLimit =
      run(w, {{0, 0, 8, 10}, {18, 0, 26, 10}}, {{{0}, {leaf(0, 1.0f)}}, {{1}, {leaf(1, 1.0f)}}});
  ASSERT_EQ(atLimit.count, 1u);
  EXPECT_NEAR(atLimit.entries[0].cost, 2.25f, 1e-5f);
  // A label completes only on a character that may end it: "a" alone is no word of "ab".
  EXPECT_EQ(run(w, {{0, 0, 8, 10}, {10, 0, 18, 10}}, {{{0}, {leaf(0, 1.0f)}}, {{1}, {leaf(0, 1.0f)}}}).count, 0u);
  // A character outside the trie's labels (d) finds no slot.
  EXPECT_EQ(run(w, {{0, 0, 8, 10}, {10, 0, 18, 10}}, {{{0}, {leaf(3, 1.0f)}}, {{1}, {leaf(1, 1.0f)}}}).count, 0u);
}

// Two cuts that read the same characters keep one derivation, the cheaper.
TEST_F(TerminalSymbolRuleTest, EqualTokenSequencesKeepTheCheaper) {
  const int32_t w = word("ab");
  ASSERT_GE(w, 0);
  const std::vector<QeBoundingBox> boxes = {{0, 0, 4, 10}, {5, 0, 9, 10}, {10, 0, 14, 10}};
  const Qe2DFixtureResult out = run(w, boxes,
                                    {{{0}, {leaf(0, 1.0f)}},
                                     {{1, 2}, {leaf(1, 1.0f)}},
                                     {{0, 1}, {leaf(0, 0.5f)}},
                                     {{2}, {leaf(1, 0.5f)}}},
                                    2);
  ASSERT_EQ(out.count, 1u);
  EXPECT_NEAR(out.entries[0].cost, 1.25f, 1e-5f);
  EXPECT_EQ(node(out.entries[0]).tokenCount, 2);
}

}  // namespace
}  // namespace mathtest
