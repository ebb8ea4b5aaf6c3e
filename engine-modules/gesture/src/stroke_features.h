// The stroke part of the gesture network's input rows (internal interface 3382): widths, the point row,
// the segment row and the neutral context part of a gesture without a page.
#pragma once

#include "context.h"
#include "geometry.h"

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

// The context part over a page (context_features.cpp): slot 10 from points, records and box; slot 7 over
// a scoring object's resampled copy; slot 4 at one point with scale 10; slot 11 the spacing of the nearest
// text lines (down, left, up, right).
int32_t computeContextFeatures(float scale, Context* context, void* page, const geometry::Point* points,
                               const PointRecord* records, const float* box, uint32_t count, uint32_t first,
                               uint32_t last, int32_t mode, const QeGestureFeatureConfig* config, float* out,
                               int32_t expectedWidth, int64_t window);
int32_t contextFeaturesOfRange(Context* context, void* page, void* scorer, uint32_t first, uint32_t last, int32_t mode,
                               const QeGestureFeatureConfig* config, float* out, int32_t expectedWidth, int64_t window,
                               float scale);
int32_t contextFeaturesAtPoint(Context* context, void* page, void* scorer, uint32_t index, int32_t mode,
                               const QeGestureFeatureConfig* config, float* out, int32_t expectedWidth);
int32_t nearestTextItems(Context* context, void* page, void* scorer, uint32_t first, uint32_t last, int32_t mode,
                         const QeGestureFeatureConfig* config, float* out4);

using ContextAtPointFn = decltype(&contextFeaturesAtPoint);
using ContextOfRangeFn = decltype(&contextFeaturesOfRange);
using ComputeContextFn = decltype(&computeContextFeatures);
using NearestTextFn = decltype(&nearestTextItems);

// The interface's table.
struct ClassifierTable {
  int32_t (*pointFeatureCount)(Context*, const QeGestureFeatureConfig*);                        // 0
  decltype(&pointRows) pointFeatures;                                                           // 1
  int32_t (*contextFeatureCount)(Context*, const QeGestureFeatureConfig*);                      // 2
  int32_t (*neutralContextFeatures)(Context*, const QeGestureFeatureConfig*, float*, int32_t);  // 3
  ContextAtPointFn contextFeaturesAtPoint;                                                     // 4
  int32_t (*segmentFeatureCount)(Context*, const QeGestureFeatureConfig*);                      // 5
  decltype(&segmentRows) segmentFeatures;                                                       // 6
  ContextOfRangeFn contextFeaturesOfRange;                                                     // 7
  FillPointFn fillPointFeatures;                                                                // 8
  FillSegmentFn fillSegmentFeatures;                                                            // 9
  ComputeContextFn computeContextFeatures;                                                     // 10
  NearestTextFn nearestTextItems;                                                              // 11
};
static_assert(sizeof(ClassifierTable) == 12 * sizeof(void*), "twelve slots");
extern const ClassifierTable kClassifier;

}  // namespace gesture::features
