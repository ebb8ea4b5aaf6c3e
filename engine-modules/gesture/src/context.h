// The engine context as the gesture module uses it: every service of the core is reached here, once.
#pragma once

#include <cstdint>
#include <array>
#include <cstring>
#include <utility>

#include "qe/gesture.h"
#include "qe/module.h"

namespace gesture {

using Context = QeModuleContext;

inline const QeServiceDirectory* services(Context* context) { return qeServices(context); }

// The core table that registration kept; C API entries get their context through it.
const QeEngineCoreTable* coreTable();

// ---- errors

inline void report(Context* context, int32_t code) { services(context)->memory->reportError(context, code, nullptr); }
inline int32_t errorCode(Context* context) { return services(context)->memory->getErrorCode(context); }

// ---- types and objects

inline const void* functionTable(Context* context, int32_t typeId) {
  return services(context)->types->getFunctionTable(context, typeId);
}
inline bool isA(Context* context, const void* object, int32_t typeId) {
  return object && services(context)->objects->isInstanceOf(context, object, typeId);
}

// Base construction and destruction of a parent type, reached through the core by the parent's id.
bool constructBase(Context* context, void* object, int32_t parentId);
bool copyBase(Context* context, void* object, const void* source, int32_t parentId);
void destroyBase(Context* context, void* object, int32_t parentId);

// ---- text

bool sameText(Context* context, const char* a, const char* b);

}  // namespace gesture
