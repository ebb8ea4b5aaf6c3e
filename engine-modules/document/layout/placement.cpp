// Moving what a page selection holds to another layer, one modification: a run the selection holds only in
// part is split first, its selected strokes going under a new "LAYOUT_STROKES" tag and a new "strokes" element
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

}  // namespace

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
  // The entries are copied first: moving nodes makes the selection's own lists change.
  QeDomNode** entries = nullptr;
  uint32_t count = 0, capacity = 0;
  QeDomNode* const* list = nullptr;
  uint32_t n = 0;
  const int32_t saved = services(c)->memory->exchangeError(c, 0);
  for (int32_t l = 0; ok && pm->getLayerItems(c, selection, l, &list, &n); ++l)
    for (uint32_t k = 0; ok && k < n; ++k) {
      ok = growArray(c, entries, capacity, count + 1);
      if (ok) entries[count++] = list[k];
    }
  if (ok) services(c)->memory->exchangeError(c, saved);
  for (uint32_t k = 0; ok && k < count; ++k) {
    QeDomNode* placed = entries[k];
    if (named(c, placed, "strokes")) {
      placed = splitRun(s, entries[k], &ok);
      if (ok && !placed && dom(c)->detach(c, entries[k])) dom(c)->freeNode(c, entries[k]);  // a stale run
    }
    if (ok && placed) ok = dom(c)->appendChild(c, target, placed) != 0;
  }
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
