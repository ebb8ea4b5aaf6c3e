#include "package/sanitizer.h"

#include "package/package_location.h"
#include "page/page.h"

#include <cstring>

namespace doc::sanitizer {
namespace {

const QeDomServices* dom(Context* c) { return services(c)->dom; }

// Exactly one child element of that name.
bool single(Context* c, const QeDomNode* parent, std::string_view name) {
  int count = 0;
  for (QeDomNode* n = dom(c)->firstChild(c, parent); n; n = dom(c)->nextSibling(c, n)) {
    if (dom(c)->nodeType(c, n) != QE_DOM_ELEMENT_NODE) continue;
    const char* nodeName = dom(c)->nodeName(c, n);
    if (nodeName && name == nodeName) ++count;
  }
  return count == 1;
}

int32_t checkIndex(Context* c, void* tree, std::string& log) {
  QeDomNode* top = dom(c)->documentNode(c, tree);
  QeDomNode* document = top ? dom(c)->firstChildElement(c, top, "document") : nullptr;
  if (!document) {
    clearError(c);
    log += "corruption type 3.1: found file index without document node\n";
    return kFileIndexInvalid;
  }
  if (!single(c, document, "pages") || !single(c, document, "objects")) {
    log += "corruption type 3.2: found file index without pages or objects node\n";
    return kFileIndexInvalid;
  }
  return kValid;
}

bool isElementNamed(Context* c, const QeDomNode* n, std::string_view name) {
  if (dom(c)->nodeType(c, n) != QE_DOM_ELEMENT_NODE) return false;
  const char* nodeName = dom(c)->nodeName(c, n);
  return nodeName && name == nodeName;
}

int32_t checkPageSkeleton(Context* c, void* tree, std::string& log) {
  QeDomNode* top = dom(c)->documentNode(c, tree);
  QeDomNode* page = top ? dom(c)->firstChild(c, top) : nullptr;
  if (!page || dom(c)->nextSibling(c, page) || !isElementNamed(c, page, "page")) {
    clearError(c);
    log += "corruption type 6.1: found page without page node\n";
    return kPageTreeInvalid;
  }
  const bool content = single(c, page, "content"), layout = single(c, page, "layout");
  if (!content) log += "corruption type 6.2: found page without content node\n";
  if (!layout) log += "corruption type 6.3: found page without layout node\n";
  return content && layout ? kValid : kPageTreeInvalid;
}

// Leaf items of a layer hold no children; anything else is searched in turn.
bool leafItemsAreEmpty(Context* c, const QeDomNode* element) {
  for (QeDomNode* n = dom(c)->firstChild(c, element); n; n = dom(c)->nextSibling(c, n)) {
    if (dom(c)->nodeType(c, n) != QE_DOM_ELEMENT_NODE) continue;
    const char* name = dom(c)->nodeName(c, n);
    const std::string_view v = name ? name : "";
    if (v == "strokes" || v == "guide" || v == "object" || v == "image") {
      if (dom(c)->firstChild(c, n)) return false;
    } else if (!leafItemsAreEmpty(c, n)) {
      return false;
    }
  }
  return true;
}

int32_t checkLayers(Context* c, void* tree, std::string& log) {
  QeDomNode* top = dom(c)->documentNode(c, tree);
  QeDomNode* page = top ? dom(c)->firstChild(c, top) : nullptr;
  QeDomNode* layout = page ? dom(c)->firstChildElement(c, page, "layout") : nullptr;
  QeDomNode* layers = layout ? dom(c)->firstChildElement(c, layout, "layers") : nullptr;
  clearError(c);
  if (!layers) return kValid;
  for (QeDomNode* n = dom(c)->firstChild(c, layers); n; n = dom(c)->nextSibling(c, n)) {
    if (!isElementNamed(c, n, "layer")) {
      log += "corruption type 7.2: found layers child whose name is not layer\n";
      return kPageLayoutInvalid;
    }
    if (!leafItemsAreEmpty(c, n)) {
      log += "corruption type 7.1: found layout item with children\n";
      return kPageLayoutInvalid;
    }
  }
  return kValid;
}

char* entryName(Context* c, const char* id, std::string_view file) {
  const std::string_view prefix = "pages/", key = id;
  const size_t size = prefix.size() + key.size() + 1 + file.size();
  auto* text = static_cast<char*>(allocate(c, static_cast<uint32_t>(size + 1)));
  if (!text) return nullptr;
  std::string joined = std::string(prefix) + std::string(key) + "/" + std::string(file);
  std::memcpy(text, joined.c_str(), size + 1);
  return text;
}

}  // namespace

int32_t verifyPageFiles(Context* c, void* store, const char* id, std::string& log) {
  if (!store || !id || !isA(c, store, QE_FileStore)) {
    report(c, QE_INVALID_ARGUMENT);
    return kError;
  }
  const auto* methods = static_cast<const QeFileStoreMethods*>(static_cast<const QeObjectHeader*>(store)->methods);
  auto* s = static_cast<QeFileStore*>(store);
  char* inkName = entryName(c, id, "ink.[jink|bink]");
  char* treeName = entryName(c, id, "page.[xml|bdom]");
  void* ink = nullptr;
  void* tree = nullptr;
  int32_t result = kError;
  // A loader that fails on a present file is the damage looked for; a failure for want of memory is not.
  bool ok = inkName && treeName;
  const auto load = [&](const char* name, void** object) {
    if (!ok || methods->getObject(c, s, name, nullptr, nullptr, 1, object)) return;
    *object = nullptr;
    if (errorCode(c) == QE_OUT_OF_MEMORY) ok = false;
  };
  load(inkName, &ink);
  load(treeName, &tree);
  char* inkPath = ok ? methods->getExistingPath(c, s, inkName) : nullptr;
  char* treePath = ok ? methods->getExistingPath(c, s, treeName) : nullptr;
  if (ok && errorCode(c) != QE_OUT_OF_MEMORY) {
    clearError(c);
    result = kValid;
    if (inkPath && !ink) {
      log += "corruption type 4: found page whose ink can not be loaded\n";
      result = kPageInkLoadFailed;
    }
    if (treePath && !tree) {
      log += "corruption type 5: found page whose tree can not be loaded\n";
      result = kPageTreeLoadFailed;
    }
    if (tree && result == kValid) {
      result = checkPageSkeleton(c, tree, log);
      if (result == kValid) result = checkLayers(c, tree, log);
    }
  }
  release(c, inkPath);
  release(c, treePath);
  release(c, inkName);
  release(c, treeName);
  return result;
}

int32_t verifyPage(Context* c, void* page, std::string& log) {
  if (!isA(c, page, QE_Page)) {
    report(c, QE_INVALID_OBJECT);
    return kError;
  }
  const auto* record = static_cast<doc::page::Page*>(page)->record;
  if (!record || !record->store || !record->id) {
    report(c, QE_INVALID_STATE);  // a detached page has no stored files
    return kError;
  }
  return verifyPageFiles(c, record->store, record->id, log);
}

int32_t recoverInkFiles(Context* c, void* store, const char* id) {
  if (!store || !id || !isA(c, store, QE_FileStore)) {
    report(c, QE_INVALID_ARGUMENT);
    return kError;
  }
  const auto* methods = static_cast<const QeFileStoreMethods*>(static_cast<const QeObjectHeader*>(store)->methods);
  auto* s = static_cast<QeFileStore*>(store);
  char* name = entryName(c, id, "ink.[jink|bink]");
  if (!name) {
    if (!errorCode(c)) report(c, QE_OUT_OF_MEMORY);
    return kError;
  }
  int32_t result = kError;
  void* ink = nullptr;
  if (methods->unload(c, s, name) && methods->getObject(c, s, name, nullptr, "nofail", 1, &ink)) {
    if (!ink) {
      result = kPageInkLoadFailed;
    } else if (methods->setObject(c, s, name, nullptr, ink) && methods->save(c, s, name)) {
      result = kValid;
    }
  } else if (errorCode(c) != QE_OUT_OF_MEMORY) {
    clearError(c);  // nothing readable came back
    result = kPageInkLoadFailed;
  }
  release(c, name);
  return result;
}

int32_t recoverPageInk(Context* c, void* page) {
  if (!isA(c, page, QE_Page)) {
    report(c, QE_INVALID_OBJECT);
    return kError;
  }
  const auto* record = static_cast<doc::page::Page*>(page)->record;
  if (record && record->ink) return kValid;
  if (!record || !record->store || !record->id) {
    report(c, QE_INVALID_STATE);
    return kError;
  }
  return recoverInkFiles(c, record->store, record->id);
}

int32_t verifyFile(Context* c, const char* path, const char* directory, std::string& log) {
  if (!path) {
    report(c, QE_INVALID_ARGUMENT);
    return kError;
  }
  void* media = services(c)->media->getDefaultMediaManager(c);
  void* fileSystem = media ? services(c)->media->getFileSystem(c, media) : nullptr;
  if (!fileSystem) return kError;
  const QeFileServices* fs = services(c)->files;
  const bool folder = fs->isDirectory(c, fileSystem, path) == 1;
  if (errorCode(c) == QE_OUT_OF_MEMORY) return kError;
  clearError(c);
  char* workingDirectory = package::workingDirectoryFor(c, path, directory);
  char* url = package::archiveUrlFor(c, fileSystem, path);
  // The two texts fail only for want of memory, and not every path of theirs says so.
  if (!workingDirectory || !url) {
    if (!errorCode(c)) report(c, QE_OUT_OF_MEMORY);
    release(c, url);
    release(c, workingDirectory);
    return kError;
  }
  if (!folder && fs->exists(c, fileSystem, path) == 1) {
    // The archive's root opens only when the file reads as a zip; a failure for want of memory is no damage.
    clearError(c);
    const bool opens = fs->exists(c, fileSystem, url) == 1;
    if (!opens && errorCode(c) != QE_OUT_OF_MEMORY) {
      clearError(c);
      log += "corruption type 1.1: found corrupted file archive\n";
      release(c, url);
      release(c, workingDirectory);
      return kFileArchiveCorrupted;
    }
    if (!opens) {
      release(c, url);
      release(c, workingDirectory);
      return kError;
    }
  }
  int32_t result = kError;
  void* store = nullptr;
  {
    const QeFileStoreParameters parameters{fileSystem, url, workingDirectory, media, nullptr};
    store = hold(c, services(c)->types->createObjectWithParams(c, QE_FileStore, &parameters, sizeof parameters));
  }
  if (store) {
    const auto* methods = static_cast<const QeFileStoreMethods*>(static_cast<const QeObjectHeader*>(store)->methods);
    void* index = nullptr;
    // A loader failing on a present index is the damage looked for; a failure for want of memory is not.
    const bool loaded =
        methods->getObject(c, static_cast<QeFileStore*>(store), "index.[xml|bdom]", nullptr, nullptr, 1, &index);
    if (!loaded) index = nullptr;
    if (loaded || errorCode(c) != QE_OUT_OF_MEMORY) {
      if (!index) {
        clearError(c);
        log += "corruption type 2: found file index that can not be loaded\n";
        result = kFileIndexLoadFailed;
      } else {
        result = checkIndex(c, index, log);  // the cached index belongs to the store
      }
    }
  }
  drop(c, store);
  release(c, url);
  release(c, workingDirectory);
  return result;
}

}  // namespace doc::sanitizer
