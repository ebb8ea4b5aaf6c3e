// Group primitives of the layout (each one modification of the page) and the check that no two typeset
// strings of an ink share a stroke.
#include "layout/decoration.h"
#include "layout/layout.h"
#include "module/tables.h"
#include "selection/page_selection.h"

namespace doc::layout {
namespace {

bool isGroup(Context* c, const QeDomNode* node) {
  return node && dom(c)->nodeType(c, node) == QE_DOM_ELEMENT_NODE && sameText(dom(c)->nodeName(c, node), "group");
}
int32_t groupChildren(Context* c, QeDomNode* parent) {
  int32_t n = 0;
  for (QeDomNode* k = dom(c)->firstChild(c, parent); k; k = dom(c)->nextSibling(c, k)) n += isGroup(c, k);
  return n;
}
int32_t finish(Modification& m, bool ok) {
  if (!ok) {
    cancel(m);
    return 0;
  }
  return commit(m);
}

}  // namespace

int32_t ungroup(Context* c, void* page, QeDomNode* group) {
  void* tree = nullptr;
  if (!pageTree(c, page, &tree)) return 0;
  if (!isGroup(c, group) || !dom(c)->parent(c, group)) return report(c, QE_INVALID_ARGUMENT), 0;
  Modification m;
  if (!begin(c, page, m)) return 0;
  // The children take the group's place, in their order.
  bool ok = true;
  while (ok) {
    QeDomNode* child = dom(c)->firstChild(c, group);
    if (!child) break;
    ok = dom(c)->insertBefore(c, group, child) != 0;
  }
  ok = ok && dom(c)->detach(c, group);
  if (ok) dom(c)->freeNode(c, group);
  return finish(m, ok);
}

QeDomNode* createGroup(Context* c, void* page, QeDomNode* parent) {
  void* tree = nullptr;
  if (!pageTree(c, page, &tree)) return nullptr;
  Modification m;
  if (!begin(c, page, m)) return nullptr;
  QeDomNode* group = dom(c)->createElement(c, tree, "group");
  const bool ok = group && dom(c)->appendChild(c, parent, group);
  if (!ok && group) dom(c)->freeNode(c, group);
  return finish(m, ok) ? group : nullptr;
}

int32_t appendInto(Context* c, void* page, QeDomNode* group, QeDomNode* parent) {
  void* tree = nullptr;
  if (!pageTree(c, page, &tree)) return 0;
  // Only a group moves (a layer is no group), and never into itself or below itself.
  if (!isGroup(c, group) || !parent) return report(c, QE_INVALID_OPERATION), 0;
  for (const QeDomNode* up = parent; up; up = dom(c)->parent(c, up))
    if (up == group) return report(c, QE_INVALID_OPERATION), 0;
  Modification m;
  if (!begin(c, page, m)) return 0;
  return finish(m, dom(c)->appendChild(c, parent, group) != 0);
}

int32_t setChildGroupIndex(Context* c, void* page, QeDomNode* parent, QeDomNode* child, int32_t index) {
  void* tree = nullptr;
  if (!pageTree(c, page, &tree)) return 0;
  const int32_t n = groupChildren(c, parent);
  if (index < 0 || index >= n) return report(c, QE_INDEX_OUT_OF_BOUNDS), 0;
  if (!isGroup(c, child) || dom(c)->parent(c, child) != parent) return report(c, QE_INVALID_ARGUMENT), 0;
  Modification m;
  if (!begin(c, page, m)) return 0;
  bool ok = dom(c)->detach(c, child) != 0;
  if (ok && index == n - 1) {
    ok = dom(c)->appendChild(c, parent, child) != 0;
  } else if (ok) {
    QeDomNode* before = nullptr;
    int32_t seen = 0;
    for (QeDomNode* k = dom(c)->firstChild(c, parent); k && !before; k = dom(c)->nextSibling(c, k))
      if (isGroup(c, k) && seen++ == index) before = k;
    ok = before && dom(c)->insertBefore(c, before, child);
  }
  return finish(m, ok);
}

int32_t checkTypesetTags(Context* c, void* ink) {
  if (!ink) return 1;
  using TagLookup = void* (*)(Context*, void*, const void*);
  using Flag = int32_t (*)(Context*, const void*);
  using Step = int32_t (*)(Context*, void*);
  using Segment = void* (*)(Context*, const void*);
  const QeInkSelectionModuleParameters block = {ink, nullptr};
  void* seen = hold(c, services(c)->types->createObjectWithParams(c, QE_InkSelection, &block, sizeof block));
  if (!seen) return 0;
  const auto* m = static_cast<const QeInkSelectionMethods*>(static_cast<const QeObjectHeader*>(seen)->methods);
  const InkTagQuery query = {-1, "TYPESET_STRING", nullptr, 0, 0xFFFFFFFFu};
  void* tags = hold(c, methodWord<TagLookup>(ink, 32)(c, ink, &query));
  int32_t result = tags ? 1 : 0;
  while (result == 1) {
    const int32_t atEnd = methodWord<Flag>(tags, 3)(c, tags);
    if (atEnd) {
      result = atEnd == 1 ? 1 : 0;
      break;
    }
    void* segment = methodWord<Segment>(tags, 10)(c, tags);
    void* held = hold(c, segment);
    // A stroke already seen in another typeset string: they share it.
    if (!held || selection::segmentsTouch(c, seen, held) || !m->selectIntervals(c, seen, held, 1) ||
        !methodWord<Step>(tags, 4)(c, tags))
      result = 0;
    drop(c, held);
  }
  drop(c, tags);
  drop(c, seen);
  return result;
}

}  // namespace doc::layout
