// The page model (QE_PageModel): the page's two listener lists under one recursive lock, shared with the
// document pages over the page. Registration calls onListenerAdded with the lock held; a failed
// registration leaves no entry behind.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "layout/decoration.h"
#include "module/tables.h"
#include "package/document.h"
#include "page/page.h"
#include "qe/ink.h"

namespace doc::page {
namespace {

PageModel* modelOf(void* model) { return static_cast<PageModel*>(model); }

bool grow(Context* c, ListenerList& list) {
  if (list.count < list.capacity) return true;
  const double wanted = static_cast<double>(list.capacity) * 1.5;
  uint32_t capacity = static_cast<uint32_t>(wanted);
  if (capacity < list.count + 1) capacity = list.count + 1;
  void* grown = services(c)->memory->reallocateArray(c, list.items, sizeof(ListenerEntry), capacity);
  if (!grown) return false;
  list.items = static_cast<ListenerEntry*>(grown);
  list.capacity = capacity;
  return true;
}

int32_t find(const ListenerList& list, void* listener) {
  for (uint32_t k = 0; k < list.count; ++k)
    if (list.items[k].object == listener) return static_cast<int32_t>(k);
  return -1;
}

void removeAt(Context* c, ListenerList& list, uint32_t index) {
  if (list.items[index].strong) drop(c, list.items[index].object);
  for (uint32_t k = index + 1; k < list.count; ++k) list.items[k - 1] = list.items[k];
  --list.count;
}

bool append(Context* c, ListenerList& list, void* listener, int32_t strong, const void* table) {
  if (!grow(c, list)) return false;
  if (strong && !hold(c, listener)) return false;
  list.items[list.count++] = ListenerEntry{listener, static_cast<uint8_t>(strong ? 1 : 0), table};
  return true;
}

class Locked {
 public:
  Locked(Context* c, void* model) : c_(c), model_(model) { lockModel(c, model); }
  ~Locked() { unlockModel(c_, model_); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  Context* c_;
  void* model_;
};

}  // namespace

void lockModel(Context* c, void* model) {
  if (model) services(c)->locks->acquireLock(&modelOf(model)->lock);
}
void unlockModel(Context* c, void* model) {
  if (model) services(c)->locks->releaseLock(&modelOf(model)->lock);
}

int32_t addListener(Context* c, void* model, ListenerList& update, ListenerList& direct, void* owner, void* listener,
                    int32_t strong) {
  const auto* u = static_cast<const QePageUpdateListenerImpl*>(implementation(c, listener, QE_IPageUpdateListener));
  const auto* d =
      static_cast<const QePageDirectUpdateListenerImpl*>(implementation(c, listener, QE_IPageDirectUpdateListener));
  if (!u && !d) {
    services(c)->memory->reportError(c, QE_INVALID_OBJECT, "object is not a page listener");
    return 0;
  }
  Locked locked(c, model);
  if (find(update, listener) >= 0 || find(direct, listener) >= 0) {
    services(c)->memory->reportError(c, QE_INVALID_STATE, "object is already registered");
    return 0;
  }
  if (u && !append(c, update, listener, strong, u)) return 0;
  if (d && !append(c, direct, listener, strong, d)) {
    // No half registration: the update entry made by this call goes again.
    if (u) removeAt(c, update, update.count - 1);
    return 0;
  }
  if (u && u->onListenerAdded) u->onListenerAdded(c, listener, owner);
  if (d && d->onListenerAdded) d->onListenerAdded(c, listener, owner);
  return 1;
}

int32_t removeListener(Context* c, void* model, ListenerList& update, ListenerList& direct, void* owner, void* listener,
                       bool tellDirect) {
  if (!implementation(c, listener, QE_IPageUpdateListener) && !implementation(c, listener, QE_IPageDirectUpdateListener)) {
    services(c)->memory->reportError(c, QE_INVALID_OBJECT, "object is not a page listener");
    return 0;
  }
  Locked locked(c, model);
  bool found = false;
  for (ListenerList* list : {&update, &direct}) {
    const int32_t at = find(*list, listener);
    if (at < 0) continue;
    found = true;
    const ListenerEntry entry = list->items[at];
    // Kept alive for the call when the entry held its reference (never taken on a listener that is
    // going away: a document page removes itself while it is destroyed).
    if (entry.strong) hold(c, listener);
    if (list == &update) {
      const auto* u = static_cast<const QePageUpdateListenerImpl*>(entry.table);
      if (u->onListenerRemoved) u->onListenerRemoved(c, listener, owner);
    } else if (tellDirect) {
      const auto* d = static_cast<const QePageDirectUpdateListenerImpl*>(entry.table);
      if (d->onListenerRemoved) d->onListenerRemoved(c, listener, owner);
    }
    const int32_t now = find(*list, listener);
    if (now >= 0) removeAt(c, *list, static_cast<uint32_t>(now));
    if (entry.strong) drop(c, listener);
  }
  if (!found) {
    services(c)->memory->reportError(c, QE_INVALID_STATE, "object is not a listener on this page");
    return 0;
  }
  return 1;
}

void clearList(Context* c, ListenerList& list) {
  for (uint32_t k = 0; k < list.count; ++k)
    if (list.items[k].strong) drop(c, list.items[k].object);
  release(c, list.items);
  list = ListenerList{};
}

void moveLists(void* from, void* to) {
  if (!from || !to) return;
  PageModel* a = modelOf(from);
  PageModel* b = modelOf(to);
  b->update = a->update;
  b->direct = a->direct;
  a->update = ListenerList{};
  a->direct = ListenerList{};
}

int32_t modelAddListener(Context* c, void* model, void* listener, int32_t strong) {
  if (!model) {
    report(c, QE_INVALID_STATE);
    return 0;
  }
  PageModel* m = modelOf(model);
  return addListener(c, model, m->update, m->direct, m->page, listener, strong);
}
int32_t modelRemoveListener(Context* c, void* model, void* listener) {
  PageModel* m = modelOf(model);
  return removeListener(c, model, m->update, m->direct, m->page, listener);
}

// ---- queues, rectangles and dispatch

namespace {

constexpr float kMax = 3.40282347e38f;
constexpr QeExtent kEmpty = {kMax, kMax, -kMax, -kMax};
bool nonEmpty(const QeExtent& r) { return r.xmin < r.xmax && r.ymin < r.ymax; }
void widen(QeExtent& r, const QeExtent& e) {
  if (!nonEmpty(e)) return;
  r.xmin = std::min(r.xmin, e.xmin);
  r.ymin = std::min(r.ymin, e.ymin);
  r.xmax = std::max(r.xmax, e.xmax);
  r.ymax = std::max(r.ymax, e.ymax);
}

template <typename T>
bool push(Context* c, Array<T>& a, const T& value) {
  return appendTo(c, a, value);
}
template <typename T>
bool insertAt(Context* c, Array<T>& a, uint32_t at, const T& value) {
  // A "layer" element out of place (inside a layer of a hostile page) has an index past the list.
  if (at > a.count || !push(c, a, value)) return false;
  for (uint32_t k = a.count - 1; k > at; --k) a.data[k] = a.data[k - 1];
  a.data[at] = value;
  return true;
}
template <typename T>
void eraseAt(Array<T>& a, uint32_t at) {
  for (uint32_t k = at + 1; k < a.count; ++k) a.data[k - 1] = a.data[k];
  --a.count;
}

const QeDomServices* dom(Context* c) { return services(c)->dom; }
bool named(Context* c, const QeDomNode* node, const char* name) {
  return node && dom(c)->nodeType(c, node) == QE_DOM_ELEMENT_NODE && sameText(dom(c)->nodeName(c, node), name);
}
bool isField(Context* c, const QeDomNode* node) {
  for (const char* kind : {"textField", "shapeField", "mathField", "analyzerField", "musicField", "drawingField"})
    if (named(c, node, kind)) return true;
  return false;
}
bool isResult(Context* c, const QeDomNode* node) {
  for (const char* kind : {"textResult", "shapeResult", "mathResult", "analyzerResult", "analyzer2Result",
                           "analyzerClusterResult", "musicResult"})
    if (named(c, node, kind)) return true;
  return false;
}

int32_t findEntry(const Array<QueueEntry>& q, const QeDomNode* node) {
  for (uint32_t k = 0; k < q.count; ++k)
    if (q.data[k].node == node) return static_cast<int32_t>(k);
  return -1;
}

bool inBatchSet(PageModel* m, const QeDomNode* field) {
  for (uint32_t k = 0; k < m->batchFields.count; ++k)
    if (m->batchFields.data[k] == field) return true;
  return false;
}

bool queueNodeChange(Context* c, PageModel* m, Array<QueueEntry>& q, QeDomNode* node) {
  const bool removal = &q == &m->removedFields;
  if (removal) services(c)->locks->acquireLock(&m->removalLock);
  bool ok = true;
  if (findEntry(q, node) < 0) {
    QeDomNode* parent = dom(c)->nodeType(c, node) == QE_DOM_ELEMENT_NODE ? dom(c)->parent(c, node) : nullptr;
    ok = push(c, q, QueueEntry{node, parent, 0});
  }
  if (removal) services(c)->locks->releaseLock(&m->removalLock);
  return ok;
}

bool hasPending(PageModel* m) {
  return m->removedFields.count || m->resultChanges.count || m->areaChanges.count || m->inputUpdates.count ||
         m->resultUpdates.count || nonEmpty(m->dirty);
}

// 1 below the layout, 2 below the content (the field's changes queued), 0 elsewhere, -1 on failure.
int32_t classifyNode(Context* c, PageModel* m, QeDomNode* node) {
  QeDomNode* field = nullptr;
  bool results = false, input = false, structure = false;
  for (QeDomNode* n = node; n; n = dom(c)->parent(c, n)) {
    if (isField(c, n) && !field) field = n;
    if (isResult(c, n)) {
      results = true;
      field = dom(c)->parent(c, n);
    } else if (named(c, n, "input")) {
      input = true;
      field = dom(c)->parent(c, n);
    } else if (named(c, n, "textStructure")) {
      structure = true;
      field = dom(c)->parent(c, n);
    }
    if (named(c, n, "content")) {
      if (field) {
        const bool batch = m->batchDepth > 0 && !inBatchSet(m, field);
        bool ok = true;
        if (results)
          ok = batch ? queueNodeChange(c, m, m->batchResultUpdates, field)
                     : queueNodeChange(c, m, m->resultUpdates, field) && queueNodeChange(c, m, m->resultChanges, field);
        if (ok && input) ok = queueNodeChange(c, m, batch ? m->batchInputUpdates : m->inputUpdates, field);
        if (ok && structure)
          ok = queueNodeChange(c, m, batch ? m->batchStructureUpdates : m->structureUpdates, field);
        if (!ok) return -1;
      }
      return 2;
    }
    if (named(c, n, "layout")) return 1;
  }
  return 0;
}

void queueActiveAreaChange(Context* c, PageModel* m, QeDomNode* area, int32_t change) {
  QeDomNode* idNode = dom(c)->getAttributeNode(c, area, "id");
  const char* id = idNode ? dom(c)->nodeText(c, idNode) : nullptr;
  clearError(c);
  for (uint32_t k = 0; k < m->areaChanges.count; ++k) {
    AreaChange& entry = m->areaChanges.data[k];
    bool match = entry.area == area;
    if (!match && id && change != 1) {
      QeDomNode* other = dom(c)->getAttributeNode(c, entry.area, "id");
      match = other && sameText(dom(c)->nodeText(c, other), id);
      clearError(c);
    }
    if (!match) continue;
    if (change == 2 && entry.change == 0) {
      eraseAt(m->areaChanges, k);
      return;
    }
    entry.change = change == 0 && entry.change == 2 ? 1 : change;
    entry.area = area;
    return;
  }
  push(c, m->areaChanges, AreaChange{area, change});
}

// Index of the node's layer among the children of "layers", or -1.
int32_t layerIndexOf(Context* c, QeDomNode* node) {
  QeDomNode* layer = node;
  while (layer && !named(c, layer, "layer")) layer = dom(c)->parent(c, layer);
  if (!layer) return -1;
  QeDomNode* parent = dom(c)->parent(c, layer);
  int32_t index = 0;
  for (QeDomNode* n = parent ? dom(c)->firstChild(c, parent) : nullptr; n; n = dom(c)->nextSibling(c, n), ++index)
    if (n == layer) return index;
  return -1;
}

float floatAttribute(Context* c, const QeDomNode* e, const char* name) {
  const double v = dom(c)->getDoubleAttribute(c, e, name, 0.0);
  clearError(c);
  return static_cast<float>(v);
}

// The transform named by an item's "transform": x' = a x + b y + c, y' = d x + e y + f.
bool transformOf(Context* c, PageModel* m, const QeDomNode* item, double t[6]) {
  QeDomNode* attribute = dom(c)->getAttributeNode(c, item, "transform");
  const char* id = attribute ? dom(c)->nodeText(c, attribute) : nullptr;
  clearError(c);
  if (!id || !m->layout) return false;
  QeDomNode* found = nullptr;
  dom(c)->forEachMatch(
      c, m->tree, m->layout,
      [](Context*, QeDomNode* n, void* user) -> int32_t {
        *static_cast<QeDomNode**>(user) = n;
        return 0;
      },
      &found, "./transforms/transform[@id=%s]", id);
  clearError(c);
  if (!found) return false;
  const char* names[6] = {"a", "b", "c", "d", "e", "f"};
  const double identity[6] = {1, 0, 0, 0, 1, 0};
  for (int k = 0; k < 6; ++k) {
    t[k] = dom(c)->getDoubleAttribute(c, found, names[k], identity[k]);
    clearError(c);
  }
  return true;
}

// The extent of an image or object item: its box, through its transform. All four corners are mapped and
// their box taken: two corners are wrong under rotation or flip.
bool itemExtent(Context* c, PageModel* m, const QeDomNode* item, QeExtent& r) {
  const float x = floatAttribute(c, item, "x"), y = floatAttribute(c, item, "y");
  const float w = floatAttribute(c, item, "width"), h = floatAttribute(c, item, "height");
  if (x + w == x || y + h == y) return false;
  QeExtent box = {x, y, x + w, y + h};
  double t[6];
  if (transformOf(c, m, item, t)) {
    QeExtent mapped = kEmpty;
    const double xs[2] = {box.xmin, box.xmax}, ys[2] = {box.ymin, box.ymax};
    for (double px : xs)
      for (double py : ys) {
        const auto mx = static_cast<float>(t[0] * px + t[1] * py + t[2]);
        const auto my = static_cast<float>(t[3] * px + t[4] * py + t[5]);
        mapped.xmin = std::min(mapped.xmin, mx);
        mapped.ymin = std::min(mapped.ymin, my);
        mapped.xmax = std::max(mapped.xmax, mx);
        mapped.ymax = std::max(mapped.ymax, my);
      }
    box = mapped;
  }
  widen(r, box);
  return true;
}


// ---- guide line sets

struct LineSet {
  bool horizontal;
  float origin, spacing, begin, end;
  int64_t count, first;
};

float floatOr(Context* c, const QeDomNode* e, const char* name, float fallback) {
  if (!dom(c)->getAttributeNode(c, e, name)) {
    clearError(c);
    return fallback;
  }
  const double v = dom(c)->getDoubleAttribute(c, e, name, fallback);
  clearError(c);
  return static_cast<float>(v);
}
int64_t intOr(Context* c, const QeDomNode* e, const char* name, int64_t fallback) {
  const int64_t v = dom(c)->getInt64Attribute(c, e, name, fallback);
  clearError(c);
  return v;
}

// The box of an element from its x, y, width and height, when it has them.
bool boxOf(Context* c, const QeDomNode* e, QeExtent& box) {
  if (!e || !dom(c)->getAttributeNode(c, e, "width") || !dom(c)->getAttributeNode(c, e, "height")) {
    clearError(c);
    return false;
  }
  const float x = floatOr(c, e, "x", 0), y = floatOr(c, e, "y", 0);
  box = {x, y, floatOr(c, e, "width", 0), floatOr(c, e, "height", 0)};  // x, y, w, h
  return true;
}

LineSet readLineSet(Context* c, const QeDomNode* set) {
  LineSet l{};
  l.horizontal = named(c, set, "horizontalLineSet");
  l.origin = floatOr(c, set, l.horizontal ? "y0" : "x0", 0);
  l.spacing = floatOr(c, set, l.horizontal ? "dy" : "dx", 0);
  l.count = intOr(c, set, "count", 1);
  l.first = intOr(c, set, "first", 0);
  l.begin = floatOr(c, set, l.horizontal ? "x1" : "y1", -kMax);
  l.end = floatOr(c, set, l.horizontal ? "x2" : "y2", kMax);
  const int64_t zero = intOr(c, set, "zeroIndexedPos", 0), beg = intOr(c, set, "lineBegPos", 0),
                end = intOr(c, set, "lineEndPos", 0);
  if (!zero && !beg && !end) return l;
  // Relative positions against the page's layout box (set, guides, content, page).
  QeDomNode* pageNode = dom(c)->parent(c, set);
  for (int k = 0; k < 2 && pageNode; ++k) pageNode = dom(c)->parent(c, pageNode);
  QeExtent b;
  if (!named(c, pageNode, "page") || !boxOf(c, dom(c)->firstChildElement(c, pageNode, "layout"), b)) return l;
  const float px = b.xmin, py = b.ymin, pw = b.xmax, ph = b.ymax;
  auto across = [&](int64_t how, float& v) {  // along y for a horizontal set
    if (how == 1) v += l.horizontal ? py : px;
    if (how == 2 && l.horizontal) v += py + ph;
  };
  auto shift = [&](int64_t how, float& v, bool alongX) {
    if (v == -kMax || v == kMax) return;
    if (alongX) {
      if (how == 3) v += px;
      if (how == 4) v += px + pw;
    } else {
      if (how == 1) v += py;
      if (how == 2) v += py + ph;
    }
  };
  if (l.horizontal) {
    if (zero == 1 || zero == 2) across(zero, l.origin);
    shift(beg, l.begin, true);
    shift(end, l.end, true);
  } else {
    if (zero == 3) l.origin += px;
    if (zero == 4) l.origin += px + pw;
    shift(beg, l.begin, false);
    shift(end, l.end, false);
  }
  return l;
}

float lineAt(const LineSet& l, int64_t index) {
  const double v = static_cast<double>(l.origin) + static_cast<double>(index) * l.spacing;
  return static_cast<float>(std::clamp(v, -static_cast<double>(kMax), static_cast<double>(kMax)));
}
float lastLine(const LineSet& l, int64_t first) { return l.count <= 0 ? kMax : lineAt(l, first + l.count - 1); }

float guideMargin(Context* c, PageModel* m) {
  void* manager = m->page ? recordOf(m->page)->styleManager : nullptr;
  if (!manager) return 0;
  const auto* styles = static_cast<const QeStyleManagerMethods*>(static_cast<const QeObjectHeader*>(manager)->methods);
  const float margin = styles->maxStrokeWidth(c, manager, nullptr, 0) / 2;
  clearError(c);
  return margin > 0 ? margin : 0;
}

QeExtent spanOf(const LineSet& l, float low, float high) {
  const float a = std::min(l.begin, l.end), b = std::max(l.begin, l.end);
  return l.horizontal ? QeExtent{a, low, b, high} : QeExtent{low, a, high, b};
}

void widenByMargin(QeExtent& r, float margin) {
  if (margin <= 0) return;
  r.xmin -= margin;
  r.ymin -= margin;
  r.xmax += margin;
  r.ymax += margin;
}

// The extent of a layout guide: its line set's lines, clipped to ten layout sizes around the layout.
bool guideExtent(Context* c, PageModel* m, const QeDomNode* guide, QeExtent& r) {
  QeDomNode* ref = dom(c)->getAttributeNode(c, guide, "ref");
  const char* id = ref ? dom(c)->nodeText(c, ref) : nullptr;
  QeDomNode* pageNode = m->layout ? dom(c)->parent(c, m->layout) : nullptr;
  QeDomNode* content = pageNode ? dom(c)->firstChildElement(c, pageNode, "content") : nullptr;
  QeDomNode* guides = content ? dom(c)->firstChildElement(c, content, "guides") : nullptr;
  QeDomNode* set = guides && id ? dom(c)->findByAttribute(c, guides, "id", id) : nullptr;
  clearError(c);
  if (!set || set == guides) return false;
  const LineSet l = readLineSet(c, set);
  QeExtent e = spanOf(l, lineAt(l, l.first), lastLine(l, l.first));
  QeExtent b;
  if (boxOf(c, m->layout, b)) {
    const float lx = b.xmin - 10 * b.xmax, hx = b.xmin + 11 * b.xmax;
    const float ly = b.ymin - 10 * b.ymax, hy = b.ymin + 11 * b.ymax;
    auto clip = [](float& low, float& high, float lo, float hi) {
      low = low >= hi ? hi : low < lo ? lo : low;
      high = high <= lo ? lo : high >= hi ? hi : high;
    };
    clip(e.xmin, e.xmax, lx, hx);
    clip(e.ymin, e.ymax, ly, hy);
    if (e.xmin == e.xmax && e.ymin == e.ymax) return true;
  }
  widenByMargin(e, guideMargin(c, m));
  widen(r, e);
  return true;
}

// A line set's `first` changes: the lines before and after, on the page and every layer.
void markLineSetDirty(Context* c, PageModel* m, const QeDomNode* set, int64_t otherFirst) {
  const LineSet l = readLineSet(c, set);
  const float a = lineAt(l, l.first), b = lineAt(l, otherFirst);
  QeExtent e = a >= b ? spanOf(l, b, lastLine(l, l.first)) : spanOf(l, a, lastLine(l, otherFirst));
  widenByMargin(e, guideMargin(c, m));
  widen(m->dirty, e);
  for (uint32_t k = 0; k < m->layerRects.count; ++k) widen(m->layerRects.data[k], e);
}

// A line set's `count` changes: the lines between the last line now and the last line of the other count.
void markLineSetCountDirty(Context* c, PageModel* m, const QeDomNode* set, int64_t otherCount) {
  const LineSet l = readLineSet(c, set);
  auto last = [&](int64_t count) { return count <= 0 ? kMax : lineAt(l, l.first + count - 1); };
  const float a = last(l.count), b = last(otherCount);
  QeExtent e = spanOf(l, std::min(a, b), std::max(a, b));
  widenByMargin(e, guideMargin(c, m));
  widen(m->dirty, e);
  for (uint32_t k = 0; k < m->layerRects.count; ++k) widen(m->layerRects.data[k], e);
}

QeExtent strokeBox(Context* c, PageModel* m, void* item);

// The extent of a strokes element: the strokes of the ink tag it names (none for no tag, -1, or a tag
// the ink does not have).
bool strokesExtent(Context* c, PageModel* m, const QeDomNode* element, QeExtent& r) {
  const int64_t tag = dom(c)->getInt64Attribute(c, element, "tag", -1);
  clearError(c);
  if (tag < 0 || !m->ink) return false;
  const auto* inks = static_cast<const QeZOrePrivApi*>(services(c)->types->getFunctionTable(c, QE_ZOrePriv));
  _qeReference* ink = inks ? services(c)->references->newReference(c, m->ink, 0) : nullptr;
  _qeReference* segment = ink ? inks->getTagSegment(c->engine, ink, tag) : nullptr;
  bool found = segment != nullptr;
  // The box of the tag's ink, widened by half the widest pen of its strokes.
  const auto* intervals = static_cast<const QeZOreIntervalsApi*>(services(c)->types->getFunctionTable(c, QE_ZOreIntervals));
  _qeExtent extent{};
  if (segment && intervals && intervals->getExtent(c->engine, segment, &extent)) {
    QeExtent box = {extent.xMin, extent.yMin, extent.xMax, extent.yMax};
    void* manager = m->page ? recordOf(m->page)->styleManager : nullptr;
    if (manager && nonEmpty(box)) {
      const auto* styles =
          static_cast<const QeStyleManagerMethods*>(static_cast<const QeObjectHeader*>(manager)->methods);
      const float margin = styles->maxTagStrokeWidth(c, manager, tag, 0) / 2;
      if (margin > 0) box = {box.xmin - margin, box.ymin - margin, box.xmax + margin, box.ymax + margin};
    }
    widen(r, box);
  }
  if (segment) services(c)->references->releaseReference(c, segment, 0);
  if (ink) services(c)->references->releaseReference(c, ink, 0);
  clearError(c);
  return found;
}

bool elementExtent(Context* c, PageModel* m, QeDomNode* element, QeExtent& r) {
  if (named(c, element, "image") || named(c, element, "object")) return itemExtent(c, m, element, r);
  if (named(c, element, "guide")) return guideExtent(c, m, element, r);
  if (named(c, element, "strokes")) return strokesExtent(c, m, element, r);
  if (named(c, element, "layer")) {
    struct Walk {
      Context* c;
      PageModel* m;
      QeExtent* r;
      bool any;
    } walk{c, m, &r, false};
    dom(c)->forEachMatch(
        c, m->tree, element,
        [](Context* cc, QeDomNode* n, void* user) -> int32_t {
          auto* w = static_cast<Walk*>(user);
          if (elementExtent(cc, w->m, n, *w->r)) w->any = true;
          return 1;
        },
        &walk, ".//*[self::strokes or self::image or self::object or self::guide]");
    clearError(c);
    return walk.any;
  }
  return false;
}

// The node's box widens the page's dirty rectangle and its layer's.
void markNodeDirty(Context* c, PageModel* m, QeDomNode* node) {
  const int32_t layer = layerIndexOf(c, node);
  QeExtent box = kEmpty;
  if (!elementExtent(c, m, node, box)) {
    const float x = floatAttribute(c, node, "x"), y = floatAttribute(c, node, "y");
    const float w = floatAttribute(c, node, "width"), h = floatAttribute(c, node, "height");
    if (w != 0 && h != 0) box = {x, y, x + w, y + h};
  }
  if (!nonEmpty(box)) return;
  widen(m->dirty, box);
  if (layer >= 0 && static_cast<uint32_t>(layer) < m->layerRects.count) widen(m->layerRects.data[layer], box);
}

void recomputeLayers(Context* c, PageModel* m) {
  QeDomNode* layers = m->layout ? dom(c)->firstChildElement(c, m->layout, "layers") : nullptr;
  uint32_t k = 0;
  for (QeDomNode* n = layers ? dom(c)->firstChildElement(c, layers, nullptr) : nullptr;
       n && k < m->layerRects.count; n = dom(c)->nextSibling(c, n), ++k) {
    m->layerRects.data[k] = kEmpty;
    elementExtent(c, m, n, m->layerRects.data[k]);
    widen(m->dirty, m->layerRects.data[k]);
  }
}

// "G" and the group element's address in hexadecimal: the same group keeps its id while the page is loaded.
void notifyLayoutGroupChanged(Context* c, PageModel* m, QeDomNode* group, int32_t status, const char* extra) {
  char id[20];
  std::snprintf(id, sizeof id, "G%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(group)));
  lockModel(c, m);
  const uint32_t n = m->direct.count;
  ListenerEntry small[32];
  ListenerEntry* copy = n <= 32 ? small : static_cast<ListenerEntry*>(allocate(c, n * sizeof(ListenerEntry)));
  if (copy) {
    for (uint32_t k = 0; k < n; ++k) copy[k] = m->direct.items[k];
    for (uint32_t k = 0; k < n; ++k) {
      const auto* t = static_cast<const QePageDirectUpdateListenerImpl*>(copy[k].table);
      if (t->onLayoutGroupChanged) t->onLayoutGroupChanged(c, copy[k].object, m->page, id, status, extra);
    }
    if (copy != small) release(c, copy);
  }
  unlockModel(c, m);
}

bool attached(Context* c, PageModel* m, QeDomNode* node) {
  QeDomNode* top = dom(c)->documentNode(c, m->tree);
  for (QeDomNode* n = node; n; n = dom(c)->parent(c, n))
    if (n == top) return true;
  return false;
}

bool pendingRemoval(Context* c, PageModel* m, QeDomNode* node) {
  services(c)->locks->acquireLock(&m->removalLock);
  const bool found = findEntry(m->removedFields, node) >= 0;
  services(c)->locks->releaseLock(&m->removalLock);
  return found;
}

void dispatch(Context* c, PageModel* m) {
  void* tree = m->tree;
  lockModel(c, m);
  const uint32_t n = m->update.count;
  ListenerEntry small[32];
  ListenerEntry* copy = n <= 32 ? small : static_cast<ListenerEntry*>(allocate(c, n * sizeof(ListenerEntry)));
  const uint32_t size = copy ? n : 0;
  clearError(c);
  for (uint32_t k = 0; k < size; ++k) copy[k] = m->update.items[k];
  auto each = [&](auto call) {
    for (uint32_t k = 0; k < size; ++k) call(copy[k].object, static_cast<const QePageUpdateListenerImpl*>(copy[k].table));
  };
  do {
    each([&](void* l, const QePageUpdateListenerImpl* t) {
      if (t->onUpdateBegin)
        t->onUpdateBegin(c, l, m->page, tree, static_cast<int32_t>(m->removedFields.count),
                         static_cast<int32_t>(m->resultUpdates.count), static_cast<int32_t>(m->inputUpdates.count));
    });
    do {
      services(c)->locks->acquireLock(&m->removalLock);
      while (m->removedFields.count) {
        const QueueEntry e = m->removedFields.data[--m->removedFields.count];
        each([&](void* l, const QePageUpdateListenerImpl* t) {
          if (t->onContentFieldRemoved) t->onContentFieldRemoved(c, l, m->page, tree, e.node, e.parent);
        });
      }
      services(c)->locks->releaseLock(&m->removalLock);
      for (uint32_t k = m->resultChanges.count; k-- > 0;) {
        QeDomNode* node = m->resultChanges.data[k].node;
        if (pendingRemoval(c, m, node) || !attached(c, m, node)) continue;
        each([&](void* l, const QePageUpdateListenerImpl* t) {
          if (t->onContentFieldResultChanged) t->onContentFieldResultChanged(c, l, m->page, tree, node);
        });
      }
      while (m->areaChanges.count) {
        const AreaChange e = m->areaChanges.data[--m->areaChanges.count];
        each([&](void* l, const QePageUpdateListenerImpl* t) {
          if (t->onActiveAreaUpdate) t->onActiveAreaUpdate(c, l, m->page, tree, e.area, e.change);
        });
      }
      while (m->inputUpdates.count) {
        QeDomNode* node = m->inputUpdates.data[--m->inputUpdates.count].node;
        if (pendingRemoval(c, m, node) || !attached(c, m, node)) continue;
        each([&](void* l, const QePageUpdateListenerImpl* t) {
          if (t->onContentFieldInputUpdate) t->onContentFieldInputUpdate(c, l, m->page, tree, node);
        });
      }
      while (m->resultUpdates.count) {
        QeDomNode* node = m->resultUpdates.data[--m->resultUpdates.count].node;
        if (pendingRemoval(c, m, node) || !attached(c, m, node)) continue;
        each([&](void* l, const QePageUpdateListenerImpl* t) {
          if (t->onContentFieldResultUpdate) t->onContentFieldResultUpdate(c, l, m->page, tree, node);
        });
      }
      m->structureUpdates.count = 0;
      // Result groups: bit 0 live, bit 1 last of its siblings, bit 2 first.
      Array<QueueEntry>& rc = m->resultChanges;
      for (uint32_t k = 0; k < rc.count; ++k)
        rc.data[k].flags = !pendingRemoval(c, m, rc.data[k].node) && attached(c, m, rc.data[k].node) ? 1u : 0u;
      for (uint32_t k = 0; k < rc.count; ++k) {
        if (!(rc.data[k].flags & 1)) continue;
        bool later = false, earlier = false;
        for (uint32_t j = 0; j < rc.count; ++j)
          if (j != k && (rc.data[j].flags & 1) && rc.data[j].parent == rc.data[k].parent) (j > k ? later : earlier) = true;
        if (!later) rc.data[k].flags |= 2;
        if (!earlier) rc.data[k].flags |= 4;
      }
      while (rc.count) {
        const QueueEntry e = rc.data[--rc.count];
        if (!(e.flags & 1)) continue;
        each([&](void* l, const QePageUpdateListenerImpl* t) {
          if (t->onContentFieldResultGroupUpdate)
            t->onContentFieldResultGroupUpdate(c, l, m->page, tree, e.node, (e.flags >> 1) & 1, (e.flags >> 2) & 1);
        });
      }
      // Decorations whose outlines changed are redrawn where they were and are; the ones the area touches
      // are redrawn whole.
      void* decorations = m->page ? recordOf(m->page)->decorations : nullptr;
      if (decorations) {
        const int32_t code = services(c)->memory->exchangeError(c, 0);
        const QeDecorationGeometryMethods* g = layout::decorationMethods(decorations);
        g->update(c, decorations, &m->dirty);
        if (nonEmpty(m->dirty)) {
          const QeDecorationRegions layers = {m->layerRects.data, m->layerRects.count};
          g->expandRegions(c, decorations, &m->dirty, &layers);
        }
        services(c)->memory->exchangeError(c, code);
      }
      // Taken and reset before the calls: what listeners change meanwhile is delivered in the next cycle.
      if (nonEmpty(m->dirty)) {
        const QeExtent dirty = m->dirty;
        m->dirty = kEmpty;
        Array<QeExtent> layers = m->layerRects;
        QeExtent smallLayers[16];
        QeExtent* taken = layers.count <= 16 ? smallLayers
                                             : static_cast<QeExtent*>(allocate(c, layers.count * sizeof(QeExtent)));
        const uint32_t layerCount = taken ? layers.count : 0;
        for (uint32_t k = 0; k < layerCount; ++k) taken[k] = layers.data[k];
        for (uint32_t k = 0; k < m->layerRects.count; ++k) m->layerRects.data[k] = kEmpty;
        each([&](void* l, const QePageUpdateListenerImpl* t) {
          if (t->onLayoutUpdate) t->onLayoutUpdate(c, l, m->page, &dirty);
        });
        for (uint32_t k = 0; k < layerCount; ++k) {
          if (!nonEmpty(taken[k])) continue;
          const QeExtent rect = taken[k];
          each([&](void* l, const QePageUpdateListenerImpl* t) {
            if (t->onLayerUpdate) t->onLayerUpdate(c, l, m->page, static_cast<int32_t>(k), &rect);
          });
        }
        if (taken && taken != smallLayers) release(c, taken);
      }
    } while (hasPending(m));
    if (!size) break;
    each([&](void* l, const QePageUpdateListenerImpl* t) {
      if (t->onUpdateEnd) t->onUpdateEnd(c, l, m->page, tree);
    });
  } while (hasPending(m));
  if (copy && copy != small) release(c, copy);
  unlockModel(c, m);
}

void flushUpdates(Context* c, PageModel* m, int32_t quiet) {
  if (!m->tree || !m->ink || quiet || m->depth != 1) {
    --m->depth;
    return;
  }
  if (!hasPending(m)) {
    m->depth = 0;
    return;
  }
  dispatch(c, m);
  --m->depth;
}

// ---- tree listener

PageModel* self(void* listener) { return modelOf(listener); }

// A "tag" attribute that goes or changes takes its ink tag with it.
void notePendingTag(Context* c, PageModel* m, QeDomNode* element, QeDomNode* attribute) {
  if (!attribute || !sameText(dom(c)->nodeName(c, attribute), "tag") || m->batchDepth > 0) return;
  m->pendingTag = dom(c)->getInt64Attribute(c, element, "tag", -1);
  clearError(c);
}
typedef int32_t (*InkDeleteTag)(Context*, void* ink, int64_t tagId);
void deletePendingTag(Context* c, PageModel* m, bool success) {
  const int64_t tag = m->pendingTag;
  m->pendingTag = -1;
  if (!success || tag < 0 || !m->ink) return;
  const void* const* words = static_cast<const void* const*>(static_cast<const QeObjectHeader*>(m->ink)->methods);
  auto deleteTag = reinterpret_cast<InkDeleteTag>(const_cast<void*>(words[26]));
  const int32_t code = services(c)->memory->exchangeError(c, 0);
  if (m->batchDepth > 0) {
    deleteTag(c, m->ink, tag);
  } else {
    // In a transaction of the page history of its own, without notifications of its own.
    void* history = m->page ? recordOf(m->page)->history : nullptr;
    m->suspended = 1;
    const bool open = history && services(c)->history->beginTransaction(c, history);
    const bool deleted = deleteTag(c, m->ink, tag) != 0;
    if (open) {
      if (deleted)
        services(c)->history->commitTransaction(c, history, 0, 0);
      else
        services(c)->history->rollbackTransaction(c, history);
    }
    m->suspended = 0;
  }
  services(c)->memory->exchangeError(c, code);
}

void attachTree(Context* c, void* listener, void* tree) {
  PageModel* m = self(listener);
  m->tree = tree;
  QeDomNode* top = dom(c)->documentNode(c, tree);
  QeDomNode* pageNode = top ? dom(c)->firstChildElement(c, top, "page") : nullptr;
  m->layout = pageNode ? dom(c)->firstChildElement(c, pageNode, "layout") : nullptr;
  QeDomNode* layers = m->layout ? dom(c)->firstChildElement(c, m->layout, "layers") : nullptr;
  const int32_t count = layers ? dom(c)->countChildElements(c, layers, "layer") : 0;
  m->layerRects.count = 0;
  for (int32_t k = 0; k < count; ++k)
    if (!push(c, m->layerRects, kEmpty)) break;
  clearError(c);
}
void detachTree(Context*, void* listener) { self(listener)->tree = nullptr; }
void beforeInsert(Context* c, void* listener, QeDomNode*) { beginUpdate(c, listener); }
// The document counts the layout `object` elements that use each stored object (nothing for a detached page).
int32_t updateObjectReferences(Context* c, PageModel* m, QeDomNode* node, bool adding) {
  Record* r = m->page ? recordOf(m->page) : nullptr;
  if (!r || !r->store || !r->document) return 1;
  if (dom(c)->nodeType(c, node) != QE_DOM_ELEMENT_NODE) return 0;
  if (named(c, node, "object")) {
    QeDomNode* url = dom(c)->getAttributeNode(c, node, "url");
    const char* text = url ? dom(c)->nodeText(c, url) : nullptr;
    if (!text) return 0;
    auto* d = static_cast<document::Document*>(r->document);
    const auto* methods = static_cast<const document::DocumentMethods*>(static_cast<const QeObjectHeader*>(r->document)->methods);
    return adding ? methods->addObjectReference(c, d, r->id, text) : methods->removeObjectReference(c, d, r->id, text);
  }
  int32_t result = 0;
  for (QeDomNode* child = dom(c)->firstChild(c, node); child; child = dom(c)->nextSibling(c, child))
    result = updateObjectReferences(c, m, child, adding);
  return result;
}

void afterInsert(Context* c, void* listener, int32_t success, QeDomNode* node) {
  PageModel* m = self(listener);
  if (m->suspended) return;
  if (success) {
    if (!m->layout && named(c, node, "layout") && named(c, dom(c)->parent(c, node), "page")) m->layout = node;
    const int32_t where = classifyNode(c, m, node);
    if (where == 1) {
      if (named(c, node, "layer")) {
        const int32_t index = layerIndexOf(c, node);
        if (index >= 0) insertAt(c, m->layerRects, static_cast<uint32_t>(index), kEmpty);
        notifyLayoutGroupChanged(c, m, node, QE_LAYOUT_GROUP_ADDED, nullptr);
      } else if (named(c, node, "group")) {
        notifyLayoutGroupChanged(c, m, node, QE_LAYOUT_GROUP_ADDED, nullptr);
        markNodeDirty(c, m, node);
      } else {
        markNodeDirty(c, m, node);
      }
      updateObjectReferences(c, m, node, true);
    } else if (where == 2) {
      if (named(c, node, "activeArea")) {
        queueActiveAreaChange(c, m, node, 0);
      } else if (isField(c, node)) {
        // Removed and inserted again with its id: not reported as removed.
        QeDomNode* idNode = dom(c)->getAttributeNode(c, node, "id");
        const char* id = idNode ? dom(c)->nodeText(c, idNode) : nullptr;
        services(c)->locks->acquireLock(&m->removalLock);
        for (uint32_t k = 0; id && k < m->removedFields.count; ++k) {
          QeDomNode* other = dom(c)->getAttributeNode(c, m->removedFields.data[k].node, "id");
          if (other && sameText(dom(c)->nodeText(c, other), id)) {
            eraseAt(m->removedFields, k);
            break;
          }
        }
        services(c)->locks->releaseLock(&m->removalLock);
      }
    }
    clearError(c);
  }
  flushUpdates(c, m, 0);
}
void beforeRemove(Context* c, void* listener, QeDomNode* node) {
  PageModel* m = self(listener);
  if (m->suspended) return;
  ++m->depth;
  const int32_t where = classifyNode(c, m, node);
  if (where == 1) {
    if (node == m->layout) {
      m->layerRects.count = 0;
    } else if (named(c, node, "layer")) {
      const int32_t index = layerIndexOf(c, node);
      if (index >= 0 && static_cast<uint32_t>(index) < m->layerRects.count) eraseAt(m->layerRects, static_cast<uint32_t>(index));
    } else if (named(c, node, "group")) {
      notifyLayoutGroupChanged(c, m, node, QE_LAYOUT_GROUP_REMOVED, nullptr);
      markNodeDirty(c, m, node);
    } else {
      markNodeDirty(c, m, node);
    }
    updateObjectReferences(c, m, node, false);
  } else if (where == 2) {
    if (isField(c, node)) {
      queueNodeChange(c, m, m->removedFields, node);
    } else if (named(c, node, "activeArea")) {
      queueActiveAreaChange(c, m, node, 2);
      for (QeDomNode* child = dom(c)->firstChildElement(c, node, nullptr); child; child = dom(c)->nextSibling(c, child))
        if (isField(c, child)) queueNodeChange(c, m, m->removedFields, child);
      queueNodeChange(c, m, m->removedFields, node);
    }
  }
  clearError(c);
}
void afterRemove(Context* c, void* listener, int32_t success, QeDomNode* node) {
  PageModel* m = self(listener);
  if (m->suspended) return;
  if (!success && named(c, node, "layer")) push(c, m->layerRects, kEmpty);
  if (named(c, node, "layer")) recomputeLayers(c, m);
  flushUpdates(c, m, 0);
}
void attributeBefore(Context* c, void* listener, QeDomNode* element, QeDomNode* attribute) {
  PageModel* m = self(listener);
  if (m->suspended) return;
  ++m->depth;
  if (classifyNode(c, m, element) == 1) {
    const char* name = dom(c)->nodeName(c, attribute);
    if (named(c, element, "group") || sameText(name, "transform") || named(c, element, "image") ||
        named(c, element, "object"))
      markNodeDirty(c, m, element);
  }
  clearError(c);
}
void attributeAfter(Context* c, void* listener, int32_t success, QeDomNode* element, QeDomNode* attribute) {
  PageModel* m = self(listener);
  if (m->suspended) return;
  if (success) {
    const int32_t where = classifyNode(c, m, element);
    const char* name = attribute ? dom(c)->nodeName(c, attribute) : nullptr;
    if (where == 1) {
      if (named(c, element, "group")) notifyLayoutGroupChanged(c, m, element, QE_LAYOUT_GROUP_ATTRIBUTES_CHANGED, name);
      if (sameText(name, "background-color"))
        recomputeLayers(c, m);
      else
        markNodeDirty(c, m, element);
    } else if (where == 2 && named(c, element, "activeArea")) {
      queueActiveAreaChange(c, m, element, 1);
    }
    clearError(c);
  }
  flushUpdates(c, m, 0);
}
// A content line set whose `first` is about to change: the old and the new lines.
void lineSetBefore(Context* c, PageModel* m, QeDomNode* element, QeDomNode* attribute) {
  if (!named(c, element, "horizontalLineSet") && !named(c, element, "verticalLineSet")) return;
  const bool first = sameText(dom(c)->nodeName(c, attribute), "first");
  if (!first && !sameText(dom(c)->nodeName(c, attribute), "count")) return;
  const char* text = dom(c)->nodeText(c, attribute);
  char* end = nullptr;
  const long long value = text ? std::strtoll(text, &end, 10) : 1;
  const bool read = text && *text && end && !*end;
  if (first)
    markLineSetDirty(c, m, element, read ? value : 1);
  else
    markLineSetCountDirty(c, m, element, read ? value : 0);
  clearError(c);
}

bool isCount(Context* c, QeDomNode* element, QeDomNode* attribute) {
  return (named(c, element, "horizontalLineSet") || named(c, element, "verticalLineSet")) &&
         sameText(dom(c)->nodeName(c, attribute), "count");
}
void changeAttributeBefore(Context* c, void* listener, QeDomNode* element, QeDomNode* attribute) {
  attributeBefore(c, listener, element, attribute);
  // A changed count is marked once the new count is stored, against the count kept here.
  if (!self(listener)->suspended && isCount(c, element, attribute))
    self(listener)->pendingCount = dom(c)->getInt64Attribute(c, element, "count", 0);
  else if (!self(listener)->suspended)
    lineSetBefore(c, self(listener), element, attribute);
  if (!self(listener)->suspended) notePendingTag(c, self(listener), element, attribute);
}
void addAttributeBefore(Context* c, void* listener, QeDomNode* element, QeDomNode* attribute) {
  attributeBefore(c, listener, element, attribute);
  if (!self(listener)->suspended) lineSetBefore(c, self(listener), element, attribute);
}
void changeAttributeAfter(Context* c, void* listener, int32_t success, QeDomNode* element, QeDomNode* attribute) {
  PageModel* m = self(listener);
  if (m->suspended) return;
  // The error of a change that failed stays for its caller.
  const int32_t failure = success ? 0 : errorCode(c);
  // The line set's lines where they are now.
  if (success && (named(c, element, "horizontalLineSet") || named(c, element, "verticalLineSet")) &&
      sameText(dom(c)->nodeName(c, attribute), "first"))
    markLineSetDirty(c, m, element, dom(c)->getInt64Attribute(c, element, "first", 0));
  if (success && isCount(c, element, attribute)) markLineSetCountDirty(c, m, element, m->pendingCount);
  clearError(c);
  deletePendingTag(c, m, success != 0);
  attributeAfter(c, listener, success, element, attribute);
  if (failure) services(c)->memory->exchangeError(c, failure);
}
void removeAttributeBefore(Context* c, void* listener, QeDomNode* attribute) {
  QeDomNode* element = dom(c)->parent(c, attribute);
  attributeBefore(c, listener, element, attribute);
  if (!self(listener)->suspended) notePendingTag(c, self(listener), element, attribute);
}
void removeAttributeAfter(Context* c, void* listener, int32_t success, QeDomNode*) {
  PageModel* m = self(listener);
  if (m->suspended) return;
  deletePendingTag(c, m, success != 0);
  flushUpdates(c, m, 0);
}
void beforeChange(Context* c, void* listener) { beginUpdate(c, listener); }
void afterChange(Context* c, void* listener) { endUpdate(c, listener); }
// A subtree about to be destroyed takes the ink tags its elements name with it.
void beforeDestroy(Context* c, void* listener, QeDomNode* node) {
  PageModel* m = self(listener);
  if (m->suspended) return;
  // Counted whatever follows: the matching after-destroy flushes once.
  ++m->depth;
  if (!m->ink || classifyNode(c, m, node) <= 0) {
    clearError(c);
    return;
  }
  const bool batch = m->batchDepth > 0;
  if (dom(c)->nodeType(c, node) != QE_DOM_ELEMENT_NODE) return;
  void* history = m->page ? recordOf(m->page)->history : nullptr;
  bool open = false;
  if (!batch) {
    m->suspended = 1;
    open = history && services(c)->history->beginTransaction(c, history);
  }
  struct Found {
    std::vector<int64_t> tags;
    Context* c;
  } found{{}, c};
  dom(c)->forEachMatch(
      c, m->tree, node,
      [](Context* cc, QeDomNode* e, void* user) -> int32_t {
        auto* f = static_cast<Found*>(user);
        const int64_t tag = services(cc)->dom->getInt64Attribute(cc, e, "tag", -1);
        if (tag >= 0) f->tags.push_back(tag);
        return 1;
      },
      &found, "./descendant-or-self::*[@tag]");
  const void* const* words = static_cast<const void* const*>(static_cast<const QeObjectHeader*>(m->ink)->methods);
  auto deleteTag = reinterpret_cast<int32_t (*)(Context*, void*, int64_t)>(const_cast<void*>(words[26]));
  for (int64_t tag : found.tags) deleteTag(c, m->ink, tag);
  clearError(c);
  if (!batch) {
    if (open) services(c)->history->commitTransaction(c, history, 0, 0);
    m->suspended = 0;
  }
}
void afterDestroy(Context* c, void* listener) {
  PageModel* m = self(listener);
  if (!m->suspended) flushUpdates(c, m, 0);
}

QeDomTreeListener makeTreeListener() {
  QeDomTreeListener t{};
  t.attachTree = attachTree;
  t.detachTree = detachTree;
  t.beforeInsert = beforeInsert;
  t.afterInsert = afterInsert;
  t.beforeRemove = beforeRemove;
  t.afterRemove = afterRemove;
  t.beforeAddAttribute = addAttributeBefore;
  t.afterAddAttribute = attributeAfter;
  t.beforeChangeAttribute = changeAttributeBefore;
  t.afterChangeAttribute = changeAttributeAfter;
  t.beforeRemoveAttribute = removeAttributeBefore;
  t.afterRemoveAttribute = removeAttributeAfter;
  t.beforeChange = beforeChange;
  t.afterChange = afterChange;
  t.beforeDestroy = beforeDestroy;
  t.afterDestroy = afterDestroy;
  return t;
}
const QeDomTreeListener kTreeListener = makeTreeListener();

// ---- transaction listener

void txBegin(Context* c, void* model) { beginUpdate(c, model); }
void txEnd(Context* c, void* model, int32_t quiet) {
  if (!self(model)->suspended) flushUpdates(c, self(model), quiet);
}
void txEndQuietly(Context* c, void* model) { txEnd(c, model, 1); }
void txBeginGroup(Context* c, void* model) {
  if (self(model)->suspended) return;
  ++self(model)->depth;
  beginFieldBatch(c, model, nullptr, 0, 1);
}
void txEndGroup(Context* c, void* model) {
  if (self(model)->suspended) return;
  endFieldBatch(c, model, 0);
  flushUpdates(c, self(model), 0);
}
void txSuspend(Context*, void* model) { self(model)->suspended = 1; }
void txResume(Context*, void* model) { self(model)->suspended = 0; }
const QeTransactionListener kTransactionListener = {txBegin, txEnd, txEndQuietly, txBeginGroup,
                                                    txEndGroup, txSuspend, txResume};

void refreshLayers(Context* c, void* model) {
  PageModel* m = self(model);
  ++m->depth;
  recomputeLayers(c, m);
  flushUpdates(c, m, 0);
}

// The direct listeners, from a snapshot.
template <typename Call>
int32_t relay(Context* c, PageModel* m, Call call) {
  lockModel(c, m);
  const uint32_t n = m->direct.count;
  ListenerEntry small[32];
  ListenerEntry* copy = n <= 32 ? small : static_cast<ListenerEntry*>(allocate(c, n * sizeof(ListenerEntry)));
  if (copy) {
    for (uint32_t k = 0; k < n; ++k) copy[k] = m->direct.items[k];
    for (uint32_t k = 0; k < n; ++k) call(copy[k].object, static_cast<const QePageDirectUpdateListenerImpl*>(copy[k].table));
    if (copy != small) release(c, copy);
  }
  unlockModel(c, m);
  return copy ? 1 : 0;
}


// ---- the page ink (QE_ZOreChangeListener as the ink calls it: context, listener, ink, ...)

// The box of a stroke's samples, widened by its margin (half its widest pen).
QeExtent strokeBox(Context* c, PageModel* m, void* item) {
  QeExtent box = kEmpty;
  const auto* api = static_cast<const QeZOreStrokeApi*>(services(c)->types->getFunctionTable(c, QE_ZOreStroke));
  _qeReference* stroke = api ? services(c)->references->newReference(c, item, 0) : nullptr;
  if (!stroke) {
    clearError(c);
    return box;
  }
  const int32_t count = api->getSampleCount(c->engine, stroke);
  QeInkPoint points[20];
  for (int32_t first = 0; first < count; first += 20) {
    const int32_t n = std::min(count - first, 20);
    if (api->getPoints(c->engine, stroke, first, n, points) <= 0) break;
    for (int32_t k = 0; k < n; ++k) {
      box.xmin = std::min(box.xmin, points[k].x);
      box.ymin = std::min(box.ymin, points[k].y);
      box.xmax = std::max(box.xmax, points[k].x);
      box.ymax = std::max(box.ymax, points[k].y);
    }
  }
  services(c)->references->releaseReference(c, stroke, 0);
  void* manager = m->page ? recordOf(m->page)->styleManager : nullptr;
  if (manager && count > 0) {
    const auto* styles = static_cast<const QeStyleManagerMethods*>(static_cast<const QeObjectHeader*>(manager)->methods);
    const float margin = styles->maxItemStrokeWidth(c, manager, item) / 2;
    if (margin > 0) {
      box.xmin -= margin;
      box.ymin -= margin;
      box.xmax += margin;
      box.ymax += margin;
    }
  }
  clearError(c);
  return box;
}

void applyTagChanges(Context* c, PageModel* m);

void enterInkChange(Context* c, PageModel* m) {
  if (m->inkNesting == 0) m->tagChanges.count = 0;
  beginUpdate(c, m);
  ++m->inkNesting;
}
void finishInkChange(Context* c, PageModel* m) {
  if (m->inkNesting > 0) --m->inkNesting;
  if (m->inkNesting == 0 && m->tagChanges.count && !m->suspended && m->tree) applyTagChanges(c, m);
  endUpdate(c, m);
}

// The box of an interval list of the page ink (the ink's interval extent); empty when it has none.
QeExtent intervalsBox(Context* c, void* intervals) {
  QeExtent box = kEmpty;
  const auto* api = static_cast<const QeZOreIntervalsApi*>(services(c)->types->getFunctionTable(c, QE_ZOreIntervals));
  _qeReference* reference = api && intervals ? services(c)->references->newReference(c, intervals, 0) : nullptr;
  _qeExtent extent{};
  if (reference && api->getExtent(c->engine, reference, &extent))
    box = {extent.xMin, extent.yMin, extent.xMax, extent.yMax};
  if (reference) services(c)->references->releaseReference(c, reference, 0);
  clearError(c);
  return box;
}

// The box of a tag's ink as it is now, without margin.
QeExtent tagInkBox(Context* c, PageModel* m, int64_t tag) {
  QeExtent box = kEmpty;
  const auto* inks = static_cast<const QeZOrePrivApi*>(services(c)->types->getFunctionTable(c, QE_ZOrePriv));
  _qeReference* ink = inks && m->ink ? services(c)->references->newReference(c, m->ink, 0) : nullptr;
  _qeReference* segment = ink ? inks->getTagSegment(c->engine, ink, tag) : nullptr;
  if (segment) box = intervalsBox(c, services(c)->references->resolveReference(c, segment));
  if (segment) services(c)->references->releaseReference(c, segment, 0);
  if (ink) services(c)->references->releaseReference(c, ink, 0);
  clearError(c);
  return box;
}

// Half the tag's widest pen.
float tagMargin(Context* c, PageModel* m, int64_t tag) {
  void* manager = m->page ? recordOf(m->page)->styleManager : nullptr;
  if (!manager) return 0;
  const auto* styles = static_cast<const QeStyleManagerMethods*>(static_cast<const QeObjectHeader*>(manager)->methods);
  const float margin = styles->maxTagStrokeWidth(c, manager, tag, 0) / 2;
  clearError(c);
  return margin > 0 ? margin : 0;
}

QeExtent grown(QeExtent r, float margin) {
  if (margin > 0 && r.xmin <= r.xmax && r.ymin <= r.ymax) r = {r.xmin - margin, r.ymin - margin, r.xmax + margin, r.ymax + margin};
  return r;
}

// 10 for the decorations' tags, 11 for the layout's stroke tags, 12 for a tag the page's sheets style, -1
// otherwise.
int32_t tagCategory(Context* c, PageModel* m, int64_t tag) {
  if (!m->ink || tag < 0) return -1;
  const void* const* words = static_cast<const void* const*>(static_cast<const QeObjectHeader*>(m->ink)->methods);
  auto nameOf = reinterpret_cast<const char* (*)(Context*, void*, int64_t)>(const_cast<void*>(words[34]));
  auto categoryOf = reinterpret_cast<int32_t (*)(Context*, void*, int64_t)>(const_cast<void*>(words[35]));
  const char* name = nameOf(c, m->ink, tag);
  int32_t category = -1;
  void* decorations = m->page ? recordOf(m->page)->decorations : nullptr;
  if (name && sameText(name, "LAYOUT_STROKES")) {
    category = 11;
  } else if (decorations && layout::decorationMethods(decorations)
                                ->isDecorationTag(c, decorations, categoryOf(c, m->ink, tag), name)) {
    category = 10;
  } else if (void* manager = m->page ? recordOf(m->page)->styleManager : nullptr) {
    const auto* styles =
        static_cast<const QeStyleManagerMethods*>(static_cast<const QeObjectHeader*>(manager)->methods);
    if (styles->isStylingTag(c, manager, tag, name, categoryOf(c, m->ink, tag))) category = 12;
  }
  clearError(c);
  return category;
}
bool measured(int32_t category) { return category >= 10 && category <= 12; }

// A tag event: a tag added and deleted in one change leaves no record; a tag keeps its first category.
TagChange* recordTagChange(Context* c, PageModel* m, int64_t tag, int32_t change, const QeExtent& rect,
                           int32_t category) {
  for (uint32_t k = 0; k < m->tagChanges.count; ++k) {
    TagChange& t = m->tagChanges.data[k];
    if (t.tag != tag) continue;
    if (change == 2 && t.change == 0) {
      eraseAt(m->tagChanges, k);
      return nullptr;
    }
    if (change == 2 || t.change == 1) t.change = change == 0 ? t.change : change;
    if (t.category == -1) t.category = category;
    widen(t.rect, rect);
    return &t;
  }
  if (!push(c, m->tagChanges, TagChange{tag, change, rect, category})) return nullptr;
  return &m->tagChanges.data[m->tagChanges.count - 1];
}

// Queues a field whose tag reference changed: input references for input updates, analyzer result
// references for result updates; a removed tag leaves the attribute (outside a batch, or for a field of the
// batch).
void updateFieldReference(Context* c, PageModel* m, QeDomNode* e, const TagChange& t) {
  QeDomNode* field = e;
  bool input = false, analyzer = false;
  while (field && !isField(c, field)) {
    if (named(c, field, "input")) input = true;
    if (named(c, field, "analyzer2Result") || named(c, field, "analyzerClusterResult")) analyzer = true;
    field = dom(c)->parent(c, field);
  }
  const bool batch = m->batchDepth > 0;
  const bool inScope = !batch || (field && inBatchSet(m, field));
  if (t.change == 2 && inScope) dom(c)->removeAttribute(c, e, "tag");
  if (!field) return;
  if (input) {
    queueNodeChange(c, m, inScope ? m->inputUpdates : m->batchInputUpdates, field);
  } else if (analyzer) {
    if (inScope) {
      queueNodeChange(c, m, m->resultUpdates, field) && queueNodeChange(c, m, m->resultChanges, field);
    } else {
      queueNodeChange(c, m, m->batchResultUpdates, field);
    }
  }
}

// At the end of the outermost ink change: elements of removed tags leave the layout (their area marked in
// their layer), content fields whose references changed are told. The model is suspended while it edits,
// and the edits go into one page transaction.
void applyTagChanges(Context* c, PageModel* m) {
  ++m->depth;
  void* history = m->page ? recordOf(m->page)->history : nullptr;
  const bool batch = m->batchDepth > 0;
  bool open = false;
  if (!batch) {
    m->suspended = 1;
    open = history && services(c)->history->beginTransaction(c, history);
  }
  // Styled tags mark their area (with their pen) on every layer.
  QeExtent styled = kEmpty;
  bool onlyLayout = true;
  for (uint32_t k = 0; k < m->tagChanges.count; ++k) {
    TagChange& t = m->tagChanges.data[k];
    if (t.category != 11) onlyLayout = false;
    if (t.category == 10 || t.category == 12) {
      t.rect = grown(t.rect, tagMargin(c, m, t.tag));
      widen(styled, t.rect);
    }
  }
  if (styled.xmin <= styled.xmax && styled.ymin <= styled.ymax) {
    widen(m->dirty, styled);
    for (uint32_t k = 0; k < m->layerRects.count; ++k) widen(m->layerRects.data[k], styled);
  }
  for (uint32_t k = 0; k < m->tagChanges.count;)
    if (m->tagChanges.data[k].change == 0)
      eraseAt(m->tagChanges, k);
    else
      ++k;
  struct Found {
    std::vector<QeDomNode*> nodes;
  } found;
  QeDomNode* top = m->tree ? dom(c)->documentNode(c, m->tree) : nullptr;
  QeDomNode* pageNode = top ? dom(c)->firstChildElement(c, top, "page") : nullptr;
  auto collect = [&](QeDomNode* from) {
    if (!from) return;
    dom(c)->forEachMatch(
        c, m->tree, from,
        [](Context*, QeDomNode* node, void* user) -> int32_t {
          static_cast<Found*>(user)->nodes.push_back(node);
          return 1;
        },
        &found, ".//*[@tag]");
  };
  if (m->tagChanges.count && pageNode) {
    collect(dom(c)->firstChildElement(c, pageNode, "layout"));
    if (!onlyLayout) collect(dom(c)->firstChildElement(c, pageNode, "content"));
  }
  // Collected first, changed afterwards: no node is freed under the running query.
  std::vector<QeDomNode*> removed;
  for (QeDomNode* e : found.nodes) {
    const int64_t tag = dom(c)->getInt64Attribute(c, e, "tag", -1);
    const TagChange* t = nullptr;
    for (uint32_t k = 0; k < m->tagChanges.count && tag >= 0; ++k)
      if (m->tagChanges.data[k].tag == tag) t = &m->tagChanges.data[k];
    if (!t) continue;
    if (named(c, e, "strokes")) {
      const int32_t layer = layerIndexOf(c, e);
      if (layer >= 0 && static_cast<uint32_t>(layer) < m->layerRects.count) {
        QeExtent& rect = m->layerRects.data[layer];
        if (!(t->rect.xmin > t->rect.xmax && t->rect.ymin > t->rect.ymax)) {
          const QeExtent box = grown(t->rect, tagMargin(c, m, t->tag));
          widen(rect, box);
          widen(m->dirty, box);
        }
        if (t->category == 11 || t->category == 12) widen(rect, m->dirty);
      }
      if (t->change == 2 && !batch) removed.push_back(e);
    } else if (t->change == 1 || t->change == 2) {
      updateFieldReference(c, m, e, *t);
    }
  }
  for (QeDomNode* e : removed)
    if (dom(c)->detach(c, e)) dom(c)->freeNode(c, e);
  m->tagChanges.count = 0;
  clearError(c);
  if (!batch) {
    if (open) services(c)->history->commitTransaction(c, history, 0, 0);
    m->suspended = 0;
  }
  flushUpdates(c, m, 0);
}

void preAddTag(Context* c, void* listener, void*, const char*, void*, void*, int32_t) {
  PageModel* m = modelOf(listener);
  if (m->tree) enterInkChange(c, m);
}
void postAddTag(Context* c, void* listener, void*, int32_t success, int64_t tag, const void*, uint8_t, uint8_t) {
  PageModel* m = modelOf(listener);
  if (!m->tree) return;
  if (success && tag >= 0) {
    const int32_t category = tagCategory(c, m, tag);
    recordTagChange(c, m, tag, 0, measured(category) ? tagInkBox(c, m, tag) : kEmpty, category);
  }
  finishInkChange(c, m);
}
void preUpdateTag(Context* c, void* listener, void*, int64_t tag, const void*, void*, int32_t) {
  PageModel* m = modelOf(listener);
  if (!m->tree) return;
  enterInkChange(c, m);
  m->currentChange = recordTagChange(c, m, tag, 1, kEmpty, tagCategory(c, m, tag)) ? tag : -1;
}
// The box of the ink in `from` and not in `without`, through an ink selection of the page ink; false when
// the selection cannot be made or combined.
bool differenceBox(Context* c, PageModel* m, void* from, void* without, QeExtent* box) {
  const QeInkSelectionModuleParameters block = {m->ink, nullptr};
  void* selection = hold(c, services(c)->types->createObjectWithParams(c, QE_InkSelection, &block, sizeof block));
  const void* const* words =
      selection ? static_cast<const void* const*>(static_cast<const QeObjectHeader*>(selection)->methods) : nullptr;
  auto combine = words ? reinterpret_cast<int32_t (*)(Context*, void*, void*, uint32_t)>(const_cast<void*>(words[12]))
                       : nullptr;
  // Modes of the ink's selections: 0 set, 3 difference.
  const bool ok = combine && combine(c, selection, from, 0) && combine(c, selection, without, 3);
  if (ok) widen(*box, intervalsBox(c, selection));
  drop(c, selection);
  clearError(c);
  return ok;
}

// The ink the tag gained or lost widens its record; when that cannot be worked out, its old and new ink.
void postUpdateTag(Context* c, void* listener, void*, int32_t result, int64_t tag, const void*, void* previous,
                   uint8_t, int32_t) {
  PageModel* m = modelOf(listener);
  if (!m->tree) return;
  for (uint32_t k = 0; m->currentChange == tag && k < m->tagChanges.count; ++k) {
    TagChange& t = m->tagChanges.data[k];
    if (t.tag != tag || !measured(t.category)) continue;
    const void* const* words = static_cast<const void* const*>(static_cast<const QeObjectHeader*>(m->ink)->methods);
    void* current = result ? reinterpret_cast<void* (*)(Context*, void*, int64_t)>(const_cast<void*>(words[33]))(
                                 c, m->ink, tag)
                           : nullptr;
    QeExtent changed = kEmpty;
    if (current && previous && differenceBox(c, m, current, previous, &changed) &&
        differenceBox(c, m, previous, current, &changed)) {
      widen(t.rect, changed);
      continue;
    }
    clearError(c);
    widen(t.rect, intervalsBox(c, previous));
    if (result) widen(t.rect, tagInkBox(c, m, tag));
  }
  m->currentChange = -1;
  finishInkChange(c, m);
}
void preDeleteTag(Context* c, void* listener, void*, int64_t tag, const void*) {
  PageModel* m = modelOf(listener);
  if (!m->tree) return;
  enterInkChange(c, m);
  const int32_t category = tagCategory(c, m, tag);
  recordTagChange(c, m, tag, 2, measured(category) ? tagInkBox(c, m, tag) : kEmpty, category);
}
void postDeleteTag(Context* c, void* listener, void*, int32_t, int64_t, const char*, void*, void*, int32_t) {
  PageModel* m = modelOf(listener);
  if (m->tree) finishInkChange(c, m);
}

void inkAttached(Context*, void* listener, void* ink) { modelOf(listener)->ink = ink; }
void inkDetached(Context*, void* listener, void*) { modelOf(listener)->ink = nullptr; }
void preAddStroke(Context* c, void* listener, void*, void* item) {
  PageModel* m = modelOf(listener);
  if (!m->tree) return;
  enterInkChange(c, m);
  if (!m->suspended) widen(m->dirty, strokeBox(c, m, item));
}
void postAddStroke(Context* c, void* listener, void*, int32_t, uint32_t, uint32_t) {
  PageModel* m = modelOf(listener);
  if (m->tree) finishInkChange(c, m);
}

// The box of an interval list of the ink (the ink's interval extent), widened by half the widest pen.
void widenByIntervals(Context* c, PageModel* m, void* intervals) {
  const auto* api = static_cast<const QeZOreIntervalsApi*>(services(c)->types->getFunctionTable(c, QE_ZOreIntervals));
  _qeReference* reference = api && intervals ? services(c)->references->newReference(c, intervals, 0) : nullptr;
  _qeExtent extent{};
  if (reference && api->getExtent(c->engine, reference, &extent)) {
    QeExtent box = {extent.xMin, extent.yMin, extent.xMax, extent.yMax};
    void* manager = m->page ? recordOf(m->page)->styleManager : nullptr;
    if (manager && nonEmpty(box)) {
      const auto* styles =
          static_cast<const QeStyleManagerMethods*>(static_cast<const QeObjectHeader*>(manager)->methods);
      const float margin = styles->maxStrokeWidth(c, manager, nullptr, 0) / 2;
      if (margin > 0) box = {box.xmin - margin, box.ymin - margin, box.xmax + margin, box.ymax + margin};
    }
    widen(m->dirty, box);
  }
  if (reference) services(c)->references->releaseReference(c, reference, 0);
  clearError(c);
}

// Strokes about to go or move: where they were; moved strokes: where they are now.
void preIntervals(Context* c, void* listener, void*, void* intervals) {
  PageModel* m = modelOf(listener);
  if (!m->tree) return;
  enterInkChange(c, m);
  if (!m->suspended) widenByIntervals(c, m, intervals);
}
void postErase(Context* c, void* listener, void*, int32_t, void*) {
  PageModel* m = modelOf(listener);
  if (m->tree) finishInkChange(c, m);
}
void preTransform(Context* c, void* listener, void* ink, void* intervals, const double*) {
  preIntervals(c, listener, ink, intervals);
}
void postTransform(Context* c, void* listener, void*, int32_t, void* intervals, const double*) {
  PageModel* m = modelOf(listener);
  if (!m->tree) return;
  if (!m->suspended) widenByIntervals(c, m, intervals);
  finishInkChange(c, m);
}

// The ink's listener table: 34 slots, of which the model fills what it follows so far.
struct InkChangeTable {
  void (*attached)(Context*, void*, void*);
  void (*detached)(Context*, void*, void*);
  void (*preAddStroke)(Context*, void*, void*, void*);
  void (*postAddStroke)(Context*, void*, void*, int32_t, uint32_t, uint32_t);
  const void* slots4to5[2];
  void (*preErase)(Context*, void*, void*, void*);
  void (*postErase)(Context*, void*, void*, int32_t, void*);
  const void* slots8to9[2];
  void (*preTransform)(Context*, void*, void*, void*, const double*);
  void (*postTransform)(Context*, void*, void*, int32_t, void*, const double*);
  const void* slots12to17[6];
  void (*preAddTag)(Context*, void*, void*, const char*, void*, void*, int32_t);
  void (*postAddTag)(Context*, void*, void*, int32_t, int64_t, const void*, uint8_t, uint8_t);
  void (*preUpdateTag)(Context*, void*, void*, int64_t, const void*, void*, int32_t);
  void (*postUpdateTag)(Context*, void*, void*, int32_t, int64_t, const void*, void*, uint8_t, int32_t);
  void (*preDeleteTag)(Context*, void*, void*, int64_t, const void*);
  void (*postDeleteTag)(Context*, void*, void*, int32_t, int64_t, const char*, void*, void*, int32_t);
  const void* rest[10];
};
static_assert(sizeof(InkChangeTable) == 34 * sizeof(void*), "the ink calls 34 slots");
const InkChangeTable kInkListener = {inkAttached, inkDetached, preAddStroke, postAddStroke, {},
                                     preIntervals, postErase,   {},           preTransform,  postTransform,
                                     {},           preAddTag,   postAddTag,   preUpdateTag,  postUpdateTag, preDeleteTag,
                                     postDeleteTag, {}};
}  // namespace

bool modelAttachTree(Context* c, void* model, void* tree) {
  return dom(c)->addListener(c, tree, model, &kTreeListener, QE_DOM_TREE_LISTENER_ENTRIES) != 0;
}
void modelDetachTree(Context* c, void* model) {
  PageModel* m = modelOf(model);
  if (!m->tree) return;
  const int32_t code = services(c)->memory->exchangeError(c, 0);
  dom(c)->removeListener(c, m->tree, model);
  services(c)->memory->exchangeError(c, code);
  m->tree = nullptr;
}
void modelSetInk(void* model, void* ink) {
  if (model) modelOf(model)->ink = ink;
}
bool modelAttachHistory(Context* c, void* model, void* history) {
  return services(c)->history->setModel(c, history, model, 0) != 0;
}
void modelDetachHistory(Context* c, void* model, void* history) {
  const int32_t code = services(c)->memory->exchangeError(c, 0);
  services(c)->history->setModel(c, history, model, 1);
  services(c)->memory->exchangeError(c, code);
}
void beginUpdate(Context*, void* model) {
  if (!modelOf(model)->suspended) ++modelOf(model)->depth;
}
void endUpdate(Context* c, void* model) {
  if (!modelOf(model)->suspended) flushUpdates(c, modelOf(model), 0);
}
int32_t noteFieldResultChange(Context* c, void* model, QeDomNode* field) {
  PageModel* m = modelOf(model);
  if (m->batchDepth > 0 && !inBatchSet(m, field)) return queueNodeChange(c, m, m->batchResultUpdates, field);
  return queueNodeChange(c, m, m->resultUpdates, field) && queueNodeChange(c, m, m->resultChanges, field) ? 1 : 0;
}
int32_t isFieldRemovalPending(Context* c, void* model, QeDomNode* node) {
  return pendingRemoval(c, modelOf(model), node) ? 1 : 0;
}
// The ink of the tag a field's input names, as an engine reference (null when it has none).
_qeReference* inputInk(Context* c, PageModel* m, QeDomNode* field) {
  QeDomNode* input = dom(c)->firstChildElement(c, field, "input");
  const int64_t tag = input ? dom(c)->getInt64Attribute(c, input, "tag", -1) : -1;
  const auto* inks = static_cast<const QeZOrePrivApi*>(services(c)->types->getFunctionTable(c, QE_ZOrePriv));
  if (tag < 0 || !inks || !m->ink) return nullptr;
  _qeReference* ink = services(c)->references->newReference(c, m->ink, 0);
  _qeReference* segment = ink ? inks->getTagSegment(c->engine, ink, tag) : nullptr;
  if (ink) services(c)->references->releaseReference(c, ink, 0);
  return segment;
}

bool addToBatchSet(Context* c, PageModel* m, QeDomNode* field) {
  return inBatchSet(m, field) || push(c, m->batchFields, field);
}

// A field joins the batch with all its aspects to invalidate, and so do the page's fields whose input ink
// overlaps its own.
int32_t addToBatch(Context* c, PageModel* m, QeDomNode* field) {
  bool listed = false;
  for (uint32_t k = 0; k < m->fieldFlags.count; ++k) listed = listed || m->fieldFlags.data[k].field == field;
  if (!listed && !push(c, m->fieldFlags, FieldFlags{field, {1, 1, 1, 1}})) return 0;
  if (!addToBatchSet(c, m, field)) return 0;
  _qeReference* mine = inputInk(c, m, field);
  clearError(c);
  if (!mine) return 1;
  const auto* api = static_cast<const QeZOreIntervalsApi*>(services(c)->types->getFunctionTable(c, QE_ZOreIntervals));
  bool ok = true;
  auto visit = [&](QeDomNode* parent) {
    for (QeDomNode* f = parent ? dom(c)->firstChild(c, parent) : nullptr; ok && f; f = dom(c)->nextSibling(c, f)) {
      if (f == field || !isField(c, f) || inBatchSet(m, f)) continue;
      _qeReference* theirs = inputInk(c, m, f);
      bool overlap = false;
      if (theirs && api && api->intersects(c->engine, mine, theirs, &overlap) && overlap) ok = addToBatchSet(c, m, f);
      if (theirs) services(c)->references->releaseReference(c, theirs, 0);
    }
  };
  QeDomNode* top = m->tree ? dom(c)->documentNode(c, m->tree) : nullptr;
  QeDomNode* pageNode = top ? dom(c)->firstChildElement(c, top, "page") : nullptr;
  QeDomNode* content = pageNode ? dom(c)->firstChildElement(c, pageNode, "content") : nullptr;
  visit(content);
  for (QeDomNode* area = content ? dom(c)->firstChild(c, content) : nullptr; ok && area; area = dom(c)->nextSibling(c, area))
    if (named(c, area, "activeArea")) visit(area);
  services(c)->references->releaseReference(c, mine, 0);
  if (ok) clearError(c);
  return ok ? 1 : 0;
}

int32_t beginFieldBatch(Context* c, void* model, QeDomNode* const* fields, int32_t count, int32_t keepNotifying) {
  PageModel* m = modelOf(model);
  if (!m->batchDepth && !keepNotifying) m->suspended = 1;
  ++m->batchDepth;
  for (int32_t k = 0; fields && k < count; ++k)
    if (fields[k] && !addToBatch(c, m, fields[k])) return 0;
  return 1;
}
int32_t addFieldToBatch(Context* c, void* model, QeDomNode* field) {
  return field ? addToBatch(c, modelOf(model), field) : 0;
}
void markFieldAspects(Context*, void* model, QeDomNode* field, int32_t mask) {
  PageModel* m = modelOf(model);
  for (uint32_t k = 0; k < m->fieldFlags.count; ++k) {
    if (m->fieldFlags.data[k].field != field) continue;
    for (int bit = 0; bit < 4; ++bit)
      if (mask & (1 << bit)) m->fieldFlags.data[k].flags[bit] = 0;
  }
}
// Whether the page ink still holds a tag of that id (a tag without ink still has its segment).
bool inkHasTag(Context* c, PageModel* m, int64_t tag) {
  const auto* inks = static_cast<const QeZOrePrivApi*>(services(c)->types->getFunctionTable(c, QE_ZOrePriv));
  if (tag < 0 || !inks || !m->ink) return false;
  _qeReference* ink = services(c)->references->newReference(c, m->ink, 0);
  _qeReference* segment = ink ? inks->getTagSegment(c->engine, ink, tag) : nullptr;
  if (segment) services(c)->references->releaseReference(c, segment, 0);
  if (ink) services(c)->references->releaseReference(c, ink, 0);
  clearError(c);
  return segment != nullptr;
}

// Strokes elements below the node whose tag the ink no longer holds leave the tree. Collected first and
// freed afterwards; a strokes element's own children are not searched.
void pruneStaleStrokes(Context* c, PageModel* m, QeDomNode* node) {
  std::vector<QeDomNode*> stale;
  std::vector<QeDomNode*> pending{node};
  while (!pending.empty()) {
    QeDomNode* parent = pending.back();
    pending.pop_back();
    for (QeDomNode* child = dom(c)->firstChild(c, parent); child; child = dom(c)->nextSibling(c, child)) {
      if (dom(c)->nodeType(c, child) != QE_DOM_ELEMENT_NODE) continue;
      if (!named(c, child, "strokes")) {
        pending.push_back(child);
        continue;
      }
      if (!inkHasTag(c, m, dom(c)->getInt64Attribute(c, child, "tag", -1))) stale.push_back(child);
    }
  }
  clearError(c);
  for (QeDomNode* e : stale) {
    dom(c)->removeAttribute(c, e, "tag");
    if (dom(c)->detach(c, e)) dom(c)->freeNode(c, e);
  }
  clearError(c);
}

int32_t endFieldBatch(Context* c, void* model, int32_t skipPrune) {
  PageModel* m = modelOf(model);
  if (!skipPrune && m->layout && m->batchDepth > 0) pruneStaleStrokes(c, m, m->layout);
  if (--m->batchDepth > 0) return 1;
  m->batchDepth = 0;
  m->suspended = 0;
  bool ok = true;
  auto move = [&](Array<QueueEntry>& from, Array<QueueEntry>& to) {
    for (uint32_t k = 0; ok && k < from.count; ++k)
      if (findEntry(to, from.data[k].node) < 0) ok = push(c, to, from.data[k]);
  };
  move(m->batchInputUpdates, m->inputUpdates);
  move(m->batchResultUpdates, m->resultUpdates);
  move(m->batchResultUpdates, m->resultChanges);
  move(m->batchStructureUpdates, m->structureUpdates);
  m->batchInputUpdates.count = m->batchResultUpdates.count = m->batchStructureUpdates.count = 0;
  m->fieldFlags.count = m->batchFields.count = 0;
  return ok ? 1 : 0;
}
int32_t relayPageNotice(Context* c, void* model) {
  PageModel* m = modelOf(model);
  return relay(c, m, [&](void* l, const QePageDirectUpdateListenerImpl* t) {
    if (t->onPageRelay) t->onPageRelay(c, l, m->page);
  });
}
int32_t relayPageNoticePair(Context* c, void* model, intptr_t a, intptr_t b) {
  PageModel* m = modelOf(model);
  return relay(c, m, [&](void* l, const QePageDirectUpdateListenerImpl* t) {
    if (t->onPageRelayPair) t->onPageRelayPair(c, l, m->page, a, b);
  });
}
int32_t relayPageNoticeValue(Context* c, void* model, intptr_t value) {
  PageModel* m = modelOf(model);
  return relay(c, m, [&](void* l, const QePageDirectUpdateListenerImpl* t) {
    if (t->onPageRelayValue) t->onPageRelayValue(c, l, m->page, value);
  });
}

namespace {

template <typename T>
void freeArray(Context* c, Array<T>& a) {
  release(c, a.data);
  a = Array<T>{};
}

void destroy(Context* c, void* object) {
  PageModel* m = modelOf(object);
  modelDetachTree(c, object);
  clearList(c, m->update);
  clearList(c, m->direct);
  freeArray(c, m->layerRects);
  for (Array<QueueEntry>* q : {&m->inputUpdates, &m->resultUpdates, &m->structureUpdates, &m->resultChanges,
                               &m->batchInputUpdates, &m->batchResultUpdates, &m->batchStructureUpdates,
                               &m->removedFields})
    freeArray(c, *q);
  freeArray(c, m->areaChanges);
  freeArray(c, m->tagChanges);
  freeArray(c, m->fieldFlags);
  freeArray(c, m->batchFields);
  if (m->lock.impl) services(c)->locks->destroyLock(&m->lock);
  if (m->removalLock.impl) services(c)->locks->destroyLock(&m->removalLock);
  destroyBase(c, object, QE_UserObjectBase);
}

int32_t constructWithParams(Context* c, void* object, const void* parameters, int32_t byteSize) {
  if (byteSize != static_cast<int32_t>(sizeof(QePageModelParameters)) || !parameters) {
    report(c, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  if (!constructBase(c, object, QE_UserObjectBase)) return 0;
  PageModel* m = modelOf(object);
  std::memset(reinterpret_cast<unsigned char*>(m) + sizeof(QeObjectHeader), 0, sizeof(PageModel) - sizeof(QeObjectHeader));
  m->page = static_cast<const QePageModelParameters*>(parameters)->page;
  m->dirty = kEmpty;
  m->currentChange = -1;
  m->pendingTag = -1;
  if (!services(c)->locks->initLock(&m->lock) || !services(c)->locks->initLock(&m->removalLock)) {
    if (m->lock.impl) services(c)->locks->destroyLock(&m->lock);
    destroyBase(c, object, QE_UserObjectBase);
    report(c, QE_OUT_OF_MEMORY);
    return 0;
  }
  return 1;
}

uint32_t instanceSize() { return sizeof(PageModel); }

const void* getInterface(Context*, int32_t id) {
  switch (id) {
    case QE_ITransactionListener: return &kTransactionListener;
    case 3034: return &kTreeListener;
    case QE_ZOreChangeListener: return &kInkListener;
    default: return nullptr;
  }
}

struct ModelMethods {
  QeMethodTableHeader header;
  int32_t (*addListener)(Context*, void*, void*, int32_t);
  int32_t (*removeListener)(Context*, void*, void*);
  int32_t (*beginFieldBatch)(Context*, void*, QeDomNode* const*, int32_t, int32_t);
  int32_t (*endFieldBatch)(Context*, void*, int32_t);
  int32_t (*addFieldToBatch)(Context*, void*, QeDomNode*);
  void (*markFieldAspects)(Context*, void*, QeDomNode*, int32_t);
  void (*beginUpdate)(Context*, void*);
  void (*endUpdate)(Context*, void*);
  void (*refreshLayers)(Context*, void*);
  int32_t (*noteFieldResultChange)(Context*, void*, QeDomNode*);
  int32_t (*isFieldRemovalPending)(Context*, void*, QeDomNode*);
  int32_t (*relayPageNotice)(Context*, void*);
  int32_t (*relayPageNoticePair)(Context*, void*, intptr_t, intptr_t);
  int32_t (*relayPageNoticeValue)(Context*, void*, intptr_t);
};
const ModelMethods kMethods = {{destroy, &kDescriptors[98]}, modelAddListener, modelRemoveListener, beginFieldBatch,
                               endFieldBatch, addFieldToBatch, markFieldAspects, beginUpdate, endUpdate, refreshLayers,
                               noteFieldResultChange, isFieldRemovalPending, relayPageNotice, relayPageNoticePair,
                               relayPageNoticeValue};
const QeConstructorTable kConstructors = {nullptr, nullptr, constructWithParams, nullptr};

}  // namespace
}  // namespace doc::page

namespace doc {
const QeClassRecord kPageModelClass = {page::instanceSize, &page::kMethods, &page::kConstructors, page::getInterface,
                                       nullptr, nullptr};
}  // namespace doc
