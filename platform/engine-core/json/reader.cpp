// JSON text read straight into nodes: one pass over the bytes, no recursion, strict RFC 8259 (UTF-8 text,
// nothing but white space around the value), nesting within QE_JSON_MAX_DEPTH. The event parser keeps its
// own reader; both accept the same texts.
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "reader.h"

namespace qecore::json {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void appendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// The length of the well-formed UTF-8 sequence at p (RFC 3629: no overlong forms, no surrogates, at most
// U+10FFFF), or 0.
size_t utf8Length(const unsigned char* p, const unsigned char* end) {
  const unsigned char lead = *p;
  auto continuation = [&](size_t i) { return p + i < end && (p[i] & 0xC0) == 0x80; };
  if (lead >= 0xC2 && lead <= 0xDF) return continuation(1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (!continuation(1) || !continuation(2)) return 0;
    if (lead == 0xE0 && p[1] < 0xA0) return 0;
    if (lead == 0xED && p[1] >= 0xA0) return 0;
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (!continuation(1) || !continuation(2) || !continuation(3)) return 0;
    if (lead == 0xF0 && p[1] < 0x90) return 0;
    if (lead == 0xF4 && p[1] >= 0x90) return 0;
    return 4;
  }
  return 0;
}

class Reader {
 public:
  explicit Reader(std::string_view text) : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}
  ~Reader() {
    for (QeJsonNode* node : open_) releaseNode(node);
  }

  QeJsonNode* read(std::string& problem, bool& outOfMemory);

 private:
  bool fail(const char* what) {
    if (problem_.empty()) problem_ = "at byte " + std::to_string(p_ - begin_) + ": " + what;
    return false;
  }
  bool noMemory() {
    outOfMemory_ = true;
    return false;
  }
  void skipSpace() {
    while (p_ < end_ && isSpace(*p_)) ++p_;
  }
  bool literal(const char* word, size_t length) {
    if (static_cast<size_t>(end_ - p_) < length || std::memcmp(p_, word, length) != 0) {
      // The first byte that differs is the one at fault.
      while (p_ < end_ && *word && *p_ == *word) ++p_, ++word;
      return fail("invalid literal");
    }
    p_ += length;
    return true;
  }
  bool string(std::string& out);
  QeJsonNode* number();
  QeJsonNode* scalarOrOpen(bool& opened);
  bool attach(QeJsonNode* value);
  bool memberName();
  bool settleNames(QeJsonNode* object);

  const char* begin_;
  const char* p_;
  const char* end_;
  std::vector<QeJsonNode*> open_;   // containers being filled, the innermost last; each holds one hold
  std::vector<std::string> names_;  // the pending member name of each open object
  std::string problem_;
  bool outOfMemory_ = false;
};

bool Reader::string(std::string& out) {
  ++p_;  // the opening quote
  for (;;) {
    const char* run = p_;
    while (p_ < end_ && static_cast<unsigned char>(*p_) >= 0x20 && *p_ != '"' && *p_ != '\\' &&
           static_cast<unsigned char>(*p_) < 0x80)
      ++p_;
    out.append(run, static_cast<size_t>(p_ - run));
    if (p_ == end_) return fail("unterminated string");
    const auto byte = static_cast<unsigned char>(*p_);
    if (byte == '"') {
      ++p_;
      return true;
    }
    if (byte < 0x20) return fail("control character in a string");
    if (byte >= 0x80) {
      const size_t length = utf8Length(reinterpret_cast<const unsigned char*>(p_), reinterpret_cast<const unsigned char*>(end_));
      if (!length) return fail("invalid UTF-8 in a string");
      out.append(p_, length);
      p_ += length;
      continue;
    }
    // A backslash.
    if (++p_ == end_) return fail("unterminated string");
    switch (*p_) {
      case '"': out.push_back('"'); break;
      case '\\': out.push_back('\\'); break;
      case '/': out.push_back('/'); break;
      case 'b': out.push_back('\b'); break;
      case 'f': out.push_back('\f'); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case 'u': {
        auto unit = [&](uint32_t& value) {
          value = 0;
          for (int i = 0; i < 4; ++i) {
            if (++p_ == end_) return fail("unterminated string");
            const int digit = hexValue(*p_);
            if (digit < 0) return fail("invalid \\u escape");
            value = value << 4 | static_cast<uint32_t>(digit);
          }
          return true;
        };
        uint32_t code;
        if (!unit(code)) return false;
        if (code >= 0xDC00 && code <= 0xDFFF) return fail("lone low surrogate");
        if (code >= 0xD800 && code <= 0xDBFF) {
          if (end_ - p_ < 3 || p_[1] != '\\' || p_[2] != 'u') {
            ++p_;
            return fail("high surrogate without its low surrogate");
          }
          p_ += 2;
          uint32_t low;
          if (!unit(low)) return false;
          if (low < 0xDC00 || low > 0xDFFF) return fail("high surrogate without its low surrogate");
          code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        appendUtf8(out, code);
        break;
      }
      default: return fail("invalid escape");
    }
    ++p_;
  }
}

// Integers that fit stay integers (beyond int64, up to uint64, they become reals as the event parser
// gives them); everything else is a real read in every locale.
QeJsonNode* Reader::number() {
  const char* start = p_;
  if (*p_ == '-') ++p_;
  if (p_ == end_ || !isDigit(*p_)) return fail("invalid number"), nullptr;
  if (*p_ == '0') {
    ++p_;
  } else {
    while (p_ < end_ && isDigit(*p_)) ++p_;
  }
  bool integral = true;
  if (p_ < end_ && *p_ == '.') {
    integral = false;
    ++p_;
    if (p_ == end_ || !isDigit(*p_)) return fail("invalid number"), nullptr;
    while (p_ < end_ && isDigit(*p_)) ++p_;
  }
  if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
    integral = false;
    ++p_;
    if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
    if (p_ == end_ || !isDigit(*p_)) return fail("invalid number"), nullptr;
    while (p_ < end_ && isDigit(*p_)) ++p_;
  }
  if (integral) {
    int64_t value = 0;
    if (std::from_chars(start, p_, value).ec == std::errc()) return newInteger(value);
    uint64_t unsignedValue = 0;
    if (*start != '-' && std::from_chars(start, p_, unsignedValue).ec == std::errc())
      return newReal(static_cast<double>(unsignedValue));
  }
  double value = 0;
  const std::from_chars_result read = std::from_chars(start, p_, value);
  if (read.ec == std::errc::result_out_of_range) {
    // Past the range of a double: the C library's answer (infinity or nearly zero), in the C locale.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const std::string copy(start, p_);
    value = strtod_l(copy.c_str(), nullptr, c);
  }
  // A number past the largest double is refused, as the event parser refuses it.
  if (std::isinf(value)) {
    p_ = start;
    return fail("number out of range"), nullptr;
  }
  return newReal(value);
}

// The value at p_: a new scalar, or a new container that has been opened (opened is then true).
QeJsonNode* Reader::scalarOrOpen(bool& opened) {
  opened = false;
  QeJsonNode* node = nullptr;
  if (p_ == end_) return fail("unexpected end of text"), nullptr;
  switch (*p_) {
    case '{':
    case '[': {
      if (open_.size() >= QE_JSON_MAX_DEPTH) {
        fail("nesting deeper than 512 levels");
        return nullptr;
      }
      node = newNode(*p_ == '{' ? QE_JSON_OBJECT : QE_JSON_ARRAY);
      if (!node) return noMemory(), nullptr;
      ++p_;
      opened = true;
      return node;
    }
    case '"': {
      std::string text;
      if (!string(text)) return nullptr;
      node = newNode(QE_JSON_STRING);
      if (node) node->text = std::move(text);
      break;
    }
    case 't':
      if (!literal("true", 4)) return nullptr;
      node = newBoolean(true);
      break;
    case 'f':
      if (!literal("false", 5)) return nullptr;
      node = newBoolean(false);
      break;
    case 'n':
      if (!literal("null", 4)) return nullptr;
      node = newNode(QE_JSON_NULL);
      break;
    default:
      if (*p_ == '-' || isDigit(*p_)) {
        node = number();
        if (!node && !problem_.empty()) return nullptr;
        break;
      }
      fail("unexpected byte");
      return nullptr;
  }
  if (!node) noMemory();
  return node;
}

// The value goes into the innermost open container; the container takes over its hold.
bool Reader::attach(QeJsonNode* value) {
  QeJsonNode* container = open_.back();
  value->parent = container;
  try {
    if (container->type == QE_JSON_OBJECT) {
      container->members.emplace_back(std::move(names_.back()), value);
      names_.pop_back();
    } else {
      container->elements.push_back(value);
    }
  } catch (const std::bad_alloc&) {
    value->parent = nullptr;
    releaseNode(value);
    return noMemory();
  }
  return true;
}

// A name given twice keeps its first place and its last value, as setting members one by one would.
bool Reader::settleNames(QeJsonNode* object) {
  auto& members = object->members;
  if (members.size() < 2) return true;
  try {
    std::unordered_map<std::string_view, size_t> seen;
    seen.reserve(members.size());
    size_t kept = 0;
    for (size_t i = 0; i < members.size(); ++i) {
      const auto at = seen.find(members[i].first);
      if (at == seen.end()) {
        // Keys view names in their final places only, which later moves do not touch.
        if (kept != i) members[kept] = std::move(members[i]);
        seen.emplace(members[kept].first, kept);
        ++kept;
        continue;
      }
      QeJsonNode* previous = members[at->second].second;
      members[at->second].second = members[i].second;
      previous->parent = nullptr;
      releaseNode(previous);
    }
    members.resize(kept);
  } catch (const std::bad_alloc&) {
    return noMemory();
  }
  return true;
}

// A member name and its colon, after which the member's value follows.
bool Reader::memberName() {
  if (p_ == end_ || *p_ != '"') return fail("expected a member name");
  std::string name;
  if (!string(name)) return false;
  skipSpace();
  if (p_ == end_ || *p_ != ':') return fail("expected ':'");
  ++p_;
  skipSpace();
  try {
    names_.push_back(std::move(name));
  } catch (const std::bad_alloc&) {
    return noMemory();
  }
  return true;
}

QeJsonNode* Reader::read(std::string& problem, bool& outOfMemory) {
  QeJsonNode* root = nullptr;
  auto finish = [&]() -> QeJsonNode* {
    if (root) releaseNode(root);
    problem = problem_;
    outOfMemory = outOfMemory_;
    return nullptr;
  };
  skipSpace();
  if (p_ == end_) return fail("no value"), finish();
  for (root = nullptr; !root;) {
    // A value starts here: a scalar, or a container whose first member or element follows.
    bool opened = false;
    QeJsonNode* value = scalarOrOpen(opened);
    if (!value) return finish();
    if (opened) {
      try {
        open_.push_back(value);
      } catch (const std::bad_alloc&) {
        releaseNode(value);
        noMemory();
        return finish();
      }
      skipSpace();
      const bool object = value->type == QE_JSON_OBJECT;
      if (p_ == end_) return fail("unexpected end of text"), finish();
      if (*p_ != (object ? '}' : ']')) {
        if (object && !memberName()) return finish();
        continue;
      }
      ++p_;
      open_.pop_back();
    }
    // The value is complete: it goes into its container, which may end after it, and so on outwards.
    for (;;) {
      if (open_.empty()) {
        root = value;
        break;
      }
      if (!attach(value)) return finish();
      skipSpace();
      if (p_ == end_) return fail("unexpected end of text"), finish();
      QeJsonNode* container = open_.back();
      const bool object = container->type == QE_JSON_OBJECT;
      if (*p_ == ',') {
        ++p_;
        skipSpace();
        if (object && !memberName()) return finish();
        break;
      }
      if (*p_ != (object ? '}' : ']')) return fail(object ? "expected ',' or '}'" : "expected ',' or ']'"), finish();
      ++p_;
      open_.pop_back();
      if (object && !settleNames(container)) {
        releaseNode(container);
        return finish();
      }
      value = container;
    }
  }
  skipSpace();
  if (p_ != end_) {
    fail(*p_ == '\0' ? "a NUL byte after the value" : "text after the value");
    return finish();
  }
  return root;
}

}  // namespace

QeJsonNode* readTree(std::string_view text, std::string& problem, bool& outOfMemory) {
  outOfMemory = false;
  Reader reader(text);
  return reader.read(problem, outOfMemory);
}

}  // namespace qecore::json
