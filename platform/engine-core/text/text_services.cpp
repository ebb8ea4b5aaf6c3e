// Text services of modules (table 16), the 32-bit hasher (table 18), string pools (62), and the part's
// descriptor list.
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_set>

#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include "kernel/alloc_seam.h"
#include "charset.h"
#include "kernel/entry.h"
#include "text_core.h"
#include "text_part.h"
#include "utf8.h"

namespace qecore {
namespace {

Engine* engineOf(QeModuleContext* context) { return Engine::fromContext(context); }

char* allocateText(QeModuleContext* context, size_t length) {
  auto* text = static_cast<char*>(qeServices(context)->memory->allocate(context, static_cast<uint32_t>(length + 1), 0));
  if (text) text[length] = '\0';
  return text;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

const char* noMatch(QeModuleContext* context, const char* what) {
  setError(engineOf(context), QE_INVALID_ARGUMENT, "no %s here", what);
  return nullptr;
}

int32_t stringLength(QeModuleContext* context, const char* text) {
  return context && text ? static_cast<int32_t>(std::strlen(text)) : 0;
}

int32_t compare(QeModuleContext* context, const char* first, const char* second) {
  if (!context) return 0;
  if (!first || !second) return (first ? 1 : 0) - (second ? 1 : 0);
  const int result = std::strcmp(first, second);
  return result < 0 ? -1 : result > 0 ? 1 : 0;
}

char* duplicate(QeModuleContext* context, const char* text, int32_t byteCount) {
  if (!context || !text) return nullptr;
  const size_t length = byteCount < 0 ? std::strlen(text) : static_cast<size_t>(byteCount);
  char* copy = allocateText(context, length);
  if (copy) std::memcpy(copy, text, length);
  return copy;
}

const char* find(QeModuleContext* context, const char* text, const char* needle) {
  return context && text && needle ? std::strstr(text, needle) : nullptr;
}

int32_t startsWith(QeModuleContext* context, const char* text, const char* prefix) {
  return context && text && prefix && std::strncmp(text, prefix, std::strlen(prefix)) == 0 ? 1 : 0;
}

const char* skipWhiteSpace(QeModuleContext* context, const char* position, const char* end) {
  if (!context || !position) return nullptr;
  while (position < end && isSpace(*position)) ++position;
  return position;
}

char* join(QeModuleContext* context, const char* first, const char* second) {
  if (!context) return nullptr;
  const size_t a = first ? std::strlen(first) : 0, b = second ? std::strlen(second) : 0;
  char* text = allocateText(context, a + b);
  if (!text) return nullptr;
  if (a) std::memcpy(text, first, a);
  if (b) std::memcpy(text + a, second, b);
  return text;
}

int32_t findOption(QeModuleContext* context, const char* options, const char* name, QeTextView* value) {
  if (!context || !options || !name || !*name) return 0;
  const std::string_view wanted(name);
  for (const char* p = options; *p;) {
    while (*p && (isSpace(*p) || *p == ',' || *p == ';')) ++p;
    const char* start = p;
    while (*p && !isSpace(*p) && *p != ',' && *p != ';' && *p != '=') ++p;
    const std::string_view option(start, static_cast<size_t>(p - start));
    const char* valueStart = nullptr;
    const char* valueEnd = nullptr;
    if (*p == '=') {
      valueStart = ++p;
      while (*p && !isSpace(*p) && *p != ',' && *p != ';') ++p;
      valueEnd = p;
    }
    if (!option.empty() && option == wanted) {
      if (value)
        *value = valueStart ? QeTextView{valueStart, static_cast<int32_t>(valueEnd - valueStart), 0}
                            : QeTextView{nullptr, 0, 0};
      return 1;
    }
  }
  return 0;
}

int32_t finish(char* buffer, const char* end) {
  *const_cast<char*>(end) = '\0';
  return static_cast<int32_t>(end - buffer);
}

int32_t formatInteger(QeModuleContext* context, int64_t value, char* buffer) {
  if (!context || !buffer) return 0;
  return finish(buffer, std::to_chars(buffer, buffer + QE_NUMBER_TEXT_SIZE - 1, value).ptr);
}

int32_t formatUnsigned(QeModuleContext* context, uint64_t value, char* buffer) {
  if (!context || !buffer) return 0;
  return finish(buffer, std::to_chars(buffer, buffer + QE_NUMBER_TEXT_SIZE - 1, value).ptr);
}

int32_t formatReal(QeModuleContext* context, double value, int32_t isFloat, char* buffer) {
  if (!context || !buffer) return 0;
  const char* special = std::isnan(value) ? "NaN" : std::isinf(value) ? (value < 0 ? "-Infinity" : "Infinity") : nullptr;
  if (special) {
    std::strcpy(buffer, special);
    return static_cast<int32_t>(std::strlen(special));
  }
  // At most 17 (double) or 9 (float) significant digits: the shortest text that reads back the same.
  char* end = buffer + QE_NUMBER_TEXT_SIZE - 1;
  const auto result = isFloat ? std::to_chars(buffer, end, static_cast<float>(value))
                              : std::to_chars(buffer, end, value);
  return finish(buffer, result.ptr);
}

int32_t formatBoolean(QeModuleContext* context, int32_t value, char* buffer) {
  if (!context || !buffer) return 0;
  std::strcpy(buffer, value ? "true" : "false");
  return value ? 4 : 5;
}

const char* startOf(QeModuleContext* context, const char* position, const char* end, int32_t skip) {
  if (!context || !position || !end || end < position) return nullptr;
  return skip ? skipWhiteSpace(context, position, end) : position;
}

const char* parseInteger(QeModuleContext* context, const char* position, const char* end, int32_t skip, int32_t radix,
                         int64_t* value) {
  const char* at = startOf(context, position, end, skip);
  if (!at || !value) return nullptr;
  if (radix < 2 || radix > 36) {
    setError(engineOf(context), QE_INVALID_ARGUMENT, "radix %d is not between 2 and 36", radix);
    return nullptr;
  }
  const char* digitsStart = at < end && *at == '+' ? at + 1 : at;
  const auto result = std::from_chars(digitsStart, end, *value, radix);
  if (result.ec == std::errc::result_out_of_range) {
    setError(engineOf(context), QE_INVALID_ARGUMENT, "the integer is out of range");
    return nullptr;
  }
  return result.ec == std::errc() ? result.ptr : noMatch(context, "integer");
}

const char* parseNumber(QeModuleContext* context, const char* position, const char* end, int32_t skip,
                        double* value) {
  const char* at = startOf(context, position, end, skip);
  if (!at || !value) return nullptr;
  const char* digitsStart = at < end && *at == '+' ? at + 1 : at;
  const auto result = std::from_chars(digitsStart, end, *value);
  if (result.ec == std::errc::result_out_of_range) {
    setError(engineOf(context), QE_INVALID_ARGUMENT, "the number is out of range");
    return nullptr;
  }
  return result.ec == std::errc() ? result.ptr : noMatch(context, "number");
}

const char* parseColor(QeModuleContext* context, const char* position, const char* end, int32_t skip,
                       uint32_t* value) {
  const char* at = startOf(context, position, end, skip);
  if (!at || !value) return nullptr;
  if (at >= end || *at != '#') return noMatch(context, "colour");
  const char* digits = at + 1;
  size_t count = 0;
  while (digits + count < end && std::isxdigit(static_cast<unsigned char>(digits[count])) && count < 8) ++count;
  if (count != 6 && count != 8) return noMatch(context, "colour");
  uint32_t colour = 0;
  std::from_chars(digits, digits + count, colour, 16);
  *value = count == 6 ? colour << 8 | 0xFFu : colour;
  return digits + count;
}

const char* matchKeyword(QeModuleContext* context, const char* position, const char* end, int32_t skip, int32_t* index,
                         const char* const* literals, const void*) {
  const char* at = startOf(context, position, end, skip);
  if (!at || !index || !literals) return nullptr;
  size_t best = 0;
  int32_t found = -1;
  for (int32_t i = 0; literals[i]; ++i) {
    const size_t length = std::strlen(literals[i]);
    if (length > best && length <= static_cast<size_t>(end - at) && std::memcmp(at, literals[i], length) == 0)
      best = length, found = i;
  }
  if (found < 0) return noMatch(context, "keyword");
  *index = found;
  return at + best;
}

const char* parseTimestamp(QeModuleContext* context, const char* position, const char* end, int32_t skip,
                           int64_t* value) {
  const char* at = startOf(context, position, end, skip);
  if (!at || !value) return nullptr;
  const size_t used = text::parseTimestamp(std::string_view(at, static_cast<size_t>(end - at)), *value);
  return used ? at + used : noMatch(context, "timestamp");
}

int32_t formatTimestamp(QeModuleContext* context, int64_t value, char* buffer) {
  if (!context || !buffer) return 0;
  const std::string text = text::formatTimestamp(value);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<int32_t>(text.size());
}

const char* nextCodePoint(QeModuleContext* context, const char* position, const char* end, uint32_t* codePoint) {
  if (!context || !position || !codePoint || position >= end) return nullptr;
  const size_t length = utf8::decode(reinterpret_cast<const unsigned char*>(position),
                                     static_cast<size_t>(end - position), *codePoint);
  if (!length) return noMatch(context, "valid UTF-8 sequence");
  return position + length;
}

const char* nextGrapheme(QeModuleContext* context, const char* position, const char* end) {
  if (!context || !position || position >= end) return nullptr;
  // Clusters are short: a window of text is enough to find where the first ends.
  const size_t window = std::min<size_t>(static_cast<size_t>(end - position), 256);
  std::vector<uint32_t> ends;
  if (!charsets::graphemeEnds(*engineOf(context), nullptr, std::string_view(position, window), ends) || ends.empty())
    return nullptr;
  return position + ends.front();
}

int32_t openLineReader(QeModuleContext* context, QeLineReader* reader, const char* text, int32_t byteCount) {
  if (!context || !reader || !text) return 0;
  reader->position = text;
  reader->end = text + (byteCount < 0 ? std::strlen(text) : static_cast<size_t>(byteCount));
  reader->lineNumber = 0;
  return 1;
}

int32_t readLine(QeModuleContext* context, QeLineReader* reader, QeTextView* line) {
  if (!context || !reader || !line || !reader->position || reader->position >= reader->end) return 0;
  const char* start = reader->position;
  const char* p = start;
  while (p < reader->end && *p != '\n' && *p != '\r') ++p;
  *line = QeTextView{start, static_cast<int32_t>(p - start), 0};
  if (p < reader->end && *p == '\r') ++p;
  if (p < reader->end && *p == '\n' && (p == start || p[-1] != '\n')) ++p;
  reader->position = p;
  ++reader->lineNumber;
  return 1;
}

int32_t countCodePoints(QeModuleContext* context, const char* text, int32_t byteCount) {
  if (!context || !text) return -1;
  const size_t size = byteCount < 0 ? std::strlen(text) : static_cast<size_t>(byteCount);
  int32_t count = 0;
  uint32_t codePoint;
  for (size_t i = 0; i < size; ++count) {
    const size_t length = utf8::decode(reinterpret_cast<const unsigned char*>(text) + i, size - i, codePoint);
    if (!length) {
      noMatch(context, "valid UTF-8 text");
      return -1;
    }
    i += length;
  }
  return count;
}

// ---- table 18

static_assert(sizeof(XXH32_state_t) <= sizeof(QeHashState), "a hash state fits its room");

XXH32_state_t* stateOf(QeHashState* state) { return reinterpret_cast<XXH32_state_t*>(state); }

void hashStart(QeHashState* state) { XXH32_reset(stateOf(state), 0); }
void hashAdd(QeHashState* state, const void* bytes, uint32_t byteCount) {
  if (bytes && byteCount) XXH32_update(stateOf(state), bytes, byteCount);
}
uint32_t hashFinish(const QeHashState* state) {
  return XXH32_digest(reinterpret_cast<const XXH32_state_t*>(state));
}

const QeHasher kHasher = {hashStart, hashAdd, hashFinish};

const QeHasher* getHasher(QeModuleContext* context, int32_t kind) {
  if (!context) return nullptr;
  if (kind == 0) return &kHasher;
  setError(engineOf(context), QE_INVALID_ARGUMENT, "no hasher of kind %d", kind);
  return nullptr;
}

// ---- string pools (62)

struct StringPool {
  QeObjectHeader header;
  std::unordered_set<std::string>* texts;
};

StringPool* poolOf(void* object) { return static_cast<StringPool*>(object); }

int32_t constructPool(QeModuleContext* context, void* object) {
  poolOf(object)->texts = new (qecore::seamed) std::unordered_set<std::string>;
  if (poolOf(object)->texts) return 1;
  setError(engineOf(context), QE_OUT_OF_MEMORY, "no memory for a string pool");
  return 0;
}

void destroyPool(QeModuleContext* context, void* object) {
  delete poolOf(object)->texts;
  baseDestroy(context, object);
}

std::string_view poolKey(const char* text, int32_t byteCount) {
  return byteCount < 0 ? std::string_view(text) : std::string_view(text, static_cast<size_t>(byteCount));
}

const char* poolIntern(QeModuleContext* context, void* pool, const char* text, int32_t byteCount, int32_t* isNew) {
  if (!context || !pool || !text) return nullptr;
  try {
    const auto inserted = poolOf(pool)->texts->emplace(poolKey(text, byteCount));
    if (isNew) *isNew = inserted.second ? 1 : 0;
    return inserted.first->c_str();
  } catch (const std::bad_alloc&) {
    setError(engineOf(context), QE_OUT_OF_MEMORY, "no memory for a pooled text");
    return nullptr;
  }
}

const char* poolLookUp(QeModuleContext* context, void* pool, const char* text, int32_t byteCount) {
  if (!context || !pool || !text) return nullptr;
  const auto found = poolOf(pool)->texts->find(std::string(poolKey(text, byteCount)));
  return found == poolOf(pool)->texts->end() ? nullptr : found->c_str();
}

int32_t poolCount(QeModuleContext* context, void* pool) {
  return context && pool ? static_cast<int32_t>(poolOf(pool)->texts->size()) : -1;
}

extern const QeTypeDescriptor kPoolDescriptor;
const QeStringPoolMethods kPoolMethods = {{destroyPool, &kPoolDescriptor}, poolIntern, poolLookUp, poolCount};
uint32_t poolSize() { return sizeof(StringPool); }
const QeConstructorTable kPoolConstructors = {constructPool, nullptr, nullptr, nullptr};
const QeClassRecord kPoolClass = {poolSize, &kPoolMethods, &kPoolConstructors, nullptr, nullptr, nullptr};
const QeTypeDescriptor kPoolDescriptor = {
    QE_KIND_TYPE, 0, QE_StringPool, QE_UserObjectBase, -1, &kPoolClass, nullptr, nullptr, nullptr, QE_TYPE_FORMAT, 0};

const QeTypeDescriptor* const kDescriptors[] = {&kCharsetInterfaceDescriptor, &kPoolDescriptor};

}  // namespace

const QeTextServices kTextServices = {
    stringLength,   compare,         duplicate,      find,           startsWith,      skipWhiteSpace,
    join,           findOption,      formatInteger,  formatUnsigned, formatReal,      formatBoolean,
    parseInteger,   parseColor,      matchKeyword,   parseTimestamp, formatTimestamp, nextCodePoint,
    nextGrapheme,   parseNumber,     openLineReader, readLine,       countCodePoints,
};
const QeHashServices kHashServices = {getHasher};
const DescriptorList kTextDescriptors = {kDescriptors, sizeof kDescriptors / sizeof kDescriptors[0]};

}  // namespace qecore

QE_ASSERT_SLOT(QeStringServices, importString, 10);
QE_ASSERT_SLOT(QeStringServices, exportString, 11);
QE_ASSERT_SLOT(QeTextServices, stringLength, 0);
QE_ASSERT_SLOT(QeTextServices, matchKeyword, 14);
QE_ASSERT_SLOT(QeTextServices, parseNumber, 19);
QE_ASSERT_SLOT(QeHashServices, getHasher, 0);
