#include "velinor/document/custom_attributes.h"

#include "../detail.h"
#include "binding.h"

namespace velinor::document {

using detail::kCharset;
using detail::safe_call;
using engine::Action;
using engine::Count;
using engine::Expected;
using engine::detail::engine_text;
using Api = QeICustomAttributeSet;
using Pair = ICustomAttributeSet_getCustomAttributeAt_result_t;

namespace {
detail::InterfaceSlot<Api>& attributesApi() noexcept {
  static detail::InterfaceSlot<Api> slot{QE_ICustomAttributeSet};
  return slot;
}
}  // namespace

Expected<void> CustomAttributeOperations::setCustomAttribute_(const std::string& name,
                                                              const std::string& value) const noexcept {
  const _qeString nameText = engine_text(name);
  const _qeString valueText = engine_text(value);
  return safe_call<Action>(attributesApi(), "setCustomAttribute_", &Api::setCustomAttribute, reference(), kCharset,
                           &nameText, &valueText);
}
Expected<std::string> CustomAttributeOperations::getCustomAttribute_(const std::string& name) const noexcept {
  const _qeString nameText = engine_text(name);
  return detail::safe_text(attributesApi(), "getCustomAttribute_", &Api::getCustomAttribute, reference(), kCharset,
                           &nameText);
}
Expected<void> CustomAttributeOperations::removeCustomAttribute_(const std::string& name) const noexcept {
  const _qeString nameText = engine_text(name);
  return safe_call<Action>(attributesApi(), "removeCustomAttribute_", &Api::removeCustomAttribute, reference(),
                           kCharset, &nameText);
}
Expected<int> CustomAttributeOperations::getCustomAttributeCount_() const noexcept {
  return safe_call<Count<int>>(attributesApi(), "getCustomAttributeCount_", &Api::getCustomAttributeCount,
                               reference());
}
Expected<Pair> CustomAttributeOperations::getCustomAttributeAt_(int index) const noexcept {
  _qeReference* object = reference();
  const auto texts = detail::call_text_pair(
      attributesApi(), "getCustomAttributeAt_", [&](const Api& table, _qeReference* engine, _qeString* name,
                                                    _qeString* value) -> int32_t {
        if (!table.getCustomAttributeAt) {
          qeSetError(engine, QE_INVALID_OPERATION);
          return 0;
        }
        return table.getCustomAttributeAt(engine, object, static_cast<int32_t>(index), kCharset, name, value);
      });
  if (!texts.valid) return Expected<Pair>::fromErrorCode(texts.engineError);
  return detail::guarded_call<Pair>([&] { return engine::success<Pair>(Pair{texts.value.first, texts.value.second}); });
}
Expected<void> CustomAttributeOperations::setCustomAttributeAsFloat_(const std::string& name,
                                                                     float value) const noexcept {
  const _qeString nameText = engine_text(name);
  return safe_call<Action>(attributesApi(), "setCustomAttributeAsFloat_", &Api::setCustomAttributeAsFloat, reference(),
                           kCharset, &nameText, value);
}
Expected<float> CustomAttributeOperations::getCustomAttributeAsFloat_(const std::string& name,
                                                                      float defaultValue) const noexcept {
  const _qeString nameText = engine_text(name);
  float value = defaultValue;
  const auto done = safe_call<Action>(attributesApi(), "getCustomAttributeAsFloat_", &Api::getCustomAttributeAsFloat,
                                      reference(), kCharset, &nameText, &value, defaultValue);
  if (!done.valid) return Expected<float>::fromErrorCode(done.engineError);
  return engine::success<float>(value);
}
Expected<void> CustomAttributeOperations::setCustomAttributeAsInt64_(const std::string& name,
                                                                     long long value) const noexcept {
  const _qeString nameText = engine_text(name);
  return safe_call<Action>(attributesApi(), "setCustomAttributeAsInt64_", &Api::setCustomAttributeAsInt64, reference(),
                           kCharset, &nameText, static_cast<int64_t>(value));
}
Expected<long long> CustomAttributeOperations::getCustomAttributeAsInt64_(const std::string& name,
                                                                          long long defaultValue) const noexcept {
  const _qeString nameText = engine_text(name);
  int64_t value = defaultValue;
  const auto done = safe_call<Action>(attributesApi(), "getCustomAttributeAsInt64_", &Api::getCustomAttributeAsInt64,
                                      reference(), kCharset, &nameText, &value, static_cast<int64_t>(defaultValue));
  if (!done.valid) return Expected<long long>::fromErrorCode(done.engineError);
  return engine::success<long long>(static_cast<long long>(value));
}

void CustomAttributeOperations::setCustomAttribute(const std::string& name, const std::string& value) const {
  setCustomAttribute_(name, value).get();
}
std::string CustomAttributeOperations::getCustomAttribute(const std::string& name) const {
  return getCustomAttribute_(name).get();
}
void CustomAttributeOperations::removeCustomAttribute(const std::string& name) const {
  removeCustomAttribute_(name).get();
}
int CustomAttributeOperations::getCustomAttributeCount() const { return getCustomAttributeCount_().get(); }
Pair CustomAttributeOperations::getCustomAttributeAt(int index) const { return getCustomAttributeAt_(index).get(); }
void CustomAttributeOperations::setCustomAttributeAsFloat(const std::string& name, float value) const {
  setCustomAttributeAsFloat_(name, value).get();
}
float CustomAttributeOperations::getCustomAttributeAsFloat(const std::string& name, float defaultValue) const {
  return getCustomAttributeAsFloat_(name, defaultValue).get();
}
void CustomAttributeOperations::setCustomAttributeAsInt64(const std::string& name, long long value) const {
  setCustomAttributeAsInt64_(name, value).get();
}
long long CustomAttributeOperations::getCustomAttributeAsInt64(const std::string& name, long long defaultValue) const {
  return getCustomAttributeAsInt64_(name, defaultValue).get();
}

}  // namespace velinor::document
