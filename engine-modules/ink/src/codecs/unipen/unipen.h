// The UNIPEN lexer's tokens and the method tables of the lexer and the parser, shared with the tests.
#pragma once

#include "context.h"

namespace ink::unipen {

enum ValueKind : uint8_t { kNoValue = 0, kUnsigned = 1, kSigned = 2, kReal = 3 };
struct Token {
  int32_t kind;
  char* text;  // owned copy
  uint32_t length;
  int32_t startLine, startColumn, endLine, endColumn;
  uint8_t valueKind;
  uint64_t u;
  int64_t i;
  double f;
};

struct Lexer {
  QeObjectHeader header;
  const char* position;
  const char* end;
  int32_t line, column;
  uint8_t lineStart;
  uint8_t afterCr;
  Token token;  // text points into the input
};

struct LexerMethods {
  QeMethodTableHeader header;
  int32_t (*resetText)(Context*, Lexer*, const char* text);
  int32_t (*resetBase)(Context*, Lexer*);
  int32_t (*resetBuffer)(Context*, Lexer*, const char* bytes, uint32_t length);
  void (*position)(Context*, Lexer*, int32_t* line, int32_t* column);
  int32_t (*nextToken)(Context*, Lexer*);
};

struct ParserMethods {
  QeMethodTableHeader header;
  int32_t (*symbolCount)(Context*, void*);
  const char* (*symbolName)(Context*, void*, int32_t);
  int32_t (*ruleCount)(Context*, void*);
  int32_t (*ruleLhs)(Context*, void*, int32_t);
  int32_t (*ruleLength)(Context*, void*, int32_t);
  int32_t (*ruleSymbol)(Context*, void*, int32_t, int32_t);
  int32_t (*stateCount)(Context*, void*);
  int32_t (*itemCount)(Context*, void*, int32_t);
  int32_t (*itemRule)(Context*, void*, int32_t, int32_t);
  int32_t (*itemDot)(Context*, void*, int32_t, int32_t);
  void (*reset)(Context*, void*);
  int32_t (*feed)(Context*, void*, const Token*);
  int32_t (*depth)(Context*, void*);
  // The ink the reader fills, where messages go (a print formatter or null), the source name, the options.
  int32_t (*setTarget)(Context*, void*, void* ink, void* log, const char* source, const char* options);
};

}  // namespace ink::unipen
