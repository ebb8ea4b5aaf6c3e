// The ink selection: intervals of one ink, changed by interval, tag, stroke, text form or another selection and
// combined with what it holds by a modifier; it stays inside what its ink lets be selected and follows the ink.
#include "band_partitioner.h"
#include <array>
#include <initializer_list>
#include <utility>

#include "api.h"
#include "intervals.h"
#include "ink_store.h"
#include "selection.h"

namespace ink {
namespace {

// How a part given to a selection combines with what it holds.
enum Modifier : uint32_t { kSelectSet = 0, kSelectUnion = 1, kSelectIntersection = 2, kSelectDifference = 3 };

struct ListenerRecord {
  void* listener;  // held when retained
  uint8_t retained;
  const SelectionListenerTable* table;
};

struct Selection {
  QeObjectHeader header;
  Ink* ink;  // held
  IntervalList intervals;
  ListenerRecord* listeners;
  uint32_t listenerCount;
  uint32_t listenerCapacity;
  uint32_t changeDepth;
  uint32_t changeFlags;
  uint32_t geometricMode;
  IntervalList previous;
};

Selection* sel(void* o) { return static_cast<Selection*>(o); }
const Selection* sel(const void* o) { return static_cast<const Selection*>(o); }

// What of the ink can be selected: its shown ink, within its selection filter.
bool extentOf(Context* context, const Ink* ink, IntervalList* out) {
  out->count = 0;
  if (!appendIntervals(context, out, ink->activeIntervals.segments, ink->activeIntervals.count)) return false;
  if (ink->selectionFilter && ink->selectionFilter != &ink->activeIntervals)
    return intersectIntervals(context, out, ink->selectionFilter->segments, ink->selectionFilter->count) != 0;
  return true;
}

constexpr uint32_t kDataChanged = 1, kTransformApplied = 2;

// The listener's table of QE_ISelectionChangeListener: its own, or the invokers of a client's.
const SelectionListenerTable* listenerTable(Context* context, void* object) {
  const void* own = implementation(context, object, QE_ISelectionChangeListener);
  if (own && own != QE_INTERFACE_API_TABLE) return static_cast<const SelectionListenerTable*>(own);
  if (!isA(context, object, QE_UserObject)) return nullptr;
  const int32_t saved = services(context)->memory->exchangeError(context, 0);
  const void* client = qeClientServices(context)->getClientInterface(context, object, QE_ISelectionChangeListener);
  services(context)->memory->exchangeError(context, saved);
  return client ? &kSelectionListenerInvokers : nullptr;
}

// Tells every listener of the changes gathered, unless an ink change is still open. Listeners that the calls
// add or remove do not change who is told this time.
void notify(Context* context, Selection* s) {
  if (s->changeDepth > 0 || !s->changeFlags) return;
  const uint32_t flags = s->changeFlags;
  s->changeFlags = 0;
  const uint32_t n = s->listenerCount;
  if (!n) return;
  auto* snapshot = static_cast<ListenerRecord*>(services(context)->memory->allocateArray(context, sizeof(ListenerRecord), n));
  if (!snapshot) return;
  for (uint32_t k = 0; k < n; ++k) {
    snapshot[k] = s->listeners[k];
    hold(context, snapshot[k].listener);
  }
  for (uint32_t k = 0; k < n; ++k) {
    const ListenerRecord& e = snapshot[k];
    if (e.table->changedWithIntervals)
      e.table->changedWithIntervals(context, e.listener, s, flags, &s->intervals);
    else if (e.table->changed)
      e.table->changed(context, e.listener, s, flags);
    drop(context, e.listener);
  }
  release(context, snapshot);
}

// The content changed when it differs from what it was before: then the listeners are told.
bool changed(Context* context, Selection* s, const IntervalList& before) {
  if (intervalsEqual(before.segments, before.count, s->intervals.segments, s->intervals.count)) return false;
  s->changeFlags |= kDataChanged;
  notify(context, s);
  return true;
}

bool isGlyphAt(Context* context, const Ink* ink, uint32_t raw) {
  return raw < ink->rawStrokeCount && ink->rawStrokes[raw].stroke &&
         items(context)->getItemType(context, ink->rawStrokes[raw].stroke) == QE_Glyph;
}

// A glyph is selected whole or not at all.
bool glyphRule(Context* context, Selection* s) {
  IntervalList& list = s->intervals;
  for (uint32_t i = 0; i < list.count;) {
    const Bound f = fromOf(list.segments[i]), t = toOf(list.segments[i]);
    bool added = false;
    for (const Bound b : {f, t}) {
      const bool inner = b == f ? (pointOf(b) != 0 || fractionOf(b) != 0 || kindOf(b) == QE_INK_START_EXCLUSIVE)
                                : (kindOf(b) == QE_INK_END_EXCLUSIVE || fractionOf(b) != 255);
      if (!inner || !isGlyphAt(context, s->ink, strokeOf(b))) continue;
      const uint32_t n = s->ink->rawStrokes[strokeOf(b)].sampleCount;
      const Bound from = makeBound(strokeOf(b), 0, n == 1 ? 255 : 0, QE_INK_START_INCLUSIVE);
      const Bound to = makeBound(strokeOf(b), n >= 32768 ? 32767 : n - 1, 255, QE_INK_END_INCLUSIVE);
      if (containsInterval(list.segments, list.count, from, to)) continue;
      if (!addInterval(context, &list, from, to)) return false;
      added = true;
      break;
    }
    if (!added) ++i;
    else if (i > 0) --i;
  }
  return true;
}

int32_t applyIntervals(Context* context, void* object, const InkSegment* a, uint32_t n, uint32_t m) {
  Selection* s = sel(object);
  if ((m == kSelectUnion || m == kSelectDifference) && n == 0) return 1;
  if (m > kSelectDifference) return 0;
  IntervalList extent, copy;
  initIntervals(&extent);
  initIntervals(&copy);
  // The selection's own array is read from a copy: DIFFERENCE would change what it reads.
  bool ok = appendIntervals(context, &copy, a, n) && extentOf(context, s->ink, &extent);
  s->previous.count = 0;
  ok = ok && (!s->listenerCount || appendIntervals(context, &s->previous, s->intervals.segments, s->intervals.count));
  if (ok && m != kSelectDifference && a == s->intervals.segments && n == s->intervals.count) {
    freeIntervals(context, &copy);
    freeIntervals(context, &extent);
    return 1;
  }
  if (ok) {
    switch (m) {
      case kSelectSet:
        s->intervals.count = 0;
        ok = appendIntervals(context, &s->intervals, extent.segments, extent.count) &&
             intersectIntervals(context, &s->intervals, copy.segments, copy.count);
        break;
      case kSelectUnion:
        ok = addIntervals(context, &s->intervals, copy.segments, copy.count) &&
             intersectIntervals(context, &s->intervals, extent.segments, extent.count);
        break;
      case kSelectIntersection: ok = intersectIntervals(context, &s->intervals, copy.segments, copy.count) != 0; break;
      default: ok = removeIntervals(context, &s->intervals, s->ink, copy.segments, copy.count) != 0; break;
    }
  }
  freeIntervals(context, &copy);
  freeIntervals(context, &extent);
  if (!ok || !glyphRule(context, s)) return 0;
  if (s->listenerCount) changed(context, s, s->previous);
  return 1;
}

// ---- the intervals operations every intervals object answers

void* getInk(Context*, const void* o) { return sel(o)->ink; }
const InkSegment* getSegments(Context*, const void* o, const InkSegment** out, uint32_t* count) {
  if (out) *out = sel(o)->intervals.segments;
  if (count) *count = sel(o)->intervals.count;
  return sel(o)->intervals.segments;
}
void* toSegment(Context* context, void* o, uint8_t* isNew) {
  const QeInkSegmentParameters block = {sel(o)->ink, sel(o)->intervals.segments, sel(o)->intervals.count, 0};
  void* segment = services(context)->types->createObjectWithParams(context, QE_InkSegment, &block, sizeof block);
  if (isNew) *isNew = segment ? 1 : 0;
  return segment;
}
void noInkReference(Context*, void*) {}
int32_t keepsInk(Context*, void*) { return 1; }
int32_t inkIsSet(Context*, void*, void*) { return 1; }

// ---- selecting

int32_t selectIntervals(Context* context, void* o, void* other, uint32_t m) {
  if (!other) return applyIntervals(context, o, nullptr, 0, m);
  if (methodsOf<IntervalsMethods>(other)->getInk(context, other) != sel(o)->ink) {
    report(context, QE_INVALID_OBJECT);
    return 0;
  }
  const InkSegment* segments = nullptr;
  uint32_t count = 0;
  methodsOf<IntervalsMethods>(other)->getSegments(context, other, &segments, &count);
  return applyIntervals(context, o, segments, count, m);
}
int32_t selectTag(Context* context, void* o, int64_t id, uint32_t m) {
  const TagRecord* record = kRangeIndexOps.findTag(context, sel(o)->ink->rangeIndex, id);
  if (!record || !record->name) {
    report(context, QE_INVALID_ARGUMENT);
    return 0;
  }
  return selectIntervals(context, o, record->segment, m);
}
int32_t selectStroke(Context* context, void* o, void* item, uint32_t m) {
  InkSegment interval;
  if (!Ink_getStrokeIntervalImpl(context, sel(o)->ink, item, &interval)) return 0;
  return applyIntervals(context, o, &interval, 1, m);
}
int32_t selectInterval(Context* context, void* o, const InkSegment* interval, uint32_t m) {
  return applyIntervals(context, o, interval, 1, m);
}
int32_t parse(Context* context, void* o, const char* text, uint32_t m) {
  IntervalList list;
  initIntervals(&list);
  int32_t ok = parseIntervals(context, &list, text, sel(o)->ink) && normalizeIntervals(context, &list) &&
               applyIntervals(context, o, list.segments, list.count, m);
  freeIntervals(context, &list);
  return ok && glyphRule(context, sel(o)) ? 1 : 0;
}
int32_t selectAll(Context* context, void* o) {
  Selection* s = sel(o);
  IntervalList extent;
  initIntervals(&extent);
  bool ok = extentOf(context, s->ink, &extent);
  if (ok && !intervalsEqual(extent.segments, extent.count, s->intervals.segments, s->intervals.count)) {
    s->intervals.count = 0;
    ok = appendIntervals(context, &s->intervals, extent.segments, extent.count) != 0;
    if (ok) {
      s->changeFlags = kDataChanged;
      notify(context, s);
    }
  }
  freeIntervals(context, &extent);
  return ok ? 1 : 0;
}
int32_t selectNone(Context* context, void* o) {
  Selection* s = sel(o);
  if (!s->intervals.count) return 1;
  s->intervals.count = 0;
  s->changeFlags = kDataChanged;
  notify(context, s);
  return 1;
}

int32_t addChangeListener(Context* context, void* o, void* listener, int32_t retain) {
  Selection* s = sel(o);
  for (uint32_t k = 0; k < s->listenerCount; ++k)
    if (s->listeners[k].listener == listener) {
      report(context, QE_INVALID_STATE);
      return 0;
    }
  const SelectionListenerTable* table = listenerTable(context, listener);
  if (!table) {
    report(context, QE_INVALID_OBJECT);
    return 0;
  }
  if (!growArray(context, s->listeners, s->listenerCapacity, s->listenerCount + 1)) return 0;
  void* object = retain ? hold(context, listener) : listener;
  if (!object) return 0;
  s->listeners[s->listenerCount++] = {object, static_cast<uint8_t>(retain ? 1 : 0), table};
  if (table->added) table->added(context, object, s);
  return 1;
}
int32_t removeChangeListener(Context* context, void* o, void* listener) {
  Selection* s = sel(o);
  for (uint32_t k = 0; k < s->listenerCount; ++k) {
    if (s->listeners[k].listener != listener) continue;
    const ListenerRecord e = s->listeners[k];
    std::memmove(s->listeners + k, s->listeners + k + 1, sizeof(ListenerRecord) * (s->listenerCount - k - 1));
    --s->listenerCount;
    if (e.table->removed) e.table->removed(context, e.listener, s);
    if (e.retained) drop(context, e.listener);
    return 1;
  }
  report(context, QE_INVALID_STATE);
  return 0;
}
int32_t combine(Context* context, void* o, void* other, uint32_t m) {
  if (sel(other)->ink != sel(o)->ink) {
    report(context, QE_INVALID_OBJECT);
    return 0;
  }
  return applyIntervals(context, o, sel(other)->intervals.segments, sel(other)->intervals.count, m);
}
int32_t isEmpty(Context*, void* o) { return sel(o)->intervals.count == 0; }
int32_t equals(Context*, void* o, void* other) {
  return sel(o)->ink == sel(other)->ink && intervalsEqual(sel(o)->intervals.segments, sel(o)->intervals.count,
                                                          sel(other)->intervals.segments, sel(other)->intervals.count);
}
int32_t intersects(Context*, void* o, void* other) {
  return sel(o)->ink == sel(other)->ink &&
         intersectsIntervals(sel(o)->intervals.segments, sel(o)->intervals.count, sel(other)->intervals.segments,
                             sel(other)->intervals.count);
}

// ---- by item type and by intersection

// A stroke's object type is its storage class; the type it reports (QE_InkItem) is the one callers ask for.
bool isOfType(Context* context, const void* item, int32_t type) {
  return typeOf(context, item) == type || items(context)->getItemType(context, item) == type;
}

int32_t selectType(Context* context, void* o, int32_t type, uint32_t m) {
  Selection* s = sel(o);
  Ink* ink = s->ink;
  if (type == QE_Ink) {
    if (m == kSelectSet || m == kSelectUnion) return selectAll(context, o);
    if (m == kSelectDifference && s->intervals.count) selectNone(context, o);
    return 1;
  }
  if (m == kSelectIntersection || m == kSelectDifference) {
    // The selected parts of the strokes of that type.
    IntervalList typed;
    initIntervals(&typed);
    StrokeSlices parts{};
    bool ok = appendStrokeSlices(context, s->intervals.segments, s->intervals.count, &parts) != 0;
    for (uint32_t k = 0; ok && k < parts.count; ++k) {
      const uint32_t r = parts.slices[k].stroke;
      void* stroke = r < ink->rawStrokeCount ? ink->rawStrokes[r].stroke : nullptr;
      if (!stroke || !isOfType(context, stroke, type)) continue;
      InkSegment interval;
      getStrokeSliceInterval(s->intervals.segments, s->intervals.count, k, ink, &interval);
      ok = addInterval(context, &typed, fromOf(interval), toOf(interval)) != 0;
    }
    release(context, parts.slices);
    const int32_t result = ok ? applyIntervals(context, o, typed.segments, typed.count, m) : 0;
    freeIntervals(context, &typed);
    return result;
  }
  if (m == kSelectSet && s->intervals.count) selectNone(context, o);
  for (uint32_t i = 0; i < ink->itemCount; ++i) {
    void* item = ink->items[i].item;
    void* source = itemMethods(item)->getSourceItem(context, item);
    if (isOfType(context, source, type) && !selectStroke(context, o, item, kSelectUnion)) return 0;
  }
  return 1;
}

int32_t selectIntersectionOf(Context* context, void* o, void* a, void* b) {
  Selection* s = sel(o);
  const IntervalsMethods* ma = methodsOf<IntervalsMethods>(a);
  const IntervalsMethods* mb = methodsOf<IntervalsMethods>(b);
  if (ma->getInk(context, a) != s->ink || mb->getInk(context, b) != s->ink) {
    report(context, QE_INVALID_OBJECT);
    return 0;
  }
  const InkSegment *sa = nullptr, *sb = nullptr;
  uint32_t ca = 0, cb = 0;
  ma->getSegments(context, a, &sa, &ca);
  mb->getSegments(context, b, &sb, &cb);
  IntervalList both;
  initIntervals(&both);
  bool ok = cb < ca ? appendIntervals(context, &both, sb, cb) && intersectIntervals(context, &both, sa, ca)
                    : appendIntervals(context, &both, sa, ca) && intersectIntervals(context, &both, sb, cb);
  if (ok) {
    std::swap(s->intervals, both);
    ok = glyphRule(context, s);
  }
  freeIntervals(context, &both);
  if (!ok) return 0;
  s->changeFlags |= kDataChanged;
  notify(context, s);
  return 1;
}

// ---- shapes

int32_t adjustToStrokeBoundaries(Context* context, void* o, float threshold);
// In INTERSECTION mode a shape selects whole items: any item it touches (or, taking away, any it cut).
int32_t wholeItemsAfterShape(Context* context, void* o, int32_t result, uint32_t m, bool applies) {
  if (!result || sel(o)->geometricMode != 1 || !applies) return result;
  return adjustToStrokeBoundaries(context, o, m == kSelectDifference ? 1.0f : 0.0f);
}

// The points of an item: its own array, or a copy in the buffer.
// The bounding box {x0, y0, x1, y1} of n >= 1 points.
std::array<float, 4> boundsOf(const QeInkPoint* p, uint32_t n) {
  std::array<float, 4> b = {p[0].x, p[0].y, p[0].x, p[0].y};
  for (uint32_t k = 1; k < n; ++k) {
    b[0] = std::fmin(b[0], p[k].x);
    b[1] = std::fmin(b[1], p[k].y);
    b[2] = std::fmax(b[2], p[k].x);
    b[3] = std::fmax(b[3], p[k].y);
  }
  return b;
}

const QeInkPoint* pointsOf(Context* context, const void* item, uint32_t n, QeInkPoint** buffer, uint32_t* capacity) {
  const StrokeImpl& st = itemMethods(item)->stroke;
  if (st.isPointArrayCompatible(context, item)) return st.getPointArray(context, item);
  if (!growArray(context, *buffer, *capacity, n ? n : 1)) return nullptr;
  if (n && !st.getPoints(context, item, 0, n, *buffer)) return nullptr;
  return *buffer;
}

// A part of item k, from (k0, t0) to (k1, t1) in its samples, added as an interval of its raw stroke.
bool addPart(Context* context, Ink* ink, uint32_t itemIndex, uint32_t k0, float t0, uint32_t k1, float t1,
             IntervalList* out) {
  QeInkItemRange range = {k0, k1, t0, t1, 1, 1};
  InkSegment interval;
  if (!Ink_getItemInterval(context, ink, itemIndex, &range, &interval)) return true;  // a range the ink refuses
  return addInterval(context, out, fromOf(interval), toOf(interval)) != 0;
}
bool addWhole(Context* context, Ink* ink, uint32_t itemIndex, IntervalList* out) {
  return addPart(context, ink, itemIndex, 0, 0, 0xFFFFFFFFu, 0, out);
}

uint32_t outcode(float x, float y, float x0, float y0, float x1, float y1) {
  return (x < x0 ? 1u : 0u) | (y < y0 ? 2u : 0u) | (x > x1 ? 4u : 0u) | (y > y1 ? 8u : 0u);
}

int32_t selectRectangle(Context* context, void* o, const QeRectangle* rect, uint32_t m) {
  Selection* s = sel(o);
  Ink* ink = s->ink;
  IntervalList found;
  initIntervals(&found);
  QeInkPoint* buffer = nullptr;
  uint32_t capacity = 0;
  const float x0 = rect->x, y0 = rect->y, x1 = rect->x + rect->width, y1 = rect->y + rect->height;
  const bool degenerate = !(rect->width > 0) || !(rect->height > 0) ||
                          (!s->intervals.count && (m == kSelectIntersection || m == kSelectDifference));
  const bool wholeItems = m == kSelectSet && s->geometricMode == 1;
  bool ok = true;
  for (uint32_t i = 0; ok && !degenerate && i < ink->itemCount; ++i) {
    void* item = ink->items[i].item;
    const uint32_t n = itemMethods(item)->stroke.getSampleCount(context, item);
    if (!n) continue;
    const QeInkPoint* p = pointsOf(context, item, n, &buffer, &capacity);
    if (!p) {
      ok = false;
      break;
    }
    const auto [bx0, by0, bx1, by1] = boundsOf(p, n);
    if (bx0 > x1 || by0 > y1 || x0 > bx1 || by1 < y0) continue;
    if ((x0 <= bx0 && y0 <= by0 && bx1 <= x1 && by1 <= y1) ||
        (n == 4 && items(context)->getItemType(context, item) == QE_Glyph)) {
      ok = addWhole(context, ink, i, &found);
      continue;
    }
    // Clipping, segment by segment; a point on an edge is inside.
    uint32_t startK = 0;
    float startT = 0;
    bool taken = false;
    for (uint32_t k = 0; ok && !taken && k + 1 < n; ++k) {
      const float xk = p[k].x, yk = p[k].y, dx = p[k + 1].x - xk, dy = p[k + 1].y - yk;
      const uint32_t c0 = outcode(xk, yk, x0, y0, x1, y1), c1 = outcode(p[k + 1].x, p[k + 1].y, x0, y0, x1, y1);
      if (c0 == c1) continue;
      if (c0 == 0) {
        if (wholeItems) {
          ok = addWhole(context, ink, i, &found);
          taken = true;
          break;
        }
        float t = 2.0f;
        if (c1 & 1) t = (x0 - xk) / dx;
        if (c1 & 4) t = (x1 - xk) / dx;
        if (c1 & 2) t = std::fmin(t, (y0 - yk) / dy);
        if (c1 & 8) t = std::fmin(t, (y1 - yk) / dy);
        ok = t < 1 ? addPart(context, ink, i, startK, startT, k, t, &found)
                   : addPart(context, ink, i, startK, startT, k + 1, 0, &found);
      } else if (c1 == 0) {
        if (wholeItems) {
          ok = addWhole(context, ink, i, &found);
          taken = true;
          break;
        }
        float t = -1.0f;
        if (c0 & 1) t = (x0 - xk) / dx;
        if (c0 & 4) t = (x1 - xk) / dx;
        if (c0 & 2) t = std::fmax(t, (y0 - yk) / dy);
        if (c0 & 8) t = std::fmax(t, (y1 - yk) / dy);
        if (t < 1) {
          startK = k;
          startT = t < 0 ? 0 : t;
        } else {
          startK = k + 1;
          startT = 0;
        }
      } else {
        float entry = 2.0f, exit = -1.0f;
        const uint32_t differ = c0 ^ c1;
        auto crossing = [&](uint32_t bit, float t) {
          if (!(differ & bit)) return;
          const float cx = xk + t * dx, cy = yk + t * dy;
          const bool inRange = (bit & 5) ? (cy >= y0 && cy <= y1) : (cx >= x0 && cx <= x1);
          if (!inRange) return;
          entry = std::fmin(entry, t);
          exit = std::fmax(exit, t);
        };
        crossing(1, (x0 - xk) / dx);
        crossing(4, (x1 - xk) / dx);
        crossing(2, (y0 - yk) / dy);
        crossing(8, (y1 - yk) / dy);
        if (exit > 0 && exit < 1) {
          if (wholeItems) {
            ok = addWhole(context, ink, i, &found);
            taken = true;
            break;
          }
          ok = entry >= 1 ? addPart(context, ink, i, k + 1, 0, k, exit, &found)
                          : addPart(context, ink, i, k, entry, k, exit, &found);
        }
      }
    }
    if (ok && !taken && outcode(p[n - 1].x, p[n - 1].y, x0, y0, x1, y1) == 0)
      ok = wholeItems ? addWhole(context, ink, i, &found)
                      : addPart(context, ink, i, startK, startT, 0xFFFFFFFFu, 0, &found);
  }
  release(context, buffer);
  const int32_t result = ok ? applyIntervals(context, o, found.segments, found.count, m) : 0;
  freeIntervals(context, &found);
  return wholeItemsAfterShape(context, o, result, m, m != kSelectSet);
}

bool nearly(float a, float b) {
  return std::fabs(a - b) <= std::fmax(std::fmax(std::fabs(a), std::fabs(b)) * 2.384185791015625e-7f, 1.1920928955078125e-7f);
}
bool nearlySame(const QeInkPoint& a, const QeInkPoint& b) { return nearly(a.x, b.x) && nearly(a.y, b.y); }

// Inside the polygon (its boundary counts as inside).
bool insidePolygon(Context* context, const QeInkPoint& p, const QeInkPoint* polygon, uint32_t n) {
  return curves(context)->pointInPolygon(context, &p, polygon, n, nullptr) != 0;
}

int32_t selectPolygon(Context* context, void* o, const QeInkPoint* given, uint32_t count, uint32_t m) {
  Selection* s = sel(o);
  Ink* ink = s->ink;
  // Points nearly equal to the one before are dropped, and a last one nearly equal to the first.
  QeInkPoint* poly = static_cast<QeInkPoint*>(services(context)->memory->allocateArray(context, sizeof(QeInkPoint), count));
  if (!poly) return 0;
  uint32_t n = 0;
  for (uint32_t k = 0; k < count; ++k)
    if (!n || !nearlySame(given[k], poly[n - 1])) poly[n++] = given[k];
  if (n > 1 && nearlySame(poly[n - 1], poly[0])) --n;
  float px0 = poly[0].x, py0 = poly[0].y, px1 = poly[0].x, py1 = poly[0].y;
  for (uint32_t k = 1; k < n; ++k) {
    px0 = std::fmin(px0, poly[k].x);
    py0 = std::fmin(py0, poly[k].y);
    px1 = std::fmax(px1, poly[k].x);
    py1 = std::fmax(py1, poly[k].y);
  }
  IntervalList found;
  initIntervals(&found);
  QeInkPoint* buffer = nullptr;
  uint32_t capacity = 0;
  PointArray crossings = {nullptr, 0, 0};
  bool ok = true;
  const bool degenerate = !(px0 < px1) || !(py0 < py1);
  for (uint32_t i = 0; ok && !degenerate && i < ink->itemCount; ++i) {
    void* item = ink->items[i].item;
    const uint32_t ns = itemMethods(item)->stroke.getSampleCount(context, item);
    if (!ns) continue;
    const QeInkPoint* p = pointsOf(context, item, ns, &buffer, &capacity);
    if (!p) {
      ok = false;
      break;
    }
    const auto [bx0, by0, bx1, by1] = boundsOf(p, ns);
    if (bx0 > px1 || by0 > py1 || bx1 < px0 || by1 < py0) continue;
    if (ns == 4 && items(context)->getItemType(context, item) == QE_Glyph) {
      bool any = false;
      for (uint32_t k = 0; k < n && !any; ++k) any = insidePolygon(context, poly[k], p, 4);
      if (any) {
        ok = addWhole(context, ink, i, &found);
        continue;
      }
    }
    if (ns > 4) {
      const QeInkPoint corners[5] = {{bx0, by0}, {bx1, by0}, {bx1, by1}, {bx0, by1}, {bx0, by0}};
      bool meets = false;
      for (int e = 0; e < 4 && !meets; ++e)
        meets = curves(context)->segmentCrossesPolygon(context, &corners[e], &corners[e + 1], poly, n) != 0;
      if (!meets && insidePolygon(context, corners[0], poly, n)) {
        ok = addWhole(context, ink, i, &found);
        continue;
      }
    }
    bool inside = insidePolygon(context, p[0], poly, n);
    uint32_t startK = 0;
    float startT = 0;
    for (uint32_t k = 1; ok && k < ns; ++k) {
      const float dx = p[k].x - p[k - 1].x, dy = p[k].y - p[k - 1].y;
      const bool alongX = std::fabs(dx) > std::fabs(dy);
      const float d = alongX ? dx : dy;
      if (std::fabs(d) * 8388608.0f < 1) continue;
      if (!curves(context)->intersectSegmentWithPolygon(context, &p[k - 1], &p[k], poly, n, &crossings)) {
        ok = false;
        break;
      }
      for (uint32_t c = 0; ok && c < crossings.count; ++c) {
        const QeInkPoint& at = crossings.points[c];
        const QeInkPoint& next = c + 1 < crossings.count ? crossings.points[c + 1] : p[k];
        const QeInkPoint mid = {(at.x + next.x) / 2, (at.y + next.y) / 2};
        bool state = insidePolygon(context, mid, poly, n);
        if (state == inside && c + 1 == crossings.count) state = insidePolygon(context, p[k], poly, n);
        if (state == inside) continue;
        const float t = ((alongX ? at.x : at.y) - (alongX ? p[k - 1].x : p[k - 1].y)) / d;
        if (state) {
          startK = t >= 1 ? k : k - 1;
          startT = t >= 1 ? 0 : std::fmax(t, 0.0f);
        } else {
          ok = t >= 1 ? addPart(context, ink, i, startK, startT, k, 0, &found)
                      : addPart(context, ink, i, startK, startT, k - 1, std::fmax(t, 0.0f), &found);
        }
        inside = state;
      }
    }
    if (ok && inside) ok = addPart(context, ink, i, startK, startT, 0xFFFFFFFFu, 0, &found);
  }
  release(context, crossings.points);
  release(context, buffer);
  release(context, poly);
  const int32_t result = ok ? applyIntervals(context, o, found.segments, found.count, m) : 0;
  freeIntervals(context, &found);
  return wholeItemsAfterShape(context, o, result, m, true);
}

int32_t selectCircle(Context* context, void* o, const QeCircle* circle, uint32_t m) {
  Selection* s = sel(o);
  Ink* ink = s->ink;
  const Circle c = {circle->cx, circle->cy, circle->r};
  IntervalList found;
  initIntervals(&found);
  QeInkPoint* buffer = nullptr;
  uint32_t capacity = 0;
  bool ok = true;
  const bool degenerate = !(c.r > 0);
  const float h = static_cast<float>(static_cast<double>(c.r) * 1.4142135623730951 * 0.5);
  auto in = [&](const QeInkPoint& p) { return curves(context)->pointInCircle(context, &p, &c) != 0; };
  for (uint32_t i = 0; ok && !degenerate && i < ink->itemCount; ++i) {
    void* item = ink->items[i].item;
    const uint32_t n = itemMethods(item)->stroke.getSampleCount(context, item);
    if (!n) continue;
    const QeInkPoint* p = pointsOf(context, item, n, &buffer, &capacity);
    if (!p) {
      ok = false;
      break;
    }
    const auto [bx0, by0, bx1, by1] = boundsOf(p, n);
    if (bx0 > c.cx + c.r || by0 > c.cy + c.r || bx1 < c.cx - c.r || by1 < c.cy - c.r) continue;
    if (bx0 >= c.cx - h && bx1 <= c.cx + h && by0 >= c.cy - h && by1 <= c.cy + h) {
      ok = addWhole(context, ink, i, &found);
      continue;
    }
    bool inside = in(p[0]);
    if (n == 1) {
      if (inside) ok = addWhole(context, ink, i, &found);
      continue;
    }
    uint32_t startK = 0;
    float startT = 0;
    for (uint32_t k = 1; ok && k < n; ++k) {
      const float dx = p[k].x - p[k - 1].x, dy = p[k].y - p[k - 1].y;
      const bool alongX = std::fabs(dx) > std::fabs(dy);
      const float d = alongX ? dx : dy;
      if (std::fabs(d) * 8388608.0f < 1) continue;
      QeInkPoint hits[2];
      const int32_t count = curves(context)->intersectSegmentWithCircle(context, &p[k - 1], &p[k], &c, hits);
      float ts[2];
      for (int32_t j = 0; j < count; ++j) ts[j] = ((alongX ? hits[j].x : hits[j].y) - (alongX ? p[k - 1].x : p[k - 1].y)) / d;
      if (count == 2 && ts[1] < ts[0]) {
        std::swap(ts[0], ts[1]);
        std::swap(hits[0], hits[1]);
      }
      for (int32_t j = 0; ok && j < count; ++j) {
        const QeInkPoint& next = j + 1 < count ? hits[j + 1] : p[k];
        const QeInkPoint mid = {(hits[j].x + next.x) / 2, (hits[j].y + next.y) / 2};
        bool state = in(mid);
        if (state == inside && j + 1 == count) state = in(p[k]);
        if (state == inside) continue;
        const float t = ts[j];
        const uint32_t at = t >= 1 ? k : k - 1;
        const float where = t >= 1 || t < 0 ? 0 : t;
        if (state) {
          startK = at;
          startT = where;
        } else {
          ok = addPart(context, ink, i, startK, startT, at, where, &found);
        }
        inside = state;
      }
    }
    if (ok && inside) ok = addPart(context, ink, i, startK, startT, 0xFFFFFFFFu, 0, &found);
  }
  release(context, buffer);
  const int32_t result = ok ? applyIntervals(context, o, found.segments, found.count, m) : 0;
  freeIntervals(context, &found);
  return wholeItemsAfterShape(context, o, result, m, true);
}

// The item nearest to the circle's centre, within its radius; of equally near ones the later.
int32_t hitStroke(Context* context, void* o, const QeCircle* circle, uint32_t m) {
  Selection* s = sel(o);
  Ink* ink = s->ink;
  QeInkPoint* buffer = nullptr;
  uint32_t capacity = 0;
  const QeInkPoint centre = {circle->cx, circle->cy};
  float best = circle->r * circle->r;
  int64_t bestItem = -1;
  for (uint32_t i = 0; i < ink->itemCount; ++i) {
    void* item = ink->items[i].item;
    const uint32_t n = itemMethods(item)->stroke.getSampleCount(context, item);
    if (!n) continue;
    const QeInkPoint* p = pointsOf(context, item, n, &buffer, &capacity);
    if (!p) {
      release(context, buffer);
      return 0;
    }
    const float d = n <= 1 ? curves(context)->squaredDistance(context, &centre, &p[0])
                           : curves(context)->squaredDistanceToPolyline(context, &centre, p, n);
    if (d <= best) {
      best = d;
      bestItem = i;
    }
  }
  release(context, buffer);
  IntervalList found;
  initIntervals(&found);
  bool ok = bestItem < 0 || addWhole(context, ink, static_cast<uint32_t>(bestItem), &found);
  const int32_t result = ok ? applyIntervals(context, o, found.segments, found.count, m) : 0;
  freeIntervals(context, &found);
  return result;
}

// Whole items instead of parts: an item stays, whole, when at least the threshold's share of its length is
// selected (0 keeps every item with a selected part, 1 only those selected from end to end).
int32_t adjustToStrokeBoundaries(Context* context, void* o, float threshold) {
  Selection* s = sel(o);
  Ink* ink = s->ink;
  const IntervalsOps& ops = kIntervalsOps;
  IntervalList kept, part;
  initIntervals(&kept);
  initIntervals(&part);
  bool ok = true;
  for (uint32_t i = 0; ok && s->intervals.count && i < ink->itemCount; ++i) {
    QeInkItemRange whole = {0, 0xFFFFFFFFu, 0, 0, 1, 1};
    InkSegment bounds;
    if (!Ink_getItemInterval(context, ink, i, &whole, &bounds)) continue;
    part.count = 0;
    ok = pushInterval(context, &part, fromOf(bounds), toOf(bounds)) &&
         intersectIntervals(context, &part, s->intervals.segments, s->intervals.count);
    if (!ok || !part.count) continue;
    bool keep;
    if (part.count == 1 && fromOf(part.segments[0]) == fromOf(bounds) && toOf(part.segments[0]) == toOf(bounds))
      keep = true;
    else if (threshold == 0.0f)
      keep = true;
    else if (threshold == 1.0f)
      keep = false;
    else
      keep = ops.getIntervalsLength(context, &bounds, 1, ink) * threshold <=
             ops.getIntervalsLength(context, part.segments, part.count, ink);
    if (keep) ok = addInterval(context, &kept, fromOf(bounds), toOf(bounds)) != 0;
  }
  IntervalList extent;
  initIntervals(&extent);
  ok = ok && extentOf(context, ink, &extent) && intersectIntervals(context, &kept, extent.segments, extent.count);
  freeIntervals(context, &extent);
  freeIntervals(context, &part);
  if (ok && !intervalsEqual(kept.segments, kept.count, s->intervals.segments, s->intervals.count)) {
    std::swap(s->intervals, kept);
    s->changeFlags = kDataChanged;
    notify(context, s);
  }
  freeIntervals(context, &kept);
  return ok ? 1 : 0;
}

// The ids of the tags of a name that meet the intervals of an intervals object.
bool tagsMeeting(Context* context, Ink* ink, const char* name, void* intervals, IdSet* out) {
  const TagQuery query = {-1, name, intervals, 2, kCategoryAny};
  return kRangeIndexOps.queryTags(context, ink->rangeIndex, &query, out) != 0;
}
float lengthOf(Context* context, Ink* ink, const InkSegment* segments, uint32_t count) {
  return kIntervalsOps.getIntervalsLength(context, segments, count, ink);
}

// The selection becomes the tags of a name that it covers by at least the threshold's share of their length.
int32_t adjustToTagBoundaries(Context* context, void* o, const char* name, float threshold) {
  Selection* s = sel(o);
  Ink* ink = s->ink;
  IdSet ids{};
  if (!tagsMeeting(context, ink, name, o, &ids)) return 0;
  IntervalList kept, part;
  initIntervals(&kept);
  initIntervals(&part);
  bool ok = true;
  for (uint32_t k = 0; ok && k < ids.count; ++k) {
    const TagRecord* record = kRangeIndexOps.findTag(context, ink->rangeIndex, ids.ids[k]);
    if (!record || !record->segment) continue;
    const InkSegment* segments = nullptr;
    uint32_t count = 0;
    intervalsOf(context, record->segment, &segments, &count);
    bool take = threshold == 0;
    if (!take) {
      part.count = 0;
      ok = appendIntervals(context, &part, segments, count) &&
           intersectIntervals(context, &part, s->intervals.segments, s->intervals.count);
      take = ok && lengthOf(context, ink, part.segments, part.count) >= threshold * lengthOf(context, ink, segments, count);
    }
    if (ok && take) ok = addIntervals(context, &kept, segments, count) != 0;
  }
  freeIdSet(context, &ids);
  freeIntervals(context, &part);
  IntervalList extent;
  initIntervals(&extent);
  ok = ok && (!kept.count || (extentOf(context, ink, &extent) &&
                              intersectIntervals(context, &kept, extent.segments, extent.count)));
  freeIntervals(context, &extent);
  if (ok) {
    std::swap(s->intervals, kept);
    ok = glyphRule(context, s);
    if (ok && !intervalsEqual(kept.segments, kept.count, s->intervals.segments, s->intervals.count)) {
      // An unknown name empties the selection too, and its listeners hear of it.
      s->changeFlags = kDataChanged;
      notify(context, s);
    }
  }
  freeIntervals(context, &kept);
  return ok ? 1 : 0;
}

int32_t selectCircle(Context* context, void* o, const QeCircle* circle, uint32_t m);

// The tag of a name with the most length inside the circle (among those the filter lets through); none: SET
// and INTERSECTION empty the selection.
int32_t hitTagFiltered(Context* context, void* o, const char* name, const QeCircle* circle, HitFilter filter,
                       void* data, int64_t* idOut, uint32_t m) {
  Selection* s = sel(o);
  Ink* ink = s->ink;
  if (idOut) *idOut = -1;
  const QeInkSelectionModuleParameters block = {ink, nullptr};
  void* probe = hold(context, services(context)->types->createObjectWithParams(context, QE_InkSelection, &block, sizeof block));
  if (!probe) return 0;
  if (!selectCircle(context, probe, circle, kSelectSet)) {
    drop(context, probe);
    return 0;
  }
  IdSet ids{};
  bool ok = tagsMeeting(context, ink, name, probe, &ids);
  IntervalList part;
  initIntervals(&part);
  int64_t best = -1;
  float bestLength = 0;
  for (uint32_t k = 0; ok && k < ids.count; ++k) {
    if (filter && !filter(context, o, ids.ids[k], data)) continue;
    const TagRecord* record = kRangeIndexOps.findTag(context, ink->rangeIndex, ids.ids[k]);
    if (!record || !record->segment) continue;
    const InkSegment* segments = nullptr;
    uint32_t count = 0;
    intervalsOf(context, record->segment, &segments, &count);
    part.count = 0;
    const float length = appendIntervals(context, &part, segments, count) &&
                                 intersectIntervals(context, &part, sel(probe)->intervals.segments,
                                                    sel(probe)->intervals.count)
                             ? lengthOf(context, ink, part.segments, part.count)
                             : -1.0f;
    if (length > bestLength) {
      bestLength = length;
      best = ids.ids[k];
    }
  }
  freeIdSet(context, &ids);
  freeIntervals(context, &part);
  drop(context, probe);
  if (!ok) return 0;
  if (best >= 0) {
    if (idOut) *idOut = best;
    const TagRecord* record = kRangeIndexOps.findTag(context, ink->rangeIndex, best);
    const InkSegment* segments = nullptr;
    uint32_t count = 0;
    intervalsOf(context, record->segment, &segments, &count);
    return applyIntervals(context, o, segments, count, m);
  }
  if ((m == kSelectSet || m == kSelectIntersection) && s->intervals.count) {
    s->intervals.count = 0;
    s->changeFlags = kDataChanged;
    notify(context, s);
  }
  return 1;
}

int32_t hitTag(Context* context, void* o, const char* name, const QeCircle* circle, int64_t* idOut, uint32_t m) {
  return hitTagFiltered(context, o, name, circle, nullptr, nullptr, idOut, m);
}

// As adjustToTagBoundaries, with caller callbacks: the filter picks the tags, collect gives what to measure
// of a tag, decide takes it by its selected share.
int32_t adjustToTagBoundariesFiltered(Context* context, void* o, const char* name, const TagBoundaryCallbacks* c,
                                      float threshold, void* data) {
  Selection* s = sel(o);
  Ink* ink = s->ink;
  const bool filtered = c && c->filter;
  IdSet ids{};
  if (!tagsMeeting(context, ink, name, o, &ids)) return 0;
  IntervalList kept, part;
  initIntervals(&kept);
  initIntervals(&part);
  bool ok = true;
  for (uint32_t k = 0; ok && k < ids.count; ++k) {
    const int64_t id = ids.ids[k];
    if (filtered && !c->filter(context, o, id, data)) continue;
    const TagRecord* record = kRangeIndexOps.findTag(context, ink->rangeIndex, id);
    if (!record || !record->segment) continue;
    const InkSegment* segments = nullptr;
    uint32_t count = 0;
    intervalsOf(context, record->segment, &segments, &count);
    if (threshold <= 0) {
      ok = addIntervals(context, &kept, segments, count) != 0;
      continue;
    }
    part.count = 0;
    if (filtered && c->collect) {
      uint8_t keep = 1;
      ok = c->collect(context, o, id, &part, data, &keep) != 0;
      if (!ok || !keep) continue;
    } else {
      ok = appendIntervals(context, &part, segments, count) != 0;
      if (!ok) break;
    }
    const float whole = lengthOf(context, ink, part.segments, part.count);
    ok = intersectIntervals(context, &part, s->intervals.segments, s->intervals.count) != 0;
    if (!ok) break;
    const float selected = lengthOf(context, ink, part.segments, part.count);
    const float share = whole != 0 ? selected / whole : (part.count ? 1.0f : 0.0f);
    const bool take = filtered && c->decide ? c->decide(context, o, id, share, data) != 0 : threshold <= share;
    if (take) ok = addIntervals(context, &kept, segments, count) != 0;
  }
  freeIdSet(context, &ids);
  freeIntervals(context, &part);
  IntervalList extent;
  initIntervals(&extent);
  ok = ok && (!kept.count || (extentOf(context, ink, &extent) &&
                              intersectIntervals(context, &kept, extent.segments, extent.count)));
  freeIntervals(context, &extent);
  if (ok) {
    std::swap(s->intervals, kept);
    ok = glyphRule(context, s);
    if (ok && !intervalsEqual(kept.segments, kept.count, s->intervals.segments, s->intervals.count)) {
      s->changeFlags = kDataChanged;
      notify(context, s);
    }
    if (!ok) std::swap(s->intervals, kept);
  }
  freeIntervals(context, &kept);
  return ok ? 1 : 0;
}

// ---- following the ink: after a change, the selection keeps only what can still be selected

void open(Context*, void* o) { ++sel(o)->changeDepth; }
// The selection keeps only what can still be selected; the outermost change tells the listeners.
void close(Context* context, void* o, int32_t success) {
  Selection* s = sel(o);
  if (s->changeDepth > 0) --s->changeDepth;  // a post without its pre does not wrap around
  if (success) {
    IntervalList extent, before;
    initIntervals(&extent);
    initIntervals(&before);
    if (appendIntervals(context, &before, s->intervals.segments, s->intervals.count) &&
        extentOf(context, s->ink, &extent) &&
        intersectIntervals(context, &s->intervals, extent.segments, extent.count) &&
        !intervalsEqual(before.segments, before.count, s->intervals.segments, s->intervals.count))
      s->changeFlags |= kDataChanged;
    freeIntervals(context, &extent);
    freeIntervals(context, &before);
  }
  notify(context, s);
}
ChangeListenerTable makeFollower() {
  ChangeListenerTable t{};
  t.preErase = [](Context* c, void* o, void*, void*) { open(c, o); };
  t.postErase = [](Context* c, void* o, void*, int32_t ok, void*) { close(c, o, ok); };
  t.preChop = [](Context* c, void* o, void*, void*) { open(c, o); };
  t.postChop = [](Context* c, void* o, void*, int32_t ok, const void*, void*) { close(c, o, ok); };
  t.preTransform = [](Context* c, void* o, void*, void*, const double*) { open(c, o); };
  t.postTransform = [](Context* c, void* o, void*, int32_t ok, void* moved, const double*) {
    Selection* s = sel(o);
    if (ok && moved) {
      const InkSegment* segments = nullptr;
      uint32_t count = 0;
      methodsOf<IntervalsMethods>(moved)->getSegments(c, moved, &segments, &count);
      if (intersectsIntervals(segments, count, s->intervals.segments, s->intervals.count))
        s->changeFlags |= kTransformApplied;
    }
    close(c, o, ok);
  };
  t.preRemoveStroke = [](Context* c, void* o, void*, uint32_t, uint32_t) { open(c, o); };
  t.postRemoveStroke = [](Context* c, void* o, void*, uint32_t, void*) { close(c, o, 1); };
  return t;
}
const ChangeListenerTable kFollower = makeFollower();

// ---- record

void destroy(Context* context, void* o) {
  Selection* s = sel(o);
  if (s->ink) {
    inkMethods(s->ink)->removeListener(context, s->ink, o);
    drop(context, s->ink);
    s->ink = nullptr;
  }
  for (uint32_t k = 0; k < s->listenerCount; ++k) {
    const ListenerRecord& e = s->listeners[k];
    if (e.table->removed) e.table->removed(context, e.listener, s);
    if (e.retained) drop(context, e.listener);
  }
  release(context, s->listeners);
  s->listeners = nullptr;
  s->listenerCount = 0;
  freeIntervals(context, &s->intervals);
  freeIntervals(context, &s->previous);
  destroyBase(context, o, QE_InkIntervals);
}

int32_t construct(Context* context, void* o, const void* parameters, int32_t size) {
  Ink* ink = nullptr;
  if (parameters && size == static_cast<int32_t>(sizeof(QeInkSelectionParameters))) {
    void* object = services(context)->references->resolveReference(
        context, static_cast<const QeInkSelectionParameters*>(parameters)->ink);
    if (!object) return 0;
    if (!isA(context, object, QE_Ink)) {
      report(context, QE_INVALID_OBJECT);
      return 0;
    }
    ink = static_cast<Ink*>(object);
  } else if (parameters && size == static_cast<int32_t>(sizeof(QeInkSelectionModuleParameters))) {
    ink = static_cast<Ink*>(static_cast<const QeInkSelectionModuleParameters*>(parameters)->ink);
    if (!isA(context, ink, QE_Ink)) {
      report(context, QE_INVALID_OBJECT);
      return 0;
    }
  } else {
    report(context, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  if (!constructBase(context, o, QE_InkIntervals)) return 0;
  Selection* s = sel(o);
  s->ink = nullptr;
  s->listeners = nullptr;
  s->listenerCount = s->listenerCapacity = 0;
  initIntervals(&s->intervals);
  initIntervals(&s->previous);
  s->changeDepth = s->changeFlags = s->geometricMode = 0;
  s->ink = static_cast<Ink*>(hold(context, ink));
  if (!s->ink || !inkMethods(ink)->addListener(context, ink, o, 0, 0)) {
    destroy(context, o);
    return 0;
  }
  return 1;
}

const SelectionMethods kMethods = {
    {destroy, descriptorAt(kSelectionIndex), getInk, getSegments, toSegment, noInkReference, keepsInk, inkIsSet},
    parse,
    selectInterval,
    selectTag,
    selectStroke,
    selectIntervals,
    applyIntervals,
    selectIntersectionOf,
    selectType,
    adjustToTagBoundariesFiltered,
    hitTagFiltered,
};

// QE_ISelection as the selection implements it; listeners and shapes are not built and answer none.
struct SelectionImpl {
  int32_t (*addChangeListener)(Context*, void*, void*, int32_t);
  int32_t (*removeChangeListener)(Context*, void*, void*);
  int32_t (*combine)(Context*, void*, void*, uint32_t);
  int32_t (*selectAll)(Context*, void*);
  int32_t (*selectNone)(Context*, void*);
  int32_t (*selectRectangle)(Context*, void*, const QeRectangle*, uint32_t);
  int32_t (*selectPolygon)(Context*, void*, const QeInkPoint*, uint32_t, uint32_t);
  int32_t (*selectCircle)(Context*, void*, const QeCircle*, uint32_t);
  int32_t (*isEmpty)(Context*, void*);
  int32_t (*equals)(Context*, void*, void*);
  int32_t (*intersects)(Context*, void*, void*);
};
const SelectionImpl kSelection = {addChangeListener, removeChangeListener, combine, selectAll, selectNone, selectRectangle,
                                  selectPolygon, selectCircle, isEmpty, equals,    intersects};

// The selection as a stroke set (3128): one stroke per raw-stroke piece it covers, in ink order, each a view
// on its raw stroke with the transform of the first item of that stroke. Listeners of an erase read the
// erased and the surviving pieces this way.
uint32_t sliceCount(Context* context, void* o) {
  StrokeSlices parts{};
  const bool ok = appendStrokeSlices(context, sel(o)->intervals.segments, sel(o)->intervals.count, &parts) != 0;
  const uint32_t count = ok ? parts.count : 0;
  release(context, parts.slices);
  return count;
}
void* sliceAt(Context* context, void* o, uint32_t index, uint8_t* handedOver) {
  if (handedOver) *handedOver = 1;
  Selection* s = sel(o);
  Ink* ink = s->ink;
  StrokeSlices parts{};
  void* view = nullptr;
  if (ink && appendStrokeSlices(context, s->intervals.segments, s->intervals.count, &parts) && index < parts.count) {
    const StrokeSlice& slice = parts.slices[index];
    void* raw = slice.stroke < ink->rawStrokeCount ? ink->rawStrokes[slice.stroke].stroke : nullptr;
    const uint32_t first = slice.stroke < ink->rawStrokeCount ? ink->rawStrokes[slice.stroke].firstItem : 0;
    const double* transform = first < ink->itemCount && ink->items[first].rawIndex == slice.stroke
                                  ? itemMethods(ink->items[first].item)->getTransform(context, ink->items[first].item)
                                  : nullptr;
    const QeInkItemRange range = rangeOfSlice(slice);
    view = raw ? items(context)->deriveItem(context, raw, &range, transform) : nullptr;
    if (!raw) report(context, QE_INVALID_STATE);
  } else if (errorCode(context) == 0) {
    report(context, QE_INDEX_OUT_OF_BOUNDS);
  }
  release(context, parts.slices);
  return view;
}
const StrokeSetImpl kSelectionStrokes = {sliceCount, sliceAt};

// Other modules call these tables through their published forms.
static_assert(offsetof(SelectionMethods, parse) == offsetof(QeInkSelectionMethods, parse) &&
                  offsetof(SelectionMethods, selectTag) == offsetof(QeInkSelectionMethods, selectTag) &&
                  offsetof(SelectionMethods, selectIntervals) == offsetof(QeInkSelectionMethods, selectIntervals) &&
                  offsetof(SelectionMethods, selectType) == offsetof(QeInkSelectionMethods, selectType) &&
                  offsetof(IntervalsMethods, toSegment) == offsetof(QeInkIntervalsMethods, toSegment),
              "published selection methods");
static_assert(sizeof(SelectionImpl) == sizeof(QeInkSelectionImpl) &&
                  offsetof(SelectionImpl, intersects) == offsetof(QeInkSelectionImpl, intersects),
              "published selection interface");
static_assert(sizeof(SelectionListenerTable) == sizeof(QeSelectionChangeListenerImpl), "published listener table");

const void* getInterface(Context*, int32_t id) {
  if (id == QE_ISelection) return &kSelection;
  if (id == QE_ZOreStrokeSet) return &kSelectionStrokes;
  if (id == QE_ZOreChangeListener) return &kFollower;
  return nullptr;
}
// The geometric mode as a property of 4 bytes: 1 selects whole items by shapes, anything else exactly.
constexpr int32_t kModeKey = QE_InkSelection << 16;
int32_t readMode(Context*, void* holder, void* buffer) {
  std::memcpy(buffer, &sel(holder)->geometricMode, 4);
  return 1;
}
int32_t writeMode(Context*, void* holder, const void* buffer) {
  if (buffer) std::memcpy(&sel(holder)->geometricMode, buffer, 4);
  return 1;
}
const QePropertyDescriptor kMode = {kModeKey, 4, readMode, writeMode, 1};
int32_t getProperty(Context*, void* object, int32_t key, const QePropertyDescriptor** descriptor, void** holder) {
  if (key != kModeKey) return 0;
  *descriptor = &kMode;
  *holder = object;
  return 1;
}

uint32_t instanceSize() { return sizeof(Selection); }
const QeConstructorTable kConstructors = {nullptr, nullptr, construct, nullptr};

// ---- C API of QE_ISelection: entries of what is not built answer INVALID_OPERATION

const SelectionImpl* enterSelection(_qeReference* engine, _qeReference* reference, Target& t) {
  if (!enterInterface(engine, reference, QE_ISelection, t)) return nullptr;
  return static_cast<const SelectionImpl*>(t.impl);
}
void* otherSelection(Context* c, _qeReference* reference, const void* self) {
  void* other = services(c)->references->resolveReference(c, reference);
  if (other && typeOf(c, other) != typeOf(c, self)) {
    report(c, QE_INVALID_OBJECT);
    return nullptr;
  }
  return other;
}

template <bool Add>
int32_t apiListener(_qeReference* engine, _qeReference* target, _qeReference* listener) {
  Target t;
  const SelectionImpl* s = enterSelection(engine, target, t);
  if (!s) return 0;
  void* object = services(t.context)->references->resolveReference(t.context, listener);
  if (!object) return 0;
  if (!listenerTable(t.context, object)) {
    report(t.context, QE_INVALID_OBJECT);
    return 0;
  }
  return Add ? s->addChangeListener(t.context, t.object, object, 1) : s->removeChangeListener(t.context, t.object, object);
}
int32_t apiSelectRectangle(_qeReference* engine, _qeReference* target, const QeRectangle* rectangle, int32_t modifier) {
  Target t;
  const SelectionImpl* s = enterSelection(engine, target, t);
  if (!s) return 0;
  if (!rectangle) {
    report(t.context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  return s->selectRectangle(t.context, t.object, rectangle, static_cast<uint32_t>(modifier));
}
int32_t apiSelectPolygon(_qeReference* engine, _qeReference* target, const QeInkPoint* points, int32_t count,
                         int32_t modifier) {
  Target t;
  const SelectionImpl* s = enterSelection(engine, target, t);
  if (!s) return 0;
  if (!points) {
    report(t.context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  if (count <= 0) {
    report(t.context, QE_INVALID_ARGUMENT);
    return 0;
  }
  return s->selectPolygon(t.context, t.object, points, static_cast<uint32_t>(count), static_cast<uint32_t>(modifier));
}
int32_t apiSelectCircle(_qeReference* engine, _qeReference* target, const QeCircle* circle, int32_t modifier) {
  Target t;
  const SelectionImpl* s = enterSelection(engine, target, t);
  if (!s) return 0;
  if (!circle) {
    report(t.context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  return s->selectCircle(t.context, t.object, circle, static_cast<uint32_t>(modifier));
}
int32_t apiSelectAll(_qeReference* engine, _qeReference* target) {
  Target t;
  const SelectionImpl* s = enterSelection(engine, target, t);
  return s ? s->selectAll(t.context, t.object) : 0;
}
int32_t apiSelectNone(_qeReference* engine, _qeReference* target) {
  Target t;
  const SelectionImpl* s = enterSelection(engine, target, t);
  if (!s) return 0;
  s->selectNone(t.context, t.object);
  return 1;
}
int32_t apiCombine(_qeReference* engine, _qeReference* target, _qeReference* other, int32_t modifier) {
  Target t;
  const SelectionImpl* s = enterSelection(engine, target, t);
  if (!s) return 0;
  void* o = otherSelection(t.context, other, t.object);
  return o ? s->combine(t.context, t.object, o, static_cast<uint32_t>(modifier)) : 0;
}
int32_t apiIsEmpty(_qeReference* engine, _qeReference* target) {
  Target t;
  const SelectionImpl* s = enterSelection(engine, target, t);
  return s ? s->isEmpty(t.context, t.object) : -1;
}
template <int32_t (*const SelectionImpl::*Test)(Context*, void*, void*)>
int32_t apiCompare(_qeReference* engine, _qeReference* target, _qeReference* other) {
  Context* c = entryContext(engine);
  if (!c) return -1;
  void* self = services(c)->references->resolveReference(c, target);
  if (!self) return -1;
  const auto* s = static_cast<const SelectionImpl*>(implementation(c, self, QE_ISelection));
  if (!s) {
    services(c)->memory->reportError(c, QE_INVALID_OPERATION, "target does not implement this interface");
    return -1;
  }
  void* o = services(c)->references->resolveReference(c, other);
  if (!o) return -1;
  if (!implementation(c, o, QE_ISelection)) {
    services(c)->memory->reportError(c, QE_INVALID_OBJECT, "other does not implement qeISelection");
    return -1;
  }
  if (typeOf(c, o) != typeOf(c, self)) return 0;
  return (s->*Test)(c, self, o);
}

// ---- C API of QE_ZOreSelection

const SelectionMethods* enterOwn(_qeReference* engine, _qeReference* reference, Target& t) {
  if (!enterType(engine, reference, QE_InkSelection, t)) return nullptr;
  return methodsOf<SelectionMethods>(t.object);
}
_qeReference* apiGetInk(_qeReference* engine, _qeReference* target) {
  Target t;
  if (!enterOwn(engine, target, t)) return nullptr;
  return services(t.context)->references->newReference(t.context, sel(t.object)->ink, 0);
}
int32_t apiParse(_qeReference* engine, _qeReference* target, _qeReference* charset, const _qeString* text,
                 int32_t modifier) {
  Target t;
  const SelectionMethods* m = enterOwn(engine, target, t);
  if (!m) return 0;
  char* imported = importText(t.context, charset, text);
  if (!imported) return 0;
  const int32_t result = m->parse(t.context, t.object, imported, static_cast<uint32_t>(modifier));
  release(t.context, imported);
  return result;
}
// A caller's position as a cursor of the ink: the fraction conversion of the ink, checked as a cursor of it.
bool cursorOf(Context* c, const Ink* ink, int32_t stroke, float position, bool included, bool first, Bound* out) {
  if (stroke < 0 || static_cast<uint32_t>(stroke) >= ink->rawStrokeCount) {
    report(c, QE_INDEX_OUT_OF_BOUNDS);
    return false;
  }
  const RawStroke& entry = ink->rawStrokes[stroke];
  const uint32_t n = entry.sampleCount;
  if (position < 0 || position > static_cast<float>(n) - 1) {
    report(c, QE_INDEX_OUT_OF_BOUNDS);
    return false;
  }
  if (!(position < static_cast<float>(n)) || !entry.stroke ||
      (ink->retainedIntervals.count && entry.firstItem == 0xFFFFFFFFu)) {
    report(c, QE_INVALID_ARGUMENT);
    return false;
  }
  const uint8_t kind = first ? (included ? QE_INK_START_INCLUSIVE : QE_INK_START_EXCLUSIVE)
                             : (included ? QE_INK_END_INCLUSIVE : QE_INK_END_EXCLUSIVE);
  uint32_t sample = static_cast<uint32_t>(std::floor(position));
  const double rest = position - std::floor(position);
  uint8_t fraction;
  if (rest == 0 && sample == n - 1) {
    fraction = kind == QE_INK_START_INCLUSIVE || kind == QE_INK_END_INCLUSIVE ? 255 : 0;
  } else {
    fraction = static_cast<uint8_t>(static_cast<uint32_t>(rest * 200 + 0.5));
    if (fraction == 200) {
      ++sample;
      fraction = (kind == QE_INK_START_INCLUSIVE || kind == QE_INK_END_INCLUSIVE) && sample == n - 1 ? 255 : 0;
    }
  }
  *out = makeBound(static_cast<uint32_t>(stroke), sample, fraction, kind);
  return true;
}
int32_t apiSelectInterval(_qeReference* engine, _qeReference* target, const QeInkInterval* interval, int32_t modifier) {
  Target t;
  const SelectionMethods* m = enterOwn(engine, target, t);
  if (!m) return 0;
  if (!interval) {
    report(t.context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  const Ink* ink = sel(t.object)->ink;
  Bound from, to;
  if (!cursorOf(t.context, ink, interval->firstStroke, interval->firstPoint, interval->firstIncluded, true, &from) ||
      !cursorOf(t.context, ink, interval->lastStroke, interval->lastPoint, interval->lastIncluded, false, &to))
    return 0;
  bool ok;
  if (placeOf(from) == placeOf(to)) {
    if (kindOf(from) == QE_INK_START_EXCLUSIVE && kindOf(to) == QE_INK_END_EXCLUSIVE) {
      from = withKind(from, QE_INK_EMPTY);
      to = withKind(to, QE_INK_EMPTY);
    }
    ok = (kindOf(from) == QE_INK_START_INCLUSIVE && kindOf(to) == QE_INK_END_INCLUSIVE) ||
         (kindOf(from) == QE_INK_EMPTY && kindOf(to) == QE_INK_EMPTY);
  } else {
    ok = from < to && (fractionOf(from) != 255 || kindOf(from) == QE_INK_START_INCLUSIVE) &&
         (fractionOf(to) != 255 || kindOf(to) == QE_INK_END_INCLUSIVE);
  }
  if (!ok) {
    report(t.context, QE_INVALID_ARGUMENT);
    return 0;
  }
  const InkSegment segment = segmentOf(from, to);
  return m->selectInterval(t.context, t.object, &segment, static_cast<uint32_t>(modifier));
}
int32_t apiSelectTag(_qeReference* engine, _qeReference* target, int64_t tagId, int32_t modifier) {
  Target t;
  const SelectionMethods* m = enterOwn(engine, target, t);
  return m ? m->selectTag(t.context, t.object, tagId, static_cast<uint32_t>(modifier)) : 0;
}
int32_t apiSelectStroke(_qeReference* engine, _qeReference* target, _qeReference* stroke, int32_t modifier) {
  Target t;
  const SelectionMethods* m = enterOwn(engine, target, t);
  if (!m) return 0;
  void* object = services(t.context)->references->resolveReference(t.context, stroke);
  void* item = object ? itemOf(t.context, object) : nullptr;
  if (!item) {
    if (object) report(t.context, QE_INVALID_OBJECT);
    return 0;
  }
  return m->selectStroke(t.context, t.object, item, static_cast<uint32_t>(modifier));
}
int32_t apiSelectIntervals(_qeReference* engine, _qeReference* target, _qeReference* intervals, int32_t modifier) {
  Target t;
  const SelectionMethods* m = enterOwn(engine, target, t);
  if (!m) return 0;
  void* object = services(t.context)->references->resolveReference(t.context, intervals);
  if (!object) return 0;
  if (!isA(t.context, object, QE_InkIntervals)) {
    report(t.context, QE_INVALID_OBJECT);
    return 0;
  }
  if (methodsOf<IntervalsMethods>(object)->getInk(t.context, object) != sel(t.object)->ink) {
    report(t.context, QE_INVALID_ARGUMENT);
    return 0;
  }
  return m->selectIntervals(t.context, t.object, object, static_cast<uint32_t>(modifier));
}
int32_t apiAdjustToStrokeBoundaries(_qeReference* engine, _qeReference* target, float threshold) {
  Target t;
  if (!enterOwn(engine, target, t)) return 0;
  if (threshold < 0 || threshold > 1) {  // a threshold that is not a number passes
    report(t.context, QE_INVALID_ARGUMENT);
    return 0;
  }
  return adjustToStrokeBoundaries(t.context, t.object, threshold);
}
int32_t apiAdjustToTagBoundaries(_qeReference* engine, _qeReference* target, _qeReference* charset,
                                 const _qeString* name, float threshold) {
  Target t;
  if (!enterOwn(engine, target, t)) return 0;
  if (!name) {
    report(t.context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  if (threshold < 0 || threshold > 1) {
    report(t.context, QE_INVALID_ARGUMENT);
    return 0;
  }
  char* imported = importText(t.context, charset, name);
  if (!imported) return 0;
  const int32_t result = adjustToTagBoundaries(t.context, t.object, imported, threshold);
  release(t.context, imported);
  return result;
}
int32_t apiHitStroke(_qeReference* engine, _qeReference* target, const QeCircle* circle, int32_t modifier) {
  Target t;
  if (!enterOwn(engine, target, t)) return 0;
  if (!circle) {
    report(t.context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  if (circle->r <= 0) {
    report(t.context, QE_INVALID_ARGUMENT);
    return 0;
  }
  return hitStroke(t.context, t.object, circle, static_cast<uint32_t>(modifier));
}
int32_t apiHitTag(_qeReference* engine, _qeReference* target, _qeReference* charset, const _qeString* name,
                  const QeCircle* circle, int64_t* tagId, int32_t modifier) {
  Target t;
  if (!enterOwn(engine, target, t)) return 0;
  if (!circle || circle->r <= 0) {
    report(t.context, QE_INVALID_ARGUMENT);
    return 0;
  }
  if (!name) {
    report(t.context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  char* imported = importText(t.context, charset, name);
  if (!imported) return 0;
  const int32_t result = hitTag(t.context, t.object, imported, circle, tagId, static_cast<uint32_t>(modifier));
  release(t.context, imported);
  return result;
}

}  // namespace

const QeISelectionApi kSelectionApi = {
    apiListener<true>,    apiListener<false>,      apiSelectRectangle,         apiSelectPolygon,
    apiSelectCircle,      apiSelectAll,            apiSelectNone,              apiCombine,
    apiIsEmpty,           apiCompare<&SelectionImpl::equals>, apiCompare<&SelectionImpl::intersects>,
};
const QeZOreSelectionApi kZOreSelectionApi = {
    apiGetInk,        apiParse,           apiSelectInterval,     apiSelectTag,   apiSelectStroke,
    apiSelectIntervals, apiAdjustToStrokeBoundaries, apiAdjustToTagBoundaries,    apiHitStroke,   apiHitTag,
};
const QeClassRecord kSelectionClass = {instanceSize, &kMethods, &kConstructors, getInterface, getProperty, nullptr};

int32_t selectionSelectNone(Context* context, void* selection) { return selectNone(context, selection); }
int32_t selectionUniteIntervals(Context* context, void* selection, const InkSegment* segments, uint32_t count) {
  return applyIntervals(context, selection, segments, count, kSelectUnion);
}

}  // namespace ink
