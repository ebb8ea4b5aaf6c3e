// Styles of the layout (guides through their "style" and "overrideStyle" attributes, strokes through the page's
// style manager), the font space widths the style manager keeps, and the bulk replacement of attribute texts.
#include "layout/layout.h"
#include "module/tables.h"
#include "page/page.h"

namespace doc::layout {
namespace {

const QeStyleManagerMethods* managerOf(void* manager) {
  return static_cast<const QeStyleManagerMethods*>(static_cast<const QeObjectHeader*>(manager)->methods);
}
void* styleManager(Context* c, void* page) {
  void* manager = page && isA(c, page, QE_Page) ? page::methodsOf(page)->getStyleManager(c, page) : nullptr;
  if (!manager && !errorCode(c)) report(c, QE_INVALID_STATE);
  return manager;
}
const QePageSelectionMethods* selectionOf(Context* c, void* selection) {
  if (!isA(c, selection, QE_PageSelection)) return report(c, QE_INVALID_OBJECT), nullptr;
  return static_cast<const QePageSelectionMethods*>(static_cast<const QeObjectHeader*>(selection)->methods);
}

// Sets a text attribute on every selected "guide" element, in list order; false at the first failed write.
bool styleGuides(Context* c, void* selection, const char* style, const char* overrideStyle) {
  const QePageSelectionMethods* s = selectionOf(c, selection);
  QeDomNode* const* items = nullptr;
  uint32_t count = 0;
  const int32_t saved = services(c)->memory->exchangeError(c, 0);
  for (int32_t layer = 0; s->getLayerItems(c, selection, layer, &items, &count); ++layer) {
    services(c)->memory->exchangeError(c, saved);
    for (uint32_t k = 0; k < count; ++k) {
      QeDomNode* e = items[k];
      if (dom(c)->nodeType(c, e) != QE_DOM_ELEMENT_NODE || !sameText(dom(c)->nodeName(c, e), "guide")) continue;
      if (style && !dom(c)->setTextAttribute(c, e, "style", style)) return false;
      if (overrideStyle && !dom(c)->setTextAttribute(c, e, "overrideStyle", overrideStyle)) return false;
    }
  }
  services(c)->memory->exchangeError(c, saved);
  return true;
}

struct ListSink {
  QeLayoutStyleSink sink;
  void* user;
};
void toSink(Context*, void*, const char* text, void* user) {
  const auto* s = static_cast<const ListSink*>(user);
  s->sink(s->user, text);
}

}  // namespace

int32_t applyStyle(Context* c, void* page, void* selection, const char* style, const char* overrideStyle) {
  void* manager = styleManager(c, page);
  const QePageSelectionMethods* s = manager ? selectionOf(c, selection) : nullptr;
  if (!s) return 0;
  void* ink = s->getInkSelection(c, selection);
  Modification m;
  if (!begin(c, page, m)) return 0;
  bool ok = styleGuides(c, selection, style, overrideStyle);
  if (ok && style) ok = managerOf(manager)->addStyleClasses(c, manager, style, ink) != 0;
  if (ok && overrideStyle) ok = managerOf(manager)->setInlineStyle(c, manager, overrideStyle, nullptr, ink) != 0;
  if (!ok) {
    cancel(m);
    return 0;
  }
  return commit(m);
}

int32_t resolveStyle(Context* c, void* page, int32_t typeId, const char* style, const char* overrideStyle,
                     QeInkStyle* out) {
  void* manager = styleManager(c, page);
  return manager ? managerOf(manager)->resolveStyle(c, manager, typeId, style, overrideStyle, out) : 0;
}

int32_t removeStyle(Context* c, void* page, void* selection, const char* style) {
  void* manager = styleManager(c, page);
  const QePageSelectionMethods* s = manager ? selectionOf(c, selection) : nullptr;
  if (!s) return 0;
  Modification m;
  if (!begin(c, page, m)) return 0;
  if (!managerOf(manager)->removeStyleClasses(c, manager, style, s->getInkSelection(c, selection))) {
    cancel(m);
    return 0;
  }
  return commit(m);
}

int32_t listStyles(Context* c, void* page, void* selection, int32_t typeId, const char* properties,
                   QeLayoutStyleSink sink, void* user) {
  void* manager = styleManager(c, page);
  const QePageSelectionMethods* s = manager ? selectionOf(c, selection) : nullptr;
  if (!s) return 0;
  ListSink record = {sink, user};
  return managerOf(manager)->enumerateStyleRuns(c, manager, s->getInkSelection(c, selection), typeId, properties,
                                                toSink, &record);
}

// Font space widths: metrics of the style manager keyed by the font size. Written outside a modification.
int32_t setFontSpaceWidth(Context* c, void* page, const char* font, float size, float width) {
  void* manager = styleManager(c, page);
  return manager ? managerOf(manager)->registerMetric(c, manager, font, size, width) : 0;
}
int32_t hasFontSpaceWidth(Context* c, void* page, const char* font, float size) {
  void* manager = styleManager(c, page);
  return manager ? managerOf(manager)->hasMetric(c, manager, size, font) : -1;
}
float getFontSpaceWidth(Context* c, void* page, const char* font, float size) {
  void* manager = styleManager(c, page);
  return manager ? managerOf(manager)->lookupMetric(c, manager, size, font) : -1.0f;
}

// Every element below the layout whose attribute reads as the value (any value when none is given) gets the
// replacement, in document order. The caller's name and value are compared, never spliced into a query.
int32_t replaceInAttributes(Context* c, void* page, QeDomNode* layout, const char* attribute, const char* value,
                            const char* replacement) {
  void* tree = nullptr;
  if (!pageTree(c, page, &tree)) return 0;
  if (!attribute || !*attribute || !replacement || !*replacement || (value && !*value)) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  QeDomNode** found = nullptr;
  uint32_t count = 0, capacity = 0;
  bool ok = true;
  QeDomNode* node = dom(c)->firstChild(c, layout);
  while (node && ok) {
    if (dom(c)->nodeType(c, node) == QE_DOM_ELEMENT_NODE) {
      char buffer[QE_NUMBER_TEXT_SIZE];
      const char* text = attributeText(c, node, attribute, buffer);
      if (text && (!value || std::strcmp(text, value) == 0)) {
        if (count == capacity) {
          uint32_t grown = static_cast<uint32_t>(static_cast<double>(capacity) * 1.5);
          if (grown < count + 1) grown = count + 1;
          void* block = services(c)->memory->reallocateArray(c, found, sizeof(QeDomNode*), grown);
          if (!block) {
            ok = false;
            break;
          }
          found = static_cast<QeDomNode**>(block);
          capacity = grown;
        }
        found[count++] = node;
      }
    }
    QeDomNode* down = dom(c)->firstChild(c, node);
    if (down) {
      node = down;
      continue;
    }
    while (node && node != layout && !dom(c)->nextSibling(c, node)) node = dom(c)->parent(c, node);
    node = node && node != layout ? dom(c)->nextSibling(c, node) : nullptr;
  }
  // Written directly: recorded as edits outside a transaction.
  for (uint32_t k = 0; ok && k < count; ++k) ok = dom(c)->setTextAttribute(c, found[k], attribute, replacement) != 0;
  release(c, found);
  return ok ? 1 : 0;
}

}  // namespace doc::layout
