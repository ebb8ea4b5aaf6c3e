// The stroke part of the gesture network's input rows (internal interface 3382): widths, the point row,
// the segment row and the neutral context part of a gesture without a page.
#pragma once

#include "context.h"

namespace gesture::features {

enum Flag : int {
  kAddMarker = 0,
  kAddPointValue,
  kAddElapsedTime,
  kAddOffsetFromFirst,
  kAddOffsetFromLast,
  kAddOffsetFromCentre,
  kAddOffsetFromAnchor,
  kAddPointKind,
  kAddAuxiliary,
  kAddTextBoxes,
  kSearchText,
  kAddTextBaseline,
  kAddMathBoxes,
  kSearchMath,
  kAddShapeBoxes,
  kSearchShapes,
};

// One sampled point as the stroke analysis keeps it.
struct PointRecord {
  float value;
  int64_t time, time2;  // microseconds
  float dx, dy;
  double step, arcLength, cosine, sine, angle;
  int32_t kind;  // -1 unset; 0, 1, 3 and 4 count
};

struct PointRelation {
  float first[2], last[2], centre[2], anchor[2];
  int32_t kind;
  uint32_t aux[5];
};

int32_t pointFeatureCount(Context* context, const QeGestureFeatureConfig* config);
int32_t contextFeatureCount(Context* context, const QeGestureFeatureConfig* config);
int32_t segmentFeatureCount(Context* context, const QeGestureFeatureConfig* config);
int32_t neutralContextFeatures(Context* context, const QeGestureFeatureConfig* config, float* out, int32_t width);
int32_t fillPointFeatures(Context* context, const PointRecord* record, const PointRelation* relation, const void* unused,
                          int64_t startTime, int32_t marker, const QeGestureFeatureConfig* config, float* out,
                          int32_t width);
int32_t fillSegmentFeatures(float scale, float minX, float minY, float maxX, float maxY, Context* context,
                            const PointRecord* records, const PointRelation* relations, const void* unused,
                            int32_t first, int32_t last, int32_t marker, const QeGestureFeatureConfig* config,
                            float* out, int32_t width);

using FillPointFn = decltype(&fillPointFeatures);
using FillSegmentFn = decltype(&fillSegmentFeatures);

// Rows read from a scoring object's resampled copy (classifier_rows.cpp).
int32_t pointRows(Context* context, void* scorer, uint32_t index, int32_t marker, const QeGestureFeatureConfig* config,
                  float* out, int32_t width);
int32_t segmentRows(Context* context, void* scorer, uint32_t first, uint32_t last, int32_t marker,
                    const QeGestureFeatureConfig* config, float* out, int32_t width, float scale);

// The interface's table. The page's context part (4, 7, 10, 11) is not built: null.
struct ClassifierTable {
  int32_t (*pointFeatureCount)(Context*, const QeGestureFeatureConfig*);                        // 0
  decltype(&pointRows) pointFeatures;                                                           // 1
  int32_t (*contextFeatureCount)(Context*, const QeGestureFeatureConfig*);                      // 2
  int32_t (*neutralContextFeatures)(Context*, const QeGestureFeatureConfig*, float*, int32_t);  // 3
  const void* contextFeaturesAtPoint;                                                           // 4
  int32_t (*segmentFeatureCount)(Context*, const QeGestureFeatureConfig*);                      // 5
  decltype(&segmentRows) segmentFeatures;                                                       // 6
  const void* contextFeaturesOfRange;                                                           // 7
  FillPointFn fillPointFeatures;                                                                // 8
  FillSegmentFn fillSegmentFeatures;                                                            // 9
  const void* computeContextFeatures;                                                           // 10
  const void* nearestTextItems;                                                                 // 11
};
static_assert(sizeof(ClassifierTable) == 12 * sizeof(void*), "twelve slots");
extern const ClassifierTable kClassifier;

}  // namespace gesture::features
