// The document object: creation over a package (or none), the index with its pages and objects, the
// metadata, the relation cache, saving and discarding. Pages themselves come with the next issue.
#include "package/document.h"

#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>

#include "module/tables.h"
#include "package/file_store.h"
#include "package/package_location.h"
#include "page/page.h"
#include "qe/dom.h"
#include "qe/threads.h"

namespace doc::document {

struct Document {
  QeObjectHeader header;
  void* store;      // held
  void* index;      // the index tree, held (the store caches it too)
  void* metadata;   // held
  void* relations;  // held
  void* fileSystem;    // held
  void* mediaManager;  // held
  char* pathname;
  char* temporaryDirectory;
  uint64_t savedIndexVersion;
  uint64_t savedMetadataVersion;
  uint8_t forcedModified;
  uint8_t autoCleanup;
  int32_t closed;
  QeLock lock;  // the index, the page cache and everything the document keeps
  struct CachedPage {
    char* id;
    void* page;  // held
  }* pages;
  uint32_t pageCount;
  uint32_t pageCapacity;
  void* retiredHistory;  // held: the history the next index takes its versions on from
  // The clean-up worker: 0 none, 1 running, 2 sleeping, 3 stopping.
  Context* context;
  uint32_t workerState;
  QeThread* worker;
  QeEvent* wake;
  int64_t idlePeriod;  // microseconds; 0 = never
  int64_t keepTime;
  int64_t pageUnloadPeriod;
  int64_t pageAgeLimit;
};

namespace {

constexpr const char* kIndexName = "index.[xml|bdom]";

const QeDomServices* dom(Context* c) { return services(c)->dom; }
const QeFileServices* files(Context* c) { return services(c)->files; }
const QeFileStoreMethods* storeOf(Document* d) {
  return static_cast<const QeFileStoreMethods*>(static_cast<const QeObjectHeader*>(d->store)->methods);
}

class Guard {
 public:
  Guard(Context* c, Document* d) : locks_(services(c)->locks), lock_(&d->lock) { locks_->acquireLock(lock_); }
  ~Guard() { locks_->releaseLock(lock_); }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

 private:
  const QeLockServices* locks_;
  QeLock* lock_;
};

bool isClosed(Context* c, Document* d) {
  if (!__atomic_load_n(&d->closed, __ATOMIC_ACQUIRE)) return false;
  report(c, QE_INVALID_STATE);
  return true;
}

char* concat(Context* c, std::string_view a, std::string_view b) {
  auto* text = static_cast<char*>(allocate(c, static_cast<uint32_t>(a.size() + b.size() + 1)));
  if (!text) return nullptr;
  if (!a.empty()) std::memcpy(text, a.data(), a.size());
  if (!b.empty()) std::memcpy(text + a.size(), b.data(), b.size());
  text[a.size() + b.size()] = 0;
  return text;
}

bool removeOrphans(Context* c, Document* d);
bool listenToIndex(Context* c, Document* d);
void stopListening(Context* c, Document* d);

// ---- the index

QeDomNode* root(Context* c, void* tree) {
  QeDomNode* top = tree ? dom(c)->documentNode(c, tree) : nullptr;
  return top ? dom(c)->firstChildElement(c, top, "document") : nullptr;
}
QeDomNode* section(Context* c, void* tree, const char* name) {
  QeDomNode* r = root(c, tree);
  return r ? dom(c)->firstChildElement(c, r, name) : nullptr;
}
const char* attributeText(Context* c, const QeDomNode* element, const char* name) {
  QeDomNode* attribute = dom(c)->getAttributeNode(c, element, name);
  return attribute ? dom(c)->nodeText(c, attribute) : nullptr;
}

// An index is the root "document" in the document namespace with its two sections.
bool isValidIndex(Context* c, void* tree) {
  QeDomNode* r = root(c, tree);
  if (!r || !sameText(attributeText(c, r, "xmlns"), kIndexNamespace) || !section(c, tree, "pages") ||
      !section(c, tree, "objects"))
    return false;
  // The root's class must be the index schema's.
  void* schema = nullptr;
  const QeDomElementClass* rootClass = dom(c)->elementClass(c, r, &schema);
  const bool ours = rootClass && schema && isA(c, schema, QE_DocumentIndexSchema);
  clearError(c);
  return ours;
}

void* newIndex(Context* c) {
  // The index history is the tree's own: the parent of every page history.
  const QeDomTreeParameters block = {QE_DOM_TREE_WITH_HISTORY, 0};
  void* tree = services(c)->types->createObjectWithParams(c, QE_DomTree, &block, sizeof block);
  if (!tree) return nullptr;
  hold(c, tree);
  QeDomNode* top = dom(c)->documentNode(c, tree);
  QeDomNode* r = top ? dom(c)->createElement(c, tree, "document") : nullptr;
  bool ok = r && dom(c)->setTextAttribute(c, r, "xmlns", kIndexNamespace) && dom(c)->appendChild(c, top, r);
  for (const char* name : {"pages", "objects"}) {
    QeDomNode* child = ok ? dom(c)->createElement(c, tree, name) : nullptr;
    ok = child && dom(c)->appendChild(c, r, child);
  }
  if (!ok) {
    drop(c, tree);
    return nullptr;
  }
  return tree;
}

// The index, loaded or (with `create`) made; null with IO_FAILURE when the package's index is not one.
void* getIndex(Context* c, Document* d, bool create) {
  if (d->index) return d->index;
  void* loaded = nullptr;
  if (!storeOf(d)->getObject(c, d->store, kIndexName, nullptr, "nohist", 1, &loaded)) return nullptr;
  if (loaded) {
    if (!isA(c, loaded, QE_DomTree) || !isValidIndex(c, loaded)) {
      report(c, QE_IO_FAILURE);
      storeOf(d)->unload(c, d->store, kIndexName);
      return nullptr;
    }
    // Loaded without a history of its own: the document gives it one.
    if (!implementation(c, loaded, QE_IVersionable) || !services(c)->history->historyOf(c, loaded)) {
      clearError(c);
      void* history = services(c)->types->createObject(c, QE_HistoryManager);
      const bool attached = history && hold(c, history) && dom(c)->setHistory(c, loaded, history);
      drop(c, history);
      if (!attached) {
        storeOf(d)->unload(c, d->store, kIndexName);
        return nullptr;
      }
    }
    d->index = hold(c, loaded);
    d->savedIndexVersion = store::versionOf(c, loaded);
    if (!removeOrphans(c, d)) return nullptr;
  } else {
    if (!create) return nullptr;
    void* made = newIndex(c);
    if (!made) return nullptr;
    if (!storeOf(d)->setObject(c, d->store, kIndexName, nullptr, made)) {
      drop(c, made);
      return nullptr;
    }
    d->index = made;
  }
  storeOf(d)->setKeepTime(c, d->store, kIndexName, 0);
  // A replacing history goes on from the one it replaces.
  if (d->retiredHistory) {
    void* history = services(c)->history->historyOf(c, d->index);
    if (history) services(c)->history->handOver(c, d->retiredHistory, history);
    clearError(c);
    drop(c, d->retiredHistory);
    d->retiredHistory = nullptr;
  }
  if (!listenToIndex(c, d)) {
    drop(c, d->index);
    d->index = nullptr;
    return nullptr;
  }
  return d->index;
}

// ---- JSON files

void* jsonObject(Context* c, const char* text) {
  void* value = services(c)->json->parseValue(c, text, -1);
  return hold(c, value);
}

bool loadRelations(Context* c, Document* d) {
  void* loaded = nullptr;
  if (!storeOf(d)->getObject(c, d->store, "rel.json", nullptr, nullptr, 1, &loaded)) return false;
  if (!loaded) {
    loaded = jsonObject(c, "{}");
    if (!loaded || !storeOf(d)->setObject(c, d->store, "rel.json", nullptr, loaded)) {
      drop(c, loaded);
      return false;
    }
    d->relations = loaded;
    return true;
  }
  d->relations = hold(c, loaded);
  return true;
}

// ---- objects

const char* entryNameOf(std::string_view url, char* buffer, size_t size) {
  const bool event = url.substr(0, 7) == "events/";
  const std::string_view prefix = event ? "" : "objects/";
  if (prefix.size() + url.size() + 1 > size) return nullptr;
  std::memcpy(buffer, prefix.data(), prefix.size());
  std::memcpy(buffer + prefix.size(), url.data(), url.size());
  buffer[prefix.size() + url.size()] = 0;
  return buffer;
}

QeDomNode* findObject(Context* c, Document* d, const char* url) {
  QeDomNode* objects = section(c, d->index, "objects");
  const int32_t count = objects ? dom(c)->countChildElements(c, objects, "object") : 0;
  for (int32_t i = 0; i < count; ++i) {
    QeDomNode* object = dom(c)->childElementAt(c, objects, "object", i);
    if (sameText(attributeText(c, object, "url"), url)) return object;
  }
  return nullptr;
}

bool registerObject(Context* c, Document* d, const char* url, uint32_t hash) {
  QeDomNode* object = findObject(c, d, url);
  if (!object) {
    QeDomNode* objects = section(c, d->index, "objects");
    object = objects ? dom(c)->createElement(c, d->index, "object") : nullptr;
    if (!object || !dom(c)->setTextAttribute(c, object, "url", url) || !dom(c)->appendChild(c, objects, object)) {
      if (object) dom(c)->freeNode(c, object);
      return false;
    }
  }
  QeDomValue value{};
  value.valueType = QE_DOM_VALUE_UINT32;
  value.value.uint32Value = hash;
  return dom(c)->setAttribute(c, object, "hash", &value);
}

uint32_t hashOf(Context* c, const void* bytes, uint32_t size) {
  const QeHasher* hasher = services(c)->hashing->getHasher(c, 0);
  if (!hasher) return 0;
  QeHashState state;
  hasher->start(&state);
  if (size) hasher->add(&state, bytes, size);
  return hasher->finish(&state);
}

// Whether a removal of the working folder may go ahead: it must be the store's, not a folder of the
// user's that happens to have that name, and it is never followed through a link.
bool isOurWorkingFolder(Context* c, Document* d, const char* folder) {
  QeFileStatus status{};
  if (!files(c)->stat(c, d->fileSystem, folder, &status)) {
    clearError(c);
    return false;
  }
  char* index = store::joinPath(c, folder, "fileindex.json");
  char* work = store::joinPath(c, folder, "_wrk");
  char* back = store::joinPath(c, folder, "_bck");
  bool ours = false;
  for (const char* path : {index, work, back})
    if (path && files(c)->exists(c, d->fileSystem, path) == 1) ours = true;
  release(c, index);
  release(c, work);
  release(c, back);
  char resolved[PATH_MAX];
  const char* plain = folder;
  // Through a link the folder would be someone else's.
  if (ours && ::realpath(plain, resolved) && std::strcmp(resolved, plain) != 0) {
    char* normalized = files(c)->normalizePath(c, plain);
    ours = normalized && std::strcmp(resolved, normalized) == 0;
    release(c, normalized);
  }
  clearError(c);
  return ours;
}

// ---- the relation cache: {"pages": {id: {"version", "removed"}}, "objects": {url: {id: {"refCount"}}}}

struct Json {
  const QeJsonDocumentMethods* m = nullptr;
  void* document = nullptr;
  QeJsonNode* root = nullptr;
};

bool relationsOf(Context* c, Document* d, Json& j) {
  j.m = store::jsonMethods(c);
  return j.m && d->relations && services(c)->json->unwrap(c, d->relations, &j.document, &j.root) &&
         j.m->getType(c, j.document, j.root) == QE_JSON_OBJECT;
}

// The member object `name` of `object`, made when absent (and `make`); a member of another type is
// replaced only when made.
QeJsonNode* memberObject(Context* c, const Json& j, QeJsonNode* object, const char* name, bool make) {
  QeJsonNode* member = j.m->findMember(c, j.document, object, name, -1);
  if (member && j.m->getType(c, j.document, member) == QE_JSON_OBJECT) return member;
  if (!make) return nullptr;
  QeJsonNode* made = j.m->createObject(c, j.document);
  const bool ok = made && j.m->setMember(c, j.document, object, name, -1, made);
  if (made) j.m->releaseNode(c, j.document, made);
  return ok ? j.m->findMember(c, j.document, object, name, -1) : nullptr;
}

bool setInteger(Context* c, const Json& j, QeJsonNode* object, const char* name, int64_t value) {
  QeJsonNode* number = j.m->createInteger(c, j.document, value);
  const bool ok = number && j.m->setMember(c, j.document, object, name, -1, number);
  if (number) j.m->releaseNode(c, j.document, number);
  return ok;
}

int64_t integerOf(Context* c, const Json& j, QeJsonNode* object, const char* name, int64_t fallback) {
  QeJsonNode* member = object ? j.m->findMember(c, j.document, object, name, -1) : nullptr;
  int64_t value = fallback;
  if (member && j.m->getType(c, j.document, member) == QE_JSON_NUMBER && j.m->getInteger(c, j.document, member, &value))
    return value;
  return fallback;
}

bool hasPage(Context* c, Document* d, std::string_view id) {
  QeDomNode* pages = section(c, d->index, "pages");
  const int32_t count = pages ? dom(c)->countChildElements(c, pages, "page") : 0;
  for (int32_t i = 0; i < count; ++i) {
    const char* text = attributeText(c, dom(c)->childElementAt(c, pages, "page", i), "id");
    if (text && id == text) return true;
  }
  return false;
}

// Removes the page `id` from every url of "objects", and urls left without a page.
void forgetPageObjects(Context* c, const Json& j, const char* id) {
  QeJsonNode* objects = memberObject(c, j, j.root, "objects", false);
  if (!objects) return;
  for (int32_t i = j.m->getCount(c, j.document, objects) - 1; i >= 0; --i) {
    const char* url = j.m->getMemberName(c, j.document, objects, i, nullptr);
    QeJsonNode* record = url ? memberObject(c, j, objects, url, false) : nullptr;
    if (!record) continue;
    j.m->removeMember(c, j.document, record, id, -1);
    if (j.m->getCount(c, j.document, record) == 0) j.m->removeMember(c, j.document, objects, url, -1);
  }
}

// The entry names below the archive that nothing in the index accounts for: objects and events without
// their "object", the files of pages that are gone, field indexes of fields that are gone.
bool isOrphan(Context* c, Document* d, std::string_view name) {
  if (name.substr(0, 8) == "objects/") {
    const std::string_view url = name.substr(8);
    char text[4096];
    if (url.size() + 1 > sizeof text) return false;
    std::memcpy(text, url.data(), url.size());
    text[url.size()] = 0;
    return !findObject(c, d, text);
  }
  if (name.substr(0, 7) == "events/") {
    char text[4096];
    if (name.size() + 1 > sizeof text) return false;
    std::memcpy(text, name.data(), name.size());
    text[name.size()] = 0;
    return !findObject(c, d, text);
  }
  if (name.substr(0, 6) == "pages/") {
    const std::string_view rest = name.substr(6);
    const size_t slash = rest.find('/');
    const std::string_view id = rest.substr(0, slash);
    if (slash != 8) return false;
    if (!hasPage(c, d, id)) return true;
    const std::string_view file = rest.substr(slash + 1);
    constexpr std::string_view suffix = ".index";
    if (file.size() > suffix.size() && file.substr(file.size() - suffix.size()) == suffix &&
        file.find('/') == std::string_view::npos) {
      const std::string_view field = file.substr(0, file.size() - suffix.size());
      QeDomNode* pages = section(c, d->index, "pages");
      const int32_t count = dom(c)->countChildElements(c, pages, "page");
      for (int32_t i = 0; i < count; ++i) {
        QeDomNode* page = dom(c)->childElementAt(c, pages, "page", i);
        const char* pageId = attributeText(c, page, "id");
        if (!pageId || id != pageId) continue;
        const int32_t indexes = dom(c)->countChildElements(c, page, "index");
        for (int32_t k = 0; k < indexes; ++k) {
          const char* known = attributeText(c, dom(c)->childElementAt(c, page, "index", k), "field");
          if (known && field == known) return false;
        }
        return true;
      }
    }
  }
  return false;
}

struct Found {
  Context* context;
  char** names = nullptr;
  uint32_t count = 0, capacity = 0;
  bool failed = false;
};

bool collectName(const void* path, void* user) {
  auto* found = static_cast<Found*>(user);
  if (found->count == found->capacity) {
    const uint32_t grown = found->capacity + found->capacity / 2 + 16;
    void* block = services(found->context)->memory->reallocateArray(found->context, found->names, sizeof(char*), grown);
    if (!block) return !(found->failed = true);
    found->names = static_cast<char**>(block);
    found->capacity = grown;
  }
  char* copy = duplicateText(found->context, static_cast<const char*>(path));
  if (!copy) return !(found->failed = true);
  found->names[found->count++] = copy;
  return true;
}

// Run once for an index loaded from a package, and only for a valid one.
bool removeOrphans(Context* c, Document* d) {
  const char* url = storeOf(d)->getArchive(c, d->store);
  if (!url || files(c)->exists(c, d->fileSystem, url) != 1) {
    clearError(c);
    return true;
  }
  Found found{c};
  const QeFindParameters all{1, 0xFFFFFFFFu, QE_FIND_REG, {0, 0, 0, 0}};
  bool ok = files(c)->find(c, d->fileSystem, url, &all, collectName, &found) && !found.failed;
  const size_t prefix = std::strlen(url);
  for (uint32_t i = 0; i < found.count && ok; ++i) {
    const std::string_view path(found.names[i]);
    if (path.size() <= prefix || path.substr(0, prefix) != url) continue;
    const char* name = found.names[i] + prefix;
    if (isOrphan(c, d, name)) ok = storeOf(d)->remove(c, d->store, name, nullptr);
  }
  for (uint32_t i = 0; i < found.count; ++i) release(c, found.names[i]);
  release(c, found.names);
  Json j;
  if (ok && relationsOf(c, d, j)) {
    if (QeJsonNode* pages = memberObject(c, j, j.root, "pages", false)) {
      for (int32_t i = j.m->getCount(c, j.document, pages) - 1; i >= 0; --i) {
        const char* id = j.m->getMemberName(c, j.document, pages, i, nullptr);
        if (!id || hasPage(c, d, id)) continue;
        char copy[64];
        if (std::strlen(id) >= sizeof copy) continue;
        std::strcpy(copy, id);
        j.m->removeMember(c, j.document, pages, copy, -1);
        forgetPageObjects(c, j, copy);
      }
      if (j.m->getCount(c, j.document, pages) == 0) j.m->removeMember(c, j.document, j.root, "pages", -1);
    }
  }
  return ok;
}

// ---- methods

void* getFileStore(Context*, Document* d) { return d->store; }

const char* getTemporaryDirectory(Context*, Document* d) { return d->temporaryDirectory; }
const char* getPathname(Context*, Document* d) { return d->pathname; }

template <typename Visit>
bool walkPages(Context* c, Document* d, Visit visit);
bool preparePages(Context* c, Document* d);
void clearCache(Context* c, Document* d);
bool ensureWorker(Context* c, Document* d);
void stopWorker(Context* c, Document* d);
void* indexHistory(Context* c, Document* d);

int32_t setTemporaryDirectory(Context* c, Document* d, const char* path) {
  if (isClosed(c, d)) return 0;
  Guard guard(c, d);
  if (!path) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  if (d->temporaryDirectory && std::strcmp(d->temporaryDirectory, path) == 0) return 1;
  const char* working = storeOf(d)->getWorkingDirectory(c, d->store);
  if (working && files(c)->exists(c, d->fileSystem, working) == 1) {
    report(c, QE_INVALID_STATE);
    return 0;
  }
  // The old folder stays when the new one cannot be made.
  if (files(c)->exists(c, d->fileSystem, path) != 1 && !files(c)->mkdir(c, d->fileSystem, path, QE_MKDIR_PARENTS))
    return 0;
  char* copy = duplicateText(c, path);
  char* folder = copy ? package::workingDirectoryFor(c, d->pathname, copy) : nullptr;
  if (!folder) {
    release(c, copy);
    return 0;
  }
  const int32_t ok = storeOf(d)->setWorkingDirectory(c, d->store, folder);
  release(c, folder);
  if (!ok) {
    release(c, copy);
    return 0;
  }
  release(c, d->temporaryDirectory);
  d->temporaryDirectory = copy;
  return 1;
}

int32_t isModified(Context* c, Document* d) {
  if (isClosed(c, d)) return -1;
  Guard guard(c, d);
  if (d->forcedModified) return 1;
  if (d->index && store::versionOf(c, d->index) != d->savedIndexVersion) return 1;
  if (d->metadata && store::versionOf(c, d->metadata) != d->savedMetadataVersion) return 1;
  bool modified = false;
  walkPages(c, d, [&](void* page) {
    modified = page::methodsOf(page)->isModified(c, page) > 0;
    return !modified;
  });
  return modified ? 1 : 0;
}

void markSaved(Context* c, Document* d) {
  d->savedIndexVersion = d->index ? store::versionOf(c, d->index) : 0;
  d->savedMetadataVersion = d->metadata ? store::versionOf(c, d->metadata) : 0;
}

int32_t saveToTemp(Context* c, Document* d) {
  if (isClosed(c, d)) return 0;
  Guard guard(c, d);
  d->forcedModified = 0;
  if (!preparePages(c, d) || !storeOf(d)->commitAll(c, d->store, nullptr)) return 0;
  markSaved(c, d);
  return 1;
}

int32_t save(Context* c, Document* d) {
  if (isClosed(c, d)) return 0;
  Guard guard(c, d);
  d->forcedModified = 0;
  if (!preparePages(c, d) || !storeOf(d)->commitAll(c, d->store, nullptr) || !storeOf(d)->pack(c, d->store)) return 0;
  markSaved(c, d);
  return 1;
}

// Same file once links are resolved.
bool samePath(Context* c, const char* a, const char* b) {
  if (!a || !b) return false;
  char first[PATH_MAX], second[PATH_MAX];
  if (::realpath(a, first) && ::realpath(b, second)) return std::strcmp(first, second) == 0;
  char* x = files(c)->normalizePath(c, a);
  char* y = files(c)->normalizePath(c, b);
  const bool same = x && y && std::strcmp(x, y) == 0;
  release(c, x);
  release(c, y);
  clearError(c);
  return same;
}

int32_t saveAs(Context* c, Document* d, const char* path) {
  if (isClosed(c, d)) return 0;
  if (!path || !*path) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  Guard guard(c, d);
  if (samePath(c, d->pathname, path)) return save(c, d);
  // A folder there is not ours to replace.
  if (files(c)->isDirectory(c, d->fileSystem, path) == 1) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  clearError(c);
  d->forcedModified = 0;
  // The archive is written beside the target and renamed over it once complete: an existing file is
  // replaced whole, never deleted first. A stop in between leaves path + ".tmp", which the next open
  // takes up when it is a complete archive.
  char* pending = concat(c, path, ".tmp");
  char* pendingUrl = pending ? package::archiveUrlFor(c, d->fileSystem, pending) : nullptr;
  char* finalUrl = package::archiveUrlFor(c, d->fileSystem, path);
  char* folder = package::workingDirectoryFor(c, path, d->temporaryDirectory);
  char* oldUrl = duplicateText(c, storeOf(d)->getArchive(c, d->store));
  char* oldFolder = duplicateText(c, storeOf(d)->getWorkingDirectory(c, d->store));
  bool ok = pending && pendingUrl && finalUrl && folder && files(c)->unlink(c, d->fileSystem, pending) &&
            storeOf(d)->setArchive(c, d->store, pendingUrl) &&
            storeOf(d)->setWorkingDirectory(c, d->store, folder) && preparePages(c, d) &&
            storeOf(d)->commitAll(c, d->store, nullptr) &&
            storeOf(d)->pack(c, d->store) && files(c)->rename(c, d->fileSystem, pending, path);
  if (ok) {
    // The archive is the same file under its final name: only the paths change.
    auto* s = static_cast<store::FileStore*>(d->store);
    release(c, s->archiveUrl);
    s->archiveUrl = finalUrl;
    finalUrl = nullptr;
    ok = store::rebuildPaths(c, s);
    char* copy = duplicateText(c, path);
    if (copy) {
      release(c, d->pathname);
      d->pathname = copy;
    }
    markSaved(c, d);
    // The old working folder's files were copied: left behind, another document of the same name
    // would read them as its own.
    if (oldFolder && !samePath(c, oldFolder, folder) && isOurWorkingFolder(c, d, oldFolder) &&
        !files(c)->rmdir(c, d->fileSystem, oldFolder, QE_RMDIR_RECURSIVE))
      clearError(c);
  } else {
    // The old paths stay.
    const int32_t code = services(c)->memory->exchangeError(c, 0);
    auto* s = static_cast<store::FileStore*>(d->store);
    if (oldUrl || s->archiveUrl) {
      release(c, s->archiveUrl);
      s->archiveUrl = oldUrl;
      oldUrl = nullptr;
      store::rebuildPaths(c, s);
    }
    if (oldFolder) storeOf(d)->setWorkingDirectory(c, d->store, oldFolder);
    if (pending) files(c)->unlink(c, d->fileSystem, pending);
    services(c)->memory->exchangeError(c, code ? code : QE_IO_FAILURE);
  }
  release(c, pending);
  release(c, pendingUrl);
  release(c, finalUrl);
  release(c, folder);
  release(c, oldUrl);
  release(c, oldFolder);
  return ok ? 1 : 0;
}

void* getMetadata(Context* c, Document* d);

int32_t saveMetadataToTemp(Context* c, Document* d) {
  if (isClosed(c, d)) return 0;
  Guard guard(c, d);
  if (!d->metadata) return 1;
  const uint64_t version = store::versionOf(c, d->metadata);
  if (version == d->savedMetadataVersion) return 1;
  if (!storeOf(d)->save(c, d->store, "meta.json")) return 0;
  d->savedMetadataVersion = version;
  return 1;
}

int32_t discardChanges(Context* c, Document* d, int32_t removeWorkingFiles) {
  if (isClosed(c, d)) return 0;
  Guard guard(c, d);
  d->forcedModified = 0;
  // Pages handed out keep their (discarded) page objects; the next hand-out makes new ones.
  if (!walkPages(c, d, [&](void* page) { return page::methodsOf(page)->discardChanges(c, page, removeWorkingFiles) != 0; }))
    return 0;
  clearCache(c, d);
  if (!storeOf(d)->unloadAll(c, d->store)) return 0;
  const char* folder = storeOf(d)->getWorkingDirectory(c, d->store);
  if (removeWorkingFiles && folder && isOurWorkingFolder(c, d, folder) &&
      !storeOf(d)->removeWorkingDirectory(c, d->store))
    return 0;
  d->savedIndexVersion = d->savedMetadataVersion = 0;
  stopListening(c, d);
  if (void* old = indexHistory(c, d)) {
    drop(c, d->retiredHistory);
    d->retiredHistory = hold(c, old);
  }
  clearError(c);
  drop(c, d->index);
  drop(c, d->metadata);
  drop(c, d->relations);
  d->index = d->metadata = d->relations = nullptr;
  return loadRelations(c, d) ? 1 : 0;
}

void* getMetadata(Context* c, Document* d) {
  if (isClosed(c, d)) return nullptr;
  Guard guard(c, d);
  if (d->metadata) return d->metadata;
  void* loaded = nullptr;
  if (!storeOf(d)->getObject(c, d->store, "meta.json", nullptr, nullptr, 1, &loaded)) return nullptr;
  if (!loaded) {
    loaded = jsonObject(c, "{\"format-version\": \"4.0\"}");
    if (!loaded || !storeOf(d)->setObject(c, d->store, "meta.json", nullptr, loaded)) {
      drop(c, loaded);
      return nullptr;
    }
    d->metadata = loaded;
  } else {
    d->metadata = hold(c, loaded);
  }
  d->savedMetadataVersion = store::versionOf(c, d->metadata);
  return d->metadata;
}

int32_t setMetadata(Context* c, Document* d, void* value) {
  if (isClosed(c, d)) return 0;
  if (!isA(c, value, QE_Json)) {
    report(c, QE_INVALID_OBJECT);
    return 0;
  }
  Guard guard(c, d);
  if (!storeOf(d)->setObject(c, d->store, "meta.json", nullptr, value)) return 0;
  hold(c, value);
  drop(c, d->metadata);
  d->metadata = value;
  // The saved version stays: a new object counts as a change.
  d->savedMetadataVersion = ~store::versionOf(c, value);
  return 1;
}

int32_t getPageCount(Context* c, Document* d) {
  if (isClosed(c, d)) return -1;
  Guard guard(c, d);
  if (!getIndex(c, d, true)) return -1;
  QeDomNode* pages = section(c, d->index, "pages");
  return pages ? dom(c)->countChildElements(c, pages, "page") : -1;
}

const char* getPageIdAt(Context* c, Document* d, int32_t index) {
  if (isClosed(c, d)) return nullptr;
  Guard guard(c, d);
  if (!getIndex(c, d, true)) return nullptr;
  QeDomNode* pages = section(c, d->index, "pages");
  QeDomNode* page = pages && index >= 0 ? dom(c)->childElementAt(c, pages, "page", index) : nullptr;
  return page ? attributeText(c, page, "id") : nullptr;
}

int32_t removePage(Context* c, Document* d, int32_t index) {
  if (isClosed(c, d)) return 0;
  Guard guard(c, d);
  if (!getIndex(c, d, true)) return 0;
  QeDomNode* pages = section(c, d->index, "pages");
  QeDomNode* page = pages && index >= 0 ? dom(c)->childElementAt(c, pages, "page", index) : nullptr;
  if (!page) {
    report(c, QE_INDEX_OUT_OF_BOUNDS);
    return 0;
  }
  dom(c)->freeNode(c, page);
  return 1;
}

int32_t movePage(Context* c, Document* d, int32_t from, int32_t to) {
  if (isClosed(c, d)) return 0;
  Guard guard(c, d);
  if (!getIndex(c, d, true)) return 0;
  QeDomNode* pages = section(c, d->index, "pages");
  const int32_t count = pages ? dom(c)->countChildElements(c, pages, "page") : 0;
  QeDomNode* page = pages && from >= 0 && from < count ? dom(c)->childElementAt(c, pages, "page", from) : nullptr;
  if (!page || to < 0 || to >= count) {
    report(c, QE_INDEX_OUT_OF_BOUNDS);
    return 0;
  }
  if (from == to) return 1;
  if (!dom(c)->detach(c, page)) return 0;
  // With the page out, the one it goes after is at to - 1 either way.
  QeDomNode* before = to > 0 ? dom(c)->childElementAt(c, pages, "page", to - 1) : nullptr;
  const bool ok = before ? dom(c)->insertAfter(c, before, page) : dom(c)->prependChild(c, pages, page);
  if (!ok) {
    // Put it back where it was.
    QeDomNode* back = from > 0 ? dom(c)->childElementAt(c, pages, "page", from - 1) : nullptr;
    if (!(back ? dom(c)->insertAfter(c, back, page) : dom(c)->prependChild(c, pages, page))) dom(c)->freeNode(c, page);
    return 0;
  }
  return 1;
}

int32_t containsObject(Context* c, Document* d, const char* url) {
  if (isClosed(c, d)) return -1;
  if (!url) {
    report(c, QE_INVALID_ARGUMENT);
    return -1;
  }
  Guard guard(c, d);
  if (!getIndex(c, d, true)) return -1;
  if (!findObject(c, d, url)) return 0;
  char name[4096];
  if (!entryNameOf(url, name, sizeof name)) {
    report(c, QE_INVALID_ARGUMENT);
    return -1;
  }
  int32_t stored = 0;
  return storeOf(d)->isStored(c, d->store, name, nullptr, &stored) ? stored : -1;
}

int32_t removeObject(Context* c, Document* d, const char* url) {
  if (isClosed(c, d)) return 0;
  if (!url) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  Guard guard(c, d);
  if (!getIndex(c, d, true)) return 0;
  QeDomNode* object = findObject(c, d, url);
  if (object) dom(c)->freeNode(c, object);
  return 1;
}

bool canKeepObjects(Context* c, Document* d) {
  if (d->temporaryDirectory || d->pathname) return true;
  report(c, QE_INVALID_STATE);
  return false;
}

int32_t addObject(Context* c, Document* d, const char* url, const char* path) {
  if (isClosed(c, d)) return 0;
  if (!url || !path) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  Guard guard(c, d);
  if (!canKeepObjects(c, d)) return 0;
  if (std::strncmp(url, "events/", 7) == 0) {
    services(c)->memory->reportError(c, QE_INVALID_ARGUMENT, "The url is not authorized");
    return 0;
  }
  char name[4096];
  if (!entryNameOf(url, name, sizeof name)) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  if (!getIndex(c, d, true) || !storeOf(d)->importFile(c, d->store, name, nullptr, path)) return 0;
  // The hash of the bytes as stored.
  uint32_t size = 0;
  if (!storeOf(d)->readData(c, d->store, name, nullptr, nullptr, &size)) return 0;
  void* bytes = size ? allocate(c, size) : nullptr;
  uint32_t hash = 0;
  if (!size || (bytes && storeOf(d)->readData(c, d->store, name, nullptr, bytes, &size))) hash = hashOf(c, bytes, size);
  clearError(c);
  release(c, bytes);
  return registerObject(c, d, url, hash) ? 1 : 0;
}

int32_t addObjectFromMemory(Context* c, Document* d, const char* url, const void* bytes, uint32_t size,
                            int32_t prefix) {
  if (isClosed(c, d)) return 0;
  if (!url || (!bytes && size)) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  Guard guard(c, d);
  if (!canKeepObjects(c, d)) return 0;
  // With the prefix the bytes go below "objects/"; without it the url is the entry name itself.
  char name[4096];
  const std::string_view u(url), front = prefix ? "objects/" : "";
  if (front.size() + u.size() + 1 > sizeof name) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  if (!front.empty()) std::memcpy(name, front.data(), front.size());
  std::memcpy(name + front.size(), u.data(), u.size() + 1);
  if (!getIndex(c, d, true) || !storeOf(d)->writeData(c, d->store, name, nullptr, bytes, size)) return 0;
  return registerObject(c, d, url, hashOf(c, bytes, size)) ? 1 : 0;
}

bool storedObjectName(Context* c, Document* d, const char* url, char* name, size_t size) {
  if (!url || !getIndex(c, d, true)) {
    if (!url) report(c, QE_INVALID_ARGUMENT);
    return false;
  }
  int32_t stored = 0;
  if (findObject(c, d, url) && entryNameOf(url, name, size) && storeOf(d)->isStored(c, d->store, name, nullptr, &stored) &&
      stored)
    return true;
  services(c)->memory->reportError(c, QE_INVALID_ARGUMENT,
                                   "The url does not reference any object in the target document");
  return false;
}

int32_t extractObjectTo(Context* c, Document* d, const char* url, const char* destination) {
  if (isClosed(c, d)) return 0;
  Guard guard(c, d);
  char name[4096];
  return storedObjectName(c, d, url, name, sizeof name) &&
         storeOf(d)->exportFile(c, d->store, name, nullptr, destination);
}

int32_t extractObjectToMemory(Context* c, Document* d, const char* url, void* buffer, uint32_t* size) {
  if (isClosed(c, d)) return 0;
  Guard guard(c, d);
  char name[4096];
  return storedObjectName(c, d, url, name, sizeof name) &&
         storeOf(d)->readData(c, d->store, name, nullptr, buffer, size);
}

// ---- relation records

QeJsonNode* getObjectPageRecord(Context* c, Document* d, const char* id, const char* url) {
  if (!id || !url) {
    report(c, QE_INVALID_ARGUMENT);
    return nullptr;
  }
  Guard guard(c, d);
  Json j;
  if (!relationsOf(c, d, j)) {
    report(c, QE_INVALID_STATE);
    return nullptr;
  }
  QeJsonNode* objects = memberObject(c, j, j.root, "objects", true);
  QeJsonNode* record = objects ? memberObject(c, j, objects, url, true) : nullptr;
  return record ? memberObject(c, j, record, id, true) : nullptr;
}

int32_t addObjectReference(Context* c, Document* d, const char* id, const char* url) {
  Guard guard(c, d);
  QeJsonNode* record = getObjectPageRecord(c, d, id, url);
  Json j;
  if (!record || !relationsOf(c, d, j)) return 0;
  return setInteger(c, j, record, "refCount", integerOf(c, j, record, "refCount", 0) + 1) ? 1 : 0;
}

int32_t removeObjectReference(Context* c, Document* d, const char* id, const char* url) {
  if (!id || !url) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  Guard guard(c, d);
  Json j;
  if (!relationsOf(c, d, j)) return 0;
  QeJsonNode* objects = memberObject(c, j, j.root, "objects", false);
  QeJsonNode* byUrl = objects ? memberObject(c, j, objects, url, false) : nullptr;
  QeJsonNode* record = byUrl ? memberObject(c, j, byUrl, id, false) : nullptr;
  if (!record) return 1;
  const int64_t count = integerOf(c, j, record, "refCount", 0);
  if (count >= 2) return setInteger(c, j, record, "refCount", count - 1) ? 1 : 0;
  j.m->removeMember(c, j.document, byUrl, id, -1);
  if (j.m->getCount(c, j.document, byUrl) == 0) j.m->removeMember(c, j.document, objects, url, -1);
  return 1;
}

int32_t setPageObjectReferences(Context* c, Document* d, const char* id, const char* const* urls, int32_t count) {
  if (!id || count < 0 || (count && !urls)) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  Guard guard(c, d);
  Json j;
  if (!relationsOf(c, d, j)) return 0;
  forgetPageObjects(c, j, id);
  for (int32_t i = 0; i < count; ++i)
    if (!addObjectReference(c, d, id, urls[i])) return 0;
  return 1;
}

int32_t setPageRelationVersion(Context* c, Document* d, const char* id, int64_t version) {
  if (!id) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  Guard guard(c, d);
  Json j;
  if (!relationsOf(c, d, j)) return 0;
  QeJsonNode* pages = memberObject(c, j, j.root, "pages", true);
  QeJsonNode* record = pages ? memberObject(c, j, pages, id, true) : nullptr;
  if (!record) return 0;
  j.m->removeMember(c, j.document, record, "removed", -1);
  if (integerOf(c, j, record, "version", version - 1) == version) return 1;
  return setInteger(c, j, record, "version", version) ? 1 : 0;
}

int32_t markPageRemoved(Context* c, Document* d, const char* id) {
  if (!id) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  Guard guard(c, d);
  Json j;
  if (!relationsOf(c, d, j)) return 0;
  QeJsonNode* pages = memberObject(c, j, j.root, "pages", false);
  QeJsonNode* record = pages ? memberObject(c, j, pages, id, false) : nullptr;
  return !record || setInteger(c, j, record, "removed", 1) ? 1 : 0;
}

// ---- the index listener: page records follow the page elements

int32_t setPageRelationVersion(Context* c, Document* d, const char* id, int64_t version);
int32_t markPageRemoved(Context* c, Document* d, const char* id);

// The id of a "page" element of "pages", or null.
const char* pageIdOf(Context* c, Document* d, QeDomNode* node) {
  if (!node || !sameText(dom(c)->nodeName(c, node), "page")) return nullptr;
  QeDomNode* parent = dom(c)->parent(c, node);
  if (!parent || parent != section(c, d->index, "pages")) return nullptr;
  return attributeText(c, node, "id");
}

void pageInserted(Context* c, void* listener, int32_t success, QeDomNode* node) {
  auto* d = static_cast<Document*>(listener);
  const char* id = success ? pageIdOf(c, d, node) : nullptr;
  if (id && !setPageRelationVersion(c, d, id, 5)) clearError(c);
}

void pageRemoving(Context* c, void* listener, QeDomNode* node) {
  auto* d = static_cast<Document*>(listener);
  const char* id = pageIdOf(c, d, node);
  if (id && !markPageRemoved(c, d, id)) clearError(c);
}

const QeDomTreeListener kIndexListener = {nullptr, nullptr, nullptr, pageInserted, pageRemoving, nullptr,
                                          nullptr, nullptr, nullptr, nullptr,      nullptr,      nullptr,
                                          nullptr, nullptr, nullptr, nullptr};

bool listenToIndex(Context* c, Document* d) {
  return dom(c)->addListener(c, d->index, d, &kIndexListener, QE_DOM_TREE_LISTENER_ENTRIES) != 0;
}

void stopListening(Context* c, Document* d) {
  if (d->index && !dom(c)->removeListener(c, d->index, d)) clearError(c);
}

// ---- objects from another document and reference counts

int32_t importObject(Context* c, Document* d, const char* url, Document* source, const char* sourceUrl) {
  if (isClosed(c, d)) return 0;
  if (!url || !sourceUrl || !source || !isA(c, source, QE_Document)) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  uint32_t hash = 0;
  char* existing = nullptr;
  {
    Guard guard(c, source);
    if (!getIndex(c, source, true)) return 0;
    QeDomNode* object = findObject(c, source, sourceUrl);
    if (!object) return 1;
    hash = static_cast<uint32_t>(dom(c)->getInt64Attribute(c, object, "hash", 0));
    char name[4096];
    if (!entryNameOf(sourceUrl, name, sizeof name)) {
      report(c, QE_INVALID_ARGUMENT);
      return 0;
    }
    existing = storeOf(source)->getExistingPath(c, source->store, name);
    if (!existing) {
      clearError(c);
      return 1;  // nothing stored: nothing to take in
    }
  }
  Guard guard(c, d);
  bool ok = getIndex(c, d, true) != nullptr;
  char digits[QE_NUMBER_TEXT_SIZE];
  char* renamed = nullptr;
  const char* target = url;
  if (ok) {
    if (QeDomNode* present = findObject(c, d, url)) {
      if (static_cast<uint32_t>(dom(c)->getInt64Attribute(c, present, "hash", 0)) == hash) {
        release(c, existing);
        return 1;
      }
      // Another object under that url: this one comes in under its hash's digits and the url.
      services(c)->text->formatUnsigned(c, hash, digits);
      target = renamed = concat(c, digits, url);
      ok = renamed != nullptr;
    }
  }
  char name[4096];
  ok = ok && entryNameOf(target, name, sizeof name) && storeOf(d)->importFile(c, d->store, name, nullptr, existing) &&
       registerObject(c, d, target, hash);
  release(c, renamed);
  release(c, existing);
  return ok ? 1 : 0;
}

// From the relation cache only: its page records must be of version 4 or more. Counting from the
// pages' layouts comes with the pages.
void* getPageAt(Context* c, Document* d, int32_t index);
void* getObjects(Context* c, Document* d, int32_t includeEvents, int32_t pageIndex);
// The current url of an object iterator (its type's static function).
const char* objectIteratorUrl(Context* c, void* iterator, char* buffer) {
  const QeTypeDescriptor* type = services(c)->types->lookupType(c, QE_ObjectIterator);
  using Fn = const char* (*)(Context*, void*, char*);
  const auto* functions = type ? static_cast<const Fn*>(type->apiTable) : nullptr;
  return functions ? functions[0](c, iterator, buffer) : nullptr;
}

// Without trusted relation records: the references in the pages' layouts, each page loaded.
int32_t countFromPages(Context* c, Document* d, const char* url, int32_t pageIndex, int32_t* count) {
  const int32_t total = getPageCount(c, d);
  int64_t sum = 0;
  for (int32_t i = 0; i < total; ++i) {
    if (pageIndex >= 0 && i != pageIndex) continue;
    void* page = getPageAt(c, d, i);
    void* tree = nullptr;
    const bool loaded = page && page::methodsOf(page)->ensureLoaded(c, page, nullptr, &tree);
    const int32_t n =
        loaded ? dom(c)->forEachMatch(c, tree, nullptr, nullptr, nullptr, "./page/layout/layers/layer//object[@url=%s]", url)
               : -1;
    drop(c, page);
    if (n < 0) return 0;
    sum += n;
  }
  *count = sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
  return 1;
}

int32_t getObjectLayoutReferenceCount(Context* c, Document* d, const char* url, int32_t pageIndex, int32_t* count) {
  if (isClosed(c, d)) return 0;
  if (!url || !count) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  Guard guard(c, d);
  *count = 0;
  if (!getIndex(c, d, true)) return 0;
  if (!findObject(c, d, url)) return 1;
  Json j;
  if (!relationsOf(c, d, j)) return 0;
  QeJsonNode* pageRecords = memberObject(c, j, j.root, "pages", false);
  QeDomNode* pages = section(c, d->index, "pages");
  const int32_t total = dom(c)->countChildElements(c, pages, "page");
  QeJsonNode* objects = memberObject(c, j, j.root, "objects", false);
  QeJsonNode* byUrl = objects ? memberObject(c, j, objects, url, false) : nullptr;
  int64_t sum = 0;
  for (int32_t i = 0; i < total; ++i) {
    if (pageIndex >= 0 && i != pageIndex) continue;
    const char* id = attributeText(c, dom(c)->childElementAt(c, pages, "page", i), "id");
    QeJsonNode* record = id && pageRecords ? memberObject(c, j, pageRecords, id, false) : nullptr;
    if (!record || integerOf(c, j, record, "version", 0) < 4) return countFromPages(c, d, url, pageIndex, count);
    QeJsonNode* references = byUrl ? memberObject(c, j, byUrl, id, false) : nullptr;
    sum += integerOf(c, j, references, "refCount", 0);
  }
  *count = sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
  return 1;
}

// ---- pages

const page::PageMethods* pageMethods(void* page) { return page::methodsOf(page); }

int32_t cacheIndex(Document* d, const char* id) {
  for (uint32_t k = 0; k < d->pageCount; ++k)
    if (sameText(d->pages[k].id, id)) return static_cast<int32_t>(k);
  return -1;
}

bool cachePage(Context* c, Document* d, const char* id, void* page) {
  if (d->pageCount == d->pageCapacity) {
    uint32_t capacity = static_cast<uint32_t>(static_cast<double>(d->pageCapacity) * 1.5);
    if (capacity < d->pageCount + 1) capacity = d->pageCount + 1;
    void* grown = services(c)->memory->reallocateArray(c, d->pages, sizeof(*d->pages), capacity);
    if (!grown) return false;
    d->pages = static_cast<decltype(d->pages)>(grown);
    d->pageCapacity = capacity;
  }
  char* copy = duplicateText(c, id);
  if (!copy) return false;
  d->pages[d->pageCount++] = {copy, hold(c, page)};
  return true;
}

void uncacheAt(Context* c, Document* d, uint32_t index) {
  release(c, d->pages[index].id);
  void* page = d->pages[index].page;
  for (uint32_t k = index + 1; k < d->pageCount; ++k) d->pages[k - 1] = d->pages[k];
  --d->pageCount;
  drop(c, page);
}

void clearCache(Context* c, Document* d) {
  while (d->pageCount) uncacheAt(c, d, d->pageCount - 1);
  release(c, d->pages);
  d->pages = nullptr;
  d->pageCapacity = 0;
}

// A new document page (held) over a cached page.
void* wrap(Context* c, Document* d, void* page) {
  const QeDocumentPageParameters block = {page, d};
  return hold(c, services(c)->types->createObjectWithParams(c, QE_DocumentPage, &block, sizeof block));
}

void* newPage(Context* c, Document* d, const char* id, void* ink) {
  const QePageParameters block = {id, d, d->store, ink};
  return hold(c, services(c)->types->createObjectWithParams(c, QE_Page, &block, sizeof block));
}

int32_t pageIndexOf(Context* c, Document* d, const char* id) {
  QeDomNode* pages = section(c, d->index, "pages");
  const int32_t count = pages ? dom(c)->countChildElements(c, pages, "page") : 0;
  for (int32_t k = 0; k < count; ++k)
    if (sameText(attributeText(c, dom(c)->childElementAt(c, pages, "page", k), "id"), id)) return k;
  return -1;
}

void* getPageAt(Context* c, Document* d, int32_t index) {
  if (isClosed(c, d)) return nullptr;
  Guard guard(c, d);
  const char* found = getPageIdAt(c, d, index);
  if (!found) return nullptr;
  // The index may change under the page's calls: keep a copy of the id.
  char* id = duplicateText(c, found);
  if (!id) return nullptr;
  void* page = nullptr;
  const int32_t at = cacheIndex(d, id);
  bool inserted = false;
  if (at >= 0) {
    page = hold(c, d->pages[at].page);
  } else {
    page = newPage(c, d, id, nullptr);
    inserted = page && cachePage(c, d, id, page);
    if (!inserted) {
      drop(c, page);
      release(c, id);
      return nullptr;
    }
  }
  void* wrapped = wrap(c, d, page);
  if (wrapped && !ensureWorker(c, d)) {
    drop(c, wrapped);
    wrapped = nullptr;
  }
  // Only a page that this call inserted leaves the cache again.
  if (!wrapped && inserted) {
    const int32_t mine = cacheIndex(d, id);
    if (mine >= 0) uncacheAt(c, d, static_cast<uint32_t>(mine));
  }
  drop(c, page);
  release(c, id);
  return wrapped;
}

void* getPage(Context* c, Document* d, const char* id) {
  if (isClosed(c, d)) return nullptr;
  Guard guard(c, d);
  if (!getIndex(c, d, true)) return nullptr;
  const int32_t index = id ? pageIndexOf(c, d, id) : -1;
  if (index < 0) {
    report(c, QE_INVALID_ARGUMENT);
    return nullptr;
  }
  return getPageAt(c, d, index);
}

int32_t indexOfPage(Context* c, Document* d, void* page) {
  if (isClosed(c, d)) return -1;
  if (!isA(c, page, QE_Page)) {
    report(c, QE_INVALID_ARGUMENT);
    return -1;
  }
  Guard guard(c, d);
  if (!getIndex(c, d, true)) return -1;
  const page::Record* r = page::recordOf(page);
  const int32_t index = r->document == d ? pageIndexOf(c, d, r->id) : -1;
  if (index < 0) report(c, QE_INVALID_ARGUMENT);
  return index;
}

int32_t isPageLoaded(Context* c, Document* d, const char* id) {
  if (isClosed(c, d)) return 0;
  Guard guard(c, d);
  return id && cacheIndex(d, id) >= 0 ? 1 : 0;
}

// 8 letters a-z from the clock, until no page of the index has them.
bool newPageId(Context* c, Document* d, char id[9]) {
  const QeHasher* hasher = services(c)->hashing->getHasher(c, 0);
  if (!hasher) return false;
  QeHashState state;
  hasher->start(&state);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const int64_t now = services(c)->clock->currentTime(c) + attempt;
    unsigned char bytes[8];
    for (int k = 0; k < 8; ++k) bytes[k] = static_cast<unsigned char>(static_cast<uint64_t>(now) >> (8 * k));
    hasher->add(&state, bytes, sizeof bytes);
    uint32_t h = hasher->finish(&state);
    for (int k = 0; k < 8; ++k) {
      id[k] = static_cast<char>('a' + h % 26);
      h >>= 4;
    }
    id[8] = 0;
    if (pageIndexOf(c, d, id) < 0) return true;
  }
  report(c, QE_LIMIT_EXCEEDED);
  return false;
}

void* indexHistory(Context* c, Document* d) {
  return d->index ? services(c)->history->historyOf(c, d->index) : nullptr;
}

bool historyIsFull(Context* c, Document* d) {
  void* history = indexHistory(c, d);
  if (history && (services(c)->holds->getHoldCount(c, history) >> 16) >= 65535) {
    report(c, QE_LIMIT_EXCEEDED);
    return true;
  }
  return false;
}

bool appendPageElement(Context* c, Document* d, const char* id) {
  QeDomNode* pages = section(c, d->index, "pages");
  QeDomNode* element = pages ? dom(c)->createElement(c, d->index, "page") : nullptr;
  if (!element) return false;
  if (!dom(c)->setTextAttribute(c, element, "id", id) || !dom(c)->appendChild(c, pages, element)) {
    dom(c)->freeNode(c, element);
    return false;
  }
  return true;
}

void* addPageWithInk(Context* c, Document* d, void* ink) {
  if (isClosed(c, d)) return nullptr;
  Guard guard(c, d);
  if (!getIndex(c, d, true) || historyIsFull(c, d)) return nullptr;
  if (ink) {
    if (!isA(c, ink, QE_Ink)) {
      report(c, QE_INVALID_ARGUMENT);
      return nullptr;
    }
    // An ink without a history yet gets one with its page.
    void* inkHistory = services(c)->history->historyOf(c, ink);
    clearError(c);
    if (inkHistory && services(c)->history->parentOf(c, inkHistory)) {
      report(c, QE_INVALID_ARGUMENT);
      return nullptr;
    }
  }
  char id[9];
  if (!newPageId(c, d, id)) return nullptr;
  // The page element and the page's making succeed or fail together.
  void* history = indexHistory(c, d);
  if (!history || !services(c)->history->beginTransaction(c, history)) return nullptr;
  void* page = newPage(c, d, id, ink);
  bool ok = page && appendPageElement(c, d, id) && cachePage(c, d, id, page);
  void* wrapped = ok ? wrap(c, d, page) : nullptr;
  ok = wrapped != nullptr && ensureWorker(c, d);
  if (ok) ok = services(c)->history->commitTransaction(c, history, 0, 0) != 0;
  if (!ok) {
    const int32_t code = services(c)->memory->exchangeError(c, 0);
    services(c)->history->rollbackTransaction(c, history);
    const int32_t at = cacheIndex(d, id);
    if (at >= 0) uncacheAt(c, d, static_cast<uint32_t>(at));
    drop(c, wrapped);
    wrapped = nullptr;
    services(c)->memory->exchangeError(c, code);
  }
  drop(c, page);
  return wrapped;
}
void* addPage(Context* c, Document* d) { return addPageWithInk(c, d, nullptr); }

int32_t detachPage(Context* c, Document* d, void* page) {
  if (isClosed(c, d)) return 0;
  if (!isA(c, page, QE_Page)) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  Guard guard(c, d);
  const int32_t at = cacheIndex(d, page::recordOf(page)->id);
  if (at >= 0 && page::recordOf(d->pages[at].page) == page::recordOf(page)) uncacheAt(c, d, static_cast<uint32_t>(at));
  return pageMethods(page)->detach(c, page);
}

void* importPage(Context* c, Document* d, void* source, int32_t importObjects) {
  if (isClosed(c, d)) return nullptr;
  if (!isA(c, source, QE_Page)) {
    report(c, QE_INVALID_ARGUMENT);
    return nullptr;
  }
  Guard guard(c, d);
  if (!getIndex(c, d, true) || historyIsFull(c, d)) return nullptr;
  if (!storeOf(d)->getWorkingDirectory(c, d->store)) {
    report(c, QE_INVALID_STATE);
    return nullptr;
  }
  page::Record* from = page::recordOf(source);
  auto* other = static_cast<Document*>(from->document);
  if (!other || !from->store) {
    report(c, QE_INVALID_ARGUMENT);
    return nullptr;
  }
  // The source's unsaved edits go with it (its page sheet too, which only the document's save writes).
  if (!pageMethods(source)->saveToTemp(c, source, 0)) return nullptr;
  {
    char* folder = concat(c, "pages/", from->id);
    char* sheet = folder ? concat(c, folder, "/style.css") : nullptr;
    int32_t stored = 0;
    auto* sourceStore = static_cast<QeFileStore*>(from->store);
    const auto* m = static_cast<const QeFileStoreMethods*>(static_cast<const QeObjectHeader*>(sourceStore)->methods);
    const bool ok = sheet && m->isStored(c, sourceStore, sheet, "application/octet-stream", &stored) &&
                    (!stored || m->save(c, sourceStore, sheet));
    release(c, folder);
    release(c, sheet);
    if (!ok) return nullptr;
  }
  char fresh[9];
  const char* id = from->id;
  if (pageIndexOf(c, d, id) >= 0 || cacheIndex(d, id) >= 0) {
    if (!newPageId(c, d, fresh)) return nullptr;
    id = fresh;
  }
  void* history = indexHistory(c, d);
  if (!history || !services(c)->history->beginTransaction(c, history)) return nullptr;
  void* page = newPage(c, d, id, nullptr);
  bool ok = page != nullptr;
  static const char* const kFiles[] = {"ink.[jink|bink]", "page.[xml|bdom]", "meta.json", "style.css"};
  for (const char* file : kFiles) {
    if (!ok) break;
    char* target = concat(c, "pages/", id);
    char* targetName = target ? concat(c, target, "/") : nullptr;
    char* targetFull = targetName ? concat(c, targetName, file) : nullptr;
    char* src = concat(c, "pages/", from->id);
    char* srcName = src ? concat(c, src, "/") : nullptr;
    char* srcFull = srcName ? concat(c, srcName, file) : nullptr;
    const char* type = file[0] == 's' ? "application/octet-stream" : nullptr;
    ok = targetFull && srcFull &&
         storeOf(d)->copyFrom(c, d->store, targetFull, static_cast<QeFileStore*>(from->store), srcFull, type);
    for (char* text : {target, targetName, targetFull, src, srcName, srcFull}) release(c, text);
  }
  ok = ok && appendPageElement(c, d, id);
  if (ok) {
    Json j;
    QeJsonNode* records = relationsOf(c, other, j) ? memberObject(c, j, j.root, "pages", false) : nullptr;
    QeJsonNode* record = records ? memberObject(c, j, records, from->id, false) : nullptr;
    const int64_t version = record ? integerOf(c, j, record, "version", -1) : -1;
    clearError(c);
    if (version >= 0) ok = setPageRelationVersion(c, d, id, version);
  }
  // The objects the source page references come along (imported from another document when asked).
  if (ok) {
    const int32_t sourceIndex = pageIndexOf(c, other, from->id);
    void* it = sourceIndex >= 0 ? getObjects(c, other, 0, sourceIndex) : nullptr;
    ok = sourceIndex < 0 || it != nullptr;
    const auto* iterator = it ? static_cast<const QeIteratorImpl*>(implementation(c, it, QE_IIterator)) : nullptr;
    while (ok && it && iterator && !iterator->isAtEnd(c, it)) {
      char buffer[50];
      const char* url = objectIteratorUrl(c, it, buffer);
      std::string copy = url ? url : "";
      if (!url) ok = false;
      if (ok && other != d && importObjects) ok = importObject(c, d, copy.c_str(), other, copy.c_str());
      if (ok) ok = addObjectReference(c, d, id, copy.c_str());
      if (ok) ok = iterator->next(c, it);
    }
    drop(c, it);
  }
  ok = ok && cachePage(c, d, id, page);
  void* wrapped = ok ? wrap(c, d, page) : nullptr;
  ok = wrapped && ensureWorker(c, d) && services(c)->history->commitTransaction(c, history, 0, 0);
  if (!ok) {
    const int32_t code = services(c)->memory->exchangeError(c, 0);
    services(c)->history->rollbackTransaction(c, history);
    const int32_t at = cacheIndex(d, id);
    if (at >= 0) uncacheAt(c, d, static_cast<uint32_t>(at));
    drop(c, wrapped);
    wrapped = nullptr;
    services(c)->memory->exchangeError(c, code ? code : QE_IO_FAILURE);
  }
  drop(c, page);
  return wrapped;
}

// Cached pages in page order (ids no longer in the index are passed over); stops at the first `false`.
template <typename Visit>
bool walkPages(Context* c, Document* d, Visit visit) {
  if (!d->pageCount || !d->index) return true;
  QeDomNode* pages = section(c, d->index, "pages");
  const int32_t count = pages ? dom(c)->countChildElements(c, pages, "page") : 0;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t at = cacheIndex(d, attributeText(c, dom(c)->childElementAt(c, pages, "page", k), "id"));
    if (at >= 0 && !visit(d->pages[at].page)) return false;
  }
  return true;
}

bool preparePages(Context* c, Document* d) {
  return walkPages(c, d, [&](void* page) { return pageMethods(page)->saveToTemp(c, page, 0) != 0; });
}

// A new object iterator (held) over the index's objects.
void* getObjects(Context* c, Document* d, int32_t includeEvents, int32_t pageIndex) {
  if (isClosed(c, d)) return nullptr;
  Guard guard(c, d);
  if (!getIndex(c, d, true)) return nullptr;
  const QeObjectIteratorParameters block = {d->index, d, 1, static_cast<uint8_t>(includeEvents ? 1 : 0),
                                            pageIndex < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(pageIndex)};
  return hold(c, services(c)->types->createObjectWithParams(c, QE_ObjectIterator, &block, sizeof block));
}

// ---- clean-up worker ("qeDocCleanup")

const QeThreadServices* threads(Context* c) { return qeThreadServices(c); }

int32_t waitMs(int64_t period) {
  if (period <= 0) return 1000;
  const int64_t ms = period / 1000;
  return ms < 1 ? 1 : ms > INT32_MAX ? INT32_MAX : static_cast<int32_t>(ms);
}

// Pages that nobody but the cache holds, older than the age limit, leave the cache; a page with
// unsaved edits stays (a host that saves only when modified would lose them).
void unloadIdlePages(Context* c, Document* d, int64_t now) {
  for (uint32_t k = 0; k < d->pageCount;) {
    void* page = d->pages[k].page;
    const uint32_t counts = services(c)->holds->getHoldCount(c, page);
    const page::Record* r = page::recordOf(page);
    const bool idle = (counts >> 16) == 1 && (counts & 0xFFFF) == 0 && now - r->creationStamp > d->pageAgeLimit &&
                      page::methodsOf(page)->isModified(c, page) == 0 &&
                      !(r->history && services(c)->history->isBusy(c, r->history));
    if (idle)
      uncacheAt(c, d, k);
    else
      ++k;
  }
  clearError(c);
}

void workerMain(void* argument) {
  auto* d = static_cast<Document*>(argument);
  Context* c = d->context;
  int64_t lastRelease = services(c)->clock->currentTime(c), lastUnload = lastRelease;
  for (;;) {
    const int64_t period = d->pageUnloadPeriod > 0 && (d->idlePeriod <= 0 || d->pageUnloadPeriod < d->idlePeriod)
                               ? d->pageUnloadPeriod
                               : d->idlePeriod;
    threads(c)->waitEvent(d->wake, waitMs(period));
    if (__atomic_load_n(&d->workerState, __ATOMIC_ACQUIRE) == 3) return;
    const int64_t now = services(c)->clock->currentTime(c);
    if (d->idlePeriod > 0 && now - lastRelease > d->idlePeriod) {
      storeOf(d)->releaseIdle(c, d->store);
      clearError(c);
      lastRelease = now;
    }
    if (d->pageUnloadPeriod > 0 && d->pageAgeLimit > 0 && now - lastUnload > d->pageUnloadPeriod) {
      bool sleep = false;
      {
        Guard guard(c, d);
        if (!d->pageCount)
          sleep = threads(c)->compareAndSwap(&d->workerState, 1, 2) != 0;
        else
          unloadIdlePages(c, d, now);
      }
      lastUnload = now;
      // An empty cache: sleep until the next hand-out (or the end).
      while (sleep && __atomic_load_n(&d->workerState, __ATOMIC_ACQUIRE) == 2)
        threads(c)->waitEvent(d->wake, QE_WAIT_FOREVER);
      if (__atomic_load_n(&d->workerState, __ATOMIC_ACQUIRE) == 3) return;
    }
  }
}

// Called when a page is handed out.
bool ensureWorker(Context* c, Document* d) {
  if (!d->autoCleanup) return true;
  if (threads(c)->compareAndSwap(&d->workerState, 0, 1)) {
    if (!d->wake) d->wake = threads(c)->createEvent(c, 0);
    d->worker = d->wake ? threads(c)->startThread(c, "qeDocCleanup", workerMain, d) : nullptr;
    if (!d->worker) {
      __atomic_store_n(&d->workerState, 0, __ATOMIC_RELEASE);
      return false;
    }
    return true;
  }
  if (threads(c)->compareAndSwap(&d->workerState, 2, 1)) threads(c)->signalEvent(d->wake);
  return true;
}

void stopWorker(Context* c, Document* d) {
  __atomic_store_n(&d->workerState, 3, __ATOMIC_RELEASE);
  if (d->worker) {
    threads(c)->signalEvent(d->wake);
    threads(c)->joinThread(c, d->worker);
    d->worker = nullptr;
  }
  if (d->wake) threads(c)->destroyEvent(d->wake);
  d->wake = nullptr;
}

int32_t setCleanupDelays(Context* c, Document* d, int32_t idleMs, int32_t keepMs, int32_t unloadMs, int32_t ageMs) {
  if (isClosed(c, d)) return 0;
  Guard guard(c, d);
  d->idlePeriod = int64_t{idleMs} * 1000;
  d->keepTime = int64_t{keepMs} * 1000;
  d->pageUnloadPeriod = int64_t{unloadMs} * 1000;
  d->pageAgeLimit = int64_t{ageMs} * 1000;
  if (d->wake) threads(c)->signalEvent(d->wake);
  return storeOf(d)->setDefaultKeepTime(c, d->store, d->keepTime);
}

// ---- style sheet ("style.css", raw bytes)

int32_t setStyleSheet(Context* c, Document* d, void* source) {
  if (isClosed(c, d)) return 0;
  if (!isA(c, source, QE_ByteBuffer)) {
    report(c, QE_INVALID_OBJECT);
    return 0;
  }
  Guard guard(c, d);
  d->forcedModified = 1;
  if (!walkPages(c, d, [&](void* page) { return page::methodsOf(page)->setStyleSheet(c, page, source, 0) != 0; }))
    return 0;
  return storeOf(d)->setObject(c, d->store, "style.css", "application/octet-stream", source);
}

void* getStyleSheet(Context* c, Document* d) {
  if (isClosed(c, d)) return nullptr;
  Guard guard(c, d);
  void* sheet = nullptr;
  if (!storeOf(d)->getObject(c, d->store, "style.css", "application/octet-stream", nullptr, 1, &sheet)) return nullptr;
  if (sheet) return sheet;
  const QeByteBufferParameters empty{nullptr, 0, 0};
  sheet = services(c)->types->createObjectWithParams(c, QE_ByteBuffer, &empty, sizeof empty);
  if (!sheet) return nullptr;
  hold(c, sheet);
  const bool ok = storeOf(d)->setObject(c, d->store, "style.css", "application/octet-stream", sheet);
  drop(c, sheet);  // the store keeps it
  return ok ? sheet : nullptr;
}

// ---- creation and destruction

void destroy(Context* c, void* object);

bool initialise(Context* c, Document* d, const char* path, const char* temporaryDirectory, bool createParents,
                bool truncate, void* mediaManager = nullptr) {
  d->autoCleanup = 1;
  d->context = c;
  d->idlePeriod = 30000 * 1000;
  d->keepTime = 60000 * 1000;
  d->pageUnloadPeriod = 30000 * 1000;
  d->pageAgeLimit = 30000 * 1000;
  if (!services(c)->locks->initLock(&d->lock)) {
    report(c, QE_OUT_OF_MEMORY);
    return false;
  }
  // The open form brings its media manager, and with it the file system it reads.
  d->mediaManager = hold(c, mediaManager ? mediaManager : services(c)->media->getDefaultMediaManager(c));
  d->fileSystem = hold(c, mediaManager ? services(c)->media->getFileSystem(c, mediaManager)
                                       : files(c)->getDefaultFileSystem(c));
  if (!d->fileSystem || !d->mediaManager) return false;
  d->temporaryDirectory = temporaryDirectory && *temporaryDirectory ? duplicateText(c, temporaryDirectory)
                                                                   : files(c)->getTempDir(c, d->fileSystem);
  bool exists = false;
  if (path && *path) {
    for (const char* p = path; *p; ++p)
      if (static_cast<unsigned char>(*p) < 0x20) {
        report(c, QE_INVALID_ARGUMENT);
        return false;
      }
    if (!(d->pathname = duplicateText(c, path))) return false;
    if (!package::settleLeftovers(c, d->fileSystem, path, truncate)) return false;
    const std::string_view text(path);
    const size_t slash = text.rfind('/');
    if (slash != std::string_view::npos && slash > 0) {
      char* parent = services(c)->text->duplicate(c, path, static_cast<int32_t>(slash));
      if (!parent) return false;
      bool ok = files(c)->exists(c, d->fileSystem, parent) == 1;
      if (!ok && createParents) ok = files(c)->mkdir(c, d->fileSystem, parent, QE_MKDIR_PARENTS);
      else if (!ok) report(c, QE_IO_FAILURE);
      release(c, parent);
      if (!ok) return false;
    }
    char* folder = package::workingDirectoryFor(c, path, d->temporaryDirectory);
    char* url = package::archiveUrlFor(c, d->fileSystem, path);
    bool ok = folder && url;
    if (ok && truncate && isOurWorkingFolder(c, d, folder))
      ok = files(c)->rmdir(c, d->fileSystem, folder, QE_RMDIR_RECURSIVE);
    exists = ok && files(c)->exists(c, d->fileSystem, path) == 1;
    if (ok) {
      const QeFileStoreParameters parameters{d->fileSystem, url, folder, d->mediaManager, nullptr};
      d->store = services(c)->types->createObjectWithParams(c, QE_FileStore, &parameters, sizeof parameters);
      ok = hold(c, d->store) && storeOf(d)->recover(c, d->store);
    }
    release(c, folder);
    release(c, url);
    if (!ok) return false;
  } else {
    const QeFileStoreParameters parameters{d->fileSystem, nullptr, nullptr, d->mediaManager, nullptr};
    d->store = services(c)->types->createObjectWithParams(c, QE_FileStore, &parameters, sizeof parameters);
    if (!hold(c, d->store)) return false;
    // A new document keeps its files in the temporary folder once it has one.
    if (d->temporaryDirectory) {
      char* folder = package::workingDirectoryFor(c, nullptr, d->temporaryDirectory);
      auto* s = static_cast<store::FileStore*>(d->store);
      const bool ok = folder && (s->workingDirectory = folder) &&
                      (s->indexPath = store::joinPath(c, folder, "fileindex.json")) && store::rebuildPaths(c, s);
      if (!ok) return false;
    }
  }
  if (!loadRelations(c, d)) return false;
  if (exists) {
    if (!getIndex(c, d, false)) {
      if (!errorCode(c)) report(c, QE_IO_FAILURE);
      return false;
    }
    return true;
  }
  return getIndex(c, d, true) && getMetadata(c, d);
}

int32_t construct(Context* c, void* object) {
  if (!constructBase(c, object, QE_UserObjectBase)) return 0;
  auto* d = static_cast<Document*>(object);
  std::memset(reinterpret_cast<unsigned char*>(d) + sizeof(QeObjectHeader), 0, sizeof(Document) - sizeof(QeObjectHeader));
  if (initialise(c, d, nullptr, nullptr, false, false)) return 1;
  const int32_t code = services(c)->memory->exchangeError(c, 0);
  destroy(c, object);
  services(c)->memory->exchangeError(c, code);
  return 0;
}

int32_t constructWithParams(Context* c, void* object, const void* parameters, int32_t byteSize) {
  const char* path = nullptr;
  const char* temporary = nullptr;
  bool createParents = false, truncate = false;
  char* ownedPath = nullptr;
  char* ownedTemporary = nullptr;
  void* mediaManager = nullptr;
  if (byteSize == static_cast<int32_t>(sizeof(QeDocumentOpenParameters)) && parameters) {
    path = static_cast<const QeDocumentOpenParameters*>(parameters)->path;
    mediaManager = static_cast<const QeDocumentOpenParameters*>(parameters)->mediaManager;
    if (mediaManager && !isA(c, mediaManager, QE_MediaManager)) {
      report(c, QE_INVALID_ARGUMENT);
      return 0;
    }
  } else if (byteSize == static_cast<int32_t>(sizeof(QeDocumentParameters)) && parameters) {
    const auto* block = static_cast<const QeDocumentParameters*>(parameters);
    if ((!block->path && block->pathByteCount) || block->pathByteCount < 0 ||
        (!block->temporaryDirectory && block->temporaryDirectoryByteCount) || block->temporaryDirectoryByteCount < 0) {
      report(c, QE_INVALID_USER_BUFFER);
      return 0;
    }
    if (block->path) path = ownedPath = services(c)->text->duplicate(c, block->path, block->pathByteCount);
    if (block->temporaryDirectory && block->temporaryDirectoryByteCount)
      temporary = ownedTemporary =
          services(c)->text->duplicate(c, block->temporaryDirectory, block->temporaryDirectoryByteCount);
    createParents = block->createParentDirectories != 0;
    truncate = block->truncate != 0;
  } else {
    report(c, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  if (!constructBase(c, object, QE_UserObjectBase)) {
    release(c, ownedPath);
    release(c, ownedTemporary);
    return 0;
  }
  auto* d = static_cast<Document*>(object);
  std::memset(reinterpret_cast<unsigned char*>(d) + sizeof(QeObjectHeader), 0, sizeof(Document) - sizeof(QeObjectHeader));
  const bool ok = initialise(c, d, path, temporary, createParents, truncate, mediaManager);
  release(c, ownedPath);
  release(c, ownedTemporary);
  if (ok) return 1;
  const int32_t code = services(c)->memory->exchangeError(c, 0);
  destroy(c, object);
  services(c)->memory->exchangeError(c, code ? code : QE_IO_FAILURE);
  return 0;
}

void destroy(Context* c, void* object) {
  auto* d = static_cast<Document*>(object);
  __atomic_store_n(&d->closed, 1, __ATOMIC_RELEASE);
  stopWorker(c, d);
  clearCache(c, d);
  drop(c, d->retiredHistory);
  d->retiredHistory = nullptr;
  stopListening(c, d);
  drop(c, d->index);
  drop(c, d->metadata);
  drop(c, d->relations);
  drop(c, d->store);
  drop(c, d->mediaManager);
  drop(c, d->fileSystem);
  release(c, d->pathname);
  release(c, d->temporaryDirectory);
  d->index = d->metadata = d->relations = d->store = d->mediaManager = d->fileSystem = nullptr;
  d->pathname = d->temporaryDirectory = nullptr;
  if (d->lock.impl) services(c)->locks->destroyLock(&d->lock);
  destroyBase(c, object, QE_UserObjectBase);
}

// ---- interfaces and properties

void* documentHistory(Context* c, void* object) {
  auto* d = static_cast<Document*>(object);
  return d->index ? services(c)->history->historyOf(c, d->index) : nullptr;
}
const QeVersionableImpl kVersionable = {documentHistory};

const void* getInterface(Context*, int32_t id) {
  switch (id) {
    case QE_IVersionable: return &kVersionable;
    case QE_IUserObjectHost:
    case QE_IDocumentPriv: return QE_INTERFACE_API_TABLE;
    default: return nullptr;
  }
}

int32_t getCleanup(Context*, void* holder, void* buffer) {
  *static_cast<uint8_t*>(buffer) = static_cast<Document*>(holder)->autoCleanup;
  return 1;
}
int32_t setCleanup(Context*, void* holder, const void* buffer) {
  // A null buffer turns clean-up on.
  static_cast<Document*>(holder)->autoCleanup = buffer ? (*static_cast<const uint8_t*>(buffer) ? 1 : 0) : 1;
  return 1;
}
const QePropertyDescriptor kCleanup = {QE_DOCUMENT_PROPERTY_AUTO_CLEANUP, 1, getCleanup, setCleanup, 1};

int32_t getProperty(Context* c, void* object, int32_t key, const QePropertyDescriptor** descriptor, void** holder) {
  auto* d = static_cast<Document*>(object);
  if (key == QE_DOCUMENT_PROPERTY_AUTO_CLEANUP) {
    if (descriptor) *descriptor = &kCleanup;
    if (holder) *holder = object;
    return 1;
  }
  if (key != QE_DOCUMENT_PROPERTY_AUTO_SAVE && key != QE_DOCUMENT_PROPERTY_STORAGE_POLICY &&
      key != QE_DOCUMENT_PROPERTY_STORAGE_ENCODING_POLICY)
    return 0;
  return d->store ? services(c)->objects->getProperty(c, d->store, key, descriptor, holder) : 0;
}

uint32_t instanceSize() { return sizeof(Document); }

}  // namespace

const DocumentMethods kMethods = {
    {destroy, &kDescriptors[0]},
    getFileStore, setTemporaryDirectory, getTemporaryDirectory, isModified, save, saveAs, saveToTemp,
    saveMetadataToTemp, discardChanges, getMetadata, setMetadata, getPageCount, getPageIdAt, getPageAt, getPage,
    indexOfPage, addPage, addPageWithInk, removePage,
    movePage, containsObject, removeObject, addObject, addObjectFromMemory, extractObjectTo, extractObjectToMemory,
    importObject, nullptr, getObjects, getObjectLayoutReferenceCount, setPageObjectReferences, addObjectReference, removeObjectReference, getObjectPageRecord, importPage, setCleanupDelays, isPageLoaded,
    setStyleSheet, getStyleSheet, getPathname, setPageRelationVersion, markPageRemoved, nullptr, detachPage,
};
const QeConstructorTable kConstructors = {construct, nullptr, constructWithParams, nullptr};

}  // namespace doc::document

namespace doc {
const QeClassRecord kDocumentClass = {document::instanceSize, &document::kMethods, &document::kConstructors,
                                      document::getInterface, document::getProperty, nullptr};
}  // namespace doc
