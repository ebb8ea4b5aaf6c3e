// Registered types and interfaces of one engine.
#include "core.h"
#include "qe/dom.h"

namespace qecore {
namespace {

bool validDescriptor(Engine& engine, const QeTypeDescriptor* d) {
  if (!d) {
    setError(&engine, QE_INVALID_ARGUMENT, "null type descriptor");
    return false;
  }
  if (d->kind < QE_KIND_PUBLIC_INTERFACE || d->kind > QE_KIND_TYPE) {
    setError(&engine, QE_INVALID_ARGUMENT, "descriptor %d has an unknown kind %d", d->id, d->kind);
    return false;
  }
  if (d->kind == QE_KIND_TYPE) {
    const QeClassRecord* record = d->classRecord;
    if (!record || !record->instanceSize || !record->methodTable) {
      setError(&engine, QE_INVALID_ARGUMENT, "type %d has no class record with a size and a method table", d->id);
      return false;
    }
    if (record->instanceSize() < sizeof(QeObjectHeader)) {
      setError(&engine, QE_INVALID_ARGUMENT, "type %d is smaller than the object header", d->id);
      return false;
    }
  }
  return true;
}

}  // namespace

int32_t registerType(Engine& engine, const QeTypeDescriptor* descriptor, const std::string& module) {
  if (!validDescriptor(engine, descriptor)) return 0;
  std::lock_guard<std::mutex> lock(engine.registryMutex);
  auto [it, inserted] = engine.types.try_emplace(descriptor->id);
  if (!inserted) {
    setError(&engine, QE_INVALID_ARGUMENT, "id %d is already registered by module \"%s\"", descriptor->id,
             it->second->module.c_str());
    return 0;
  }
  it->second = std::make_unique<TypeEntry>();
  it->second->descriptor = descriptor;
  it->second->module = module;
  return 1;
}

// Parents may live in modules registered later, so they are bound once every module is in. A type whose
// parent is missing, or whose chain loops, stays unresolved and cannot be created.
void resolveTypes(Engine& engine) {
  std::lock_guard<std::mutex> lock(engine.registryMutex);
  auto find = [&](int32_t id) -> TypeEntry* {
    auto it = engine.types.find(id);
    return it == engine.types.end() ? nullptr : it->second.get();
  };
  for (auto& [id, entry] : engine.types) {
    if (entry->isInterface()) {
      entry->resolved = true;
      continue;
    }
    entry->parent = entry->descriptor->parentId >= 0 && entry->descriptor->parentId != id
                        ? find(entry->descriptor->parentId)
                        : nullptr;
    entry->secondary = entry->descriptor->secondaryTypeId >= 0 ? find(entry->descriptor->secondaryTypeId) : nullptr;
  }
  for (auto& [id, entry] : engine.types) {
    if (entry->isInterface()) continue;
    bool ok = true;
    size_t depth = 0;
    for (TypeEntry* t = entry.get(); t; t = t->parent) {
      if (t->descriptor->parentId >= 0 && t->descriptor->parentId != t->id() && !t->parent) ok = false;
      if (++depth > engine.types.size()) {
        ok = false;
        break;
      }
    }
    entry->resolved = ok;
  }
}

TypeEntry* findType(Engine& engine, int32_t id) {
  std::lock_guard<std::mutex> lock(engine.registryMutex);
  auto it = engine.types.find(id);
  return it == engine.types.end() ? nullptr : it->second.get();
}

bool isA(const TypeEntry* type, int32_t id) {
  for (const TypeEntry* t = type; t; t = t->parent) {
    if (t->id() == id) return true;
    if (t->secondary && isA(t->secondary, id)) return true;
  }
  return false;
}

const void* interfaceApiTable(Engine& engine, int32_t interfaceId) {
  TypeEntry* entry = findType(engine, interfaceId);
  if (!entry || entry->kind() != QE_KIND_PUBLIC_INTERFACE || !entry->descriptor->apiTable) return nullptr;
  return entry->descriptor->apiTable;
}

namespace {

const void* askChain(Engine& engine, TypeEntry* type, int32_t interfaceId, int depth) {
  for (TypeEntry* t = type; t; t = t->parent) {
    const QeClassRecord* record = t->classRecord();
    if (record && record->getInterface) {
      const void* answer = record->getInterface(&engine.context, interfaceId);
      if (answer == QE_INTERFACE_REFUSED) return nullptr;
      if (answer == QE_INTERFACE_API_TABLE) {
        TypeEntry* entry = findType(engine, interfaceId);
        return entry && entry->isInterface() ? (entry->descriptor->apiTable ? entry->descriptor->apiTable
                                                                            : QE_INTERFACE_API_TABLE)
                                             : nullptr;
      }
      if (answer) return answer;
    }
    if (t->secondary && depth < 8)
      if (const void* answer = askChain(engine, t->secondary, interfaceId, depth + 1)) return answer;
  }
  return nullptr;
}

}  // namespace

// What the object's type (or, failing that, its parents) implements of the interface: a table of its own,
// or the interface's registered table when that serves the type.
const void* instanceInterface(Engine& engine, ObjectRecord* object, int32_t interfaceId) {
  if (isA(object->type, QE_UserObject)) return clientInvokerTable(engine, object, interfaceId);
  if (isA(object->type, QE_DomNode)) return dom::nodeClassInterface(engine, object, interfaceId);
  return nullptr;
}

const void* queryInterface(Engine& engine, ObjectRecord* object, int32_t interfaceId) {
  if (const void* table = askChain(engine, object->type, interfaceId, 0)) return table;
  return instanceInterface(engine, object, interfaceId);
}

int32_t findProperty(Engine& engine, ObjectRecord* object, int32_t key, const QePropertyDescriptor** descriptor,
                     void** holder) {
  for (TypeEntry* t = object->type; t; t = t->parent) {
    const QeClassRecord* record = t->classRecord();
    if (record && record->getProperty &&
        record->getProperty(&engine.context, object->instance(), key, descriptor, holder) && *descriptor)
      return 1;
  }
  return 0;
}

}  // namespace qecore
