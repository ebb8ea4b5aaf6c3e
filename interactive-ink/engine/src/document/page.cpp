#include "velinor/document/page.h"

#include "binding.h"
#include "velinor/document/document.h"

namespace velinor::document {

using detail::safe_call;
using detail::call_async;
using detail::kCharset;
using detail::pageApi;
using detail::versionableApi;
using engine::Action;
using engine::Created;
using engine::Expected;
using engine::Truth;
using Api = QeIPage;

Expected<Document> Page::getDocument_() const noexcept {
  return safe_call<Created<Document>>(pageApi(), "getDocument_", &Api::getDocument, reference());
}
Expected<std::string> Page::getId_() const noexcept {
  return detail::safe_text(pageApi(), "getId_", &Api::getId, reference(), kCharset);
}
Expected<void> Page::addListener_(const engine::UserObject& listener) const noexcept {
  return safe_call<Action>(pageApi(), "addListener_", &Api::addListener, reference(), listener.reference());
}
Expected<void> Page::removeListener_(const engine::UserObject& listener) const noexcept {
  return safe_call<Action>(pageApi(), "removeListener_", &Api::removeListener, reference(), listener.reference());
}
Expected<bool> Page::isModified_() const noexcept {
  return safe_call<Truth>(pageApi(), "isModified_", &Api::isModified, reference());
}
Expected<void> Page::save_(DocumentAsyncCommandCompletionCallback callback, void* userData) const noexcept {
  return call_async(pageApi(), "save_", &Api::save, callback, userData, reference());
}
Expected<void> Page::saveToTemp_(DocumentAsyncCommandCompletionCallback callback, void* userData) const noexcept {
  return call_async(pageApi(), "saveToTemp_", &Api::saveToTemp, callback, userData, reference());
}
Expected<void> Page::discardChanges_(DocumentAsyncCommandCompletionCallback callback, void* userData) const noexcept {
  return call_async(pageApi(), "discardChanges_", &Api::discardChanges, callback, userData, reference());
}
Expected<void> Page::getMetadata_(DocumentAsyncCommandCompletionCallback callback, void* userData) const noexcept {
  return call_async(pageApi(), "getMetadata_", &Api::getMetadata, callback, userData, reference());
}
Expected<void> Page::setMetadata_(const json::Json& metadata, DocumentAsyncCommandCompletionCallback callback,
                                  void* userData) const noexcept {
  return call_async(pageApi(), "setMetadata_", &Api::setMetadata, callback, userData, reference(),
                    metadata.reference());
}
Expected<void> Page::getInk_(DocumentAsyncCommandCompletionCallback callback, void* userData) const noexcept {
  return call_async(pageApi(), "getInk_", &Api::getInk, callback, userData, reference());
}
Expected<void> Page::getLayout_(DocumentAsyncCommandCompletionCallback callback, void* userData) const noexcept {
  return call_async(pageApi(), "getLayout_", &Api::getLayout, callback, userData, reference());
}
Expected<void> Page::getContent_(DocumentAsyncCommandCompletionCallback callback, void* userData) const noexcept {
  return call_async(pageApi(), "getContent_", &Api::getContent, callback, userData, reference());
}
Expected<void> Page::erase_(const PageSelection& selection) const noexcept {
  return safe_call<Action>(pageApi(), "erase_", &Api::erase, reference(), selection.reference());
}
Expected<void> Page::transform_(const PageSelection& selection, const ink::Transform* transform) const noexcept {
  return safe_call<Action>(pageApi(), "transform_", &Api::transform, reference(), selection.reference(),
                           transform ? &transform->a : nullptr);
}
Expected<void> Page::paste_(const PageSelection& selection, DocumentAsyncCommandCompletionCallback callback,
                            void* userData) const noexcept {
  return call_async(pageApi(), "paste_", &Api::paste, callback, userData, reference(), selection.reference());
}
Expected<void> Page::bringToFront_(const PageSelection& selection) const noexcept {
  return safe_call<Action>(pageApi(), "bringToFront_", &Api::bringToFront, reference(), selection.reference());
}
Expected<void> Page::pushToBack_(const PageSelection& selection) const noexcept {
  return safe_call<Action>(pageApi(), "pushToBack_", &Api::pushToBack, reference(), selection.reference());
}
Expected<void> Page::moveToLayer_(const PageSelection& selection, const LayerIterator& layer) const noexcept {
  return safe_call<Action>(pageApi(), "moveToLayer_", &Api::moveToLayer, reference(), selection.reference(),
                           layer.reference());
}
Expected<void> Page::sync_() const noexcept { return safe_call<Action>(pageApi(), "sync_", &Api::sync, reference()); }
Expected<bool> Page::isObjectAssociatedWithInkSegment_(const engine::ManagedObject& object) const noexcept {
  return safe_call<Truth>(pageApi(), "isObjectAssociatedWithInkSegment_", &Api::isObjectAssociatedWithInkSegment,
                     reference(), object.reference());
}
Expected<ink::InkSegment> Page::getInkSegmentForObject_(const engine::ManagedObject& object) const noexcept {
  return safe_call<Created<ink::InkSegment>>(pageApi(), "getInkSegmentForObject_", &Api::getInkSegmentForObject,
                                        reference(), object.reference());
}
Expected<bool> Page::isObjectAssociatedWithInkTagId_(const engine::ManagedObject& object) const noexcept {
  return safe_call<Truth>(pageApi(), "isObjectAssociatedWithInkTagId_", &Api::isObjectAssociatedWithInkTagId,
                     reference(), object.reference());
}
Expected<int64_t> Page::getInkTagIdForObject_(const engine::ManagedObject& object) const noexcept {
  return safe_call<detail::Identifier>(pageApi(), "getInkTagIdForObject_", &Api::getInkTagIdForObject, reference(),
                                  object.reference());
}
Expected<TypesetData> Page::getTypesetData_(const ContentField& field, const engine::ManagedObject& selection,
                                            const ContentProcessor& processor) const noexcept {
  return safe_call<Created<TypesetData>>(pageApi(), "getTypesetData_", &Api::getTypesetData, reference(),
                                         field.reference(), selection.reference(), processor.reference());
}

Expected<engine::HistoryManager> Page::getHistoryManager_() const noexcept {
  return safe_call<Created<engine::HistoryManager>>(versionableApi(), "getHistoryManager_",
                                               &QeIVersionable::getHistoryManager, reference());
}
Expected<void> Page::lock_() const noexcept {
  return safe_call<Action>(versionableApi(), "lock_", &QeIVersionable::lock, reference());
}
Expected<void> Page::unlock_() const noexcept {
  return safe_call<Action>(versionableApi(), "unlock_", &QeIVersionable::unlock, reference());
}
Expected<bool> Page::isLocked_() const noexcept {
  return safe_call<Truth>(versionableApi(), "isLocked_", &QeIVersionable::isLocked, reference());
}

Document Page::getDocument() const { return getDocument_().get(); }
std::string Page::getId() const { return getId_().get(); }
void Page::addListener(const engine::UserObject& listener) const { addListener_(listener).get(); }
void Page::removeListener(const engine::UserObject& listener) const { removeListener_(listener).get(); }
bool Page::isModified() const { return isModified_().get(); }
void Page::save(DocumentAsyncCommandCompletionCallback callback, void* userData) const {
  save_(callback, userData).get();
}
void Page::saveToTemp(DocumentAsyncCommandCompletionCallback callback, void* userData) const {
  saveToTemp_(callback, userData).get();
}
void Page::discardChanges(DocumentAsyncCommandCompletionCallback callback, void* userData) const {
  discardChanges_(callback, userData).get();
}
void Page::getMetadata(DocumentAsyncCommandCompletionCallback callback, void* userData) const {
  getMetadata_(callback, userData).get();
}
void Page::setMetadata(const json::Json& metadata, DocumentAsyncCommandCompletionCallback callback,
                       void* userData) const {
  setMetadata_(metadata, callback, userData).get();
}
void Page::getInk(DocumentAsyncCommandCompletionCallback callback, void* userData) const {
  getInk_(callback, userData).get();
}
void Page::getLayout(DocumentAsyncCommandCompletionCallback callback, void* userData) const {
  getLayout_(callback, userData).get();
}
void Page::getContent(DocumentAsyncCommandCompletionCallback callback, void* userData) const {
  getContent_(callback, userData).get();
}
void Page::erase(const PageSelection& selection) const { erase_(selection).get(); }
void Page::transform(const PageSelection& selection, const ink::Transform* transform) const {
  transform_(selection, transform).get();
}
void Page::paste(const PageSelection& selection, DocumentAsyncCommandCompletionCallback callback,
                 void* userData) const {
  paste_(selection, callback, userData).get();
}
void Page::bringToFront(const PageSelection& selection) const { bringToFront_(selection).get(); }
void Page::pushToBack(const PageSelection& selection) const { pushToBack_(selection).get(); }
void Page::moveToLayer(const PageSelection& selection, const LayerIterator& layer) const {
  moveToLayer_(selection, layer).get();
}
void Page::sync() const { sync_().get(); }
bool Page::isObjectAssociatedWithInkSegment(const engine::ManagedObject& object) const {
  return isObjectAssociatedWithInkSegment_(object).get();
}
ink::InkSegment Page::getInkSegmentForObject(const engine::ManagedObject& object) const {
  return getInkSegmentForObject_(object).get();
}
bool Page::isObjectAssociatedWithInkTagId(const engine::ManagedObject& object) const {
  return isObjectAssociatedWithInkTagId_(object).get();
}
int64_t Page::getInkTagIdForObject(const engine::ManagedObject& object) const {
  return getInkTagIdForObject_(object).get();
}
TypesetData Page::getTypesetData(const ContentField& field, const engine::ManagedObject& selection,
                                 const ContentProcessor& processor) const {
  return getTypesetData_(field, selection, processor).get();
}
engine::HistoryManager Page::getHistoryManager() const { return getHistoryManager_().get(); }
void Page::lock() const { lock_().get(); }
void Page::unlock() const { unlock_().get(); }
bool Page::isLocked() const { return isLocked_().get(); }

}  // namespace velinor::document
