// The private halves of the document and page interfaces, on whatever object answers them.
#pragma once

#include <string>

#include "qe/document.h"
#include "velinor/document/content.h"
#include "velinor/document/conventions.h"
#include "velinor/document/document.h"
#include "velinor/document/layout.h"
#include "velinor/document/page.h"
#include "velinor/document/page_selection.h"
#include "velinor/engine/expected.h"
#include "velinor/engine/managed_object.h"
#include "velinor/engine/user_object.h"
#include "velinor/ink/ink.h"
#include "velinor/json/json.h"

namespace velinor::engine {
// A caller's memory block: data and byte count (the capacity on entry when the engine writes into it).
using Blob = QeBlob;
}  // namespace velinor::engine

namespace velinor::document {

class IDocumentPriv : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  IDocumentPriv() noexcept = default;
  explicit IDocumentPriv(const engine::ManagedObject& object)
      : ManagedObject(engine::adopt_reference, engine::acquire_reference(object.reference())) {}

  engine::Expected<void> setStyleSheetFromString_(const std::string& styleSheet,
                                                  DocumentAsyncCommandCompletionCallback callback = nullptr,
                                                  void* userData = nullptr) const noexcept;
  engine::Expected<void> setStyleSheetFromFile_(const std::string& path,
                                                DocumentAsyncCommandCompletionCallback callback = nullptr,
                                                void* userData = nullptr) const noexcept;
  // GET_STYLE hands the callback a const _qeString* over the text, valid during the callback.
  engine::Expected<void> getStyleSheet_(DocumentAsyncCommandCompletionCallback callback,
                                        void* userData = nullptr) const noexcept;
  engine::Expected<std::string> getPathname_() const noexcept;
  engine::Expected<int> getObjectLayoutReferenceCount_(const std::string& url) const noexcept;
  engine::Expected<void> save2_() const noexcept;
  engine::Expected<void> saveAs2_(const std::string& path) const noexcept;
  engine::Expected<void> saveToTemp2_() const noexcept;
  engine::Expected<void> discardChanges2_(bool removeWorkingFiles) const noexcept;
  engine::Expected<json::Json> getMetadata2_() const noexcept;
  engine::Expected<void> setMetadata2_(const json::Json& metadata) const noexcept;
  engine::Expected<void> addObject2_(const std::string& url, const std::string& path) const noexcept;
  engine::Expected<void> extractObjectTo2_(const std::string& url, const std::string& path) const noexcept;
  engine::Expected<Page> importPage2_(const Page& page) const noexcept;
  engine::Expected<void> setStyleSheetFromString2_(const std::string& styleSheet) const noexcept;
  engine::Expected<void> setStyleSheetFromFile2_(const std::string& path) const noexcept;
  engine::Expected<std::string> getStyleSheet2_() const noexcept;
  // All objects; with events also those of event records.
  engine::Expected<ObjectIterator> getObjects2_(bool includeEvents) const noexcept;
  engine::Expected<std::string> getPageIdAt_(int index) const noexcept;
  engine::Expected<Page> cloneAndDetachPage_(int index) const noexcept;
  engine::Expected<void> detachPage_(const Page& page) const noexcept;
  engine::Expected<void> saveMetadataToTemp_() const noexcept;
  engine::Expected<ObjectIterator> getObjectsInPage_(int index) const noexcept;
  engine::Expected<Page> importPage3_(const Page& page, bool importObjects) const noexcept;
  engine::Expected<void> addObjectFromMemory_(const std::string& url, const engine::Blob* blob) const noexcept;
  // The engine writes at most blob->size bytes and leaves the object's byte count in blob->size.
  engine::Expected<void> extractObjectToMemory_(const std::string& url, engine::Blob* blob) const noexcept;
};

class IPagePriv : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  IPagePriv() noexcept = default;
  explicit IPagePriv(const engine::ManagedObject& object)
      : ManagedObject(engine::adopt_reference, engine::acquire_reference(object.reference())) {}

  // Without a priority these act on the LOW style sheet.
  engine::Expected<void> setStyleSheetFromString_(const std::string& styleSheet,
                                                  DocumentAsyncCommandCompletionCallback callback = nullptr,
                                                  void* userData = nullptr) const noexcept;
  engine::Expected<void> setStyleSheetFromFile_(const std::string& path,
                                                DocumentAsyncCommandCompletionCallback callback = nullptr,
                                                void* userData = nullptr) const noexcept;
  engine::Expected<void> getStyleSheet_(DocumentAsyncCommandCompletionCallback callback,
                                        void* userData = nullptr) const noexcept;
  engine::Expected<void> discardChanges2_(bool removeWorkingFiles) const noexcept;
  engine::Expected<json::Json> getMetadata2_() const noexcept;
  engine::Expected<void> setMetadata2_(const json::Json& metadata) const noexcept;
  engine::Expected<void> stackUnder_(const PageSelection& moved, const PageSelection& reference) const noexcept;
  engine::Expected<void> stackAbove_(const PageSelection& moved, const PageSelection& reference) const noexcept;
  engine::Expected<ink::Ink> getInk2_() const noexcept;
  engine::Expected<Layout> getLayout2_() const noexcept;
  engine::Expected<Content> getContent2_() const noexcept;
  engine::Expected<void> paste2_(const PageSelection& selection) const noexcept;
  engine::Expected<void> paste3_(const PageSelection& first, const PageSelection& second) const noexcept;
  engine::Expected<void> setStyleSheetFromString2_(const std::string& styleSheet,
                                                   PageStyleSheetPriority priority) const noexcept;
  engine::Expected<void> setStyleSheetFromFile2_(const std::string& path,
                                                 PageStyleSheetPriority priority) const noexcept;
  engine::Expected<std::string> getStyleSheet2_(PageStyleSheetPriority priority) const noexcept;
  engine::Expected<TypesetData> getUntypesetData_(const ContentField& field, const engine::ManagedObject& selection,
                                                  const ContentProcessor& processor) const noexcept;
  engine::Expected<void> setTextStructureProvider_(const engine::UserObject& provider) const noexcept;
  engine::Expected<bool> containsObject_(const std::string& url) const noexcept;
  engine::Expected<void> extractObjectTo_(const std::string& url, const std::string& path) const noexcept;
  engine::Expected<void> saveMetadataToTemp_() const noexcept;

  // The throwing twins the kit calls.
  void setStyleSheetFromString2(const std::string& styleSheet, PageStyleSheetPriority priority) const;
  std::string getStyleSheet2(PageStyleSheetPriority priority) const;
  ink::Ink getInk2() const;
  Layout getLayout2() const;
  Content getContent2() const;
  void saveMetadataToTemp() const;
  void discardChanges2(bool removeWorkingFiles) const;
  void setTextStructureProvider(const engine::UserObject& provider) const;
};

}  // namespace velinor::document
