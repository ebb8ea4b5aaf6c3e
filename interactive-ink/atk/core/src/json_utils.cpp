#include "atk/core/json_utils.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace atk::core {

using velinor::json::Json;
using velinor::json::JsonType;

namespace {

const char* const kNotNumber = "Json doesn't contain a number entry";
const char* const kNotBoolean = "Json doesn't contain a boolean entry";
const char* const kNotString = "Json doesn't contain a string entry";
const char* const kNotArray = "Json doesn't contain an array entry";
const char* const kBadSize = "Json array has an invalid size";
const char* const kNotNumberElement = "Json array doesn't contain number";

Json entry(const Json& json, const std::string& key) { return json.getObjectEntryValue_(key).get(); }

// The existing entry at the key path, checked against the type the caller writes or reads.
Json existing(const Json& json, const std::string& keyPath, JsonType type, const char* message) {
  const Json found = JsonUtils::getJson(json, JsonUtils::split(keyPath, '.'), 0);
  if (!found.isNull() && found.getType() != type) throw std::runtime_error(message);
  return found;
}

void store(const Json& json, const std::string& keyPath, const Json& value) {
  JsonUtils::setJson(json, JsonUtils::split(keyPath, '.'), value, 0);
}

template <typename Values, typename Make>
Json array(const Values& values, Make make) {
  const Json made = Json::createArray();
  for (const auto& value : values) made.insertArrayValueAt(-1, make(value));
  return made;
}

// The array's elements, each a number.
std::vector<Json> numbers(const Json& found, bool evenCount) {
  const int length = found.getArrayLength();
  if (evenCount && length % 2 != 0) throw std::runtime_error(kBadSize);
  std::vector<Json> elements;
  for (int i = 0; i < length; ++i) {
    elements.push_back(found.getArrayValueAt(i));
    if (elements.back().getType() != JsonType::JSON_NUMBER) throw std::runtime_error(kNotNumberElement);
  }
  return elements;
}

std::vector<float> firstNumbers(const Json& found, int count) {
  if (found.getArrayLength() < count) throw std::runtime_error(kBadSize);
  std::vector<float> values;
  for (int i = 0; i < count; ++i) {
    const Json element = found.getArrayValueAt(i);
    if (element.getType() != JsonType::JSON_NUMBER) throw std::runtime_error(kNotNumberElement);
    values.push_back(static_cast<float>(element.getNumberValue()));
  }
  return values;
}

std::vector<std::string> keysOf(const Json& object) {
  std::vector<std::string> keys;
  for (auto it = object.getObjectEntries(); !it.isAtEnd(); it.next()) keys.push_back(it.getKey());
  return keys;
}

bool closeNumbers(double x, double y) {
  const double tolerance = std::max(std::max(std::fabs(x), std::fabs(y)) * std::ldexp(1.0, -22), std::ldexp(1.0, -23));
  return std::fabs(x - y) <= tolerance;
}

void diffStep(const std::string& address, const Json& a, const Json& b,
              const std::function<void(const std::string&, Json, Json)>& report) {
  if (a.isNull() && b.isNull()) return;
  if (a.isNull() || b.isNull()) return report(address, a, b);
  const JsonType type = a.getType();
  if (type != b.getType()) return report(address, a, b);
  switch (type) {
    case JsonType::JSON_STRING:
      if (a.getStringValue() != b.getStringValue()) report(address, a, b);
      return;
    case JsonType::JSON_NUMBER:
      if (!closeNumbers(a.getNumberValue(), b.getNumberValue())) report(address, a, b);
      return;
    case JsonType::JSON_BOOLEAN:
      if (a.getBooleanValue() != b.getBooleanValue()) report(address, a, b);
      return;
    case JsonType::JSON_OBJECT: {
      const auto child = [&](const std::string& key) { return address.empty() ? key : address + "." + key; };
      for (const std::string& key : keysOf(a)) diffStep(child(key), entry(a, key), entry(b, key), report);
      for (const std::string& key : keysOf(b))
        if (entry(a, key).isNull()) diffStep(child(key), Json(), entry(b, key), report);
      return;
    }
    case JsonType::JSON_ARRAY: {
      const int la = a.getArrayLength(), lb = b.getArrayLength();
      for (int i = 0; i < std::max(la, lb); ++i)
        diffStep(address + "[" + std::to_string(i) + "]", i < la ? a.getArrayValueAt(i) : Json(),
                 i < lb ? b.getArrayValueAt(i) : Json(), report);
      return;
    }
    default:
      return;
  }
}

}  // namespace

Json JsonUtils::getJson(Json json, const std::string& address) {
  if (address.find('.') == std::string::npos) return getJsonChild(json, address);
  const std::vector<std::string> steps = split(address, '.');
  Json current = json;
  for (size_t i = 0; i + 1 < steps.size(); ++i) {
    current = getJsonChild(current, steps[i]);
    if (current.isNull()) return Json();
  }
  return getJsonChild(current, steps.back());
}

Json JsonUtils::getJsonChild(Json json, const std::string& name) {
  const size_t open = name.find('[');
  if (open == std::string::npos) return entry(json, name);
  if (name.find(']', open) == std::string::npos)
    throw std::invalid_argument("invalid JSON address (bracket not closed)");
  const int index = std::stoi(name.substr(open + 1));
  const Json found = entry(json, name.substr(0, open));
  if (found.isNull()) return Json();
  return found.getArrayValueAt(index);
}

Json JsonUtils::getJson(Json json, const std::vector<std::string>& keys, unsigned depth) {
  const std::string& key = keys.at(depth);
  if (key.empty()) throw std::invalid_argument("invalid key");
  const Json child = json.isNull() ? Json() : entry(json, key);
  if (!child.isNull() && depth + 1 < keys.size()) return getJson(child, keys, depth + 1);
  return child;
}

void JsonUtils::setJson(Json json, const std::vector<std::string>& keys, Json value, unsigned depth) {
  if (depth + 1 >= keys.size()) {
    json.putObjectEntry(keys.at(depth), value);
    return;
  }
  Json child = json.isNull() ? Json() : entry(json, keys[depth]);
  const bool created = child.isNull();
  if (created) child = Json::createObject();
  setJson(child, keys, value, depth + 1);
  if (created) json.putObjectEntry(keys[depth], child);
}

std::vector<std::string> JsonUtils::split(const std::string& text, const char& separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

void JsonUtils::put(Json json, const std::string& keyPath, double value) {
  existing(json, keyPath, JsonType::JSON_NUMBER, kNotNumber);
  store(json, keyPath, Json::createNumber(value));
}
void JsonUtils::put(Json json, const std::string& keyPath, long long value) {
  existing(json, keyPath, JsonType::JSON_NUMBER, kNotNumber);
  store(json, keyPath, Json::createInteger(value));
}
void JsonUtils::put(Json json, const std::string& keyPath, bool value) {
  existing(json, keyPath, JsonType::JSON_BOOLEAN, kNotBoolean);
  store(json, keyPath, Json::createBoolean(value));
}
void JsonUtils::put(Json json, const std::string& keyPath, const char* value) {
  put(json, keyPath, std::string(value ? value : ""));
}
void JsonUtils::put(Json json, const std::string& keyPath, const std::string& value) {
  existing(json, keyPath, JsonType::JSON_STRING, kNotString);
  store(json, keyPath, Json::createString(value));
}
void JsonUtils::put(Json json, const std::string& keyPath, const Rectangle& r) {
  put(json, keyPath, std::vector<float>{r.x, r.y, r.width, r.height});
}
void JsonUtils::put(Json json, const std::string& keyPath, const Point& p) {
  put(json, keyPath, std::vector<float>{p.x, p.y});
}
void JsonUtils::put(Json json, const std::string& keyPath, const std::vector<Point>& points) {
  std::vector<float> flat;
  for (const Point& p : points) {
    flat.push_back(p.x);
    flat.push_back(p.y);
  }
  put(json, keyPath, flat);
}
void JsonUtils::put(Json json, const std::string& keyPath, const std::vector<long long>& ids) {
  existing(json, keyPath, JsonType::JSON_ARRAY, kNotArray);
  store(json, keyPath, array(ids, [](long long id) { return Json::createInteger(id); }));
}
void JsonUtils::put(Json json, const std::string& keyPath, const std::list<std::pair<long long, float>>& anchors) {
  existing(json, keyPath, JsonType::JSON_ARRAY, kNotArray);
  const Json made = Json::createArray();
  for (const auto& [id, value] : anchors) {
    made.insertArrayValueAt(-1, Json::createInteger(id));
    made.insertArrayValueAt(-1, Json::createNumber(value));
  }
  store(json, keyPath, made);
}
void JsonUtils::put(Json json, const std::string& keyPath, const std::vector<float>& values) {
  existing(json, keyPath, JsonType::JSON_ARRAY, kNotArray);
  store(json, keyPath, array(values, [](float v) { return Json::createNumber(v); }));
}
void JsonUtils::put(Json json, const std::string& keyPath, const std::vector<std::string>& strings) {
  existing(json, keyPath, JsonType::JSON_ARRAY, kNotArray);
  store(json, keyPath, array(strings, [](const std::string& s) { return Json::createString(s); }));
}

double JsonUtils::doubleValue(Json json, const std::string& keyPath, double defaultValue) {
  const Json found = existing(json, keyPath, JsonType::JSON_NUMBER, kNotNumber);
  return found.isNull() ? defaultValue : found.getNumberValue();
}
long long JsonUtils::integerValue(Json json, const std::string& keyPath, long long defaultValue) {
  const Json found = existing(json, keyPath, JsonType::JSON_NUMBER, kNotNumber);
  return found.isNull() ? defaultValue : found.getIntegerValue();
}
long long JsonUtils::tagIdValue(Json json, const std::string& keyPath, long long defaultValue) {
  return integerValue(json, keyPath, defaultValue);
}
long long JsonUtils::timestampValue(Json& json, const std::string& keyPath, long long defaultValue) {
  const Json found = existing(json, keyPath, JsonType::JSON_STRING, kNotString);
  return found.isNull() ? defaultValue : found.getStringValueAsTimestamp();
}
bool JsonUtils::booleanValue(Json json, const std::string& keyPath, bool defaultValue) {
  const Json found = existing(json, keyPath, JsonType::JSON_BOOLEAN, kNotBoolean);
  return found.isNull() ? defaultValue : found.getBooleanValue();
}
std::string JsonUtils::stringValue(Json json, const std::string& keyPath, std::string defaultValue) {
  const Json found = existing(json, keyPath, JsonType::JSON_STRING, kNotString);
  return found.isNull() ? defaultValue : found.getStringValue();
}
Rectangle JsonUtils::rectValue(Json json, const std::string& keyPath, Rectangle defaultValue) {
  const Json found = existing(json, keyPath, JsonType::JSON_ARRAY, kNotArray);
  if (found.isNull()) return defaultValue;
  const std::vector<float> v = firstNumbers(found, 4);
  return {v[0], v[1], v[2], v[3]};
}
Point JsonUtils::pointValue(Json json, const std::string& keyPath, Point defaultValue) {
  const Json found = existing(json, keyPath, JsonType::JSON_ARRAY, kNotArray);
  if (found.isNull()) return defaultValue;
  const std::vector<float> v = firstNumbers(found, 2);
  return {v[0], v[1]};
}
std::vector<std::string> JsonUtils::stringArrayValue(Json json, const std::string& keyPath,
                                                     std::vector<std::string> defaultValue) {
  const Json found = existing(json, keyPath, JsonType::JSON_ARRAY, kNotArray);
  if (found.isNull()) return defaultValue;
  std::vector<std::string> strings;
  for (int i = 0; i < found.getArrayLength(); ++i) {
    const Json element = found.getArrayValueAt(i);
    if (element.getType() != JsonType::JSON_STRING) throw std::runtime_error("Json array doesn't contain string");
    strings.push_back(element.getStringValue());
  }
  return strings;
}
std::list<std::pair<long long, float>> JsonUtils::anchorArrayValue(Json json, const std::string& keyPath) {
  const Json found = existing(json, keyPath, JsonType::JSON_ARRAY, kNotArray);
  std::list<std::pair<long long, float>> anchors;
  if (found.isNull()) return anchors;
  const std::vector<Json> values = numbers(found, true);
  for (size_t i = 0; i + 1 < values.size(); i += 2)
    anchors.emplace_back(values[i].getIntegerValue(), static_cast<float>(values[i + 1].getNumberValue()));
  return anchors;
}
std::vector<Point> JsonUtils::pointArrayValue(Json json, const std::string& keyPath) {
  const Json found = existing(json, keyPath, JsonType::JSON_ARRAY, kNotArray);
  std::vector<Point> points;
  if (found.isNull()) return points;
  const std::vector<Json> values = numbers(found, true);
  for (size_t i = 0; i + 1 < values.size(); i += 2)
    points.push_back({static_cast<float>(values[i].getNumberValue()),
                     static_cast<float>(values[i + 1].getNumberValue())});
  return points;
}
std::vector<long long> JsonUtils::tagIdArrayValue(Json json, const std::string& keyPath) {
  const Json found = existing(json, keyPath, JsonType::JSON_ARRAY, kNotArray);
  std::vector<long long> ids;
  if (found.isNull()) return ids;
  for (const Json& value : numbers(found, false)) ids.push_back(value.getIntegerValue());
  return ids;
}
std::vector<float> JsonUtils::floatArrayValue(Json json, const std::string& keyPath) {
  const Json found = existing(json, keyPath, JsonType::JSON_ARRAY, kNotArray);
  std::vector<float> values;
  if (found.isNull()) return values;
  for (const Json& value : numbers(found, false)) values.push_back(static_cast<float>(value.getNumberValue()));
  return values;
}

bool JsonUtils::merge(Json from, Json into) {
  bool changed = false;
  for (auto it = from.getObjectEntries(); !it.isAtEnd(); it.next()) {
    const std::string key = it.getKey();
    const Json value = it.getValue();
    const Json target = into.isNull() ? Json() : into.getObjectEntryValue(key);
    if (target.isNull()) {
      into.putObjectEntry(key, value);
      changed = true;
      continue;
    }
    if (target.getType() != value.getType()) throw std::runtime_error("invalid configuration");
    if (value.getType() == JsonType::JSON_OBJECT) {
      changed = merge(value, target) || changed;
    } else {
      into.putObjectEntry(key, value);
      changed = true;
    }
  }
  return changed;
}

bool JsonUtils::equivalent(Json a, Json b) {
  if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
  const JsonType type = a.getType();
  if (type != b.getType()) return false;
  if (type == JsonType::JSON_OBJECT) {
    const size_t countB = keysOf(b).size();
    size_t countA = 0;
    for (auto it = a.getObjectEntries(); !it.isAtEnd(); it.next()) {
      if (++countA > countB) return false;
      if (!equivalent(it.getValue(), entry(b, it.getKey()))) return false;
    }
    return countA == countB;
  }
  if (type == JsonType::JSON_ARRAY) {
    const int length = a.getArrayLength();
    if (length != b.getArrayLength()) return false;
    for (int i = 0; i < length; ++i)
      if (!equivalent(a.getArrayValueAt(i), b.getArrayValueAt(i))) return false;
    return true;
  }
  return a.equals(b);
}

void JsonUtils::diff(Json a, Json b, std::function<void(const std::string&, Json, Json)> report) {
  diffStep("", a, b, report);
}

std::vector<std::string> JsonUtils::jsonToStringArray(const std::string& text) {
  const Json parsed = Json::parse(text);
  if (parsed.getType() != JsonType::JSON_ARRAY) throw std::runtime_error("jsonToStringArray - parse error");
  std::vector<std::string> strings;
  for (int i = 0; i < parsed.getArrayLength(); ++i) {
    const Json element = parsed.getArrayValueAt(i);
    if (element.getType() != JsonType::JSON_STRING) throw std::runtime_error("jsonToStringArray - parse error");
    strings.push_back(element.getStringValue());
  }
  return strings;
}

std::string JsonUtils::stringArrayToJson(const std::vector<std::string>& strings) {
  return toString(array(strings, [](const std::string& s) { return Json::createString(s); }));
}

std::string JsonUtils::toString(Json json) {
  std::ostringstream text;
  text << json;
  return text.str();
}

}  // namespace atk::core
