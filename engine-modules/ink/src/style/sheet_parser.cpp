// The style-sheet lexer (QE_StyleSheetLexer 3170) and parser (QE_StyleSheetParser 3171): a reduced CSS of
// simple selectors and declaration blocks, fed rule by rule into a style manager.
#include "style.h"
#include "tables.h"

namespace ink::style {

namespace {

// ---- scanning

struct Scan {
  const char* p;
  const char* end;
  int at(uint32_t k) const { return k < static_cast<size_t>(end - p) ? static_cast<unsigned char>(p[k]) : -1; }
};

bool isHex(int c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool isNameStartByte(int c) {
  return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0xA0;
}
bool isNameByte(int c) { return isNameStartByte(c) || c == '-' || (c >= '0' && c <= '9'); }
bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }
bool isNewline(int c) { return c == '\n' || c == '\r' || c == '\f'; }

// An escape at k: its length, or 0.
uint32_t escapeAt(const Scan& s, uint32_t k) {
  if (s.at(k) != '\\') return 0;
  const int c = s.at(k + 1);
  if (c < 0) return 0;
  if (isHex(c)) {
    uint32_t n = 1;
    while (n < 6 && isHex(s.at(k + 1 + n))) ++n;
    uint32_t length = 1 + n;
    const int after = s.at(k + length);
    if (after == '\r' && s.at(k + length + 1) == '\n') return length + 2;
    if (isSpace(after)) return length + 1;
    return length;
  }
  return isNewline(c) ? 0 : 2;
}
uint32_t nameStartAt(const Scan& s, uint32_t k) { return isNameStartByte(s.at(k)) ? 1 : escapeAt(s, k); }
uint32_t nameCharAt(const Scan& s, uint32_t k) { return isNameByte(s.at(k)) ? 1 : escapeAt(s, k); }
uint32_t nameCharsAt(const Scan& s, uint32_t k) {
  uint32_t n = 0, step;
  while ((step = nameCharAt(s, k + n)) != 0) n += step;
  return n;
}
uint32_t identifierAt(const Scan& s, uint32_t k) {
  uint32_t n = s.at(k) == '-' ? 1 : 0;
  const uint32_t start = nameStartAt(s, k + n);
  if (!start) return 0;
  n += start;
  return n + nameCharsAt(s, k + n);
}
uint32_t numberAt(const Scan& s, uint32_t k) {
  uint32_t n = 0;
  while (s.at(k + n) >= '0' && s.at(k + n) <= '9') ++n;
  if (s.at(k + n) == '.' && s.at(k + n + 1) >= '0' && s.at(k + n + 1) <= '9') {
    n += 1;
    while (s.at(k + n) >= '0' && s.at(k + n) <= '9') ++n;
  }
  return n;
}
uint32_t stringAt(const Scan& s) {
  const int quote = s.at(0);
  uint32_t n = 1;
  for (;;) {
    const int c = s.at(n);
    if (c < 0 || isNewline(c)) return 0;
    if (c == quote) return n + 1;
    if (c == '\\') {
      const int d = s.at(n + 1);
      if (d == '\r' && s.at(n + 2) == '\n') {
        n += 3;
      } else if (isNewline(d)) {
        n += 2;
      } else if (const uint32_t e = escapeAt(s, n)) {
        n += e;
      } else {
        return 0;
      }
      continue;
    }
    ++n;
  }
}

// The longest token at the scan position: its code and byte count (the earlier row wins ties).
int32_t scanToken(const Scan& s, uint32_t* length) {
  const int c = s.at(0);
  if (c < 0) {
    *length = 0;
    return kEnd;
  }
  int32_t best = kOther;
  uint32_t bestLength = 0;  // "other byte" only when no other row matches
  auto offer = [&](int32_t code, uint32_t n) {
    if (n > bestLength) {
      best = code;
      bestLength = n;
    }
  };
  if (isSpace(c)) {
    uint32_t n = 1;
    while (isSpace(s.at(n))) ++n;
    *length = n;
    return kWhitespace;
  }
  switch (c) {
    case ':': *length = 1; return kColon;
    case ';': *length = 1; return kSemicolon;
    case ',': *length = 1; return kComma;
    case '{': *length = 1; return kLeftBrace;
    case '}': *length = 1; return kRightBrace;
    case '"':
    case '\'': {
      const uint32_t n = stringAt(s);
      if (n) {
        *length = n;
        return kString;
      }
      *length = 1;
      return kOther;
    }
    case '/':
      if (s.at(1) == '*') {
        uint32_t n = 2;
        for (;;) {
          const int d = s.at(n);
          if (d < 0) break;
          if (d == '*' && s.at(n + 1) == '/') {
            n += 2;
            break;
          }
          ++n;
        }
        *length = n;
        return kComment;
      }
      break;
    case '#': {
      const uint32_t n = nameCharsAt(s, 1);
      if (n) offer(kHash, 1 + n);
      break;
    }
    case '<':
      if (s.at(1) == '!' && s.at(2) == '-' && s.at(3) == '-') offer(kCommentOpen, 4);
      break;
    default: break;
  }
  if (c == '-' && s.at(1) == '-' && s.at(2) == '>') offer(kCommentClose, 3);
  if (const uint32_t n = identifierAt(s, 0)) offer(kIdentifier, n);
  if (c == '.') {
    if (const uint32_t n = identifierAt(s, 1)) offer(kClassName, 1 + n);
  }
  if (const uint32_t n = numberAt(s, 0)) {
    offer(kNumber, n);
    if (s.at(n) == '%') offer(kPercentage, n + 1);
    if (const uint32_t d = identifierAt(s, n)) offer(kDimension, n + d);
  }
  if (bestLength == 0) {
    *length = 1;
    return kOther;
  }
  *length = bestLength;
  return best;
}

bool hasText(int32_t code) {
  switch (code) {
    case kIdentifier: case kHash: case kClassName: case kString: case kNumber: case kPercentage: case kDimension:
    case kComma: case kWhitespace: case kOther: return true;
    default: return false;
  }
}

// ---- lexer object

void count(Lexer* lexer, unsigned char c) {
  if (c == '\t') {
    lexer->column = lexer->column + 8 - ((lexer->column - 1) % 8);
  } else if (c == '\n') {
    if (!lexer->afterCr) {
      ++lexer->line;
      lexer->column = 1;
    }
  } else if (c == '\r') {
    ++lexer->line;
    lexer->column = 1;
  } else {
    ++lexer->column;
  }
  lexer->afterCr = c == '\r';
}

void resetState(Lexer* lexer, const char* start, const char* end) {
  lexer->position = lexer->tokenStart = start;
  lexer->end = end;
  lexer->line = lexer->column = 1;
  lexer->afterCr = 0;
  lexer->token = {};
}

int32_t lexerResetText(Context*, Lexer* lexer, const char* text) {
  if (!text) text = "";
  resetState(lexer, text, text + std::strlen(text));
  return 1;
}
int32_t lexerResetBase(Context* context, Lexer*) {
  report(context, QE_INVALID_OPERATION);  // sheets are read whole: no stream refill
  return 0;
}
int32_t lexerResetBuffer(Context*, Lexer* lexer, const char* bytes, uint32_t length) {
  resetState(lexer, bytes ? bytes : "", (bytes ? bytes : "") + (bytes ? length : 0));
  return 1;
}
void lexerPosition(Context*, Lexer* lexer, int32_t* line, int32_t* column) {
  *line = lexer->line;
  *column = lexer->column;
}
int32_t lexerNext(Context*, Lexer* lexer) {
  const Scan s{lexer->position, lexer->end};
  uint32_t length = 0;
  const int32_t code = scanToken(s, &length);
  TokenRecord& t = lexer->token;
  t.code = code;
  t.text = hasText(code) ? lexer->position : nullptr;
  t.length = hasText(code) ? length : 0;
  t.startLine = lexer->line;
  t.startColumn = lexer->column;
  lexer->tokenStart = lexer->position;
  for (uint32_t k = 0; k + 1 < length; ++k) count(lexer, static_cast<unsigned char>(lexer->position[k]));
  t.endLine = lexer->line;
  t.endColumn = lexer->column;
  if (length) count(lexer, static_cast<unsigned char>(lexer->position[length - 1]));
  lexer->position += length;
  return code;
}

int32_t lexerConstruct(Context* context, void* object) {
  if (!constructBase(context, object, QE_LexerBase)) return 0;
  lexerResetText(context, static_cast<Lexer*>(object), "");
  return 1;
}
void lexerDestroy(Context* context, void* object) { destroyBase(context, object, QE_LexerBase); }
uint32_t lexerSize() { return sizeof(Lexer); }
const LexerMethods kLexerMethods = {{lexerDestroy, descriptorAt(kStyleSheetLexerIndex)}, lexerResetText, lexerResetBase, lexerResetBuffer,
                                    lexerPosition, lexerNext};
const QeConstructorTable kLexerConstructors = {lexerConstruct, nullptr, nullptr, nullptr};

// ---- parser

struct Run {
  Parser* parser;
  QeStyleDeclaration* target;   // the first selector's block, or the inline block
  QeStyleDeclaration* scratch;  // what the rule declared, or null
  int32_t next() { return lexerNext(nullptr, parser->lexer); }
  const TokenRecord& token() const { return parser->lexer->token; }
  void message(Context* context, const char* what) {
    services(context)->output->print(context, parser->messages, "%s:%d:%d: error: %s\n",
                                     parser->source ? parser->source : "", token().startLine, token().startColumn,
                                     what);
  }
  // The next token that is neither white space nor a comment; comment regions are reported and skipped.
  int32_t significant(Context* context) {
    for (;;) {
      int32_t t = next();
      while (t == kWhitespace || t == kComment) t = next();
      if (t != kCommentOpen) return t;
      for (;;) {
        t = next();
        if (t == kCommentClose || t <= 0) break;
        if (t != kWhitespace && t != kComment) message(context, "invalid comment");
      }
      if (t <= 0) return t;
    }
  }
  // Declaration-level recovery from the current token.
  int32_t skipDeclaration(Context* context, int32_t t) {
    int depth = 1;
    for (;;) {
      if (t <= 0) return t;
      if (t == kLeftBrace) {
        ++depth;
      } else if (t == kRightBrace) {
        if (--depth == 0) return t;
      } else if (t == kSemicolon && depth == 1) {
        return significant(context);
      }
      t = significant(context);
    }
  }
  // Rule-level recovery from the current token: the token after the closing brace.
  int32_t skipRule(Context* context, int32_t t) {
    int depth = 0;
    for (;;) {
      if (t <= 0) return t;
      if (t == kLeftBrace) {
        ++depth;
      } else if (t == kRightBrace && depth > 0) {
        if (depth == 1) return significant(context);
        --depth;
      }
      t = significant(context);
    }
  }
  bool appendValue(Context* context, const char* text, uint32_t length) {
    if (!growArray(context, parser->value, parser->valueCapacity, parser->valueLength + length)) return false;
    std::memcpy(parser->value + parser->valueLength, text, length);
    parser->valueLength += length;
    return true;
  }
  // A declaration list from the current token, until "}" or the end.
  int32_t declarations(Context* context, int32_t t) {
    for (;;) {
      while (t == kSemicolon) t = significant(context);
      if (t == kRightBrace || t <= 0) return t;
      if (t != kIdentifier) {
        t = skipDeclaration(context, t);
        continue;
      }
      const int32_t property = findProperty(token().text, token().length);
      t = significant(context);
      if (t != kColon) {
        t = skipDeclaration(context, t);
        continue;
      }
      t = significant(context);
      parser->valueLength = 0;
      uint32_t kept = 0;  // length without a trailing white-space token
      while (t > 0 && t != kSemicolon && t != kRightBrace) {
        if (t != kComment && token().text) {
          if (!appendValue(context, token().text, token().length)) return -1;
          if (t != kWhitespace) kept = parser->valueLength;
        }
        t = next();
      }
      if (t < 0) return t;
      if (property >= 0 && kept > 0) {
        bool stored = storeDeclaration(context, &target[property], property, parser->value, kept);
        if (stored && scratch) stored = storeDeclaration(context, &scratch[property], property, parser->value, kept);
        if (!stored) {
          message(context, "could not add a property to a selector");
          t = skipDeclaration(context, t);
          continue;
        }
      }
      if (t == kSemicolon) t = significant(context);
    }
  }
};

enum class Outcome { Selector, Abandon, Fail };

struct RuleSelectors {
  Selector** items = nullptr;
  uint32_t count = 0;
  uint32_t capacity = 0;
  void releaseAll(Context* context) {
    for (uint32_t k = 0; k < count; ++k) drop(context, items[k]);
    release(context, items);
    items = nullptr;
    count = capacity = 0;
  }
};

Outcome readSelector(Context* context, Run& run, int32_t* t, RuleSelectors& fresh, Selector** out) {
  Parser* p = run.parser;
  Manager* m = p->manager;
  const TokenRecord& tok = run.token();
  int32_t type = 0;
  const char* atom = nullptr;
  int64_t tag = -1;
  uint32_t kind;
  if (*t == kIdentifier) {
    type = elementType(tok.text, tok.length);
    if (!type) return Outcome::Abandon;
    *t = run.significant(context);
    if (*t == kClassName) {
      if (!(atom = intern(context, m, tok.text + 1, static_cast<int32_t>(tok.length - 1)))) return Outcome::Abandon;
      kind = kTypeClassSelector;
      *t = run.significant(context);
    } else {
      kind = kTypeSelector;
    }
  } else if (*t == kClassName) {
    if (!(atom = intern(context, m, tok.text + 1, static_cast<int32_t>(tok.length - 1)))) return Outcome::Abandon;
    kind = kClassSelector;
    *t = run.significant(context);
  } else if (*t == kHash) {
    if (tok.length <= 4 || std::memcmp(tok.text, "#tag", 4) != 0) return Outcome::Abandon;
    const char* end = tok.text + tok.length;
    const int32_t saved = services(context)->memory->exchangeError(context, 0);
    const char* stop = services(context)->text->parseInteger(context, tok.text + 4, end, 0, 10, &tag);
    services(context)->memory->exchangeError(context, saved);
    if (stop != end) return Outcome::Abandon;
    kind = kTagSelector;
    *t = run.significant(context);
  } else {
    return Outcome::Abandon;
  }
  const QeStyleManagerMethods* methods = managerMethods();
  // A tag selector of number -1 is never looked up: -1 means "no tag" to findSelector.
  if (kind != kTagSelector || tag != -1) {
    if (auto* found = static_cast<Selector*>(
            methods->findSelector(context, m, type, atom, 0, kind == kTagSelector ? tag : -1, p->priority))) {
      *out = found;
      return Outcome::Selector;
    }
  }
  void* atoms = atomTable(context, m);
  void* made = nullptr;
  switch (kind) {
    case kTypeSelector: {
      const QeStyleTypeSelectorParameters b{type, p->priority};
      made = services(context)->types->createObjectWithParams(context, QE_StyleSelectorMatcher, &b, sizeof b);
      break;
    }
    case kClassSelector: {
      const QeStyleClassSelectorParameters b{atom, p->priority, atoms};
      made = services(context)->types->createObjectWithParams(context, QE_StyleSelectorMatcher, &b, sizeof b);
      break;
    }
    case kTagSelector: {
      const QeStyleTagSelectorParameters b{tag, p->priority, 0};
      made = services(context)->types->createObjectWithParams(context, QE_StyleSelectorMatcher, &b, sizeof b);
      break;
    }
    default: {
      const QeStyleTypeClassSelectorParameters b{type, atom, p->priority, atoms, {0, 0}};
      made = services(context)->types->createObjectWithParams(context, QE_StyleSelectorMatcher, &b, sizeof b);
      break;
    }
  }
  if (!made) return Outcome::Abandon;
  if (!growArray(context, fresh.items, fresh.capacity, fresh.count + 1) || !hold(context, made)) {
    services(context)->types->discardObject(context, made);
    run.message(context, "could not add selector to the local array");
    return Outcome::Fail;
  }
  fresh.items[fresh.count++] = static_cast<Selector*>(made);
  *out = static_cast<Selector*>(made);
  return Outcome::Selector;
}

int32_t parseSheetImpl(Context* context, Parser* p) {
  Run run{p, nullptr, nullptr};
  QeStyleDeclaration scratch[kPropertyCount];
  int32_t t = run.significant(context);
  while (t > 0) {
    if (!atomTable(context, p->manager)) return 0;
    RuleSelectors fresh;
    RuleSelectors all;  // found and new, not held
    Selector* first = nullptr;
    bool abandoned = false;
    for (;;) {
      Selector* selector = nullptr;
      const Outcome outcome = readSelector(context, run, &t, fresh, &selector);
      if (outcome == Outcome::Fail) {
        fresh.releaseAll(context);
        release(context, all.items);
        return 0;
      }
      if (outcome == Outcome::Abandon) {
        abandoned = true;
        break;
      }
      if (!growArray(context, all.items, all.capacity, all.count + 1)) {
        run.message(context, "could not add selector to the local array");
        fresh.releaseAll(context);
        release(context, all.items);
        return 0;
      }
      all.items[all.count++] = selector;
      if (!first) first = selector;
      if (t == kComma) {
        t = run.significant(context);
        continue;
      }
      if (t != kLeftBrace) abandoned = true;
      break;
    }
    if (abandoned) {
      fresh.releaseAll(context);
      release(context, all.items);
      t = run.skipRule(context, t);
      continue;
    }
    freshBlock(scratch);
    run.target = first->declarations;
    run.scratch = scratch;
    t = run.declarations(context, run.significant(context));
    if (t != kRightBrace) {
      freeBlock(context, scratch);
      fresh.releaseAll(context);
      release(context, all.items);
      if (t < 0) return 0;
      t = run.skipRule(context, t);
      continue;
    }
    // Every selector of the rule takes what the rule declared (the first has it already).
    bool ok = true;
    for (uint32_t k = 0; ok && k < all.count; ++k)
      if (all.items[k] != first) ok = copyDeclarations(context, all.items[k]->declarations, scratch);
    freeBlock(context, scratch);
    release(context, all.items);
    if (ok) ok = insertSelectors(context, p->manager, p->priority, reinterpret_cast<void* const*>(fresh.items),
                                 fresh.count) != 0;
    if (!ok) {
      run.message(context, "could not add selectors to the style manager");
      fresh.releaseAll(context);
      return 0;
    }
    fresh.releaseAll(context);
    t = run.significant(context);
  }
  return t >= 0 ? 1 : 0;
}

int32_t parseDeclarationListImpl(Context* context, Parser* p, QeStyleDeclaration* block) {
  Run run{p, block, nullptr};
  const int32_t t = run.declarations(context, run.significant(context));
  return t >= 0 ? 1 : 0;
}

int32_t parserConstruct(Context* context, void* object, const void* parameters, int32_t size) {
  if (size != static_cast<int32_t>(sizeof(QeStyleSheetParserParameters)) || !parameters) {
    report(context, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  const auto* b = static_cast<const QeStyleSheetParserParameters*>(parameters);
  if (!isA(context, b->lexer, QE_StyleSheetLexer) || !isA(context, b->manager, QE_StyleManager)) {
    report(context, QE_INVALID_ARGUMENT);
    return 0;
  }
  if (!constructBase(context, object, QE_ValueObjectBase)) return 0;
  auto* p = static_cast<Parser*>(object);
  p->manager = static_cast<Manager*>(b->manager);
  p->priority = b->priority;
  p->lexer = static_cast<Lexer*>(hold(context, b->lexer));
  p->messages = b->messages;
  p->source = b->sourceName;
  p->value = nullptr;
  p->valueLength = p->valueCapacity = 0;
  if (!p->lexer) {
    destroyBase(context, object, QE_ValueObjectBase);
    return 0;
  }
  return 1;
}
void parserDestroy(Context* context, void* object) {
  auto* p = static_cast<Parser*>(object);
  release(context, p->value);
  p->value = nullptr;
  drop(context, p->lexer);
  p->lexer = nullptr;
  destroyBase(context, object, QE_ValueObjectBase);
}
uint32_t parserSize() { return sizeof(Parser); }
const ParserMethods kParserMethods = {{parserDestroy, descriptorAt(kStyleSheetParserIndex)}, parseSheetImpl, parseDeclarationListImpl};
const QeConstructorTable kParserConstructors = {nullptr, nullptr, parserConstruct, nullptr};

}  // namespace

const QeClassRecord kLexerClass = {lexerSize, &kLexerMethods, &kLexerConstructors, nullptr, nullptr, nullptr};
const QeClassRecord kParserClass = {parserSize, &kParserMethods, &kParserConstructors, nullptr, nullptr, nullptr};

namespace {
// A lexer and a parser made for one text; the result of `work`, 0 when either cannot be made.
template <typename Work>
int32_t withParser(Context* context, Manager* manager, const char* bytes, int32_t length, int32_t priority,
                   const char* source, Work work) {
  auto* lexer = static_cast<Lexer*>(services(context)->types->createObject(context, QE_StyleSheetLexer));
  if (!lexer || !hold(context, lexer)) {
    if (lexer) services(context)->types->discardObject(context, lexer);
    return 0;
  }
  const QeStyleSheetParserParameters block{manager, priority, lexer, manager->messages, source};
  void* parser =
      services(context)->types->createObjectWithParams(context, QE_StyleSheetParser, &block, sizeof block);
  int32_t result = 0;
  if (parser && hold(context, parser)) {
    if (length < 0)
      lexerResetText(context, lexer, bytes);
    else
      lexerResetBuffer(context, lexer, bytes, static_cast<uint32_t>(length));
    result = work(static_cast<Parser*>(parser));
    drop(context, parser);
  } else if (parser) {
    services(context)->types->discardObject(context, parser);
  }
  drop(context, lexer);
  return result;
}
}  // namespace

int32_t parseSheet(Context* context, Manager* manager, const char* bytes, int32_t length, int32_t priority,
                   const char* source) {
  return withParser(context, manager, bytes, length, priority, source,
                    [&](Parser* parser) { return parseSheetImpl(context, parser); });
}

int32_t parseDeclarations(Context* context, Manager* manager, const char* bytes, int32_t length,
                          QeStyleDeclaration* block) {
  if (length == 0) return 1;
  freeBlock(context, block);
  return withParser(context, manager, bytes, length, kPriorityCustom, "from buffer",
                    [&](Parser* parser) { return parseDeclarationListImpl(context, parser, block); });
}

}  // namespace ink::style
