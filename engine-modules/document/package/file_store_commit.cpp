// The file store's crash-safe commit through "_bck" and "_wrk", the recovery of an interrupted one,
// packing into the archive and the moves of the working folder and the archive.
//
// On disk, at any stop: "_bck" alone means no current file was touched yet; "_bck" and "_wrk" mean new
// versions are being written while every replaced file is complete in "_bck"; "_wrk" alone means the
// new state is complete in "_wrk". Folders are removed by renaming them to a scratch name first, so
// each of these states begins and ends with one rename.
#include "package/file_store.h"

namespace doc::store {
namespace {

struct Record {
  Entry* entry;
  const char* current;  // the working path written
  const char* other;    // the other alternative's working path, or null
  char* workPath;
  char* backPath;
  char* otherBackPath;
  uint64_t version;
  bool changed;
};

class Texts {
 public:
  explicit Texts(Context* context) : context_(context) {}
  ~Texts() {
    for (char* text : texts_) release(context_, text);
  }
  char* keep(char* text) {
    if (text && count_ < kMax) texts_[count_++] = text;
    return text;
  }

 private:
  static constexpr int kMax = 8;
  Context* context_;
  char* texts_[kMax] = {};
  int count_ = 0;
};

struct Records {
  Context* context;
  Record* items = nullptr;
  int32_t count = 0;
  explicit Records(Context* c) : context(c) {}
  ~Records() {
    for (int32_t i = 0; i < count; ++i) {
      release(context, items[i].workPath);
      release(context, items[i].backPath);
      release(context, items[i].otherBackPath);
    }
    release(context, items);
  }
};

const QeFileServices* files(Context* context) { return services(context)->files; }



bool unlinkIfPresent(Context* context, FileStore* store, const char* path) {
  if (!path) return true;
  const int32_t present = presence(context, store, path);
  if (present == 0) return true;
  return present > 0 && files(context)->unlink(context, store->fileSystem, path);
}

bool copyInto(Context* context, FileStore* store, const char* source, const char* destination) {
  return makeParents(context, store, destination) &&
         files(context)->copy(context, store->fileSystem, source, destination);
}

// ---- walking the files below a folder

struct FoundFiles {
  Context* context;
  char** paths = nullptr;
  uint32_t count = 0;
  uint32_t capacity = 0;
  bool failed = false;
  ~FoundFiles() {
    for (uint32_t i = 0; i < count; ++i) release(context, paths[i]);
    release(context, paths);
  }
};

bool collect(const void* path, void* user) {
  auto* found = static_cast<FoundFiles*>(user);
  Context* context = found->context;
  if (found->count == found->capacity) {
    const uint32_t grown = found->capacity + found->capacity / 2 + 16;
    void* block = services(context)->memory->reallocateArray(context, found->paths, sizeof(char*), grown);
    if (!block) {
      found->failed = true;
      return false;
    }
    found->paths = static_cast<char**>(block);
    found->capacity = grown;
  }
  char* copy = duplicateText(context, static_cast<const char*>(path));
  if (!copy) {
    found->failed = true;
    return false;
  }
  found->paths[found->count++] = copy;
  return true;
}

// Every plain file below `folder`, at any depth, with the part after the folder.
bool findFiles(Context* context, void* fileSystem, const char* folder, FoundFiles& found, size_t& prefixLength) {
  char* normalized = files(context)->normalizePath(context, folder);
  if (!normalized) return false;
  prefixLength = std::strlen(normalized);
  release(context, normalized);
  const QeFindParameters all{1, 0xFFFFFFFFu, QE_FIND_REG, {0, 0, 0, 0}};
  if (!files(context)->find(context, fileSystem, folder, &all, collect, &found) || found.failed) return false;
  return true;
}

// Copies every file below `from` to the same relative path below the working folder.
bool copyTree(Context* context, FileStore* store, const char* from) {
  QeFileStatus status{};
  if (!files(context)->stat(context, store->fileSystem, from, &status)) return false;
  if ((status.fileModeValue & 0170000) != 0040000) {
    report(context, QE_IO_FAILURE);
    return false;
  }
  FoundFiles found{context};
  size_t prefix = 0;
  if (!findFiles(context, store->fileSystem, from, found, prefix)) return false;
  for (uint32_t i = 0; i < found.count; ++i) {
    const char* path = found.paths[i];
    if (std::strlen(path) <= prefix + 1 || path[prefix] != '/') {
      report(context, QE_IO_FAILURE);
      return false;
    }
    char* destination = joinPath(context, store->workingDirectory, path + prefix + 1);
    if (!destination) return false;
    if (!files(context)->unlink(context, store->fileSystem, destination)) clearError(context);
    const bool ok = copyInto(context, store, path, destination);
    release(context, destination);
    if (!ok) return false;
  }
  return true;
}

// Removes the scratch names that an interrupted removal left; they are never read.
bool removeScratch(Context* context, FileStore* store, const char* folder) {
  char* scratch = nullptr;
  const size_t length = std::strlen(folder);
  scratch = static_cast<char*>(allocate(context, static_cast<uint32_t>(length + 5)));
  if (!scratch) return false;
  std::memcpy(scratch, folder, length);
  std::memcpy(scratch + length, ".del", 5);
  const int32_t present = presence(context, store, scratch);
  const bool ok = present == 0 || (present > 0 && files(context)->rmdir(context, store->fileSystem, scratch,
                                                                          QE_RMDIR_RECURSIVE));
  release(context, scratch);
  return ok;
}

void lockHistory(Context* context, void* object, void*& history) {
  history = nullptr;
  if (object && implementation(context, object, QE_IVersionable))
    history = services(context)->history->historyOf(context, object);
  if (history) services(context)->history->lock(context, history);
  else if (object) clearError(context);
}

// Puts back what a commit that failed before its commit point took away; "_wrk" goes before "_bck".
void rollBack(Context* context, FileStore* store, Records& records, const char* work, const char* back) {
  const int32_t code = services(context)->memory->exchangeError(context, 0);
  bool restored = true;
  for (int32_t i = 0; i < records.count && restored; ++i) {
    const Record& r = records.items[i];
    if (!r.changed) continue;
    // A current file that is still there was never touched; only missing ones come from the backup.
    const char* pairs[2][2] = {{r.current, r.backPath}, {r.other, r.otherBackPath}};
    for (const auto& pair : pairs) {
      if (!pair[0]) continue;
      const int32_t present = presence(context, store, pair[0]);
      if (present > 0) continue;
      const int32_t backed = present == 0 ? presence(context, store, pair[1]) : -1;
      // What cannot be seen is not restored, and then both folders stay for the next recovery.
      if (backed < 0) restored = false;
      if (backed > 0) restored = restored && copyInto(context, store, pair[1], pair[0]);
    }
  }
  // When a backup could not be restored both folders stay, and the next recovery rolls back.
  if (restored && removeFolder(context, store, work)) removeFolder(context, store, back);
  services(context)->memory->exchangeError(context, code ? code : QE_IO_FAILURE);
}

char* scratchName(Context* context, const char* folder) {
  const size_t length = std::strlen(folder);
  auto* text = static_cast<char*>(allocate(context, static_cast<uint32_t>(length + 5)));
  if (!text) return nullptr;
  std::memcpy(text, folder, length);
  std::memcpy(text + length, ".del", 5);
  return text;
}

bool commitEntries(Context* context, FileStore* store, void* lockObject, Entry* const* entries, int32_t count) {
  if (archiveVanished(context, store)) return false;
  if (!store->workingDirectory) {
    report(context, QE_INVALID_STATE);
    return false;
  }
  Texts texts(context);
  char* work = texts.keep(joinPath(context, store->workingDirectory, "_wrk"));
  char* back = texts.keep(joinPath(context, store->workingDirectory, "_bck"));
  char* backScratch = texts.keep(back ? scratchName(context, back) : nullptr);
  if (!work || !back || !backScratch) return false;

  Records records(context);
  if (count > 0) {
    records.items = static_cast<Record*>(allocate(context, static_cast<uint32_t>(count) * sizeof(Record)));
    if (!records.items) return false;
  }
  const bool encode = store->storagePolicy == QE_FAVOR_SPEED && store->storageEncodingPolicy == QE_USE_OPTIMIZED;
  for (int32_t i = 0; i < count; ++i) {
    Entry* entry = entries[i];
    Record& r = records.items[records.count++];
    const int k = preferred(store, entry);
    const int current = entry->workingPaths[k] ? k : 1 - k;
    if (!entry->workingPaths[current]) {
      report(context, QE_INVALID_STATE);
      return false;
    }
    r.entry = entry;
    r.current = entry->workingPaths[current];
    r.other = entry->workingPaths[1 - current];
    r.version = versionOf(context, entry->object);
    r.changed = entry->object && r.version != entry->savedVersion;
    if (!(r.workPath = joinPath(context, work, entry->names[current])) ||
        !(r.backPath = joinPath(context, back, entry->names[current])) ||
        (r.other && !(r.otherBackPath = joinPath(context, back, entry->names[1 - current]))))
      return false;
    if (r.changed) {
      const QeMediaHandlerSpec* handler = handlerFor(context, store, entry);
      if (!handler || !handler->store) {
        report(context, QE_UNSUPPORTED_SERIALIZATION);
        return false;
      }
    }
  }

  void* history = nullptr;
  lockHistory(context, lockObject, history);
  struct Unlock {
    Context* context;
    void* history;
    ~Unlock() {
      if (history) services(context)->history->unlock(context, history);
    }
  } unlock{context, history};

  // A folder left by an earlier failure is resolved before it could be mistaken for this commit's.
  if (!recover(context, store)) return false;
  // The index lists every entry before any file is touched: packing ignores unlisted files.
  for (int32_t i = 0; i < records.count; ++i)
    if (records.items[i].changed && !setDeleted(context, store, records.items[i].entry, false)) return false;
  if (!storeIndex(context, store)) return false;

  // Backups of every file a changed entry replaces, complete before "_wrk" exists.
  if (!files(context)->mkdir(context, store->fileSystem, back, QE_MKDIR_PARENTS)) return false;
  for (int32_t i = 0; i < records.count; ++i) {
    const Record& r = records.items[i];
    if (!r.changed) continue;
    for (const auto& [from, to] : {std::pair{r.current, r.backPath}, std::pair{r.other, r.otherBackPath}}) {
      if (!from) continue;
      const int32_t present = presence(context, store, from);
      if (present < 0 || (present > 0 && !copyInto(context, store, from, to))) {
        rollBack(context, store, records, work, back);
        return false;
      }
    }
  }
  if (!files(context)->mkdir(context, store->fileSystem, work, QE_MKDIR_PARENTS)) {
    rollBack(context, store, records, work, back);
    return false;
  }
  for (int32_t i = 0; i < records.count; ++i) {
    const Record& r = records.items[i];
    if (!r.changed) continue;
    if (!unlinkIfPresent(context, store, r.current) || !unlinkIfPresent(context, store, r.other)) {
      rollBack(context, store, records, work, back);
      return false;
    }
  }
  for (int32_t i = 0; i < records.count; ++i) {
    const Record& r = records.items[i];
    if (!r.changed) continue;
    const char* type = r.entry->contentType;
    char* encoded = nullptr;
    if (encode) {
      const std::string_view base = type ? type : "";
      encoded = static_cast<char*>(allocate(context, static_cast<uint32_t>(base.size() + 12)));
      if (encoded) {
        std::memcpy(encoded, base.data(), base.size());
        std::memcpy(encoded + base.size(), ";encoding=z", 12);
      }
    }
    const bool stored = (!encode || encoded) && makeParents(context, store, r.workPath) &&
                        services(context)->media->store(context, store->mediaManager, r.entry->object, r.workPath,
                                                        encode ? encoded : type, store->formatter);
    release(context, encoded);
    if (!stored) {
      rollBack(context, store, records, work, back);
      return false;
    }
  }

  // The commit point: with "_bck" gone the new state is the one that survives.
  if (!files(context)->rename(context, store->fileSystem, back, backScratch)) {
    rollBack(context, store, records, work, back);
    return false;
  }
  if (!files(context)->rmdir(context, store->fileSystem, backScratch, QE_RMDIR_RECURSIVE)) clearError(context);
  for (int32_t i = 0; i < records.count; ++i)
    if (records.items[i].changed) records.items[i].entry->savedVersion = records.items[i].version;

  // Into place; a stop or failure here is finished by the next recovery.
  for (int32_t i = 0; i < records.count; ++i) {
    const Record& r = records.items[i];
    if (!r.changed) continue;
    const int32_t present = presence(context, store, r.workPath);
    if (present < 0 || (present > 0 && !copyInto(context, store, r.workPath, r.current))) return false;
  }
  if (!removeFolder(context, store, work)) return false;
  if (!storeIndex(context, store)) return false;
  // One alternative per entry: the other goes only when the current one is there.
  for (int32_t i = 0; i < records.count; ++i) {
    const Record& r = records.items[i];
    if (!r.other || std::strcmp(r.other, r.current) == 0 || presence(context, store, r.current) <= 0) {
      clearError(context);
      continue;
    }
    if (!unlinkIfPresent(context, store, r.other)) clearError(context);
  }
  return true;
}

// "zip://" + package path + "!/" → the package path.
char* packagePathOf(Context* context, const char* url) {
  const std::string_view text(url ? url : "");
  constexpr std::string_view prefix = "zip://", suffix = "!/";
  if (text.size() <= prefix.size() + suffix.size() || text.substr(0, prefix.size()) != prefix ||
      text.substr(text.size() - suffix.size()) != suffix) {
    report(context, QE_INVALID_STATE);
    return nullptr;
  }
  const std::string_view path = text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
  return services(context)->text->duplicate(context, path.data(), static_cast<int32_t>(path.size()));
}

}  // namespace

int32_t commit(Context* context, FileStore* store, void* lockObject, const char* const* names, int32_t count) {
  if (count < 0 || (count > 0 && !names)) {
    report(context, QE_INVALID_ARGUMENT);
    return 0;
  }
  Entry** entries = nullptr;
  if (count > 0 && !(entries = static_cast<Entry**>(allocate(context, static_cast<uint32_t>(count) * sizeof(Entry*)))))
    return 0;
  bool ok = true;
  // Every name is looked up before a file is touched.
  for (int32_t i = 0; i < count && ok; ++i) ok = (entries[i] = lookup(context, store, names[i], nullptr, false));
  ok = ok && commitEntries(context, store, lockObject, entries, count);
  release(context, entries);
  return ok ? 1 : 0;
}

int32_t commitAll(Context* context, FileStore* store, void* lockObject) {
  if (!store->workingDirectory) {
    report(context, QE_INVALID_STATE);
    return 0;
  }
  const uint32_t total = store->entryCount;
  Entry** entries = total ? static_cast<Entry**>(allocate(context, total * static_cast<uint32_t>(sizeof(Entry*))))
                          : nullptr;
  if (total && !entries) return 0;
  int32_t count = 0;
  bool ok = true;
  for (uint32_t i = 0; i < total && ok; ++i) {
    Entry* entry = store->entries[i];
    if (!entry->object) {
      const int k = preferred(store, entry);
      if (exists(context, store, entry->workingPaths[k]) || exists(context, store, entry->archivePaths[k])) continue;
      void* loaded = nullptr;
      if (!loadEntry(context, store, entry, nullptr, true, &loaded)) {
        ok = false;
        break;
      }
      if (!loaded) continue;
      // Stored only in the other alternative: written again in the preferred one.
      entry->savedVersion = ~versionOf(context, loaded);
    }
    const QeMediaHandlerSpec* handler = handlerFor(context, store, entry);
    if (!handler || !handler->store) {
      // A changed object nothing can write would be lost without a word.
      if (versionOf(context, entry->object) != entry->savedVersion) {
        report(context, QE_UNSUPPORTED_SERIALIZATION);
        ok = false;
      }
      continue;
    }
    entries[count++] = entry;
  }
  ok = ok && (count == 0 || commitEntries(context, store, lockObject, entries, count));
  release(context, entries);
  return ok ? 1 : 0;
}

namespace {


}  // namespace

int32_t recover(Context* context, FileStore* store) {
  if (!store->workingDirectory) return 1;
  Texts texts(context);
  char* work = texts.keep(joinPath(context, store->workingDirectory, "_wrk"));
  char* back = texts.keep(joinPath(context, store->workingDirectory, "_bck"));
  if (!work || !back) return 0;
  // Asked by status, which tells a missing file from one that cannot be seen: taking a present "_bck"
  // for absent would roll an incomplete "_wrk" forward.
  const int32_t present = presence(context, store, store->workingDirectory);
  if (present <= 0) return present == 0 ? 1 : 0;
  if (!removeScratch(context, store, work) || !removeScratch(context, store, back)) return 0;
  const int32_t hasWork = presence(context, store, work);
  const int32_t hasBack = presence(context, store, back);
  if (hasWork < 0 || hasBack < 0) return 0;
  if (hasWork && !hasBack) return copyTree(context, store, work) && removeFolder(context, store, work);
  if (hasWork && hasBack)
    return copyTree(context, store, back) && removeFolder(context, store, work) && removeFolder(context, store, back);
  if (hasBack) return removeFolder(context, store, back);
  return 1;
}

int32_t pack(Context* context, FileStore* store) {
  if (!store->archiveUrl || !store->workingDirectory) {
    report(context, QE_INVALID_STATE);
    return 0;
  }
  if (archiveVanished(context, store)) return 0;
  // A commit left half done is finished (or rolled back) first: the working folder goes after the pack.
  if (!recover(context, store)) return 0;
  char* packagePath = packagePathOf(context, store->archiveUrl);
  if (!packagePath) return 0;
  void* archive = files(context)->openArchive(context, store->fileSystem, packagePath);
  release(context, packagePath);
  if (!archive) return 0;

  void* document = nullptr;
  QeJsonNode* root = nullptr;
  bool ok = services(context)->json->unwrap(context, store->index, &document, &root);
  const QeJsonDocumentMethods* methods = jsonMethods(context);
  ok = ok && methods;
  const int32_t members = ok ? methods->getCount(context, document, root) : 0;
  for (int32_t i = 0; i < members && ok; ++i) {
    int32_t length = 0;
    const char* name = methods->getMemberName(context, document, root, i, &length);
    Entry* entry = name ? lookup(context, store, name, nullptr, false) : nullptr;
    if (!entry) {
      ok = false;
      break;
    }
    for (const char* alternative : entry->names)
      if (alternative && !files(context)->isValidPath(context, alternative)) {
        report(context, QE_INVALID_ARGUMENT);
        ok = false;
      }
    if (!ok) break;
    if (isDeleted(context, store, entry)) {
      for (const char* alternative : entry->names)
        if (alternative) ok = ok && files(context)->unlink(context, archive, alternative);
      continue;
    }
    const int k = preferred(store, entry);
    int source = -1;
    for (const int candidate : {k, 1 - k}) {
      const char* path = entry->workingPaths[candidate];
      if (source >= 0 || !path) continue;
      // A working file that cannot be seen must not be taken for none: the folder goes after the pack.
      const int32_t present = presence(context, store, path);
      if (present < 0) ok = false;
      if (present > 0 && files(context)->isDirectory(context, store->fileSystem, path) == 0) source = candidate;
    }
    if (!ok) break;
    if (source < 0) continue;  // only loaded, or only in the archive: the member stays as it is
    // The file keeps its own alternative's name; the other one goes once this one is in the archive.
    ok = files(context)->copy(context, archive, entry->workingPaths[source], entry->names[source]) &&
         (!entry->names[1 - source] || files(context)->unlink(context, archive, entry->names[1 - source]));
  }
  // Nothing in the working folder is deleted before the archive is committed.
  ok = ok && files(context)->commitArchive(context, archive);
  drop(context, archive);
  if (!ok) return 0;

  for (int32_t i = methods->getCount(context, document, root) - 1; i >= 0; --i) {
    int32_t length = 0;
    const char* name = methods->getMemberName(context, document, root, i, &length);
    Entry* entry = name ? lookup(context, store, name, nullptr, false) : nullptr;
    if (entry && isDeleted(context, store, entry)) removeIndexMember(context, store, entry->key);
    clearError(context);
  }
  store->archiveExisted = 1;
  return removeFolder(context, store, store->workingDirectory) ? 1 : 0;
}

int32_t setWorkingDirectory(Context* context, FileStore* store, const char* directory) {
  if (store->workingDirectory && directory && std::strcmp(store->workingDirectory, directory) == 0) return 1;
  char* old = store->workingDirectory;
  char* oldIndex = store->indexPath;
  store->workingDirectory = store->indexPath = nullptr;
  bool ok = true;
  if (directory) {
    ok = (store->workingDirectory = duplicateText(context, directory)) != nullptr &&
         (store->indexPath = joinPath(context, directory, "fileindex.json")) != nullptr;
  }
  // Old working paths, to copy each working file to its new place.
  const uint32_t total = store->entryCount;
  char** oldPaths = total ? static_cast<char**>(allocate(context, total * 2 * static_cast<uint32_t>(sizeof(char*))))
                          : nullptr;
  ok = ok && (!total || oldPaths);
  for (uint32_t i = 0; i < total && ok; ++i)
    for (int k = 0; k < 2; ++k) {
      oldPaths[2 * i + k] = store->entries[i]->workingPaths[k];
      store->entries[i]->workingPaths[k] = nullptr;
    }
  if (ok && store->indexPath && oldIndex && exists(context, store, oldIndex))
    ok = files(context)->mkdir(context, store->fileSystem, store->workingDirectory, QE_MKDIR_PARENTS) &&
         files(context)->copy(context, store->fileSystem, oldIndex, store->indexPath);
  ok = ok && rebuildPaths(context, store);
  for (uint32_t i = 0; i < total && ok; ++i)
    for (int k = 0; k < 2 && ok; ++k) {
      const char* from = oldPaths[2 * i + k];
      const char* to = store->entries[i]->workingPaths[k];
      if (from && to && exists(context, store, from)) ok = copyInto(context, store, from, to);
    }
  if (oldPaths) {
    for (uint32_t i = 0; i < 2 * total; ++i) release(context, oldPaths[i]);
    release(context, oldPaths);
  }
  release(context, old);
  release(context, oldIndex);
  return ok && directory ? 1 : 0;
}

int32_t setArchive(Context* context, FileStore* store, const char* archiveUrl) {
  if (store->archiveUrl && archiveUrl && std::strcmp(store->archiveUrl, archiveUrl) == 0) return 1;
  if (store->archiveUrl && archiveUrl) {
    char* packagePath = packagePathOf(context, archiveUrl);
    void* archive = packagePath ? files(context)->openArchive(context, store->fileSystem, packagePath) : nullptr;
    release(context, packagePath);
    if (!archive) return 0;
    FoundFiles found{context};
    size_t prefix = 0;
    bool ok = findFiles(context, store->fileSystem, store->archiveUrl, found, prefix);
    const size_t urlLength = std::strlen(store->archiveUrl);
    for (uint32_t i = 0; i < found.count && ok; ++i) {
      const char* path = found.paths[i];
      ok = std::strlen(path) > urlLength && std::strncmp(path, store->archiveUrl, urlLength) == 0 &&
           files(context)->copy(context, archive, path, path + urlLength);
      if (!ok && !errorCode(context)) report(context, QE_IO_FAILURE);
    }
    ok = ok && files(context)->commitArchive(context, archive);
    drop(context, archive);
    if (!ok) return 0;
  }
  char* copy = archiveUrl ? duplicateText(context, archiveUrl) : nullptr;
  if (archiveUrl && !copy) return 0;
  release(context, store->archiveUrl);
  store->archiveUrl = copy;
  return rebuildPaths(context, store) ? 1 : 0;
}

}  // namespace doc::store
