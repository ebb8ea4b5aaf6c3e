// The engine context as the math module uses it: the core's services (memory, errors, types, holds,
// references, text) and the "2D" bases' method tables, reached by type id through the core. The module
// has no heap, error state or tables of its own beyond its static descriptors.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "qe/math.h"
#include "qe/text.h"

namespace math {

using Context = QeModuleContext;

// Core bases and interfaces the module names.
constexpr int32_t QE_ISerializable = 17;
constexpr int32_t QE_PlainObjectBase = QE_UserObjectBase;
constexpr int32_t QE_DomSchemaExtensionBase = 3041;
constexpr int32_t QE_DomNodeHandle = 3021;

constexpr float kLargestFloat = 3.4028235e38f;

inline const QeServiceDirectory* services(Context* context) { return qeServices(context); }

// The core table that registration kept; C entries reach the engine's context through it.
const QeEngineCoreTable* coreTable();
Context* contextOf(_qeReference* engine);

// ---- errors

inline void report(Context* context, int32_t code) { services(context)->memory->reportError(context, code, nullptr); }
inline int32_t errorCode(Context* context) { return services(context)->memory->getErrorCode(context); }

// ---- memory

inline void release(Context* context, void* block) {
  if (block) services(context)->memory->freeMemory(context, block);
}

// The module's growth rule: to the larger of the count needed and 1.5 x the capacity (in double, truncated).
// A failed growth leaves the array as it was.
template <typename T>
bool grow(Context* context, T*& items, uint32_t& capacity, uint64_t needed) {
  if (needed <= capacity) return true;
  uint64_t grown = static_cast<uint64_t>(static_cast<double>(capacity) * 1.5);
  if (grown < needed) grown = needed;
  if (grown > 0x7FFFFFFFu / sizeof(T)) {
    report(context, QE_LIMIT_EXCEEDED);
    return false;
  }
  void* block = services(context)->memory->reallocateArray(context, items, sizeof(T), static_cast<uint32_t>(grown));
  if (!block) return false;
  items = static_cast<T*>(block);
  capacity = static_cast<uint32_t>(grown);
  return true;
}

// Text buffers: bytes appended behind the length; a zero is kept after them but not counted.
bool appendText(Context* context, QeTextBuffer& buffer, const char* text, uint32_t length);
inline bool appendText(Context* context, QeTextBuffer& buffer, const char* text) {
  return appendText(context, buffer, text, text ? static_cast<uint32_t>(std::strlen(text)) : 0);
}
inline void freeText(Context* context, QeTextBuffer& buffer) {
  release(context, buffer.data);
  buffer = {};
}
inline const char* textOf(const QeTextBuffer& buffer) { return buffer.data ? buffer.data : ""; }

bool appendRange(Context* context, QeInputRangeList& list, const QeInputRange& range);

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
// A new object through its constructor with parameters, held for the caller; null on failure.
void* createHeld(Context* context, int32_t typeId, const void* parameters, int32_t size);
void* cloneHeld(Context* context, const void* object);
// The object's own table of an interface, without leaving a report when it has none.
const void* implementation(Context* context, const void* object, int32_t interfaceId);

template <typename Methods>
inline const Methods* methodsOf(const void* object) {
  return static_cast<const Methods*>(static_cast<const QeObjectHeader*>(object)->methods);
}
template <typename Methods>
inline const Methods* methodsOfType(Context* context, int32_t typeId) {
  return static_cast<const Methods*>(services(context)->types->getMethodTable(context, typeId));
}
inline const Qe2DNonTerminalMethods* ntBase(Context* c) { return methodsOfType<Qe2DNonTerminalMethods>(c, QE_2DNonTerminalNode); }
inline const Qe2DRuleMethods* ruleBase(Context* c) { return methodsOfType<Qe2DRuleMethods>(c, QE_2DRuleNode); }
inline const Qe2DTerminalMethods* terminalBase(Context* c) { return methodsOfType<Qe2DTerminalMethods>(c, QE_2DTerminalNode); }
inline const Qe2DDocumentMethods* documentBase(Context* c) { return methodsOfType<Qe2DDocumentMethods>(c, QE_2DDocument); }

bool constructBase(Context* context, void* object, int32_t parentId);
bool constructBaseWith(Context* context, void* object, int32_t parentId, const void* parameters, int32_t size);
bool copyBase(Context* context, void* object, const void* source, int32_t parentId);
void destroyBase(Context* context, void* object, int32_t parentId);
// Runs the object's own destroy chain on a half-built object (the core frees the memory).
void destroyOwn(Context* context, void* object);

// Kinds of parse-tree nodes.
inline bool isTerminal(Context* c, const void* node) { return isA(c, node, QE_2DTerminalNode); }
inline bool isNonTerminal(Context* c, const void* node) { return isA(c, node, QE_2DNonTerminalNode); }
inline bool isRule(Context* c, const void* node) { return isA(c, node, QE_2DRuleNode); }

inline bool sameName(const char* name, const char* literal) { return name && std::strcmp(name, literal) == 0; }
inline bool startsWith(const char* name, const char* prefix) {
  return name && std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

// ---- numbers: what the device's processor gives for out-of-range conversions

inline int32_t saturateToInt32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

}  // namespace math
