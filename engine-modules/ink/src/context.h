// The engine context as the ink module uses it: the core's services, the module table and the small
// helpers every part of the module shares (reports, growable arrays, holds, saturating conversions).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "qe/history.h"
#include "qe/ink.h"
#include "qe/module.h"

namespace ink {

using Context = QeModuleContext;

// Base types of the core that the module's types derive from.
constexpr int32_t QE_HistoryLogBase = QE_HistoryLog;
constexpr int32_t QE_CodecBase = 203;
constexpr int32_t QE_LexerBase = 221;
constexpr int32_t QE_ParserBase = 222;

// The nine function tables that the module's own code calls through the context (module table).
enum ModuleSlot : int {
  kSlotItems = 0,         // 3102
  kSlotIntervals = 1,     // 3105
  kSlotSegment = 2,       // 3106
  kSlotTransform = 3,     // 3140
  kSlotCurve = 4,         // 3141
  kSlotSampleBlock = 5,   // 3144
  kSlotRangeIndex = 6,    // 3153
  kSlotRazuvor = 7,       // 3157
  kSlotKeySet = 8,        // 3159
  kModuleSlotCount = 9,
};

struct ModuleTable {
  const void* slots[kModuleSlotCount];
};

inline const QeServiceDirectory* services(Context* context) { return qeServices(context); }

template <typename Table>
inline const Table* moduleTable(Context* context, ModuleSlot slot) {
  const auto* table = static_cast<const ModuleTable*>(qeContextWord(context->inkModuleTable));
  return table ? static_cast<const Table*>(table->slots[slot]) : nullptr;
}

// The core table that registration kept; C API entries get their context through it.
const QeEngineCoreTable* coreTable();
void keepCoreTable(const QeEngineCoreTable* core);

// ---- errors

inline void report(Context* context, int32_t code) { services(context)->memory->reportError(context, code, nullptr); }
inline void clearError(Context* context) { services(context)->memory->reportError(context, 0, nullptr); }
inline int32_t errorCode(Context* context) { return services(context)->memory->getErrorCode(context); }

// ---- memory

inline void* allocate(Context* context, uint32_t bytes) {
  return services(context)->memory->allocateArray(context, 1, bytes);
}
inline void release(Context* context, void* block) {
  if (block) services(context)->memory->freeMemory(context, block);
}

// Grows {array, count, capacity} so that `needed` elements fit: to the larger of floor(1.5 * capacity)
// and needed. The old array stays valid when the core cannot grow it.
template <typename T>
bool growArray(Context* context, T*& array, uint32_t& capacity, uint32_t needed) {
  if (needed <= capacity) return true;
  uint64_t grown = uint64_t{capacity} + capacity / 2;
  if (grown < needed) grown = needed;
  if (grown > 0xFFFFFFFFu / sizeof(T)) {
    report(context, QE_LIMIT_EXCEEDED);
    return false;
  }
  void* block = services(context)->memory->reallocateArray(context, array, sizeof(T), static_cast<uint32_t>(grown));
  if (!block) return false;
  array = static_cast<T*>(block);
  capacity = static_cast<uint32_t>(grown);
  return true;
}

char* duplicateText(Context* context, const char* text);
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
inline int32_t typeOf(Context* context, const void* object) {
  return services(context)->objects->getType(context, object);
}
// The object's own table of an interface, without leaving a report when it has none.
const void* implementation(Context* context, const void* object, int32_t interfaceId);

template <typename Methods>
inline const Methods* methodsOf(const void* object) {
  return static_cast<const Methods*>(static_cast<const QeObjectHeader*>(object)->methods);
}

// Base construction and destruction of a parent type, reached through the core by the parent's id.
bool constructBase(Context* context, void* object, int32_t parentId);
bool copyBase(Context* context, void* object, const void* source, int32_t parentId);
void destroyBase(Context* context, void* object, int32_t parentId);

// ---- numbers: what the device's processor gives for out-of-range conversions

inline bool isFinite(double v) { return std::isfinite(v); }

template <typename Int>
Int saturate(double v) {
  if (std::isnan(v)) return 0;
  if (v <= static_cast<double>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
  if (v >= static_cast<double>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
  return static_cast<Int>(v);
}

// Half away from zero, saturating.
template <typename Int>
Int roundHalfAway(double v) {
  return saturate<Int>(v < 0 ? v - 0.5 : v + 0.5);
}

constexpr float kFloatMax = 3.4028235e38f;

}  // namespace ink
