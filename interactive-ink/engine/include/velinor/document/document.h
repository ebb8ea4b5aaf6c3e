// A document of the document module: a package on disk or a scratch document in memory.
#pragma once

#include <cstdint>
#include <string>

#include "velinor/document/conventions.h"
#include "velinor/document/layout.h"
#include "velinor/engine/expected.h"
#include "velinor/engine/history.h"
#include "velinor/engine/managed_object.h"
#include "velinor/ink/ink.h"
#include "velinor/json/json.h"

namespace velinor::document {

class Page;

class Document : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  // A document without a file; the kit takes scratch pages from it.
  Document();
  // Opens or creates the package at `path`, working in `temporaryDirectory`.
  Document(const std::string& path, const std::string& temporaryDirectory);
  Document(const std::string& path, const std::string& temporaryDirectory, bool createParentDirectories,
           bool truncate);

  // Auto-save (one byte); a refusal throws the code alone.
  bool getAutoSave() const;
  void setAutoSave(bool autoSave) const;

  engine::Expected<void> setTemporaryDirectory_(const std::string& directory) const noexcept;
  engine::Expected<bool> isModified_() const noexcept;
  engine::Expected<void> save_(DocumentAsyncCommandCompletionCallback callback = nullptr,
                               void* userData = nullptr) const noexcept;
  engine::Expected<void> saveAs_(const std::string& path, DocumentAsyncCommandCompletionCallback callback = nullptr,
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
  engine::Expected<int> getPageCount_() const noexcept;
  engine::Expected<Page> getPageAt_(int index) const noexcept;
  engine::Expected<Page> getPage_(const std::string& id) const noexcept;
  engine::Expected<int> indexOfPage_(const Page& page) const noexcept;
  engine::Expected<Page> addPage_() const noexcept;
  // The new page holds `ink` and comes last.
  engine::Expected<Page> addPageWithInk_(const ink::Ink& ink) const noexcept;
  engine::Expected<void> removePage_(int index) const noexcept;
  engine::Expected<void> movePage_(int from, int to) const noexcept;
  engine::Expected<bool> containsObject_(const std::string& url) const noexcept;
  engine::Expected<void> removeObject_(const std::string& url) const noexcept;
  engine::Expected<void> addObject_(const std::string& url, const std::string& path,
                                    DocumentAsyncCommandCompletionCallback callback = nullptr,
                                    void* userData = nullptr) const noexcept;
  engine::Expected<void> extractObjectTo_(const std::string& url, const std::string& path,
                                          DocumentAsyncCommandCompletionCallback callback = nullptr,
                                          void* userData = nullptr) const noexcept;
  engine::Expected<void> sync_() const noexcept;
  // The package's stored objects.
  engine::Expected<ObjectIterator> getObjects_() const noexcept;
  engine::Expected<void> importPage_(const Page& page, DocumentAsyncCommandCompletionCallback callback = nullptr,
                                     void* userData = nullptr) const noexcept;

  engine::Expected<engine::HistoryManager> getHistoryManager_() const noexcept;
  engine::Expected<void> lock_() const noexcept;
  engine::Expected<void> unlock_() const noexcept;
  engine::Expected<bool> isLocked_() const noexcept;

  // Throwing twins.
  void setTemporaryDirectory(const std::string& directory) const;
  bool isModified() const;
  void save(DocumentAsyncCommandCompletionCallback callback = nullptr, void* userData = nullptr) const;
  void saveAs(const std::string& path, DocumentAsyncCommandCompletionCallback callback = nullptr,
              void* userData = nullptr) const;
  void saveToTemp(DocumentAsyncCommandCompletionCallback callback = nullptr, void* userData = nullptr) const;
  void discardChanges(DocumentAsyncCommandCompletionCallback callback = nullptr, void* userData = nullptr) const;
  void getMetadata(DocumentAsyncCommandCompletionCallback callback, void* userData = nullptr) const;
  void setMetadata(const json::Json& metadata, DocumentAsyncCommandCompletionCallback callback = nullptr,
                   void* userData = nullptr) const;
  int getPageCount() const;
  Page getPageAt(int index) const;
  Page getPage(const std::string& id) const;
  int indexOfPage(const Page& page) const;
  Page addPage() const;
  Page addPageWithInk(const ink::Ink& ink) const;
  void removePage(int index) const;
  void movePage(int from, int to) const;
  bool containsObject(const std::string& url) const;
  void removeObject(const std::string& url) const;
  void addObject(const std::string& url, const std::string& path,
                 DocumentAsyncCommandCompletionCallback callback = nullptr, void* userData = nullptr) const;
  void extractObjectTo(const std::string& url, const std::string& path,
                       DocumentAsyncCommandCompletionCallback callback = nullptr, void* userData = nullptr) const;
  void sync() const;
  ObjectIterator getObjects() const;
  void importPage(const Page& page, DocumentAsyncCommandCompletionCallback callback = nullptr,
                  void* userData = nullptr) const;
  engine::HistoryManager getHistoryManager() const;
  void lock() const;
  void unlock() const;
  bool isLocked() const;
};

}  // namespace velinor::document
