// Tags of an ink: adding, updating, deleting, reserving ids, reading and counting them.
#include "ink_store.h"

namespace ink {
namespace {

const RangeIndexOps& index() { return kRangeIndexOps; }

// The interval form of an intervals object (a segment), with whether it was made for the call.
void* segmentFor(Context* context, void* intervals, uint8_t* made) {
  *made = 0;
  return methodsOf<IntervalsMethods>(intervals)->toSegment(context, intervals, made);
}

void discard(Context* context, void* object) {
  if (object) services(context)->types->discardObject(context, object);
}

}  // namespace

int32_t Ink_hasTag(Context* context, Ink* ink, int64_t tagId) {
  return index().findTag(context, ink->rangeIndex, tagId) != nullptr;
}

int64_t Ink_addTagImpl(Context* context, Ink* ink, const char* name, void* intervals, void* data, uint8_t* nameNew,
                       uint8_t* keptOut, int64_t requestedId, uint32_t category) {
  uint8_t owned = 0;
  void* segment = nullptr;
  if (intervals) {
    segment = segmentFor(context, intervals, &owned);
  } else {
    const QeInkSegmentParameters block = {ink, nullptr, 0, 0};
    segment = services(context)->types->createObjectWithParams(context, QE_InkSegment, &block, sizeof block);
    owned = 1;
  }
  if (!segment) return -1;
  // A segment made here is held while the index takes it: an index that fails may let go of it again.
  if (owned && !hold(context, segment)) {
    discard(context, segment);
    return -1;
  }
  const InkSegment* segments;
  uint32_t count;
  intervalsOf(context, segment, &segments, &count);
  if (count && !containsIntervals(ink->activeIntervals.segments, ink->activeIntervals.count, segments, count)) {
    if (owned) drop(context, segment);
    services(context)->memory->reportError(context, QE_INTERNAL_ERROR, "Ink_addTag with a range that does not fit ink");
    return -1;
  }
  Ink_beginNotification(context, ink);
  notifyBefore(ink, [&](const ListenerEntry& e) {
    if (e.table->preAddTag) e.table->preAddTag(context, e.listener, ink, name, segment, data, static_cast<int32_t>(category));
  });
  uint8_t first = 0, segmentNew = 0;
  TagRecord* record = nullptr;
  const bool automatic = requestedId < 0 || index().findTag(context, ink->rangeIndex, requestedId);
  const int64_t expected = automatic ? index().getNextTagId(context, ink->rangeIndex) : requestedId;
  const int64_t id = index().insertTag(context, ink->rangeIndex, automatic ? -1 : requestedId, name, segment, data,
                                       &first, &segmentNew, category, &record);
  const int32_t success = id >= 0 && id == expected;
  notifyAfter(ink, [&](const ListenerEntry& e) {
    if (e.table->postAddTag) e.table->postAddTag(context, e.listener, ink, success, id, record, first, segmentNew);
  });
  Ink_endNotification(context, ink);
  // The index holds the segment it keeps; the hold of a segment made here goes.
  if (owned) drop(context, segment);
  if (nameNew) *nameNew = first;
  if (keptOut) *keptOut = segmentNew;
  return id;
}

int32_t Ink_updateTagImpl(Context* context, Ink* ink, int64_t tagId, void* intervals, uint8_t* changed, int32_t mode,
                          void* data, int32_t dataGiven) {
  TagRecord* record = index().findTag(context, ink->rangeIndex, tagId);
  if (!record) {
    services(context)->memory->reportError(context, QE_INVALID_ARGUMENT, "Can not find tag %lld for update.",
                                           static_cast<long long>(tagId));
    return 0;
  }
  void* previous = hold(context, record->segment);
  uint8_t owned = 0;
  void* segment = nullptr;
  bool differ = false;
  if (intervals && (mode & 1)) {
    segment = segmentFor(context, intervals, &owned);
    if (!segment) {
      drop(context, previous);
      return 0;
    }
    differ = index().isTagSegmentDifferent(context, ink->rangeIndex, tagId, record, segment);
  }
  const bool dataChange = data || (dataGiven && record->data);
  int32_t result = 1;
  uint8_t kept = 0;
  if ((mode & 2) && !differ && !dataChange) {
    Ink_beginNotification(context, ink);
    notifyBefore(ink, [&](const ListenerEntry& e) {
      if (e.table->preUpdateTag) e.table->preUpdateTag(context, e.listener, ink, tagId, record, previous, 2);
    });
    notifyAfter(ink, [&](const ListenerEntry& e) {
      if (e.table->postUpdateTag) e.table->postUpdateTag(context, e.listener, ink, 1, tagId, record, previous, 0, 2);
    });
    Ink_endNotification(context, ink);
  } else if (differ || dataChange) {
    Ink_beginNotification(context, ink);
    notifyBefore(ink, [&](const ListenerEntry& e) {
      if (e.table->preUpdateTag)
        e.table->preUpdateTag(context, e.listener, ink, tagId, record, segment ? segment : previous, mode);
    });
    if (dataChange) result = index().setTagData(context, ink->rangeIndex, tagId, record, data);
    if (result && differ) result = index().setTagSegment(context, ink->rangeIndex, tagId, record, segment, &kept);
    notifyAfter(ink, [&](const ListenerEntry& e) {
      if (e.table->postUpdateTag)
        e.table->postUpdateTag(context, e.listener, ink, result, tagId, record, previous, kept, mode);
    });
    Ink_endNotification(context, ink);
    if (changed) *changed = kept;
  }
  drop(context, previous);
  if (owned) discard(context, segment);
  return result;
}

int32_t Ink_deleteTagImpl(Context* context, Ink* ink, int64_t tagId) {
  TagRecord* record = index().findTag(context, ink->rangeIndex, tagId);
  if (!record) return 1;
  void* intervals = hold(context, record->segment);
  if (!intervals) return 0;
  void* data = record->data ? hold(context, record->data) : nullptr;
  if (record->data && !data) {
    drop(context, intervals);
    return 0;
  }
  const char* name = record->name;  // interned: it outlives the tag
  const uint32_t category = record->category;
  Ink_beginNotification(context, ink);
  notifyBefore(ink, [&](const ListenerEntry& e) {
    if (e.table->preDeleteTag) e.table->preDeleteTag(context, e.listener, ink, tagId, record);
  });
  const int32_t result = index().removeTag(context, ink->rangeIndex, tagId, record);
  notifyAfter(ink, [&](const ListenerEntry& e) {
    if (e.table->postDeleteTag)
      e.table->postDeleteTag(context, e.listener, ink, result, tagId, name, intervals, data,
                             static_cast<int32_t>(category));
  });
  Ink_endNotification(context, ink);
  drop(context, intervals);
  drop(context, data);
  return result;
}

int32_t Ink_reserveTagId(Context* context, Ink* ink, int64_t wanted, int64_t* next) {
  const int64_t highest = index().getMaxTagId(context, ink->rangeIndex);
  const int64_t value = highest < wanted ? wanted : highest + 1;
  if (next) *next = value;
  Ink_beginNotification(context, ink);
  index().setNextTagId(context, ink->rangeIndex, value);
  Ink_endNotification(context, ink);
  return 1;
}

namespace {
TagRecord* existingTag(Context* context, Ink* ink, int64_t tagId) {
  TagRecord* record = index().findTag(context, ink->rangeIndex, tagId);
  if (!record) report(context, QE_INVALID_ARGUMENT);
  return record;
}
}  // namespace

void* Ink_getTagDataImpl(Context* context, Ink* ink, int64_t tagId) {
  TagRecord* record = existingTag(context, ink, tagId);
  return record ? record->data : nullptr;
}
void* Ink_getTagSegmentImpl(Context* context, Ink* ink, int64_t tagId) {
  TagRecord* record = existingTag(context, ink, tagId);
  return record ? record->segment : nullptr;
}
const char* Ink_getTagNameImpl(Context* context, Ink* ink, int64_t tagId) {
  TagRecord* record = existingTag(context, ink, tagId);
  return record ? record->name : nullptr;
}
int32_t Ink_getTagCategoryImpl(Context* context, Ink* ink, int64_t tagId) {
  TagRecord* record = index().findTag(context, ink->rangeIndex, tagId);
  return record ? static_cast<int32_t>(record->category) : -1;
}

int32_t Ink_tagLookupCountImpl(Context* context, Ink* ink, const TagQuery* query) {
  IdSet result{};
  const int32_t ok = index().queryTags(context, ink->rangeIndex, query, &result);
  const int32_t count = ok ? static_cast<int32_t>(result.count) : -1;
  freeIdSet(context, &result);
  return count;
}

}  // namespace ink
