#include "velinor/engine/binding.h"

#include <stdexcept>

namespace velinor::engine {

EngineError engine_failure(_qeReference* engine, const char* name) {
  const int32_t code = qeGetError(engine);
  const char* message = qeGetErrorMessage(engine);
  std::string text(name);
  text.append(": ").append(message ? message : "");
  return EngineError(code, text);
}

namespace detail {

bool resize_text(std::string& text, int32_t length) noexcept {
  if (length < 0) return false;
  try {
    text.resize(static_cast<size_t>(length));
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace detail

_qeReference* create_object(const char* className, int32_t typeId) {
  _qeReference* engine = Context::raw_engine();
  _qeReference* object = qeCreateObject(engine, typeId);
  if (!object) throw engine_failure(engine, className);
  return object;
}

_qeReference* create_object(const char* className, int32_t typeId, const void* parameters, int32_t byteSize) {
  _qeReference* engine = Context::raw_engine();
  _qeReference* object = qeCreateObjectEx(engine, typeId, parameters, byteSize);
  if (!object) throw engine_failure(engine, className);
  return object;
}

}  // namespace velinor::engine

namespace velinor::engine {

_qeReference* ContextAccessor::engine() {
  _qeReference* engine = Context::raw_engine();
  if (!engine) throw std::runtime_error("Context not configured");
  return engine;
}

}  // namespace velinor::engine
