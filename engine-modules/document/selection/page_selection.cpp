// The page selection (QE_PageSelection): construction, layer lists, listeners, the selecting operations,
// combination, extent and the read-only layout view.
#include "selection/page_selection.h"

#include <cerrno>
#include <initializer_list>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "module/ink_calls.h"
#include "module/tables.h"
#include "page/page.h"

namespace doc::selection {

// ---- the owned ink selections

const QeInkSelectionImpl* inkImpl(Context* c, void* selection) {
  return static_cast<const QeInkSelectionImpl*>(implementation(c, selection, QE_ISelection));
}
bool inkEmpty(Context* c, void* selection) { return inkImpl(c, selection)->isEmpty(c, selection) != 0; }
void* newInkSelection(Context* c, PageSelection* s) {
  const QeInkSelectionModuleParameters block{s->ink, nullptr};
  return hold(c, services(c)->types->createObjectWithParams(c, QE_InkSelection, &block, static_cast<int32_t>(sizeof block)));
}

// ---- lists

bool isListed(const PageSelection* s, const QeDomNode* node, int32_t* layer, uint32_t* at) {
  for (uint32_t l = 0; l < s->layerCount; ++l) {
    const NodeList* list = s->layers[l];
    for (uint32_t k = 0; k < list->count; ++k) {
      if (list->data[k] != node) continue;
      if (layer) *layer = static_cast<int32_t>(l);
      if (at) *at = k;
      return true;
    }
  }
  return false;
}
bool listInsert(Context* c, NodeList* list, uint32_t at, QeDomNode* node) {
  if (list->count == list->capacity) {
    uint32_t capacity = static_cast<uint32_t>(static_cast<double>(list->capacity) * 1.5);
    if (capacity < list->count + 1) capacity = list->count + 1;
    void* grown = services(c)->memory->reallocateArray(c, list->data, sizeof(QeDomNode*), capacity);
    if (!grown) return false;
    list->data = static_cast<QeDomNode**>(grown);
    list->capacity = capacity;
  }
  if (at > list->count) at = list->count;
  std::memmove(list->data + at + 1, list->data + at, sizeof(QeDomNode*) * (list->count - at));
  list->data[at] = node;
  ++list->count;
  return true;
}
void listRemoveAt(NodeList* list, uint32_t at) {
  std::memmove(list->data + at, list->data + at + 1, sizeof(QeDomNode*) * (list->count - at - 1));
  --list->count;
}
bool listRemove(NodeList* list, const QeDomNode* node) {
  for (uint32_t k = 0; k < list->count; ++k)
    if (list->data[k] == node) {
      listRemoveAt(list, k);
      return true;
    }
  return false;
}
void emptyLists(PageSelection* s) {
  for (uint32_t l = 0; l < s->layerCount; ++l) s->layers[l]->count = 0;
}
bool anyListed(const PageSelection* s) {
  for (uint32_t l = 0; l < s->layerCount; ++l)
    if (s->layers[l]->count) return true;
  return false;
}
bool addLayerList(Context* c, PageSelection* s, uint32_t at) {
  if (s->layerCount == s->layerCapacity) {
    uint32_t capacity = static_cast<uint32_t>(static_cast<double>(s->layerCapacity) * 1.5);
    if (capacity < s->layerCount + 1) capacity = s->layerCount + 1;
    void* grown = services(c)->memory->reallocateArray(c, s->layers, sizeof(NodeList*), capacity);
    if (!grown) return false;
    s->layers = static_cast<NodeList**>(grown);
    s->layerCapacity = capacity;
  }
  auto* list = static_cast<NodeList*>(allocate(c, sizeof(NodeList)));
  if (!list) return false;
  *list = NodeList{};
  if (at > s->layerCount) at = s->layerCount;
  std::memmove(s->layers + at + 1, s->layers + at, sizeof(NodeList*) * (s->layerCount - at));
  s->layers[at] = list;
  ++s->layerCount;
  return true;
}
void dropLayerList(Context* c, PageSelection* s, uint32_t at) {
  if (at >= s->layerCount) return;
  release(c, s->layers[at]->data);
  release(c, s->layers[at]);
  std::memmove(s->layers + at, s->layers + at + 1, sizeof(NodeList*) * (s->layerCount - at - 1));
  --s->layerCount;
}
void dropAllLists(Context* c, PageSelection* s) {
  while (s->layerCount) dropLayerList(c, s, s->layerCount - 1);
}

bool isNamed(Context* c, const QeDomNode* node, const char* atom) {
  return node && atom && dom(c)->nodeType(c, node) == QE_DOM_ELEMENT_NODE && dom(c)->nodeName(c, node) == atom;
}
QeDomNode* layersElement(Context* c, const PageSelection* s) {
  for (QeDomNode* n = dom(c)->firstChild(c, s->layoutNode); n; n = dom(c)->nextSibling(c, n))
    if (isNamed(c, n, s->names.layers)) return n;
  return nullptr;
}
QeDomNode* enclosingLayer(Context* c, const PageSelection* s, const QeDomNode* node) {
  for (const QeDomNode* n = node; n; n = dom(c)->parent(c, n))
    if (isNamed(c, n, s->names.layer)) return const_cast<QeDomNode*>(n);
  return nullptr;
}
int32_t layerIndex(Context* c, const QeDomNode* layer) {
  QeDomNode* parent = layer ? dom(c)->parent(c, layer) : nullptr;
  if (!parent || dom(c)->nodeType(c, parent) != QE_DOM_ELEMENT_NODE) return -1;
  int32_t index = 0;
  for (QeDomNode* n = dom(c)->firstChild(c, parent); n && n != layer; n = dom(c)->nextSibling(c, n)) ++index;
  return index;
}
uint32_t insertionPosition(Context* c, const PageSelection* s, QeDomNode* layer, uint32_t list, const QeDomNode* node) {
  uint32_t position = 0;
  const NodeList* entries = list < s->layerCount ? s->layers[list] : nullptr;
  forEachItem(c, s, layer, [&](QeDomNode* item) {
    if (item == node) return false;
    for (uint32_t k = 0; entries && k < entries->count; ++k)
      if (entries->data[k] == item) {
        ++position;
        break;
      }
    return true;
  });
  return position;
}

// ---- ink of elements

namespace {

// Rounded to the nearest integer, halves away from zero, saturating.
int64_t roundedTag(double d) {
  if (std::isnan(d)) return -1;
  const double r = std::round(d);
  if (r >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (r <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(r);
}

}  // namespace

int64_t tagOf(Context* c, const PageSelection*, const QeDomNode* element) {
  const QeDomValue* value = element ? dom(c)->getAttribute(c, element, "tag") : nullptr;
  if (!value || value->kind > 1) return -1;
  switch (value->valueType) {
    case QE_DOM_VALUE_TEXT: {
      const char* text = value->value.text;
      if (!text || !*text) return -1;
      char* end = nullptr;
      errno = 0;
      const long long n = std::strtoll(text, &end, 10);
      if (*end || errno) return -1;  // the number must take the whole text
      return n;
    }
    case QE_DOM_VALUE_INT64: return value->value.int64Value;
    case QE_DOM_VALUE_UINT64: return static_cast<int64_t>(value->value.uint64Value);
    case QE_DOM_VALUE_DOUBLE: return roundedTag(value->value.doubleValue);
    case QE_DOM_VALUE_FLOAT: return roundedTag(value->value.floatValue);
    case QE_DOM_VALUE_BOOL: return value->value.boolValue ? 1 : 0;
    case QE_DOM_VALUE_INT32: return value->value.int32Value;
    case QE_DOM_VALUE_UINT32: return value->value.uint32Value;
    default:
      report(c, QE_INVALID_OPERATION);  // the operation goes on without a tag
      return -1;
  }
}

void* tagSegment(Context* c, const PageSelection* s, int64_t tag) { return inkTagSegment(c, s->ink, tag); }

namespace {

uint64_t key(const InkPosition& p) {
  return (static_cast<uint64_t>(p.rawIndex) << 32) | (static_cast<uint64_t>(p.sampleIndex) << 16) |
         (static_cast<uint64_t>(p.fraction) << 8) | p.kind;
}

}  // namespace

bool segmentsTouch(Context* c, void* a, void* b) {
  if (!a || !b) return false;
  const InkSegment* x = nullptr;
  const InkSegment* y = nullptr;
  uint32_t n = 0, m = 0;
  static_cast<const QeInkIntervalsMethods*>(static_cast<const QeObjectHeader*>(a)->methods)->getSegments(c, a, &x, &n);
  static_cast<const QeInkIntervalsMethods*>(static_cast<const QeObjectHeader*>(b)->methods)->getSegments(c, b, &y, &m);
  // Both lists are sorted and disjoint: one pass over the two.
  uint32_t i = 0, j = 0;
  while (i < n && j < m) {
    if (key(x[i].from) < key(y[j].to) && key(y[j].from) < key(x[i].to)) return true;
    if (key(x[i].to) < key(y[j].to)) ++i;
    else ++j;
  }
  return false;
}

bool tagTouches(Context* c, const PageSelection* s, int64_t tag, void* intervals) {
  return segmentsTouch(c, tagSegment(c, s, tag), intervals);
}

bool combineElementInk(Context* c, PageSelection* s, void* target, QeDomNode* element, uint32_t modifier) {
  void* scratch = s->scratchSelection;
  inkImpl(c, scratch)->selectNone(c, scratch);
  bool ok = true;
  auto addTag = [&](int64_t tag) {
    if (tag < 0) return true;
    void* segment = tagSegment(c, s, tag);
    // A tag the ink does not have adds nothing.
    return !segment || inkMethods(scratch)->selectIntervals(c, scratch, segment, kUnion) != 0;
  };
  if (isNamed(c, element, s->names.layer) || isNamed(c, element, s->names.group)) {
    ok = forEachItem(c, s, element, [&](QeDomNode* item) {
      return !isNamed(c, item, s->names.strokes) || addTag(tagOf(c, s, item));
    });
  } else if (isNamed(c, element, s->names.strokes)) {
    ok = addTag(tagOf(c, s, element));
  }
  return ok && inkImpl(c, target)->combine(c, target, scratch, modifier) != 0;
}

// ---- notifications

namespace {

// Listeners that are client objects are called through their registered table.
void clientChanged(Context* c, void* listener, void* selection, uint32_t flags) {
  const int32_t saved = services(c)->memory->exchangeError(c, 0);
  QeClientBinding binding{};
  const auto* table = static_cast<const QeISelectionChangeListenerClient*>(
      qeClientServices(c)->getClientBinding(c, listener, &binding)
          ? qeClientServices(c)->getClientInterface(c, listener, QE_ISelectionChangeListener)
          : nullptr);
  _qeReference* reference = table && table->onSelectionChanged ? services(c)->references->newReference(c, selection, 0) : nullptr;
  if (reference) {
    table->onSelectionChanged(binding.userParam, binding.userObject, reference, flags);
    services(c)->references->releaseReference(c, reference, 0);
  }
  services(c)->memory->exchangeError(c, saved);
}
template <int Which>
void clientAddedRemoved(Context* c, void* listener, void* selection) {
  const int32_t saved = services(c)->memory->exchangeError(c, 0);
  QeClientBinding binding{};
  const auto* table = static_cast<const QeISelectionChangeListenerClient*>(
      qeClientServices(c)->getClientBinding(c, listener, &binding)
          ? qeClientServices(c)->getClientInterface(c, listener, QE_ISelectionChangeListener)
          : nullptr);
  auto call = table ? (Which == 0 ? table->onSelectionListenerAdded : table->onSelectionListenerRemoved) : nullptr;
  _qeReference* reference = call ? services(c)->references->newReference(c, selection, 0) : nullptr;
  if (reference) {
    call(binding.userParam, binding.userObject, reference);
    services(c)->references->releaseReference(c, reference, 0);
  }
  services(c)->memory->exchangeError(c, saved);
}
const QeSelectionChangeListenerImpl kClientInvokers = {clientAddedRemoved<0>, clientAddedRemoved<1>, clientChanged,
                                                       nullptr};

const QeSelectionChangeListenerImpl* listenerTable(Context* c, void* listener) {
  const void* own = implementation(c, listener, QE_ISelectionChangeListener);
  if (own && own != QE_INTERFACE_API_TABLE) return static_cast<const QeSelectionChangeListenerImpl*>(own);
  if (!isA(c, listener, QE_UserObject)) return nullptr;
  const int32_t saved = services(c)->memory->exchangeError(c, 0);
  const void* client = qeClientServices(c)->getClientInterface(c, listener, QE_ISelectionChangeListener);
  services(c)->memory->exchangeError(c, saved);
  return client ? &kClientInvokers : nullptr;
}

}  // namespace

void notify(Context* c, PageSelection* s) {
  const uint32_t flags = s->changeFlags;
  s->changeFlags = 0;
  const uint32_t n = s->listenerCount;
  if (!n) return;
  // Listeners that the calls add or remove do not change who is told this time.
  auto* snapshot = static_cast<ListenerEntry*>(services(c)->memory->allocateArray(c, sizeof(ListenerEntry), n));
  if (!snapshot) return;
  for (uint32_t k = 0; k < n; ++k) {
    snapshot[k] = s->listeners[k];
    hold(c, snapshot[k].listener);
  }
  hold(c, s);
  for (uint32_t k = 0; k < n; ++k) {
    if (snapshot[k].listener && snapshot[k].table->changed)
      snapshot[k].table->changed(c, snapshot[k].listener, s, flags);
    drop(c, snapshot[k].listener);
  }
  drop(c, s);
  release(c, snapshot);
}

namespace {

// Changed: flags 1 and the listeners told.
int32_t changedAndTold(Context* c, PageSelection* s) {
  s->changeFlags = kDataChanged;
  notify(c, s);
  return 1;
}

int32_t addChangeListener(Context* c, void* object, void* listener, int32_t retain) {
  PageSelection* s = self(object);
  for (uint32_t k = 0; k < s->listenerCount; ++k)
    if (s->listeners[k].listener == listener) {
      report(c, QE_INVALID_STATE);
      return 0;
    }
  const QeSelectionChangeListenerImpl* table = listener ? listenerTable(c, listener) : nullptr;
  if (!table) {
    report(c, QE_INVALID_OBJECT);
    return 0;
  }
  if (s->listenerCount == s->listenerCapacity) {
    uint32_t capacity = static_cast<uint32_t>(static_cast<double>(s->listenerCapacity) * 1.5);
    if (capacity < s->listenerCount + 1) capacity = s->listenerCount + 1;
    void* grown = services(c)->memory->reallocateArray(c, s->listeners, sizeof(ListenerEntry), capacity);
    if (!grown) return 0;
    s->listeners = static_cast<ListenerEntry*>(grown);
    s->listenerCapacity = capacity;
  }
  if (retain && !hold(c, listener)) return 0;
  s->listeners[s->listenerCount++] = {listener, static_cast<uint8_t>(retain ? 1 : 0), table};
  if (table->added) table->added(c, listener, s);
  return 1;
}
int32_t removeChangeListener(Context* c, void* object, void* listener) {
  PageSelection* s = self(object);
  for (uint32_t k = 0; k < s->listenerCount; ++k) {
    if (s->listeners[k].listener != listener) continue;
    const ListenerEntry e = s->listeners[k];
    if (e.table->removed) e.table->removed(c, e.listener, s);
    for (uint32_t j = 0; j < s->listenerCount; ++j)
      if (s->listeners[j].listener == listener) {
        std::memmove(s->listeners + j, s->listeners + j + 1, sizeof(ListenerEntry) * (s->listenerCount - j - 1));
        --s->listenerCount;
        break;
      }
    if (e.retained) drop(c, e.listener);
    return 1;
  }
  report(c, QE_INVALID_STATE);
  return 0;
}

// ---- construction

void destroy(Context* c, void* object) {
  PageSelection* s = self(object);
  const int32_t saved = services(c)->memory->exchangeError(c, 0);
  if (s->onInkSelection) inkImpl(c, s->inkSelection)->removeChangeListener(c, s->inkSelection, s);
  if (s->onTree && s->tree) dom(c)->removeListener(c, s->tree, s);
  if (s->onInk) {
    const void* const* words = static_cast<const void* const*>(static_cast<const QeObjectHeader*>(s->ink)->methods);
    reinterpret_cast<int32_t (*)(Context*, void*, void*)>(const_cast<void*>(words[4]))(c, s->ink, s);
  }
  if (s->onPage) page::methodsOf(s->page)->removeListener(c, s->page, s);
  s->onInkSelection = s->onTree = s->onInk = s->onPage = 0;
  for (uint32_t k = 0; k < s->listenerCount; ++k) {
    const ListenerEntry& e = s->listeners[k];
    if (e.listener && e.table->removed) e.table->removed(c, e.listener, s);
    if (e.retained) drop(c, e.listener);
  }
  release(c, s->listeners);
  s->listeners = nullptr;
  s->listenerCount = 0;
  drop(c, s->inkSelection);
  drop(c, s->scratchSelection);
  drop(c, s->layout);
  drop(c, s->ink);
  drop(c, s->page);
  s->inkSelection = s->scratchSelection = s->layout = s->ink = s->page = nullptr;
  dropAllLists(c, s);
  release(c, s->layers);
  s->layers = nullptr;
  services(c)->memory->exchangeError(c, saved);
  destroyBase(c, object, QE_InkIntervals);
}

bool pageOf(Context* c, void* page, void** ink, void** layout) {
  void* tree = nullptr;
  if (!page::methodsOf(page)->ensureLoaded(c, page, ink, &tree) || !*ink) return false;
  *layout = page::methodsOf(page)->getLayout(c, page);
  return *layout != nullptr;
}

int32_t constructFromInk(Context* c, void* object, void* ink, void* layout, void* page) {
  if (!constructBase(c, object, QE_InkIntervals)) return 0;
  PageSelection* s = self(object);
  std::memset(reinterpret_cast<unsigned char*>(s) + sizeof(QeObjectHeader), 0,
              sizeof(PageSelection) - sizeof(QeObjectHeader));
  s->pendingChange = -1;
  s->removedLayerIndex = -1;
  s->extentMode = QE_EXTENT_APPROXIMATE_STYLING;
  auto fail = [&] {
    destroy(c, object);
    return 0;
  };
  if (!isA(c, ink, QE_Ink) || !layout) {
    report(c, QE_INVALID_ARGUMENT);
    return fail();
  }
  s->ink = hold(c, ink);
  const void* const* words = static_cast<const void* const*>(static_cast<const QeObjectHeader*>(ink)->methods);
  if (!s->ink || !reinterpret_cast<int32_t (*)(Context*, void*, void*, int32_t, uint8_t)>(const_cast<void*>(words[3]))(
                     c, ink, s, 0, 0))
    return fail();
  s->onInk = 1;
  s->layout = hold(c, layout);
  s->layoutNode = s->layout ? dom(c)->nodeOfObject(c, s->layout) : nullptr;
  s->tree = s->layoutNode ? dom(c)->ownerTree(c, s->layoutNode) : nullptr;
  if (!s->tree || !dom(c)->addListener(c, s->tree, s, &kTreeListener, QE_DOM_TREE_LISTENER_ENTRIES)) return fail();
  s->onTree = 1;
  s->inkSelection = newInkSelection(c, s);
  if (!s->inkSelection) return fail();
  const int32_t added = inkImpl(c, s->inkSelection)->addChangeListener(c, s->inkSelection, s, 0);
  if (!added) return fail();
  s->onInkSelection = 1;
  s->scratchSelection = newInkSelection(c, s);
  if (!s->scratchSelection) return fail();
  if (!page) page = dom(c)->getOwner(c, s->tree);
  if (!isA(c, page, QE_Page)) {
    report(c, QE_INVALID_OBJECT);
    return fail();
  }
  s->page = hold(c, page);
  if (!s->page || !page::methodsOf(page)->addListener(c, page, s, 0)) return fail();
  s->onPage = 1;
  const char* const texts[] = {"layer", "layers", "transform", "strokes", "object", "guide", "group", "tag", "image"};
  const char** atoms[] = {&s->names.layer,  &s->names.layers, &s->names.transform, &s->names.strokes, &s->names.object,
                          &s->names.guide,  &s->names.group,  &s->names.tag,       &s->names.image};
  for (size_t k = 0; k < sizeof texts / sizeof texts[0]; ++k)
    if (!(*atoms[k] = dom(c)->intern(c, s->tree, texts[k]))) return fail();
  uint32_t count = 0;
  if (QeDomNode* layers = layersElement(c, s))
    for (QeDomNode* n = dom(c)->firstChild(c, layers); n; n = dom(c)->nextSibling(c, n))
      if (isNamed(c, n, s->names.layer)) ++count;
  for (uint32_t k = 0; k < count; ++k)
    if (!addLayerList(c, s, k)) return fail();
  s->hasStyleResources =
      dom(c)->firstChildElement(c, s->layoutNode, "pens") || dom(c)->firstChildElement(c, s->layoutNode, "fonts") ? 1 : 0;
  clearError(c);
  return added;
}

int32_t construct(Context* c, void* object, const void* parameters, int32_t size) {
  void* page = nullptr;
  if (parameters && size == static_cast<int32_t>(sizeof(QePageSelectionInkParameters))) {
    const auto* block = static_cast<const QePageSelectionInkParameters*>(parameters);
    return constructFromInk(c, object, block->ink, block->layout, block->page);
  }
  if (parameters && size == static_cast<int32_t>(sizeof(QePageSelectionHandleParameters))) {
    page = services(c)->references->resolveReference(c, static_cast<const QePageSelectionHandleParameters*>(parameters)->page);
    if (!page) return 0;
    if (!isA(c, page, QE_Page)) {
      report(c, QE_INVALID_OBJECT);
      return 0;
    }
  } else if (parameters && size == static_cast<int32_t>(sizeof(QePageSelectionPageParameters))) {
    page = static_cast<const QePageSelectionPageParameters*>(parameters)->page;
    if (!isA(c, page, QE_Page)) {
      report(c, QE_INVALID_OBJECT);
      return 0;
    }
  } else {
    report(c, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  void* ink = nullptr;
  void* layout = nullptr;
  if (!pageOf(c, page, &ink, &layout)) return 0;
  const int32_t result = constructFromInk(c, object, ink, layout, page);
  drop(c, layout);
  return result;
}

// ---- words 2-4: the ink-intervals part answers the owned ink selection's

void* getInk(Context*, const void* object) { return static_cast<const PageSelection*>(object)->ink; }
const InkSegment* getSegments(Context* c, const void* object, const InkSegment** out, uint32_t* count) {
  void* ink = static_cast<const PageSelection*>(object)->inkSelection;
  return inkMethods(ink)->base.getSegments(c, ink, out, count);
}
void* toSegment(Context* c, void* object, uint8_t* isNew) {
  void* ink = self(object)->inkSelection;
  return inkMethods(ink)->base.toSegment(c, ink, isNew);
}

// ---- selecting single elements

// The element's layer list, or -1 (no layer, or a layer without index).
int32_t listOf(Context* c, PageSelection* s, QeDomNode* element, QeDomNode** layer) {
  *layer = enclosingLayer(c, s, element);
  const int32_t index = *layer ? layerIndex(c, *layer) : -1;
  return index >= 0 && static_cast<uint32_t>(index) < s->layerCount ? index : -1;
}

void applyToElement(Context* c, PageSelection* s, QeDomNode* element, QeDomNode* layer, uint32_t list,
                    uint32_t position, uint32_t modifier) {
  uint32_t at = 0;
  int32_t where = -1;
  const bool present = isListed(s, element, &where, &at);
  bool insert = false;
  switch (modifier) {
    case kSet:
      emptyLists(s);
      insert = true;
      break;
    case kUnion: insert = !present; break;
    case kIntersection:
      emptyLists(s);
      insert = present;
      position = 0;
      break;
    default:
      if (present) listRemoveAt(s->layers[where], at);
      break;
  }
  (void)layer;
  if (insert && !listInsert(c, s->layers[list], modifier == kSet ? 0 : position, element)) return;
}

int32_t selectElement(Context* c, PageSelection* s, QeDomNode* element, QeDomNode* layer, uint32_t list,
                      uint32_t modifier) {
  const uint32_t position = insertionPosition(c, s, layer, list, element);
  const uint32_t before = s->layers[list]->count;
  applyToElement(c, s, element, layer, list, position, modifier);
  (void)before;
  return changedAndTold(c, s);
}

bool samePage(Context* c, PageSelection* s, void* tree) {
  return tree && dom(c)->documentNode(c, tree) == dom(c)->documentNode(c, s->tree);
}

int32_t selectLayoutItem(Context* c, void* object, void* item, uint32_t modifier) {
  PageSelection* s = self(object);
  const bool isItem = isA(c, item, QE_LayoutItem);
  const auto* methods = isItem ? static_cast<const QeObjectHeader*>(item)->methods : nullptr;
  using TreeOf = void* (*)(Context*, void*);
  using NodeOf = QeDomNode* (*)(Context*, void*);
  const void* const* words = static_cast<const void* const*>(methods);
  void* tree = isItem ? reinterpret_cast<TreeOf>(const_cast<void*>(words[4]))(c, item) : nullptr;
  QeDomNode* element = isItem ? reinterpret_cast<NodeOf>(const_cast<void*>(words[3]))(c, item) : nullptr;
  QeDomNode* layer = element ? enclosingLayer(c, s, element) : nullptr;
  if (!isItem || !samePage(c, s, tree) || !element || !layer) {
    services(c)->memory->reportError(c, QE_INVALID_ARGUMENT,
                                     "item cannot be selected, it does not belong to the target page");
    return 0;
  }
  clearError(c);
  Busy busy(s);
  const int32_t index = layerIndex(c, layer);
  if (index < 0 || static_cast<uint32_t>(index) >= s->layerCount) return 0;
  void* ink = s->inkSelection;
  if (isA(c, item, QE_LayoutItemStroke)) {
    void* stroke = reinterpret_cast<void* (*)(Context*, void*)>(const_cast<void*>(words[6]))(c, item);
    if (!stroke || !inkMethods(ink)->selectStroke(c, ink, stroke, modifier)) return 0;
  } else if (modifier == kSet || modifier == kIntersection) {
    inkImpl(c, ink)->selectNone(c, ink);
  }
  return selectElement(c, s, element, layer, static_cast<uint32_t>(index), modifier);
}

int32_t selectItem(Context* c, void* object, void* iterator, uint32_t modifier) {
  PageSelection* s = self(object);
  const auto* it = static_cast<const QeLayoutItemIteratorImpl*>(implementation(c, iterator, QE_ILayoutItemIterator));
  if (!it || !samePage(c, s, it->getTree(c, iterator))) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  QeDomNode* element = it->current(c, iterator);
  Busy busy(s);
  QeDomNode* layer = nullptr;
  const int32_t list = element ? listOf(c, s, element, &layer) : -1;
  if (list < 0) return 0;
  if (!combineElementInk(c, s, s->inkSelection, element, modifier)) return 0;
  return selectElement(c, s, element, layer, static_cast<uint32_t>(list), modifier);
}

int32_t selectLayoutGroup(Context* c, void* object, void* group, uint32_t modifier) {
  PageSelection* s = self(object);
  const auto* g = static_cast<const QeLayoutGroupTable*>(implementation(c, group, QE_ILayoutGroup));
  if (!g) {
    report(c, QE_INVALID_OBJECT);
    return 0;
  }
  if (!samePage(c, s, g->getTree(c, group))) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  QeDomNode* element = g->getNode(c, group);
  QeDomNode* layer = nullptr;
  const int32_t list = element ? listOf(c, s, element, &layer) : -1;
  if (list < 0) return 0;
  Busy busy(s);
  NodeList* target = s->layers[list];
  NodeList snapshot{};
  bool ok = true;
  if (modifier != kSet && target->count) {
    for (uint32_t k = 0; ok && k < target->count; ++k) ok = listInsert(c, &snapshot, snapshot.count, target->data[k]);
  }
  if (ok && (modifier == kSet || modifier == kIntersection)) emptyLists(s);
  void* temporary = ok ? newInkSelection(c, s) : nullptr;
  ok = ok && temporary;
  if (ok) {
    ok = forEachItem(c, s, element, [&](QeDomNode* item) {
      bool was = false;
      for (uint32_t k = 0; k < snapshot.count && !was; ++k) was = snapshot.data[k] == item;
      if (!combineElementInk(c, s, temporary, item, kUnion)) return false;
      switch (modifier) {
        case kSet: return listInsert(c, target, target->count, item);
        case kUnion: return was || listInsert(c, target, insertionPosition(c, s, layer, list, item), item);
        case kIntersection: return !was || listInsert(c, target, target->count, item);
        default:
          if (was) listRemove(target, item);
          return true;
      }
    });
  }
  ok = ok && inkImpl(c, s->inkSelection)->combine(c, s->inkSelection, temporary, modifier);
  release(c, snapshot.data);
  drop(c, temporary);
  if (!ok) return 0;
  return changedAndTold(c, s);
}

// ---- whole selections

int32_t selectAll(Context* c, void* object) {
  PageSelection* s = self(object);
  Busy busy(s);
  emptyLists(s);
  if (!inkImpl(c, s->inkSelection)->selectAll(c, s->inkSelection)) return 0;
  const bool ok = forEachLayer(c, s, [&](QeDomNode* layer, uint32_t index) {
    NodeList* list = s->layers[index];
    return forEachItem(c, s, layer, [&](QeDomNode* item) { return listInsert(c, list, list->count, item); });
  });
  return ok ? changedAndTold(c, s) : 0;
}

int32_t selectNone(Context* c, void* object) {
  PageSelection* s = self(object);
  {
    Busy busy(s);
    inkImpl(c, s->inkSelection)->selectNone(c, s->inkSelection);
    emptyLists(s);
  }
  changedAndTold(c, s);
  return 1;
}

int32_t isEmpty(Context*, void* object) { return anyListed(self(object)) ? 0 : 1; }

void* pageIdentity(Context* c, void* page) {
  return page ? page::methodsOf(page)->getPage(c, page) : nullptr;
}

int32_t combine(Context* c, void* object, void* other, uint32_t modifier) {
  PageSelection* s = self(object);
  if (!isA(c, other, QE_PageSelection) || pageIdentity(c, s->page) != pageIdentity(c, self(other)->page)) {
    report(c, QE_INVALID_OBJECT);
    return 0;
  }
  PageSelection* o = self(other);
  Busy busy(s);
  if (!inkImpl(c, s->inkSelection)->combine(c, s->inkSelection, o->inkSelection, modifier)) return 0;
  auto listedIn = [](const NodeList* list, const QeDomNode* node) {
    for (uint32_t k = 0; list && k < list->count; ++k)
      if (list->data[k] == node) return true;
    return false;
  };
  const uint32_t layers = s->layerCount < o->layerCount ? s->layerCount : o->layerCount;
  if (modifier == kSet) {
    emptyLists(s);
    for (uint32_t l = 0; l < layers; ++l)
      for (uint32_t k = 0; k < o->layers[l]->count; ++k)
        if (!listInsert(c, s->layers[l], s->layers[l]->count, o->layers[l]->data[k])) return 0;
  } else if (modifier == kUnion) {
    QeDomNode* parent = layersElement(c, s);
    uint32_t index = 0;
    for (QeDomNode* n = parent ? dom(c)->firstChild(c, parent) : nullptr; n && index < layers; n = dom(c)->nextSibling(c, n)) {
      if (!isNamed(c, n, s->names.layer)) continue;
      NodeList* mine = s->layers[index];
      const NodeList* theirs = o->layers[index++];
      uint32_t cursor = 0;
      const bool ok = forEachItem(c, s, n, [&](QeDomNode* item) {
        const bool inMine = listedIn(mine, item);
        if (inMine) {
          for (uint32_t k = 0; k < mine->count; ++k)
            if (mine->data[k] == item) cursor = k + 1;
          return true;
        }
        if (!listedIn(theirs, item)) return true;
        if (!listInsert(c, mine, cursor, item)) return false;
        ++cursor;
        return true;
      });
      if (!ok) return 0;
    }
  } else {
    for (uint32_t l = 0; l < s->layerCount; ++l) {
      NodeList* mine = s->layers[l];
      const NodeList* theirs = l < o->layerCount ? o->layers[l] : nullptr;
      for (uint32_t k = mine->count; k-- > 0;) {
        QeDomNode* e = mine->data[k];
        const bool both = listedIn(theirs, e);
        const bool strokesKept =
            isNamed(c, e, s->names.strokes) && tagTouches(c, s, tagOf(c, s, e), s->inkSelection);
        const bool remove = modifier == kIntersection ? (!both || (isNamed(c, e, s->names.strokes) && !strokesKept))
                                                      : (both && !strokesKept);
        if (remove) listRemoveAt(mine, k);
      }
    }
  }
  return changedAndTold(c, s);
}

int32_t equals(Context* c, void* object, void* other) {
  PageSelection* s = self(object);
  if (!isA(c, other, QE_PageSelection)) return 0;
  PageSelection* o = self(other);
  if (pageIdentity(c, s->page) != pageIdentity(c, o->page)) return 0;
  const int32_t same = inkImpl(c, s->inkSelection)->equals(c, s->inkSelection, o->inkSelection);
  if (!same || s->layerCount != o->layerCount) return 0;
  for (uint32_t l = 0; l < s->layerCount; ++l) {
    if (s->layers[l]->count != o->layers[l]->count) return 0;
    for (uint32_t k = 0; k < s->layers[l]->count; ++k)
      if (s->layers[l]->data[k] != o->layers[l]->data[k]) return 0;
  }
  return same;
}

int32_t intersects(Context* c, void* object, void* other) {
  PageSelection* s = self(object);
  if (!isA(c, other, QE_PageSelection)) return 0;
  PageSelection* o = self(other);
  if (pageIdentity(c, s->page) != pageIdentity(c, o->page)) return 0;
  const int32_t ink = inkImpl(c, s->inkSelection)->intersects(c, s->inkSelection, o->inkSelection);
  if (ink) return ink;
  for (uint32_t l = 0; l < s->layerCount && l < o->layerCount; ++l)
    for (uint32_t k = 0; k < s->layers[l]->count; ++k) {
      QeDomNode* e = s->layers[l]->data[k];
      if (isNamed(c, e, s->names.strokes)) continue;
      for (uint32_t j = 0; j < o->layers[l]->count; ++j)
        if (o->layers[l]->data[j] == e) return 1;
    }
  return 0;
}

int32_t selectRectangle(Context* c, void* object, const QeRectangle* rectangle, uint32_t modifier) {
  if (!rectangle) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  Shape shape{};
  shape.kind = 0;
  shape.rectangle = *rectangle;
  return selectShape(c, object, shape, modifier);
}
int32_t selectPolygon(Context* c, void* object, const QeInkPoint* points, uint32_t count, uint32_t modifier) {
  if (!points || !count) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  Shape shape{};
  shape.kind = 2;
  shape.points = points;
  shape.count = count;
  return selectShape(c, object, shape, modifier);
}
int32_t selectCircle(Context* c, void* object, const QeCircle* circle, uint32_t modifier) {
  if (!circle) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  Shape shape{};
  shape.kind = 1;
  shape.circle = *circle;
  return selectShape(c, object, shape, modifier);
}

const QeInkSelectionImpl kSelection = {addChangeListener, removeChangeListener, combine,    selectAll,
                                       selectNone,        selectRectangle,      selectPolygon, selectCircle,
                                       isEmpty,           equals,               intersects};

// ---- ink-level operations: the lists follow the modifier first, then the owned ink selection works

void adjustForInk(Context* c, PageSelection* s, uint32_t modifier) {
  if (modifier == kSet) {
    selectNone(c, s);
  } else if (modifier == kIntersection) {
    for (uint32_t l = 0; l < s->layerCount; ++l)
      for (uint32_t k = s->layers[l]->count; k-- > 0;)
        if (!isNamed(c, s->layers[l]->data[k], s->names.strokes)) listRemoveAt(s->layers[l], k);
  }
}
int32_t inkSelectTag(Context* c, void* object, int64_t tag, uint32_t modifier) {
  PageSelection* s = self(object);
  adjustForInk(c, s, modifier);
  return inkMethods(s->inkSelection)->selectTag(c, s->inkSelection, tag, modifier);
}
int32_t inkSelectIntervals(Context* c, void* object, void* intervals, uint32_t modifier) {
  PageSelection* s = self(object);
  adjustForInk(c, s, modifier);
  return inkMethods(s->inkSelection)->selectIntervals(c, s->inkSelection, intervals, modifier);
}
int32_t inkSelectStroke(Context* c, void* object, void* item, uint32_t modifier) {
  PageSelection* s = self(object);
  adjustForInk(c, s, modifier);
  return inkMethods(s->inkSelection)->selectStroke(c, s->inkSelection, item, modifier);
}
int32_t inkSelectType(Context* c, void* object, int32_t type, uint32_t modifier) {
  PageSelection* s = self(object);
  adjustForInk(c, s, modifier);
  return inkMethods(s->inkSelection)->selectType(c, s->inkSelection, type, modifier);
}

// The module's own QE_ZOreSelection words that are served (the ink module's C API reaches only its own
// selections through that interface).
struct ZOreSelectionImpl {
  void* (*getInk)(Context*, void*);
  int32_t (*selectTag)(Context*, void*, int64_t, uint32_t);
  int32_t (*selectStroke)(Context*, void*, void*, uint32_t);
  int32_t (*selectIntervals)(Context*, void*, void*, uint32_t);
  int32_t (*selectInkItemType)(Context*, void*, int32_t, uint32_t);
};
const ZOreSelectionImpl kZOreSelection = {[](Context*, void* o) { return self(o)->ink; }, inkSelectTag,
                                          inkSelectStroke, inkSelectIntervals, inkSelectType};

// ---- select by type and by object

int32_t selectKind(Context* c, PageSelection* s, int32_t kind, uint32_t modifier) {
  void* tree = s->tree;
  QeLayoutItemData data{};
  auto kindOf = [&](QeDomNode* e) {
    data = QeLayoutItemData{};
    kLayoutMethods.readLayoutItem(c, tree, e, &data);
    return data.kind;
  };
  if (modifier == kSet || modifier == kUnion) {
    Busy busy(s);
    if (modifier == kSet) emptyLists(s);
    const bool ok = forEachLayer(c, s, [&](QeDomNode* layer, uint32_t list) {
      return forEachItem(c, s, layer, [&](QeDomNode* item) {
        if (kindOf(item) != kind || isListed(s, item)) return true;
        return listInsert(c, s->layers[list], insertionPosition(c, s, layer, list, item), item);
      });
    });
    if (!ok) return 0;
    clearError(c);
    return changedAndTold(c, s);
  }
  Busy busy(s);
  for (uint32_t l = 0; l < s->layerCount; ++l)
    for (uint32_t k = s->layers[l]->count; k-- > 0;) {
      const bool wanted = kindOf(s->layers[l]->data[k]) == kind;
      if (modifier == kIntersection ? !wanted : wanted) listRemoveAt(s->layers[l], k);
    }
  if (modifier == kIntersection) inkImpl(c, s->inkSelection)->selectNone(c, s->inkSelection);
  clearError(c);
  return changedAndTold(c, s);
}

int32_t selectByType(Context* c, void* object, int32_t type, uint32_t modifier) {
  PageSelection* s = self(object);
  int32_t inkType = 0;
  switch (type) {
    case QE_Ink: inkType = QE_Ink; break;
    case QE_LayoutItemString:
    case QE_Glyph: inkType = QE_Glyph; break;
    case QE_LayoutItemStroke:
    case QE_InkItem: inkType = QE_InkItem; break;
    case QE_LayoutItemArc:
    case QE_ArcPrimitive: inkType = QE_ArcPrimitive; break;
    case QE_LayoutItemLine:
    case QE_LinePrimitive: inkType = QE_LinePrimitive; break;
    case QE_LayoutItemPoint:
    case QE_PointPrimitive: inkType = QE_PointPrimitive; break;
    case QE_LayoutItemGuide: return selectKind(c, s, QE_LAYOUT_ITEM_GUIDE, modifier);
    case QE_LayoutItemObject: return selectKind(c, s, QE_LAYOUT_ITEM_OBJECT, modifier);
    default: {
      char message[64];
      std::snprintf(message, sizeof message, "itemType %d is not supported", static_cast<int>(type));
      services(c)->memory->reportError(c, QE_INVALID_ARGUMENT, message);
      return 0;
    }
  }
  return inkSelectType(c, object, inkType, modifier);
}

int32_t selectTagOrNothing(Context* c, PageSelection* s, int64_t tag, uint32_t modifier) {
  if (tag != -1) return inkSelectTag(c, s, tag, modifier);
  if (modifier == kSet || modifier == kIntersection) selectNone(c, s);
  return 1;
}

int32_t selectLayer(Context* c, void* object, void* iterator, uint32_t modifier);
int32_t selectLayoutIterator(Context* c, void* object, void* iterator, uint32_t modifier);

int32_t select(Context* c, void* object, void* target, uint32_t modifier) {
  PageSelection* s = self(object);
  if (!target) {
    report(c, QE_INVALID_OBJECT);
    return 0;
  }
  const int32_t type = services(c)->objects->getType(c, target);
  switch (type) {
    case QE_InkItem:
    case QE_Glyph:
    case QE_ArcPrimitive:
    case QE_LinePrimitive:
    case QE_PointPrimitive:
    case QE_InkStroke: {
      // The stroke object is resolved by the ink module's own entry.
      adjustForInk(c, s, modifier);
      const auto* api =
          static_cast<const QeZOreSelectionApi*>(services(c)->types->getFunctionTable(c, QE_ZOreSelection));
      _qeReference* selection = api ? services(c)->references->newReference(c, s->inkSelection, 0) : nullptr;
      _qeReference* stroke = selection ? services(c)->references->newReference(c, target, 0) : nullptr;
      const int32_t result = stroke ? api->selectStroke(c->engine, selection, stroke, static_cast<int32_t>(modifier)) : 0;
      const int32_t code = services(c)->memory->exchangeError(c, 0);
      if (stroke) services(c)->references->releaseReference(c, stroke, 0);
      if (selection) services(c)->references->releaseReference(c, selection, 0);
      services(c)->memory->exchangeError(c, code);
      return result;
    }
    case QE_Ink:
      if (modifier == kSet || modifier == kUnion) return inkImpl(c, s->inkSelection)->selectAll(c, s->inkSelection);
      if (modifier == kDifference) inkImpl(c, s->inkSelection)->selectNone(c, s->inkSelection);
      return 1;
    case QE_InkIntervals:
    case QE_InkSegment:
    case QE_InkSelection: return inkSelectIntervals(c, s, target, modifier);
    case QE_Page:
    case QE_LayoutBase:
    case QE_DocumentPage:
      if (modifier == kSet || modifier == kUnion) return selectAll(c, s);
      if (modifier == kDifference) selectNone(c, s);
      return 1;
    case QE_PageSelection: return combine(c, s, target, modifier);
    case QE_LayoutItemIterator: return selectItem(c, s, target, modifier);
    case QE_Layout: return selectLayer(c, s, target, modifier);
    case QE_LayoutIterator: return selectLayoutIterator(c, s, target, modifier);
    case QE_LayoutItemStroke:
    case QE_LayoutItemArc:
    case QE_LayoutItemLine:
    case QE_LayoutItemPoint:
    case QE_LayoutItemObject:
    case QE_LayoutItemGuide:
    case QE_LayoutItemString: return selectLayoutItem(c, s, target, modifier);
    default: break;
  }
  if (implementation(c, target, QE_ILayoutGroup)) return selectLayoutGroup(c, s, target, modifier);
  if (implementation(c, target, QE_IContentFieldPriv)) {
    QeDomNode* field = dom(c)->nodeOfObject(c, target);
    if (!field || !samePage(c, s, dom(c)->ownerTree(c, field))) {
      if (modifier == kSet || modifier == kIntersection) selectNone(c, s);
      report(c, QE_INVALID_ARGUMENT);
      return 0;
    }
    QeDomNode* input = dom(c)->firstChildElement(c, field, "input");
    return selectTagOrNothing(c, s, input ? dom(c)->getInt64Attribute(c, input, "tag", -1) : -1, modifier);
  }
  if (modifier == kSet || modifier == kIntersection) selectNone(c, s);
  report(c, QE_INVALID_OBJECT);
  return 0;
}

// ---- extent

int32_t getExtent(Context* c, void* object, QeExtent* extent) {
  PageSelection* s = self(object);
  if (!extent) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  auto widen = [&](const QeExtent& e) {
    if (!(e.xmin <= e.xmax && e.ymin <= e.ymax)) return;
    if (e.xmin < extent->xmin) extent->xmin = e.xmin;
    if (e.ymin < extent->ymin) extent->ymin = e.ymin;
    if (e.xmax > extent->xmax) extent->xmax = e.xmax;
    if (e.ymax > extent->ymax) extent->ymax = e.ymax;
  };
  // The strokes: the ink's extent of the owned ink selection.
  if (!inkEmpty(c, s->inkSelection)) {
    const auto* api = static_cast<const QeZOreIntervalsApi*>(services(c)->types->getFunctionTable(c, QE_ZOreIntervals));
    _qeReference* reference = api ? services(c)->references->newReference(c, s->inkSelection, 0) : nullptr;
    _qeExtent box{};
    const bool ok = reference && api->getExtent(c->engine, reference, &box);
    if (reference) services(c)->references->releaseReference(c, reference, 0);
    if (!ok) return 0;
    QeExtent strokes{box.xMin, box.yMin, box.xMax, box.yMax};
    if (s->extentMode == QE_EXTENT_PRECISE_STYLING) {
      // Grown on all sides by the widest style of the selected strokes.
      if (void* manager = page::recordOf(s->page)->styleManager) {
        const auto* styles = static_cast<const QeStyleManagerMethods*>(static_cast<const QeObjectHeader*>(manager)->methods);
        const float widest = styles->maxStrokeWidth(c, manager, s->inkSelection, 0);
        clearError(c);
        if (widest > 0) strokes = {strokes.xmin - widest, strokes.ymin - widest, strokes.xmax + widest, strokes.ymax + widest};
      }
    }
    widen(strokes);
  }
  // Objects and guides (strokes entries are covered by the ink above): their item extents.
  for (uint32_t l = 0; l < s->layerCount; ++l)
    for (uint32_t k = 0; k < s->layers[l]->count; ++k) {
      QeDomNode* e = s->layers[l]->data[k];
      if (isNamed(c, e, s->names.strokes)) continue;
      const QeLayoutItemIteratorParameters block{s->page, s->layoutNode, e, 0, {0, 0}};
      void* it = hold(c, services(c)->types->createObjectWithParams(c, QE_LayoutItemIterator, &block,
                                                                    static_cast<int32_t>(sizeof block)));
      const auto* provider = it ? static_cast<const QeExtentProviderImpl*>(implementation(c, it, QE_IExtentProvider)) : nullptr;
      QeExtent own{3.4028235e38f, 3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
      const bool ok = provider && provider->getExtent(c, it, &own);
      drop(c, it);
      if (!ok) return 0;
      widen(own);
    }
  return 1;
}
const QeExtentProviderImpl kExtent = {getExtent};

// ---- the read-only layout view

int32_t refused(Context* c, void*) {
  services(c)->memory->reportError(c, QE_INVALID_OPERATION, "operation not permitted on a PageSelection");
  return 0;
}
int32_t refusedSilently(Context* c, void*) {
  report(c, QE_INVALID_OPERATION);
  return 0;
}
int32_t viewGetViewport(Context* c, void* o, float* x, float* y, float* w, float* h) {
  return kLayoutMethods.getViewport(c, self(o)->page, self(o)->layoutNode, x, y, w, h);
}
int32_t viewLayerCount(Context*, void* o) { return static_cast<int32_t>(self(o)->layerCount); }
void* viewGetLayer(Context* c, void* o, const char* id) {
  PageSelection* s = self(o);
  const QeLayerIteratorParameters block{s->page, s->layoutNode, id, s, 1};
  return services(c)->types->createObjectWithParams(c, QE_Layout, &block, static_cast<int32_t>(sizeof block));
}
int32_t viewGetTransform(Context* c, void* o, const char* id, double* out) {
  return kLayoutMethods.getTransform(c, self(o)->page, self(o)->layoutNode, id, out);
}
int32_t viewHasFontSpaceWidth(Context* c, void* o) {
  refused(c, o);
  return -1;
}
float viewGetFontSpaceWidth(Context* c, void* o) {
  refused(c, o);
  return -1.0f;
}
int32_t viewPenCount(Context* c, void* o) { return kLayoutMethods.getPenCount(c, self(o)->page, self(o)->layoutNode); }
void* viewGetPen(Context* c, void* o, const char* id) { return kLayoutMethods.getPen(c, self(o)->layout, id); }
int32_t viewFontCount(Context* c, void* o) { return kLayoutMethods.getFontCount(c, self(o)->page, self(o)->layoutNode); }
void* viewGetFont(Context* c, void* o, const char* id) { return kLayoutMethods.getFont(c, self(o)->layout, id); }

const QeLayoutViewImpl kLayoutView = {
    viewGetViewport, refusedSilently, viewLayerCount, viewGetLayer, refusedSilently, viewGetTransform,
    refused,         refused,         refused,        refused,      refused,         refused,
    refused,         refused,         refused,        refused,      refused,         refused,
    refused,         viewHasFontSpaceWidth, viewGetFontSpaceWidth, refused, viewPenCount, viewGetPen,
    refusedSilently, viewFontCount,   viewGetFont,    refusedSilently,
};

// ---- properties

int32_t readMode(Context*, void* holder, void* buffer) {
  std::memcpy(buffer, &self(holder)->geometricMode, 4);
  return 1;
}
int32_t writeMode(Context* c, void* holder, const void* buffer) {
  PageSelection* s = self(holder);
  if (!buffer) return 0;
  std::memcpy(&s->geometricMode, buffer, 4);
  // The owned ink selections select by shapes the same way.
  for (void* ink : {s->inkSelection, s->scratchSelection}) {
    const QePropertyDescriptor* descriptor = nullptr;
    void* inner = nullptr;
    if (services(c)->objects->getProperty(c, ink, QE_InkSelection << 16, &descriptor, &inner) && descriptor &&
        descriptor->set)
      descriptor->set(c, inner, &s->geometricMode);
  }
  return 1;
}
int32_t readExtentMode(Context*, void* holder, void* buffer) {
  std::memcpy(buffer, &self(holder)->extentMode, 4);
  return 1;
}
int32_t writeExtentMode(Context*, void* holder, const void* buffer) {
  if (!buffer) return 0;
  std::memcpy(&self(holder)->extentMode, buffer, 4);
  return 1;
}
const QePropertyDescriptor kModeProperty = {QE_PAGE_SELECTION_GEOMETRIC_MODE, 4, readMode, writeMode, 1};
const QePropertyDescriptor kExtentModeProperty = {QE_PAGE_SELECTION_EXTENT_MODE, 4, readExtentMode, writeExtentMode, 1};
int32_t getProperty(Context*, void* object, int32_t key, const QePropertyDescriptor** descriptor, void** holder) {
  if (key == QE_PAGE_SELECTION_GEOMETRIC_MODE) *descriptor = &kModeProperty;
  else if (key == QE_PAGE_SELECTION_EXTENT_MODE) *descriptor = &kExtentModeProperty;
  else return 0;
  *holder = object;
  return 1;
}

// ---- method table

void* getInkSelection(Context*, void* o) { return self(o)->inkSelection; }
void* getPage(Context*, void* o) { return self(o)->page; }
void suspendInk(Context*, void* o) { self(o)->busy = 1; }
void resumeInk(Context*, void* o) { self(o)->busy = 0; }
int32_t rebuildInkFromItems(Context* c, void* o) {
  PageSelection* s = self(o);
  Busy busy(s);
  inkImpl(c, s->inkSelection)->selectNone(c, s->inkSelection);
  for (uint32_t l = 0; l < s->layerCount; ++l)
    for (uint32_t k = 0; k < s->layers[l]->count; ++k)
      if (!combineElementInk(c, s, s->inkSelection, s->layers[l]->data[k], kUnion)) return 1;
  return 1;
}
int32_t getLayerItems(Context* c, void* o, int32_t layer, QeDomNode* const** items, uint32_t* count) {
  PageSelection* s = self(o);
  if (layer < 0 || static_cast<uint32_t>(layer) >= s->layerCount || !items || !count) {
    report(c, QE_INDEX_OUT_OF_BOUNDS);
    return 0;
  }
  *items = s->layers[layer]->data;
  *count = s->layers[layer]->count;
  return 1;
}
}  // namespace

bool layerOfIterator(Context* c, PageSelection* s, void* iterator, QeDomNode** layer, int32_t* index) {
  const auto* it = iterator ? static_cast<const QeLayerIteratorImpl*>(implementation(c, iterator, QE_ILayerIteratorPriv))
                            : nullptr;
  if (!it || !samePage(c, s, it->getTree(c, iterator))) {
    report(c, QE_INVALID_ARGUMENT);
    return false;
  }
  *layer = it->getLayer(c, iterator);
  *index = *layer ? it->getLayerPosition(c, iterator) : -1;
  if (*index >= 0 && static_cast<uint32_t>(*index) >= s->layerCount) *index = -1;
  return true;
}

namespace {

int32_t selectLayer(Context* c, void* object, void* iterator, uint32_t modifier) {
  PageSelection* s = self(object);
  QeDomNode* layer = nullptr;
  int32_t index = -1;
  if (!layerOfIterator(c, s, iterator, &layer, &index)) return 0;
  Busy busy(s);
  if (index < 0) return 0;
  NodeList* list = s->layers[index];
  switch (modifier) {
    case kSet: emptyLists(s); break;
    case kIntersection:
      for (uint32_t l = 0; l < s->layerCount; ++l)
        if (l != static_cast<uint32_t>(index)) s->layers[l]->count = 0;
      break;
    case kDifference: list->count = 0; break;
    default: break;
  }
  void* scratch = s->scratchSelection;
  inkImpl(c, scratch)->selectNone(c, scratch);
  uint32_t position = 0;  // just after the last item found or inserted
  const bool ok = forEachItem(c, s, layer, [&](QeDomNode* item) {
    if (isNamed(c, item, s->names.strokes)) {
      const int64_t tag = tagOf(c, s, item);
      void* segment = tag >= 0 ? tagSegment(c, s, tag) : nullptr;
      if (segment && !inkMethods(scratch)->selectIntervals(c, scratch, segment, kUnion)) return false;
    }
    if (modifier != kSet && modifier != kUnion) return true;
    for (uint32_t k = 0; k < list->count; ++k)
      if (list->data[k] == item) {
        position = k + 1;
        return true;
      }
    return listInsert(c, list, position++, item);
  });
  if (!ok || !inkImpl(c, s->inkSelection)->combine(c, s->inkSelection, scratch, modifier)) return 0;
  return changedAndTold(c, s);
}
// The layout iterator's current item goes to selectLayoutItem; an item of another page's tree is refused first.
int32_t selectLayoutIterator(Context* c, void* object, void* iterator, uint32_t modifier) {
  PageSelection* s = self(object);
  const auto* it = static_cast<const QeLayoutIteratorImpl*>(implementation(c, iterator, QE_ILayoutIterator));
  if (!it || it == QE_INTERFACE_API_TABLE) return report(c, QE_INVALID_OBJECT), 0;
  if (it->isAtEnd(c, iterator)) return report(c, QE_NO_SUCH_ELEMENT), 0;
  void* item = it->getItem(c, iterator);
  if (!item) return 0;
  using TreeOf = void* (*)(Context*, void*);
  const void* const* words = static_cast<const void* const*>(static_cast<const QeObjectHeader*>(item)->methods);
  int32_t result = 0;
  if (!isA(c, item, QE_LayoutItem) || !samePage(c, s, reinterpret_cast<TreeOf>(const_cast<void*>(words[4]))(c, item)))
    report(c, QE_INVALID_ARGUMENT);
  else
    result = selectLayoutItem(c, object, item, modifier);
  const int32_t code = services(c)->memory->exchangeError(c, 0);
  services(c)->types->discardObject(c, item);
  services(c)->memory->exchangeError(c, code);
  return result;
}

uint32_t instanceSize() { return sizeof(PageSelection); }

const void* getInterface(Context*, int32_t id) {
  switch (id) {
    case QE_ISelection: return &kSelection;
    case QE_ZOreSelection: return &kZOreSelection;
    case QE_IExtentProvider: return &kExtent;
    case QE_ILayout: return &kLayoutView;
    case QE_IPageSelectionPriv: return QE_INTERFACE_API_TABLE;
    case QE_ZOreChangeListener: return kInkListener;
    case 3034: return &kTreeListener;
    case QE_ISelectionChangeListener: return &kInkSelectionListener;
    case QE_IPageUpdateListener: return &kPageUpdateListener;
    case QE_IPageDirectUpdateListener: return &kPageDirectListener;
    default: return nullptr;
  }
}

}  // namespace

int32_t resyncStrokesItems(Context* c, void* object, int32_t notifyListeners) {
  PageSelection* s = self(object);
  {
    Busy busy(s);
    QeDomNode* layers = layersElement(c, s);
    uint32_t index = 0;
    bool ok = true;
    for (QeDomNode* n = layers ? dom(c)->firstChild(c, layers) : nullptr; ok && n; n = dom(c)->nextSibling(c, n)) {
      if (dom(c)->nodeType(c, n) != QE_DOM_ELEMENT_NODE) continue;
      if (index >= s->layerCount) break;
      NodeList* list = s->layers[index++];
      uint32_t cursor = 0;
      ok = forEachItem(c, s, n, [&](QeDomNode* item) {
        uint32_t at = 0;
        bool listed = false;
        for (uint32_t k = 0; k < list->count && !listed; ++k)
          if (list->data[k] == item) {
            listed = true;
            at = k;
          }
        if (isNamed(c, item, s->names.strokes)) {
          const int64_t tag = tagOf(c, s, item);
          void* segment = tagSegment(c, s, tag);
          if (segment && segmentsTouch(c, segment, s->inkSelection)) {
            if (!listed) {
              if (!listInsert(c, list, cursor, item)) return false;
              ++cursor;
            } else {
              cursor = at + 1;
            }
          } else if (listed && segment) {
            listRemoveAt(list, at);
          } else if (listed) {
            cursor = at + 1;
          }
          return true;
        }
        if (listed) cursor = at + 1;
        return true;
      });
    }
  }
  clearError(c);
  if (notifyListeners) changedAndTold(c, s);
  return 1;
}

const QePageSelectionMethods kMethods = {
    {{destroy, &kDescriptors[2]}, getInk, getSegments, toSegment},
    hit,
    selectLayer,
    selectItem,
    selectLayoutItem,
    selectLayoutGroup,
    selectLayoutIterator,
    select,
    selectByType,
    getInkSelection,
    getPage,
    suspendInk,
    resumeInk,
    resyncStrokesItems,
    rebuildInkFromItems,
    pageListenerAdded,
    pageListenerRemoved,
    onLayerUpdate,
    getLayerItems,
};

}  // namespace doc::selection

namespace doc {
namespace {
const QeConstructorTable kConstructors = {nullptr, nullptr, selection::construct, nullptr};
}
const QeClassRecord kPageSelectionClass = {selection::instanceSize, &selection::kMethods, &kConstructors,
                                           selection::getInterface, selection::getProperty, nullptr};
}  // namespace doc
