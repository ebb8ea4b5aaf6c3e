#include "binding.h"
#include "velinor/document/content.h"
#include "velinor/engine/trampolines.h"

namespace velinor::document {

using detail::safe_call;
using engine::Action;
using engine::Created;
using engine::Expected;
using engine::Truth;
using Api = QeIContentFieldIterator;

namespace {
// ContentFieldIterator and IContentFieldIterator share one slot.
detail::InterfaceSlot<Api>& iteratorApi() noexcept {
  static detail::InterfaceSlot<Api> slot{QE_IContentFieldIterator};
  return slot;
}
detail::InterfaceSlot<QeIContentFieldProcessor>& processorApi() noexcept {
  static detail::InterfaceSlot<QeIContentFieldProcessor> slot{QE_IContentFieldProcessor};
  return slot;
}

// The table's progress function answers an int32_t: this one hands the call to the engine's progress
// trampoline, which calls the caller's function (false when it throws).
int32_t field_progress(uint32_t done, uint32_t total, void* data) {
  return engine::NotifyProgressFuncStub(done, total, data) ? 1 : 0;
}
}  // namespace

template <typename Base>
Expected<bool> ContentFieldIteratorOperations<Base>::isAtEnd_() const noexcept {
  return safe_call<Truth>(iteratorApi(), "isAtEnd_", &Api::isAtEnd, this->reference());
}
template <typename Base>
Expected<void> ContentFieldIteratorOperations<Base>::next_() const noexcept {
  return safe_call<Action>(iteratorApi(), "next_", &Api::next, this->reference());
}
template <typename Base>
Expected<bool> ContentFieldIteratorOperations<Base>::equals_(const engine::Iterator& other) const noexcept {
  return safe_call<Truth>(iteratorApi(), "equals_", &Api::equals, this->reference(), other.reference());
}
template <typename Base>
Expected<ContentField> ContentFieldIteratorOperations<Base>::getField_() const noexcept {
  return safe_call<Created<ContentField>>(iteratorApi(), "getField_", &Api::getField, this->reference());
}
template <typename Base>
bool ContentFieldIteratorOperations<Base>::isAtEnd() const {
  return isAtEnd_().get();
}
template <typename Base>
void ContentFieldIteratorOperations<Base>::next() const {
  next_().get();
}
template <typename Base>
bool ContentFieldIteratorOperations<Base>::equals(const engine::Iterator& other) const {
  return equals_(other).get();
}
template <typename Base>
ContentField ContentFieldIteratorOperations<Base>::getField() const {
  return getField_().get();
}

template class ContentFieldIteratorOperations<engine::Iterator>;

Expected<void> IContentFieldProcessor::process_(const ContentField& field, bool (*progress)(unsigned, unsigned, void*),
                                                void* userData) const noexcept {
  // Lives on this stack for the call only: the processor reports progress while process runs.
  engine::ProgressData record{userData, progress};
  return safe_call<Action>(processorApi(), "process_", &QeIContentFieldProcessor::process, reference(),
                           field.reference(), progress ? &field_progress : nullptr, static_cast<void*>(&record));
}

}  // namespace velinor::document
