// Layout items by their engine type: the type's number and a handle of the matching binding class.
#pragma once

#include <cstdint>

#include "qe/qe.h"
#include "velinor/engine/context.h"
#include "velinor/engine/error.h"
#include "velinor/engine/managed_object.h"

namespace atk::core::detail {

// A type the engine cannot read (-1) raises the engine's last error.
inline int32_t itemType(const velinor::engine::ManagedObject& item) {
  const int32_t type = qeGetType(velinor::engine::Context::raw_engine(), item.reference());
  if (type == -1) velinor::engine::throw_last_error();
  return type;
}

template <typename T>
T as(const velinor::engine::ManagedObject& item) {
  return velinor::engine::acquire<T>(item.reference());
}

}  // namespace atk::core::detail
