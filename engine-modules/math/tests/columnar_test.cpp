// Columnar layout over trees built through the hooks; strokes are given by their boxes.
#include <memory>
#include <vector>

#include "math_engine.h"
#include "tables.h"

namespace mathtest {
namespace {

class MathColumnarTest : public MathEngineTest {
 protected:
  void SetUp() override {
    MathEngineTest::SetUp();
    document = newDocument();
    ASSERT_NE(document, nullptr);
    doc = object<QeMathDocument>(document);
    layout = qeCreateObject(engine, QE_MathColumnarLayout);
    ASSERT_NE(layout, nullptr) << qeGetErrorMessage(engine);
    owned.push_back(layout);
    b = std::make_unique<HookBuilder>(context, doc);
  }
  // A stroke from one corner of the box to the other; answers its component.
  int32_t box(float x0, float y0, float x1, float y1) {
    const float xs[] = {x0, x1}, ys[] = {y0, y1};
    EXPECT_TRUE(documents->addStroke(engine, document, xs, 4, ys, 4, 2));
    boxes.push_back({x0, y0, x1, y1});
    return static_cast<int32_t>(doc->base.componentCount) - 1;
  }
  void* symbol(const char* label, int32_t component, const char* name = "symbol") {
    EXPECT_EQ(b->terminal(name, label, {{label, {{component, 0, 3.4028235e38f}}, 0, 0}}, 0.5f, false), 1);
    void* node = doc->stack[doc->stackCount - 1];
    b->hooks()->endTerminal(context, doc);
    return node;
  }
  void open(const char* nt, const char* rule) {
    ASSERT_EQ(b->nt(nt), 1);
    ASSERT_EQ(b->rule(rule), 1);
  }
  void close() {
    b->endRule();
    b->endNt();
  }
  int32_t run(float reference) {
    // The tree the hooks built becomes the document's own, which the layout reads.
    const auto* functions = static_cast<const Qe2DDocumentFunctions*>(
        qeServices(context)->types->getFunctionTable(context, QE_2DDocument));
    EXPECT_EQ(functions->adoptBuiltTree(context, doc), 1);
    std::vector<int32_t> strokes;
    for (uint32_t i = 0; i < doc->base.componentCount; ++i) strokes.push_back(doc->base.components[i].strokeIndex);
    const QeMathRecognitionContext recognition{&doc->base.strokes, strokes.data(), boxes.data(),
                                               doc->base.componentCount, reference};
    return math::methodsOf<QeMathExtensionMethods>(object(layout))
        ->run(context, object(layout), nullptr, nullptr, doc, &recognition);
  }
  static QeCellRange cells(void* terminal) { return static_cast<QeMathTerminalNode*>(terminal)->cells; }

  _qeReference* document = nullptr;
  QeMathDocument* doc = nullptr;
  _qeReference* layout = nullptr;
  std::unique_ptr<HookBuilder> b;
  std::vector<QeBoundingBox> boxes;
};

#define EXPECT_CELLS(node, row0, row1, column0, column1)  \
  do {                                                     \
    const QeCellRange r_ = cells(node);                    \
    EXPECT_EQ(r_.rowStart, row0) << #node;                 \
    EXPECT_EQ(r_.rowStop, row1) << #node;                  \
    EXPECT_EQ(r_.columnStart, column0) << #node;           \
    EXPECT_EQ(r_.columnStop, column1) << #node;            \
  } while (0)

TEST_F(MathColumnarTest, WithoutAColumnarRuleNothingChanges) {
  open("e", "horizontal pair");
  void* one = symbol("1", box(0, 0, 8, 8));
  void* two = symbol("2", box(10, 0, 18, 8));
  close();
  EXPECT_EQ(run(10), 1);
  EXPECT_CELLS(one, -1, -1, -1, -1);
  EXPECT_CELLS(two, -1, -1, -1, -1);
}

//   1.2
// +  3
// -----
//   15
TEST_F(MathColumnarTest, AnAdditionIsLaidOutInColumns) {
  open("e", "columnar addition");
  open("body", "vertical pair");
  open("top", "horizontal pair");
  open("decimal", "horizontal pair");
  void* one = symbol("1", box(10, 0, 18, 8));
  void* point = symbol(".", box(18.5f, 7, 19.5f, 8));
  close();
  void* two = symbol("2", box(20, 0, 28, 8));
  close();
  open("rest", "vertical pair");
  open("middle", "horizontal pair");
  void* plus = symbol("+", box(0, 10, 8, 18));
  void* three = symbol("3", box(21, 10, 29, 18));
  close();
  open("low", "vertical pair");
  void* bar = symbol("-", box(12, 20, 29, 21), "horizontal line");
  open("result", "horizontal pair");
  void* resultOne = symbol("1", box(11, 25, 19, 33));
  void* five = symbol("5", box(20, 25, 28, 33));
  close();
  close();
  close();
  close();
  close();
  ASSERT_EQ(run(10), 1);
  EXPECT_CELLS(plus, 1, 1, 0, 0);
  EXPECT_CELLS(one, 0, 0, 1, 1);
  EXPECT_CELLS(two, 0, 0, 2, 2);
  EXPECT_CELLS(point, 0, 0, 1, 1);  // the place of the digit before it
  EXPECT_CELLS(three, 1, 1, 2, 2);  // right-aligned: the shorter number starts later
  EXPECT_CELLS(resultOne, 2, 2, 1, 1);
  EXPECT_CELLS(five, 2, 2, 2, 2);
  EXPECT_CELLS(bar, 2, 2, 1, 2);  // the result's row, the columns it covers by more than 0.2
  auto* root = static_cast<QeMathNonTerminalNode*>(doc->base.parseTree);
  EXPECT_EQ(root->cells.rowStart, -1);  // outside the operation
  auto* operation = static_cast<QeMathRuleNode*>(root->base.candidates[0]);
  EXPECT_EQ(operation->cells.rowStop, 2);
  EXPECT_EQ(operation->cells.columnStop, 2);
}

// A digit narrower than 0.2 reference sizes counts as that wide: the digit below shares its column.
TEST_F(MathColumnarTest, NarrowDigitsCountAsTwoTenthsWide) {
  for (float reference : {10.0f, 2.0f}) {
    math::methodsOf<Qe2DDocumentMethods>(doc)->resetBuild(context, doc);
    documents->clear(engine, document);
    boxes.clear();
    open("e", "columnar addition");
    open("body", "vertical pair");
    void* top = symbol("1", box(9.75f, 0, 10.25f, 8));
    void* below = symbol("7", box(10.15f, 10, 10.65f, 18));
    close();
    close();
    ASSERT_EQ(run(reference), 1);
    EXPECT_EQ(cells(top).columnStart, 0);
    // At a reference size of 2 the top digit keeps its width of 0.5 and the other opens a column.
    EXPECT_EQ(cells(below).columnStart, reference == 10.0f ? 0 : 1);
  }
}

TEST_F(MathColumnarTest, TwoVerticalLinesFail) {
  open("e", "columnar division french");
  open("body", "horizontal pair");
  symbol("|", box(0, 0, 1, 20), "vertical line");
  symbol("|", box(10, 0, 11, 20), "vertical line");
  symbol("4", box(12, 0, 18, 8));
  close();
  close();
  EXPECT_EQ(run(10), 0);
}

TEST_F(MathColumnarTest, ANonPositiveReferenceSizeCountsAsOne) {
  open("e", "columnar addition");
  open("body", "vertical pair");
  void* top = symbol("1", box(10, 0, 10.1f, 8));
  void* below = symbol("7", box(10.3f, 10, 10.4f, 18));
  close();
  close();
  ASSERT_EQ(run(-5), 1);
  // Width 0.2: the lower digit's centre is 0.3 from the column and 0.1 from where the next would be.
  EXPECT_EQ(cells(top).columnStart, 0);
  EXPECT_EQ(cells(below).columnStart, 1);
}

}  // namespace
}  // namespace mathtest
