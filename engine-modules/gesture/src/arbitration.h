// Arbitration between rival readings of a stroke and the smoothed likelihood that it is writing.
#pragma once

#include <algorithm>
#include <cmath>

#include "context.h"

namespace gesture {

inline const QeGestureResultsFunctions* lists(Context* context) {
  return static_cast<const QeGestureResultsFunctions*>(functionTable(context, QE_GestureResults));
}

// Arbitration of one rival pair: S may not beat a confident E.
inline void arbitratePair(Context* context, void* results, int32_t typeE, int32_t intentS, int32_t typeS) {
  const uint32_t n = lists(context)->entryCount(context, results);
  QeGestureResultEntry *e = nullptr, *s = nullptr;
  for (uint32_t k = 0; k < n; ++k) {
    QeGestureResultEntry* x = lists(context)->entryAt(context, results, k);
    if (x->type == typeE && (!e || x->combinedScore.raw > e->combinedScore.raw)) e = x;
    if (x->type == typeS && (intentS < 0 || x->intent == intentS) && (!s || x->combinedScore.raw > s->combinedScore.raw))
      s = x;
  }
  if (!e || !s || e == s) return;
  const float ev = e->combinedScore.raw;
  if (!(ev > 0.5f) || s->combinedScore.raw < ev) return;
  bool found = false;
  float c = 0;
  for (uint32_t k = 0; k < n; ++k) {
    QeGestureResultEntry* x = lists(context)->entryAt(context, results, k);
    if (x == e || x == s || !(x->combinedScore.raw < ev)) continue;
    if (!found || x->combinedScore.raw > c) c = x->combinedScore.raw;
    found = true;
  }
  s->combinedScore.raw = found ? ev - 0.1f * (ev - c) : ev - 0.1f * s->combinedScore.raw;
}

inline void arbitrate(Context* context, void* results) {
  arbitratePair(context, results, QE_GESTURE_TYPE_ELLIPSE, QE_GESTURE_INTENT_ERASE, QE_GESTURE_TYPE_SCRATCH_OUT);
  arbitratePair(context, results, QE_GESTURE_TYPE_STRIKE_THROUGH, -1, QE_GESTURE_TYPE_UNDERLINE);
  arbitratePair(context, results, QE_GESTURE_TYPE_DOUBLE_STRIKE_THROUGH, -1, QE_GESTURE_TYPE_DOUBLE_UNDERLINE);
}

// The best entry matching, and the best of the others (first of equal ones); null when there is none.
template <typename Match>
inline void bestAndOther(Context* context, void* results, Match match, QeGestureResultEntry*& best,
                         QeGestureResultEntry*& other) {
  best = other = nullptr;
  const uint32_t n = lists(context)->entryCount(context, results);
  for (uint32_t k = 0; k < n; ++k) {
    QeGestureResultEntry* x = lists(context)->entryAt(context, results, k);
    QeGestureResultEntry*& slot = match(*x) ? best : other;
    if (!slot || x->combinedScore.raw > slot->combinedScore.raw) slot = x;
  }
}

// The knowledge-driven task's rules after the three above: confident writing is raised and writing
// that a gesture beats is dropped; a tap that a selection beats takes the selection's score and gives
// it its own. Like the rules above, a rule whose two entries do not both exist changes nothing.
inline void arbitrateWithNetwork(Context* context, void* results) {
  arbitrate(context, results);
  QeGestureResultEntry *w, *g;
  bestAndOther(context, results, [](const QeGestureResultEntry& e) {
    return e.intent == QE_GESTURE_INTENT_ADD && e.type == QE_GESTURE_TYPE_NONE;
  }, w, g);
  if (w && g) {
    if (g->combinedScore.raw < 0.97f && w->combinedScore.raw > 0.85f) w->combinedScore.raw = 0.97f;
    else if (g->combinedScore.raw < w->combinedScore.raw) w->combinedScore.raw = 0.0f;
  }
  QeGestureResultEntry *tap, *other;
  bestAndOther(context, results, [](const QeGestureResultEntry& e) {
    return e.intent == QE_GESTURE_INTENT_TAP && e.type == QE_GESTURE_TYPE_TAP;
  }, tap, other);
  if (tap && other && tap->combinedScore.raw > 0 && other->combinedScore.raw > 0 &&
      tap->combinedScore.raw < other->combinedScore.raw)
    std::swap(tap->combinedScore.raw, other->combinedScore.raw);
}

inline float nextWritingLikelihood(float previous, bool previousWasWriting, int64_t gapMicroseconds) {
  if (!previousWasWriting) return 0.5f;
  const double g = static_cast<double>(gapMicroseconds);
  const double x = 1 / (std::exp((g / 1000 - 400) * 0.01) + 1);
  const double v = previous * 0.6 + x * 0.4;
  return static_cast<float>(std::clamp(v, 0.5, 0.95));
}

}  // namespace gesture
