// The layout iterator (QE_LayoutIterator): what a page selection holds, in drawing order, one drawable item
// at a time — the ink of "strokes" runs through a style iterator of the page ink, groups through an item
// iterator, objects and guides as they are, each decoration once before the first ink it decorates and each
// typeset string once for all its glyphs. It walks a private copy of the selection and ends for good when
// that copy reports a change.
#include <initializer_list>

#include "interfaces/entry.h"
#include "layout/decoration.h"
#include "layout/layout.h"
#include "module/ink_calls.h"
#include "module/tables.h"
#include "page/page.h"
#include "selection/page_selection.h"

namespace doc::layout {
namespace {

enum : uint32_t { kSet = 0, kIntersection = 2 };
constexpr int32_t kStrokeType = 3102, kArcType = 3110, kLineType = 3111, kPointType = 3112;

struct LayoutIterator {
  QeObjectHeader header;
  void* selection;  // the private page selection, held
  void* page;       // held
  void* tree;       // held
  QeDomNode* layout;
  void* ink;        // held
  void* manager;    // held
  void* geometry;   // held, or null
  void* working;    // ink selection, held
  uint8_t valid, styleChanged, stringFlag, registered;
  QeDomNode* previousGroup;
  const char* atoms[4];  // "strokes", "object", "guide", "group"
  uint32_t layer, entry;
  void* group;   // item iterator over the current "group" entry, held, or null
  void* cursor;  // style iterator over the current run's selected ink, held, or null
  // Typeset tags of the selection, each shown at most once.
  int64_t* typeset;
  uint8_t* shown;
  uint32_t typesetCount, typesetCapacity;
  int64_t stringTag;  // -1: none
  QeGlyphStyleRuns runs;
  // Decorations: the current one (-1: none), and which were shown or never meet the selection.
  int32_t decoration;
  uint32_t decorationCount, decorationsDone;
  uint8_t* done;
};
enum { kStrokes, kObject, kGuide, kGroup };
LayoutIterator* self(void* object) { return static_cast<LayoutIterator*>(object); }

const QeStyleIteratorMethods* cursorOf(void* cursor) {
  return static_cast<const QeStyleIteratorMethods*>(static_cast<const QeObjectHeader*>(cursor)->methods);
}
const QeStyleManagerMethods* managerOf(void* manager) {
  return static_cast<const QeStyleManagerMethods*>(static_cast<const QeObjectHeader*>(manager)->methods);
}
const QeInkSelectionMethods* inkSelectionOf(void* selection) {
  return static_cast<const QeInkSelectionMethods*>(static_cast<const QeObjectHeader*>(selection)->methods);
}
const QeInkSelectionImpl* selectionImpl(Context* c, void* selection) {
  return static_cast<const QeInkSelectionImpl*>(implementation(c, selection, QE_ISelection));
}
const QePageSelectionMethods* pageSelectionOf(void* selection) {
  return static_cast<const QePageSelectionMethods*>(static_cast<const QeObjectHeader*>(selection)->methods);
}
const QeLayoutItemIteratorImpl* groupOf(Context* c, void* group) {
  return static_cast<const QeLayoutItemIteratorImpl*>(implementation(c, group, QE_ILayoutItemIterator));
}
void* privateInk(Context* c, LayoutIterator* it) {
  return pageSelectionOf(it->selection)->getInkSelection(c, it->selection);
}

bool named(Context* c, const QeDomNode* node, const char* atom) {
  return node && dom(c)->nodeType(c, node) == QE_DOM_ELEMENT_NODE && dom(c)->nodeName(c, node) == atom;
}

// Whether the ink of an intervals object meets strokes first..last.
bool meetsStrokes(Context* c, const void* intervals, int64_t first, int64_t last) {
  if (!intervals) return false;
  const InkSegment* segments = nullptr;
  uint32_t count = 0;
  static_cast<const QeInkIntervalsMethods*>(static_cast<const QeObjectHeader*>(intervals)->methods)
      ->getSegments(c, intervals, &segments, &count);
  for (uint32_t k = 0; k < count; ++k)
    if (int64_t{segments[k].from.rawIndex} <= last && int64_t{segments[k].to.rawIndex} >= first) return true;
  return false;
}
bool cursorStrokes(Context* c, void* cursor, int64_t* first, int64_t* last) {
  QeInkInterval interval{};
  if (!cursorOf(cursor)->getInterval(c, cursor, &interval)) return false;
  *first = interval.firstStroke;
  *last = interval.lastStroke;
  return true;
}

// A "strokes" element to show: a readable tag whose ink meets the selection.
bool strokesShown(Context* c, LayoutIterator* it, const QeDomNode* element) {
  const int64_t tag = selection::tagOf(c, nullptr, element);
  clearError(c);  // an unreadable tag passes the element over
  void* segment = tag >= 0 ? inkTagSegment(c, it->ink, tag) : nullptr;
  return segment && selection::segmentsTouch(c, segment, privateInk(c, it));
}
// Whether an entry is passed over: a run not shown, or a group holding nothing but such runs and groups.
// The group's subtree is walked without recursion (stored nesting may be deep).
bool skipped(Context* c, LayoutIterator* it, QeDomNode* entry) {
  if (named(c, entry, it->atoms[kStrokes])) return !strokesShown(c, it, entry);
  if (!named(c, entry, it->atoms[kGroup])) return false;
  QeDomNode* node = dom(c)->firstChild(c, entry);
  while (node) {
    QeDomNode* down = nullptr;
    if (named(c, node, it->atoms[kGroup])) down = dom(c)->firstChild(c, node);
    else if (!named(c, node, it->atoms[kStrokes]) || strokesShown(c, it, node)) return false;
    if (down) {
      node = down;
      continue;
    }
    while (node && node != entry && !dom(c)->nextSibling(c, node)) node = dom(c)->parent(c, node);
    node = node && node != entry ? dom(c)->nextSibling(c, node) : nullptr;
  }
  return true;
}

uint32_t layerCount(Context* c, LayoutIterator* it) {
  QeDomNode* const* items = nullptr;
  uint32_t count = 0;
  uint32_t n = 0;
  const int32_t saved = services(c)->memory->exchangeError(c, 0);
  while (pageSelectionOf(it->selection)->getLayerItems(c, it->selection, static_cast<int32_t>(n), &items, &count)) ++n;
  services(c)->memory->exchangeError(c, saved);
  return n;
}
QeDomNode* entryAt(Context* c, LayoutIterator* it, uint32_t layer, uint32_t entry) {
  QeDomNode* const* items = nullptr;
  uint32_t count = 0;
  const int32_t saved = services(c)->memory->exchangeError(c, 0);
  const int32_t ok =
      pageSelectionOf(it->selection)->getLayerItems(c, it->selection, static_cast<int32_t>(layer), &items, &count);
  services(c)->memory->exchangeError(c, saved);
  return ok && entry < count ? items[entry] : nullptr;
}
QeDomNode* currentEntry(Context* c, LayoutIterator* it) { return entryAt(c, it, it->layer, it->entry); }

// The next entry to show from (layer, entry), the current one included or not; false when none is left.
bool findEntry(Context* c, LayoutIterator* it, bool pastCurrent) {
  const uint32_t layers = layerCount(c, it);
  uint32_t layer = it->layer, entry = it->entry + (pastCurrent ? 1 : 0);
  for (; layer < layers; ++layer, entry = 0) {
    QeDomNode* const* items = nullptr;
    uint32_t count = 0;
    if (!pageSelectionOf(it->selection)->getLayerItems(c, it->selection, static_cast<int32_t>(layer), &items, &count))
      return false;
    for (; entry < count; ++entry)
      if (!skipped(c, it, items[entry])) {
        it->layer = layer;
        it->entry = entry;
        return true;
      }
  }
  it->layer = layers;
  it->entry = 0;
  return false;
}

void releaseWalk(Context* c, LayoutIterator* it) {
  drop(c, it->cursor);
  drop(c, it->group);
  it->cursor = it->group = nullptr;
  it->decoration = -1;
  it->stringFlag = 0;
  it->stringTag = -1;
  it->runs.count = 0;
}

// ---- the item under the cursor

// The first decoration not shown yet whose ink meets strokes first..last (or the given intervals) becomes
// the current one.
bool takeDecoration(Context* c, LayoutIterator* it, int64_t first, int64_t last, const void* intervals) {
  if (!it->geometry || it->decorationsDone >= it->decorationCount) return false;
  for (uint32_t k = 0; k < it->decorationCount; ++k) {
    if (it->done[k]) continue;
    void* decorated = decorationMethods(it->geometry)->getSelection(c, it->geometry, static_cast<int32_t>(k));
    const bool meets = intervals ? selection::segmentsTouch(c, decorated, const_cast<void*>(intervals))
                                 : meetsStrokes(c, decorated, first, last);
    if (!meets) continue;
    it->done[k] = 1;
    ++it->decorationsDone;
    it->decoration = static_cast<int32_t>(k);
    return true;
  }
  return false;
}

enum class Arrival { kStand, kSkip, kFailed };
// Settles on the cursor's current ink item: a decoration first, then the item itself as ink, as a glyph of
// its own, or as the typeset string its glyph belongs to. A glyph of a string already shown is skipped.
Arrival arrive(Context* c, LayoutIterator* it) {
  it->stringTag = -1;
  it->stringFlag = 0;
  it->runs.count = 0;
  int64_t first = 0, last = -1;
  if (!cursorStrokes(c, it->cursor, &first, &last)) return Arrival::kFailed;
  const bool glyph = cursorOf(it->cursor)->isGlyph(c, it->cursor) != 0;
  int32_t found = -1;
  void* segment = nullptr;
  for (uint32_t k = 0; glyph && k < it->typesetCount && found < 0; ++k) {
    segment = inkTagSegment(c, it->ink, it->typeset[k]);
    if (meetsStrokes(c, segment, first, last)) found = static_cast<int32_t>(k);
  }
  if (found >= 0 && it->shown[found]) return Arrival::kSkip;
  if (takeDecoration(c, it, first, last, found >= 0 ? segment : nullptr)) return Arrival::kStand;
  if (!glyph) return Arrival::kStand;
  it->stringFlag = 1;
  if (found < 0) return Arrival::kStand;
  it->shown[found] = 1;
  it->stringTag = it->typeset[found];
  if (!managerOf(it->manager)->glyphStyleRuns(c, it->manager, segment, &it->runs)) return Arrival::kFailed;
  if (it->runs.count > 1) it->styleChanged = 1;
  return Arrival::kStand;
}
// Moves the cursor until it stands on an item to show; false at its end or on a failure (reported).
bool settleCursor(Context* c, LayoutIterator* it, bool step) {
  for (;;) {
    if (step) {
      if (!cursorOf(it->cursor)->next(c, it->cursor)) return false;
      if (cursorOf(it->cursor)->isAtEnd(c, it->cursor)) return false;
      it->styleChanged = it->styleChanged || cursorOf(it->cursor)->styleChanged(c, it->cursor) == 1;
    }
    switch (arrive(c, it)) {
      case Arrival::kStand: return true;
      case Arrival::kFailed: return false;
      case Arrival::kSkip: step = true; break;
    }
  }
}

// Enters a "strokes" element: the cursor over its selected ink. False when nothing of it is shown.
bool enterStrokes(Context* c, LayoutIterator* it, const QeDomNode* element) {
  const int64_t tag = selection::tagOf(c, nullptr, element);
  clearError(c);
  if (tag < 0 || !inkTagSegment(c, it->ink, tag)) return false;
  if (!inkSelectionOf(it->working)->selectTag(c, it->working, tag, kSet) ||
      !selectionImpl(c, it->working)->combine(c, it->working, privateInk(c, it), kIntersection))
    return false;
  if (selectionImpl(c, it->working)->isEmpty(c, it->working)) return false;
  it->cursor = managerOf(it->manager)->getIterator(c, it->manager, it->working);
  if (!it->cursor) return false;
  if (cursorOf(it->cursor)->isAtEnd(c, it->cursor) || !settleCursor(c, it, false)) {
    drop(c, it->cursor);
    it->cursor = nullptr;
    return false;
  }
  return true;
}
// Walks the group iterator from its current element to one to stand on; false at its end.
bool walkGroup(Context* c, LayoutIterator* it, bool step) {
  const QeLayoutItemIteratorImpl* g = groupOf(c, it->group);
  for (;;) {
    if (step && !g->next(c, it->group)) return false;
    step = true;
    if (g->isAtEnd(c, it->group)) return false;
    QeDomNode* element = g->current(c, it->group);
    if (!named(c, element, it->atoms[kStrokes])) return true;
    if (enterStrokes(c, it, element)) return true;
  }
}
// Enters the current entry; false when nothing of it is shown.
bool enter(Context* c, LayoutIterator* it) {
  QeDomNode* entry = currentEntry(c, it);
  if (named(c, entry, it->atoms[kGroup])) {
    const QeLayoutItemIteratorParameters block = {it->page, it->layout, entry, 0, {0, 0}};
    it->group = hold(c, services(c)->types->createObjectWithParams(c, QE_LayoutItemIterator, &block, sizeof block));
    return it->group && walkGroup(c, it, false);
  }
  if (named(c, entry, it->atoms[kStrokes])) return enterStrokes(c, it, entry);
  return entry != nullptr;
}
// From the current entry (or past it) to the first one that shows something; false at the end.
bool enterNext(Context* c, LayoutIterator* it, bool pastCurrent) {
  for (;;) {
    releaseWalk(c, it);
    it->styleChanged = 1;
    if (!findEntry(c, it, pastCurrent)) return false;
    if (enter(c, it)) return true;
    pastCurrent = true;
  }
}

// The element of the current item: the group iterator's element while a group is walked, else the entry.
QeDomNode* currentElement(Context* c, LayoutIterator* it) {
  if (it->group && !groupOf(c, it->group)->isAtEnd(c, it->group)) return groupOf(c, it->group)->current(c, it->group);
  return currentEntry(c, it);
}
QeDomNode* currentGroup(Context* c, LayoutIterator* it) {
  QeDomNode* element = currentElement(c, it);
  return element ? dom(c)->parent(c, element) : nullptr;
}

// ---- the module-side operations

int32_t isAtEnd(Context* c, void* object) {
  LayoutIterator* it = self(object);
  if (!it->valid) return 1;
  if (it->cursor || it->group) return 0;
  return it->layer >= layerCount(c, it) ? 1 : 0;
}
int32_t next(Context* c, void* object) {
  LayoutIterator* it = self(object);
  if (!it->valid || isAtEnd(c, object)) return report(c, QE_NO_SUCH_ELEMENT), 0;
  it->previousGroup = currentGroup(c, it);
  if (it->cursor) {
    if (it->decoration >= 0) {
      // The decorated item comes next.
      it->decoration = -1;
      it->styleChanged = 1;
      if (settleCursor(c, it, false)) return 1;
    } else {
      it->styleChanged = 0;
      if (settleCursor(c, it, true)) return 1;
    }
    if (errorCode(c)) return 0;
    drop(c, it->cursor);
    it->cursor = nullptr;
    it->stringFlag = 0;
    it->stringTag = -1;
  }
  if (it->group) {
    it->styleChanged = 1;
    if (walkGroup(c, it, true)) return 1;
    if (errorCode(c)) return 0;
  }
  enterNext(c, it, true);
  return errorCode(c) ? 0 : 1;
}
int32_t currentKind(Context* c, void* object) {
  LayoutIterator* it = self(object);
  if (!it->valid || isAtEnd(c, object)) return -1;
  if (it->decoration >= 0) return QE_LayoutItemDecoration;
  if (it->stringFlag) return QE_LayoutItemString;
  if (it->cursor) {
    switch (cursorOf(it->cursor)->itemType(c, it->cursor)) {
      case kStrokeType: return QE_LayoutItemStroke;
      case kArcType: return QE_LayoutItemArc;
      case kLineType: return QE_LayoutItemLine;
      case kPointType: return QE_LayoutItemPoint;
      default: return -1;
    }
  }
  QeDomNode* element = currentElement(c, it);
  if (named(c, element, it->atoms[kObject])) return QE_LayoutItemObject;
  if (named(c, element, it->atoms[kGuide])) return QE_LayoutItemGuide;
  return -1;
}
void* getItem(Context* c, void* object) {
  LayoutIterator* it = self(object);
  const int32_t kind = currentKind(c, object);
  const QeTypeServices* types = services(c)->types;
  QeDomNode* entry = currentEntry(c, it);
  switch (kind) {
    case QE_LayoutItemDecoration: {
      const QeDecorationItemParameters block = {it->geometry, static_cast<uint32_t>(it->decoration), it->tree,
                                                currentGroup(c, it)};
      return types->createObjectWithParams(c, kind, &block, sizeof block);
    }
    case QE_LayoutItemStroke:
    case QE_LayoutItemArc:
    case QE_LayoutItemLine:
    case QE_LayoutItemPoint: {
      const QeAttachedStrokeParameters block = {it->tree, entry, it->cursor};
      return types->createObjectWithParams(c, kind, &block, sizeof block);
    }
    case QE_LayoutItemString: {
      if (it->stringTag < 0) {
        const QeAttachedGlyphParameters block = {it->tree, it->ink, entry, it->manager, it->cursor};
        return types->createObjectWithParams(c, kind, &block, sizeof block);
      }
      const QeGlyphStyleRunList runs = {it->runs.runs, it->runs.count};
      const uint64_t tag = static_cast<uint64_t>(it->stringTag);
      const QeAttachedTextTagParameters block = {it->tree,         it->ink,
                                                 entry,            it->manager,
                                                 privateInk(c, it), &runs,
                                                 static_cast<uint32_t>(tag), static_cast<uint32_t>(tag >> 32),
                                                 {0, 0}};
      return types->createObjectWithParams(c, kind, &block, sizeof block);
    }
    case QE_LayoutItemObject:
    case QE_LayoutItemGuide: {
      const QeLayoutItemObjectParameters block = {it->page, it->tree, it->layout, currentElement(c, it)};
      return types->createObjectWithParams(c, kind, &block, sizeof block);
    }
    default: return nullptr;
  }
}
int32_t styleChanged(Context*, void* object) {
  const LayoutIterator* it = self(object);
  return it->decoration >= 0 || it->styleChanged ? 1 : 0;
}
int32_t groupChanged(Context* c, void* object) {
  LayoutIterator* it = self(object);
  return currentGroup(c, it) != it->previousGroup ? 1 : 0;
}
int32_t equals(Context* c, void* object, void* other) {
  LayoutIterator* a = self(object);
  LayoutIterator* b = self(other);
  if (a->decorationsDone != b->decorationsDone || a->layout != b->layout || a->layer != b->layer ||
      a->entry != b->entry)
    return 0;
  if (a->group && (!b->group || !groupOf(c, a->group)->equals(c, a->group, b->group))) return 0;
  if (!a->cursor) return b->cursor ? 0 : 1;
  return b->cursor && cursorOf(a->cursor)->equals(c, a->cursor, b->cursor) ? 1 : 0;
}
int32_t getExtent(Context* c, void* object, QeExtent* extent) {
  if (isAtEnd(c, object)) return report(c, QE_NO_SUCH_ELEMENT), 0;
  void* item = getItem(c, object);
  if (!item) return 0;
  const auto* provider = static_cast<const QeExtentProviderImpl*>(implementation(c, item, QE_IExtentProvider));
  const int32_t ok = provider ? provider->getExtent(c, item, extent) : 0;
  services(c)->types->discardObject(c, item);
  return ok;
}

// ---- the private selection's change listener: any change ends the walk

void ignoreSelection(Context*, void*, void*) {}
void selectionChanged(Context*, void* listener, void*, uint32_t) { self(listener)->valid = 0; }
const QeSelectionChangeListenerImpl kListener = {ignoreSelection, ignoreSelection, selectionChanged, nullptr};

// ---- object

void destroy(Context* c, void* object) {
  LayoutIterator* it = self(object);
  const int32_t saved = services(c)->memory->exchangeError(c, 0);
  if (it->registered) selectionImpl(c, it->selection)->removeChangeListener(c, it->selection, object);
  it->registered = 0;
  releaseWalk(c, it);
  for (void** held : {&it->geometry, &it->manager, &it->working, &it->ink, &it->tree, &it->selection, &it->page}) {
    drop(c, *held);
    *held = nullptr;
  }
  release(c, it->runs.runs);
  release(c, it->typeset);
  release(c, it->shown);
  release(c, it->done);
  it->runs = {nullptr, 0, 0};
  it->typeset = nullptr;
  it->shown = it->done = nullptr;
  services(c)->memory->exchangeError(c, saved);
  destroyBase(c, object, QE_IteratorBase);
}

// The typeset strings of the selection's ink, in the ink's order.
bool collectTypesetTags(Context* c, LayoutIterator* it) {
  using TagLookup = void* (*)(Context*, void*, const void*);
  using Flag = int32_t (*)(Context*, const void*);
  using Step = int32_t (*)(Context*, void*);
  using Id = int64_t (*)(Context*, const void*);
  const InkTagQuery query = {-1, "TYPESET_STRING", it->working, 2, 0xFFFFFFFFu};
  void* tags = hold(c, methodWord<TagLookup>(it->ink, 32)(c, it->ink, &query));
  if (!tags) return false;
  bool ok = true;
  for (;;) {
    const int32_t atEnd = methodWord<Flag>(tags, 3)(c, tags);
    if (atEnd) {
      ok = atEnd == 1;
      break;
    }
    const uint32_t needed = it->typesetCount + 1;
    uint32_t capacity = it->typesetCapacity;
    if (!growArray(c, it->typeset, capacity, needed) || !growArray(c, it->shown, it->typesetCapacity, needed)) {
      ok = false;
      break;
    }
    it->shown[it->typesetCount] = 0;
    it->typeset[it->typesetCount++] = methodWord<Id>(tags, 8)(c, tags);
    if (!methodWord<Step>(tags, 4)(c, tags)) {
      ok = false;
      break;
    }
  }
  drop(c, tags);
  return ok;
}

// Every step after the base's construction; on failure the caller runs destroy.
bool initialise(Context* c, LayoutIterator* it, void* given) {
  if (!isA(c, given, QE_PageSelection)) return report(c, QE_INVALID_OBJECT), false;
  void* page = pageSelectionOf(given)->getPage(c, given);
  it->page = hold(c, page);
  if (!it->page) return report(c, QE_INVALID_OBJECT), false;
  const QePageSelectionPageParameters block = {it->page, nullptr};
  it->selection = hold(c, services(c)->types->createObjectWithParams(c, QE_PageSelection, &block, sizeof block));
  if (!it->selection) return false;
  if (!selectionImpl(c, it->selection)->combine(c, it->selection, given, kSet)) return false;
  void* tree = nullptr;
  void* ink = nullptr;
  if (!pageTree(c, it->page, &tree, &ink) || !tree || !ink) return false;
  it->tree = hold(c, tree);
  it->ink = hold(c, ink);
  it->layout = selection::self(it->selection)->layoutNode;
  if (!selectionImpl(c, it->selection)->addChangeListener(c, it->selection, it, 0)) return false;
  it->registered = 1;
  it->manager = hold(c, page::methodsOf(it->page)->getStyleManager(c, it->page));
  if (!it->manager || !managerOf(it->manager)->refreshIfDirty(c, it->manager)) return false;
  it->geometry = hold(c, page::methodsOf(it->page)->getDecorationGeometry(c, it->page));
  if (it->geometry) {
    const int32_t count = decorationMethods(it->geometry)->getCount(c, it->geometry);
    it->decorationCount = count > 0 ? static_cast<uint32_t>(count) : 0;
    if (it->decorationCount && !(it->done = static_cast<uint8_t*>(allocate(c, it->decorationCount)))) return false;
    for (uint32_t k = 0; k < it->decorationCount; ++k) {
      void* decorated = decorationMethods(it->geometry)->getSelection(c, it->geometry, static_cast<int32_t>(k));
      it->done[k] = !selection::segmentsTouch(c, decorated, privateInk(c, it));
      it->decorationsDone += it->done[k];
    }
  }
  const QeInkSelectionModuleParameters inkBlock{it->ink, nullptr};
  it->working = hold(c, services(c)->types->createObjectWithParams(c, QE_InkSelection, &inkBlock, sizeof inkBlock));
  if (!it->working || !selectionImpl(c, it->working)->combine(c, it->working, privateInk(c, it), kSet)) return false;
  if (!collectTypesetTags(c, it)) return false;
  static const char* const kNames[4] = {"strokes", "object", "guide", "group"};
  for (int k = 0; k < 4; ++k)
    if (!(it->atoms[k] = dom(c)->intern(c, it->tree, kNames[k]))) return false;
  it->valid = 1;
  it->styleChanged = 1;
  it->previousGroup = nullptr;
  enterNext(c, it, false);
  return errorCode(c) == 0;
}

int32_t construct(Context* c, void* object, const void* parameters, int32_t size) {
  void* given = nullptr;
  if (parameters && size == static_cast<int32_t>(sizeof(QeLayoutIteratorHandleParameters))) {
    _qeReference* r = static_cast<const QeLayoutIteratorHandleParameters*>(parameters)->selection;
    given = r ? services(c)->references->resolveReference(c, r) : nullptr;
    if (!given) {
      if (!errorCode(c)) report(c, QE_INVALID_OBJECT);
      return 0;
    }
  } else if (parameters && size == static_cast<int32_t>(sizeof(QeLayoutIteratorParameters))) {
    given = static_cast<const QeLayoutIteratorParameters*>(parameters)->selection;
  } else {
    return 0;
  }
  if (!constructBase(c, object, QE_IteratorBase)) return 0;
  LayoutIterator* it = self(object);
  std::memset(reinterpret_cast<unsigned char*>(it) + sizeof(QeObjectHeader), 0,
              sizeof(LayoutIterator) - sizeof(QeObjectHeader));
  it->decoration = -1;
  it->stringTag = -1;
  if (!initialise(c, it, given)) {
    // The core runs no destroy after a failed constructor.
    const int32_t code = services(c)->memory->exchangeError(c, 0);
    destroy(c, object);
    services(c)->memory->exchangeError(c, code ? code : QE_INVALID_STATE);
    return 0;
  }
  return 1;
}

const QeLayoutIteratorImpl kImpl = {equals, isAtEnd, next, currentKind, getItem, styleChanged, groupChanged};
const QeExtentProviderImpl kExtent = {getExtent};
const QeIteratorImpl kIterator = {isAtEnd, next, equals};

const void* getInterface(Context*, int32_t id) {
  switch (id) {
    case QE_ILayoutIterator: return &kImpl;
    case QE_IExtentProvider: return &kExtent;
    case QE_ISelectionChangeListener: return &kListener;
    case QE_IIterator: return &kIterator;
    default: return nullptr;
  }
}
uint32_t instanceSize() { return sizeof(LayoutIterator); }

struct Methods {
  QeMethodTableHeader header;
  int32_t (*equals)(Context*, void*, void*);
  int32_t (*isAtEnd)(Context*, void*);
  int32_t (*next)(Context*, void*);
};
constexpr int kDescriptor = 30;
const Methods kMethods = {{destroy, &kDescriptors[kDescriptor]}, equals, isAtEnd, next};
const QeConstructorTable kConstructors = {nullptr, nullptr, construct, nullptr};

// ---- QE_ILayoutIterator (3286)

using QeRef = _qeReference*;
const QeLayoutIteratorImpl* implOf(Context* c, void* object) {
  const void* table = implementation(c, object, QE_ILayoutIterator);
  return table == &kImpl ? &kImpl : nullptr;
}
Context* enter(QeRef e, QeRef reference, void** object, bool current) {
  Context* c = api::entryContext(e);
  if (!c) return nullptr;
  *object = services(c)->references->resolveReference(c, reference);
  if (!*object) return nullptr;
  if (!implOf(c, *object)) return report(c, QE_INVALID_OPERATION), nullptr;
  if (current && isAtEnd(c, *object)) return report(c, QE_NO_SUCH_ELEMENT), nullptr;
  return c;
}
int32_t apiIsAtEnd(QeRef e, QeRef i) {
  void* it = nullptr;
  Context* c = enter(e, i, &it, false);
  return c ? isAtEnd(c, it) : -1;
}
int32_t apiNext(QeRef e, QeRef i) {
  void* it = nullptr;
  Context* c = enter(e, i, &it, true);
  return c ? next(c, it) : 0;
}
int32_t apiEquals(QeRef e, QeRef a, QeRef b) {
  Context* c = api::entryContext(e);
  if (!c) return -1;
  auto resolve = [&](QeRef r, void** object) {
    *object = services(c)->references->resolveReference(c, r);
    if (!*object) return false;
    if (!implOf(c, *object)) return report(c, QE_INVALID_OPERATION), false;
    return true;
  };
  void* x = nullptr;
  if (a && !resolve(a, &x)) return -1;
  const bool xEnded = !x || isAtEnd(c, x);
  if (!b) return xEnded ? 1 : 0;
  void* y = nullptr;
  if (!resolve(b, &y)) return -1;
  const bool yEnded = isAtEnd(c, y);
  if (xEnded || yEnded) return xEnded && yEnded ? 1 : 0;
  if (x == y) return 1;
  return equals(c, x, y);
}
QeRef apiGetItem(QeRef e, QeRef i) {
  void* it = nullptr;
  Context* c = enter(e, i, &it, true);
  void* item = c ? getItem(c, it) : nullptr;
  if (!item) return nullptr;
  QeRef r = services(c)->references->newReference(c, item, 0);
  if (!r) services(c)->types->discardObject(c, item);
  return r;
}
int32_t apiStyleChanged(QeRef e, QeRef i) {
  void* it = nullptr;
  Context* c = enter(e, i, &it, true);
  return c ? styleChanged(c, it) : -1;
}
int32_t apiGroupChanged(QeRef e, QeRef i) {
  void* it = nullptr;
  Context* c = enter(e, i, &it, true);
  return c ? groupChanged(c, it) : -1;
}

}  // namespace
}  // namespace doc::layout

namespace doc {
const QeClassRecord kLayoutIteratorClass = {layout::instanceSize, &layout::kMethods.header, &layout::kConstructors,
                                            layout::getInterface, nullptr, nullptr};
const QeILayoutIterator kLayoutIteratorApi = {layout::apiIsAtEnd,      layout::apiNext,
                                              layout::apiEquals,       layout::apiGetItem,
                                              layout::apiStyleChanged, layout::apiGroupChanged};
}  // namespace doc
