// The geometric analyzers the scorer owns: engine objects deriving from QE_GestureAnalyzer, each scoring
// some geometries of the scorer's candidate or computing features that later analyzers read.
#pragma once

#include <cstdint>
#include <vector>

#include "context.h"
#include "direction_lattice.h"
#include "hull_axis.h"
#include "polyline_fit.h"
#include "stroke_events.h"

namespace gesture {

struct Scorer;

// What one analyzer found in the last candidate.
struct AnalyzerResults {
  float scores[2] = {};  // of its listed geometries, in order
  float direction = 0;   // arrow head and length tick
  float turns = 0;       // ellipse: turns around its centre
  float loop = 0;        // pigtail: loop measure
  int32_t kind = 0;      // scratch kind
  std::vector<std::vector<geometry::Point>> zigzagHulls;  // scratch of kind 1
  events::StrokeEvents events;
  polyline::Fits fits;
  hull::ConvexHull convex;
  std::vector<geometry::Point> concave;
  hull::Axis axis;
  float directionScores[11] = {};  // the lattice analyzers, in the order of their geometries
  Lattice lattice;
};

struct Analyzer {
  QeObjectHeader header;
  Scorer* owner;  // not held
  uint8_t resampledInput;
  AnalyzerResults* results;  // owned
};

struct AnalyzerMethods {
  QeMethodTableHeader header;
  const int32_t* (*listGeometries)(Context*, void* analyzer, uint32_t* count);  // 2
  void (*reset)(Context*, void* analyzer);                                     // 3
  void (*analyze)(Context*, void* analyzer, int32_t flags);                    // 4
  void (*pointAdded)(Context*, void* analyzer);                                // 5
  int32_t (*getScore)(Context*, void* analyzer, int32_t geometry, float* out);  // 6
};

// The base type's own table.
struct AnalyzerBaseApi {
  uint8_t (*getResampledInput)(Context*, void* analyzer);
  void (*setResampledInput)(Context*, void* analyzer, uint8_t value);
};

inline const AnalyzerMethods* analyzerMethods(const void* analyzer) {
  return methodSlots<AnalyzerMethods>(analyzer);
}

// The tables some analyzer types publish of their own.
struct AxisAnalyzerApi {
  void (*getCentroid)(Context*, void* analyzer, geometry::Point* out);
  void (*getAxis)(Context*, void* analyzer, geometry::Point* start, geometry::Point* end);
  float (*getWidth)(Context*, void* analyzer);
};
struct FloatAnalyzerApi {
  float (*get)(Context*, void* analyzer);  // turns (3349), loop measure (3348), direction (3355, 3356)
};

extern const AnalyzerBaseApi kAnalyzerBaseApi;
extern const AxisAnalyzerApi kAxisAnalyzerApi;
extern const FloatAnalyzerApi kTurnsApi, kLoopScoreApi, kDirectionApi;
extern const QeClassRecord kAnalyzerBaseClass;
// Classes of 3341-3343 and 3345-3359, indexed by id - 3340 (empty for 3340 and 3344).
extern const QeClassRecord kAnalyzerClasses[20];

// The owner's run order.
constexpr int32_t kAnalyzerSlots = 17;
constexpr int32_t kAnalyzerSlotTypes[kAnalyzerSlots] = {3359, 3359, 3342, 3352, 3341, 3343, 3354, 3347, 3349,
                                                        3350, 3348, 3351, 3353, 3355, 3356, 3357, 3358};
// Run slots whose results the recognition task reads.
constexpr int32_t kConvexSlot = 4, kFitsSlot = 2, kScratchSlot = 7, kConcaveSlot = 12;
static_assert(kAnalyzerSlotTypes[kFitsSlot] == 3342 && kAnalyzerSlotTypes[kConvexSlot] == 3341 &&
              kAnalyzerSlotTypes[kScratchSlot] == 3347 && kAnalyzerSlotTypes[kConcaveSlot] == 3353);

}  // namespace gesture
