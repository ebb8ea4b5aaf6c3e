// The "layout" element of a page answers QE_ILayout: each slot finds the element's page and hands the call to
// the layout's operations.
#include "layout/layout.h"
#include "module/tables.h"

namespace doc::layout {
namespace element {
namespace {

// The element's node and its page; false (reported) when the element is no longer on a page.
bool placed(Context* c, void* element, QeDomNode** node, void** page) {
  *node = element ? dom(c)->nodeOfObject(c, element) : nullptr;
  void* tree = *node ? dom(c)->ownerTree(c, *node) : nullptr;
  *page = tree ? dom(c)->getOwner(c, tree) : nullptr;
  if (*page) return true;
  report(c, QE_INVALID_STATE);
  return false;
}

int32_t getViewport(Context* c, void* e, float* x, float* y, float* w, float* h) {
  QeDomNode* n;
  void* p;
  return placed(c, e, &n, &p) ? kLayoutMethods.getViewport(c, p, n, x, y, w, h) : 0;
}
int32_t setViewport(Context* c, void* e, float x, float y, float w, float h) {
  QeDomNode* n;
  void* p;
  return placed(c, e, &n, &p) ? kLayoutMethods.setViewport(c, p, n, x, y, w, h) : 0;
}
int32_t getLayerCount(Context* c, void* e) {
  QeDomNode* n;
  void* p;
  return placed(c, e, &n, &p) ? kLayoutMethods.getLayerCount(c, p, n) : -1;
}
void* getLayer(Context* c, void* e, const char* id) {
  QeDomNode* n;
  void* p;
  return placed(c, e, &n, &p) ? kLayoutMethods.getLayer(c, p, n, id) : nullptr;
}
int32_t addLayer(Context* c, void* e, const char* id, int32_t position) {
  QeDomNode* n;
  void* p;
  return placed(c, e, &n, &p) ? kLayoutMethods.addLayer(c, p, n, id, position) : 0;
}
int32_t getTransform(Context* c, void* e, const char* id, double* out) {
  QeDomNode* n;
  void* p;
  return placed(c, e, &n, &p) ? kLayoutMethods.getTransform(c, p, n, id, out) : 0;
}
void* addStroke(Context* c, void* e, const char* layer, void* stroke, const char* pen, const char* style) {
  QeDomNode* n;
  void* p;
  return placed(c, e, &n, &p) ? kLayoutMethods.addStroke(c, p, n, layer, stroke, pen, style) : nullptr;
}
void* addGuide(Context* c, void* e, const char* layer, const char* guide, const char* style, const char* overrideStyle) {
  QeDomNode* n;
  void* p;
  return placed(c, e, &n, &p) ? layout::addGuide(c, p, n, layer, guide, style, overrideStyle) : nullptr;
}
void* addObject(Context* c, void* e, const char* layer, const char* url, const float* rectangle, const char* mime) {
  QeDomNode* n;
  void* p;
  return placed(c, e, &n, &p) ? kLayoutMethods.addObject(c, p, n, layer, url, rectangle, mime) : nullptr;
}
void* addLayoutItem(Context* c, void* e, const char* layer, void* item) {
  QeDomNode* n;
  void* p;
  return placed(c, e, &n, &p) ? layout::addLayoutItem(c, p, n, layer, item) : nullptr;
}

// The node of a layer or group of this layout's tree; INVALID_OBJECT otherwise.
QeDomNode* groupNode(Context* c, QeDomNode* layout, void* group) {
  QeDomNode* g = group ? dom(c)->nodeOfObject(c, group) : nullptr;
  if (!g || dom(c)->ownerTree(c, g) != dom(c)->ownerTree(c, layout)) {
    services(c)->memory->reportError(c, QE_INVALID_OBJECT, "group does not belong to this layout");
    return nullptr;
  }
  return g;
}
void* addStrokeToGroup(Context* c, void* e, void* group, void* stroke, const char* pen, const char* style) {
  QeDomNode* n;
  void* p;
  if (!placed(c, e, &n, &p)) return nullptr;
  QeDomNode* g = groupNode(c, n, group);
  return g ? kLayoutMethods.addStrokeToGroup(c, p, n, g, stroke, pen, style) : nullptr;
}
void* addGuideToGroup(Context* c, void* e, void* group, const char* guide, const char* style,
                      const char* overrideStyle) {
  QeDomNode* n;
  void* p;
  if (!placed(c, e, &n, &p)) return nullptr;
  QeDomNode* g = groupNode(c, n, group);
  return g ? layout::addGuideToGroup(c, p, n, g, guide, style, overrideStyle) : nullptr;
}
void* addObjectToGroup(Context* c, void* e, void* group, const char* url, const float* rectangle, const char* mime) {
  QeDomNode* n;
  void* p;
  if (!placed(c, e, &n, &p)) return nullptr;
  QeDomNode* g = groupNode(c, n, group);
  return g ? kLayoutMethods.addObjectToGroup(c, p, n, g, url, rectangle, mime) : nullptr;
}
void* addLayoutItemToGroup(Context* c, void* e, void* group, void* item) {
  QeDomNode* n;
  void* p;
  if (!placed(c, e, &n, &p)) return nullptr;
  QeDomNode* g = groupNode(c, n, group);
  return g ? layout::addLayoutItemToGroup(c, p, n, g, item) : nullptr;
}
int32_t applyStyle(Context* c, void* e, void* selection, const char* style, const char* overrideStyle) {
  QeDomNode* n;
  void* p;
  return placed(c, e, &n, &p) ? layout::applyStyle(c, p, selection, style, overrideStyle) : 0;
}
int32_t resolveStyle(Context* c, void* e, int32_t typeId, const char* style, const char* overrideStyle, void* out) {
  QeDomNode* n;
  void* p;
  return placed(c, e, &n, &p) ? layout::resolveStyle(c, p, typeId, style, overrideStyle, static_cast<QeInkStyle*>(out))
                              : 0;
}
int32_t removeStyle(Context* c, void* e, void* selection, const char* style) {
  QeDomNode* n;
  void* p;
  return placed(c, e, &n, &p) ? layout::removeStyle(c, p, selection, style) : 0;
}
int32_t listStyles(Context* c, void* e, void* selection, int32_t typeId, const char* properties, QeLayoutStyleSink sink,
                   void* user) {
  QeDomNode* n;
  void* p;
  return placed(c, e, &n, &p) ? layout::listStyles(c, p, selection, typeId, properties, sink, user) : 0;
}
int32_t setFontSpaceWidth(Context* c, void* e, const char* font, float size, float width) {
  QeDomNode* n;
  void* p;
  return placed(c, e, &n, &p) ? layout::setFontSpaceWidth(c, p, font, size, width) : 0;
}
int32_t hasFontSpaceWidth(Context* c, void* e, const char* font, float size) {
  QeDomNode* n;
  void* p;
  return placed(c, e, &n, &p) ? layout::hasFontSpaceWidth(c, p, font, size) : -1;
}
float getFontSpaceWidth(Context* c, void* e, const char* font, float size) {
  QeDomNode* n;
  void* p;
  return placed(c, e, &n, &p) ? layout::getFontSpaceWidth(c, p, font, size) : -1.0f;
}
int32_t replaceInAttributes(Context* c, void* e, const char* attribute, const char* value, const char* replacement) {
  QeDomNode* n;
  void* p;
  return placed(c, e, &n, &p) ? layout::replaceInAttributes(c, p, n, attribute, value, replacement) : 0;
}
int32_t getPenCount(Context* c, void* e) {
  QeDomNode* n;
  void* p;
  return placed(c, e, &n, &p) ? kLayoutMethods.getPenCount(c, p, n) : -1;
}
void* getPen(Context* c, void* e, const char* id) { return kLayoutMethods.getPen(c, e, id); }
int32_t addPen(Context* c, void* e, const char* id, const QePenData* data) {
  QeDomNode* n;
  void* p;
  return placed(c, e, &n, &p) ? kLayoutMethods.addPen(c, p, n, id, data) : 0;
}
int32_t getFontCount(Context* c, void* e) {
  QeDomNode* n;
  void* p;
  return placed(c, e, &n, &p) ? kLayoutMethods.getFontCount(c, p, n) : -1;
}
void* getFont(Context* c, void* e, const char* id) { return kLayoutMethods.getFont(c, e, id); }
int32_t addFont(Context* c, void* e, const char* id, const QeFontData* data) {
  QeDomNode* n;
  void* p;
  return placed(c, e, &n, &p) ? kLayoutMethods.addFont(c, p, n, id, data) : 0;
}

}  // namespace
}  // namespace element

const QeLayoutImpl kLayoutElementTable = {
    element::getViewport, element::setViewport, element::getLayerCount, element::getLayer, element::addLayer,
    element::getTransform, element::addStroke, element::addGuide, element::addObject, element::addLayoutItem,
    element::addStrokeToGroup, element::addGuideToGroup, element::addObjectToGroup, element::addLayoutItemToGroup,
    element::applyStyle, element::resolveStyle, element::removeStyle, element::listStyles,
    element::setFontSpaceWidth, element::hasFontSpaceWidth, element::getFontSpaceWidth,
    element::replaceInAttributes, element::getPenCount, element::getPen, element::addPen, element::getFontCount,
    element::getFont, element::addFont,
};

}  // namespace doc::layout
