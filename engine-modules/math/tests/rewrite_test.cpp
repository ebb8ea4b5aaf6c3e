// Rewrite passes: trees built through the hooks, taken as the 2D document's own tree, and read back
// rewritten through getParseTree.
#include <functional>
#include <string>

#include "math_engine.h"
#include "tables.h"

namespace mathtest {
namespace {

// A compact text of a tree: terminals by selected label, non-terminals name{candidates|...}, rules
// name(children,...), absent parts "-"; cells and borders show their words, tables their counts.
std::string dump(QeModuleContext* c, void* node) {
  if (!node) return "-";
  auto join = [&](void** items, uint32_t count, const char* separator) {
    std::string s;
    for (uint32_t i = 0; i < count; ++i) s += (i ? separator : "") + dump(c, items[i]);
    return s;
  };
  if (math::isTerminal(c, node)) {
    auto* t = static_cast<Qe2DTerminalNode*>(node);
    return t->selected >= 0 && static_cast<uint32_t>(t->selected) < t->candidateCount ? t->candidates[t->selected].label.data
                                                                                    : "?";
  }
  if (math::isNonTerminal(c, node)) {
    auto* n = static_cast<Qe2DNonTerminalNode*>(node);
    std::string head = n->name.data;
    if (math::isA(c, node, QE_MathCellNode) || math::isA(c, node, QE_MathBorderNode)) {
      const int32_t* d = static_cast<QeMathCellNode*>(node)->data;
      head += "[" + std::to_string(d[0]) + "," + std::to_string(d[1]) + "," + std::to_string(d[2]) + "," +
              std::to_string(d[3]) + "]";
    }
    return head + "{" + join(n->candidates, n->candidateCount, "|") + "}";
  }
  auto* r = static_cast<Qe2DRuleNode*>(node);
  std::string head = r->name.data;
  if (math::isA(c, node, QE_MathTableNode)) {
    auto* t = static_cast<QeMathTableNode*>(node);
    head += "#" + std::to_string(t->rowCount) + "x" + std::to_string(t->columnCount);
  }
  return head + "(" + join(r->children, r->childCount, ",") + ")";
}

class MathRewriteTest : public MathEngineTest {
 protected:
  void SetUp() override {
    MathEngineTest::SetUp();
    document = newDocument();
    ASSERT_NE(document, nullptr);
    doc = object<QeMathDocument>(document);
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(addStroke(document, 4));
  }
  // Builds through the hooks, takes the tree as the 2D document's own and answers the rewritten text.
  std::string rewrite(const std::function<void(HookBuilder&)>& build) {
    HookBuilder b(context, doc);
    build(b);
    const auto* functions = static_cast<const Qe2DDocumentFunctions*>(
        qeServices(context)->types->getFunctionTable(context, QE_2DDocument));
    EXPECT_EQ(functions->adoptBuiltTree(context, doc), 1);
    own = dump(context, doc->base.parseTree);
    _qeReference* tree = documents->getParseTree(engine, document);
    if (!tree) return "<none>";
    owned.push_back(tree);
    return dump(context, object(tree));
  }
  // The terminal on top of the stack gets a grid place, then ends.
  void place(HookBuilder& b, int32_t row, int32_t columnStart, int32_t columnStop) {
    auto* t = static_cast<QeMathTerminalNode*>(doc->stack[doc->stackCount - 1]);
    t->cells = {columnStart, columnStop, row, row};
    b.hooks()->endTerminal(context, doc);
  }
  void placed(HookBuilder& b, const char* label, int32_t component, int32_t row, int32_t c0, int32_t c1,
              const char* name = "symbol") {
    ASSERT_EQ(b.terminal(name, label, {{label, {{component, 0, 1}}, 0, 0}}, 0.5f, false), 1);
    place(b, row, c0, c1);
  }
  void* top() { return doc->stack[doc->stackCount - 1]; }
  _qeReference* document = nullptr;
  QeMathDocument* doc = nullptr;
  std::string own;  // the 2D document's tree, which the rewrite leaves alone
};

TEST_F(MathRewriteTest, ATerminalRootIsUnchanged) {
  EXPECT_EQ(rewrite([](HookBuilder& b) { b.symbol("x", 0); }), "x");
}

TEST_F(MathRewriteTest, IdentityListsCollapseWithTheOuterScore) {
  std::string out = rewrite([&](HookBuilder& b) {
    b.nt("e");
    b.rule("identity list");
    static_cast<Qe2DRuleNode*>(top())->score = 0.75f;
    b.nt("n1");
    b.rule("identity list");
    static_cast<Qe2DRuleNode*>(top())->score = 0.25f;
    b.nt("n2");
    b.rule("horizontal pair");
    b.symbol("x", 0);
    b.symbol("y", 1);
    b.endRule(), b.endNt(), b.endRule(), b.endNt(), b.endRule(), b.endNt();
  });
  EXPECT_EQ(out, "e{horizontal pair(x,y)}");
  EXPECT_EQ(own, "e{identity list(n1{identity list(n2{horizontal pair(x,y)})})}");
  auto* root = static_cast<Qe2DNonTerminalNode*>(doc->parseTree);
  EXPECT_EQ(static_cast<Qe2DRuleNode*>(root->candidates[0])->score, 0.75f);
}

TEST_F(MathRewriteTest, AnIdentityListUnderACellStays) {
  EXPECT_EQ(rewrite([&](HookBuilder& b) {
              b.cell(0, 0, 0, 0);
              b.rule("identity list");
              b.nt("n");
              b.rule("identity");
              b.symbol("x", 0);
              b.endRule(), b.endNt(), b.endRule(), b.endCell();
            }),
            "cell[0,0,0,0]{identity list(n{identity(x)})}");
}

TEST_F(MathRewriteTest, ARuledTableGetsBordersAndCells) {
  std::string out = rewrite([&](HookBuilder& b) {
    b.nt("e");
    b.table("table", 2, 2);
    b.nt("body");
    b.rule("horizontal pair");
    placed(b, "a", 0, 0, 0, 0);
    b.nt("rest");
    b.rule("horizontal pair");
    placed(b, "b", 1, 0, 0, 1);
    b.rule("unused");  // a terminal takes no rule: refused, nothing changes
    placed(b, "c", 2, 0, 1, 1);
    b.endRule(), b.endNt();
    b.nt("lines");
    b.rule("vertical pair");
    placed(b, "-", 3, 1, 0, 1, "horizontal line");
    b.endRule(), b.endNt();
    b.endRule(), b.endNt(), b.endTable(), b.endNt();
  });
  EXPECT_EQ(out,
            "e{table#1x2(border[0,1,0,1]{identity(-)},"
            "cell[0,1,0,0]{horizontal pair(a,b)},cell[1,1,0,0]{identity(c)})}");
}

TEST_F(MathRewriteTest, CarriesFractionsAndVerticalLists) {
  struct Case {
    std::function<void(HookBuilder&)> build;
    const char* result;
  } cases[] = {
      {[](HookBuilder& b) {
         b.nt("e"), b.rule("carry up"), b.symbol("1", 0), b.endRule(), b.endNt();
       },
       "e{overscript(-,1)}"},
      {[](HookBuilder& b) {
         b.nt("e"), b.rule("carry down"), b.symbol("1", 0), b.endRule(), b.endNt();
       },
       "e{underscript(-,1)}"},
      {[](HookBuilder& b) {
         b.nt("e"), b.rule("partial fraction denominator"), b.symbol("-", 0), b.symbol("2", 1), b.endRule(), b.endNt();
       },
       "e{fraction(-,-,2)}"},
      {[](HookBuilder& b) {
         b.nt("e"), b.rule("partial fraction numerator"), b.symbol("-", 0), b.symbol("3", 1), b.endRule(), b.endNt();
       },
       "e{fraction(-,3,-)}"},
      {[](HookBuilder& b) {
         b.nt("e"), b.rule("vertical list"), b.symbol("x", 0);
         b.nt("second"), b.rule("vertical pair"), b.symbol("y", 1), b.symbol("z", 2), b.endRule(), b.endNt();
         b.endRule(), b.endNt();
       },
       "e{vertical list(x,y,z)}"},
  };
  for (const Case& c : cases) {
    math::methodsOf<Qe2DDocumentMethods>(doc)->resetBuild(context, doc);
    EXPECT_EQ(rewrite(c.build), c.result);
  }
}

TEST_F(MathRewriteTest, ATableChildThatIsNeitherCellNorBorderFailsTheRewrite) {
  std::string out = rewrite([&](HookBuilder& b) {
    b.nt("e");
    b.table("columnar addition", 1, 2);
    placed(b, "1", 0, 0, 0, 0);
    placed(b, "2", 1, 0, 1, 1);
    math::ruleBase(context)->addChild(context, top(), nullptr);
    b.endTable(), b.endNt();
  });
  EXPECT_EQ(out, "<none>");
  EXPECT_EQ(error(), QE_INVALID_STATE);
  EXPECT_EQ(dump(context, doc->base.parseTree), "e{columnar addition#1x2(1,2,-)}");
  EXPECT_EQ(doc->parseTree, nullptr);
}

TEST_F(MathRewriteTest, AColumnarTableWrapsItsItemsInCells) {
  EXPECT_EQ(rewrite([&](HookBuilder& b) {
              b.nt("e");
              b.table("columnar addition", 1, 2);
              placed(b, "1", 0, 0, 0, 0);
              placed(b, "2", 1, 0, 1, 1);
              b.endTable(), b.endNt();
            }),
            "e{columnar addition#1x2(cell[0,0,0,0]{identity(1)},cell[1,1,0,0]{identity(2)})}");
}

}  // namespace
}  // namespace mathtest
