// Adding to a layout: strokes (into the page ink, shown by "strokes" runs under "LAYOUT_STROKES" tags) and
// embedded objects ("object" elements), each one modification of the page; and the urls of the objects a
// page still uses.
#include <cstring>

#include "layout/layout.h"
#include "module/tables.h"
#include "page/page.h"

namespace doc::layout {

void* newPageSelection(Context* c, void* page) {
  const QePageSelectionPageParameters block = {page, nullptr};
  void* made = services(c)->types->createObjectWithParams(c, QE_PageSelection, &block, sizeof block);
  return made ? services(c)->holds->holdNewObject(c, made) : nullptr;
}

namespace {

using QeRef = _qeReference*;

const QeZOrePrivApi* inkApi(Context* c) {
  return static_cast<const QeZOrePrivApi*>(services(c)->types->getFunctionTable(c, QE_ZOrePriv));
}
const QeInkSelectionMethods* selectionMethods(void* selection) {
  return static_cast<const QeInkSelectionMethods*>(static_cast<const QeObjectHeader*>(selection)->methods);
}
uint64_t positionOf(const InkPosition& p) {
  return uint64_t{p.rawIndex} << 32 | uint64_t{p.sampleIndex} << 16 | uint64_t{p.fraction} << 8 | p.kind;
}


// Whether the stroke's range [start, end] meets one of the run's ranges (both ends inclusive).
bool meetsRun(const InkSegment* run, uint32_t count, uint64_t start, uint64_t end) {
  for (uint32_t k = 0; k < count; ++k)
    if (!(end < positionOf(run[k].from) || start > positionOf(run[k].to))) return true;
  return false;
}

// The run the stroke extends: the group's last child when it is a "strokes" element of ours (no pen, no
// font); null when there is none.
QeDomNode* extendableRun(Context* c, QeDomNode* group) {
  QeDomNode* last = nullptr;
  for (QeDomNode* n = dom(c)->firstChild(c, group); n; n = dom(c)->nextSibling(c, n)) last = n;
  if (!last || dom(c)->nodeType(c, last) != QE_DOM_ELEMENT_NODE ||
      std::strcmp(dom(c)->nodeName(c, last), "strokes") != 0)
    return nullptr;
  if (dom(c)->getAttribute(c, last, "pen") || dom(c)->getAttribute(c, last, "font")) return nullptr;
  return last;
}

}  // namespace

bool inkHoldsItem(Context* c, void* ink, void* item) {
  const QeZOrePrivApi* inks = inkApi(c);
  if (!inks || !ink || !item) return false;
  const int32_t saved = services(c)->memory->exchangeError(c, 0);
  bool held = false;
  {
    ClientHandles h(c);
    QeRef inkRef = h(ink);
    QeRef itemRef = inkRef ? h(item) : nullptr;
    QeInkStrokeId id{};
    held = itemRef && inks->getStrokeId(c->engine, inkRef, itemRef, &id);
  }
  services(c)->memory->exchangeError(c, saved);
  return held;
}

void* addStrokeToGroup(Context* c, void* page, QeDomNode* layout, QeDomNode* group, void* stroke, const char* pen,
                       const char* style) {
  void* tree = nullptr;
  void* ink = nullptr;
  if (!pageTree(c, page, &tree, &ink) || !ink) return nullptr;
  const QeZOrePrivApi* inks = inkApi(c);
  const auto* items = static_cast<const QeInkStrokeSetImpl*>(implementation(c, ink, QE_ZOreStrokeSet));
  void* manager = page::methodsOf(page)->getStyleManager(c, page);
  if (!group || !stroke || !inks || !items || !manager) {
    report(c, QE_INVALID_ARGUMENT);
    return nullptr;
  }
  const auto* styles = static_cast<const QeStyleManagerMethods*>(static_cast<QeObjectHeader*>(manager)->methods);
  Modification m;
  if (!begin(c, page, m)) return nullptr;
  void* selection = nullptr;
  QeDomNode* fresh = nullptr;
  void* item = nullptr;
  bool ok = true;
  {
    ClientHandles h(c);
    QeRef inkRef = h(ink);
    // The ink item the layout shows: the one the ink holds, appended when it holds none yet.
    if (inkHoldsItem(c, ink, stroke)) {
      QeRef strokeRef = h(stroke);
      QeInkStrokeId id{};
      QeRef held = strokeRef && inks->getStrokeId(c->engine, inkRef, strokeRef, &id)
                       ? inks->getStrokeFromId(c->engine, inkRef, &id)
                       : nullptr;
      item = held ? hold(c, services(c)->references->resolveReference(c, held)) : nullptr;
      if (held) h.keep(held);
    } else {
      QeRef strokeRef = h(stroke);
      ok = strokeRef && inks->addStroke(c->engine, inkRef, strokeRef);
      const uint32_t count = ok ? items->getCount(c, ink) : 0;
      uint8_t handedOver = 0;
      void* last = count ? items->getAt(c, ink, count - 1, &handedOver) : nullptr;
      item = !last ? nullptr : handedOver ? services(c)->holds->holdNewObject(c, last) : hold(c, last);
    }
    ok = ok && item;
    const QeInkSelectionModuleParameters block = {ink, nullptr};
    if (ok) {
      void* made = services(c)->types->createObjectWithParams(c, QE_InkSelection, &block, sizeof block);
      selection = made ? services(c)->holds->holdNewObject(c, made) : nullptr;
      ok = selection && selectionMethods(selection)->selectStroke(c, selection, item, 0);
    }
    if (ok && pen) ok = styles->addStyleClasses(c, manager, pen, selection) != 0;
    if (ok && style) ok = styles->setInlineStyle(c, manager, style, nullptr, selection) != 0;
    // The stroke's range, read while it is selected alone.
    const InkSegment* segments = nullptr;
    uint32_t segmentCount = 0;
    if (ok) selectionMethods(selection)->base.getSegments(c, selection, &segments, &segmentCount);
    ok = ok && segmentCount > 0;
    const uint64_t start = ok ? positionOf(segments[0].from) : 0;
    const uint64_t end = ok ? positionOf(segments[segmentCount - 1].to) : 0;
    bool extended = false;
    if (ok) {
      if (QeDomNode* run = extendableRun(c, group)) {
        const int64_t tag = dom(c)->getInt64Attribute(c, run, "tag", -1);
        // A run without its tag cannot be extended, nor be left for a new one to follow silently.
        if (tag == -1) {
          report(c, QE_INVALID_STATE);
          ok = false;
        } else {
          ok = selectionMethods(selection)->selectTag(c, selection, tag, 0) != 0;
          const InkSegment* run = nullptr;
          uint32_t runCount = 0;
          if (ok) selectionMethods(selection)->base.getSegments(c, selection, &run, &runCount);
          if (ok && !meetsRun(run, runCount, start, end)) {
            QeRef selectionRef = h(selection);
            ok = selectionMethods(selection)->selectStroke(c, selection, item, 1) && selectionRef &&
                 inks->updateTag(c->engine, inkRef, tag, selectionRef, nullptr);
            extended = ok;
          }
        }
      }
    }
    if (ok && !extended) {
      QeRef selectionRef = h(selection);
      const _qeString name = {"LAYOUT_STROKES", 14};
      ok = selectionMethods(selection)->selectStroke(c, selection, item, 0) && selectionRef;
      const int64_t tag = ok ? inks->addTagWithCategory(c->engine, inkRef, nullptr, &name, selectionRef, nullptr,
                                                        QE_TAG_LAYOUT)
                             : -1;
      ok = tag != -1;
      fresh = ok ? dom(c)->createElement(c, tree, "strokes") : nullptr;
      ok = fresh && dom(c)->setInt64Attribute(c, fresh, "tag", tag) && dom(c)->appendChild(c, group, fresh);
      if (ok) fresh = nullptr;
    }
  }
  if (fresh) dom(c)->freeNode(c, fresh);
  drop(c, selection);
  if (!ok || !commit(m)) {
    cancel(m);
    drop(c, item);
    return nullptr;
  }
  // The answer selects exactly the stroke.
  void* result = newPageSelection(c, page);
  const auto* pm = result ? static_cast<const QePageSelectionMethods*>(static_cast<QeObjectHeader*>(result)->methods)
                          : nullptr;
  void* inner = pm ? pm->getInkSelection(c, result) : nullptr;
  if (result && (!inner || !selectionMethods(inner)->selectStroke(c, inner, item, 0))) {
    drop(c, result);
    result = nullptr;
  }
  drop(c, item);
  return result;
}

void* addStroke(Context* c, void* page, QeDomNode* layout, const char* layer, void* stroke, const char* pen,
                const char* style) {
  void* tree = nullptr;
  if (!pageTree(c, page, &tree)) return nullptr;
  QeDomNode* group = kLayoutMethods.findLayer(c, tree, layout, layer);
  return group ? addStrokeToGroup(c, page, layout, group, stroke, pen, style) : nullptr;
}

void* addObjectToGroup(Context* c, void* page, QeDomNode* layout, QeDomNode* group, const char* url,
                       const float* rectangle, const char* mimeType) {
  void* tree = nullptr;
  if (!pageTree(c, page, &tree)) return nullptr;
  if (!group || !url || !rectangle) {
    report(c, QE_INVALID_ARGUMENT);
    return nullptr;
  }
  Modification m;
  if (!begin(c, page, m)) return nullptr;
  QeDomNode* object = dom(c)->createElement(c, tree, "object");
  bool ok = object && dom(c)->setTextAttribute(c, object, "url", url) &&
            dom(c)->setFloatAttribute(c, object, "width", rectangle[2]) &&
            dom(c)->setFloatAttribute(c, object, "height", rectangle[3]) &&
            dom(c)->setFloatAttribute(c, object, "x", rectangle[0]) &&
            dom(c)->setFloatAttribute(c, object, "y", rectangle[1]) &&
            (!mimeType || dom(c)->setTextAttribute(c, object, "mimeType", mimeType)) &&
            dom(c)->appendChild(c, group, object);
  if (!ok) {
    if (object) dom(c)->freeNode(c, object);
    cancel(m);
    return nullptr;
  }
  if (!commit(m)) return nullptr;
  // The answer selects the new element through an object item over it.
  const QeLayoutItemObjectParameters block = {page, tree, layout, object};
  void* made = services(c)->types->createObjectWithParams(c, QE_LayoutItemObject, &block, sizeof block);
  void* item = made ? services(c)->holds->holdNewObject(c, made) : nullptr;
  void* result = item ? newPageSelection(c, page) : nullptr;
  const auto* pm = result ? static_cast<const QePageSelectionMethods*>(static_cast<QeObjectHeader*>(result)->methods)
                          : nullptr;
  if (result && !pm->selectLayoutItem(c, result, item, 0)) {
    drop(c, result);
    result = nullptr;
  }
  drop(c, item);
  return result;
}

void* addObject(Context* c, void* page, QeDomNode* layout, const char* layer, const char* url, const float* rectangle,
                const char* mimeType) {
  void* tree = nullptr;
  if (!pageTree(c, page, &tree)) return nullptr;
  QeDomNode* group = kLayoutMethods.findLayer(c, tree, layout, layer);
  return group ? addObjectToGroup(c, page, layout, group, url, rectangle, mimeType) : nullptr;
}

namespace {

struct UrlVisit {
  QeTextList* list;
  bool stopped;
};
int32_t collectUrl(Context* c, QeDomNode* node, void* user) {
  auto* visit = static_cast<UrlVisit*>(user);
  char number[QE_NUMBER_TEXT_SIZE];
  const char* url = attributeText(c, node, "url", number);
  char* copy = url ? services(c)->text->duplicate(c, url, -1) : nullptr;
  QeTextList* list = visit->list;
  if (copy && list->count == list->capacity) {
    uint64_t capacity = static_cast<uint64_t>(list->capacity) * 3 / 2;
    if (capacity < uint64_t{list->count} + 1) capacity = uint64_t{list->count} + 1;
    void* grown = capacity <= 0x3FFFFFFFu
                      ? services(c)->memory->reallocateArray(c, list->data, static_cast<uint32_t>(capacity), sizeof(char*))
                      : nullptr;
    if (!grown) {
      release(c, copy);
      copy = nullptr;
    } else {
      list->data = static_cast<char**>(grown);
      list->capacity = static_cast<uint32_t>(capacity);
    }
  }
  if (!copy) {
    visit->stopped = true;
    return 0;
  }
  list->data[list->count++] = copy;
  return 1;
}

}  // namespace

int32_t collectObjectUrls(Context* c, void* tree, QeTextList* list) {
  if (!tree || !list) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  UrlVisit visit = {list, false};
  const int32_t found =
      dom(c)->forEachMatch(c, tree, nullptr, collectUrl, &visit, "./page/layout/layers/layer//object");
  return found >= 0 && !visit.stopped ? 1 : 0;
}

}  // namespace doc::layout
