// Intervals of ink: bounds as ordered 64-bit keys, interval lists in normal form and their operations.
#pragma once

#include "records.h"

namespace ink {

// stroke (bits 32-63), point (16-31), fraction (8-15: 1/200 of a step, 255 at the stroke's last sample), kind.
using Bound = uint64_t;
constexpr uint32_t kUnknownSampleCount = 32768;

constexpr uint8_t kindOf(Bound b) { return static_cast<uint8_t>(b); }
constexpr uint8_t fractionOf(Bound b) { return static_cast<uint8_t>(b >> 8); }
constexpr uint16_t pointOf(Bound b) { return static_cast<uint16_t>(b >> 16); }
constexpr uint32_t strokeOf(Bound b) { return static_cast<uint32_t>(b >> 32); }
constexpr Bound makeBound(uint32_t stroke, uint32_t point, uint8_t fraction, uint8_t kind) {
  return uint64_t{stroke} << 32 | uint64_t{point & 0xFFFFu} << 16 | uint64_t{fraction} << 8 | kind;
}
constexpr Bound withKind(Bound b, uint8_t kind) { return (b & ~Bound{0xFF}) | kind; }
constexpr Bound placeOf(Bound b) { return b & ~Bound{0xFF}; }

inline Bound boundOf(const InkPosition& p) {
  return makeBound(p.rawIndex, p.sampleIndex, p.fraction, p.kind);
}
inline InkPosition positionOf(Bound b) {
  return {kindOf(b), fractionOf(b), pointOf(b), strokeOf(b)};
}
inline Bound fromOf(const InkSegment& s) { return boundOf(s.from); }
inline Bound toOf(const InkSegment& s) { return boundOf(s.to); }
inline InkSegment segmentOf(Bound from, Bound to) { return {positionOf(from), positionOf(to)}; }

// The sample count of a raw stroke of the ink (32768 when unknown: no ink, no stroke, a count of 0).
uint32_t knownSampleCount(const void* ink, uint32_t stroke);

// A caller's position (sample + fraction) as a bound, with the canonical fraction at the last sample.
Bound boundAt(uint32_t stroke, float position, bool inclusive, uint32_t sampleCount, uint8_t kind);
// The same from a sample index and the fraction of the step after it.
Bound boundAtSample(uint32_t stroke, uint32_t point, float fraction, bool inclusive, uint32_t sampleCount, uint8_t kind);
// The caller's float position of a bound (fraction 255 adds nothing).
float positionValue(Bound b);

// The part of one raw stroke that a list covers.
struct StrokeSlice {
  uint32_t intervalIndex;
  uint32_t stroke;
  uint8_t partial;
  uint32_t firstPoint;
  int32_t lastPoint;  // -1: to the end of the stroke
  float firstFraction;
  float lastFraction;
  uint8_t firstInclusive;
  uint8_t lastInclusive;
};

struct BoundList {
  Bound* bounds;
  uint32_t count;
  uint32_t capacity;
};

void initIntervals(IntervalList* list);
void freeIntervals(Context* context, IntervalList* list);
int32_t reserveIntervals(Context* context, IntervalList* list, uint32_t n);
int32_t pushInterval(Context* context, IntervalList* list, Bound from, Bound to);
int32_t appendIntervals(Context* context, IntervalList* list, const InkSegment* segments, uint32_t count);
int32_t normalizeIntervals(Context* context, IntervalList* list);
int32_t isNormalized(const InkSegment* segments, uint32_t count);
int32_t findInterval(const InkSegment* segments, uint32_t count, Bound bound, uint32_t* index);
int32_t lookupCursor(const InkSegment* segments, uint32_t count, Bound bound, bool inclusive, uint32_t* index);
int32_t addInterval(Context* context, IntervalList* list, Bound from, Bound to);
int32_t addIntervals(Context* context, IntervalList* list, const InkSegment* segments, uint32_t count);
int32_t restrictToInterval(Context* context, IntervalList* list, Bound from, Bound to);
int32_t intersectIntervals(Context* context, IntervalList* list, const InkSegment* segments, uint32_t count);
int32_t removeInterval(Context* context, IntervalList* list, const void* ink, Bound from, Bound to);
int32_t removeIntervals(Context* context, IntervalList* list, const void* ink, const InkSegment* segments,
                        uint32_t count);
int32_t intervalsEqual(const InkSegment* a, uint32_t countA, const InkSegment* b, uint32_t countB);
int32_t compareIntervalBounds(const InkSegment* a, uint32_t countA, const InkSegment* b, uint32_t countB,
                              uint32_t* flags);
int32_t compareIntervals(const InkSegment* a, uint32_t countA, const InkSegment* b, uint32_t countB);
int32_t intersectsInterval(const InkSegment* segments, uint32_t count, Bound from, Bound to);
int32_t touchesInterval(const InkSegment* segments, uint32_t count, Bound from, Bound to);
int32_t intersectsIntervals(const InkSegment* a, uint32_t countA, const InkSegment* b, uint32_t countB);
int32_t containsInterval(const InkSegment* segments, uint32_t count, Bound from, Bound to);
int32_t containsIntervals(const InkSegment* a, uint32_t countA, const InkSegment* b, uint32_t countB);
int32_t cutIntervals(Context* context, IntervalList* list, const InkSegment* cuts, uint32_t count, BoundList* out);
int32_t addPositions(Context* context, IntervalList* list, const Bound* bounds, uint32_t count);
uint32_t countStrokes(const InkSegment* segments, uint32_t count);
void getStrokeSlice(const InkSegment* segments, uint32_t count, uint32_t k, StrokeSlice* out);
int32_t relativizeIntervals(Context* context, const void* ink, const InkSegment* a, uint32_t countA,
                            const InkSegment* b, uint32_t countB, uint32_t base, IntervalList* out);

// ---- the published operation table (module table slot 1)

using InkCursor = QeInkCursor;
struct StrokeSlices {
  StrokeSlice* slices;
  uint32_t count;
  uint32_t capacity;
};

// The 48 interval operations in their published order; "self" and "other" are intervals objects.
struct IntervalsOps {
  uint32_t (*getIntervalCount)(Context*, const void* self);                                   // 0
  int32_t (*getIntervalAt)(Context*, const void* self, uint32_t index, QeInkInterval* out);  // 1
  int32_t (*lookup)(Context*, const void* self, const InkCursor* cursor, uint32_t* index);   // 2
  int32_t (*intersects)(Context*, const void* self, const void* other);                      // 3
  int32_t (*includes)(Context*, const void* self, const void* other);                        // 4
  int32_t (*equals)(Context*, const void* self, const void* other);                          // 5
  float (*getLength)(Context*, const void* self);                                            // 6
  int32_t (*getExtent)(Context*, const void* self, _qeExtent* out);                          // 7
  char* (*toString)(Context*, const void* self);                                             // 8
  uint32_t (*getStrokeCount)(Context*, const void* self);                                    // 9
  void* (*getStrokeAt)(Context*, const void* self, uint32_t k, uint8_t* owned);              // 10
  void* (*getStrokeAtWithOrigin)(Context*, const void* self, uint32_t k, uint8_t* owned, uint8_t origin[10]);  // 11
  void (*initIntervalArray)(IntervalList*);                                                  // 12
  void (*freeIntervalArray)(Context*, IntervalList*);                                        // 13
  int32_t (*reserveIntervals)(Context*, IntervalList*, uint32_t n);                          // 14
  void (*clearIntervals)(Context*, IntervalList*);                                           // 15
  int32_t (*pushInterval)(Context*, IntervalList*, Bound from, Bound to);                    // 16
  int32_t (*appendIntervals)(Context*, IntervalList*, const InkSegment*, uint32_t n);        // 17
  int32_t (*normalizeIntervals)(Context*, IntervalList*);                                    // 18
  int32_t (*isNormalized)(const InkSegment*, uint32_t);                                      // 19
  int32_t (*findInterval)(const InkSegment*, uint32_t, Bound, uint32_t* index);              // 20
  int32_t (*addInterval)(Context*, IntervalList*, Bound from, Bound to);                     // 21
  int32_t (*addIntervals)(Context*, IntervalList*, const InkSegment*, uint32_t);             // 22
  int32_t (*restrictToInterval)(Context*, IntervalList*, Bound from, Bound to);              // 23
  int32_t (*intersectIntervals)(Context*, IntervalList*, const InkSegment*, uint32_t);       // 24
  int32_t (*removeInterval)(Context*, IntervalList*, const void* ink, Bound from, Bound to);  // 25
  int32_t (*removeIntervals)(Context*, IntervalList*, const void* ink, const InkSegment*, uint32_t);  // 26
  int32_t (*intervalsEqual)(const InkSegment*, uint32_t, const InkSegment*, uint32_t);       // 27
  int32_t (*compareIntervalBounds)(const InkSegment*, uint32_t, const InkSegment*, uint32_t, uint32_t* flags);  // 28
  int32_t (*compareIntervals)(const InkSegment*, uint32_t, const InkSegment*, uint32_t);     // 29
  int32_t (*intersectsInterval)(const InkSegment*, uint32_t, Bound from, Bound to);          // 30
  int32_t (*touchesInterval)(const InkSegment*, uint32_t, Bound from, Bound to);             // 31
  int32_t (*intersectsIntervals)(const InkSegment*, uint32_t, const InkSegment*, uint32_t);  // 32
  int32_t (*containsInterval)(const InkSegment*, uint32_t, Bound from, Bound to);            // 33
  int32_t (*containsIntervals)(const InkSegment*, uint32_t, const InkSegment*, uint32_t);    // 34
  int32_t (*cutIntervals)(Context*, IntervalList*, const InkSegment* cuts, uint32_t, BoundList* out);  // 35
  int32_t (*addPositions)(Context*, IntervalList*, const Bound*, uint32_t);                  // 36
  int32_t (*wouldCut)(const IntervalList*, const InkSegment* cuts, uint32_t);                // 37
  uint32_t (*countStrokes)(const InkSegment*, uint32_t);                                     // 38
  void (*getStrokeSlice)(const InkSegment*, uint32_t, uint32_t k, StrokeSlice* out);         // 39
  int32_t (*appendStrokeSlices)(Context*, const InkSegment*, uint32_t, StrokeSlices* out);   // 40
  int32_t (*getStrokeSliceInterval)(const InkSegment*, uint32_t, uint32_t k, const void* ink, InkSegment* out);  // 41
  int32_t (*getStrokeRank)(const InkSegment*, uint32_t, uint32_t stroke);                    // 42
  int32_t (*relativizeIntervals)(Context*, const void* ink, const InkSegment*, uint32_t, const InkSegment*, uint32_t,
                                 uint32_t base, IntervalList* out);                          // 43
  float (*getIntervalsLength)(Context*, const InkSegment*, uint32_t, void* ink);             // 44
  void (*getIntervalsExtent)(Context*, const InkSegment*, uint32_t, void* ink, _qeExtent* out);  // 45
  char* (*formatIntervals)(Context*, const InkSegment*, uint32_t);                           // 46
  int32_t (*parseIntervals)(Context*, IntervalList*, const char* text, const void* ink);     // 47
};
static_assert(sizeof(IntervalsOps) == 48 * sizeof(void*), "48 operations");
extern const IntervalsOps kIntervalsOps;

int32_t wouldCut(const IntervalList* list, const InkSegment* cuts, uint32_t count);
int32_t appendStrokeSlices(Context* context, const InkSegment* segments, uint32_t count, StrokeSlices* out);
int32_t getStrokeSliceInterval(const InkSegment* segments, uint32_t count, uint32_t k, const void* ink,
                               InkSegment* out);
int32_t getStrokeRank(const InkSegment* segments, uint32_t count, uint32_t stroke);
// The origin record of a slice, laid out as a stroke id; n is the sample count of the stroke it shows.
void sliceOrigin(const StrokeSlice& slice, uint32_t n, uint8_t origin[10]);

// The text form: "[0:0,0:5]U]1:2.5,2:0[". Parsing reports INVALID_ARGUMENT with its message.
int32_t parseIntervals(Context* context, IntervalList* list, const char* text, const void* ink);
// A zero-terminated text (freed with release()), or null when memory fails.
char* formatIntervals(Context* context, const InkSegment* segments, uint32_t count);

}  // namespace ink
