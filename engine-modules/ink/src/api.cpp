// The C API entry pattern shared by every table of the module.
#include "api.h"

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

char* importText(Context* context, _qeReference* charset, const _qeString* text) {
  if (!text || (!text->bytes && text->byteCount != 0) || text->byteCount < -1) {
    report(context, QE_INVALID_USER_BUFFER);
    return nullptr;
  }
  if (charset) {
    void* object = services(context)->references->resolveReference(context, charset);
    if (!object) return nullptr;
    if (object != services(context)->engine->getEngineProperty(context, QE_ENGINE_PROPERTY_DEFAULT_CHARSET)) {
      services(context)->memory->reportError(context, QE_INVALID_ARGUMENT, "only the default charset is supported");
      return nullptr;
    }
  }
  const size_t length = text->byteCount < 0 ? std::strlen(text->bytes) : static_cast<size_t>(text->byteCount);
  if (std::memchr(text->bytes ? text->bytes : "", 0, length)) {
    services(context)->memory->reportError(context, QE_INVALID_ARGUMENT, "text holds a NUL byte");
    return nullptr;
  }
  auto* copy = static_cast<char*>(allocate(context, static_cast<uint32_t>(length + 1)));
  if (!copy) return nullptr;
  if (length) std::memcpy(copy, text->bytes, length);
  copy[length] = 0;
  return copy;
}

int32_t exportText(Context* context, const char* text, _qeReference* charset, _qeString* out) {
  if (!out) {
    report(context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  if (charset) {
    void* object = services(context)->references->resolveReference(context, charset);
    if (!object) return 0;
    if (object != services(context)->engine->getEngineProperty(context, QE_ENGINE_PROPERTY_DEFAULT_CHARSET)) {
      services(context)->memory->reportError(context, QE_INVALID_ARGUMENT, "only the default charset is supported");
      return 0;
    }
  }
  out->bytes = text;
  out->byteCount = static_cast<int32_t>(std::strlen(text));
  return 1;
}

_qeReference* handOut(Context* context, void* object) {
  if (!object) return nullptr;
  _qeReference* reference = services(context)->references->newReference(context, object, 0);
  if (!reference) services(context)->types->discardObject(context, object);
  return reference;
}

}  // namespace ink
