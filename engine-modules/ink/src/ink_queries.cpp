// Queries of an ink over intervals that tell no listener: the ink grouped by the transforms that show it, the
// items that show each part (retained pieces first), and retained pieces put back after a release.
#include "intervals.h"
#include "ink_store.h"

namespace ink {
namespace {

bool isIdentity(const double* t) {
  return t[0] == 1 && t[1] == 0 && t[2] == 0 && t[3] == 0 && t[4] == 1 && t[5] == 0;
}
// Equal as doubles, and bit for bit: transforms that differ only in the sign of a zero are different groups.
bool sameTransform(const double* a, const double* b) { return std::memcmp(a, b, 6 * sizeof(double)) == 0; }

Piece* exactPiece(Ink* ink, uint64_t from, uint64_t to) {
  for (Piece* p = ink->pieceTree; p;) {
    if (p->from == from && p->to == to) return p;
    if (p->from <= to && from <= p->to) return nullptr;
    p = from >= p->from ? p->right : p->left;
  }
  return nullptr;
}

}  // namespace

// The parts of intervals A that lie in, or were derived from, the origin of intervals B.
int32_t Ink_intersectByOrigin(Context* context, Ink* ink, const InkSegment* a, uint32_t aCount, const InkSegment* b,
                              uint32_t bCount, IntervalList* out) {
  IntervalList origin, part;
  initIntervals(&origin);
  initIntervals(&part);
  bool ok = Ink_getOriginIntervals(context, ink, b, bCount, &origin, nullptr) != 0;
  StrokeSlices parts{};
  ok = ok && appendStrokeSlices(context, a, aCount, &parts);
  for (uint32_t k = 0; ok && k < parts.count; ++k) {
    const StrokeSlice& slice = parts.slices[k];
    InkSegment interval;
    getStrokeSliceInterval(a, aCount, k, ink, &interval);
    const uint32_t r = slice.stroke;
    void* stroke = r < ink->rawStrokeCount ? ink->rawStrokes[r].stroke : nullptr;
    const void* mapping = nullptr;
    const uint32_t n = stroke ? itemMethods(stroke)->getMapping(context, stroke, &mapping) : 0;
    if (!slice.partial && n) {
      // A whole stroke made from other ink is taken whole when its origin meets B's.
      if (intersectsIntervals(static_cast<const InkSegment*>(mapping), n, origin.segments, origin.count))
        ok = addInterval(context, out, fromOf(interval), toOf(interval)) != 0;
      continue;
    }
    if (!intersectsInterval(origin.segments, origin.count, fromOf(interval), toOf(interval))) continue;
    part.count = 0;
    ok = pushInterval(context, &part, fromOf(interval), toOf(interval)) &&
         intersectIntervals(context, &part, origin.segments, origin.count) &&
         addIntervals(context, out, part.segments, part.count);
  }
  release(context, parts.slices);
  freeIntervals(context, &origin);
  freeIntervals(context, &part);
  return ok ? 1 : 0;
}

int32_t Ink_groupByTransform(Context* context, Ink* ink, const InkSegment* segments, uint32_t count,
                             TransformGroups* out) {
  StrokeSlices parts{};
  if (!appendStrokeSlices(context, segments, count, &parts)) return 0;
  bool ok = true;
  for (uint32_t k = 0; ok && k < parts.count; ++k) {
    const StrokeSlice& part = parts.slices[k];
    uint8_t created = 0;
    void* item = Ink_getItemForRange(context, ink, &part, &created, nullptr);
    if (!item) continue;
    double transform[6] = {1, 0, 0, 0, 1, 0};
    if (const double* t = itemMethods(item)->getTransform(context, item)) std::memcpy(transform, t, sizeof transform);
    if (created) services(context)->types->discardObject(context, item);
    if (isIdentity(transform)) continue;
    uint32_t g = 0;
    while (g < out->count && !sameTransform(out->groups[g].transform, transform)) ++g;
    if (g == out->count) {
      ok = growArray(context, out->groups, out->capacity, out->count + 1);
      if (!ok) break;
      TransformGroup& group = out->groups[out->count++];
      initIntervals(&group.intervals);
      std::memcpy(group.transform, transform, sizeof transform);
    }
    InkSegment interval;
    getStrokeSliceInterval(segments, count, k, ink, &interval);
    ok = addInterval(context, &out->groups[g].intervals, fromOf(interval), toOf(interval)) != 0;
  }
  release(context, parts.slices);
  return ok ? 1 : 0;
}

int32_t Ink_getItemsForIntervals(Context* context, Ink* ink, const InkSegment* segments, uint32_t count,
                                 HeldItems* out) {
  StrokeSlices parts{};
  if (!appendStrokeSlices(context, segments, count, &parts)) return 0;
  bool ok = true;
  for (uint32_t k = 0; ok && k < parts.count; ++k) {
    InkSegment interval;
    getStrokeSliceInterval(segments, count, k, ink, &interval);
    void* item = nullptr;
    // A retained piece with exactly this range answers first.
    if (Piece* piece = exactPiece(ink, positionKey(interval.from), positionKey(interval.to))) {
      item = hold(context, piece->item);
    } else {
      uint8_t created = 0;
      void* found = Ink_getItemForRange(context, ink, &parts.slices[k], &created, nullptr);
      item = hold(context, found);
      if (!item && found && created) services(context)->types->discardObject(context, found);
    }
    ok = item && growArray(context, out->items, out->capacity, out->count + 1);
    if (ok)
      out->items[out->count++] = item;
    else
      drop(context, item);
  }
  release(context, parts.slices);
  return ok ? 1 : 0;
}

int32_t Ink_unreleaseRetainedImpl(Context* context, Ink* ink, void* intervals, const DroppedStrokes* pieces) {
  uint8_t made = 0;
  auto* segment = static_cast<Segment*>(methodsOf<IntervalsMethods>(intervals)->toSegment(context, intervals, &made));
  if (!segment) return 0;
  bool ok = true;
  for (uint32_t k = 0; ok && pieces && k < pieces->count; ++k) {
    const DroppedStroke& record = pieces->entries[k];
    void* item = record.stroke;
    const uint32_t r = record.rawIndex;
    if (r >= ink->rawStrokeCount) {
      ok = false;
      break;
    }
    RawStroke& raw = ink->rawStrokes[r];
    if (!raw.stroke) {
      void* source = itemMethods(item)->getSourceItem(context, item);
      ok = (raw.stroke = hold(context, source)) != nullptr;
      if (ok) raw.sampleCount = itemMethods(source)->stroke.getSampleCount(context, source);
      if (!ok) break;
    }
    QeInkItemRange range = {0, 0xFFFFFFFFu, 0, 0, 1, 1};
    itemMethods(item)->mapRangeToSource(context, item, &range);
    StrokeSlice slice = {0, r, 1, range.firstPoint, static_cast<int32_t>(range.lastPoint), range.firstFraction,
                         range.lastFraction, range.firstInclusive, range.lastInclusive};
    InkSegment key;
    {
      const uint32_t n = raw.sampleCount;
      const uint32_t last = slice.lastPoint < 0 ? n - 1 : static_cast<uint32_t>(slice.lastPoint);
      const Bound from = boundAtSample(r, slice.firstPoint, slice.firstFraction, slice.firstInclusive, n,
                                       slice.firstInclusive ? QE_INK_START_INCLUSIVE : QE_INK_START_EXCLUSIVE);
      const Bound to = boundAtSample(r, last, slice.lastFraction, slice.lastInclusive, n,
                                     slice.lastInclusive ? QE_INK_END_INCLUSIVE : QE_INK_END_EXCLUSIVE);
      key = segmentOf(from, to);
    }
    uint8_t created = 0;
    Piece* node = PieceTree_findOrInsert(context, ink, positionKey(key.from), positionKey(key.to), &created);
    if (!node) {
      ok = false;
      break;
    }
    void* held = hold(context, item);
    if (!held) {
      if (created) release(context, PieceTree_remove(context, ink, node->from, node->to));
      ok = false;
      break;
    }
    if (!created) drop(context, node->item);
    node->item = held;
    node->rawIndex = r;
    node->reserved = record.sampleCount;
  }
  const int32_t result = ok ? addIntervals(context, &ink->retainedIntervals, segment->ranges, segment->count) : 0;
  if (made) services(context)->types->discardObject(context, segment);
  return result;
}

}  // namespace ink
