// A page of a document of the document module, and the page interface on any object that answers it.
#pragma once

#include <cstdint>
#include <string>

#include "velinor/document/content.h"
#include "velinor/document/conventions.h"
#include "velinor/document/layout.h"
#include "velinor/document/page_selection.h"
#include "velinor/engine/expected.h"
#include "velinor/engine/history.h"
#include "velinor/engine/managed_object.h"
#include "velinor/engine/user_object.h"
#include "velinor/ink/ink.h"
#include "velinor/json/json.h"

namespace velinor::document {

class Document;

class Page : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  Page() noexcept = default;

  engine::Expected<Document> getDocument_() const noexcept;
  engine::Expected<std::string> getId_() const noexcept;
  // The listener carries the kit's page-listener tables.
  engine::Expected<void> addListener_(const engine::UserObject& listener) const noexcept;
  engine::Expected<void> removeListener_(const engine::UserObject& listener) const noexcept;
  engine::Expected<bool> isModified_() const noexcept;
  engine::Expected<void> save_(DocumentAsyncCommandCompletionCallback callback = nullptr,
                               void* userData = nullptr) const noexcept;
  engine::Expected<void> saveToTemp_(DocumentAsyncCommandCompletionCallback callback = nullptr,
                                     void* userData = nullptr) const noexcept;
  engine::Expected<void> discardChanges_(DocumentAsyncCommandCompletionCallback callback = nullptr,
                                         void* userData = nullptr) const noexcept;
  engine::Expected<void> getMetadata_(DocumentAsyncCommandCompletionCallback callback,
                                      void* userData = nullptr) const noexcept;
  engine::Expected<void> setMetadata_(const json::Json& metadata,
                                      DocumentAsyncCommandCompletionCallback callback = nullptr,
                                      void* userData = nullptr) const noexcept;
  // The ink, layout and content arrive in the command's result word.
  engine::Expected<void> getInk_(DocumentAsyncCommandCompletionCallback callback,
                                 void* userData = nullptr) const noexcept;
  engine::Expected<void> getLayout_(DocumentAsyncCommandCompletionCallback callback,
                                    void* userData = nullptr) const noexcept;
  engine::Expected<void> getContent_(DocumentAsyncCommandCompletionCallback callback,
                                     void* userData = nullptr) const noexcept;
  // Edits of the selected items.
  engine::Expected<void> erase_(const PageSelection& selection) const noexcept;
  // The transform is passed to the engine as given.
  engine::Expected<void> transform_(const PageSelection& selection, const ink::Transform* transform) const noexcept;
  engine::Expected<void> paste_(const PageSelection& selection, DocumentAsyncCommandCompletionCallback callback = nullptr,
                                void* userData = nullptr) const noexcept;
  engine::Expected<void> bringToFront_(const PageSelection& selection) const noexcept;
  engine::Expected<void> pushToBack_(const PageSelection& selection) const noexcept;
  engine::Expected<void> moveToLayer_(const PageSelection& selection, const LayerIterator& layer) const noexcept;
  engine::Expected<void> sync_() const noexcept;
  engine::Expected<bool> isObjectAssociatedWithInkSegment_(const engine::ManagedObject& object) const noexcept;
  engine::Expected<ink::InkSegment> getInkSegmentForObject_(const engine::ManagedObject& object) const noexcept;
  engine::Expected<bool> isObjectAssociatedWithInkTagId_(const engine::ManagedObject& object) const noexcept;
  // All 64 bits set is the failure, never a tag id.
  engine::Expected<int64_t> getInkTagIdForObject_(const engine::ManagedObject& object) const noexcept;
  // `selection` is the engine object of a page selection.
  engine::Expected<TypesetData> getTypesetData_(const ContentField& field, const engine::ManagedObject& selection,
                                                const ContentProcessor& processor) const noexcept;

  engine::Expected<engine::HistoryManager> getHistoryManager_() const noexcept;
  engine::Expected<void> lock_() const noexcept;
  engine::Expected<void> unlock_() const noexcept;
  engine::Expected<bool> isLocked_() const noexcept;

  // Throwing twins.
  Document getDocument() const;
  std::string getId() const;
  void addListener(const engine::UserObject& listener) const;
  void removeListener(const engine::UserObject& listener) const;
  bool isModified() const;
  void save(DocumentAsyncCommandCompletionCallback callback = nullptr, void* userData = nullptr) const;
  void saveToTemp(DocumentAsyncCommandCompletionCallback callback = nullptr, void* userData = nullptr) const;
  void discardChanges(DocumentAsyncCommandCompletionCallback callback = nullptr, void* userData = nullptr) const;
  void getMetadata(DocumentAsyncCommandCompletionCallback callback, void* userData = nullptr) const;
  void setMetadata(const json::Json& metadata, DocumentAsyncCommandCompletionCallback callback = nullptr,
                   void* userData = nullptr) const;
  void getInk(DocumentAsyncCommandCompletionCallback callback, void* userData = nullptr) const;
  void getLayout(DocumentAsyncCommandCompletionCallback callback, void* userData = nullptr) const;
  void getContent(DocumentAsyncCommandCompletionCallback callback, void* userData = nullptr) const;
  void erase(const PageSelection& selection) const;
  void transform(const PageSelection& selection, const ink::Transform* transform) const;
  void paste(const PageSelection& selection, DocumentAsyncCommandCompletionCallback callback = nullptr,
             void* userData = nullptr) const;
  void bringToFront(const PageSelection& selection) const;
  void pushToBack(const PageSelection& selection) const;
  void moveToLayer(const PageSelection& selection, const LayerIterator& layer) const;
  void sync() const;
  bool isObjectAssociatedWithInkSegment(const engine::ManagedObject& object) const;
  ink::InkSegment getInkSegmentForObject(const engine::ManagedObject& object) const;
  bool isObjectAssociatedWithInkTagId(const engine::ManagedObject& object) const;
  int64_t getInkTagIdForObject(const engine::ManagedObject& object) const;
  TypesetData getTypesetData(const ContentField& field, const engine::ManagedObject& selection,
                             const ContentProcessor& processor) const;
  engine::HistoryManager getHistoryManager() const;
  void lock() const;
  void unlock() const;
  bool isLocked() const;
};

// The page interface on whatever object answers it; it behaves as Page.
class IPage : public Page {
 public:
  using Page::Page;
  IPage() noexcept = default;
  explicit IPage(const engine::ManagedObject& object)
      : Page(engine::adopt_reference, engine::acquire_reference(object.reference())) {}
};

}  // namespace velinor::document
