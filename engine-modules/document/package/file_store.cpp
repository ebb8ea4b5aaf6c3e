// The file store (QE_FileStore): entry registration with alternatives, the stored-file index
// "fileindex.json", loads, single saves, raw reads and writes, imports and idle release.
#include "package/file_store.h"

#include "module/tables.h"

namespace doc::store {

// ---- names

bool isSafeEntryName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.back() == '/') return false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '\\') return false;
  }
  // "!/" would step out of the archive into a nested one.
  if (name.find("!/") != std::string_view::npos) return false;
  size_t start = 0;
  bool first = true;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    // The store's own files and scratch folders live at the top of the working folder.
    if (first && (part == "_wrk" || part == "_bck" || part == "_wrk.del" || part == "_bck.del" ||
                  (end == name.size() && part == "fileindex.json")))
      return false;
    first = false;
    start = end + 1;
  }
  return true;
}

bool splitName(const char* name, std::string_view& stem, std::string_view& first, std::string_view& second) {
  const std::string_view whole(name);
  stem = whole;
  first = second = {};
  const size_t slash = whole.rfind('/');
  const size_t segment = slash == std::string_view::npos ? 0 : slash + 1;
  const size_t open = whole.find('[', segment);
  if (open != std::string_view::npos && whole.back() == ']' && open + 2 < whole.size()) {
    const size_t bar = whole.find('|', open + 2);
    if (bar != std::string_view::npos && bar + 1 < whole.size() - 1) {
      const std::string_view a = whole.substr(open + 1, bar - open - 1);
      const std::string_view b = whole.substr(bar + 1, whole.size() - 2 - bar);
      auto plain = [](std::string_view s) { return s.find_first_of("[]|/") == std::string_view::npos; };
      if (plain(a) && plain(b)) {
        stem = whole.substr(0, open);
        first = a;
        second = b;
      }
    }
  }
  if (second.empty()) return isSafeEntryName(whole);
  std::string_view parts[2] = {first, second};
  for (std::string_view part : parts) {
    char joined[4096];  // no file name is longer
    if (stem.size() + part.size() >= sizeof joined) return false;
    std::memcpy(joined, stem.data(), stem.size());
    std::memcpy(joined + stem.size(), part.data(), part.size());
    if (!isSafeEntryName(std::string_view(joined, stem.size() + part.size()))) return false;
  }
  return true;
}

namespace {

char* concat(Context* context, std::string_view a, std::string_view b, std::string_view c = {}) {
  const size_t length = a.size() + b.size() + c.size();
  if (length >= 0x7FFFFFFF) {
    report(context, QE_LIMIT_EXCEEDED);
    return nullptr;
  }
  auto* text = static_cast<char*>(allocate(context, static_cast<uint32_t>(length + 1)));
  if (!text) return nullptr;
  // Empty views may have no data at all.
  if (!a.empty()) std::memcpy(text, a.data(), a.size());
  if (!b.empty()) std::memcpy(text + a.size(), b.data(), b.size());
  if (!c.empty()) std::memcpy(text + a.size() + b.size(), c.data(), c.size());
  text[length] = 0;
  return text;
}

}  // namespace

const QeJsonDocumentMethods* jsonMethods(Context* context) {
  // Values loaded from a file have no document of their own; the node methods do not need one.
  return static_cast<const QeJsonDocumentMethods*>(services(context)->types->getMethodTable(context, QE_JsonDocument));
}

char* joinPath(Context* context, const char* base, const char* name) {
  const std::string_view b(base);
  if (b.empty()) return duplicateText(context, name);
  return concat(context, b, b.back() == '/' ? "" : "/", name);
}

// ---- index members

namespace {

struct IndexView {
  void* document = nullptr;
  QeJsonNode* root = nullptr;
  const QeJsonDocumentMethods* methods = nullptr;
};

bool viewIndex(Context* context, FileStore* store, IndexView& view) {
  if (!store->index || !services(context)->json->unwrap(context, store->index, &view.document, &view.root)) return false;
  view.methods = jsonMethods(context);
  return view.methods != nullptr;
}

// The member of the entry, made as {"contentType", "deleted": false} when it has none.
QeJsonNode* memberOf(Context* context, FileStore* store, IndexView& view, const char* key, const char* contentType,
                     bool create) {
  QeJsonNode* member = view.methods->findMember(context, view.document, view.root, key, -1);
  if (member || !create) return member;
  QeJsonNode* made = view.methods->createObject(context, view.document);
  if (!made) return nullptr;
  bool ok = true;
  if (contentType) {
    QeJsonNode* type = view.methods->createString(context, view.document, contentType, -1);
    ok = type && view.methods->setMember(context, view.document, made, "contentType", -1, type);
    if (type) view.methods->releaseNode(context, view.document, type);
  }
  QeJsonNode* deleted = ok ? view.methods->createBoolean(context, view.document, 0) : nullptr;
  ok = deleted && view.methods->setMember(context, view.document, made, "deleted", -1, deleted);
  if (deleted) view.methods->releaseNode(context, view.document, deleted);
  ok = ok && view.methods->setMember(context, view.document, view.root, key, -1, made);
  view.methods->releaseNode(context, view.document, made);
  (void)store;
  return ok ? view.methods->findMember(context, view.document, view.root, key, -1) : nullptr;
}

}  // namespace

bool isDeleted(Context* context, FileStore* store, const Entry* entry) {
  IndexView view;
  if (!viewIndex(context, store, view)) return false;
  QeJsonNode* member = memberOf(context, store, view, entry->key, nullptr, false);
  if (!member || view.methods->getType(context, view.document, member) != QE_JSON_OBJECT) return false;
  QeJsonNode* deleted = view.methods->findMember(context, view.document, member, "deleted", -1);
  int32_t flag = 0;
  return deleted && view.methods->getType(context, view.document, deleted) == QE_JSON_BOOLEAN &&
         view.methods->getBoolean(context, view.document, deleted, &flag) && flag;
}

bool setDeleted(Context* context, FileStore* store, const Entry* entry, bool deleted) {
  IndexView view;
  if (!viewIndex(context, store, view)) return false;
  QeJsonNode* member = memberOf(context, store, view, entry->key, entry->contentType, true);
  if (!member) return false;
  if (view.methods->getType(context, view.document, member) != QE_JSON_OBJECT) {
    report(context, QE_INVALID_STATE);
    return false;
  }
  QeJsonNode* flag = view.methods->createBoolean(context, view.document, deleted ? 1 : 0);
  const bool ok = flag && view.methods->setMember(context, view.document, member, "deleted", -1, flag);
  if (flag) view.methods->releaseNode(context, view.document, flag);
  return ok;
}

bool removeIndexMember(Context* context, FileStore* store, const char* key) {
  IndexView view;
  if (!viewIndex(context, store, view)) return false;
  view.methods->removeMember(context, view.document, view.root, key, -1);
  return true;
}

bool storeIndex(Context* context, FileStore* store) {
  if (!store->indexPath) return true;
  return makeParents(context, store, store->indexPath) &&
         services(context)->media->store(context, store->mediaManager, store->index, store->indexPath,
                                         "application/json", store->formatter);
}

// ---- files

bool exists(Context* context, FileStore* store, const char* path) {
  if (!path) return false;
  const int32_t found = services(context)->files->exists(context, store->fileSystem, path);
  if (found < 0) clearError(context);
  return found == 1;
}

bool makeParents(Context* context, FileStore* store, const char* path) {
  return services(context)->files->mkdir(context, store->fileSystem, path,
                                         QE_MKDIR_PARENTS | QE_MKDIR_IGNORE_LAST_COMPONENT) != 0;
}

bool archiveVanished(Context* context, FileStore* store) {
  if (!store->archiveExisted || exists(context, store, store->archiveUrl)) return false;
  report(context, QE_INVALID_STATE);
  return true;
}

int32_t presence(Context* context, FileStore* store, const char* path) {
  QeFileStatus status{};
  if (services(context)->files->stat(context, store->fileSystem, path, &status)) return 1;
  if (errorCode(context) != QE_NO_SUCH_FILE) return -1;
  clearError(context);
  return 0;
}

bool removeFolder(Context* context, FileStore* store, const char* path) {
  const QeFileServices* files = services(context)->files;
  const int32_t present = presence(context, store, path);
  if (present == 0) return true;
  if (present < 0) return false;
  char* scratch = concat(context, path, ".del");
  if (!scratch) return false;
  const int32_t stale = presence(context, store, scratch);
  bool ok = stale == 0 || (stale > 0 && files->rmdir(context, store->fileSystem, scratch, QE_RMDIR_RECURSIVE));
  ok = ok && files->rename(context, store->fileSystem, path, scratch) &&
       files->rmdir(context, store->fileSystem, scratch, QE_RMDIR_RECURSIVE);
  release(context, scratch);
  return ok;
}

int preferred(const FileStore* store, const Entry* entry) {
  return store->storagePolicy == QE_FAVOR_SPEED && entry->names[1] ? 1 : 0;
}

// ---- objects

uint64_t versionOf(Context* context, void* object) {
  if (!object) return 0;
  if (implementation(context, object, QE_IVersionable)) {
    void* history = services(context)->history->historyOf(context, object);
    return history ? services(context)->history->version(context, history) : 0;
  }
  if (isA(context, object, QE_Json)) {
    void* document = nullptr;
    QeJsonNode* node = nullptr;
    if (!services(context)->json->unwrap(context, object, &document, &node)) return 0;
    const QeJsonDocumentMethods* methods = jsonMethods(context);
    return methods ? methods->getVersion(context, document, node) : 0;
  }
  return 0;
}

const QeMediaHandlerSpec* handlerFor(Context* context, FileStore* store, const Entry* entry) {
  const int k = preferred(store, entry);
  const char* path = entry->archivePaths[k] ? entry->archivePaths[k] : entry->archivePaths[1 - k];
  if (!path) path = entry->names[k];
  return services(context)->media->findHandler(context, store->mediaManager, entry->contentType, path);
}

// ---- entries

namespace {

void freeEntry(Context* context, Entry* entry) {
  if (!entry) return;
  for (int k = 0; k < 2; ++k) {
    releaseText(context, entry->names[k]);
    releaseText(context, entry->archivePaths[k]);
    releaseText(context, entry->workingPaths[k]);
  }
  releaseText(context, entry->key);
  releaseText(context, entry->contentType);
  drop(context, entry->object);
  release(context, entry);
}

// Position of the key, or where it would go.
uint32_t position(FileStore* store, const char* key, bool& found) {
  uint32_t low = 0, high = store->entryCount;
  found = false;
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    const int order = std::strcmp(store->entries[middle]->key, key);
    if (order == 0) {
      found = true;
      return middle;
    }
    if (order < 0)
      low = middle + 1;
    else
      high = middle;
  }
  return low;
}

bool fillPaths(Context* context, FileStore* store, Entry* entry) {
  for (int k = 0; k < 2; ++k) {
    releaseText(context, entry->archivePaths[k]);
    releaseText(context, entry->workingPaths[k]);
    if (!entry->names[k]) continue;
    // A store without archive has no archive paths: an empty base would read the current folder.
    if (store->archiveUrl && !(entry->archivePaths[k] = joinPath(context, store->archiveUrl, entry->names[k])))
      return false;
    if (store->workingDirectory &&
        !(entry->workingPaths[k] = joinPath(context, store->workingDirectory, entry->names[k])))
      return false;
  }
  return true;
}

int64_t now(Context* context) { return services(context)->clock->currentTime(context); }

}  // namespace

bool rebuildPaths(Context* context, FileStore* store) {
  for (uint32_t i = 0; i < store->entryCount; ++i)
    if (!fillPaths(context, store, store->entries[i])) return false;
  return true;
}

Entry* lookup(Context* context, FileStore* store, const char* name, const char* contentType, bool registers) {
  if (!name) {
    report(context, QE_INVALID_ARGUMENT);
    return nullptr;
  }
  bool found = false;
  const uint32_t at = position(store, name, found);
  if (found) {
    store->entries[at]->lastAccess = now(context);
    return store->entries[at];
  }
  if (!registers) {
    report(context, QE_INVALID_ARGUMENT);
    return nullptr;
  }
  std::string_view stem, first, second;
  if (!splitName(name, stem, first, second)) {
    report(context, QE_INVALID_ARGUMENT);
    return nullptr;
  }
  if (store->entryCount == store->entryCapacity) {
    const uint32_t grown = store->entryCapacity + store->entryCapacity / 2 + 8;
    void* block = services(context)->memory->reallocateArray(context, store->entries, sizeof(Entry*), grown);
    if (!block) return nullptr;
    store->entries = static_cast<Entry**>(block);
    store->entryCapacity = grown;
  }
  auto* entry = static_cast<Entry*>(allocate(context, sizeof(Entry)));
  if (!entry) return nullptr;
  entry->savedVersion = kNeverWritten;
  entry->keepTime = store->defaultKeepTime;
  bool ok = (entry->key = duplicateText(context, name)) != nullptr &&
            (!contentType || (entry->contentType = duplicateText(context, contentType)) != nullptr);
  if (ok && second.empty()) {
    ok = (entry->names[0] = duplicateText(context, name)) != nullptr;
  } else if (ok) {
    ok = (entry->names[0] = concat(context, stem, first)) != nullptr &&
         (entry->names[1] = concat(context, stem, second)) != nullptr;
  }
  ok = ok && fillPaths(context, store, entry);
  if (ok) {
    IndexView view;
    ok = viewIndex(context, store, view) && memberOf(context, store, view, name, contentType, true);
  }
  if (!ok) {
    freeEntry(context, entry);
    return nullptr;
  }
  std::memmove(store->entries + at + 1, store->entries + at, (store->entryCount - at) * sizeof(Entry*));
  store->entries[at] = entry;
  ++store->entryCount;
  entry->lastAccess = now(context);
  return entry;
}

namespace {

FileStore* self(void* object) { return static_cast<FileStore*>(object); }

// ---- creation and destruction

bool newIndex(Context* context, FileStore* store) {
  const QeJsonServices* json = services(context)->json;
  void* document = json->createDocument(context);
  if (!document) return false;
  const QeJsonDocumentMethods* methods = jsonMethods(context);
  QeJsonNode* root = methods ? methods->createObject(context, document) : nullptr;
  void* value = root ? json->wrapNode(context, document, root) : nullptr;
  if (root) methods->releaseNode(context, document, root);
  drop(context, document);
  store->index = hold(context, value);
  return store->index != nullptr;
}

// Registers every member of a loaded index; a member of another shape or an unsafe name fails.
bool registerIndexMembers(Context* context, FileStore* store) {
  IndexView view;
  if (!viewIndex(context, store, view) || view.methods->getType(context, view.document, view.root) != QE_JSON_OBJECT) {
    report(context, QE_IO_FAILURE);
    return false;
  }
  const int32_t count = view.methods->getCount(context, view.document, view.root);
  for (int32_t i = 0; i < count; ++i) {
    int32_t length = 0;
    const char* name = view.methods->getMemberName(context, view.document, view.root, i, &length);
    QeJsonNode* member = name ? view.methods->findMember(context, view.document, view.root, name, length) : nullptr;
    if (!name || !member || static_cast<size_t>(length) != std::strlen(name) ||
        view.methods->getType(context, view.document, member) != QE_JSON_OBJECT) {
      report(context, QE_IO_FAILURE);
      return false;
    }
    const char* contentType = nullptr;
    QeJsonNode* type = view.methods->findMember(context, view.document, member, "contentType", -1);
    if (type) {
      int32_t typeLength = 0;
      if (view.methods->getType(context, view.document, type) != QE_JSON_STRING ||
          !view.methods->getString(context, view.document, type, &contentType, &typeLength)) {
        report(context, QE_IO_FAILURE);
        return false;
      }
    }
    if (!lookup(context, store, name, contentType, true)) return false;
  }
  return true;
}

int32_t construct(Context* context, void* object, const void* parameters, int32_t byteSize);
void destroy(Context* context, void* object);

}  // namespace

// ---- the method table

namespace {

int32_t setArchiveM(Context* c, QeFileStore* s, const char* url) {
  Guard guard(c, self(s));
  return setArchive(c, self(s), url);
}
const char* getArchive(Context*, QeFileStore* s) { return self(s)->archiveUrl; }
int32_t setWorkingDirectoryM(Context* c, QeFileStore* s, const char* directory) {
  Guard guard(c, self(s));
  return setWorkingDirectory(c, self(s), directory);
}
const char* getWorkingDirectory(Context*, QeFileStore* s) { return self(s)->workingDirectory; }

const char* getEntryName(Context* c, QeFileStore* s, const char* path) {
  FileStore* store = self(s);
  Guard guard(c, store);
  if (!path || !store->archiveUrl) return nullptr;
  const size_t length = std::strlen(store->archiveUrl);
  if (std::strncmp(path, store->archiveUrl, length) != 0) return nullptr;
  Entry* entry = lookup(c, store, path + length, nullptr, true);
  return entry ? entry->key : nullptr;
}

char* getExistingPath(Context* c, QeFileStore* s, const char* name) {
  FileStore* store = self(s);
  Guard guard(c, store);
  Entry* entry = lookup(c, store, name, nullptr, true);
  if (!entry) return nullptr;
  const int k = preferred(store, entry);
  for (const char* path : {entry->workingPaths[k], entry->workingPaths[1 - k], entry->archivePaths[k],
                           entry->archivePaths[1 - k]})
    if (exists(c, store, path)) return duplicateText(c, path);
  return nullptr;
}

int32_t getPaths(Context* c, QeFileStore* s, const char* name, QeFileStorePaths* paths) {
  FileStore* store = self(s);
  Guard guard(c, store);
  if (!paths) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  Entry* entry = lookup(c, store, name, nullptr, true);
  if (!entry) return 0;
  const int k = preferred(store, entry);
  const char* working = entry->workingPaths[k] ? entry->workingPaths[k] : entry->workingPaths[1 - k];
  const char* archive = entry->archivePaths[k] ? entry->archivePaths[k] : entry->archivePaths[1 - k];
  paths->workingPath = duplicateText(c, working);
  paths->archivePath = duplicateText(c, archive);
  return (!working || paths->workingPath) && (!archive || paths->archivePath);
}

}  // namespace

bool loadEntry(Context* c, FileStore* store, Entry* entry, const char* options, bool cache, void** out) {
  *out = nullptr;
  if (entry->object && cache) {
    *out = entry->object;
    return true;
  }
  if (isDeleted(c, store, entry)) return true;
  const char* source = nullptr;
  for (const char* path : {entry->workingPaths[0], entry->workingPaths[1], entry->archivePaths[0],
                           entry->archivePaths[1]}) {
    if (!path) continue;
    // A working file that cannot be seen must not be passed over for an older copy.
    const int32_t present = presence(c, store, path);
    if (present < 0) return false;
    if (present > 0) {
      source = path;
      break;
    }
  }
  if (!source) return true;
  char* mediaType = nullptr;
  if (options && *options) {
    mediaType = concat(c, entry->contentType ? entry->contentType : "", ";", options);
    if (!mediaType) return false;
  }
  void* object = services(c)->media->load(c, store->mediaManager, source, mediaType ? mediaType : entry->contentType,
                                          store->formatter);
  release(c, mediaType);
  if (!object) return false;
  if (cache) {
    drop(c, entry->object);
    entry->object = object;
  }
  *out = object;
  return true;
}

namespace {

int32_t getObject(Context* c, QeFileStore* s, const char* name, const char* contentType, const char* options,
                  int32_t cache, void** object) {
  FileStore* store = self(s);
  Guard guard(c, store);
  if (!object) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  *object = nullptr;
  Entry* entry = lookup(c, store, name, contentType, true);
  return entry && loadEntry(c, store, entry, options, cache != 0, object);
}

void unloadEntry(Context* c, Entry* entry) {
  drop(c, entry->object);
  entry->object = nullptr;
  // Never 0: after a policy change a version of 0 could match a fresh object and skip its only write.
  entry->savedVersion = kNeverWritten;
}

int32_t unload(Context* c, QeFileStore* s, const char* name) {
  Guard guard(c, self(s));
  Entry* entry = lookup(c, self(s), name, nullptr, false);
  if (!entry) return 0;
  unloadEntry(c, entry);
  return 1;
}

int32_t unloadAll(Context* c, QeFileStore* s) {
  Guard guard(c, self(s));
  for (uint32_t i = 0; i < self(s)->entryCount; ++i) unloadEntry(c, self(s)->entries[i]);
  return 1;
}

// The file to read: the preferred working file (else the other), then the preferred archive member
// (else the other).
const char* readSource(Context* c, FileStore* store, const Entry* entry) {
  const int k = preferred(store, entry);
  for (const char* path : {entry->workingPaths[k], entry->workingPaths[1 - k], entry->archivePaths[k],
                           entry->archivePaths[1 - k]})
    if (exists(c, store, path)) return path;
  return nullptr;
}

int32_t exportFile(Context* c, QeFileStore* s, const char* name, const char* contentType, const char* destination) {
  FileStore* store = self(s);
  Guard guard(c, store);
  Entry* entry = lookup(c, store, name, contentType, true);
  if (!entry) return 0;
  if (!destination) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  const char* source = readSource(c, store, entry);
  if (!source) {
    report(c, QE_IO_FAILURE);
    return 0;
  }
  return makeParents(c, store, destination) && services(c)->files->copy(c, store->fileSystem, source, destination);
}

int32_t readData(Context* c, QeFileStore* s, const char* name, const char* contentType, void* buffer,
                 uint32_t* byteCount) {
  FileStore* store = self(s);
  Guard guard(c, store);
  if (!byteCount) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  Entry* entry = lookup(c, store, name, contentType, true);
  if (!entry) return 0;
  const char* source = readSource(c, store, entry);
  if (!source) {
    report(c, QE_IO_FAILURE);
    return 0;
  }
  const int64_t size = services(c)->files->size(c, store->fileSystem, source);
  if (size < 0) return 0;
  if (size > int64_t{0xFFFFFFFF}) {
    report(c, QE_LIMIT_EXCEEDED);
    return 0;
  }
  const uint32_t wanted = static_cast<uint32_t>(size);
  const uint32_t room = *byteCount;
  *byteCount = wanted;
  if (room < wanted) return 1;
  if (wanted == 0) return 1;
  if (!buffer) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  void* stream = services(c)->files->open(c, store->fileSystem, source, QE_OPEN_READ);
  if (!stream) return 0;
  uint32_t done = 0;
  while (done < wanted) {
    const int32_t got = services(c)->files->read(c, stream, static_cast<unsigned char*>(buffer) + done, wanted - done);
    if (got <= 0) break;
    done += static_cast<uint32_t>(got);
  }
  drop(c, stream);
  if (done != wanted) {
    // The file shrank or the read failed: what the caller holds is not the file.
    if (!errorCode(c)) report(c, QE_IO_FAILURE);
    return 0;
  }
  return 1;
}

int32_t isStored(Context* c, QeFileStore* s, const char* name, const char* contentType, int32_t* stored) {
  FileStore* store = self(s);
  Guard guard(c, store);
  if (!stored) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  Entry* entry = lookup(c, store, name, contentType, true);
  if (!entry) return 0;
  *stored = 0;
  if (isDeleted(c, store, entry)) return 1;
  *stored = entry->object || readSource(c, store, entry) ? 1 : 0;
  return 1;
}

}  // namespace

bool saveEntry(Context* c, FileStore* store, Entry* entry) {
  const bool vanished = archiveVanished(c, store);
  const int k = preferred(store, entry);
  const int target = entry->workingPaths[k] ? k : 1 - k;
  if (!entry->workingPaths[target] || !entry->object) return !vanished;
  if (vanished) return false;
  const uint64_t version = versionOf(c, entry->object);
  if (version == entry->savedVersion) return true;
  if (!makeParents(c, store, entry->workingPaths[target]) ||
      !services(c)->media->store(c, store->mediaManager, entry->object, entry->workingPaths[target],
                                 entry->contentType, store->formatter))
    return false;
  entry->savedVersion = version;
  if (!setDeleted(c, store, entry, false) || !storeIndex(c, store)) return false;
  const char* other = entry->workingPaths[1 - target];
  if (other && exists(c, store, other)) services(c)->files->unlink(c, store->fileSystem, other);
  return true;
}

namespace {

int32_t save(Context* c, QeFileStore* s, const char* name) {
  Guard guard(c, self(s));
  Entry* entry = lookup(c, self(s), name, nullptr, false);
  return entry && saveEntry(c, self(s), entry);
}

int32_t commitM(Context* c, QeFileStore* s, void* lockObject, const char* const* names, int32_t count) {
  Guard guard(c, self(s));
  return commit(c, self(s), lockObject, names, count);
}
int32_t commitAllM(Context* c, QeFileStore* s, void* lockObject) {
  Guard guard(c, self(s));
  return commitAll(c, self(s), lockObject);
}

void giveObject(Context* c, Entry* entry, void* object) {
  hold(c, object);
  drop(c, entry->object);
  entry->object = object;
  entry->savedVersion = ~versionOf(c, object);
}

int32_t setObject(Context* c, QeFileStore* s, const char* name, const char* contentType, void* object) {
  Guard guard(c, self(s));
  Entry* entry = lookup(c, self(s), name, contentType, true);
  if (!entry) return 0;
  giveObject(c, entry, object);
  return setDeleted(c, self(s), entry, false);
}

int32_t importFile(Context* c, QeFileStore* s, const char* name, const char* contentType, const char* source) {
  FileStore* store = self(s);
  Guard guard(c, store);
  Entry* entry = lookup(c, store, name, contentType, true);
  if (!entry) return 0;
  if (!entry->workingPaths[0]) {
    report(c, QE_INVALID_STATE);
    return 0;
  }
  if (!source) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  if (!makeParents(c, store, entry->workingPaths[0]) ||
      !services(c)->files->copy(c, store->fileSystem, source, entry->workingPaths[0]))
    return 0;
  entry->savedVersion = ~versionOf(c, entry->object);
  return setDeleted(c, store, entry, false) && storeIndex(c, store);
}

int32_t copyFrom(Context* c, QeFileStore* s, const char* name, QeFileStore* o, const char* otherName,
                 const char* contentType) {
  FileStore* store = self(s);
  FileStore* other = self(o);
  if (!other || !isA(c, other, QE_FileStore)) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  void* object = nullptr;
  {
    Guard guard(c, other);
    Entry* source = lookup(c, other, otherName, contentType, true);
    if (!source) return 0;
    if (isDeleted(c, other, source) || (!source->object && !readSource(c, other, source))) return 1;
    if (!loadEntry(c, other, source, nullptr, false, &object)) return 0;
  }
  if (!object) return 1;
  Guard guard(c, store);
  Entry* entry = lookup(c, store, name, contentType, true);
  const bool ok = entry && (giveObject(c, entry, object), setDeleted(c, store, entry, false));
  drop(c, object);
  return ok;
}

int32_t writeData(Context* c, QeFileStore* s, const char* name, const char* contentType, const void* bytes,
                  uint32_t byteCount) {
  FileStore* store = self(s);
  Guard guard(c, store);
  Entry* entry = lookup(c, store, name, contentType, true);
  if (!entry) return 0;
  if (!entry->workingPaths[0]) {
    report(c, QE_INVALID_STATE);
    return 0;
  }
  if (!bytes && byteCount) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  const QeFileServices* files = services(c)->files;
  // A new file beside the old one, renamed over it once complete.
  char* temporary = concat(c, entry->workingPaths[0], ".~tmp");
  if (!temporary) return 0;
  bool ok = makeParents(c, store, temporary);
  void* stream = ok ? files->open(c, store->fileSystem, temporary, QE_OPEN_WRITE | QE_OPEN_TRUNCATE) : nullptr;
  ok = stream != nullptr;
  uint32_t done = 0;
  while (ok && done < byteCount) {
    const int32_t wrote = files->write(c, stream, static_cast<const unsigned char*>(bytes) + done, byteCount - done);
    if (wrote <= 0) {
      if (!errorCode(c)) report(c, QE_IO_FAILURE);
      ok = false;
    } else {
      done += static_cast<uint32_t>(wrote);
    }
  }
  ok = ok && files->flush(c, stream);
  drop(c, stream);
  ok = ok && files->rename(c, store->fileSystem, temporary, entry->workingPaths[0]);
  if (!ok) {
    const int32_t code = services(c)->memory->exchangeError(c, 0);
    files->unlink(c, store->fileSystem, temporary);
    report(c, code ? code : QE_IO_FAILURE);
  }
  release(c, temporary);
  if (!ok) return 0;
  entry->savedVersion = ~versionOf(c, entry->object);
  return setDeleted(c, store, entry, false) && storeIndex(c, store);
}

int32_t remove(Context* c, QeFileStore* s, const char* name, const char* contentType) {
  Guard guard(c, self(s));
  Entry* entry = lookup(c, self(s), name, contentType, true);
  if (!entry) return 0;
  unloadEntry(c, entry);
  return setDeleted(c, self(s), entry, true);
}

int32_t packM(Context* c, QeFileStore* s) {
  Guard guard(c, self(s));
  return pack(c, self(s));
}

int32_t deleteWorkingFiles(Context* c, QeFileStore* s, const char* name) {
  FileStore* store = self(s);
  Guard guard(c, store);
  Entry* entry = lookup(c, store, name, nullptr, false);
  if (!entry) return 0;
  int32_t result = 1;
  for (const char* path : entry->workingPaths)
    if (path && exists(c, store, path)) result = services(c)->files->unlink(c, store->fileSystem, path);
  return result;
}

int32_t removeWorkingDirectory(Context* c, QeFileStore* s) {
  FileStore* store = self(s);
  Guard guard(c, store);
  if (!store->workingDirectory || !exists(c, store, store->workingDirectory)) return 1;
  return services(c)->files->rmdir(c, store->fileSystem, store->workingDirectory, QE_RMDIR_RECURSIVE);
}

const void* getHandler(Context* c, QeFileStore* s, const char* name, const char* contentType) {
  Guard guard(c, self(s));
  Entry* entry = lookup(c, self(s), name, contentType, true);
  if (!entry) {
    report(c, QE_INVALID_ARGUMENT);
    return nullptr;
  }
  return handlerFor(c, self(s), entry);
}

int32_t setDefaultKeepTime(Context* c, QeFileStore* s, int64_t keepTime) {
  Guard guard(c, self(s));
  self(s)->defaultKeepTime = keepTime;
  return 1;
}

int32_t setKeepTime(Context* c, QeFileStore* s, const char* name, int64_t keepTime) {
  Guard guard(c, self(s));
  Entry* entry = lookup(c, self(s), name, nullptr, false);
  if (!entry) return 0;
  entry->keepTime = keepTime;
  return 1;
}

int32_t releaseIdle(Context* c, QeFileStore* s) {
  FileStore* store = self(s);
  Guard guard(c, store);
  const int64_t time = now(c);
  for (uint32_t i = 0; i < store->entryCount; ++i) {
    Entry* entry = store->entries[i];
    if (!entry->object || entry->keepTime < 1) continue;
    // Only the store's own hold: no client reference, no other holder.
    if (services(c)->holds->getHoldCount(c, entry->object) != (1u << 16)) continue;
    if (time - entry->lastAccess <= entry->keepTime) continue;
    void* history = implementation(c, entry->object, QE_IVersionable)
                        ? services(c)->history->historyOf(c, entry->object)
                        : nullptr;
    if (history) services(c)->history->lock(c, history);
    const bool inUse = history && services(c)->history->isBusy(c, history);
    const bool changed = versionOf(c, entry->object) != entry->savedVersion;
    if (history) services(c)->history->unlock(c, history);
    clearError(c);
    if (inUse) continue;
    if (changed) {
      if (store->autoSave && !saveEntry(c, store, entry)) clearError(c);
      continue;
    }
    unloadEntry(c, entry);
  }
  return 1;
}

int32_t getAutoSave(Context*, QeFileStore* s) { return self(s)->autoSave; }
int32_t recoverM(Context* c, QeFileStore* s) {
  Guard guard(c, self(s));
  return recover(c, self(s));
}
void* getFormatter(Context*, QeFileStore* s) { return self(s)->formatter; }

const QeFileStoreMethods kMethods = {
    {destroy, &kDescriptors[kFileStoreIndex]},
    setArchiveM, getArchive, setWorkingDirectoryM, getWorkingDirectory, getEntryName, getExistingPath, getPaths,
    getObject, unload, unloadAll, exportFile, readData, isStored, save, commitM, commitAllM, setObject, importFile,
    copyFrom, writeData, remove, packM, deleteWorkingFiles, removeWorkingDirectory, getHandler, setDefaultKeepTime,
    setKeepTime, releaseIdle, getAutoSave, recoverM, getFormatter,
};

int32_t construct(Context* context, void* object, const void* parameters, int32_t byteSize) {
  if (byteSize != static_cast<int32_t>(sizeof(QeFileStoreParameters)) || !parameters) {
    report(context, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  const auto* block = static_cast<const QeFileStoreParameters*>(parameters);
  if (!isA(context, block->fileSystem, QE_FileSystem) || !isA(context, block->mediaManager, QE_MediaManager)) {
    report(context, QE_INVALID_ARGUMENT);
    return 0;
  }
  if (!constructBase(context, object, QE_UserObjectBase)) return 0;
  FileStore* store = self(object);
  std::memset(reinterpret_cast<unsigned char*>(store) + sizeof(QeObjectHeader), 0,
              sizeof(FileStore) - sizeof(QeObjectHeader));
  if (!services(context)->locks->initLock(&store->lock)) {
    report(context, QE_OUT_OF_MEMORY);
    destroyBase(context, object, QE_UserObjectBase);
    return 0;
  }
  store->fileSystem = hold(context, block->fileSystem);
  store->mediaManager = hold(context, block->mediaManager);
  store->formatter = hold(context, block->formatter);
  bool ok = true;
  if (block->archiveUrl) {
    ok = (store->archiveUrl = duplicateText(context, block->archiveUrl)) != nullptr;
    if (ok) store->archiveExisted = exists(context, store, store->archiveUrl);
    char* directory = block->workingDirectory ? duplicateText(context, block->workingDirectory)
                                              : services(context)->files->getTempDir(context, store->fileSystem);
    store->workingDirectory = directory;
    if (directory) ok = ok && (store->indexPath = joinPath(context, directory, "fileindex.json")) != nullptr;
  }
  if (ok && store->indexPath && exists(context, store, store->indexPath)) {
    store->index = services(context)->media->load(context, store->mediaManager, store->indexPath, nullptr,
                                                  store->formatter);
    if (store->index && !isA(context, store->index, QE_Json)) {
      drop(context, store->index);
      store->index = nullptr;
    }
    if (store->index) {
      ok = registerIndexMembers(context, store);
    } else {
      clearError(context);
    }
  }
  if (ok && !store->index) ok = newIndex(context, store);
  if (!ok) {
    destroy(context, object);
    return 0;
  }
  return 1;
}

void destroy(Context* context, void* object) {
  FileStore* store = self(object);
  if (store->autoSave && store->workingDirectory && store->index) {
    const int32_t saved = services(context)->memory->exchangeError(context, 0);
    commitAll(context, store, nullptr);
    services(context)->memory->exchangeError(context, saved);
  }
  for (uint32_t i = 0; i < store->entryCount; ++i) freeEntry(context, store->entries[i]);
  release(context, store->entries);
  store->entries = nullptr;
  store->entryCount = store->entryCapacity = 0;
  drop(context, store->index);
  drop(context, store->formatter);
  drop(context, store->mediaManager);
  drop(context, store->fileSystem);
  releaseText(context, store->archiveUrl);
  releaseText(context, store->workingDirectory);
  releaseText(context, store->indexPath);
  if (store->lock.impl) services(context)->locks->destroyLock(&store->lock);
  destroyBase(context, object, QE_UserObjectBase);
}

// ---- properties (3200 << 16) | n, forwarded here by the document

int32_t getAutoSaveProperty(Context*, void* holder, void* buffer) {
  *static_cast<uint8_t*>(buffer) = self(holder)->autoSave;
  return 1;
}
int32_t setAutoSaveProperty(Context*, void* holder, const void* buffer) {
  self(holder)->autoSave = buffer ? (*static_cast<const uint8_t*>(buffer) ? 1 : 0) : 0;
  return 1;
}
int32_t getPolicyProperty(Context*, void* holder, void* buffer) {
  std::memcpy(buffer, &self(holder)->storagePolicy, 4);
  return 1;
}
int32_t setPolicyProperty(Context*, void* holder, const void* buffer) {
  int32_t value = 0;
  if (buffer) std::memcpy(&value, buffer, 4);
  self(holder)->storagePolicy = value;
  return 1;
}
int32_t getEncodingProperty(Context*, void* holder, void* buffer) {
  std::memcpy(buffer, &self(holder)->storageEncodingPolicy, 4);
  return 1;
}
int32_t setEncodingProperty(Context*, void* holder, const void* buffer) {
  int32_t value = 0;
  if (buffer) std::memcpy(&value, buffer, 4);
  self(holder)->storageEncodingPolicy = value;
  return 1;
}

const QePropertyDescriptor kProperties[] = {
    {QE_DOCUMENT_PROPERTY_AUTO_SAVE, 1, getAutoSaveProperty, setAutoSaveProperty, 1},
    {QE_DOCUMENT_PROPERTY_STORAGE_POLICY, 4, getPolicyProperty, setPolicyProperty, 1},
    {QE_DOCUMENT_PROPERTY_STORAGE_ENCODING_POLICY, 4, getEncodingProperty, setEncodingProperty, 1},
};

int32_t getProperty(Context*, void* object, int32_t key, const QePropertyDescriptor** descriptor, void** holder) {
  for (const QePropertyDescriptor& property : kProperties)
    if (property.key == key) {
      if (descriptor) *descriptor = &property;
      if (holder) *holder = object;
      return 1;
    }
  return 0;
}

uint32_t instanceSize() { return sizeof(FileStore); }
const QeConstructorTable kConstructors = {nullptr, nullptr, construct, nullptr};

}  // namespace
}  // namespace doc::store

namespace doc {
const QeClassRecord kFileStoreClass = {store::instanceSize, &store::kMethods, &store::kConstructors, nullptr,
                                       store::getProperty, nullptr};
}  // namespace doc
