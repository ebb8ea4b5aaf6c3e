// Stroke analysis contexts: the base (3372) with its context API, and the page-less context (3373) that
// the geometric task uses on a sampler made on an ink. A context scores gesture hypotheses against the
// content under the strokes; it belongs to one task and runs on its worker thread.
#pragma once

#include "names.h"
#include "task.h"

namespace gesture {

struct GestureHypothesis {
  int32_t intent, type, geometry, networkClass;
  int32_t firstStroke, strokeCount;
};

struct AnalysisContext {
  QeObjectHeader header;
  Task* task;  // owns the context; not held
  const EnumNames* unitApi;
  Sampler* owner;
  Selection* candidates;  // the task's candidate selections
  const struct ContextApi* contextApi;
};

// Scoring slots: 0 accepts, 1-18 one result selection, 19-26 three. Selections are the task's.
using AcceptsFn = int32_t (*)(Context*, AnalysisContext*, const GestureHypothesis*);
using ScoreOneFn = float (*)(Context*, AnalysisContext*, const GestureHypothesis*, Selection* result, float* out);
using ScoreThreeFn = float (*)(Context*, AnalysisContext*, const GestureHypothesis*, Selection* result,
                               Selection* before, Selection* after, float* out);
struct ContextMethods {
  QeMethodTableHeader header;
  AcceptsFn accepts;       // slot 0
  ScoreOneFn one[18];      // slots 1-18
  ScoreThreeFn three[8];   // slots 19-26
};
static_assert(sizeof(ContextMethods) == sizeof(QeMethodTableHeader) + 27 * sizeof(void*), "27 scoring slots");

inline const ContextMethods* contextMethods(const AnalysisContext* c) {
  return static_cast<const ContextMethods*>(c->header.methods);
}

// The context API (function table of 3372). Entries not built here are null: tag iteration (0-2) and
// item lookups by tag (11-14) need the page's content.
struct ContextApi {
  const void* tagIteration[3];                                                                    // 0-2
  const QeGestureSettingsFields* (*lastRecognitionRecord)(Context*, AnalysisContext*, const GestureHypothesis*);  // 3
  const Record* (*lastShapeRecord)(Context*, AnalysisContext*, const GestureHypothesis*);          // 4
  const Record* (*previousShapeRecord)(Context*, AnalysisContext*, const GestureHypothesis*);      // 5
  const Record* (*lastStrokeEntry)(Context*, AnalysisContext*, const GestureHypothesis*);          // 6
  int64_t (*strokeStartTime)(Context*, AnalysisContext*, int32_t stroke);                          // 7
  int32_t (*strokeAgeTest)(Context*, AnalysisContext*, int32_t stroke, int64_t t, int64_t limit, uint8_t fromStart);  // 8
  const void* passesAgeTest;                                                                       // 9
  int32_t (*recentInkInBox)(Context*, AnalysisContext*, const GestureHypothesis*, int32_t reference, const float* box,
                            int64_t limit, uint8_t fromStart);                                     // 10
  const void* itemLookups[4];                                                                      // 11-14
  int32_t (*hypothesisExtent)(Context*, AnalysisContext*, int32_t first, int32_t count, float* box, float* centre,
                              float* leftmost, float* rightmost);                                  // 15
};

extern const ContextApi kContextApi;
extern const QeClassRecord kNetworkPathContextClass;
extern const QeClassRecord kContextBaseClass, kPagelessContextClass;

}  // namespace gesture
