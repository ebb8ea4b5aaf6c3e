// Recognition end to end through the real core: a grammar built through its interface, a knowledge the
// test writes in the stored form and loads from a file, ink and typed characters in a math document, and
// the result read back through the C entries.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "math_engine.h"
#include "qe/alloc_walk.h"

namespace mathtest {
namespace {

using Writer = ByteWriter;

using Stroke = std::vector<Qe2DPoint>;

// Reference drawings in a 10 x 10 box; "+" is two strokes, drawn one after the other.
Stroke line(float x0, float y0, float x1, float y1, int n = 8) {
  Stroke s;
  for (int i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(n - 1);
    s.push_back({x0 + t * (x1 - x0), y0 + t * (y1 - y0)});
  }
  return s;
}
Stroke join(std::initializer_list<Stroke> parts) {
  Stroke s;
  for (const Stroke& p : parts) s.insert(s.end(), p.begin(), p.end());
  return s;
}
Stroke shifted(const Stroke& s, float dx, float dy) {
  Stroke out = s;
  for (Qe2DPoint& p : out) p = {p.x + dx, p.y + dy};
  return out;
}

const Stroke kOne = line(5, 0, 5, 10);
const Stroke kTwo = join({line(0, 0, 10, 0), line(10, 0, 0, 10), line(0, 10, 10, 10)});
const Stroke kThree = join({line(0, 0, 10, 0), line(10, 0, 0, 5), line(0, 5, 10, 10)});
const Stroke kFour = join({line(7, 10, 7, 0), line(7, 0, 0, 7), line(0, 7, 10, 7)});
const Stroke kSix = join({line(8, 0, 0, 6), line(0, 6, 2, 10), line(2, 10, 8, 10), line(8, 10, 8, 6), line(8, 6, 0, 6)});
const Stroke kPlusBar = line(0, 5, 10, 5);
const Stroke kPlusStem = line(5, 0, 5, 10);
const Stroke kX = join({line(0, 0, 10, 10), line(10, 10, 10, 0), line(10, 0, 0, 10)});
const Stroke kMinus = line(0, 5, 10, 5);
const Stroke kRadical = join({line(0, 12, 3, 20), line(3, 20, 8, 0), line(8, 0, 30, 0, 16)});
const Stroke kSlash = line(0, 20, 8, 0);
const Stroke kOpen = join({line(4, 0, 1, 5), line(1, 5, 1, 15), line(1, 15, 4, 20)});
const Stroke kClose = join({line(0, 0, 3, 5), line(3, 5, 3, 15), line(3, 15, 0, 20)});
const Stroke kA = join({line(10, 2, 2, 0), line(2, 0, 0, 6), line(0, 6, 4, 10), line(4, 10, 10, 6), line(10, 6, 10, 0),
                        line(10, 0, 10, 10)});
const Stroke kB = join({line(0, 0, 0, 10), line(0, 10, 8, 9), line(8, 9, 10, 6), line(10, 6, 6, 4), line(6, 4, 0, 5)});

// A transition model in the base form that carries one: every label maps to index 0, whose transition to
// itself costs `offset` (weight 0); no attachment model.
void writeTransitions(Writer& body, uint32_t labels, float offset) {
  body.f32(offset).f32(0.0f).u32(1).u32(labels).u32(0);
  for (int i = 0; i < 12; ++i) body.u32(0xFFFF);
  body.u8(1).u8(0);                             // matrix [[0]]
  body.u8(1);                                   // characterIndex: all 0
  for (uint32_t i = 0; i < labels; ++i) body.u8(0).u8(0);
  for (int i = 0; i < 11; ++i) body.u8(0);      // no other maps or matrices
}

// The knowledge in its stored form (version 256 words): labels with one size class, prototypes. With a
// transition offset, version 265 whose base carries the model.
std::vector<uint8_t> knowledgeFile(float transitionOffset = 0.0f) {
  const bool model = transitionOffset != 0.0f;
  const std::vector<std::pair<std::string, Stroke>> prototypes = {
      {"1", kOne}, {"2", kTwo}, {"3", kThree}, {"+", join({kPlusBar, kPlusStem})}, {"x", kX},
      {"-", kMinus}, {"a", kA}, {"b", kB}, {"\xE2\x88\x9A", kRadical}, {"(", kOpen}, {")", kClose}, {"/", kSlash}, {"4", kFour}, {"6", kSix}};
  Writer body;
  body.u32(static_cast<uint32_t>(prototypes.size()));
  for (const auto& [label, stroke] : prototypes) {
    body.u32(static_cast<uint32_t>(label.size()));
    for (char ch : label) body.u8(static_cast<uint8_t>(ch));
    body.u8(0).u8(0xFF).u32(0);
  }
  body.u32(1).f32(1.0f);             // typical height ratio of class 0
  body.u32(1).f32(0.0f).f32(1.0f);  // size entry {a, b}
  body.u32(0xFFFFFFFF).u8(2);       // no special label; two elements per symbol
  body.u32(static_cast<uint32_t>(prototypes.size()));
  for (size_t i = 0; i < prototypes.size(); ++i) {
    body.u32(static_cast<uint32_t>(i)).u32(static_cast<uint32_t>(prototypes[i].second.size()));
    for (const Qe2DPoint& p : prototypes[i].second) body.f32(p.x).f32(p.y);
  }
  // One component: an ink scale stage (version 260: q1, q2, measure, share, swing, mean weight, final).
  Writer stage;
  stage.f32(0.5f).f32(0.5f).u8(2).u8(0).f32(0.1f).f32(1.1f).f32(0.0f).f32(1.0f);
  body.u32(1).u32(QE_MathInkScaleStage).u32(260).u32(static_cast<uint32_t>(stage.b.size()));
  body.b.insert(body.b.end(), stage.b.begin(), stage.b.end());
  if (model) writeTransitions(body, static_cast<uint32_t>(prototypes.size()), transitionOffset);
  body.u8(0);  // no embedded object
  static const int kLater[] = {2, 4, 5, 11, 14, 17, 18, 19, 24, 25, 30, 40, 44, 54, 59, 60, 61, 62, 64, 66, 91, 94};
  std::vector<int> words;
  for (int w = 0; w <= 116; ++w) {
    bool later = false;
    for (int l : kLater) later = later || l == w;
    if (!later || model) words.push_back(w);
  }
  // Version 265 stores every word but 129-139, in its own order.
  if (model) {
    words.push_back(118), words.push_back(117);
    for (int w = 119; w <= 128; ++w) words.push_back(w);
    for (int w = 140; w <= 155; ++w) words.push_back(w);
    for (int w = 167; w <= 225; ++w) words.push_back(w);
    for (int w = 156; w <= 166; ++w) words.push_back(w);
  }
  for (int w : words) {
    // The pair's weights and overlap limits; other parameters 0.
    float v = w == 0 || w == 1 || w == 2 ? 1.0f : w == 3 || w == 4 ? 0.5f : 0.0f;
    // The superscript's: offset, weights, level, limits.
    if (w == 47 || w == 49) v = 0.5f;
    if (w == 48 || (w >= 50 && w <= 54)) v = 1.0f;
    if (w >= 55 && w <= 57) v = 0.5f;
    // The fence's band, limits and pair penalty.
    if (w == 10) v = 0.25f;
    if (w == 15 || w == 17) v = 0.5f;
    if (w == 16) v = 1.0f;
    if (w == 18) v = 2.0f;
    // The square root's limits.
    if (w >= 27 && w <= 29) v = 1.0f;
    // The fraction's: bar allowance and limits.
    if (w == 102) v = 0.2f;
    if (w >= 106 && w <= 108) v = 1.0f;
    if (w == 5) {
      const int32_t all = 2147483647;  // an integer word
      std::memcpy(&v, &all, 4);
    }
    body.f32(v);
  }
  Writer file;
  file.u8('Q').u8('E').u8('S').u8('O').u32(1).u32(QE_MathAlphabetKnowledge).u32(model ? 265 : 256);
  if (model) {
    // From version 260 the base's version comes first: the base form with a transition model.
    Writer withBase;
    withBase.u8(QE_2D_KNOWLEDGE_VERSION_TRANSITIONS & 0xFF).u8(QE_2D_KNOWLEDGE_VERSION_TRANSITIONS >> 8);
    withBase.b.insert(withBase.b.end(), body.b.begin(), body.b.end());
    body = withBase;
  }
  file.u32(static_cast<uint32_t>(body.b.size()));
  file.b.insert(file.b.end(), body.b.begin(), body.b.end());
  return file.b;
}

class EndToEndTest : public MathEngineTest {
 protected:
  void SetUp() override {
    MathEngineTest::SetUp();
    g = api<QeIMathGrammar>(QE_IMathGrammar);
    attach = static_cast<const QeIAttachTarget*>(qeGetInterface(engine, QE_IAttachTarget));
    recognizers = api<QeIMathRecognizer>(QE_IMathRecognizer);

    knowledge = loadKnowledge(knowledgeFile());
    ASSERT_NE(knowledge, nullptr) << qeGetErrorMessage(engine);
    // The stage, then the columnar layout the load added.
    const auto* k = object<Qe2DKnowledge>(knowledge);
    ASSERT_EQ(k->componentCount, 2u);
    EXPECT_EQ(qeServices(context)->objects->getType(context, k->components[0]), QE_MathInkScaleStage);
    EXPECT_EQ(qeServices(context)->objects->getType(context, k->components[1]), QE_MathColumnarLayout);

    grammar = qeCreateObject(engine, QE_MathGrammar);
    owned.push_back(grammar);
    const int32_t digit = terminal("digit", "1 2 3 4");
    const int32_t letter = terminal("letter", "x a b");
    const int32_t sign = terminal("sign", "+ - =");
    const _qeString e = text("expression");
    expression = g->createNonTerminalSymbol(engine, grammar, nullptr, &e);
    ASSERT_EQ(g->addIdentityRule(engine, grammar, expression, digit), 1);
    ASSERT_EQ(g->addIdentityRule(engine, grammar, expression, letter), 1);
    ASSERT_EQ(g->addIdentityRule(engine, grammar, expression, sign), 1);
    ASSERT_EQ(g->addHorizontalPairRule(engine, grammar, expression, expression, expression), 1);
    ASSERT_EQ(g->addSuperscriptRule(engine, grammar, expression, expression, expression), 1);
    ASSERT_EQ(g->addFractionRule(engine, grammar, expression, expression, expression), 1);
    ASSERT_EQ(g->addSqrtRule(engine, grammar, expression, expression), 1);
    ASSERT_EQ(g->addSlantedFractionRule(engine, grammar, expression, expression, expression), 1);
    open = terminal("open", "(");
    close = terminal("close", ")");
    ASSERT_EQ(g->addFenceRule(engine, grammar, expression, expression, open, close), 1);
    ASSERT_EQ(g->setStartSymbol(engine, grammar, expression), 1);

    recognizer = qeCreateObject(engine, QE_MathRecognizer);
    owned.push_back(recognizer);
    ASSERT_EQ(attach->attach(engine, recognizer, knowledge), 1);
    ASSERT_EQ(attach->attach(engine, recognizer, grammar), 1);
  }
  // Loads a knowledge from its stored bytes through a file (owned by the test).
  _qeReference* loadKnowledge(const std::vector<uint8_t>& bytes) {
    // Tests of this program run side by side: each process writes its own file.
    const std::string path = ::testing::TempDir() + "math_knowledge." + std::to_string(::getpid()) + ".qeo";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return nullptr;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    std::fclose(f);
    const _qeString file = text(path.c_str());
    _qeReference* loaded = written ? qeLoadObjectFromFile(engine, nullptr, &file, nullptr) : nullptr;
    std::remove(path.c_str());
    if (loaded) owned.push_back(loaded);
    return loaded;
  }
  int32_t terminal(const char* name, const char* labels) {
    const _qeString n = text(name), l = text(labels);
    return g->createTerminalSymbol(engine, grammar, nullptr, &n, &l);
  }
  bool add(_qeReference* document, const Stroke& s) {
    std::vector<float> x, y;
    for (const Qe2DPoint& p : s) x.push_back(p.x), y.push_back(p.y);
    return documents->addStroke(engine, document, x.data(), 4, y.data(), 4, static_cast<int32_t>(s.size()));
  }
  static bool progress(uint32_t done, uint32_t total, void* user) {
    static_cast<std::vector<std::pair<uint32_t, uint32_t>>*>(user)->push_back({done, total});
    return true;
  }
  // Selected labels of the terminals in tree order, with the rule names met and each terminal's ranges.
  void walk(_qeReference* node, std::vector<std::string>& labels, std::vector<std::string>& rulesMet,
            std::vector<std::vector<int32_t>>& components, int depth = 0) {
    ASSERT_LT(depth, 64);
    const int32_t type = qeGetType(engine, node);
    if (type == QE_MathTerminalNode) {
      const int32_t selected = terminals->getSelectedCandidateIndex(engine, node);
      char buffer[16] = {};
      _qeString out{buffer, sizeof buffer};
      ASSERT_GE(selected, 0);
      ASSERT_NE(terminals->getCandidateLabelAt(engine, node, selected, nullptr, &out), 0);
      labels.emplace_back(buffer, static_cast<size_t>(out.byteCount));
      const QeCellRange& at = object<QeMathTerminalNode>(node)->cells;
      places.push_back(labels.back() + " " + std::to_string(at.rowStart) + "," + std::to_string(at.columnStart));
      std::vector<int32_t> covered;
      for (int32_t i = 0; i < terminals->getInputRangeCount(engine, node); ++i) {
        QeInputRange r{};
        ASSERT_TRUE(terminals->getInputRangeAt(engine, node, i, &r));
        covered.push_back(r.component);
      }
      components.push_back(covered);
    } else if (qeServices(context)->objects->isInstanceOf(context, object(node), QE_MathRuleNode)) {
      rulesMet.push_back(name(rules->getName, node));
      QeMathTableData table{};
      if (type == QE_MathTableNode && api<QeIMathTableNode>(QE_IMathTableNode)->getData(engine, node, &table))
        shapes.push_back("table " + std::to_string(table.rowCount) + "x" + std::to_string(table.columnCount));
      for (int32_t i = 0; i < rules->getChildCount(engine, node); ++i) {
        _qeReference* child = rules->getChildAt(engine, node, i);
        ASSERT_NE(child, nullptr);
        walk(child, labels, rulesMet, components, depth + 1);
        qeReleaseObject(engine, child);
      }
    } else {
      QeMathCellData cell{};
      if (type == QE_MathCellNode && api<QeIMathCellNode>(QE_IMathCellNode)->getData(engine, node, &cell))
        shapes.push_back("cell " + std::to_string(cell.rowStart) + std::to_string(cell.rowStop) +
                         std::to_string(cell.columnStart) + std::to_string(cell.columnStop));
      const int32_t selected = nonTerminals->getSelectedCandidateIndex(engine, node);
      ASSERT_GE(selected, 0);
      _qeReference* rule = nonTerminals->getCandidateAt(engine, node, selected);
      ASSERT_NE(rule, nullptr);
      walk(rule, labels, rulesMet, components, depth + 1);
      qeReleaseObject(engine, rule);
    }
  }

  // Processes the document and walks the tree it gets: selected labels, rules met, each terminal's strokes.
  struct Reading {
    std::vector<std::string> labels, rulesMet;
    std::vector<std::vector<int32_t>> components;
  };
  Reading read(_qeReference* reader, _qeReference* document) {
    Reading r;
    EXPECT_EQ(recognizers->process(engine, reader, document, nullptr, nullptr), 1) << qeGetErrorMessage(engine);
    _qeReference* tree = documents->getParseTree(engine, document);
    EXPECT_NE(tree, nullptr) << qeGetErrorMessage(engine);
    if (!tree) return r;
    walk(tree, r.labels, r.rulesMet, r.components);
    qeReleaseObject(engine, tree);
    return r;
  }
  // Every allocation of the recognition of what `write` puts in a fresh document failed once: the run fails
  // cleanly, nothing leaks.
  void expectEveryFailedAllocationFails(const std::function<void(_qeReference*)>& write) {
    _qeReference* document = nullptr;
    const qe::AllocWalk walk = qe::walkAllocations(
        [&] {
          document = newDocument();
          owned.pop_back();
          write(document);
        },
        [&] { return recognizers->process(engine, recognizer, document, nullptr, nullptr) == 1; },
        [&](bool ok, uint64_t failAt) {
          if (failAt == 0) EXPECT_TRUE(ok);
          else EXPECT_FALSE(ok) << failAt;
          qeReleaseObject(engine, document);
        });
    qeAllocSeamDisarm();
    EXPECT_GT(walk.allocations, 0u);
    EXPECT_EQ(walk.failedRuns, walk.allocations);
  }
  // "12+3" in five strokes, the plus of two.
  bool writeRow(_qeReference* document) {
    return add(document, shifted(kOne, 0, 0)) && add(document, shifted(kTwo, 14, 0)) &&
           add(document, shifted(kPlusBar, 28, 0)) && add(document, shifted(kPlusStem, 28, 0)) &&
           add(document, shifted(kThree, 42, 0));
  }

  const QeIMathGrammar* g = nullptr;
  const QeIAttachTarget* attach = nullptr;
  const QeIMathRecognizer* recognizers = nullptr;
  _qeReference* knowledge = nullptr;
  _qeReference* grammar = nullptr;
  _qeReference* recognizer = nullptr;
  int32_t expression = -1, open = -1, close = -1;
  std::vector<std::string> shapes;  // tables and cells met by `walk`: "table RxC", "cell rowStart rowStop ..."
  std::vector<std::string> places;  // each terminal's label and grid position: "label row,column"
};

TEST_F(EndToEndTest, ARowOfHandwrittenSymbols) {
  _qeReference* document = newDocument();
  ASSERT_TRUE(add(document, shifted(kOne, 0, 0)));
  ASSERT_TRUE(add(document, shifted(kTwo, 14, 0)));
  ASSERT_TRUE(add(document, shifted(kPlusBar, 28, 0)));
  ASSERT_TRUE(add(document, shifted(kPlusStem, 28, 0)));
  ASSERT_TRUE(add(document, shifted(kThree, 42, 0)));
  std::vector<std::pair<uint32_t, uint32_t>> calls;
  ASSERT_EQ(recognizers->process(engine, recognizer, document, &EndToEndTest::progress, &calls), 1)
      << qeGetErrorMessage(engine);
  EXPECT_FALSE(calls.empty());
  _qeReference* tree = documents->getParseTree(engine, document);
  ASSERT_NE(tree, nullptr) << qeGetErrorMessage(engine);
  std::vector<std::string> labels, rulesMet;
  std::vector<std::vector<int32_t>> components;
  walk(tree, labels, rulesMet, components);
  qeReleaseObject(engine, tree);
  EXPECT_EQ(labels, (std::vector<std::string>{"1", "2", "+", "3"}));
  EXPECT_EQ(components, (std::vector<std::vector<int32_t>>{{0}, {1}, {2, 3}, {4}}));
  EXPECT_NE(std::find(rulesMet.begin(), rulesMet.end(), "horizontal pair"), rulesMet.end());
}

TEST_F(EndToEndTest, InkBesideATypedCharacter) {
  _qeReference* document = newDocument();
  ASSERT_TRUE(add(document, kX));
  _qeReference* two = inputCharacter("2");
  ASSERT_NE(two, nullptr);
  ASSERT_TRUE(documents->addCharacter(engine, document, two, 14, 0, 10, 10));
  ASSERT_EQ(recognizers->process(engine, recognizer, document, nullptr, nullptr), 1) << qeGetErrorMessage(engine);
  _qeReference* tree = documents->getParseTree(engine, document);
  ASSERT_NE(tree, nullptr);
  std::vector<std::string> labels, rulesMet;
  std::vector<std::vector<int32_t>> components;
  walk(tree, labels, rulesMet, components);
  qeReleaseObject(engine, tree);
  EXPECT_EQ(labels, (std::vector<std::string>{"x", "2"}));
}

TEST_F(EndToEndTest, AFractionWithABar) {
  _qeReference* document = newDocument();
  ASSERT_TRUE(add(document, shifted(kA, 2, 0)));
  ASSERT_TRUE(add(document, line(0, 13, 14, 13, 10)));
  ASSERT_TRUE(add(document, shifted(kB, 2, 16)));
  ASSERT_EQ(recognizers->process(engine, recognizer, document, nullptr, nullptr), 1) << qeGetErrorMessage(engine);
  _qeReference* tree = documents->getParseTree(engine, document);
  ASSERT_NE(tree, nullptr);
  std::vector<std::string> labels, rulesMet;
  std::vector<std::vector<int32_t>> components;
  walk(tree, labels, rulesMet, components);
  qeReleaseObject(engine, tree);
  // The bar first, then the numerator and the denominator.
  EXPECT_EQ(labels, (std::vector<std::string>{"-", "a", "b"}));
  EXPECT_NE(std::find(rulesMet.begin(), rulesMet.end(), "fraction"), rulesMet.end());
}

TEST_F(EndToEndTest, ASquareRoot) {
  _qeReference* document = newDocument();
  ASSERT_TRUE(add(document, kRadical));
  Stroke two;
  for (const Qe2DPoint& p : kTwo) two.push_back({12 + p.x, 5 + p.y * 1.2f});
  ASSERT_TRUE(add(document, two));
  ASSERT_EQ(recognizers->process(engine, recognizer, document, nullptr, nullptr), 1) << qeGetErrorMessage(engine);
  _qeReference* tree = documents->getParseTree(engine, document);
  ASSERT_NE(tree, nullptr);
  std::vector<std::string> labels, rulesMet;
  std::vector<std::vector<int32_t>> components;
  walk(tree, labels, rulesMet, components);
  qeReleaseObject(engine, tree);
  EXPECT_EQ(labels, (std::vector<std::string>{"\xE2\x88\x9A", "2"}));
  EXPECT_NE(std::find(rulesMet.begin(), rulesMet.end(), "sqrt"), rulesMet.end());
}

TEST_F(EndToEndTest, AFence) {
  _qeReference* document = newDocument();
  ASSERT_TRUE(add(document, kOpen));
  ASSERT_TRUE(add(document, shifted(kOne, 4, 5)));
  ASSERT_TRUE(add(document, shifted(kClose, 16, 0)));
  ASSERT_EQ(recognizers->process(engine, recognizer, document, nullptr, nullptr), 1) << qeGetErrorMessage(engine);
  _qeReference* tree = documents->getParseTree(engine, document);
  ASSERT_NE(tree, nullptr);
  std::vector<std::string> labels, rulesMet;
  std::vector<std::vector<int32_t>> components;
  walk(tree, labels, rulesMet, components);
  qeReleaseObject(engine, tree);
  // The content first, then the opening and the closing glyph.
  EXPECT_EQ(labels, (std::vector<std::string>{"1", "(", ")"}));
  EXPECT_NE(std::find(rulesMet.begin(), rulesMet.end(), "fence"), rulesMet.end());
}

TEST_F(EndToEndTest, ASlantedFraction) {
  _qeReference* document = newDocument();
  Stroke a, b;
  for (const Qe2DPoint& p : kA) a.push_back({p.x * 0.6f, p.y * 0.6f});
  for (const Qe2DPoint& p : kB) b.push_back({15 + p.x * 0.6f, 12 + p.y * 0.6f});
  ASSERT_TRUE(add(document, a));
  ASSERT_TRUE(add(document, shifted(kSlash, 6, 0)));
  ASSERT_TRUE(add(document, b));
  ASSERT_EQ(recognizers->process(engine, recognizer, document, nullptr, nullptr), 1) << qeGetErrorMessage(engine);
  _qeReference* tree = documents->getParseTree(engine, document);
  ASSERT_NE(tree, nullptr);
  std::vector<std::string> labels, rulesMet;
  std::vector<std::vector<int32_t>> components;
  walk(tree, labels, rulesMet, components);
  qeReleaseObject(engine, tree);
  EXPECT_EQ(labels, (std::vector<std::string>{"/", "a", "b"}));
  EXPECT_NE(std::find(rulesMet.begin(), rulesMet.end(), "slanted fraction"), rulesMet.end());
}

// Every allocation of a recognition (a fraction with a bar) failed once: the run fails cleanly, nothing leaks.
TEST_F(EndToEndTest, EveryFailedAllocationFailsTheRecognition) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  expectEveryFailedAllocationFails([&](_qeReference* document) {
    add(document, shifted(kA, 2, 0));
    add(document, line(0, 13, 14, 13, 10));
    add(document, shifted(kB, 2, 16));
  });
}

TEST_F(EndToEndTest, ASuperscript) {
  _qeReference* document = newDocument();
  ASSERT_TRUE(add(document, shifted(kX, 0, 10)));
  Stroke small;
  for (const Qe2DPoint& p : kTwo) small.push_back({11 + p.x * 0.5f, 2 + p.y * 0.7f});
  ASSERT_TRUE(add(document, small));
  ASSERT_EQ(recognizers->process(engine, recognizer, document, nullptr, nullptr), 1) << qeGetErrorMessage(engine);
  _qeReference* tree = documents->getParseTree(engine, document);
  ASSERT_NE(tree, nullptr);
  std::vector<std::string> labels, rulesMet;
  std::vector<std::vector<int32_t>> components;
  walk(tree, labels, rulesMet, components);
  qeReleaseObject(engine, tree);
  EXPECT_EQ(labels, (std::vector<std::string>{"x", "2"}));
  EXPECT_NE(std::find(rulesMet.begin(), rulesMet.end(), "superscript"), rulesMet.end());
}

}  // namespace
}  // namespace mathtest

namespace mathtest {
namespace {

// A label of several characters: "ab" written as two strokes is one terminal whose characters name them.
TEST_F(EndToEndTest, AWordOfTwoCharacters) {
  _qeReference* words = qeCreateObject(engine, QE_MathGrammar);
  ASSERT_NE(words, nullptr);
  owned.push_back(words);
  const _qeString name = text("word"), labels = text("ab ba");
  const int32_t word = g->createTerminalSymbol(engine, words, nullptr, &name, &labels);
  ASSERT_GE(word, 0) << qeGetErrorMessage(engine);
  ASSERT_EQ(g->setStartSymbol(engine, words, word), 1);
  _qeReference* reader = qeCreateObject(engine, QE_MathRecognizer);
  ASSERT_NE(reader, nullptr);
  owned.push_back(reader);
  ASSERT_EQ(attach->attach(engine, reader, knowledge), 1);
  ASSERT_EQ(attach->attach(engine, reader, words), 1);

  _qeReference* document = newDocument();
  ASSERT_TRUE(add(document, shifted(kA, 0, 0)));
  ASSERT_TRUE(add(document, shifted(kB, 14, 0)));
  const Reading reading = read(reader, document);
  EXPECT_EQ(reading.labels, (std::vector<std::string>{"ab"}));
  EXPECT_EQ(reading.components, (std::vector<std::vector<int32_t>>{{0, 1}}));
  _qeReference* tree = documents->getParseTree(engine, document);
  ASSERT_NE(tree, nullptr) << qeGetErrorMessage(engine);
  // One character per stroke.
  _qeReference* terminal = tree;
  while (terminal && qeGetType(engine, terminal) != QE_MathTerminalNode) {
    _qeReference* next = nullptr;
    if (qeServices(context)->objects->isInstanceOf(context, object(terminal), QE_MathRuleNode))
      next = rules->getChildAt(engine, terminal, 0);
    else
      next = nonTerminals->getCandidateAt(engine, terminal, nonTerminals->getSelectedCandidateIndex(engine, terminal));
    if (terminal != tree) qeReleaseObject(engine, terminal);
    terminal = next;
  }
  ASSERT_NE(terminal, nullptr);
  const int32_t selected = terminals->getSelectedCandidateIndex(engine, terminal);
  EXPECT_EQ(terminals->getCandidateCharacterCount(engine, terminal, selected), 2);
  if (terminal != tree) qeReleaseObject(engine, terminal);
  qeReleaseObject(engine, tree);
}

}  // namespace
}  // namespace mathtest

namespace mathtest {
namespace {

// A knowledge whose stages include the segmentation: it runs over the character model's lists before the
// parse, which still reads "12+3".
TEST_F(EndToEndTest, ASegmentationStageRunsBeforeTheParse) {
  _qeReference* stage = qeCreateObject(engine, QE_MathSegmentationStage);
  ASSERT_NE(stage, nullptr) << qeGetErrorMessage(engine);
  void* held = qeServices(context)->holds->retainObject(context, object(stage));
  qeReleaseObject(engine, stage);
  auto* k = object<Qe2DKnowledge>(knowledge);
  const auto* km = static_cast<const Qe2DKnowledgeMethods*>(static_cast<QeObjectHeader*>(object(knowledge))->methods);
  ASSERT_EQ(km->appendComponent(context, k, held), 1) << qeGetErrorMessage(engine);
  _qeReference* document = newDocument();
  ASSERT_TRUE(writeRow(document));
  EXPECT_EQ(read(recognizer, document).labels, (std::vector<std::string>{"1", "2", "+", "3"}));
}

}  // namespace
}  // namespace mathtest

namespace mathtest {
namespace {

class MatrixTest : public EndToEndTest {
 protected:
  void SetUp() override {
    EndToEndTest::SetUp();
    const _qeString m = text("matrix");
    matrix = g->createNonTerminalSymbol(engine, grammar, nullptr, &m);
    ASSERT_EQ(g->addTableRule(engine, grammar, matrix, expression), 1);
    ASSERT_EQ(g->addFenceRule(engine, grammar, expression, matrix, open, close), 1);
  }
  // "(", 1 2 over 3 4, ")".
  bool writeMatrix(_qeReference* document) {
    Stroke opening, closing;
    for (const Qe2DPoint& p : kOpen) opening.push_back({p.x, p.y * 2.0f});
    for (const Qe2DPoint& p : kClose) closing.push_back({40 + p.x, p.y * 2.0f});
    return add(document, opening) && add(document, shifted(kOne, 8, 4)) && add(document, shifted(kTwo, 26, 4)) &&
           add(document, shifted(kThree, 8, 26)) && add(document, shifted(kFour, 26, 26)) && add(document, closing);
  }
  int32_t matrix = -1;
};

// A 2 x 2 matrix: a table of expressions in parentheses.
TEST_F(MatrixTest, AMatrixInParentheses) {
  _qeReference* document = newDocument();
  ASSERT_TRUE(writeMatrix(document));
  const Reading r = read(recognizer, document);
  // The fence's content, then its opening and closing.
  EXPECT_EQ(r.labels, (std::vector<std::string>{"1", "2", "3", "4", "(", ")"}));
  ASSERT_GE(r.rulesMet.size(), 2u);
  EXPECT_EQ(r.rulesMet[0], "fence");
  EXPECT_EQ(r.rulesMet[1], "table");
  EXPECT_EQ(shapes, (std::vector<std::string>{"table 2x2", "cell 0000", "cell 0011", "cell 1100", "cell 1111"}));
  // Each cell holds one digit drawn in one stroke.
  EXPECT_EQ(r.components, (std::vector<std::vector<int32_t>>{{1}, {2}, {3}, {4}, {0}, {5}}));
}

}  // namespace
}  // namespace mathtest

namespace mathtest {
namespace {

// Every allocation of a table's recognition (the matrix's digits, the table as start symbol) failed once: the
// run fails cleanly, nothing leaks.
TEST_F(MatrixTest, EveryFailedAllocationFailsTheRecognition) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  ASSERT_EQ(g->setStartSymbol(engine, grammar, matrix), 1);
  expectEveryFailedAllocationFails([&](_qeReference* document) {
    add(document, kOne), add(document, shifted(kTwo, 18, 0));
    add(document, shifted(kThree, 0, 22)), add(document, shifted(kFour, 18, 22));
  });
}

// Written addition: 12 over 34, a bar, 46 below.
TEST_F(EndToEndTest, AColumnarAddition) {
  _qeReference* columnar = qeCreateObject(engine, QE_MathGrammar);
  owned.push_back(columnar);
  const _qeString d = text("digit"), labels = text("1 2 3 4 6"), r = text("operation");
  const int32_t digit = g->createTerminalSymbol(engine, columnar, nullptr, &d, &labels);
  const int32_t result = g->createNonTerminalSymbol(engine, columnar, nullptr, &r);
  ASSERT_EQ(g->addColumnarOperationRule(engine, columnar, result, digit, -1, 0, 0, 1), 1) << qeGetErrorMessage(engine);
  ASSERT_EQ(g->setStartSymbol(engine, columnar, result), 1);
  ASSERT_EQ(attach->attach(engine, recognizer, columnar), 1);
  _qeReference* document = newDocument();
  ASSERT_TRUE(add(document, shifted(kOne, 0, 0)));
  ASSERT_TRUE(add(document, shifted(kTwo, 14, 0)));
  ASSERT_TRUE(add(document, shifted(kThree, 0, 16)));
  ASSERT_TRUE(add(document, shifted(kFour, 14, 16)));
  ASSERT_TRUE(add(document, line(-2, 30, 26, 30, 12)));
  ASSERT_TRUE(add(document, shifted(kFour, 0, 34)));
  ASSERT_TRUE(add(document, shifted(kSix, 14, 34)));
  const Reading reading = read(recognizer, document);
  ASSERT_FALSE(reading.rulesMet.empty());
  EXPECT_EQ(reading.rulesMet[0], "columnar addition");
  // Right-aligned: 2, 4, 6 share column 1 and 1, 3, 4 column 0, rows downwards; the bar takes the result's row.
  EXPECT_EQ(places, (std::vector<std::string>{"1 0,0", "2 0,1", "3 1,0", "4 1,1", "- 2,0", "4 2,0", "6 2,1"}));
}

}  // namespace
}  // namespace mathtest

namespace mathtest {
namespace {

// A knowledge whose base carries a transition model: the run hands it to the grammar, and every horizontal pair
// of "12+3" pays the model's offset once (three pairs); stored and loaded again, the model is the same.
TEST_F(EndToEndTest, AKnowledgeWithATransitionModel) {
  _qeReference* withModel = loadKnowledge(knowledgeFile(0.5f));
  ASSERT_NE(withModel, nullptr) << qeGetErrorMessage(engine);
  const auto* k = object<Qe2DKnowledge>(withModel);
  ASSERT_EQ(k->hasTransitionModel, 1);
  EXPECT_EQ(k->transitions.size, 1u);
  EXPECT_EQ(k->transitions.offset, 0.5f);
  EXPECT_EQ(k->transitions.characterIndex[3], 0);
  EXPECT_EQ(k->transitions.rowMap, nullptr);

  auto rootScore = [&](_qeReference* reader) {
    _qeReference* document = newDocument();
    EXPECT_TRUE(writeRow(document));
    EXPECT_EQ(recognizers->process(engine, reader, document, nullptr, nullptr), 1) << qeGetErrorMessage(engine);
    const auto* root = static_cast<const Qe2DNonTerminalNode*>(object<Qe2DDocument>(document)->parseTree);
    const bool rooted = root && root->candidateCount > 0;
    EXPECT_TRUE(rooted);
    return rooted ? static_cast<const Qe2DRuleNode*>(root->candidates[0])->score : 0.0f;
  };
  _qeReference* modelled = qeCreateObject(engine, QE_MathRecognizer);
  owned.push_back(modelled);
  ASSERT_EQ(attach->attach(engine, modelled, withModel), 1);
  ASSERT_EQ(attach->attach(engine, modelled, grammar), 1);
  EXPECT_NEAR(rootScore(modelled) - rootScore(recognizer), 1.5f, 1e-4);

  const std::string path = ::testing::TempDir() + "math_model." + std::to_string(::getpid()) + ".qeo";
  const _qeString file = text(path.c_str());
  ASSERT_TRUE(qeStoreObjectToFile(engine, withModel, nullptr, &file, nullptr)) << qeGetErrorMessage(engine);
  _qeReference* again = qeLoadObjectFromFile(engine, nullptr, &file, nullptr);
  std::remove(path.c_str());
  ASSERT_NE(again, nullptr) << qeGetErrorMessage(engine);
  owned.push_back(again);
  const auto* r = object<Qe2DKnowledge>(again);
  ASSERT_EQ(r->hasTransitionModel, 1);
  EXPECT_EQ(r->transitions.offset, 0.5f);
  EXPECT_EQ(r->transitions.alphabetSize, k->transitions.alphabetSize);
  EXPECT_EQ(std::vector<uint16_t>(r->transitions.characterIndex, r->transitions.characterIndex + r->transitions.alphabetSize),
            std::vector<uint16_t>(k->transitions.characterIndex, k->transitions.characterIndex + k->transitions.alphabetSize));
  EXPECT_EQ(r->transitions.endColumn, 0xFFFF);

  // Hostile models are refused cleanly: a size past the 16-bit indices, an alphabet the stream cannot back.
  std::vector<uint8_t> bytes = knowledgeFile(0.5f);
  const uint8_t head[] = {0, 0, 0, 0x3F, 0, 0, 0, 0, 1, 0, 0, 0};
  const auto at = std::search(bytes.begin(), bytes.end(), std::begin(head), std::end(head));
  ASSERT_NE(at, bytes.end());
  std::vector<uint8_t> tooLarge = bytes;
  tooLarge[static_cast<size_t>(at - bytes.begin()) + 10] = 1;  // size 0x10001
  EXPECT_EQ(loadKnowledge(tooLarge), nullptr);
  std::vector<uint8_t> unbacked = bytes;
  unbacked[static_cast<size_t>(at - bytes.begin()) + 12] = 0xFF;  // an alphabet of 0xFFFF entries
  unbacked[static_cast<size_t>(at - bytes.begin()) + 13] = 0xFF;
  EXPECT_EQ(loadKnowledge(unbacked), nullptr);
}

}  // namespace
}  // namespace mathtest
