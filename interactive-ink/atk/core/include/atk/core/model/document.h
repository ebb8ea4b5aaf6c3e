// The kit's handle on one notebook package: one `Document` per open file in the process, found again by
// path or by engine document. Pages and model locks hold it; the registry refers to it only weakly.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "velinor/document/document.h"
#include "velinor/ink/stroke.h"
#include "velinor/json/json.h"

namespace atk::core {

class Page;

// Orders registry names bytewise, a shorter name before a longer one with the same beginning.
struct MapCompare {
  bool operator()(const std::string& a, const std::string& b) const;
};

// The ink channels of every new page.
struct DocumentConfiguration {
  static const std::string HORIZONTAL_POSITION_CHANNEL;  // "X"
  static const std::string VERTICAL_POSITION_CHANNEL;    // "Y"
  static const std::string PRESSURE_CHANNEL;             // "F"
  static const std::string TIMING_CHANNEL;               // "T"
  static const std::string CHANNEL_UNIT;                 // "mm"
  static const std::string TIMING_UNIT;                  // "ms"
  static constexpr const char* POINTER_INFO_SIGNATURE = "FFFJ";

  // X (mm), Y (mm), F, T (ms); an empty format when a fresh builder already has channels.
  static velinor::ink::InkStrokeFormat inkStrokeFormat();
};

class Document {
 public:
  enum IOControlAction { DESTROYING = 0, SAVED = 1, SAVED_TO_TEMP = 2 };

  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  ~Document();

  static std::shared_ptr<Document> open(const std::string& path, const std::string& tempDirectory, bool flag,
                                        bool create);
  static std::shared_ptr<Document> open(const std::string& path, const std::string& tempDirectory, bool create);
  static std::shared_ptr<Document> open(const std::string& path, const char* tempDirectory, bool create);
  static std::shared_ptr<Document> open(const std::string& path, bool create);
  // A new package on a fresh temporary file name.
  static std::shared_ptr<Document> openTemp();
  // The kit document of an engine document, made and registered on first sight.
  static std::shared_ptr<Document> retrieve(const velinor::document::Document& document);
  static bool isOpened(const std::string& path);
  // Saves under `path`, then deletes the old file; answers whether the deletion succeeded.
  static bool move(const std::shared_ptr<Document>& document, const std::string& path);
  static void removeOnDestroy(const std::shared_ptr<Document>& document);
  static velinor::document::Document openOrCreate(_qeReference* engine, const std::string& path,
                                                  const std::string& tempDirectory, bool flag, bool create);
  // ".tmp<pid>-<thread>-<id>~": pid and thread in lower-case hexadecimal, at least 8 digits, never cut.
  static std::string temporaryName(uint64_t processId, uint64_t threadId, unsigned id);

  unsigned sessionID() const { return mId; }
  velinor::document::Document _document() const { return mDocument; }
  std::string filePath() const;
  bool existsOnFileSystem() const;
  bool isModified() const;
  velinor::json::Json metadata();
  void setMetadata(const velinor::json::Json& metadata);
  std::string styleSheet();
  void setStyleSheetFromFile(const std::string& path);
  void setStyleSheetFromString(const std::string& text);
  void setTemporaryDirectory(const std::string& path);
  void sync();
  void discardUnSavedChanges(bool removeWorkingFiles);
  void save();
  void saveToTemp();
  void saveAs(const std::string& path);
  bool move(const std::string& path);

  int numberOfPages() const;
  bool hasPages() const { return numberOfPages() != 0; }
  std::string pageId(int index);
  Page page(int index);
  Page page(const std::string& id);
  int indexOfPage(const Page& page);
  Page importPage(const Page& page);
  Page addPageAt(int index);
  Page addPage();
  bool removePageAt(int index);
  bool removeFirstPage();
  bool removeLastPage();
  void movePage(int from, int to);

  void removeOnDestroy() { mRemoveOnDestroy = true; }
  bool willBeRemoved() const { return mRemoveOnDestroy; }
  bool callbackPending() const { return false; }
  void setIOControlCallback(std::function<void(IOControlAction)> callback) { mIOControlCallback = std::move(callback); }

  void setStoragePolicy();
  void setStorageEncodingPolicy();
  void setAutoCleanUp(bool autoCleanUp);

 private:
  Document(unsigned id, const std::string& path, const std::string& tempDirectory, bool flag, bool create);
  Document(unsigned id, const velinor::document::Document& document);
  Document(unsigned id, const std::string& temporaryName);
  void init();
  void callHook(IOControlAction action);
  // Saves under the normalized path, then replaces every registry name of this id by it.
  void rename(const std::string& normalizedPath);

  unsigned mId;
  velinor::document::Document mDocument;
  bool mRemoveOnDestroy = false;
  std::function<void(IOControlAction)> mIOControlCallback;
};

}  // namespace atk::core
