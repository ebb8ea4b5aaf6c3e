#include "text_form.h"

#include "reader.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include <nlohmann/json.hpp>

namespace qecore::json {

namespace {

void appendIndent(std::string& out, size_t depth) {
  out.push_back('\n');
  out.append(depth * 2, ' ');
}

void writeReal(double value, std::string& out) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  const std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
  out += text;
  // A real keeps looking like one, so that it reads back as a real.
  if (text.find_first_of(".eE") == std::string_view::npos) out += ".0";
}

void writeAt(const QeJsonNode* node, bool pretty, size_t depth, std::string& out) {
  switch (node->type) {
    case QE_JSON_NULL: out += "null"; return;
    case QE_JSON_BOOLEAN: out += node->boolean ? "true" : "false"; return;
    case QE_JSON_STRING: writeString(node->text, out); return;
    case QE_JSON_NUMBER:
      if (node->integer) {
        char buffer[24];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, node->integerValue);
        out.append(buffer, result.ptr);
      } else {
        writeReal(node->realValue, out);
      }
      return;
    case QE_JSON_OBJECT:
      out.push_back('{');
      for (size_t i = 0; i < node->members.size(); ++i) {
        if (i) out.push_back(',');
        if (pretty) appendIndent(out, depth + 1);
        writeString(node->members[i].first, out);
        out += pretty ? ": " : ":";
        writeAt(node->members[i].second, pretty, depth + 1, out);
      }
      if (pretty && !node->members.empty()) appendIndent(out, depth);
      out.push_back('}');
      return;
    case QE_JSON_ARRAY:
      out.push_back('[');
      for (size_t i = 0; i < node->elements.size(); ++i) {
        if (i) out.push_back(',');
        if (pretty) appendIndent(out, depth + 1);
        writeAt(node->elements[i], pretty, depth + 1, out);
      }
      if (pretty && !node->elements.empty()) appendIndent(out, depth);
      out.push_back(']');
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
  static const char kHex[] = "0123456789abcdef";
  out.push_back('"');
  size_t plain = 0;  // start of the run of bytes written as they are
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.data() + plain, i - plain);
    plain = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out.push_back(kHex[byte >> 4]);
        out.push_back(kHex[byte & 15]);
    }
  }
  out.append(text.data() + plain, text.size() - plain);
  out.push_back('"');
}

void writeNode(const QeJsonNode* node, bool pretty, std::string& out) { writeAt(node, pretty, 0, out); }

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
