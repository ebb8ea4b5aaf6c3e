// The math grammar (5002) on the 2D grammar base: terminals with single- and multi-character labels, the
// rule-adding operations of every arrangement, the composite vertical list and table, and the C entries
// of the grammar interfaces (5102, 5097).
#include "grammar.h"

namespace math {
namespace {

QeMathGrammar* self(void* object) { return static_cast<QeMathGrammar*>(object); }

const Qe2DGrammarMethods* base(Context* context) { return methodsOfType<Qe2DGrammarMethods>(context, QE_2DGrammar); }
const Qe2DGrammarFunctions* baseFunctions(Context* context) {
  return static_cast<const Qe2DGrammarFunctions*>(services(context)->types->getFunctionTable(context, QE_2DGrammar));
}

// ---- construction

void freeArrays(Context* context, QeMathGrammar* g) {
  release(context, g->labelMask.items);
  release(context, g->restrictionMask.items);
  release(context, g->nodes.items);
  g->labelMask = {};
  g->restrictionMask = {};
  g->nodes = {};
}

void clearOwn(QeMathGrammar* g) {
  g->transitionModel = nullptr;
  g->layoutParameters = nullptr;
  g->fractionBarSymbol = g->slashSymbol = g->radicalSymbol = -1;
  g->labelMask = {};
  g->restrictionMask = {};
  g->nodes = {};
}

void destroy(Context* context, void* object) {
  freeArrays(context, self(object));
  destroyBase(context, object, QE_2DGrammar);
}

constexpr int32_t kBaseSetting = 100;

int32_t construct(Context* context, void* object) {
  QeMathGrammar* g = self(object);
  clearOwn(g);
  const bool ok = constructBase(context, object, QE_2DGrammar);
  g->base.settings[0] = g->base.settings[1] = kBaseSetting;
  if (ok) return 1;
  destroy(context, object);
  return 0;
}

// The copy's rules are copies; the internal terminals keep their ids. The recognition fields are set again
// by the next preparation.
int32_t copy(Context* context, void* object, const void* source) {
  QeMathGrammar* g = self(object);
  const auto* s = static_cast<const QeMathGrammar*>(source);
  clearOwn(g);
  const bool ok = copyBase(context, object, source, QE_2DGrammar);
  g->base.settings[0] = s->base.settings[0];
  g->base.settings[1] = s->base.settings[1];
  if (!ok) {
    destroy(context, object);
    return 0;
  }
  g->fractionBarSymbol = s->fractionBarSymbol;
  g->slashSymbol = s->slashSymbol;
  g->radicalSymbol = s->radicalSymbol;
  return 1;
}

// ---- the base's operations, reached through the base's table

int32_t createNonTerminalSymbol(Context* context, void* grammar, const QeNameDescriptor* name) {
  return base(context)->createNonTerminalSymbol(context, grammar, name);
}
int32_t addIdentityRule(Context* context, void* grammar, int32_t result, int32_t child) {
  return base(context)->addIdentityRule(context, grammar, result, child);
}
int32_t setStartSymbol(Context* context, void* grammar, int32_t symbol) {
  return base(context)->setStartSymbol(context, grammar, symbol);
}

// ---- terminals

uint32_t measure(const QeNameDescriptor* text) {
  if (!text || !text->characters) return 0;
  return text->length < 0 ? static_cast<uint32_t>(std::strlen(text->characters)) : static_cast<uint32_t>(text->length);
}

bool isSeparator(Context* context, const char* begin, const char* end) {
  if (end - begin == 2 && begin[0] == '\r' && begin[1] == '\n') return true;
  uint32_t cp = 0;
  const char* next = services(context)->text->nextCodePoint(context, begin, end, &cp);
  if (next != end) return false;
  return (cp >= 9 && cp <= 13) || cp == 32 || cp == 160 || cp == 8232 || cp == 8233;
}

struct Character {
  const char* bytes;
  uint32_t length;
};

struct LabelBuilder {
  Context* context;
  QeTextBuffer* singles = nullptr;
  uint32_t singleCount = 0;
  uint32_t singleCapacity = 0;
  QeMathLabelNode* roots = nullptr;
  uint32_t rootCount = 0;
  uint32_t rootCapacity = 0;
  uint32_t longest = 0;

  ~LabelBuilder() {
    for (uint32_t i = 0; i < singleCount; ++i) freeText(context, singles[i]);
    release(context, singles);
    freeLabelNodes(context, roots, rootCount);
  }

  bool addSingle(const Character& c) {
    if (!grow(context, singles, singleCapacity, uint64_t{singleCount} + 1)) return false;
    singles[singleCount] = {};
    if (!appendText(context, singles[singleCount], c.bytes, c.length)) return false;
    ++singleCount;
    return true;
  }

  bool insert(const Character* characters, uint32_t n) {
    QeMathLabelNode** level = &roots;
    uint32_t* count = &rootCount;
    uint32_t* capacity = &rootCapacity;
    for (uint32_t k = 1; k <= n; ++k) {
      const Character& c = characters[k - 1];
      const auto remaining = static_cast<uint8_t>(n - k);
      QeMathLabelNode* found = nullptr;
      for (uint32_t i = 0; i < *count && !found; ++i) {
        QeMathLabelNode& node = (*level)[i];
        if (static_cast<uint32_t>(node.textLength) == c.length && std::memcmp(node.text, c.bytes, c.length) == 0)
          found = &node;
      }
      if (found) {
        if (remaining > found->maxRemaining) found->maxRemaining = remaining;
        if (k == n) found->mayEnd = 1;
      } else {
        if (!grow(context, *level, *capacity, uint64_t{*count} + 1)) return false;
        QeMathLabelNode& node = (*level)[*count];
        node = {};
        node.charIndex = -1;
        QeTextBuffer text{};
        if (!appendText(context, text, c.bytes, c.length)) return false;
        node.text = text.data;
        node.textLength = static_cast<int32_t>(text.length);
        node.textCapacity = text.capacity;
        node.mayEnd = k == n ? 1 : 0;
        node.maxRemaining = remaining;
        found = &node;
        ++*count;
      }
      level = &found->children;
      count = &found->childCount;
      capacity = &found->childCapacity;
    }
    if (n > longest) longest = n;
    return true;
  }
};

constexpr uint32_t kMaxLabelCharacters = 255;

// Splits the label text into labels at separators: one-character labels go to a label list, longer ones
// into the trie.
bool parseLabels(Context* context, LabelBuilder& labels, const char* text, uint32_t length) {
  Character current[kMaxLabelCharacters];
  uint32_t n = 0;
  bool tooLong = false;
  auto finish = [&]() {
    bool ok = true;
    if (tooLong) {
      report(context, QE_LIMIT_EXCEEDED);
      ok = false;
    } else if (n == 1) {
      ok = labels.addSingle(current[0]);
    } else if (n > 1) {
      ok = labels.insert(current, n);
    }
    n = 0;
    tooLong = false;
    return ok;
  };
  const char* p = text;
  const char* end = text + length;
  while (p < end) {
    const char* next = services(context)->text->nextGrapheme(context, p, end);
    if (!next || next <= p || next > end) {
      report(context, QE_INVALID_ARGUMENT);
      return false;
    }
    if (isSeparator(context, p, next)) {
      if (!finish()) return false;
    } else if (n < kMaxLabelCharacters) {
      current[n++] = {p, static_cast<uint32_t>(next - p)};
    } else {
      tooLong = true;
    }
    p = next;
  }
  return finish();
}

int32_t createTerminalSymbol(Context* context, void* grammar, const QeNameDescriptor* name,
                             const QeNameDescriptor* labelText) {
  const uint32_t nameLength = measure(name);
  const QeNameDescriptor measuredName = {name && name->characters ? name->characters : "",
                                         static_cast<int32_t>(nameLength), static_cast<int32_t>(nameLength)};
  const int32_t id = baseFunctions(context)->appendSymbol(context, grammar, 0, &measuredName);
  if (id < 0) return -1;
  LabelBuilder labels{context};
  const uint32_t length = measure(labelText);
  if (length && !parseLabels(context, labels, labelText->characters, length)) return -1;
  if (labels.singleCount) {
    const Qe2DTerminalLabelsParameters block = {labels.singles, labels.singleCount, labels.singleCapacity};
    void* object = createHeld(context, QE_2DTerminalLabels, &block, sizeof block);
    if (!object || !baseFunctions(context)->appendRule(context, grammar, id, object)) return -1;
  }
  if (labels.rootCount) {
    const QeMathTerminalSymbolRuleBlock block = {labels.roots, labels.rootCount, labels.rootCapacity,
                                                 labels.longest & 0xFFu};
    void* object = createHeld(context, QE_MathTerminalSymbolRule, &block, sizeof block);
    if (!object) return -1;
    // The rule took the trie.
    labels.roots = nullptr;
    labels.rootCount = labels.rootCapacity = 0;
    if (!baseFunctions(context)->appendRule(context, grammar, id, object)) return -1;
  }
  return id;
}

int32_t createTerminal(Context* context, void* grammar, const char* name, const char* labels) {
  const QeNameDescriptor n = {name, -1, -1};
  const QeNameDescriptor l = {labels, -1, -1};
  return createTerminalSymbol(context, grammar, &n, &l);
}

// ---- rule-adding operations

const Qe2DGrammarSymbol* symbolAt(void* grammar, int32_t id) {
  const Qe2DGrammar* g = &self(grammar)->base;
  return id >= 0 && static_cast<uint32_t>(id) < g->symbolCount ? &g->symbols[id] : nullptr;
}

bool isTerminalSymbol(void* grammar, int32_t id) {
  const Qe2DGrammarSymbol* s = symbolAt(grammar, id);
  return s && s->kind == 0;
}

const Qe2DTerminalLabels* onlyLabelList(Context* context, void* grammar, int32_t id) {
  const Qe2DGrammarSymbol* s = symbolAt(grammar, id);
  if (!s || s->kind != 0 || s->ruleCount != 1 || !isA(context, s->rules[0], QE_2DTerminalLabels)) return nullptr;
  return static_cast<const Qe2DTerminalLabels*>(s->rules[0]);
}

uint8_t pt(Context* context, void* grammar, int32_t id) { return onlyLabelList(context, grammar, id) ? 1 : 0; }
uint8_t t(void* grammar, int32_t id) { return isTerminalSymbol(grammar, id) ? 1 : 0; }

bool sameText(const QeTextBuffer& label, const char* literal) {
  const size_t n = std::strlen(literal);
  return label.length == n && std::memcmp(label.data, literal, n) == 0;
}

uint8_t barBase(Context* context, void* grammar, int32_t base) {
  const Qe2DTerminalLabels* l = onlyLabelList(context, grammar, base);
  return l && l->count == 1 && sameText(l->labels[0], "-") ? 1 : 0;
}

uint8_t accentOver(Context* context, void* grammar, int32_t over) {
  static const char* const kAccents[] = {"-", "\xE2\x88\xA7", "\xE2\x86\x90", "\xE2\x86\x92", "\xE2\x86\x94",
                                         "\xE2\x8C\x92"};
  const Qe2DTerminalLabels* l = onlyLabelList(context, grammar, over);
  if (!l) return 0;
  for (uint32_t i = 0; i < l->count; ++i) {
    bool accent = false;
    for (const char* a : kAccents) accent = accent || sameText(l->labels[i], a);
    if (!accent) return 0;
  }
  return 1;
}

uint8_t radicalBase(Context* context, void* grammar, int32_t base) {
  const Qe2DGrammarSymbol* s = symbolAt(grammar, base);
  return s && (s->ruleCount == 1 || s->ruleCount == 2) && isA(context, s->rules[0], QE_MathSqrtRule) ? 1 : 0;
}

bool validChildren(void* grammar, std::initializer_list<int32_t> children) {
  for (int32_t c : children)
    if (!symbolAt(grammar, c)) return false;
  return true;
}

bool validate(Context* context, void* grammar, int32_t result, std::initializer_list<int32_t> children,
              bool extra = true) {
  const Qe2DGrammarSymbol* r = symbolAt(grammar, result);
  if (r && r->kind == 1 && validChildren(grammar, children) && extra) return true;
  report(context, QE_INVALID_ARGUMENT);
  return false;
}

// The internal terminal of the cached id, made on first need.
int32_t internalTerminal(Context* context, void* grammar, int32_t& cached, const char* name, const char* label) {
  if (cached < 0) cached = createTerminal(context, grammar, name, label);
  return cached;
}

template <typename Block>
int32_t addRule(Context* context, void* grammar, int32_t result, int32_t classId, const Block& block) {
  void* object = createHeld(context, classId, &block, sizeof block);
  if (!object) return 0;
  return baseFunctions(context)->appendRule(context, grammar, result, object) ? 1 : 0;
}

// Blocks hold the rule's name as a copy of the module's constant record, made in this frame.
QeMathRuleBlock2 block2(const QeNameDescriptor* name, int32_t a, int32_t b, std::initializer_list<uint8_t> flags) {
  QeMathRuleBlock2 block{name, a, b, {0, 0, 0, 0}};
  uint32_t i = 0;
  for (uint8_t f : flags) block.flags[i++] = f;
  return block;
}
QeMathRuleBlock3 block3(const QeNameDescriptor* name, int32_t a, int32_t b, int32_t c,
                        std::initializer_list<uint8_t> flags) {
  QeMathRuleBlock3 block{name, a, b, c, {0, 0, 0, 0}};
  uint32_t i = 0;
  for (uint8_t f : flags) block.flags[i++] = f;
  return block;
}

int32_t pairRule(Context* context, void* grammar, int32_t result, int32_t left, int32_t right, uint8_t row) {
  if (!validate(context, grammar, result, {left, right})) return 0;
  const QeNameDescriptor name = names::kHorizontalPair;
  return addRule(context, grammar, result, QE_MathHorizontalPairRule,
                 block2(&name, left, right, {pt(context, grammar, left), pt(context, grammar, right), row}));
}
int32_t horizontalPair(Context* c, void* g, int32_t r, int32_t l, int32_t rt) { return pairRule(c, g, r, l, rt, 0); }
int32_t horizontalPairTableRow(Context* c, void* g, int32_t r, int32_t l, int32_t rt) {
  return pairRule(c, g, r, l, rt, 1);
}

int32_t fence(Context* context, void* grammar, int32_t result, int32_t content, int32_t open, int32_t close) {
  if (!validate(context, grammar, result, {content, open, close},
                isTerminalSymbol(grammar, open) && isTerminalSymbol(grammar, close)))
    return 0;
  const QeNameDescriptor name = names::kFence;
  const QeMathFenceRuleBlock block = {&name, content, open, close, {pt(context, grammar, content), 1, 1}, 0, 0};
  return addRule(context, grammar, result, QE_MathFenceRule, block);
}

int32_t fraction(Context* context, void* grammar, int32_t result, int32_t numerator, int32_t denominator) {
  if (!validate(context, grammar, result, {numerator, denominator})) return 0;
  QeMathGrammar* g = self(grammar);
  const int32_t bar = internalTerminal(context, grammar, g->fractionBarSymbol, "fraction bar", "-");
  if (bar < 0) return 0;
  const QeNameDescriptor name = names::kFraction;
  return addRule(context, grammar, result, QE_MathUnderoverscriptRule,
                 block3(&name, bar, denominator, numerator, {1, t(grammar, denominator), t(grammar, numerator), 1}));
}

int32_t squareRoot(Context* context, void* grammar, int32_t result, int32_t content) {
  if (!validate(context, grammar, result, {content})) return 0;
  QeMathGrammar* g = self(grammar);
  const int32_t radical = internalTerminal(context, grammar, g->radicalSymbol, "square root", "\xE2\x88\x9A");
  if (radical < 0) return 0;
  const QeNameDescriptor name = names::kSqrt;
  return addRule(context, grammar, result, QE_MathSqrtRule, block2(&name, radical, content, {1, t(grammar, content)}));
}

int32_t twoPart(Context* context, void* grammar, int32_t result, int32_t first, int32_t second, int32_t classId,
                const QeNameDescriptor& constant, std::initializer_list<uint8_t> extra = {}) {
  if (!validate(context, grammar, result, {first, second})) return 0;
  const QeNameDescriptor name = constant;
  QeMathRuleBlock2 block = block2(&name, first, second, {pt(context, grammar, first), pt(context, grammar, second)});
  uint32_t i = 2;
  for (uint8_t f : extra)
    if (i < sizeof block.flags) block.flags[i++] = f;  // bounded: the blocks hold few flag bytes
  return addRule(context, grammar, result, classId, block);
}

int32_t subscript(Context* c, void* g, int32_t r, int32_t b, int32_t s) {
  return twoPart(c, g, r, b, s, QE_MathSubscriptRule, names::kSubscript);
}
int32_t superscript(Context* c, void* g, int32_t r, int32_t b, int32_t s) {
  return twoPart(c, g, r, b, s, QE_MathSuperscriptRule, names::kSuperscript);
}
int32_t subsuperscript(Context* context, void* grammar, int32_t result, int32_t base, int32_t sub, int32_t sup) {
  if (!validate(context, grammar, result, {base, sub, sup})) return 0;
  const QeNameDescriptor name = names::kSubsuperscript;
  return addRule(context, grammar, result, QE_MathSubsuperscriptRule,
                 block3(&name, base, sub, sup,
                        {pt(context, grammar, base), pt(context, grammar, sub), pt(context, grammar, sup)}));
}
int32_t underscript(Context* c, void* g, int32_t r, int32_t b, int32_t u) {
  if (!validate(c, g, r, {b, u})) return 0;
  return twoPart(c, g, r, b, u, QE_MathUnderscriptRule, names::kUnderscript, {barBase(c, g, b)});
}
int32_t overscript(Context* c, void* g, int32_t r, int32_t b, int32_t o) {
  if (!validate(c, g, r, {b, o})) return 0;
  return twoPart(c, g, r, b, o, QE_MathOverscriptRule, names::kOverscript, {barBase(c, g, b), accentOver(c, g, o)});
}
int32_t underoverscript(Context* context, void* grammar, int32_t result, int32_t base, int32_t under, int32_t over) {
  if (!validate(context, grammar, result, {base, under, over})) return 0;
  const QeNameDescriptor name = names::kUnderoverscript;
  return addRule(context, grammar, result, QE_MathUnderoverscriptRule,
                 block3(&name, base, under, over,
                        {pt(context, grammar, base), pt(context, grammar, under), pt(context, grammar, over),
                         barBase(context, grammar, base)}));
}
int32_t presuperscript(Context* c, void* g, int32_t r, int32_t b, int32_t s) {
  if (!validate(c, g, r, {b, s})) return 0;
  return twoPart(c, g, r, b, s, QE_MathPresuperscriptRule, names::kPresuperscript, {radicalBase(c, g, b)});
}
int32_t verticalPairRule(Context* c, void* g, int32_t r, int32_t top, int32_t bottom, uint8_t table) {
  return twoPart(c, g, r, top, bottom, QE_MathVerticalPairRule, names::kVerticalPair, {table});
}
int32_t verticalPair(Context* c, void* g, int32_t r, int32_t top, int32_t bottom) {
  return verticalPairRule(c, g, r, top, bottom, 0);
}
int32_t verticalPairTable(Context* c, void* g, int32_t r, int32_t top, int32_t bottom) {
  return verticalPairRule(c, g, r, top, bottom, 1);
}
int32_t leftFence(Context* context, void* grammar, int32_t result, int32_t content, int32_t fenceSymbol) {
  if (!validate(context, grammar, result, {content, fenceSymbol}, isTerminalSymbol(grammar, fenceSymbol))) return 0;
  const QeNameDescriptor name = names::kLeftFence;
  return addRule(context, grammar, result, QE_MathLeftFenceRule,
                 block2(&name, content, fenceSymbol, {pt(context, grammar, content), 1}));
}
int32_t presubscript(Context* c, void* g, int32_t r, int32_t b, int32_t s) {
  return twoPart(c, g, r, b, s, QE_MathPresubscriptRule, names::kPresubscript);
}

int32_t partialFraction(Context* context, void* grammar, int32_t result, int32_t part, bool numerator) {
  if (!validate(context, grammar, result, {part})) return 0;
  QeMathGrammar* g = self(grammar);
  const int32_t bar = internalTerminal(context, grammar, g->fractionBarSymbol, "fraction bar", "-");
  if (bar < 0) return 0;
  if (numerator) {
    const QeNameDescriptor name = names::kPartialNumerator;
    return addRule(context, grammar, result, QE_MathOverscriptRule,
                   block2(&name, bar, part, {1, pt(context, grammar, part), 1, 0}));
  }
  const QeNameDescriptor name = names::kPartialDenominator;
  return addRule(context, grammar, result, QE_MathUnderscriptRule,
                 block2(&name, bar, part, {1, pt(context, grammar, part), 1}));
}
int32_t partialFractionNumerator(Context* c, void* g, int32_t r, int32_t n) { return partialFraction(c, g, r, n, true); }
int32_t partialFractionDenominator(Context* c, void* g, int32_t r, int32_t d) {
  return partialFraction(c, g, r, d, false);
}

int32_t slantedFraction(Context* context, void* grammar, int32_t result, int32_t numerator, int32_t denominator) {
  if (!validate(context, grammar, result, {numerator, denominator})) return 0;
  QeMathGrammar* g = self(grammar);
  const int32_t slash = internalTerminal(context, grammar, g->slashSymbol, "slanted fraction slash", "/");
  if (slash < 0) return 0;
  const QeNameDescriptor name = names::kSlantedFraction;
  return addRule(context, grammar, result, QE_MathSlantedFractionRule,
                 block3(&name, slash, numerator, denominator, {1, t(grammar, numerator), t(grammar, denominator)}));
}

int32_t newNonTerminal(Context* context, void* grammar, const char* name) {
  const QeNameDescriptor n = {name, -1, -1};
  return createNonTerminalSymbol(context, grammar, &n);
}

int32_t verticalListWith(Context* context, void* grammar, int32_t result, int32_t element, uint8_t table) {
  const int32_t pair = newNonTerminal(context, grammar, "vertical pair");
  if (pair < 0) return 0;
  if (!namedIdentity(context, grammar, pair, element, "identity vertical pair")) return 0;
  if (!verticalPairRule(context, grammar, pair, pair, element, table)) return 0;
  const int32_t list = newNonTerminal(context, grammar, "vertical list");
  if (list < 0) return 0;
  const QeNameDescriptor name = names::kVerticalList;
  if (!addRule(context, grammar, list, QE_MathVerticalListRule, block2(&name, list, pair, {table}))) return 0;
  return namedIdentity(context, grammar, result, list, "identity list");
}
int32_t verticalList(Context* c, void* g, int32_t r, int32_t e) {
  if (!validate(c, g, r, {e})) return 0;
  return verticalListWith(c, g, r, e, 0);
}
int32_t verticalListTable(Context* c, void* g, int32_t r, int32_t e) {
  if (!validate(c, g, r, {e})) return 0;
  return verticalListWith(c, g, r, e, 1);
}

int32_t table(Context* context, void* grammar, int32_t result, int32_t cell) {
  if (!validate(context, grammar, result, {cell})) return 0;
  const int32_t row = newNonTerminal(context, grammar, "horizontal pair");
  if (row < 0 || !horizontalPairTableRow(context, grammar, row, row, cell) ||
      !addIdentityRule(context, grammar, row, cell))
    return 0;
  const int32_t rows = newNonTerminal(context, grammar, "vertical list");
  if (rows < 0 || !verticalListTable(context, grammar, rows, row)) return 0;
  const QeNameDescriptor name = names::kTable;
  const QeMathTableRuleBlock block = {&name, cell, rows};
  return addRule(context, grammar, result, QE_MathTableRule, block);
}

uint32_t size() { return sizeof(QeMathGrammar); }
const QeConstructorTable kConstructors = {construct, copy, nullptr, nullptr};

}  // namespace

int32_t namedIdentity(Context* context, void* grammar, int32_t result, int32_t child, const char* name) {
  if (!validate(context, grammar, result, {child})) return 0;
  const QeNameDescriptor descriptor = {name ? name : "", -1, 0};
  const Qe2DIdentityRuleParameters block = {&descriptor, child};
  return addRule(context, grammar, result, QE_2DIdentityRule, block);
}

int32_t addRuleObject(Context* context, void* grammar, int32_t result, int32_t classId, const void* block,
                      int32_t size) {
  void* object = createHeld(context, classId, block, size);
  if (!object) return 0;
  return baseFunctions(context)->appendRule(context, grammar, result, object) ? 1 : 0;
}

int32_t grammarCreateTerminal(Context* context, void* grammar, const char* name, const char* labels) {
  return createTerminal(context, grammar, name, labels);
}
int32_t grammarCreateNonTerminal(Context* context, void* grammar, const char* name) {
  return newNonTerminal(context, grammar, name);
}
int32_t grammarAddIdentity(Context* context, void* grammar, int32_t result, int32_t child) {
  return addIdentityRule(context, grammar, result, child);
}
const Qe2DGrammarSymbol* grammarSymbol(void* grammar, int32_t id) { return symbolAt(grammar, id); }
uint8_t plainTerminalFlag(Context* context, void* grammar, int32_t id) { return pt(context, grammar, id); }
bool checkRule(Context* context, void* grammar, int32_t result, std::initializer_list<int32_t> children, bool extra) {
  return validate(context, grammar, result, children, extra);
}

const MathGrammarMethods kGrammarMethods = {{{destroy, descriptorAt(kGrammarIndex)},
                                             hooks::prepare,
                                             hooks::beginInput,
                                             hooks::getDerivationList,
                                             nullptr,
                                             createTerminalSymbol,
                                             createNonTerminalSymbol,
                                             addIdentityRule,
                                             setStartSymbol},
                                            hooks::newNode,
                                            hooks::acquireNode,
                                            hooks::releaseNode,
                                            hooks::reuseNode,
                                            hooks::compactNodes,
                                            hooks::initLeafNode,
                                            nullptr,
                                            hooks::addStartTransitionCosts,
                                            hooks::createTerminalNode,
                                            hooks::createNonTerminalNode,
                                            hooks::createRuleNode,
                                            hooks::setCellSpanFromRule,
                                            hooks::setCellPosition};

const QeMathGrammarPrivateTable kGrammarPrivateTable = {
    horizontalPair,
    horizontalPairTableRow,
    fence,
    fraction,
    squareRoot,
    subscript,
    superscript,
    subsuperscript,
    underscript,
    overscript,
    underoverscript,
    presuperscript,
    verticalPair,
    leftFence,
    presubscript,
    columnarHorizontalPair,
    columnarCarryPair,
    columnarDivisionPair,
    columnarVerticalPair,
    columnarStackedPair,
    columnarSubscript,
    columnarSuperscript,
    columnarPresubscript,
    columnarPresuperscript,
    columnarUnderscript,
    columnarOverscript,
    overlap,
    carryDown,
    carryUp,
    cell,
    namedIdentity,
    columnarOperation,
    verticalList,
    verticalPairTable,
    verticalListTable,
    table,
    partialFractionNumerator,
    partialFractionDenominator,
    slantedFraction,
    hooks::findDerivationByHash,
};

const QeClassRecord kGrammarClass = {size, &kGrammarMethods, &kConstructors, nullptr, nullptr, nullptr};

}  // namespace math
