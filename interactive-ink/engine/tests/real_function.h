// The engine core's own definition of a function that a test program defines itself to watch its calls.
#pragma once

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace engine_calls {

template <typename Function>
Function real(const char* name) {
  void* symbol = dlsym(RTLD_NEXT, name);
  if (!symbol) {
    std::fprintf(stderr, "engine function %s not found\n", name);
    std::abort();
  }
  return reinterpret_cast<Function>(symbol);
}

}  // namespace engine_calls
