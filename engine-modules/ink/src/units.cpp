// Measurements and unit expressions: the unit table, the arithmetic on measurements, and the parser of
// unit texts such as "mm", "1/in" or "kg m/s^2".
#include <charconv>

#include "api.h"

namespace ink {
namespace {

enum Dimension { kLength = 0, kMass = 1, kTime = 2, kCurrent = 3, kTemperature = 4, kLuminous = 5, kAmount = 6 };
enum PrefixRule { kPrefixed, kPrefixIgnored, kNoPrefix };

struct UnitEntry {
  const char* symbol;
  int dimension;  // -1: dimensionless
  double factor;
  PrefixRule prefix;
};

// "rad" and "N" name the dimensions of the standard channels (angles and force), so they parse too.
const UnitEntry kUnits[] = {
    {"m", kLength, 1, kPrefixed},          {"g", kMass, 1, kPrefixed},
    {"s", kTime, 1, kPrefixed},            {"A", kCurrent, 1, kPrefixed},
    {"K", kTemperature, 1, kPrefixed},     {"cd", kLuminous, 1, kPrefixed},
    {"mol", kAmount, 1, kPrefixed},        {"in", kLength, 0.0254, kPrefixIgnored},
    {"pt", kLength, 0.0254 / 72, kPrefixIgnored}, {"L", kLength, 0.001, kPrefixIgnored},
    {"l", kLength, 0.001, kPrefixIgnored}, {"min", kTime, 60, kNoPrefix},
    {"h", kTime, 3600, kNoPrefix},         {"d", kTime, 86400, kNoPrefix},
    {"rad", -1, 1, kNoPrefix},             {"N", -2, 1, kNoPrefix},
};

struct Prefix {
  const char* text;
  double factor;
};
const Prefix kPrefixes[] = {
    {"da", 1e1},  {"Y", 1e24}, {"Z", 1e21}, {"E", 1e18}, {"P", 1e15},  {"T", 1e12},  {"G", 1e9},
    {"M", 1e6},   {"k", 1e3},  {"h", 1e2},  {"d", 1e-1}, {"c", 1e-2},  {"m", 1e-3},  {"\xC2\xB5", 1e-6},
    {"\xCE\xBC", 1e-6}, {"n", 1e-9}, {"p", 1e-12}, {"f", 1e-15}, {"a", 1e-18}, {"z", 1e-21}, {"y", 1e-24},
};

const UnitEntry* findUnit(const char* symbol) {
  for (const UnitEntry& unit : kUnits)
    if (std::strcmp(unit.symbol, symbol) == 0) return &unit;
  return nullptr;
}

void setDimension(QeMeasurement* out, int dimension, int32_t exponent, double factor) {
  out->exponents[dimension] += exponent;
  out->scales[dimension] *= exponent >= 0 ? factor : 1.0 / factor;
}

int32_t initValue(Context*, QeMeasurement* out, double value) {
  dimensionless(out);
  out->value = value;
  return 0;
}

int32_t initUnit(Context*, QeMeasurement* out, const char* symbol, int32_t exponent) {
  if (!symbol || !out) return 0;
  const UnitEntry* unit = findUnit(symbol);
  double factor = unit ? unit->factor : 1;
  if (!unit) {
    for (const Prefix& prefix : kPrefixes) {
      const size_t length = std::strlen(prefix.text);
      if (std::strncmp(symbol, prefix.text, length) != 0) continue;
      const UnitEntry* rest = findUnit(symbol + length);
      if (!rest || rest->prefix == kNoPrefix) continue;
      unit = rest;
      factor = rest->prefix == kPrefixed ? prefix.factor : rest->factor;
      break;
    }
    if (!unit) return 0;
  }
  dimensionless(out);
  if (unit->dimension >= 0) {
    setDimension(out, unit->dimension, exponent, factor);
  } else if (unit->dimension == -2) {  // newton: kg m s^-2
    setDimension(out, kMass, exponent, 1000.0);
    setDimension(out, kLength, exponent, 1.0);
    setDimension(out, kTime, -2 * exponent, 1.0);
  }
  return 1;
}

bool compatible(const QeMeasurement* a, const QeMeasurement* b) {
  for (int d = 0; d < QE_DIMENSION_COUNT; ++d)
    if (a->exponents[d] != b->exponents[d]) return false;
  return true;
}

int32_t addOrSubtract(QeMeasurement* a, const QeMeasurement* b, double sign) {
  if (!compatible(a, b)) return 0;
  double k = 1;
  for (int d = 0; d < QE_DIMENSION_COUNT; ++d)
    k *= a->exponents[d] >= 0 ? b->scales[d] / a->scales[d] : a->scales[d] / b->scales[d];
  a->value = a->value + sign * k * b->value;
  return 1;
}
int32_t add(Context*, QeMeasurement* a, const QeMeasurement* b) { return addOrSubtract(a, b, 1); }
int32_t subtract(Context*, QeMeasurement* a, const QeMeasurement* b) { return addOrSubtract(a, b, -1); }

void combineScales(QeMeasurement* a, const QeMeasurement* b) {
  for (int d = 0; d < QE_DIMENSION_COUNT; ++d)
    a->scales[d] = b->exponents[d] >= 0 ? a->scales[d] * b->scales[d] : a->scales[d] / b->scales[d];
}

int32_t multiply(Context*, QeMeasurement* a, const QeMeasurement* b) {
  a->value *= b->value;
  combineScales(a, b);
  for (int d = 0; d < QE_DIMENSION_COUNT; ++d) a->exponents[d] += b->exponents[d];
  return 1;
}

int32_t divide(Context*, QeMeasurement* a, const QeMeasurement* b) {
  a->value /= b->value;
  combineScales(a, b);
  for (int d = 0; d < QE_DIMENSION_COUNT; ++d) a->exponents[d] -= b->exponents[d];
  return 1;
}

int32_t isCompatible(Context*, const QeMeasurement* a, const QeMeasurement* b) { return compatible(a, b) ? 1 : 0; }

int32_t convert(Context*, const QeMeasurement* a, const QeMeasurement* b, double* factor) {
  if (!compatible(a, b)) return 0;
  double k = 1;
  for (int d = 0; d < QE_DIMENSION_COUNT; ++d)
    k *= a->exponents[d] >= 0 ? a->scales[d] / b->scales[d] : b->scales[d] / a->scales[d];
  *factor = k * a->value / b->value;
  return 1;
}

// ---- the unit-expression parser: tokens, then the grammar by recursive descent (same precedence and
// grouping as the grammar's table form)

enum Token { kEnd, kPlus, kMinus, kTimes, kDivide, kInteger, kReal, kSymbol, kOpen, kClose, kExponent, kInvalid };

struct Lexer {
  const char* p;
  Token token = kEnd;
  const char* start = nullptr;
  size_t length = 0;
};

bool startsWith(const char* p, const char* text) { return std::strncmp(p, text, std::strlen(text)) == 0; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
size_t letterLength(const char* p) {
  if ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z')) return 1;
  if (startsWith(p, "\xC2\xB5") || startsWith(p, "\xCE\xBC")) return 2;
  return 0;
}
size_t digitsAt(const char* p) {
  size_t n = 0;
  while (isDigit(p[n])) ++n;
  return n;
}
size_t exponentPartAt(const char* p) {
  if (*p != 'e' && *p != 'E') return 0;
  size_t n = 1;
  if (p[n] == '+' || p[n] == '-') ++n;
  const size_t digits = digitsAt(p + n);
  return digits ? n + digits : 0;
}

void next(Lexer& lexer) {
  const char*& p = lexer.p;
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
  lexer.start = p;
  struct Fixed {
    const char* text;
    Token token;
  };
  static const Fixed kFixed[] = {
      {"+", kPlus},  {"-", kMinus}, {"\xE2\x88\x92", kMinus}, {"*", kTimes}, {"\xC2\xB7", kTimes},
      {"\xC3\x97", kTimes}, {"\xE2\x8B\x85", kTimes}, {"/", kDivide}, {"\xC3\xB7", kDivide},
      {"\xE2\x88\x95", kDivide}, {"(", kOpen}, {")", kClose}, {"^", kExponent},
  };
  if (!*p) {
    lexer.token = kEnd;
    lexer.length = 0;
    return;
  }
  for (const Fixed& fixed : kFixed)
    if (startsWith(p, fixed.text)) {
      lexer.token = fixed.token;
      lexer.length = std::strlen(fixed.text);
      p += lexer.length;
      return;
    }
  size_t n = digitsAt(p);
  if (n || (*p == '.' && isDigit(p[1]))) {
    Token token = kInteger;
    if (p[n] == '.' && isDigit(p[n + 1])) {
      n += 1 + digitsAt(p + n + 1);
      token = kReal;
    }
    if (const size_t e = exponentPartAt(p + n)) {
      n += e;
      token = kReal;
    }
    lexer.token = token;
    lexer.length = n;
    p += n;
    return;
  }
  if (letterLength(p)) {
    while (size_t l = letterLength(p + n)) n += l;
    lexer.token = kSymbol;
    lexer.length = n;
    p += n;
    return;
  }
  lexer.token = kInvalid;
  lexer.length = 1;
}

constexpr int kMaxDepth = 100;

struct Parser {
  Context* context;
  Lexer lexer;
  int depth = 0;
};

bool parseExpression(Parser& parser, QeMeasurement* out);

bool startsOperand(Token token) { return token == kInteger || token == kReal || token == kSymbol || token == kOpen; }

bool parseOperand(Parser& parser, QeMeasurement* out) {
  Lexer& lexer = parser.lexer;
  if (++parser.depth > kMaxDepth) return false;
  bool ok = false;
  if (lexer.token == kOpen) {
    next(lexer);
    ok = parseExpression(parser, out) && lexer.token == kClose;
    if (ok) next(lexer);
  } else if (lexer.token == kInteger || lexer.token == kReal) {
    double value = 0;
    const auto result = std::from_chars(lexer.start, lexer.start + lexer.length, value);
    ok = result.ec == std::errc() || result.ec == std::errc::result_out_of_range;
    initValue(parser.context, out, value);
    next(lexer);
  } else if (lexer.token == kSymbol) {
    char symbol[64];
    if (lexer.length < sizeof symbol) {
      std::memcpy(symbol, lexer.start, lexer.length);
      symbol[lexer.length] = 0;
      next(lexer);
      int32_t exponent = 1;
      ok = true;
      if (lexer.token == kExponent) {
        next(lexer);
        int32_t sign = 1;
        if (lexer.token == kPlus || lexer.token == kMinus) {
          sign = lexer.token == kMinus ? -1 : 1;
          next(lexer);
        }
        int64_t magnitude = 0;
        ok = lexer.token == kInteger;
        for (size_t k = 0; ok && k < lexer.length; ++k) {
          magnitude = magnitude * 10 + (lexer.start[k] - '0');
          ok = magnitude <= 1000000;
        }
        exponent = sign * static_cast<int32_t>(magnitude);
        if (ok) next(lexer);
      }
      ok = ok && initUnit(parser.context, out, symbol, exponent);
    }
  }
  --parser.depth;
  return ok;
}

// term: operands joined by "*", "/" or juxtaposition, grouping to the left.
bool parseTerm(Parser& parser, QeMeasurement* out) {
  if (!parseOperand(parser, out)) return false;
  Lexer& lexer = parser.lexer;
  for (;;) {
    const Token op = lexer.token;
    if (op == kTimes || op == kDivide) {
      next(lexer);
    } else if (!startsOperand(op)) {
      return true;
    }
    QeMeasurement right;
    if (!parseOperand(parser, &right)) return false;
    if (op == kDivide)
      divide(parser.context, out, &right);
    else
      multiply(parser.context, out, &right);
  }
}

bool parseExpression(Parser& parser, QeMeasurement* out) {
  if (!parseTerm(parser, out)) return false;
  Lexer& lexer = parser.lexer;
  while (lexer.token == kPlus || lexer.token == kMinus) {
    const Token op = lexer.token;
    next(lexer);
    QeMeasurement right;
    if (!parseTerm(parser, &right)) return false;
    // Incompatible operands leave the left one as it is.
    if (op == kPlus)
      add(parser.context, out, &right);
    else
      subtract(parser.context, out, &right);
  }
  return true;
}

int32_t parse(Context* context, QeMeasurement* out, const char* text) {
  if (!text || !out) return 0;
  Parser parser{context, Lexer{text}};
  next(parser.lexer);
  QeMeasurement result;
  if (!parseExpression(parser, &result) || parser.lexer.token != kEnd) return 0;
  *out = result;
  return 1;
}

}  // namespace

void dimensionless(QeMeasurement* out) {
  out->value = 1.0;
  for (int d = 0; d < QE_DIMENSION_COUNT; ++d) {
    out->exponents[d] = 0;
    out->scales[d] = 1.0;
  }
}

const MeasurementUnits kMeasurementUnits = {initValue, initUnit,  add,   subtract,    multiply,
                                            divide,    parse, isCompatible, convert};

const MeasurementUnits* units(Context* context) {
  const void* table = services(context)->types->getFunctionTable(context, QE_IMeasurementUnits);
  return table ? static_cast<const MeasurementUnits*>(table) : &kMeasurementUnits;
}

// ---- QE_IMeasurement (3135)

namespace {

bool readable(Context* context, const QeMeasurement* m) {
  return services(context)->memory->checkReadableBuffer(context, m, sizeof *m) && m;
}
bool writable(Context* context, QeMeasurement* m) {
  return services(context)->memory->checkWritableBuffer(context, m, sizeof *m) && m;
}
bool userBuffer(Context* context, bool ok) {
  if (!ok && errorCode(context) == 0) report(context, QE_INVALID_USER_BUFFER);
  return ok;
}

int32_t apiParse(_qeReference* engine, QeMeasurement* out, _qeReference* charset, const _qeString* text) {
  Context* context = entryContext(engine);
  if (!context || !userBuffer(context, writable(context, out))) return 0;
  char* imported = importText(context, charset, text);
  if (!imported) return 0;
  const int32_t ok = units(context)->parse(context, out, imported);
  release(context, imported);
  if (!ok) report(context, QE_INVALID_ARGUMENT);
  return ok;
}

int32_t apiIsCompatible(_qeReference* engine, const QeMeasurement* a, const QeMeasurement* b) {
  Context* context = entryContext(engine);
  if (!context) return -1;
  if (!userBuffer(context, readable(context, a) && readable(context, b))) return -1;
  return units(context)->isCompatible(context, a, b);
}

int32_t apiConvert(_qeReference* engine, const QeMeasurement* a, const QeMeasurement* b, double* factor) {
  Context* context = entryContext(engine);
  if (!context) return 0;
  if (!userBuffer(context, readable(context, a) && readable(context, b) && factor)) return 0;
  if (units(context)->convert(context, a, b, factor)) return 1;
  report(context, QE_INVALID_ARGUMENT);
  return 0;
}

template <int32_t (*Op)(Context*, QeMeasurement*, const QeMeasurement*), bool CanFail>
int32_t apiArithmetic(_qeReference* engine, QeMeasurement* a, const QeMeasurement* b) {
  Context* context = entryContext(engine);
  if (!context) return 0;
  if (!userBuffer(context, writable(context, a) && readable(context, b))) return 0;
  if (Op(context, a, b)) return 1;
  if (CanFail) report(context, QE_INVALID_ARGUMENT);
  return 0;
}

}  // namespace

const QeIMeasurementApi kMeasurementApi = {
    apiParse,
    apiIsCompatible,
    apiConvert,
    apiArithmetic<add, true>,
    apiArithmetic<subtract, true>,
    apiArithmetic<multiply, false>,
    apiArithmetic<divide, false>,
};

}  // namespace ink
