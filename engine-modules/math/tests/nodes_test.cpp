// Parse-tree node types: construction blocks, cell placements, data entries and candidate characters.
#include "math_engine.h"
#include "tables.h"

namespace mathtest {
namespace {

class MathNodesTest : public MathEngineTest {
 protected:
  _qeReference* node(int32_t type, const char* name, int32_t reserved = 0) {
    const QeNameDescriptor descriptor{name, static_cast<int32_t>(std::strlen(name)), 0};
    _qeReference* r;
    if (type == QE_MathRuleNode || type == QE_MathTableNode) {
      const QeRuleNodeParameters block{&descriptor, 0};
      r = qeCreateObjectEx(engine, type, &block, sizeof block);
    } else {
      const QeNodeParameters block{&descriptor, reserved, nullptr, nullptr};
      r = qeCreateObjectEx(engine, type, &block, sizeof block);
    }
    if (r) owned.push_back(r);
    return r;
  }
  QeCellRange cells(_qeReference* r) {
    if (qeGetType(engine, r) == QE_MathRuleNode) return object<QeMathRuleNode>(r)->cells;
    if (qeGetType(engine, r) == QE_MathTerminalNode) return object<QeMathTerminalNode>(r)->cells;
    return object<QeMathNonTerminalNode>(r)->cells;
  }
};

bool operator==(const QeCellRange& a, const QeCellRange& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(MathNodesTest, NewNodesAreUnplacedAndCopiesKeepTheirPlace) {
  const QeCellRange unplaced{-1, -1, -1, -1};
  for (int32_t type : {QE_MathNonTerminalNode, QE_MathRuleNode, QE_MathTerminalNode}) {
    _qeReference* n = node(type, "x");
    ASSERT_NE(n, nullptr) << type;
    EXPECT_TRUE(cells(n) == unplaced) << type;
    const QeCellRange placed{1, 2, 3, 4};
    if (type == QE_MathRuleNode)
      object<QeMathRuleNode>(n)->cells = placed;
    else if (type == QE_MathTerminalNode)
      object<QeMathTerminalNode>(n)->cells = placed;
    else
      object<QeMathNonTerminalNode>(n)->cells = placed;
    _qeReference* copy = qeCloneObject(engine, n);
    ASSERT_NE(copy, nullptr) << type;
    owned.push_back(copy);
    EXPECT_TRUE(cells(copy) == placed) << type;
  }
}

TEST_F(MathNodesTest, ABlockThatMatchesNoFormBuildsNothing) {
  const QeNameDescriptor descriptor{"x", 1, 0};
  const QeRuleNodeParameters small{&descriptor, 0};
  const QeNodeParameters large{&descriptor, 0, nullptr, nullptr};
  for (int32_t type : {QE_MathNonTerminalNode, QE_MathCellNode, QE_MathBorderNode, QE_MathTerminalNode}) {
    EXPECT_EQ(qeCreateObjectEx(engine, type, &small, sizeof small), nullptr) << type;
  }
  for (int32_t type : {QE_MathRuleNode, QE_MathTableNode, QE_MathScratchOut})
    EXPECT_EQ(qeCreateObjectEx(engine, type, &large, sizeof large), nullptr) << type;
}

TEST_F(MathNodesTest, TableCellAndBorderData) {
  const auto* tables = api<QeIMathTableNode>(QE_IMathTableNode);
  const auto* cellsApi = api<QeIMathCellNode>(QE_IMathCellNode);
  const auto* borders = api<QeIMathBorderNode>(QE_IMathBorderNode);
  _qeReference* table = node(QE_MathTableNode, "table");
  QeMathTableData data{-5, -5};
  ASSERT_TRUE(tables->getData(engine, table, &data));
  EXPECT_EQ(data.rowCount, 0);
  EXPECT_EQ(data.columnCount, 0);
  EXPECT_EQ(rules->getChildCount(engine, table), 0);

  _qeReference* border = node(QE_MathBorderNode, "border");
  QeMathBorderData b{};
  ASSERT_TRUE(borders->getData(engine, border, &b));
  EXPECT_EQ(b.type, -1);
  EXPECT_EQ(b.position, -1);
  EXPECT_EQ(b.start, -1);
  EXPECT_EQ(b.stop, -1);
  EXPECT_FALSE(cellsApi->getData(engine, border, nullptr));
  EXPECT_EQ(error(), QE_INVALID_OPERATION);
  EXPECT_FALSE(borders->getData(engine, border, nullptr));
  EXPECT_EQ(error(), QE_INVALID_USER_BUFFER);

  // A border is a non-terminal for the bindings, not a rule.
  EXPECT_EQ(name(nonTerminals->getName, border), "border");
  EXPECT_EQ(rules->getChildCount(engine, border), -1);
  EXPECT_EQ(error(), QE_INVALID_OPERATION);
}

TEST_F(MathNodesTest, BeginCellPlacesItsWordsColumnsFirst) {
  _qeReference* document = newDocument();
  HookBuilder b(context, object(document));
  ASSERT_EQ(b.cell(2, 3, 0, 1), 1);
  ASSERT_EQ(b.endCell(), 1);
  _qeReference* tree = documents->getParseTree(engine, document);
  ASSERT_NE(tree, nullptr);
  owned.push_back(tree);
  EXPECT_EQ(qeGetType(engine, tree), QE_MathCellNode);
  const auto* stored = object<QeMathCellNode>(tree)->data;
  EXPECT_EQ(stored[0], 0);
  EXPECT_EQ(stored[1], 1);
  EXPECT_EQ(stored[2], 2);
  EXPECT_EQ(stored[3], 3);
  QeMathCellData data{};
  ASSERT_TRUE(api<QeIMathCellNode>(QE_IMathCellNode)->getData(engine, tree, &data));
  EXPECT_EQ(data.rowStart, 2);
  EXPECT_EQ(data.rowStop, 3);
  EXPECT_EQ(data.columnStart, 0);
  EXPECT_EQ(data.columnStop, 1);
  int32_t first = 0, last = 0;
  EXPECT_EQ(math::tableRowSpan(context, object(tree), &first, &last), 1);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(last, 3);
}

TEST_F(MathNodesTest, RowSpansOfBorders) {
  struct Case {
    int32_t type, position, start, stop;
    int32_t result, first, last;
  } cases[] = {
      {0, 3, 0, 5, 1, 3, 3},   // horizontal: its row
      {1, 2, 1, 4, 1, 1, 4},   // vertical: the rows it spans
      {2, 2, 1, 4, 0, -1, -1}, // unknown type
      {-1, -1, -1, -1, 0, -1, -1},
  };
  for (const Case& c : cases) {
    _qeReference* border = node(QE_MathBorderNode, "border");
    int32_t* words = object<QeMathCellNode>(border)->data;
    words[0] = c.type, words[1] = c.position, words[2] = c.start, words[3] = c.stop;
    int32_t first = 7, last = 7;
    EXPECT_EQ(math::tableRowSpan(context, object(border), &first, &last), c.result) << c.type;
    EXPECT_EQ(first, c.first) << c.type;
    EXPECT_EQ(last, c.last) << c.type;
  }
}

TEST_F(MathNodesTest, CandidateCharactersHoldTheirTerminal) {
  _qeReference* document = newDocument();
  ASSERT_TRUE(addStroke(document, 5));
  HookBuilder b(context, object(document));
  ASSERT_EQ(b.terminal("digit", "12", {{"1", {{0, 0.0f, 2.0f}}}, {"2", {{0, 3.0f, 3.4028235e38f}}}}), 1);
  _qeReference* tree = documents->getParseTree(engine, document);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(terminals->getCandidateCharacterCount(engine, tree, 0), 2);
  _qeReference* second = terminals->getCandidateCharacterAt(engine, tree, 0, 1);
  ASSERT_NE(second, nullptr);
  release(tree);
  documents->clear(engine, document);  // the document lets go of its tree too

  const auto* characters = api<QeIMathCandidateCharacter>(QE_IMathCandidateCharacter);
  char buffer[8] = {};
  _qeString label{buffer, sizeof buffer};
  ASSERT_TRUE(characters->getLabel(engine, second, nullptr, &label));
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(label.byteCount)), "2");
  ASSERT_EQ(characters->getInputRangeCount(engine, second), 1);
  QeInputRange range{};
  ASSERT_TRUE(characters->getInputRangeAt(engine, second, 0, &range));
  EXPECT_EQ(range.component, 0);
  EXPECT_EQ(range.first, 3.0f);
  EXPECT_EQ(range.last, 4.0f);
  EXPECT_FALSE(characters->getInputRangeAt(engine, second, 1, &range));
  EXPECT_EQ(error(), QE_INDEX_OUT_OF_BOUNDS);
  release(second);
}

TEST_F(MathNodesTest, ACandidateCharacterFromAWrongBlockIsNoSuchConstructor) {
  const QeNameDescriptor descriptor{"x", 1, 0};
  const QeNodeParameters wrong{&descriptor, 0, nullptr, nullptr};
  EXPECT_EQ(qeCreateObjectEx(engine, QE_MathCandidateCharacter, &wrong, sizeof wrong), nullptr);
  EXPECT_EQ(error(), 0x01040002);
  const QeMathCandidateCharacterParameters noTerminal{nullptr, 0, 0};
  EXPECT_EQ(qeCreateObjectEx(engine, QE_MathCandidateCharacter, &noTerminal, sizeof noTerminal), nullptr);
  EXPECT_EQ(error(), QE_INVALID_OBJECT);
}

}  // namespace
}  // namespace mathtest
