// A walk over every allocation of an operation, failing each once through the allocation seam.
#ifndef QE_ALLOC_WALK_H
#define QE_ALLOC_WALK_H

#include <cstdint>

#include "qe/alloc_seam.h"

namespace qe {

struct AllocWalk {
  uint64_t allocations = 0;  // counted in a clean run of the operation
  uint64_t failedRuns = 0;   // runs in which the chosen allocation did fail
};

// For each run: prepare() builds what exists before the operation (not counted), operation() runs with
// the seam armed and answers whether it succeeded, check(succeeded, failAt) checks the outcome and tears
// down (failAt 0 is a clean run). A first unarmed run lets what the engine makes once (default managers,
// caches) exist; the counted clean run follows and fixes how many runs follow it.
template <typename Prepare, typename Operation, typename Check>
AllocWalk walkAllocations(Prepare prepare, Operation operation, Check check) {
  AllocWalk walk;
  prepare();
  check(operation(), uint64_t{0});
  prepare();
  qeAllocSeamArm(0);
  bool succeeded = operation();
  qeAllocSeamDisarm();
  walk.allocations = qeAllocSeamCount();
  check(succeeded, uint64_t{0});
  for (uint64_t failAt = 1; failAt <= walk.allocations; ++failAt) {
    prepare();
    qeAllocSeamArm(failAt);
    succeeded = operation();
    qeAllocSeamDisarm();
    if (qeAllocSeamFired()) ++walk.failedRuns;
    check(succeeded, failAt);
  }
  return walk;
}

}  // namespace qe

#endif
