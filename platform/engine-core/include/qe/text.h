/* Text services of the engine core: charsets (QE_Charset 101, interface 151), string pools (62), and the
 * service tables 14 (strings), 16 (text), 18 (hashing), 19 (output) and 20 (charsets) of the directory.
 *
 * Every service takes the module context first; a null context or target answers 0 (or null, or -1 for
 * counts) without a report. Other failures are reported through the context before the failure answer.
 * Texts are UTF-8 unless a charset says otherwise; numbers never depend on the locale. */
#ifndef QE_TEXT_H
#define QE_TEXT_H

#include <stdarg.h>

#include "qe/module.h"
#include "qe/qe.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  QE_StringPool = 62,
};

/* ---- QE_ICharsetPriv (151), as clients call it ------------------------------------------------------
 * Output records: bytes point at the caller's room, byteCount gives its size. The engine always sets
 * byteCount to the number of bytes the whole result needs, and writes the result only when it fits; so a
 * record of size 0 measures. Case mapping may write into the text it reads (output aliasing input). */
typedef struct QeICharsetPriv {
  int32_t (*getDefaultCharacter)(_qeReference* engine, _qeReference* charset);
  int32_t (*setDefaultCharacter)(_qeReference* engine, _qeReference* charset, int32_t character);
  int32_t (*convert)(_qeReference* engine, _qeReference* charset, const _qeString* input, _qeReference* outputCharset,
                     _qeString* output);
  /* Byte offsets at which each grapheme cluster of the text ends; with a null array, the count only. */
  int32_t (*getGraphemeClusterBoundaries)(_qeReference* engine, _qeReference* charset, const _qeString* text,
                                          uint32_t* boundaries, int32_t capacity);
  /* The first string is a locale name ("" or a null record: the root locale). */
  int32_t (*toUppercase)(_qeReference* engine, _qeReference* charset, const _qeString* locale, const _qeString* text,
                         _qeString* output);
  int32_t (*toLowercase)(_qeReference* engine, _qeReference* charset, const _qeString* locale, const _qeString* text,
                         _qeString* output);
} QeICharsetPriv;

/* ---- Table 14: strings crossing the C interface ----------------------------------------------------- */

/* A text inside the engine: its bytes, their count and whether the engine allocated them (then they are
 * freed with releaseText). Imported texts are always followed by a zero byte that is not counted. */
typedef struct QeTextView {
  const char* text;
  int32_t byteCount;
  int32_t owned;
} QeTextView;

/* byteCount of a view whose text ends at its first zero byte. */
#define QE_TEXT_ZERO_TERMINATED (-1)

typedef struct QeStringServices {
  /* Charsets by name ("UTF-8", "ISO-8859-1", ...), held for the caller (release with the hold services). */
  void* (*findCharset)(QeModuleContext* context, const char* name);
  /* 1 when two texts hold the same bytes. */
  int32_t (*equals)(QeModuleContext* context, const QeTextView* first, const QeTextView* second);
  /* Frees the text of a view when the engine owns it, and empties the view. */
  void (*releaseText)(QeModuleContext* context, QeTextView* view);
  const void* reserved3[7];
  /* A client's string (charset null: the engine's default) as text of the target charset (null: UTF-8).
   * copy 0 may point into the client's bytes when no conversion is needed; copy 1 always allocates. */
  int32_t (*importString)(QeModuleContext* context, const _qeString* userString, void* charset, QeTextView* out,
                          void* targetCharset, int32_t copy);
  /* Hands a text (byteCount QE_TEXT_ZERO_TERMINATED or 0x7fffffff: up to its zero byte) to a client's
   * output record in the client's charset: the record's byteCount becomes the full length, and the bytes
   * are copied only when they fit in the room the record offered. */
  int32_t (*exportString)(QeModuleContext* context, const QeTextView* view, void* charset, _qeString* out,
                          void* userCharset);
} QeStringServices;

/* ---- Table 16: text ---------------------------------------------------------------------------------- */

/* Text buffers of the number formatters hold at least this many bytes. */
#define QE_NUMBER_TEXT_SIZE 50

/* Reads a text line by line. Lines end at "\n", "\r\n" or "\r"; the end is not part of the line. */
typedef struct QeLineReader {
  const char* position;
  const char* end;
  int32_t lineNumber; /* of the line last read, from 1 */
} QeLineReader;

typedef struct QeTextServices {
  int32_t (*stringLength)(QeModuleContext* context, const char* text); /* 0 */
  /* <0, 0, >0 like strcmp; a null text sorts first. */
  int32_t (*compare)(QeModuleContext* context, const char* first, const char* second);
  /* A zero-terminated copy of byteCount bytes (-1: up to the zero byte), freed with freeMemory. */
  char* (*duplicate)(QeModuleContext* context, const char* text, int32_t byteCount);
  /* The first place of needle in text, or null (not reported). */
  const char* (*find)(QeModuleContext* context, const char* text, const char* needle);
  int32_t (*startsWith)(QeModuleContext* context, const char* text, const char* prefix);
  /* The first byte at or after position that is no white space (end when there is none). */
  const char* (*skipWhiteSpace)(QeModuleContext* context, const char* position, const char* end);
  /* A new text first + second, freed with freeMemory. */
  char* (*join)(QeModuleContext* context, const char* first, const char* second);
  /* 1 when the options text (names separated by ',', ';' or white space, each maybe "name=value") holds
   * the option; its value, when wanted and given, is copied as a view into the options text. */
  int32_t (*findOption)(QeModuleContext* context, const char* options, const char* name, QeTextView* value);
  /* Formatters write a zero-terminated text into a buffer of QE_NUMBER_TEXT_SIZE bytes and answer its
   * length. Reals: 17 significant digits for doubles, 9 for floats (isFloat 1), shortest form that reads
   * back the same; "NaN", "Infinity", "-Infinity" for the others. */
  int32_t (*formatInteger)(QeModuleContext* context, int64_t value, char* buffer); /* 8 */
  int32_t (*formatUnsigned)(QeModuleContext* context, uint64_t value, char* buffer);
  int32_t (*formatReal)(QeModuleContext* context, double value, int32_t isFloat, char* buffer);
  int32_t (*formatBoolean)(QeModuleContext* context, int32_t value, char* buffer);
  /* Parsers read from position (not past end), skipping leading white space when skip is 1, and answer
   * the position after what they used, or null (reported INVALID_ARGUMENT) when nothing matches. */
  const char* (*parseInteger)(QeModuleContext* context, const char* position, const char* end, int32_t skip,
                              int32_t radix, int64_t* value); /* 12 */
  /* "#rrggbb" or "#rrggbbaa" (alpha 0xff when absent) as 0xRRGGBBAA. */
  const char* (*parseColor)(QeModuleContext* context, const char* position, const char* end, int32_t skip,
                            uint32_t* value);
  /* The longest of the literals (a null-terminated array) that the text starts with: its index. */
  const char* (*matchKeyword)(QeModuleContext* context, const char* position, const char* end, int32_t skip,
                              int32_t* index, const char* const* literals, const void* reserved); /* 14 */
  /* A timestamp in microseconds since 1970-01-01 UTC: a decimal count, or ISO 8601 date and time
   * ("2024-03-01T12:30:05.250Z", offsets "+hh:mm" accepted). */
  const char* (*parseTimestamp)(QeModuleContext* context, const char* position, const char* end, int32_t skip,
                                int64_t* value);
  /* The ISO 8601 text of a timestamp, UTC, with microseconds when not whole seconds. */
  int32_t (*formatTimestamp)(QeModuleContext* context, int64_t value, char* buffer);
  /* The code point at position (UTF-8) and the position after it; null at end or on a broken sequence
   * (reported INVALID_ARGUMENT). */
  const char* (*nextCodePoint)(QeModuleContext* context, const char* position, const char* end, uint32_t* codePoint);
  /* The position after the grapheme cluster that starts at position; null at end. */
  const char* (*nextGrapheme)(QeModuleContext* context, const char* position, const char* end);
  const char* (*parseNumber)(QeModuleContext* context, const char* position, const char* end, int32_t skip,
                             double* value); /* 19 */
  /* A reader over [text, text + byteCount) (-1: up to the zero byte). */
  int32_t (*openLineReader)(QeModuleContext* context, QeLineReader* reader, const char* text, int32_t byteCount);
  /* 1 with the next line; 0 at the end of the text, with no error reported. */
  int32_t (*readLine)(QeModuleContext* context, QeLineReader* reader, QeTextView* line);
  /* The number of code points of a UTF-8 text, -1 (reported) when it is not valid UTF-8. */
  int32_t (*countCodePoints)(QeModuleContext* context, const char* text, int32_t byteCount);
} QeTextServices;

/* ---- Table 18: hashing --------------------------------------------------------------------------------- */

/* Room for one running hash. */
typedef struct QeHashState {
  uint64_t words[8];
} QeHashState;

/* An incremental 32-bit hash: XXH32 with seed 0. */
typedef struct QeHasher {
  void (*start)(QeHashState* state);
  void (*add)(QeHashState* state, const void* bytes, uint32_t byteCount);
  uint32_t (*finish)(const QeHashState* state);
} QeHasher;

typedef struct QeHashServices {
  /* kind 0: the engine's 32-bit hash. Others: null, reported INVALID_ARGUMENT. */
  const QeHasher* (*getHasher)(QeModuleContext* context, int32_t kind);
} QeHashServices;

/* ---- Table 19: formatted output into print formatters (205, 206) ----------------------------------------
 * Formats are printf's, plus: "%!p" and "%vp" (an engine object's printed form; the argument is an object
 * of the engine, not a client reference), "%q" (a text in double quotes, C escapes), "%jq" (a text as a
 * JSON string), "%T" (a 64-bit timestamp as ISO 8601 text), "%b" (an int as true or false). A "\n" starts
 * a new line at the current indentation. */
typedef struct QeOutputServices {
  int32_t (*print)(QeModuleContext* context, void* formatter, const char* format, ...);
  int32_t (*printV)(QeModuleContext* context, void* formatter, const char* format, va_list arguments);
  int32_t (*write)(QeModuleContext* context, void* formatter, const void* bytes, uint32_t byteCount);
  int32_t (*newLine)(QeModuleContext* context, void* formatter);
  int32_t (*indent)(QeModuleContext* context, void* formatter);
  int32_t (*outdent)(QeModuleContext* context, void* formatter);
  int32_t (*flush)(QeModuleContext* context, void* formatter);
  /* 1 while every write so far went through. */
  int32_t (*status)(QeModuleContext* context, void* formatter);
  /* The text a string formatter holds (not for write-function formatters: null, reported). */
  const char* (*text)(QeModuleContext* context, void* formatter, int32_t* byteCount);
} QeOutputServices;

/* ---- Table 20: charsets -------------------------------------------------------------------------------- */

enum {
  QE_CHARSET_ISO_8859_1 = 4,
  QE_CHARSET_UTF_8 = 5,
};

typedef struct QeCharsetServices {
  /* A charset by id (QE_CHARSET_*), held for the caller (release with the hold services). */
  void* (*getCharset)(QeModuleContext* context, int32_t id);
  /* The engine's default charset, held for the caller. */
  void* (*getDefaultCharset)(QeModuleContext* context);
  /* The first character of the bytes: its code point and the number of bytes it took; 0 at the end of the
   * bytes; -1 (reported) for a broken sequence. */
  int32_t (*decode)(QeModuleContext* context, void* charset, const void* bytes, uint32_t byteCount,
                    uint32_t* codePoint);
  /* Converts between two charsets (null: UTF-8). Answers the number of bytes the result needs, writing it
   * only when it fits in capacity (a null output measures); -1 on failure. */
  int32_t (*convert)(QeModuleContext* context, void* fromCharset, const void* bytes, int32_t byteCount,
                     void* toCharset, void* output, int32_t capacity);
  /* The charset's canonical name. */
  const char* (*getName)(QeModuleContext* context, void* charset);
} QeCharsetServices;

/* ---- String pool (62): methods after the method table header ------------------------------------------- */
typedef struct QeStringPoolMethods {
  QeMethodTableHeader header;
  /* The pool's own copy of the text (byteCount -1: zero-terminated), made on first use; *isNew is set to 1
   * when this call added it. Answers null on failure. */
  const char* (*intern)(QeModuleContext* context, void* pool, const char* text, int32_t byteCount, int32_t* isNew);
  /* The pool's copy, or null (not reported) when the text was never interned. */
  const char* (*lookUp)(QeModuleContext* context, void* pool, const char* text, int32_t byteCount);
  int32_t (*count)(QeModuleContext* context, void* pool);
} QeStringPoolMethods;

#ifdef __cplusplus
}
#endif

#endif
