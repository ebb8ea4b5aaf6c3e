// A result stored in a page DOM answers the result-tree interfaces through the math field's schema.
#include <string>

#include "context.h"
#include "math_engine.h"
#include "qe/document.h"
#include "qe/dom.h"

namespace mathtest {
namespace {

const char kPage[] =
    "<page xmlns=\"" QE_PAGE_NAMESPACE "\"><mathField id=\"f1\"><input/><mathResult><symbolSegmentList>"
    "<symbolSegment range=\"0:0-1:255\" tag=\"7\">"
    "<symbolCandidate nrs=\"0.75\" cost=\"1.5\"><char tag=\"8\">x</char><char>2</char></symbolCandidate>"
    "<symbolCandidate nrs=\"0.25\">y</symbolCandidate></symbolSegment>"
    "</symbolSegmentList>"
    "<mathNonTerminalNode name=\"expression\" selected=\"0\">"
    "<mathRuleNode name=\"superscript\" cost=\"2.5\">"
    "<mathTerminalNode name=\"symbol\" ref=\"0:0-1:255\" selected=\"1\" tag=\"7\"/><none/></mathRuleNode>"
    "<mathTableNode name=\"table\" rowCount=\"1\" columnCount=\"2\">"
    "<mathCellNode rowStart=\"0\" rowStop=\"0\" columnStart=\"0\" columnStop=\"1\"><mathRuleNode name=\"identity\"/>"
    "</mathCellNode><mathCellNode rowStart=\"x\" rowStop=\"0\" columnStart=\"1\" columnStop=\"1\"/>"
    "<mathBorderNode type=\"vertical\" position=\"1\" start=\"0\" stop=\"0\"/>"
    "<mathBorderNode type=\"diagonal\" position=\"1\" start=\"0\" stop=\"0\"/></mathTableNode>"
    "</mathNonTerminalNode>"
    "<mathNonTerminalNode><mathRuleNode name=\"r\"><mathTerminalNode ref=\"9:9-9:9\"/><unknown/></mathRuleNode>"
    "</mathNonTerminalNode>"
    "</mathResult></mathField></page>";

class MathStoredTest : public MathEngineTest {
 protected:
  void SetUp() override {
    MathEngineTest::SetUp();
    tree = qeCreateObject(engine, QE_DomTree);
    ASSERT_NE(tree, nullptr) << qeGetErrorMessage(engine);
    owned.push_back(tree);
    const _qeString xml = text(kPage);
    page = api<QeIDomTree>(QE_IDomTree)->parse(engine, tree, nullptr, &xml);
    ASSERT_NE(page, nullptr) << qeGetErrorMessage(engine);
    owned.push_back(page);
  }
  // The element at a path of child indexes below the page.
  _qeReference* at(std::initializer_list<int> path) {
    const auto* nodes = api<QeIDomNode>(QE_IDomNode);
    _qeReference* node = qeAcquireObject(engine, page);
    for (int index : path) {
      _qeReference* child = nodes->getFirstChild(engine, node);
      for (int i = 0; child && i < index; ++i) {
        _qeReference* next = nodes->getNextSibling(engine, child);
        release(child);
        child = next;
      }
      release(node);
      node = child;
    }
    if (node) owned.push_back(node);
    return node;
  }
  template <typename Fn>
  std::string label(Fn fn) {
    char buffer[32] = {};
    _qeString out{buffer, sizeof buffer};
    if (!fn(&out)) return "<fail>";
    return std::string(buffer, static_cast<size_t>(out.byteCount));
  }
  _qeReference* keep(_qeReference* r) {
    if (r) owned.push_back(r);
    return r;
  }
  _qeReference* tree = nullptr;
  _qeReference* page = nullptr;
};

TEST_F(MathStoredTest, NodesAnswerTheResultTreeInterfaces) {
  _qeReference* expression = at({0, 1, 1});
  ASSERT_NE(expression, nullptr);
  EXPECT_EQ(name(nonTerminals->getName, expression), "expression");
  EXPECT_EQ(nonTerminals->getCandidateCount(engine, expression), 2);
  EXPECT_EQ(nonTerminals->getSelectedCandidateIndex(engine, expression), 0);
  _qeReference* script = keep(nonTerminals->getCandidateAt(engine, expression, 0));
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(name(rules->getName, script), "superscript");
  EXPECT_EQ(rules->getChildCount(engine, script), 2);
  qeSetError(engine, QE_IO_FAILURE);
  EXPECT_EQ(rules->getChildAt(engine, script, 1), nullptr);  // "none"
  EXPECT_EQ(error(), QE_IO_FAILURE);

  _qeReference* symbol = keep(rules->getChildAt(engine, script, 0));
  ASSERT_NE(symbol, nullptr);
  EXPECT_EQ(name(terminals->getName, symbol), "symbol");
  EXPECT_EQ(terminals->getCandidateCount(engine, symbol), 2);
  EXPECT_EQ(terminals->getSelectedCandidateIndex(engine, symbol), 1);
  EXPECT_EQ(terminals->getCandidateNormalizedRecognitionScoreAt(engine, symbol, 0), 0.75f);
  EXPECT_EQ(label([&](_qeString* o) { return terminals->getCandidateLabelAt(engine, symbol, 0, nullptr, o); }), "x2");
  EXPECT_EQ(label([&](_qeString* o) { return terminals->getCandidateLabelAt(engine, symbol, 1, nullptr, o); }), "y");
  EXPECT_EQ(terminals->getCandidateCharacterCount(engine, symbol, 0), 2);
  EXPECT_EQ(terminals->getCandidateCharacterCount(engine, symbol, 1), 1);  // plain text: one character
  _qeReference* x = keep(terminals->getCandidateCharacterAt(engine, symbol, 0, 0));
  ASSERT_NE(x, nullptr);
  const auto* characters = api<QeIMathCandidateCharacter>(QE_IMathCandidateCharacter);
  EXPECT_EQ(label([&](_qeString* o) { return characters->getLabel(engine, x, nullptr, o); }), "x");
  EXPECT_EQ(nonTerminals->getCandidateCount(engine, x), -1);  // "char" answers 5111 only
  EXPECT_EQ(error(), QE_INVALID_OPERATION);

  _qeReference* table = keep(nonTerminals->getCandidateAt(engine, expression, 1));
  QeMathTableData tableData{};
  ASSERT_TRUE(api<QeIMathTableNode>(QE_IMathTableNode)->getData(engine, table, &tableData));
  EXPECT_EQ(tableData.rowCount, 1);
  EXPECT_EQ(tableData.columnCount, 2);
  EXPECT_EQ(rules->getChildCount(engine, table), 4);
  _qeReference* cell = keep(rules->getChildAt(engine, table, 0));
  QeMathCellData cellData{};
  ASSERT_TRUE(api<QeIMathCellNode>(QE_IMathCellNode)->getData(engine, cell, &cellData));
  EXPECT_EQ(cellData.columnStop, 1);
  EXPECT_EQ(nonTerminals->getCandidateCount(engine, cell), 1);
  EXPECT_EQ(rules->getChildCount(engine, cell), -1);  // a cell is no rule
  EXPECT_EQ(error(), QE_INVALID_OPERATION);
  _qeReference* badCell = keep(rules->getChildAt(engine, table, 1));
  EXPECT_FALSE(api<QeIMathCellNode>(QE_IMathCellNode)->getData(engine, badCell, &cellData));
  _qeReference* border = keep(rules->getChildAt(engine, table, 2));
  QeMathBorderData borderData{};
  ASSERT_TRUE(api<QeIMathBorderNode>(QE_IMathBorderNode)->getData(engine, border, &borderData));
  EXPECT_EQ(borderData.type, 1);
  EXPECT_EQ(borderData.position, 1);
  _qeReference* diagonal = keep(rules->getChildAt(engine, table, 3));
  EXPECT_FALSE(api<QeIMathBorderNode>(QE_IMathBorderNode)->getData(engine, diagonal, &borderData));
}

TEST_F(MathStoredTest, MissingValuesAndHostileElements) {
  _qeReference* other = at({0, 1, 2});
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(nonTerminals->getSelectedCandidateIndex(engine, other), -1);
  char buffer[8];
  _qeString out{buffer, sizeof buffer};
  EXPECT_EQ(nonTerminals->getName(engine, other, nullptr, &out), 0);  // no name
  _qeReference* rule = keep(nonTerminals->getCandidateAt(engine, other, 0));
  _qeReference* lonely = keep(rules->getChildAt(engine, rule, 0));
  EXPECT_EQ(terminals->getSelectedCandidateIndex(engine, lonely), 0);
  EXPECT_EQ(terminals->getCandidateCount(engine, lonely), 0);  // its "ref" matches nothing
  EXPECT_EQ(terminals->getInputRangeCount(engine, lonely), -1);  // no "tag"
  EXPECT_EQ(error(), QE_INVALID_STATE);
  _qeReference* unknown = keep(rules->getChildAt(engine, rule, 1));
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(rules->getChildCount(engine, unknown), -1);
  EXPECT_EQ(error(), QE_INVALID_OPERATION);
  EXPECT_EQ(nonTerminals->getCandidateAt(engine, other, 1), nullptr);
  EXPECT_EQ(error(), QE_INDEX_OUT_OF_BOUNDS);
}

TEST_F(MathStoredTest, TheResultElementIsADocumentWithoutInterfaces) {
  _qeReference* result = at({0, 1});
  ASSERT_NE(result, nullptr);
  EXPECT_TRUE(math::isA(context, object(result), QE_MathDocument));
  EXPECT_FALSE(documents->clear(engine, result));
  EXPECT_EQ(error(), QE_INVALID_OPERATION);
}

}  // namespace
}  // namespace mathtest
