// Client strings and timestamps, for every part of the core; the string and charset service tables.
#include <charconv>
#include <cstring>
#include <ctime>

#include "kernel/alloc_seam.h"
#include "charset.h"
#include "kernel/entry.h"
#include "text_core.h"
#include "text_part.h"
#include "utf8.h"

namespace qecore {

namespace {

int64_t daysFromCivil(int64_t year, unsigned month, unsigned day) {
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yearOfEra = static_cast<unsigned>(year - era * 400);
  const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

// Reads `count` digits at text[at]; false when they are not there.
bool digits(std::string_view text, size_t& at, size_t count, int& value) {
  if (at + count > text.size()) return false;
  value = 0;
  for (size_t i = 0; i < count; ++i) {
    const char c = text[at + i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  at += count;
  return true;
}

bool expect(std::string_view text, size_t& at, char c) {
  if (at < text.size() && text[at] == c) return ++at, true;
  return false;
}

}  // namespace

namespace text {

bool importClientString(Engine& engine, _qeReference* charset, const _qeString* string, std::string& utf8) {
  if (!string || string->byteCount < 0 || (!string->bytes && string->byteCount != 0)) {
    setError(&engine, QE_INVALID_USER_BUFFER, "bad string record");
    return false;
  }
  const void* from;
  if (!charsets::optionalCharset(engine, charset, from)) return false;
  const std::string_view bytes(string->bytes ? string->bytes : "", static_cast<size_t>(string->byteCount));
  try {
    return charsets::convert(engine, from, bytes, nullptr, utf8);
  } catch (const std::bad_alloc&) {
    setError(&engine, QE_OUT_OF_MEMORY, "no memory for the text");
    return false;
  }
}

bool exportClientString(Engine& engine, _qeReference* charset, std::string_view utf8, _qeString* out) {
  const void* to;
  if (!charsets::optionalCharset(engine, charset, to)) return false;
  std::string converted;
  try {
    if (!charsets::convert(engine, nullptr, utf8, to, converted)) return false;
  } catch (const std::bad_alloc&) {
    setError(&engine, QE_OUT_OF_MEMORY, "no memory for the text");
    return false;
  }
  return charsets::exportRecord(engine, converted, out);
}

std::string formatTimestamp(int64_t microseconds) {
  int64_t seconds = microseconds / 1000000;
  int64_t fraction = microseconds % 1000000;
  if (fraction < 0) fraction += 1000000, --seconds;
  int64_t days = seconds / 86400;
  int64_t secondOfDay = seconds % 86400;
  if (secondOfDay < 0) secondOfDay += 86400, --days;
  // Civil date from days since 1970-01-01.
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned mp = (5 * dayOfYear + 2) / 153;
  const unsigned day = dayOfYear - (153 * mp + 2) / 5 + 1;
  const unsigned month = mp < 10 ? mp + 3 : mp - 9;
  const int64_t year = static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2);
  char buffer[64];
  int length = std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02lld:%02lld:%02lld",
                             static_cast<long long>(year), month, day, static_cast<long long>(secondOfDay / 3600),
                             static_cast<long long>(secondOfDay / 60 % 60), static_cast<long long>(secondOfDay % 60));
  if (fraction)
    length += std::snprintf(buffer + length, sizeof buffer - static_cast<size_t>(length), ".%06lld",
                            static_cast<long long>(fraction));
  return std::string(buffer, static_cast<size_t>(length)) + "Z";
}

size_t parseTimestamp(std::string_view text, int64_t& microseconds) {
  size_t at = 0;
  int year, month, day, hour = 0, minute = 0, second = 0;
  if (!(digits(text, at, 4, year) && expect(text, at, '-') && digits(text, at, 2, month) && expect(text, at, '-') &&
        digits(text, at, 2, day))) {
    // A plain count of microseconds.
    int64_t count;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), count);
    if (result.ec != std::errc()) return 0;
    microseconds = count;
    return static_cast<size_t>(result.ptr - text.data());
  }
  if (month < 1 || month > 12 || day < 1 || day > 31) return 0;
  int64_t fraction = 0;
  if (expect(text, at, 'T') || expect(text, at, ' ')) {
    if (!(digits(text, at, 2, hour) && expect(text, at, ':') && digits(text, at, 2, minute))) return 0;
    if (expect(text, at, ':') && !digits(text, at, 2, second)) return 0;
    if (hour > 23 || minute > 59 || second > 60) return 0;
    if (expect(text, at, '.')) {
      int64_t scale = 100000;
      size_t count = 0;
      while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        fraction += (text[at] - '0') * scale;
        scale /= 10;
        ++at, ++count;
      }
      if (count == 0) return 0;
    }
  }
  int64_t offset = 0;
  if (!expect(text, at, 'Z')) {
    const bool plus = at < text.size() && text[at] == '+';
    if (plus || (at < text.size() && text[at] == '-')) {
      ++at;
      int offsetHours, offsetMinutes = 0;
      if (!digits(text, at, 2, offsetHours)) return 0;
      if (expect(text, at, ':') && !digits(text, at, 2, offsetMinutes)) return 0;
      offset = (offsetHours * 60 + offsetMinutes) * 60 * (plus ? 1 : -1);
    }
  }
  const int64_t seconds =
      daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 + hour * 3600 +
      minute * 60 + second - offset;
  microseconds = seconds * 1000000 + fraction;
  return at;
}

}  // namespace text

namespace {

// ---- table 14: strings

Engine* engineOf(QeModuleContext* context) { return context ? Engine::fromContext(context) : nullptr; }

void* findCharset(QeModuleContext* context, const char* name) {
  if (!context || !name) return nullptr;
  ObjectRecord* record = createObject(*engineOf(context), QE_Charset, Construction::WithParams, name, 4, nullptr);
  if (!record) return nullptr;
  retain(record);
  return record->instance();
}

std::string_view viewOf(const QeTextView* view) {
  if (!view || !view->text) return {};
  if (view->byteCount < 0 || view->byteCount == 0x7fffffff) return std::string_view(view->text);
  return std::string_view(view->text, static_cast<size_t>(view->byteCount));
}

int32_t textEquals(QeModuleContext* context, const QeTextView* first, const QeTextView* second) {
  return context && first && second && viewOf(first) == viewOf(second) ? 1 : 0;
}

void releaseText(QeModuleContext*, QeTextView* view) {
  if (!view) return;
  if (view->owned) std::free(const_cast<char*>(view->text));
  *view = QeTextView{nullptr, 0, 0};
}

int32_t importString(QeModuleContext* context, const _qeString* userString, void* charset, QeTextView* out,
                     void* targetCharset, int32_t copy) {
  if (!context || !out) return 0;
  Engine& engine = *engineOf(context);
  if (!userString || userString->byteCount < 0 || (!userString->bytes && userString->byteCount != 0)) {
    setError(&engine, QE_INVALID_USER_BUFFER, "bad string record");
    return 0;
  }
  const std::string_view bytes(userString->bytes ? userString->bytes : "", static_cast<size_t>(userString->byteCount));
  if (!charset) {
    ObjectRecord* fallback = engine.defaultCharset.load();
    charset = fallback ? fallback->instance() : nullptr;
  }
  if (!copy && charsetName(charset) == std::string_view(charsetName(targetCharset))) {
    *out = QeTextView{bytes.data(), static_cast<int32_t>(bytes.size()), 0};
    return 1;
  }
  std::string converted;
  if (!charsets::convert(engine, charset, bytes, targetCharset, converted)) return 0;
  auto* text = static_cast<char*>(qecore::seamMalloc(converted.size() + 1));
  if (!text) {
    setError(&engine, QE_OUT_OF_MEMORY, "no memory for the text");
    return 0;
  }
  std::memcpy(text, converted.c_str(), converted.size() + 1);
  *out = QeTextView{text, static_cast<int32_t>(converted.size()), 1};
  return 1;
}

int32_t exportString(QeModuleContext* context, const QeTextView* view, void* charset, _qeString* out,
                     void* userCharset) {
  if (!context || !view) return 0;
  Engine& engine = *engineOf(context);
  if (!userCharset) {
    ObjectRecord* fallback = engine.defaultCharset.load();
    userCharset = fallback ? fallback->instance() : nullptr;
  }
  std::string converted;
  return charsets::convert(engine, charset, viewOf(view), userCharset, converted) &&
                 charsets::exportRecord(engine, converted, out)
             ? 1
             : 0;
}

// ---- table 20: charsets

void* getCharset(QeModuleContext* context, int32_t id) {
  if (!context) return nullptr;
  switch (id) {
    case QE_CHARSET_UTF_8: return findCharset(context, "UTF-8");
    case QE_CHARSET_ISO_8859_1: return findCharset(context, "ISO-8859-1");
    default:
      setError(engineOf(context), QE_INVALID_ARGUMENT, "no charset with id %d", id);
      return nullptr;
  }
}

void* getDefaultCharset(QeModuleContext* context) {
  if (!context) return nullptr;
  ObjectRecord* charset = engineOf(context)->defaultCharset.load();
  if (!charset) return nullptr;
  retain(charset);
  return charset->instance();
}

int32_t decode(QeModuleContext* context, void* charset, const void* bytes, uint32_t byteCount, uint32_t* codePoint) {
  if (!context || !codePoint || (!bytes && byteCount)) return -1;
  if (byteCount == 0) return 0;
  const auto* data = static_cast<const unsigned char*>(bytes);
  const std::string_view name = charsetName(charset);
  if (name == "UTF-8") {
    const size_t length = utf8::decode(data, byteCount, *codePoint);
    if (length) return static_cast<int32_t>(length);
    setError(engineOf(context), QE_INVALID_ARGUMENT, "broken UTF-8 sequence");
    return -1;
  }
  if (name == "ISO-8859-1") {
    *codePoint = data[0];
    return 1;
  }
  // Other charsets: the shortest prefix that makes one character.
  for (uint32_t length = 1; length <= std::min<uint32_t>(byteCount, 4); ++length) {
    std::string utf8;
    const int32_t saved = errorCode(engineOf(context));
    if (charsets::convert(*engineOf(context), charset, std::string_view(static_cast<const char*>(bytes), length),
                          nullptr, utf8) &&
        !utf8.empty() && utf8::decode(reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size(), *codePoint))
      return static_cast<int32_t>(length);
    setError(engineOf(context), saved);
  }
  setError(engineOf(context), QE_INVALID_ARGUMENT, "broken %s sequence", charsetName(charset));
  return -1;
}

int32_t convertService(QeModuleContext* context, void* fromCharset, const void* bytes, int32_t byteCount,
                       void* toCharset, void* output, int32_t capacity) {
  if (!context || (!bytes && byteCount) || byteCount < 0 || capacity < 0) return -1;
  std::string converted;
  if (!charsets::convert(*engineOf(context), fromCharset,
                         std::string_view(static_cast<const char*>(bytes), static_cast<size_t>(byteCount)), toCharset,
                         converted))
    return -1;
  if (output && converted.size() <= static_cast<size_t>(capacity)) std::memcpy(output, converted.data(), converted.size());
  return static_cast<int32_t>(converted.size());
}

const char* getName(QeModuleContext* context, void* charset) { return context ? charsetName(charset) : nullptr; }

}  // namespace

const QeStringServices kStringServices = {
    .findCharset = findCharset,
    .equals = textEquals,
    .releaseText = releaseText,
    .reserved3 = {},
    .importString = importString,
    .exportString = exportString,
};

const QeCharsetServices kCharsetServices = {getCharset, getDefaultCharset, decode, convertService, getName};

}  // namespace qecore
