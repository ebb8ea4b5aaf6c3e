// Named values on active areas, object items, layout groups and page contents (interface 3287).
#pragma once

#include <cstdint>
#include <string>

#include "velinor/engine/expected.h"
#include "velinor/engine/managed_object.h"

namespace velinor::document {

struct ICustomAttributeSet_getCustomAttributeAt_result_t {
  std::string name;
  std::string value;
};

// The family of nine methods over `Base` (a handle class); the classes that carry it derive from this.
template <typename Base>
class CustomAttributeOperations : public Base {
 public:
  using Base::Base;
  CustomAttributeOperations() noexcept = default;

  engine::Expected<void> setCustomAttribute_(const std::string& name, const std::string& value) const noexcept;
  // A name that is not set reads as the empty string.
  engine::Expected<std::string> getCustomAttribute_(const std::string& name) const noexcept;
  engine::Expected<void> removeCustomAttribute_(const std::string& name) const noexcept;
  engine::Expected<int> getCustomAttributeCount_() const noexcept;
  engine::Expected<ICustomAttributeSet_getCustomAttributeAt_result_t> getCustomAttributeAt_(int index) const noexcept;
  engine::Expected<void> setCustomAttributeAsFloat_(const std::string& name, float value) const noexcept;
  // Any value the engine writes is the result (-1.0 included); a name not set gives `defaultValue`.
  engine::Expected<float> getCustomAttributeAsFloat_(const std::string& name, float defaultValue) const noexcept;
  engine::Expected<void> setCustomAttributeAsInt64_(const std::string& name, long long value) const noexcept;
  engine::Expected<long long> getCustomAttributeAsInt64_(const std::string& name,
                                                         long long defaultValue) const noexcept;

  void setCustomAttribute(const std::string& name, const std::string& value) const;
  std::string getCustomAttribute(const std::string& name) const;
  void removeCustomAttribute(const std::string& name) const;
  int getCustomAttributeCount() const;
  ICustomAttributeSet_getCustomAttributeAt_result_t getCustomAttributeAt(int index) const;
  void setCustomAttributeAsFloat(const std::string& name, float value) const;
  float getCustomAttributeAsFloat(const std::string& name, float defaultValue) const;
  void setCustomAttributeAsInt64(const std::string& name, long long value) const;
  long long getCustomAttributeAsInt64(const std::string& name, long long defaultValue) const;
};

// The family on whatever object answers it.
class ICustomAttributeSet : public CustomAttributeOperations<engine::ManagedObject> {
 public:
  using CustomAttributeOperations::CustomAttributeOperations;
  ICustomAttributeSet() noexcept = default;
  explicit ICustomAttributeSet(const engine::ManagedObject& object)
      : CustomAttributeOperations<engine::ManagedObject>(engine::adopt_reference, engine::acquire_reference(object.reference())) {}
};

// Instantiated in the library for the classes that carry the family.
extern template class CustomAttributeOperations<engine::ManagedObject>;

}  // namespace velinor::document
