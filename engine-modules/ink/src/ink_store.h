// The ink's methods for its strokes, positions and tags.
#pragma once

#include "ink_object.h"
#include "range_index.h"

namespace ink {

// Samples indexes are 16-bit in positions: a longer item cannot be stored without corrupting intervals.
constexpr uint32_t kMaxStoredSamples = 32768;

int32_t Ink_addStrokeImpl(Context* context, Ink* ink, void* item, const int64_t* tagIds, int32_t tagIdCount,
                          void** storedItem);

// The whole range of a raw stroke of n samples.
InkSegment wholeStrokeRange(uint32_t rawIndex, uint32_t sampleCount);

int32_t Ink_getStrokeIntervalImpl(Context* context, Ink* ink, void* item, InkSegment* out);
int32_t Ink_getStrokeIdImpl(Context* context, Ink* ink, void* item, uint8_t id[10]);
void* Ink_getStrokeFromIdImpl(Context* context, Ink* ink, const uint8_t id[10], uint8_t* created);

int32_t Ink_hasTag(Context* context, Ink* ink, int64_t tagId);
int64_t Ink_addTagImpl(Context* context, Ink* ink, const char* name, void* intervals, void* data, uint8_t* nameNew,
                       uint8_t* kept, int64_t requestedId, uint32_t category);
int32_t Ink_updateTagImpl(Context* context, Ink* ink, int64_t tagId, void* intervals, uint8_t* changed, int32_t mode,
                          void* data, int32_t dataGiven);
int32_t Ink_deleteTagImpl(Context* context, Ink* ink, int64_t tagId);
int32_t Ink_reserveTagId(Context* context, Ink* ink, int64_t wanted, int64_t* next);
void* Ink_getTagDataImpl(Context* context, Ink* ink, int64_t tagId);
void* Ink_getTagSegmentImpl(Context* context, Ink* ink, int64_t tagId);
const char* Ink_getTagNameImpl(Context* context, Ink* ink, int64_t tagId);
int32_t Ink_getTagCategoryImpl(Context* context, Ink* ink, int64_t tagId);
int32_t Ink_tagLookupCountImpl(Context* context, Ink* ink, const TagQuery* query);
void* Ink_tagLookupImpl(Context* context, Ink* ink, const void* query);

void* Ink_getMetadataImpl(Context* context, Ink* ink);
int32_t Ink_setMetadataImpl(Context* context, Ink* ink, void* metadata);
int32_t Ink_setSelectionFilterImpl(Context* context, Ink* ink, void* intervals);
void* Ink_registerInkStrokeFormatImpl(Context* context, Ink* ink, void* format);
int32_t Ink_getXUnitsPerInch(Context* context, Ink* ink, float* out);

// ---- items for ranges of raw strokes

// What an item shows of its raw stroke, from the whole-stroke defaults.
QeInkItemRange sampleRangeOf(Context* context, const void* item);
// The sample range that a slice of an interval list gives on its raw stroke.
QeInkItemRange rangeOfSlice(const StrokeSlice& slice);
// The interval a range shows on raw stroke rawIndex: 1, or 0 for an empty position.
int32_t intervalOfRange(const QeInkItemRange& range, uint32_t rawIndex, uint32_t sampleCount, InkSegment* out);

// One record per raw stroke that a list of intervals spans.
struct ExpandedRange {
  uint32_t rawIndex;
  uint32_t sampleCount;
  int32_t firstSample;
  int32_t lastSample;  // -1: the last sample
  float firstFraction;
  float lastFraction;
  uint8_t includeFirst;
  uint8_t includeLast;
  int32_t itemKind;
  uint32_t reserved;
};
struct ExpandedRanges {
  ExpandedRange* ranges;
  uint32_t count;
  uint32_t capacity;
};

int32_t Ink_hasNonItemStroke(Context* context, Ink* ink, void* set);
// The item showing a range (a StrokeSlice decomposes one raw stroke's part of an interval list); a piece made
// for the call is the caller's (created 1).
void* Ink_getItemForRange(Context* context, Ink* ink, const StrokeSlice* range, uint8_t* created, int32_t* itemIndex);
void* Ink_getItemForExpandedRange(Context* context, Ink* ink, const ExpandedRange* range, uint8_t* created);
int32_t Ink_findItemIndex(Context* context, Ink* ink, uint32_t rawIndex, QeInkItemRange range);
int32_t Ink_getItemInterval(Context* context, Ink* ink, uint32_t itemIndex, QeInkItemRange* range, InkSegment* out);
int64_t Ink_getTimestampAt(Context* context, Ink* ink, InkPosition cursor, uint32_t rawIndex);
int32_t Ink_expandIntervals(Context* context, Ink* ink, const InkSegment* intervals, uint32_t count,
                            ExpandedRanges* out);
InkPosition Ink_mapCursorToOrigin(Context* context, Ink* ink, InkPosition cursor);
int32_t Ink_getOriginIntervals(Context* context, Ink* ink, const InkSegment* intervals, uint32_t count,
                               IntervalList* out, uint8_t* changed);
int32_t Ink_containsStroke(Context* context, Ink* ink, void* item);

// ---- consistency, purge, restoration

struct DroppedStroke {
  void* stroke;  // held
  uint32_t rawIndex;
  uint32_t sampleCount;
};
struct DroppedStrokes {
  DroppedStroke* entries;
  uint32_t count;
  uint32_t capacity;
};
int32_t Ink_purgeRawStrokes(Context* context, Ink* ink, DroppedStrokes* dropped);
int32_t Ink_checkConsistency(Context* context, Ink* ink);
int32_t Ink_restoreStrokes(Context* context, Ink* ink, uint32_t rawIndex, void* item);
// What slots 30 (before) and 31 (after) of a change listener receive when a piece's item is replaced.
struct ReplaceNotice {
  int32_t success;
  const InkSegment* interval;  // none after a failure
  void* item;                  // none after a failure
};
constexpr int kPreReplaceSlot = 30 - 26, kPostReplaceSlot = 31 - 26;  // in ChangeListenerTable::extra
int32_t Ink_replaceStroke(Context* context, Ink* ink, const InkSegment* segment, void* item);

// ---- chopping, joining, un-erasing, stroke removal
int32_t Ink_rebuildItems(Context* context, Ink* ink, const StrokeSlices& before, const StrokeSlices& after,
                         MakeItem make, void* data, DroppedStrokes* dropped);
// The cut list goes to `cutsOut` (the caller frees its bounds) when given and the chop succeeded.
int32_t Ink_chopImpl(Context* context, Ink* ink, void* intervals, int32_t forceRetag, int32_t retag,
                     BoundList* cutsOut);
int32_t Ink_unchopImpl(Context* context, Ink* ink, const BoundList* cuts, void* intervals, MakeItem make, void* data);
int32_t Ink_uneraseImpl(Context* context, Ink* ink, void* intervals, MakeItem make, void* data);
int32_t Ink_removeStroke(Context* context, Ink* ink, uint32_t rawIndex, void* expected);
int32_t Ink_eraseImpl(Context* context, Ink* ink, void* intervals, int32_t retag);
int32_t Ink_releaseRetainedImpl(Context* context, Ink* ink, void* intervals, DroppedStrokes* droppedOut);
int32_t Ink_retainIntervalsImpl(Context* context, Ink* ink, void* intervals);
int32_t Ink_restoreIntervalsImpl(Context* context, Ink* ink, const InkSegment* segments, uint32_t count);
int32_t Ink_copyContent(Context* context, Ink* target, Ink* source, int32_t copyAll, int64_t tagId, uint8_t includeEmpty);
// A new ink (held by the caller) with what the ink shows now, each item a raw stroke, tags carried and renumbered.
void* Ink_compactImpl(Context* context, Ink* ink);
void* Ink_extractImpl(Context* context, Ink* ink, int32_t copyAll, int64_t tagId, uint8_t includeEmpty,
                      uint8_t withoutHistory);
// Source tags sourceFirst..sourceLast became tags destinationFirst onwards.
using PasteTagRun = QeInkPasteTagRun;
using PasteTagRuns = QeInkPasteMap;
int32_t Ink_pasteImpl(Context* context, Ink* ink, void* strokeSet, void* tagRunsOut);
// Ink under intervals grouped by the transform of the items that show it (the identity forms no group).
struct TransformGroup {
  IntervalList intervals;
  double transform[6];
};
struct TransformGroups {
  TransformGroup* groups;
  uint32_t count;
  uint32_t capacity;
};
int32_t Ink_groupByTransform(Context* context, Ink* ink, const InkSegment* segments, uint32_t count,
                             TransformGroups* out);
// The items that show each raw-stroke part of intervals, each with a hold for the caller.
struct HeldItems {
  void** items;
  uint32_t count;
  uint32_t capacity;
};
int32_t Ink_getItemsForIntervals(Context* context, Ink* ink, const InkSegment* segments, uint32_t count,
                                 HeldItems* out);
int32_t Ink_intersectByOrigin(Context* context, Ink* ink, const InkSegment* a, uint32_t aCount, const InkSegment* b,
                              uint32_t bCount, IntervalList* out);
int32_t Ink_unreleaseRetainedImpl(Context* context, Ink* ink, void* intervals, const DroppedStrokes* pieces);
int32_t Ink_transformImpl(Context* context, Ink* ink, void* intervals, const double* transform, int32_t tag);

// ---- tag data and re-tagging
int32_t Ink_setTagData(Context* context, Ink* ink, int64_t tagId, void* data);
int32_t Ink_retagAfterEdit(Context* context, Ink* ink, const InkSegment* changed, uint32_t changedCount,
                           const InkSegment* after, uint32_t afterCount, int32_t mode);

// Listener calls of a notification: "before" in priority order, "after" in reverse; removed entries and
// empty slots are skipped.
template <typename Call>
void notifyBefore(Ink* ink, Call call) {
  for (uint32_t k = 0; k < ink->listenerCount; ++k)
    if (!ink->listeners[k].removed) call(ink->listeners[k]);
}
template <typename Call>
void notifyAfter(Ink* ink, Call call) {
  for (uint32_t k = ink->listenerCount; k-- > 0;)
    if (!ink->listeners[k].removed) call(ink->listeners[k]);
}

}  // namespace ink
