// User objects (QE_UserObject): a client's pointer and destroy callback inside the engine, with the tables
// of client functions registered on it; and the binding of one user object to a host object (interface 170).
#include <new>
#include <vector>

#include "kernel/alloc_seam.h"
#include "../entry.h"
#include "builtin.h"

namespace qecore {
namespace {

struct Registration {
  int32_t interfaceId;
  const void* table;
};

struct UserObject {
  QeObjectHeader header;
  void* userParam;
  QeUserObjectDestroyFn destroy;
  ObjectRecord* host;  // not held: the host holds the user object
  std::vector<Registration>* registrations;
};

UserObject* userObjectOf(ObjectRecord* record) { return static_cast<UserObject*>(record->instance()); }

int32_t constructWithParams(QeModuleContext* context, void* object, const void* parameters, int32_t byteSize) {
  if (byteSize != static_cast<int32_t>(sizeof(QeUserObjectParameters)) || !parameters) {
    setError(Engine::fromContext(context), QE_NO_SUCH_CONSTRUCTOR, "a user object takes a block of %zu bytes",
             sizeof(QeUserObjectParameters));
    return 0;
  }
  if (!baseConstruct(context, object)) return 0;
  auto* self = static_cast<UserObject*>(object);
  const auto* block = static_cast<const QeUserObjectParameters*>(parameters);
  self->userParam = block->userParam;
  self->destroy = block->destroy;
  self->registrations = new (qecore::seamed) std::vector<Registration>;
  if (!self->registrations) {
    setError(Engine::fromContext(context), QE_OUT_OF_MEMORY, "cannot allocate a user object");
    return 0;
  }
  return 1;
}

void destroyUserObject(QeModuleContext* context, void* object) {
  auto* self = static_cast<UserObject*>(object);
  Engine& engine = *Engine::fromContext(context);
  ObjectRecord* record = ObjectRecord::of(object);
  // Exactly once, while the object can still be reached through its reference.
  if (self->destroy) self->destroy(engine.handle, selfReference(engine, record));
  delete self->registrations;
  self->registrations = nullptr;
  baseDestroy(context, object);
}

const QeConstructorTable kConstructors = {nullptr, nullptr, constructWithParams, nullptr};
const QeMethodTableHeader kMethods = {destroyUserObject, &kUserObjectDescriptor};
uint32_t instanceSize() { return sizeof(UserObject); }
const QeClassRecord kClass = {instanceSize, &kMethods, &kConstructors, nullptr, nullptr, nullptr};

// ---- interface 169, as clients call it

void* getUserParam(_qeReference* engineHandle, _qeReference* userObject) {
  Engine* engine = enter(engineHandle);
  ObjectRecord* record = engine ? resolveAs(*engine, userObject, QE_UserObject, "qeUserObject") : nullptr;
  return record ? userObjectOf(record)->userParam : nullptr;
}

int32_t setUserParam(_qeReference* engineHandle, _qeReference* userObject, void* userParam) {
  Engine* engine = enter(engineHandle);
  ObjectRecord* record = engine ? resolveAs(*engine, userObject, QE_UserObject, "qeUserObject") : nullptr;
  if (!record) return 0;
  userObjectOf(record)->userParam = userParam;
  return 1;
}

int32_t registerInterface(_qeReference* engineHandle, _qeReference* userObject, int32_t interfaceId,
                          const void* table) {
  Engine* engine = enter(engineHandle);
  ObjectRecord* record = engine ? resolveAs(*engine, userObject, QE_UserObject, "qeUserObject") : nullptr;
  if (!record) return 0;
  if (!table) {
    setError(engine, QE_INVALID_ARGUMENT, "null table for interface %d", interfaceId);
    return 0;
  }
  auto& registrations = *userObjectOf(record)->registrations;
  for (auto& registration : registrations)
    if (registration.interfaceId == interfaceId) {
      registration.table = table;
      return 1;
    }
  registrations.push_back({interfaceId, table});
  return 1;
}

_qeReference* getHost(_qeReference* engineHandle, _qeReference* userObject) {
  Engine* engine = enter(engineHandle);
  ObjectRecord* record = engine ? resolveAs(*engine, userObject, QE_UserObject, "qeUserObject") : nullptr;
  if (!record || !userObjectOf(record)->host) return nullptr;
  return newReference(*engine, userObjectOf(record)->host, false);
}

const QeIUserObjectPriv kUserObjectPriv = {getUserParam, setUserParam, registerInterface, getHost};

// ---- binding to hosts

int32_t bindGeneric(Engine& engine, ObjectRecord* host, ObjectRecord* userObject) {
  UserObject* self = userObjectOf(userObject);
  if (self->host && self->host != host) {
    setError(&engine, QE_INVALID_STATE, "the user object is already bound to another object");
    return 0;
  }
  if (host->boundUserObject == userObject->instance()) return 1;
  retain(userObject);
  self->host = host;
  if (void* previous = host->boundUserObject) {
    userObjectOf(ObjectRecord::of(previous))->host = nullptr;
    release(ObjectRecord::of(previous));
  }
  host->boundUserObject = userObject->instance();
  return 1;
}

int32_t bind(_qeReference* engineHandle, _qeReference* hostReference, _qeReference* userObjectReference);
_qeReference* getBoundObject(_qeReference* engineHandle, _qeReference* hostReference);

const QeIUserObjectHost kUserObjectHost = {bind, getBoundObject};

// What the host's type implements of 170: the core's storage (null answer: none) or a table of its own.
bool hostImplementation(Engine& engine, ObjectRecord* host, const QeUserObjectHostImpl** own) {
  const void* table = queryInterface(engine, host, QE_IUserObjectHost);
  if (!table) {
    setError(&engine, QE_NO_SUCH_INTERFACE, "type %d cannot hold a user object", host->type->id());
    return false;
  }
  *own = table == &kUserObjectHost || table == QE_INTERFACE_API_TABLE
             ? nullptr
             : static_cast<const QeUserObjectHostImpl*>(table);
  return true;
}

int32_t bind(_qeReference* engineHandle, _qeReference* hostReference, _qeReference* userObjectReference) {
  Engine* engine = enter(engineHandle);
  if (!engine) return 0;
  ObjectRecord* host = resolve(*engine, hostReference);
  ObjectRecord* userObject = host ? resolveAs(*engine, userObjectReference, QE_UserObject, "qeUserObject") : nullptr;
  const QeUserObjectHostImpl* own = nullptr;
  if (!userObject || !hostImplementation(*engine, host, &own)) return 0;
  if (own) return own->bind(&engine->context, host->instance(), userObject->instance());
  return bindGeneric(*engine, host, userObject);
}

_qeReference* getBoundObject(_qeReference* engineHandle, _qeReference* hostReference) {
  Engine* engine = enter(engineHandle);
  ObjectRecord* host = engine ? resolve(*engine, hostReference) : nullptr;
  const QeUserObjectHostImpl* own = nullptr;
  if (!host || !hostImplementation(*engine, host, &own)) return nullptr;
  void* bound = own ? own->getBoundObject(&engine->context, host->instance()) : host->boundUserObject;
  ObjectRecord* record = ObjectRecord::of(bound);
  return record ? newReference(*engine, record, false) : nullptr;
}

// ---- client directory, for modules that call clients back

int32_t getClientBinding(QeModuleContext* context, void* userObject, QeClientBinding* binding) {
  if (!context || !userObject || !binding) return 0;
  Engine& engine = *Engine::fromContext(context);
  ObjectRecord* record = ObjectRecord::of(userObject);
  if (!record || !isA(record->type, QE_UserObject)) {
    setError(&engine, QE_INVALID_OBJECT, "target is not a qeUserObject");
    return 0;
  }
  binding->userParam = userObjectOf(record)->userParam;
  binding->userObject = selfReference(engine, record);
  return 1;
}

int32_t bindUserObject(QeModuleContext* context, void* host, void* userObject) {
  if (!context || !host || !userObject) return 0;
  Engine& engine = *Engine::fromContext(context);
  ObjectRecord* hostRecord = ObjectRecord::of(host);
  ObjectRecord* record = ObjectRecord::of(userObject);
  if (!hostRecord || !record || !isA(record->type, QE_UserObject)) {
    setError(&engine, QE_INVALID_OBJECT, "target is not a qeUserObject");
    return 0;
  }
  return bindGeneric(engine, hostRecord, record);
}

void* getBoundUserObject(QeModuleContext* context, void* host) {
  ObjectRecord* record = context ? ObjectRecord::of(host) : nullptr;
  return record ? record->boundUserObject : nullptr;
}

const void* getClientInterface(QeModuleContext* context, void* userObject, int32_t interfaceId) {
  if (!context || !userObject) return nullptr;
  ObjectRecord* record = ObjectRecord::of(userObject);
  if (!record || !isA(record->type, QE_UserObject)) {
    setError(Engine::fromContext(context), QE_INVALID_OBJECT, "target is not a qeUserObject");
    return nullptr;
  }
  for (const auto& registration : *userObjectOf(record)->registrations)
    if (registration.interfaceId == interfaceId) return registration.table;
  setError(Engine::fromContext(context), QE_NO_SUCH_INTERFACE, "the client registered no table for interface %d",
           interfaceId);
  return nullptr;
}

const QeClientServices kClients = {nullptr, getClientBinding, bindUserObject, getBoundUserObject, getClientInterface};

}  // namespace

const QeTypeDescriptor kUserObjectDescriptor = {
    QE_KIND_TYPE, 0, QE_UserObject, QE_UserObjectBase, -1, &kClass, nullptr, nullptr, nullptr, QE_TYPE_FORMAT, 0};
const QeTypeDescriptor kUserObjectPrivDescriptor = {
    QE_KIND_PUBLIC_INTERFACE, 0, QE_IUserObjectPriv, -1, -1, nullptr, &kUserObjectPriv, nullptr, nullptr,
    QE_TYPE_FORMAT, 0};
const QeTypeDescriptor kUserObjectHostDescriptor = {
    QE_KIND_PUBLIC_INTERFACE, 0, QE_IUserObjectHost, -1, -1, nullptr, &kUserObjectHost, nullptr, nullptr,
    QE_TYPE_FORMAT, 0};

const QeClientServices* clientServices() { return &kClients; }

const void* clientInvokerTable(Engine& engine, ObjectRecord* userObject, int32_t interfaceId) {
  for (const auto& registration : *userObjectOf(userObject)->registrations)
    if (registration.interfaceId == interfaceId) {
      TypeEntry* entry = findType(engine, interfaceId);
      return entry && entry->isInterface() ? entry->descriptor->invokerTable : nullptr;
    }
  return nullptr;
}

void userObjectHostGone(ObjectRecord* userObject) {
  if (userObject) userObjectOf(userObject)->host = nullptr;
}

}  // namespace qecore
