// The layout item iterator (QE_LayoutItemIterator): the item elements below a layer or group element in
// document order, with their records and extents. It makes no item objects. A listening iterator ends at
// the page's next layer update.
#include <cmath>
#include <cstring>
#include <limits>

#include "interfaces/entry.h"
#include "layout/layout.h"
#include "module/tables.h"
#include "page/page.h"
#include "qe/ink.h"

namespace doc::layout {
namespace {

struct ItemIterator {
  QeObjectHeader header;
  void* page;  // held
  void* tree;  // held
  QeDomNode* layout;
  QeDomNode* start;
  QeDomNode* current;  // null: at the end
  uint8_t listen;
  uint8_t valid;
  uint8_t registered;
  const char* atoms[7];  // "tag", "layer", "group", "strokes", "object", "guide", "image"
};
enum { kTag, kLayer, kGroup, kStrokes, kObject, kGuide, kImage };
ItemIterator* self(void* object) { return static_cast<ItemIterator*>(object); }

bool isItem(Context* c, const ItemIterator* it, const QeDomNode* node) {
  if (dom(c)->nodeType(c, node) != QE_DOM_ELEMENT_NODE) return false;
  const char* name = dom(c)->nodeName(c, node);
  return name == it->atoms[kStrokes] || name == it->atoms[kObject] || name == it->atoms[kGuide] ||
         name == it->atoms[kImage];
}

// Pre-order below the start element, never leaving it; iterative, so deep stored nesting is no danger.
// A node that has left the tree (no parent before the start is met) ends the walk.
QeDomNode* walk(Context* c, const ItemIterator* it, QeDomNode* node, bool examining) {
  while (node) {
    if (node == it->start && !examining) return nullptr;
    if (examining) {
      if (isItem(c, it, node)) return node;
      QeDomNode* child = dom(c)->firstChild(c, node);
      if (child) {
        node = child;
        continue;
      }
    }
    QeDomNode* sibling = dom(c)->nextSibling(c, node);
    if (sibling) {
      node = sibling;
      examining = true;
      continue;
    }
    node = dom(c)->parent(c, node);
    examining = false;
    if (node == it->start) return nullptr;
  }
  return nullptr;
}

// ---- implementation entries

int32_t isAtEnd(Context*, void* object) { return !self(object)->valid || !self(object)->current ? 1 : 0; }
int32_t next(Context* c, void* object) {
  ItemIterator* it = self(object);
  if (!it->valid) {
    services(c)->memory->reportError(c, QE_INVALID_STATE, "iterator is not valid anymore");
    return 0;
  }
  if (it->current) it->current = walk(c, it, it->current, false);
  return 1;
}
int32_t equals(Context*, void* object, void* other) {
  return self(object)->start == self(other)->start && self(object)->current == self(other)->current ? 1 : 0;
}
void* getTree(Context*, void* object) { return self(object)->tree; }
QeDomNode* current(Context*, void* object) { return self(object)->current; }
int32_t getData(Context* c, void* object, QeLayoutItemData* out) {
  ItemIterator* it = self(object);
  if (!it->valid || !it->current) return 0;
  return kLayoutMethods.readLayoutItem(c, it->tree, it->current, out);
}

// ---- extents

constexpr float kFloatMax = 3.4028235e38f;

float floatAttribute(Context* c, const QeDomNode* node, const char* name, float fallback) {
  const double d = dom(c)->getDoubleAttribute(c, node, name, fallback);
  if (std::isnan(d)) return fallback;
  return static_cast<float>(d > kFloatMax ? kFloatMax : d < -kFloatMax ? -kFloatMax : d);
}
int64_t intAttribute(Context* c, const QeDomNode* node, const char* name, int64_t fallback) {
  return dom(c)->getInt64Attribute(c, node, name, fallback);
}

// The page box that guide positions refer to: "/page/layout"'s box, when it reads.
bool pageBox(Context* c, const QeDomNode* set, float box[4]) {
  const QeDomNode* node = set;
  for (int k = 0; k < 3 && node; ++k) {
    if (dom(c)->nodeType(c, node) == QE_DOM_DOCUMENT_NODE) return false;
    node = dom(c)->parent(c, node);
  }
  if (!node || dom(c)->nodeType(c, node) != QE_DOM_ELEMENT_NODE) return false;
  const char* name = dom(c)->nodeName(c, node);
  if (!name || std::strcmp(name, "page") != 0) return false;
  QeDomNode* layout = dom(c)->firstChildElement(c, node, "layout");
  return layout && readBox(c, layout, &box[0], &box[1], &box[2], &box[3]);
}

// Moves `value` by the box: codes 1 (y) and 2 (y + height) for a y value, 3 (x) and 4 (x + width) for an x
// value; a value still at its default extreme stays.
void place(float& value, int64_t code, const float box[4], bool xValue, float extreme) {
  if (value == extreme) return;
  if (!xValue && code == 1) value += box[1];
  if (!xValue && code == 2) value += box[1] + box[3];
  if (xValue && code == 3) value += box[0];
  if (xValue && code == 4) value += box[0] + box[2];
}

}  // namespace

void readContentGuide(Context* c, const QeDomNode* set, QeGuideData* out, QeGuidePositioning* positioning) {
  const char* name = dom(c)->nodeName(c, set);
  out->type = sameText(name, "horizontalLineSet") ? 0 : sameText(name, "verticalLineSet") ? 1 : -1;
  const char* purpose = storedText(c, set, "purpose");
  static const char* const kPurposes[] = {"baseline", "midline", "ascender", "descender", "staff"};
  out->purpose = 0;
  for (int k = 0; k < 5; ++k)
    if (sameText(purpose, kPurposes[k])) out->purpose = k + 1;
  const bool horizontal = out->type == 0;
  out->origin = floatAttribute(c, set, horizontal ? "y0" : "x0", 0);
  out->spacing = floatAttribute(c, set, horizontal ? "dy" : "dx", 0);
  auto saturated = [](int64_t v) {
    return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
  };
  out->count = saturated(intAttribute(c, set, "count", 1));
  out->first = saturated(intAttribute(c, set, "first", 0));
  out->beginBound = floatAttribute(c, set, horizontal ? "x1" : "y1", -kFloatMax);
  out->endBound = floatAttribute(c, set, horizontal ? "x2" : "y2", kFloatMax);
  const int64_t zero = intAttribute(c, set, "zeroIndexedPos", 0);
  const int64_t lineBegin = intAttribute(c, set, "lineBegPos", 0);
  const int64_t lineEnd = intAttribute(c, set, "lineEndPos", 0);
  if (positioning)
    *positioning = {saturated(zero), saturated(lineBegin), saturated(lineEnd)};
  float box[4];
  if ((zero || lineBegin || lineEnd) && pageBox(c, set, box)) {
    // The origin runs across the lines' direction; the line ends along it.
    place(out->origin, zero, box, !horizontal, std::numeric_limits<float>::quiet_NaN());
    place(out->beginBound, lineBegin, box, horizontal, -kFloatMax);
    place(out->endBound, lineEnd, box, horizontal, kFloatMax);
  }
}

QeExtent guideExtent(const QeGuideData& g) {
  const float low = g.origin + g.spacing * static_cast<float>(g.first);
  float high = kFloatMax;
  if (g.count > 0) high = g.origin + g.spacing * static_cast<float>(int64_t{g.first} + g.count - 1);
  // Negative spacing: the bounds are ordered, so the set is never taken for an empty extent.
  const float across[2] = {g.count > 0 ? std::fmin(low, high) : low, g.count > 0 ? std::fmax(low, high) : high};
  const float along[2] = {std::fmin(g.beginBound, g.endBound), std::fmax(g.beginBound, g.endBound)};
  if (g.type == 0) return {along[0], across[0], along[1], across[1]};
  return {across[0], along[0], across[1], along[1]};
}

namespace {

bool guideBounds(Context* c, ItemIterator* it, const char* ref, QeExtent* b) {
  QeDomNode* set = nullptr;
  auto first = [](Context*, QeDomNode* node, void* user) -> int32_t {
    *static_cast<QeDomNode**>(user) = node;
    return 1;
  };
  if (!ref || dom(c)->forEachMatch(c, it->tree, nullptr, first, &set, "/page/content/guides/*[@id=%s]", ref) != 1 ||
      !set)
    return false;
  QeGuideData data{};
  readContentGuide(c, set, &data, nullptr);
  *b = guideExtent(data);
  return true;
}

float defaultPenWidth(Context* c, ItemIterator* it) {
  void* manager = page::methodsOf(it->page)->getStyleManager(c, it->page);
  if (!manager) return 0;
  const auto* m = static_cast<const QeStyleManagerMethods*>(static_cast<QeObjectHeader*>(manager)->methods);
  QeInkStyle style{};
  return m->defaultStyle && m->defaultStyle(c, manager, &style) ? style.width : 0;
}

// The box of the strokes that carry the tag, through the ink's client tables; a tag the ink does not hold
// fails, one without strokes measures empty. Padded by the widest pen of the tag.
bool strokesBounds(Context* c, ItemIterator* it, int64_t tag, QeExtent* b) {
  void* ink = nullptr;
  if (tag == -1 || !pageTree(c, it->page, nullptr, &ink) || !ink) return false;
  const auto* inks = static_cast<const QeZOrePrivApi*>(services(c)->types->getFunctionTable(c, QE_ZOrePriv));
  const auto* intervals =
      static_cast<const QeZOreIntervalsApi*>(services(c)->types->getFunctionTable(c, QE_ZOreIntervals));
  if (!inks || !intervals || !inks->getTagSegment || !intervals->getExtent) {
    report(c, QE_INVALID_STATE);
    return false;
  }
  _qeReference* inkRef = services(c)->references->newReference(c, ink, 0);
  _qeReference* segment = inkRef ? inks->getTagSegment(c->engine, inkRef, tag) : nullptr;
  bool ok = segment != nullptr;
  if (ok) {
    _qeExtent box{};
    const int32_t saved = services(c)->memory->exchangeError(c, 0);
    if (intervals->getExtent(c->engine, segment, &box) && box.xMin <= box.xMax && box.yMin <= box.yMax)
      *b = {box.xMin, box.yMin, box.xMax, box.yMax};
    services(c)->memory->exchangeError(c, saved);
  }
  if (ok && b->xmin <= b->xmax) {
    void* manager = page::methodsOf(it->page)->getStyleManager(c, it->page);
    const auto* styles =
        manager ? static_cast<const QeStyleManagerMethods*>(static_cast<QeObjectHeader*>(manager)->methods) : nullptr;
    const float w = styles && styles->maxTagStrokeWidth ? styles->maxTagStrokeWidth(c, manager, tag, 0) : 0;
    if (w > 0) *b = {b->xmin - w, b->ymin - w, b->xmax + w, b->ymax + w};
  }
  const int32_t code = services(c)->memory->exchangeError(c, 0);
  if (segment) services(c)->references->releaseReference(c, segment, 0);
  if (inkRef) services(c)->references->releaseReference(c, inkRef, 0);
  services(c)->memory->exchangeError(c, code);
  return ok;
}

int32_t getExtent(Context* c, void* object, QeExtent* extent) {
  ItemIterator* it = self(object);
  if (!it->valid || !it->current) {
    report(c, QE_NO_SUCH_ELEMENT);
    return 0;
  }
  QeLayoutItemData data{};
  if (!getData(c, object, &data)) return 0;
  QeExtent b = emptyExtent();
  bool ok = false;
  if (data.kind == QE_LAYOUT_ITEM_OBJECT) {
    const float x = data.u.object.x, y = data.u.object.y, w = data.u.object.width, h = data.u.object.height;
    if (!data.u.object.transform) {
      b = {x, y, x + w, y + h};
      ok = true;
    } else {
      double m[6];
      ok = kLayoutMethods.getTransform(c, it->page, it->layout, data.u.object.transform, m) != 0;
      const double xs[4] = {x, x + static_cast<double>(w), x + static_cast<double>(w), x};
      const double ys[4] = {y, y, y + static_cast<double>(h), y + static_cast<double>(h)};
      for (int k = 0; ok && k < 4; ++k) {
        const float px = static_cast<float>(m[0] * xs[k] + m[1] * ys[k] + m[2]);
        const float py = static_cast<float>(m[3] * xs[k] + m[4] * ys[k] + m[5]);
        if (std::isnan(px) || std::isnan(py)) ok = false;
        else widen(&b, {px, py, px, py});
      }
      if (!ok) b = emptyExtent();
    }
  } else if (data.kind == QE_LAYOUT_ITEM_GUIDE) {
    ok = guideBounds(c, it, data.u.guide.ref, &b);
    if (!ok) b = emptyExtent();
  } else {
    ok = strokesBounds(c, it, data.u.strokes.tag, &b);
  }
  if (ok && data.kind != QE_LAYOUT_ITEM_STROKES) {
    if (b.xmin > kFloatMax) b.xmin = kFloatMax;
    if (b.ymin > kFloatMax) b.ymin = kFloatMax;
    if (b.xmax <= -kFloatMax) b.xmax = -kFloatMax;
    if (b.ymax <= -kFloatMax) b.ymax = -kFloatMax;
  }
  if (ok && data.kind == QE_LAYOUT_ITEM_GUIDE) {
    const float w = defaultPenWidth(c, it);
    if (w > 0) {
      auto pad = [&](float& v, float by) {
        if (v != kFloatMax && v != -kFloatMax) v += by;
      };
      pad(b.xmin, -w);
      pad(b.ymin, -w);
      pad(b.xmax, w);
      pad(b.ymax, w);
    }
  }
  widen(extent, b);
  return ok ? 1 : 0;
}

// ---- page listener: a layer update ends a listening iterator

void ignore(Context*, void*, void*) {}
void onLayerUpdate(Context*, void* listener, void*, int32_t, const QeExtent*) {
  if (self(listener)->listen) self(listener)->valid = 0;
}
QePageUpdateListenerImpl makeListener() {
  QePageUpdateListenerImpl t{};
  t.onListenerAdded = ignore;
  t.onListenerRemoved = ignore;
  t.onLayerUpdate = onLayerUpdate;
  return t;
}
const QePageUpdateListenerImpl kListener = makeListener();

// ---- object

void destroy(Context* c, void* object) {
  ItemIterator* it = self(object);
  it->valid = 0;
  if (it->registered) {
    const int32_t saved = services(c)->memory->exchangeError(c, 0);
    page::methodsOf(it->page)->removeListener(c, it->page, object);
    services(c)->memory->exchangeError(c, saved);
    it->registered = 0;
  }
  drop(c, it->tree);
  drop(c, it->page);
  it->tree = it->page = nullptr;
  destroyBase(c, object, QE_IteratorBase);
}

// Every step after the base's construction; on failure the caller runs destroy.
bool initialise(Context* c, void* object, const QeLayoutItemIteratorParameters* block) {
  ItemIterator* it = self(object);
  it->listen = block->listen ? 1 : 0;
  it->layout = block->layout;
  it->start = block->start;
  it->current = nullptr;
  it->page = it->tree = nullptr;
  it->registered = it->valid = 0;
  if (!isA(c, block->page, QE_Page)) {
    report(c, QE_INVALID_OBJECT);
    return false;
  }
  it->page = hold(c, block->page);
  void* tree = nullptr;
  if (!it->page || !pageTree(c, it->page, &tree)) return false;
  it->tree = hold(c, tree);
  if (!it->tree) return false;
  if (it->listen) {
    if (!page::methodsOf(it->page)->addListener(c, it->page, object, 0)) return false;
    it->registered = 1;
  }
  static const char* const kNames[7] = {"tag", "layer", "group", "strokes", "object", "guide", "image"};
  for (int k = 0; k < 7; ++k)
    if (!(it->atoms[k] = dom(c)->intern(c, it->tree, kNames[k]))) return false;
  if (it->start && dom(c)->nodeType(c, it->start) == QE_DOM_ELEMENT_NODE) {
    const char* name = dom(c)->nodeName(c, it->start);
    if (isItem(c, it, it->start)) {
      it->current = it->start;
    } else if (name == it->atoms[kGroup] || name == it->atoms[kLayer]) {
      QeDomNode* child = dom(c)->firstChild(c, it->start);
      if (child) it->current = walk(c, it, child, true);
    }
  }
  it->valid = 1;
  return true;
}

int32_t construct(Context* c, void* object, const void* parameters, int32_t byteSize) {
  // Another size is refused without a report.
  if (byteSize != static_cast<int32_t>(sizeof(QeLayoutItemIteratorParameters)) || !parameters) return 0;
  if (!constructBase(c, object, QE_IteratorBase)) return 0;
  if (!initialise(c, object, static_cast<const QeLayoutItemIteratorParameters*>(parameters))) {
    const int32_t code = services(c)->memory->exchangeError(c, 0);
    destroy(c, object);
    services(c)->memory->exchangeError(c, code);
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
    case QE_IPageUpdateListener: return &kListener;
    case QE_IIterator: return &kIterator;
    default: return nullptr;
  }
}
uint32_t instanceSize() { return sizeof(ItemIterator); }

struct Methods {
  QeMethodTableHeader header;
  int32_t (*equals)(Context*, void*, void*);
  int32_t (*isAtEnd)(Context*, void*);
  int32_t (*next)(Context*, void*);
};
constexpr int kDescriptor = 100;
const Methods kMethods = {{destroy, &kDescriptors[kDescriptor]}, equals, isAtEnd, next};
const QeConstructorTable kConstructors = {nullptr, nullptr, construct, nullptr};

// ---- QE_ILayoutItemIterator (3228)

using QeRef = _qeReference*;
Context* context(QeRef engine) { return api::entryContext(engine); }
const QeLayoutItemIteratorImpl* implOf(Context* c, void* object) {
  return static_cast<const QeLayoutItemIteratorImpl*>(implementation(c, object, QE_ILayoutItemIterator));
}
Context* enter(QeRef e, QeRef reference, void** object, const QeLayoutItemIteratorImpl** impl) {
  Context* c = context(e);
  if (!c) return nullptr;
  *object = services(c)->references->resolveReference(c, reference);
  if (!*object) return nullptr;
  *impl = implOf(c, *object);
  if (!*impl || *impl == static_cast<const void*>(&kLayoutItemIteratorApi)) {
    report(c, QE_INVALID_OPERATION);
    return nullptr;
  }
  return c;
}

int32_t apiIsAtEnd(QeRef e, QeRef i) {
  void* it = nullptr;
  const QeLayoutItemIteratorImpl* impl = nullptr;
  Context* c = enter(e, i, &it, &impl);
  return c ? impl->isAtEnd(c, it) : -1;
}
int32_t apiNext(QeRef e, QeRef i) {
  void* it = nullptr;
  const QeLayoutItemIteratorImpl* impl = nullptr;
  Context* c = enter(e, i, &it, &impl);
  if (!c) return 0;
  if (impl->isAtEnd(c, it)) {
    report(c, QE_NO_SUCH_ELEMENT);
    return 0;
  }
  return impl->next(c, it);
}
int32_t apiGetData(QeRef e, QeRef i, QeLayoutItemData* out) {
  void* it = nullptr;
  const QeLayoutItemIteratorImpl* impl = nullptr;
  Context* c = enter(e, i, &it, &impl);
  if (!c) return 0;
  if (impl->isAtEnd(c, it)) {
    report(c, QE_NO_SUCH_ELEMENT);
    return 0;
  }
  if (!out) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  return impl->getData(c, it, out);
}
int32_t apiEquals(QeRef e, QeRef a, QeRef b) {
  Context* c = context(e);
  if (!c) return -1;
  auto resolve = [&](QeRef r, void** object, const QeLayoutItemIteratorImpl** impl) {
    *object = services(c)->references->resolveReference(c, r);
    if (!*object) return false;
    *impl = implOf(c, *object);
    if (!*impl || *impl == static_cast<const void*>(&kLayoutItemIteratorApi)) {
      report(c, QE_INVALID_OBJECT);
      return false;
    }
    return true;
  };
  void* x = nullptr;
  const QeLayoutItemIteratorImpl* xi = nullptr;
  if (a && !resolve(a, &x, &xi)) return -1;
  const bool xEnded = !x || xi->isAtEnd(c, x);
  if (!b) return xEnded ? 1 : 0;
  void* y = nullptr;
  const QeLayoutItemIteratorImpl* yi = nullptr;
  if (!resolve(b, &y, &yi)) return -1;
  if (yi->isAtEnd(c, y)) return xEnded ? 1 : 0;
  if (y == x) return 1;
  if (xEnded || xi != yi) return 0;
  return xi->equals(c, x, y);
}

}  // namespace
}  // namespace doc::layout

namespace doc {
const QeClassRecord kItemIteratorClass = {layout::instanceSize, &layout::kMethods.header, &layout::kConstructors,
                                          layout::getInterface, nullptr, nullptr};
const QeILayoutItemIterator kLayoutItemIteratorApi = {layout::apiIsAtEnd, layout::apiNext, layout::apiEquals,
                                                      layout::apiGetData};
}  // namespace doc
