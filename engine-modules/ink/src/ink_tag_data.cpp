// A tag's data set on its own, and tags brought in line with the ink after an edit.
#include "ink_store.h"

namespace ink {

int32_t Ink_setTagData(Context* context, Ink* ink, int64_t tagId, void* data) {
  const RangeIndexOps& index = kRangeIndexOps;
  TagRecord* record = index.findTag(context, ink->rangeIndex, tagId);
  if (!record) {
    report(context, QE_INVALID_ARGUMENT);
    return 0;
  }
  void* segment = record->segment;
  Ink_beginNotification(context, ink);
  notifyBefore(ink, [&](const ListenerEntry& e) {
    if (e.table->preUpdateTag) e.table->preUpdateTag(context, e.listener, ink, tagId, record, segment, 1);
  });
  const int32_t result = index.setTagData(context, ink->rangeIndex, tagId, record, data);
  notifyAfter(ink, [&](const ListenerEntry& e) {
    if (e.table->postUpdateTag) e.table->postUpdateTag(context, e.listener, ink, result, tagId, record, segment, 0, 1);
  });
  Ink_endNotification(context, ink);
  return result;
}

namespace {

// One tag kept to what is left of the ink: deleted when nothing is, else given the intervals that are.
int32_t clipTag(Context* context, Ink* ink, int64_t id, const InkSegment* after, uint32_t afterCount, int32_t mode) {
  TagRecord* record = kRangeIndexOps.findTag(context, ink->rangeIndex, id);
  if (!record) return 1;
  const InkSegment* current;
  uint32_t count;
  intervalsOf(context, record->segment, &current, &count);
  IntervalList kept;
  initIntervals(&kept);
  if (!appendIntervals(context, &kept, current, count) || !intersectIntervals(context, &kept, after, afterCount)) {
    freeIntervals(context, &kept);
    return 0;
  }
  if (kept.count == 0) {
    freeIntervals(context, &kept);
    return Ink_deleteTagImpl(context, ink, id);
  }
  const QeInkSegmentParameters block = {ink, kept.segments, kept.count, 0};
  void* segment = services(context)->types->createObjectWithParams(context, QE_InkSegment, &block, sizeof block);
  freeIntervals(context, &kept);
  if (!segment) return 0;
  uint8_t held = 0;
  const int32_t result = Ink_updateTagImpl(context, ink, id, segment, &held, mode, nullptr, 0);
  if (!held) services(context)->types->discardObject(context, segment);
  return result;
}

}  // namespace

int32_t Ink_retagAfterEdit(Context* context, Ink* ink, const InkSegment* changed, uint32_t changedCount,
                           const InkSegment* after, uint32_t afterCount, int32_t mode) {
  IdSet met{};
  if (!kRangeIndexOps.collectOverlappingTags(context, ink->rangeIndex, changed, changedCount, &met)) return 0;
  int32_t result = 1;
  for (uint32_t k = 0; result && k < met.count; ++k) {
    const int64_t id = met.ids[k];
    if (mode & 1) {
      result = clipTag(context, ink, id, after, afterCount, mode);
      continue;
    }
    TagRecord* record = kRangeIndexOps.findTag(context, ink->rangeIndex, id);
    if (!record) continue;
    void* segment = hold(context, record->segment);
    result = segment && Ink_updateTagImpl(context, ink, id, segment, nullptr, mode, nullptr, 0);
    drop(context, segment);
  }
  freeIdSet(context, &met);
  return result;
}

}  // namespace ink
