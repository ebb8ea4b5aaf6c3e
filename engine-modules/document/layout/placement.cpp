// Reordering what a page selection holds among its siblings, or moving it to another layer, one modification
// each: a run the selection holds only in part is split first, its selected strokes going under a new "LAYOUT_STROKES" tag and a new "strokes" element
// that keeps the run's other attributes.
#include "layout/layout.h"
#include "layout/decoration.h"
#include "module/ink_calls.h"
#include "module/tables.h"
#include "selection/page_selection.h"

namespace doc::layout {
namespace {

constexpr uint32_t kSet = 0, kIntersection = 2, kDifference = 3;

bool named(Context* c, const QeDomNode* node, const char* name) {
  return node && dom(c)->nodeType(c, node) == QE_DOM_ELEMENT_NODE && sameText(dom(c)->nodeName(c, node), name);
}
const QeInkSelectionMethods* inkSelection(void* s) {
  return static_cast<const QeInkSelectionMethods*>(static_cast<const QeObjectHeader*>(s)->methods);
}
const QeInkSelectionImpl* selectionImpl(Context* c, void* s) {
  return static_cast<const QeInkSelectionImpl*>(implementation(c, s, QE_ISelection));
}

struct Split {
  Context* c;
  void* tree;
  void* ink;
  void* selected;  // the page selection's ink selection
  void* kept;      // working ink selections, held
  void* moved;
};

// The element to place for a selected run: the run itself when the selection holds all of it, else a new
// element over the selected strokes (the run keeps the others). Null with *ok set for a stale run (no tag,
// unreadable, or one the ink lost; the caller detaches it) and with *ok cleared on a failure.
QeDomNode* splitRun(Split& s, QeDomNode* run, bool* ok) {
  Context* c = s.c;
  *ok = true;
  const int64_t tag = selection::tagOf(c, nullptr, run);
  clearError(c);
  if (tag < 0 || !inkTagSegment(c, s.ink, tag)) return nullptr;
  // kept: the run's strokes the selection lacks; moved: those it holds.
  *ok = inkSelection(s.kept)->selectTag(c, s.kept, tag, kSet) &&
        selectionImpl(c, s.kept)->combine(c, s.kept, s.selected, kDifference) &&
        inkSelection(s.moved)->selectTag(c, s.moved, tag, kSet) &&
        selectionImpl(c, s.moved)->combine(c, s.moved, s.selected, kIntersection);
  if (!*ok) return nullptr;
  if (selectionImpl(c, s.kept)->isEmpty(c, s.kept)) return run;
  if (selectionImpl(c, s.moved)->isEmpty(c, s.moved)) return nullptr;
  const auto* inks = static_cast<const QeZOrePrivApi*>(services(c)->types->getFunctionTable(c, QE_ZOrePriv));
  QeDomNode* fresh = nullptr;
  {
    ClientHandles h(c);
    _qeReference* inkRef = h(s.ink);
    _qeReference* keptRef = inkRef ? h(s.kept) : nullptr;
    _qeReference* movedRef = keptRef ? h(s.moved) : nullptr;
    const _qeString name = {"LAYOUT_STROKES", 14};
    *ok = movedRef && inks->updateTag(c->engine, inkRef, tag, keptRef, nullptr);
    const int64_t made =
        *ok ? inks->addTagWithCategory(c->engine, inkRef, nullptr, &name, movedRef, nullptr, QE_TAG_LAYOUT) : -1;
    *ok = made != -1;
    fresh = *ok ? dom(c)->createElement(c, s.tree, "strokes") : nullptr;
    *ok = fresh != nullptr;
    // Every other attribute of the run is kept by the new element.
    const int32_t attributes = *ok ? dom(c)->attributeCount(c, run) : 0;
    for (int32_t k = 0; *ok && k < attributes; ++k) {
      const char* attribute = dom(c)->nodeName(c, dom(c)->attributeAt(c, run, k));
      const QeDomValue* value = attribute ? dom(c)->getAttribute(c, run, attribute) : nullptr;
      if (value && !sameText(attribute, "tag")) *ok = dom(c)->setAttribute(c, fresh, attribute, value) != 0;
    }
    *ok = *ok && dom(c)->setInt64Attribute(c, fresh, "tag", made);
  }
  if (!*ok && fresh) dom(c)->freeNode(c, fresh);
  return *ok ? fresh : nullptr;
}

// Places one element by the mode: 0 last child of the target, 1 first child, 2 before the anchor, 3 after it.
bool placeOne(Context* c, QeDomNode* e, uint32_t mode, QeDomNode* target, QeDomNode* anchor) {
  switch (mode) {
    case 0: return dom(c)->appendChild(c, target, e) != 0;
    case 1: {
      QeDomNode* first = dom(c)->firstChild(c, target);
      if (first == e) return true;
      return first ? dom(c)->insertBefore(c, first, e) != 0 : dom(c)->appendChild(c, target, e) != 0;
    }
    case 2: return e == anchor || dom(c)->insertBefore(c, anchor, e) != 0;
    case 3: {
      if (e == anchor) return true;
      QeDomNode* after = dom(c)->nextSibling(c, anchor);
      if (after == e) return true;
      return after ? dom(c)->insertBefore(c, after, e) != 0 : dom(c)->appendChild(c, dom(c)->parent(c, anchor), e) != 0;
    }
    default: return report(c, QE_INVALID_ARGUMENT), false;
  }
}
// The placement step over copied entries: runs split, stale runs dropped, each element placed; walked last to
// first for modes 1 and 3 so the order is kept.
bool placeAll(Split& s, QeDomNode* const* entries, uint32_t count, uint32_t mode, QeDomNode* target,
              QeDomNode* anchor) {
  Context* c = s.c;
  bool ok = true;
  const bool backwards = mode == 1 || mode == 3;
  for (uint32_t i = 0; ok && i < count; ++i) {
    QeDomNode* entry = entries[backwards ? count - 1 - i : i];
    QeDomNode* placed = entry;
    if (named(c, entry, "strokes")) {
      placed = splitRun(s, entry, &ok);
      if (ok && !placed && dom(c)->detach(c, entry)) dom(c)->freeNode(c, entry);  // a stale run
    }
    if (ok && placed) ok = placeOne(c, placed, mode, target, anchor);
  }
  return ok;
}
// The selection's entries, copied (moving nodes makes the selection's own lists change); false on a failure.
bool copyEntries(Context* c, void* selection, QeDomNode*** out, uint32_t* count, int32_t* lists) {
  const auto* pm = static_cast<const QePageSelectionMethods*>(static_cast<const QeObjectHeader*>(selection)->methods);
  uint32_t capacity = 0;
  QeDomNode* const* list = nullptr;
  uint32_t n = 0;
  bool ok = true;
  *lists = 0;
  const int32_t saved = services(c)->memory->exchangeError(c, 0);
  for (int32_t l = 0; ok && pm->getLayerItems(c, selection, l, &list, &n); ++l) {
    if (n) ++*lists;
    for (uint32_t k = 0; ok && k < n; ++k) {
      ok = growArray(c, *out, capacity, *count + 1);
      if (ok) (*out)[(*count)++] = list[k];
    }
  }
  if (ok) services(c)->memory->exchangeError(c, saved);
  return ok;
}

}  // namespace

int32_t reorderItems(Context* c, void* page, QeDomNode* layout, void* selection, void* anchorSelection,
                     uint32_t mode) {
  if (!isA(c, selection, QE_PageSelection) || selection::self(selection)->layoutNode != layout ||
      (anchorSelection && !isA(c, anchorSelection, QE_PageSelection)))
    return report(c, QE_INVALID_OBJECT), 0;
  if (selectionImpl(c, selection)->isEmpty(c, selection)) return 1;
  void* tree = nullptr;
  void* ink = nullptr;
  if (!pageTree(c, page, &tree, &ink) || !ink || mode > 3 || ((mode >= 2) != (anchorSelection != nullptr)))
    return errorCode(c) ? 0 : (report(c, QE_INVALID_ARGUMENT), 0);
  QeDomNode** entries = nullptr;
  QeDomNode** anchors = nullptr;
  uint32_t count = 0, anchorCount = 0;
  int32_t lists = 0, anchorLists = 0;
  bool ok = copyEntries(c, selection, &entries, &count, &lists) &&
            (!anchorSelection || copyEntries(c, anchorSelection, &anchors, &anchorCount, &anchorLists));
  // One layer's list, one parent for all, the anchors' too.
  QeDomNode* parent = ok && count ? dom(c)->parent(c, entries[0]) : nullptr;
  for (uint32_t k = 0; ok && k < count; ++k) ok = dom(c)->parent(c, entries[k]) == parent;
  for (uint32_t k = 0; ok && k < anchorCount; ++k) ok = dom(c)->parent(c, anchors[k]) == parent;
  if (ok && (lists != 1 || !parent || (anchorSelection && !anchorCount))) ok = false;
  if (!ok) {
    release(c, entries);
    release(c, anchors);
    if (!errorCode(c)) report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  QeDomNode* anchor = mode == 2 ? anchors[0] : mode == 3 ? anchors[anchorCount - 1] : nullptr;
  const auto* pm = static_cast<const QePageSelectionMethods*>(static_cast<const QeObjectHeader*>(selection)->methods);
  const QeInkSelectionModuleParameters block = {ink, nullptr};
  Split s = {c, tree, ink, pm->getInkSelection(c, selection), nullptr, nullptr};
  s.kept = hold(c, services(c)->types->createObjectWithParams(c, QE_InkSelection, &block, sizeof block));
  s.moved = hold(c, services(c)->types->createObjectWithParams(c, QE_InkSelection, &block, sizeof block));
  Modification m = {c, nullptr, false};
  ok = s.kept && s.moved && begin(c, page, m) && placeAll(s, entries, count, mode, parent, anchor);
  release(c, entries);
  release(c, anchors);
  drop(c, s.kept);
  drop(c, s.moved);
  if (!ok) {
    cancel(m);
    return 0;
  }
  return commit(m);
}

int32_t moveToLayer(Context* c, void* page, QeDomNode* layout, void* selection, QeDomNode* target) {
  if (!isA(c, selection, QE_PageSelection) || selection::self(selection)->layoutNode != layout)
    return report(c, QE_INVALID_OBJECT), 0;
  void* tree = nullptr;
  void* ink = nullptr;
  if (!pageTree(c, page, &tree, &ink) || !ink) return 0;
  if (!named(c, target, "layer")) return report(c, QE_INVALID_ARGUMENT), 0;
  const auto* pm = static_cast<const QePageSelectionMethods*>(static_cast<const QeObjectHeader*>(selection)->methods);
  const QeInkSelectionModuleParameters block = {ink, nullptr};
  Split s = {c, tree, ink, pm->getInkSelection(c, selection), nullptr, nullptr};
  s.kept = hold(c, services(c)->types->createObjectWithParams(c, QE_InkSelection, &block, sizeof block));
  s.moved = hold(c, services(c)->types->createObjectWithParams(c, QE_InkSelection, &block, sizeof block));
  Modification m = {c, nullptr, false};
  bool ok = s.kept && s.moved && begin(c, page, m);
  if (ok) pm->resyncStrokesItems(c, selection, 0);
  QeDomNode** entries = nullptr;
  uint32_t count = 0;
  int32_t lists = 0;
  ok = ok && copyEntries(c, selection, &entries, &count, &lists) && placeAll(s, entries, count, 0, target, nullptr);
  release(c, entries);
  drop(c, s.kept);
  drop(c, s.moved);
  selection::emptyLists(selection::self(selection));
  if (!ok) {
    cancel(m);
    return 0;
  }
  return commit(m);
}

}  // namespace doc::layout
