// The engine of the process-wide context for calls that have no object of their own.
#pragma once

#include "qe/qe.h"

namespace velinor::engine {

struct ContextAccessor {
  // The configured engine; throws std::runtime_error "Context not configured" when there is none.
  static _qeReference* engine();
};

}  // namespace velinor::engine
