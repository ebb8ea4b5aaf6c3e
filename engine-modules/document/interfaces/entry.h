// What every function-interface entry of the module shares: the context of an engine handle, caller
// texts as internal copies, texts handed back, and the callbacks of the asynchronous forms.
#pragma once

#include <cstring>
#include <type_traits>

#include "module/tables.h"
#include "qe/fs.h"

namespace doc::api {

using QeRef = _qeReference*;

inline Context* entryContext(QeRef engine) {
  const QeEngineCoreTable* core = coreTable();
  Context* context = core && engine ? core->getContext(engine, 0) : nullptr;
  if (context) clearError(context);
  return context;
}

// The steps every entry of a node's function interface runs: context, target, a DOM node, the node's own
// table for the interface; a missing table is INVALID_OPERATION.
template <typename Table>
Context* enterNode(QeRef engine, QeRef reference, int32_t interfaceId, void** target, const Table** table) {
  Context* c = entryContext(engine);
  if (!c) return nullptr;
  *target = services(c)->references->resolveReference(c, reference);
  if (!*target) return nullptr;
  *table = isA(c, *target, QE_DomNode) ? static_cast<const Table*>(implementation(c, *target, interfaceId)) : nullptr;
  if (!*table) {
    report(c, QE_INVALID_OPERATION);
    return nullptr;
  }
  return c;
}

// An object that comes held, handed out as a client reference: the reference takes the hold over; when none
// can be made, the object is let go.
inline QeRef handOut(Context* c, void* held) {
  if (!held) return nullptr;
  QeRef reference = services(c)->references->newReference(c, held, QE_REFERENCE_ADOPT);
  if (!reference) drop(c, held);
  return reference;
}

inline bool charsetOf(Context* c, QeRef charset, void** object) {
  *object = nullptr;
  if (!charset) return true;
  *object = services(c)->references->resolveReference(c, charset);
  return *object != nullptr;
}

inline void* defaultCharset(Context* c) { return services(c)->engine->getEngineProperty(c, QE_ENGINE_PROPERTY_DEFAULT_CHARSET); }

// A caller's text as a zero-terminated copy (freed by the holder); null pointers are INVALID_USER_BUFFER.
class Text {
 public:
  Text(Context* c, QeRef charset, const _qeString* text) : context_(c) {
    if (!text || !text->bytes) {
      report(c, QE_INVALID_USER_BUFFER);
      return;
    }
    void* from = nullptr;
    if (!charsetOf(c, charset, &from)) return;
    QeTextView view{};
    if (!services(c)->strings->importString(c, text, from, &view, defaultCharset(c), 1)) return;
    if (std::memchr(view.text, 0, static_cast<size_t>(view.byteCount)))
      services(c)->memory->reportError(c, QE_INVALID_ARGUMENT, "text holds a NUL byte");
    else
      text_ = services(c)->text->duplicate(c, view.text, view.byteCount);
    services(c)->strings->releaseText(c, &view);
  }
  ~Text() { release(context_, text_); }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  const char* get() const { return text_; }
  explicit operator bool() const { return text_ != nullptr; }

 private:
  Context* context_;
  char* text_ = nullptr;
};

inline int32_t exportText(Context* c, const char* text, QeRef charset, _qeString* out) {
  if (!out) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  void* to = nullptr;
  if (!charsetOf(c, charset, &to)) return 0;
  const QeTextView view{text, QE_TEXT_ZERO_TERMINATED, 0};
  return services(c)->strings->exportString(c, &view, defaultCharset(c), out, to);
}

// The "id" attribute of the object's element, whole (the element tables copy it into 50 bytes); an
// element without one has the empty id.
inline int32_t exportElementId(Context* c, void* object, QeRef cs, _qeString* out) {
  const QeDomServices* dom = services(c)->dom;
  QeDomNode* node = dom->nodeOfObject(c, object);
  if (!node) return 0;
  QeDomNode* attribute = dom->getAttributeNode(c, node, "id");
  const char* text = attribute ? dom->nodeText(c, attribute) : nullptr;
  if (!attribute) clearError(c);
  return exportText(c, text ? text : "", cs, out);
}

// The equality of two iterators of one kind: null or ended counts as ended, the same object is equal;
// -1 (INVALID_OBJECT) when an argument is of another kind. `kind(c, o)` answers the iterator's table (null:
// not of the kind); `atEnd(c, table, o)` reads, `same(c, tables, objects)` answers for two iterators on elements.
template <typename Kind, typename AtEnd, typename Same>
int32_t iteratorEquals(QeRef engine, QeRef a, QeRef b, Kind kind, AtEnd atEnd, Same same) {
  Context* c = entryContext(engine);
  if (!c) return -1;
  void* objects[2] = {nullptr, nullptr};
  decltype(kind(c, nullptr)) tables[2] = {nullptr, nullptr};
  bool ended[2] = {true, true};
  const QeRef references[2] = {a, b};
  for (int k = 0; k < 2; ++k) {
    if (!references[k]) continue;
    objects[k] = services(c)->references->resolveReference(c, references[k]);
    if (!objects[k]) return -1;
    if (!(tables[k] = kind(c, objects[k]))) return report(c, QE_INVALID_OBJECT), -1;
    ended[k] = atEnd(c, tables[k], objects[k]);
  }
  if (ended[0] || ended[1]) return ended[0] && ended[1] ? 1 : 0;
  if (objects[0] == objects[1]) return 1;
  return static_cast<int32_t>(same(c, tables, objects));
}

// After a success only: the callback once, with a temporary handle for an object result.
inline int32_t finish(Context* c, QeRef engine, int32_t ok, QeDocumentAsyncCommand command, QeDocumentAsyncCallback callback,
               void* user, void* result = nullptr) {
  if (!ok || !callback) return ok ? 1 : 0;
  QeRef temporary = result ? services(c)->references->newReference(c, result, 0) : nullptr;
  if (result && !temporary) return 0;
  callback(engine, command, true, reinterpret_cast<QeDocumentAsyncCommandResult>(temporary), user);
  if (temporary) services(c)->references->releaseReference(c, temporary, 0);
  return 1;
}

}  // namespace doc::api
