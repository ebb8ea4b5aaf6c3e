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

// The start of a constructor that takes one block: its size (NO_SUCH_CONSTRUCTOR), a block at all
// (INVALID_USER_BUFFER), the parent's part, and the type's own fields after the header zeroed.
template <typename Record, typename Block>
bool beginConstruction(Context* context, void* object, const void* parameters, int32_t byteSize, int32_t parentId) {
  if (byteSize != static_cast<int32_t>(sizeof(Block))) {
    services(context)->memory->reportError(context, QE_NO_SUCH_CONSTRUCTOR, nullptr);
    return false;
  }
  if (!parameters) {
    services(context)->memory->reportError(context, QE_INVALID_USER_BUFFER, nullptr);
    return false;
  }
  if (!constructBase(context, object, parentId)) return false;
  std::memset(static_cast<unsigned char*>(object) + sizeof(QeObjectHeader), 0, sizeof(Record) - sizeof(QeObjectHeader));
  return true;
}
// The end of a failed constructor: what was made goes through the type's destroy, the report stays.
inline int32_t failConstruction(Context* context, void* object, void (*destroy)(Context*, void*)) {
  const int32_t code = services(context)->memory->exchangeError(context, 0);
  destroy(context, object);
  services(context)->memory->exchangeError(context, code);
  return 0;
}

// Appends to a growable array {data, count, capacity} through the engine allocator, growing it to the
// larger of 1.5 x its capacity and count + 1; the array is unchanged when that fails.
template <typename List, typename T>
bool appendTo(Context* context, List& a, const T& value) {
  if (a.count == a.capacity) {
    uint32_t capacity = static_cast<uint32_t>(static_cast<double>(a.capacity) * 1.5);
    if (capacity < a.count + 1) capacity = a.count + 1;
    void* grown = services(context)->memory->reallocateArray(context, a.data, sizeof(T), capacity);
    if (!grown) return false;
    a.data = static_cast<decltype(a.data)>(grown);
    a.capacity = capacity;
  }
  a.data[a.count++] = value;
  return true;
}

}  // namespace doc
