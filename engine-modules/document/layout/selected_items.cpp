// The selected item iterator (QE_SelectedItemIterator): the items a page selection holds in one layer, one
// selected entry at a time through an item iterator of that entry, so a selected group yields every item
// below it before the next entry. Runs measure only their selected strokes.
#include "interfaces/entry.h"
#include "layout/layout.h"
#include "module/tables.h"
#include "page/page.h"
#include "selection/page_selection.h"

namespace doc::layout {
namespace {

constexpr uint32_t kIntersection = 2;

struct SelectedIterator {
  QeObjectHeader header;
  void* selection;  // held
  int32_t layer;
  uint32_t position;
  void* entry;  // item iterator of the current entry, held, or null
  uint8_t listen, valid, registered;
};
SelectedIterator* self(void* object) { return static_cast<SelectedIterator*>(object); }

const QePageSelectionMethods* pageSelection(void* s) {
  return static_cast<const QePageSelectionMethods*>(static_cast<const QeObjectHeader*>(s)->methods);
}
const QeInkSelectionImpl* selectionImpl(Context* c, void* s) {
  return static_cast<const QeInkSelectionImpl*>(implementation(c, s, QE_ISelection));
}
const QeLayoutItemIteratorImpl* entryOf(Context* c, void* iterator) {
  return static_cast<const QeLayoutItemIteratorImpl*>(implementation(c, iterator, QE_ILayoutItemIterator));
}
// The selection's list for the layer; false (nothing reported) when it has none.
bool entries(Context* c, SelectedIterator* it, QeDomNode* const** items, uint32_t* count) {
  const int32_t saved = services(c)->memory->exchangeError(c, 0);
  const bool ok = pageSelection(it->selection)->getLayerItems(c, it->selection, it->layer, items, count) != 0;
  services(c)->memory->exchangeError(c, saved);
  return ok;
}
uint32_t entryCount(Context* c, SelectedIterator* it) {
  QeDomNode* const* items = nullptr;
  uint32_t count = 0;
  return entries(c, it, &items, &count) ? count : 0;
}
// The item iterator of the entry at the position (listening as the selected iterator does); entries that show
// nothing (an empty group) are passed. False only on a failure (reported).
bool enterEntry(Context* c, SelectedIterator* it) {
  QeDomNode* const* items = nullptr;
  uint32_t count = 0;
  for (;;) {
    drop(c, it->entry);
    it->entry = nullptr;
    if (!entries(c, it, &items, &count) || it->position >= count) return true;
    void* page = pageSelection(it->selection)->getPage(c, it->selection);
    const QeLayoutItemIteratorParameters block = {page, selection::self(it->selection)->layoutNode,
                                                  items[it->position], it->listen, {0, 0}};
    it->entry = hold(c, services(c)->types->createObjectWithParams(c, QE_LayoutItemIterator, &block, sizeof block));
    if (!it->entry) return false;
    if (!entryOf(c, it->entry)->isAtEnd(c, it->entry)) return true;
    ++it->position;
  }
}

int32_t isAtEnd(Context* c, void* object) {
  SelectedIterator* it = self(object);
  if (!it->valid || !it->entry || entryOf(c, it->entry)->isAtEnd(c, it->entry)) return 1;
  return it->position >= entryCount(c, it) ? 1 : 0;
}
int32_t next(Context* c, void* object) {
  SelectedIterator* it = self(object);
  if (!it->entry || it->position >= entryCount(c, it)) return 0;
  if (!entryOf(c, it->entry)->next(c, it->entry)) return 0;
  if (!entryOf(c, it->entry)->isAtEnd(c, it->entry)) return 1;
  ++it->position;
  return enterEntry(c, it) ? 1 : 0;
}
int32_t equals(Context*, void* object, void* other) {
  return self(object)->selection == self(other)->selection && self(object)->position == self(other)->position ? 1 : 0;
}
void* getTree(Context* c, void* object) {
  if (isAtEnd(c, object)) return nullptr;
  return entryOf(c, self(object)->entry)->getTree(c, self(object)->entry);
}
QeDomNode* current(Context* c, void* object) {
  if (isAtEnd(c, object)) return nullptr;
  QeDomNode* const* items = nullptr;
  uint32_t count = 0;
  SelectedIterator* it = self(object);
  return entries(c, it, &items, &count) && it->position < count ? items[it->position] : nullptr;
}
int32_t getData(Context* c, void* object, QeLayoutItemData* out) {
  SelectedIterator* it = self(object);
  return it->entry ? entryOf(c, it->entry)->getData(c, it->entry, out) : 0;
}

// The selected part of the current run's ink, as a working ink selection held for the caller.
void* selectedInk(Context* c, SelectedIterator* it) {
  QeLayoutItemData data{};
  if (!getData(c, it, &data)) return nullptr;
  if (data.kind != QE_LAYOUT_ITEM_STROKES) return report(c, QE_INVALID_OBJECT), nullptr;
  void* own = pageSelection(it->selection)->getInkSelection(c, it->selection);
  void* ink = pageSelection(it->selection)->base.getInk(c, it->selection);
  const QeInkSelectionModuleParameters block = {ink, nullptr};
  void* working = hold(c, services(c)->types->createObjectWithParams(c, QE_InkSelection, &block, sizeof block));
  if (!working) return nullptr;
  const auto* m = static_cast<const QeInkSelectionMethods*>(static_cast<const QeObjectHeader*>(working)->methods);
  if (!m->selectTag(c, working, data.u.strokes.tag, 0) ||
      !selectionImpl(c, working)->combine(c, working, own, kIntersection)) {
    drop(c, working);
    return nullptr;
  }
  return working;
}
void* getInkSegment(Context* c, void* object) {
  void* working = selectedInk(c, self(object));
  if (!working) return nullptr;
  uint8_t isNew = 0;
  const auto* m = static_cast<const QeInkIntervalsMethods*>(static_cast<const QeObjectHeader*>(working)->methods);
  void* segment = m->toSegment(c, working, &isNew);
  // Only a segment of its own is handed out (the working selection goes).
  if (!isNew) segment = nullptr;
  drop(c, working);
  return segment;
}

int32_t getExtent(Context* c, void* object, QeExtent* extent) {
  SelectedIterator* it = self(object);
  if (isAtEnd(c, object)) return report(c, QE_NO_SUCH_ELEMENT), 0;
  QeLayoutItemData data{};
  if (!getData(c, object, &data)) return 0;
  if (data.kind != QE_LAYOUT_ITEM_STROKES) {
    // Objects, images and guides measure as the entry's own iterator measures them.
    const auto* measure = static_cast<const QeExtentProviderImpl*>(implementation(c, it->entry, QE_IExtentProvider));
    return measure->getExtent(c, it->entry, extent);
  }
  void* working = selectedInk(c, it);
  if (!working) return 0;
  const auto* intervals =
      static_cast<const QeZOreIntervalsApi*>(services(c)->types->getFunctionTable(c, QE_ZOreIntervals));
  QeExtent b = emptyExtent();
  bool ok = false;
  {
    ClientHandles h(c);
    _qeReference* ref = intervals ? h(working) : nullptr;
    _qeExtent box{};
    ok = ref && intervals->getExtent(c->engine, ref, &box);
    if (ok && box.xMin <= box.xMax && box.yMin <= box.yMax) b = {box.xMin, box.yMin, box.xMax, box.yMax};
  }
  if (ok && b.xmin <= b.xmax) {
    void* page = pageSelection(it->selection)->getPage(c, it->selection);
    void* manager = page ? page::methodsOf(page)->getStyleManager(c, page) : nullptr;
    const auto* styles =
        manager ? static_cast<const QeStyleManagerMethods*>(static_cast<QeObjectHeader*>(manager)->methods) : nullptr;
    const float w = styles ? styles->maxStrokeWidth(c, manager, pageSelection(it->selection)->getInkSelection(c, it->selection), 1) : 0;
    if (w > 0) b = {b.xmin - w, b.ymin - w, b.xmax + w, b.ymax + w};
  }
  drop(c, working);
  widen(extent, b);
  return ok ? 1 : 0;
}

void ignoreSelection(Context*, void*, void*) {}
void selectionChanged(Context*, void* listener, void*, uint32_t) {
  if (self(listener)->listen) self(listener)->valid = 0;
}
const QeSelectionChangeListenerImpl kListener = {ignoreSelection, ignoreSelection, selectionChanged, nullptr};

void destroy(Context* c, void* object) {
  SelectedIterator* it = self(object);
  const int32_t saved = services(c)->memory->exchangeError(c, 0);
  if (it->registered) selectionImpl(c, it->selection)->removeChangeListener(c, it->selection, object);
  it->registered = 0;
  drop(c, it->entry);
  drop(c, it->selection);
  it->entry = it->selection = nullptr;
  services(c)->memory->exchangeError(c, saved);
  destroyBase(c, object, QE_IteratorBase);
}

int32_t construct(Context* c, void* object, const void* parameters, int32_t size) {
  if (!parameters || size != static_cast<int32_t>(sizeof(QeSelectedItemIteratorParameters))) return 0;
  const auto* block = static_cast<const QeSelectedItemIteratorParameters*>(parameters);
  if (!isA(c, block->selection, QE_PageSelection)) return report(c, QE_INVALID_OBJECT), 0;
  if (!constructBase(c, object, QE_IteratorBase)) return 0;
  SelectedIterator* it = self(object);
  it->selection = hold(c, block->selection);
  it->layer = block->layer;
  it->position = 0;
  it->entry = nullptr;
  it->listen = block->listen ? 1 : 0;
  it->registered = 0;
  QeDomNode* const* items = nullptr;
  uint32_t count = 0;
  // A layer beyond the selection's lists fails the creation.
  bool ok = it->selection && pageSelection(it->selection)->getLayerItems(c, it->selection, it->layer, &items, &count);
  it->valid = ok && count > 0;
  if (ok && count) ok = enterEntry(c, it);
  if (ok && it->listen) ok = (it->registered = selectionImpl(c, it->selection)->addChangeListener(c, it->selection, object, 0) != 0);
  if (!ok) {
    const int32_t code = services(c)->memory->exchangeError(c, 0);
    destroy(c, object);
    services(c)->memory->exchangeError(c, code ? code : QE_INVALID_STATE);
    return 0;
  }
  return 1;
}

const QeLayoutItemIteratorImpl kImpl = {isAtEnd, next, equals, getTree, current, getData};
const QeExtentProviderImpl kExtent = {getExtent};
const QeIteratorImpl kIterator = {isAtEnd, next, equals};

const void* getInterface(Context*, int32_t id) {
  switch (id) {
    case QE_ILayoutItemIterator: return &kImpl;
    case QE_IExtentProvider: return &kExtent;
    case QE_ISelectionChangeListener: return &kListener;
    case QE_IIterator: return &kIterator;
    default: return nullptr;
  }
}
uint32_t instanceSize() { return sizeof(SelectedIterator); }

struct Methods {
  QeMethodTableHeader header;
  int32_t (*equals)(Context*, void*, void*);
  int32_t (*isAtEnd)(Context*, void*);
  int32_t (*next)(Context*, void*);
};
constexpr int kDescriptor = 101;
const Methods kMethods = {{destroy, &kDescriptors[kDescriptor]}, equals, isAtEnd, next};
const QeConstructorTable kConstructors = {nullptr, nullptr, construct, nullptr};

}  // namespace
}  // namespace doc::layout

namespace doc {
const QeClassRecord kSelectedItemIteratorClass = {layout::instanceSize, &layout::kMethods.header,
                                                  &layout::kConstructors, layout::getInterface, nullptr, nullptr};
const QeSelectedItemIteratorFunctions kSelectedItemIteratorFunctions = {layout::getInkSegment};
}  // namespace doc
