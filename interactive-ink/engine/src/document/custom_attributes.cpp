#include "velinor/document/custom_attributes.h"

#include "velinor/document/items.h"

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

template <typename Base>
Expected<void> CustomAttributeOperations<Base>::setCustomAttribute_(const std::string& name,
                                                              const std::string& value) const noexcept {
  const _qeString nameText = engine_text(name);
  const _qeString valueText = engine_text(value);
  return safe_call<Action>(attributesApi(), "setCustomAttribute_", &Api::setCustomAttribute, this->reference(), kCharset,
                           &nameText, &valueText);
}
template <typename Base>
Expected<std::string> CustomAttributeOperations<Base>::getCustomAttribute_(const std::string& name) const noexcept {
  const _qeString nameText = engine_text(name);
  return detail::safe_text(attributesApi(), "getCustomAttribute_", &Api::getCustomAttribute, this->reference(), kCharset,
                           &nameText);
}
template <typename Base>
Expected<void> CustomAttributeOperations<Base>::removeCustomAttribute_(const std::string& name) const noexcept {
  const _qeString nameText = engine_text(name);
  return safe_call<Action>(attributesApi(), "removeCustomAttribute_", &Api::removeCustomAttribute, this->reference(),
                           kCharset, &nameText);
}
template <typename Base>
Expected<int> CustomAttributeOperations<Base>::getCustomAttributeCount_() const noexcept {
  return safe_call<Count<int>>(attributesApi(), "getCustomAttributeCount_", &Api::getCustomAttributeCount,
                               this->reference());
}
template <typename Base>
Expected<Pair> CustomAttributeOperations<Base>::getCustomAttributeAt_(int index) const noexcept {
  _qeReference* object = this->reference();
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
template <typename Base>
Expected<void> CustomAttributeOperations<Base>::setCustomAttributeAsFloat_(const std::string& name,
                                                                     float value) const noexcept {
  const _qeString nameText = engine_text(name);
  return safe_call<Action>(attributesApi(), "setCustomAttributeAsFloat_", &Api::setCustomAttributeAsFloat, this->reference(),
                           kCharset, &nameText, value);
}
template <typename Base>
Expected<float> CustomAttributeOperations<Base>::getCustomAttributeAsFloat_(const std::string& name,
                                                                      float defaultValue) const noexcept {
  const _qeString nameText = engine_text(name);
  float value = defaultValue;
  const auto done = safe_call<Action>(attributesApi(), "getCustomAttributeAsFloat_", &Api::getCustomAttributeAsFloat,
                                      this->reference(), kCharset, &nameText, &value, defaultValue);
  if (!done.valid) return Expected<float>::fromErrorCode(done.engineError);
  return engine::success<float>(value);
}
template <typename Base>
Expected<void> CustomAttributeOperations<Base>::setCustomAttributeAsInt64_(const std::string& name,
                                                                     long long value) const noexcept {
  const _qeString nameText = engine_text(name);
  return safe_call<Action>(attributesApi(), "setCustomAttributeAsInt64_", &Api::setCustomAttributeAsInt64, this->reference(),
                           kCharset, &nameText, static_cast<int64_t>(value));
}
template <typename Base>
Expected<long long> CustomAttributeOperations<Base>::getCustomAttributeAsInt64_(const std::string& name,
                                                                          long long defaultValue) const noexcept {
  const _qeString nameText = engine_text(name);
  int64_t value = defaultValue;
  const auto done = safe_call<Action>(attributesApi(), "getCustomAttributeAsInt64_", &Api::getCustomAttributeAsInt64,
                                      this->reference(), kCharset, &nameText, &value, static_cast<int64_t>(defaultValue));
  if (!done.valid) return Expected<long long>::fromErrorCode(done.engineError);
  return engine::success<long long>(static_cast<long long>(value));
}

template <typename Base>
void CustomAttributeOperations<Base>::setCustomAttribute(const std::string& name, const std::string& value) const {
  setCustomAttribute_(name, value).get();
}
template <typename Base>
std::string CustomAttributeOperations<Base>::getCustomAttribute(const std::string& name) const {
  return getCustomAttribute_(name).get();
}
template <typename Base>
void CustomAttributeOperations<Base>::removeCustomAttribute(const std::string& name) const {
  removeCustomAttribute_(name).get();
}
template <typename Base>
int CustomAttributeOperations<Base>::getCustomAttributeCount() const { return getCustomAttributeCount_().get(); }
template <typename Base>
Pair CustomAttributeOperations<Base>::getCustomAttributeAt(int index) const { return getCustomAttributeAt_(index).get(); }
template <typename Base>
void CustomAttributeOperations<Base>::setCustomAttributeAsFloat(const std::string& name, float value) const {
  setCustomAttributeAsFloat_(name, value).get();
}
template <typename Base>
float CustomAttributeOperations<Base>::getCustomAttributeAsFloat(const std::string& name, float defaultValue) const {
  return getCustomAttributeAsFloat_(name, defaultValue).get();
}
template <typename Base>
void CustomAttributeOperations<Base>::setCustomAttributeAsInt64(const std::string& name, long long value) const {
  setCustomAttributeAsInt64_(name, value).get();
}
template <typename Base>
long long CustomAttributeOperations<Base>::getCustomAttributeAsInt64(const std::string& name, long long defaultValue) const {
  return getCustomAttributeAsInt64_(name, defaultValue).get();
}

template class CustomAttributeOperations<engine::ManagedObject>;
template class CustomAttributeOperations<LayoutItem>;

}  // namespace velinor::document
