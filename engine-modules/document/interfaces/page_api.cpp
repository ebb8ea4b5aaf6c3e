// QE_IPage (3221), QE_ICustomAttributeSet (3287) and the invokers through which the module calls a
// kit's page listeners (3229, 3705). Page entries that edit content through selections, link ink and
// layout objects or give typeset data refuse with INVALID_OPERATION until those parts exist.
#include <cstdio>
#include <string>
#include <vector>

#include "interfaces/client_call.h"
#include "interfaces/entry.h"
#include "page/page.h"

namespace doc {
namespace {

using namespace api;
using page::PageMethods;

struct PageEntry {
  Context* context = nullptr;
  void* page = nullptr;
  const PageMethods* m = nullptr;
};

bool enter(QeRef engine, QeRef reference, PageEntry& entry, bool withMessage = false) {
  entry.context = entryContext(engine);
  if (!entry.context) return false;
  void* object = services(entry.context)->references->resolveReference(entry.context, reference);
  if (!object) return false;
  if (!isA(entry.context, object, QE_Page)) {
    services(entry.context)->memory->reportError(entry.context, QE_INVALID_OPERATION,
                                                 withMessage ? "target is not a qePage" : nullptr);
    return false;
  }
  entry.page = object;
  entry.m = page::methodsOf(object);
  return true;
}

template <typename Result>
Result refuse(QeRef engine, QeRef reference, bool withMessage = false) {
  PageEntry e;
  if (enter(engine, reference, e, withMessage)) report(e.context, QE_INVALID_OPERATION);
  if constexpr (std::is_pointer_v<Result>)
    return nullptr;
  else
    return Result{0};
}

// A new reference to an object the page keeps (not adopted).
QeRef referenceTo(Context* c, void* object) {
  return object ? services(c)->references->newReference(c, object, 0) : nullptr;
}
QeRef adopt(Context* c, void* held) {
  if (!held) return nullptr;
  QeRef reference = services(c)->references->newReference(c, held, QE_REFERENCE_ADOPT);
  if (!reference) drop(c, held);
  return reference;
}

QeRef getDocument(QeRef engine, QeRef p) {
  PageEntry e;
  if (!enter(engine, p, e)) return nullptr;
  void* d = e.m->getDocument(e.context, e.page);
  if (!d) report(e.context, QE_INVALID_STATE);
  return referenceTo(e.context, d);
}

int32_t getId(QeRef engine, QeRef p, QeRef cs, _qeString* out) {
  PageEntry e;
  return enter(engine, p, e) && exportText(e.context, e.m->getId(e.context, e.page), cs, out);
}

int32_t addListener(QeRef engine, QeRef p, QeRef l) {
  PageEntry e;
  if (!enter(engine, p, e)) return 0;
  void* listener = services(e.context)->references->resolveReference(e.context, l);
  return listener && e.m->addListener(e.context, e.page, listener, 1);
}
int32_t removeListener(QeRef engine, QeRef p, QeRef l) {
  PageEntry e;
  if (!enter(engine, p, e)) return 0;
  void* listener = services(e.context)->references->resolveReference(e.context, l);
  return listener && e.m->removeListener(e.context, e.page, listener);
}

int32_t isModified(QeRef engine, QeRef p) {
  PageEntry e;
  return enter(engine, p, e) ? e.m->isModified(e.context, e.page) : -1;
}

// Saves notify only when bit 0 of the page's result is set; the result passes through otherwise.
int32_t notifySave(QeRef engine, QeRef p, bool temp, QeDocumentAsyncCallback callback, void* user) {
  PageEntry e;
  if (!enter(engine, p, e)) return 0;
  const int32_t result = temp ? e.m->saveToTemp(e.context, e.page, 1) : e.m->save(e.context, e.page, 1);
  if (callback && (result & 1)) {
    callback(engine, temp ? QE_DOCUMENT_SAVE_TO_TEMP : QE_DOCUMENT_SAVE, true, 0, user);
    return 1;
  }
  return result;
}
int32_t save(QeRef engine, QeRef p, QeDocumentAsyncCallback callback, void* user) {
  return notifySave(engine, p, false, callback, user);
}
int32_t saveToTemp(QeRef engine, QeRef p, QeDocumentAsyncCallback callback, void* user) {
  return notifySave(engine, p, true, callback, user);
}

int32_t discardChanges2(QeRef engine, QeRef p, bool removeFiles) {
  PageEntry e;
  return enter(engine, p, e) && e.m->discardChanges(e.context, e.page, removeFiles ? 1 : 0);
}
int32_t discardChanges(QeRef engine, QeRef p, QeDocumentAsyncCallback callback, void* user) {
  const int32_t ok = discardChanges2(engine, p, true);
  return ok ? finish(entryContext(engine), engine, ok, QE_DOCUMENT_DISCARD_CHANGES, callback, user) : 0;
}

// Objects the page keeps, handed out as new references; `Get` is the page's method.
template <void* (*Get)(Context*, PageEntry&)>
QeRef getObject2(QeRef engine, QeRef p) {
  PageEntry e;
  if (!enter(engine, p, e)) return nullptr;
  return referenceTo(e.context, Get(e.context, e));
}
template <void* (*Get)(Context*, PageEntry&)>
int32_t getObjectAsync(QeRef engine, QeRef p, QeDocumentAsyncCommand command, QeDocumentAsyncCallback callback,
                       void* user) {
  PageEntry e;
  if (!enter(engine, p, e)) return 0;
  void* object = Get(e.context, e);
  return object ? finish(e.context, engine, 1, command, callback, user, object) : 0;
}
void* metadataOf(Context* c, PageEntry& e) { return e.m->getMetadata(c, e.page); }
void* inkOf(Context* c, PageEntry& e) { return e.m->getInk(c, e.page); }
// Node handles are made for the caller: the page keeps none.
void* layoutOf(Context* c, PageEntry& e) { return e.m->getLayout(c, e.page); }
void* contentOf(Context* c, PageEntry& e) { return e.m->getContent(c, e.page); }

template <void* (*Get)(Context*, PageEntry&)>
QeRef getHandle2(QeRef engine, QeRef p) {
  PageEntry e;
  if (!enter(engine, p, e)) return nullptr;
  return adopt(e.context, Get(e.context, e));
}
template <void* (*Get)(Context*, PageEntry&)>
int32_t getHandleAsync(QeRef engine, QeRef p, QeDocumentAsyncCommand command, QeDocumentAsyncCallback callback,
                       void* user) {
  PageEntry e;
  if (!enter(engine, p, e)) return 0;
  void* object = Get(e.context, e);
  if (!object) return 0;
  const int32_t ok = finish(e.context, engine, 1, command, callback, user, object);
  drop(e.context, object);
  return ok;
}

int32_t setMetadata2(QeRef engine, QeRef p, QeRef metadata) {
  PageEntry e;
  if (!enter(engine, p, e)) return 0;
  void* value = services(e.context)->references->resolveReference(e.context, metadata);
  if (!value) return 0;
  if (!isA(e.context, value, QE_Json)) {
    report(e.context, QE_INVALID_OBJECT);
    return 0;
  }
  return e.m->setMetadata(e.context, e.page, value);
}
int32_t setMetadata(QeRef engine, QeRef p, QeRef metadata, QeDocumentAsyncCallback callback, void* user) {
  const int32_t ok = setMetadata2(engine, p, metadata);
  return ok ? finish(entryContext(engine), engine, ok, QE_DOCUMENT_SET_METADATA, callback, user) : 0;
}

int32_t sync(QeRef engine, QeRef p) {
  PageEntry e;
  return enter(engine, p, e) ? 1 : 0;
}

// ---- style sheets: LOW (0) is the page's priority 1, HIGH (1) its priority 2

void* bufferOf(Context* c, const void* bytes, uint32_t size) {
  const QeByteBufferParameters block{bytes, size, 0};
  return hold(c, services(c)->types->createObjectWithParams(c, QE_ByteBuffer, &block, sizeof block));
}

int32_t setStyleSheetFromString2(QeRef engine, QeRef p, QeRef cs, const _qeString* sheet, uint32_t priority) {
  PageEntry e;
  if (!enter(engine, p, e)) return 0;
  if (!sheet || !sheet->bytes) {
    report(e.context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  if (priority > 1) {
    report(e.context, QE_INVALID_ARGUMENT);
    return 0;
  }
  Text text(e.context, cs, sheet);
  if (!text) return 0;
  void* buffer = bufferOf(e.context, text.get(), static_cast<uint32_t>(std::strlen(text.get())));
  const int32_t ok = buffer && e.m->setStyleSheet(e.context, e.page, buffer, static_cast<int32_t>(priority) + 1);
  drop(e.context, buffer);
  return ok;
}
int32_t setStyleSheetFromString(QeRef engine, QeRef p, QeRef cs, const _qeString* sheet,
                                QeDocumentAsyncCallback callback, void* user) {
  const int32_t ok = setStyleSheetFromString2(engine, p, cs, sheet, 0);
  return ok ? finish(entryContext(engine), engine, ok, QE_DOCUMENT_SET_STYLE, callback, user) : 0;
}

int32_t setStyleSheetFromFile2(QeRef engine, QeRef p, QeRef cs, const _qeString* path, uint32_t priority) {
  PageEntry e;
  if (!enter(engine, p, e)) return 0;
  Context* c = e.context;
  if (priority > 1) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  Text file(c, cs, path);
  if (!file) return 0;
  void* fileSystem = services(c)->files->getDefaultFileSystem(c);
  const int64_t size = services(c)->files->size(c, fileSystem, file.get());
  if (size < 0) return 0;
  if (size > (int64_t{1} << 30)) {
    report(c, QE_LIMIT_EXCEEDED);
    return 0;
  }
  void* bytes = size ? allocate(c, static_cast<uint32_t>(size)) : nullptr;
  void* stream = (bytes || !size) ? services(c)->files->open(c, fileSystem, file.get(), QE_OPEN_READ) : nullptr;
  int64_t done = 0;
  while (stream && done < size) {
    const int32_t got = services(c)->files->read(c, stream, static_cast<unsigned char*>(bytes) + done,
                                                 static_cast<uint32_t>(size - done));
    if (got <= 0) break;
    done += got;
  }
  if (stream) drop(c, stream);
  void* buffer = stream && done == size ? bufferOf(c, bytes, static_cast<uint32_t>(size)) : nullptr;
  release(c, bytes);
  if (!buffer) {
    if (!errorCode(c)) report(c, QE_IO_FAILURE);
    return 0;
  }
  const int32_t ok = e.m->setStyleSheet(c, e.page, buffer, static_cast<int32_t>(priority) + 1);
  drop(c, buffer);
  return ok;
}
int32_t setStyleSheetFromFile(QeRef engine, QeRef p, QeRef cs, const _qeString* path,
                              QeDocumentAsyncCallback callback, void* user) {
  const int32_t ok = setStyleSheetFromFile2(engine, p, cs, path, 0);
  return ok ? finish(entryContext(engine), engine, ok, QE_DOCUMENT_SET_STYLE, callback, user) : 0;
}

bool sheetText(PageEntry& e, uint32_t priority, const void** bytes, uint32_t* size) {
  void* sheet = e.m->getStyleSheet(e.context, e.page, static_cast<int32_t>(priority) + 1);
  if (!sheet) return false;
  *bytes = services(e.context)->files->byteBufferData(e.context, sheet, size);
  return *bytes || !*size;
}

int32_t getStyleSheet2(QeRef engine, QeRef p, uint32_t priority, QeRef cs, _qeString* out) {
  PageEntry e;
  if (!enter(engine, p, e)) return 0;
  if (priority > 1) {
    report(e.context, QE_INVALID_ARGUMENT);
    return 0;
  }
  const void* bytes = nullptr;
  uint32_t size = 0;
  if (!sheetText(e, priority, &bytes, &size)) return 0;
  const std::string text(bytes ? static_cast<const char*>(bytes) : "", size);
  return exportText(e.context, text.c_str(), cs, out);
}
int32_t getStyleSheet(QeRef engine, QeRef p, QeDocumentAsyncCallback callback, void* user) {
  PageEntry e;
  if (!enter(engine, p, e)) return 0;
  const void* bytes = nullptr;
  uint32_t size = 0;
  if (!sheetText(e, 0, &bytes, &size)) return 0;
  if (!callback) return 1;
  const _qeString text{bytes ? static_cast<const char*>(bytes) : "", static_cast<int32_t>(size)};
  callback(engine, QE_DOCUMENT_GET_STYLE, true, reinterpret_cast<QeDocumentAsyncCommandResult>(&text), user);
  return 1;
}

int32_t setTextStructureProvider(QeRef engine, QeRef p, QeRef provider) {
  PageEntry e;
  if (!enter(engine, p, e)) return 0;
  void* object = provider ? services(e.context)->references->resolveReference(e.context, provider) : nullptr;
  if (provider && !object) return 0;
  return e.m->setTextStructureProvider(e.context, e.page, object);
}

// ---- objects

bool urlText(Context* c, QeRef cs, const _qeString* url, std::string& out) {
  if (!url || !url->bytes) {
    services(c)->memory->reportError(c, QE_INVALID_USER_BUFFER, "url is invalid");
    return false;
  }
  Text text(c, cs, url);
  if (!text) return false;
  out = text.get();
  return true;
}

int32_t containsObject(QeRef engine, QeRef p, QeRef cs, const _qeString* url) {
  PageEntry e;
  std::string u;
  if (!enter(engine, p, e, true) || !urlText(e.context, cs, url, u)) return -1;
  return e.m->containsObject(e.context, e.page, u.c_str());
}

int32_t extractObjectTo(QeRef engine, QeRef p, QeRef cs, const _qeString* url, const _qeString* path) {
  PageEntry e;
  std::string u;
  if (!enter(engine, p, e, true)) return 0;
  if (!url || !url->bytes) {
    services(e.context)->memory->reportError(e.context, QE_INVALID_USER_BUFFER, "url is invalid");
    return 0;
  }
  if (!path || !path->bytes) {
    services(e.context)->memory->reportError(e.context, QE_INVALID_USER_BUFFER, "filename is invalid");
    return 0;
  }
  Text destination(e.context, cs, path);
  if (!destination || !urlText(e.context, cs, url, u)) return 0;
  if (e.m->containsObject(e.context, e.page, u.c_str()) != 1) {
    services(e.context)->memory->reportError(e.context, QE_INVALID_ARGUMENT,
                                             "The url does not reference any object in the target page");
    return 0;
  }
  return e.m->extractObjectTo(e.context, e.page, u.c_str(), destination.get());
}

int32_t saveMetadataToTemp(QeRef engine, QeRef p) {
  PageEntry e;
  return enter(engine, p, e, true) && e.m->saveMetadataToTemp(e.context, e.page);
}

// ---- custom attributes

struct Target {
  Context* context = nullptr;
  void* object = nullptr;
  const QeCustomAttributeSetImpl* impl = nullptr;
};

bool enterTarget(QeRef engine, QeRef reference, Target& t) {
  t.context = entryContext(engine);
  if (!t.context) return false;
  t.object = services(t.context)->references->resolveReference(t.context, reference);
  if (!t.object) return false;
  t.impl = static_cast<const QeCustomAttributeSetImpl*>(implementation(t.context, t.object, QE_ICustomAttributeSet));
  if (!t.impl || t.impl == QE_INTERFACE_API_TABLE) {
    report(t.context, QE_INVALID_OPERATION);
    return false;
  }
  return true;
}

// "x-" + the caller's name, in the internal charset.
bool storedName(Context* c, QeRef cs, const _qeString* name, std::string& out) {
  if (!name) {
    report(c, QE_INVALID_USER_BUFFER);
    return false;
  }
  if (!name->bytes && !name->byteCount) {
    out = "x-";
    return true;
  }
  Text text(c, cs, name);
  if (!text) return false;
  out = std::string("x-") + text.get();
  return true;
}

int32_t setCustomAttribute(QeRef engine, QeRef target, QeRef cs, const _qeString* name, const _qeString* value) {
  Target t;
  std::string n;
  if (!enterTarget(engine, target, t)) return 0;
  if (!name || !value) {
    report(t.context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  if (!storedName(t.context, cs, name, n)) return 0;
  std::string v;
  if (value->bytes || value->byteCount) {
    Text text(t.context, cs, value);
    if (!text) return 0;
    v = text.get();
  }
  return t.impl->set(t.context, t.object, n.c_str(), v.c_str());
}

int32_t getCustomAttribute(QeRef engine, QeRef target, QeRef cs, const _qeString* name, _qeString* out) {
  Target t;
  std::string n;
  if (!enterTarget(engine, target, t)) return 0;
  if (!name || !out) {
    report(t.context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  if (!storedName(t.context, cs, name, n)) return 0;
  char scratch[QE_CUSTOM_ATTRIBUTE_SCRATCH];
  const char* value = t.impl->get(t.context, t.object, n.c_str(), scratch);
  if (!value) {
    out->bytes = nullptr;
    out->byteCount = 0;
    return 1;
  }
  return exportText(t.context, value, cs, out);
}

int32_t removeCustomAttribute(QeRef engine, QeRef target, QeRef cs, const _qeString* name) {
  Target t;
  std::string n;
  if (!enterTarget(engine, target, t) || !storedName(t.context, cs, name, n)) return 0;
  return t.impl->remove(t.context, t.object, n.c_str());
}

int32_t getCustomAttributeCount(QeRef engine, QeRef target) {
  Target t;
  return enterTarget(engine, target, t) ? t.impl->count(t.context, t.object) : -1;
}

int32_t getCustomAttributeAt(QeRef engine, QeRef target, int32_t index, QeRef cs, _qeString* name, _qeString* value) {
  Target t;
  if (!enterTarget(engine, target, t)) return 0;
  if (index < 0) {
    report(t.context, QE_INDEX_OUT_OF_BOUNDS);
    return 0;
  }
  if (!name) {
    report(t.context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  const char* stored = nullptr;
  const char* text = nullptr;
  char scratch[QE_CUSTOM_ATTRIBUTE_SCRATCH];
  if (!t.impl->at(t.context, t.object, index, &stored, &text, scratch) || !stored) return 0;
  if (!exportText(t.context, stored + 2, cs, name)) return 0;
  return exportText(t.context, text ? text : "", cs, value);
}

int32_t setCustomAttributeAsFloat(QeRef engine, QeRef target, QeRef cs, const _qeString* name, float value) {
  Target t;
  std::string n;
  if (!enterTarget(engine, target, t) || !storedName(t.context, cs, name, n)) return 0;
  return t.impl->setFloat(t.context, t.object, n.c_str(), value);
}
int32_t getCustomAttributeAsFloat(QeRef engine, QeRef target, QeRef cs, const _qeString* name, float* result,
                                  float fallback) {
  Target t;
  std::string n;
  if (!enterTarget(engine, target, t)) return 0;
  if (!name || !result) {
    report(t.context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  if (!storedName(t.context, cs, name, n)) return 0;
  return t.impl->getFloat(t.context, t.object, n.c_str(), result, fallback);
}
int32_t setCustomAttributeAsInt64(QeRef engine, QeRef target, QeRef cs, const _qeString* name, int64_t value) {
  Target t;
  std::string n;
  if (!enterTarget(engine, target, t) || !storedName(t.context, cs, name, n)) return 0;
  return t.impl->setInt64(t.context, t.object, n.c_str(), value);
}
int32_t getCustomAttributeAsInt64(QeRef engine, QeRef target, QeRef cs, const _qeString* name, int64_t* result,
                                  int64_t fallback) {
  Target t;
  std::string n;
  if (!enterTarget(engine, target, t)) return 0;
  if (!name || !result) {
    report(t.context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  if (!storedName(t.context, cs, name, n)) return 0;
  return t.impl->getInt64(t.context, t.object, n.c_str(), result, fallback);
}

// ---- invokers: a kit listener's functions, called with handles and texts; the error stays as it was


// What the client functions receive first: the binding's two words.
using UpdateClient = QeIPageUpdateListener;
using DirectClient = QeIPageDirectUpdateListener;
#define CLIENT_ARGS call.user(), call.self()

void invokeAdded(Context* c, void* listener, void* page) {
  ClientCall call(c, listener, QE_IPageUpdateListener);
  const UpdateClient* t = call.table<UpdateClient>();
  if (!t || !t->onListenerAdded) return;
  QeRef p = call.ref(page);
  if (call.ok()) t->onListenerAdded(CLIENT_ARGS, p);
}
void invokeRemoved(Context* c, void* listener, void* page) {
  ClientCall call(c, listener, QE_IPageUpdateListener);
  const UpdateClient* t = call.table<UpdateClient>();
  if (!t || !t->onListenerRemoved) return;
  QeRef p = call.ref(page);
  if (call.ok()) t->onListenerRemoved(CLIENT_ARGS, p);
}
void invokeLayerUpdate(Context* c, void* listener, void* page, int32_t layer, const QeExtent* extent) {
  ClientCall call(c, listener, QE_IPageUpdateListener);
  const UpdateClient* t = call.table<UpdateClient>();
  if (!t || !t->onLayerUpdate) return;
  QeRef p = call.ref(page);
  if (call.ok()) t->onLayerUpdate(CLIENT_ARGS, p, layer, extent);
}
void invokeInputUpdate(Context* c, void* listener, void* page, void* tree, QeDomNode* field) {
  ClientCall call(c, listener, QE_IPageUpdateListener);
  const UpdateClient* t = call.table<UpdateClient>();
  if (!t || !t->onContentFieldInputUpdate) return;
  QeRef p = call.ref(page);
  QeRef f = call.node(tree, field);
  if (call.ok()) t->onContentFieldInputUpdate(CLIENT_ARGS, p, f);
}
void invokeResultUpdate(Context* c, void* listener, void* page, void* tree, QeDomNode* field) {
  ClientCall call(c, listener, QE_IPageUpdateListener);
  const UpdateClient* t = call.table<UpdateClient>();
  if (!t || !t->onContentFieldResultUpdate) return;
  QeRef p = call.ref(page);
  QeRef f = call.node(tree, field);
  if (call.ok()) t->onContentFieldResultUpdate(CLIENT_ARGS, p, f);
}
void invokeLayoutUpdate(Context* c, void* listener, void* page, const QeExtent* extent) {
  ClientCall call(c, listener, QE_IPageUpdateListener);
  const UpdateClient* t = call.table<UpdateClient>();
  if (!t || !t->onLayoutUpdate) return;
  QeRef p = call.ref(page);
  if (call.ok()) t->onLayoutUpdate(CLIENT_ARGS, p, extent);
}

// An "id" as text: texts as stored, numbers by the core's C-locale rendering.
bool idText(Context* c, const QeDomNode* element, std::string& out) {
  QeDomNode* attribute = element ? services(c)->dom->getAttributeNode(c, element, "id") : nullptr;
  const QeDomValue* value = element ? services(c)->dom->getAttribute(c, element, "id") : nullptr;
  if (!attribute || !value) return false;
  char buffer[50];
  switch (value->valueType) {
    case QE_DOM_VALUE_FLOAT:
      std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value->value.floatValue));
      out = buffer;
      return true;
    case QE_DOM_VALUE_DOUBLE:
      std::snprintf(buffer, sizeof buffer, "%.17g", value->value.doubleValue);
      out = buffer;
      return true;
    default: {
      const char* text = services(c)->dom->nodeText(c, attribute);
      if (!text) return false;
      out = text;
      return true;
    }
  }
}

void invokeFieldRemoved(Context* c, void* listener, void* page, void*, QeDomNode* field, QeDomNode* parent) {
  ClientCall call(c, listener, QE_IPageUpdateListener);
  const UpdateClient* t = call.table<UpdateClient>();
  if (!t || !t->onContentFieldRemoved) return;
  std::string name;
  std::string area;
  if (parent && services(c)->dom->nodeType(c, parent) == QE_DOM_ELEMENT_NODE &&
      sameText(services(c)->dom->nodeName(c, parent), "activeArea") && idText(c, parent, area))
    name = area + "/";
  std::string own;
  clearError(c);
  if (!idText(c, field, own)) return;
  name += own;
  if (name.empty()) return;
  QeRef p = call.ref(page);
  QeRef cs = nullptr;
  _qeString text{nullptr, 0};
  if (!call.text(name.c_str(), &cs, &text)) return;
  if (call.ok()) t->onContentFieldRemoved(CLIENT_ARGS, p, cs, &text);
}

void invokeDirectAdded(Context* c, void* listener, void* page) {
  ClientCall call(c, listener, QE_IPageDirectUpdateListener);
  const DirectClient* t = call.table<DirectClient>();
  if (!t || !t->onListenerAdded) return;
  QeRef p = call.ref(page);
  if (call.ok()) t->onListenerAdded(CLIENT_ARGS, p);
}
void invokeDirectRemoved(Context* c, void* listener, void* page) {
  ClientCall call(c, listener, QE_IPageDirectUpdateListener);
  const DirectClient* t = call.table<DirectClient>();
  if (!t || !t->onListenerRemoved) return;
  QeRef p = call.ref(page);
  if (call.ok()) t->onListenerRemoved(CLIENT_ARGS, p);
}
void invokeGroupChanged(Context* c, void* listener, void* page, const char* id, int32_t status, const char* detail) {
  ClientCall call(c, listener, QE_IPageDirectUpdateListener);
  const DirectClient* t = call.table<DirectClient>();
  if (!t || !t->onLayoutGroupChanged || !id || !*id) return;
  QeRef p = call.ref(page);
  QeRef cs = nullptr, cs2 = nullptr;
  _qeString first{nullptr, 0}, second{nullptr, 0};
  if (!call.text(id, &cs, &first)) return;
  const bool withDetail = detail && *detail;
  if (withDetail && !call.text(detail, &cs2, &second)) return;
  if (call.ok()) t->onLayoutGroupChanged(CLIENT_ARGS, p, cs, &first, status, withDetail ? &second : nullptr);
}
#undef CLIENT_ARGS

}  // namespace

const QePageUpdateListenerImpl kPageUpdateInvokers = {
    invokeAdded, invokeRemoved, invokeLayerUpdate, invokeInputUpdate, invokeResultUpdate, invokeLayoutUpdate,
    invokeFieldRemoved, nullptr, nullptr, nullptr, nullptr, nullptr};
const QePageDirectUpdateListenerImpl kPageDirectUpdateInvokers = {invokeDirectAdded, invokeDirectRemoved,
                                                                  invokeGroupChanged, nullptr, nullptr, nullptr};

const QeICustomAttributeSet kCustomAttributeApi = {
    setCustomAttribute,        getCustomAttribute,        removeCustomAttribute,
    getCustomAttributeCount,   getCustomAttributeAt,      setCustomAttributeAsFloat,
    getCustomAttributeAsFloat, setCustomAttributeAsInt64, getCustomAttributeAsInt64,
};

const QeIPage kPageApi = {
    getDocument,
    getId,
    addListener,
    removeListener,
    isModified,
    save,
    saveToTemp,
    discardChanges,
    [](QeRef e, QeRef p, QeDocumentAsyncCallback cb, void* u) {
      return getObjectAsync<metadataOf>(e, p, QE_DOCUMENT_GET_METADATA, cb, u);
    },
    setMetadata,
    [](QeRef e, QeRef p, QeDocumentAsyncCallback cb, void* u) {
      return getObjectAsync<inkOf>(e, p, QE_DOCUMENT_GET_INK, cb, u);
    },
    [](QeRef e, QeRef p, QeDocumentAsyncCallback cb, void* u) {
      return getHandleAsync<layoutOf>(e, p, QE_DOCUMENT_GET_LAYOUT, cb, u);
    },
    [](QeRef e, QeRef p, QeDocumentAsyncCallback cb, void* u) {
      return getHandleAsync<contentOf>(e, p, QE_DOCUMENT_GET_CONTENT, cb, u);
    },
    [](QeRef e, QeRef p, QeRef) { return refuse<int32_t>(e, p); },
    [](QeRef e, QeRef p, QeRef, const float*) { return refuse<int32_t>(e, p); },
    [](QeRef e, QeRef p, QeRef, QeDocumentAsyncCallback, void*) { return refuse<int32_t>(e, p); },
    [](QeRef e, QeRef p, QeRef) { return refuse<int32_t>(e, p); },
    [](QeRef e, QeRef p, QeRef) { return refuse<int32_t>(e, p); },
    [](QeRef e, QeRef p, QeRef, QeRef) { return refuse<int32_t>(e, p); },
    sync,
    [](QeRef e, QeRef p, QeRef) { return refuse<int32_t>(e, p) - 1; },
    [](QeRef e, QeRef p, QeRef) { return refuse<QeRef>(e, p); },
    [](QeRef e, QeRef p, QeRef) { return refuse<int32_t>(e, p) - 1; },
    [](QeRef e, QeRef p, QeRef) { return static_cast<int64_t>(refuse<int32_t>(e, p)) - 1; },
    [](QeRef e, QeRef p, QeRef, QeRef, QeRef) { return refuse<QeRef>(e, p); },
    setStyleSheetFromString,
    setStyleSheetFromFile,
    getStyleSheet,
    [](QeRef e, QeRef p, QeRef, QeRef) { return refuse<int32_t>(e, p); },
    [](QeRef e, QeRef p, QeRef, QeRef) { return refuse<int32_t>(e, p); },
    discardChanges2,
    getObject2<metadataOf>,
    setMetadata2,
    getObject2<inkOf>,
    getHandle2<layoutOf>,
    getHandle2<contentOf>,
    [](QeRef e, QeRef p, QeRef) { return refuse<int32_t>(e, p, true); },
    [](QeRef e, QeRef p, QeRef, QeRef) { return refuse<int32_t>(e, p, true); },
    setStyleSheetFromString2,
    setStyleSheetFromFile2,
    getStyleSheet2,
    [](QeRef e, QeRef p, QeRef, QeRef, QeRef) { return refuse<QeRef>(e, p); },
    setTextStructureProvider,
    containsObject,
    extractObjectTo,
    saveMetadataToTemp,
};

}  // namespace doc
