// The grammar's recognition operations: preparation against an alphabet, the shared node pool, leaf nodes,
// start transition costs and the result-tree nodes.
#include <string>
#include <vector>

#include "../grammar/grammar.h"
#include "math_engine.h"

namespace mathtest {
namespace {

// An alphabet of fixed labels, as the knowledge would give it.
struct TestAlphabet {
  QeObjectHeader header;
  std::vector<std::string> labels;
};
int32_t labelCount(QeModuleContext*, void* a) { return static_cast<int32_t>(static_cast<TestAlphabet*>(a)->labels.size()); }
int32_t indexOf(QeModuleContext*, void* a, const char* text, int32_t length) {
  const auto& labels = static_cast<TestAlphabet*>(a)->labels;
  for (size_t i = 0; i < labels.size(); ++i)
    if (labels[i] == std::string(text, static_cast<size_t>(length))) return static_cast<int32_t>(i);
  return 0xFFFF;
}
const Qe2DAlphabetMethods kAlphabetMethods = {{nullptr, nullptr}, labelCount, {nullptr, nullptr}, indexOf};

struct TestSink {
  QeObjectHeader header;
  std::vector<uint8_t> mask;
  int32_t answer = 1;
};
int32_t takeMask(QeModuleContext*, void* s, const Qe2DLabelMask* mask) {
  auto* sink = static_cast<TestSink*>(s);
  sink->mask.assign(mask->items, mask->items + mask->count);
  return sink->answer;
}
const Qe2DLabelSinkMethods kSinkMethods = {{nullptr, nullptr}, takeMask};

class GrammarHooksTest : public MathEngineTest {
 protected:
  void SetUp() override {
    MathEngineTest::SetUp();
    api_ = api<QeIMathGrammar>(QE_IMathGrammar);
    reference = qeCreateObject(engine, QE_MathGrammar);
    ASSERT_NE(reference, nullptr);
    owned.push_back(reference);
    grammar = object(reference);
    hooks = static_cast<const math::MathGrammarMethods*>(static_cast<QeObjectHeader*>(grammar)->methods);
    alphabet.header.methods = &kAlphabetMethods;
    alphabet.labels = {"a", "b", "s", "i", "n", "h", "x", "-"};
    sink.header.methods = &kSinkMethods;
    prepareContext = {};
    prepareContext.alphabet = &alphabet;
  }
  int32_t terminal(const char* name, const char* labels) {
    const _qeString n = text(name), l = text(labels);
    return api_->createTerminalSymbol(engine, reference, nullptr, &n, &l);
  }
  int32_t prepare(const Qe2DRestrictionList* restriction = nullptr) {
    return hooks->base.prepare(context, grammar, reinterpret_cast<void* const*>(&prepareContext), &sink, restriction);
  }
  QeMathGrammar* g() const { return static_cast<QeMathGrammar*>(grammar); }
  QeParseNode& node(int32_t i) const { return g()->nodes.items[i]; }

  const QeIMathGrammar* api_ = nullptr;
  _qeReference* reference = nullptr;
  void* grammar = nullptr;
  const math::MathGrammarMethods* hooks = nullptr;
  TestAlphabet alphabet;
  TestSink sink;
  QeMathPrepareContext prepareContext;
};

TEST_F(GrammarHooksTest, PrepareMasksTheGrammarsLabels) {
  terminal("letters", "a x q");  // "q" is not in the alphabet
  terminal("function", "sin sinh");
  ASSERT_EQ(prepare(), 1);
  // a, s, i, n, h, x: single labels and every trie character the alphabet knows.
  EXPECT_EQ(sink.mask, (std::vector<uint8_t>{1, 0, 1, 1, 1, 1, 1, 0}));
  EXPECT_EQ(g()->layoutParameters, &prepareContext.layout);
  EXPECT_EQ(g()->transitionModel, nullptr);

  // A restriction list of unknown labels disables all; a known one keeps just itself.
  const QeNameDescriptor unknown[] = {{"z", 1, 0}, {"sinh", 4, 0}};
  const Qe2DRestrictionList none = {{nullptr, nullptr}, unknown, 2};
  ASSERT_EQ(prepare(&none), 1);
  EXPECT_EQ(sink.mask, std::vector<uint8_t>(8, 0));
  const QeNameDescriptor known[] = {{"x", 1, 0}, {"b", -1, 0}};
  const Qe2DRestrictionList some = {{nullptr, nullptr}, known, 2};
  ASSERT_EQ(prepare(&some), 1);
  EXPECT_EQ(sink.mask, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 1, 0}));

  // The sink's answer is prepare's.
  sink.answer = 0;
  EXPECT_EQ(prepare(), 0);
}

TEST_F(GrammarHooksTest, MultiCharacterLabelsEnableExactlyTheirTrie) {
  terminal("function", "sin sinh");
  ASSERT_EQ(prepare(), 1);
  EXPECT_EQ(sink.mask, (std::vector<uint8_t>{0, 0, 1, 1, 1, 1, 0, 0}));
  const auto* trie = static_cast<const QeMathTerminalSymbolRule*>(g()->base.symbols[0].rules[0]);
  EXPECT_EQ(trie->roots[0].charIndex, 2);
}

TEST_F(GrammarHooksTest, NodePool) {
  const int32_t a = hooks->newNode(context, grammar);
  const int32_t b = hooks->newNode(context, grammar);
  ASSERT_EQ(a, 0);
  ASSERT_EQ(b, 1);
  EXPECT_EQ(node(a).refCount, 1);
  // Count 1: the same index, no new node.
  EXPECT_EQ(hooks->reuseNode(context, grammar, a), a);
  EXPECT_EQ(g()->nodes.count, 2u);
  // Shared: the old node gives up one hold, a fresh one comes.
  ASSERT_EQ(hooks->acquireNode(context, grammar, a), 1);
  node(a).hash = 77;
  const int32_t c = hooks->reuseNode(context, grammar, a);
  EXPECT_EQ(c, 2);
  EXPECT_EQ(node(a).refCount, 1);
  EXPECT_EQ(node(c).refCount, 1);
  EXPECT_EQ(node(c).hash, 0u);

  QeInt32Array map{};
  uint8_t removed = 9;
  ASSERT_EQ(hooks->compactNodes(context, grammar, &map, &removed), 1);
  EXPECT_EQ(removed, 0);
  ASSERT_EQ(map.count, 3u);
  EXPECT_EQ(std::vector<int32_t>(map.items, map.items + 3), (std::vector<int32_t>{0, 1, 2}));

  hooks->releaseNode(context, grammar, b);
  node(c).hash = 5;
  ASSERT_EQ(hooks->compactNodes(context, grammar, &map, &removed), 1);
  EXPECT_EQ(removed, 1);
  EXPECT_EQ(std::vector<int32_t>(map.items, map.items + 3), (std::vector<int32_t>{0, -1, 1}));
  EXPECT_EQ(g()->nodes.count, 2u);
  EXPECT_EQ(node(1).hash, 5u);
  qeServices(context)->memory->freeMemory(context, map.items);

  // Holds never wrap: the 256th fails.
  node(0).refCount = 255;
  EXPECT_EQ(hooks->acquireNode(context, grammar, 0), 0);
  EXPECT_EQ(node(0).refCount, 255);
  EXPECT_EQ(hooks->reuseNode(context, grammar, 42), -1);

  // A new input empties the pool; a pass over the same input keeps it.
  QeRecognitionInput input{};
  input.processedStrokes = 3;
  ASSERT_EQ(hooks->base.beginInput(context, grammar, nullptr, &input), 1);
  EXPECT_EQ(g()->nodes.count, 2u);
  input.processedStrokes = 0;
  ASSERT_EQ(hooks->base.beginInput(context, grammar, nullptr, &input), 1);
  EXPECT_EQ(g()->nodes.count, 0u);
}

TEST_F(GrammarHooksTest, LeafNodesAndStartCosts) {
  const int32_t n = hooks->newNode(context, grammar);
  const QeBoundingBox box{1, 2, 5, 12};
  const float metrics[2] = {8, 3};
  hooks->initLeafNode(context, grammar, n, &box, 4, 0x10, metrics, 0xC00);
  const QeParseNode& leaf = node(n);
  EXPECT_EQ(std::vector<float>(leaf.sizeStats, leaf.sizeStats + 4), (std::vector<float>{30, 9, 30, 9}));
  EXPECT_EQ(std::vector<float>(leaf.metricsA, leaf.metricsA + 4), (std::vector<float>{2, 12, 8, 5}));
  EXPECT_EQ(std::vector<float>(leaf.metricsC, leaf.metricsC + 4), (std::vector<float>{2, 12, 8, 5}));
  EXPECT_EQ(std::vector<float>(leaf.extent, leaf.extent + 4), (std::vector<float>{1, 5, 1, 5}));
  EXPECT_EQ(leaf.anchorX[1], 5);
  EXPECT_EQ(leaf.hash, 5u);
  EXPECT_EQ(leaf.tokenCount, 1);
  EXPECT_EQ(leaf.firstIndex, 0xFFFF);
  EXPECT_EQ(leaf.adjacency, 0xC00u);
  EXPECT_EQ(leaf.extraFlags, 0x10u);
  EXPECT_EQ(leaf.refCount, 1);

  // The expression's rules: a pair, then an identity named "columnar operation".
  const _qeString e = text("expression");
  const int32_t expression = api_->createNonTerminalSymbol(engine, reference, nullptr, &e);
  const int32_t x = terminal("x", "x");
  ASSERT_EQ(api_->addHorizontalPairRule(engine, reference, expression, x, x), 1);
  const auto* columnar = api<QeIMathColumnarGrammar>(QE_IMathColumnarGrammar);
  ASSERT_EQ(columnar->addNamedIdentityRule(engine, reference, expression, x, "columnar operation"), 1);

  QeListEntry entries[3] = {};
  entries[0] = {1.0f, n, 0, 0, {0, 0}};
  entries[1] = {1.0f, n, 0, 0, {1, 0}};
  entries[2] = {1.0f, n, 0, 0, {0, 0}};
  hooks->addStartTransitionCosts(context, grammar, expression, entries, 3);
  EXPECT_EQ(entries[0].cost, 1.0f);  // no model: unchanged

  // A 3 x 3 model whose start row is 2; label 4 is class 1.
  const uint8_t matrix[9] = {0, 0, 0, 0, 0, 0, 7, 9, 11};
  const uint16_t classes[8] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 1, 0xFFFF, 0xFFFF, 0xFFFF};
  QeTransitionModel model{};
  model.offset = 0.5f;
  model.weight = 2.0f;
  model.matrix = matrix;
  model.size = 3;
  model.characterIndex = classes;
  model.alphabetSize = 8;
  model.startRow = 2;
  prepareContext.transitionModel = &model;
  ASSERT_EQ(prepare(), 1);
  hooks->initLeafNode(context, grammar, n, &box, 4, 0, metrics, 0);
  EXPECT_EQ(node(n).firstIndex, 1);
  const int32_t other = hooks->newNode(context, grammar);
  hooks->initLeafNode(context, grammar, other, &box, 99, 0, metrics, 0);  // past the alphabet: no class
  EXPECT_EQ(node(other).firstIndex, 0xFFFF);
  entries[2].node = other;
  hooks->addStartTransitionCosts(context, grammar, expression, entries, 3);
  EXPECT_FLOAT_EQ(entries[0].cost, 1.0f + 0.5f + 2.0f * 9);
  EXPECT_EQ(entries[1].cost, 1.0f);  // "columnar operation"
  EXPECT_EQ(entries[2].cost, 1.0f);  // index 0xFFFF adds nothing

  QeDerivation items[3] = {};
  items[1].node = other;
  items[2].node = n;
  node(n).hash = 1234;
  const QeDerivationHeap heap{items, 2, 3};
  const auto* entries39 = static_cast<const QeMathGrammarPrivateTable*>(
      qeServices(context)->types->getFunctionTable(context, QE_MathGrammar));
  ASSERT_NE(entries39, nullptr);
  EXPECT_EQ(entries39->findDerivationByHash(context, grammar, &heap, 1234), 2);
  EXPECT_EQ(entries39->findDerivationByHash(context, grammar, &heap, 999), -1);
}

TEST_F(GrammarHooksTest, ResultNodes) {
  for (const char* name : {"table", "columnar addition", "columnar division german", "tables", "horizontal pair"}) {
    SCOPED_TRACE(name);
    const QeNameDescriptor descriptor{name, static_cast<int32_t>(std::strlen(name)), 0};
    const QeRuleNodeParameters record{&descriptor, 0};
    void* node = hooks->createRuleNode(context, grammar, &record);
    ASSERT_NE(node, nullptr);
    const bool table = std::string(name) != "tables" && std::string(name) != "horizontal pair";
    EXPECT_EQ(qeServices(context)->objects->getType(context, node), table ? QE_MathTableNode : QE_MathRuleNode);
    hooks->setCellPosition(context, grammar, node, 3, 4);
    const QeCellRange& cells = static_cast<QeMathRuleNode*>(node)->cells;
    EXPECT_EQ(cells.columnStart, 3);
    EXPECT_EQ(cells.rowStop, 4);
    qeServices(context)->holds->releaseObject(context, qeServices(context)->holds->holdNewObject(context, node));
  }

  const QeNameDescriptor symbolName{"digit", 5, 0};
  const QeNodeParameters record{&symbolName, 0, nullptr, nullptr};
  void* terminalNode = hooks->createTerminalNode(context, grammar, &record);
  ASSERT_NE(terminalNode, nullptr);
  EXPECT_EQ(qeServices(context)->objects->getType(context, terminalNode), QE_MathTerminalNode);
  // A cell rule's bounds reach the node; another rule clears them.
  const QeNameDescriptor cellName{"cell", 4, -1};
  const QeMathCellRuleBlock block{&cellName, 0, 1, 2, 3, 4};
  void* cellRule = qeServices(context)->types->createObjectWithParams(context, QE_MathCellRule, &block, sizeof block);
  ASSERT_NE(cellRule, nullptr);
  hooks->setCellSpanFromRule(context, grammar, cellRule, terminalNode);
  const QeCellRange& cells = static_cast<QeMathTerminalNode*>(terminalNode)->cells;
  EXPECT_EQ(cells.rowStart, 1);
  EXPECT_EQ(cells.rowStop, 2);
  EXPECT_EQ(cells.columnStart, 3);
  EXPECT_EQ(cells.columnStop, 4);
  const QeMathRuleBlock2 pair{&cellName, 0, 0, {0, 0, 0, 0}};
  void* pairRule =
      qeServices(context)->types->createObjectWithParams(context, QE_MathHorizontalPairRule, &pair, sizeof pair);
  ASSERT_NE(pairRule, nullptr);
  hooks->setCellSpanFromRule(context, grammar, pairRule, terminalNode);
  EXPECT_EQ(cells.rowStart, -1);
  EXPECT_EQ(cells.columnStop, -1);
  for (void* o : {terminalNode, cellRule, pairRule})
    qeServices(context)->holds->releaseObject(context, qeServices(context)->holds->holdNewObject(context, o));

  void* nt = hooks->createNonTerminalNode(context, grammar, &record);
  ASSERT_NE(nt, nullptr);
  EXPECT_EQ(qeServices(context)->objects->getType(context, nt), QE_MathNonTerminalNode);
  qeServices(context)->holds->releaseObject(context, qeServices(context)->holds->holdNewObject(context, nt));
}

}  // namespace
}  // namespace mathtest
