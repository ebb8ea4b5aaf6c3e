#include "velinor/document/document.h"

#include "../detail.h"
#include "binding.h"
#include "velinor/document/page.h"

namespace velinor::document {

using detail::safe_call;
using detail::call_async;
using detail::documentApi;
using detail::kCharset;
using detail::versionableApi;
using engine::Action;
using engine::Count;
using engine::Created;
using engine::Expected;
using engine::Truth;
using Api = QeIDocumentPriv;

namespace {
_qeReference* open_document(const std::string& path, const std::string& temporaryDirectory, bool first,
                            bool second) {
  QeDocumentParameters block{};
  block.textKind = 0;
  block.path = path.data();
  block.pathByteCount = static_cast<int32_t>(path.size());
  block.temporaryDirectory = temporaryDirectory.data();
  block.temporaryDirectoryByteCount = static_cast<int32_t>(temporaryDirectory.size());
  block.createParentDirectories = first ? 1 : 0;
  block.truncate = second ? 1 : 0;
  return engine::create_object("Document", QE_Document, block);
}
}  // namespace

Document::Document() : ManagedObject(engine::adopt_reference, engine::create_object("Document", QE_Document)) {}
Document::Document(const std::string& path, const std::string& temporaryDirectory)
    : ManagedObject(engine::adopt_reference, open_document(path, temporaryDirectory, false, false)) {}
Document::Document(const std::string& path, const std::string& temporaryDirectory, bool createParentDirectories,
                   bool truncate)
    : ManagedObject(engine::adopt_reference,
                    open_document(path, temporaryDirectory, createParentDirectories, truncate)) {}

bool Document::getAutoSave() const {
  uint8_t value = 0;
  detail::get_property(reference(), QE_DOCUMENT_PROPERTY_AUTO_SAVE, &value, 1);
  return value != 0;
}
void Document::setAutoSave(bool autoSave) const {
  const uint8_t value = autoSave ? 1 : 0;
  detail::set_property(reference(), QE_DOCUMENT_PROPERTY_AUTO_SAVE, &value, 1);
}

Expected<void> Document::setTemporaryDirectory_(const std::string& directory) const noexcept {
  const _qeString text = engine::detail::engine_text(directory);
  return safe_call<Action>(documentApi(), "setTemporaryDirectory_", &Api::setTemporaryDirectory, reference(), kCharset,
                      &text);
}
Expected<bool> Document::isModified_() const noexcept {
  return safe_call<Truth>(documentApi(), "isModified_", &Api::isModified, reference());
}
Expected<void> Document::save_(DocumentAsyncCommandCompletionCallback callback, void* userData) const noexcept {
  return call_async(documentApi(), "save_", &Api::save, callback, userData, reference());
}
Expected<void> Document::saveAs_(const std::string& path, DocumentAsyncCommandCompletionCallback callback,
                                 void* userData) const noexcept {
  const _qeString text = engine::detail::engine_text(path);
  return call_async(documentApi(), "saveAs_", &Api::saveAs, callback, userData, reference(), kCharset, &text);
}
Expected<void> Document::saveToTemp_(DocumentAsyncCommandCompletionCallback callback, void* userData) const noexcept {
  return call_async(documentApi(), "saveToTemp_", &Api::saveToTemp, callback, userData, reference());
}
Expected<void> Document::discardChanges_(DocumentAsyncCommandCompletionCallback callback,
                                         void* userData) const noexcept {
  return call_async(documentApi(), "discardChanges_", &Api::discardChanges, callback, userData, reference());
}
Expected<void> Document::getMetadata_(DocumentAsyncCommandCompletionCallback callback, void* userData) const noexcept {
  return call_async(documentApi(), "getMetadata_", &Api::getMetadata, callback, userData, reference());
}
Expected<void> Document::setMetadata_(const json::Json& metadata, DocumentAsyncCommandCompletionCallback callback,
                                      void* userData) const noexcept {
  return call_async(documentApi(), "setMetadata_", &Api::setMetadata, callback, userData, reference(),
                    metadata.reference());
}
Expected<int> Document::getPageCount_() const noexcept {
  return safe_call<Count<int>>(documentApi(), "getPageCount_", &Api::getPageCount, reference());
}
Expected<Page> Document::getPageAt_(int index) const noexcept {
  return safe_call<Created<Page>>(documentApi(), "getPageAt_", &Api::getPageAt, reference(), static_cast<int32_t>(index));
}
Expected<Page> Document::getPage_(const std::string& id) const noexcept {
  const _qeString text = engine::detail::engine_text(id);
  return safe_call<Created<Page>>(documentApi(), "getPage_", &Api::getPage, reference(), kCharset, &text);
}
Expected<int> Document::indexOfPage_(const Page& page) const noexcept {
  return safe_call<Count<int>>(documentApi(), "indexOfPage_", &Api::indexOfPage, reference(), page.reference());
}
Expected<Page> Document::addPage_() const noexcept {
  return safe_call<Created<Page>>(documentApi(), "addPage_", &Api::addPage, reference());
}
Expected<Page> Document::addPageWithInk_(const ink::Ink& ink) const noexcept {
  return safe_call<Created<Page>>(documentApi(), "addPageWithInk_", &Api::addPageWithInk, reference(), ink.reference());
}
Expected<void> Document::removePage_(int index) const noexcept {
  return safe_call<Action>(documentApi(), "removePage_", &Api::removePage, reference(), static_cast<int32_t>(index));
}
Expected<void> Document::movePage_(int from, int to) const noexcept {
  return safe_call<Action>(documentApi(), "movePage_", &Api::movePage, reference(), static_cast<int32_t>(from),
                      static_cast<int32_t>(to));
}
Expected<bool> Document::containsObject_(const std::string& url) const noexcept {
  const _qeString text = engine::detail::engine_text(url);
  return safe_call<Truth>(documentApi(), "containsObject_", &Api::containsObject, reference(), kCharset, &text);
}
Expected<void> Document::removeObject_(const std::string& url) const noexcept {
  const _qeString text = engine::detail::engine_text(url);
  return safe_call<Action>(documentApi(), "removeObject_", &Api::removeObject, reference(), kCharset, &text);
}
Expected<void> Document::addObject_(const std::string& url, const std::string& path,
                                    DocumentAsyncCommandCompletionCallback callback, void* userData) const noexcept {
  const _qeString urlText = engine::detail::engine_text(url);
  const _qeString pathText = engine::detail::engine_text(path);
  return call_async(documentApi(), "addObject_", &Api::addObject, callback, userData, reference(), kCharset, &urlText,
                    &pathText);
}
Expected<void> Document::extractObjectTo_(const std::string& url, const std::string& path,
                                          DocumentAsyncCommandCompletionCallback callback,
                                          void* userData) const noexcept {
  const _qeString urlText = engine::detail::engine_text(url);
  const _qeString pathText = engine::detail::engine_text(path);
  return call_async(documentApi(), "extractObjectTo_", &Api::extractObjectTo, callback, userData, reference(),
                    kCharset, &urlText, &pathText);
}
Expected<void> Document::sync_() const noexcept {
  return safe_call<Action>(documentApi(), "sync_", &Api::sync, reference());
}
Expected<ObjectIterator> Document::getObjects_() const noexcept {
  return safe_call<Created<ObjectIterator>>(documentApi(), "getObjects_", &Api::getObjects, reference());
}
Expected<void> Document::importPage_(const Page& page, DocumentAsyncCommandCompletionCallback callback,
                                     void* userData) const noexcept {
  return call_async(documentApi(), "importPage_", &Api::importPage, callback, userData, reference(),
                    page.reference());
}

Expected<engine::HistoryManager> Document::getHistoryManager_() const noexcept {
  return safe_call<Created<engine::HistoryManager>>(versionableApi(), "getHistoryManager_",
                                               &QeIVersionable::getHistoryManager, reference());
}
Expected<void> Document::lock_() const noexcept {
  return safe_call<Action>(versionableApi(), "lock_", &QeIVersionable::lock, reference());
}
Expected<void> Document::unlock_() const noexcept {
  return safe_call<Action>(versionableApi(), "unlock_", &QeIVersionable::unlock, reference());
}
Expected<bool> Document::isLocked_() const noexcept {
  return safe_call<Truth>(versionableApi(), "isLocked_", &QeIVersionable::isLocked, reference());
}

void Document::setTemporaryDirectory(const std::string& directory) const { setTemporaryDirectory_(directory).get(); }
bool Document::isModified() const { return isModified_().get(); }
void Document::save(DocumentAsyncCommandCompletionCallback callback, void* userData) const {
  save_(callback, userData).get();
}
void Document::saveAs(const std::string& path, DocumentAsyncCommandCompletionCallback callback, void* userData) const {
  saveAs_(path, callback, userData).get();
}
void Document::saveToTemp(DocumentAsyncCommandCompletionCallback callback, void* userData) const {
  saveToTemp_(callback, userData).get();
}
void Document::discardChanges(DocumentAsyncCommandCompletionCallback callback, void* userData) const {
  discardChanges_(callback, userData).get();
}
void Document::getMetadata(DocumentAsyncCommandCompletionCallback callback, void* userData) const {
  getMetadata_(callback, userData).get();
}
void Document::setMetadata(const json::Json& metadata, DocumentAsyncCommandCompletionCallback callback,
                           void* userData) const {
  setMetadata_(metadata, callback, userData).get();
}
int Document::getPageCount() const { return getPageCount_().get(); }
Page Document::getPageAt(int index) const { return getPageAt_(index).get(); }
Page Document::getPage(const std::string& id) const { return getPage_(id).get(); }
int Document::indexOfPage(const Page& page) const { return indexOfPage_(page).get(); }
Page Document::addPage() const { return addPage_().get(); }
Page Document::addPageWithInk(const ink::Ink& ink) const { return addPageWithInk_(ink).get(); }
void Document::removePage(int index) const { removePage_(index).get(); }
void Document::movePage(int from, int to) const { movePage_(from, to).get(); }
bool Document::containsObject(const std::string& url) const { return containsObject_(url).get(); }
void Document::removeObject(const std::string& url) const { removeObject_(url).get(); }
void Document::addObject(const std::string& url, const std::string& path,
                         DocumentAsyncCommandCompletionCallback callback, void* userData) const {
  addObject_(url, path, callback, userData).get();
}
void Document::extractObjectTo(const std::string& url, const std::string& path,
                               DocumentAsyncCommandCompletionCallback callback, void* userData) const {
  extractObjectTo_(url, path, callback, userData).get();
}
void Document::sync() const { sync_().get(); }
ObjectIterator Document::getObjects() const { return getObjects_().get(); }
void Document::importPage(const Page& page, DocumentAsyncCommandCompletionCallback callback, void* userData) const {
  importPage_(page, callback, userData).get();
}
engine::HistoryManager Document::getHistoryManager() const { return getHistoryManager_().get(); }
void Document::lock() const { lock_().get(); }
void Document::unlock() const { unlock_().get(); }
bool Document::isLocked() const { return isLocked_().get(); }

}  // namespace velinor::document
