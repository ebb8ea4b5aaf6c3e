// Adding guides (a "guide" element referring to a content guide of the page) and layout items made elsewhere
// (strokes, single glyphs and objects go the ways strokes and objects are added) to a layer or group.
#include <cstring>

#include "layout/layout.h"
#include "layout/string_item.h"
#include "module/tables.h"

namespace doc::layout {

QeDomNode* contentGuide(Context* c, QeDomNode* layout, const char* id) {
  QeDomNode* page = dom(c)->parent(c, layout);
  QeDomNode* content = page ? dom(c)->firstChildElement(c, page, "content") : nullptr;
  QeDomNode* guides = content ? dom(c)->firstChildElement(c, content, "guides") : nullptr;
  for (QeDomNode* g = guides ? dom(c)->firstChild(c, guides) : nullptr; g; g = dom(c)->nextSibling(c, g)) {
    if (dom(c)->nodeType(c, g) != QE_DOM_ELEMENT_NODE) continue;
    char buffer[QE_NUMBER_TEXT_SIZE];
    const char* text = attributeText(c, g, "id", buffer);
    if (text && std::strcmp(text, id) == 0) return g;
  }
  return nullptr;
}

namespace {

// A new page selection (held for the caller) that selects one item element.
void* selecting(Context* c, void* page, QeDomNode* layout, QeDomNode* element) {
  void* result = newPageSelection(c, page);
  if (!result) return nullptr;
  const QeLayoutItemIteratorParameters block = {page, layout, element, 0, {0, 0}};
  void* items = hold(c, services(c)->types->createObjectWithParams(c, QE_LayoutItemIterator, &block, sizeof block));
  const auto* pm = static_cast<const QePageSelectionMethods*>(static_cast<const QeObjectHeader*>(result)->methods);
  if (!items || !pm->selectItem(c, result, items, 0)) {
    drop(c, result);
    result = nullptr;
  }
  drop(c, items);
  return result;
}

// A growable text made zero-terminated; null when empty (an absent optional text).
struct OwnedText {
  Context* c;
  QeTextBuffer b{nullptr, 0, 0};
  explicit OwnedText(Context* context) : c(context) {}
  OwnedText(const OwnedText&) = delete;
  OwnedText& operator=(const OwnedText&) = delete;
  ~OwnedText() { release(c, b.data); }
  bool terminate() { return appendText(c, &b, "", 1); }
  const char* get() const { return b.length > 1 ? b.data : nullptr; }
};

void* addStrokeItem(Context* c, void* page, QeDomNode* layout, QeDomNode* group, void* item) {
  if (itemMethods(item)->getElementNode(c, item)) return report(c, QE_INVALID_ARGUMENT), nullptr;
  using InkStroke = void* (*)(Context*, void*);
  void* stroke = hold(c, reinterpret_cast<InkStroke>(
                             const_cast<void*>(static_cast<const void* const*>(
                                 static_cast<const QeObjectHeader*>(item)->methods)[6]))(c, item));
  const auto* styles = static_cast<const QeLayoutItemStyleImpl*>(implementation(c, item, QE_ILayoutItemStyle));
  OwnedText classes(c), overrideStyle(c);
  const bool ok = stroke && styles && styles->getClasses(c, item, &classes.b) && classes.terminate() &&
                  styles->getOverrideStyle(c, item, &overrideStyle.b) && overrideStyle.terminate();
  void* result = ok ? addStrokeToGroup(c, page, layout, group, stroke, classes.get(), overrideStyle.get()) : nullptr;
  if (!ok && !errorCode(c)) report(c, QE_INVALID_ARGUMENT);
  drop(c, stroke);
  return result;
}

void* addStringItem(Context* c, void* page, QeDomNode* layout, QeDomNode* group, void* item) {
  const auto* m = static_cast<const StringMethods*>(static_cast<const QeObjectHeader*>(item)->methods);
  if (m->getGlyphCount(c, item) != 1 || itemMethods(item)->getElementNode(c, item))
    return report(c, QE_INVALID_ARGUMENT), nullptr;
  void* glyph = hold(c, m->getGlyphAt(c, item, 0));
  OwnedText classes(c), overrideStyle(c);
  const bool ok = glyph && m->getStyleClassesAt(c, item, 0, &classes.b) && classes.terminate() &&
                  m->getOverrideStyleAt(c, item, 0, &overrideStyle.b) && overrideStyle.terminate();
  void* result = ok ? addStrokeToGroup(c, page, layout, group, glyph, classes.get(), overrideStyle.get()) : nullptr;
  if (!ok && !errorCode(c)) report(c, QE_INVALID_ARGUMENT);
  drop(c, glyph);
  return result;
}

void* addObjectItem(Context* c, void* page, QeDomNode* layout, QeDomNode* group, void* item) {
  if (void* parent = itemMethods(item)->getParentGroupNode(c, item)) {
    drop(c, parent);  // node objects come held
    services(c)->memory->reportError(c, QE_INVALID_ARGUMENT, "item is already added to the layout");
    return nullptr;
  }
  clearError(c);
  using GetData = int32_t (*)(Context*, void*, QeLayoutObjectData*);
  QeLayoutObjectData data{};
  const auto getData = reinterpret_cast<GetData>(
      const_cast<void*>(static_cast<const void* const*>(static_cast<const QeObjectHeader*>(item)->methods)[7]));
  if (!getData(c, item, &data)) return nullptr;
  const float rectangle[4] = {data.x, data.y, data.width, data.height};
  return addObjectToGroup(c, page, layout, group, data.url, rectangle, data.mimeType);
}

}  // namespace

void* addGuideToGroup(Context* c, void* page, QeDomNode* layout, QeDomNode* group, const char* guide,
                      const char* style, const char* overrideStyle) {
  void* tree = nullptr;
  if (!pageTree(c, page, &tree)) return nullptr;
  // The content guide is looked up before any modification is opened.
  if (!group || !guide || !contentGuide(c, layout, guide)) return report(c, QE_INVALID_ARGUMENT), nullptr;
  Modification m;
  if (!begin(c, page, m)) return nullptr;
  QeDomNode* element = dom(c)->createElement(c, tree, "guide");
  const bool ok = element && dom(c)->setTextAttribute(c, element, "ref", guide) &&
                  (!style || dom(c)->setTextAttribute(c, element, "style", style)) &&
                  (!overrideStyle || dom(c)->setTextAttribute(c, element, "overrideStyle", overrideStyle)) &&
                  dom(c)->appendChild(c, group, element);
  if (!ok) {
    // A failed append too removes the element and cancels.
    if (element) dom(c)->freeNode(c, element);
    cancel(m);
    return nullptr;
  }
  if (!commit(m)) return nullptr;
  return selecting(c, page, layout, element);
}

void* addGuide(Context* c, void* page, QeDomNode* layout, const char* layer, const char* guide, const char* style,
               const char* overrideStyle) {
  void* tree = nullptr;
  if (!pageTree(c, page, &tree)) return nullptr;
  QeDomNode* group = kLayoutMethods.findLayer(c, tree, layout, layer);
  return group ? addGuideToGroup(c, page, layout, group, guide, style, overrideStyle) : nullptr;
}

void* addLayoutItemToGroup(Context* c, void* page, QeDomNode* layout, QeDomNode* group, void* item) {
  void* tree = nullptr;
  if (!pageTree(c, page, &tree)) return nullptr;
  if (!group || !item) return report(c, QE_INVALID_ARGUMENT), nullptr;
  // Detached copies derive from the kinds they copy and go the same ways.
  if (isA(c, item, QE_LayoutItemStroke)) return addStrokeItem(c, page, layout, group, item);
  if (isA(c, item, QE_LayoutItemString)) return addStringItem(c, page, layout, group, item);
  if (isA(c, item, QE_LayoutItemObject)) return addObjectItem(c, page, layout, group, item);
  report(c, QE_INVALID_OBJECT);
  return nullptr;
}

void* addLayoutItem(Context* c, void* page, QeDomNode* layout, const char* layer, void* item) {
  void* tree = nullptr;
  if (!pageTree(c, page, &tree)) return nullptr;
  QeDomNode* group = kLayoutMethods.findLayer(c, tree, layout, layer);
  return group ? addLayoutItemToGroup(c, page, layout, group, item) : nullptr;
}

}  // namespace doc::layout
