#include "binding.h"
#include "velinor/document/content.h"
#include "velinor/document/page.h"
#include "velinor/engine/context_accessor.h"

namespace velinor::document {

using detail::safe_call;
using engine::Action;
using engine::Created;
using engine::Expected;
using engine::Truth;
using Api = QeIContentProcessorPriv;

namespace {
// The public and private halves keep their own slots.
auto& processorApi() noexcept { return detail::interface_slot<Api, QE_IContentProcessorPriv>(); }
auto& processorPrivApi() noexcept { return detail::interface_slot<Api, QE_IContentProcessorPriv, detail::Half::Private>(); }

int32_t action_of(ContentProcessorAction action) { return static_cast<int32_t>(action); }

ContentProcessor create_processor(bool flag, _qeReference* manager) {
  (void)engine::ContextAccessor::engine();  // "Context not configured" before anything is made
  const QeContentProcessorParameters block{flag ? uint8_t{1} : uint8_t{0}, {0, 0, 0}, manager};
  return ContentProcessor(engine::adopt_reference,
                          engine::create_object("createContentProcessor", QE_ContentProcessor, block));
}
}  // namespace

ContentProcessor::ContentProcessor()
    : ManagedObject(engine::adopt_reference, engine::create_object("ContentProcessor", QE_ContentProcessor)) {}

Expected<void> ContentProcessor::addListener_(const engine::UserObject& listener) const noexcept {
  return safe_call<Action>(processorApi(), "addListener_", &Api::addListener, reference(), listener.reference());
}
Expected<void> ContentProcessor::removeListener_(const engine::UserObject& listener) const noexcept {
  return safe_call<Action>(processorApi(), "removeListener_", &Api::removeListener, reference(), listener.reference());
}
Expected<configurationmanager::ConfigurationManager> ContentProcessor::getConfigurationManager_() const noexcept {
  return safe_call<Created<configurationmanager::ConfigurationManager>>(
      processorApi(), "getConfigurationManager_", &Api::getConfigurationManager, reference());
}
Expected<void> ContentProcessor::process_(const ContentField& field, ContentProcessorAction action) const noexcept {
  return safe_call<Action>(processorApi(), "process_", &Api::process, reference(), field.reference(), action_of(action));
}
Expected<void> ContentProcessor::sync_() const noexcept {
  return safe_call<Action>(processorApi(), "sync_", &Api::sync, reference());
}
Expected<void> ContentProcessor::cancel_() const noexcept {
  return safe_call<Action>(processorApi(), "cancel_", &Api::cancel, reference());
}
void ContentProcessor::addListener(const engine::UserObject& listener) const { addListener_(listener).get(); }
void ContentProcessor::removeListener(const engine::UserObject& listener) const { removeListener_(listener).get(); }
configurationmanager::ConfigurationManager ContentProcessor::getConfigurationManager() const {
  return getConfigurationManager_().get();
}
void ContentProcessor::process(const ContentField& field, ContentProcessorAction action) const {
  process_(field, action).get();
}
void ContentProcessor::sync() const { sync_().get(); }
void ContentProcessor::cancel() const { cancel_().get(); }

Expected<bool> IContentProcessorPriv::isCanceling_() const noexcept {
  return safe_call<Truth>(processorPrivApi(), "isCanceling_", &Api::isCanceling, reference());
}
Expected<bool> IContentProcessorPriv::isProcessPending_(const ContentField& field) const noexcept {
  return safe_call<Truth>(processorPrivApi(), "isProcessPending_", &Api::isProcessPending, reference(),
                          field.reference());
}
Expected<bool> IContentProcessorPriv::isProcessPendingOnPage_(const Page& page) const noexcept {
  return safe_call<Truth>(processorPrivApi(), "isProcessPendingOnPage_", &Api::isProcessPendingOnPage, reference(),
                          page.reference());
}
Expected<void> IContentProcessorPriv::configure_(const ContentField& field, ContentProcessorAction action) const noexcept {
  return safe_call<Action>(processorPrivApi(), "configure_", &Api::configure, reference(), field.reference(),
                           action_of(action));
}
Expected<void> IContentProcessorPriv::monitorPage_(const Page& page) const noexcept {
  return safe_call<Action>(processorPrivApi(), "monitorPage_", &Api::monitorPage, reference(), page.reference());
}
Expected<void> IContentProcessorPriv::unMonitorPage_(const Page& page) const noexcept {
  return safe_call<Action>(processorPrivApi(), "unMonitorPage_", &Api::unMonitorPage, reference(), page.reference());
}
Expected<void> IContentProcessorPriv::refreshResources_(const ContentField& field) const noexcept {
  return safe_call<Action>(processorPrivApi(), "refreshResources_", &Api::refreshResources, reference(),
                           field.reference());
}

ContentProcessor DocumentFactories::createContentProcessor(bool flag) { return create_processor(flag, nullptr); }
ContentProcessor DocumentFactories::createContentProcessor(bool flag,
                                                           const configurationmanager::ConfigurationManager& manager) {
  return create_processor(flag, manager.reference());
}

}  // namespace velinor::document

// ---- Typeset data

namespace velinor::document {

using TypesetApi = QeITypesetDataPriv;
using engine::Count;

namespace {
// The public and private halves keep their own slots.
auto& typesetApi() noexcept { return detail::interface_slot<TypesetApi, QE_ITypesetDataPriv>(); }
auto& typesetPrivApi() noexcept { return detail::interface_slot<TypesetApi, QE_ITypesetDataPriv, detail::Half::Private>(); }
}  // namespace

Expected<int> TypesetData::getItemCount_() const noexcept {
  return safe_call<Count<int>>(typesetApi(), "getItemCount_", &TypesetApi::getItemCount, reference());
}
Expected<TypesetItem> TypesetData::getItemAt_(int index) const noexcept {
  return safe_call<Created<TypesetItem>>(typesetApi(), "getItemAt_", &TypesetApi::getItemAt, reference(),
                                         static_cast<int32_t>(index));
}
Expected<void> TypesetData::apply_(bool option, const engine::ManagedObject& selection) const noexcept {
  return safe_call<Action>(typesetApi(), "apply_", &TypesetApi::apply, reference(), option, selection.reference());
}
int TypesetData::getItemCount() const { return getItemCount_().get(); }
TypesetItem TypesetData::getItemAt(int index) const { return getItemAt_(index).get(); }
void TypesetData::apply(bool option, const engine::ManagedObject& selection) const { apply_(option, selection).get(); }

Expected<bool> ITypesetDataPriv::getApplyFlagAt_(int index) const noexcept {
  bool flag = false;
  const auto done = safe_call<Action>(typesetPrivApi(), "getApplyFlagAt_", &TypesetApi::getApplyFlagAt, reference(),
                                      static_cast<int32_t>(index), &flag);
  if (!done.valid) return Expected<bool>::fromErrorCode(done.engineError);
  return engine::success<bool>(flag);
}
Expected<void> ITypesetDataPriv::setApplyFlagAt_(int index, bool value) const noexcept {
  return safe_call<Action>(typesetPrivApi(), "setApplyFlagAt_", &TypesetApi::setApplyFlagAt, reference(),
                           static_cast<int32_t>(index), value);
}
Expected<int> ITypesetDataPriv::getSpanCount_() const noexcept {
  return safe_call<Count<int>>(typesetPrivApi(), "getSpanCount_", &TypesetApi::getSpanCount, reference());
}
Expected<ITypesetDataPriv_getSpanBoundaries_result_t> ITypesetDataPriv::getSpanBoundaries_(int index) const noexcept {
  using Result = ITypesetDataPriv_getSpanBoundaries_result_t;
  int32_t first = 0, last = 0;
  const auto done = safe_call<Action>(typesetPrivApi(), "getSpanBoundaries_", &TypesetApi::getSpanBoundaries,
                                      reference(), static_cast<int32_t>(index), &first, &last);
  if (!done.valid) return Expected<Result>::fromErrorCode(done.engineError);
  return engine::success<Result>(Result{first, last});
}
Expected<ink::InkStyle> ITypesetDataPriv::getSpanStyleAt_(int index) const noexcept {
  return detail::read_record<ink::InkStyle>(typesetPrivApi(), "getSpanStyleAt_", &TypesetApi::getSpanStyleAt,
                                            reference(), static_cast<int32_t>(index));
}
Expected<TextInterval> ITypesetDataPriv::getSpanTextIntervalAt_(int index) const noexcept {
  return safe_call<Created<TextInterval>>(typesetPrivApi(), "getSpanTextIntervalAt_",
                                          &TypesetApi::getSpanTextIntervalAt, reference(), static_cast<int32_t>(index));
}
int ITypesetDataPriv::getSpanCount() const { return getSpanCount_().get(); }

}  // namespace velinor::document
