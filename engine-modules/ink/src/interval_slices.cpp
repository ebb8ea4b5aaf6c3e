// Slices of interval lists: the strokes a list covers, their ranks, their intervals and origin records,
// and whether cuts would split a list.
#include "intervals.h"

namespace ink {
namespace {

bool atStrokeEdge(Bound b) { return fractionOf(b) == 255 || (pointOf(b) == 0 && fractionOf(b) == 0); }

// Strictly inside an interval of the list: held by it and at neither of its positions.
bool strictlyInside(const IntervalList* list, Bound bound) {
  if (atStrokeEdge(bound)) return false;
  uint32_t at = 0;
  if (!findInterval(list->segments, list->count, bound, &at)) return false;
  return placeOf(fromOf(list->segments[at])) != placeOf(bound) && placeOf(toOf(list->segments[at])) != placeOf(bound);
}

uint8_t fractionByte(float f) { return static_cast<uint8_t>(saturate<uint32_t>(f * 200.0 + 0.5)); }

void putWord(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

int32_t wouldCut(const IntervalList* list, const InkSegment* cuts, uint32_t count) {
  for (uint32_t k = 0; k < count; ++k) {
    const Bound from = fromOf(cuts[k]), to = toOf(cuts[k]);
    if (placeOf(from) == placeOf(to)) continue;
    if (strictlyInside(list, from) || strictlyInside(list, to)) return 1;
  }
  return 0;
}

int32_t appendStrokeSlices(Context* context, const InkSegment* segments, uint32_t count, StrokeSlices* out) {
  const uint64_t needed = uint64_t{out->count} + countStrokes(segments, count);
  if (needed > 0xFFFFFFFFu / sizeof(StrokeSlice)) {
    report(context, QE_LIMIT_EXCEEDED);
    return 0;
  }
  if (needed > out->capacity) {
    void* block = services(context)->memory->reallocateArray(context, out->slices, sizeof(StrokeSlice),
                                                             static_cast<uint32_t>(needed));
    if (!block) return 0;
    out->slices = static_cast<StrokeSlice*>(block);
    out->capacity = static_cast<uint32_t>(needed);
  }
  const uint32_t first = out->count;
  for (uint32_t k = 0; first + k < needed; ++k) getStrokeSlice(segments, count, k, &out->slices[out->count++]);
  return 1;
}

int32_t getStrokeSliceInterval(const InkSegment* segments, uint32_t count, uint32_t k, const void* ink,
                               InkSegment* out) {
  StrokeSlice slice;
  getStrokeSlice(segments, count, k, &slice);
  const uint32_t n = knownSampleCount(ink, slice.stroke);
  const uint32_t last = slice.lastPoint < 0 ? n - 1 : static_cast<uint32_t>(slice.lastPoint);
  const Bound from = boundAtSample(slice.stroke, slice.firstPoint, slice.firstFraction, slice.firstInclusive, n,
                                   slice.firstInclusive ? QE_INK_START_INCLUSIVE : QE_INK_START_EXCLUSIVE);
  const Bound to = boundAtSample(slice.stroke, last, slice.lastFraction, slice.lastInclusive, n,
                                 slice.lastInclusive ? QE_INK_END_INCLUSIVE : QE_INK_END_EXCLUSIVE);
  *out = segmentOf(from, to);
  return placeOf(from) != placeOf(to) || (slice.firstInclusive && slice.lastInclusive);
}

int32_t getStrokeRank(const InkSegment* segments, uint32_t count, uint32_t stroke) {
  uint32_t rank = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t from = segments[i].from.rawIndex, to = segments[i].to.rawIndex;
    if (from <= stroke && stroke <= to) return static_cast<int32_t>(rank + (stroke - from));
    rank += to - from + 1;
  }
  return -1;
}

void sliceOrigin(const StrokeSlice& slice, uint32_t n, uint8_t origin[10]) {
  const uint32_t lastSample = n == 0 ? 0 : n - 1;
  uint32_t firstPoint = 0, lastPoint = lastSample;
  uint8_t firstInclusive = 1, lastInclusive = 1;
  float firstFraction = 0, lastFraction = 0;
  if (slice.partial) {
    firstPoint = slice.firstPoint;
    lastPoint = slice.lastPoint < 0 ? lastSample : static_cast<uint32_t>(slice.lastPoint);
    firstFraction = slice.firstFraction;
    lastFraction = slice.lastFraction;
    firstInclusive = slice.firstInclusive;
    lastInclusive = slice.lastInclusive;
  }
  auto fractionAt = [&](uint32_t point, float f, uint8_t inclusive) -> uint8_t {
    const uint8_t byte = fractionByte(f);
    if (point == lastSample && byte == 0) return inclusive ? 255 : 0;
    return byte;
  };
  uint8_t first = fractionAt(firstPoint, firstFraction, firstInclusive);
  uint8_t last = fractionAt(lastPoint, lastFraction, lastInclusive);
  if (firstPoint == lastPoint && fractionByte(firstFraction) == fractionByte(lastFraction) && !firstInclusive &&
      !lastInclusive) {
    last = first;
    firstInclusive = lastInclusive;
  }
  putWord(origin, slice.stroke >> 16);
  putWord(origin + 2, slice.stroke & 0xFFFFu);
  putWord(origin + 4, (firstPoint << 1 | firstInclusive) & 0xFFFFu);
  putWord(origin + 6, (lastPoint << 1 | lastInclusive) & 0xFFFFu);
  origin[8] = last;
  origin[9] = first;
}

}  // namespace ink
