// Copying an ink into another, whole or restricted to what one of its tags covers: copies of the raw strokes
// under the same raw indexes, the items rebuilt over them, the tags that concern the copied ink.
#include "intervals.h"
#include "ink_store.h"

namespace ink {
namespace {

constexpr uint32_t kNotShown = 0xFFFFFFFFu;
constexpr uint32_t kNoCount = 0x8000u;

uint8_t rounded(float f) { return static_cast<uint8_t>(saturate<uint32_t>(200.0 * f + 0.5)); }
int64_t lastOf(const StrokeSlice& s) { return s.lastPoint < 0 ? 0x7FFFFFFF : s.lastPoint; }

bool sameSlice(const StrokeSlice& a, const StrokeSlice& b) {
  return a.stroke == b.stroke && a.firstPoint == b.firstPoint && rounded(a.firstFraction) == rounded(b.firstFraction) &&
         a.firstInclusive == b.firstInclusive && lastOf(a) == lastOf(b) &&
         rounded(a.lastFraction) == rounded(b.lastFraction) && a.lastInclusive == b.lastInclusive;
}
// t lies inside s: same raw stroke, starting no earlier and ending no later.
bool inside(const StrokeSlice& t, const StrokeSlice& s) {
  if (t.stroke != s.stroke) return false;
  const bool startOk = t.firstPoint > s.firstPoint ||
                       (t.firstPoint == s.firstPoint && (t.firstFraction > s.firstFraction ||
                                                         (t.firstFraction == s.firstFraction &&
                                                          !(t.firstInclusive && !s.firstInclusive))));
  const bool endOk = lastOf(t) < lastOf(s) ||
                     (lastOf(t) == lastOf(s) && (t.lastFraction < s.lastFraction ||
                                                 (t.lastFraction == s.lastFraction && !(t.lastInclusive && !s.lastInclusive))));
  return startOk && endOk;
}

// Adds `count` empty raw entries before the target's own.
bool addRawEntries(Context* context, Ink* target, uint32_t count) {
  if (!count) return true;
  if (!growArray(context, target->rawStrokes, target->rawStrokeCapacity, target->rawStrokeCount + count)) return false;
  std::memmove(target->rawStrokes + count, target->rawStrokes, sizeof(RawStroke) * target->rawStrokeCount);
  for (uint32_t r = 0; r < count; ++r) target->rawStrokes[r] = {nullptr, kNotShown, kNoCount};
  target->rawStrokeCount += count;
  return true;
}

// A held copy of a source raw stroke, in a format registered with the target.
bool copyRawStroke(Context* context, Ink* target, const Ink* source, uint32_t r, uint32_t firstItem) {
  const RawStroke& from = source->rawStrokes[r];
  void* copy = hold(context, items(context)->copyItem(context, from.stroke, 1));
  if (!copy) return false;
  RawStroke& to = target->rawStrokes[r];
  to = {copy, firstItem, from.sampleCount};
  static_cast<ItemBase*>(copy)->rawIndex = static_cast<int32_t>(r);
  auto* format = static_cast<StrokeFormat*>(itemMethods(copy)->stroke.getFormat(context, copy, nullptr));
  auto* registry = static_cast<FormatRegistry*>(target->formatRegistry);
  uint8_t flags[2] = {0, 0};
  StrokeFormat* registered =
      format ? methodsOf<FormatRegistryMethods>(registry)->registerFormat(context, registry, format, flags) : nullptr;
  if (!registered) return false;
  uint8_t owned = 0;
  void* previous = itemMethods(copy)->replaceFormat(context, copy, registered, 0, &owned);
  if (!previous) return false;  // a copy without a format cannot be stored
  if (owned && previous != registered) drop(context, previous);
  return true;
}

void freeSlices(Context* context, StrokeSlices* s) {
  release(context, s->slices);
  *s = {};
}

bool copyTags(Context* context, Ink* target, const Ink* source, const TagRecord* selecting, uint8_t includeEmpty) {
  const RangeIndexOps& index = kRangeIndexOps;
  const TagQuery query = {-1, nullptr, selecting ? selecting->segment : nullptr, selecting ? 2u : 0u, kCategoryAny};
  IdSet ids{};
  bool ok = index.queryTags(context, source->rangeIndex, &query, &ids) &&
            (!includeEmpty || index.collectUnplacedTags(context, source->rangeIndex, &ids));
  const InkSegment* limit = nullptr;
  uint32_t limitCount = 0;
  if (selecting) intervalsOf(context, selecting->segment, &limit, &limitCount);
  IntervalList list;
  initIntervals(&list);
  for (uint32_t k = 0; ok && k < ids.count; ++k) {
    const int64_t id = ids.ids[k];
    if (index.findTag(context, target->rangeIndex, id)) continue;  // listed twice
    TagRecord* record = index.findTag(context, source->rangeIndex, id);
    if (!record || !record->name) continue;
    const InkSegment* segments = nullptr;
    uint32_t count = 0;
    if (record->segment) intervalsOf(context, record->segment, &segments, &count);
    list.count = 0;
    ok = appendIntervals(context, &list, segments, count) &&
         (!selecting || intersectIntervals(context, &list, limit, limitCount));
    if (!ok) break;
    // The segment names the target without holding it: the target may still be under construction, and the
    // index lets go of a segment's hold on its ink at once.
    const QeInkSegmentParameters block = {nullptr, list.segments, list.count, 0};
    // Held across the insertion: the index may take and let go of its own hold when it fails.
    void* segment =
        hold(context, services(context)->types->createObjectWithParams(context, QE_InkSegment, &block, sizeof block));
    if (!segment) {
      ok = false;
      break;
    }
    methodsOf<IntervalsMethods>(segment)->setInkIfNone(context, segment, target);
    uint8_t first = 0, segmentNew = 0;
    TagRecord* added = nullptr;
    // The data object is shared: tag data is not changed in place.
    const int64_t answered = index.insertTag(context, target->rangeIndex, id, record->name, segment, record->data,
                                             &first, &segmentNew, record->category, &added);
    drop(context, segment);
    ok = answered == id;
  }
  freeIntervals(context, &list);
  freeIdSet(context, &ids);
  return ok;
}

}  // namespace

int32_t Ink_copyContent(Context* context, Ink* target, Ink* source, int32_t copyAll, int64_t tagId, uint8_t includeEmpty) {
  // No hold on the target: an ink under construction has none, and letting one go would destroy it.
  const RangeIndexOps& index = kRangeIndexOps;
  const TagRecord* selecting = copyAll ? nullptr : index.findTag(context, source->rangeIndex, tagId);
  bool ok = addRawEntries(context, target, source->rawStrokeCount);
  if (ok && !copyAll && (!selecting || !selecting->name)) {
    index.setNextTagId(context, target->rangeIndex, index.getNextTagId(context, source->rangeIndex));
    return 1;
  }
  const InkSegment* tagged = nullptr;
  uint32_t taggedCount = 0;
  if (selecting && selecting->segment) intervalsOf(context, selecting->segment, &tagged, &taggedCount);
  StrokeSlices sourceSlices{}, targetSlices{}, taggedSlices{};
  if (ok && copyAll) {
    for (uint32_t r = 0; ok && r < source->rawStrokeCount; ++r) {
      target->rawStrokes[r].firstItem = source->rawStrokes[r].firstItem;
      target->rawStrokes[r].sampleCount = source->rawStrokes[r].sampleCount;
      if (source->rawStrokes[r].stroke) ok = copyRawStroke(context, target, source, r, source->rawStrokes[r].firstItem);
    }
  } else if (ok) {
    ok = appendStrokeSlices(context, tagged, taggedCount, &taggedSlices) != 0;
    for (uint32_t k = 0; ok && k < taggedSlices.count; ++k) {
      const uint32_t r = taggedSlices.slices[k].stroke;
      if (r < source->rawStrokeCount && !target->rawStrokes[r].stroke && source->rawStrokes[r].stroke)
        ok = copyRawStroke(context, target, source, r, k);
    }
  }
  if (ok)
    ok = copyAll ? appendIntervals(context, &target->activeIntervals, source->activeIntervals.segments,
                                   source->activeIntervals.count)
                 : appendIntervals(context, &target->activeIntervals, tagged, taggedCount);
  ok = ok && appendStrokeSlices(context, target->activeIntervals.segments, target->activeIntervals.count, &targetSlices) &&
       appendStrokeSlices(context, source->activeIntervals.segments, source->activeIntervals.count, &sourceSlices);
  uint32_t made = 0;
  if (ok && targetSlices.count) {
    ok = growArray(context, target->items, target->itemCapacity, target->itemCount + targetSlices.count);
    if (ok) {
      std::memmove(target->items + targetSlices.count, target->items, sizeof(ItemEntry) * target->itemCount);
      std::memset(target->items, 0, sizeof(ItemEntry) * targetSlices.count);
      target->itemCount += targetSlices.count;
    }
  }
  uint32_t p = 0;
  for (uint32_t j = 0; ok && j < source->itemCount && j < sourceSlices.count && p < targetSlices.count; ++j) {
    const ItemEntry& entry = source->items[j];
    if (entry.rawIndex >= target->rawStrokeCount || !target->rawStrokes[entry.rawIndex].stroke) continue;
    void* raw = target->rawStrokes[entry.rawIndex].stroke;
    const StrokeSlice& s = sourceSlices.slices[j];
    if (sameSlice(targetSlices.slices[p], s)) {
      void* item = entry.item == source->rawStrokes[entry.rawIndex].stroke ? raw
                                                                         : items(context)->rebaseItem(context, entry.item, raw);
      ok = item && hold(context, item);
      if (ok) {
        target->items[p++] = {item, entry.rawIndex, 0};
        ++made;
      }
      continue;
    }
    const double* transform = itemMethods(entry.item)->getTransform(context, entry.item);
    while (ok && p < targetSlices.count && inside(targetSlices.slices[p], s)) {
      const QeInkItemRange range = rangeOfSlice(targetSlices.slices[p]);
      void* view = hold(context, items(context)->deriveItem(context, raw, &range, transform));
      ok = view != nullptr;
      if (ok) {
        target->items[p++] = {view, entry.rawIndex, 0};
        ++made;
      }
    }
  }
  // A range of the tag across two source items: a view with the transform of the item holding its start.
  for (uint32_t k = 0; ok && k < targetSlices.count; ++k) {
    if (target->items[k].item) continue;
    const StrokeSlice& t = targetSlices.slices[k];
    const double* transform = nullptr;
    for (uint32_t j = 0; j < source->itemCount && j < sourceSlices.count; ++j) {
      const StrokeSlice& s = sourceSlices.slices[j];
      StrokeSlice start = t;
      start.lastPoint = static_cast<int32_t>(t.firstPoint);
      start.lastFraction = t.firstFraction;
      start.lastInclusive = 1;
      if (inside(start, s)) {
        transform = itemMethods(source->items[j].item)->getTransform(context, source->items[j].item);
        break;
      }
    }
    const QeInkItemRange range = rangeOfSlice(t);
    void* raw = t.stroke < target->rawStrokeCount ? target->rawStrokes[t.stroke].stroke : nullptr;
    void* view = raw ? hold(context, items(context)->deriveItem(context, raw, &range, transform)) : nullptr;
    ok = view != nullptr;
    if (ok) target->items[k] = {view, t.stroke, 0};
  }
  for (uint32_t k = 0; k < target->itemCount; ++k)
    if (target->items[k].item) static_cast<ItemBase*>(target->items[k].item)->rawIndex = static_cast<int32_t>(target->items[k].rawIndex);
  ok = ok && copyTags(context, target, source, selecting, includeEmpty);
  if (ok) index.setNextTagId(context, target->rangeIndex, index.getNextTagId(context, source->rangeIndex));
  freeSlices(context, &sourceSlices);
  freeSlices(context, &targetSlices);
  freeSlices(context, &taggedSlices);
  if (ok) {
    Ink_purgeRawStrokes(context, target, nullptr);
  } else {
    // A target that could not be filled keeps no half-made items: it is discarded by the caller.
    uint32_t kept = 0;
    for (uint32_t k = 0; k < target->itemCount; ++k)
      if (target->items[k].item) target->items[kept++] = target->items[k];
    target->itemCount = kept;
  }
  return ok ? 1 : 0;
}

void* Ink_extractImpl(Context* context, Ink* ink, int32_t copyAll, int64_t tagId, uint8_t includeEmpty,
                      uint8_t withoutHistory) {
  const QeInkModuleParameters block = {nullptr, static_cast<uint8_t>(ink->changeLog && !withoutHistory ? 1 : 0)};
  void* copy = hold(context, services(context)->types->createObjectWithParams(context, QE_Ink, &block, sizeof block));
  if (!copy) return nullptr;
  if (Ink_copyContent(context, static_cast<Ink*>(copy), ink, copyAll, tagId, includeEmpty)) return copy;
  drop(context, copy);
  return nullptr;
}

}  // namespace ink
