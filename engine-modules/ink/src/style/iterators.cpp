// The style iterator (QE_StyleIterator 3115): runs of ink between cursors, each with the set of style-index
// entries that apply there; and the selector iterator (QE_StyleSelectorIterator 3114).
#include "range_index.h"
#include "style.h"
#include "tables.h"

namespace ink::style {

namespace {

StyleIterator* it(void* o) { return static_cast<StyleIterator*>(o); }

uint32_t* setAt(StyleIterator* s, uint32_t cursor) { return s->sets + size_t{cursor} * s->words; }

// The place of a cursor, or where it would go.
uint32_t lowerBound(const StyleIterator* s, Bound b) {
  uint32_t low = 0, high = s->cursorCount;
  while (low < high) {
    const uint32_t mid = (low + high) / 2;
    if (s->cursors[mid] < b)
      low = mid + 1;
    else
      high = mid;
  }
  return low;
}

// The index of a cursor at b, inserted (with a copy of the set in force there) when there is none.
bool cursorAt(Context* context, StyleIterator* s, Bound b, uint32_t* index) {
  const uint32_t at = lowerBound(s, b);
  if (at < s->cursorCount && s->cursors[at] == b) {
    *index = at;
    return true;
  }
  uint32_t setCapacity = s->cursorCapacity * s->words;
  if (!growArray(context, s->cursors, s->cursorCapacity, s->cursorCount + 1)) return false;
  if (!growArray(context, s->sets, setCapacity, s->cursorCapacity * s->words)) return false;
  std::memmove(s->cursors + at + 1, s->cursors + at, sizeof(Bound) * (s->cursorCount - at));
  std::memmove(setAt(s, at + 1), setAt(s, at), 4 * size_t{s->words} * (s->cursorCount - at));
  s->cursors[at] = b;
  if (at > 0)
    std::memcpy(setAt(s, at), setAt(s, at - 1), 4 * size_t{s->words});
  else
    std::memset(setAt(s, at), 0, 4 * size_t{s->words});
  ++s->cursorCount;
  *index = at;
  return true;
}

bool mark(Context* context, StyleIterator* s, Bound from, Bound to, uint32_t entry) {
  uint32_t a, b;
  if (!cursorAt(context, s, from, &a) || !cursorAt(context, s, to, &b)) return false;
  if (b < a) return true;
  for (uint32_t k = a; k < b; ++k) setAt(s, k)[entry / 32] |= 1u << (entry % 32);
  return true;
}

// Cursor kinds as a run reads them.
Bound runStart(Bound b) {
  uint8_t kind = kindOf(b);
  if (kind == QE_INK_END_INCLUSIVE) kind = QE_INK_START_EXCLUSIVE;
  if (kind == QE_INK_END_EXCLUSIVE) kind = QE_INK_START_INCLUSIVE;
  if (kind == QE_INK_START_EXCLUSIVE && fractionOf(b) == 255) b = makeBound(strokeOf(b), pointOf(b), 0, kind);
  return withKind(b, kind);
}
Bound runEnd(Bound b) {
  uint8_t kind = kindOf(b);
  if (kind == QE_INK_START_INCLUSIVE) kind = QE_INK_END_EXCLUSIVE;
  if (kind == QE_INK_START_EXCLUSIVE) kind = QE_INK_END_INCLUSIVE;
  if (kind == QE_INK_END_EXCLUSIVE && fractionOf(b) == 255) b = makeBound(strokeOf(b), pointOf(b), 0, kind);
  return withKind(b, kind);
}

bool acceptable(const StyleIterator* s, uint32_t run) {
  Bound start, end;
  if (!iteratorRun(s, run, &start, &end)) return false;
  if (strokeOf(start) != strokeOf(end)) return false;
  const bool samePlace = pointOf(start) == pointOf(end) && fractionOf(start) == fractionOf(end);
  if (samePlace && (kindOf(start) == QE_INK_START_EXCLUSIVE || kindOf(end) == QE_INK_END_EXCLUSIVE)) return false;
  return intersectsInterval(s->covered.segments, s->covered.count, start, end) != 0;
}

bool stale(const StyleIterator* s) {
  return s->generation != s->manager->generation || s->clearGeneration != s->manager->clearGeneration;
}

// Cursor re-normalised onto an item of n samples.
Bound normalised(Bound b, uint32_t n, uint8_t kind) {
  uint32_t point = pointOf(b);
  uint32_t fraction = fractionOf(b) == 255 ? 0 : fractionOf(b);
  if (fraction >= 200) {
    ++point;
    fraction = 0;
  }
  uint8_t f = static_cast<uint8_t>(fraction);
  if (n > 0 && point == n - 1 && f == 0 && (kind == QE_INK_START_INCLUSIVE || kind == QE_INK_END_INCLUSIVE)) f = 255;
  return makeBound(strokeOf(b), point, f, kind);
}

void destroy(Context* context, void* object) {
  StyleIterator* s = it(object);
  release(context, s->cursors);
  release(context, s->sets);
  release(context, s->saved);
  freeIntervals(context, &s->covered);
  drop(context, s->ink);
  drop(context, s->manager);
  s->cursors = nullptr;
  s->sets = s->saved = nullptr;
  s->ink = nullptr;
  s->manager = nullptr;
  destroyBase(context, object, QE_IteratorBase);
}

int32_t construct(Context* context, void* object, const void* parameters, int32_t size) {
  if (size != static_cast<int32_t>(sizeof(QeStyleIteratorParameters)) || !parameters) return 0;
  const auto* b = static_cast<const QeStyleIteratorParameters*>(parameters);
  if (!isA(context, b->manager, QE_StyleManager)) return 0;
  if (!constructBase(context, object, QE_IteratorBase)) return 0;
  StyleIterator* s = it(object);
  std::memset(reinterpret_cast<unsigned char*>(s) + sizeof(QeObjectHeader), 0,
              sizeof(StyleIterator) - sizeof(QeObjectHeader));
  initIntervals(&s->covered);
  s->manager = static_cast<Manager*>(hold(context, b->manager));
  if (!s->manager) {
    destroy(context, object);
    return 0;
  }
  s->generation = s->manager->generation;
  s->clearGeneration = s->manager->clearGeneration;
  s->words = s->manager->index.wordCount ? s->manager->index.wordCount : 1;
  s->indexCount = s->manager->index.count;
  return 1;
}

int32_t equalsMethod(Context* context, void* a, void* b) { return iteratorEquals(context, it(a), it(b)); }
int32_t isAtEndMethod(Context* context, void* a) { return iteratorIsAtEnd(context, it(a)); }
int32_t nextMethod(Context* context, void* a) { return iteratorNext(context, it(a)); }

const QeStyleDeclaration* slotFor(StyleIterator* s, int32_t property) {
  const QeStyleDeclaration* slot = nullptr;
  if (property < 0 || property >= kPropertyCount) return nullptr;
  iteratorDeclarationText(s, property, &slot);
  return slot;
}
const char* propertyText(Context*, void* o, int32_t p) {
  const QeStyleDeclaration* slot = slotFor(it(o), p);
  return slot ? slot->text : nullptr;
}
uint32_t propertyTextLength(Context*, void* o, int32_t p) {
  const QeStyleDeclaration* slot = slotFor(it(o), p);
  return slot ? slot->length : 0;
}
float propertyNumber(Context*, void* o, int32_t p) {
  const QeStyleDeclaration* slot = slotFor(it(o), p);
  return slot && slot->kind == QE_STYLE_VALUE_NUMBER ? slot->value.number : 0.0f;
}
int32_t propertyInteger(Context*, void* o, int32_t p) {
  const QeStyleDeclaration* slot = slotFor(it(o), p);
  return slot && slot->kind == QE_STYLE_VALUE_INTEGER ? slot->value.integer : 0;
}
uint32_t propertyColor(Context*, void* o, int32_t p) {
  const QeStyleDeclaration* slot = slotFor(it(o), p);
  return slot && slot->kind == QE_STYLE_VALUE_COLOR ? slot->value.color : 0;
}
void* strokeMethod(Context* context, void* o) { return iteratorStroke(context, it(o)); }
int32_t styleMethod(Context* context, void* o, QeInkStyle* out) { return iteratorStyle(context, it(o), out); }
int32_t changedMethod(Context* context, void* o) { return iteratorStyleChanged(context, it(o)); }
int32_t refreshStyle(Context* context, void* o, int32_t* changed) {
  StyleIterator* s = it(o);
  const int32_t c = iteratorStyleChanged(context, s);
  if (changed) *changed = c;
  if (!c) return 1;
  QeInkStyle scratch;
  return iteratorStyle(context, s, &scratch);
}
void forgetStyle(Context*, void* o) { it(o)->computed = 0; }

int32_t classNames(Context* context, void* o, QeStyleTextBuffer* out, int32_t run) {
  StyleIterator* s = it(o);
  Manager* m = s->manager;
  if (!out || stale(s)) return 0;
  const uint32_t r = run < 0 ? s->index : static_cast<uint32_t>(run);
  if (r >= s->cursorCount) return 0;
  QeInkStyle style = kDefaultStyle;
  uint32_t settled[kPropertyCount] = {};
  m->lastDecorationSource = nullptr;
  const uint32_t* set = setAt(s, r);
  for (uint32_t e = 0; e < s->indexCount && e < m->index.count; ++e) {
    if (!(set[e / 32] >> (e % 32) & 1)) continue;
    const Selector* sel = static_cast<const Selector*>(m->index.entries[e].selector);
    uint32_t before[kPropertyCount];
    std::memcpy(before, settled, sizeof before);
    const char* decoration = style.textDecorationStyle;
    applySelector(context, m, const_cast<Selector*>(sel), &style, settled);
    bool contributed = std::memcmp(before, settled, sizeof before) != 0 || decoration != style.textDecorationStyle;
    if (contributed && (sel->kind == kClassSelector || sel->kind == kTypeClassSelector) && sel->classAtom[0] != '.' &&
        !prependWord(context, out, sel->classAtom))
      return 0;
  }
  return 1;
}

int32_t styleSources(Context* context, void* o, QeStyleTextBuffer* classes, QeStyleTextBuffer* declarations) {
  StyleIterator* s = it(o);
  Bound start, end;
  if (!iteratorRun(s, s->index, &start, &end)) return 0;
  return styleSourcesAt(context, s->manager, iteratorItemType(context, s), start, classes, declarations);
}
int32_t intervalMethod(Context* context, void* o, QeInkInterval* out) { return iteratorInterval(context, it(o), out); }
int32_t isGlyph(Context* context, void* o) { return iteratorItemType(context, it(o)) == kTypeGlyph; }

int32_t removeStrokes(Context* context, void* o, void* strokeSet) {
  StyleIterator* s = it(o);
  const InkSegment* segments;
  uint32_t count;
  intervalsOf(context, strokeSet, &segments, &count);
  if (!segments && isA(context, strokeSet, QE_Ink)) return 1;
  uint32_t kept = 0;
  for (uint32_t k = 0; k < s->cursorCount; ++k) {
    bool onSet = false;
    for (uint32_t i = 0; i < count && !onSet; ++i)
      onSet = strokeOf(s->cursors[k]) >= segments[i].from.rawIndex && strokeOf(s->cursors[k]) <= segments[i].to.rawIndex;
    if (onSet) {
      if (k < s->index && s->index > 0) --s->index;
      continue;
    }
    s->cursors[kept] = s->cursors[k];
    std::memmove(setAt(s, kept), setAt(s, k), 4 * size_t{s->words});
    ++kept;
  }
  s->cursorCount = kept;
  return 1;
}
int32_t itemTypeMethod(Context* context, void* o) { return iteratorItemType(context, it(o)); }

// Items made at one run read their sources later, when the iterator has moved on: they keep its position.
int32_t positionMethod(Context*, void* o) { return static_cast<int32_t>(it(o)->index); }
int32_t overrideStyleAt(Context* context, void* o, QeStyleTextBuffer* out, int32_t run) {
  StyleIterator* s = it(o);
  if (!out || stale(s)) return 0;
  const uint32_t r = run < 0 ? s->index : static_cast<uint32_t>(run);
  Bound start, end;
  if (!iteratorRun(s, r, &start, &end)) return 0;
  return styleSourcesAt(context, s->manager, itemTypeAt(context, s->ink, strokeOf(start)), start, nullptr, out);
}

const QeIteratorImpl kIterator = {isAtEndMethod, nextMethod, equalsMethod};
const void* getInterface(Context*, int32_t id) {
  if (id == QE_IIterator) return &kIterator;
  if (id == QE_IStyleIterator || id == QE_StyleIterator) return QE_INTERFACE_API_TABLE;
  return nullptr;
}
uint32_t instanceSize() { return sizeof(StyleIterator); }
const QeStyleIteratorMethods kMethods = {
    {destroy, descriptorAt(kStyleIteratorIndex)}, equalsMethod,  isAtEndMethod, nextMethod,     propertyText,   propertyTextLength,
    propertyNumber,              propertyInteger, propertyColor, strokeMethod, styleMethod,    changedMethod,
    refreshStyle,                forgetStyle,   classNames,    styleSources,   intervalMethod, isGlyph,
    removeStrokes,               itemTypeMethod, positionMethod, overrideStyleAt};
const QeConstructorTable kConstructors = {nullptr, nullptr, construct, nullptr};

// ---- the selector iterator

SelectorIterator* sit(void* o) { return static_cast<SelectorIterator*>(o); }
void selectorDestroy(Context* context, void* object) {
  drop(context, sit(object)->manager);
  sit(object)->manager = nullptr;
  destroyBase(context, object, QE_IteratorBase);
}
int32_t selectorConstruct(Context* context, void* object, const void* parameters, int32_t size) {
  if (size != static_cast<int32_t>(sizeof(QeStyleSelectorIteratorParameters)) || !parameters) return 0;
  void* manager = static_cast<const QeStyleSelectorIteratorParameters*>(parameters)->manager;
  if (!isA(context, manager, QE_StyleManager)) return 0;
  if (!constructBase(context, object, QE_IteratorBase)) return 0;
  sit(object)->index = 0;
  sit(object)->manager = static_cast<Manager*>(hold(context, manager));
  if (!sit(object)->manager) {
    destroyBase(context, object, QE_IteratorBase);
    return 0;
  }
  return 1;
}
struct SelectorIteratorMethods {
  QeMethodTableHeader header;
  int32_t (*equals)(Context*, void*, void*);
  int32_t (*isAtEnd)(Context*, void*);
  int32_t (*next)(Context*, void*);
  int32_t (*getSelector)(Context*, void*, void* formatter);
  int32_t (*getResolvedStyle)(Context*, void*, QeInkStyle* out);
};
int32_t sEquals(Context* c, void* a, void* b) { return selectorIteratorEquals(c, sit(a), sit(b)); }
int32_t sAtEnd(Context* c, void* a) { return selectorIteratorIsAtEnd(c, sit(a)); }
int32_t sNext(Context*, void* a) {
  ++sit(a)->index;
  return 1;
}
int32_t sText(Context* c, void* a, void* f) { return selectorIteratorText(c, sit(a), f); }
int32_t sStyle(Context* c, void* a, QeInkStyle* out) { return selectorIteratorStyle(c, sit(a), out); }
const QeIteratorImpl kSelectorIterator = {sAtEnd, sNext, sEquals};
const void* selectorInterface(Context*, int32_t id) {
  if (id == QE_IIterator) return &kSelectorIterator;
  if (id == QE_IStyleSelectorIterator) return QE_INTERFACE_API_TABLE;
  return nullptr;
}
uint32_t selectorSize() { return sizeof(SelectorIterator); }
const SelectorIteratorMethods kSelectorMethods = {{selectorDestroy, descriptorAt(kStyleSelectorIteratorIndex)}, sEquals, sAtEnd, sNext, sText,
                                                  sStyle};
const QeConstructorTable kSelectorConstructors = {nullptr, nullptr, selectorConstruct, nullptr};

}  // namespace

const QeClassRecord kStyleIteratorClass = {instanceSize, &kMethods, &kConstructors, getInterface, nullptr, nullptr};
const QeClassRecord kSelectorIteratorClass = {selectorSize,      &kSelectorMethods, &kSelectorConstructors,
                                              selectorInterface, nullptr,           nullptr};

// ---- building

void* newIterator(Context* context, Manager* m, void* intervals) {
  if (!m->ink) {
    report(context, QE_INVALID_STATE);
    return nullptr;
  }
  if (!refreshIfDirty(context, m)) return nullptr;
  const QeStyleIteratorParameters block{m, intervals};
  auto* s = static_cast<StyleIterator*>(
      services(context)->types->createObjectWithParams(context, QE_StyleIterator, &block, sizeof block));
  if (!s || !hold(context, s)) {
    if (s) services(context)->types->discardObject(context, s);
    return nullptr;
  }
  Ink* ink = m->ink;
  bool ok = (s->ink = static_cast<Ink*>(hold(context, ink))) != nullptr;
  // What is asked for, within what the ink shows (null intervals: the whole ink).
  if (ok) ok = appendIntervals(context, &s->covered, ink->activeIntervals.segments, ink->activeIntervals.count);
  if (ok && intervals) {
    const InkSegment* asked;
    uint32_t askedCount;
    intervalsOf(context, intervals, &asked, &askedCount);
    ok = intersectIntervals(context, &s->covered, asked, askedCount) != 0;
  }
  // Two cursors per covered item.
  for (uint32_t i = 0; ok && i < s->covered.count; ++i) {
    const Bound from = fromOf(s->covered.segments[i]), to = toOf(s->covered.segments[i]);
    for (uint32_t r = strokeOf(from); ok && r <= strokeOf(to) && r < ink->rawStrokeCount; ++r) {
      const uint32_t n = ink->rawStrokes[r].sampleCount;
      if (n == 0) continue;
      Bound start = makeBound(r, 0, 0, QE_INK_START_INCLUSIVE);
      Bound end = makeBound(r, n - 1, 255, QE_INK_END_INCLUSIVE);
      if (r == strokeOf(from) && placeOf(from) != placeOf(start))
        start = normalised(from, n, kindOf(from) == QE_INK_START_INCLUSIVE ? QE_INK_START_INCLUSIVE
                                                                              : QE_INK_START_EXCLUSIVE);
      if (r == strokeOf(to) && fractionOf(to) != 255)
        end = normalised(to, n, kindOf(to) == QE_INK_END_INCLUSIVE ? QE_INK_END_INCLUSIVE : QE_INK_END_EXCLUSIVE);
      uint32_t k;
      ok = cursorAt(context, s, start, &k) && cursorAt(context, s, end, &k);
    }
  }
  // Entries in index order over what they cover.
  for (uint32_t e = 0; ok && e < m->index.count; ++e) {
    const QeStyleIndexEntry& entry = m->index.entries[e];
    if (entry.key < 0) {
      for (uint32_t c = 0; c + 1 < s->cursorCount; ++c) {
        const uint32_t r = strokeOf(s->cursors[c]);
        if (r != strokeOf(s->cursors[c + 1])) continue;
        if (entry.aux != kTypeInk && itemTypeAt(context, ink, r) != static_cast<int32_t>(entry.aux)) continue;
        setAt(s, c)[e / 32] |= 1u << (e % 32);
      }
      continue;
    }
    const InkSegment* tagged;
    uint32_t taggedCount;
    if (!tagIntervals(context, ink, entry.key, &tagged, &taggedCount)) continue;
    IntervalList part;
    initIntervals(&part);
    ok = appendIntervals(context, &part, tagged, taggedCount) &&
         intersectIntervals(context, &part, s->covered.segments, s->covered.count);
    for (uint32_t i = 0; ok && i < part.count; ++i) {
      const Bound from = fromOf(part.segments[i]), to = toOf(part.segments[i]);
      for (uint32_t r = strokeOf(from); ok && r <= strokeOf(to) && r < ink->rawStrokeCount; ++r) {
        const uint32_t n = ink->rawStrokes[r].sampleCount;
        if (n == 0) continue;
        if (isItemKind(static_cast<int32_t>(entry.aux)) && itemTypeAt(context, ink, r) != static_cast<int32_t>(entry.aux))
          continue;
        const Bound a = r == strokeOf(from) ? from : makeBound(r, 0, 0, QE_INK_START_INCLUSIVE);
        const Bound b = r == strokeOf(to) ? to : makeBound(r, n - 1, 255, QE_INK_END_INCLUSIVE);
        ok = mark(context, s, a, b, e);
      }
    }
    freeIntervals(context, &part);
  }
  if (ok) {
    s->index = 0;
    s->positioned = 1;
    iteratorNext(context, s);
    return s;
  }
  drop(context, s);
  return nullptr;
}

// ---- walking

bool iteratorRun(const StyleIterator* s, uint32_t run, Bound* start, Bound* end) {
  if (run + 1 >= s->cursorCount) return false;
  *start = runStart(s->cursors[run]);
  *end = runEnd(s->cursors[run + 1]);
  return true;
}

int32_t iteratorIsAtEnd(Context*, StyleIterator* s) {
  if (stale(s) || s->cursorCount == 0) return 1;
  return s->cursorCount <= s->index + 1 ? 1 : 0;
}

int32_t iteratorNext(Context*, StyleIterator* s) {
  if (stale(s)) return 1;
  if (!s->positioned) ++s->index;
  s->positioned = 0;
  while (s->index + 1 < s->cursorCount && !acceptable(s, s->index)) ++s->index;
  return 1;
}

int32_t iteratorEquals(Context*, StyleIterator* a, StyleIterator* b) {
  if (a->manager != b->manager || a->index != b->index || a->cursorCount != b->cursorCount || a->words != b->words ||
      a->positioned != b->positioned)
    return 0;
  return std::memcmp(a->cursors, b->cursors, sizeof(Bound) * a->cursorCount) == 0 &&
         std::memcmp(a->sets, b->sets, 4 * size_t{a->words} * a->cursorCount) == 0;
}

int32_t iteratorStyleChanged(Context*, StyleIterator* s) {
  if (!s->computed || s->index >= s->cursorCount) return 1;
  return s->savedCount == s->words && std::memcmp(s->saved, setAt(s, s->index), 4 * size_t{s->words}) == 0 ? 0 : 1;
}

int32_t iteratorStyle(Context* context, StyleIterator* s, QeInkStyle* out) {
  if (!out) {
    report(context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  if (stale(s) || s->index >= s->cursorCount) {
    report(context, QE_NO_SUCH_ELEMENT);
    return 0;
  }
  if (s->computed && !iteratorStyleChanged(context, s)) {
    *out = s->cached;
    return 1;
  }
  // The manager is clean here (not stale): its index is the one the sets were made against.
  if (!resolveSelectorSet(context, s->manager, setAt(s, s->index), 0, &s->cached, nullptr)) return 0;
  if (!growArray(context, s->saved, s->savedCapacity, s->words)) return 0;
  std::memcpy(s->saved, setAt(s, s->index), 4 * size_t{s->words});
  s->savedCount = s->words;
  s->computed = 1;
  *out = s->cached;
  return 1;
}

// A run that spans two strokes is passed over first.
void skipSpanning(StyleIterator* s) {
  if (s->index + 1 < s->cursorCount && strokeOf(s->cursors[s->index]) != strokeOf(s->cursors[s->index + 1]))
    ++s->index;
}

int32_t iteratorInterval(Context* context, StyleIterator* s, QeInkInterval* out) {
  if (!out) {
    report(context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  skipSpanning(s);
  Bound start, end;
  if (stale(s) || !iteratorRun(s, s->index, &start, &end)) {
    report(context, QE_NO_SUCH_ELEMENT);
    return 0;
  }
  auto position = [](Bound b) {
    return static_cast<float>(pointOf(b)) + (fractionOf(b) == 255 ? 0.0f : static_cast<float>(fractionOf(b)) * 0.005f);
  };
  *out = {};
  out->firstStroke = static_cast<int32_t>(strokeOf(start));
  out->firstPoint = position(start);
  out->firstIncluded = kindOf(start) == QE_INK_START_INCLUSIVE;
  out->lastStroke = static_cast<int32_t>(strokeOf(end));
  out->lastPoint = position(end);
  out->lastIncluded = kindOf(end) == QE_INK_END_INCLUSIVE;
  return 1;
}

void* iteratorStroke(Context* context, StyleIterator* s) {
  skipSpanning(s);
  Bound start, end;
  if (stale(s) || !iteratorRun(s, s->index, &start, &end)) {
    report(context, QE_NO_SUCH_ELEMENT);
    return nullptr;
  }
  const InkSegment range = segmentOf(start, end);
  const QeInkSegmentParameters block{s->ink, &range, 1, 0};
  void* segment = services(context)->types->createObjectWithParams(context, QE_InkSegment, &block, sizeof block);
  if (!segment || !hold(context, segment)) {
    if (segment) services(context)->types->discardObject(context, segment);
    return nullptr;
  }
  uint8_t owned = 0;
  void* stroke = kIntervalsOps.getStrokeAt(context, segment, 0, &owned);
  void* result = stroke ? (owned ? stroke : hold(context, stroke)) : nullptr;
  if (stroke && owned && !hold(context, stroke)) {
    services(context)->types->discardObject(context, stroke);
    result = nullptr;
  }
  drop(context, segment);
  return result;
}

int32_t iteratorItemType(Context* context, StyleIterator* s) {
  skipSpanning(s);
  if (s->index >= s->cursorCount) return 0;
  return itemTypeAt(context, s->ink, strokeOf(s->cursors[s->index]));
}

const char* iteratorDeclarationText(StyleIterator* s, int property, const QeStyleDeclaration** slot) {
  *slot = nullptr;
  Manager* m = s->manager;
  if (stale(s) || s->index >= s->cursorCount) return nullptr;
  const uint32_t* set = setAt(s, s->index);
  for (uint32_t e = 0; e < s->indexCount && e < m->index.count; ++e) {
    if (!(set[e / 32] >> (e % 32) & 1)) continue;
    const Selector* sel = static_cast<const Selector*>(m->index.entries[e].selector);
    if (sel->declarations[property].text) {
      *slot = &sel->declarations[property];
      return sel->declarations[property].text;
    }
  }
  return nullptr;
}

int32_t selectorIteratorIsAtEnd(Context*, SelectorIterator* s) {
  return s->index >= s->manager->selectorCount ? 1 : 0;
}
int32_t selectorIteratorEquals(Context*, SelectorIterator* a, SelectorIterator* b) {
  return a->manager == b->manager && a->index == b->index ? 1 : 0;
}
int32_t selectorIteratorText(Context* context, SelectorIterator* s, void* formatter) {
  if (s->index >= s->manager->selectorCount) {
    report(context, QE_INDEX_OUT_OF_BOUNDS);
    return 0;
  }
  return printSelector(context, s->manager->selectors[s->index], formatter) &&
         services(context)->output->flush(context, formatter) && services(context)->output->status(context, formatter);
}
int32_t selectorIteratorStyle(Context* context, SelectorIterator* s, QeInkStyle* out) {
  if (s->index >= s->manager->selectorCount) {
    report(context, QE_INDEX_OUT_OF_BOUNDS);
    return 0;
  }
  *out = kDefaultStyle;
  uint32_t settled[kPropertyCount] = {};
  s->manager->lastDecorationSource = nullptr;
  applySelector(context, s->manager, s->manager->selectors[s->index], out, settled);
  return 1;
}

}  // namespace ink::style
