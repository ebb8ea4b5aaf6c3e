// Test seam: fail the n-th allocation made through the engine core.
// It counts the module context's allocation entries and the core's own allocations (objects,
// nodes, blocks and strings it hands out); container growth inside the core is not counted.
// Process-wide. In builds without the seam (QVR_ALLOC_SEAM off, the default for Release)
// qeAllocSeamAvailable answers 0 and the other entries do nothing.
#ifndef QE_ALLOC_SEAM_H
#define QE_ALLOC_SEAM_H

#include "qe/qe.h"

#ifdef __cplusplus
extern "C" {
#endif

// 1 when the seam is built in.
QE_API int32_t qeAllocSeamAvailable(void);
// Starts counting from zero; the failAt-th allocation from now (1-based) fails, 0 fails none.
QE_API void qeAllocSeamArm(uint64_t failAt);
// Stops counting and failing; the count and the fired flag stay readable.
QE_API void qeAllocSeamDisarm(void);
// Allocations counted since the last arm.
QE_API uint64_t qeAllocSeamCount(void);
// 1 when the armed failure has happened.
QE_API int32_t qeAllocSeamFired(void);

#ifdef __cplusplus
}
#endif

#endif
