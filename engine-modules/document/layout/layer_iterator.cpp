// The layer iterator (QE_Layout): a query iterator over the "layer" elements of a layout, one layer at a time,
// whose matches outlive edits. Built: walking, the id, the background colour, counting and listing the items.
#include <cstring>
#include <initializer_list>

#include <cmath>

#include "interfaces/entry.h"
#include "layout/decoration.h"
#include "layout/layout.h"
#include "module/tables.h"

namespace doc::layout {
namespace {

constexpr int32_t kQueryIteratorType = 3022;

struct LayerIterator {
  QeDomQueryIteratorPart parent;
  void* page;       // held
  void* tree;       // held
  QeDomNode* layout;
  void* selection;  // held, or null
  uint8_t listen;
  uint8_t valid;          // cleared for good when another party inserts or removes a layer
  uint8_t selfModifying;  // its own edits never end it
  uint8_t registered;     // on the tree's listeners
};
LayerIterator* self(void* object) { return static_cast<LayerIterator*>(object); }
uint32_t instanceSize() { return sizeof(LayerIterator); }

const QeIteratorImpl* parentIterator(Context* c) { return queryIteratorBase(c); }
bool atEnd(Context* c, void* object) { return !self(object)->valid || queryIteratorAtEnd(c, object); }
// The current layer (a match whose slot another node took is not it).
QeDomNode* current(Context* c, void* object) { return queryIteratorNamed(c, object, "layer"); }
void release(Context* c, LayerIterator* it) {
  drop(c, it->page);
  drop(c, it->tree);
  drop(c, it->selection);
  it->page = it->tree = it->selection = nullptr;
}
void destroy(Context* c, void* object) {
  LayerIterator* it = self(object);
  it->valid = 0;
  if (it->registered) {
    const int32_t saved = services(c)->memory->exchangeError(c, 0);
    dom(c)->removeListener(c, it->tree, object);
    services(c)->memory->exchangeError(c, saved);
    it->registered = 0;
  }
  release(c, it);
  destroyBase(c, object, kQueryIteratorType);
}

// Another party inserting or removing a "layer" ends a listening iterator.
void layerTouched(Context* c, void* listener, QeDomNode* node) {
  LayerIterator* it = self(listener);
  if (!it->listen || it->selfModifying || !node) return;
  if (dom(c)->nodeType(c, node) == QE_DOM_ELEMENT_NODE && sameText(dom(c)->nodeName(c, node), "layer")) it->valid = 0;
}
void noTree(Context*, void*, void*) {}
void noDetach(Context*, void*) {}
void afterInsert(Context*, void*, int32_t, QeDomNode*) {}
const QeDomTreeListener kLayerListener = {noTree, noDetach, layerTouched, afterInsert, layerTouched,
                                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, nullptr};

int32_t construct(Context* c, void* object, const void* parameters, int32_t size) {
  if (size != static_cast<int32_t>(sizeof(QeLayerIteratorParameters)) || !parameters) {
    report(c, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  const auto* block = static_cast<const QeLayerIteratorParameters*>(parameters);
  void* tree = nullptr;
  if (!block->layout || !pageTree(c, block->page, &tree) || !tree) {
    if (!errorCode(c)) report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  char* query = nullptr;
  if (block->id && !(query = queryWithId(c, "./layers/layer", block->id))) return 0;
  const int32_t ok = dom(c)->constructLastingQueryIterator(c, object, tree, block->layout, query ? query : "./layers/layer");
  doc::release(c, query);
  if (!ok) return 0;
  LayerIterator* it = self(object);
  it->layout = block->layout;
  it->listen = block->listen != 0;
  it->page = hold(c, block->page);
  it->tree = hold(c, tree);
  it->selection = block->selection ? hold(c, block->selection) : nullptr;
  it->valid = 1;
  it->selfModifying = it->registered = 0;
  if (!it->page || !it->tree || (block->selection && !it->selection) ||
      (it->listen && !(it->registered = dom(c)->addListener(c, it->tree, object, &kLayerListener, 5) != 0))) {
    // The core runs no destroy after a failed constructor.
    release(c, it);
    destroyBase(c, object, kQueryIteratorType);
    return 0;
  }
  return 1;
}

// ---- the module-side operations (entries of QE_ILayerIteratorPriv's implementation)

int32_t isAtEnd(Context* c, void* object) { return atEnd(c, object) || !current(c, object) ? 1 : 0; }
int32_t next(Context* c, void* object) {
  if (isAtEnd(c, object)) return report(c, QE_NO_SUCH_ELEMENT), 0;
  return parentIterator(c)->next(c, object);
}
int32_t equals(Context* c, void* object, void* other) {
  if (!self(object)->valid) return self(other)->valid ? 0 : 1;
  if (!self(other)->valid) return 0;
  return parentIterator(c)->equals(c, object, other);
}
const char* getId(Context* c, void* object, char* buffer) {
  QeDomNode* layer = current(c, object);
  return layer ? attributeText(c, layer, "id", buffer) : nullptr;
}
constexpr uint32_t kNoBackground = 0xFFFFFF00u;  // white, transparent
int32_t getBackgroundColor(Context* c, void* object, uint32_t* out) {
  QeDomNode* layer = current(c, object);
  if (!layer) return report(c, QE_NO_SUCH_ELEMENT), 0;
  *out = colorAttribute(c, layer, "background-color", kNoBackground);
  return 1;
}
int32_t setBackgroundColor(Context* c, void* object, uint32_t color) {
  QeDomNode* layer = current(c, object);
  if (!layer) return report(c, QE_NO_SUCH_ELEMENT), 0;
  if (self(object)->selection) return report(c, QE_INVALID_OPERATION), 0;
  QeDomValue value{};
  value.valueType = QE_DOM_VALUE_UINT32;
  value.value.uint32Value = color;
  // Written directly: recorded as an edit outside a transaction.
  self(object)->selfModifying = 1;
  const int32_t ok = dom(c)->setAttribute(c, layer, "background-color", &value) ? 1 : 0;
  self(object)->selfModifying = 0;
  return ok;
}
bool named(Context* c, const QeDomNode* node, const char* name) {
  return node && dom(c)->nodeType(c, node) == QE_DOM_ELEMENT_NODE && !std::strcmp(dom(c)->nodeName(c, node), name);
}
// Item elements below a layer or group (it counted when it is an item), groups walked without recursion.
int32_t countItems(Context* c, QeDomNode* root) {
  if (!named(c, root, "group") && !named(c, root, "layer")) return 1;
  int32_t count = 0;
  QeDomNode* node = dom(c)->firstChild(c, root);
  while (node) {
    QeDomNode* down = nullptr;
    if (named(c, node, "strokes") || named(c, node, "object") || named(c, node, "image") || named(c, node, "guide"))
      ++count;
    else if (named(c, node, "group"))
      down = dom(c)->firstChild(c, node);
    if (down) {
      node = down;
      continue;
    }
    while (node && node != root && !dom(c)->nextSibling(c, node)) node = dom(c)->parent(c, node);
    node = node && node != root ? dom(c)->nextSibling(c, node) : nullptr;
  }
  return count;
}
int32_t layerPosition(Context* c, void* object);
// The selection's entries of the current layer; false (reported) when it has no list at that position.
bool selectedEntries(Context* c, LayerIterator* it, int32_t position, QeDomNode* const** items, uint32_t* count) {
  const auto* pm = static_cast<const QePageSelectionMethods*>(static_cast<const QeObjectHeader*>(it->selection)->methods);
  return pm->getLayerItems(c, it->selection, position, items, count) != 0;
}
int32_t getItemCount(Context* c, void* object) {
  QeDomNode* layer = current(c, object);
  if (!layer) return report(c, QE_NO_SUCH_ELEMENT), -1;
  LayerIterator* it = self(object);
  if (!it->selection) return countItems(c, layer);
  QeDomNode* const* items = nullptr;
  uint32_t count = 0;
  if (!selectedEntries(c, it, layerPosition(c, object), &items, &count)) return -1;
  int32_t total = 0;
  for (uint32_t k = 0; k < count; ++k) total += countItems(c, items[k]);
  return total;
}
void* getItems(Context* c, void* object) {
  QeDomNode* layer = current(c, object);
  if (!layer) return report(c, QE_NO_SUCH_ELEMENT), nullptr;
  const LayerIterator* it = self(object);
  if (it->selection) {
    // Only what the selection holds in this layer.
    const QeSelectedItemIteratorParameters selected = {it->selection, layerPosition(c, object), 1};
    return services(c)->types->createObjectWithParams(c, QE_SelectedItemIterator, &selected, sizeof selected);
  }
  const QeLayoutItemIteratorParameters block = {it->page, it->layout, layer, 1, {0, 0}};
  return services(c)->types->createObjectWithParams(c, QE_LayoutItemIterator, &block, sizeof block);
}
// Whether exactly one child named `name` of the layout's `list` element carries that id.
bool oneWithId(Context* c, QeDomNode* layout, const char* list, const char* name, const char* id) {
  QeDomNode* parent = dom(c)->firstChildElement(c, layout, list);
  int32_t found = 0;
  for (QeDomNode* n = parent ? dom(c)->firstChild(c, parent) : nullptr; n; n = dom(c)->nextSibling(c, n)) {
    char buffer[QE_NUMBER_TEXT_SIZE];
    const char* text = named(c, n, name) ? attributeText(c, n, "id", buffer) : nullptr;
    if (text && !std::strcmp(text, id)) ++found;
  }
  return found == 1;
}
// Whether a "guide" below the layer already shows that content guide.
bool showsGuide(Context* c, QeDomNode* layer, const char* ref) {
  QeDomNode* node = dom(c)->firstChild(c, layer);
  while (node) {
    char buffer[QE_NUMBER_TEXT_SIZE];
    const char* text = named(c, node, "guide") ? attributeText(c, node, "ref", buffer) : nullptr;
    if (text && !std::strcmp(text, ref)) return true;
    QeDomNode* down = dom(c)->firstChild(c, node);
    if (down) {
      node = down;
      continue;
    }
    while (node && node != layer && !dom(c)->nextSibling(c, node)) node = dom(c)->parent(c, node);
    node = node && node != layer ? dom(c)->nextSibling(c, node) : nullptr;
  }
  return false;
}
// The ink holds exactly one tag of that id.
bool inkHasTag(Context* c, void* ink, int64_t tag) {
  using TagLookupCount = int32_t (*)(Context*, void*, const void*);
  const InkTagQuery query = {tag, nullptr, nullptr, 0, 0xFFFFFFFFu};
  return methodWord<TagLookupCount>(ink, 31)(c, ink, &query) == 1;
}
// The item element a checked record describes, not yet in the tree; null with the code to report.
QeDomNode* itemElement(Context* c, LayerIterator* it, QeDomNode* layer, void* ink, const QeLayoutItemData* d,
                       int32_t* code) {
  QeDomNode* e = nullptr;
  bool ok = false;
  *code = QE_INVALID_ARGUMENT;
  switch (d->kind) {
    case QE_LAYOUT_ITEM_STROKES:
      if (!inkHasTag(c, ink, d->u.strokes.tag) || !oneWithId(c, it->layout, "pens", "pen", d->u.strokes.pen) ||
          (d->u.strokes.font && !oneWithId(c, it->layout, "fonts", "font", d->u.strokes.font)))
        break;
      e = dom(c)->createElement(c, it->tree, "strokes");
      ok = e && dom(c)->setInt64Attribute(c, e, "tag", d->u.strokes.tag) &&
           dom(c)->setTextAttribute(c, e, "pen", d->u.strokes.pen) &&
           (!d->u.strokes.font || dom(c)->setTextAttribute(c, e, "font", d->u.strokes.font));
      break;
    case QE_LAYOUT_ITEM_OBJECT:
      if (d->u.object.transform && !oneWithId(c, it->layout, "transforms", "transform", d->u.object.transform)) break;
      e = dom(c)->createElement(c, it->tree, "object");
      ok = e && dom(c)->setTextAttribute(c, e, "url", d->u.object.url) &&
           dom(c)->setFloatAttribute(c, e, "x", d->u.object.x) && dom(c)->setFloatAttribute(c, e, "y", d->u.object.y) &&
           dom(c)->setFloatAttribute(c, e, "width", d->u.object.width) &&
           dom(c)->setFloatAttribute(c, e, "height", d->u.object.height) &&
           (!d->u.object.mimeType || dom(c)->setTextAttribute(c, e, "mimeType", d->u.object.mimeType)) &&
           (!d->u.object.transform || dom(c)->setTextAttribute(c, e, "transform", d->u.object.transform));
      break;
    case QE_LAYOUT_ITEM_GUIDE:
      if (!contentGuide(c, it->layout, d->u.guide.ref)) break;
      // A layer shows a content guide at most once.
      if (showsGuide(c, layer, d->u.guide.ref)) {
        *code = QE_INVALID_STATE;
        break;
      }
      if (!oneWithId(c, it->layout, "pens", "pen", d->u.guide.pen)) break;
      e = dom(c)->createElement(c, it->tree, "guide");
      ok = e && dom(c)->setTextAttribute(c, e, "ref", d->u.guide.ref) &&
           dom(c)->setTextAttribute(c, e, "pen", d->u.guide.pen);
      break;
    default: break;
  }
  if (ok) return e;
  if (e) {
    *code = 0;  // the tree has reported
    dom(c)->freeNode(c, e);
  }
  return nullptr;
}
// Appends a new item element to the current layer in one modification.
int32_t addItem(Context* c, void* object, const void* data) {
  QeDomNode* layer = current(c, object);
  if (!layer) return report(c, QE_NO_SUCH_ELEMENT), 0;
  LayerIterator* it = self(object);
  if (it->selection) return report(c, QE_INVALID_OPERATION), 0;
  void* tree = nullptr;
  void* ink = nullptr;
  if (!pageTree(c, it->page, &tree, &ink) || !ink) return 0;
  Modification m;
  if (!begin(c, it->page, m)) return 0;
  it->selfModifying = 1;
  int32_t code = 0;
  QeDomNode* e = itemElement(c, it, layer, ink, static_cast<const QeLayoutItemData*>(data), &code);
  const bool appended = e && dom(c)->appendChild(c, layer, e);
  if (e && !appended) dom(c)->freeNode(c, e);
  it->selfModifying = 0;
  if (!appended) {
    if (code && !errorCode(c)) report(c, code);
    cancel(m);
    return 0;
  }
  return commit(m);
}
// A layout iterator over the current layer (within the iterator's selection, when it has one).
void* getLayoutIterator(Context* c, void* object) {
  LayerIterator* it = self(object);
  const QePageSelectionPageParameters block = {it->page, nullptr};
  void* selection = hold(c, services(c)->types->createObjectWithParams(c, QE_PageSelection, &block, sizeof block));
  if (!selection) return nullptr;
  const auto* methods = static_cast<const QePageSelectionMethods*>(static_cast<const QeObjectHeader*>(selection)->methods);
  const auto* combined = static_cast<const QeInkSelectionImpl*>(implementation(c, selection, QE_ISelection));
  void* made = nullptr;
  constexpr uint32_t kSet = 0, kIntersection = 2;
  if (methods->selectLayer(c, selection, object, kSet) &&
      (!it->selection || combined->combine(c, selection, it->selection, kIntersection))) {
    const QeLayoutIteratorParameters layoutBlock = {selection, {0, 0, 0}};
    made = services(c)->types->createObjectWithParams(c, QE_LayoutIterator, &layoutBlock, sizeof layoutBlock);
  }
  drop(c, selection);  // the layout iterator keeps a copy of its own
  return made;
}
// Removes the current layer in one modification; the iterator then stands on the next one.
int32_t remove(Context* c, void* object) {
  QeDomNode* layer = current(c, object);
  if (!layer) return report(c, QE_NO_SUCH_ELEMENT), 0;
  LayerIterator* it = self(object);
  if (it->selection) return report(c, QE_INVALID_OPERATION), 0;
  Modification m;
  if (!begin(c, it->page, m)) return 0;
  // A match that left the tree reads as the end: step to the next match first, where the remover stands.
  const int32_t saved = services(c)->memory->exchangeError(c, 0);
  parentIterator(c)->next(c, object);
  services(c)->memory->exchangeError(c, saved);
  it->selfModifying = 1;
  const bool detached = dom(c)->detach(c, layer) != 0;
  if (detached) dom(c)->freeNode(c, layer);
  it->selfModifying = 0;
  if (!detached) {
    cancel(m);
    return 0;
  }
  return commit(m) ? 1 : 0;
}
void* getTree(Context*, void* object) { return self(object)->tree; }
QeDomNode* getLayer(Context* c, void* object) { return current(c, object); }
int32_t layerPosition(Context* c, void* object) {
  QeDomNode* layer = current(c, object);
  if (!layer) return -1;
  int32_t at = 0;
  for (QeDomNode* n = dom(c)->firstChild(c, dom(c)->parent(c, layer)); n && n != layer; n = dom(c)->nextSibling(c, n))
    ++at;
  return at;
}

const QeLayerIteratorImpl kLayerIterator = {isAtEnd,  next,     equals,   getId,      getBackgroundColor,
                                            setBackgroundColor,  remove,   getItemCount, getItems,
                                            getLayoutIterator, addItem, getTree, getLayer, layerPosition};
const QeIteratorImpl kIterator = {isAtEnd, next, equals};

// The layer's extent: every item's, through an item iterator of the layer.
int32_t getExtent(Context* c, void* object, QeExtent* extent) {
  if (isAtEnd(c, object)) return report(c, QE_NO_SUCH_ELEMENT), 0;
  if (getItemCount(c, object) == 0) return 1;
  void* items = hold(c, getItems(c, object));
  if (!items) return 0;
  const auto* walk = static_cast<const QeLayoutItemIteratorImpl*>(implementation(c, items, QE_ILayoutItemIterator));
  const auto* measure = static_cast<const QeExtentProviderImpl*>(implementation(c, items, QE_IExtentProvider));
  int32_t ok = 1;
  while (ok && !walk->isAtEnd(c, items)) ok = measure->getExtent(c, items, extent) && walk->next(c, items);
  drop(c, items);
  return ok;
}
const QeExtentProviderImpl kExtent = {getExtent};

const void* layerInterface(Context*, int32_t id) {
  switch (id) {
    case QE_IIterator: return &kIterator;
    case QE_ILayerIteratorPriv: return &kLayerIterator;
    case QE_IDomQueryIterator: return QE_INTERFACE_REFUSED;
    case QE_IExtentProvider: return &kExtent;
    default: return nullptr;
  }
}

struct Methods {
  QeMethodTableHeader header;
  int32_t (*equals)(Context*, void*, void*);
  int32_t (*isAtEnd)(Context*, void*);
  int32_t (*next)(Context*, void*);
};
constexpr int kLayerDescriptor = 6;
const Methods kMethods = {{destroy, &kDescriptors[kLayerDescriptor]}, equals, isAtEnd, next};
const QeConstructorTable kConstructors = {nullptr, nullptr, construct, nullptr};

// ---- QE_ILayerIteratorPriv (3226)

using QeRef = _qeReference*;
Context* enter(QeRef engine, QeRef reference, void** object) {
  Context* c = api::entryContext(engine);
  if (!c) return nullptr;
  *object = services(c)->references->resolveReference(c, reference);
  if (!*object) return nullptr;
  if (!implementation(c, *object, QE_ILayerIteratorPriv) || !isA(c, *object, QE_Layout)) {
    report(c, QE_INVALID_OPERATION);
    return nullptr;
  }
  return c;
}
// Entries that need a current layer refuse at the end.
Context* enterCurrent(QeRef engine, QeRef reference, void** object) {
  Context* c = enter(engine, reference, object);
  if (c && isAtEnd(c, *object)) {
    report(c, QE_NO_SUCH_ELEMENT);
    return nullptr;
  }
  return c;
}
QeRef handOut(Context* c, void* made) {
  if (!made) return nullptr;
  QeRef r = services(c)->references->newReference(c, made, 0);
  if (!r) services(c)->types->discardObject(c, made);
  return r;
}

int32_t apiIsAtEnd(QeRef e, QeRef i) {
  void* it = nullptr;
  Context* c = enter(e, i, &it);
  return c ? isAtEnd(c, it) : -1;
}
int32_t apiNext(QeRef e, QeRef i) {
  void* it = nullptr;
  Context* c = enterCurrent(e, i, &it);
  return c ? next(c, it) : 0;
}
int32_t apiEquals(QeRef e, QeRef a, QeRef b) {
  Context* c = api::entryContext(e);
  if (!c) return -1;
  void* first = a ? services(c)->references->resolveReference(c, a) : nullptr;
  void* second = b ? services(c)->references->resolveReference(c, b) : nullptr;
  if ((a && !first) || (b && !second)) return -1;
  for (void* o : {first, second})
    if (o && !isA(c, o, QE_Layout)) return report(c, QE_INVALID_OBJECT), -1;
  const bool endA = !first || isAtEnd(c, first), endB = !second || isAtEnd(c, second);
  if (endA || endB) return endA && endB ? 1 : 0;
  return equals(c, first, second) ? 1 : 0;
}
int32_t apiGetId(QeRef e, QeRef i, QeRef charset, _qeString* out) {
  void* it = nullptr;
  Context* c = enterCurrent(e, i, &it);
  if (!c) return 0;
  if (!out) return report(c, QE_INVALID_USER_BUFFER), 0;
  char buffer[QE_NUMBER_TEXT_SIZE];
  const char* id = getId(c, it, buffer);
  if (!id) return report(c, QE_NO_SUCH_ELEMENT), 0;
  return exportItemText(c, charset, id, services(c)->text->stringLength(c, id), out);
}
int32_t apiGetBackgroundColor(QeRef e, QeRef i, uint32_t* out) {
  void* it = nullptr;
  Context* c = enterCurrent(e, i, &it);
  if (!c) return 0;
  if (!out) return report(c, QE_INVALID_USER_BUFFER), 0;
  return getBackgroundColor(c, it, out);
}
int32_t apiSetBackgroundColor(QeRef e, QeRef i, uint32_t color) {
  void* it = nullptr;
  Context* c = enterCurrent(e, i, &it);
  return c ? setBackgroundColor(c, it, color) : 0;
}
int32_t apiRemove(QeRef e, QeRef i) {
  void* it = nullptr;
  Context* c = enterCurrent(e, i, &it);
  return c ? remove(c, it) : 0;
}
int32_t apiGetItemCount(QeRef e, QeRef i) {
  void* it = nullptr;
  Context* c = enterCurrent(e, i, &it);
  return c ? getItemCount(c, it) : -1;
}
QeRef apiGetItems(QeRef e, QeRef i) {
  void* it = nullptr;
  Context* c = enterCurrent(e, i, &it);
  return c ? handOut(c, getItems(c, it)) : nullptr;
}
// The record's own checks: a failed one is INVALID_ARGUMENT, an unknown kind INTERNAL_ERROR.
int32_t itemDataRefusal(const QeLayoutItemData* d) {
  auto absent = [](const char* t) { return !t || !*t; };
  auto emptyGiven = [](const char* t) { return t && !*t; };
  switch (d->kind) {
    case QE_LAYOUT_ITEM_STROKES:
      return d->u.strokes.tag < 0 || absent(d->u.strokes.pen) || emptyGiven(d->u.strokes.font) ? QE_INVALID_ARGUMENT : 0;
    case QE_LAYOUT_ITEM_OBJECT:
      // NaN sizes are refused too: they would make the box unreadable.
      return absent(d->u.object.url) || !(d->u.object.width > 0) || !(d->u.object.height > 0) ||
                     emptyGiven(d->u.object.transform) || emptyGiven(d->u.object.mimeType)
                 ? QE_INVALID_ARGUMENT
                 : 0;
    case QE_LAYOUT_ITEM_GUIDE: return absent(d->u.guide.ref) || absent(d->u.guide.pen) ? QE_INVALID_ARGUMENT : 0;
    default: return QE_INTERNAL_ERROR;
  }
}
int32_t apiAddItem(QeRef e, QeRef i, const QeLayoutItemData* data) {
  void* it = nullptr;
  Context* c = enterCurrent(e, i, &it);
  if (!c) return 0;
  if (!data) return report(c, QE_INVALID_USER_BUFFER), 0;
  if (const int32_t code = itemDataRefusal(data)) return report(c, code), 0;
  return addItem(c, it, data);
}
QeRef apiGetLayoutIterator(QeRef e, QeRef i) {
  void* it = nullptr;
  Context* c = enterCurrent(e, i, &it);
  return c ? handOut(c, getLayoutIterator(c, it)) : nullptr;
}

}  // namespace
}  // namespace doc::layout

namespace doc {
const QeClassRecord kLayerIteratorClass = {layout::instanceSize, &layout::kMethods.header, &layout::kConstructors,
                                           layout::layerInterface, nullptr, nullptr};
const QeILayerIteratorPriv kLayerIteratorApi = {
    layout::apiIsAtEnd,      layout::apiNext,         layout::apiEquals,   layout::apiGetId,
    layout::apiGetBackgroundColor, layout::apiSetBackgroundColor, layout::apiRemove,
    layout::apiGetItemCount, layout::apiGetItems,     layout::apiAddItem,  layout::apiGetLayoutIterator};
}  // namespace doc
