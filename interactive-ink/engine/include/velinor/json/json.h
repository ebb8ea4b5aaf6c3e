// JSON values of the engine: handles on values that the engine holds, with their object iterator.
// A value read from an object or an array is the stored value itself: changes made through it show in
// the container.
#pragma once

#include <cstdint>
#include <string>

#include "qe/json.h"
#include "velinor/engine/expected.h"
#include "velinor/engine/iterator.h"
#include "velinor/engine/managed_object.h"

namespace velinor::json {

using engine::Expected;

enum class JsonType : int32_t {
  JSON_NULL = QE_JSON_NULL,
  JSON_STRING = QE_JSON_STRING,
  JSON_NUMBER = QE_JSON_NUMBER,
  JSON_BOOLEAN = QE_JSON_BOOLEAN,
  JSON_OBJECT = QE_JSON_OBJECT,
  JSON_ARRAY = QE_JSON_ARRAY,
};

const char* to_string(JsonType type);

class Json;
class JsonObjectIterator;

namespace detail {

// The member operations that Json and IJson share. Each `_` method is one engine call; its twin without
// the underscore returns the value or throws the error.
class JsonOperations : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  JsonOperations() noexcept = default;

  Expected<JsonType> getType_() const;
  Expected<std::string> getStringValue_() const;
  Expected<double> getNumberValue_() const;
  Expected<bool> getBooleanValue_() const;
  Expected<long long> getIntegerValue_() const;
  // Timestamps are microseconds since 1970-01-01 UTC, kept as strings.
  Expected<long long> getStringValueAsTimestamp_() const;
  Expected<bool> equals_(const Json& other) const;

  Expected<JsonObjectIterator> getObjectEntries_() const;
  // An empty Json when the object has no such key.
  Expected<Json> getObjectEntryValue_(const std::string& key) const;
  // Replaces the value of a key that is there.
  Expected<void> putObjectEntry_(const std::string& key, const Json& value) const;
  Expected<void> removeObjectEntry_(const std::string& key) const;

  Expected<int> getArrayLength_() const;
  Expected<Json> getArrayValueAt_(int index) const;
  // Index -1, or the length, appends.
  Expected<void> insertArrayValueAt_(int index, const Json& value) const;
  Expected<void> removeArrayValueAt_(int index) const;

  // Paths are keys joined by "."; an empty Json when the path leads nowhere.
  Expected<Json> getValueForPath_(const std::string& path) const;
  Expected<void> setValueForPath_(const std::string& path, const Json& value) const;
  Expected<void> removeValueForPath_(const std::string& path) const;
  Expected<std::string> getStringValueForPath_(const std::string& path) const;
  Expected<void> setStringValueForPath_(const std::string& path, const std::string& value) const;
  Expected<double> getNumberValueForPath_(const std::string& path) const;
  Expected<void> setNumberValueForPath_(const std::string& path, double value) const;
  Expected<bool> getBooleanValueForPath_(const std::string& path) const;
  Expected<void> setBooleanValueForPath_(const std::string& path, bool value) const;
  Expected<long long> getIntegerValueForPath_(const std::string& path) const;
  Expected<void> setIntegerValueForPath_(const std::string& path, long long value) const;

  // The engine answers the default, with success, when the path leads nowhere.
  Expected<std::string> getStringValueForPath2_(const std::string& path, const std::string& defaultValue) const;
  Expected<double> getNumberValueForPath2_(const std::string& path, double defaultValue) const;
  Expected<bool> getBooleanValueForPath2_(const std::string& path, bool defaultValue) const;
  Expected<long long> getIntegerValueForPath2_(const std::string& path, long long defaultValue) const;

  JsonType getType() const { return getType_().get(); }
  std::string getStringValue() const { return getStringValue_().get(); }
  double getNumberValue() const { return getNumberValue_().get(); }
  bool getBooleanValue() const { return getBooleanValue_().get(); }
  long long getIntegerValue() const { return getIntegerValue_().get(); }
  long long getStringValueAsTimestamp() const { return getStringValueAsTimestamp_().get(); }
  bool equals(const Json& other) const;
  JsonObjectIterator getObjectEntries() const;
  Json getObjectEntryValue(const std::string& key) const;
  void putObjectEntry(const std::string& key, const Json& value) const { putObjectEntry_(key, value).get(); }
  void removeObjectEntry(const std::string& key) const { removeObjectEntry_(key).get(); }
  int getArrayLength() const { return getArrayLength_().get(); }
  Json getArrayValueAt(int index) const;
  void insertArrayValueAt(int index, const Json& value) const { insertArrayValueAt_(index, value).get(); }
  void removeArrayValueAt(int index) const { removeArrayValueAt_(index).get(); }
  Json getValueForPath(const std::string& path) const;
  void setValueForPath(const std::string& path, const Json& value) const { setValueForPath_(path, value).get(); }
  void removeValueForPath(const std::string& path) const { removeValueForPath_(path).get(); }
  std::string getStringValueForPath(const std::string& path) const { return getStringValueForPath_(path).get(); }
  void setStringValueForPath(const std::string& path, const std::string& value) const {
    setStringValueForPath_(path, value).get();
  }
  double getNumberValueForPath(const std::string& path) const { return getNumberValueForPath_(path).get(); }
  void setNumberValueForPath(const std::string& path, double value) const { setNumberValueForPath_(path, value).get(); }
  bool getBooleanValueForPath(const std::string& path) const { return getBooleanValueForPath_(path).get(); }
  void setBooleanValueForPath(const std::string& path, bool value) const { setBooleanValueForPath_(path, value).get(); }
  long long getIntegerValueForPath(const std::string& path) const { return getIntegerValueForPath_(path).get(); }
  void setIntegerValueForPath(const std::string& path, long long value) const {
    setIntegerValueForPath_(path, value).get();
  }
  std::string getStringValueForPath2(const std::string& path, const std::string& defaultValue) const {
    return getStringValueForPath2_(path, defaultValue).get();
  }
  double getNumberValueForPath2(const std::string& path, double defaultValue) const {
    return getNumberValueForPath2_(path, defaultValue).get();
  }
  bool getBooleanValueForPath2(const std::string& path, bool defaultValue) const {
    return getBooleanValueForPath2_(path, defaultValue).get();
  }
  long long getIntegerValueForPath2(const std::string& path, long long defaultValue) const {
    return getIntegerValueForPath2_(path, defaultValue).get();
  }
};

}  // namespace detail

// One JSON value; an empty Json (null handle) stands for no value.
class Json : public detail::JsonOperations {
 public:
  using JsonOperations::JsonOperations;
  Json() noexcept = default;

  static Expected<Json> createNull_();
  static Expected<Json> createString_(const std::string& text);
  static Expected<Json> createNumber_(double value);
  static Expected<Json> createBoolean_(bool value);
  static Expected<Json> createObject_();
  static Expected<Json> createArray_();
  // Text that is not JSON fails with INVALID_ARGUMENT.
  static Expected<Json> parse_(const std::string& jsonText);
  static Expected<Json> createStringFromTimestamp_(long long timestamp);
  static Expected<Json> createInteger_(long long value);
  static Expected<Json> generateUUID_();

  static Json createNull() { return createNull_().get(); }
  static Json createString(const std::string& text) { return createString_(text).get(); }
  static Json createNumber(double value) { return createNumber_(value).get(); }
  static Json createBoolean(bool value) { return createBoolean_(value).get(); }
  static Json createObject() { return createObject_().get(); }
  static Json createArray() { return createArray_().get(); }
  static Json parse(const std::string& jsonText) { return parse_(jsonText).get(); }
  static Json createStringFromTimestamp(long long timestamp) { return createStringFromTimestamp_(timestamp).get(); }
  static Json createInteger(long long value) { return createInteger_(value).get(); }
  static Json generateUUID() { return generateUUID_().get(); }
};

// Any engine object that answers the JSON interface.
class IJson : public detail::JsonOperations {
 public:
  using JsonOperations::JsonOperations;
  IJson() noexcept = default;
  explicit IJson(const ManagedObject& object)
      : JsonOperations(engine::adopt_reference, engine::acquire_reference(object.reference())) {}
};

// The entries of one object, in order, from the first.
class JsonObjectIterator : public engine::Iterator {
 public:
  using Iterator::Iterator;
  JsonObjectIterator() noexcept = default;

  Expected<bool> isAtEnd_() const;
  Expected<void> next_() const;
  Expected<bool> equals_(const engine::Iterator& other) const;
  Expected<std::string> getKey_() const;
  Expected<Json> getValue_() const;

  bool isAtEnd() const { return isAtEnd_().get(); }
  void next() const { next_().get(); }
  bool equals(const engine::Iterator& other) const { return equals_(other).get(); }
  std::string getKey() const { return getKey_().get(); }
  Json getValue() const { return getValue_().get(); }
};

inline bool detail::JsonOperations::equals(const Json& other) const { return equals_(other).get(); }
inline JsonObjectIterator detail::JsonOperations::getObjectEntries() const { return getObjectEntries_().get(); }
inline Json detail::JsonOperations::getObjectEntryValue(const std::string& key) const {
  return getObjectEntryValue_(key).get();
}
inline Json detail::JsonOperations::getArrayValueAt(int index) const { return getArrayValueAt_(index).get(); }
inline Json detail::JsonOperations::getValueForPath(const std::string& path) const {
  return getValueForPath_(path).get();
}

}  // namespace velinor::json
