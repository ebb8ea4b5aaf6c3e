// The band partitioner (QE_SelectionCombiner, 3184): the strokes of an ink in horizontal bands of rows.
#pragma once

#include "api.h"

namespace ink {

struct BandPartitionerMethods {
  QeDestroyFn destroy;
  const QeTypeDescriptor* descriptor;
  uint32_t (*getBandCount)(Context*, const void* self);
  const QeInkBand* (*getBandAt)(Context*, const void* self, uint32_t index);
  int32_t (*findBand)(Context*, const void* self, const char* name, uint32_t* index);
  int32_t (*getBandStrokeCount)(Context*, const void* self, uint32_t index, uint32_t* count);
  int32_t (*selectBand)(Context*, const void* self, uint32_t index, void* selection);
  int32_t (*updateBands)(Context*, void* self);
  int32_t (*acceptsChange)(Context*, const void* self, const void* change);
};

// Selection operations the partitioner reaches on an ink selection.
int32_t selectionSelectNone(Context* context, void* selection);
int32_t selectionUniteIntervals(Context* context, void* selection, const InkSegment* segments, uint32_t count);

}  // namespace ink
