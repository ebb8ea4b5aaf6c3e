// Kit records bound to engine objects as the user parameter of their bound user object.
#pragma once

#include <mutex>

#include "velinor/engine/user_object.h"

namespace atk::core::detail {

// Binds a new `Record` to `host` unless one is bound already. Callers pass one mutex per kind of record,
// so two threads never bind two records to one object.
template <typename Record>
void bindRecordOnce(const velinor::engine::ManagedObject& host, std::mutex& bindingMutex) {
  const velinor::engine::IUserObjectHost target(host);
  std::lock_guard<std::mutex> lock(bindingMutex);
  if (!target.getBoundObject_().get().isNull()) return;
  Record* record = new Record();
  velinor::engine::UserObject object;
  try {
    object = velinor::engine::UserObject(record, &Record::destroy);
  } catch (...) {
    delete record;
    throw;
  }
  // From here the user object owns the record.
  target.bind_(object).get();
}

}  // namespace atk::core::detail
