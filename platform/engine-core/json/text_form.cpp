#include "text_form.h"

#include "reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include <nlohmann/json.hpp>

namespace qecore::json {

namespace {

// Appends to a string, or to a list of pieces, through a pointer: room is made in large steps and each
// string is cut to what was written at the end, so that short pieces cost no size checks of the string's own.
class Out {
 public:
  explicit Out(std::string& out) : out_(&out), used_(out.size()) {}
  // Pieces of about kPiece bytes each: a long text is never copied to grow.
  explicit Out(std::vector<std::string>& pieces) : pieces_(&pieces) {
    out_ = &pieces.emplace_back();
    out_->resize(kPiece);
  }
  ~Out() { out_->resize(used_); }
  Out(const Out&) = delete;
  Out& operator=(const Out&) = delete;

  char* room(size_t bytes) {
    if (out_->size() - used_ < bytes) [[unlikely]]
      grow(bytes);
    return out_->data() + used_;
  }
  void wrote(size_t bytes) { used_ += bytes; }
  void put(char c) {
    *room(1) = c;
    ++used_;
  }
  void put(const char* text, size_t length) {
    std::memcpy(room(length), text, length);
    used_ += length;
  }
  void indent(size_t depth) {
    char* at = room(1 + depth * 2);
    *at = '\n';
    std::memset(at + 1, ' ', depth * 2);
    used_ += 1 + depth * 2;
  }

 private:
  static constexpr size_t kPiece = size_t{1} << 20;

  [[gnu::noinline]] void grow(size_t bytes) {
    if (!pieces_) {
      out_->resize(std::max(out_->size() * 2, used_ + bytes + 4096));
      return;
    }
    std::string next;
    next.resize(std::max(kPiece, bytes));
    out_->resize(used_);
    out_ = &pieces_->emplace_back(std::move(next));
    used_ = 0;
  }

  std::string* out_;
  std::vector<std::string>* pieces_ = nullptr;
  size_t used_ = 0;
};

// Bytes written as an escape: quote, backslash and the control characters.
constexpr bool kEscaped[256] = {
    true, true, true, true, true, true, true, true, true, true, true, true, true, true, true, true,
    true, true, true, true, true, true, true, true, true, true, true, true, true, true, true, true,
    false, false, true, false, false, false, false, false, false, false, false, false, false, false, false, false,
    false, false, false, false, false, false, false, false, false, false, false, false, false, false, false, false,
    false, false, false, false, false, false, false, false, false, false, false, false, false, false, false, false,
    false, false, false, false, false, false, false, false, false, false, false, false, true, false, false, false,
};

void putString(std::string_view text, Out& out) {
  static const char kHex[] = "0123456789abcdef";
  // Room for all of it at once: six bytes for an escaped byte (\u00XX), counted in long texts.
  size_t need = text.size() * 6 + 2;
  if (text.size() > 256) {
    need = text.size() + 2;
    for (const char c : text) need += kEscaped[static_cast<unsigned char>(c)] ? 5 : 0;
  }
  char* const start = out.room(need);
  char* at = start;
  *at++ = '"';
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  size_t plain = 0;  // start of the run of bytes written as they are
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char byte = bytes[i];
    if (!kEscaped[byte]) continue;
    std::memcpy(at, text.data() + plain, i - plain);
    at += i - plain;
    plain = i + 1;
    *at++ = '\\';
    switch (byte) {
      case '"': *at++ = '"'; break;
      case '\\': *at++ = '\\'; break;
      case '\b': *at++ = 'b'; break;
      case '\f': *at++ = 'f'; break;
      case '\n': *at++ = 'n'; break;
      case '\r': *at++ = 'r'; break;
      case '\t': *at++ = 't'; break;
      default:
        *at++ = 'u';
        *at++ = '0';
        *at++ = '0';
        *at++ = kHex[byte >> 4];
        *at++ = kHex[byte & 15];
    }
  }
  std::memcpy(at, text.data() + plain, text.size() - plain);
  at += text.size() - plain;
  *at++ = '"';
  out.wrote(static_cast<size_t>(at - start));
}

void putReal(double value, Out& out) {
  if (!std::isfinite(value)) {
    out.put("null", 4);
    return;
  }
  char* const start = out.room(40);
  const auto result = std::to_chars(start, start + 32, value);
  size_t length = static_cast<size_t>(result.ptr - start);
  // A real keeps looking like one, so that it reads back as a real.
  bool looksReal = false;
  for (size_t i = 0; i < length && !looksReal; ++i) looksReal = start[i] == '.' || start[i] == 'e' || start[i] == 'E';
  if (!looksReal) {
    std::memcpy(start + length, ".0", 2);
    length += 2;
  }
  out.wrote(length);
}

void writeAt(const QeJsonNode* node, bool pretty, size_t depth, Out& out) {
  switch (node->type) {
    case QE_JSON_NULL: out.put("null", 4); return;
    case QE_JSON_BOOLEAN:
      if (node->boolean)
        out.put("true", 4);
      else
        out.put("false", 5);
      return;
    case QE_JSON_STRING: putString(node->text, out); return;
    case QE_JSON_NUMBER:
      if (node->integer) {
        char* const start = out.room(24);
        const auto result = std::to_chars(start, start + 24, node->integerValue);
        out.wrote(static_cast<size_t>(result.ptr - start));
      } else {
        putReal(node->realValue, out);
      }
      return;
    case QE_JSON_OBJECT:
      out.put('{');
      for (size_t i = 0; i < node->members.size(); ++i) {
        // The next value is fetched while this one is written: nodes lie apart in memory.
        if (i + 1 < node->members.size()) __builtin_prefetch(node->members[i + 1].second);
        if (i) out.put(',');
        if (pretty) out.indent(depth + 1);
        putString(node->members[i].first, out);
        if (pretty)
          out.put(": ", 2);
        else
          out.put(':');
        writeAt(node->members[i].second, pretty, depth + 1, out);
      }
      if (pretty && !node->members.empty()) out.indent(depth);
      out.put('}');
      return;
    case QE_JSON_ARRAY:
      out.put('[');
      for (size_t i = 0; i < node->elements.size(); ++i) {
        if (i + 1 < node->elements.size()) __builtin_prefetch(node->elements[i + 1]);
        if (i) out.put(',');
        if (pretty) out.indent(depth + 1);
        writeAt(node->elements[i], pretty, depth + 1, out);
      }
      if (pretty && !node->elements.empty()) out.indent(depth);
      out.put(']');
      return;
  }
}

// nlohmann's SAX events turned into the events of interface 3010.
class EventAdapter {
 public:
  EventAdapter(const QeIJsonEventHandler& events, QeModuleContext* context, void* handler)
      : events_(events), context_(context), handler_(handler) {}

  bool null() { return scalar(events_.nullValue, 0, nullptr); }
  bool boolean(bool value) {
    const uint8_t byte = value ? 1 : 0;
    return scalar(events_.booleanValue, QE_VALUE_BOOLEAN, &byte);
  }
  bool number_integer(int64_t value) { return scalar(events_.integerValue, QE_VALUE_INT64, &value); }
  bool number_unsigned(uint64_t value) {
    if (value <= static_cast<uint64_t>(INT64_MAX)) {
      const auto signedValue = static_cast<int64_t>(value);
      return scalar(events_.integerValue, QE_VALUE_INT64, &signedValue);
    }
    return scalar(events_.integerValue, QE_VALUE_UINT64, &value);
  }
  bool number_float(double value, const std::string&) { return scalar(events_.realValue, QE_VALUE_FLOAT64, &value); }
  bool string(std::string& value) {
    const _qeString record{value.c_str(), static_cast<int32_t>(value.size())};
    return scalar(events_.stringValue, QE_VALUE_STRING, &record);
  }
  bool binary(nlohmann::json::binary_t&) { return false; }
  bool start_object(std::size_t) { return open(true, events_.objectStart); }
  bool end_object() { return close(events_.objectEnd); }
  bool start_array(std::size_t) { return open(false, events_.arrayStart); }
  bool end_array() { return close(events_.arrayEnd); }
  bool key(std::string& name) {
    const _qeString record{name.c_str(), static_cast<int32_t>(name.size())};
    if (!go(events_.memberName ? events_.memberName(context_, handler_, &record) : 1)) return false;
    return go(call(events_.memberValueBegin));
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error) {
    badText_ = true;
    // The reader counts the bytes it has read; the message gives the offset of the byte at fault.
    problem_ = "at byte " + std::to_string(position > 0 ? position - 1 : 0) + ": " + error.what();
    return false;
  }

  bool badText() const { return badText_; }
  const std::string& problem() const { return problem_; }

 private:
  int32_t call(QeJsonEventFn event) { return event ? event(context_, handler_) : 1; }
  bool go(int32_t answer) {
    if (answer == 0) stopped_ = true;
    return answer != 0;
  }
  bool beforeValue() { return open_.empty() || open_.back() || go(call(events_.elementBegin)); }
  bool afterValue() {
    if (open_.empty()) return true;
    return go(call(open_.back() ? events_.memberValueEnd : events_.elementEnd));
  }
  bool scalar(QeJsonValueEventFn event, int32_t typeCode, const void* value) {
    if (!beforeValue()) return false;
    if (event && !go(event(context_, handler_, typeCode, value))) return false;
    return afterValue();
  }
  bool open(bool object, QeJsonEventFn event) {
    if (!beforeValue()) return false;
    if (open_.size() >= QE_JSON_MAX_DEPTH) {
      badText_ = true;
      problem_ = "nesting deeper than " + std::to_string(QE_JSON_MAX_DEPTH) + " levels";
      return false;
    }
    open_.push_back(object);
    return go(call(event));
  }
  bool close(QeJsonEventFn event) {
    open_.pop_back();
    if (!go(call(event))) return false;
    return afterValue();
  }

  const QeIJsonEventHandler& events_;
  QeModuleContext* context_;
  void* handler_;
  std::vector<bool> open_;  // true: an object, false: an array
  bool badText_ = false;
  bool stopped_ = false;
  std::string problem_;
};

}  // namespace

void writeString(std::string_view text, std::string& out) {
  Out to(out);
  putString(text, to);
}

void writeNode(const QeJsonNode* node, bool pretty, std::string& out) {
  Out to(out);
  writeAt(node, pretty, 0, to);
}

void writeNodePieces(const QeJsonNode* node, bool pretty, std::vector<std::string>& pieces) {
  Out to(pieces);
  writeAt(node, pretty, 0, to);
}

ParseEnd parseEvents(std::string_view text, const QeIJsonEventHandler& events, QeModuleContext* context,
                     void* handler, std::string& problem) {
  EventAdapter adapter(events, context, handler);
  bool complete = false;
  try {
    complete = nlohmann::json::sax_parse(text.begin(), text.end(), &adapter, nlohmann::json::input_format_t::json,
                                         true, false);
  } catch (const std::exception& error) {
    problem = error.what();
    return ParseEnd::BadText;
  }
  if (complete) {
    // The reader takes a NUL byte for the end of the input; JSON allows only white space after the
    // value, and a NUL inside the value has been refused already.
    const size_t nul = text.find('\0');
    if (nul == std::string_view::npos) return ParseEnd::Complete;
    problem = "at byte " + std::to_string(nul) + ": a NUL byte after the value";
    return ParseEnd::BadText;
  }
  if (adapter.badText()) {
    problem = adapter.problem();
    return ParseEnd::BadText;
  }
  return ParseEnd::Stopped;
}

QeJsonNode* parseTree(Engine& engine, std::string_view text) {
  std::string problem;
  bool outOfMemory = false;
  if (QeJsonNode* root = readTree(text, problem, outOfMemory)) return root;
  if (outOfMemory)
    setError(&engine, QE_OUT_OF_MEMORY, "no memory for the JSON value");
  else
    setError(&engine, QE_INVALID_ARGUMENT, "not valid JSON: %s", problem.empty() ? "no value" : problem.c_str());
  return nullptr;
}

}  // namespace qecore::json
