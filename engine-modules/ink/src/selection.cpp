// The ink selection: intervals of one ink, changed by interval, tag, stroke, text form or another selection and
// combined with what it holds by a modifier; it stays inside what its ink lets be selected and follows the ink.
#include <initializer_list>

#include "api.h"
#include "intervals.h"
#include "ink_store.h"

namespace ink {
namespace {

// How a part given to a selection combines with what it holds.
enum Modifier : uint32_t { kSelectSet = 0, kSelectUnion = 1, kSelectIntersection = 2, kSelectDifference = 3 };

struct Selection {
  QeObjectHeader header;
  Ink* ink;  // held
  IntervalList intervals;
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
  return ok && glyphRule(context, s) ? 1 : 0;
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
  }
  freeIntervals(context, &extent);
  return ok ? 1 : 0;
}
int32_t selectNone(Context*, void* o) {
  sel(o)->intervals.count = 0;
  return 1;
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

// ---- following the ink: after a change, the selection keeps only what can still be selected

void follow(Context* context, void* o, int32_t success) {
  if (!success) return;
  IntervalList extent;
  initIntervals(&extent);
  if (extentOf(context, sel(o)->ink, &extent))
    intersectIntervals(context, &sel(o)->intervals, extent.segments, extent.count);
  freeIntervals(context, &extent);
}
ChangeListenerTable makeFollower() {
  ChangeListenerTable t{};
  t.postErase = [](Context* c, void* o, void*, int32_t ok, void*) { follow(c, o, ok); };
  t.postChop = [](Context* c, void* o, void*, int32_t ok, const void*, void*) { follow(c, o, ok); };
  t.postRemoveStroke = [](Context* c, void* o, void*, uint32_t, void*) { follow(c, o, 1); };
  t.reset = [](Context* c, void* o, void*) { follow(c, o, 1); };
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

struct SelectionMethods {
  IntervalsMethods base;
  int32_t (*parse)(Context*, void*, const char*, uint32_t);
  int32_t (*selectInterval)(Context*, void*, const InkSegment*, uint32_t);
  int32_t (*selectTag)(Context*, void*, int64_t, uint32_t);
  int32_t (*selectStroke)(Context*, void*, void*, uint32_t);
  int32_t (*selectIntervals)(Context*, void*, void*, uint32_t);
  int32_t (*applyIntervals)(Context*, void*, const InkSegment*, uint32_t, uint32_t);
};
const SelectionMethods kMethods = {
    {destroy, descriptorAt(kSelectionIndex), getInk, getSegments, toSegment, noInkReference, keepsInk, inkIsSet},
    parse,
    selectInterval,
    selectTag,
    selectStroke,
    selectIntervals,
    applyIntervals,
};

// QE_ISelection as the selection implements it; listeners and shapes are not built and answer none.
struct SelectionImpl {
  void* addChangeListener;
  void* removeChangeListener;
  int32_t (*combine)(Context*, void*, void*, uint32_t);
  int32_t (*selectAll)(Context*, void*);
  int32_t (*selectNone)(Context*, void*);
  void* selectRectangle;
  void* selectPolygon;
  void* selectCircle;
  int32_t (*isEmpty)(Context*, void*);
  int32_t (*equals)(Context*, void*, void*);
  int32_t (*intersects)(Context*, void*, void*);
};
const SelectionImpl kSelection = {nullptr, nullptr, combine, selectAll, selectNone, nullptr,
                                  nullptr, nullptr, isEmpty, equals,    intersects};

const void* getInterface(Context*, int32_t id) {
  if (id == QE_ISelection) return &kSelection;
  if (id == QE_ZOreChangeListener) return &kFollower;
  return nullptr;
}
uint32_t instanceSize() { return sizeof(Selection); }
const QeConstructorTable kConstructors = {nullptr, nullptr, construct, nullptr};

// ---- C API of QE_ISelection: entries of what is not built answer INVALID_OPERATION

const SelectionImpl* enterSelection(_qeReference* engine, _qeReference* reference, Target& t) {
  if (!enterInterface(engine, reference, QE_ISelection, t)) return nullptr;
  return static_cast<const SelectionImpl*>(t.impl);
}
int32_t notBuilt(_qeReference* engine) {
  if (Context* c = entryContext(engine)) report(c, QE_INVALID_OPERATION);
  return 0;
}
void* otherSelection(Context* c, _qeReference* reference, const void* self) {
  void* other = services(c)->references->resolveReference(c, reference);
  if (other && typeOf(c, other) != typeOf(c, self)) {
    report(c, QE_INVALID_OBJECT);
    return nullptr;
  }
  return other;
}

int32_t apiAddChangeListener(_qeReference* engine, _qeReference*, _qeReference*) { return notBuilt(engine); }
int32_t apiRemoveChangeListener(_qeReference* engine, _qeReference*, _qeReference*) { return notBuilt(engine); }
int32_t apiSelectRectangle(_qeReference* engine, _qeReference*, const QeRectangle*, int32_t) { return notBuilt(engine); }
int32_t apiSelectPolygon(_qeReference* engine, _qeReference*, const QeInkPoint*, int32_t, int32_t) {
  return notBuilt(engine);
}
int32_t apiSelectCircle(_qeReference* engine, _qeReference*, const QeCircle*, int32_t) { return notBuilt(engine); }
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
int32_t apiNotBuiltThreshold(_qeReference* engine, _qeReference*, float) { return notBuilt(engine); }
int32_t apiNotBuiltTag(_qeReference* engine, _qeReference*, _qeReference*, const _qeString*, float) {
  return notBuilt(engine);
}
int32_t apiNotBuiltHit(_qeReference* engine, _qeReference*, const QeCircle*, int32_t) { return notBuilt(engine); }
int32_t apiNotBuiltHitTag(_qeReference* engine, _qeReference*, _qeReference*, const _qeString*, const QeCircle*,
                          int64_t*, int32_t) {
  return notBuilt(engine);
}

}  // namespace

const QeISelectionApi kSelectionApi = {
    apiAddChangeListener, apiRemoveChangeListener, apiSelectRectangle,         apiSelectPolygon,
    apiSelectCircle,      apiSelectAll,            apiSelectNone,              apiCombine,
    apiIsEmpty,           apiCompare<&SelectionImpl::equals>, apiCompare<&SelectionImpl::intersects>,
};
const QeZOreSelectionApi kZOreSelectionApi = {
    apiGetInk,        apiParse,           apiSelectInterval,     apiSelectTag,   apiSelectStroke,
    apiSelectIntervals, apiNotBuiltThreshold, apiNotBuiltTag,    apiNotBuiltHit, apiNotBuiltHitTag,
};
const QeClassRecord kSelectionClass = {instanceSize, &kMethods, &kConstructors, getInterface, nullptr, nullptr};

}  // namespace ink
