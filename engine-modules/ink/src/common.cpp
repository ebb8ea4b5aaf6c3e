// Shared helpers: texts through the context's memory, base construction through the core, interface
// lookups without a report, the module's hasher, and the class record of types a later issue builds.
#include "tables.h"

namespace ink {

char* duplicateText(Context* context, const char* text) {
  if (!text) return nullptr;
  const size_t length = std::strlen(text);
  if (length >= 0xFFFFFFFFu) {
    report(context, QE_LIMIT_EXCEEDED);
    return nullptr;
  }
  auto* copy = static_cast<char*>(allocate(context, static_cast<uint32_t>(length + 1)));
  if (copy) std::memcpy(copy, text, length + 1);
  return copy;
}

const void* implementation(Context* context, const void* object, int32_t interfaceId) {
  const QeMemoryServices* memory = services(context)->memory;
  const int32_t saved = memory->exchangeError(context, 0);
  const void* table = object ? services(context)->objects->queryInterface(context, object, interfaceId) : nullptr;
  memory->exchangeError(context, saved);
  return table;
}

bool constructBase(Context* context, void* object, int32_t parentId) {
  const QeConstructorTable* constructors = services(context)->types->getConstructorTable(context, parentId);
  return constructors && constructors->construct && constructors->construct(context, object);
}

bool copyBase(Context* context, void* object, const void* source, int32_t parentId) {
  const QeConstructorTable* constructors = services(context)->types->getConstructorTable(context, parentId);
  return constructors && constructors->copyConstruct && constructors->copyConstruct(context, object, source);
}

void destroyBase(Context* context, void* object, int32_t parentId) {
  const auto* methods =
      static_cast<const QeMethodTableHeader*>(services(context)->types->getMethodTable(context, parentId));
  if (methods && methods->destroy) methods->destroy(context, object);
}

// ---- FNV-1a, the module's hasher until the core's hashing service is there

namespace {

void hashStart(Context*, void* state) { static_cast<HashState*>(state)->value = 2166136261u; }
void hashAdd(Context*, void* state, const void* bytes, uint32_t count) {
  uint32_t h = static_cast<HashState*>(state)->value;
  for (uint32_t i = 0; i < count; ++i) h = (h ^ static_cast<const unsigned char*>(bytes)[i]) * 16777619u;
  static_cast<HashState*>(state)->value = h;
}
uint32_t hashFinish(Context*, void* state) { return static_cast<HashState*>(state)->value; }
const Hasher kHasher = {hashStart, hashAdd, hashFinish};

// ---- types that a later issue builds: registered, not yet constructible

uint32_t pendingSize() { return sizeof(QeObjectHeader); }
void pendingDestroy(Context*, void*) {}
const QeMethodTableHeader kPendingMethods = {pendingDestroy, nullptr};

}  // namespace

const Hasher* hasher(Context*) { return &kHasher; }

const QeClassRecord kPendingClass = {pendingSize, &kPendingMethods, nullptr, nullptr, nullptr, nullptr};

}  // namespace ink
