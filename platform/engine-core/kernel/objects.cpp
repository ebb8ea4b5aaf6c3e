// Object lifetime: creation through a type's constructors, internal holds, destruction through the
// destroy chain once neither holds nor client references remain.
#include <cstdlib>
#include <cstring>
#include <new>

#include "kernel/alloc_seam.h"
#include "core.h"

namespace qecore {

ObjectRecord* ObjectRecord::of(const void* instance) {
  if (!instance) return nullptr;
  auto* header = static_cast<const QeObjectHeader*>(instance);
  auto* record = reinterpret_cast<ObjectRecord*>(header->engineWord);
  if (!record || record->magic != kMagic || record->instance() != instance) return nullptr;
  return record;
}

namespace {

constexpr uint64_t kOneHold = uint64_t{1} << 32;

ObjectRecord* allocateInstance(Engine& engine, TypeEntry* type) {
  const uint32_t size = type->classRecord()->instanceSize();
  void* memory = seamCalloc(1, sizeof(ObjectRecord) + size);
  if (!memory) {
    setError(&engine, QE_OUT_OF_MEMORY, "cannot allocate an object of type %d", type->id());
    return nullptr;
  }
  auto* object = new (memory) ObjectRecord;
  object->engine = &engine;
  object->type = type;
  object->instanceSize = size;
  // Constructors find the method table already in place.
  auto* header = static_cast<QeObjectHeader*>(object->instance());
  header->methods = type->classRecord()->methodTable;
  header->engineWord = reinterpret_cast<uintptr_t>(object);
  return object;
}

// Also for a failed constructor, which has undone its own work: the memory is the core's.
void freeRecord(ObjectRecord* object) {
  object->magic = 0;
  object->~ObjectRecord();
  std::free(object);
}

void destroy(ObjectRecord* object) {
  Engine& engine = *object->engine;
  auto* header = static_cast<QeMethodTableHeader const*>(static_cast<QeObjectHeader*>(object->instance())->methods);
  // The destroy chain runs subtype first; each type ends by calling its parent's destroy.
  if (header && header->destroy) header->destroy(&engine.context, object->instance());
  if (void* bound = object->boundUserObject) {
    object->boundUserObject = nullptr;
    userObjectHostGone(ObjectRecord::of(bound));
    release(ObjectRecord::of(bound));
  }
  if (object->countsAsUserCreated) engine.userObjectCount.fetch_sub(1);
  dropSelfReference(engine, object);
  freeRecord(object);
}

}  // namespace

ObjectRecord* createObject(Engine& engine, int32_t typeId, Construction how, const void* parameters,
                           int32_t byteSize, void* argument) {
  TypeEntry* type = findType(engine, typeId);
  if (!type) {
    setError(&engine, QE_NO_SUCH_TYPE, "no type with id %d", typeId);
    return nullptr;
  }
  if (type->isInterface()) {
    setError(&engine, QE_NO_SUCH_TYPE, "id %d names an interface, not a type", typeId);
    return nullptr;
  }
  if (type->kind() != QE_KIND_TYPE) {
    setError(&engine, QE_TYPE_NOT_CONCRETE, "type %d is abstract", typeId);
    return nullptr;
  }
  if (!type->resolved) {
    setError(&engine, QE_NO_SUCH_TYPE, "a base type of type %d is not registered", typeId);
    return nullptr;
  }
  const QeConstructorTable* constructors = type->classRecord()->constructors;
  bool known = false;
  if (constructors) switch (how) {
      case Construction::Default: known = constructors->construct != nullptr; break;
      case Construction::WithParams: known = constructors->constructWithParams != nullptr; break;
      case Construction::WithArgument: known = constructors->constructWithArgument != nullptr; break;
    }
  if (!known) {
    setError(&engine, QE_NO_SUCH_CONSTRUCTOR, "type %d has no constructor of that form", typeId);
    return nullptr;
  }

  ObjectRecord* object = allocateInstance(engine, type);
  if (!object) return nullptr;

  int32_t ok = 0;
  switch (how) {
    case Construction::Default: ok = constructors->construct(&engine.context, object->instance()); break;
    case Construction::WithParams:
      ok = constructors->constructWithParams(&engine.context, object->instance(), parameters, byteSize);
      break;
    case Construction::WithArgument:
      ok = constructors->constructWithArgument(&engine.context, object->instance(), argument);
      break;
  }
  if (!ok) {
    if (errorCode(&engine) == 0) setError(&engine, QE_RUNTIME_ERROR, "constructor of type %d failed", typeId);
    freeRecord(object);
    return nullptr;
  }
  return object;
}

ObjectRecord* cloneObject(Engine& engine, ObjectRecord* source) {
  TypeEntry* type = source->type;
  const QeConstructorTable* constructors = type->classRecord()->constructors;
  if (!constructors || !constructors->copyConstruct) {
    setError(&engine, QE_NO_SUCH_CONSTRUCTOR, "type %d cannot be copied", type->id());
    return nullptr;
  }
  ObjectRecord* object = allocateInstance(engine, type);
  if (!object) return nullptr;
  if (!constructors->copyConstruct(&engine.context, object->instance(), source->instance())) {
    if (errorCode(&engine) == 0) setError(&engine, QE_RUNTIME_ERROR, "copy of type %d failed", type->id());
    freeRecord(object);
    return nullptr;
  }
  return object;
}

void discardObject(ObjectRecord* object) {
  if (object && object->counts.load() == 0) destroy(object);
}

void retain(ObjectRecord* object) {
  if (object) object->counts.fetch_add(kOneHold);
}

void release(ObjectRecord* object) {
  if (!object) return;
  if (object->counts.fetch_sub(kOneHold) == kOneHold) destroy(object);
}

// Called by references.cpp when the last client reference goes.
void releaseClientCount(ObjectRecord* object) {
  if (object->counts.fetch_sub(1) == 1) destroy(object);
}

int32_t reportedType(Engine& engine, ObjectRecord* object) {
  const QeClassRecord* record = object->type->classRecord();
  if (record && record->reportedType) {
    int32_t reported = record->reportedType(&engine.context, object->instance());
    if (reported > 0) return reported;
  }
  return object->type->id();
}

}  // namespace qecore
