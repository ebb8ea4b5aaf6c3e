// Compaction: a new ink that holds only what an ink shows now, each shown item a raw stroke of its own, with every
// tag carried onto the new strokes and numbered anew from 0. The source ink is not changed.
#include <algorithm>

#include "intervals.h"
#include "change_log.h"
#include "ink_store.h"

namespace ink {
namespace {

uint8_t fractionByte(double f) { return static_cast<uint8_t>(std::min(200.0, std::floor(f * 200 + 0.5))); }

// A bound o of the shown part [ls, le] of item k, carried onto target raw stroke k of n samples.
Bound carryStart(Bound o, Bound ls, uint32_t k) {
  if (o == ls) return makeBound(k, 0, 0, QE_INK_START_INCLUSIVE);
  const uint32_t shift = pointOf(ls);
  if (pointOf(o) == shift && fractionOf(o) != 0) {
    // Keep the bound's place in the shortened first step: round(200 (fb - f0) / (1 - f0)).
    const double f0 = fractionOf(ls) == 255 ? 0 : fractionOf(ls) / 200.0;
    const double fb = fractionOf(o) == 255 ? 0 : fractionOf(o) / 200.0;
    const uint8_t f = f0 < 1 && fb > f0 ? fractionByte((fb - f0) / (1 - f0)) : 0;
    return makeBound(k, 0, f, kindOf(o));
  }
  return makeBound(k, pointOf(o) - shift, fractionOf(o), kindOf(o));
}
Bound carryEnd(Bound o, Bound ls, Bound le, uint32_t k, uint32_t n) {
  if (o == le) return makeBound(k, n ? n - 1 : 0, 255, QE_INK_END_INCLUSIVE);
  const uint32_t shift = pointOf(ls);
  if (pointOf(o) == pointOf(le) && fractionOf(o) != 0 && fractionOf(o) != 255 && n >= 2) {
    // Keep the bound's place in the shortened last step: round(200 fb / fe) on sample n' - 2.
    const double fe = fractionOf(le) == 255 ? 1 : fractionOf(le) / 200.0;
    const double fb = fractionOf(o) / 200.0;
    const uint8_t f = fe > 0 ? fractionByte(std::min(1.0, fb / fe)) : 0;
    return makeBound(k, n - 2, f == 200 ? 0 : f, kindOf(o));
  }
  return makeBound(k, pointOf(o) - shift, fractionOf(o), kindOf(o));
}

bool carryTags(Context* context, Ink* target, Ink* source, const IntervalList& live) {
  const RangeIndexOps& index = kRangeIndexOps;
  const TagQuery query = {-1, nullptr, nullptr, 0, kCategoryAny};
  IdSet ids{};
  bool ok = index.queryTags(context, source->rangeIndex, &query, &ids) &&
            index.collectUnplacedTags(context, source->rangeIndex, &ids);
  if (ok) {
    std::sort(ids.ids, ids.ids + ids.count);
    ids.count = static_cast<uint32_t>(std::unique(ids.ids, ids.ids + ids.count) - ids.ids);
  }
  IntervalList list, scratch;
  initIntervals(&list);
  initIntervals(&scratch);
  int64_t counter = 0;
  for (uint32_t i = 0; ok && i < ids.count; ++i) {
    TagRecord* record = index.findTag(context, source->rangeIndex, ids.ids[i]);
    if (!record || !record->name) continue;
    const InkSegment* segments = nullptr;
    uint32_t count = 0;
    if (record->segment) intervalsOf(context, record->segment, &segments, &count);
    list.count = 0;
    for (uint32_t t = 0; ok && t < count; ++t) {
      for (uint32_t k = 0; ok && k < live.count; ++k) {
        scratch.count = 0;
        ok = pushInterval(context, &scratch, fromOf(live.segments[k]), toOf(live.segments[k])) &&
             intersectIntervals(context, &scratch, &segments[t], 1);
        if (!ok || !scratch.count) continue;
        const Bound ls = fromOf(live.segments[k]), le = toOf(live.segments[k]);
        const uint32_t n = target->rawStrokes[k].sampleCount;
        ok = addInterval(context, &list, carryStart(fromOf(scratch.segments[0]), ls, k),
                         carryEnd(toOf(scratch.segments[0]), ls, le, k, n));
      }
    }
    ok = ok && normalizeIntervals(context, &list);
    if (!ok) break;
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
    const int64_t answered = index.insertTag(context, target->rangeIndex, counter, record->name, segment,
                                             record->data, &first, &segmentNew, record->category, &added);
    drop(context, segment);
    ok = answered == counter;
    ++counter;
  }
  freeIntervals(context, &scratch);
  freeIntervals(context, &list);
  freeIdSet(context, &ids);
  return ok;
}

}  // namespace

void* Ink_compactImpl(Context* context, Ink* ink) {
  auto* target = static_cast<Ink*>(hold(context, services(context)->types->createObject(context, QE_Ink)));
  if (!target) return nullptr;
  // The new ink's history starts with the compacted ink: its construction is not recorded.
  auto* log = static_cast<ChangeLog*>(target->changeLog);
  if (log) log->recording = 0;
  bool ok = true;
  for (uint32_t k = 0; ok && k < ink->itemCount; ++k) {
    void* copy = hold(context, items(context)->copyItem(context, ink->items[k].item, 0));
    ok = copy && Ink_addStrokeImpl(context, target, copy, nullptr, 0, nullptr);
    drop(context, copy);
  }
  IntervalList live;
  initIntervals(&live);
  ok = ok && reserveIntervals(context, &live, ink->itemCount);
  for (uint32_t k = 0; ok && k < ink->itemCount; ++k) {
    QeInkItemRange whole = {0, 0xFFFFFFFFu, 0, 0, 1, 1};
    InkSegment interval{};
    ok = Ink_getItemInterval(context, ink, k, &whole, &interval) && pushInterval(context, &live, fromOf(interval), toOf(interval));
  }
  ok = ok && carryTags(context, target, ink, live);
  freeIntervals(context, &live);
  if (log) log->recording = 1;
  if (ok) return target;
  drop(context, target);
  return nullptr;
}

}  // namespace ink
