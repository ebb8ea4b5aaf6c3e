// The detached layout (QE_DetachedLayout): a copy of what a page selection shows, made once and read only
// afterwards. Its items no longer belong to the page tree; its groups live in a page document of its own,
// one group element per run of selected items sharing a parent in the page.
#include <cstring>
#include <initializer_list>

#include "layout/decoration.h"
#include "layout/layout.h"
#include "layout/string_item.h"
#include "module/ink_calls.h"
#include "module/tables.h"
#include "page/page.h"
#include "selection/detached.h"
#include "selection/page_selection.h"

namespace doc::layout {

namespace {

using GetStrokeId = int32_t (*)(Context*, void*, void*, uint8_t*);

struct Detached {
  QeObjectHeader header;
  void** items;
  uint32_t itemCount, itemCapacity;
  uint32_t* styleStarts;
  uint32_t styleCount, styleCapacity;
  void* document;  // held
  uint32_t* groupStarts;
  uint32_t groupCount, groupCapacity;
  QeDomNode** groupNodes;
  uint32_t nodeCapacity;
  void* classPool;     // held, or null
  void* overridePool;  // held, or null
};
Detached* self(void* object) { return static_cast<Detached*>(object); }

void releaseAll(Context* c, Detached* d) {
  drop(c, d->classPool);
  drop(c, d->overridePool);
  for (uint32_t k = 0; k < d->itemCount; ++k) drop(c, d->items[k]);
  release(c, d->items);
  release(c, d->styleStarts);
  release(c, d->groupStarts);
  release(c, d->groupNodes);
  drop(c, d->document);
  std::memset(reinterpret_cast<char*>(d) + sizeof(QeObjectHeader), 0, sizeof(Detached) - sizeof(QeObjectHeader));
}

bool appendIndex(Context* c, uint32_t*& data, uint32_t& count, uint32_t& capacity, uint32_t value) {
  if (!growArray(c, data, capacity, count + 1)) return false;
  data[count++] = value;
  return true;
}

// The item is held by the array; a failed append lets it go.
bool appendItem(Context* c, Detached* d, void* item) {
  if (!item) return false;
  hold(c, item);
  if (!growArray(c, d->items, d->itemCapacity, d->itemCount + 1)) {
    drop(c, item);
    return false;
  }
  d->items[d->itemCount++] = item;
  return true;
}

uint32_t hexText(uint64_t value, char* out) {
  char digits[16];
  uint32_t n = 0;
  do {
    digits[n++] = "0123456789abcdef"[value & 15];
    value >>= 4;
  } while (value);
  for (uint32_t k = 0; k < n; ++k) out[k] = digits[n - 1 - k];
  return n;
}

// What the walk reads of the page and keeps while it runs.
struct Walk {
  Context* c;
  Detached* d;
  selection::PageSelection* s;
  page::Record* page;
  void* work;     // held
  void* scratch;  // held
  uint8_t* skip;  // per decoration entry
  uint32_t decorationCount;
  uint32_t settled;
  QeDomNode* layers;
  QeDomNode* current;
  uint8_t hide;
  uint8_t split;
  // Typeset strings of the selection not copied yet, in the ink's order.
  int64_t* typeset;
  uint32_t typesetCount, typesetCapacity;
};

const QeStyleIteratorMethods* iteratorMethods(const void* iterator) {
  return static_cast<const QeStyleIteratorMethods*>(static_cast<const QeObjectHeader*>(iterator)->methods);
}

bool startStyleOnChange(Walk& w, void* iterator) {
  int32_t changed = 0;
  if (!iteratorMethods(iterator)->refreshStyle(w.c, iterator, &changed)) return false;
  return !changed || appendIndex(w.c, w.d->styleStarts, w.d->styleCount, w.d->styleCapacity, w.d->itemCount);
}

// Copies the fill areas not copied yet whose decorated ink `decorates` accepts, each in a style range of its
// own (the iterator, when given, then reports a style change for the next item).
template <typename Decorates>
bool emitDecorationsWhere(Walk& w, void* iterator, Decorates decorates) {
  if (w.settled >= w.decorationCount) return true;
  void* geometry = w.page->decorations;
  for (uint32_t i = 0; i < w.decorationCount && w.settled < w.decorationCount; ++i) {
    if (w.skip[i]) continue;
    void* decorated = decorationMethods(geometry)->getSelection(w.c, geometry, static_cast<int32_t>(i));
    if (!decorated || !decorates(decorated)) continue;
    w.skip[i] = 1;
    if (iterator) iteratorMethods(iterator)->forgetStyle(w.c, iterator);
    if (!appendIndex(w.c, w.d->styleStarts, w.d->styleCount, w.d->styleCapacity, w.d->itemCount)) return false;
    char id[selection::kDecorationIdCapacity];
    const uint32_t length =
        selection::decorationId(i, static_cast<uint64_t>(decorationMethods(geometry)->getStamp(w.c, geometry)), id);
    const QeFillAreaDecorationCopyParameters block = {geometry, i, id, length};
    if (!appendItem(w.c, w.d, services(w.c)->types->createObjectWithParams(w.c, QE_FillAreaDecoration, &block,
                                                                           sizeof block)))
      return false;
    ++w.settled;
  }
  return true;
}
bool emitDecorations(Walk& w, void* intervals, void* iterator) {
  return emitDecorationsWhere(w, iterator, [&](void* decorated) { return selection::segmentsTouch(w.c, decorated, intervals); });
}

bool runStrokes(Context* c, void* iterator, int64_t* first, int64_t* last) {
  QeInkInterval interval{};
  if (!iteratorMethods(iterator)->getInterval(c, iterator, &interval)) return false;
  *first = interval.firstStroke;
  *last = interval.lastStroke;
  return true;
}

// The fill areas that decorate the iterator's current run, before it.
bool emitDecorationsForRun(Walk& w, void* iterator) {
  int64_t first = 0, last = -1;
  if (!runStrokes(w.c, iterator, &first, &last)) return false;
  return emitDecorationsWhere(w, iterator, [&](void* decorated) { return meetsStrokes(w.c, decorated, first, last); });
}

bool strokeIdOf(Walk& w, void* stroke, uint8_t id[10]) {
  return methodWord<GetStrokeId>(w.s->ink, 21)(w.c, w.s->ink, stroke, id) != 0;
}

// One run of a glyph: a string item of its own.
bool copyStringRun(Walk& w, void* iterator) {
  if (!startStyleOnChange(w, iterator)) return false;
  void* glyph = iteratorMethods(iterator)->getStroke(w.c, iterator);
  uint8_t position[10];
  char id[selection::kDetachedStringIdLength];
  bool ok = glyph && strokeIdOf(w, glyph, position);
  if (ok) {
    selection::detachedStringId(position, id);
    const QeDetachedStringRunParameters block = {w.page->self, glyph, w.d->classPool, w.d->overridePool, 0,
                                                 {0, 0, 0},     id,    selection::kDetachedStringIdLength};
    ok = appendItem(w.c, w.d,
                    services(w.c)->types->createObjectWithParams(w.c, QE_DetachedLayoutItemString, &block, sizeof block));
  }
  drop(w.c, glyph);
  return ok;
}

int32_t copyTypeFor(int32_t inkType) {
  switch (inkType) {
    case QE_InkItem: return QE_LayoutItemStroke;
    case QE_ArcPrimitive: return QE_LayoutItemArc;
    case QE_LinePrimitive: return QE_LayoutItemLine;
    case QE_PointPrimitive: return QE_LayoutItemPoint;
    default: return 0;
  }
}

// One run of an ink item: a stroke-like item with the run's style and, with pools, its style sources.
bool copyInkRun(Walk& w, void* iterator) {
  Context* c = w.c;
  const QeStyleIteratorMethods* m = iteratorMethods(iterator);
  if (!startStyleOnChange(w, iterator)) return false;
  QeDetachedStrokeCopyParameters block;
  std::memset(&block, 0, sizeof block);
  block.stroke = m->getStroke(c, iterator);
  uint8_t position[10];
  char digits[selection::kDetachedStringIdLength];
  char id[22];
  QeStyleTextBuffer classes{}, declarations{};
  bool ok = block.stroke && strokeIdOf(w, block.stroke, position) && m->getStrokeStyle(c, iterator, &block.style);
  const int32_t type = ok ? copyTypeFor(m->itemType(c, iterator)) : 0;
  if (ok && !type) {
    report(c, QE_INVALID_OBJECT);
    ok = false;
  }
  if (ok) {
    // "ds" and the same twenty digits the string-run form writes after "dsg".
    selection::detachedStringId(position, digits);
    id[0] = 'd';
    id[1] = 's';
    std::memcpy(id + 2, digits + 3, 20);
    block.id = id;
    block.idLength = sizeof id;
    block.classesPool = w.d->classPool;
    block.overrideStylePool = w.d->overridePool;
    block.styleManager = w.page->styleManager;
  }
  if (ok && w.d->classPool) {
    // The texts go zero-terminated to the item, which interns them itself.
    ok = m->classNames(c, iterator, &classes, -1) && m->overrideStyleAt(c, iterator, &declarations, -1);
    for (QeStyleTextBuffer* text : {&classes, &declarations}) {
      if (ok && text->length > 0 && text->length == text->capacity) {
        void* grown = services(c)->memory->reallocateArray(c, text->data, 1, text->capacity + 1);
        ok = grown != nullptr;
        if (ok) {
          text->data = static_cast<char*>(grown);
          ++text->capacity;
        }
      }
      if (ok && text->length > 0) text->data[text->length] = '\0';
    }
    block.classes = classes.length > 0 ? classes.data : nullptr;
    block.overrideStyle = declarations.length > 0 ? declarations.data : nullptr;
  }
  if (ok) ok = appendItem(c, w.d, services(c)->types->createObjectWithParams(c, type, &block, sizeof block));
  release(c, classes.data);
  release(c, declarations.data);
  drop(c, block.stroke);
  return ok;
}

// Whether every ink item of a typeset string is still a glyph (none was erased or replaced).
bool wholeString(Context* c, void* ink, void* string) {
  const InkSegment* segments = nullptr;
  uint32_t count = 0;
  static_cast<const QeInkIntervalsMethods*>(static_cast<const QeObjectHeader*>(string)->methods)
      ->getSegments(c, string, &segments, &count);
  InkHeldItems items{};
  if (!count || !inkItemsForIntervals(c, ink, segments, count, &items)) return false;
  bool whole = items.count > 0;
  for (uint32_t k = 0; whole && k < items.count; ++k) whole = services(c)->objects->getType(c, items.items[k]) == QE_Glyph;
  inkDropItems(c, items);
  return whole;
}

// The typeset string's strokes are copied: the iterator passes over them and later elements leave them.
bool subtractString(Walk& w, void* iterator, void* string) {
  return iteratorMethods(iterator)->removeStrokes(w.c, iterator, string) &&
         selection::inkImpl(w.c, w.work)->combine(w.c, w.work, string, selection::kDifference);
}

bool plainStringRun(Walk& w, void* iterator) { return emitDecorationsForRun(w, iterator) && copyStringRun(w, iterator); }

// A glyph run: as a whole typeset string ("dst", once), run by run when strings are split, or as a glyph of
// its own. `advanced` tells that the iterator already stands on the next run.
bool copyGlyphRun(Walk& w, void* iterator, bool* advanced) {
  Context* c = w.c;
  *advanced = false;
  int64_t first = 0, last = -1;
  if (!runStrokes(c, iterator, &first, &last)) return false;
  uint32_t found = w.typesetCount;
  void* string = nullptr;
  for (uint32_t k = 0; k < w.typesetCount && found == w.typesetCount; ++k) {
    string = inkTagSegment(c, w.s->ink, w.typeset[k]);
    if (string && meetsStrokes(c, string, first, last)) found = k;
  }
  if (found == w.typesetCount) return plainStringRun(w, iterator);
  const int64_t tag = w.typeset[found];
  std::memmove(w.typeset + found, w.typeset + found + 1, sizeof(int64_t) * (w.typesetCount - found - 1));
  --w.typesetCount;
  const InkSegment* segments = nullptr;
  uint32_t count = 0;
  static_cast<const QeInkIntervalsMethods*>(static_cast<const QeObjectHeader*>(string)->methods)
      ->getSegments(c, string, &segments, &count);
  if (!count) return plainStringRun(w, iterator);
  const auto* manager = static_cast<const QeStyleManagerMethods*>(
      static_cast<const QeObjectHeader*>(w.page->styleManager)->methods);
  if (w.split) {
    void* runs = manager->getIterator(c, w.page->styleManager, string);
    bool ok = runs != nullptr;
    while (ok && !iteratorMethods(runs)->isAtEnd(c, runs)) {
      ok = plainStringRun(w, runs);
      if (ok) ok = iteratorMethods(runs)->next(c, runs) != 0;
    }
    drop(c, runs);
    *advanced = ok;
    return ok && subtractString(w, iterator, string);
  }
  if (!wholeString(c, w.s->ink, string)) {
    clearError(c);
    return plainStringRun(w, iterator);
  }
  if (!emitDecorations(w, string, iterator)) return false;
  char id[3 + 16] = {'d', 's', 't'};
  const uint32_t length = 3 + hexText(static_cast<uint64_t>(tag), id + 3);
  const QeDetachedTypesetParameters block = {w.page->self, 0,      tag, w.work, w.d->classPool, w.d->overridePool,
                                             w.hide,       {0, 0, 0}, id,  length};
  void* item = services(c)->types->createObjectWithParams(c, QE_DetachedLayoutItemString, &block, sizeof block);
  if (!item) return false;
  // A string of one style follows the iterator's ranges; one of several starts its own.
  const bool oneStyle = static_cast<DetachedStringItem*>(item)->runCount == 1;
  bool ok = oneStyle ? startStyleOnChange(w, iterator)
                     : appendIndex(c, w.d->styleStarts, w.d->styleCount, w.d->styleCapacity, w.d->itemCount);
  if (!ok) {
    services(c)->types->discardObject(c, item);
    return false;
  }
  if (!appendItem(c, w.d, item)) return false;
  *advanced = true;
  return subtractString(w, iterator, string);
}

bool copyStrokes(Walk& w, QeDomNode* element) {
  Context* c = w.c;
  const int64_t tag = selection::tagOf(c, w.s, element);
  if (tag < 0) return true;
  void* segment = selection::tagSegment(c, w.s, tag);
  if (!segment) return true;
  const auto* ink = selection::inkImpl(c, w.scratch);
  // The part of the tag's ink that the selection covers.
  if (!selection::inkMethods(w.scratch)->selectIntervals(c, w.scratch, segment, selection::kSet) ||
      !ink->combine(c, w.scratch, w.work, selection::kIntersection))
    return false;
  if (selection::inkEmpty(c, w.scratch)) return true;
  const auto* manager = static_cast<const QeStyleManagerMethods*>(
      static_cast<const QeObjectHeader*>(w.page->styleManager)->methods);
  void* iterator = manager->getIterator(c, w.page->styleManager, w.scratch);
  if (!iterator) return false;
  bool ok = true;
  const QeStyleIteratorMethods* m = iteratorMethods(iterator);
  while (ok && !m->isAtEnd(c, iterator)) {
    bool advanced = false;
    ok = m->isGlyph(c, iterator) ? copyGlyphRun(w, iterator, &advanced)
                                 : emitDecorationsForRun(w, iterator) && copyInkRun(w, iterator);
    if (ok && !advanced) ok = m->next(c, iterator) != 0;
  }
  drop(c, iterator);
  return ok;
}

bool copyObject(Walk& w, QeDomNode* element) {
  if (!appendIndex(w.c, w.d->styleStarts, w.d->styleCount, w.d->styleCapacity, w.d->itemCount)) return false;
  char id[2 + 16] = {'d', 'o'};
  const uint32_t length = 2 + hexText(reinterpret_cast<uintptr_t>(element), id + 2);
  const QeDetachedObjectCopyParameters block = {w.page->self, w.s->tree, w.s->layoutNode, element,
                                                id,           length,    w.d->document};
  return appendItem(w.c, w.d,
                    services(w.c)->types->createObjectWithParams(w.c, QE_DetachedLayoutItemObject, &block, sizeof block));
}

// A new group element in the document, a copy of `parent` without its children.
bool startGroup(Walk& w, QeDomNode* parent) {
  Context* c = w.c;
  Detached* d = w.d;
  QeDomNode* copy = selection::dom(c)->importNode(c, d->document, parent, 0);
  if (!copy || !growArray(c, d->groupNodes, d->nodeCapacity, d->groupCount + 1)) return false;
  if (!selection::dom(c)->setBoolAttribute(c, copy, "detached", 1) ||
      !selection::dom(c)->appendChild(c, w.layers, copy))
    return false;
  d->groupNodes[d->groupCount] = copy;
  if (!appendIndex(c, d->groupStarts, d->groupCount, d->groupCapacity, d->itemCount)) return false;
  w.current = parent;
  return true;
}

bool walk(Walk& w) {
  Context* c = w.c;
  selection::PageSelection* s = w.s;
  for (uint32_t layer = 0; layer < s->layerCount; ++layer) {
    const selection::NodeList* list = s->layers[layer];
    for (uint32_t k = 0; list && k < list->count; ++k) {
      QeDomNode* node = list->data[k];
      QeDomNode* parent = selection::dom(c)->parent(c, node);
      if (parent != w.current && !startGroup(w, parent)) return false;
      bool ok = true;
      if (selection::isNamed(c, node, s->names.strokes)) ok = copyStrokes(w, node);
      else if (selection::isNamed(c, node, s->names.object)) ok = copyObject(w, node);
      if (!ok) return false;
    }
  }
  return true;
}

// The typeset strings that the selection touches, in the ink's order.
bool collectTypesetStrings(Walk& w) {
  return forEachTypesetTag(w.c, w.s->ink, w.work, [&](int64_t id) {
    if (!growArray(w.c, w.typeset, w.typesetCapacity, w.typesetCount + 1)) return false;
    w.typeset[w.typesetCount++] = id;
    return true;
  });
}

bool fill(Context* c, Detached* d, selection::PageSelection* s, uint8_t hide, uint8_t split) {
  const auto* schema =
      static_cast<const page::PageSchemaFunctions*>(services(c)->types->getFunctionTable(c, QE_PageSchema));
  d->document = schema ? schema->createPageTree(c, 0) : nullptr;
  if (!d->document) return false;
  if (!selection::anyListed(s)) return true;
  if (!isA(c, s->page, QE_Page)) {
    report(c, QE_INVALID_OBJECT);
    return false;
  }
  Walk w{};
  w.c = c;
  w.d = d;
  w.s = s;
  w.hide = hide;
  w.split = split;
  w.page = static_cast<page::Page*>(s->page)->record;
  if (!w.page->styleManager) {
    report(c, QE_INVALID_STATE);
    return false;
  }
  const auto* manager = static_cast<const QeStyleManagerMethods*>(
      static_cast<const QeObjectHeader*>(w.page->styleManager)->methods);
  QeDomNode* top = selection::dom(c)->documentNode(c, d->document);
  QeDomNode* root = top ? selection::dom(c)->firstChildElement(c, top, "page") : nullptr;
  w.layers = root && selection::dom(c)->firstChildElement(c, root, "layout")
                 ? selection::dom(c)->getOrCreateChild(c, root, "layers", 1)
                 : nullptr;
  if (!w.layers || !manager->refreshIfDirty(c, w.page->styleManager)) return false;
  w.work = selection::newInkSelection(c, s);
  w.scratch = selection::newInkSelection(c, s);
  bool ok = w.work && w.scratch &&
            selection::inkImpl(c, w.work)->combine(c, w.work, s->inkSelection, selection::kSet) != 0;
  // Fill areas whose ink the selection shares are the candidates; the others count as settled.
  void* geometry = w.page->decorations;
  if (ok && geometry) {
    const int32_t n = decorationMethods(geometry)->getCount(c, geometry);
    w.decorationCount = n > 0 ? static_cast<uint32_t>(n) : 0;
    if (w.decorationCount) {
      w.skip = static_cast<uint8_t*>(allocate(c, w.decorationCount));
      ok = w.skip != nullptr;
    }
    for (uint32_t i = 0; ok && i < w.decorationCount; ++i) {
      void* decorated = decorationMethods(geometry)->getSelection(c, geometry, static_cast<int32_t>(i));
      w.skip[i] = decorated && selection::segmentsTouch(c, decorated, w.work) ? 0 : 1;
      w.settled += w.skip[i];
    }
  }
  ok = ok && collectTypesetStrings(w) && walk(w);
  release(c, w.typeset);
  release(c, w.skip);
  drop(c, w.work);
  drop(c, w.scratch);
  return ok;
}

void destroy(Context* c, void* object) {
  releaseAll(c, self(object));
  destroyBase(c, object, QE_UserObjectBase);
}

int32_t construct(Context* c, void* object, const void* parameters, int32_t size) {
  const bool byReference = size == static_cast<int32_t>(sizeof(QeDetachedLayoutParameters));
  const bool byObject = size == static_cast<int32_t>(sizeof(QeDetachedLayoutObjectParameters));
  if ((!byReference && !byObject) || !parameters) {
    services(c)->memory->reportError(c, QE_NO_SUCH_CONSTRUCTOR, "unsupported initializer");
    return 0;
  }
  if (!constructBase(c, object, QE_UserObjectBase)) return 0;
  Detached* d = self(object);
  std::memset(reinterpret_cast<char*>(d) + sizeof(QeObjectHeader), 0, sizeof(Detached) - sizeof(QeObjectHeader));
  void* selection = nullptr;
  uint8_t keep = 0, hide = 0, split = 0;
  if (byReference) {
    const auto* block = static_cast<const QeDetachedLayoutParameters*>(parameters);
    if (!block->selection) {
      services(c)->memory->reportError(c, QE_NO_SUCH_CONSTRUCTOR, "selection must not be null");
      destroyBase(c, object, QE_UserObjectBase);
      return 0;
    }
    selection = services(c)->references->resolveReference(c, block->selection);
    keep = block->keepStyleClasses;
    hide = block->hideUnselectedGlyphs;
    split = block->splitTypesetStrings;
  } else {
    const auto* block = static_cast<const QeDetachedLayoutObjectParameters*>(parameters);
    selection = block->selection;
    keep = block->keepStyleClasses;
    hide = block->hideUnselectedGlyphs;
    split = block->splitTypesetStrings;
  }
  bool ok = selection != nullptr;
  // Only a page selection has layers to copy.
  if (ok && !isA(c, selection, QE_PageSelection)) {
    report(c, QE_INVALID_OBJECT);
    ok = false;
  }
  if (ok && keep) {
    d->classPool = hold(c, services(c)->types->createObject(c, QE_StringPool));
    d->overridePool = d->classPool ? hold(c, services(c)->types->createObject(c, QE_StringPool)) : nullptr;
    ok = d->overridePool != nullptr;
  }
  ok = ok && fill(c, d, selection::self(selection), hide, split);
  if (!ok) {
    releaseAll(c, d);
    destroyBase(c, object, QE_UserObjectBase);
    return 0;
  }
  return 1;
}

// ---- method words 2-10

int32_t itemCount(Context*, void* o) { return static_cast<int32_t>(self(o)->itemCount); }
// Callers tell items apart by the attached kinds, which the detached kinds report as their type.
int32_t itemTypeAt(Context* c, void* o, int32_t index) {
  const int32_t type = services(c)->objects->getType(c, self(o)->items[index]);
  switch (type) {
    case QE_DetachedLayoutItemObject: return QE_LayoutItemObject;
    case QE_DetachedLayoutItemString: return QE_LayoutItemString;
    case QE_FillAreaDecoration: return QE_LayoutItemDecoration;
    default: return type;
  }
}
void* itemAt(Context*, void* o, int32_t index) { return self(o)->items[index]; }
int32_t groupCount(Context*, void* o) { return static_cast<int32_t>(self(o)->groupCount); }
void* groupAt(Context* c, void* o, int32_t index) {
  const QeDomNodeParameters block = {self(o)->document, self(o)->groupNodes[index]};
  return services(c)->types->createObjectWithParams(c, QE_DomNode, &block, sizeof block);
}
void rangeOf(const uint32_t* starts, uint32_t count, uint32_t items, int32_t index, int32_t* first, int32_t* last) {
  const auto k = static_cast<uint32_t>(index);
  *first = static_cast<int32_t>(starts[k]);
  *last = static_cast<int32_t>(k + 1 < count ? starts[k + 1] : items) - 1;
}
int32_t groupRangeAt(Context*, void* o, int32_t index, int32_t* first, int32_t* last) {
  rangeOf(self(o)->groupStarts, self(o)->groupCount, self(o)->itemCount, index, first, last);
  return 1;
}
int32_t groupExtentAt(Context* c, void* o, int32_t index, QeExtent* extent) {
  int32_t first = 0, last = 0;
  groupRangeAt(c, o, index, &first, &last);
  for (int32_t k = first; k <= last; ++k) {
    void* item = self(o)->items[k];
    const auto* impl = static_cast<const QeExtentProviderImpl*>(implementation(c, item, QE_IExtentProvider));
    if (!impl || impl == static_cast<const void*>(&kExtentProviderApi) || !impl->getExtent) {
      report(c, QE_INVALID_OPERATION);
      return 0;
    }
    if (!impl->getExtent(c, item, extent)) return 0;
  }
  return 1;
}
int32_t styleCount(Context*, void* o) { return static_cast<int32_t>(self(o)->styleCount); }
int32_t styleRangeAt(Context*, void* o, int32_t index, int32_t* first, int32_t* last) {
  rangeOf(self(o)->styleStarts, self(o)->styleCount, self(o)->itemCount, index, first, last);
  return 1;
}

const QeDetachedLayoutMethods kMethods = {{destroy, &kDescriptors[kDetachedLayoutIndex]},
                                          itemCount,
                                          itemTypeAt,
                                          itemAt,
                                          groupCount,
                                          groupAt,
                                          groupRangeAt,
                                          groupExtentAt,
                                          styleCount,
                                          styleRangeAt};
const QeConstructorTable kConstructors = {nullptr, nullptr, construct, nullptr};

const void* getInterface(Context*, int32_t id) {
  return id == QE_IDetachedLayout ? QE_INTERFACE_API_TABLE : nullptr;
}
uint32_t instanceSize() { return sizeof(Detached); }

// ---- QE_IDetachedLayout (3700)

using QeRef = _qeReference*;

Context* enter(QeRef engine, QeRef reference, void** object) {
  const QeEngineCoreTable* core = coreTable();
  Context* c = core && engine ? core->getContext(engine, 0) : nullptr;
  if (!c) return nullptr;
  clearError(c);
  *object = services(c)->references->resolveReference(c, reference);
  if (!*object) return nullptr;
  if (!isA(c, *object, QE_DetachedLayout)) {
    services(c)->memory->reportError(c, QE_INVALID_OPERATION, "target is not a DetachedLayout");
    return nullptr;
  }
  return c;
}
bool inBounds(Context* c, int32_t index, uint32_t count) {
  if (index >= 0 && static_cast<uint32_t>(index) < count) return true;
  services(c)->memory->reportError(c, QE_INDEX_OUT_OF_BOUNDS, "index value is out of bound");
  return false;
}
bool outsGiven(Context* c, const void* first, const void* last) {
  if (first && last) return true;
  services(c)->memory->reportError(c, QE_INVALID_USER_BUFFER, "fromItem or toItem is NULL");
  return false;
}

int32_t apiItemCount(QeRef e, QeRef t) {
  void* o = nullptr;
  Context* c = enter(e, t, &o);
  return c ? itemCount(c, o) : -1;
}
int32_t apiItemTypeAt(QeRef e, QeRef t, int32_t index) {
  void* o = nullptr;
  Context* c = enter(e, t, &o);
  return c && inBounds(c, index, self(o)->itemCount) ? itemTypeAt(c, o, index) : -1;
}
QeRef apiItemAt(QeRef e, QeRef t, int32_t index) {
  void* o = nullptr;
  Context* c = enter(e, t, &o);
  if (!c || !inBounds(c, index, self(o)->itemCount)) return nullptr;
  return services(c)->references->newReference(c, itemAt(c, o, index), 0);
}
int32_t apiGroupCount(QeRef e, QeRef t) {
  void* o = nullptr;
  Context* c = enter(e, t, &o);
  return c ? groupCount(c, o) : -1;
}
QeRef apiGroupAt(QeRef e, QeRef t, int32_t index) {
  void* o = nullptr;
  Context* c = enter(e, t, &o);
  if (!c || !inBounds(c, index, self(o)->groupCount)) return nullptr;
  void* node = hold(c, groupAt(c, o, index));
  if (!node) return nullptr;
  QeRef reference = services(c)->references->newReference(c, node, QE_REFERENCE_ADOPT);
  if (!reference) drop(c, node);
  return reference;
}
int32_t apiGroupRangeAt(QeRef e, QeRef t, int32_t index, int32_t* first, int32_t* last) {
  void* o = nullptr;
  Context* c = enter(e, t, &o);
  if (!c || !inBounds(c, index, self(o)->groupCount) || !outsGiven(c, first, last)) return 0;
  int32_t a = 0, b = 0;
  if (!groupRangeAt(c, o, index, &a, &b)) return 0;
  *first = a;
  *last = b;
  return 1;
}
int32_t apiGroupExtentAt(QeRef e, QeRef t, int32_t index, QeExtent* extent) {
  void* o = nullptr;
  Context* c = enter(e, t, &o);
  if (!c || !inBounds(c, index, self(o)->groupCount)) return 0;
  if (!extent) {
    services(c)->memory->reportError(c, QE_INVALID_USER_BUFFER, "extent is NULL");
    return 0;
  }
  *extent = emptyExtent();
  return groupExtentAt(c, o, index, extent);
}
int32_t apiStyleCount(QeRef e, QeRef t) {
  void* o = nullptr;
  Context* c = enter(e, t, &o);
  return c ? styleCount(c, o) : -1;
}
int32_t apiStyleRangeAt(QeRef e, QeRef t, int32_t index, int32_t* first, int32_t* last) {
  void* o = nullptr;
  Context* c = enter(e, t, &o);
  if (!c || !inBounds(c, index, self(o)->styleCount) || !outsGiven(c, first, last)) return 0;
  int32_t a = 0, b = 0;
  if (!styleRangeAt(c, o, index, &a, &b)) return 0;
  *first = a;
  *last = b;
  return 1;
}

}  // namespace

}  // namespace doc::layout

namespace doc {
const QeClassRecord kDetachedLayoutClass = {layout::instanceSize, &layout::kMethods, &layout::kConstructors,
                                            layout::getInterface, nullptr, nullptr};
const QeIDetachedLayout kDetachedLayoutApi = {
    layout::apiItemCount,     layout::apiItemTypeAt,    layout::apiItemAt,
    layout::apiGroupCount,    layout::apiGroupAt,       layout::apiGroupRangeAt,
    layout::apiGroupExtentAt, layout::apiStyleCount,    layout::apiStyleRangeAt};
}  // namespace doc
