// UNIPEN ink: the lexer (QE_UnipenLexer 3150), the table-driven parser with the reader's actions
// (QE_UnipenParser 3151), and the codec (QE_UnipenCodec 3152) that reads and writes ".unp" files.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "codecs/codecs.h"
#include "ink_object.h"
#include "ink_store.h"
#include "intervals.h"
#include "qe/codec.h"
#include "qe/json.h"
#include "range_index.h"
#include "records.h"
#include "tables.h"
#include "unipen.h"
#include "unipen_tables.h"

namespace ink::unipen {

namespace {

enum Terminal : int32_t {
  kEnd = 0, kCmdComment = 1, kCmdReserve = 2, kCmdKeyword = 3, kCmdMetadata = 4, kCmdEncoding = 5, kWord = 6,
  kIdentifier = 7, kCmd = 8, kCmdXPerInch = 9, kCmdYPerInch = 10, kCmdXPerMm = 11, kCmdYPerMm = 12,
  kCmdPerGram = 13, kCmdPerSecond = 14, kCmdCoord = 15, kCmdPenDown = 16, kCmdPenUp = 17, kCmdSegment = 18,
  kTypeSpec = 19, kKeyword = 20, kIndex = 21, kInteger = 22, kFloating = 24, kUnknown = 25, kIntervals = 29,
};
constexpr uint32_t kMaxColumns = 64;  // value columns of one line
constexpr int kStackSize = 100;

// ---- tokens


void freeToken(Context* context, Token& t) {
  release(context, t.text);
  t.text = nullptr;
}

bool copyToken(Context* context, const Token& from, Token& to) {
  to = from;
  to.text = static_cast<char*>(allocate(context, from.length + 1));
  if (!to.text) return false;
  std::memcpy(to.text, from.text, from.length);
  to.text[from.length] = '\0';
  return true;
}

double numberOf(const Token& t) {
  switch (t.valueKind) {
    case kUnsigned: return static_cast<double>(t.u);
    case kSigned: return static_cast<double>(t.i);
    case kReal: return t.f;
    default: return 0.0;
  }
}

// ---- lexer


bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isNameStart(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isNameChar(int c) { return isNameStart(c) || isDigit(c); }

void count(Lexer* l, unsigned char c) {
  if (c == '\n') {
    if (!l->afterCr) {
      ++l->line;
      l->column = 1;
    }
  } else if (c == '\r') {
    ++l->line;
    l->column = 1;
  } else if (c == '\t') {
    l->column = l->column + 8 - ((l->column - 1) % 8);
  } else {
    ++l->column;
  }
  l->afterCr = c == '\r';
  l->lineStart = c == '\n' || c == '\r';
}

uint32_t digits(const char* p, uint32_t n) {
  uint32_t k = 0;
  while (k < n && isDigit(static_cast<unsigned char>(p[k]))) ++k;
  return k;
}
bool isName(const char* p, uint32_t n) {
  if (n == 0 || !isNameStart(static_cast<unsigned char>(p[0]))) return false;
  for (uint32_t k = 1; k < n; ++k)
    if (!isNameChar(static_cast<unsigned char>(p[k]))) return false;
  return true;
}
bool isFloating(const char* p, uint32_t n) {
  uint32_t k = (n && (p[0] == '+' || p[0] == '-')) ? 1 : 0;
  const uint32_t whole = digits(p + k, n - k);
  k += whole;
  bool fraction = false;
  if (k < n && p[k] == '.') {
    const uint32_t f = digits(p + k + 1, n - k - 1);
    if (f == 0) return false;
    k += 1 + f;
    fraction = true;
  } else if (whole == 0) {
    return false;
  }
  if (k < n && (p[k] == 'e' || p[k] == 'E')) {
    ++k;
    if (k < n && (p[k] == '+' || p[k] == '-')) ++k;
    const uint32_t e = digits(p + k, n - k);
    if (e == 0) return false;
    k += e;
    return k == n;
  }
  return fraction && k == n;
}
// number, number:number, number:number.number
uint32_t boundAt(const char* p, uint32_t n) {
  uint32_t k = digits(p, n);
  if (!k) return 0;
  if (k < n && p[k] == ':') {
    const uint32_t point = digits(p + k + 1, n - k - 1);
    if (!point) return k;
    k += 1 + point;
    if (k < n && p[k] == '.') {
      const uint32_t f = digits(p + k + 1, n - k - 1);
      if (f) k += 1 + f;
    }
  }
  return k;
}
bool isDelineation(const char* p, uint32_t n) {
  bool separator = false;
  uint32_t k = 0;
  for (;;) {
    uint32_t b = boundAt(p + k, n - k);
    if (!b) return false;
    for (uint32_t j = k; j < k + b; ++j) separator |= p[j] == ':';
    k += b;
    if (k < n && p[k] == '-') {
      separator = true;
      b = boundAt(p + k + 1, n - k - 1);
      if (!b) return false;
      k += 1 + b;
    }
    if (k == n) return separator;
    if (p[k] != ',') return false;
    separator = true;
    ++k;
  }
}

struct Keyword {
  const char* text;
  int32_t kind;
};
const Keyword kKeywords[] = {{".METADATA", kCmdMetadata},     {".COMMENT", kCmdComment},
                             {".RESERVE", kCmdReserve},       {".KEYWORD", kCmdKeyword},
                             {".ENCODING", kCmdEncoding},     {".X_POINTS_PER_INCH", kCmdXPerInch},
                             {".Y_POINTS_PER_INCH", kCmdYPerInch}, {".X_POINTS_PER_MM", kCmdXPerMm},
                             {".Y_POINTS_PER_MM", kCmdYPerMm}, {".POINTS_PER_GRAM", kCmdPerGram},
                             {".POINTS_PER_SECOND", kCmdPerSecond}, {".COORD", kCmdCoord},
                             {".PEN_DOWN", kCmdPenDown},      {".PEN_UP", kCmdPenUp},
                             {".SEGMENT", kCmdSegment}};

// The kind of the whole run of non-blank bytes p[0..n), by the earliest rule that takes all of it.
int32_t kindOfRun(const char* p, uint32_t n, bool lineStart) {
  if (digits(p, n) == n) return kIndex;
  if ((p[0] == '+' || p[0] == '-') && n > 1 && digits(p + 1, n - 1) == n - 1) return kInteger;
  if (isFloating(p, n)) return kFloating;
  if (p[0] == '.' && isName(p + 1, n - 1)) {
    if (lineStart) {
      for (const Keyword& k : kKeywords)
        if (std::strlen(k.text) == n && std::memcmp(k.text, p, n) == 0) return k.kind;
      return kCmd;
    }
    return kKeyword;
  }
  if (isName(p, n)) return kIdentifier;
  if (isDelineation(p, n)) return kIntervals;
  if (n >= 3 && p[0] == '[' && p[n - 1] == ']' && !std::memchr(p + 1, ']', n - 2)) return kTypeSpec;
  return kWord;
}

int32_t lexerNext(Context* context, Lexer* l) {
  while (l->position < l->end && isBlank(static_cast<unsigned char>(*l->position)))
    count(l, static_cast<unsigned char>(*l->position++));
  Token& t = l->token;
  t = {};
  t.startLine = t.endLine = l->line;
  t.startColumn = t.endColumn = l->column;
  if (l->position >= l->end) {
    t.kind = kEnd;
    t.text = const_cast<char*>("");
    return kEnd;
  }
  uint32_t n = 0;
  while (l->position + n < l->end && !isBlank(static_cast<unsigned char>(l->position[n]))) ++n;
  if (l->position[0] == '?') {
    n = 1;
    t.kind = kUnknown;
  } else {
    t.kind = kindOfRun(l->position, n, l->lineStart != 0);
  }
  t.text = const_cast<char*>(l->position);
  t.length = n;
  const char* end = l->position + n;
  const int32_t saved = services(context)->memory->exchangeError(context, 0);
  if (t.kind == kIndex) {
    uint64_t v = 0;
    bool overflow = false;
    for (uint32_t k = 0; k < n; ++k) {
      const uint64_t d = static_cast<uint64_t>(l->position[k] - '0');
      if (v > (UINT64_MAX - d) / 10) overflow = true;
      v = v * 10 + d;
    }
    t.u = overflow ? 0 : v;
    t.valueKind = kUnsigned;
  } else if (t.kind == kInteger) {
    int64_t v = 0;
    if (!services(context)->text->parseInteger(context, l->position, end, 0, 10, &v)) v = 0;
    t.i = v;
    t.valueKind = kSigned;
  } else if (t.kind == kFloating) {
    double v = 0;
    if (!services(context)->text->parseNumber(context, l->position, end, 0, &v)) v = 0;
    t.f = v;
    t.valueKind = kReal;
  }
  services(context)->memory->exchangeError(context, saved);
  for (uint32_t k = 0; k + 1 < n; ++k) count(l, static_cast<unsigned char>(l->position[k]));
  t.endLine = l->line;
  t.endColumn = l->column;
  count(l, static_cast<unsigned char>(l->position[n - 1]));
  l->position += n;
  return t.kind;
}

void lexerReset(Lexer* l, const char* bytes, uint32_t length) {
  l->position = bytes;
  l->end = bytes + length;
  l->line = l->column = 1;
  l->lineStart = 1;
  l->afterCr = 0;
  l->token = {};
}

int32_t resetText(Context*, Lexer* l, const char* text) {
  lexerReset(l, text ? text : "", text ? static_cast<uint32_t>(std::strlen(text)) : 0);
  return 1;
}
int32_t resetBase(Context* context, Lexer*) {
  report(context, QE_INVALID_OPERATION);  // the codec hands over the whole file
  return 0;
}
int32_t resetBuffer(Context*, Lexer* l, const char* bytes, uint32_t length) {
  lexerReset(l, bytes ? bytes : "", bytes ? length : 0);
  return 1;
}
void position(Context*, Lexer* l, int32_t* line, int32_t* column) {
  *line = l->line;
  *column = l->column;
}
int32_t lexerConstruct(Context* context, void* object) {
  if (!constructBase(context, object, QE_LexerBase)) return 0;
  lexerReset(static_cast<Lexer*>(object), "", 0);
  return 1;
}
void lexerDestroy(Context* context, void* object) { destroyBase(context, object, QE_LexerBase); }
uint32_t lexerSize() { return sizeof(Lexer); }
const LexerMethods kLexerMethods = {{lexerDestroy, nullptr}, resetText, resetBase, resetBuffer, position, lexerNext};
const QeConstructorTable kLexerConstructors = {lexerConstruct, nullptr, nullptr, nullptr};

// ---- parser values

enum ValueType : uint8_t { kNone = 0, kToken = 1, kTokens = 2, kLabel = 3 };
struct TokenList {
  Token* items;
  uint32_t count;
  uint32_t capacity;
};
struct Value {
  uint8_t type;
  Token token;
  TokenList list;
  char* label;  // UTF-8, owned
};

void freeValue(Context* context, Value& v) {
  if (v.type == kToken) freeToken(context, v.token);
  if (v.type == kTokens) {
    for (uint32_t k = 0; k < v.list.count; ++k) freeToken(context, v.list.items[k]);
    release(context, v.list.items);
  }
  release(context, v.label);
  v = {};
}

struct Entry {
  uint8_t state;
  uint8_t symbol;
  Value value;
};

// ---- reader state

struct Number {
  uint8_t kind;
  uint64_t u;
  int64_t i;
  double f;
};
struct Column {
  Number* values;
  uint32_t count;
  uint32_t capacity;
};
struct Unit {
  char* channel;
  char* text;
};
struct Record {
  char* name;
  char* delineation;  // closed records
  IntervalList strokes;  // open records
  uint8_t open;
  void* data;  // held JSON string value, or null
};

struct Parser {
  QeObjectHeader header;
  Entry stack[kStackSize];
  int32_t top;
  int32_t pendingSymbol;
  Value pending;
  Ink* ink;  // held
  void* log;
  const char* source;
  uint8_t lax;
  // reader
  StrokeFormat* format;  // held
  void* builder;         // held
  uint8_t channelsChanged;
  uint32_t channelCount;
  char** names;
  uint32_t nameCount, nameCapacity;
  uint32_t order[kMaxColumns];
  Unit* units;
  uint32_t unitCount, unitCapacity;
  Column* columns;
  uint32_t columnCount, columnCapacity;
  uint32_t valueIndex;
  int32_t lastValueLine;
  float pointsPerSecond;
  Record* records;
  uint32_t recordCount, recordCapacity;
  char* pendingDelineation;
  void* leftovers;  // JSON document (held) and its object node
  QeJsonNode* leftoverObject;
  void* metadata;  // held JSON value
};

void say(Context* context, Parser* p, const char* format, ...) __attribute__((format(printf, 3, 4)));
void say(Context* context, Parser* p, const char* format, ...) {
  if (!p->log) return;
  va_list arguments;
  va_start(arguments, format);
  services(context)->output->printV(context, p->log, format, arguments);
  va_end(arguments);
}


void clearColumns(Context* context, Parser* p) {
  for (uint32_t c = 0; c < p->columnCount; ++c) release(context, p->columns[c].values);
  p->columnCount = 0;
  p->valueIndex = 0;
}

void clearNames(Context* context, Parser* p) {
  for (uint32_t k = 0; k < p->nameCount; ++k) release(context, p->names[k]);
  p->nameCount = 0;
}

bool addName(Context* context, Parser* p, const char* name) {
  char* copy = duplicateText(context, name);
  if (!copy || !growArray(context, p->names, p->nameCapacity, p->nameCount + 1)) {
    release(context, copy);
    return false;
  }
  p->names[p->nameCount++] = copy;
  return true;
}

void freeRecords(Context* context, Parser* p) {
  for (uint32_t k = 0; k < p->recordCount; ++k) {
    Record& r = p->records[k];
    release(context, r.name);
    release(context, r.delineation);
    freeIntervals(context, &r.strokes);
    drop(context, r.data);
  }
  p->recordCount = 0;
}

void freeReader(Context* context, Parser* p) {
  freeRecords(context, p);
  release(context, p->records);
  p->records = nullptr;
  clearColumns(context, p);
  release(context, p->columns);
  p->columns = nullptr;
  for (uint32_t k = 0; k < p->unitCount; ++k) {
    release(context, p->units[k].channel);
    release(context, p->units[k].text);
  }
  release(context, p->units);
  p->units = nullptr;
  p->unitCount = 0;
  clearNames(context, p);
  release(context, p->names);
  p->names = nullptr;
  release(context, p->pendingDelineation);
  p->pendingDelineation = nullptr;
  if (p->leftovers && p->leftoverObject)
    methodsOf<QeJsonDocumentMethods>(p->leftovers)->releaseNode(context, p->leftovers, p->leftoverObject);
  p->leftoverObject = nullptr;
  drop(context, p->leftovers);
  p->leftovers = nullptr;
  drop(context, p->format);
  p->format = nullptr;
  drop(context, p->builder);
  p->builder = nullptr;
  drop(context, p->metadata);
  p->metadata = nullptr;
}

// ---- actions

const QeJsonDocumentMethods* documentMethods(void* document) { return methodsOf<QeJsonDocumentMethods>(document); }

bool joinTokens(Context* context, const TokenList& list, char** out, uint32_t* length) {
  uint32_t total = 1;
  for (uint32_t k = 0; k < list.count; ++k) total += list.items[k].length + 1;
  char* text = static_cast<char*>(allocate(context, total));
  if (!text) return false;
  uint32_t n = 0;
  for (uint32_t k = 0; k < list.count; ++k) {
    if (k) text[n++] = ' ';
    std::memcpy(text + n, list.items[k].text, list.items[k].length);
    n += list.items[k].length;
  }
  text[n] = '\0';
  *out = text;
  *length = n;
  return true;
}

bool addValue(Context* context, Parser* p, const Token& t) {
  if (t.startLine > p->lastValueLine)
    p->valueIndex = 0;
  else
    ++p->valueIndex;
  p->lastValueLine = t.startLine;
  if (p->valueIndex >= kMaxColumns) {
    say(context, p, "error: too many values on one line\n");
    return false;
  }
  if (p->valueIndex == p->columnCount) {
    if (!growArray(context, p->columns, p->columnCapacity, p->columnCount + 1)) return false;
    Column& fresh = p->columns[p->columnCount++];
    fresh = {};
    if (p->valueIndex > 0) {
      const uint32_t n = p->columns[p->valueIndex - 1].count;
      for (uint32_t k = 0; k + 1 < n; ++k) {
        if (!growArray(context, fresh.values, fresh.capacity, fresh.count + 1)) return false;
        fresh.values[fresh.count++] = {kSigned, 0, 0, 0.0};
      }
    }
  }
  Column& column = p->columns[p->valueIndex];
  if (!growArray(context, column.values, column.capacity, column.count + 1)) {
    say(context, p, "failed to add sample value %s\n", t.text);
    return false;
  }
  column.values[column.count++] = {t.valueKind, t.u, t.i, t.f};
  return true;
}

int32_t nameIndex(const Parser* p, const char* name) {
  for (uint32_t k = 0; k < p->nameCount; ++k)
    if (std::strcmp(p->names[k], name) == 0) return static_cast<int32_t>(k);
  return -1;
}

bool nonDecreasing(const Column& c) {
  for (uint32_t k = 1; k < c.count; ++k) {
    const int64_t a = c.values[k - 1].kind == kReal ? saturate<int64_t>(c.values[k - 1].f)
                                                    : (c.values[k - 1].kind == kSigned ? c.values[k - 1].i
                                                                                       : static_cast<int64_t>(c.values[k - 1].u));
    const int64_t b = c.values[k].kind == kReal ? saturate<int64_t>(c.values[k].f)
                                                : (c.values[k].kind == kSigned ? c.values[k].i
                                                                               : static_cast<int64_t>(c.values[k].u));
    if (b < a) return false;
  }
  return true;
}
double asDouble(const Number& n) {
  return n.kind == kReal ? n.f : n.kind == kSigned ? static_cast<double>(n.i) : static_cast<double>(n.u);
}
int64_t asInteger(const Number& n) {
  return n.kind == kReal ? saturate<int64_t>(n.f) : n.kind == kSigned ? n.i : static_cast<int64_t>(n.u);
}

const char* unitOf(const Parser* p, const char* channel) {
  for (uint32_t k = 0; k < p->unitCount; ++k)
    if (std::strcmp(p->units[k].channel, channel) == 0) return p->units[k].text;
  return nullptr;
}

bool buildFormat(Context* context, Parser* p) {
  const uint32_t columns = p->columnCount;
  if (p->nameCount == 0) {
    if (!addName(context, p, "X") || !addName(context, p, "Y")) return false;
  }
  if (p->nameCount == 2) {
    if (columns == 3 && !addName(context, p, "T")) return false;
    if (columns > 3 && (!addName(context, p, "F") || !addName(context, p, "T"))) return false;
  }
  for (uint32_t k = 0; p->nameCount < columns; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "A%u", k + 1);
    if (!addName(context, p, name)) return false;
  }
  // Format positions: X, Y, F, T, then the others in declaration order; only columns that exist count.
  const uint32_t used = columns < p->nameCount ? columns : p->nameCount;
  uint32_t n = 0;
  bool placed[kMaxColumns] = {};
  for (const char* wanted : {"X", "Y", "F", "T"}) {
    const int32_t at = nameIndex(p, wanted);
    if (at >= 0 && static_cast<uint32_t>(at) < used && !placed[at]) {
      p->order[n++] = static_cast<uint32_t>(at);
      placed[at] = true;
    }
  }
  for (uint32_t k = 0; k < used; ++k)
    if (!placed[k]) p->order[n++] = k;
  // Time must not run backwards: a falling T with a rising F means the two were swapped.
  const int32_t t = nameIndex(p, "T"), f = nameIndex(p, "F");
  if (t >= 0 && f >= 0 && static_cast<uint32_t>(t) < used && static_cast<uint32_t>(f) < used &&
      p->columns[t].count > 1 && !nonDecreasing(p->columns[t])) {
    if (nonDecreasing(p->columns[f])) {
      char* swap = p->names[t];
      p->names[t] = p->names[f];
      p->names[f] = swap;
      for (uint32_t k = 0; k < n; ++k) {
        if (p->order[k] == static_cast<uint32_t>(t))
          p->order[k] = static_cast<uint32_t>(f);
        else if (p->order[k] == static_cast<uint32_t>(f))
          p->order[k] = static_cast<uint32_t>(t);
      }
      // keep X, Y, F, T order by name
      for (uint32_t k = 0; k + 1 < n; ++k)
        if (std::strcmp(p->names[p->order[k]], "T") == 0 && std::strcmp(p->names[p->order[k + 1]], "F") == 0) {
          const uint32_t x = p->order[k];
          p->order[k] = p->order[k + 1];
          p->order[k + 1] = x;
        }
    } else if (p->lax) {
      const int32_t x = nameIndex(p, "X"), y = nameIndex(p, "Y");
      n = 0;
      if (x >= 0) p->order[n++] = static_cast<uint32_t>(x);
      if (y >= 0) p->order[n++] = static_cast<uint32_t>(y);
    } else {
      say(context, p, "could not find monotonously increasing force channel values to swap with time channel\n");
      return false;
    }
  }
  drop(context, p->builder);
  p->builder = nullptr;
  drop(context, p->format);
  p->format = nullptr;
  void* fb = services(context)->types->createObject(context, QE_InkStrokeFormatBuilder);
  if (!fb || !hold(context, fb)) {
    if (fb) services(context)->types->discardObject(context, fb);
    return false;
  }
  const StrokeFormatBuilderImpl& b = kStrokeFormatBuilderImpl;
  bool ok = true;
  for (uint32_t k = 0; ok && k < n; ++k) {
    const char* name = p->names[p->order[k]];
    if (!b.addChannel(context, fb, name)) {
      say(context, p, "fail to add ink channel %s\n", name);
      ok = false;
    } else if (std::strcmp(name, "T") == 0 && !b.setChannelUnit(context, fb, "T", "ms")) {
      say(context, p, "fail to set T channel unit as ms\n");
      ok = false;
    } else if (const char* unit = unitOf(p, name)) {
      if (!b.setChannelUnit(context, fb, name, unit)) {
        say(context, p, "fail to add unit %s for ink channel %s\n", unit, name);
        ok = false;
      }
    }
  }
  if (ok && p->pointsPerSecond > 0) b.setSampleRate(context, fb, p->pointsPerSecond, 0);
  StrokeFormat* format = ok ? b.createStrokeFormat(context, fb) : nullptr;
  drop(context, fb);
  if (ok && (!format || !(p->format = static_cast<StrokeFormat*>(hold(context, format))))) {
    if (format) services(context)->types->discardObject(context, format);
    say(context, p, "fail to create stroke format\n");
    return false;
  }
  if (!ok) return false;
  void* builder = services(context)->types->createObjectWithArgument(context, QE_InkStrokeBuilder, p->format);
  if (!builder || !(p->builder = hold(context, builder))) {
    if (builder) services(context)->types->discardObject(context, builder);
    say(context, p, "fail to create stroke builder\n");
    return false;
  }
  p->channelsChanged = 0;
  p->channelCount = n;
  return true;
}

bool addStrokeToRecords(Context* context, Parser* p, void* item) {
  InkSegment range;
  if (!Ink_getStrokeIntervalImpl(context, p->ink, item, &range)) return false;
  for (uint32_t k = 0; k < p->recordCount; ++k) {
    Record& r = p->records[k];
    if (r.open && !addInterval(context, &r.strokes, fromOf(range), toOf(range))) {
      say(context, p, "fail to add stroke to tag \"%s\"\n", r.name);
      return false;
    }
  }
  return true;
}

bool oneStroke(Context* context, Parser* p) {
  if (!p->format || p->channelsChanged || p->columnCount != p->channelCount) {
    if (!buildFormat(context, p)) return false;
  }
  const uint32_t n = p->channelCount;
  uint32_t points = p->columnCount ? p->columns[0].count : 0;
  if (p->columnCount > 1)
    for (uint32_t c = 1; c < p->columnCount; ++c)
      if (p->columns[c].count != points) {
        say(context, p, "error: number of sample values differ between channels\n");
        return false;
      }
  const StrokeBuilderMethods* build = methodsOf<StrokeBuilderMethods>(p->builder);
  auto value = [&](uint32_t position, uint32_t i) { return p->columns[p->order[position]].values[i]; };
  const bool timed3 = n == 3 && std::strcmp(p->names[p->order[2]], "T") == 0;
  const bool timed4 = n > 3 && std::strcmp(p->names[p->order[3]], "T") == 0;
  if (p->columnCount > 1) {
    for (uint32_t i = 0; i < points; ++i) {
      const double x = static_cast<float>(asDouble(value(0, i))), y = static_cast<float>(asDouble(value(1, i)));
      bool ok;
      if (n == 2) {
        const float xy[2] = {static_cast<float>(x), static_cast<float>(y)};
        ok = build->addSampleA_f(context, p->builder, xy, 2) != 0;
        if (!ok) say(context, p, "fail to add ink sample (%f, %f)\n", x, y);
      } else if (timed3) {
        const long long t = asInteger(value(2, i));
        ok = build->addSample(context, p->builder, "FFJ", x, y, static_cast<int64_t>(t)) != 0;
        if (!ok) say(context, p, "fail to add ink sample (%f, %f, %lld)\n", x, y, t);
      } else if (n == 3) {
        const float v[3] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(asDouble(value(2, i)))};
        ok = build->addSampleA_f(context, p->builder, v, 3) != 0;
        if (!ok) say(context, p, "fail to add ink sample (%f, %f, %f)\n", x, y, double(v[2]));
      } else {
        const double f = static_cast<float>(asDouble(value(2, i)));
        float v[kMaxColumns] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(f)};
        if (timed4) {
          const long long t = asInteger(value(3, i));
          // Channels past the fourth take no values: they are zero.
          if (n == 4) {
            ok = build->addSample(context, p->builder, "FFFJ", x, y, f, static_cast<int64_t>(t)) != 0;
          } else {
            char layout[kMaxColumns + 1] = "FFFJ";
            for (uint32_t c = 4; c < n; ++c) layout[c] = 'F';
            layout[n] = '\0';
            ok = true;
            // The builder takes one value per channel: the extra ones are 0.
            switch (n) {
              case 5: ok = build->addSample(context, p->builder, layout, x, y, f, int64_t(t), 0.0) != 0; break;
              case 6: ok = build->addSample(context, p->builder, layout, x, y, f, int64_t(t), 0.0, 0.0) != 0; break;
              default:  // wider formats take the time as a float, with the rest
                v[3] = static_cast<float>(t);
                ok = build->addSampleA_f(context, p->builder, v, n) != 0;
                break;
            }
          }
          if (!ok) say(context, p, "fail to add ink sample (%f, %f, %f, %lld)\n", x, y, f, t);
        } else {
          v[3] = static_cast<float>(asDouble(value(3, i)));
          ok = build->addSampleA_f(context, p->builder, v, n) != 0;
          if (!ok) say(context, p, "fail to add ink sample (%f, %f, %f, %f)\n", x, y, f, double(v[3]));
        }
      }
      if (!ok) return false;
    }
  }
  void* item = build->createStroke(context, p->builder, 0, nullptr);
  if (item) item = hold(context, item);
  const bool added = item && Ink_addStrokeImpl(context, p->ink, item, nullptr, 0, nullptr);
  if (!added) {
    drop(context, item);
    say(context, p, "fail to create stroke\n");
    return false;
  }
  const bool ok = addStrokeToRecords(context, p, item);
  drop(context, item);
  build->clear(context, p->builder);
  clearColumns(context, p);
  return ok;
}

// ---- segments

bool addRecord(Context* context, Parser* p, const char* name, const char* delineation, void* data) {
  if (!delineation) {
    for (uint32_t k = p->recordCount; k-- > 0;) {
      Record& r = p->records[k];
      if (std::strcmp(r.name, name) != 0) continue;
      if (r.open) {
        char* text = formatIntervals(context, r.strokes.segments, r.strokes.count);
        if (!text) return false;
        r.delineation = text;
        r.open = 0;
        freeIntervals(context, &r.strokes);
      }
      break;
    }
  }
  if (!growArray(context, p->records, p->recordCapacity, p->recordCount + 1)) return false;
  Record r{};
  initIntervals(&r.strokes);
  r.name = duplicateText(context, name);
  r.open = delineation ? 0 : 1;
  if (delineation) r.delineation = duplicateText(context, delineation);
  if (!r.name || (delineation && !r.delineation) || (data && !hold(context, data))) {
    release(context, r.name);
    release(context, r.delineation);
    return false;
  }
  r.data = data;
  p->records[p->recordCount++] = r;
  return true;
}

bool segment(Context* context, Parser* p, Value* v, uint32_t count) {
  const char* name = v[1].type == kToken ? v[1].token.text : "?";
  const char* delineation = count > 2 && v[2].type == kToken ? v[2].token.text : nullptr;
  void* data = nullptr;
  if (count > 3 && v[3].type == kLabel && v[3].label) {
    void* document = services(context)->json->createDocument(context);
    QeJsonNode* node = document ? documentMethods(document)->createString(context, document, v[3].label, -1) : nullptr;
    data = node ? services(context)->json->wrapNode(context, document, node) : nullptr;
    if (node) documentMethods(document)->releaseNode(context, document, node);
    drop(context, document);
    if (!data) return false;
  }
  bool ok;
  if (delineation && std::strcmp(name, "?") == 0) {
    if (!p->pendingDelineation) {
      ok = (p->pendingDelineation = duplicateText(context, delineation)) != nullptr;
    } else if (std::strcmp(p->pendingDelineation, delineation) != 0) {
      say(context, p, "error: delineation %s of segment ? differs from the first one, %s\n", delineation,
          p->pendingDelineation);
      ok = false;
    } else {
      ok = true;
    }
    ok = ok && addRecord(context, p, "?", delineation, data);
  } else {
    ok = addRecord(context, p, name, delineation, data);
  }
  if (data && services(context)->holds->getHoldCount(context, data) == 0) services(context)->types->discardObject(context, data);
  return ok;
}

// A point of a delineation as a cursor on a stroke of n points; false when it does not fit.
bool pointCursor(uint32_t stroke, double value, uint32_t n, uint8_t kind, Bound* out) {
  if (!(value >= 0) || value > 65535.0) return false;
  uint32_t point = static_cast<uint32_t>(value);
  const double fraction = value - point;
  uint32_t f;
  if (fraction == 0.0) {
    f = point + 1 == n ? 255 : 0;
  } else {
    f = static_cast<uint32_t>(fraction * 200.0 + 0.5);
    if (f >= 200) {
      ++point;
      f = point + 1 == n ? 255 : 0;
    }
  }
  if (point >= n) return false;
  if (f == 255 && point + 1 != n) return false;
  if (f != 255 && f != 0 && point + 1 >= n) return false;
  *out = makeBound(stroke, point, static_cast<uint8_t>(f), kind);
  return true;
}

// Delineation text to ranges of the ink (stroke numbers are raw strokes); false when invalid.
bool parseDelineation(Context* context, Ink* ink, const char* text, IntervalList* out) {
  out->count = 0;
  const char* s = text;
  auto number = [&](uint32_t* v) {
    if (!isDigit(static_cast<unsigned char>(*s))) return false;
    uint64_t n = 0;
    while (isDigit(static_cast<unsigned char>(*s))) {
      n = n * 10 + static_cast<uint64_t>(*s++ - '0');
      if (n > 0xFFFFFFFFu) return false;  // overflow is invalid
    }
    *v = static_cast<uint32_t>(n);
    return true;
  };
  auto point = [&](double* v) {
    const char* start = s;
    uint32_t whole;
    if (!number(&whole)) return false;
    if (*s == '.') {
      ++s;
      if (!isDigit(static_cast<unsigned char>(*s))) return false;
      while (isDigit(static_cast<unsigned char>(*s))) ++s;
    }
    double value = 0;
    if (!services(context)->text->parseNumber(context, start, s, 0, &value)) return false;
    *v = value;
    return true;
  };
  auto valid = [&](uint32_t stroke) {
    return stroke < ink->rawStrokeCount && ink->rawStrokes[stroke].stroke && ink->rawStrokes[stroke].sampleCount > 0;
  };
  auto begin = [&](uint32_t stroke) {
    const uint32_t n = ink->rawStrokes[stroke].sampleCount;
    return makeBound(stroke, 0, n == 1 ? 255 : 0, QE_INK_START_INCLUSIVE);
  };
  auto finish = [&](uint32_t stroke) {
    return makeBound(stroke, ink->rawStrokes[stroke].sampleCount - 1, 255, QE_INK_END_INCLUSIVE);
  };
  for (;;) {
    uint32_t s1 = 0, s2 = 0;
    double p1 = 0, p2 = 0;
    bool hasP1 = false, hasP2 = false, hasS2 = false;
    if (!number(&s1)) return false;
    if (*s == ':') {
      ++s;
      if (!point(&p1)) return false;
      hasP1 = true;
    }
    if (*s == '-') {
      ++s;
      if (!number(&s2)) return false;
      hasS2 = true;
      if (*s == ':') {
        ++s;
        if (!point(&p2)) return false;
        hasP2 = true;
      }
    }
    if (hasP1 && (!hasS2 || (!hasP2 && s2 <= s1))) return false;
    if (!valid(s1) || (hasS2 && !valid(s2))) return false;
    if (hasS2 && s2 < s1) return false;
    Bound from = begin(s1), to = hasS2 ? finish(s2) : finish(s1);
    if (hasP1 && !pointCursor(s1, p1, ink->rawStrokes[s1].sampleCount, QE_INK_START_INCLUSIVE, &from)) return false;
    if (hasP2 && !pointCursor(s2, p2, ink->rawStrokes[s2].sampleCount, QE_INK_END_INCLUSIVE, &to)) return false;
    if (placeOf(from) > placeOf(to)) return false;
    if (!pushInterval(context, out, from, to)) return false;
    if (*s == '\0') break;
    if (*s != ',') return false;
    ++s;
  }
  return normalizeIntervals(context, out) != 0;
}

void* segmentObject(Context* context, Ink* ink, const IntervalList& list) {
  const QeInkSegmentParameters block{ink, list.segments, list.count, 0};
  void* segment = services(context)->types->createObjectWithParams(context, QE_InkSegment, &block, sizeof block);
  if (segment && !hold(context, segment)) {
    services(context)->types->discardObject(context, segment);
    return nullptr;
  }
  return segment;
}

bool eraseOutsidePending(Context* context, Parser* p) {
  if (!p->pendingDelineation) return true;
  IntervalList keep, erased;
  initIntervals(&keep);
  initIntervals(&erased);
  bool ok = parseDelineation(context, p->ink, p->pendingDelineation, &keep);
  if (!ok) {
    say(context, p, "error: invalid delineation %s\n", p->pendingDelineation);
  } else {
    ok = appendIntervals(context, &erased, p->ink->activeIntervals.segments, p->ink->activeIntervals.count) &&
         removeIntervals(context, &erased, p->ink, keep.segments, keep.count);
    if (ok && erased.count) {
      void* segment = segmentObject(context, p->ink, erased);
      ok = segment && Ink_eraseImpl(context, p->ink, segment, 1);
      drop(context, segment);
    }
  }
  freeIntervals(context, &keep);
  freeIntervals(context, &erased);
  release(context, p->pendingDelineation);
  p->pendingDelineation = nullptr;
  return ok;
}

bool resolveRecords(Context* context, Parser* p) {
  bool ok = true;
  for (uint32_t k = 0; ok && k < p->recordCount; ++k) {
    Record& r = p->records[k];
    IntervalList ranges;
    initIntervals(&ranges);
    if (r.open) {
      ok = appendIntervals(context, &ranges, r.strokes.segments, r.strokes.count) != 0;
      if (!ok) say(context, p, "error: fail to get segment from selection for tag \"%s\"\n", r.name);
    } else if (r.delineation && (r.delineation[0] == '[' || r.delineation[0] == ']')) {
      ok = parseIntervals(context, &ranges, r.delineation, p->ink) != 0;
    } else if (r.delineation && r.delineation[0]) {
      ok = parseDelineation(context, p->ink, r.delineation, &ranges);
    }
    if (!ok && !r.open) say(context, p, "error: invalid delineation \"%s\" for tag \"%s\"\n", r.delineation, r.name);
    void* segment = ok ? segmentObject(context, p->ink, ranges) : nullptr;
    if (ok && !segment) ok = false;
    if (ok) {
      uint8_t nameNew = 0, kept = 0;
      if (Ink_addTagImpl(context, p->ink, r.name, segment, r.data, &nameNew, &kept, -1, QE_TAG_EXTERNAL) < 0) {
        say(context, p, "error: fail to add tag \"%s\"\n", r.name);
        ok = false;
      }
    }
    drop(context, segment);
    freeIntervals(context, &ranges);
  }
  freeRecords(context, p);
  return ok;
}

// The label: tokens joined (a space where anything lay between), in double quotes.
bool readLabel(Context* context, Parser* p, const TokenList& list, char** out) {
  *out = nullptr;
  if (list.count == 0 || (list.count == 1 && std::strcmp(list.items[0].text, "?") == 0)) return true;
  uint32_t total = 1;
  for (uint32_t k = 0; k < list.count; ++k) total += list.items[k].length + 1;
  char* joined = static_cast<char*>(allocate(context, total));
  if (!joined) return false;
  uint32_t n = 0;
  for (uint32_t k = 0; k < list.count; ++k) {
    const Token& t = list.items[k];
    if (k) {
      const Token& before = list.items[k - 1];
      const bool touch = t.startLine == before.endLine && t.startColumn == before.endColumn + 1;
      if (!touch) joined[n++] = ' ';
    }
    std::memcpy(joined + n, t.text, t.length);
    n += t.length;
  }
  while (n && std::strchr(" \t\n\v\f\r", joined[n - 1])) --n;
  joined[n] = '\0';
  if (n < 2 || joined[0] != '"' || joined[n - 1] != '"') {
    say(context, p, "invalid label %s starting at line %d\n", list.items[0].text, list.items[0].startLine);
    release(context, joined);
    return false;
  }
  // Between the quotes; C2 B6 stands for a line feed.
  const unsigned char* in = reinterpret_cast<const unsigned char*>(joined + 1);
  const uint32_t length = n - 2;
  char* text = static_cast<char*>(allocate(context, 2 * length + 1));
  if (!text) {
    release(context, joined);
    return false;
  }
  uint32_t m = 0;
  for (uint32_t k = 0; k < length; ++k) {
    if (in[k] == 0xC2 && k + 1 < length && in[k + 1] == 0xB6) {
      text[m++] = '\n';
      ++k;
    } else {
      text[m++] = static_cast<char>(in[k]);
    }
  }
  text[m] = '\0';
  const int32_t saved = services(context)->memory->exchangeError(context, 0);
  const bool utf8 = services(context)->text->countCodePoints(context, text, static_cast<int32_t>(m)) >= 0;
  services(context)->memory->exchangeError(context, saved);
  if (!utf8) {  // Latin-1, 0xB6 a line feed
    m = 0;
    for (uint32_t k = 0; k < length; ++k) {
      const unsigned char c = in[k];
      if (c == 0xB6) {
        text[m++] = '\n';
      } else if (c < 0x80) {
        text[m++] = static_cast<char>(c);
      } else {
        text[m++] = static_cast<char>(0xC0 | (c >> 6));
        text[m++] = static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    text[m] = '\0';
  }
  release(context, joined);
  *out = text;
  return true;
}

bool endOfFile(Context* context, Parser* p) {
  if (!eraseOutsidePending(context, p)) return false;
  if (p->metadata && !Ink_setMetadataImpl(context, p->ink, p->metadata)) {
    say(context, p, "error: fail to add metadata");
    return false;
  }
  if (!resolveRecords(context, p)) return false;
  if (p->leftovers) {
    void* value = services(context)->json->wrapNode(context, p->leftovers, p->leftoverObject);
    uint8_t nameNew = 0, kept = 0;
    const bool ok = value && hold(context, value) &&
                    Ink_addTagImpl(context, p->ink, "UNIPEN_LEFTOVER", nullptr, value, &nameNew, &kept, -1,
                                   QE_TAG_EXTERNAL) >= 0;
    drop(context, value);
    if (!ok) {
      say(context, p, "error: fail to add tag \"%s\"\n", "UNIPEN_LEFTOVER");
      return false;
    }
  }
  return true;
}

bool leftover(Context* context, Parser* p, const Token& keyword, const TokenList& list) {
  if (!p->leftovers) {
    void* document = services(context)->json->createDocument(context);
    if (!document) return false;
    p->leftovers = document;
    p->leftoverObject = documentMethods(document)->createObject(context, document);
    if (!p->leftoverObject) return false;
  }
  const QeJsonDocumentMethods* m = documentMethods(p->leftovers);
  QeJsonNode* node;
  if (list.count == 0) {
    node = m->createBoolean(context, p->leftovers, 1);
  } else {
    char* text;
    uint32_t length;
    if (!joinTokens(context, list, &text, &length)) return false;
    node = m->createString(context, p->leftovers, text, static_cast<int32_t>(length));
    release(context, text);
  }
  if (!node) return false;
  const bool ok = m->setMember(context, p->leftovers, p->leftoverObject, keyword.text + 1, -1, node) != 0;
  m->releaseNode(context, p->leftovers, node);
  return ok;
}

bool unitStatement(Context* context, Parser* p, int32_t rule, const Token& number) {
  if (rule == 15) {
    p->pointsPerSecond = static_cast<float>(numberOf(number));
    return true;
  }
  const char* channel = rule == 10 || rule == 12 ? "X" : rule == 11 || rule == 13 ? "Y" : "F";
  const char* scale = rule == 10 || rule == 11 ? " in" : rule == 14 ? " g" : " mm";
  const uint32_t length = number.length + 2 + static_cast<uint32_t>(std::strlen(scale));
  char* text = static_cast<char*>(allocate(context, length + 1));
  if (!text) return false;
  std::snprintf(text, length + 1, "1/%s%s", number.text, scale);
  for (uint32_t k = 0; k < p->unitCount; ++k)
    if (std::strcmp(p->units[k].channel, channel) == 0) {
      release(context, p->units[k].text);
      p->units[k].text = text;
      return true;
    }
  char* name = duplicateText(context, channel);
  if (!name || !growArray(context, p->units, p->unitCapacity, p->unitCount + 1)) {
    say(context, p, "invalid unit %s\n", text);
    release(context, name);
    release(context, text);
    return false;
  }
  p->units[p->unitCount++] = {name, text};
  return true;
}

// Runs the action of rule r over the popped values; the result goes to `out`.
bool action(Context* context, Parser* p, int32_t rule, Value* v, uint32_t count, Value* out) {
  *out = {};
  switch (rule) {
    case 0: return endOfFile(context, p);
    case 6: {
      drop(context, p->metadata);
      p->metadata = nullptr;
      char* text;
      uint32_t length;
      if (!joinTokens(context, v[1].list, &text, &length)) return false;
      const int32_t saved = services(context)->memory->exchangeError(context, 0);
      void* value = services(context)->json->parseValue(context, text, static_cast<int32_t>(length));
      services(context)->memory->exchangeError(context, saved);
      release(context, text);
      if (value && !(p->metadata = hold(context, value))) services(context)->types->discardObject(context, value);
      return true;
    }
    case 9: return leftover(context, p, v[0].token, v[1].list);
    case 10: case 11: case 12: case 13: case 14: case 15: return unitStatement(context, p, rule, v[1].token);
    case 18: return oneStroke(context, p);
    case 21: case 22: return segment(context, p, v, count);
    case 23:
      out->type = kTokens;
      return true;
    case 24: {
      *out = v[0];
      v[0] = {};
      if (v[1].type != kToken) return true;
      if (!growArray(context, out->list.items, out->list.capacity, out->list.count + 1)) return false;
      out->list.items[out->list.count++] = v[1].token;
      v[1] = {};
      return true;
    }
    case 48: case 49: {
      const Token& name = v[count - 1].token;
      if (rule == 48) {
        clearNames(context, p);
        p->channelsChanged = 1;
      }
      if (!addName(context, p, std::strcmp(name.text, "P") == 0 ? "F" : name.text)) {
        say(context, p, "failed to add channel %s\n", name.text);
        return false;
      }
      return true;
    }
    case 51: case 52: return addValue(context, p, v[count - 1].token);
    case 58: case 61: case 65: case 66: return true;
    case 64:
      *out = v[1];
      v[1] = {};
      return true;
    case 69: {
      char* label = nullptr;
      if (!readLabel(context, p, v[0].list, &label)) return false;
      out->type = kLabel;
      out->label = label;
      return true;
    }
    default:
      if (count == 1) {
        *out = v[0];
        v[0] = {};
      }
      return true;
  }
}

// ---- feeding

void popAll(Context* context, Parser* p) {
  for (; p->top >= 0; --p->top) freeValue(context, p->stack[p->top].value);
}

void syntaxError(Context* context, Parser* p, int32_t state, const Token& t) {
  if (!p->log) return;
  const QeOutputServices* out = services(context)->output;
  out->print(context, p->log, "%s:%d:%d: ", p->source ? p->source : "", t.startLine, t.startColumn);
  // Token texts point into the input, which has no terminating zero.
  char* shown = duplicateText(context, "");
  if (t.length) {
    release(context, shown);
    shown = services(context)->text->duplicate(context, t.text, static_cast<int32_t>(t.length));
  }
  out->print(context, p->log, "error: unexpected token %s (%q), expected:\n", kSymbolNames[t.kind],
             shown ? shown : "");
  release(context, shown);
  bool listed[kTerminalCount] = {};
  for (uint32_t k = kItemStart[state]; k < kItemStart[state + 1]; ++k) {
    const Rule& r = kRules[kItems[k][0]];
    const uint32_t dot = kItems[k][1];
    if (dot < r.length && r.rhs[dot] < kTerminalCount && !listed[r.rhs[dot]]) {
      listed[r.rhs[dot]] = true;
      out->print(context, p->log, "  %s\n", kSymbolNames[r.rhs[dot]]);
    }
  }
}

// 0 shifted, 1 accepted, -1 failed.
int32_t feed(Context* context, Parser* p, const Token& t) {
  if (p->top < 0) p->stack[p->top = 0] = {0, 0, {}};
  for (;;) {
    const int32_t state = p->stack[p->top].state;
    const int32_t shift = kShift[state][t.kind];
    if (shift >= 0) {
      if (p->top + 1 >= kStackSize) {
        say(context, p, "error: parse stack exhausted\n");
        popAll(context, p);
        return -1;
      }
      Entry& e = p->stack[++p->top];
      e = {static_cast<uint8_t>(shift), static_cast<uint8_t>(t.kind), {}};
      e.value.type = kToken;
      if (!copyToken(context, t, e.value.token)) {
        e.value = {};
        popAll(context, p);
        return -1;
      }
      return 0;
    }
    const int32_t rule = kDefaultReduce[state];
    if (rule < 0 || (kReducesOnEndOnly[state] && t.kind != kEnd)) {
      syntaxError(context, p, state, t);
      popAll(context, p);
      return -1;
    }
    const Rule& r = kRules[rule];
    Value values[4] = {};
    for (int32_t k = r.length - 1; k >= 0; --k) {
      values[k] = p->stack[p->top].value;
      p->stack[p->top--].value = {};
    }
    Value result{};
    const bool ok = action(context, p, rule, values, r.length, &result);
    for (Value& v : values) freeValue(context, v);
    if (!ok) {
      freeValue(context, result);
      popAll(context, p);
      return -1;
    }
    if (rule == 0) {
      freeValue(context, p->pending);
      p->pending = result;
      p->pendingSymbol = r.lhs;
      popAll(context, p);
      return 1;
    }
    const int32_t target = kGoto[p->stack[p->top].state][r.lhs - kTerminalCount];
    Entry& e = p->stack[++p->top];
    e = {static_cast<uint8_t>(target), r.lhs, result};
  }
}

int32_t parserConstruct(Context* context, void* object) {
  if (!constructBase(context, object, QE_ParserBase)) return 0;
  auto* p = static_cast<Parser*>(object);
  std::memset(reinterpret_cast<unsigned char*>(p) + sizeof(QeObjectHeader), 0, sizeof(Parser) - sizeof(QeObjectHeader));
  p->top = -1;
  p->pendingSymbol = kNoSymbol;
  return 1;
}
void parserDestroy(Context* context, void* object) {
  auto* p = static_cast<Parser*>(object);
  freeReader(context, p);
  popAll(context, p);
  freeValue(context, p->pending);
  drop(context, p->ink);
  p->ink = nullptr;
  destroyBase(context, object, QE_ParserBase);
}
uint32_t parserSize() { return sizeof(Parser); }
const ParserMethods kParserMethods = {
    {parserDestroy, nullptr},
    [](Context*, void*) { return kSymbolCount; },
    [](Context*, void*, int32_t s) { return s >= 0 && s < kSymbolCount ? kSymbolNames[s] : nullptr; },
    [](Context*, void*) { return kRuleCount; },
    [](Context*, void*, int32_t r) { return r >= 0 && r < kRuleCount ? int32_t{kRules[r].lhs} : -1; },
    [](Context*, void*, int32_t r) { return r >= 0 && r < kRuleCount ? int32_t{kRules[r].length} : -1; },
    [](Context*, void*, int32_t r, int32_t k) {
      return r >= 0 && r < kRuleCount && k >= 0 && k < kRules[r].length ? int32_t{kRules[r].rhs[k]} : -1;
    },
    [](Context*, void*) { return kStateCount; },
    [](Context*, void*, int32_t s) {
      return s >= 0 && s < kStateCount ? int32_t{kItemStart[s + 1]} - int32_t{kItemStart[s]} : -1;
    },
    [](Context*, void*, int32_t s, int32_t k) { return int32_t{kItems[kItemStart[s] + k][0]}; },
    [](Context*, void*, int32_t s, int32_t k) { return int32_t{kItems[kItemStart[s] + k][1]}; },
    [](Context* c, void* o) { popAll(c, static_cast<Parser*>(o)); },
    [](Context* c, void* o, const Token* t) { return feed(c, static_cast<Parser*>(o), *t); },
    [](Context*, void* o) { return static_cast<Parser*>(o)->top + 1; },
    [](Context* c, void* o, void* ink, void* log, const char* source, const char* options) {
      auto* p = static_cast<Parser*>(o);
      if (!isA(c, ink, QE_Ink)) {
        report(c, QE_INVALID_OBJECT);
        return 0;
      }
      drop(c, p->ink);
      p->ink = static_cast<Ink*>(hold(c, ink));
      p->log = log;
      p->source = source;
      p->lax = options && std::strcmp(options, "lax") == 0;
      return p->ink ? 1 : 0;
    },
};
const QeConstructorTable kParserConstructors = {parserConstruct, nullptr, nullptr, nullptr};

}  // namespace

}  // namespace ink::unipen

namespace ink {

const QeClassRecord kUnipenLexerClass = {unipen::lexerSize, &unipen::kLexerMethods, &unipen::kLexerConstructors,
                                         nullptr, nullptr, nullptr};
const QeClassRecord kUnipenParserClass = {unipen::parserSize, &unipen::kParserMethods, &unipen::kParserConstructors,
                                          nullptr, nullptr, nullptr};

namespace unipen {
namespace {

constexpr int32_t kChangeLogPriority = 110;
const QeCodecDescription kDescription = {"Unipen", "application/vnd.velinor.unipen", ".unp", nullptr};

int32_t codecConstruct(Context* context, void* object) {
  return constructBase(context, object, QE_UserObjectBase) ? 1 : 0;
}
void codecDestroy(Context* context, void* object) { destroyBase(context, object, QE_UserObjectBase); }
const QeCodecDescription* describe(Context*, void*) { return &kDescription; }
int32_t partial(Context*, void*) { return 1; }
int32_t targetType(Context*, void*) { return QE_Ink; }
void* charset(Context* context, void*) { return services(context)->charsets->getCharset(context, QE_CHARSET_UTF_8); }

void* readText(Context* context, void*, const QeCodecInput* input, const char* options, void* log, uint8_t* handled) {
  if (handled) *handled = 1;
  if (!input) {
    report(context, QE_INVALID_ARGUMENT);
    return nullptr;
  }
  auto* lexer = static_cast<Lexer*>(services(context)->types->createObject(context, QE_UnipenLexer));
  auto* parser = static_cast<Parser*>(services(context)->types->createObject(context, QE_UnipenParser));
  const QeInkModuleParameters block{nullptr, 0};
  Ink* ink = static_cast<Ink*>(services(context)->types->createObjectWithParams(context, QE_Ink, &block, sizeof block));
  if (lexer) lexer = static_cast<Lexer*>(hold(context, lexer));
  if (parser) parser = static_cast<Parser*>(hold(context, parser));
  if (ink) ink = static_cast<Ink*>(hold(context, ink));
  int32_t answer = -1;
  if (lexer && parser && ink) {
    lexerReset(lexer, reinterpret_cast<const char*>(input->bytes), input->byteCount);
    popAll(context, parser);
    kParserMethods.setTarget(context, parser, ink, log, input->name, options);
    for (;;) {
      const int32_t kind = lexerNext(context, lexer);
      if (kind < 0) {
        answer = kind;
        break;
      }
      answer = feed(context, parser, lexer->token);
      if (kind == kEnd || answer != 0) break;
    }
    if (answer == 0) answer = -1;  // the end token was shifted without an accept: cannot happen with these tables
  }
  drop(context, parser);
  drop(context, lexer);
  if (answer < 0) {
    if (log && input->name) services(context)->output->print(context, log, "%s: no ink read\n", input->name);
    if (!errorCode(context)) report(context, QE_IO_FAILURE);
    drop(context, ink);
    return nullptr;
  }
  void* changeLog = hold(context, services(context)->types->createObject(context, QE_InkChangeLog));
  const bool ok = changeLog && Ink_addListenerImpl(context, ink, changeLog, kChangeLogPriority, 1) != 0;
  drop(context, changeLog);
  if (!ok) {
    drop(context, ink);
    return nullptr;
  }
  return ink;
}

bool isStrokeItem(Context* context, const void* item) {
  return !isA(context, item, QE_Glyph) && !isA(context, item, QE_PointPrimitive) &&
         !isA(context, item, QE_ArcPrimitive) && !isA(context, item, QE_LinePrimitive);
}

// Positions of a delineation: point + fraction / 200 in 32-bit floats.
double positionOf(Bound b) {
  const float fraction = fractionOf(b) == 255 ? 0.0f : static_cast<float>(fractionOf(b)) * 0.005f;
  return static_cast<double>(static_cast<float>(pointOf(b)) + fraction);
}

// The text of a tag's data when it is a JSON string, else null.
const char* tagDataLabel(Context* context, void* data) {
  if (!data) return nullptr;
  void* document = nullptr;
  QeJsonNode* node = nullptr;
  const char* text = nullptr;
  int32_t length = 0;
  const int32_t saved = services(context)->memory->exchangeError(context, 0);
  if (!services(context)->json->unwrap(context, data, &document, &node) ||
      !methodsOf<QeJsonDocumentMethods>(document)->getString(context, document, node, &text, &length))
    text = nullptr;
  services(context)->memory->exchangeError(context, saved);
  return text;
}

void writeLabel(Context* context, void* formatter, const char* text) {
  const QeOutputServices* out = services(context)->output;
  out->print(context, formatter, " \"");
  for (const char* c = text; *c; ++c) {
    if (*c == '\n')
      out->write(context, formatter, "\xC2\xB6", 2);
    else
      out->write(context, formatter, c, 1);
  }
  out->print(context, formatter, "\"\n");
}

int32_t writeText(Context* context, void*, void* object, const QeCodecTextOutput* output, const char*, void* log) {
  const QeOutputServices* out = services(context)->output;
  if (!output || !isA(context, object, QE_Ink)) {
    report(context, QE_INVALID_ARGUMENT);
    return 0;
  }
  const char* encoding = output->encodingName ? output->encodingName : "";
  if (output->encodingClass != 1) {
    if (log) out->print(context, log, "error: Unipen does not support %s encoding\n", encoding);
    return 0;
  }
  Ink* ink = static_cast<Ink*>(object);
  void* formatter = output->formatter;
  out->print(context, formatter, ".ENCODING %s\n", encoding);
  if (void* metadata = Ink_getMetadataImpl(context, ink)) {
    out->print(context, formatter, ".%s\n", "METADATA");
    services(context)->json->writeValue(context, metadata, formatter, 0);
    out->print(context, formatter, "\n");
  }
  clearError(context);
  for (uint32_t k = 0; k < ink->itemCount; ++k)
    if (ink->items[k].item && !isStrokeItem(context, ink->items[k].item)) {
      if (log) out->print(context, log, "error: Unipen does not support Glyphs and Primitives serialization\n");
      return 0;
    }
  Ink* compact = static_cast<Ink*>(Ink_compactImpl(context, ink));
  if (!compact) {
    if (log) out->print(context, log, "could not compact ink\n");
    return 0;
  }
  const void* previous = nullptr;
  for (uint32_t s = 0; s < compact->rawStrokeCount; ++s) {
    void* item = compact->rawStrokes[s].stroke;
    if (!item) {
      out->print(context, formatter, ".PEN_DOWN\n");
      continue;
    }
    const StrokeImpl& stroke = itemMethods(item)->stroke;
    uint8_t owned = 0;
    auto* format = static_cast<StrokeFormat*>(stroke.getFormat(context, item, &owned));
    if (format != previous) {
      out->print(context, formatter, ".COORD");
      for (uint32_t c = 0; format && c < format->channelCount; ++c)
        out->print(context, formatter, " %s", format->channels[c]->name);
      out->print(context, formatter, "\n");
      previous = format;
    }
    out->print(context, formatter, ".PEN_DOWN\n");
    const uint32_t n = compact->rawStrokes[s].sampleCount;
    const uint32_t channels = format ? format->channelCount : 0;
    for (uint32_t i = 0; i < n && channels; ++i) {
      for (uint32_t c = 0; c < channels; ++c) {
        const char separator = c + 1 == channels ? '\n' : ' ';
        if (static_cast<int32_t>(c) == format->timeChannel) {
          const int64_t us = itemMethods(item)->getSampleTimestamp(context, item, i);
          int64_t ms = us / 1000;
          const int64_t rest = us % 1000;
          if (rest >= 500) ++ms;
          out->print(context, formatter, "%lld%c", static_cast<long long>(ms), separator);
        } else {
          float v = 0;
          stroke.getValuesAsFloat(context, item, c, i, 1, &v, sizeof v);
          out->print(context, formatter, "%g%c", static_cast<double>(v), separator);
        }
      }
    }
    if (owned) drop(context, format);
  }
  // Tags, in the tag store's order.
  IdSet ids{};
  const TagQuery any{-1, nullptr, nullptr, 0, kCategoryAny};
  if (kRangeIndexOps.queryTags(context, compact->rangeIndex, &any, &ids)) {
    for (uint32_t k = 0; k < ids.count; ++k) {
      const char* name = Ink_getTagNameImpl(context, compact, ids.ids[k]);
      if (!name) break;
      out->print(context, formatter, ".SEGMENT %s ", name);
      const InkSegment* ranges;
      uint32_t count;
      intervalsOf(context, Ink_getTagSegmentImpl(context, compact, ids.ids[k]), &ranges, &count);
      if (count == 0) out->print(context, formatter, "?");
      for (uint32_t r = 0; r < count; ++r) {
        if (r) out->print(context, formatter, ",");
        const Bound from = fromOf(ranges[r]), to = toOf(ranges[r]);
        const uint32_t s1 = strokeOf(from), s2 = strokeOf(to);
        if (s1 == s2) {
          if (fractionOf(from) == 255 && pointOf(from) == 0)
            out->print(context, formatter, "%u", s1);
          else
            out->print(context, formatter, "%u:%g-%u:%g", s1, positionOf(from), s2, positionOf(to));
        } else {
          out->print(context, formatter, "%u", s1);
          if (pointOf(from) != 0 || fractionOf(from) != 0) out->print(context, formatter, ":%g", positionOf(from));
          out->print(context, formatter, "-%u", s2);
          if (fractionOf(to) != 255) out->print(context, formatter, ":%g", positionOf(to));
        }
      }
      out->print(context, formatter, " ?");
      const char* label = tagDataLabel(context, Ink_getTagDataImpl(context, compact, ids.ids[k]));
      if (label)
        writeLabel(context, formatter, label);
      else
        out->print(context, formatter, " ?\n");
    }
  }
  freeIdSet(context, &ids);
  clearError(context);
  drop(context, compact);
  out->flush(context, formatter);
  return out->status(context, formatter);
}

const QeCodecMethods kCodecMethods = {codecDestroy, nullptr, describe, partial, targetType, nullptr, charset, nullptr,
                                      readText,     nullptr, nullptr,  {},      nullptr,    nullptr, writeText, {}};
uint32_t codecSize() { return sizeof(QeObjectHeader); }
const QeConstructorTable kCodecConstructors = {codecConstruct, nullptr, nullptr, nullptr};

}  // namespace
}  // namespace unipen

const QeClassRecord kUnipenCodecClass = {unipen::codecSize, &unipen::kCodecMethods, &unipen::kCodecConstructors,
                                         nullptr, nullptr, nullptr};

}  // namespace ink
