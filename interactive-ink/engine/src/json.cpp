#include "velinor/json/json.h"

#include "detail.h"
#include "velinor/engine/binding.h"

namespace velinor::json {

namespace {

using engine::Action;
using engine::call;
using engine::call_text;
using engine::call_text_with;
using engine::Count;
using engine::Created;
using engine::detail::engine_text;
using engine::InterfaceSlot;
using engine::Neighbour;
using engine::Truth;

InterfaceSlot<QeIJson> jsonApi{QE_IJson};
InterfaceSlot<QeIJsonObjectIterator> objectIteratorApi{QE_IJsonObjectIterator};

// An out value read by an action: the value when the action succeeded. The value is taken by reference,
// so that it is read after the call that fills it.
template <typename V, typename Raw>
Expected<V> with_value(const Expected<void>& done, const Raw& value) {
  if (!done.valid) return Expected<V>::fromErrorCode(done.engineError);
  return engine::success<V>(static_cast<V>(value));
}

}  // namespace

const char* to_string(JsonType type) {
  switch (type) {
    case JsonType::JSON_NULL: return "JsonType::JSON_NULL";
    case JsonType::JSON_STRING: return "JsonType::JSON_STRING";
    case JsonType::JSON_NUMBER: return "JsonType::JSON_NUMBER";
    case JsonType::JSON_BOOLEAN: return "JsonType::JSON_BOOLEAN";
    case JsonType::JSON_OBJECT: return "JsonType::JSON_OBJECT";
    case JsonType::JSON_ARRAY: return "JsonType::JSON_ARRAY";
  }
  return engine::detail::kUnnamedValue;
}

// ---- factories

Expected<Json> Json::createNull_() { return call<Created<Json>>(jsonApi, "createNull_", &QeIJson::createNull); }

Expected<Json> Json::createString_(const std::string& text) {
  const _qeString record = engine_text(text);
  return call<Created<Json>>(jsonApi, "createString_", &QeIJson::createString, nullptr, &record);
}

Expected<Json> Json::createNumber_(double value) {
  return call<Created<Json>>(jsonApi, "createNumber_", &QeIJson::createNumber, value);
}

Expected<Json> Json::createBoolean_(bool value) {
  return call<Created<Json>>(jsonApi, "createBoolean_", &QeIJson::createBoolean, value);
}

Expected<Json> Json::createObject_() { return call<Created<Json>>(jsonApi, "createObject_", &QeIJson::createObject); }

Expected<Json> Json::createArray_() { return call<Created<Json>>(jsonApi, "createArray_", &QeIJson::createArray); }

Expected<Json> Json::parse_(const std::string& jsonText) {
  const _qeString record = engine_text(jsonText);
  return call<Created<Json>>(jsonApi, "parse_", &QeIJson::parse, nullptr, &record);
}

Expected<Json> Json::createStringFromTimestamp_(long long timestamp) {
  return call<Created<Json>>(jsonApi, "createStringFromTimestamp_", &QeIJson::createStringFromTimestamp,
                             static_cast<int64_t>(timestamp));
}

Expected<Json> Json::createInteger_(long long value) {
  return call<Created<Json>>(jsonApi, "createInteger_", &QeIJson::createInteger, static_cast<int64_t>(value));
}

Expected<Json> Json::generateUUID_() {
  return call<Created<Json>>(jsonApi, "generateUUID_", &QeIJson::generateUUID);
}

// ---- values

namespace detail {

Expected<JsonType> JsonOperations::getType_() const {
  return call<Count<JsonType>>(jsonApi, "getType_", &QeIJson::getType, reference());
}

Expected<std::string> JsonOperations::getStringValue_() const {
  return call_text(jsonApi, "getStringValue_", &QeIJson::getStringValue, reference(),
                   static_cast<_qeReference*>(nullptr));
}

Expected<double> JsonOperations::getNumberValue_() const {
  double value = 0;
  return with_value<double>(call<Action>(jsonApi, "getNumberValue_", &QeIJson::getNumberValue, reference(), &value),
                            value);
}

Expected<bool> JsonOperations::getBooleanValue_() const {
  bool value = false;
  return with_value<bool>(call<Action>(jsonApi, "getBooleanValue_", &QeIJson::getBooleanValue, reference(), &value),
                          value);
}

Expected<long long> JsonOperations::getIntegerValue_() const {
  int64_t value = 0;
  return with_value<long long>(
      call<Action>(jsonApi, "getIntegerValue_", &QeIJson::getIntegerValue, reference(), &value), value);
}

Expected<long long> JsonOperations::getStringValueAsTimestamp_() const {
  int64_t value = 0;
  return with_value<long long>(call<Action>(jsonApi, "getStringValueAsTimestamp_",
                                            &QeIJson::getStringValueAsTimestamp, reference(), &value),
                               value);
}

Expected<bool> JsonOperations::equals_(const Json& other) const {
  return call<Truth>(jsonApi, "equals_", &QeIJson::equals, reference(), other.reference());
}

// ---- objects

Expected<JsonObjectIterator> JsonOperations::getObjectEntries_() const {
  return call<Created<JsonObjectIterator>>(jsonApi, "getObjectEntries_", &QeIJson::getObjectEntries, reference());
}

Expected<Json> JsonOperations::getObjectEntryValue_(const std::string& key) const {
  const _qeString record = engine_text(key);
  return call<Neighbour<Json>>(jsonApi, "getObjectEntryValue_", &QeIJson::getObjectEntryValue, reference(), nullptr,
                               &record);
}

Expected<void> JsonOperations::putObjectEntry_(const std::string& key, const Json& value) const {
  const _qeString record = engine_text(key);
  return call<Action>(jsonApi, "putObjectEntry_", &QeIJson::putObjectEntry, reference(), nullptr, &record,
                      value.reference());
}

Expected<void> JsonOperations::removeObjectEntry_(const std::string& key) const {
  const _qeString record = engine_text(key);
  return call<Action>(jsonApi, "removeObjectEntry_", &QeIJson::removeObjectEntry, reference(), nullptr, &record);
}

// ---- arrays

Expected<int> JsonOperations::getArrayLength_() const {
  return call<Count<int>>(jsonApi, "getArrayLength_", &QeIJson::getArrayLength, reference());
}

Expected<Json> JsonOperations::getArrayValueAt_(int index) const {
  return call<Created<Json>>(jsonApi, "getArrayValueAt_", &QeIJson::getArrayValueAt, reference(), index);
}

Expected<void> JsonOperations::insertArrayValueAt_(int index, const Json& value) const {
  return call<Action>(jsonApi, "insertArrayValueAt_", &QeIJson::insertArrayValueAt, reference(), index,
                      value.reference());
}

Expected<void> JsonOperations::removeArrayValueAt_(int index) const {
  return call<Action>(jsonApi, "removeArrayValueAt_", &QeIJson::removeArrayValueAt, reference(), index);
}

// ---- paths

Expected<Json> JsonOperations::getValueForPath_(const std::string& path) const {
  const _qeString record = engine_text(path);
  return call<Neighbour<Json>>(jsonApi, "getValueForPath_", &QeIJson::getValueForPath, reference(), nullptr, &record);
}

Expected<void> JsonOperations::setValueForPath_(const std::string& path, const Json& value) const {
  const _qeString record = engine_text(path);
  return call<Action>(jsonApi, "setValueForPath_", &QeIJson::setValueForPath, reference(), nullptr, &record,
                      value.reference());
}

Expected<void> JsonOperations::removeValueForPath_(const std::string& path) const {
  const _qeString record = engine_text(path);
  return call<Action>(jsonApi, "removeValueForPath_", &QeIJson::removeValueForPath, reference(), nullptr, &record);
}

Expected<std::string> JsonOperations::getStringValueForPath_(const std::string& path) const {
  const _qeString record = engine_text(path);
  return call_text(jsonApi, "getStringValueForPath_", &QeIJson::getStringValueForPath, reference(),
                   static_cast<_qeReference*>(nullptr), &record);
}

Expected<void> JsonOperations::setStringValueForPath_(const std::string& path, const std::string& value) const {
  const _qeString record = engine_text(path);
  const _qeString text = engine_text(value);
  return call<Action>(jsonApi, "setStringValueForPath_", &QeIJson::setStringValueForPath, reference(), nullptr,
                      &record, &text);
}

Expected<double> JsonOperations::getNumberValueForPath_(const std::string& path) const {
  const _qeString record = engine_text(path);
  double value = 0;
  return with_value<double>(call<Action>(jsonApi, "getNumberValueForPath_", &QeIJson::getNumberValueForPath,
                                         reference(), nullptr, &record, &value),
                            value);
}

Expected<void> JsonOperations::setNumberValueForPath_(const std::string& path, double value) const {
  const _qeString record = engine_text(path);
  return call<Action>(jsonApi, "setNumberValueForPath_", &QeIJson::setNumberValueForPath, reference(), nullptr,
                      &record, value);
}

Expected<bool> JsonOperations::getBooleanValueForPath_(const std::string& path) const {
  const _qeString record = engine_text(path);
  bool value = false;
  return with_value<bool>(call<Action>(jsonApi, "getBooleanValueForPath_", &QeIJson::getBooleanValueForPath,
                                       reference(), nullptr, &record, &value),
                          value);
}

Expected<void> JsonOperations::setBooleanValueForPath_(const std::string& path, bool value) const {
  const _qeString record = engine_text(path);
  return call<Action>(jsonApi, "setBooleanValueForPath_", &QeIJson::setBooleanValueForPath, reference(), nullptr,
                      &record, value);
}

Expected<long long> JsonOperations::getIntegerValueForPath_(const std::string& path) const {
  const _qeString record = engine_text(path);
  int64_t value = 0;
  return with_value<long long>(call<Action>(jsonApi, "getIntegerValueForPath_", &QeIJson::getIntegerValueForPath,
                                            reference(), nullptr, &record, &value),
                               value);
}

Expected<void> JsonOperations::setIntegerValueForPath_(const std::string& path, long long value) const {
  const _qeString record = engine_text(path);
  return call<Action>(jsonApi, "setIntegerValueForPath_", &QeIJson::setIntegerValueForPath, reference(), nullptr,
                      &record, static_cast<int64_t>(value));
}

// ---- paths with a default

Expected<std::string> JsonOperations::getStringValueForPath2_(const std::string& path,
                                                              const std::string& defaultValue) const {
  const _qeString record = engine_text(path);
  const _qeString fallback = engine_text(defaultValue);
  return call_text_with(jsonApi, "getStringValueForPath2_",
                        [&](const QeIJson& table, _qeReference* engine, _qeString* output) {
                          return table.getStringValueForPath2(engine, reference(), nullptr, &record, output, &fallback);
                        });
}

Expected<double> JsonOperations::getNumberValueForPath2_(const std::string& path, double defaultValue) const {
  const _qeString record = engine_text(path);
  double value = 0;
  return with_value<double>(call<Action>(jsonApi, "getNumberValueForPath2_", &QeIJson::getNumberValueForPath2,
                                         reference(), nullptr, &record, &value, defaultValue),
                            value);
}

Expected<bool> JsonOperations::getBooleanValueForPath2_(const std::string& path, bool defaultValue) const {
  const _qeString record = engine_text(path);
  bool value = false;
  return with_value<bool>(call<Action>(jsonApi, "getBooleanValueForPath2_", &QeIJson::getBooleanValueForPath2,
                                       reference(), nullptr, &record, &value, defaultValue),
                          value);
}

Expected<long long> JsonOperations::getIntegerValueForPath2_(const std::string& path, long long defaultValue) const {
  const _qeString record = engine_text(path);
  int64_t value = 0;
  return with_value<long long>(call<Action>(jsonApi, "getIntegerValueForPath2_", &QeIJson::getIntegerValueForPath2,
                                            reference(), nullptr, &record, &value, static_cast<int64_t>(defaultValue)),
                               value);
}

}  // namespace detail

// ---- JsonObjectIterator

Expected<bool> JsonObjectIterator::isAtEnd_() const {
  return call<Truth>(objectIteratorApi, "isAtEnd_", &QeIJsonObjectIterator::isAtEnd, reference());
}

Expected<void> JsonObjectIterator::next_() const {
  return call<Action>(objectIteratorApi, "next_", &QeIJsonObjectIterator::next, reference());
}

Expected<bool> JsonObjectIterator::equals_(const engine::Iterator& other) const {
  return call<Truth>(objectIteratorApi, "equals_", &QeIJsonObjectIterator::equals, reference(), other.reference());
}

Expected<std::string> JsonObjectIterator::getKey_() const {
  return call_text(objectIteratorApi, "getKey_", &QeIJsonObjectIterator::getKey, reference(),
                   static_cast<_qeReference*>(nullptr));
}

Expected<Json> JsonObjectIterator::getValue_() const {
  return call<Created<Json>>(objectIteratorApi, "getValue_", &QeIJsonObjectIterator::getValue, reference());
}

}  // namespace velinor::json
