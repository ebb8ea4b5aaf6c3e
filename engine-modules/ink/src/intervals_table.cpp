// The table of interval operations that the module publishes for its intervals objects (module table
// slot 1): the operations on objects, and the ones that ask the ink for the pieces a list covers.
#include "ink_store.h"
#include "tables.h"

namespace ink {
namespace {

struct View {
  const InkSegment* segments = nullptr;
  uint32_t count = 0;
  void* ink = nullptr;
};
View viewOf(Context* context, const void* self) {
  View view;
  const auto* methods = methodsOf<IntervalsMethods>(self);
  methods->getSegments(context, self, &view.segments, &view.count);
  view.ink = methods->getInk(context, self);
  return view;
}

// The ink's piece for slice k of a list; none when the list's ink is not an ink of this module.
void* pieceFor(Context* context, void* ink, const InkSegment* segments, uint32_t count, uint32_t k, uint8_t* owned,
               StrokeSlice* slice) {
  *owned = 0;
  if (!isA(context, ink, QE_Ink)) return nullptr;
  getStrokeSlice(segments, count, k, slice);
  return Ink_getItemForRange(context, static_cast<Ink*>(ink), slice, owned, nullptr);
}

void discardOwned(Context* context, void* piece, uint8_t owned) {
  if (piece && owned) services(context)->types->discardObject(context, piece);
}

uint32_t getIntervalCount(Context* context, const void* self) { return viewOf(context, self).count; }

int32_t getIntervalAt(Context* context, const void* self, uint32_t index, QeInkInterval* out) {
  const InkSegment& s = viewOf(context, self).segments[index];
  *out = {static_cast<int32_t>(s.from.rawIndex), positionValue(fromOf(s)),
          static_cast<uint8_t>(s.from.kind == QE_INK_START_INCLUSIVE), static_cast<int32_t>(s.to.rawIndex),
          positionValue(toOf(s)), static_cast<uint8_t>(s.to.kind == QE_INK_END_INCLUSIVE)};
  return 1;
}

int32_t lookup(Context* context, const void* self, const InkCursor* cursor, uint32_t* index) {
  const View view = viewOf(context, self);
  const uint32_t stroke = static_cast<uint32_t>(cursor->stroke);
  const Bound bound = boundAt(stroke, cursor->point, cursor->included != 0, knownSampleCount(view.ink, stroke),
                              cursor->included ? QE_INK_END_INCLUSIVE : QE_INK_END_EXCLUSIVE);
  return lookupCursor(view.segments, view.count, bound, cursor->included != 0, index);
}

int32_t intersects(Context* context, const void* self, const void* other) {
  const View a = viewOf(context, self), b = viewOf(context, other);
  return a.ink == b.ink && intersectsIntervals(a.segments, a.count, b.segments, b.count);
}
int32_t includes(Context* context, const void* self, const void* other) {
  const View a = viewOf(context, self), b = viewOf(context, other);
  return a.ink == b.ink && containsIntervals(a.segments, a.count, b.segments, b.count);
}
int32_t equals(Context* context, const void* self, const void* other) {
  const View a = viewOf(context, self), b = viewOf(context, other);
  return a.ink == b.ink && intervalsEqual(a.segments, a.count, b.segments, b.count);
}

// Calls use(piece) for the ink's piece of every slice of a list, and lets go of pieces made for the call.
template <typename Use>
void forEachPiece(Context* context, void* ink, const InkSegment* segments, uint32_t count, Use use) {
  const uint32_t n = countStrokes(segments, count);
  for (uint32_t k = 0; k < n; ++k) {
    uint8_t owned;
    StrokeSlice slice;
    void* piece = pieceFor(context, ink, segments, count, k, &owned, &slice);
    if (!piece) continue;
    use(piece);
    discardOwned(context, piece, owned);
  }
}

float getIntervalsLength(Context* context, const InkSegment* segments, uint32_t count, void* ink) {
  float sum = 0;
  forEachPiece(context, ink, segments, count, [&](void* piece) {
    float length = 0;
    items(context)->getItemLength(context, piece, &length);
    sum += length;
  });
  return sum;
}

void getIntervalsExtent(Context* context, const InkSegment* segments, uint32_t count, void* ink, _qeExtent* out) {
  *out = {kFloatMax, kFloatMax, -kFloatMax, -kFloatMax};
  forEachPiece(context, ink, segments, count, [&](void* piece) {
    _qeExtent e;
    items(context)->getItemExtent(context, piece, &e);
    if (e.xMin < out->xMin) out->xMin = e.xMin;
    if (e.yMin < out->yMin) out->yMin = e.yMin;
    if (e.xMax > out->xMax) out->xMax = e.xMax;
    if (e.yMax > out->yMax) out->yMax = e.yMax;
  });
}

float getLength(Context* context, const void* self) {
  const View view = viewOf(context, self);
  return getIntervalsLength(context, view.segments, view.count, view.ink);
}
int32_t getExtent(Context* context, const void* self, _qeExtent* out) {
  const View view = viewOf(context, self);
  getIntervalsExtent(context, view.segments, view.count, view.ink, out);
  return 1;
}
char* toString(Context* context, const void* self) {
  const View view = viewOf(context, self);
  return formatIntervals(context, view.segments, view.count);
}
uint32_t getStrokeCount(Context* context, const void* self) {
  const View view = viewOf(context, self);
  return countStrokes(view.segments, view.count);
}

void* getStrokeAt(Context* context, const void* self, uint32_t k, uint8_t* owned) {
  const View view = viewOf(context, self);
  uint8_t made = 0;
  StrokeSlice slice;
  void* piece = pieceFor(context, view.ink, view.segments, view.count, k, &made, &slice);
  if (owned) *owned = made;
  return piece;
}

void* getStrokeAtWithOrigin(Context* context, const void* self, uint32_t k, uint8_t* owned, uint8_t origin[10]) {
  const View view = viewOf(context, self);
  uint8_t made = 0;
  StrokeSlice slice;
  void* piece = pieceFor(context, view.ink, view.segments, view.count, k, &made, &slice);
  if (owned) *owned = made;
  if (!piece) return nullptr;
  const uint32_t n = slice.partial ? knownSampleCount(view.ink, slice.stroke)
                                   : itemMethods(piece)->stroke.getSampleCount(context, piece);
  sliceOrigin(slice, n, origin);
  return piece;
}

void clearIntervals(Context*, IntervalList* list) { list->count = 0; }

}  // namespace

const IntervalsOps kIntervalsOps = {
    getIntervalCount,   getIntervalAt,      lookup,              intersects,          includes,
    equals,             getLength,          getExtent,           toString,            getStrokeCount,
    getStrokeAt,        getStrokeAtWithOrigin, initIntervals,    freeIntervals,       reserveIntervals,
    clearIntervals,     pushInterval,       appendIntervals,     normalizeIntervals,  isNormalized,
    findInterval,       addInterval,        addIntervals,        restrictToInterval,  intersectIntervals,
    removeInterval,     removeIntervals,    intervalsEqual,      compareIntervalBounds, compareIntervals,
    intersectsInterval, touchesInterval,    intersectsIntervals, containsInterval,    containsIntervals,
    cutIntervals,       addPositions,       wouldCut,            countStrokes,        getStrokeSlice,
    appendStrokeSlices, getStrokeSliceInterval, getStrokeRank,   relativizeIntervals, getIntervalsLength,
    getIntervalsExtent, formatIntervals,    parseIntervals,
};

}  // namespace ink

namespace ink {
// Other modules call the table through its published form.
static_assert(sizeof(IntervalsOps) == sizeof(QeInkIntervalsOps) &&
                  offsetof(IntervalsOps, addIntervals) == offsetof(QeInkIntervalsOps, addIntervals) &&
                  offsetof(IntervalsOps, formatIntervals) == offsetof(QeInkIntervalsOps, formatIntervals) &&
                  offsetof(IntervalsOps, parseIntervals) == offsetof(QeInkIntervalsOps, parseIntervals) &&
                  offsetof(IntervalsOps, initIntervalArray) == offsetof(QeInkIntervalsOps, initIntervalArray) &&
                  sizeof(IntervalList) == sizeof(QeInkIntervalList),
              "published interval operations");
}  // namespace ink
