// Counts of the engine core's functions as the code under test calls them. The test program defines the
// qe* functions itself; each counts and forwards to the engine core's own.
#pragma once

#include <atomic>
#include <cstdint>

namespace engine_calls {

struct Counts {
  std::atomic<int> total{0};  // every counted function
  std::atomic<int> getInterface{0};
  std::atomic<int> acquire{0};
  std::atomic<int> release{0};
  std::atomic<int> destroyEngine{0};
  std::atomic<int> getError{0};
};
Counts& counts();

// Calls of qeGetInterface for one interface id.
int getInterfaceFor(int32_t interfaceId);

}  // namespace engine_calls
