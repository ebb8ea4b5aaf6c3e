// Positions of items in the ink: their intervals, their stroke ids and the item an id names.
#include "ink_store.h"

namespace ink {
namespace {

bool validBound(uint32_t index, uint8_t fraction, uint32_t last) {
  if (index > last) return false;
  if (fraction == 255) return index == last;
  if (fraction >= 200) return false;
  return fraction == 0 || index < last;
}

}  // namespace

// Steps 2-4 of an item's interval, on its raw entry.
int32_t intervalOfRange(const QeInkItemRange& range, uint32_t rawIndex, uint32_t sampleCount, InkSegment* out) {
  const uint32_t last = range.lastPoint == 0xFFFFFFFFu ? sampleCount - 1 : range.lastPoint;
  const Bound from = boundAtSample(rawIndex, range.firstPoint, range.firstFraction, range.firstInclusive, sampleCount,
                                   range.firstInclusive ? QE_INK_START_INCLUSIVE : QE_INK_START_EXCLUSIVE);
  const Bound to = boundAtSample(rawIndex, last, range.lastFraction, range.lastInclusive, sampleCount,
                                 range.lastInclusive ? QE_INK_END_INCLUSIVE : QE_INK_END_EXCLUSIVE);
  *out = segmentOf(from, to);
  if (placeOf(from) != placeOf(to)) return 1;
  return range.firstInclusive && range.lastInclusive;
}

int32_t Ink_getStrokeIntervalImpl(Context* context, Ink* ink, void* item, InkSegment* out) {
  void* raw = itemMethods(item)->getSourceItem(context, item);
  const int32_t rawIndex = raw ? static_cast<ItemBase*>(raw)->rawIndex : -1;
  if (rawIndex < 0 || static_cast<uint32_t>(rawIndex) >= ink->rawStrokeCount ||
      ink->rawStrokes[rawIndex].stroke != raw) {
    report(context, QE_INVALID_ARGUMENT);
    return 0;
  }
  return intervalOfRange(sampleRangeOf(context, item), static_cast<uint32_t>(rawIndex), ink->rawStrokes[rawIndex].sampleCount,
                         out);
}

int32_t Ink_getStrokeIdImpl(Context* context, Ink* ink, void* item, uint8_t id[10]) {
  InkSegment interval;
  if (!Ink_getStrokeIntervalImpl(context, ink, item, &interval) && errorCode(context)) return 0;
  const uint32_t raw = interval.from.rawIndex;
  const uint32_t start = uint32_t{interval.from.sampleIndex} << 1 | (interval.from.kind == QE_INK_START_INCLUSIVE);
  const uint32_t end = uint32_t{interval.to.sampleIndex} << 1 | (interval.to.kind == QE_INK_END_INCLUSIVE);
  const uint16_t words[4] = {static_cast<uint16_t>(raw >> 16), static_cast<uint16_t>(raw), static_cast<uint16_t>(start),
                             static_cast<uint16_t>(end)};
  for (int i = 0; i < 4; ++i) {
    id[2 * i] = static_cast<uint8_t>(words[i]);
    id[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
  }
  id[8] = interval.to.fraction;
  id[9] = interval.from.fraction;
  return 1;
}

void* Ink_getStrokeFromIdImpl(Context* context, Ink* ink, const uint8_t id[10], uint8_t* created) {
  if (created) *created = 0;
  auto word = [&](int i) { return static_cast<uint32_t>(id[2 * i] | id[2 * i + 1] << 8); };
  const uint32_t raw = word(0) << 16 | word(1);
  const bool startIncluded = word(2) & 1, endIncluded = word(3) & 1;
  const uint32_t startIndex = word(2) >> 1, endIndex = word(3) >> 1;
  const uint8_t startFraction = id[9], endFraction = id[8];
  auto invalid = [&]() -> void* {
    report(context, QE_INVALID_ARGUMENT);
    return nullptr;
  };
  if (startFraction == 255 && !startIncluded) return invalid();
  if (raw >= ink->rawStrokeCount || !ink->rawStrokes[raw].stroke) return invalid();
  if (ink->retainedIntervals.count && ink->rawStrokes[raw].firstItem == 0xFFFFFFFFu) return invalid();
  const uint32_t last = ink->rawStrokes[raw].sampleCount - 1;
  if (!validBound(startIndex, startFraction, last)) return invalid();
  if (endFraction == 255 && !endIncluded) return invalid();
  if (!validBound(endIndex, endFraction, last)) return invalid();
  const uint64_t startKey = uint64_t{startIndex} << 16 | uint64_t{startFraction} << 8 | (startIncluded ? 3 : 7);
  const uint64_t endKey = uint64_t{endIndex} << 16 | uint64_t{endFraction} << 8 | (endIncluded ? 5 : 1);
  if ((startKey >> 8) == (endKey >> 8)) {
    if (startIncluded != endIncluded) return invalid();
  } else if (!(startKey < endKey)) {
    return invalid();
  }
  StrokeSlice slice = {0, raw, 1, startIndex, static_cast<int32_t>(endIndex),
                       startFraction == 255 ? 0.0f : startFraction * 0.005f,
                       endFraction == 255 ? 0.0f : endFraction * 0.005f, static_cast<uint8_t>(startIncluded),
                       static_cast<uint8_t>(endIncluded)};
  // The whole stroke is asked as such, so that the raw stroke itself answers it.
  if (startIndex == 0 && startIncluded && (startFraction == 0 || startFraction == 255) && endIncluded &&
      endIndex == last && (endFraction == 255 || endFraction == 0)) {
    slice.partial = 0;
    slice.lastPoint = -1;
  }
  return Ink_getItemForRange(context, ink, &slice, created, nullptr);
}

// ---- metadata

void* Ink_getMetadataImpl(Context*, Ink* ink) { return ink->metadata; }

// The new value is held before the old one goes, so a failed hold keeps the old metadata.
int32_t Ink_setMetadataImpl(Context* context, Ink* ink, void* metadata) {
  if (metadata && !hold(context, metadata)) return 0;
  drop(context, ink->metadata);
  ink->metadata = metadata;
  return 1;
}

}  // namespace ink
