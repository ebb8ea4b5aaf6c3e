// The page selection (QE_PageSelection): selected strokes of the page ink, held by an ink selection it owns,
// and selected layout item elements, one list per layer in document order. Shared by its operations
// (page_selection.cpp), its shape selections (geometry.cpp) and its change tracking (tracking.cpp).
#pragma once

#include "module/context.h"
#include "qe/dom.h"
#include "qe/ink.h"

namespace doc::selection {

inline const QeDomServices* dom(Context* c) { return services(c)->dom; }

enum : uint32_t { kSet = 0, kUnion = 1, kIntersection = 2, kDifference = 3 };
enum : uint32_t { kDataChanged = 1, kContentChanged = 2 };

struct NodeList {
  QeDomNode** data;
  uint32_t count;
  uint32_t capacity;
};

struct ListenerEntry {
  void* listener;
  uint8_t retained;
  const QeSelectionChangeListenerImpl* table;
};

struct Names {
  const char* layer;
  const char* layers;
  const char* transform;
  const char* strokes;
  const char* object;
  const char* guide;
  const char* group;
  const char* tag;
  const char* image;
};

struct PageSelection {
  QeObjectHeader header;
  void* page;           // held
  void* ink;            // held
  void* layout;         // node object of the page's "layout" element, held
  void* inkSelection;   // held
  void* scratchSelection;  // held
  ListenerEntry* listeners;
  uint32_t listenerCount;
  uint32_t listenerCapacity;
  NodeList** layers;
  uint32_t layerCount;
  uint32_t layerCapacity;
  uint8_t busy;
  uint32_t changeFlags;
  uint8_t notifyDeferred;
  int32_t pendingChange;
  int32_t strokeRangeChangeOpen;
  int32_t removedLayerIndex;
  int32_t geometricMode;
  int32_t extentMode;
  int32_t hasStyleResources;
  Names names;
  void* tree;  // the page tree (the layout's), not held: the page holds it
  QeDomNode* layoutNode;
  uint8_t onInk, onTree, onInkSelection, onPage;
  uint8_t transformRemoval;  // a selected object's "transform" is being removed
};

inline PageSelection* self(void* object) { return static_cast<PageSelection*>(object); }

// Sets `busy` for a scope and clears it on every exit.
class Busy {
 public:
  explicit Busy(PageSelection* s) : s_(s) { s_->busy = 1; }
  ~Busy() { s_->busy = 0; }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;

 private:
  PageSelection* s_;
};

// ---- the owned ink selections
inline const QeInkSelectionMethods* inkMethods(void* selection) {
  return static_cast<const QeInkSelectionMethods*>(static_cast<const QeObjectHeader*>(selection)->methods);
}
const QeInkSelectionImpl* inkImpl(Context* c, void* selection);
bool inkEmpty(Context* c, void* selection);
// A new ink selection over the page ink (held for the caller), or null.
void* newInkSelection(Context* c, PageSelection* s);

// ---- lists
bool isListed(const PageSelection* s, const QeDomNode* node, int32_t* layer = nullptr, uint32_t* at = nullptr);
bool listInsert(Context* c, NodeList* list, uint32_t at, QeDomNode* node);
void listRemoveAt(NodeList* list, uint32_t at);
bool listRemove(NodeList* list, const QeDomNode* node);
void emptyLists(PageSelection* s);
bool anyListed(const PageSelection* s);
bool addLayerList(Context* c, PageSelection* s, uint32_t at);
void dropLayerList(Context* c, PageSelection* s, uint32_t at);
void dropAllLists(Context* c, PageSelection* s);
// The nearest "layer" on the way up (the node included), or null; its index among its parent's children.
QeDomNode* enclosingLayer(Context* c, const PageSelection* s, const QeDomNode* node);
int32_t layerIndex(Context* c, const QeDomNode* layer);
// Listed entries of the layer before the node in document order.
uint32_t insertionPosition(Context* c, const PageSelection* s, QeDomNode* layer, uint32_t list, const QeDomNode* node);
bool isNamed(Context* c, const QeDomNode* node, const char* atom);
QeDomNode* layersElement(Context* c, const PageSelection* s);
// Visits the item elements ("strokes", "object", "image", "guide") below `start` in document order; the
// visitor answers false to stop (the walk then answers false).
template <typename Visit>
bool forEachItem(Context* c, const PageSelection* s, QeDomNode* start, Visit visit);

// ---- ink of elements
// The "tag" attribute as a tag id, or -1.
int64_t tagOf(Context* c, const PageSelection* s, const QeDomNode* element);
// The tag's ink (borrowed from the ink), or null when the ink has no such tag.
void* tagSegment(Context* c, const PageSelection* s, int64_t tag);
// Whether two interval lists share ink.
bool segmentsTouch(Context* c, void* a, void* b);
bool tagTouches(Context* c, const PageSelection* s, int64_t tag, void* intervals);
// The element's ink combined into `target` with the modifier.
bool combineElementInk(Context* c, PageSelection* s, void* target, QeDomNode* element, uint32_t modifier);

// ---- notifications
void notify(Context* c, PageSelection* s);
int32_t resyncStrokesItems(Context* c, void* object, int32_t notifyListeners);

// ---- tracking tables (tracking.cpp)
extern const QeDomTreeListener kTreeListener;
extern const void* const kInkListener;
extern const QeSelectionChangeListenerImpl kInkSelectionListener;
extern const QePageUpdateListenerImpl kPageUpdateListener;
extern const QePageDirectUpdateListenerImpl kPageDirectListener;
void pageListenerAdded(Context* c, void* selection, void* page);
void pageListenerRemoved(Context* c, void* selection, void* page);
void onLayerUpdate(Context* c, void* selection, void* page, int32_t layer, const QeExtent* extent);

// ---- shape selections (geometry.cpp)
struct Shape {
  int32_t kind;  // 0 rectangle, 1 circle, 2 polygon
  QeRectangle rectangle;
  QeCircle circle;
  const QeInkPoint* points;
  uint32_t count;
};
int32_t selectShape(Context* c, void* object, const Shape& shape, uint32_t modifier);
int32_t hit(Context* c, void* object, const QeCircle* circle, void* layerIterator, uint32_t modifier);
// A layer iterator's current layer and list index (-1: none); INVALID_ARGUMENT for one of another page.
bool layerOfIterator(Context* c, PageSelection* s, void* iterator, QeDomNode** layer, int32_t* index);
// Shape tests of an item box {x, y, width, height} through an optional transform {a..f}.
void testBox(const Shape& shape, const float box[4], const double* transform, bool* touched, bool* contained);

// Visits the "layer" children of the layout's "layers" with the index of their list; the visitor answers
// false to stop (the walk then answers false).
template <typename Visit>
bool forEachLayer(Context* c, const PageSelection* s, Visit visit) {
  QeDomNode* layers = layersElement(c, s);
  uint32_t index = 0;
  for (QeDomNode* n = layers ? dom(c)->firstChild(c, layers) : nullptr; n; n = dom(c)->nextSibling(c, n)) {
    if (!isNamed(c, n, s->names.layer)) continue;
    if (index >= s->layerCount) break;
    if (!visit(n, index++)) return false;
  }
  return true;
}

template <typename Visit>
bool forEachItem(Context* c, const PageSelection* s, QeDomNode* start, Visit visit) {
  if (!start) return true;
  QeDomNode* node = dom(c)->firstChild(c, start);
  while (node) {
    bool descend = true;
    if (dom(c)->nodeType(c, node) == QE_DOM_ELEMENT_NODE) {
      const char* name = dom(c)->nodeName(c, node);
      if (name == s->names.strokes || name == s->names.object || name == s->names.image || name == s->names.guide) {
        descend = false;
        if (!visit(node)) return false;
      }
    } else {
      descend = false;
    }
    QeDomNode* child = descend ? dom(c)->firstChild(c, node) : nullptr;
    if (child) {
      node = child;
      continue;
    }
    while (node && node != start) {
      QeDomNode* sibling = dom(c)->nextSibling(c, node);
      if (sibling) {
        node = sibling;
        break;
      }
      node = dom(c)->parent(c, node);
    }
    if (node == start || !node) break;
  }
  return true;
}

}  // namespace doc::selection
