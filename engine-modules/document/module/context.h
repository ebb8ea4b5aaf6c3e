// The engine context as the document module uses it: the core's services and the small helpers that
// every part of the module shares (reports, texts, holds, base construction).
#pragma once

#include <cstdint>
#include <cstring>

#include "qe/document.h"
#include "qe/fs.h"
#include "qe/history.h"
#include "qe/ids.h"
#include "qe/json.h"
#include "qe/module.h"
#include "qe/text.h"

namespace doc {

using Context = QeModuleContext;

inline const QeServiceDirectory* services(Context* context) { return qeServices(context); }

// The core table that registration kept.
const QeEngineCoreTable* coreTable();

// ---- errors

inline void report(Context* context, int32_t code) { services(context)->memory->reportError(context, code, nullptr); }
inline void clearError(Context* context) { services(context)->memory->reportError(context, 0, nullptr); }
inline int32_t errorCode(Context* context) { return services(context)->memory->getErrorCode(context); }

// ---- memory and texts

inline void* allocate(Context* context, uint32_t bytes) {
  return services(context)->memory->allocate(context, bytes, 1);
}
inline void release(Context* context, void* block) {
  if (block) services(context)->memory->freeMemory(context, block);
}
inline char* duplicateText(Context* context, const char* text) {
  return text ? services(context)->text->duplicate(context, text, -1) : nullptr;
}
inline void releaseText(Context* context, char*& text) {
  release(context, text);
  text = nullptr;
}
inline bool sameText(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// ---- objects

inline void* hold(Context* context, void* object) {
  return object ? services(context)->holds->retainObject(context, object) : nullptr;
}
inline void drop(Context* context, void* object) {
  if (object) services(context)->holds->releaseObject(context, object);
}
inline bool isA(Context* context, const void* object, int32_t typeId) {
  return object && services(context)->objects->isInstanceOf(context, object, typeId);
}
// The object's own table of an interface, without leaving a report when it has none.
const void* implementation(Context* context, const void* object, int32_t interfaceId);

bool constructBase(Context* context, void* object, int32_t parentId);
void destroyBase(Context* context, void* object, int32_t parentId);

}  // namespace doc
