#include "velinor/engine/user_object.h"

#include "velinor/engine/binding.h"

namespace velinor::engine {

namespace {

InterfaceSlot<QeIUserObjectPriv> userObjectPrivApi{QE_IUserObjectPriv};
InterfaceSlot<QeIUserObjectHost> userObjectHostApi{QE_IUserObjectHost};

}  // namespace

UserObject::UserObject(void* userParam, QeUserObjectDestroyFn destroy)
    : ManagedObject(adopt_reference,
                    create_object("UserObject", QE_UserObject, QeUserObjectParameters{userParam, destroy})) {}

Expected<void*> UserObject::getUserParam_() const {
  return call<Pointer<void*>>(userObjectPrivApi, "getUserParam_", &QeIUserObjectPriv::getUserParam, reference());
}

void* UserObject::getUserParam() const { return getUserParam_().get(); }

Expected<int32_t> UserObject::setUserParam_(void* userParam) const {
  return call<ActionResult<int32_t>>(userObjectPrivApi, "setUserParam_", &QeIUserObjectPriv::setUserParam,
                                     reference(), userParam);
}

Expected<void> UserObject::registerInterface_(int32_t interfaceId, const void* table) const {
  return call<Action>(userObjectPrivApi, "registerInterface_", &QeIUserObjectPriv::registerInterface, reference(),
                      interfaceId, table);
}

void UserObject::registerInterface(int32_t interfaceId, const void* table) const {
  registerInterface_(interfaceId, table).get();
}

Expected<EngineObject> IUserObjectPriv::getHost_() const {
  return call<Neighbour<EngineObject>>(userObjectPrivApi, "getHost_", &QeIUserObjectPriv::getHost, reference());
}

Expected<void> IUserObjectHost::bind_(const UserObject& userObject) const {
  return call<Action>(userObjectHostApi, "bind_", &QeIUserObjectHost::bind, reference(), userObject.reference());
}

Expected<UserObject> IUserObjectHost::getBoundObject_() const {
  return call<Neighbour<UserObject>>(userObjectHostApi, "getBoundObject_", &QeIUserObjectHost::getBoundObject,
                                     reference());
}

void* registered_user_param(_qeReference* engine, _qeReference* userObject) noexcept {
  // The engine that called back is the one to ask, whatever the context holds.
  auto* table = static_cast<const QeIUserObjectPriv*>(qeGetInterface(engine, QE_IUserObjectPriv));
  return table ? table->getUserParam(engine, userObject) : nullptr;
}

}  // namespace velinor::engine
