#include "atk/core/model/document.h"

#include <pthread.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "atk/core/file_utils.h"
#include "atk/core/model/page.h"
#include "atk/core/transaction.h"
#include "qe/ink.h"
#include "qe/qe.h"
#include "velinor/document/private_interfaces.h"
#include "velinor/engine/context.h"
#include "velinor/engine/error.h"

namespace atk::core {

using velinor::engine::EngineError;
using velinor::engine::IVersionable;

bool MapCompare::operator()(const std::string& a, const std::string& b) const { return stringOrder(a, b); }

const std::string DocumentConfiguration::HORIZONTAL_POSITION_CHANNEL = "X";
const std::string DocumentConfiguration::VERTICAL_POSITION_CHANNEL = "Y";
const std::string DocumentConfiguration::PRESSURE_CHANNEL = "F";
const std::string DocumentConfiguration::TIMING_CHANNEL = "T";
const std::string DocumentConfiguration::CHANNEL_UNIT = "mm";
const std::string DocumentConfiguration::TIMING_UNIT = "ms";

velinor::ink::InkStrokeFormat DocumentConfiguration::inkStrokeFormat() {
  velinor::ink::InkStrokeFormatBuilder builder;
  if (builder.getChannelCount_().get() != 0) return velinor::ink::InkStrokeFormat();
  builder.addChannel_(HORIZONTAL_POSITION_CHANNEL).get();
  builder.setChannelUnit_(HORIZONTAL_POSITION_CHANNEL, CHANNEL_UNIT).get();
  builder.addChannel_(VERTICAL_POSITION_CHANNEL).get();
  builder.setChannelUnit_(VERTICAL_POSITION_CHANNEL, CHANNEL_UNIT).get();
  builder.addChannel_(PRESSURE_CHANNEL).get();
  builder.addChannel_(TIMING_CHANNEL).get();
  builder.setChannelUnit_(TIMING_CHANNEL, TIMING_UNIT).get();
  return builder.createStrokeFormat_().get();
}

namespace {

// The registry. A document whose last owner goes while the mutex is held unregisters itself on the same
// thread, hence the recursive mutex.
std::recursive_mutex mStaticMutex;
std::map<std::string, unsigned, MapCompare> mOpenedIds;
std::map<unsigned, std::weak_ptr<Document>> mOpenedDocuments;
unsigned nextUID = 0;

_qeReference* engineOrThrow() {
  _qeReference* engine = velinor::engine::Context::raw_engine();
  if (!engine) throw std::runtime_error("Context not configured");
  return engine;
}

std::string enginePath(const velinor::document::Document& document) {
  return velinor::document::IDocumentPriv(document).getPathname_().get();
}

void eraseNamesOf(unsigned id) {
  for (auto it = mOpenedIds.begin(); it != mOpenedIds.end();) {
    if (it->second == id)
      it = mOpenedIds.erase(it);
    else
      ++it;
  }
}

// Whether a live document other than `id` is registered under `path`.
bool otherLiveDocumentAt(const std::string& path, unsigned id) {
  const auto name = mOpenedIds.find(path);
  if (name == mOpenedIds.end() || name->second == id) return false;
  const auto entry = mOpenedDocuments.find(name->second);
  return entry != mOpenedDocuments.end() && !entry->second.expired();
}

template <typename T>
void setProperty(const velinor::document::Document& document, int32_t key, T value) {
  (void)qeSetProperty(engineOrThrow(), document.reference(), key, &value, static_cast<int32_t>(sizeof(value)));
}

}  // namespace

std::string Document::temporaryName(uint64_t processId, uint64_t threadId, unsigned id) {
  char text[96];
  std::snprintf(text, sizeof(text), ".tmp%08" PRIx64 "-%08" PRIx64 "-%x~", processId, threadId, id);
  return text;
}

velinor::document::Document Document::openOrCreate(_qeReference*, const std::string& path,
                                                   const std::string& tempDirectory, bool flag, bool create) {
  if (path.empty()) throw std::runtime_error("empty path not allowed");
  std::string temp = tempDirectory;
  if (temp.empty()) {
    const velinor::io::FileSystem files = fileSystem();
    if (files.hasTempDir_().get()) temp = files.getTempDir_().get();
  }
  return velinor::document::Document(path, temp, flag, create);
}

Document::Document(unsigned id, const std::string& path, const std::string& tempDirectory, bool flag, bool create)
    : mId(id), mDocument(openOrCreate(velinor::engine::Context::raw_engine(), path, tempDirectory, flag, create)) {
  init();
}

Document::Document(unsigned id, const velinor::document::Document& document) : mId(id), mDocument(document) {
  init();
}

Document::Document(unsigned id, const std::string& temporaryName)
    : mId(id), mDocument(openOrCreate(engineOrThrow(), temporaryName, "", false, true)) {
  init();
}

void Document::init() {
  engineOrThrow();
  mRemoveOnDestroy = false;
  setStoragePolicy();
  setStorageEncodingPolicy();
}

void Document::setStoragePolicy() { setProperty<int32_t>(mDocument, 0x0C800064, 1); }
void Document::setStorageEncodingPolicy() { setProperty<int32_t>(mDocument, 0x0C800066, 1); }
void Document::setAutoCleanUp(bool autoCleanUp) {
  setProperty<uint8_t>(mDocument, 0x0C800065, autoCleanUp ? 1 : 0);
}

std::shared_ptr<Document> Document::open(const std::string& path, const std::string& tempDirectory, bool flag,
                                         bool create) {
  const std::string normalized = getNormalizedPath(path);
  const std::string temp = getNormalizedPath(tempDirectory);
  std::shared_ptr<Document> result;
  std::lock_guard<std::recursive_mutex> lock(mStaticMutex);
  const auto name = mOpenedIds.find(normalized);
  if (name != mOpenedIds.end()) {
    const auto entry = mOpenedDocuments.find(name->second);
    if (entry != mOpenedDocuments.end()) result = entry->second.lock();
    if (result) return result;
  }
  const unsigned id = ++nextUID;
  result.reset(new Document(id, normalized, temp, flag, create));
  mOpenedIds[normalized] = id;
  mOpenedIds[enginePath(result->mDocument)] = id;
  mOpenedDocuments[id] = result;
  return result;
}

std::shared_ptr<Document> Document::open(const std::string& path, const std::string& tempDirectory, bool create) {
  return open(path, tempDirectory, false, create);
}
std::shared_ptr<Document> Document::open(const std::string& path, const char* tempDirectory, bool create) {
  return open(path, std::string(tempDirectory ? tempDirectory : ""), create);
}
std::shared_ptr<Document> Document::open(const std::string& path, bool create) { return open(path, "", create); }

std::shared_ptr<Document> Document::openTemp() {
  engineOrThrow();
  const uint64_t processId = static_cast<uint64_t>(getpid());
  const uint64_t threadId = static_cast<uint64_t>(pthread_self());
  std::shared_ptr<Document> result;
  std::lock_guard<std::recursive_mutex> lock(mStaticMutex);
  // A name that already exists on disk is somebody else's file: draw further ids until one is free.
  const velinor::io::FileSystem files = fileSystem();
  std::string name;
  unsigned id = 0;
  do {
    id = ++nextUID;
    name = temporaryName(processId, threadId, id);
  } while (files.exists_(name).get() || isOpened(name));
  result.reset(new Document(id, name));
  mOpenedIds[enginePath(result->mDocument)] = id;
  mOpenedDocuments[id] = result;
  return result;
}

namespace {
// The live document registered under `path` or wrapping `document`; under the registry mutex. `expired`
// keeps the last owners met on the way, to be released after the mutex.
std::shared_ptr<Document> findLive(const std::string& path, const velinor::document::Document& document,
                                   std::vector<std::shared_ptr<Document>>& expired) {
  const auto name = mOpenedIds.find(path);
  if (name != mOpenedIds.end())
    if (std::shared_ptr<Document> live = mOpenedDocuments[name->second].lock()) return live;
  _qeReference* engine = velinor::engine::Context::raw_engine();
  for (const auto& [id, weak] : mOpenedDocuments) {
    std::shared_ptr<Document> live = weak.lock();
    if (!live) continue;
    const velinor::document::Document mine = live->_document();
    bool same = false;
    if (mine.isNull() || document.isNull()) {
      same = mine.isNull() && document.isNull();
    } else {
      const int32_t answer = qeIsSame(engine, mine.reference(), document.reference());
      if (answer == -1) throw EngineError(qeGetError(engine), qeGetErrorMessage(engine));
      same = answer == 1;
    }
    if (same) return live;
    expired.push_back(std::move(live));
  }
  return nullptr;
}
}  // namespace

// The engine calls that take the document's own lock (its path name, its properties) run outside the
// registry mutex: a page callback that holds that lock may be waiting for the registry.
std::shared_ptr<Document> Document::retrieve(const velinor::document::Document& document) {
  const std::string path = enginePath(document);
  std::vector<std::shared_ptr<Document>> released;
  std::shared_ptr<Document> made;
  unsigned id = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(mStaticMutex);
    if (std::shared_ptr<Document> live = findLive(path, document, released)) return live;
    id = ++nextUID;
  }
  made.reset(new Document(id, document));
  std::lock_guard<std::recursive_mutex> lock(mStaticMutex);
  // Another thread may have wrapped it meanwhile: its document wins, ours goes after the mutex.
  if (std::shared_ptr<Document> live = findLive(path, document, released)) {
    released.push_back(std::move(made));
    return live;
  }
  mOpenedIds[path] = id;
  mOpenedDocuments[id] = made;
  return made;
}

bool Document::isOpened(const std::string& path) {
  if (path.empty()) return false;
  const std::string normalized = getNormalizedPath(path);
  std::lock_guard<std::recursive_mutex> lock(mStaticMutex);
  return mOpenedIds.count(normalized) != 0;
}

void Document::rename(const std::string& normalizedPath) {
  std::lock_guard<std::recursive_mutex> lock(mStaticMutex);
  // The registry changes only once the engine has saved.
  velinor::document::IDocumentPriv(mDocument).saveAs2_(normalizedPath).get();
  eraseNamesOf(mId);
  mOpenedIds[normalizedPath] = mId;
  const std::string now = filePath();
  mOpenedIds[now] = mId;
}

void Document::saveAs(const std::string& path) { rename(getNormalizedPath(path)); }

bool Document::move(const std::shared_ptr<Document>& document, const std::string& path) {
  if (!document) return false;
  const std::string oldPath = document->filePath();
  const std::string normalized = getNormalizedPath(path);
  document->rename(normalized);
  // Onto its own path: the old file is the new one.
  if (document->filePath() == oldPath || normalized == oldPath) return false;
  {
    std::lock_guard<std::recursive_mutex> lock(mStaticMutex);
    if (otherLiveDocumentAt(oldPath, document->mId)) return false;
  }
  return fileSystem().unlink_(oldPath).valid;
}

bool Document::move(const std::string& path) { return move(retrieve(mDocument), path); }

void Document::removeOnDestroy(const std::shared_ptr<Document>& document) {
  if (document) document->removeOnDestroy();
}

std::string Document::filePath() const { return enginePath(mDocument); }

bool Document::existsOnFileSystem() const { return fileSystem().exists_(filePath()).get(); }

bool Document::isModified() const { return mDocument.isModified_().get(); }

velinor::json::Json Document::metadata() { return velinor::document::IDocumentPriv(mDocument).getMetadata2_().get(); }

void Document::setMetadata(const velinor::json::Json& metadata) {
  velinor::document::IDocumentPriv(mDocument).setMetadata2_(metadata).get();
}

std::string Document::styleSheet() { return velinor::document::IDocumentPriv(mDocument).getStyleSheet2_().get(); }

void Document::setStyleSheetFromFile(const std::string& path) {
  velinor::document::IDocumentPriv(mDocument).setStyleSheetFromFile2_(path).get();
}

void Document::setStyleSheetFromString(const std::string& text) {
  velinor::document::IDocumentPriv(mDocument).setStyleSheetFromString2_(text).get();
}

void Document::setTemporaryDirectory(const std::string& path) { mDocument.setTemporaryDirectory_(path).get(); }
void Document::sync() { mDocument.sync_().get(); }

void Document::discardUnSavedChanges(bool removeWorkingFiles) {
  velinor::document::IDocumentPriv(mDocument).discardChanges2_(removeWorkingFiles).get();
}

void Document::callHook(IOControlAction action) {
  if (mIOControlCallback) mIOControlCallback(action);
}

void Document::save() {
  velinor::document::IDocumentPriv(mDocument).save2_().get();
  callHook(SAVED);
}

void Document::saveToTemp() {
  velinor::document::IDocumentPriv(mDocument).saveToTemp2_().get();
  callHook(SAVED_TO_TEMP);
}

int Document::numberOfPages() const {
  ModelLock lock{IVersionable(mDocument)};
  return mDocument.getPageCount_().get();
}

std::string Document::pageId(int index) {
  ModelLock lock{IVersionable(mDocument)};
  return velinor::document::IDocumentPriv(mDocument).getPageIdAt_(index).get();
}

Page Document::page(int index) { return Page(retrieve(mDocument), index); }
Page Document::page(const std::string& id) { return Page(retrieve(mDocument), id); }

int Document::indexOfPage(const Page& page) {
  const auto index = mDocument.indexOfPage_(page._page());
  return index.valid ? index.value : -1;
}

Page Document::importPage(const Page& page) {
  return Page(velinor::document::IDocumentPriv(mDocument).importPage2_(page._page()).get());
}

Page Document::addPageAt(int index) {
  ModelLock lock{IVersionable(mDocument)};
  if (index < 0 || index > numberOfPages()) throw std::invalid_argument("invalid index");
  _qeReference* engine = engineOrThrow();
  velinor::ink::Ink ink;
  {
    const velinor::ink::InkStrokeFormat format = DocumentConfiguration::inkStrokeFormat();
    const QeInkParameters parameters{format.reference()};
    _qeReference* made = qeCreateObjectEx(engine, QE_Ink, &parameters, static_cast<int32_t>(sizeof(parameters)));
    if (!made) throw EngineError(qeGetError(engine), std::string("Ink: ") + qeGetErrorMessage(engine));
    ink = velinor::ink::Ink(velinor::engine::adopt_reference, made);
  }
  mDocument.addPageWithInk_(ink).get();
  const int count = mDocument.getPageCount_().get();
  mDocument.movePage_(count - 1, index).get();
  return Page(retrieve(mDocument), index);
}

Page Document::addPage() { return addPageAt(numberOfPages()); }

bool Document::removePageAt(int index) {
  ModelLock lock{IVersionable(mDocument)};
  return mDocument.removePage_(index).valid;
}

bool Document::removeFirstPage() { return removePageAt(0); }
bool Document::removeLastPage() { return removePageAt(numberOfPages() - 1); }

void Document::movePage(int from, int to) { (void)mDocument.movePage_(from, to); }

// A destructor must not throw: every engine failure here leaves the file in place.
Document::~Document() {
  try {
    callHook(DESTROYING);
  } catch (...) {
  }
  std::string path;
  try {
    path = filePath();
  } catch (...) {
  }
  if (mRemoveOnDestroy) {
    try {
      {
        ModelLock lock{IVersionable(mDocument)};
        discardUnSavedChanges(true);
      }
      bool shared = false;
      {
        std::lock_guard<std::recursive_mutex> lock(mStaticMutex);
        shared = otherLiveDocumentAt(path, mId);
      }
      if (!path.empty() && !shared && existsOnFileSystem()) (void)fileSystem().unlink_(path);
    } catch (...) {
    }
  }
  std::lock_guard<std::recursive_mutex> lock(mStaticMutex);
  eraseNamesOf(mId);
  mOpenedDocuments.erase(mId);
}

}  // namespace atk::core
