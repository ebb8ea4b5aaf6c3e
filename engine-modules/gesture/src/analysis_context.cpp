// The stroke analysis context base (3372) and the page-less context (3373).
#include "analysis_context.h"

#include <cfloat>

#include "age_tests.h"
#include "stroke_analysis.h"
#include "tables.h"

namespace gesture {
namespace {

AnalysisContext* contextOf(void* object) { return static_cast<AnalysisContext*>(object); }

const Record* recordAt(const AnalysisContext* c, int64_t index) {
  const Task* t = c->task;
  return index >= 0 && index < static_cast<int64_t>(t->recordCount) ? t->records[index] : nullptr;
}

// ---- context API

const QeGestureSettingsFields* lastRecognitionRecord(Context*, AnalysisContext* c, const GestureHypothesis* h) {
  if (!h || h->strokeCount <= 0) return nullptr;
  const Record* r = recordAt(c, int64_t{h->firstStroke} + h->strokeCount - 1);
  return r && r->state ? &r->state->fields : nullptr;
}
const Record* lastShapeRecord(Context*, AnalysisContext* c, const GestureHypothesis* h) {
  if (!h || h->strokeCount <= 0) return nullptr;
  const Record* r = recordAt(c, int64_t{h->firstStroke} + h->strokeCount - 1);
  return r && r->geometry ? r : nullptr;
}
const Record* previousShapeRecord(Context*, AnalysisContext* c, const GestureHypothesis* h) {
  if (!h || h->strokeCount < 2) return nullptr;
  const Record* r = recordAt(c, int64_t{h->firstStroke} + h->strokeCount - 2);
  return r && r->geometry ? r : nullptr;
}
const Record* lastStrokeEntry(Context*, AnalysisContext* c, const GestureHypothesis* h) {
  if (!h || h->strokeCount <= 0) return nullptr;
  return recordAt(c, int64_t{h->firstStroke} + h->strokeCount - 1);
}
int64_t strokeStartTime(Context*, AnalysisContext* c, int32_t stroke) {
  const Record* r = recordAt(c, stroke);
  return r ? r->startTime : -1;
}
int32_t strokeAgeTest(Context*, AnalysisContext* c, int32_t stroke, int64_t t, int64_t limit, uint8_t fromStart) {
  if (t <= 0 || limit <= 0) return 1;
  const Record* r = recordAt(c, stroke);
  if (!r) return 1;
  const int64_t s = fromStart ? r->startTime : r->endTime;
  return t < s || t - s > 1000 * limit;
}
int32_t recentInkInBox(Context*, AnalysisContext* c, const GestureHypothesis* h, int32_t reference, const float* box,
                       int64_t limit, uint8_t fromStart) {
  if (!h || !box) return 0;
  const Record* ref = recordAt(c, reference);
  const int64_t tRef = ref ? ref->startTime : -1;
  const uint32_t first = h->firstStroke > 0 ? static_cast<uint32_t>(h->firstStroke) : 0;
  age::EarlierStroke earlier[64];
  bool answer = first > 0;
  for (uint32_t from = 0; from < first; from += 64) {
    const uint32_t n = std::min(first - from, 64u);
    for (uint32_t k = 0; k < n; ++k) {
      const Record* r = recordAt(c, from + k);
      const bool held = r && r->geometry;
      const geometry::Box e = held ? r->geometry->extent : geometry::Box{};
      earlier[k] = {held, held && box[0] <= e.maxX && box[2] >= e.minX && box[1] <= e.maxY && box[3] >= e.minY,
                    held ? (fromStart ? r->startTime : r->endTime) : 0};
    }
    const int32_t clipped = limit > INT32_MAX ? INT32_MAX : static_cast<int32_t>(limit);
    if (!age::recentInkInBox(tRef, clipped, earlier, n)) answer = false;
  }
  return answer;
}
int32_t hypothesisExtent(Context*, AnalysisContext* c, int32_t first, int32_t count, float* box, float* centre,
                         float* leftmost, float* rightmost) {
  float b[4] = {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
  double sx = 0, sy = 0;
  float left[2] = {FLT_MAX, 0}, right[2] = {-FLT_MAX, 0};
  int32_t found = 0;
  for (int32_t k = first; k < first + count; ++k) {
    const Record* r = recordAt(c, k);
    if (!r || !r->geometry) continue;
    const geometry::Box& e = r->geometry->extent;
    b[0] = std::min(b[0], e.minX), b[1] = std::min(b[1], e.minY), b[2] = std::max(b[2], e.maxX),
    b[3] = std::max(b[3], e.maxY);
    const float cx = (e.minX + e.maxX) / 2, cy = (e.minY + e.maxY) / 2;
    sx += cx, sy += cy;
    if (e.minX <= left[0]) left[0] = e.minX, left[1] = cy;
    if (e.maxX >= right[0]) right[0] = e.maxX, right[1] = cy;
    ++found;
  }
  const float m = std::min(0.1f, 0.5f * samplerPenWidth(c->task->context, c->owner));
  const float grown[4] = {b[0] - m, b[1] - m, b[2] + m, b[3] + m};
  if (box) std::memcpy(box, grown, sizeof grown);
  if (centre && found) centre[0] = static_cast<float>(sx / found), centre[1] = static_cast<float>(sy / found);
  if (leftmost) std::memcpy(leftmost, left, sizeof left);
  if (rightmost) std::memcpy(rightmost, right, sizeof right);
  return 1;
}

// ---- the page-less context's slots

int32_t accepts(Context*, AnalysisContext*, const GestureHypothesis*) { return 1; }
float nothingOne(Context*, AnalysisContext*, const GestureHypothesis*, Selection*, float*) { return 0; }
float nothingThree(Context*, AnalysisContext*, const GestureHypothesis*, Selection*, Selection*, Selection*, float*) {
  return 0;
}

bool familyEnabled(const QeGestureSettingsFields& f, uint32_t family, const GestureHypothesis& h) {
  return f.intentEnabled[family][h.intent] && f.typeEnabled[family][h.type];
}

// The share of R's ink extent that the last stroke's extent covers (at most 1).
float extentAreaScore(Context* context, AnalysisContext* c, const GestureHypothesis* h, Selection& r) {
  if (strokeCountOf(context, r) == 0) return 0;
  const Record* last = c->contextApi->lastShapeRecord(context, c, h);
  if (!last) return 0;
  const auto* intervals = static_cast<const QeZOreIntervalsApi*>(functionTable(context, QE_ZOreIntervals));
  _qeExtent e;
  if (!intervals->getExtent(context->engine, r.reference, &e)) return 0;
  const geometry::Box& s = last->geometry->extent;
  const float a = (s.maxX - s.minX) * (s.maxY - s.minY);
  const float b = (e.xMax - e.xMin) * (e.yMax - e.yMin);
  return b > 0 ? std::min(a / b, 1.0f) : 0.0f;
}

// Strokes under the convex hull become the result. Narrowing to words, characters, shapes or math symbols
// reads the ink's tags per family; without them the strokes are taken whole.
float scoreScratchOut(Context* context, AnalysisContext* c, const GestureHypothesis* h, Selection* result, float* out) {
  if (out) *out = 0;
  const QeGestureSettingsFields* rec = c->contextApi->lastRecognitionRecord(context, c, h);
  if (!rec || !result) return 0;
  Selection& hull = c->task->selections[kConvexHullSelection];
  if (strokeCountOf(context, hull) == 0) return 0;
  bool any = false;
  for (uint32_t family = 0; family < QE_GESTURE_CONTEXT_DRAWING; ++family) any = any || familyEnabled(*rec, family, *h);
  if (!any) return 0;
  selectionApi(context)->combine(context->engine, result->reference, hull.reference, kSelectUnion);
  const float score = extentAreaScore(context, c, h, *result);
  if (out) *out = score;
  return score;
}

// ---- types

uint32_t contextSize() { return sizeof(AnalysisContext); }

int32_t constructContext(Context* context, void* object, const void* block, int32_t byteSize) {
  if (byteSize != static_cast<int32_t>(sizeof(Task*)) || !block) {
    report(context, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  if (!constructBase(context, object, QE_ValueObjectBase)) return 0;
  AnalysisContext* c = contextOf(object);
  std::memcpy(&c->task, block, sizeof c->task);
  c->unitApi = enumNames(context);
  c->owner = c->task->sampler;
  c->candidates = c->task->selections;
  c->contextApi = static_cast<const ContextApi*>(functionTable(context, QE_StrokeAnalysisContext));
  if (!c->contextApi || !c->unitApi) {
    report(context, QE_INTERNAL_ERROR);
    destroyBase(context, object, QE_ValueObjectBase);
    return 0;
  }
  return 1;
}

void destroyContext(Context* context, void* object) { destroyBase(context, object, QE_ValueObjectBase); }

constexpr ContextMethods makeBaseMethods() {
  ContextMethods m{};
  m.header = {destroyContext, &kDescriptors[kContextIndex]};
  return m;
}
// A context whose scorers answer 0 except those set after.
constexpr ContextMethods makeQuietMethods(int descriptorIndex) {
  ContextMethods m{};
  m.header = {destroyContext, &kDescriptors[descriptorIndex]};
  m.accepts = accepts;
  for (ScoreOneFn& f : m.one) f = nothingOne;
  for (ScoreThreeFn& f : m.three) f = nothingThree;
  return m;
}
constexpr ContextMethods makePagelessMethods() {
  ContextMethods m = makeQuietMethods(kPagelessContextIndex);
  m.one[0] = scoreScratchOut;
  return m;
}
// The network-path context (3375) of the knowledge-driven task: its scorers read the page's text, shape
// and math content, which is not reached yet; every slot answers 0, so no gesture entry is made over
// the page and the task builds writing only.
constexpr ContextMethods makeNetworkPathMethods() { return makeQuietMethods(kContext3375Index); }
const ContextMethods kBaseMethods = makeBaseMethods();
const ContextMethods kNetworkPathMethods = makeNetworkPathMethods();
const ContextMethods kPagelessMethods = makePagelessMethods();
const QeConstructorTable kConstructors = {nullptr, nullptr, constructContext, nullptr};

}  // namespace

const ContextApi kContextApi = {{},
                                lastRecognitionRecord,
                                lastShapeRecord,
                                previousShapeRecord,
                                lastStrokeEntry,
                                strokeStartTime,
                                strokeAgeTest,
                                nullptr,
                                recentInkInBox,
                                {},
                                hypothesisExtent};
const QeClassRecord kContextBaseClass = {contextSize, &kBaseMethods, nullptr, nullptr, nullptr, nullptr};
const QeClassRecord kPagelessContextClass = {contextSize, &kPagelessMethods, &kConstructors, nullptr, nullptr, nullptr};
const QeClassRecord kNetworkPathContextClass = {contextSize, &kNetworkPathMethods, &kConstructors, nullptr, nullptr,
                                                nullptr};

}  // namespace gesture
