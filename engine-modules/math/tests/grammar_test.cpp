// The math grammar through its C entries: terminals and their label matchers, the rule-adding operations
// with their blocks and checks, internal terminals, copies, composite operations and the columnar
// sub-grammar.
#include <string>
#include <vector>

#include "math_engine.h"

namespace mathtest {
namespace {

class GrammarTest : public MathEngineTest {
 protected:
  void SetUp() override {
    MathEngineTest::SetUp();
    api_ = api<QeIMathGrammar>(QE_IMathGrammar);
    columnar_ = api<QeIMathColumnarGrammar>(QE_IMathColumnarGrammar);
    ASSERT_NE(api_, nullptr);
    ASSERT_NE(columnar_, nullptr);
    grammar = qeCreateObject(engine, QE_MathGrammar);
    ASSERT_NE(grammar, nullptr);
    owned.push_back(grammar);
  }

  int32_t terminal(const char* name, const char* labels) {
    const _qeString n = text(name), l = text(labels);
    return api_->createTerminalSymbol(engine, grammar, nullptr, &n, &l);
  }
  int32_t nonTerminal(const char* name) {
    const _qeString n = text(name);
    return api_->createNonTerminalSymbol(engine, grammar, nullptr, &n);
  }
  QeMathGrammar* g() const { return object<QeMathGrammar>(grammar); }
  uint32_t symbolCount() const { return g()->base.symbolCount; }
  const Qe2DGrammarSymbol& symbol(int32_t id) const { return g()->base.symbols[id]; }
  std::string nameOf(int32_t id) const { return std::string(symbol(id).name.data, symbol(id).name.length); }
  uint32_t ruleCount(int32_t id) const { return symbol(id).ruleCount; }
  void* ruleAt(int32_t id, uint32_t i) const { return symbol(id).rules[i]; }
  int32_t typeOf(const void* o) const { return qeServices(context)->objects->getType(context, o); }
  const QeMathRule* mathRule(int32_t id, uint32_t i) const { return static_cast<const QeMathRule*>(ruleAt(id, i)); }
  std::string ruleName(const void* rule) const {
    const auto* r = static_cast<const Qe2DRule*>(rule);
    return std::string(r->name.data ? r->name.data : "", r->name.length);
  }
  std::vector<std::string> singleLabels(int32_t id) const {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < ruleCount(id); ++i)
      if (typeOf(ruleAt(id, i)) == QE_2DTerminalLabels) {
        const auto* l = static_cast<const Qe2DTerminalLabels*>(ruleAt(id, i));
        for (uint32_t k = 0; k < l->count; ++k) out.emplace_back(l->labels[k].data, l->labels[k].length);
      }
    return out;
  }
  const QeMathTerminalSymbolRule* trie(int32_t id) const {
    for (uint32_t i = 0; i < ruleCount(id); ++i)
      if (typeOf(ruleAt(id, i)) == QE_MathTerminalSymbolRule)
        return static_cast<const QeMathTerminalSymbolRule*>(ruleAt(id, i));
    return nullptr;
  }
  // Symbol ids of a name, in id order.
  std::vector<int32_t> named(const char* name) const {
    std::vector<int32_t> out;
    for (uint32_t i = 0; i < symbolCount(); ++i)
      if (nameOf(static_cast<int32_t>(i)) == name) out.push_back(static_cast<int32_t>(i));
    return out;
  }
  // Names of identity rules anywhere in the grammar.
  std::vector<std::string> identityNames() const {
    std::vector<std::string> out;
    for (uint32_t s = 0; s < symbolCount(); ++s)
      for (uint32_t i = 0; i < ruleCount(static_cast<int32_t>(s)); ++i)
        if (typeOf(ruleAt(static_cast<int32_t>(s), i)) == QE_2DIdentityRule)
          out.push_back(ruleName(ruleAt(static_cast<int32_t>(s), i)));
    return out;
  }

  const QeIMathGrammar* api_ = nullptr;
  const QeIMathColumnarGrammar* columnar_ = nullptr;
  _qeReference* grammar = nullptr;
};

std::string flagsOf(const QeMathRule* r, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('0' + r->flags[i]);
  return s;
}

TEST_F(GrammarTest, LabelTextsSplitIntoSingleLabelsAndOneTrie) {
  const int32_t abc = terminal("letters", "a b\r\nc");
  ASSERT_EQ(abc, 0);
  EXPECT_EQ(nameOf(abc), "letters");
  EXPECT_EQ(singleLabels(abc), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(trie(abc), nullptr);
  EXPECT_EQ(ruleCount(abc), 1u);

  // A prefix label and a longer one give the same trie in either order, with ends on "n" and "h".
  for (const char* labels : {"sin sinh", "sinh sin"}) {
    SCOPED_TRACE(labels);
    const int32_t f = terminal("function", labels);
    ASSERT_GE(f, 0);
    EXPECT_TRUE(singleLabels(f).empty());
    const QeMathTerminalSymbolRule* t = trie(f);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->maxLabelLength, 4);
    ASSERT_EQ(t->rootCount, 1u);
    const QeMathLabelNode* s = &t->roots[0];
    EXPECT_EQ(std::string(s->text), "s");
    EXPECT_EQ(s->maxRemaining, 3);
    ASSERT_EQ(s->childCount, 1u);
    const QeMathLabelNode* i = &s->children[0];
    ASSERT_EQ(i->childCount, 1u);
    const QeMathLabelNode* n = &i->children[0];
    EXPECT_EQ(std::string(n->text), "n");
    EXPECT_EQ(n->mayEnd, 1);
    EXPECT_EQ(n->maxRemaining, 1);
    EXPECT_EQ(n->charIndex, -1);
    ASSERT_EQ(n->childCount, 1u);
    EXPECT_EQ(std::string(n->children[0].text), "h");
    EXPECT_EQ(n->children[0].mayEnd, 1);
    EXPECT_EQ(n->children[0].childCount, 0u);
    EXPECT_EQ(s->mayEnd, 0);
  }

  // Mixed: single labels and a trie, in that order; a character of several code points is one character.
  const int32_t mixed = terminal("mixed", "x  \xC2\xA0 lim e\xCC\x81");
  ASSERT_GE(mixed, 0);
  ASSERT_EQ(ruleCount(mixed), 2u);
  EXPECT_EQ(typeOf(ruleAt(mixed, 0)), QE_2DTerminalLabels);
  EXPECT_EQ(typeOf(ruleAt(mixed, 1)), QE_MathTerminalSymbolRule);
  EXPECT_EQ(singleLabels(mixed), (std::vector<std::string>{"x", "e\xCC\x81"}));
}

TEST_F(GrammarTest, LabelLengthLimitAndEmptyLabelTexts) {
  std::string ok(255, 'a');
  std::string tooLong(256, 'b');
  const int32_t a = terminal("long", ok.c_str());
  ASSERT_GE(a, 0);
  ASSERT_NE(trie(a), nullptr);
  EXPECT_EQ(trie(a)->maxLabelLength, 255);

  const uint32_t before = symbolCount();
  EXPECT_EQ(terminal("too long", tooLong.c_str()), -1);
  EXPECT_EQ(error(), QE_LIMIT_EXCEEDED);
  // The entry stays, without a matcher.
  ASSERT_EQ(symbolCount(), before + 1);
  EXPECT_EQ(nameOf(static_cast<int32_t>(before)), "too long");
  EXPECT_EQ(ruleCount(static_cast<int32_t>(before)), 0u);
  EXPECT_EQ(symbol(static_cast<int32_t>(before)).kind, 0);

  const int32_t blank = terminal("blank", " \r\n\t \xE2\x80\xA8");
  ASSERT_GE(blank, 0);
  EXPECT_EQ(ruleCount(blank), 0u);
}

TEST_F(GrammarTest, RulesCheckTheirSymbols) {
  const int32_t digit = terminal("digit", "0 1 2");
  const int32_t open = terminal("open", "(");
  const int32_t close = terminal("close", ")");
  const int32_t e = nonTerminal("expression");
  const int32_t inner = nonTerminal("inner");
  ASSERT_GE(e, 0);

  struct Case {
    const char* what;
    int32_t result;
  };
  // A terminal as result, an id past the table and a negative id are refused, nothing added.
  for (int32_t result : {digit, 99, -1}) {
    SCOPED_TRACE(result);
    qeSetError(engine, 0);
    EXPECT_EQ(api_->addHorizontalPairRule(engine, grammar, result, digit, digit), 0);
    EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  }
  qeSetError(engine, 0);
  EXPECT_EQ(api_->addSubscriptRule(engine, grammar, e, digit, 42), 0);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  EXPECT_EQ(ruleCount(digit), 1u);
  EXPECT_EQ(ruleCount(e), 0u);

  // A fence's delimiters must be terminals; its content may be anything.
  qeSetError(engine, 0);
  EXPECT_EQ(api_->addFenceRule(engine, grammar, e, digit, inner, close), 0);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  EXPECT_EQ(api_->addFenceRule(engine, grammar, e, digit, open, inner), 0);
  EXPECT_EQ(api_->addLeftFenceRule(engine, grammar, e, digit, inner), 0);
  EXPECT_EQ(ruleCount(e), 0u);
  EXPECT_EQ(api_->addFenceRule(engine, grammar, e, inner, open, close), 1);
  ASSERT_EQ(ruleCount(e), 1u);
  const QeMathRule* f = mathRule(e, 0);
  EXPECT_EQ(typeOf(f), QE_MathFenceRule);
  EXPECT_EQ(ruleName(f), "fence");
  EXPECT_EQ(f->children[0], inner);
  EXPECT_EQ(f->children[1], open);
  EXPECT_EQ(f->children[2], close);
  EXPECT_EQ(flagsOf(f, 3), "011");

  // The base's operations check too.
  EXPECT_EQ(api_->addIdentityRule(engine, grammar, digit, e), 0);
  EXPECT_EQ(api_->setStartSymbol(engine, grammar, 77), 0);
  EXPECT_EQ(api_->setStartSymbol(engine, grammar, e), 1);
  EXPECT_EQ(g()->base.startSymbol, e);
}

TEST_F(GrammarTest, FractionsShareOneBarAndCopiesKeepInternalIds) {
  const int32_t digit = terminal("digit", "1 2");
  const int32_t x = terminal("x", "x");
  const int32_t e = nonTerminal("expression");
  EXPECT_EQ(g()->fractionBarSymbol, -1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(api_->addFractionRule(engine, grammar, e, x, e), 1);
  // One "fraction bar" terminal, made by the first fraction: the next new symbol comes right after it.
  EXPECT_EQ(named("fraction bar").size(), 1u);
  const int32_t bar = g()->fractionBarSymbol;
  EXPECT_EQ(bar, e + 1);
  EXPECT_EQ(singleLabels(bar), (std::vector<std::string>{"-"}));
  EXPECT_EQ(nonTerminal("next"), bar + 1);

  // Fraction block: {name, bar, den, num, 1, t(den), t(num), 1}.
  const QeMathRule* fr = mathRule(e, 0);
  EXPECT_EQ(typeOf(fr), QE_MathUnderoverscriptRule);
  EXPECT_EQ(ruleName(fr), "fraction");
  EXPECT_EQ(fr->children[0], bar);
  EXPECT_EQ(fr->children[1], e);
  EXPECT_EQ(fr->children[2], x);
  EXPECT_EQ(flagsOf(fr, 4), "1011");

  EXPECT_EQ(api_->addSqrtRule(engine, grammar, e, digit), 1);
  EXPECT_EQ(api_->addSlantedFractionRule(engine, grammar, e, digit, x), 1);
  const int32_t radical = g()->radicalSymbol, slash = g()->slashSymbol;
  EXPECT_EQ(nameOf(radical), "square root");
  EXPECT_EQ(singleLabels(radical), (std::vector<std::string>{"\xE2\x88\x9A"}));
  EXPECT_EQ(nameOf(slash), "slanted fraction slash");
  const QeMathRule* sq = mathRule(e, 3);
  EXPECT_EQ(ruleName(sq), "sqrt");
  EXPECT_EQ(sq->children[0], radical);
  EXPECT_EQ(flagsOf(sq, 2), "11");
  const QeMathRule* sl = mathRule(e, 4);
  EXPECT_EQ(typeOf(sl), QE_MathSlantedFractionRule);
  EXPECT_EQ(sl->children[0], slash);
  EXPECT_EQ(flagsOf(sl, 3), "111");

  _qeReference* copy = qeCloneObject(engine, grammar);
  ASSERT_NE(copy, nullptr);
  owned.push_back(copy);
  const auto* c = object<QeMathGrammar>(copy);
  EXPECT_EQ(c->fractionBarSymbol, bar);
  EXPECT_EQ(c->radicalSymbol, radical);
  EXPECT_EQ(c->slashSymbol, slash);
  EXPECT_EQ(c->base.symbolCount, symbolCount());
  EXPECT_EQ(c->base.settings[0], 100);
  ASSERT_EQ(c->base.symbols[e].ruleCount, ruleCount(e));
  EXPECT_NE(c->base.symbols[e].rules[0], ruleAt(e, 0));
  // A fraction on the copy reuses its bar.
  const uint32_t before = c->base.symbolCount;
  EXPECT_EQ(api_->addFractionRule(engine, copy, e, x, x), 1);
  EXPECT_EQ(c->base.symbolCount, before);
}

TEST_F(GrammarTest, FlagsFromTheChildren) {
  const int32_t minus = terminal("minus", "-");
  const int32_t minusPlus = terminal("signs", "- +");
  const int32_t accents = terminal("accents", "\xE2\x86\x92 - \xE2\x8C\x92");
  const int32_t notAccent = terminal("hat", "\xE2\x86\x92 ^");
  const int32_t digit = terminal("digit", "1");
  const int32_t e = nonTerminal("expression");
  const int32_t root = nonTerminal("root");
  ASSERT_EQ(api_->addSqrtRule(engine, grammar, root, e), 1);

  EXPECT_EQ(api_->addUnderscriptRule(engine, grammar, e, minus, digit), 1);     // 0
  EXPECT_EQ(api_->addUnderscriptRule(engine, grammar, e, minusPlus, digit), 1); // 1
  EXPECT_EQ(api_->addOverscriptRule(engine, grammar, e, digit, accents), 1);    // 2
  EXPECT_EQ(api_->addOverscriptRule(engine, grammar, e, minus, notAccent), 1);  // 3
  EXPECT_EQ(api_->addUnderoverscriptRule(engine, grammar, e, minus, e, digit), 1); // 4
  EXPECT_EQ(api_->addPresuperscriptRule(engine, grammar, e, root, digit), 1);   // 5
  EXPECT_EQ(api_->addPresuperscriptRule(engine, grammar, e, e, digit), 1);      // 6
  EXPECT_EQ(api_->addHorizontalPairRule(engine, grammar, e, e, digit), 1);      // 7
  EXPECT_EQ(api_->addVerticalPairRule(engine, grammar, e, digit, e), 1);        // 8
  EXPECT_EQ(api_->addPartialFractionNumeratorRule(engine, grammar, e, digit), 1); // 9
  EXPECT_EQ(api_->addPartialFractionDenominatorRule(engine, grammar, e, e), 1); // 10

  EXPECT_EQ(flagsOf(mathRule(e, 0), 3), "111");   // pt(base), pt(under), bar base
  EXPECT_EQ(flagsOf(mathRule(e, 1), 3), "110");   // two labels: no bar base
  EXPECT_EQ(flagsOf(mathRule(e, 2), 4), "1101");  // accent over
  EXPECT_EQ(flagsOf(mathRule(e, 3), 4), "1110");  // "^" is no accent
  EXPECT_EQ(flagsOf(mathRule(e, 4), 4), "1011");
  EXPECT_EQ(flagsOf(mathRule(e, 5), 3), "011");   // a square root base: the script is an index
  EXPECT_EQ(flagsOf(mathRule(e, 6), 3), "010");
  EXPECT_EQ(flagsOf(mathRule(e, 7), 3), "010");   // public pairs are not table rows
  EXPECT_EQ(flagsOf(mathRule(e, 8), 3), "100");
  EXPECT_EQ(ruleName(mathRule(e, 9)), "partial fraction numerator");
  EXPECT_EQ(typeOf(mathRule(e, 9)), QE_MathOverscriptRule);
  EXPECT_EQ(flagsOf(mathRule(e, 9), 4), "1110");
  EXPECT_EQ(ruleName(mathRule(e, 10)), "partial fraction denominator");
  EXPECT_EQ(typeOf(mathRule(e, 10)), QE_MathUnderscriptRule);
  EXPECT_EQ(flagsOf(mathRule(e, 10), 3), "101");
  EXPECT_EQ(mathRule(e, 9)->children[0], g()->fractionBarSymbol);
}

TEST_F(GrammarTest, VerticalListsAndTables) {
  const int32_t digit = terminal("digit", "1 2");
  const int32_t e = nonTerminal("expression");
  ASSERT_EQ(api_->addVerticalListRule(engine, grammar, e, digit), 1);
  // P "vertical pair" with its named identity and pair, L "vertical list" with the list rule, e -> L.
  const std::vector<int32_t> pairs = named("vertical pair"), lists = named("vertical list");
  ASSERT_EQ(pairs.size(), 1u);
  ASSERT_EQ(lists.size(), 1u);
  const int32_t p = pairs[0], l = lists[0];
  ASSERT_EQ(ruleCount(p), 2u);
  EXPECT_EQ(ruleName(ruleAt(p, 0)), "identity vertical pair");
  EXPECT_EQ(static_cast<const Qe2DIdentityRule*>(ruleAt(p, 0))->child, digit);
  EXPECT_EQ(typeOf(ruleAt(p, 1)), QE_MathVerticalPairRule);
  EXPECT_EQ(flagsOf(mathRule(p, 1), 3), "010");
  ASSERT_EQ(ruleCount(l), 1u);
  EXPECT_EQ(typeOf(ruleAt(l, 0)), QE_MathVerticalListRule);
  EXPECT_EQ(mathRule(l, 0)->children[0], l);
  EXPECT_EQ(mathRule(l, 0)->children[1], p);
  EXPECT_EQ(mathRule(l, 0)->flags[0], 0);
  ASSERT_EQ(ruleCount(e), 1u);
  EXPECT_EQ(ruleName(ruleAt(e, 0)), "identity list");

  const int32_t matrix = nonTerminal("matrix");
  ASSERT_EQ(api_->addTableRule(engine, grammar, matrix, digit), 1);
  ASSERT_EQ(ruleCount(matrix), 1u);
  EXPECT_EQ(typeOf(ruleAt(matrix, 0)), QE_MathTableRule);
  EXPECT_EQ(ruleName(ruleAt(matrix, 0)), "table");
  const int32_t rows = mathRule(matrix, 0)->children[1];
  EXPECT_EQ(nameOf(rows), "vertical list");
  EXPECT_EQ(mathRule(matrix, 0)->children[0], digit);
  // The row: a table-row pair over itself and the cell, then an identity.
  const int32_t row = named("horizontal pair").at(0);
  ASSERT_EQ(ruleCount(row), 2u);
  EXPECT_EQ(flagsOf(mathRule(row, 0), 3), "011");
  EXPECT_EQ(typeOf(ruleAt(row, 1)), QE_2DIdentityRule);
  // The table's list and pair carry the table flag.
  const int32_t tablePair = named("vertical pair").at(1);
  EXPECT_EQ(mathRule(tablePair, 1)->flags[2], 1);
}

TEST_F(GrammarTest, ColumnarOptionsAndWrongTargets) {
  const int32_t digit = terminal("digit", "0 1 2 3 4 5 6 7 8 9");
  const int32_t e = nonTerminal("expression");
  struct Options {
    uint32_t separators, cancel, operations;
    int32_t result;
  };
  for (const Options& o : {Options{4, 0, 0, 0}, Options{0, 8, 0, 0}, Options{0, 0, 256, 0}}) {
    qeSetError(engine, 0);
    const uint32_t before = symbolCount();
    EXPECT_EQ(api_->addColumnarOperationRule(engine, grammar, e, digit, -1, o.separators, o.cancel, o.operations), 0);
    EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
    EXPECT_EQ(symbolCount(), before);
  }
  qeSetError(engine, 0);
  EXPECT_EQ(api_->addColumnarOperationRule(engine, grammar, e, digit, -1, 3, 7, 255), 1);
  EXPECT_EQ(error(), 0);

  // Another object than a grammar: INVALID_OPERATION, nothing changes.
  _qeReference* document = newDocument();
  const _qeString n = text("x");
  qeSetError(engine, 0);
  EXPECT_EQ(api_->createNonTerminalSymbol(engine, document, nullptr, &n), -1);
  EXPECT_EQ(error(), QE_INVALID_OPERATION);
  qeSetError(engine, 0);
  EXPECT_EQ(api_->addHorizontalPairRule(engine, document, 0, 0, 0), 0);
  EXPECT_EQ(error(), QE_INVALID_OPERATION);
  qeSetError(engine, 0);
  EXPECT_EQ(columnar_->addCellRule(engine, document, 0, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(error(), QE_INVALID_OPERATION);
}

TEST_F(GrammarTest, ColumnarOperationsBuildTheirSubGrammar) {
  const int32_t digit = terminal("digit", "0 1 2 3 4 5 6 7 8 9");
  const int32_t carry = terminal("carry digit", "1 2");
  {
    // Operations 0: terminals, rows, numbers and "result", no operation identity.
    const int32_t e = nonTerminal("e0");
    ASSERT_EQ(api_->addColumnarOperationRule(engine, grammar, e, digit, -1, 3, 1, 0), 1);
    EXPECT_EQ(named("row").size(), 12u);
    EXPECT_EQ(named("result").size(), 1u);
    EXPECT_FALSE(named("number").empty());
    EXPECT_EQ(ruleCount(e), 0u);
    // Separators 3: one terminal for "." and ",".
    const std::vector<int32_t> separators = named("decimal separator");
    ASSERT_EQ(separators.size(), 1u);
    EXPECT_EQ(singleLabels(separators[0]), (std::vector<std::string>{".", ","}));
    // Without a carry terminal no carry symbols; the cancel terminal is made but unused.
    EXPECT_TRUE(named("carry").empty());
    EXPECT_TRUE(named("carry down").empty());
    EXPECT_TRUE(named("carry up").empty());
    const std::vector<int32_t> cancel = named("cancel");
    ASSERT_EQ(cancel.size(), 1u);
    for (uint32_t s = 0; s < symbolCount(); ++s)
      for (uint32_t i = 0; i < ruleCount(static_cast<int32_t>(s)); ++i)
        if (typeOf(ruleAt(static_cast<int32_t>(s), i)) != QE_2DTerminalLabels &&
            typeOf(ruleAt(static_cast<int32_t>(s), i)) != QE_2DIdentityRule) {
          const QeMathRule* r = mathRule(static_cast<int32_t>(s), i);
          for (int32_t child : r->children) EXPECT_NE(child, cancel[0]);
        }
  }
  {
    // English division alone: parentheses, no solidus or colon.
    const uint32_t before = symbolCount();
    const int32_t e = nonTerminal("e1");
    ASSERT_EQ(api_->addColumnarOperationRule(engine, grammar, e, digit, -1, 0, 0, 8), 1);
    auto madeAfter = [&](const char* name) {
      for (int32_t id : named(name))
        if (static_cast<uint32_t>(id) >= before) return true;
      return false;
    };
    EXPECT_TRUE(madeAfter("left parenthesis"));
    EXPECT_TRUE(madeAfter("right parenthesis"));
    EXPECT_TRUE(madeAfter("minus sign"));
    EXPECT_FALSE(madeAfter("solidus"));
    EXPECT_FALSE(madeAfter("colon"));
    EXPECT_FALSE(madeAfter("plus sign"));
    ASSERT_EQ(ruleCount(e), 1u);
    EXPECT_EQ(ruleName(ruleAt(e, 0)), "columnar division english");
  }
  {
    // Every operation with a carry: row 4's digits take a vertical stack of carries above them.
    const uint32_t before = symbolCount();
    const int32_t e = nonTerminal("e2");
    ASSERT_EQ(api_->addColumnarOperationRule(engine, grammar, e, digit, carry, 3, 7, 255), 1);
    std::vector<std::string> identities;
    for (uint32_t i = 0; i < ruleCount(e); ++i) identities.push_back(ruleName(ruleAt(e, i)));
    EXPECT_EQ(identities, (std::vector<std::string>{"columnar addition", "columnar subtraction",
                                                    "columnar multiplication", "columnar division english",
                                                    "columnar division french", "columnar division dutch",
                                                    "columnar division indian", "columnar division german"}));
    bool stacked = false, carryDownRule = false;
    for (uint32_t s = before; s < symbolCount(); ++s)
      for (uint32_t i = 0; i < ruleCount(static_cast<int32_t>(s)); ++i) {
        const int32_t type = typeOf(ruleAt(static_cast<int32_t>(s), i));
        if (type == QE_MathColumnarVerticalPairRule && mathRule(static_cast<int32_t>(s), i)->flags[2] == 1 &&
            nameOf(static_cast<int32_t>(s)) == "carry")
          stacked = true;
        if (type == QE_MathCarryDownRule && mathRule(static_cast<int32_t>(s), i)->children[0] == carry)
          carryDownRule = true;
      }
    EXPECT_TRUE(stacked);
    EXPECT_TRUE(carryDownRule);
    EXPECT_FALSE(named("integer left right carry").empty());
    EXPECT_FALSE(named("number left carry").empty());
  }
}

TEST_F(GrammarTest, ColumnarRulesOneByOne) {
  const int32_t digit = terminal("digit", "1");
  const int32_t e = nonTerminal("expression");
  ASSERT_EQ(columnar_->addColumnarCarryPairRule(engine, grammar, e, digit, e, 0x101, 0, 1, 0), 1);
  EXPECT_EQ(flagsOf(mathRule(e, 0), 8), "10101000");
  ASSERT_EQ(columnar_->addColumnarDivisionPairRule(engine, grammar, e, e, digit, 16, 1), 1);
  EXPECT_EQ(ruleName(ruleAt(e, 1)), "horizontal pair french division");
  EXPECT_EQ(flagsOf(mathRule(e, 1), 8), "01000011");
  ASSERT_EQ(columnar_->addColumnarDivisionPairRule(engine, grammar, e, e, digit, 8, 0), 1);
  EXPECT_EQ(ruleName(ruleAt(e, 2)), "horizontal pair");
  ASSERT_EQ(columnar_->addCellRule(engine, grammar, e, digit, 1, 2, 3, 4), 1);
  const QeMathRule* c = mathRule(e, 3);
  EXPECT_EQ(typeOf(c), QE_MathCellRule);
  EXPECT_EQ(c->children[0], digit);
  EXPECT_EQ(c->bounds[0], 1);
  EXPECT_EQ(c->bounds[3], 4);
  ASSERT_EQ(columnar_->addNamedIdentityRule(engine, grammar, e, digit, "my identity"), 1);
  EXPECT_EQ(ruleName(ruleAt(e, 4)), "my identity");
  // The named identity checks its ids.
  qeSetError(engine, 0);
  EXPECT_EQ(columnar_->addNamedIdentityRule(engine, grammar, digit, e, "x"), 0);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  EXPECT_EQ(columnar_->addNamedIdentityRule(engine, grammar, e, 500, "x"), 0);
  EXPECT_EQ(ruleCount(e), 5u);
}

}  // namespace
}  // namespace mathtest

namespace mathtest {
namespace {

// A stream over a byte vector: method word 4 moves bytes in or out.
struct ByteStream {
  QeObjectHeader header;
  std::vector<uint8_t>* bytes;
  size_t position;
  bool reading;
};
int32_t moveBytes(QeModuleContext*, void* object, void* elements, uint32_t size, uint32_t count) {
  auto* s = static_cast<ByteStream*>(object);
  const size_t n = size_t{size} * count;
  if (s->reading) {
    if (s->position + n > s->bytes->size()) return 0;
    std::memcpy(elements, s->bytes->data() + s->position, n);
  } else {
    s->bytes->insert(s->bytes->end(), static_cast<uint8_t*>(elements), static_cast<uint8_t*>(elements) + n);
  }
  s->position += n;
  return 1;
}
const QeMathStreamMethods kByteStreamMethods = {{nullptr, nullptr}, {nullptr, nullptr}, moveBytes};

void putWord(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

class TrieStoreTest : public GrammarTest {
 protected:
  const QeMathRuleMethods* methods(const void* rule) const {
    return static_cast<const QeMathRuleMethods*>(static_cast<const QeObjectHeader*>(rule)->methods);
  }
  int32_t store(void* rule, std::vector<uint8_t>& bytes) {
    ByteStream s{{}, &bytes, 0, false};
    s.header.methods = &kByteStreamMethods;
    return methods(rule)->store(context, rule, &s);
  }
  int32_t load(void* rule, std::vector<uint8_t>& bytes) {
    ByteStream s{{}, &bytes, 0, true};
    s.header.methods = &kByteStreamMethods;
    return methods(rule)->load(context, rule, &s, 256);
  }
  void* freshRule() {
    _qeReference* r = qeCreateObject(engine, QE_MathTerminalSymbolRule);
    if (r) owned.push_back(r);
    return r ? object(r) : nullptr;
  }
};

TEST_F(TrieStoreTest, StoredTrieReloadsEqualAndCopiesAreDeep) {
  const int32_t f = terminal("function", "sin sinh cos");
  const QeMathTerminalSymbolRule* t = trie(f);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(methods(t)->storageVersion(), 256);
  EXPECT_EQ(methods(t)->relationFlags(context, const_cast<QeMathTerminalSymbolRule*>(t)), 0x80000u);
  std::vector<uint8_t> bytes;
  ASSERT_EQ(store(const_cast<QeMathTerminalSymbolRule*>(t), bytes), 1);
  // Longest label, root count 2, "s" ...
  ASSERT_GE(bytes.size(), 10u);
  EXPECT_EQ(bytes[0], 4);
  EXPECT_EQ(bytes[1], 2);
  EXPECT_EQ(bytes[5], 1);
  EXPECT_EQ(bytes[9], 's');

  void* loaded = freshRule();
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(load(loaded, bytes), 1);
  std::vector<uint8_t> again;
  ASSERT_EQ(store(loaded, again), 1);
  EXPECT_EQ(again, bytes);
  const auto* l = static_cast<const QeMathTerminalSymbolRule*>(loaded);
  EXPECT_EQ(l->roots[0].charIndex, -1);
  EXPECT_EQ(l->roots[0].text[l->roots[0].textLength], 0);

  _qeReference* copy = qeCloneObject(engine, grammar);
  ASSERT_NE(copy, nullptr);
  owned.push_back(copy);
  const auto* c = static_cast<const QeMathTerminalSymbolRule*>(object<QeMathGrammar>(copy)->base.symbols[f].rules[0]);
  EXPECT_NE(c->roots, t->roots);
  EXPECT_NE(c->roots[0].text, t->roots[0].text);
  std::vector<uint8_t> copied;
  ASSERT_EQ(store(const_cast<QeMathTerminalSymbolRule*>(c), copied), 1);
  EXPECT_EQ(copied, bytes);
}

TEST_F(TrieStoreTest, HostileStoredTriesAreRefused) {
  void* rule = freshRule();
  ASSERT_NE(rule, nullptr);
  // 300 levels of one node each.
  std::vector<uint8_t> deep{255};
  for (int i = 0; i < 300; ++i) {
    putWord(deep, 1);
    putWord(deep, 1);
    deep.push_back('a');
    deep.push_back(0);
    deep.push_back(0);
  }
  putWord(deep, 0);
  EXPECT_EQ(load(rule, deep), 0);
  EXPECT_EQ(error(), QE_LIMIT_EXCEEDED);

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  {
    std::vector<uint8_t> b{3};
    putWord(b, 1);
    putWord(b, 0x10000000);  // a text far longer than the stream
    b.insert(b.end(), {'a', 'b', 'c'});
    cases.push_back({"long text", b});
  }
  {
    std::vector<uint8_t> b{3};
    putWord(b, 60000);  // many nodes, few bytes
    putWord(b, 1);
    b.push_back('a');
    cases.push_back({"many nodes", b});
  }
  cases.push_back({"empty", {}});
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    void* r = freshRule();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(load(r, c.bytes), 0);
  }
}

}  // namespace
}  // namespace mathtest
