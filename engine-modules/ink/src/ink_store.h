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

void* Ink_getMetadataImpl(Context* context, Ink* ink);
int32_t Ink_setMetadataImpl(Context* context, Ink* ink, void* metadata);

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
