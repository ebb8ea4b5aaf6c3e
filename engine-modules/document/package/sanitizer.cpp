#include "package/sanitizer.h"

#include "package/package_location.h"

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

}  // namespace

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
  clearError(c);
  if (!folder && fs->exists(c, fileSystem, path) == 1 && !package::isValidArchive(c, fileSystem, path)) {
    log += "corruption type 1.1: found corrupted file archive\n";
    return kFileArchiveCorrupted;
  }
  clearError(c);
  char* workingDirectory = package::workingDirectoryFor(c, path, directory);
  char* url = package::archiveUrlFor(c, fileSystem, path);
  int32_t result = kError;
  void* store = nullptr;
  if (workingDirectory && url) {
    const QeFileStoreParameters parameters{fileSystem, url, workingDirectory, media, nullptr};
    store = hold(c, services(c)->types->createObjectWithParams(c, QE_FileStore, &parameters, sizeof parameters));
  }
  if (store) {
    const auto* methods = static_cast<const QeFileStoreMethods*>(static_cast<const QeObjectHeader*>(store)->methods);
    void* index = nullptr;
    if (methods->getObject(c, static_cast<QeFileStore*>(store), "index.[xml|bdom]", nullptr, nullptr, 1, &index)) {
      if (!index) {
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
