// Columnar building operations: the rules of written arithmetic one by one, the cell rule, and the whole
// sub-grammar of a columnar operation built from a digit and a carry terminal.
#include "grammar.h"

namespace math {
namespace {

QeMathColumnarPairBlock pairBlock(const QeNameDescriptor* name, Context* c, void* g, int32_t left, int32_t right,
                                  std::initializer_list<uint8_t> options) {
  QeMathColumnarPairBlock block{name, left, right, {plainTerminalFlag(c, g, left), plainTerminalFlag(c, g, right)}};
  uint32_t i = 2;
  for (uint8_t o : options)
    if (i < sizeof block.flags) block.flags[i++] = o;  // bounded: the block holds eight flag bytes
  return block;
}

int32_t twoPart(Context* c, void* g, int32_t result, int32_t first, int32_t second, int32_t classId,
                const QeNameDescriptor& constant, std::initializer_list<uint8_t> extra = {}) {
  if (!checkRule(c, g, result, {first, second})) return 0;
  const QeNameDescriptor name = constant;
  QeMathRuleBlock2 block{&name, first, second, {plainTerminalFlag(c, g, first), plainTerminalFlag(c, g, second)}};
  uint32_t i = 2;
  for (uint8_t f : extra)
    if (i < sizeof block.flags) block.flags[i++] = f;  // bounded: the blocks hold few flag bytes
  return addRuleObject(c, g, result, classId, &block, sizeof block);
}

int32_t oneChild(Context* c, void* g, int32_t result, int32_t child, int32_t classId, const QeNameDescriptor& constant) {
  if (!checkRule(c, g, result, {child})) return 0;
  const QeNameDescriptor name = constant;
  const QeMathRuleBlock1 block{&name, child};
  return addRuleObject(c, g, result, classId, &block, sizeof block);
}

int32_t verticalPairWith(Context* c, void* g, int32_t result, int32_t top, int32_t bottom, uint8_t a, uint8_t b) {
  return twoPart(c, g, result, top, bottom, QE_MathColumnarVerticalPairRule, names::kVerticalPair, {a, b});
}

}  // namespace

int32_t columnarHorizontalPair(Context* c, void* g, int32_t result, int32_t left, int32_t right) {
  if (!checkRule(c, g, result, {left, right})) return 0;
  const QeNameDescriptor name = names::kHorizontalPair;
  const QeMathColumnarPairBlock block = pairBlock(&name, c, g, left, right, {});
  return addRuleObject(c, g, result, QE_MathColumnarHorizontalPairRule, &block, sizeof block);
}

int32_t columnarCarryPair(Context* c, void* g, int32_t result, int32_t left, int32_t right, uint8_t b0, uint8_t b1,
                          uint8_t b2, uint8_t b3) {
  if (!checkRule(c, g, result, {left, right})) return 0;
  const QeNameDescriptor name = names::kHorizontalPair;
  const QeMathColumnarPairBlock block = pairBlock(&name, c, g, left, right, {b0, b1, b2, b3});
  return addRuleObject(c, g, result, QE_MathColumnarHorizontalPairRule, &block, sizeof block);
}

int32_t columnarDivisionPair(Context* c, void* g, int32_t result, int32_t left, int32_t right, int32_t kind,
                             uint8_t flag) {
  if (!checkRule(c, g, result, {left, right})) return 0;
  const QeNameDescriptor name = kind == 8 ? names::kHorizontalPair : names::kHorizontalPairFrenchDivision;
  const QeMathColumnarPairBlock block = pairBlock(&name, c, g, left, right, {0, 0, 0, 0, 1, flag});
  return addRuleObject(c, g, result, QE_MathColumnarHorizontalPairRule, &block, sizeof block);
}

int32_t columnarVerticalPair(Context* c, void* g, int32_t r, int32_t top, int32_t bottom) {
  return verticalPairWith(c, g, r, top, bottom, 0, 0);
}
int32_t columnarStackedPair(Context* c, void* g, int32_t r, int32_t top, int32_t bottom) {
  return verticalPairWith(c, g, r, top, bottom, 1, 0);
}
int32_t columnarSubscript(Context* c, void* g, int32_t r, int32_t b, int32_t s) {
  return twoPart(c, g, r, b, s, QE_MathColumnarSubscriptRule, names::kSubscript);
}
int32_t columnarSuperscript(Context* c, void* g, int32_t r, int32_t b, int32_t s) {
  return twoPart(c, g, r, b, s, QE_MathColumnarSuperscriptRule, names::kSuperscript);
}
int32_t columnarPresubscript(Context* c, void* g, int32_t r, int32_t b, int32_t s) {
  return twoPart(c, g, r, b, s, QE_MathColumnarPresubscriptRule, names::kPresubscript);
}
int32_t columnarPresuperscript(Context* c, void* g, int32_t r, int32_t b, int32_t s) {
  return twoPart(c, g, r, b, s, QE_MathColumnarPresuperscriptRule, names::kPresuperscript);
}
int32_t columnarUnderscript(Context* c, void* g, int32_t r, int32_t b, int32_t u) {
  return twoPart(c, g, r, b, u, QE_MathColumnarUnderscriptRule, names::kUnderscript, {0});
}
int32_t columnarOverscript(Context* c, void* g, int32_t r, int32_t b, int32_t o) {
  return twoPart(c, g, r, b, o, QE_MathColumnarOverscriptRule, names::kOverscript, {0});
}
int32_t overlap(Context* c, void* g, int32_t r, int32_t a, int32_t b) {
  return twoPart(c, g, r, a, b, QE_MathOverlapRule, names::kOverlap);
}
int32_t carryDown(Context* c, void* g, int32_t r, int32_t carry) {
  return oneChild(c, g, r, carry, QE_MathCarryDownRule, names::kCarryDown);
}
int32_t carryUp(Context* c, void* g, int32_t r, int32_t carry) {
  return oneChild(c, g, r, carry, QE_MathCarryUpRule, names::kCarryUp);
}
int32_t cell(Context* c, void* g, int32_t result, int32_t content, int32_t rowStart, int32_t rowStop,
             int32_t columnStart, int32_t columnStop) {
  if (!checkRule(c, g, result, {content})) return 0;
  const QeNameDescriptor name = names::kCell;
  const QeMathCellRuleBlock block{&name, content, rowStart, rowStop, columnStart, columnStop};
  return addRuleObject(c, g, result, QE_MathCellRule, &block, sizeof block);
}

namespace {

// Runs the building steps while every earlier one succeeded; the first failure stops them all.
struct Builder {
  Context* c;
  void* g;
  bool ok = true;

  int32_t terminal(const char* name, const char* labels) {
    if (!ok) return -1;
    const int32_t id = grammarCreateTerminal(c, g, name, labels);
    ok = id >= 0;
    return id;
  }
  int32_t nt(const char* name) {
    if (!ok) return -1;
    const int32_t id = grammarCreateNonTerminal(c, g, name);
    ok = id >= 0;
    return id;
  }
  void step(int32_t result) { ok = ok && result != 0; }
  void id(int32_t a, int32_t b) {
    if (ok) step(grammarAddIdentity(c, g, a, b));
  }
  void named(int32_t a, int32_t b, const char* name) {
    if (ok) step(namedIdentity(c, g, a, b, name));
  }
  void hp(int32_t a, int32_t l, int32_t r) {
    if (ok) step(columnarHorizontalPair(c, g, a, l, r));
  }
  void carryPair(int32_t a, int32_t l, int32_t r, uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    if (ok) step(columnarCarryPair(c, g, a, l, r, b0, b1, b2, b3));
  }
  void division(int32_t a, int32_t l, int32_t r, int32_t kind, uint8_t flag) {
    if (ok) step(columnarDivisionPair(c, g, a, l, r, kind, flag));
  }
  void vp(int32_t a, int32_t top, int32_t bottom) {
    if (ok) step(columnarVerticalPair(c, g, a, top, bottom));
  }
  void vpWith(int32_t a, int32_t top, int32_t bottom, uint8_t x, uint8_t y) {
    if (ok) step(verticalPairWith(c, g, a, top, bottom, x, y));
  }
  template <typename Fn>
  void rule(Fn fn, int32_t a, int32_t x, int32_t y) {
    if (ok) step(fn(c, g, a, x, y));
  }
  // A row replaced by a new non-terminal that also takes the sign before it.
  int32_t signed_(int32_t row, int32_t sign, const char* name) {
    if (sign < 0) return row;
    const int32_t replaced = nt(name);
    id(replaced, row);
    hp(replaced, sign, row);
    return replaced;
  }
};

constexpr uint32_t kAddition = 1, kSubtraction = 2, kMultiplication = 4, kEnglish = 8, kFrench = 16, kDutch = 32,
                   kIndian = 64, kGerman = 128, kDivisions = 0xF8;
constexpr int kRows = 12;
constexpr uint32_t kCarryMasks[kRows] = {792, 896, 530, 274, 336, 128, 792, 896, 128, 530, 274, 128};
constexpr uint32_t kLeftCarries = 256, kRightCarries = 512;

// The symbols of one number shape: plain, left, right, left and right carries (-1 when not made).
struct Shapes {
  int32_t plain = -1, left = -1, right = -1, both = -1;
  int32_t pick(uint32_t mask) const {
    const bool l = mask & kLeftCarries, r = mask & kRightCarries;
    return l && r ? both : l ? left : r ? right : plain;
  }
};

void carryShapes(Builder& b, Shapes& s, int32_t number, int32_t down, int32_t up, const char* left, const char* right,
                 const char* both) {
  s.plain = number;
  s.left = b.nt(left);
  b.id(s.left, number);
  b.carryPair(s.left, down, number, 1, 0, 0, 0);
  b.carryPair(s.left, up, number, 0, 1, 0, 0);
  s.right = b.nt(right);
  b.id(s.right, number);
  b.carryPair(s.right, number, down, 0, 0, 1, 0);
  b.carryPair(s.right, number, up, 0, 0, 0, 1);
  s.both = b.nt(both);
  b.id(s.both, number);
  b.carryPair(s.both, down, number, 1, 0, 0, 0);
  b.carryPair(s.both, up, number, 0, 1, 0, 0);
  b.carryPair(s.both, number, down, 0, 0, 1, 0);
  b.carryPair(s.both, number, up, 0, 0, 0, 1);
}

}  // namespace

int32_t columnarOperation(Context* c, void* g, int32_t result, int32_t digit, int32_t carry, uint32_t separators,
                          uint32_t cancelMarks, uint32_t operations) {
  const Qe2DGrammarSymbol* digitSymbol = grammarSymbol(g, digit);
  const Qe2DGrammarSymbol* carrySymbol = carry == -1 ? nullptr : grammarSymbol(g, carry);
  const bool carryOk = carry == -1 || (carrySymbol && carrySymbol->kind == 0);
  if (!checkRule(c, g, result, {digit}, digitSymbol && digitSymbol->kind == 0 && carryOk)) return 0;
  Builder b{c, g};

  int32_t sep = -1, cancel = -1;
  if (separators) {
    char text[8] = {};
    if (separators & 1) std::strcat(text, ". ");
    if (separators & 2) std::strcat(text, ", ");
    sep = b.terminal("decimal separator", text);
  }
  if (cancelMarks) {
    char text[8] = {};
    if (cancelMarks & 1) std::strcat(text, "/ ");
    if (cancelMarks & 2) std::strcat(text, "\\ ");
    if (cancelMarks & 4) std::strcat(text, "X ");
    cancel = b.terminal("cancel", text);
  }
  int32_t k = -1;
  if (carry != -1) {
    k = b.nt("carry");
    b.id(k, carry);
    if (cancel >= 0) b.rule(overlap, k, carry, cancel);
  }
  const uint32_t ops = operations;
  const int32_t plus = ops & (kAddition | kMultiplication) ? b.terminal("plus sign", "+") : -1;
  const int32_t minus = ops & (kSubtraction | kDivisions) ? b.terminal("minus sign", "-") : -1;
  const int32_t times = ops & kMultiplication ? b.terminal("multiplication sign", "\xC3\x97") : -1;
  int32_t lpar = -1, rpar = -1, solidus = -1, reverse = -1, colon = -1, equals = -1;
  if (ops & (kEnglish | kIndian)) {
    lpar = b.terminal("left parenthesis", "(");
    rpar = b.terminal("right parenthesis", ")");
  }
  if (ops & kDutch) {
    solidus = b.terminal("solidus", "/");
    reverse = b.terminal("reverse solidus", "\\");
  }
  if (ops & kGerman) {
    colon = b.terminal("colon", ":");
    equals = b.terminal("equals sign", "=");
  }
  const int32_t hl = b.terminal("horizontal line", "-");
  const int32_t vl = b.terminal("vertical line", "|");

  int32_t down = -1, up = -1;
  if (carry != -1) {
    const int32_t downOne = b.nt("carry down");
    if (b.ok) b.step(carryDown(c, g, downOne, carry));
    down = b.nt("carry down");
    b.id(down, downOne);
    b.hp(down, down, downOne);
    const int32_t upOne = b.nt("carry up");
    if (b.ok) b.step(carryUp(c, g, upOne, carry));
    up = b.nt("carry up");
    b.id(up, upOne);
    b.hp(up, up, upOne);
  }

  int32_t rows[kRows];
  uint32_t masks[kRows];
  bool decimal[kRows];
  for (int r = 0; r < kRows; ++r) {
    rows[r] = b.nt("row");
    masks[r] = carry != -1 ? kCarryMasks[r] : 128u;
    decimal[r] = sep >= 0 && r != 6 && r != 7 && r != 10;
  }

  for (uint32_t m = 1; m <= 128; m <<= 1) {
    bool used = false, decimalUsed = false;
    for (int r = 0; r < kRows; ++r)
      if (masks[r] & m) {
        used = true;
        decimalUsed = decimalUsed || decimal[r];
      }
    if (!used) continue;
    const int32_t w = b.nt("number");
    b.id(w, digit);
    if (k >= 0 && m != 128) {
      switch (m) {
        case 1: b.rule(columnarUnderscript, w, digit, k); break;
        case 2: b.rule(columnarPresubscript, w, digit, k); break;
        case 4: b.rule(columnarSubscript, w, digit, k); break;
        case 8: b.rule(columnarOverscript, w, digit, k); break;
        case 16: b.rule(columnarPresuperscript, w, digit, k); break;
        case 32: b.rule(columnarSuperscript, w, digit, k); break;
        case 64: {
          const int32_t stack = b.nt("carry");
          b.id(stack, k);
          b.rule(columnarStackedPair, stack, stack, k);
          b.rule(columnarOverscript, w, digit, stack);
          break;
        }
        default: break;
      }
    }
    b.hp(w, w, w);
    int32_t n = -1;
    if (sep >= 0 && decimalUsed) {
      const int32_t y = b.nt("number");
      b.hp(y, w, sep);
      n = b.nt("number");
      b.id(n, w);
      b.hp(n, y, w);
    }
    Shapes integer, number;
    integer.plain = w;
    number.plain = n;
    if (down >= 0 && up >= 0) {
      carryShapes(b, integer, w, down, up, "integer left carry", "integer right carry", "integer left right carry");
      if (n >= 0)
        carryShapes(b, number, n, down, up, "number left carry", "number right carry", "number left right carry");
    }
    for (int r = 0; r < kRows; ++r)
      if (masks[r] & m) b.id(rows[r], decimal[r] ? number.pick(masks[r]) : integer.pick(masks[r]));
  }

  const int32_t res = b.nt("result");
  b.id(res, hl);
  b.vp(res, hl, rows[11]);

  if (ops & kAddition) {
    const int32_t middle = b.signed_(rows[1], plus, "middle row");
    const int32_t a1 = b.nt("addition");
    b.id(a1, rows[0]);
    b.vp(a1, a1, middle);
    const int32_t a2 = b.nt("addition");
    b.id(a2, a1);
    b.vp(a2, a1, res);
    b.named(result, a2, "columnar addition");
  }
  if (ops & kSubtraction) {
    const int32_t bottom = b.signed_(rows[3], minus, "bottom row");
    const int32_t s1 = b.nt("subtraction");
    b.id(s1, rows[2]);
    b.vp(s1, rows[2], bottom);
    const int32_t s2 = b.nt("subtraction");
    b.id(s2, s1);
    b.vp(s2, s1, res);
    b.named(result, s2, "columnar subtraction");
  }
  if (ops & kMultiplication) {
    const int32_t r5 = b.signed_(rows[5], times, "bottom row");
    const int32_t r7 = b.signed_(rows[7], plus, "bottom row");
    const int32_t p1 = b.nt("multiplication addition");
    b.vp(p1, hl, rows[6]);
    const int32_t p2 = b.nt("multiplication addition");
    b.vp(p2, p1, r7);
    b.vp(p2, p2, r7);
    const int32_t m1 = b.nt("multiplication");
    b.id(m1, rows[4]);
    b.vp(m1, rows[4], r5);
    const int32_t m2 = b.nt("multiplication");
    b.id(m2, m1);
    b.vp(m2, m1, p2);
    const int32_t m3 = b.nt("multiplication");
    b.id(m3, m2);
    b.vp(m3, m2, res);
    b.named(result, m3, "columnar multiplication");
  }
  if (ops & kDivisions) {
    const int32_t r10 = b.signed_(rows[10], minus, "bottom row");
    const int32_t top = b.nt("top rows");
    b.id(top, rows[9]);
    b.vp(top, top, rows[9]);
    const int32_t d1 = b.nt("division subtraction");
    b.vp(d1, hl, top);
    const int32_t d2 = b.nt("division subtraction");
    b.vp(d2, r10, d1);
    const int32_t d3 = b.nt("division subtraction");
    b.id(d3, d2);
    b.vp(d3, d3, d3);
    const int32_t d5 = b.nt("division subtraction");
    b.vp(d5, r10, hl);
    const int32_t d4 = b.nt("division subtraction");
    b.id(d4, top);
    b.id(d4, d3);
    b.vp(d4, top, d3);
    b.vp(d4, d3, r10);
    b.id(d4, r10);
    b.id(d4, d5);
    b.vp(d4, d4, d5);

    if (ops & kEnglish) {
      const int32_t e1 = b.nt("english division");
      b.id(e1, rpar);
      b.hp(e1, rows[8], rpar);
      const int32_t e2 = b.nt("english division");
      b.id(e2, e1);
      b.division(e2, e1, rows[9], kEnglish, 0);
      const int32_t e3 = b.nt("english division");
      b.id(e3, e2);
      b.vp(e3, e2, d4);
      const int32_t e4 = b.nt("english division");
      b.id(e4, e3);
      b.vpWith(e4, hl, e3, 0, 1);
      const int32_t e5 = b.nt("english division");
      b.id(e5, e4);
      b.vp(e5, rows[11], e4);
      b.named(result, e5, "columnar division english");
    }
    if (ops & kFrench) {
      const int32_t f1 = b.nt("french division");
      b.vp(f1, hl, rows[11]);
      const int32_t f2 = b.nt("french division");
      b.id(f2, rows[8]);
      b.id(f2, hl);
      b.id(f2, f1);
      b.vp(f2, rows[8], hl);
      b.vp(f2, rows[8], f1);
      const int32_t f3 = b.nt("french division");
      b.id(f3, vl);
      b.division(f3, vl, f2, kFrench, 0);
      const int32_t f4 = b.nt("french division");
      b.id(f4, rows[9]);
      b.vp(f4, rows[9], d4);
      const int32_t f5 = b.nt("french division");
      b.id(f5, f3);
      b.division(f5, f4, f3, kFrench, 1);
      b.named(result, f5, "columnar division french");
    }
    struct Kind {
      uint32_t bit;
      const char* name;
      int32_t close, open;
      const char* identity;
    };
    const Kind kinds[] = {{kDutch, "dutch division", solidus, reverse, "columnar division dutch"},
                          {kIndian, "indian division", rpar, lpar, "columnar division indian"},
                          {kGerman, "german division", colon, equals, "columnar division german"}};
    for (const Kind& kind : kinds) {
      if (!(ops & kind.bit)) continue;
      const int32_t k1 = b.nt(kind.name);
      b.id(k1, kind.close);
      b.hp(k1, rows[8], kind.close);
      const int32_t k2 = b.nt(kind.name);
      b.id(k2, k1);
      b.hp(k2, k1, rows[9]);
      const int32_t k3 = b.nt(kind.name);
      b.id(k3, k2);
      b.hp(k3, k2, kind.open);
      const int32_t k4 = b.nt(kind.name);
      b.id(k4, k3);
      b.hp(k4, k3, rows[11]);
      const int32_t k5 = b.nt(kind.name);
      b.id(k5, k4);
      b.vp(k5, k4, d4);
      b.named(result, k5, kind.identity);
    }
  }
  return b.ok ? 1 : 0;
}

}  // namespace math
