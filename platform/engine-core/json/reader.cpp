// JSON text read straight into nodes: one pass over the bytes, no recursion, strict RFC 8259 (UTF-8 text,
// nothing but white space around the value), nesting within QE_JSON_MAX_DEPTH. The event parser keeps its
// own reader; both accept the same texts.
#include <array>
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

// Bytes of a string copied as they are: printable ASCII but the quote and the backslash.
constexpr auto kPlain = [] {
  std::array<bool, 256> plain{};
  for (int byte = 0x20; byte < 0x80; ++byte) plain[static_cast<size_t>(byte)] = byte != '"' && byte != '\\';
  return plain;
}();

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
  Reader(std::string_view text, NodeArena& arena)
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), arena_(&arena) {}
  ~Reader() {
    // Values read but not yet handed to their container, then the containers.
    for (auto& member : members_)
      if (member.second) releaseNode(member.second);
    for (QeJsonNode* element : elements_) releaseNode(element);
    for (const Open& open : open_) releaseNode(open.node);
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
  bool close(QeJsonNode* container);
  bool settleNames(QeJsonNode* object);

  // A container being filled: its values wait on the shared stacks from `first` on, so that the
  // container's own list is made once, at its full size, when it closes.
  struct Open {
    QeJsonNode* node;
    size_t first;
  };

  const char* begin_;
  const char* p_;
  const char* end_;
  NodeArena* arena_;
  std::vector<Open> open_;  // the innermost last; each holds one hold
  // Members of the open objects (a name waits with a null value until its value is read) and elements
  // of the open arrays; each value holds one hold.
  std::vector<std::pair<std::string, QeJsonNode*>> members_;
  std::vector<QeJsonNode*> elements_;
  std::string problem_;
  bool outOfMemory_ = false;
};

bool Reader::string(std::string& out) {
  ++p_;  // the opening quote
  for (;;) {
    const char* run = p_;
    while (p_ < end_ && kPlain[static_cast<unsigned char>(*p_)]) ++p_;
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
    if (std::from_chars(start, p_, value).ec == std::errc()) return newInteger(value, arena_);
    uint64_t unsignedValue = 0;
    if (*start != '-' && std::from_chars(start, p_, unsignedValue).ec == std::errc())
      return newReal(static_cast<double>(unsignedValue), arena_);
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
  return newReal(value, arena_);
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
      node = newNode(*p_ == '{' ? QE_JSON_OBJECT : QE_JSON_ARRAY, arena_);
      if (!node) return noMemory(), nullptr;
      ++p_;
      opened = true;
      return node;
    }
    case '"': {
      std::string text;
      if (!string(text)) return nullptr;
      node = newNode(QE_JSON_STRING, arena_);
      if (node) node->text = std::move(text);
      break;
    }
    case 't':
      if (!literal("true", 4)) return nullptr;
      node = newBoolean(true, arena_);
      break;
    case 'f':
      if (!literal("false", 5)) return nullptr;
      node = newBoolean(false, arena_);
      break;
    case 'n':
      if (!literal("null", 4)) return nullptr;
      node = newNode(QE_JSON_NULL, arena_);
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

// The value waits for the innermost open container, which takes over its hold when it closes.
bool Reader::attach(QeJsonNode* value) {
  if (open_.back().node->type == QE_JSON_OBJECT) {
    members_.back().second = value;
    return true;
  }
  try {
    elements_.push_back(value);
  } catch (const std::bad_alloc&) {
    releaseNode(value);
    return noMemory();
  }
  return true;
}

// The innermost container is complete: its values move from the stacks into it.
bool Reader::close(QeJsonNode* container) {
  const size_t first = open_.back().first;
  open_.pop_back();
  try {
    if (container->type == QE_JSON_OBJECT) {
      container->members.reserve(members_.size() - first);
      for (size_t i = first; i < members_.size(); ++i) {
        members_[i].second->parent = container;
        container->members.emplace_back(std::move(members_[i].first), members_[i].second);
      }
      members_.resize(first);
    } else {
      container->elements.assign(elements_.begin() + static_cast<std::ptrdiff_t>(first), elements_.end());
      for (QeJsonNode* element : container->elements) element->parent = container;
      elements_.resize(first);
    }
  } catch (const std::bad_alloc&) {
    // The values stay on the stacks (the reader releases them) and the container is empty.
    container->members.clear();
    releaseNode(container);
    return noMemory();
  }
  if (container->type == QE_JSON_OBJECT && !settleNames(container)) {
    releaseNode(container);
    return false;
  }
  return true;
}

// A name given twice keeps its first place and its last value, as setting members one by one would.
bool Reader::settleNames(QeJsonNode* object) {
  auto& members = object->members;
  if (members.size() < 2) return true;
  // Small objects, the usual ones, are checked pair by pair: no table to build.
  if (members.size() <= 16) {
    bool twice = false;
    for (size_t i = 1; i < members.size() && !twice; ++i)
      for (size_t j = 0; j < i; ++j)
        if (members[i].first == members[j].first) {
          twice = true;
          break;
        }
    if (!twice) return true;
  }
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
    members_.emplace_back(std::move(name), nullptr);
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
      const bool object = value->type == QE_JSON_OBJECT;
      try {
        open_.push_back(Open{value, object ? members_.size() : elements_.size()});
      } catch (const std::bad_alloc&) {
        releaseNode(value);
        noMemory();
        return finish();
      }
      skipSpace();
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
      QeJsonNode* container = open_.back().node;
      const bool object = container->type == QE_JSON_OBJECT;
      if (*p_ == ',') {
        ++p_;
        skipSpace();
        if (object && !memberName()) return finish();
        break;
      }
      if (*p_ != (object ? '}' : ']')) return fail(object ? "expected ',' or '}'" : "expected ',' or ']'"), finish();
      ++p_;
      if (!close(container)) return finish();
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
  NodeArena arena;
  Reader reader(text, arena);
  return reader.read(problem, outOfMemory);
}

}  // namespace qecore::json
