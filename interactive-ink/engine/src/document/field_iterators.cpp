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
auto& iteratorApi() noexcept { return detail::interface_slot<Api, QE_IContentFieldIterator>(); }
auto& processorApi() noexcept { return detail::interface_slot<QeIContentFieldProcessor, QE_IContentFieldProcessor>(); }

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

// ---- Guides

namespace velinor::document {

using GuideApi = QeIGuideIteratorPriv;

namespace {
// GuideIterator and the private half keep their own slots.
auto& guideApi() noexcept { return detail::interface_slot<GuideApi, QE_IGuideIteratorPriv>(); }
auto& guidePrivApi() noexcept { return detail::interface_slot<GuideApi, QE_IGuideIteratorPriv, detail::Half::Private>(); }
}  // namespace

Expected<bool> GuideIterator::isAtEnd_() const noexcept {
  return safe_call<Truth>(guideApi(), "isAtEnd_", &GuideApi::isAtEnd, reference());
}
Expected<void> GuideIterator::next_() const noexcept {
  return safe_call<Action>(guideApi(), "next_", &GuideApi::next, reference());
}
Expected<bool> GuideIterator::equals_(const engine::Iterator& other) const noexcept {
  return safe_call<Truth>(guideApi(), "equals_", &GuideApi::equals, reference(), other.reference());
}
Expected<std::string> GuideIterator::getId_() const noexcept {
  return detail::safe_text(guideApi(), "getId_", &GuideApi::getId, reference(), detail::kCharset);
}
Expected<GuideData> GuideIterator::getData_() const noexcept {
  return detail::read_record<GuideData>(guideApi(), "getData_", &GuideApi::getData, reference());
}
Expected<void> GuideIterator::remove_() const noexcept {
  return safe_call<Action>(guideApi(), "remove_", &GuideApi::remove, reference());
}
bool GuideIterator::isAtEnd() const { return isAtEnd_().get(); }
void GuideIterator::next() const { next_().get(); }
bool GuideIterator::equals(const engine::Iterator& other) const { return equals_(other).get(); }
std::string GuideIterator::getId() const { return getId_().get(); }
GuideData GuideIterator::getData() const { return getData_().get(); }
void GuideIterator::remove() const { remove_().get(); }

Expected<IGuideIteratorPriv_getDataEx_result_t> IGuideIteratorPriv::getDataEx_() const noexcept {
  IGuideIteratorPriv_getDataEx_result_t result{};
  const auto done = safe_call<Action>(guidePrivApi(), "getDataEx_", &GuideApi::getDataEx, reference(), &result.data,
                                      &result.positioning);
  if (!done.valid) return Expected<IGuideIteratorPriv_getDataEx_result_t>::fromErrorCode(done.engineError);
  return engine::success<IGuideIteratorPriv_getDataEx_result_t>(result);
}

}  // namespace velinor::document
