// Prologue of every function that a client calls: the engine handle is checked and the engine's last
// error cleared, so that a null answer with error 0 means "none" rather than an old failure.
#pragma once

#include "core.h"

namespace qecore {

inline Engine* enter(_qeReference* handle) {
  Engine* engine = lookupEngine(handle);
  if (!engine) {
    setError(nullptr, QE_NO_SUCH_ENGINE, handle ? "unknown or destroyed engine" : "null engine");
    return nullptr;
  }
  clearError(engine);
  return engine;
}

// The object of a client reference, when it is an instance of the type; reported otherwise.
inline ObjectRecord* resolveAs(Engine& engine, _qeReference* reference, int32_t typeId, const char* what) {
  ObjectRecord* object = resolve(engine, reference);
  if (object && !isA(object->type, typeId)) {
    setError(&engine, QE_INVALID_OBJECT, "target is not a %s", what);
    return nullptr;
  }
  return object;
}

}  // namespace qecore
