// The C API entry pattern shared by every table of the module.
#include "api.h"

#include "qe/text.h"

namespace ink {

Context* entryContext(_qeReference* engine) {
  const QeEngineCoreTable* core = coreTable();
  Context* context = core && engine ? core->getContext(engine, 0) : nullptr;
  if (context) clearError(context);
  return context;
}

bool enterInterface(_qeReference* engine, _qeReference* reference, int32_t interfaceId, Target& target) {
  target.context = entryContext(engine);
  if (!target.context) return false;
  target.object = services(target.context)->references->resolveReference(target.context, reference);
  if (!target.object) return false;
  target.impl = implementation(target.context, target.object, interfaceId);
  if (!target.impl || target.impl == QE_INTERFACE_API_TABLE) {
    report(target.context, QE_INVALID_OPERATION);
    return false;
  }
  return true;
}

bool enterType(_qeReference* engine, _qeReference* reference, int32_t typeId, Target& target, const char* message) {
  target.context = entryContext(engine);
  if (!target.context) return false;
  target.object = services(target.context)->references->resolveReference(target.context, reference);
  if (!target.object) return false;
  if (!isA(target.context, target.object, typeId)) {
    services(target.context)->memory->reportError(target.context, QE_INVALID_OPERATION, message ? "%s" : nullptr,
                                                  message);
    return false;
  }
  return true;
}

void* argumentOfType(Context* context, _qeReference* reference, int32_t typeId) {
  void* object = services(context)->references->resolveReference(context, reference);
  if (!object) return nullptr;
  if (isA(context, object, typeId)) return object;
  report(context, QE_INVALID_OBJECT);
  return nullptr;
}

namespace {

// The charset object of a caller's charset reference; none stands for the engine's default.
bool charsetOf(Context* context, _qeReference* charset, void** object) {
  *object = nullptr;
  if (!charset) return true;
  *object = services(context)->references->resolveReference(context, charset);
  return *object != nullptr;
}

void* defaultCharset(Context* context) {
  return services(context)->engine->getEngineProperty(context, QE_ENGINE_PROPERTY_DEFAULT_CHARSET);
}

}  // namespace

char* importText(Context* context, _qeReference* charset, const _qeString* text) {
  void* from;
  if (!charsetOf(context, charset, &from)) return nullptr;
  QeTextView view{};
  if (!services(context)->strings->importString(context, text, from, &view, defaultCharset(context), 1)) return nullptr;
  // Texts of the module end at their zero byte: one inside would cut them short.
  char* copy = nullptr;
  if (std::memchr(view.text, 0, static_cast<size_t>(view.byteCount)))
    services(context)->memory->reportError(context, QE_INVALID_ARGUMENT, "text holds a NUL byte");
  else
    copy = services(context)->text->duplicate(context, view.text, view.byteCount);
  services(context)->strings->releaseText(context, &view);
  return copy;
}

int32_t exportText(Context* context, const char* text, _qeReference* charset, _qeString* out) {
  void* to;
  if (!out) {
    report(context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  if (!charsetOf(context, charset, &to)) return 0;
  const QeTextView view{text, QE_TEXT_ZERO_TERMINATED, 0};
  return services(context)->strings->exportString(context, &view, defaultCharset(context), out, to);
}

_qeReference* handOut(Context* context, void* object) {
  if (!object) return nullptr;
  _qeReference* reference = services(context)->references->newReference(context, object, 0);
  if (!reference) services(context)->types->discardObject(context, object);
  return reference;
}

}  // namespace ink
