// The ink selection's method table (QE_InkSelection, 3107), for the module's own callers.
#pragma once

#include "records.h"

namespace ink {

// Caller callbacks of adjustToTagBoundariesFiltered; collect and decide are used only with a filter, and an
// empty one takes the default step.
struct TagBoundaryCallbacks {
  int32_t (*filter)(Context*, void* selection, int64_t tagId, void* data);
  // Fills `intervals` (an IntervalList) with what to measure for the tag; keep 0 skips the tag.
  int32_t (*collect)(Context*, void* selection, int64_t tagId, void* intervals, void* data, uint8_t* keep);
  int32_t (*decide)(Context*, void* selection, int64_t tagId, float share, void* data);
};
using HitFilter = int32_t (*)(Context*, void* selection, int64_t tagId, void* data);

struct SelectionMethods {
  IntervalsMethods base;
  int32_t (*parse)(Context*, void*, const char*, uint32_t);
  int32_t (*selectInterval)(Context*, void*, const InkSegment*, uint32_t);
  int32_t (*selectTag)(Context*, void*, int64_t, uint32_t);
  int32_t (*selectStroke)(Context*, void*, void*, uint32_t);
  int32_t (*selectIntervals)(Context*, void*, void*, uint32_t);
  int32_t (*applyIntervals)(Context*, void*, const InkSegment*, uint32_t, uint32_t);
  int32_t (*selectIntersectionOf)(Context*, void*, void*, void*);
  int32_t (*selectType)(Context*, void*, int32_t, uint32_t);
  int32_t (*adjustToTagBoundariesFiltered)(Context*, void*, const char* name, const TagBoundaryCallbacks* callbacks,
                                           float threshold, void* data);
  int32_t (*hitTagFiltered)(Context*, void*, const char* name, const QeCircle* circle, HitFilter filter, void* data,
                            int64_t* idOut, uint32_t modifier);
};

}  // namespace ink
