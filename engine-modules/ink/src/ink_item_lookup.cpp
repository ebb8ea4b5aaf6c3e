// Items for ranges of raw strokes: which item shows a range, the range an item shows, time stamps at
// cursors, intervals spread over raw strokes, and the raw ink that intervals came from.
#include "ink_store.h"

namespace ink {
namespace {

constexpr uint32_t kToEnd = 0xFFFFFFFFu;
constexpr uint32_t kNotShown = 0xFFFFFFFFu;

uint8_t roundedFraction(float f) { return static_cast<uint8_t>(saturate<uint32_t>(200.0 * f + 0.5)); }

// A sample position, its fraction rounded to the 1/200 steps cursors keep.
uint64_t placeKey(uint32_t point, float fraction) { return uint64_t{point} << 8 | roundedFraction(fraction); }

bool sameRange(const QeInkItemRange& a, const QeInkItemRange& b, uint32_t aLast, uint32_t bLast) {
  return a.firstPoint == b.firstPoint && roundedFraction(a.firstFraction) == roundedFraction(b.firstFraction) &&
         a.firstInclusive == b.firstInclusive && a.lastInclusive == b.lastInclusive && aLast == bLast &&
         roundedFraction(a.lastFraction) == roundedFraction(b.lastFraction);
}

// An item's last sample for comparisons: "to the end" counts as the largest index.
uint32_t itemLast(const QeInkItemRange& range) { return range.lastPoint == kToEnd ? 0x7FFFFFFFu : range.lastPoint; }

void* newPiece(Context* context, void* raw, const QeInkItemRange& range, const double* transform) {
  return items(context)->deriveItem(context, raw, &range, transform);
}

// The one search behind every item-for-range question.
void* lookupRange(Context* context, Ink* ink, uint32_t rawIndex, QeInkItemRange want, uint8_t* created,
                  int32_t* itemIndex) {
  if (created) *created = 0;
  if (itemIndex) *itemIndex = -1;
  if (rawIndex >= ink->rawStrokeCount || !ink->rawStrokes[rawIndex].stroke) return nullptr;
  const RawStroke& entry = ink->rawStrokes[rawIndex];
  const bool whole = want.lastPoint == kToEnd && want.firstInclusive && want.lastInclusive && want.firstPoint == 0 &&
                     want.firstFraction == 0.0f;
  if (want.lastPoint == kToEnd) want.lastPoint = entry.sampleCount - 1;
  for (uint32_t k = entry.firstItem; k < ink->itemCount && ink->items[k].rawIndex == rawIndex; ++k) {
    void* item = ink->items[k].item;
    const auto answer = [&](void* found, uint8_t made) {
      if (created) *created = made;
      if (itemIndex) *itemIndex = static_cast<int32_t>(k);
      return found;
    };
    if (items(context)->getItemType(context, item) == QE_Glyph) return answer(item, 0);
    const QeInkItemRange range = sampleRangeOf(context, item);
    if (sameRange(want, range, want.lastPoint, itemLast(range))) return answer(item, 0);
    const bool inside = placeKey(want.firstPoint, want.firstFraction) >= placeKey(range.firstPoint, range.firstFraction) &&
                        placeKey(want.lastPoint, want.lastFraction) <= placeKey(itemLast(range), range.lastFraction);
    if (inside) {
      void* piece = newPiece(context, entry.stroke, want, itemMethods(item)->getTransform(context, item));
      return piece ? answer(piece, 1) : nullptr;
    }
  }
  if (whole) return entry.stroke;
  void* piece = newPiece(context, entry.stroke, want, nullptr);
  if (piece && created) *created = 1;
  return piece;
}

}  // namespace

QeInkItemRange sampleRangeOf(Context* context, const void* item) {
  QeInkItemRange range = {0, kToEnd, 0.0f, 0.0f, 1, 1};
  itemMethods(item)->mapRangeToSource(context, item, &range);
  return range;
}

int32_t Ink_hasNonItemStroke(Context* context, Ink*, void* set) {
  const auto* functions = static_cast<const StrokeSetImpl*>(implementation(context, set, QE_ZOreStrokeSet));
  if (!functions) return 0;
  const uint32_t n = functions->getCount(context, set);
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t handedOver = 0;
    void* member = functions->getAt(context, set, i, &handedOver);
    // A stroke's reported type is QE_InkItem; glyphs, primitives and other modules' items report theirs.
    const bool other = member && !(isA(context, member, QE_InkItem) &&
                                   items(context)->getItemType(context, member) == QE_InkItem);
    if (member && handedOver) services(context)->types->discardObject(context, member);
    if (other) return 1;
  }
  return 0;
}

QeInkItemRange rangeOfSlice(const StrokeSlice& slice) {
  return {slice.firstPoint,     slice.lastPoint < 0 ? kToEnd : static_cast<uint32_t>(slice.lastPoint),
          slice.firstFraction,  slice.lastFraction,
          slice.firstInclusive, slice.lastInclusive};
}

void* Ink_getItemForRange(Context* context, Ink* ink, const StrokeSlice* slice, uint8_t* created, int32_t* itemIndex) {
  return lookupRange(context, ink, slice->stroke, rangeOfSlice(*slice), created, itemIndex);
}

void* Ink_getItemForExpandedRange(Context* context, Ink* ink, const ExpandedRange* expanded, uint8_t* created) {
  const QeInkItemRange range = {static_cast<uint32_t>(expanded->firstSample),
                                expanded->lastSample < 0 ? kToEnd : static_cast<uint32_t>(expanded->lastSample),
                                expanded->firstFraction,
                                expanded->lastFraction,
                                expanded->includeFirst,
                                expanded->includeLast};
  return lookupRange(context, ink, expanded->rawIndex, range, created, nullptr);
}

int32_t Ink_findItemIndex(Context* context, Ink* ink, uint32_t rawIndex, QeInkItemRange range) {
  const uint32_t first = ink->rawStrokes[rawIndex].firstItem;
  if (first == kNotShown || ink->itemCount == 0 || first >= ink->itemCount || ink->items[first].rawIndex != rawIndex)
    return -1;
  const uint32_t last = ink->rawStrokes[rawIndex].sampleCount - 1;
  const uint32_t wantLast = range.lastPoint == kToEnd ? last : range.lastPoint;
  for (uint32_t k = first; k < ink->itemCount && ink->items[k].rawIndex == rawIndex; ++k) {
    const QeInkItemRange shown = sampleRangeOf(context, ink->items[k].item);
    if (sameRange(range, shown, wantLast, itemLast(shown))) return static_cast<int32_t>(k);
  }
  return -1;
}

int32_t Ink_getItemInterval(Context* context, Ink* ink, uint32_t itemIndex, QeInkItemRange* range, InkSegment* out) {
  const ItemEntry& entry = ink->items[itemIndex];
  itemMethods(entry.item)->mapRangeToSource(context, entry.item, range);
  return intervalOfRange(*range, entry.rawIndex, ink->rawStrokes[entry.rawIndex].sampleCount, out);
}

int64_t Ink_getTimestampAt(Context* context, Ink* ink, InkPosition cursor, uint32_t rawIndex) {
  const void* stroke = ink->rawStrokes[rawIndex].stroke;
  const uint32_t i = cursor.sampleIndex;
  const int64_t t = itemMethods(stroke)->getSampleTimestamp(context, stroke, i);
  if (cursor.fraction == 0 || cursor.fraction == 255) return t;
  const int64_t next = itemMethods(stroke)->getSampleTimestamp(context, stroke, i + 1);
  return t + ((next - t) * cursor.fraction) / 200;
}

int32_t Ink_expandIntervals(Context* context, Ink* ink, const InkSegment* intervals, uint32_t count,
                            ExpandedRanges* out) {
  uint64_t needed = out->count;
  for (uint32_t i = 0; i < count; ++i) needed += uint64_t{intervals[i].to.rawIndex} - intervals[i].from.rawIndex + 1;
  if (needed > 0xFFFFFFFFu / sizeof(ExpandedRange)) {
    report(context, QE_LIMIT_EXCEEDED);
    return 0;
  }
  if (needed > out->capacity) {
    void* block =
        services(context)->memory->reallocateArray(context, out->ranges, sizeof(ExpandedRange), static_cast<uint32_t>(needed));
    if (!block) return 0;
    out->ranges = static_cast<ExpandedRange*>(block);
    out->capacity = static_cast<uint32_t>(needed);
  }
  for (uint32_t i = 0; i < count; ++i) {
    const InkPosition& from = intervals[i].from;
    const InkPosition& to = intervals[i].to;
    for (uint32_t r = from.rawIndex; r <= to.rawIndex; ++r) {
      if (r >= ink->rawStrokeCount || !ink->rawStrokes[r].stroke) return 0;
      ExpandedRange record{};
      record.rawIndex = r;
      record.sampleCount = ink->rawStrokes[r].sampleCount;
      record.itemKind = items(context)->getItemType(context, ink->rawStrokes[r].stroke);
      record.includeFirst = 1;
      if (r == from.rawIndex) {
        if (from.sampleIndex != 0 || (from.fraction != 0 && from.fraction != 255)) {
          record.firstSample = from.sampleIndex;
          record.firstFraction = from.fraction == 255 ? 0.0f : from.fraction * 0.005f;
        }
        record.includeFirst = from.kind == QE_INK_START_INCLUSIVE;
      }
      record.lastSample = -1;
      record.includeLast = 1;
      if (r == to.rawIndex && to.fraction < 255) {
        record.lastSample = to.sampleIndex;
        record.lastFraction = to.fraction * 0.005f;
        record.includeLast = to.kind == QE_INK_END_INCLUSIVE;
      }
      out->ranges[out->count++] = record;
      if (r == 0xFFFFFFFFu) break;
    }
  }
  return 1;
}

// Items keep no origin until pasted and transformed items exist: every cursor is its own origin.
InkPosition Ink_mapCursorToOrigin(Context*, Ink*, InkPosition cursor) { return cursor; }

int32_t Ink_getOriginIntervals(Context* context, Ink* ink, const InkSegment* intervals, uint32_t count,
                               IntervalList* out, uint8_t* changed) {
  if (changed) *changed = 0;
  const uint32_t slices = countStrokes(intervals, count);
  if (!reserveIntervals(context, out, out->count + slices + count)) return 0;
  for (uint32_t k = 0; k < slices; ++k) {
    StrokeSlice slice;
    getStrokeSlice(intervals, count, k, &slice);
    const uint32_t n = knownSampleCount(ink, slice.stroke);
    int32_t added;
    if (!slice.partial) {
      const InkSegment whole = wholeStrokeRange(slice.stroke, n);
      added = addInterval(context, out, fromOf(whole), toOf(whole));
    } else if (slice.lastPoint >= 0 && slice.firstPoint == static_cast<uint32_t>(slice.lastPoint) &&
               slice.firstFraction == slice.lastFraction && !slice.firstInclusive && !slice.lastInclusive) {
      const Bound caret = makeBound(slice.stroke, slice.firstPoint, roundedFraction(slice.firstFraction), QE_INK_EMPTY);
      added = pushInterval(context, out, caret, caret);
    } else {
      const uint32_t last = slice.lastPoint < 0 ? n - 1 : static_cast<uint32_t>(slice.lastPoint);
      const Bound from =
          boundAtSample(slice.stroke, slice.firstPoint, slice.firstFraction, slice.firstInclusive, n,
                        slice.firstInclusive ? QE_INK_START_INCLUSIVE : QE_INK_START_EXCLUSIVE);
      const Bound to = boundAtSample(slice.stroke, last, slice.lastFraction, slice.lastInclusive, n,
                                     slice.lastInclusive ? QE_INK_END_INCLUSIVE : QE_INK_END_EXCLUSIVE);
      added = addInterval(context, out, from, to);
    }
    if (!added) return 0;
  }
  return 1;
}

int32_t Ink_containsStroke(Context* context, Ink* ink, void* item) {
  void* raw = itemMethods(item)->getSourceItem(context, item);
  for (uint32_t r = 0; raw && r < ink->rawStrokeCount; ++r)
    if (ink->rawStrokes[r].stroke == raw) return 1;
  return 0;
}

}  // namespace ink
