// What the geometric task's worker does with a finished stroke: the ink under it, the candidate
// gestures with their scores, arbitration and ranking; then when the lists are announced and which.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "analysis_context.h"
#include "analyzers.h"
#include "arbitration.h"
#include "stroke_analysis.h"
#include "names.h"
#include "network_input.h"
#include "qe/network.h"
#include "qe/text.h"
#include "scorer.h"
#include "task.h"
#include "tables.h"
#include "thresholds.h"

namespace gesture {
namespace {

using geometry::Point;

struct Candidate {
  int32_t intent, type, geometry;
  int32_t first, count;
  int32_t nnClass = -1;  // the network's class behind the candidate (knowledge-driven task), -1 for none
  float nnScore = 0;
};

Record* recordAt(Task* t, int64_t index) {
  return index >= 0 && index < static_cast<int64_t>(t->recordCount) ? t->records[index] : nullptr;
}

uint32_t entryCount(Context* context, void* results) { return results ? lists(context)->entryCount(context, results) : 0; }

// The highest combined score; on a tie a later SCRATCH_OUT entry wins.
const QeGestureResultEntry* bestEntry(Context* context, void* results) {
  const uint32_t n = entryCount(context, results);
  const QeGestureResultEntry* best = nullptr;
  for (uint32_t k = 0; k < n; ++k) {
    const QeGestureResultEntry* e = lists(context)->entryAt(context, results, k);
    if (!best || e->combinedScore.raw > best->combinedScore.raw ||
        (e->combinedScore.raw == best->combinedScore.raw && e->type == QE_GESTURE_TYPE_SCRATCH_OUT))
      best = e;
  }
  return best;
}

// After sorting the first entry is the best.
const QeGestureResultEntry* firstEntry(Context* context, void* results) {
  return entryCount(context, results) ? lists(context)->entryAt(context, results, 0) : nullptr;
}

bool scratchBest(Context* context, Record* r) {
  const QeGestureResultEntry* best = bestEntry(context, r->results);
  return best && best->type == QE_GESTURE_TYPE_SCRATCH_OUT;
}

float score(const Record* r, int32_t geometry) { return r->geometry ? r->geometry->pairs[geometry][0] : 0.0f; }

void inflate(Task* t, geometry::Box& box) {
  const float m = std::min(0.1f, 0.5f * samplerPenWidth(t->context, t->sampler));
  box.minX -= m, box.minY -= m, box.maxX += m, box.maxY += m;
}

// Extent of strokes first..first+n-1, grown by the task's margin; false when none has one.
bool extentOf(Task* t, int32_t first, int32_t n, geometry::Box& box) {
  bool any = false;
  for (int32_t k = first; k < first + n; ++k) {
    Record* r = recordAt(t, k);
    if (!r || !r->geometry) continue;
    const geometry::Box& e = r->geometry->extent;
    if (!any) box = e;
    box = {std::min(box.minX, e.minX), std::min(box.minY, e.minY), std::max(box.maxX, e.maxX), std::max(box.maxY, e.maxY)};
    any = true;
  }
  if (any) inflate(t, box);
  return any;
}

Point meanHotSpot(Task* t, int32_t first, int32_t n) {
  double x = 0, y = 0;
  int32_t found = 0;
  for (int32_t k = first; k < first + n; ++k) {
    Record* r = recordAt(t, k);
    if (!r || !r->geometry) continue;
    x += r->geometry->hotSpot.x;
    y += r->geometry->hotSpot.y;
    ++found;
  }
  return found ? Point{static_cast<float>(x / found), static_cast<float>(y / found)} : Point{0, 0};
}

bool boxesTouch(const geometry::Box& a, const geometry::Box& b) {
  return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

geometry::Box grownForOverlap(const geometry::Box& b) {
  const float m = std::max(0.1f, std::min(b.maxX - b.minX, b.maxY - b.minY) / 10);
  return {b.minX - m, b.minY - m, b.maxX + m, b.maxY + m};
}

bool overlapsAny(Task* t, Record* n, int32_t first, int32_t count) {
  if (!n->geometry) return false;
  const geometry::Box mine = grownForOverlap(n->geometry->extent);
  for (int32_t k = first; k < first + count; ++k) {
    Record* r = recordAt(t, k);
    if (r && r->geometry && boxesTouch(mine, grownForOverlap(r->geometry->extent))) return true;
  }
  return false;
}

bool sameArea(Context* context, const char* a, const char* b) { return (!a && !b) || sameText(context, a, b); }

bool selectRectangle(Context* context, Selection& s, const geometry::Box& box) {
  const QeRectangle rect{box.minX, box.minY, box.maxX - box.minX, box.maxY - box.minY};
  return selectionApi(context)->selectRectangle(context->engine, s.reference, &rect, kSelectSet) != 0;
}

void clearSelections(Context* context, Task* t, int from, int to) {
  for (int k = from; k < to; ++k) clearSelection(context, t->selections[k]);
}

// ---- scoring through the task's analysis context

// method: the scorer's method word (slot + 2); method 2 is the context's readiness.
float scoreCandidate(Context* context, Task* t, int32_t method, const Candidate& c) {
  auto* ac = static_cast<AnalysisContext*>(t->analysisContext);
  if (!ac) return 0;
  const ContextMethods* m = contextMethods(ac);
  const GestureHypothesis h{c.intent, c.type, c.geometry, -1, c.first, c.count};
  if (!m->accepts(context, ac, &h)) return 0;
  float out = 0;
  const int32_t slot = method - 2;
  Selection* s = t->selections;
  if (slot >= 1 && slot <= 18) return m->one[slot - 1](context, ac, &h, &s[kCandidate0], &out);
  if (slot >= 19 && slot <= 26)
    return m->three[slot - 19](context, ac, &h, &s[kCandidate0], &s[kCandidate1], &s[kCandidate2], &out);
  return 0;
}

// ---- entries

// A result selection over the sampler's ink holding what the task selection holds (empty for null).
bool resultSelection(Context* context, Task* t, const Selection* from, Selection& out) {
  if (!makeSelection(context, t->sampler->ink, out)) return false;
  if (from && from->reference &&
      !selectionApi(context)->combine(context->engine, out.reference, from->reference, kSelectUnion)) {
    freeSelection(context, out);
    return false;
  }
  return true;
}

QeGestureResultEntry* addEntry(Context* context, Task* t, Record* target, const Candidate& c, float selectionScore,
                               float length, const Selection* sel, const Selection* before, const Selection* after,
                               Point hotSpot, const float* pair) {
  Selection made[3] = {};
  QeGestureResultEntry* entry = nullptr;
  if (resultSelection(context, t, sel, made[0]) && resultSelection(context, t, before, made[1]) &&
      resultSelection(context, t, after, made[2])) {
    const float spot[2] = {hotSpot.x, hotSpot.y};
    const QeGestureResultInput in{target->deviceId, target->pointerId, c.intent, c.type, c.geometry, c.nnClass, pair, c.nnScore,
                                  selectionScore,   length,           made[0].object, made[1].object, made[2].object,
                                  c.first,          c.count,          spot,     target->areaId};
    entry = lists(context)->addEntry(context, target->results, &in);
  }
  for (Selection& s : made) freeSelection(context, s);
  return entry;
}

bool tapFlag(const QeGestureSettingsFields& f, int32_t type) {
  switch (type) {
    case QE_GESTURE_TYPE_TAP:
      return f.tapWithoutContext;
    case QE_GESTURE_TYPE_DOUBLE_TAP:
      return f.doubleTapWithoutContext;
    case QE_GESTURE_TYPE_LONG_PRESS:
      return f.longPressWithoutContext;
    default:
      return false;
  }
}

// Whether two strokes a (earlier) and b may form the two-stroke candidate.
bool pairTest(Context* context, Task* t, const Candidate& c) {
  if (c.count != 2) return true;
  Record* a = recordAt(t, c.first);
  Record* b = recordAt(t, c.first + 1);
  if (!a || !b || !a->geometry || !b->geometry) return false;
  const QeGestureSettingsFields& f = b->state->fields;
  const geometry::Box& ea = a->geometry->extent;
  const geometry::Box& eb = b->geometry->extent;
  switch (c.geometry) {
    case QE_GESTURE_GEOMETRY_LEFT:
    case QE_GESTURE_GEOMETRY_RIGHT: {
      float r1, r2;
      if (c.type == QE_GESTURE_TYPE_DOUBLE_STRIKE_THROUGH) r1 = f.analysisParameter[3], r2 = f.analysisParameter[4];
      else if (c.type == QE_GESTURE_TYPE_DOUBLE_UNDERLINE) r1 = f.analysisParameter[5], r2 = f.analysisParameter[6];
      else return true;
      const float gap = std::max({0.0f, ea.minX - eb.maxX, eb.minX - ea.maxX});
      if (gap != 0) return false;
      const bool left = score(a, QE_GESTURE_GEOMETRY_LEFT) > 0 && score(b, QE_GESTURE_GEOMETRY_LEFT) > 0;
      const bool right = score(a, QE_GESTURE_GEOMETRY_RIGHT) > 0 && score(b, QE_GESTURE_GEOMETRY_RIGHT) > 0;
      if (!left && !right) return false;
      const float wa = ea.maxX - ea.minX, wb = eb.maxX - eb.minX;
      if (std::min(wa, wb) < r1 * std::max(wa, wb)) return false;
      const float overlap = std::min(ea.maxX, eb.maxX) - std::max(ea.minX, eb.minX);
      return overlap >= r2 * wa && overlap >= r2 * wb;
    }
    case QE_GESTURE_GEOMETRY_SLASH:
    case QE_GESTURE_GEOMETRY_BACKSLASH: {
      if (c.type != QE_GESTURE_TYPE_CROSS_OUT) return true;
      const bool oneEach = (score(a, QE_GESTURE_GEOMETRY_SLASH) > 0 && score(b, QE_GESTURE_GEOMETRY_BACKSLASH) > 0) ||
                           (score(a, QE_GESTURE_GEOMETRY_BACKSLASH) > 0 && score(b, QE_GESTURE_GEOMETRY_SLASH) > 0);
      return oneEach && geometry::segmentsCrossWithin(f.analysisParameter[1], f.analysisParameter[2],
                                                      f.analysisParameter[0], a->geometry->first, a->geometry->last,
                                                      b->geometry->first, b->geometry->last);
    }
    case QE_GESTURE_GEOMETRY_POINT: {
      if (c.type != QE_GESTURE_TYPE_DOUBLE_TAP) return true;
      if (!(score(a, QE_GESTURE_GEOMETRY_POINT) > 0 && score(b, QE_GESTURE_GEOMETRY_POINT) > 0)) return false;
      const int64_t between = b->startTime - a->endTime;
      if (between < 0 || between > int64_t{1000} * f.tapGestureDelay) return false;
      Transform view;
      {
        Locked lock(context, t->sampler->settingsLock);
        view = t->sampler->view;
      }
      const double* m = view.m;
      auto map = [&](Point p) {
        return Point{static_cast<float>(m[0] * p.x + m[1] * p.y + m[2]), static_cast<float>(m[3] * p.x + m[4] * p.y + m[5])};
      };
      const Point pa = map(a->geometry->first), pb = map(b->geometry->first);
      const float dx = pa.x - pb.x, dy = pa.y - pb.y;
      return dx * dx + dy * dy <= f.tapSpacing * f.tapSpacing;
    }
    default:
      return true;
  }
}

// Form A: one selection (candidate selection 0).
void tryOne(Context* context, Task* t, const Candidate& c, int32_t method) {
  if (!pairTest(context, t, c)) return;
  Record* target = recordAt(t, c.first + c.count - 1);
  if (!target || !target->results) return;
  clearSelections(context, t, kCandidate0, kCandidate2 + 1);
  const float s = scoreCandidate(context, t, method, c);
  const bool inked = strokeCountOf(context, t->selections[kCandidate0]) > 0;
  const bool emptyAllowed = (c.intent == QE_GESTURE_INTENT_ERASE && c.type == QE_GESTURE_TYPE_SCRATCH_OUT) ||
                            (c.intent == QE_GESTURE_INTENT_TAP && tapFlag(target->state->fields, c.type));
  if (s > 0 && (inked || emptyAllowed)) {
    const Point spot = c.intent == QE_GESTURE_INTENT_TAP ? target->geometry->first : meanHotSpot(t, c.first, c.count);
    addEntry(context, t, target, c, s, 0.0f, &t->selections[kCandidate0], nullptr, nullptr, spot,
             target->geometry->pairs[c.geometry]);
  }
  clearSelections(context, t, kCandidate0, kCandidate2 + 1);
}

// Form B: three selections.
void tryThree(Context* context, Task* t, const Candidate& c, int32_t method) {
  if (!pairTest(context, t, c)) return;
  Record* target = recordAt(t, c.first + c.count - 1);
  if (!target || !target->results) return;
  clearSelections(context, t, kCandidate0, kCandidate2 + 1);
  const float s = scoreCandidate(context, t, method, c);
  if (s > 0) {
    const Selection* parts[3];
    for (int k = 0; k < 3; ++k)
      parts[k] = strokeCountOf(context, t->selections[kCandidate0 + k]) ? &t->selections[kCandidate0 + k] : nullptr;
    addEntry(context, t, target, c, s, 0.0f, parts[0], parts[1], parts[2], meanHotSpot(t, c.first, c.count),
             target->geometry->pairs[c.geometry]);
  }
  clearSelections(context, t, kCandidate0, kCandidate2 + 1);
}

struct Row {
  int32_t geometry, strokes, intent, type, method;
  bool three;
  enum Condition { kAlways, kScratchJoin, kShapes, kTap } condition;
};

constexpr Row kRows[] = {
    {QE_GESTURE_GEOMETRY_LEFT, 1, QE_GESTURE_INTENT_ERASE, QE_GESTURE_TYPE_STRIKE_THROUGH, 7, false, Row::kAlways},
    {QE_GESTURE_GEOMETRY_LEFT, 1, QE_GESTURE_INTENT_DECORATE, QE_GESTURE_TYPE_UNDERLINE, 9, false, Row::kAlways},
    {QE_GESTURE_GEOMETRY_LEFT, 2, QE_GESTURE_INTENT_ERASE, QE_GESTURE_TYPE_DOUBLE_STRIKE_THROUGH, 8, false, Row::kAlways},
    {QE_GESTURE_GEOMETRY_LEFT, 2, QE_GESTURE_INTENT_DECORATE, QE_GESTURE_TYPE_DOUBLE_UNDERLINE, 10, false, Row::kAlways},
    {QE_GESTURE_GEOMETRY_RIGHT, 1, QE_GESTURE_INTENT_ERASE, QE_GESTURE_TYPE_STRIKE_THROUGH, 7, false, Row::kAlways},
    {QE_GESTURE_GEOMETRY_RIGHT, 1, QE_GESTURE_INTENT_DECORATE, QE_GESTURE_TYPE_UNDERLINE, 9, false, Row::kAlways},
    {QE_GESTURE_GEOMETRY_RIGHT, 2, QE_GESTURE_INTENT_ERASE, QE_GESTURE_TYPE_DOUBLE_STRIKE_THROUGH, 8, false, Row::kAlways},
    {QE_GESTURE_GEOMETRY_RIGHT, 2, QE_GESTURE_INTENT_DECORATE, QE_GESTURE_TYPE_DOUBLE_UNDERLINE, 10, false, Row::kAlways},
    {QE_GESTURE_GEOMETRY_UP, 1, QE_GESTURE_INTENT_JOIN, QE_GESTURE_TYPE_I_BEAM, 24, true, Row::kAlways},
    {QE_GESTURE_GEOMETRY_UP, 1, QE_GESTURE_INTENT_JOIN, QE_GESTURE_TYPE_I_BEAM, 25, true, Row::kAlways},
    {QE_GESTURE_GEOMETRY_DOWN, 1, QE_GESTURE_INTENT_INSERT, QE_GESTURE_TYPE_I_BEAM, 24, true, Row::kAlways},
    {QE_GESTURE_GEOMETRY_DOWN, 1, QE_GESTURE_INTENT_INSERT, QE_GESTURE_TYPE_I_BEAM, 25, true, Row::kAlways},
    {QE_GESTURE_GEOMETRY_SLASH, 1, QE_GESTURE_INTENT_ERASE, QE_GESTURE_TYPE_STRIKE_THROUGH, 4, false, Row::kAlways},
    {QE_GESTURE_GEOMETRY_SLASH, 2, QE_GESTURE_INTENT_ERASE, QE_GESTURE_TYPE_CROSS_OUT, 6, false, Row::kAlways},
    {QE_GESTURE_GEOMETRY_BACKSLASH, 1, QE_GESTURE_INTENT_ERASE, QE_GESTURE_TYPE_STRIKE_THROUGH, 4, false, Row::kAlways},
    {QE_GESTURE_GEOMETRY_BACKSLASH, 2, QE_GESTURE_INTENT_ERASE, QE_GESTURE_TYPE_CROSS_OUT, 6, false, Row::kAlways},
    {QE_GESTURE_GEOMETRY_DOWN_THEN_LEFT, 1, QE_GESTURE_INTENT_INSERT, QE_GESTURE_TYPE_RETURN, 26, true, Row::kAlways},
    {QE_GESTURE_GEOMETRY_DOWN_THEN_LEFT, 1, QE_GESTURE_INTENT_INSERT, QE_GESTURE_TYPE_RETURN, 27, true, Row::kAlways},
    {QE_GESTURE_GEOMETRY_DOWN_THEN_RIGHT, 1, QE_GESTURE_INTENT_INSERT, QE_GESTURE_TYPE_RETURN, 26, true, Row::kAlways},
    {QE_GESTURE_GEOMETRY_DOWN_THEN_RIGHT, 1, QE_GESTURE_INTENT_INSERT, QE_GESTURE_TYPE_RETURN, 27, true, Row::kAlways},
    {QE_GESTURE_GEOMETRY_V_TO_RIGHT, 1, QE_GESTURE_INTENT_INSERT, QE_GESTURE_TYPE_V_INSERT, 23, true, Row::kAlways},
    {QE_GESTURE_GEOMETRY_V_TO_LEFT, 1, QE_GESTURE_INTENT_INSERT, QE_GESTURE_TYPE_V_INSERT, 23, true, Row::kAlways},
    {QE_GESTURE_GEOMETRY_CROSS, 1, QE_GESTURE_INTENT_ERASE, QE_GESTURE_TYPE_CROSS_OUT, 5, false, Row::kAlways},
    {QE_GESTURE_GEOMETRY_SCRATCH, 1, QE_GESTURE_INTENT_ERASE, QE_GESTURE_TYPE_SCRATCH_OUT, 3, false, Row::kAlways},
    {QE_GESTURE_GEOMETRY_SCRATCH, 1, QE_GESTURE_INTENT_JOIN, QE_GESTURE_TYPE_SCRATCH_OUT, 21, true, Row::kScratchJoin},
    {QE_GESTURE_GEOMETRY_ELLIPSE, 1, QE_GESTURE_INTENT_SELECT, QE_GESTURE_TYPE_ELLIPSE, 11, false, Row::kAlways},
    {QE_GESTURE_GEOMETRY_FREE_FORM, 1, QE_GESTURE_INTENT_SELECT, QE_GESTURE_TYPE_FREE_FORM, 12, true, Row::kAlways},
    {QE_GESTURE_GEOMETRY_FREE_FORM, 1, QE_GESTURE_INTENT_SELECT, QE_GESTURE_TYPE_JUNCTION, 20, true, Row::kShapes},
    {QE_GESTURE_GEOMETRY_PIGTAIL, 1, QE_GESTURE_INTENT_ERASE, QE_GESTURE_TYPE_PIGTAIL_OUT, 13, true, Row::kAlways},
    {QE_GESTURE_GEOMETRY_BOTTOM_ARC, 1, QE_GESTURE_INTENT_JOIN, QE_GESTURE_TYPE_ARC_JOIN, 22, true, Row::kAlways},
    {QE_GESTURE_GEOMETRY_POINT, 1, QE_GESTURE_INTENT_TAP, QE_GESTURE_TYPE_TAP, 14, false, Row::kTap},
    {QE_GESTURE_GEOMETRY_POINT, 2, QE_GESTURE_INTENT_TAP, QE_GESTURE_TYPE_DOUBLE_TAP, 15, false, Row::kTap},
    {QE_GESTURE_GEOMETRY_ARROW, 1, QE_GESTURE_INTENT_SELECT, QE_GESTURE_TYPE_PARALLEL, 17, false, Row::kShapes},
    {QE_GESTURE_GEOMETRY_LENGTH, 1, QE_GESTURE_INTENT_SELECT, QE_GESTURE_TYPE_LENGTH, 18, false, Row::kShapes},
    {QE_GESTURE_GEOMETRY_PERP, 1, QE_GESTURE_INTENT_SELECT, QE_GESTURE_TYPE_PERP, 19, false, Row::kShapes},
    {QE_GESTURE_GEOMETRY_ANGLE, 1, QE_GESTURE_INTENT_SELECT, QE_GESTURE_TYPE_ANGLE, 19, true, Row::kShapes},
};

// The scratch-join reading is scored by a page's content only; without a page it never applies.
bool scratchJoin(const QeGestureSettingsFields&) { return false; }

void tryGeometry(Context* context, Task* t, Record* n, int32_t geometry, int32_t first, int32_t count) {
  const QeGestureSettingsFields& f = n->state->fields;
  for (const Row& row : kRows) {
    if (row.geometry != geometry || row.strokes != count) continue;
    if (row.condition == Row::kScratchJoin && !(scratchJoin(f) && n->geometry->zigzag)) continue;
    if (row.condition == Row::kShapes && !f.unselectedShapes) continue;
    if (row.condition == Row::kTap) {
      Record* firstRecord = recordAt(t, first);
      if (first != 0 || !firstRecord ||
          !(firstRecord->gap < 0 || firstRecord->gap >= int64_t{1000} * f.gestureDecisionDelay))
        continue;
    }
    const Candidate c{row.intent, row.type, row.geometry, first, count};
    if (row.three) tryThree(context, t, c, row.method);
    else tryOne(context, t, c, row.method);
  }
}

void tryAllGeometries(Context* context, Task* t, Record* n, int32_t first, int32_t count) {
  for (int32_t g = 1; g < QE_GESTURE_GEOMETRY_COUNT; ++g)
    if (score(n, g) > 0) tryGeometry(context, t, n, g, first, count);
}

// Written-over or inserted strokes, scored by the context's content slot (26), which also picks the type.
void tryContent(Context* context, Task* t, Record* n, int32_t first, int32_t count) {
  Candidate c{QE_GESTURE_INTENT_ADD, QE_GESTURE_TYPE_NONE, QE_GESTURE_GEOMETRY_UNDEFINED, first, count};
  clearSelections(context, t, kCandidate0, kCandidate2 + 1);
  const float s = scoreCandidate(context, t, 28, c);
  if (s > 0) {
    Selection* sel = t->selections;
    if (strokeCountOf(context, sel[kCandidate0]) > 0) {
      c.type = QE_GESTURE_TYPE_OVERWRITE_STROKES;
      addEntry(context, t, n, c, s, 0.0f, &sel[kCandidate0], nullptr, nullptr, meanHotSpot(t, first, count),
               n->geometry->pairs[QE_GESTURE_GEOMETRY_UNDEFINED]);
    } else if (strokeCountOf(context, sel[kCandidate1]) > 0 && strokeCountOf(context, sel[kCandidate2]) > 0) {
      c.type = QE_GESTURE_TYPE_INSERT_STROKES;
      addEntry(context, t, n, c, s, 0.0f, nullptr, &sel[kCandidate1], &sel[kCandidate2], meanHotSpot(t, first, count),
               n->geometry->pairs[QE_GESTURE_GEOMETRY_UNDEFINED]);
    }
  }
  clearSelections(context, t, kCandidate0, kCandidate2 + 1);
}

// The candidate's network score for a class: 0.5 + 0.5 x the class's score, 0 when the class has none.
float networkScore(const Record* r, int32_t nnClass) {
  if (nnClass < 0 || nnClass >= QE_GESTURE_NN_CLASS_COUNT || !(r->nnScore[nnClass] > 0)) return 0;
  return std::clamp(0.5f + 0.5f * r->nnScore[nnClass], 0.0f, 1.0f);
}

void addWriting(Context* context, Task* t, Record* n, int32_t first, int32_t count, int32_t nnClass = -1) {
  Candidate c{QE_GESTURE_INTENT_ADD, QE_GESTURE_TYPE_NONE, QE_GESTURE_GEOMETRY_UNDEFINED, first, count};
  if (nnClass >= 0) c.nnClass = nnClass, c.nnScore = networkScore(n, nnClass);
  QeGestureResultEntry* e = addEntry(context, t, n, c, 1.0f, 0.0f, nullptr, nullptr, nullptr,
                                     meanHotSpot(t, first, count), n->geometry->pairs[QE_GESTURE_GEOMETRY_UNDEFINED]);
  if (e) e->combinedScore.raw = t->writingLikelihood;
}

void buildCandidates(Context* context, Task* t, Record* n) {
  const int32_t i = static_cast<int32_t>(t->recordCount) - 1;
  Record* p = recordAt(t, i - 1);
  bool continued = false;
  int32_t f = 0, m = 0;
  const QeGestureResultEntry* pBest = p ? firstEntry(context, p->results) : nullptr;
  if (pBest && p->deviceId == n->deviceId && p->pointerId == n->pointerId && sameArea(context, p->areaId, n->areaId)) {
    f = pBest->firstStroke;
    m = pBest->strokeCount;
    const int32_t pGeometry = pBest->geometry;
    const int32_t pIntent = pBest->intent;
    continued = true;
    tryAllGeometries(context, t, n, f, m + 1);
    const uint32_t k = entryCount(context, n->results);
    bool toWriting = k > 0 && !scratchBest(context, n);
    bool toSingle = false;
    if (!toWriting) {
      geometry::Box previous;
      if (pIntent == QE_GESTURE_INTENT_ADD ||
          (extentOf(t, f, m, previous) && boxesTouch(n->geometry->extent, previous)))
        tryContent(context, t, n, f, m + 1);
      const uint32_t now = entryCount(context, n->results);
      if (now > k) return;
      if (now == 0) {
        if (!overlapsAny(t, n, f, m)) toSingle = true;
        else {
          const float s = pGeometry == QE_GESTURE_GEOMETRY_UNDEFINED ? score(p, QE_GESTURE_GEOMETRY_POINT)
                                                                    : score(n, pGeometry);
          if (s > 0) toSingle = true;
          else toWriting = true;
        }
      } else {
        toWriting = true;
      }
    }
    if (toWriting && !toSingle) {
      addWriting(context, t, n, f, m + 1);
      if (entryCount(context, n->results)) return;
    }
  }
  // Single stroke.
  tryAllGeometries(context, t, n, i, 1);
  const uint32_t k = entryCount(context, n->results);
  if (k > 0 && !scratchBest(context, n)) {
    addWriting(context, t, n, i, 1);
  } else {
    tryContent(context, t, n, i, 1);
    if (entryCount(context, n->results) == k && k > 0) addWriting(context, t, n, i, 1);
  }
  // Fallback.
  if (entryCount(context, n->results) == 0) {
    const QeGestureResultEntry* best = p ? firstEntry(context, p->results) : nullptr;
    const bool tapBest = best && best->intent == QE_GESTURE_INTENT_TAP &&
                         (best->type == QE_GESTURE_TYPE_TAP || best->type == QE_GESTURE_TYPE_DOUBLE_TAP);
    // The stroke limit L stops joining a stroke that lies apart from a run of L or more.
    const auto limit = static_cast<int32_t>(thresholdValue(n->state->fields, Named::strokeLimit));
    const bool apart = limit > 0 && m >= limit && !overlapsAny(t, n, f, m);
    if (continued && (entryCount(context, p->results) == 1 || tapBest) && !apart) {
      addWriting(context, t, n, f, m + 1);
    } else {
      addWriting(context, t, n, i, 1);
    }
  }
}

// ---- the knowledge-driven task

bool compatible(Context* context, const Record* p, const Record* n) {
  return p && n && p->deviceId == n->deviceId && p->pointerId == n->pointerId && sameArea(context, p->areaId, n->areaId);
}

struct ClassRow {
  int32_t nnClass, intent, type, geometry, method;
  bool three, scratchJoinOnly;
};
constexpr ClassRow kClassRows[] = {
    {QE_GESTURE_NN_CLASS_TYPE_ELLIPSE_GEOMETRY_ELLIPSE, QE_GESTURE_INTENT_SELECT, QE_GESTURE_TYPE_ELLIPSE,
     QE_GESTURE_GEOMETRY_ELLIPSE, 11, false, false},
    {QE_GESTURE_NN_CLASS_TYPE_I_BEAM_GEOMETRY_DOWN, QE_GESTURE_INTENT_INSERT, QE_GESTURE_TYPE_I_BEAM,
     QE_GESTURE_GEOMETRY_DOWN, 24, true, false},
    {QE_GESTURE_NN_CLASS_TYPE_I_BEAM_GEOMETRY_DOWN, QE_GESTURE_INTENT_INSERT, QE_GESTURE_TYPE_I_BEAM,
     QE_GESTURE_GEOMETRY_DOWN, 25, true, false},
    {QE_GESTURE_NN_CLASS_TYPE_I_BEAM_GEOMETRY_UP, QE_GESTURE_INTENT_JOIN, QE_GESTURE_TYPE_I_BEAM, QE_GESTURE_GEOMETRY_UP,
     24, true, false},
    {QE_GESTURE_NN_CLASS_TYPE_I_BEAM_GEOMETRY_UP, QE_GESTURE_INTENT_JOIN, QE_GESTURE_TYPE_I_BEAM, QE_GESTURE_GEOMETRY_UP,
     25, true, false},
    {QE_GESTURE_NN_CLASS_TYPE_SCRATCH_OUT_GEOMETRY_SCRATCH, QE_GESTURE_INTENT_ERASE, QE_GESTURE_TYPE_SCRATCH_OUT,
     QE_GESTURE_GEOMETRY_SCRATCH, 3, false, false},
    {QE_GESTURE_NN_CLASS_TYPE_SCRATCH_OUT_GEOMETRY_SCRATCH, QE_GESTURE_INTENT_JOIN, QE_GESTURE_TYPE_SCRATCH_OUT,
     QE_GESTURE_GEOMETRY_SCRATCH, 21, true, true},
    {QE_GESTURE_NN_CLASS_TYPE_STRIKE_THROUGH_GEOMETRY_RIGHT, QE_GESTURE_INTENT_ERASE, QE_GESTURE_TYPE_STRIKE_THROUGH,
     QE_GESTURE_GEOMETRY_RIGHT, 7, false, false},
    {QE_GESTURE_NN_CLASS_TYPE_UNDERLINE_GEOMETRY_RIGHT, QE_GESTURE_INTENT_DECORATE, QE_GESTURE_TYPE_UNDERLINE,
     QE_GESTURE_GEOMETRY_RIGHT, 9, false, false},
};

// The network's scores of the newest record: its features through the network input, standardised by
// the network's table, then the outputs mapped to classes by the knowledge's labels; the best three
// classes are ranked and the list told its best. Any mismatch leaves the record without scores.
void classify(Context* context, Task* t, Record* r) {
  for (float& v : r->nnScore) v = 0;
  for (int32_t& c : r->top) c = -1;
  void* network = t->knowledge ? knowledgeNetwork(t->knowledge) : nullptr;
  const auto* net = static_cast<const QeNetworkFunctions*>(functionTable(context, QE_Network));
  if (!network || !t->classifier || !net || !isA(context, network, QE_Network) ||
      knowledgeVersion(t->knowledge) != QE_GESTURE_KNOWLEDGE_VERSION)
    return;
  const int32_t saved = services(context)->memory->exchangeError(context, 0);
  const NetworkInputApi& input = kNetworkInputApi;
  input.setConfig(context, t->classifier, knowledgeFeatureConfig(t->knowledge));
  input.clear(context, t->classifier);
  const int32_t n = input.getFrameSize(context, t->classifier);
  const float* outputs = nullptr;
  int32_t outputCount = 0;
  if (n >= 1 && n == net->inputSize(context, network) && net->outputCount(context, network) == QE_GESTURE_NN_CLASS_COUNT) {
    // The stroke's analysis object with its resampled copy, from the record's samples.
    const uint8_t resampling = 1;
    void* scorer = services(context)->types->createObjectWithParams(context, QE_GestureSettings, &resampling, 1);
    if (scorer) services(context)->holds->holdNewObject(context, scorer);
    bool made = false;
    if (scorer) {
      kScorerApi.begin(context, scorer);
      for (uint32_t k = 0; k < r->count; ++k) kScorerApi.addPoint(context, scorer, r->times[k], r->points[k].x, r->points[k].y, 1);
      made = kScorerApi.analyze(context, scorer) && input.addCandidate(context, t->classifier, scorer, 0) &&
             input.getFrameCount(context, t->classifier) > 0;
      services(context)->holds->releaseObject(context, scorer);
    }
    if (made) {
      const uint32_t rows = input.getFrameCount(context, t->classifier);
      const float* features = input.getFeatures(context, t->classifier);
      std::vector<float> x(features, features + static_cast<size_t>(rows) * static_cast<size_t>(n));
      if (const float* table = net->normalisation(context, network))
        for (size_t k = 0; k < x.size(); ++k) {
          const size_t j = k % static_cast<size_t>(n);
          x[k] = (x[k] - table[j]) * table[static_cast<size_t>(n) + j];
        }
      const bool given = !net->inputRequired(context, network) ||
                         net->setInput(context, network, x.data(), static_cast<int32_t>(rows), n);
      if (given && net->run(context, network)) outputs = net->outputs(context, network, &outputCount);
    }
  }
  input.clear(context, t->classifier);
  services(context)->memory->exchangeError(context, saved);
  if (!outputs || outputCount != QE_GESTURE_NN_CLASS_COUNT) return;
  for (int32_t k = 0; k < QE_GESTURE_NN_CLASS_COUNT; ++k) {
    const int32_t c = t->labelClass[k];
    if (c >= 0 && c < QE_GESTURE_NN_CLASS_COUNT) r->nnScore[c] = outputs[k];
  }
  for (int32_t c = 0; c < QE_GESTURE_NN_CLASS_COUNT; ++c) {
    if (!(r->nnScore[c] > 0)) continue;
    for (int slot = 0; slot < 3; ++slot) {
      if (r->top[slot] >= 0 && !(r->nnScore[r->top[slot]] < r->nnScore[c])) continue;
      for (int later = 2; later > slot; --later) r->top[later] = r->top[later - 1];
      r->top[slot] = c;
      break;
    }
  }
  lists(context)->setBestNNClass(context, r->results, r->top[0], r->top[0] >= 0 ? r->nnScore[r->top[0]] : 0.0f);
}

void buildKnowledgeCandidates(Context* context, Task* t, Record* n) {
  const int32_t i = static_cast<int32_t>(t->recordCount) - 1;
  Record* p = recordAt(t, i - 1);
  if (compatible(context, p, n) && entryCount(context, n->results) > 0) return;
  const int32_t best = n->top[0];
  if (best >= 0 && n->nnScore[best] > 0) {
    for (const ClassRow& row : kClassRows) {
      if (row.nnClass != best || (row.scratchJoinOnly && !thresholdValue(n->state->fields, Named::scratchJoin))) continue;
      Candidate c{row.intent, row.type, row.geometry, i, 1};
      c.nnClass = best;
      c.nnScore = networkScore(n, best);
      if (row.three) tryThree(context, t, c, row.method);
      else tryOne(context, t, c, row.method);
    }
    if (best == QE_GESTURE_NN_CLASS_TYPE_NONE_GEOMETRY_UNDEFINED)
      addWriting(context, t, n, i, 1, QE_GESTURE_NN_CLASS_TYPE_NONE_GEOMETRY_UNDEFINED);
  }
  const QeGestureResultEntry* top = bestEntry(context, n->results);
  bool writingBest = false;
  if (top) {
    const uint32_t count = entryCount(context, n->results);
    for (uint32_t k = 0; k < count; ++k) {
      const QeGestureResultEntry* e = lists(context)->entryAt(context, n->results, k);
      writingBest = writingBest || (e->intent == QE_GESTURE_INTENT_ADD && !(e->combinedScore.raw < top->combinedScore.raw));
    }
  }
  if (!writingBest) addWriting(context, t, n, i, 1, QE_GESTURE_NN_CLASS_TYPE_NONE_GEOMETRY_UNDEFINED);
  if (score(n, QE_GESTURE_GEOMETRY_POINT) > 0) {
    Candidate tap{QE_GESTURE_INTENT_TAP, QE_GESTURE_TYPE_TAP, QE_GESTURE_GEOMETRY_POINT, i, 1};
    tap.nnClass = QE_GESTURE_NN_CLASS_TYPE_NONE_GEOMETRY_UNDEFINED;
    tap.nnScore = networkScore(n, tap.nnClass);
    tryOne(context, t, tap, 14);
  }
  if (entryCount(context, n->results) > 0) return;
  if (n->top[0] < 0) {
    n->top[0] = QE_GESTURE_NN_CLASS_TYPE_NONE_GEOMETRY_UNDEFINED;
    n->nnScore[n->top[0]] = 1.0f;
    lists(context)->setBestNNClass(context, n->results, n->top[0], 1.0f);
  }
  const QeGestureResultEntry* pBest = p ? firstEntry(context, p->results) : nullptr;
  if (compatible(context, p, n) && pBest && entryCount(context, p->results) == 1 &&
      pBest->intent == QE_GESTURE_INTENT_ADD && pBest->type == QE_GESTURE_TYPE_NONE) {
    const int32_t f = pBest->firstStroke, m = pBest->strokeCount;
    const auto limit = static_cast<int32_t>(thresholdValue(n->state->fields, Named::strokeLimit));
    if (!(limit > 0 && m >= limit && !overlapsAny(t, n, f, m))) {
      addWriting(context, t, n, f, m + 1, QE_GESTURE_NN_CLASS_TYPE_NONE_GEOMETRY_UNDEFINED);
      return;
    }
  }
  addWriting(context, t, n, i, 1, QE_GESTURE_NN_CLASS_TYPE_NONE_GEOMETRY_UNDEFINED);
}

}  // namespace

namespace {

// Selects the ink under the stroke into the task's stroke selections; false when an operation fails.
bool selectInkUnder(Context* context, Task* t, Record* r) {
  const analysis::StrokeGeometry& g = *r->geometry;
  Selection& extent = t->selections[kExtentSelection];
  const QeRectangle rect{g.extent.minX, g.extent.minY, g.extent.maxX - g.extent.minX, g.extent.maxY - g.extent.minY};
  if (!selectionApi(context)->selectRectangle(context->engine, extent.reference, &rect, kSelectSet) &&
      services(context)->memory->getErrorCode(context) != 0)
    return false;
  if (strokeCountOf(context, extent) == 0) return true;
  if (g.convexHull.size() > 2 &&
      !selectPolygon(context, t->selections[kConvexHullSelection], g.convexHull.data(),
                     static_cast<uint32_t>(g.convexHull.size()), kSelectSet))
    return false;
  if (strokeCountOf(context, t->selections[kConvexHullSelection]) == 0) return true;
  if (g.polyline.size() >= 3 &&
      !selectPolygon(context, t->selections[kPolylineSelection], g.polyline.data(),
                     static_cast<uint32_t>(g.polyline.size()), kSelectSet))
    return false;
  if (g.concaveHull.size() > 2 &&
      !selectPolygon(context, t->selections[kConcaveHullSelection], g.concaveHull.data(),
                     static_cast<uint32_t>(g.concaveHull.size()), kSelectSet))
    return false;
  if (g.zigzag)
    for (const std::vector<Point>& hull : g.zigzagHulls)
      if (hull.size() > 2 && !selectPolygon(context, t->selections[kZigzagSelection], hull.data(),
                                            static_cast<uint32_t>(hull.size()), kSelectUnion))
        return false;
  return true;
}

// Whether a fast decision may follow plain writing: not over ink of another time.
bool writingDelayCheck(Context* context, Task* t, Record* n, bool& abandoned) {
  abandoned = false;
  Selection& pool = t->selections[kPool0];
  clearSelection(context, pool);
  const QeGestureResultEntry* best = firstEntry(context, n->results);
  if (!best) return true;
  geometry::Box box;
  if (!extentOf(t, best->firstStroke, best->strokeCount, box)) return true;
  if (!selectRectangle(context, pool, box) && services(context)->memory->getErrorCode(context) != 0) {
    abandoned = true;
    return false;
  }
  if (strokeCountOf(context, pool) == 0) return true;
  // Writing may follow ink written moments ago quickly; over older ink it waits the full delay.
  const int32_t w = n->state->fields.eraseGestureDelay;
  const Record* first = recordAt(t, best->firstStroke);
  bool allowed = false;
  if (w > 0 && first && first->startTime >= 1) {
    const int64_t e = enumNames(context)->earliestTimestamp(context, pool.reference);
    allowed = e <= first->startTime && e >= first->startTime - int64_t{w} * 1000;
  }
  clearSelection(context, pool);
  return allowed;
}

void deliver(Context* context, Task* t, void** taken, uint32_t count) {
  for (uint32_t k = 0; k < count; ++k) {
    void* list = taken[k];
    if (!list || entryCount(context, list) == 0) continue;
    void* next = k + 1 < count ? taken[k + 1] : nullptr;
    const QeGestureResultEntry* mine = firstEntry(context, list);
    const QeGestureResultEntry* theirs = next ? firstEntry(context, next) : nullptr;
    if (!theirs || mine->firstStroke < theirs->firstStroke)
      recognizerMethods(t->recognizer)->deliverResults(context, t->recognizer, list);
  }
}

// Takes the lists out of records [0, end) into a new array (null when there is none or memory runs out).
void** takeLists(Context* context, Task* t, uint32_t end, uint32_t& count) {
  count = 0;
  uint32_t have = 0;
  for (uint32_t k = 0; k < end; ++k) have += t->records[k]->results != nullptr;
  if (!have) return nullptr;
  void** taken = static_cast<void**>(services(context)->memory->allocateArray(context, sizeof(void*), end));
  if (!taken) return nullptr;
  for (uint32_t k = 0; k < end; ++k) {
    taken[k] = t->records[k]->results;
    t->records[k]->results = nullptr;
  }
  count = end;
  return taken;
}

void keepAll(Context* context, Task* t, void** taken, uint32_t count) {
  for (uint32_t k = 0; k < count; ++k)
    if (taken[k]) {
      keepResults(context, t, taken[k]);
      services(context)->holds->releaseObject(context, taken[k]);
    }
  services(context)->memory->freeMemory(context, taken);
}

void schedule(Context* context, Task* t, Record* n, bool writingAllowed) {
  const QeGestureSettingsFields& f = n->state->fields;
  const int32_t d = f.gestureDecisionDelay;
  if (d < 1) {
    if (d != QE_GESTURE_DECIDE_ON_TIME_OUT) decide(context, t);
    return;
  }
  const uint32_t i = t->recordCount - 1;
  const QeGestureResultEntry* best = firstEntry(context, n->results);
  if (t->recordCount >= 3 && best && best->firstStroke == static_cast<int32_t>(i)) {
    uint32_t count;
    void** taken = takeLists(context, t, i, count);
    if (taken) {
      if (t->sampler && !isSet(&t->stopping)) {
        deliver(context, t, taken, count);
        samplerDetachStrokes(context, t->sampler, 0, i);
      }
      keepAll(context, t, taken, count);
    }
  }
  int32_t delay = d;
  if (best) {
    bool current;
    {
      Locked lock(context, t->recordLock);
      current = t->current != nullptr;
    }
    if (best->intent == QE_GESTURE_INTENT_TAP &&
        (best->type == QE_GESTURE_TYPE_TAP || best->type == QE_GESTURE_TYPE_DOUBLE_TAP) && f.tapGestureDecisionDelay > 0)
      delay = f.tapGestureDecisionDelay;
    else if (best->intent == QE_GESTURE_INTENT_ERASE && f.eraseGestureDecisionDelay > 0)
      delay = f.eraseGestureDecisionDelay;
    else if (best->intent == QE_GESTURE_INTENT_ADD &&
             (best->type == QE_GESTURE_TYPE_OVERWRITE_STROKES || best->type == QE_GESTURE_TYPE_INSERT_STROKES) &&
             f.overwriteAndInsertGestureDecisionDelay > 0)
      delay = f.overwriteAndInsertGestureDecisionDelay;
    else if (writingAllowed && !current && t->recordCount == 1 && best->intent == QE_GESTURE_INTENT_ADD &&
             best->type == QE_GESTURE_TYPE_NONE && f.gestureFastDecisionDelay > 0)
      delay = f.gestureFastDecisionDelay;
  }
  {
    Locked lock(context, t->recordLock);
    t->pendingDecisionDelay = delay;
  }
  armDecision(context, t, delay);
}

void keepDebugInfo(Context* context, Task* t, Record* r) {
  const analysis::StrokeGeometry& g = *r->geometry;
  std::vector<PointSpan> zigzags;
  for (const std::vector<Point>& hull : g.zigzagHulls)
    zigzags.push_back({reinterpret_cast<const float*>(hull.data()), static_cast<uint32_t>(hull.size())});
  const PointSpan hull{reinterpret_cast<const float*>(g.convexHull.data()), static_cast<uint32_t>(g.convexHull.size())};
  const PointSpan concave{reinterpret_cast<const float*>(g.concaveHull.data()),
                          static_cast<uint32_t>(g.concaveHull.size())};
  const PointSpan polyline{reinterpret_cast<const float*>(g.polyline.data()), static_cast<uint32_t>(g.polyline.size())};
  DebugGeometry d{hull, concave, polyline,
                  {g.extent.minX, g.extent.minY, g.extent.maxX, g.extent.maxY}, zigzags.data(),
                  static_cast<uint32_t>(zigzags.size())};
  recognizerMethods(t->recognizer)->keepDebugInfo(context, t->recognizer, &d);
}

// Feeds samples to the task's scorer object, set up from a stroke's settings (millimetre scale for the marks and
// the tap size; analyses of types no context enables are skipped), and analyses them.
ScorerState* scoreSamples(Context* context, Task* t, const QeGestureSettingsFields& f, double mmX, double mmY,
                          const Point* points, const int64_t* times, uint32_t count) {
  const auto* api = static_cast<const ScorerApi*>(functionTable(context, QE_GestureSettings));
  if (!t->scorer || !api || count == 0) return nullptr;
  ScorerState& s = *static_cast<Scorer*>(t->scorer)->state;
  for (uint32_t type = 0; type < QE_GESTURE_TYPE_COUNT; ++type) {
    bool any = false;
    for (uint32_t c = 0; c < QE_GESTURE_CONTEXT_COUNT; ++c) any = any || f.typeEnabled[c][type];
    s.typeEnabled[type] = any;
  }
  api->setScratchOption(context, t->scorer,
                        f.typeEnabled[QE_GESTURE_CONTEXT_TEXT][QE_GESTURE_TYPE_OVERWRITE_STROKES] ||
                            f.typeEnabled[QE_GESTURE_CONTEXT_MATH][QE_GESTURE_TYPE_OVERWRITE_STROKES]);
  api->setScale(context, t->scorer, mmX, mmY);
  const Transform toMillimetres{{mmX, 0, 0, 0, mmY, 0}};
  api->setTransform(context, t->scorer, &toMillimetres, nullptr);
  api->setUndefinedScore(context, t->scorer, f.undefinedGeometryScore);
  api->setTapMaxDuration(context, t->scorer, f.tapGestureDelay);
  api->setTapMaxSize(context, t->scorer, f.tapSpacing);
  for (int32_t g = 0; g < QE_GESTURE_GEOMETRY_COUNT; ++g)
    api->setSensitivity(context, t->scorer, g, f.detectionSensitivity[g]);
  api->begin(context, t->scorer);
  bool ok = true;
  for (uint32_t k = 0; ok && k < count; ++k) ok = api->addPoint(context, t->scorer, times[k], points[k].x, points[k].y, 0) != 0;
  ok = ok && api->analyze(context, t->scorer) != 0;
  api->end(context, t->scorer);
  return ok ? &s : nullptr;
}

// A finished stroke's geometry: its extent, and what the scorer's analyzers found (hulls, the free polyline,
// zigzag hulls) with the calibrated score pairs.
bool scoreWithScorer(Context* context, Task* t, Record* r) {
  analysis::strokeExtent(r->points, r->count, *r->geometry);
  const ScorerState* s = scoreSamples(context, t, r->state->fields, r->mmScaleX, r->mmScaleY, r->points, r->times, r->count);
  if (!s) return false;
  analysis::StrokeGeometry& g = *r->geometry;
  std::memcpy(g.pairs, s->score, sizeof s->score);
  std::memcpy(g.raw, s->rawScore, sizeof s->rawScore);
  auto results = [&](int32_t slot) -> AnalyzerResults* {
    return s->analyzers[slot] ? static_cast<Analyzer*>(s->analyzers[slot])->results : nullptr;
  };
  try {
    if (const AnalyzerResults* fits = results(kFitsSlot)) g.polyline = fits->fits.fits[6].points;
    if (const AnalyzerResults* convex = results(kConvexSlot)) g.convexHull = convex->convex.points;
    if (const AnalyzerResults* concave = results(kConcaveSlot)) g.concaveHull = concave->concave;
    if (const AnalyzerResults* scratch = results(kScratchSlot); scratch && scratch->kind == 1) {
      g.zigzag = true;
      g.zigzagHulls = scratch->zigzagHulls;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

void analyseStroke(Context* context, Task* t, Record* r) {
  if (isSet(&t->stopping)) {
    releaseRecord(context, t, r);
    return;
  }
  Locked processing(context, t->processingLock);
  releaseKeptResults(context, t);
  if (!t->sampler) {
    syncWithTimer(context, t);
    resetStrokes(context, t);
    releaseRecord(context, t, r);
    return;
  }
  syncWithTimer(context, t);
  if (!r->results || !r->state) {
    resetStrokes(context, t);
    releaseRecord(context, t, r);
    return;
  }
  r->geometry = new (std::nothrow) analysis::StrokeGeometry;
  if (!r->geometry) {
    resetStrokes(context, t);
    releaseRecord(context, t, r);
    return;
  }
  if (!scoreWithScorer(context, t, r)) {
    resetStrokes(context, t);
    releaseRecord(context, t, r);
    return;
  }
  const std::vector<Point>& hull = r->geometry->concaveHull;
  if (!lists(context)->setHullPoints(context, r->results, reinterpret_cast<const float*>(hull.data()),
                                     static_cast<uint32_t>(hull.size())) ||
      !grow(context, t->records, t->recordCapacity, t->recordCount + 1)) {
    resetStrokes(context, t);
    releaseRecord(context, t, r);
    return;
  }
  t->records[t->recordCount++] = r;
  keepDebugInfo(context, t, r);

  t->writingLikelihood = nextWritingLikelihood(t->writingLikelihood, t->previousWasWriting, r->gap);
  bool abandoned = false, writingAllowed = false;
  {
    InkVersionLock inkLock(context, t->sampler->ink);
    clearSelections(context, t, 0, kSelectionCount);
    abandoned = !selectInkUnder(context, t, r);
    if (!abandoned) {
      if (t->knowledgeDriven) {
        classify(context, t, r);
        buildKnowledgeCandidates(context, t, r);
        arbitrateWithNetwork(context, r->results);
      } else {
        buildCandidates(context, t, r);
        arbitrate(context, r->results);
      }
      lists(context)->normalize(context, r->results);
      writingAllowed = writingDelayCheck(context, t, r, abandoned);
      const QeGestureResultEntry* best = firstEntry(context, r->results);
      t->previousWasWriting = best && best->intent == QE_GESTURE_INTENT_ADD;
    }
    if (abandoned) t->previousWasWriting = 0;
    clearSelections(context, t, 0, kSelectionCount);
  }
  if (abandoned) resetStrokes(context, t);
  else schedule(context, t, r, writingAllowed);
}

void decide(Context* context, Task* t) {
  if (isSet(&t->stopping)) return;
  if (!t->sampler) {
    releaseAllRecords(context, t);
    return;
  }
  uint32_t count;
  void** taken = takeLists(context, t, t->recordCount, count);
  if (taken) {
    deliver(context, t, taken, count);
    keepAll(context, t, taken, count);
  }
  samplerLock(context, t->sampler);
  bool current;
  {
    Locked lock(context, t->recordLock);
    current = t->current != nullptr;
  }
  if (samplerStrokeCount(context, t->sampler) == t->recordCount && !current) {
    releaseAllRecords(context, t);
    samplerDropStrokes(context, t->sampler);
  } else {
    // The records stay, without lists, until they go with the sampler's strokes all at once.
    samplerDetachStrokes(context, t->sampler, 0, t->recordCount);
  }
  samplerUnlock(context, t->sampler);
}

// The pen held still on the first stroke in progress: the scorer measures the press from the samples so far and
// the context's long-press scorer says what lies under it (the page-less context: nothing). A press that scores
// is delivered at once, alone.
void checkLongPress(Context* context, Task* t) {
  std::vector<Point> points;
  std::vector<int64_t> times;
  QeGestureSettingsFields fields;
  Record press{};
  {
    Locked lock(context, t->recordLock);
    const Record* r = t->current;
    if (!r || t->recordCount != 0 || !r->state || r->count == 0 || !t->sampler) return;
    try {
      points.assign(r->points, r->points + r->count);
      times.assign(r->times, r->times + r->count);
    } catch (const std::bad_alloc&) {
      return;
    }
    fields = r->state->fields;
    press.deviceId = r->deviceId, press.pointerId = r->pointerId, press.mmScaleX = r->mmScaleX, press.mmScaleY = r->mmScaleY;
    press.areaId = r->areaId ? services(context)->text->duplicate(context, r->areaId, -1) : nullptr;
    if (r->areaId && !press.areaId) return;
  }
  const auto* api = static_cast<const ScorerApi*>(functionTable(context, QE_GestureSettings));
  const ScorerState* s = scoreSamples(context, t, fields, press.mmScaleX, press.mmScaleY, points.data(), times.data(),
                                      static_cast<uint32_t>(points.size()));
  float measure = 0;
  void* list = nullptr;
  if (s && api->getTapFactor(context, t->scorer, &measure) && measure > 0) {
    InkVersionLock inkLock(context, t->sampler->ink);
    clearSelections(context, t, kCandidate0, kCandidate2 + 1);
    clearSelections(context, t, kPool0, kSelectionCount);
    const Candidate c{QE_GESTURE_INTENT_TAP, QE_GESTURE_TYPE_LONG_PRESS, QE_GESTURE_GEOMETRY_POINT, 0, 1};
    const float score = scoreCandidate(context, t, 16, c);
    if (score > 0) {
      void* made = services(context)->types->createObject(context, QE_GestureResults);
      press.results = made ? services(context)->holds->retainObject(context, made) : nullptr;
      QeGestureResultEntry* e =
          press.results ? addEntry(context, t, &press, c, score, 0.0f, &t->selections[kCandidate0], nullptr, nullptr,
                                   points.front(), s->score[QE_GESTURE_GEOMETRY_POINT])
                        : nullptr;
      if (e) {
        e->selectionScore.share = e->combinedScore.share = 1.0f;
        list = press.results;
      } else if (press.results) {
        services(context)->holds->releaseObject(context, press.results);
      }
    }
    clearSelections(context, t, kCandidate0, kCandidate2 + 1);
  }
  services(context)->memory->freeMemory(context, press.areaId);
  if (!list) return;
  recognizerMethods(t->recognizer)->deliverResults(context, t->recognizer, list);
  keepResults(context, t, list);
  services(context)->holds->releaseObject(context, list);
}

}  // namespace gesture
