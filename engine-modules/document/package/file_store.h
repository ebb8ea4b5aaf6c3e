// The file store: the files of one document package, kept changed in a working folder beside the
// archive, and the engine objects loaded from them.
#pragma once

#include <string_view>

#include "module/context.h"

namespace doc::store {

struct Entry {
  char* key;         // the entry name as registered
  char* names[2];    // the names of alternatives 0 and 1 (1 null when the name has no alternatives)
  char* archivePaths[2];
  char* workingPaths[2];
  char* contentType;
  void* object;      // held
  uint64_t savedVersion;
  int64_t keepTime;
  int64_t lastAccess;
};

struct FileStore {
  QeObjectHeader header;
  void* fileSystem;  // held
  char* archiveUrl;
  char* workingDirectory;
  char* indexPath;
  void* mediaManager;  // held
  void* formatter;     // held or null
  Entry** entries;     // sorted by key
  uint32_t entryCount;
  uint32_t entryCapacity;
  void* index;  // a JSON value (3000) over the index document's root object, held
  QeLock lock;  // guards entries and index (the document's clean-up worker calls releaseIdle)
  uint8_t autoSave;
  int32_t storagePolicy;
  int32_t storageEncodingPolicy;
  int64_t defaultKeepTime;
  int32_t archiveExisted;
};

constexpr uint64_t kNeverWritten = ~uint64_t{0};

// Splits an entry name into its alternatives: only a final well-formed "[a|b]" after the last "/" makes
// two; anything else is one literal name. Answers false when the name is not a safe relative name.
bool splitName(const char* name, std::string_view& stem, std::string_view& first, std::string_view& second);
bool isSafeEntryName(std::string_view name);

// Shared between the store's parts (the store's lock is held by the callers).
Entry* lookup(Context* context, FileStore* store, const char* name, const char* contentType, bool registers);
uint64_t versionOf(Context* context, void* object);
int preferred(const FileStore* store, const Entry* entry);  // the preferred alternative with a path
bool exists(Context* context, FileStore* store, const char* path);
// Asked by status, which tells a missing file from one that cannot be seen: 1 present, 0 missing,
// -1 unknown (reported). Decisions of the commit and the recovery rest on it, never on exists alone.
int32_t presence(Context* context, FileStore* store, const char* path);
bool isDeleted(Context* context, FileStore* store, const Entry* entry);
bool setDeleted(Context* context, FileStore* store, const Entry* entry, bool deleted);
bool removeIndexMember(Context* context, FileStore* store, const char* key);
bool storeIndex(Context* context, FileStore* store);
bool makeParents(Context* context, FileStore* store, const char* path);
bool archiveVanished(Context* context, FileStore* store);
const QeMediaHandlerSpec* handlerFor(Context* context, FileStore* store, const Entry* entry);
char* joinPath(Context* context, const char* base, const char* name);
const QeJsonDocumentMethods* jsonMethods(Context* context);
// Removes a folder by renaming it to its scratch name first, so that a stop midway leaves either the
// whole folder or a scratch name that recovery deletes without reading.
bool removeFolder(Context* context, FileStore* store, const char* path);

class Guard {
 public:
  Guard(Context* context, FileStore* store) : locks_(services(context)->locks), lock_(&store->lock) {
    locks_->acquireLock(lock_);
  }
  ~Guard() { locks_->releaseLock(lock_); }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

 private:
  const QeLockServices* locks_;
  QeLock* lock_;
};

bool rebuildPaths(Context* context, FileStore* store);
bool loadEntry(Context* context, FileStore* store, Entry* entry, const char* options, bool cache, void** out);
bool saveEntry(Context* context, FileStore* store, Entry* entry);

// The commit, recovery and packing (file_store_commit.cpp).
int32_t commit(Context* context, FileStore* store, void* lockObject, const char* const* names, int32_t count);
int32_t commitAll(Context* context, FileStore* store, void* lockObject);
int32_t recover(Context* context, FileStore* store);
int32_t pack(Context* context, FileStore* store);
int32_t setWorkingDirectory(Context* context, FileStore* store, const char* directory);
int32_t setArchive(Context* context, FileStore* store, const char* archiveUrl);

}  // namespace doc::store
