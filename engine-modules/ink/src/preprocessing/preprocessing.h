// Recognition-input preprocessing: the ink mapping, feature extraction and the preprocessors, working on
// the strokes of an ink as arrays of (x, y) points. Memory comes from the engine context.
#pragma once

#include <cstdint>
#include <cstring>

#include "qe/module.h"
#include "qe/preprocessing.h"

namespace preprocessing {

using Context = QeModuleContext;

template <typename T>
struct Array {
  T* items = nullptr;
  uint32_t count = 0;
  uint32_t capacity = 0;
};

// Room for `needed` items: the larger of needed and 1.5 times the capacity. False (nothing changed) when
// memory runs out or the size does not fit 32 bits.
bool reserveBytes(Context* context, void** items, uint32_t* capacity, uint32_t needed, uint32_t itemSize);
template <typename T>
bool reserve(Context* context, Array<T>& a, uint32_t needed) {
  return reserveBytes(context, reinterpret_cast<void**>(&a.items), &a.capacity, needed, sizeof(T));
}
template <typename T>
bool push(Context* context, Array<T>& a, const T& value) {
  if (a.count == UINT32_MAX || !reserve(context, a, a.count + 1)) return false;
  a.items[a.count++] = value;
  return true;
}
void freeBytes(Context* context, void* items);
template <typename T>
void freeArray(Context* context, Array<T>& a) {
  freeBytes(context, a.items);
  a = Array<T>{};
}

using Stroke = Array<QeInkPoint>;

// The strokes being processed, in order.
struct InkStrokes {
  Array<Stroke> strokes;
};
void freeInk(Context* context, InkStrokes& ink);
// Appends a stroke of the points; false when memory runs out.
bool addStroke(Context* context, InkStrokes& ink, const QeInkPoint* points, uint32_t count);

// Reports INTERNAL_ERROR with the message.
void fail(Context* context, const char* format, ...) __attribute__((format(printf, 2, 3)));

// ---- ink mapping

struct Mapping {
  Array<InkSegment> sourceIntervals;
  Array<InkPosition> positions;
  Array<uint32_t> strokeEnds;
};
void clearMapping(Mapping& m);
void freeMapping(Context* context, Mapping& m);
// Rebuilds from the ink; the intervals that cover it are one whole-stroke interval per stroke.
int32_t resetMapping(Context* context, Mapping& m, const InkStrokes& ink);
int32_t checkMapping(Context* context, const Mapping& m);
int32_t resampleMapping(Context* context, Mapping& m, Array<MappingEntry>& entries);
int32_t reorderStrokes(Context* context, Mapping& m, const Array<int32_t>& order);
int32_t toInkIntervals(Context* context, const Mapping& m, uint32_t first, uint32_t last, Array<InkSegment>& out);

// ---- features

int32_t getDimension(uint32_t scheme);
const char* getSchemeName(uint32_t scheme);
uint32_t findScheme(const char* name);
// Fills the tensor (which then owns its data, freed with freeTensor).
int32_t computeFeatures(Context* context, const InkStrokes& ink, uint32_t scheme, FeatureTensor* tensor);
// The shape [d0, d1, d2]: the element count, -1 when a dimension is negative or the count passes 32 bits.
int64_t setShape(FeatureTensor* tensor, int32_t d0, int32_t d1, int32_t d2);
int32_t reshapeIntoFrames(Context* context, FeatureTensor* tensor, uint32_t concat, int32_t featureCount);
void freeTensor(Context* context, FeatureTensor* tensor);

// ---- preprocessors

// The pipeline's shared context: the one value in use.
struct SharedContext {
  bool hasScale = false;
  float scale = 1.0f;
};

enum class Kind { Normalizer, ScalerGroupExtrema, Resampler, DiscardClosePoint, DiscardPointInLine, ScalerGroupExtrema2D,
                  StrokeReorder };

struct Preprocessor {
  Kind kind;
  // parameters
  uint8_t hasInterstrokes = 0;
  int32_t minResamplingCount = 0;
  float resampling = 0;
  float parameter = 0;  // point_dist_min, cos_dist_max
  float quantil = 0, quantil2 = 0, extremaSizeMin = 0, extremaSizeMax = 0, meanWeight = 0, scaleRatio = 0;
  uint16_t snippetJoin = 0;
  float reorderScaleFactor = 0.25f;
  uint8_t computeCjkWidth = 0;
  // buffers kept between calls
  Array<float> values, groupSizes;
  Array<QeInkPoint> turns;
};

// Its name in a description ("normalizer", ...) and its type id; null / false for an unknown one.
bool kindOfName(const char* name, Kind* kind);
const char* nameOfKind(Kind kind);
int32_t typeOfKind(Kind kind);
void initPreprocessor(Preprocessor& p, Kind kind);
void freePreprocessor(Context* context, Preprocessor& p);
// Range check of the parameters: INTERNAL_ERROR "configuration error for preprocessor X" on failure.
int32_t validate(Context* context, const Preprocessor& p);
// The producers declare "Scale" (0 when it is declared already), the consumers need it.
int32_t prepareContext(Context* context, const Preprocessor& p, SharedContext& shared);
int32_t process(Context* context, Preprocessor& p, InkStrokes& ink, Mapping* mapping, SharedContext& shared);

}  // namespace preprocessing
