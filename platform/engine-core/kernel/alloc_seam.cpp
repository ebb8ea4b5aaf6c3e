#include "kernel/alloc_seam.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "qe/alloc_seam.h"

#ifdef QVR_ALLOC_SEAM
// Present in sanitized builds: QVR_ALLOC_SEAM_TRACE=1 prints where the chosen allocation failed.
extern "C" void __sanitizer_print_stack_trace() __attribute__((weak));
#endif

namespace {

#ifdef QVR_ALLOC_SEAM
std::atomic<bool> gArmed{false};
std::atomic<uint64_t> gCount{0};
std::atomic<uint64_t> gFailAt{0};
std::atomic<bool> gFired{false};
#endif

}  // namespace

#ifdef QVR_ALLOC_SEAM
bool qecore::allocationRefused() noexcept {
  if (!gArmed.load(std::memory_order_relaxed)) return false;
  const uint64_t n = gCount.fetch_add(1) + 1;
  if (n != gFailAt.load()) return false;
  gFired.store(true);
  static const bool trace = std::getenv("QVR_ALLOC_SEAM_TRACE") != nullptr;
  if (trace && __sanitizer_print_stack_trace) {
    std::fprintf(stderr, "allocation %llu refused here:\n", static_cast<unsigned long long>(n));
    __sanitizer_print_stack_trace();
  }
  return true;
}

int32_t qeAllocSeamAvailable(void) { return 1; }

void qeAllocSeamArm(uint64_t failAt) {
  gArmed.store(false);
  gCount.store(0);
  gFired.store(false);
  gFailAt.store(failAt);
  gArmed.store(true);
}

void qeAllocSeamDisarm(void) { gArmed.store(false); }
uint64_t qeAllocSeamCount(void) { return gCount.load(); }
int32_t qeAllocSeamFired(void) { return gFired.load() ? 1 : 0; }
#else
int32_t qeAllocSeamAvailable(void) { return 0; }
void qeAllocSeamArm(uint64_t) {}
void qeAllocSeamDisarm(void) {}
uint64_t qeAllocSeamCount(void) { return 0; }
int32_t qeAllocSeamFired(void) { return 0; }
#endif
