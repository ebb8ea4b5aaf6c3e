// Client references: checked handles into a per-engine table. A reference encodes its engine, its slot and
// the slot's generation, so a stale, forged or foreign reference is refused instead of reaching memory.
#include "core.h"

namespace qecore {

void releaseClientCount(ObjectRecord* object);  // objects.cpp

namespace {

constexpr uint32_t kGenerationMask = handle::kReferenceGenerationMask;

_qeReference* encode(const Engine& engine, uint32_t index, uint32_t generation) {
  uintptr_t value = (uintptr_t{engine.slot} + 1) << handle::kReferenceEngineShift |
                    uintptr_t{generation & kGenerationMask} << handle::kReferenceGenerationShift |
                    (uintptr_t{index} + 1);
  return reinterpret_cast<_qeReference*>(value);
}

// The slot index of a reference of this engine whose generation still matches, or -1.
int64_t slotOf(Engine& engine, _qeReference* reference) {
  const auto value = reinterpret_cast<uintptr_t>(reference);
  if ((value >> handle::kReferenceEngineShift) != uintptr_t{engine.slot} + 1) return -1;
  const uint32_t index = static_cast<uint32_t>(value & handle::kReferenceIndexMask);
  const uint32_t generation = static_cast<uint32_t>(value >> handle::kReferenceGenerationShift) & kGenerationMask;
  if (index == 0 || index > engine.references.size()) return -1;
  const ReferenceSlot& slot = engine.references[index - 1];
  if (!slot.object || (slot.generation & kGenerationMask) != generation) return -1;
  return index - 1;
}

_qeReference* allocateSlot(Engine& engine, ObjectRecord* object, bool counted) {
  std::lock_guard<std::mutex> lock(engine.referenceMutex);
  uint32_t index;
  if (!engine.freeReferences.empty()) {
    index = engine.freeReferences.back();
    engine.freeReferences.pop_back();
  } else {
    if (engine.references.size() >= handle::kReferenceIndexMask) {
      setError(&engine, QE_LIMIT_EXCEEDED, "too many client references");
      return nullptr;
    }
    index = static_cast<uint32_t>(engine.references.size());
    engine.references.push_back({});
  }
  ReferenceSlot& slot = engine.references[index];
  slot.object = object;
  slot.counted = counted;
  return encode(engine, index, slot.generation);
}

void freeSlot(Engine& engine, size_t index) {
  ReferenceSlot& slot = engine.references[index];
  slot.object = nullptr;
  slot.counted = false;
  ++slot.generation;
  engine.freeReferences.push_back(static_cast<uint32_t>(index));
}

}  // namespace

_qeReference* newReference(Engine& engine, ObjectRecord* object, bool adoptHold) {
  // Count first, so the object cannot die between the count and the new slot.
  object->counts.fetch_add(adoptHold ? 1 - (uint64_t{1} << 32) : 1);
  _qeReference* reference = allocateSlot(engine, object, true);
  if (!reference) object->counts.fetch_add(adoptHold ? (uint64_t{1} << 32) - 1 : uint64_t(-1));
  return reference;
}

_qeReference* selfReference(Engine& engine, ObjectRecord* object) {
  if (!object->selfReference) object->selfReference = allocateSlot(engine, object, false);
  return object->selfReference;
}

ObjectRecord* resolve(Engine& engine, _qeReference* reference) {
  std::lock_guard<std::mutex> lock(engine.referenceMutex);
  const int64_t index = slotOf(engine, reference);
  if (index < 0) {
    setError(&engine, QE_NO_SUCH_REFERENCE, reference ? "stale or unknown reference" : "null reference");
    return nullptr;
  }
  return engine.references[static_cast<size_t>(index)].object;
}

bool releaseReference(Engine& engine, _qeReference* reference) {
  ObjectRecord* object;
  {
    std::lock_guard<std::mutex> lock(engine.referenceMutex);
    const int64_t index = slotOf(engine, reference);
    if (index < 0 || !engine.references[static_cast<size_t>(index)].counted) {
      setError(&engine, QE_NO_SUCH_REFERENCE, reference ? "stale or unknown reference" : "null reference");
      return false;
    }
    object = engine.references[static_cast<size_t>(index)].object;
    freeSlot(engine, static_cast<size_t>(index));
  }
  // Destruction runs outside the lock: destroy functions release further references.
  releaseClientCount(object);
  return true;
}

void dropSelfReference(Engine& engine, ObjectRecord* object) {
  if (!object->selfReference) return;
  std::lock_guard<std::mutex> lock(engine.referenceMutex);
  const int64_t index = slotOf(engine, object->selfReference);
  if (index >= 0) freeSlot(engine, static_cast<size_t>(index));
  object->selfReference = nullptr;
}

// At engine destruction: every client reference still open is released, so objects run their destroy
// chains while the engine and its types are still there.
void dropAllReferences(Engine& engine) {
  size_t index = 0;
  for (;;) {
    _qeReference* open = nullptr;
    {
      std::lock_guard<std::mutex> lock(engine.referenceMutex);
      for (; index < engine.references.size() && !open; ++index)
        if (engine.references[index].object && engine.references[index].counted)
          open = encode(engine, static_cast<uint32_t>(index), engine.references[index].generation);
    }
    if (!open) return;
    releaseReference(engine, open);
  }
}

}  // namespace qecore
