// Interval lists of ink: union, intersection, difference and cuts in place, and the tests on them.
#include "intervals.h"

#include <algorithm>

#include <cmath>

#include "ink_object.h"

namespace ink {
namespace {

constexpr uint8_t kEndExclusive = QE_INK_END_EXCLUSIVE, kStartInclusive = QE_INK_START_INCLUSIVE,
                  kCaret = QE_INK_EMPTY, kEndInclusive = QE_INK_END_INCLUSIVE,
                  kStartExclusive = QE_INK_START_EXCLUSIVE;

bool isCaretSet(const InkSegment* segments, uint32_t count) { return count > 0 && segments[0].from.kind == kCaret; }
bool inclusive(uint8_t kind) { return kind == kStartInclusive || kind == kEndInclusive; }

// An interval that ends at its stroke's end, and one that starts at the next stroke's very beginning.
bool joinsAcross(Bound end, Bound start) {
  return fractionOf(end) == 255 && inclusive(kindOf(end)) && strokeOf(start) == strokeOf(end) + 1 &&
         pointOf(start) == 0 && kindOf(start) == kStartInclusive && (fractionOf(start) == 0 || fractionOf(start) == 255);
}

void eraseRange(IntervalList* list, uint32_t first, uint32_t last) {
  std::memmove(list->segments + first, list->segments + last, sizeof(InkSegment) * (list->count - last));
  list->count -= last - first;
}

bool insertAt(Context* context, IntervalList* list, uint32_t at, const InkSegment& segment) {
  if (!growArray(context, list->segments, list->capacity, list->count + 1)) return false;
  std::memmove(list->segments + at + 1, list->segments + at, sizeof(InkSegment) * (list->count - at));
  list->segments[at] = segment;
  ++list->count;
  return true;
}

// Cuts the storage back to the count (frees it when empty).
void shrink(Context* context, IntervalList* list) {
  if (list->count == 0) {
    release(context, list->segments);
    list->segments = nullptr;
    list->capacity = 0;
    return;
  }
  if (list->capacity == list->count) return;
  void* block = services(context)->memory->reallocateArray(context, list->segments, sizeof(InkSegment), list->count);
  if (!block) return;
  list->segments = static_cast<InkSegment*>(block);
  list->capacity = list->count;
}

// The first interval whose to is not below the bound.
uint32_t firstEndingFrom(const InkSegment* segments, uint32_t count, Bound bound) {
  uint32_t low = 0, high = count;
  while (low < high) {
    const uint32_t middle = (low + high) / 2;
    if (toOf(segments[middle]) < bound) low = middle + 1;
    else high = middle;
  }
  return low;
}

}  // namespace

uint32_t knownSampleCount(const void* object, uint32_t stroke) {
  const auto* ink = static_cast<const Ink*>(object);
  if (!ink || stroke >= ink->rawStrokeCount || ink->rawStrokes[stroke].sampleCount == 0) return kUnknownSampleCount;
  return ink->rawStrokes[stroke].sampleCount;
}

Bound boundAtSample(uint32_t stroke, uint32_t point, float fraction, bool included, uint32_t sampleCount,
                    uint8_t kind) {
  const double f = fraction;
  const uint32_t last = sampleCount - 1;
  uint8_t stored;
  if (f == 0 && point == last) {
    stored = included ? 255 : 0;
  } else {
    stored = static_cast<uint8_t>(saturate<uint32_t>(f * 200 + 0.5));
    if (stored == 200) {
      ++point;
      stored = included && point == last ? 255 : 0;
    }
  }
  return makeBound(stroke, point, stored, kind);
}

Bound boundAt(uint32_t stroke, float position, bool included, uint32_t sampleCount, uint8_t kind) {
  const float whole = std::floor(position);
  return boundAtSample(stroke, saturate<uint32_t>(whole), position - whole, included, sampleCount, kind);
}

float positionValue(Bound b) {
  const uint8_t fraction = fractionOf(b);
  return static_cast<float>(pointOf(b)) + (fraction == 255 ? 0.0f : static_cast<float>(fraction) * 0.005f);
}

void initIntervals(IntervalList* list) { *list = {}; }

void freeIntervals(Context* context, IntervalList* list) {
  release(context, list->segments);
  *list = {};
}

int32_t reserveIntervals(Context* context, IntervalList* list, uint32_t n) {
  return growArray(context, list->segments, list->capacity, n) ? 1 : 0;
}

int32_t pushInterval(Context* context, IntervalList* list, Bound from, Bound to) {
  if (to < from) return 0;
  return insertAt(context, list, list->count, segmentOf(from, to)) ? 1 : 0;
}

int32_t appendIntervals(Context* context, IntervalList* list, const InkSegment* segments, uint32_t count) {
  if (count == 0) return 1;  // an empty list may have no array yet
  if (!growArray(context, list->segments, list->capacity, list->count + count)) return 0;
  if (segments) std::memcpy(list->segments + list->count, segments, sizeof(InkSegment) * count);
  else std::memset(list->segments + list->count, 0, sizeof(InkSegment) * count);
  list->count += count;
  return 1;
}

int32_t isNormalized(const InkSegment* segments, uint32_t count) {
  for (uint32_t i = 1; i < count; ++i) {
    if (segments[i - 1].to.kind == kCaret) return 1;
    const Bound end = toOf(segments[i - 1]), start = fromOf(segments[i]);
    if (!(end < start) || joinsAcross(end, start)) return 0;
  }
  return 1;
}

int32_t normalizeIntervals(Context* context, IntervalList* list) {
  if (list->count < 2) return 1;
  IntervalList normal;
  initIntervals(&normal);
  if (!reserveIntervals(context, &normal, list->count)) return 0;
  normal.segments[normal.count++] = list->segments[0];
  for (uint32_t i = 1; i < list->count; ++i)
    if (!addInterval(context, &normal, fromOf(list->segments[i]), toOf(list->segments[i]))) {
      freeIntervals(context, &normal);
      return 0;
    }
  freeIntervals(context, list);
  *list = normal;
  return 1;
}

int32_t findInterval(const InkSegment* segments, uint32_t count, Bound bound, uint32_t* index) {
  uint32_t low = 0, high = count;
  while (low < high) {
    const uint32_t middle = (low + high) / 2;
    if (bound < fromOf(segments[middle])) {
      high = middle;
    } else if (bound <= toOf(segments[middle])) {
      if (index) *index = middle;
      return 1;
    } else {
      low = middle + 1;
    }
  }
  if (index) *index = low;
  return 0;
}

int32_t lookupCursor(const InkSegment* segments, uint32_t count, Bound bound, bool included, uint32_t* index) {
  uint32_t at = 0;
  if (findInterval(segments, count, bound, &at)) {
    *index = at;
    return 1;
  }
  *index = at;
  // An exclusive start exactly at the cursor holds an exclusive cursor.
  return !included && at < count && fromOf(segments[at]) == withKind(bound, kStartExclusive);
}

int32_t addInterval(Context* context, IntervalList* list, Bound from, Bound to) {
  if (kindOf(from) == kCaret || isCaretSet(list->segments, list->count)) return 1;
  if (to < from) return 0;
  // The first interval that overlaps or touches [from, to], if any, and every one after it that does.
  const uint32_t first = firstEndingFrom(list->segments, list->count, from > 2 ? from - 2 : 0);
  uint32_t last = first;
  Bound newFrom = from, newTo = to;
  while (last < list->count && fromOf(list->segments[last]) <= to + 2) {
    newFrom = std::min(newFrom, fromOf(list->segments[last]));
    newTo = std::max(newTo, toOf(list->segments[last]));
    ++last;
  }
  uint32_t at = first;
  if (last > first) {
    list->segments[first] = segmentOf(newFrom, newTo);
    eraseRange(list, first + 1, last);
  } else if (!insertAt(context, list, first, segmentOf(newFrom, newTo))) {
    return 0;
  }
  // Across a stroke boundary, an end at the stroke's end and a start at the next one's beginning are one.
  if (at + 1 < list->count && joinsAcross(toOf(list->segments[at]), fromOf(list->segments[at + 1]))) {
    list->segments[at].to = list->segments[at + 1].to;
    eraseRange(list, at + 1, at + 2);
  }
  if (at > 0 && joinsAcross(toOf(list->segments[at - 1]), fromOf(list->segments[at]))) {
    list->segments[at - 1].to = list->segments[at].to;
    eraseRange(list, at, at + 1);
  }
  return 1;
}

int32_t addIntervals(Context* context, IntervalList* list, const InkSegment* segments, uint32_t count) {
  if (count == 0 || isCaretSet(segments, count) || isCaretSet(list->segments, list->count)) return 1;
  for (uint32_t i = 0; i < count; ++i)
    if (!addInterval(context, list, fromOf(segments[i]), toOf(segments[i]))) return 0;
  shrink(context, list);
  return 1;
}

int32_t restrictToInterval(Context*, IntervalList* list, Bound from, Bound to) {
  if (list->count == 0) return 1;
  if (kindOf(from) == kCaret || isCaretSet(list->segments, list->count)) {
    list->count = 0;
    return 1;
  }
  if (to < from) return 0;
  uint32_t kept = 0;
  for (uint32_t i = 0; i < list->count; ++i) {
    Bound a = fromOf(list->segments[i]), b = toOf(list->segments[i]);
    if (b < from || a > to) continue;
    if (a < from) a = from;
    if (b > to) b = to;
    list->segments[kept++] = segmentOf(a, b);
  }
  list->count = kept;
  return 1;
}

int32_t intersectIntervals(Context* context, IntervalList* list, const InkSegment* segments, uint32_t count) {
  if (list->count == 0 || count == 0) {
    list->count = 0;
    shrink(context, list);
    return 1;
  }
  if (isCaretSet(segments, count) || isCaretSet(list->segments, list->count)) {
    list->count = 0;
    return 1;
  }
  if (count == 1) return restrictToInterval(context, list, fromOf(segments[0]), toOf(segments[0]));
  IntervalList copy;
  initIntervals(&copy);
  if (!appendIntervals(context, &copy, list->segments, list->count)) return 0;
  list->count = 0;
  int32_t result = 1;
  for (uint32_t k = 0; k < count && result; ++k) {
    const Bound from = fromOf(segments[k]), to = toOf(segments[k]);
    if (to < from) {
      result = 0;
      break;
    }
    for (uint32_t i = 0; i < copy.count; ++i) {
      Bound a = fromOf(copy.segments[i]), b = toOf(copy.segments[i]);
      if (b < from || a > to) continue;
      if (!pushInterval(context, list, std::max(a, from), std::min(b, to))) {
        result = 0;
        break;
      }
    }
  }
  freeIntervals(context, &copy);
  if (result) shrink(context, list);
  return result;
}

int32_t removeInterval(Context* context, IntervalList* list, const void* ink, Bound from, Bound to) {
  if (to < from) return 0;
  if (kindOf(from) == kCaret) return 1;
  // The piece left before the removed range ends just before it.
  Bound leftEnd;
  const bool atStrokeStart = pointOf(from) == 0 && kindOf(from) == kStartInclusive &&
                             (fractionOf(from) == 0 || fractionOf(from) == 255);
  if (atStrokeStart && strokeOf(from) > 0) {
    const uint32_t previous = strokeOf(from) - 1;
    leftEnd = makeBound(previous, knownSampleCount(ink, previous) - 1, 255, kEndInclusive);
  } else if (kindOf(from) == kStartInclusive) {
    leftEnd = withKind(fractionOf(from) == 255 ? (from & ~Bound{0xFF00}) : from, kEndExclusive);
  } else {
    leftEnd = withKind(from, kEndInclusive);
  }
  const bool noLeft = atStrokeStart && strokeOf(from) == 0;
  // The piece left after it starts just after it.
  Bound rightStart;
  if (fractionOf(to) == 255) {
    const uint32_t next = strokeOf(to) + 1;
    rightStart = makeBound(next, 0, knownSampleCount(ink, next) == 1 ? 255 : 0, kStartInclusive);
  } else if (kindOf(to) == kEndInclusive) {
    rightStart = withKind(to, kStartExclusive);
  } else {
    rightStart = withKind(to, kStartInclusive);
    const auto* owner = static_cast<const Ink*>(ink);
    if (owner && strokeOf(to) < owner->rawStrokeCount && owner->rawStrokes[strokeOf(to)].stroke &&
        owner->rawStrokes[strokeOf(to)].sampleCount != 0 &&
        pointOf(to) == owner->rawStrokes[strokeOf(to)].sampleCount - 1 && fractionOf(to) == 0)
      rightStart |= Bound{255} << 8;
  }
  uint32_t i = firstEndingFrom(list->segments, list->count, from);
  while (i < list->count && fromOf(list->segments[i]) <= to) {
    const Bound a = fromOf(list->segments[i]), b = toOf(list->segments[i]);
    const bool keepLeft = !noLeft && a < from && a <= leftEnd;
    const bool keepRight = b > to && rightStart <= b;
    if (keepLeft && keepRight) {
      if (!insertAt(context, list, i + 1, segmentOf(rightStart, b))) return 0;
      list->segments[i] = segmentOf(a, leftEnd);
      return 1;
    }
    if (keepLeft) {
      list->segments[i++] = segmentOf(a, leftEnd);
    } else if (keepRight) {
      list->segments[i++] = segmentOf(rightStart, b);
    } else {
      eraseRange(list, i, i + 1);
    }
  }
  return 1;
}

int32_t removeIntervals(Context* context, IntervalList* list, const void* ink, const InkSegment* segments,
                        uint32_t count) {
  for (uint32_t k = 0; k < count; ++k)
    if (!removeInterval(context, list, ink, fromOf(segments[k]), toOf(segments[k]))) return 0;
  shrink(context, list);
  return 1;
}

int32_t intervalsEqual(const InkSegment* a, uint32_t countA, const InkSegment* b, uint32_t countB) {
  return countA == countB && (countA == 0 || std::memcmp(a, b, sizeof(InkSegment) * countA) == 0);
}

int32_t compareIntervalBounds(const InkSegment* a, uint32_t countA, const InkSegment* b, uint32_t countB,
                              uint32_t* flags) {
  *flags = 0;
  if (countA != countB) {
    *flags = 4;
    return 0;
  }
  for (uint32_t i = 0; i < countA; ++i) {
    const Bound af = fromOf(a[i]), bf = fromOf(b[i]), at = toOf(a[i]), bt = toOf(b[i]);
    if (af != bf) {
      if (placeOf(af) != placeOf(bf) || (pointOf(af) == 0 && fractionOf(af) == 0)) {
        *flags = 4;
        return 0;
      }
      *flags |= kindOf(bf) == kStartInclusive ? 2 : 1;
    }
    if (at != bt) {
      if (placeOf(at) != placeOf(bt)) {
        *flags = 4;
        return 0;
      }
      *flags |= kindOf(bt) == kEndInclusive ? 2 : 1;
    }
  }
  return *flags == 0;
}

int32_t compareIntervals(const InkSegment* a, uint32_t countA, const InkSegment* b, uint32_t countB) {
  const uint32_t common = std::min(countA, countB);
  for (uint32_t i = 0; i < common; ++i) {
    const Bound x[2] = {fromOf(a[i]), toOf(a[i])}, y[2] = {fromOf(b[i]), toOf(b[i])};
    for (int k = 0; k < 2; ++k)
      if (x[k] != y[k]) return x[k] < y[k] ? -1 : 1;
  }
  return countA == countB ? 0 : (countA < countB ? -1 : 1);
}

int32_t intersectsInterval(const InkSegment* segments, uint32_t count, Bound from, Bound to) {
  if (count == 0 || isCaretSet(segments, count) || kindOf(from) == kCaret || to < from) return 0;
  const uint32_t i = firstEndingFrom(segments, count, from);
  return i < count && fromOf(segments[i]) <= to;
}

int32_t touchesInterval(const InkSegment* segments, uint32_t count, Bound from, Bound to) {
  if (count == 0 || isCaretSet(segments, count) || kindOf(from) == kCaret || to < from) return 0;
  const uint32_t i = firstEndingFrom(segments, count, from > 2 ? from - 2 : 0);
  return i < count && fromOf(segments[i]) <= to + 2;
}

int32_t intersectsIntervals(const InkSegment* a, uint32_t countA, const InkSegment* b, uint32_t countB) {
  if (countA == 0 || countB == 0 || isCaretSet(a, countA) || isCaretSet(b, countB)) return 0;
  for (uint32_t i = 0; i < countB; ++i)
    if (intersectsInterval(a, countA, fromOf(b[i]), toOf(b[i]))) return 1;
  return 0;
}

int32_t containsInterval(const InkSegment* segments, uint32_t count, Bound from, Bound to) {
  if (to < from) return 0;
  uint32_t at = 0;
  return findInterval(segments, count, from, &at) && to <= toOf(segments[at]);
}

int32_t containsIntervals(const InkSegment* a, uint32_t countA, const InkSegment* b, uint32_t countB) {
  if (countB == 0) return 0;
  for (uint32_t i = 0; i < countB; ++i)
    if (!containsInterval(a, countA, fromOf(b[i]), toOf(b[i]))) return 0;
  return 1;
}

namespace {

bool cutsNothing(Bound b) {
  return fractionOf(b) == 255 || (pointOf(b) == 0 && fractionOf(b) == 0);
}

// Splits the interval that holds the bound's position strictly inside it; the position goes to neither part.
bool cutAt(Context* context, IntervalList* list, Bound bound, uint8_t listedKind, BoundList* out) {
  if (cutsNothing(bound)) return true;
  uint32_t at = 0;
  if (!findInterval(list->segments, list->count, withKind(bound, kCaret), &at)) return true;
  const Bound a = fromOf(list->segments[at]), b = toOf(list->segments[at]);
  if (placeOf(a) == placeOf(bound) || placeOf(b) == placeOf(bound)) return true;
  if (!insertAt(context, list, at + 1, segmentOf(withKind(bound, kStartExclusive), b))) return false;
  list->segments[at] = segmentOf(a, withKind(bound, kEndExclusive));
  if (!out) return true;
  if (!growArray(context, out->bounds, out->capacity, out->count + 1)) return false;
  out->bounds[out->count++] = withKind(bound, listedKind);
  return true;
}

}  // namespace

int32_t cutIntervals(Context* context, IntervalList* list, const InkSegment* cuts, uint32_t count, BoundList* out) {
  for (uint32_t k = 0; k < count; ++k) {
    const Bound from = fromOf(cuts[k]), to = toOf(cuts[k]);
    if (placeOf(from) == placeOf(to)) continue;
    if (!cutAt(context, list, from, kStartInclusive, out) || !cutAt(context, list, to, kEndInclusive, out)) return 0;
  }
  return 1;
}

int32_t addPositions(Context* context, IntervalList* list, const Bound* bounds, uint32_t count) {
  for (uint32_t k = 0; k < count; ++k)
    if (!addInterval(context, list, withKind(bounds[k], kStartInclusive), withKind(bounds[k], kEndInclusive)))
      return 0;
  return 1;
}

uint32_t countStrokes(const InkSegment* segments, uint32_t count) {
  uint32_t strokes = 0;
  for (uint32_t i = 0; i < count; ++i) strokes += segments[i].to.rawIndex - segments[i].from.rawIndex + 1;
  return strokes;
}

void getStrokeSlice(const InkSegment* segments, uint32_t count, uint32_t k, StrokeSlice* out) {
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t covered = segments[i].to.rawIndex - segments[i].from.rawIndex + 1;
    if (k >= covered) {
      k -= covered;
      continue;
    }
    const InkPosition& from = segments[i].from;
    const InkPosition& to = segments[i].to;
    *out = {i, from.rawIndex + k, 0, 0, -1, 0.0f, 0.0f, 1, 1};
    if (k == 0 && !(from.sampleIndex == 0 && from.fraction == 0 && from.kind == kStartInclusive)) {
      out->partial = 1;
      out->firstPoint = from.sampleIndex;
      out->firstFraction = from.fraction == 255 ? 0.0f : from.fraction * 0.005f;
      out->firstInclusive = from.kind == kStartInclusive;
    }
    if (k == covered - 1 && to.fraction != 255) {
      out->partial = 1;
      out->lastPoint = to.sampleIndex;
      out->lastFraction = to.fraction * 0.005f;
      out->lastInclusive = to.kind == kEndInclusive;
    }
    return;
  }
}

namespace {

// A bound of a re-expressed on the stroke that the b interval [bf, bt] becomes.
Bound localize(const void* ink, Bound c, Bound bf, Bound bt, uint32_t base) {
  // Stroke indexes stay 32 bits wide: a cut to 16 bits would fold far strokes onto near ones.
  const uint32_t stroke = strokeOf(c) - strokeOf(bf) + base;
  const uint32_t n = knownSampleCount(ink, stroke);
  const uint8_t kind = kindOf(c);
  const Bound end = makeBound(stroke, n - 1, 255, kind == kStartInclusive ? kStartInclusive : kEndInclusive);
  uint32_t point = pointOf(c);
  uint32_t f0 = 0, top = 200;
  if (strokeOf(c) == strokeOf(bf)) {
    point = pointOf(c) - pointOf(bf);
    f0 = point == 0 ? fractionOf(bf) : 0;
  }
  if (strokeOf(c) == strokeOf(bt) && pointOf(c) == pointOf(bt)) {
    top = fractionOf(bt);
    if (placeOf(c) == placeOf(bt) && inclusive(kind) && inclusive(kindOf(bt))) return end;
  }
  if (strokeOf(c) != strokeOf(bf) && strokeOf(c) != strokeOf(bt)) return makeBound(stroke, point, fractionOf(c), kind);
  if (fractionOf(c) == 255 || top == 255 || f0 == 255) return end;
  int32_t fraction = fractionOf(c);
  if (top != f0) {
    fraction = (static_cast<int32_t>(fractionOf(c)) - static_cast<int32_t>(f0)) * 200 /
               (static_cast<int32_t>(top) - static_cast<int32_t>(f0));
    if (fraction == 200) {
      ++point;
      fraction = 0;
      if (point == n - 1) return end;
    }
  }
  return makeBound(stroke, point, static_cast<uint8_t>(fraction), kind);
}

}  // namespace

int32_t relativizeIntervals(Context* context, const void* ink, const InkSegment* a, uint32_t countA,
                            const InkSegment* b, uint32_t countB, uint32_t base, IntervalList* out) {
  out->count = 0;
  if (!reserveIntervals(context, out, countA)) return 0;
  if (!containsIntervals(b, countB, a, countA)) return 0;
  uint32_t next = 0;
  uint32_t strokeBase = base;
  for (uint32_t j = 0; j < countB; ++j) {
    const Bound bf = fromOf(b[j]), bt = toOf(b[j]);
    while (next < countA && intersectsIntervals(&b[j], 1, &a[next], 1)) {
      const Bound from = localize(ink, fromOf(a[next]), bf, bt, strokeBase);
      const Bound to = localize(ink, toOf(a[next]), bf, bt, strokeBase);
      if (!addInterval(context, out, from, to)) return 0;
      ++next;
    }
    strokeBase += strokeOf(bt) - strokeOf(bf) + 1;
  }
  return 1;
}

}  // namespace ink
