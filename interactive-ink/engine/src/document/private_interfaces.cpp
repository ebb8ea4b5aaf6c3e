#include "velinor/document/private_interfaces.h"

#include "../detail.h"
#include "binding.h"

namespace velinor::document {

using detail::safe_call;
using detail::call_async;
using detail::safe_text;
using detail::documentPrivApi;
using detail::kCharset;
using detail::pagePrivApi;
using engine::Action;
using engine::Count;
using engine::Created;
using engine::Expected;
using engine::Truth;
using engine::detail::engine_text;
using DocApi = QeIDocumentPriv;
using PageApi = QeIPage;

// ---- IDocumentPriv

Expected<void> IDocumentPriv::setStyleSheetFromString_(const std::string& styleSheet,
                                                       DocumentAsyncCommandCompletionCallback callback,
                                                       void* userData) const noexcept {
  const _qeString text = engine_text(styleSheet);
  return call_async(documentPrivApi(), "setStyleSheetFromString_", &DocApi::setStyleSheetFromString, callback,
                    userData, reference(), kCharset, &text);
}
Expected<void> IDocumentPriv::setStyleSheetFromFile_(const std::string& path,
                                                     DocumentAsyncCommandCompletionCallback callback,
                                                     void* userData) const noexcept {
  const _qeString text = engine_text(path);
  return call_async(documentPrivApi(), "setStyleSheetFromFile_", &DocApi::setStyleSheetFromFile, callback, userData,
                    reference(), kCharset, &text);
}
Expected<void> IDocumentPriv::getStyleSheet_(DocumentAsyncCommandCompletionCallback callback,
                                             void* userData) const noexcept {
  return call_async(documentPrivApi(), "getStyleSheet_", &DocApi::getStyleSheet, callback, userData, reference());
}
Expected<std::string> IDocumentPriv::getPathname_() const noexcept {
  return safe_text(documentPrivApi(), "getPathname_", &DocApi::getPathname, reference(), kCharset);
}
Expected<int> IDocumentPriv::getObjectLayoutReferenceCount_(const std::string& url) const noexcept {
  const _qeString text = engine_text(url);
  return safe_call<Count<int>>(documentPrivApi(), "getObjectLayoutReferenceCount_", &DocApi::getObjectLayoutReferenceCount,
                          reference(), kCharset, &text);
}
Expected<void> IDocumentPriv::save2_() const noexcept {
  return safe_call<Action>(documentPrivApi(), "save2_", &DocApi::save2, reference());
}
Expected<void> IDocumentPriv::saveAs2_(const std::string& path) const noexcept {
  const _qeString text = engine_text(path);
  return safe_call<Action>(documentPrivApi(), "saveAs2_", &DocApi::saveAs2, reference(), kCharset, &text);
}
Expected<void> IDocumentPriv::saveToTemp2_() const noexcept {
  return safe_call<Action>(documentPrivApi(), "saveToTemp2_", &DocApi::saveToTemp2, reference());
}
Expected<void> IDocumentPriv::discardChanges2_(bool removeWorkingFiles) const noexcept {
  return safe_call<Action>(documentPrivApi(), "discardChanges2_", &DocApi::discardChanges2, reference(),
                      removeWorkingFiles);
}
Expected<json::Json> IDocumentPriv::getMetadata2_() const noexcept {
  return safe_call<Created<json::Json>>(documentPrivApi(), "getMetadata2_", &DocApi::getMetadata2, reference());
}
Expected<void> IDocumentPriv::setMetadata2_(const json::Json& metadata) const noexcept {
  return safe_call<Action>(documentPrivApi(), "setMetadata2_", &DocApi::setMetadata2, reference(), metadata.reference());
}
Expected<void> IDocumentPriv::addObject2_(const std::string& url, const std::string& path) const noexcept {
  const _qeString urlText = engine_text(url);
  const _qeString pathText = engine_text(path);
  return safe_call<Action>(documentPrivApi(), "addObject2_", &DocApi::addObject2, reference(), kCharset, &urlText,
                      &pathText);
}
Expected<void> IDocumentPriv::extractObjectTo2_(const std::string& url, const std::string& path) const noexcept {
  const _qeString urlText = engine_text(url);
  const _qeString pathText = engine_text(path);
  return safe_call<Action>(documentPrivApi(), "extractObjectTo2_", &DocApi::extractObjectTo2, reference(), kCharset,
                      &urlText, &pathText);
}
Expected<Page> IDocumentPriv::importPage2_(const Page& page) const noexcept {
  return safe_call<Created<Page>>(documentPrivApi(), "importPage2_", &DocApi::importPage2, reference(), page.reference());
}
Expected<void> IDocumentPriv::setStyleSheetFromString2_(const std::string& styleSheet) const noexcept {
  const _qeString text = engine_text(styleSheet);
  return safe_call<Action>(documentPrivApi(), "setStyleSheetFromString2_", &DocApi::setStyleSheetFromString2, reference(),
                      kCharset, &text);
}
Expected<void> IDocumentPriv::setStyleSheetFromFile2_(const std::string& path) const noexcept {
  const _qeString text = engine_text(path);
  return safe_call<Action>(documentPrivApi(), "setStyleSheetFromFile2_", &DocApi::setStyleSheetFromFile2, reference(),
                      kCharset, &text);
}
Expected<std::string> IDocumentPriv::getStyleSheet2_() const noexcept {
  return safe_text(documentPrivApi(), "getStyleSheet2_", &DocApi::getStyleSheet2, reference(), kCharset);
}
Expected<ObjectIterator> IDocumentPriv::getObjects2_(bool includeEvents) const noexcept {
  return safe_call<Created<ObjectIterator>>(documentPrivApi(), "getObjects2_", &DocApi::getObjects2, reference(),
                                            includeEvents);
}
Expected<ObjectIterator> IDocumentPriv::getObjectsInPage_(int index) const noexcept {
  return safe_call<Created<ObjectIterator>>(documentPrivApi(), "getObjectsInPage_", &DocApi::getObjectsInPage,
                                            reference(), static_cast<int32_t>(index));
}
Expected<std::string> IDocumentPriv::getPageIdAt_(int index) const noexcept {
  return safe_text(documentPrivApi(), "getPageIdAt_", &DocApi::getPageIdAt, reference(), static_cast<int32_t>(index),
                   kCharset);
}
Expected<Page> IDocumentPriv::cloneAndDetachPage_(int index) const noexcept {
  return safe_call<Created<Page>>(documentPrivApi(), "cloneAndDetachPage_", &DocApi::cloneAndDetachPage, reference(),
                             static_cast<int32_t>(index));
}
Expected<void> IDocumentPriv::detachPage_(const Page& page) const noexcept {
  return safe_call<Action>(documentPrivApi(), "detachPage_", &DocApi::detachPage, reference(), page.reference());
}
Expected<void> IDocumentPriv::saveMetadataToTemp_() const noexcept {
  return safe_call<Action>(documentPrivApi(), "saveMetadataToTemp_", &DocApi::saveMetadataToTemp, reference());
}
Expected<Page> IDocumentPriv::importPage3_(const Page& page, bool importObjects) const noexcept {
  return safe_call<Created<Page>>(documentPrivApi(), "importPage3_", &DocApi::importPage3, reference(), page.reference(),
                             importObjects);
}
Expected<void> IDocumentPriv::addObjectFromMemory_(const std::string& url, const engine::Blob* blob) const noexcept {
  const _qeString text = engine_text(url);
  return safe_call<Action>(documentPrivApi(), "addObjectFromMemory_", &DocApi::addObjectFromMemory, reference(), kCharset,
                      &text, blob);
}
Expected<void> IDocumentPriv::extractObjectToMemory_(const std::string& url, engine::Blob* blob) const noexcept {
  const _qeString text = engine_text(url);
  return safe_call<Action>(documentPrivApi(), "extractObjectToMemory_", &DocApi::extractObjectToMemory, reference(),
                      kCharset, &text, blob);
}

// ---- IPagePriv

Expected<void> IPagePriv::setStyleSheetFromString_(const std::string& styleSheet,
                                                   DocumentAsyncCommandCompletionCallback callback,
                                                   void* userData) const noexcept {
  const _qeString text = engine_text(styleSheet);
  return call_async(pagePrivApi(), "setStyleSheetFromString_", &PageApi::setStyleSheetFromString, callback, userData,
                    reference(), kCharset, &text);
}
Expected<void> IPagePriv::setStyleSheetFromFile_(const std::string& path,
                                                 DocumentAsyncCommandCompletionCallback callback,
                                                 void* userData) const noexcept {
  const _qeString text = engine_text(path);
  return call_async(pagePrivApi(), "setStyleSheetFromFile_", &PageApi::setStyleSheetFromFile, callback, userData,
                    reference(), kCharset, &text);
}
Expected<void> IPagePriv::getStyleSheet_(DocumentAsyncCommandCompletionCallback callback,
                                         void* userData) const noexcept {
  return call_async(pagePrivApi(), "getStyleSheet_", &PageApi::getStyleSheet, callback, userData, reference());
}
Expected<void> IPagePriv::discardChanges2_(bool removeWorkingFiles) const noexcept {
  return safe_call<Action>(pagePrivApi(), "discardChanges2_", &PageApi::discardChanges2, reference(), removeWorkingFiles);
}
Expected<json::Json> IPagePriv::getMetadata2_() const noexcept {
  return safe_call<Created<json::Json>>(pagePrivApi(), "getMetadata2_", &PageApi::getMetadata2, reference());
}
Expected<void> IPagePriv::setMetadata2_(const json::Json& metadata) const noexcept {
  return safe_call<Action>(pagePrivApi(), "setMetadata2_", &PageApi::setMetadata2, reference(), metadata.reference());
}
Expected<void> IPagePriv::stackUnder_(const PageSelection& moved, const PageSelection& reference) const noexcept {
  return safe_call<Action>(pagePrivApi(), "stackUnder_", &PageApi::stackUnder, this->reference(), moved.reference(),
                           reference.reference());
}
Expected<void> IPagePriv::stackAbove_(const PageSelection& moved, const PageSelection& reference) const noexcept {
  return safe_call<Action>(pagePrivApi(), "stackAbove_", &PageApi::stackAbove, this->reference(), moved.reference(),
                           reference.reference());
}
Expected<Layout> IPagePriv::getLayout2_() const noexcept {
  return safe_call<Created<Layout>>(pagePrivApi(), "getLayout2_", &PageApi::getLayout2, reference());
}
Expected<Content> IPagePriv::getContent2_() const noexcept {
  return safe_call<Created<Content>>(pagePrivApi(), "getContent2_", &PageApi::getContent2, reference());
}
Expected<void> IPagePriv::paste2_(const PageSelection& selection) const noexcept {
  return safe_call<Action>(pagePrivApi(), "paste2_", &PageApi::paste2, reference(), selection.reference());
}
Expected<void> IPagePriv::paste3_(const PageSelection& first, const PageSelection& second) const noexcept {
  return safe_call<Action>(pagePrivApi(), "paste3_", &PageApi::paste3, reference(), first.reference(),
                           second.reference());
}
Expected<TypesetData> IPagePriv::getUntypesetData_(const ContentField& field, const engine::ManagedObject& selection,
                                                   const ContentProcessor& processor) const noexcept {
  return safe_call<Created<TypesetData>>(pagePrivApi(), "getUntypesetData_", &PageApi::getUntypesetData, reference(),
                                         field.reference(), selection.reference(), processor.reference());
}
Expected<ink::Ink> IPagePriv::getInk2_() const noexcept {
  return safe_call<Created<ink::Ink>>(pagePrivApi(), "getInk2_", &PageApi::getInk2, reference());
}
Expected<void> IPagePriv::setStyleSheetFromString2_(const std::string& styleSheet,
                                                    PageStyleSheetPriority priority) const noexcept {
  const _qeString text = engine_text(styleSheet);
  return safe_call<Action>(pagePrivApi(), "setStyleSheetFromString2_", &PageApi::setStyleSheetFromString2, reference(),
                      kCharset, &text, static_cast<uint32_t>(priority));
}
Expected<void> IPagePriv::setStyleSheetFromFile2_(const std::string& path,
                                                  PageStyleSheetPriority priority) const noexcept {
  const _qeString text = engine_text(path);
  return safe_call<Action>(pagePrivApi(), "setStyleSheetFromFile2_", &PageApi::setStyleSheetFromFile2, reference(),
                      kCharset, &text, static_cast<uint32_t>(priority));
}
Expected<std::string> IPagePriv::getStyleSheet2_(PageStyleSheetPriority priority) const noexcept {
  return safe_text(pagePrivApi(), "getStyleSheet2_", &PageApi::getStyleSheet2, reference(),
                   static_cast<uint32_t>(priority), kCharset);
}
Expected<void> IPagePriv::setTextStructureProvider_(const engine::UserObject& provider) const noexcept {
  return safe_call<Action>(pagePrivApi(), "setTextStructureProvider_", &PageApi::setTextStructureProvider, reference(),
                      provider.reference());
}
Expected<bool> IPagePriv::containsObject_(const std::string& url) const noexcept {
  const _qeString text = engine_text(url);
  return safe_call<Truth>(pagePrivApi(), "containsObject_", &PageApi::containsObject, reference(), kCharset, &text);
}
Expected<void> IPagePriv::extractObjectTo_(const std::string& url, const std::string& path) const noexcept {
  const _qeString urlText = engine_text(url);
  const _qeString pathText = engine_text(path);
  return safe_call<Action>(pagePrivApi(), "extractObjectTo_", &PageApi::extractObjectTo, reference(), kCharset, &urlText,
                      &pathText);
}
Expected<void> IPagePriv::saveMetadataToTemp_() const noexcept {
  return safe_call<Action>(pagePrivApi(), "saveMetadataToTemp_", &PageApi::saveMetadataToTemp, reference());
}

void IPagePriv::setStyleSheetFromString2(const std::string& styleSheet, PageStyleSheetPriority priority) const {
  setStyleSheetFromString2_(styleSheet, priority).get();
}
std::string IPagePriv::getStyleSheet2(PageStyleSheetPriority priority) const {
  return getStyleSheet2_(priority).get();
}
ink::Ink IPagePriv::getInk2() const { return getInk2_().get(); }
Layout IPagePriv::getLayout2() const { return getLayout2_().get(); }
Content IPagePriv::getContent2() const { return getContent2_().get(); }
void IPagePriv::saveMetadataToTemp() const { saveMetadataToTemp_().get(); }
void IPagePriv::discardChanges2(bool removeWorkingFiles) const { discardChanges2_(removeWorkingFiles).get(); }
void IPagePriv::setTextStructureProvider(const engine::UserObject& provider) const {
  setTextStructureProvider_(provider).get();
}

}  // namespace velinor::document
