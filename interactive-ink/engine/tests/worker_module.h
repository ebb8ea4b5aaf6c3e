// A small engine module for the generic-interface tests: a "worker" type that is an attach target, is
// compiled, runs over the float structured input it consumes, and reports progress while it works.
#pragma once

#include <cstdint>

#include "qe/module.h"

namespace worker {

enum : int32_t { kWorkerType = 7200 };

// Progress steps of compile and decompile.
constexpr uint32_t kSteps = 3;

extern const QeModuleDescriptor kWorkerModule;

// A new engine with the worker module linked in and no module search; null on failure.
_qeReference* createEngine();

}  // namespace worker
