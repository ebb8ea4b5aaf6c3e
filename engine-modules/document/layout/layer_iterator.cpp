// The layer iterator (QE_Layout): a query iterator over the "layer" elements of a layout, one layer at a time,
// whose matches outlive edits. Built: walking, the id, the background colour, counting and listing the items.
#include <cstring>
#include <initializer_list>

#include "interfaces/entry.h"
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
};
LayerIterator* self(void* object) { return static_cast<LayerIterator*>(object); }
uint32_t instanceSize() { return sizeof(LayerIterator); }

const QeIteratorImpl* parentIterator(Context* c) { return queryIteratorBase(c); }
bool atEnd(Context* c, void* object) { return queryIteratorAtEnd(c, object); }
// The current layer (a match whose slot another node took is not it).
QeDomNode* current(Context* c, void* object) { return queryIteratorNamed(c, object, "layer"); }
void release(Context* c, LayerIterator* it) {
  drop(c, it->page);
  drop(c, it->tree);
  drop(c, it->selection);
  it->page = it->tree = it->selection = nullptr;
}
void destroy(Context* c, void* object) {
  release(c, self(object));
  destroyBase(c, object, kQueryIteratorType);
}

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
  if (!it->page || !it->tree || (block->selection && !it->selection)) {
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
int32_t equals(Context* c, void* object, void* other) { return parentIterator(c)->equals(c, object, other); }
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
  return dom(c)->setAttribute(c, layer, "background-color", &value) ? 1 : 0;
}
// Item elements below the layer, groups walked without recursion.
int32_t getItemCount(Context* c, void* object) {
  QeDomNode* layer = current(c, object);
  if (!layer) return report(c, QE_NO_SUCH_ELEMENT), -1;
  int32_t count = 0;
  QeDomNode* node = dom(c)->firstChild(c, layer);
  while (node) {
    QeDomNode* down = nullptr;
    if (dom(c)->nodeType(c, node) == QE_DOM_ELEMENT_NODE) {
      const char* name = dom(c)->nodeName(c, node);
      if (!std::strcmp(name, "strokes") || !std::strcmp(name, "object") || !std::strcmp(name, "image") ||
          !std::strcmp(name, "guide"))
        ++count;
      else if (!std::strcmp(name, "group"))
        down = dom(c)->firstChild(c, node);
    }
    if (down) {
      node = down;
      continue;
    }
    while (node && node != layer && !dom(c)->nextSibling(c, node)) node = dom(c)->parent(c, node);
    node = node && node != layer ? dom(c)->nextSibling(c, node) : nullptr;
  }
  return count;
}
void* getItems(Context* c, void* object) {
  QeDomNode* layer = current(c, object);
  if (!layer) return report(c, QE_NO_SUCH_ELEMENT), nullptr;
  const LayerIterator* it = self(object);
  const QeLayoutItemIteratorParameters block = {it->page, it->layout, layer, 1, {0, 0}};
  return services(c)->types->createObjectWithParams(c, QE_LayoutItemIterator, &block, sizeof block);
}
int32_t notBuilt(Context* c, void*) { return report(c, QE_INVALID_OPERATION), 0; }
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
  if (!dom(c)->detach(c, layer)) {
    cancel(m);
    return 0;
  }
  dom(c)->freeNode(c, layer);
  if (!commit(m)) return 0;
  return 1;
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
                                            getLayoutIterator, nullptr, getTree, getLayer, layerPosition};
const QeIteratorImpl kIterator = {isAtEnd, next, equals};

const void* layerInterface(Context*, int32_t id) {
  switch (id) {
    case QE_IIterator: return &kIterator;
    case QE_ILayerIteratorPriv: return &kLayerIterator;
    case QE_IDomQueryIterator: return QE_INTERFACE_REFUSED;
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
int32_t apiAddItem(QeRef e, QeRef i, const QeLayoutItemData*) {
  void* it = nullptr;
  Context* c = enterCurrent(e, i, &it);
  return c ? notBuilt(c, it) : 0;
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
