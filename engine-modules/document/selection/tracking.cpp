// How a page selection follows changes of its ink selection, of the page ink, of the page tree and of the
// page model, and when it tells its own listeners.
#include "selection/page_selection.h"

namespace doc::selection {
namespace {

// ---- the pending-change machinery shared by ink and tree notifications

void before(PageSelection* s, int32_t code) {
  if (s->pendingChange == -1) s->pendingChange = code;
}
void after(Context* c, PageSelection* s, int32_t code, int32_t success) {
  if (s->pendingChange != code) return;
  if (success && s->changeFlags && s->notifyDeferred) notify(c, s);
  s->notifyDeferred = 0;
  s->pendingChange = -1;
}
// A change that ends without a deferred notification still tells the listeners of what it did itself.
void finish(Context* c, PageSelection* s, int32_t code, int32_t success) {
  if (s->pendingChange == code && success && s->changeFlags) s->notifyDeferred = 1;
  after(c, s, code, success);
}

// ---- the owned ink selection

void inkSelectionAdded(Context*, void*, void*) {}
void inkSelectionRemoved(Context*, void*, void*) {}
void inkSelectionChanged(Context* c, void* listener, void*, uint32_t flags) {
  PageSelection* s = self(listener);
  if (s->busy) return;
  s->changeFlags |= flags;
  if (s->pendingChange == -1 && s->changeFlags) resyncStrokesItems(c, s, 1);
}

// ---- the page ink

// The tag's strokes still under the selection: only then is the tag change followed further.
void tagChange(Context* c, PageSelection* s, int64_t tag, bool direct) {
  if (s->busy || !anyListed(s)) return;
  if (!direct) {
    void* segment = tagSegment(c, s, tag);
    if (segment && segmentsTouch(c, segment, s->inkSelection)) return;
  }
  for (uint32_t l = 0; l < s->layerCount; ++l) {
    bool found = false;
    for (uint32_t k = s->layers[l]->count; k-- > 0;) {
      QeDomNode* e = s->layers[l]->data[k];
      if (isNamed(c, e, s->names.strokes) && tagOf(c, s, e) == tag) {
        listRemoveAt(s->layers[l], k);
        found = true;
      }
    }
    if (found) {
      s->changeFlags |= kDataChanged;
      resyncStrokesItems(c, s, 0);
      break;
    }
  }
  clearError(c);
}

using Ctx = Context;
// The ink's listener table: 34 slots as the ink calls them (context, listener, ink, ...).
struct InkChangeTable {
  void (*attached)(Ctx*, void*, void*);
  void (*detached)(Ctx*, void*, void*);
  void (*preAddStroke)(Ctx*, void*, void*, void*);
  void (*postAddStroke)(Ctx*, void*, void*, int32_t, uint32_t, uint32_t);
  void (*preAddNewStroke)(Ctx*, void*, void*, void*, const int64_t*, int32_t);
  void (*postAddNewStroke)(Ctx*, void*, void*, int32_t, void*, const int64_t*, int32_t);
  void (*preErase)(Ctx*, void*, void*, void*);
  void (*postErase)(Ctx*, void*, void*, int32_t, void*);
  void (*preChop)(Ctx*, void*, void*, void*);
  void (*postChop)(Ctx*, void*, void*, int32_t, const void*, void*);
  void (*preTransform)(Ctx*, void*, void*, void*, const double*);
  void (*postTransform)(Ctx*, void*, void*, int32_t, void*, const double*);
  void (*preRemoveStroke)(Ctx*, void*, void*, uint32_t, uint32_t);
  void (*postRemoveStroke)(Ctx*, void*, void*, uint32_t, void*);
  const void* slots14to17[4];
  void (*preAddTag)(Ctx*, void*, void*, const char*, void*, void*, int32_t);
  void (*postAddTag)(Ctx*, void*, void*, int32_t, int64_t, const void*, uint8_t, uint8_t);
  void (*preUpdateTag)(Ctx*, void*, void*, int64_t, const void*, void*, int32_t);
  void (*postUpdateTag)(Ctx*, void*, void*, int32_t, int64_t, const void*, void*, uint8_t, int32_t);
  void (*preDeleteTag)(Ctx*, void*, void*, int64_t, const void*);
  void (*postDeleteTag)(Ctx*, void*, void*, int32_t, int64_t, const char*, void*, void*, int32_t);
  const void* rest[10];
};
static_assert(sizeof(InkChangeTable) == 34 * sizeof(void*), "the ink calls 34 slots");

PageSelection* of(void* listener) { return self(listener); }

const InkChangeTable kInk = {
    [](Ctx*, void*, void*) {},
    [](Ctx*, void*, void*) {},
    [](Ctx*, void* l, void*, void*) { before(of(l), 8); },
    [](Ctx* c, void* l, void*, int32_t ok, uint32_t, uint32_t) { finish(c, of(l), 8, ok); },
    [](Ctx*, void* l, void*, void*, const int64_t*, int32_t) { before(of(l), 9); },
    [](Ctx* c, void* l, void*, int32_t ok, void*, const int64_t*, int32_t) { finish(c, of(l), 9, ok); },
    [](Ctx*, void* l, void*, void*) { before(of(l), 12); },
    [](Ctx* c, void* l, void*, int32_t ok, void*) { finish(c, of(l), 12, ok); },
    [](Ctx*, void* l, void*, void*) {
      before(of(l), 10);
      of(l)->strokeRangeChangeOpen = 0;
    },
    [](Ctx* c, void* l, void*, int32_t ok, const void*, void*) { finish(c, of(l), 10, ok); },
    [](Ctx*, void* l, void*, void*, const double*) {
      before(of(l), 11);
      of(l)->strokeRangeChangeOpen = 1;
    },
    // Moved strokes that are selected: the selected content changed in place.
    [](Ctx* c, void* l, void*, int32_t ok, void* moved, const double*) {
      PageSelection* s = of(l);
      if (ok && moved && anyListed(s) && segmentsTouch(c, moved, s->inkSelection)) s->changeFlags |= kContentChanged;
      s->strokeRangeChangeOpen = 0;
      finish(c, s, 11, ok);
    },
    [](Ctx*, void* l, void*, uint32_t, uint32_t) { before(of(l), 13); },
    [](Ctx* c, void* l, void*, uint32_t, void*) { finish(c, of(l), 13, 1); },
    {},
    [](Ctx*, void* l, void*, const char*, void*, void*, int32_t) { before(of(l), 16); },
    [](Ctx* c, void* l, void*, int32_t ok, int64_t, const void*, uint8_t, uint8_t) { finish(c, of(l), 16, ok); },
    [](Ctx*, void* l, void*, int64_t, const void*, void*, int32_t) { before(of(l), 17); },
    [](Ctx* c, void* l, void*, int32_t ok, int64_t tag, const void*, void*, uint8_t, int32_t) {
      PageSelection* s = of(l);
      if (ok && !s->strokeRangeChangeOpen) tagChange(c, s, tag, false);
      finish(c, s, 17, ok);
    },
    [](Ctx*, void* l, void*, int64_t, const void*) { before(of(l), 18); },
    [](Ctx* c, void* l, void*, int32_t ok, int64_t tag, const char*, void*, void*, int32_t) {
      PageSelection* s = of(l);
      if (ok) tagChange(c, s, tag, true);
      finish(c, s, 18, ok);
    },
    {},
};

// ---- the page tree

QeDomNode* parentOf(Context* c, const QeDomNode* node) { return dom(c)->parent(c, node); }
bool isLayersChild(Context* c, const PageSelection* s, const QeDomNode* node) {
  QeDomNode* parent = parentOf(c, node);
  return isNamed(c, node, s->names.layer) && isNamed(c, parent, s->names.layers) &&
         parentOf(c, parent) == s->layoutNode;
}
int32_t indexAmongLayers(Context* c, const PageSelection* s, const QeDomNode* layer) {
  int32_t index = 0;
  for (QeDomNode* n = dom(c)->firstChild(c, parentOf(c, layer)); n && n != layer; n = dom(c)->nextSibling(c, n))
    if (isNamed(c, n, s->names.layer)) ++index;
  return index;
}

void treeAttach(Context*, void*, void*) {}
void treeDetach(Context*, void*) {}
void beforeInsert(Context*, void* l, QeDomNode*) { before(of(l), 2); }
void afterInsert(Context* c, void* l, int32_t ok, QeDomNode* node) {
  PageSelection* s = of(l);
  if (ok && !s->busy && s->pendingChange == 2) {
    if (isLayersChild(c, s, node)) {
      if (addLayerList(c, s, static_cast<uint32_t>(indexAmongLayers(c, s, node)))) s->changeFlags |= kDataChanged;
    } else if (isNamed(c, node, s->names.strokes)) {
      QeDomNode* layer = enclosingLayer(c, s, node);
      const int32_t index = layer ? layerIndex(c, layer) : -1;
      if (index >= 0 && static_cast<uint32_t>(index) < s->layerCount && !isListed(s, node) &&
          tagTouches(c, s, tagOf(c, s, node), s->inkSelection) &&
          listInsert(c, s->layers[index], insertionPosition(c, s, layer, static_cast<uint32_t>(index), node), node))
        s->changeFlags |= kDataChanged;
    } else if (isNamed(c, node, s->names.group) && dom(c)->firstChild(c, node)) {
      emptyLists(s);
      resyncStrokesItems(c, s, 0);
    }
    clearError(c);
  }
  finish(c, s, 2, ok);
}
void beforeRemove(Context* c, void* l, QeDomNode* node) {
  PageSelection* s = of(l);
  before(s, 3);
  if (isLayersChild(c, s, node)) s->removedLayerIndex = indexAmongLayers(c, s, node);
}
void afterRemove(Context* c, void* l, int32_t ok, QeDomNode* node) {
  PageSelection* s = of(l);
  if (ok && !s->busy && s->pendingChange == 3) {
    if (isNamed(c, node, s->names.layers)) {
      if (s->layerCount) s->changeFlags |= kDataChanged;
      dropAllLists(c, s);
    } else if (s->removedLayerIndex >= 0) {
      dropLayerList(c, s, static_cast<uint32_t>(s->removedLayerIndex));
      s->changeFlags |= kDataChanged;
    } else if (isNamed(c, node, s->names.strokes) || isNamed(c, node, s->names.guide) ||
               isNamed(c, node, s->names.object) || isNamed(c, node, s->names.image)) {
      int32_t layer = -1;
      uint32_t at = 0;
      if (isListed(s, node, &layer, &at)) {
        listRemoveAt(s->layers[layer], at);
        s->changeFlags |= kDataChanged;
        resyncStrokesItems(c, s, 0);
      }
    } else if (isNamed(c, node, s->names.group)) {
      bool removed = false;
      for (uint32_t k = 0; k < s->layerCount; ++k)
        for (uint32_t j = s->layers[k]->count; j-- > 0;) {
          // Inside the removed group: the group is on its way up.
          for (QeDomNode* p = parentOf(c, s->layers[k]->data[j]); p; p = parentOf(c, p))
            if (p == node) {
              listRemoveAt(s->layers[k], j);
              removed = true;
              break;
            }
        }
      if (removed) {
        s->changeFlags |= kDataChanged;
        resyncStrokesItems(c, s, 0);
      }
    }
    clearError(c);
  }
  s->removedLayerIndex = -1;
  finish(c, s, 3, ok);
}
bool isTransformOfListedObject(Context* c, PageSelection* s, QeDomNode* element, QeDomNode* attribute) {
  return attribute && dom(c)->nodeName(c, attribute) == s->names.transform &&
         (isNamed(c, element, s->names.object) || isNamed(c, element, s->names.image)) && isListed(s, element);
}
void beforeAddAttribute(Context*, void* l, QeDomNode*, QeDomNode*) { before(of(l), 4); }
void afterAddAttribute(Context* c, void* l, int32_t ok, QeDomNode* element, QeDomNode* attribute) {
  PageSelection* s = of(l);
  if (ok && !s->busy && s->pendingChange == 4 && isTransformOfListedObject(c, s, element, attribute))
    s->changeFlags |= kContentChanged;
  finish(c, s, 4, ok);
}
void beforeChangeAttribute(Context*, void* l, QeDomNode*, QeDomNode*) { before(of(l), 5); }
void afterChangeAttribute(Context* c, void* l, int32_t ok, QeDomNode*, QeDomNode*) { finish(c, of(l), 5, ok); }
// The attribute's element, remembered between before and after (the attribute has left it then).
void beforeRemoveAttribute(Context* c, void* l, QeDomNode* attribute) {
  PageSelection* s = of(l);
  before(s, 6);
  QeDomNode* element = attribute ? parentOf(c, attribute) : nullptr;
  if (s->pendingChange == 6 && !s->busy && isTransformOfListedObject(c, s, element, attribute))
    s->transformRemoval = 1;
}
void afterRemoveAttribute(Context* c, void* l, int32_t ok, QeDomNode*) {
  PageSelection* s = of(l);
  if (s->pendingChange == 6 && s->transformRemoval && ok) s->changeFlags |= kContentChanged;
  s->transformRemoval = 0;
  finish(c, s, 6, ok);
}
void beforeChange(Context*, void* l) { before(of(l), 7); }
void afterChange(Context* c, void* l) { finish(c, of(l), 7, 1); }

}  // namespace

const QeDomTreeListener kTreeListener = {treeAttach,         treeDetach,        beforeInsert,         afterInsert,
                                         beforeRemove,       afterRemove,       beforeAddAttribute,   afterAddAttribute,
                                         beforeChangeAttribute, afterChangeAttribute, beforeRemoveAttribute,
                                         afterRemoveAttribute, beforeChange,    afterChange,          nullptr,
                                         nullptr};
const void* const kInkListener = &kInk;
const QeSelectionChangeListenerImpl kInkSelectionListener = {inkSelectionAdded, inkSelectionRemoved, inkSelectionChanged,
                                                             nullptr};

// ---- the page model

void pageListenerAdded(Context*, void*, void*) {}
void pageListenerRemoved(Context*, void*, void*) {}
void onLayerUpdate(Context* c, void* listener, void*, int32_t, const QeExtent*) {
  PageSelection* s = of(listener);
  if (!s->changeFlags) return;
  if (s->pendingChange == -1) notify(c, s);
  else s->notifyDeferred = 1;
}

namespace {

void onPageRelay(Context*, void* listener, void*) { of(listener)->busy = 1; }
// The entry of the first node passes to the second.
void onPageRelayPair(Context* c, void* listener, void*, intptr_t a, intptr_t b) {
  PageSelection* s = of(listener);
  auto* first = reinterpret_cast<QeDomNode*>(a);
  auto* second = reinterpret_cast<QeDomNode*>(b);
  int32_t layer = -1;
  uint32_t at = 0;
  if (!first || !isListed(s, first, &layer, &at)) return;
  listRemoveAt(s->layers[layer], at);
  QeDomNode* target = second ? enclosingLayer(c, s, second) : nullptr;
  const int32_t index = target ? layerIndex(c, target) : -1;
  if (index >= 0 && static_cast<uint32_t>(index) < s->layerCount && !isListed(s, second))
    listInsert(c, s->layers[index], insertionPosition(c, s, target, static_cast<uint32_t>(index), second), second);
}
// After a reorganisation of the layout: the lists are derived again layer by layer.
void onPageRelayValue(Context* c, void* listener, void*, intptr_t value) {
  PageSelection* s = of(listener);
  s->busy = 1;
  QeDomNode* layers = layersElement(c, s);
  uint32_t count = 0;
  for (QeDomNode* n = layers ? dom(c)->firstChild(c, layers) : nullptr; n; n = dom(c)->nextSibling(c, n))
    if (isNamed(c, n, s->names.layer)) ++count;
  if (count != s->layerCount) {
    inkImpl(c, s->inkSelection)->selectNone(c, s->inkSelection);
    dropAllLists(c, s);
    for (uint32_t k = 0; k < count; ++k)
      if (!addLayerList(c, s, k)) break;
    s->busy = 0;
    return;
  }
  void* given = reinterpret_cast<void*>(value);
  const bool keepStrokes = given && !segmentsTouch(c, given, s->inkSelection);
  // Every previous entry is set aside; strokes entries come again from the ink unless kept.
  NodeList aside{};
  bool ok = true;
  for (uint32_t l = 0; ok && l < s->layerCount; ++l) {
    for (uint32_t k = 0; ok && k < s->layers[l]->count; ++k) {
      QeDomNode* e = s->layers[l]->data[k];
      if (!keepStrokes && isNamed(c, e, s->names.strokes)) continue;
      ok = listInsert(c, &aside, aside.count, e);
    }
    s->layers[l]->count = 0;
  }
  if (ok && !keepStrokes) {
    s->busy = 0;
    resyncStrokesItems(c, s, 0);
    s->busy = 1;
  }
  for (uint32_t k = 0; ok && k < aside.count; ++k) {
    QeDomNode* layer = enclosingLayer(c, s, aside.data[k]);
    const int32_t index = layer && isLayersChild(c, s, layer) ? indexAmongLayers(c, s, layer) : -1;
    if (index < 0 || static_cast<uint32_t>(index) >= s->layerCount || isListed(s, aside.data[k])) continue;
    ok = listInsert(c, s->layers[index], s->layers[index]->count, aside.data[k]);
  }
  release(c, aside.data);
  s->busy = 0;
  if (!ok) return;
  s->changeFlags = kDataChanged;
  notify(c, s);
}

}  // namespace

const QePageUpdateListenerImpl kPageUpdateListener = {pageListenerAdded, pageListenerRemoved, onLayerUpdate,
                                                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                      nullptr, nullptr};
const QePageDirectUpdateListenerImpl kPageDirectListener = {nullptr, nullptr, nullptr, onPageRelay, onPageRelayPair,
                                                            onPageRelayValue};

}  // namespace doc::selection
