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
