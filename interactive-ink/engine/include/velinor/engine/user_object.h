// User objects: engine objects that stand for a piece of the kit. They carry a pointer of the kit's and
// a destroy callback, and the tables of kit functions that implement engine interfaces.
#pragma once

#include <cstdint>

#include "qe/qe.h"
#include "velinor/engine/expected.h"
#include "velinor/engine/func_stub.h"
#include "velinor/engine/managed_object.h"

namespace velinor::engine {

class UserObject : public ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  UserObject() noexcept = default;
  // The engine calls `destroy` (which may be null) once, when it destroys the user object.
  UserObject(void* userParam, QeUserObjectDestroyFn destroy);

  // A null user parameter with no engine error is a valid null pointer.
  Expected<void*> getUserParam_() const;
  void* getUserParam() const;
  // The value is the engine function's own non-zero result.
  Expected<int32_t> setUserParam_(void* userParam) const;
  // The table must live as long as the program: the engine keeps its address.
  Expected<void> registerInterface_(int32_t interfaceId, const void* table) const;
  void registerInterface(int32_t interfaceId, const void* table) const;
};

// A user object seen through interface 169.
class IUserObjectPriv : public ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  IUserObjectPriv() noexcept = default;
  explicit IUserObjectPriv(const ManagedObject& object) : ManagedObject(object) {}

  // The object the user object is bound to; a valid null handle when it is bound to none.
  Expected<EngineObject> getHost_() const;
};

// Any engine object to which one user object can be bound (interface 170).
class IUserObjectHost : public ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  IUserObjectHost() noexcept = default;
  explicit IUserObjectHost(const ManagedObject& object) : ManagedObject(object) {}

  // The host then holds the user object; the caller may release its own handle.
  Expected<void> bind_(const UserObject& userObject) const;
  // A valid null handle when nothing is bound.
  Expected<UserObject> getBoundObject_() const;
};

// ---- Functions that the engine calls on a user object ------------------------------------------------

// The user parameter of the user object, fetched with the engine the callback was given; null when it
// has none or the engine cannot say.
void* registered_user_param(_qeReference* engine, _qeReference* userObject) noexcept;

// The body of every registered function: finds the kit's record through the user parameter and runs
// `work(record)`. A cleared parameter fails with INVALID_STATE, and an exception fails the call; either
// way the engine gets `failure` and no exception.
template <typename Record, typename Result, typename Work>
Result registered_call(_qeReference* engine, _qeReference* userObject, Result failure, Work&& work) noexcept {
  auto* record = static_cast<Record*>(registered_user_param(engine, userObject));
  if (!record) {
    qeSetError(engine, QE_INVALID_STATE);
    return failure;
  }
  return guarded<Result>(failure, [&]() -> Result { return work(*record); });
}

}  // namespace velinor::engine
