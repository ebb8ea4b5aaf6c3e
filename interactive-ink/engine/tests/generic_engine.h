// The context of the generic and JSON binding tests: the real engine core with the worker module.
#pragma once

#include <memory>

#include "velinor/engine/context.h"
#include "worker_module.h"

namespace generic_engine {

inline std::shared_ptr<velinor::engine::Context> context() {
  return velinor::engine::Context::instance(worker::createEngine(), true);
}

}  // namespace generic_engine
