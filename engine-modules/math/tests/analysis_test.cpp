// Analysis of a built tree: leftover ink, line flags and segments, fence states, and the reports of the
// frozen-context walk.
#include <vector>

#include "math_engine.h"
#include "tables.h"

namespace mathtest {
namespace {

using C = HookBuilder::Character;

class MathAnalysisTest : public MathEngineTest {
 protected:
  void SetUp() override {
    MathEngineTest::SetUp();
    document = newDocument();
    ASSERT_NE(document, nullptr);
    doc = object<QeMathDocument>(document);
  }
  // A two-point stroke from (x, y0) to (x + 1, y1).
  void stroke(float x, float y0, float y1) {
    const float xs[] = {x, x + 1}, ys[] = {y0, y1};
    ASSERT_TRUE(documents->addStroke(engine, document, xs, 4, ys, 4, 2));
  }
  int32_t analyse() { return math::methodsOf<Qe2DDocumentMethods>(doc)->analyseResult(context, doc, nullptr); }
  // A terminal of one set character (character state 1) over a component.
  static C set(const char* label, int32_t component, uint8_t freeze = 0) {
    return C{label, {{component, 0, 1}}, freeze, 1};
  }
  uint32_t bits(int32_t start) { return doc->base.bitsets.items[start]; }
  std::vector<uint32_t> masks() {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < doc->base.reports.count; ++i) out.push_back(doc->base.reports.items[i].mask);
    return out;
  }
  std::vector<int32_t> codes() {
    std::vector<int32_t> out;
    for (uint32_t i = 0; i < doc->base.constructs.count; ++i) out.push_back(doc->base.constructs.items[i].words[2]);
    return out;
  }
  _qeReference* document = nullptr;
  QeMathDocument* doc = nullptr;
};

TEST_F(MathAnalysisTest, WithoutATreeOnlyTheStartIsCalled) {
  doc->base.reports.count = 0;
  math::documentBase(context)->reportSymbol(context, doc, nullptr, 5);
  EXPECT_EQ(analyse(), 1);
  EXPECT_EQ(doc->base.reports.count, 0u);  // emptied by the start of the analysis
  EXPECT_EQ(doc->base.resultCurrent, 0);
  EXPECT_EQ(doc->base.bitsets.count, 0u);
}

TEST_F(MathAnalysisTest, AStrayStrokeBelowALineJoinsItsSegment) {
  stroke(0, 0, 1);
  stroke(2, 0, 1);
  stroke(1, 5, 6);  // not in the tree
  HookBuilder b(context, doc);
  ASSERT_EQ(b.nt("e"), 1);
  ASSERT_EQ(b.rule("horizontal pair"), 1);
  ASSERT_EQ(b.terminal("t", "a", {set("a", 0)}), 1);
  ASSERT_EQ(b.terminal("t", "b", {set("b", 1)}), 1);
  b.endRule(), b.endNt();
  ASSERT_EQ(analyse(), 1);
  EXPECT_EQ(doc->base.resultCurrent, 1);
  EXPECT_EQ(bits(doc->base.bitsetStarts[0]), 0b100u);  // the used, unfrozen characters are dropped
  EXPECT_EQ(bits(doc->base.bitsetStarts[2]), 0b100u);  // leftover
  ASSERT_EQ(doc->base.lineFlags.count, 1u);
  EXPECT_EQ(doc->base.lineFlags.items[0], 1);
  ASSERT_EQ(doc->base.segments.count, 1u);
  const QeSegmentRecord& segment = doc->base.segments.items[0];
  EXPECT_EQ(segment.words[1], 0);
  EXPECT_EQ(segment.words[2], 0);
  EXPECT_EQ(bits(segment.words[0]), 0b111u);
  EXPECT_EQ(codes(), std::vector<int32_t>{9});
  EXPECT_EQ(masks(), (std::vector<uint32_t>{0x8, 0x4}));
}

// Lines of a vertical list: one at y 0-1, an empty one, one at y 10-11; a stray stroke in between or not.
TEST_F(MathAnalysisTest, EmptyLinesJoinATouchedNeighbourOrStandAlone) {
  for (bool stray : {true, false}) {
    math::methodsOf<Qe2DDocumentMethods>(doc)->resetBuild(context, doc);
    documents->clear(engine, document);
    stroke(0, 0, 1);
    stroke(0, 10, 11);
    if (stray) stroke(5, 3, 4);
    HookBuilder b(context, doc);
    ASSERT_EQ(b.nt("e"), 1);
    ASSERT_EQ(b.rule("vertical list"), 1);
    ASSERT_EQ(b.terminal("t", "a", {set("a", 0)}), 1);
    ASSERT_EQ(b.terminal("t", "", {}), 1);
    ASSERT_EQ(b.terminal("t", "b", {set("b", 1)}), 1);
    b.endRule(), b.endNt();
    ASSERT_EQ(analyse(), 1);
    const QeInt32Array& flags = doc->base.lineFlags;
    ASSERT_EQ(flags.count, 3u);
    if (stray) {
      EXPECT_EQ(flags.items[0], 1);
      EXPECT_EQ(flags.items[1], 3);
      EXPECT_EQ(flags.items[2], 1);
      ASSERT_EQ(doc->base.segments.count, 1u);
      EXPECT_EQ(doc->base.segments.items[0].words[1], 0);
      EXPECT_EQ(doc->base.segments.items[0].words[2], 2);
      EXPECT_EQ(bits(doc->base.segments.items[0].words[0]), 0b111u);
    } else {
      EXPECT_EQ(flags.items[0], 0);
      EXPECT_EQ(flags.items[1], 3);
      EXPECT_EQ(flags.items[2], 0);
      ASSERT_EQ(doc->base.segments.count, 1u);
      EXPECT_EQ(doc->base.segments.items[0].words[1], 1);
      EXPECT_EQ(doc->base.segments.items[0].words[2], 1);
      EXPECT_EQ(bits(doc->base.segments.items[0].words[0]), 0u);
    }
  }
}

TEST_F(MathAnalysisTest, ATableInAFenceWithAFrozenOpeningIsSetApart) {
  for (bool frozenOpening : {true, false}) {
    math::methodsOf<Qe2DDocumentMethods>(doc)->resetBuild(context, doc);
    documents->clear(engine, document);
    for (int i = 0; i < 3; ++i) stroke(float(i), 0, 1);
    HookBuilder b(context, doc);
    ASSERT_EQ(b.nt("e"), 1);
    ASSERT_EQ(b.rule("fence"), 1);
    ASSERT_EQ(b.nt("content"), 1);
    ASSERT_EQ(b.rule("identity"), 1);
    ASSERT_EQ(b.nt("grid"), 1);
    ASSERT_EQ(b.table("table", 1, 1), 1);
    ASSERT_EQ(b.cell(0, 0, 0, 0), 1);
    ASSERT_EQ(b.rule("identity"), 1);
    ASSERT_EQ(b.terminal("t", "1", {set("1", 0)}), 1);
    b.endRule(), b.endCell(), b.endTable(), b.endNt(), b.endRule(), b.endNt();
    ASSERT_EQ(b.terminal("t", "(", {set("(", 1, frozenOpening ? 1 : 0)}), 1);
    ASSERT_EQ(b.terminal("t", ")", {set(")", 2)}), 1);
    b.endRule(), b.endNt();
    ASSERT_EQ(analyse(), 1) << frozenOpening;
    // The character of the cell: turned to 2 under the frozen opening, and then kept in the first bitset.
    auto* e = static_cast<Qe2DNonTerminalNode*>(doc->parseTree);
    auto* fence = static_cast<Qe2DRuleNode*>(e->candidates[0]);
    auto* content = static_cast<Qe2DNonTerminalNode*>(fence->children[0]);
    auto* grid = static_cast<Qe2DNonTerminalNode*>(static_cast<Qe2DRuleNode*>(content->candidates[0])->children[0]);
    auto* table = static_cast<Qe2DRuleNode*>(grid->candidates[0]);
    auto* cell = static_cast<Qe2DNonTerminalNode*>(table->children[0]);
    auto* one = static_cast<Qe2DTerminalNode*>(static_cast<Qe2DRuleNode*>(cell->candidates[0])->children[0]);
    EXPECT_EQ(one->candidates[0].characters[0].characterState, frozenOpening ? 2 : 1);
    EXPECT_EQ(bits(doc->base.bitsetStarts[0]) & 1u, frozenOpening ? 1u : 0u);
  }
}

TEST_F(MathAnalysisTest, WalkMasksAndCodes) {
  for (int i = 0; i < 3; ++i) stroke(float(i), 0, 1);
  struct Case {
    const char* rule;
    std::vector<uint8_t> freeze;  // per child terminal
    std::vector<uint32_t> masks;
    std::vector<int32_t> codes;  // after the line's 9
  } cases[] = {
      {"horizontal pair", {0, 1}, {0x800}, {}},
      {"horizontal pair", {1, 0}, {0x400}, {}},
      {"fraction", {0, 1, 1}, {0}, {}},
      {"fraction", {0, 1, 0}, {0, 0}, {3}},
      {"fraction", {0, 0, 1}, {0, 0}, {2}},
      {"fraction", {0, 0, 0}, {0, 0, 0}, {4}},
      {"fraction", {1, 0, 0}, {0xC00, 0xC00}, {}},
      {"superscript", {1, 0}, {0xC00}, {}},
      {"superscript", {0, 0}, {0x2, 0x1}, {}},
      {"sqrt", {0, 0}, {0, 0}, {5}},
      {"overscript", {0, 0}, {0, 0}, {2}},
      {"widget", {0, 0}, {}, {}},
  };
  for (const Case& c : cases) {
    math::methodsOf<Qe2DDocumentMethods>(doc)->resetBuild(context, doc);
    HookBuilder b(context, doc);
    ASSERT_EQ(b.nt("e"), 1);
    ASSERT_EQ(b.rule(c.rule), 1);
    for (size_t i = 0; i < c.freeze.size(); ++i)
      ASSERT_EQ(b.terminal("t", "s", {set("s", int32_t(i), c.freeze[i])}), 1);
    b.endRule();
    if (math::sameName(c.rule, "widget")) {
      // Not a rule the freeze flags know: the build fails, the walk passes it by.
      EXPECT_EQ(b.endNt(), 0);
      static_cast<Qe2DNonTerminalNode*>(doc->parseTree)->flags = 0;
    } else {
      ASSERT_EQ(b.endNt(), 1);
    }
    ASSERT_EQ(analyse(), 1) << c.rule;
    EXPECT_EQ(masks(), c.masks) << c.rule;
    std::vector<int32_t> expected{9};
    expected.insert(expected.end(), c.codes.begin(), c.codes.end());
    EXPECT_EQ(codes(), expected) << c.rule;
  }
}

// A 2 x 2 table whose row 0 is frozen; row 1 holds one unfrozen cell, or two.
TEST_F(MathAnalysisTest, TableRowsAndColumns) {
  for (int i = 0; i < 4; ++i) stroke(float(i), 0, 1);
  for (bool secondUnfrozenRow : {false, true}) {
    math::methodsOf<Qe2DDocumentMethods>(doc)->resetBuild(context, doc);
    HookBuilder b(context, doc);
    ASSERT_EQ(b.nt("e"), 1);
    ASSERT_EQ(b.table("table", 2, 2), 1);
    struct Cell {
      int32_t row, column;
      uint8_t freeze;
    } cells[] = {{0, 0, 1}, {0, 1, secondUnfrozenRow ? uint8_t(0) : uint8_t(1)}, {1, 0, 0}};
    int component = 0;
    for (const Cell& cell : cells) {
      ASSERT_EQ(b.cell(cell.row, cell.row, cell.column, cell.column), 1);
      ASSERT_EQ(b.rule("identity"), 1);
      ASSERT_EQ(b.terminal("t", "s", {set("s", component++, cell.freeze)}), 1);
      b.endRule(), b.endCell();
    }
    b.endTable();
    ASSERT_EQ(b.endNt(), 1);
    ASSERT_EQ(analyse(), 1);
    const Qe2DDocument& d = doc->base;
    if (!secondUnfrozenRow) {
      EXPECT_EQ(masks(), std::vector<uint32_t>{0x30});  // alone in the one unfrozen row
      ASSERT_EQ(d.columns.count, 1u);                  // column 1 reports nothing: no record
      EXPECT_EQ(d.columns.items[0].words[1], 1);
      EXPECT_EQ(d.columns.items[0].words[2], 11);  // a frozen cell is partly frozen too
    } else {
      EXPECT_EQ(masks(), (std::vector<uint32_t>{0x4, 0}));
      EXPECT_EQ(d.columns.count, 2u);
    }
    EXPECT_EQ(d.rows.count, 2u);
    EXPECT_EQ(d.rows.items[0].words[2], 9);
    EXPECT_EQ(d.rows.items[0].words[1], secondUnfrozenRow ? 1 : 0);
    ASSERT_EQ(codes(), (std::vector<int32_t>{9, 6}));
    EXPECT_EQ(d.constructs.items[1].words[3], 0);
    EXPECT_EQ(d.constructs.items[1].words[4], int32_t(d.columns.count));
  }
}

}  // namespace
}  // namespace mathtest

namespace mathtest {
namespace {

TEST_F(MathAnalysisTest, ADocumentWithoutComponentsHasEmptyBitsets) {
  HookBuilder b(context, doc);
  ASSERT_EQ(b.terminal("t", "x", {}), 1);
  ASSERT_EQ(analyse(), 1);
  EXPECT_EQ(doc->base.bitsets.count, 0u);
  EXPECT_EQ(doc->base.lineFlags.count, 1u);
  EXPECT_EQ(doc->base.lineFlags.items[0], 3);  // a line without ink
}

}  // namespace
}  // namespace mathtest
