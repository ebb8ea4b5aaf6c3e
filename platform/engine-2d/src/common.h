// The engine context as the "2D" stand-in uses it: the core's services and the small helpers its types
// share (growable arrays, text buffers, holds, base construction).
#pragma once

#include <cstdint>
#include <cstring>

#include "qe/2d.h"

namespace twod {

using Context = QeModuleContext;

inline const QeServiceDirectory* services(Context* context) { return qeServices(context); }
inline void report(Context* context, int32_t code) { services(context)->memory->reportError(context, code, nullptr); }
inline void release(Context* context, void* block) {
  if (block) services(context)->memory->freeMemory(context, block);
}

// Grows {items, capacity} so that `needed` elements fit: to the larger of needed and 1.5 x capacity.
// The old array stays valid when the core cannot grow it.
template <typename T>
bool grow(Context* context, T*& items, uint32_t& capacity, uint64_t needed) {
  if (needed <= capacity) return true;
  uint64_t grown = static_cast<uint64_t>(capacity * 1.5);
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

template <typename Array, typename Item>
bool push(Context* context, Array& array, const Item& item) {
  if (!grow(context, array.items, array.capacity, uint64_t{array.count} + 1)) return false;
  array.items[array.count++] = item;
  return true;
}

// Appends bytes to a text buffer and keeps a zero after them (not counted).
bool appendText(Context* context, QeTextBuffer& buffer, const char* text, uint32_t length);
void freeText(Context* context, QeTextBuffer& buffer);
bool copyText(Context* context, QeTextBuffer& to, const QeTextBuffer& from);
inline const char* textOf(const QeTextBuffer& buffer) { return buffer.data ? buffer.data : ""; }

bool copyRanges(Context* context, QeInputRangeList& to, const QeInputRangeList* from);
void freeRanges(Context* context, QeInputRangeList& list);
int32_t rangeAt(const QeInputRangeList& list, int32_t index, QeInputRange* out);

inline void* hold(Context* context, void* object) {
  return object ? services(context)->holds->retainObject(context, object) : nullptr;
}
inline void drop(Context* context, void* object) {
  if (object) services(context)->holds->releaseObject(context, object);
}
// A copy of an object, held for the caller; null when it cannot be copied.
void* cloneHeld(Context* context, const void* object);

bool constructBase(Context* context, void* object, int32_t parentId);
void destroyBase(Context* context, void* object, int32_t parentId);

template <typename Methods>
inline const Methods* methodsOf(const void* object) {
  return static_cast<const Methods*>(static_cast<const QeObjectHeader*>(object)->methods);
}

// Class records, function tables and descriptors.
extern const QeClassRecord kDocumentClass, kNonTerminalClass, kRuleClass, kTerminalClass, kScratchOutClass,
    kRuleBaseClass, kPendingClass, kGrammarClass, kTerminalLabelsClass, kIdentityRuleClass, kKnowledgeClass, kRecognizerClass;
extern const Qe2DDocumentFunctions kDocumentFunctions;
extern const Qe2DGrammarFunctions kGrammarFunctions;
extern const Qe2DCharacterModelFunctions kCharacterModelFunctions;
enum DescriptorIndex : int {
  kDocumentIndex = 0,
  kNonTerminalIndex = 1,
  kRuleIndex = 2,
  kTerminalIndex = 3,
  kScratchOutIndex = 4,
  kRecognizerIndex = 5,
  kKnowledgeIndex = 7,
  kGrammarIndex = 8,
  kRuleBaseIndex = 11,
  kTerminalLabelsIndex = 12,
  kIdentityRuleIndex = 13,
  kDescriptorCount = 14,
};
extern const QeTypeDescriptor kDescriptors[kDescriptorCount];

}  // namespace twod
