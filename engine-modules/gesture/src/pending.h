// The pending stroke (3365): the stroke a pointer is drawing, an ink stroke builder behind a lock so
// that other threads may read it while the sampler adds to it.
#pragma once

#include "context.h"

namespace gesture {

struct PendingStroke {
  QeObjectHeader header;
  void* inner;  // held
  const StrokeBuilderMethodSlots* innerMethods;
  const StrokeReadSlots* innerStroke;
  uint8_t incremental;  // asked for by INCREMENTAL_INVALIDATE_NO_FITTING
  QeLock lock;
  uint8_t lockMade;
};

// The 8-byte creation block of the device: {stroke format object, fitting mode}.
struct PendingParameters {
  void* format;
  int32_t fittingMode;
};

inline const StrokeBuilderMethodSlots* pendingMethods(const void* pending) {
  return methodSlots<StrokeBuilderMethodSlots>(pending);
}

}  // namespace gesture
