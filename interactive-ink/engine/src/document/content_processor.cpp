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
detail::InterfaceSlot<Api>& processorApi() noexcept {
  static detail::InterfaceSlot<Api> slot{QE_IContentProcessorPriv};
  return slot;
}
detail::InterfaceSlot<Api>& processorPrivApi() noexcept {
  static detail::InterfaceSlot<Api> slot{QE_IContentProcessorPriv};
  return slot;
}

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
