// The object iterator (QE_ObjectIterator, derived from the core's query iterator): the objects that a
// document's index lists, without "events/" unless asked, optionally only those that one page's layout
// references. A live one ends when an "object" element comes or goes. The core's query is a snapshot
// that a changed tree makes unusable: the iterator then reports its end instead of walking stale nodes.
#include <cstdio>
#include <cstring>

#include "module/tables.h"
#include "package/document.h"
#include "qe/dom.h"

namespace doc::objects {
namespace {

struct ObjectIterator {
  QeDomQueryIteratorPart parent;
  void* tree;      // held
  void* document;  // held
  const char* objectName;
  uint8_t includeEvents;
  uint8_t live;
  uint8_t valid;
  uint32_t pageFilter;
  uint32_t referenceCount;
};

constexpr int32_t kQueryIteratorType = 3022;
const QeDomServices* dom(Context* c) { return services(c)->dom; }
using document::Document;
ObjectIterator* self(void* object) { return static_cast<ObjectIterator*>(object); }
const document::DocumentMethods* documentMethods(void* d) {
  return static_cast<const document::DocumentMethods*>(static_cast<const QeObjectHeader*>(d)->methods);
}
const QeIteratorImpl* parentIterator(Context* c) {
  const QeTypeDescriptor* d = services(c)->types->lookupType(c, kQueryIteratorType);
  return d && d->classRecord && d->classRecord->getInterface
             ? static_cast<const QeIteratorImpl*>(d->classRecord->getInterface(c, QE_IIterator))
             : nullptr;
}

// The current "url" as text: texts as stored, numbers written into the caller's 50-byte buffer.
const char* currentUrl(Context* c, void* object, char* buffer) {
  QeDomNode* node = dom(c)->queryIteratorCurrent(c, object);
  const QeDomValue* value = node ? dom(c)->getAttribute(c, node, "url") : nullptr;
  if (!value) return nullptr;
  switch (value->valueType) {
    case QE_DOM_VALUE_TEXT: return value->value.text;
    case QE_DOM_VALUE_INT64: std::snprintf(buffer, 50, "%lld", static_cast<long long>(value->value.int64Value)); break;
    case QE_DOM_VALUE_INT32: std::snprintf(buffer, 50, "%d", value->value.int32Value); break;
    case QE_DOM_VALUE_UINT32: std::snprintf(buffer, 50, "%u", value->value.uint32Value); break;
    case QE_DOM_VALUE_UINT64:
      std::snprintf(buffer, 50, "%llu", static_cast<unsigned long long>(value->value.uint64Value));
      break;
    case QE_DOM_VALUE_DOUBLE: std::snprintf(buffer, 50, "%.17g", value->value.doubleValue); break;
    case QE_DOM_VALUE_FLOAT: std::snprintf(buffer, 50, "%.9g", static_cast<double>(value->value.floatValue)); break;
    case QE_DOM_VALUE_BOOL: std::snprintf(buffer, 50, "%s", value->value.boolValue ? "true" : "false"); break;
    default: return nullptr;
  }
  return buffer;
}

// Unusable once the tree changed (or, live, once objects came or went).
bool atEnd(Context* c, void* object) {
  if (!self(object)->valid) return true;
  const int32_t saved = services(c)->memory->exchangeError(c, 0);
  const int32_t end = parentIterator(c)->isAtEnd(c, object);
  services(c)->memory->exchangeError(c, saved);
  return end != 0;
}

// Steps 2 to 6 of `next`: on the first accepted object from here, or at the end.
int32_t settle(Context* c, void* object) {
  ObjectIterator* it = self(object);
  Document* d = static_cast<Document*>(it->document);
  for (;;) {
    if (atEnd(c, object)) return 1;
    char buffer[50];
    const char* url = currentUrl(c, object, buffer);
    const int32_t contained = url ? documentMethods(d)->containsObject(c, d, url) : 0;
    if (contained < 0) return 0;
    clearError(c);
    const bool event = url && std::strncmp(url, "events/", 7) == 0;
    if (contained == 1 && (it->includeEvents || !event)) {
      if (it->pageFilter == 0xFFFFFFFFu) return 1;
      int32_t count = 0;
      if (!documentMethods(d)->getObjectLayoutReferenceCount(c, d, url, static_cast<int32_t>(it->pageFilter), &count))
        return 0;
      it->referenceCount = static_cast<uint32_t>(count);
      if (count) return 1;
    }
    if (!parentIterator(c)->next(c, object)) return 0;
  }
}

int32_t next(Context* c, void* object) {
  self(object)->referenceCount = 0;
  if (atEnd(c, object)) {
    report(c, QE_NO_SUCH_ELEMENT);
    return 0;
  }
  return parentIterator(c)->next(c, object) ? settle(c, object) : 0;
}
int32_t isAtEnd(Context* c, void* object) { return atEnd(c, object) ? 1 : 0; }
int32_t equals(Context* c, void* object, void* other) { return parentIterator(c)->equals(c, object, other); }

// Index tree listener: an "object" element inserted or removed ends a live iterator.
void changed(Context* c, void* listener, QeDomNode* node) {
  ObjectIterator* it = self(listener);
  if (it->live && node && dom(c)->nodeName(c, node) == it->objectName) it->valid = 0;
}
void attachTree(Context*, void*, void*) {}
void detachTree(Context*, void*) {}
QeDomTreeListener makeListener() {
  QeDomTreeListener t{};
  t.attachTree = attachTree;
  t.detachTree = detachTree;
  t.beforeInsert = changed;
  t.beforeRemove = changed;
  return t;
}
const QeDomTreeListener kListener = makeListener();

void destroy(Context* c, void* object) {
  ObjectIterator* it = self(object);
  it->valid = 0;
  if (it->live && it->tree) dom(c)->removeListener(c, it->tree, object);
  drop(c, it->tree);
  drop(c, it->document);
  it->tree = it->document = nullptr;
  destroyBase(c, object, kQueryIteratorType);
}

int32_t construct(Context* c, void* object, const void* parameters, int32_t byteSize) {
  if (byteSize != static_cast<int32_t>(sizeof(QeObjectIteratorParameters)) || !parameters) {
    report(c, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  const auto* block = static_cast<const QeObjectIteratorParameters*>(parameters);
  if (!isA(c, block->indexTree, QE_DomTree) || !isA(c, block->document, QE_Document)) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  if (!dom(c)->constructQueryIterator(c, object, block->indexTree, nullptr, "./document/objects/object")) return 0;
  ObjectIterator* it = self(object);
  it->tree = hold(c, block->indexTree);
  it->document = hold(c, block->document);
  it->includeEvents = block->includeEvents;
  it->live = block->live;
  it->pageFilter = block->pageFilter;
  it->referenceCount = 0;
  it->valid = 0;
  it->objectName = dom(c)->intern(c, block->indexTree, "object");
  bool ok = it->objectName != nullptr;
  bool listening = false;
  if (ok && it->live) ok = listening = dom(c)->addListener(c, block->indexTree, object, &kListener, 5) != 0;
  if (ok) {
    it->valid = 1;
    ok = settle(c, object) != 0;
  }
  if (!ok) {
    const int32_t code = services(c)->memory->exchangeError(c, 0);
    it->live = listening ? 1 : 0;
    destroy(c, object);
    services(c)->memory->exchangeError(c, code ? code : QE_INVALID_STATE);
    return 0;
  }
  return 1;
}

const QeIteratorImpl kIterator = {isAtEnd, next, equals};
const void* getInterface(Context*, int32_t id) {
  switch (id) {
    case 3034: return &kListener;
    case QE_IObjectIterator: return QE_INTERFACE_API_TABLE;
    case QE_IIterator: return &kIterator;
    default: return nullptr;
  }
}
uint32_t instanceSize() { return sizeof(ObjectIterator); }

struct Methods {
  QeMethodTableHeader header;
  int32_t (*equals)(Context*, void*, void*);
  int32_t (*isAtEnd)(Context*, void*);
  int32_t (*next)(Context*, void*);
};
const Methods kMethods = {{destroy, &kDescriptors[9]}, equals, isAtEnd, next};
const QeConstructorTable kConstructors = {nullptr, nullptr, construct, nullptr};

// ---- QE_IObjectIterator (3234)

using QeRef = _qeReference*;
Context* enter(QeRef engine, QeRef reference, void** object, const char* message = nullptr) {
  const QeEngineCoreTable* core = coreTable();
  Context* c = core && engine ? core->getContext(engine, 0) : nullptr;
  if (!c) return nullptr;
  clearError(c);
  *object = services(c)->references->resolveReference(c, reference);
  if (!*object) return nullptr;
  if (!isA(c, *object, QE_ObjectIterator)) {
    services(c)->memory->reportError(c, QE_INVALID_OPERATION, message);
    return nullptr;
  }
  return c;
}

int32_t apiIsAtEnd(QeRef e, QeRef i) {
  void* it = nullptr;
  Context* c = enter(e, i, &it);
  return c ? isAtEnd(c, it) : -1;
}
int32_t apiNext(QeRef e, QeRef i) {
  void* it = nullptr;
  Context* c = enter(e, i, &it);
  return c ? next(c, it) : 0;
}
int32_t apiEquals(QeRef e, QeRef a, QeRef b) {
  const QeEngineCoreTable* core = coreTable();
  Context* c = core && e ? core->getContext(e, 0) : nullptr;
  if (!c) return -1;
  clearError(c);
  auto resolve = [&](QeRef r, void** out) {
    *out = services(c)->references->resolveReference(c, r);
    if (!*out) return false;
    if (!isA(c, *out, QE_ObjectIterator)) {
      report(c, QE_INVALID_OBJECT);
      return false;
    }
    return true;
  };
  void* x = nullptr;
  void* y = nullptr;
  if (a && !resolve(a, &x)) return -1;
  if (x && atEnd(c, x)) x = nullptr;
  if (!b) return x ? 0 : 1;
  if (!resolve(b, &y)) return -1;
  if (atEnd(c, y)) return x ? 0 : 1;
  if (!x) return 0;
  if (x == y) return 1;
  const int32_t same = equals(c, x, y);
  clearError(c);
  return same == 1 ? 1 : 0;
}
int32_t apiGetUrl(QeRef e, QeRef i, QeRef charset, _qeString* out) {
  void* it = nullptr;
  Context* c = enter(e, i, &it);
  if (!c) return 0;
  if (atEnd(c, it)) {
    report(c, QE_NO_SUCH_ELEMENT);
    return 0;
  }
  if (!out) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  char buffer[50];
  const char* url = currentUrl(c, it, buffer);
  if (!url) return 0;
  void* to = charset ? services(c)->references->resolveReference(c, charset) : nullptr;
  if (charset && !to) return 0;
  void* internal = services(c)->engine->getEngineProperty(c, QE_ENGINE_PROPERTY_DEFAULT_CHARSET);
  const QeTextView view{url, QE_TEXT_ZERO_TERMINATED, 0};
  return services(c)->strings->exportString(c, &view, internal, out, to);
}
int32_t apiGetReferenceCount(QeRef e, QeRef i) {
  void* it = nullptr;
  Context* c = enter(e, i, &it, "target is not a qeObjectIterator");
  if (!c) return -1;
  if (atEnd(c, it)) {
    services(c)->memory->reportError(c, QE_NO_SUCH_ELEMENT, "iteration ended");
    return -1;
  }
  return static_cast<int32_t>(self(it)->referenceCount);
}

}  // namespace

struct StaticFunctions {
  const char* (*getCurrentUrl)(Context*, void*, char*);
};
const StaticFunctions kStaticFunctions = {currentUrl};

}  // namespace doc::objects

namespace doc {
const QeClassRecord kObjectIteratorClass = {objects::instanceSize, &objects::kMethods, &objects::kConstructors,
                                            objects::getInterface, nullptr, nullptr};
const QeIObjectIterator kObjectIteratorApi = {objects::apiIsAtEnd, objects::apiNext, objects::apiEquals,
                                              objects::apiGetUrl, objects::apiGetReferenceCount};
}  // namespace doc
