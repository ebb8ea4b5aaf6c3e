// Transforming and erasing what a page selection holds: each non-stroke item gets the product of the new
// matrix and its stored transform, stored once per distinct matrix under "transforms" with an id made from its
// coefficients; erasing removes the selected items (a run keeps its element while it keeps strokes);
// transforms no item refers to any more are removed after either.
#include <cstdio>
#include <cstring>

#include "layout/decoration.h"
#include "layout/layout.h"
#include "module/ink_calls.h"
#include "module/tables.h"
#include "selection/page_selection.h"

namespace doc::layout {
namespace {

bool named(Context* c, const QeDomNode* node, const char* name) {
  return node && dom(c)->nodeType(c, node) == QE_DOM_ELEMENT_NODE && sameText(dom(c)->nodeName(c, node), name);
}
const char* const kNames[6] = {"a", "b", "c", "d", "e", "f"};

// "tr" and the XXH32 of the six coefficients as little-endian doubles.
void baseId(Context* c, const double m[6], char* out, size_t size) {
  unsigned char bytes[48];
  for (int k = 0; k < 6; ++k) {
    uint64_t bits = 0;
    std::memcpy(&bits, &m[k], sizeof bits);
    for (int b = 0; b < 8; ++b) bytes[k * 8 + b] = static_cast<unsigned char>(bits >> (8 * b));
  }
  const QeHasher* hasher = services(c)->hashing->getHasher(c, 0);
  QeHashState state;
  hasher->start(&state);
  hasher->add(&state, bytes, sizeof bytes);
  std::snprintf(out, size, "tr%u", static_cast<unsigned>(hasher->finish(&state)));
}
QeDomNode* transformNamed(Context* c, QeDomNode* transforms, const char* id, int32_t* count) {
  QeDomNode* found = nullptr;
  *count = 0;
  for (QeDomNode* t = dom(c)->firstChild(c, transforms); t; t = dom(c)->nextSibling(c, t)) {
    char buffer[QE_NUMBER_TEXT_SIZE];
    const char* text = named(c, t, "transform") ? attributeText(c, t, "id", buffer) : nullptr;
    if (text && std::strcmp(text, id) == 0 && !(*count)++) found = t;
  }
  return found;
}
bool sameMatrix(Context* c, QeDomNode* t, const double m[6]) {
  static const double kIdentity[6] = {1, 0, 0, 0, 1, 0};
  for (int k = 0; k < 6; ++k)
    if (dom(c)->getDoubleAttribute(c, t, kNames[k], kIdentity[k]) != m[k]) return false;
  return true;
}
// The id of a transform element holding exactly `m`, made when there is none. An id taken by other
// coefficients (a hash collision) gets the first free "-k" suffix.
bool idFor(Context* c, void* tree, QeDomNode* transforms, const double m[6], char* id, size_t size) {
  char base[24];
  baseId(c, m, base, sizeof base);
  for (uint32_t k = 0;; ++k) {
    if (k) std::snprintf(id, size, "%s-%u", base, k);
    else std::snprintf(id, size, "%s", base);
    int32_t count = 0;
    QeDomNode* t = transformNamed(c, transforms, id, &count);
    if (t && sameMatrix(c, t, m)) return true;
    if (t) continue;
    QeDomNode* made = dom(c)->createElement(c, tree, "transform");
    bool ok = made && dom(c)->setTextAttribute(c, made, "id", id);
    for (int j = 0; ok && j < 6; ++j) ok = dom(c)->setDoubleAttribute(c, made, kNames[j], m[j]) != 0;
    ok = ok && dom(c)->appendChild(c, transforms, made);
    if (!ok && made) dom(c)->freeNode(c, made);
    return ok;
  }
}
// Whether an element below the layers refers to the transform.
bool referenced(Context* c, QeDomNode* layout, const char* id) {
  QeDomNode* layers = dom(c)->firstChildElement(c, layout, "layers");
  QeDomNode* node = layers ? dom(c)->firstChild(c, layers) : nullptr;
  while (node) {
    char buffer[QE_NUMBER_TEXT_SIZE];
    const char* text = dom(c)->nodeType(c, node) == QE_DOM_ELEMENT_NODE ? attributeText(c, node, "transform", buffer)
                                                                       : nullptr;
    if (text && std::strcmp(text, id) == 0) return true;
    QeDomNode* down = dom(c)->firstChild(c, node);
    node = down ? down : nextAfterSubtree(c, node, layers);
  }
  return false;
}

}  // namespace

bool removeUnreferencedTransforms(Context* c, QeDomNode* layout) {
  QeDomNode* transforms = dom(c)->firstChildElement(c, layout, "transforms");
  QeDomNode* t = transforms ? dom(c)->firstChild(c, transforms) : nullptr;
  while (t) {
    QeDomNode* following = dom(c)->nextSibling(c, t);
    if (named(c, t, "transform")) {
      char buffer[QE_NUMBER_TEXT_SIZE];
      const char* id = attributeText(c, t, "id", buffer);
      if (!id) return false;  // a transform without id stops the sweep
      if (!referenced(c, layout, id)) {
        if (!dom(c)->detach(c, t)) return false;
        dom(c)->freeNode(c, t);
      }
    }
    t = following;
  }
  return true;
}

int32_t transformItems(Context* c, void* page, QeDomNode* layout, void* selection, const double* m) {
  if (!isA(c, selection, QE_PageSelection) || selection::self(selection)->layoutNode != layout || !m)
    return report(c, QE_INVALID_OBJECT), 0;
  void* tree = nullptr;
  if (!pageTree(c, page, &tree)) return 0;
  const auto* pm = static_cast<const QePageSelectionMethods*>(static_cast<const QeObjectHeader*>(selection)->methods);
  QeDomNode* const* entries = nullptr;
  uint32_t count = 0;
  bool ok = true;
  const int32_t saved = services(c)->memory->exchangeError(c, 0);
  for (int32_t l = 0; ok && pm->getLayerItems(c, selection, l, &entries, &count); ++l) {
    services(c)->memory->exchangeError(c, saved);
    if (!count) continue;
    QeDomNode* transforms = dom(c)->getOrCreateChild(c, layout, "transforms", 1);
    ok = transforms != nullptr;
    for (uint32_t k = 0; ok && k < count; ++k) {
      const QeLayoutItemIteratorParameters block = {page, layout, entries[k], 0, {0, 0}};
      void* items = hold(c, services(c)->types->createObjectWithParams(c, QE_LayoutItemIterator, &block, sizeof block));
      const auto* walk =
          items ? static_cast<const QeLayoutItemIteratorImpl*>(implementation(c, items, QE_ILayoutItemIterator)) : nullptr;
      ok = walk != nullptr;
      for (; ok && !walk->isAtEnd(c, items); ok = walk->next(c, items) != 0) {
        QeDomNode* item = walk->current(c, items);
        if (named(c, item, "strokes")) continue;  // the page moves their ink itself
        double stored[6] = {1, 0, 0, 0, 1, 0};
        char buffer[QE_NUMBER_TEXT_SIZE];
        const char* current = attributeText(c, item, "transform", buffer);
        if (current) {
          int32_t found = 0;
          if (!transformNamed(c, transforms, current, &found) || found != 1 ||
              !kLayoutMethods.getTransform(c, page, layout, current, stored)) {
            if (!errorCode(c)) report(c, QE_INVALID_STATE);
            ok = false;
            break;
          }
        }
        // The stored transform applies first, then the new one.
        const double n[6] = {m[0] * stored[0] + m[1] * stored[3], m[0] * stored[1] + m[1] * stored[4],
                             m[0] * stored[2] + m[1] * stored[5] + m[2], m[3] * stored[0] + m[4] * stored[3],
                             m[3] * stored[1] + m[4] * stored[4], m[3] * stored[2] + m[4] * stored[5] + m[5]};
        char id[40];
        ok = idFor(c, tree, transforms, n, id, sizeof id) && dom(c)->setTextAttribute(c, item, "transform", id);
      }
      drop(c, items);
    }
  }
  if (ok) services(c)->memory->exchangeError(c, saved);
  return ok && removeUnreferencedTransforms(c, layout) ? 1 : 0;
}

int32_t eraseItems(Context* c, void* page, QeDomNode* layout, void* selection) {
  if (!isA(c, selection, QE_PageSelection) || selection::self(selection)->layoutNode != layout)
    return report(c, QE_INVALID_OBJECT), 0;
  void* tree = nullptr;
  void* ink = nullptr;
  if (!pageTree(c, page, &tree, &ink) || !ink) return 0;
  const auto* pm = static_cast<const QePageSelectionMethods*>(static_cast<const QeObjectHeader*>(selection)->methods);
  pm->resyncStrokesItems(c, selection, 0);
  void* selected = pm->getInkSelection(c, selection);
  const QeInkSelectionModuleParameters block = {ink, nullptr};
  void* working = hold(c, services(c)->types->createObjectWithParams(c, QE_InkSelection, &block, sizeof block));
  if (!working) return 0;
  const auto* wm = static_cast<const QeInkSelectionMethods*>(static_cast<const QeObjectHeader*>(working)->methods);
  const auto* wi = static_cast<const QeInkSelectionImpl*>(implementation(c, working, QE_ISelection));
  // The entries are copied first: removing nodes makes the selection's own lists change.
  QeDomNode** doomed = nullptr;
  uint32_t count = 0, capacity = 0;
  bool ok = true;
  QeDomNode* const* entries = nullptr;
  uint32_t n = 0;
  const int32_t saved = services(c)->memory->exchangeError(c, 0);
  for (int32_t l = 0; ok && pm->getLayerItems(c, selection, l, &entries, &n); ++l)
    for (uint32_t k = 0; ok && k < n; ++k) {
      ok = growArray(c, doomed, capacity, count + 1);
      if (ok) doomed[count++] = entries[k];
    }
  if (ok) services(c)->memory->exchangeError(c, saved);
  for (uint32_t k = 0; ok && k < count; ++k) {
    QeDomNode* e = doomed[k];
    if (named(c, e, "strokes")) {
      const int64_t tag = selection::tagOf(c, nullptr, e);
      clearError(c);
      // A run keeps its element while some of its strokes stay; a run whose tag the ink lost goes.
      if (tag >= 0 && inkTagSegment(c, ink, tag) && wm->selectTag(c, working, tag, 0) &&
          wi->combine(c, working, selected, 3) && !wi->isEmpty(c, working))
        continue;
      clearError(c);
      if (tag < 0) ok = false;  // removed, and the walk stops
    }
    if (dom(c)->detach(c, e)) dom(c)->freeNode(c, e);
  }
  release(c, doomed);
  drop(c, working);
  ok = ok && removeUnreferencedTransforms(c, layout);
  selection::emptyLists(selection::self(selection));
  int32_t result = 0;
  if (ok) {
    const auto* inks = static_cast<const QeZOrePrivApi*>(services(c)->types->getFunctionTable(c, QE_ZOrePriv));
    ClientHandles h(c);
    _qeReference* inkRef = h(ink);
    _qeReference* intervals = inkRef ? h(selected) : nullptr;
    result = inks && intervals ? inks->erase(c->engine, inkRef, intervals) : 0;
  }
  const int32_t code = services(c)->memory->exchangeError(c, 0);
  selection::inkImpl(c, selection)->selectNone(c, selection);
  services(c)->memory->exchangeError(c, code);
  return result;
}

}  // namespace doc::layout
