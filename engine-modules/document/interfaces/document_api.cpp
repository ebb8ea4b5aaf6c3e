// QE_IDocumentPriv (3220): the entries through which the kit reaches a document. Each resolves and
// checks its handles, imports its texts, calls the document's operation and hands the result back;
// asynchronous forms call their callback once, after a success only. Entries of the object iterator and
// of detached copies refuse with INVALID_OPERATION until those parts exist.
#include <string_view>

#include "qe/fs.h"

#include "module/tables.h"
#include "package/document.h"
#include "interfaces/entry.h"

namespace doc {
namespace {

using document::Document;
using document::DocumentMethods;
using QeRef = _qeReference*;
using api::charsetOf;
using api::defaultCharset;
using api::entryContext;
using api::exportText;
using api::finish;
using api::Text;

struct Entry {
  Context* context = nullptr;
  Document* document = nullptr;
  const DocumentMethods* m = nullptr;
};

// The document behind the handle; a handle of another type is INVALID_OPERATION (with the message only
// where the entry names one).
bool enter(QeRef engine, QeRef reference, Entry& entry, bool withMessage = false) {
  entry.context = entryContext(engine);
  if (!entry.context) return false;
  void* object = services(entry.context)->references->resolveReference(entry.context, reference);
  if (!object) return false;
  if (!isA(entry.context, object, QE_Document)) {
    services(entry.context)->memory->reportError(entry.context, QE_INVALID_OPERATION,
                                                 withMessage ? "target is not a qeDocument" : nullptr);
    return false;
  }
  entry.document = static_cast<Document*>(object);
  entry.m = static_cast<const DocumentMethods*>(static_cast<const QeObjectHeader*>(object)->methods);
  return true;
}

// Entries of parts that are not there yet.
template <typename Result>
Result refuse(QeRef engine, QeRef reference, bool withMessage = false) {
  Entry e;
  if (enter(engine, reference, e, withMessage)) report(e.context, QE_INVALID_OPERATION);
  if constexpr (std::is_pointer_v<Result>)
    return nullptr;
  else
    return Result{0};
}

// ---- entries

int32_t setTemporaryDirectory(QeRef engine, QeRef d, QeRef cs, const _qeString* path) {
  Entry e;
  if (!enter(engine, d, e)) return 0;
  Text text(e.context, cs, path);
  return text && e.m->setTemporaryDirectory(e.context, e.document, text.get());
}

int32_t isModified(QeRef engine, QeRef d) {
  Entry e;
  return enter(engine, d, e) ? e.m->isModified(e.context, e.document) : -1;
}

int32_t save2(QeRef engine, QeRef d) {
  Entry e;
  return enter(engine, d, e) && e.m->save(e.context, e.document);
}
int32_t save(QeRef engine, QeRef d, QeDocumentAsyncCallback callback, void* user) {
  Entry e;
  if (!enter(engine, d, e)) return 0;
  return finish(e.context, engine, e.m->save(e.context, e.document), QE_DOCUMENT_SAVE, callback, user);
}

int32_t saveAs2(QeRef engine, QeRef d, QeRef cs, const _qeString* path) {
  Entry e;
  if (!enter(engine, d, e)) return 0;
  Text text(e.context, cs, path);
  return text && e.m->saveAs(e.context, e.document, text.get());
}
int32_t saveAs(QeRef engine, QeRef d, QeRef cs, const _qeString* path, QeDocumentAsyncCallback callback, void* user) {
  const int32_t ok = saveAs2(engine, d, cs, path);
  Context* c = ok ? entryContext(engine) : nullptr;
  return c ? finish(c, engine, ok, QE_DOCUMENT_SAVE_AS, callback, user) : 0;
}

int32_t saveToTemp2(QeRef engine, QeRef d) {
  Entry e;
  return enter(engine, d, e) && e.m->saveToTemp(e.context, e.document);
}
int32_t saveToTemp(QeRef engine, QeRef d, QeDocumentAsyncCallback callback, void* user) {
  Entry e;
  if (!enter(engine, d, e)) return 0;
  return finish(e.context, engine, e.m->saveToTemp(e.context, e.document), QE_DOCUMENT_SAVE_TO_TEMP, callback, user);
}

int32_t discardChanges2(QeRef engine, QeRef d, bool removeWorkingFiles) {
  Entry e;
  return enter(engine, d, e) && e.m->discardChanges(e.context, e.document, removeWorkingFiles ? 1 : 0);
}
int32_t discardChanges(QeRef engine, QeRef d, QeDocumentAsyncCallback callback, void* user) {
  Entry e;
  if (!enter(engine, d, e)) return 0;
  return finish(e.context, engine, e.m->discardChanges(e.context, e.document, 1), QE_DOCUMENT_DISCARD_CHANGES,
                callback, user);
}

QeRef getMetadata2(QeRef engine, QeRef d) {
  Entry e;
  if (!enter(engine, d, e)) return nullptr;
  void* metadata = e.m->getMetadata(e.context, e.document);
  // The metadata stays the document's: the handle is a reference of its own.
  return metadata ? services(e.context)->references->newReference(e.context, metadata, 0) : nullptr;
}
int32_t getMetadata(QeRef engine, QeRef d, QeDocumentAsyncCallback callback, void* user) {
  Entry e;
  if (!enter(engine, d, e)) return 0;
  void* metadata = e.m->getMetadata(e.context, e.document);
  return finish(e.context, engine, metadata != nullptr, QE_DOCUMENT_GET_METADATA, callback, user, metadata);
}

int32_t setMetadata2(QeRef engine, QeRef d, QeRef metadata) {
  Context* c = entryContext(engine);
  if (!c) return 0;
  // The value is resolved before the document is looked at.
  void* value = services(c)->references->resolveReference(c, metadata);
  if (!value) return 0;
  if (!isA(c, value, QE_Json)) {
    report(c, QE_INVALID_OBJECT);
    return 0;
  }
  Entry e;
  return enter(engine, d, e) && e.m->setMetadata(e.context, e.document, value);
}
int32_t setMetadata(QeRef engine, QeRef d, QeRef metadata, QeDocumentAsyncCallback callback, void* user) {
  const int32_t ok = setMetadata2(engine, d, metadata);
  Context* c = ok ? entryContext(engine) : nullptr;
  return c ? finish(c, engine, ok, QE_DOCUMENT_SET_METADATA, callback, user) : 0;
}

int32_t getPageCount(QeRef engine, QeRef d) {
  Entry e;
  return enter(engine, d, e) ? e.m->getPageCount(e.context, e.document) : -1;
}

int32_t removePage(QeRef engine, QeRef d, int32_t index) {
  Entry e;
  if (!enter(engine, d, e)) return 0;
  if (index < 0 || !e.m->removePage(e.context, e.document, index)) {
    report(e.context, QE_INDEX_OUT_OF_BOUNDS);
    return 0;
  }
  return 1;
}

int32_t movePage(QeRef engine, QeRef d, int32_t from, int32_t to) {
  Entry e;
  if (!enter(engine, d, e)) return 0;
  if (from < 0 || to < 0 || !e.m->movePage(e.context, e.document, from, to)) {
    report(e.context, QE_INDEX_OUT_OF_BOUNDS);
    return 0;
  }
  return 1;
}

int32_t containsObject(QeRef engine, QeRef d, QeRef cs, const _qeString* url) {
  Entry e;
  if (!enter(engine, d, e)) return -1;
  Text text(e.context, cs, url);
  return text ? e.m->containsObject(e.context, e.document, text.get()) : -1;
}

int32_t removeObject(QeRef engine, QeRef d, QeRef cs, const _qeString* url) {
  Entry e;
  if (!enter(engine, d, e)) return 0;
  Text text(e.context, cs, url);
  return text && e.m->removeObject(e.context, e.document, text.get());
}

int32_t addObject2(QeRef engine, QeRef d, QeRef cs, const _qeString* url, const _qeString* path) {
  Entry e;
  if (!enter(engine, d, e)) return 0;
  if (!url || !url->bytes || !path || !path->bytes) {
    report(e.context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  Text file(e.context, cs, path);
  if (!file) return 0;
  Text text(e.context, cs, url);
  return text && e.m->addObject(e.context, e.document, text.get(), file.get());
}
int32_t addObject(QeRef engine, QeRef d, QeRef cs, const _qeString* url, const _qeString* path,
                  QeDocumentAsyncCallback callback, void* user) {
  const int32_t ok = addObject2(engine, d, cs, url, path);
  Context* c = ok ? entryContext(engine) : nullptr;
  return c ? finish(c, engine, ok, QE_DOCUMENT_ADD_OBJECT, callback, user) : 0;
}

const char* kNotReferenced = "The url does not reference any object in the target document";

int32_t extractObjectTo2(QeRef engine, QeRef d, QeRef cs, const _qeString* url, const _qeString* path) {
  Entry e;
  if (!enter(engine, d, e)) return 0;
  if (!url || !url->bytes || !path || !path->bytes) {
    report(e.context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  Text file(e.context, cs, path);
  Text text(e.context, cs, url);
  if (!file || !text) return 0;
  if (e.m->containsObject(e.context, e.document, text.get()) != 1) {
    services(e.context)->memory->reportError(e.context, QE_INVALID_ARGUMENT, "%s", kNotReferenced);
    return 0;
  }
  return e.m->extractObjectTo(e.context, e.document, text.get(), file.get());
}
int32_t extractObjectTo(QeRef engine, QeRef d, QeRef cs, const _qeString* url, const _qeString* path,
                        QeDocumentAsyncCallback callback, void* user) {
  const int32_t ok = extractObjectTo2(engine, d, cs, url, path);
  Context* c = ok ? entryContext(engine) : nullptr;
  return c ? finish(c, engine, ok, QE_DOCUMENT_EXTRACT_OBJECT_TO, callback, user) : 0;
}

int32_t sync(QeRef engine, QeRef d) {
  Entry e;
  return enter(engine, d, e) ? 1 : 0;
}

int32_t getPathname(QeRef engine, QeRef d, QeRef cs, _qeString* out) {
  Entry e;
  if (!enter(engine, d, e)) return 0;
  const char* path = e.m->getPathname(e.context, e.document);
  if (!path) {
    report(e.context, QE_INVALID_STATE);
    return 0;
  }
  return exportText(e.context, path, cs, out);
}

int32_t getPageIdAt(QeRef engine, QeRef d, int32_t index, QeRef cs, _qeString* out) {
  Entry e;
  if (!enter(engine, d, e, true)) return 0;
  const int32_t count = e.m->getPageCount(e.context, e.document);
  if (count < 0) return 0;
  if (count == 0) {
    services(e.context)->memory->reportError(e.context, QE_INDEX_OUT_OF_BOUNDS,
                                             "invalid page number %d: document contains no page", index);
    return 0;
  }
  if (index < 0 || index >= count) {
    services(e.context)->memory->reportError(e.context, QE_INDEX_OUT_OF_BOUNDS,
                                             "invalid page number %d, not in range [0, %d]", index, count - 1);
    return 0;
  }
  const char* id = e.m->getPageIdAt(e.context, e.document, index);
  if (!id) {
    report(e.context, QE_INDEX_OUT_OF_BOUNDS);
    return 0;
  }
  return exportText(e.context, id, cs, out);
}

int32_t saveMetadataToTemp(QeRef engine, QeRef d) {
  Entry e;
  return enter(engine, d, e, true) && e.m->saveMetadataToTemp(e.context, e.document);
}

int32_t addObjectFromMemory(QeRef engine, QeRef d, QeRef cs, const _qeString* url, const QeBlob* blob) {
  Entry e;
  if (!enter(engine, d, e)) return 0;
  // No data is only an empty object.
  if (!blob || (!blob->data && blob->size) || !url || !url->bytes) {
    report(e.context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  Text text(e.context, cs, url);
  return text && e.m->addObjectFromMemory(e.context, e.document, text.get(), blob->data, blob->size, 1);
}

int32_t extractObjectToMemory(QeRef engine, QeRef d, QeRef cs, const _qeString* url, QeBlob* blob) {
  Entry e;
  if (!enter(engine, d, e)) return 0;
  if (!url || !url->bytes || !blob || (!blob->data && blob->size)) {
    report(e.context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  Text text(e.context, cs, url);
  if (!text) return 0;
  if (e.m->containsObject(e.context, e.document, text.get()) != 1) {
    services(e.context)->memory->reportError(e.context, QE_INVALID_ARGUMENT, "%s", kNotReferenced);
    return 0;
  }
  uint32_t size = blob->size;
  if (!e.m->extractObjectToMemory(e.context, e.document, text.get(), blob->data, &size)) return 0;
  blob->size = size;
  return 1;
}

int32_t getObjectLayoutReferenceCount(QeRef engine, QeRef d, QeRef cs, const _qeString* url) {
  Entry e;
  if (!enter(engine, d, e)) return -1;
  Text text(e.context, cs, url);
  if (!text) return -1;
  if (e.m->containsObject(e.context, e.document, text.get()) != 1) {
    report(e.context, QE_INVALID_ARGUMENT);
    return -1;
  }
  int32_t count = 0;
  return e.m->getObjectLayoutReferenceCount(e.context, e.document, text.get(), -1, &count) ? count : -1;
}

// ---- style sheet

// A byte buffer over the bytes (a copy), held for the caller.
void* byteBuffer(Context* c, const void* bytes, uint32_t size) {
  const QeByteBufferParameters block{bytes, size, 0};
  return hold(c, services(c)->types->createObjectWithParams(c, QE_ByteBuffer, &block, sizeof block));
}

int32_t setStyleSheetFromString2(QeRef engine, QeRef d, QeRef cs, const _qeString* sheet) {
  Entry e;
  if (!enter(engine, d, e)) return 0;
  Text text(e.context, cs, sheet);
  if (!text) return 0;
  void* buffer = byteBuffer(e.context, text.get(), static_cast<uint32_t>(std::strlen(text.get())));
  const int32_t ok = buffer && e.m->setStyleSheet(e.context, e.document, buffer);
  drop(e.context, buffer);
  return ok;
}
int32_t setStyleSheetFromString(QeRef engine, QeRef d, QeRef cs, const _qeString* sheet,
                                QeDocumentAsyncCallback callback, void* user) {
  const int32_t ok = setStyleSheetFromString2(engine, d, cs, sheet);
  Context* c = ok ? entryContext(engine) : nullptr;
  return c ? finish(c, engine, ok, QE_DOCUMENT_SET_STYLE, callback, user) : 0;
}

int32_t setStyleSheetFromFile2(QeRef engine, QeRef d, QeRef cs, const _qeString* path) {
  Entry e;
  if (!enter(engine, d, e)) return 0;
  Text file(e.context, cs, path);
  if (!file) return 0;
  Context* c = e.context;
  void* fileSystem = services(c)->files->getDefaultFileSystem(c);
  const int64_t size = services(c)->files->size(c, fileSystem, file.get());
  if (size < 0) return 0;
  if (size > (int64_t{1} << 30)) {
    report(c, QE_LIMIT_EXCEEDED);
    return 0;
  }
  void* bytes = size ? allocate(c, static_cast<uint32_t>(size)) : nullptr;
  void* stream = (bytes || !size) ? services(c)->files->open(c, fileSystem, file.get(), QE_OPEN_READ) : nullptr;
  uint32_t done = 0;
  while (stream && done < size) {
    const int32_t got =
        services(c)->files->read(c, stream, static_cast<unsigned char*>(bytes) + done, static_cast<uint32_t>(size) - done);
    if (got <= 0) break;
    done += static_cast<uint32_t>(got);
  }
  drop(c, stream);
  void* buffer = stream && done == size ? byteBuffer(c, bytes, done) : nullptr;
  release(c, bytes);
  if (stream && !buffer && !errorCode(c)) report(c, QE_IO_FAILURE);
  const int32_t ok = buffer && e.m->setStyleSheet(c, e.document, buffer);
  drop(c, buffer);
  return ok;
}
int32_t setStyleSheetFromFile(QeRef engine, QeRef d, QeRef cs, const _qeString* path, QeDocumentAsyncCallback callback,
                              void* user) {
  const int32_t ok = setStyleSheetFromFile2(engine, d, cs, path);
  Context* c = ok ? entryContext(engine) : nullptr;
  return c ? finish(c, engine, ok, QE_DOCUMENT_SET_STYLE, callback, user) : 0;
}

int32_t getStyleSheet2(QeRef engine, QeRef d, QeRef cs, _qeString* out) {
  Entry e;
  if (!enter(engine, d, e)) return 0;
  void* sheet = e.m->getStyleSheet(e.context, e.document);
  uint32_t size = 0;
  const void* bytes = sheet ? services(e.context)->files->byteBufferData(e.context, sheet, &size) : nullptr;
  if (!sheet || (!bytes && size)) return 0;
  if (!out) {
    report(e.context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  void* to = nullptr;
  if (!charsetOf(e.context, cs, &to)) return 0;
  const QeTextView view{bytes ? static_cast<const char*>(bytes) : "", static_cast<int32_t>(size), 0};
  return services(e.context)->strings->exportString(e.context, &view, defaultCharset(e.context), out, to);
}
int32_t getStyleSheet(QeRef engine, QeRef d, QeDocumentAsyncCallback callback, void* user) {
  Entry e;
  if (!enter(engine, d, e)) return 0;
  void* sheet = e.m->getStyleSheet(e.context, e.document);
  uint32_t size = 0;
  const void* bytes = sheet ? services(e.context)->files->byteBufferData(e.context, sheet, &size) : nullptr;
  if (!sheet || (!bytes && size)) return 0;
  if (!callback) return 1;
  const _qeString text{bytes ? static_cast<const char*>(bytes) : "", static_cast<int32_t>(size)};
  callback(engine, QE_DOCUMENT_GET_STYLE, true, reinterpret_cast<QeDocumentAsyncCommandResult>(&text), user);
  return 1;
}

// ---- pages

using api::handOut;

QeRef getPageAt(QeRef engine, QeRef d, int32_t index) {
  Entry e;
  if (!enter(engine, d, e)) return nullptr;
  void* page = index >= 0 ? e.m->getPageAt(e.context, e.document, index) : nullptr;
  if (!page) {
    report(e.context, QE_INDEX_OUT_OF_BOUNDS);
    return nullptr;
  }
  return handOut(e.context, page);
}

QeRef getPage(QeRef engine, QeRef d, QeRef cs, const _qeString* id) {
  Entry e;
  if (!enter(engine, d, e)) return nullptr;
  Text text(e.context, cs, id);
  return text ? handOut(e.context, e.m->getPage(e.context, e.document, text.get())) : nullptr;
}

void* pageArgument(Context* c, QeRef reference, int32_t code, const char* message = nullptr) {
  void* page = services(c)->references->resolveReference(c, reference);
  if (!page) return nullptr;
  if (!isA(c, page, QE_Page)) {
    services(c)->memory->reportError(c, code, message);
    return nullptr;
  }
  return page;
}

int32_t indexOfPage(QeRef engine, QeRef d, QeRef p) {
  Entry e;
  if (!enter(engine, d, e)) return -1;
  void* page = pageArgument(e.context, p, QE_INVALID_OBJECT);
  if (!page) return -1;
  return e.m->indexOfPage(e.context, e.document, page);
}

QeRef addPage(QeRef engine, QeRef d) {
  Entry e;
  return enter(engine, d, e) ? handOut(e.context, e.m->addPage(e.context, e.document)) : nullptr;
}

QeRef addPageWithInk(QeRef engine, QeRef d, QeRef inkReference) {
  Entry e;
  if (!enter(engine, d, e)) return nullptr;
  void* ink = services(e.context)->references->resolveReference(e.context, inkReference);
  if (!ink) return nullptr;
  if (!isA(e.context, ink, QE_Ink)) {
    report(e.context, QE_INVALID_OBJECT);
    return nullptr;
  }
  return handOut(e.context, e.m->addPageWithInk(e.context, e.document, ink));
}

QeRef importPage3(QeRef engine, QeRef d, QeRef p, bool importObjects) {
  Entry e;
  if (!enter(engine, d, e)) return nullptr;
  void* page = pageArgument(e.context, p, QE_INVALID_OPERATION);
  return page ? handOut(e.context, e.m->importPage(e.context, e.document, page, importObjects ? 1 : 0)) : nullptr;
}
QeRef importPage2(QeRef engine, QeRef d, QeRef p) { return importPage3(engine, d, p, true); }
int32_t importPage(QeRef engine, QeRef d, QeRef p, QeDocumentAsyncCallback callback, void* user) {
  QeRef page = importPage2(engine, d, p);
  if (!page) return 0;
  Context* c = entryContext(engine);
  void* object = services(c)->references->resolveReference(c, page);
  const int32_t ok = finish(c, engine, 1, QE_DOCUMENT_IMPORT_PAGE, callback, user, object);
  services(c)->references->releaseReference(c, page, 0);
  return ok;
}

int32_t detachPage(QeRef engine, QeRef d, QeRef p) {
  Entry e;
  if (!enter(engine, d, e, true)) return 0;
  void* page = pageArgument(e.context, p, QE_INVALID_ARGUMENT, "page is not a qePage");
  return page ? e.m->detachPage(e.context, e.document, page) : 0;
}

QeRef getObjects2(QeRef engine, QeRef d, bool includeEvents) {
  Entry e;
  return enter(engine, d, e) ? handOut(e.context, e.m->getObjects(e.context, e.document, includeEvents, -1)) : nullptr;
}
QeRef getObjects(QeRef engine, QeRef d) { return getObjects2(engine, d, false); }
QeRef getObjectsInPage(QeRef engine, QeRef d, int32_t index) {
  Entry e;
  if (!enter(engine, d, e, true)) return nullptr;
  const int32_t count = e.m->getPageCount(e.context, e.document);
  if (count < 0) return nullptr;
  if (index < 0 || index >= count) {
    services(e.context)->memory->reportError(e.context, QE_INDEX_OUT_OF_BOUNDS,
                                             "invalid page index %d, not in range [0, %d]", index, count - 1);
    return nullptr;
  }
  return handOut(e.context, e.m->getObjects(e.context, e.document, 0, index));
}

}  // namespace

const QeIDocumentPriv kDocumentApi = {
    setTemporaryDirectory,
    isModified,
    save,
    saveAs,
    saveToTemp,
    discardChanges,
    getMetadata,
    setMetadata,
    getPageCount,
    getPageAt,
    getPage,
    indexOfPage,
    addPage,
    addPageWithInk,
    removePage,
    movePage,
    containsObject,
    removeObject,
    addObject,
    extractObjectTo,
    sync,
    getObjects,
    importPage,
    setStyleSheetFromString,
    setStyleSheetFromFile,
    getStyleSheet,
    getPathname,
    getObjectLayoutReferenceCount,
    save2,
    saveAs2,
    saveToTemp2,
    discardChanges2,
    getMetadata2,
    setMetadata2,
    addObject2,
    extractObjectTo2,
    importPage2,
    setStyleSheetFromString2,
    setStyleSheetFromFile2,
    getStyleSheet2,
    getObjects2,
    getPageIdAt,
    [](QeRef e, QeRef d, int32_t) { return refuse<QeRef>(e, d, true); },
    detachPage,
    saveMetadataToTemp,
    getObjectsInPage,
    importPage3,
    addObjectFromMemory,
    extractObjectToMemory,
};

}  // namespace doc
