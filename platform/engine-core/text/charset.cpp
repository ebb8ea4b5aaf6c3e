// Charsets (QE_Charset 101) over ICU converters, and their client interface 151: conversion, grapheme
// clusters and case mapping. Created from a charset name: the name is read up to its terminating zero
// whatever block size is passed (callers pass 4), but never past kMaxName bytes.
#include "charset.h"

#include <cstring>
#include <memory>

#include <unicode/ubrk.h>
#include <unicode/ucasemap.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>

#include "kernel/entry.h"
#include "qe/text.h"

namespace qecore {
namespace {

constexpr size_t kMaxName = 31;

struct Charset {
  QeObjectHeader header;
  char name[kMaxName + 1];
  int32_t defaultCharacter;
};

struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter openConverter(const char* name) {
  UErrorCode status = U_ZERO_ERROR;
  Converter converter(ucnv_open(name, &status));
  if (U_FAILURE(status)) converter.reset();
  return converter;
}

int32_t constructWithParams(QeModuleContext* context, void* object, const void* parameters, int32_t) {
  Engine* engine = Engine::fromContext(context);
  if (!parameters) {
    setError(engine, QE_INVALID_ARGUMENT, "a charset needs a name");
    return 0;
  }
  const char* name = static_cast<const char*>(parameters);
  const size_t length = strnlen(name, kMaxName + 1);
  if (length > kMaxName) {
    setError(engine, QE_INVALID_ARGUMENT, "charset name is longer than %zu bytes", kMaxName);
    return 0;
  }
  const std::string requested(name, length);
  Converter converter = length ? openConverter(requested.c_str()) : nullptr;
  if (!converter) {
    setError(engine, QE_INVALID_ARGUMENT, "unknown charset \"%s\"", requested.c_str());
    return 0;
  }
  UErrorCode status = U_ZERO_ERROR;
  const char* canonical = ucnv_getName(converter.get(), &status);
  if (U_FAILURE(status) || std::strlen(canonical) > kMaxName) canonical = requested.c_str();
  if (!baseConstruct(context, object)) return 0;
  auto* self = static_cast<Charset*>(object);
  std::memset(self->name, 0, sizeof self->name);
  std::memcpy(self->name, canonical, std::strlen(canonical));
  self->defaultCharacter = '?';
  return 1;
}

int32_t copy(QeModuleContext* context, void* object, const void* source) {
  if (!baseConstruct(context, object)) return 0;
  auto* self = static_cast<Charset*>(object);
  const auto* other = static_cast<const Charset*>(source);
  std::memcpy(self->name, other->name, sizeof self->name);
  self->defaultCharacter = other->defaultCharacter;
  return 1;
}

void destroy(QeModuleContext* context, void* object) { baseDestroy(context, object); }

const QeConstructorTable kConstructors = {nullptr, copy, constructWithParams, nullptr};
const QeMethodTableHeader kMethods = {destroy, &kCharsetDescriptor};
uint32_t instanceSize() { return sizeof(Charset); }

const void* charsetInterface(QeModuleContext*, int32_t interfaceId) {
  return interfaceId == QE_ICharsetPriv ? QE_INTERFACE_API_TABLE : nullptr;
}

const QeClassRecord kClass = {instanceSize, &kMethods, &kConstructors, charsetInterface, nullptr, nullptr};

const char* nameOf(const void* charset) { return charset ? static_cast<const Charset*>(charset)->name : "UTF-8"; }
bool isUtf8(const void* charset) { return !charset || std::strcmp(nameOf(charset), "UTF-8") == 0; }

// ---- conversions through UTF-16

bool toUtf16(Engine& engine, const void* charset, std::string_view bytes, std::u16string& out) {
  Converter converter = openConverter(nameOf(charset));
  UErrorCode status = U_ZERO_ERROR;
  if (converter)
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  if (!converter || U_FAILURE(status)) {
    setError(&engine, QE_RUNTIME_ERROR, "cannot open the charset %s", nameOf(charset));
    return false;
  }
  out.resize(bytes.size() + 1);
  const int32_t needed = ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(out.data()),
                                       static_cast<int32_t>(out.size()), bytes.data(),
                                       static_cast<int32_t>(bytes.size()), &status);
  if (U_FAILURE(status)) {
    setError(&engine, QE_INVALID_ARGUMENT, "the text is not valid %s", nameOf(charset));
    return false;
  }
  out.resize(static_cast<size_t>(needed));
  return true;
}

bool fromUtf16(Engine& engine, const void* charset, std::u16string_view text, std::string& out) {
  Converter converter = openConverter(nameOf(charset));
  if (!converter) {
    setError(&engine, QE_RUNTIME_ERROR, "cannot open the charset %s", nameOf(charset));
    return false;
  }
  if (charset) {
    // Characters the charset lacks become its default character.
    const UChar substitute = static_cast<UChar>(static_cast<const Charset*>(charset)->defaultCharacter);
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setSubstString(converter.get(), &substitute, 1, &status);
  }
  UErrorCode status = U_ZERO_ERROR;
  const auto* source = reinterpret_cast<const UChar*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  const int32_t needed = ucnv_fromUChars(converter.get(), nullptr, 0, source, length, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) {
    setError(&engine, QE_INVALID_ARGUMENT, "the text cannot be written as %s", nameOf(charset));
    return false;
  }
  out.resize(static_cast<size_t>(needed) + 4);
  status = U_ZERO_ERROR;
  ucnv_fromUChars(converter.get(), out.data(), static_cast<int32_t>(out.size()), source, length, &status);
  if (U_FAILURE(status)) {
    setError(&engine, QE_INVALID_ARGUMENT, "the text cannot be written as %s", nameOf(charset));
    return false;
  }
  out.resize(static_cast<size_t>(needed));
  return true;
}

// ---- interface 151 as clients call it. Grapheme clusters and case mapping take a null charset as the
// engine's default; the kit's text search lower-cases that way.

Charset* clientCharset(_qeReference* engineHandle, _qeReference* reference, Engine*& engine) {
  engine = enter(engineHandle);
  ObjectRecord* record = engine ? resolveAs(*engine, reference, QE_Charset, "qeCharset") : nullptr;
  return record ? static_cast<Charset*>(record->instance()) : nullptr;
}

bool recordText(Engine& engine, const _qeString* record, std::string_view& text) {
  if (!record || (!record->bytes && record->byteCount != 0) || record->byteCount < 0) {
    setError(&engine, QE_INVALID_USER_BUFFER, "bad string record");
    return false;
  }
  text = std::string_view(record->bytes ? record->bytes : "", static_cast<size_t>(record->byteCount));
  return true;
}

int32_t getDefaultCharacter(_qeReference* engineHandle, _qeReference* reference) {
  Engine* engine;
  Charset* self = clientCharset(engineHandle, reference, engine);
  return self ? self->defaultCharacter : -1;
}

int32_t setDefaultCharacter(_qeReference* engineHandle, _qeReference* reference, int32_t character) {
  Engine* engine;
  Charset* self = clientCharset(engineHandle, reference, engine);
  if (!self) return 0;
  if (character < 0 || character > 0xFFFF || (character >= 0xD800 && character <= 0xDFFF)) {
    setError(engine, QE_INVALID_ARGUMENT, "%d cannot be a default character", character);
    return 0;
  }
  self->defaultCharacter = character;
  return 1;
}

int32_t convert(_qeReference* engineHandle, _qeReference* reference, const _qeString* input,
                _qeReference* outputCharset, _qeString* output) {
  Engine* engine;
  Charset* self = clientCharset(engineHandle, reference, engine);
  const void* target;
  std::string_view text;
  if (!self || !charsets::optionalCharset(*engine, outputCharset, target) || !recordText(*engine, input, text)) return 0;
  std::string result;
  return charsets::convert(*engine, self, text, target, result) &&
                 charsets::exportRecord(*engine, result, output)
             ? 1
             : 0;
}

int32_t graphemeBoundaries(_qeReference* engineHandle, _qeReference* reference, const _qeString* input,
                           uint32_t* boundaries, int32_t capacity) {
  Engine* engine = enter(engineHandle);
  const void* self;
  std::string_view text;
  if (!engine || !charsets::optionalCharset(*engine, reference, self) || !recordText(*engine, input, text)) return -1;
  if (boundaries && capacity < 0) {
    setError(engine, QE_INVALID_ARGUMENT, "negative capacity");
    return -1;
  }
  std::vector<uint32_t> found;
  if (!charsets::graphemeEnds(*engine, self, text, found)) return -1;
  if (boundaries) {
    const size_t room = std::min(found.size(), static_cast<size_t>(capacity));
    std::memcpy(boundaries, found.data(), room * sizeof(uint32_t));
  }
  return static_cast<int32_t>(found.size());
}

int32_t mapCase(_qeReference* engineHandle, _qeReference* reference, const _qeString* locale, const _qeString* input,
                _qeString* output, bool upper) {
  Engine* engine = enter(engineHandle);
  const void* self;
  std::string_view text, localeName;
  if (!engine || !charsets::optionalCharset(*engine, reference, self) || !recordText(*engine, input, text)) return 0;
  if (locale && !recordText(*engine, locale, localeName)) return 0;
  std::u16string wide;
  // The text is read in full before the output is touched: the two may be the same buffer.
  if (!toUtf16(*engine, self, text, wide)) return 0;
  const std::string localeText(localeName);
  std::u16string mapped(wide.size() * 3 + 1, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  auto function = upper ? u_strToUpper : u_strToLower;
  const int32_t length = function(reinterpret_cast<UChar*>(mapped.data()), static_cast<int32_t>(mapped.size()),
                                  reinterpret_cast<const UChar*>(wide.data()), static_cast<int32_t>(wide.size()),
                                  localeText.c_str(), &status);
  if (U_FAILURE(status)) {
    setError(engine, QE_RUNTIME_ERROR, "case mapping failed: %s", u_errorName(status));
    return 0;
  }
  mapped.resize(static_cast<size_t>(length));
  std::string result;
  return fromUtf16(*engine, self, mapped, result) && charsets::exportRecord(*engine, result, output) ? 1 : 0;
}

int32_t toUppercase(_qeReference* e, _qeReference* c, const _qeString* l, const _qeString* t, _qeString* o) {
  return mapCase(e, c, l, t, o, true);
}
int32_t toLowercase(_qeReference* e, _qeReference* c, const _qeString* l, const _qeString* t, _qeString* o) {
  return mapCase(e, c, l, t, o, false);
}

const QeICharsetPriv kCharsetApi = {getDefaultCharacter, setDefaultCharacter, convert,
                                    graphemeBoundaries,  toUppercase,         toLowercase};

}  // namespace

const QeTypeDescriptor kCharsetDescriptor = {
    QE_KIND_TYPE, 0, QE_Charset, QE_UserObjectBase, -1, &kClass, nullptr, nullptr, nullptr, QE_TYPE_FORMAT, 0};
const QeTypeDescriptor kCharsetInterfaceDescriptor = {
    QE_KIND_PUBLIC_INTERFACE, 0, QE_ICharsetPriv, -1, -1, nullptr, &kCharsetApi, nullptr, nullptr, QE_TYPE_FORMAT, 0};

const char* charsetName(const void* charset) { return nameOf(charset); }

namespace charsets {

bool optionalCharset(Engine& engine, _qeReference* reference, const void*& charset) {
  charset = nullptr;
  if (!reference) {
    ObjectRecord* fallback = engine.defaultCharset.load();
    charset = fallback ? fallback->instance() : nullptr;
    return true;
  }
  ObjectRecord* record = resolveAs(engine, reference, QE_Charset, "qeCharset");
  if (record) charset = record->instance();
  return record != nullptr;
}

bool convert(Engine& engine, const void* from, std::string_view bytes, const void* to, std::string& out) {
  if (isUtf8(from) && isUtf8(to)) {
    out.assign(bytes);
    return true;
  }
  std::u16string wide;
  return toUtf16(engine, from, bytes, wide) && fromUtf16(engine, to, wide, out);
}

bool exportRecord(Engine& engine, std::string_view text, _qeString* out) {
  if (!out || out->byteCount < 0 || (!out->bytes && out->byteCount > 0)) {
    setError(&engine, QE_INVALID_USER_BUFFER, "bad output record");
    return false;
  }
  if (text.size() > static_cast<size_t>(INT32_MAX)) {
    setError(&engine, QE_LIMIT_EXCEEDED, "the text is too long for a string record");
    return false;
  }
  if (!text.empty() && static_cast<size_t>(out->byteCount) >= text.size())
    std::memmove(const_cast<char*>(out->bytes), text.data(), text.size());
  out->byteCount = static_cast<int32_t>(text.size());
  return true;
}

bool graphemeEnds(Engine& engine, const void* charset, std::string_view text, std::vector<uint32_t>& ends) {
  std::string utf8;
  if (!convert(engine, charset, text, nullptr, utf8)) return false;
  UErrorCode status = U_ZERO_ERROR;
  UText* utext = utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
  UBreakIterator* breaker = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
  if (U_SUCCESS(status)) ubrk_setUText(breaker, utext, &status);
  bool ok = U_SUCCESS(status);
  std::vector<uint32_t> utf8Ends;
  if (ok)
    for (int32_t at = ubrk_next(breaker); at != UBRK_DONE; at = ubrk_next(breaker))
      utf8Ends.push_back(static_cast<uint32_t>(at));
  ubrk_close(breaker);
  utext_close(utext);
  if (!ok) {
    setError(&engine, QE_RUNTIME_ERROR, "grapheme segmentation failed: %s", u_errorName(status));
    return false;
  }
  if (isUtf8(charset)) {
    ends = std::move(utf8Ends);
    return true;
  }
  // Offsets in the charset's own bytes: the length of each prefix written in it.
  ends.clear();
  for (uint32_t end : utf8Ends) {
    std::string prefix;
    if (!convert(engine, nullptr, std::string_view(utf8).substr(0, end), charset, prefix)) return false;
    ends.push_back(static_cast<uint32_t>(prefix.size()));
  }
  return true;
}

}  // namespace charsets
}  // namespace qecore
