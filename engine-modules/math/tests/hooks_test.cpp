// Builder hooks, input ranges and freeze flags, and the stroke point lists.
#include <cfloat>
#include <vector>

#include "math_engine.h"
#include "tables.h"

namespace mathtest {
namespace {

class MathHooksTest : public MathEngineTest {
 protected:
  void SetUp() override {
    MathEngineTest::SetUp();
    document = newDocument();
    ASSERT_NE(document, nullptr);
    doc = object<QeMathDocument>(document);
  }
  void* root() { return doc->parseTree; }
  _qeReference* document = nullptr;
  QeMathDocument* doc = nullptr;
};

TEST_F(MathHooksTest, TheFirstBeginOfABuildResetsTheStack) {
  HookBuilder b(context, doc);
  EXPECT_EQ(b.rule("horizontal pair"), 0);  // no non-terminal on top
  EXPECT_EQ(b.endRule(), 0);
  EXPECT_EQ(b.endNt(), 0);
  ASSERT_EQ(b.nt("a"), 1);
  ASSERT_EQ(b.rule("r"), 1);
  EXPECT_EQ(doc->stackCount, 2u);
  // A new build (nothing cached) starts over whatever the stack held.
  b.hooks()->setParseTree(context, doc, nullptr);
  ASSERT_EQ(b.terminal("t", "x", {}, 0.5f, false), 1);
  EXPECT_EQ(doc->stackCount, 1u);
  EXPECT_TRUE(math::isTerminal(context, root()));
  // A terminal takes no child.
  EXPECT_EQ(b.nt("b"), 0);
  EXPECT_EQ(doc->stackCount, 1u);
}

TEST_F(MathHooksTest, CandidateHooksNeedATerminalOnTop) {
  HookBuilder b(context, doc);
  const QeLabelText label{"x", 1};
  const QeInputRangeSpan none{nullptr, 0};
  const Qe2DDocumentMethods* hooks = b.hooks();
  EXPECT_EQ(hooks->addCandidate(context, doc, &label, 1, 1), 0);
  EXPECT_EQ(hooks->addCandidateCharacter(context, doc, &label, &none, 0, 0), 0);
  ASSERT_EQ(b.nt("a"), 1);
  EXPECT_EQ(hooks->addCandidate(context, doc, &label, 1, 1), 0);
  EXPECT_EQ(hooks->topCandidateScore(context, doc), 0.0f);
  EXPECT_EQ(hooks->acceptHook(context, doc), 1);
  ASSERT_EQ(b.rule("identity"), 1);
  ASSERT_EQ(b.terminal("t", "", {}, 0.25f, false), 1);
  EXPECT_EQ(hooks->topCandidateScore(context, doc), 0.25f);
  auto* terminal = static_cast<Qe2DTerminalNode*>(doc->stack[doc->stackCount - 1]);
  EXPECT_EQ(terminal->candidates[0].label.length, 0u);
  // A character needs a candidate: a fresh terminal has none.
  b.endNt();
  ASSERT_EQ(hooks->endRule(context, doc), 1);
  ASSERT_EQ(b.rule("identity"), 1);
  const QeNameDescriptor name{"u", 1, 0};
  ASSERT_EQ(hooks->beginTerminal(context, doc, &name, -1), 1);
  EXPECT_EQ(hooks->addCandidateCharacter(context, doc, &label, &none, 0, 0), 0);
}

TEST_F(MathHooksTest, OpenRangesRunToTheEndOfTheirComponent) {
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(addStroke(document, 4));
  ASSERT_TRUE(addStroke(document, 10));                                                    // component 3
  ASSERT_TRUE(documents->addCharacter(engine, document, inputCharacter("x"), 0, 0, 1, 1));  // component 4
  HookBuilder b(context, doc);
  ASSERT_EQ(b.nt("e"), 1);
  ASSERT_EQ(b.rule("horizontal pair"), 1);
  ASSERT_EQ(b.symbol("a", 3), 1);
  ASSERT_EQ(b.symbol("x", 4), 1);
  const auto* pair = static_cast<Qe2DRuleNode*>(doc->stack[1]);
  auto lastOf = [&](int child) {
    return static_cast<Qe2DTerminalNode*>(pair->children[child])->candidates[0].characters[0].ranges.data[0].last;
  };
  EXPECT_EQ(lastOf(0), 9.0f);
  EXPECT_EQ(lastOf(1), 3.0f);
  // Component 5 of five: the character stays, the hook fails.
  EXPECT_EQ(b.terminal("s", "b", {{"b", {{5, 0.0f, FLT_MAX}}, 0, 0}}), 0);
  const auto* failed = static_cast<Qe2DTerminalNode*>(doc->stack[doc->stackCount - 1]);
  EXPECT_EQ(failed->candidates[0].characterCount, 1u);
  ASSERT_EQ(b.hooks()->endTerminal(context, doc), 1);
  // A null range pointer gives zeroed ranges.
  EXPECT_EQ(b.terminal("s", "c", {}, 0.5f, false), 1);
  const QeLabelText label{"c", 1};
  const QeInputRangeSpan zeroed{nullptr, 2};
  ASSERT_EQ(b.hooks()->addCandidateCharacter(context, doc, &label, &zeroed, 0, 0), 1);
  const auto* c = static_cast<Qe2DTerminalNode*>(doc->stack[doc->stackCount - 1]);
  EXPECT_EQ(c->candidates[0].characters[0].ranges.count, 2u);
  EXPECT_EQ(c->candidates[0].characters[0].ranges.data[1].component, 0);
}

// One tree per case: flags of the root after the build closes it.
TEST_F(MathHooksTest, FreezeFlags) {
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(addStroke(document, 5));
  using C = HookBuilder::Character;
  auto fresh = [&] { math::methodsOf<Qe2DDocumentMethods>(doc)->resetBuild(context, doc); };

  // A terminal whose characters are frozen, not, frozen.
  fresh();
  HookBuilder b(context, doc);
  ASSERT_EQ(b.terminal("t", "aba", {C{"a", {{0, 0, 1}}, 1, 0}, C{"b", {{1, 0, 1}}, 0, 0}, C{"a", {{2, 0, 1}}, 1, 0}}),
            1);
  EXPECT_EQ(math::nodeFlags(context, root()), 14);
  // A terminal with no characters counts as complete.
  fresh();
  ASSERT_EQ(b.terminal("t", "a", {}), 1);
  EXPECT_EQ(math::nodeFlags(context, root()), 1);

  struct Case {
    const char* rule;
    std::vector<int> children;  // freeze state per child terminal; -1 absent
    int32_t result;             // root flags, -1: the build fails
  } cases[] = {
      {"horizontal pair", {1, 0}, 2 | 4},
      {"horizontal pair", {0, 1}, 2 | 8},
      {"horizontal pair", {1, 1}, 1 | 2 | 4 | 8},
      {"fraction", {1, -1, 1}, 1 | 2 | 4 | 8},  // no numerator: bar and denominator decide
      {"fraction", {1, 0, -1}, 2 | 4 | 8},
      {"fraction", {0, -1, 1}, 2},
      {"columnar addition", {1, 1}, 1 | 2},
      {"vertical list", {-1, -1}, 1},
      {"identity", {2}, 2},
      {"widget", {1}, -1},
  };
  for (const Case& c : cases) {
    fresh();
    ASSERT_EQ(b.nt("e"), 1);
    ASSERT_EQ(b.rule(c.rule), 1);
    int component = 0;
    for (int state : c.children) {
      if (state < 0) {
        math::ruleBase(context)->addChild(context, doc->stack[1], nullptr);
        continue;
      }
      ASSERT_EQ(b.symbol("s", component++, static_cast<uint8_t>(state)), 1);
    }
    ASSERT_EQ(b.endRule(), 1);
    EXPECT_EQ(b.endNt(), c.result < 0 ? 0 : 1) << c.rule;
    if (c.result >= 0) {
      EXPECT_EQ(math::nodeFlags(context, root()), c.result) << c.rule;
    }
  }
}

TEST_F(MathHooksTest, RangesOfANonTerminalAreMergedPerComponent) {
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(addStroke(document, 10));
  HookBuilder b(context, doc);
  using C = HookBuilder::Character;
  ASSERT_EQ(b.nt("e"), 1);
  ASSERT_EQ(b.rule("horizontal pair"), 1);
  ASSERT_EQ(b.terminal("t", "a", {C{"a", {{2, 0, 5}}, 0, 0}}), 1);
  ASSERT_EQ(b.terminal("t", "b", {C{"b", {{2, 5, 9}, {1, 0, 4}}, 0, 0}}), 1);
  ASSERT_EQ(b.endRule(), 1);
  ASSERT_EQ(b.endNt(), 1);
  const auto* e = static_cast<Qe2DNonTerminalNode*>(root());
  ASSERT_EQ(e->ranges.count, 2u);
  EXPECT_EQ(e->ranges.data[0].component, 2);
  EXPECT_EQ(e->ranges.data[0].first, 0.0f);
  EXPECT_EQ(e->ranges.data[0].last, 9.0f);
  EXPECT_EQ(e->ranges.data[1].component, 1);
}

TEST(MathRanges, NormalizeMergesOverlappingRangesOfOneComponent) {
  struct Case {
    std::vector<QeInputRange> in, out;
  } cases[] = {
      {{{2, 0, 5}, {2, 5, 9}}, {{2, 0, 9}}},
      {{{2, 0, 4}, {2, 5, 9}}, {{2, 0, 4}, {2, 5, 9}}},
      {{{2, 0, 4}, {3, 1, 2}, {2, 3, 9}}, {{2, 0, 9}, {3, 1, 2}}},
      {{{1, 3, 4}, {1, 0, 9}}, {{1, 0, 9}}},
      {{}, {}},
  };
  for (Case& c : cases) {
    QeInputRangeList list{c.in.data(), static_cast<uint32_t>(c.in.size()), static_cast<uint32_t>(c.in.size())};
    math::normalizeRanges(list);
    ASSERT_EQ(list.count, c.out.size());
    for (size_t i = 0; i < c.out.size(); ++i) {
      EXPECT_EQ(list.data[i].component, c.out[i].component);
      EXPECT_EQ(list.data[i].first, c.out[i].first);
      EXPECT_EQ(list.data[i].last, c.out[i].last);
    }
  }
}

class StrokePointListTest : public MathEngineTest {
 protected:
  void TearDown() override {
    math::freeStrokePointList(context, &list);
    MathEngineTest::TearDown();
  }
  QeStrokePointList list{};
};

TEST_F(StrokePointListTest, GrowsInStepsAndRebasesItsOwnPoints) {
  math::initStrokePointList(context, &list);
  qeSetError(engine, 0);
  EXPECT_EQ(math::appendStrokePoint(context, &list, {1, 2}), 0);
  EXPECT_EQ(error(), 0x2000000);
  ASSERT_EQ(math::beginStroke(context, &list), 1);
  EXPECT_EQ(list.strokeEndCapacity, 8u);
  EXPECT_EQ(math::strokeFirstPoint(context, &list, 0), math::strokePointOffset(context, &list, 0));
  ASSERT_EQ(math::appendStrokePoint(context, &list, {1, 2}), 1);
  EXPECT_EQ(list.pointCapacity, 64u);
  ASSERT_EQ(math::reserveStrokePointList(context, &list, 100, 0), 1);
  EXPECT_EQ(list.pointCapacity, 128u);
  for (int i = 1; i < 128; ++i) ASSERT_EQ(math::appendStrokePoint(context, &list, {float(i), float(-i)}), 1);
  // Copying the list's own first 64 points grows the array under the source.
  ASSERT_EQ(math::beginStroke(context, &list), 1);
  ASSERT_EQ(math::appendStrokePoints(context, &list, list.points, 64), 1);
  EXPECT_EQ(list.strokeEnds[1], 192);
  EXPECT_EQ(list.points[128 + 63].x, 63.0f);
  EXPECT_EQ(list.points[128].x, 1.0f);

  QeBoundingBox box{};
  math::pointRangeBox(context, &list, list.points + 5, list.points + 5, &box);
  EXPECT_EQ(box.minX, 0.0f);
  EXPECT_EQ(box.maxY, 0.0f);
  math::pointRangeBox(context, &list, list.points + 1, list.points + 4, &box);
  EXPECT_EQ(box.minX, 1.0f);
  EXPECT_EQ(box.maxX, 3.0f);
  EXPECT_EQ(box.minY, -3.0f);
  EXPECT_EQ(box.maxY, -1.0f);
  QeBoundingBox empty{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
  math::unionBox(context, &empty, &box);
  EXPECT_EQ(std::memcmp(&empty, &box, sizeof box), 0);

  Qe2DPoint mean{};
  math::strokeMeanPoint(context, &list, 0, &mean);
  EXPECT_EQ(mean.x, 8129.0f / 128.0f);  // 1, then 1 to 127
  math::clearStrokePointList(context, &list);
  ASSERT_EQ(math::beginStroke(context, &list), 1);
  EXPECT_EQ(list.strokeEnds[0], 0);
  math::strokeMeanPoint(context, &list, 0, &mean);
  EXPECT_TRUE(std::isnan(mean.x));
}

}  // namespace
}  // namespace mathtest

namespace mathtest {
namespace {

class BoundaryFeaturesTest : public StrokePointListTest {
 protected:
  void stroke(std::initializer_list<Qe2DPoint> points) {
    ASSERT_EQ(math::beginStroke(context, &list), 1);
    for (Qe2DPoint p : points) ASSERT_EQ(math::appendStrokePoint(context, &list, p), 1);
  }
  std::vector<float> features(int32_t a, int32_t d = 85, int32_t* result = nullptr) {
    std::vector<float> out(91, 99.0f);
    const int32_t r = math::computeBoundaryFeatures(context, &list, a, out.data(), 0, 10, d, 0);
    if (result) *result = r;
    return out;
  }
};

TEST_F(BoundaryFeaturesTest, WithoutAThirdStrokeTheRestIsZero) {
  stroke({{0, 0}, {0, 10}});  // vertical
  stroke({{5, 3}});           // one point
  for (int32_t d : {85, 90}) {
    int32_t result = 0;
    const std::vector<float> f = features(1, d, &result);
    EXPECT_EQ(result, 1) << d;
    for (int i = 45; i < d; ++i) EXPECT_EQ(f[size_t(i)], 0.0f) << i;
    EXPECT_EQ(f[42], 0.0f);  // a vertical stroke's own direction
    EXPECT_EQ(f[19], 0.0f);  // a point: no ratio, diagonal or area
    EXPECT_EQ(f[21], 0.0f);
    EXPECT_EQ(f[23], 0.0f);
    EXPECT_EQ(f[18], -10.0f);  // no width, some height
  }
}

TEST_F(BoundaryFeaturesTest, AThirdStrokeFillsEveryPositionWithinBounds) {
  stroke({{0, 0}, {10, 10}});
  stroke({{1000, -500}, {1200, 900}});
  stroke({{-3000, 40}, {-2990, 41}, {-2980, 45}});
  int32_t result = 0;
  std::vector<float> f = features(1, 85, &result);
  EXPECT_EQ(result, 1);
  for (int i = 0; i < 85; ++i) {
    EXPECT_GE(f[size_t(i)], -10.0f) << i;
    EXPECT_LE(f[size_t(i)], 10.0f) << i;
  }
  EXPECT_EQ(f[85], 99.0f);  // nothing past the vector
  f = features(1, 84, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(math::computeBoundaryFeatures(context, &list, 0, f.data(), 0, 10, 85, 0), 0);
  EXPECT_EQ(math::computeBoundaryFeatures(context, &list, 3, f.data(), 0, 10, 85, 0), 0);
}

}  // namespace
}  // namespace mathtest
