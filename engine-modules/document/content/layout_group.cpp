// Layers and groups of a page layout as their node objects answer QE_ILayoutGroup: the structural reads
// and the group box. Moving and removing groups is the layout's work.
#include <cstring>

#include "content/content.h"
#include "module/tables.h"

namespace doc::content {
namespace {

const QeDomServices* dom(Context* c) { return services(c)->dom; }

bool named(Context* c, const QeDomNode* node, const char* name) {
  if (dom(c)->nodeType(c, node) != QE_DOM_ELEMENT_NODE) return false;
  const char* own = dom(c)->nodeName(c, node);
  return own && std::strcmp(own, name) == 0;
}

// The element of an attached node (one that has a parent), or null.
QeDomNode* attached(Context* c, void* group) {
  QeDomNode* node = group ? dom(c)->nodeOfObject(c, group) : nullptr;
  return node && dom(c)->parent(c, node) ? node : nullptr;
}
QeDomNode* attachedOrState(Context* c, void* group) {
  QeDomNode* node = attached(c, group);
  if (!node) report(c, QE_INVALID_STATE);
  return node;
}
bool invalidGroup(Context* c) {
  services(c)->memory->reportError(c, QE_INVALID_OBJECT, "group is not valid anymore");
  return false;
}
bool detached(Context* c, QeDomNode* node) {
  const bool has = dom(c)->getAttributeNode(c, node, "detached") != nullptr;
  clearError(c);
  return has;
}
void* nodeObject(Context* c, QeDomNode* node) { return dom(c)->nodeObject(c, dom(c)->ownerTree(c, node), node); }

int32_t isLayer(Context* c, void* group) {
  QeDomNode* node = attachedOrState(c, group);
  return node ? (named(c, node, "layer") ? 1 : 0) : -1;
}
int32_t getChildGroupCount(Context* c, void* group) {
  QeDomNode* node = attachedOrState(c, group);
  return node ? dom(c)->countChildElements(c, node, "group") : -1;
}
void* getChildGroupAt(Context* c, void* group, int32_t index) {
  QeDomNode* node = attachedOrState(c, group);
  if (!node) return nullptr;
  QeDomNode* child = index >= 0 ? dom(c)->childElementAt(c, node, "group", index) : nullptr;
  if (!child) {
    report(c, QE_INDEX_OUT_OF_BOUNDS);
    return nullptr;
  }
  return nodeObject(c, child);
}
void* getParentGroup(Context* c, void* group) {
  QeDomNode* node = attached(c, group);
  if (!node) {
    invalidGroup(c);
    return nullptr;
  }
  if (named(c, node, "layer") || detached(c, node)) return nullptr;
  return nodeObject(c, dom(c)->parent(c, node));
}
int32_t getIndexInParentGroup(Context* c, void* group) {
  QeDomNode* node = attached(c, group);
  if (!node) return invalidGroup(c) ? 0 : -1;
  if (detached(c, node)) {
    services(c)->memory->reportError(c, QE_INVALID_OBJECT, "detached group has no parent");
    return -1;
  }
  if (named(c, node, "layer")) {
    report(c, QE_INVALID_OPERATION);
    return -1;
  }
  QeDomNode* parent = dom(c)->parent(c, node);
  if (dom(c)->nodeType(c, parent) != QE_DOM_ELEMENT_NODE) return 0;
  int32_t index = 0;
  for (QeDomNode* n = dom(c)->firstChild(c, parent); n && n != node; n = dom(c)->nextSibling(c, n))
    if (named(c, n, "group")) ++index;
  return index;
}

float boxValue(Context* c, QeDomNode* node, const char* name) {
  const double v = dom(c)->getDoubleAttribute(c, node, name, 0);
  clearError(c);
  return static_cast<float>(v);
}
int32_t getBox(Context* c, void* group, float* x, float* y, float* width, float* height) {
  QeDomNode* node = group ? dom(c)->nodeOfObject(c, group) : nullptr;
  const float v[4] = {node ? boxValue(c, node, "x") : 0.0f, node ? boxValue(c, node, "y") : 0.0f,
                      node ? boxValue(c, node, "width") : 0.0f, node ? boxValue(c, node, "height") : 0.0f};
  if (x) *x = v[0];
  if (y) *y = v[1];
  if (width) *width = v[2];
  if (height) *height = v[3];
  return 1;
}
int32_t setBox(Context* c, void* group, float x, float y, float width, float height) {
  QeDomNode* node = group ? dom(c)->nodeOfObject(c, group) : nullptr;
  if (!node) return 0;
  const char* const names[4] = {"x", "y", "width", "height"};
  const float values[4] = {x, y, width, height};
  bool same = true;
  for (int k = 0; k < 4; ++k) same = same && boxValue(c, node, names[k]) == values[k];
  if (same) return 1;
  void* history = pageHistory(c, node);
  if (!history || !services(c)->history->beginTransaction(c, history)) return 0;
  for (int k = 0; k < 4; ++k) {
    if (!dom(c)->setFloatAttribute(c, node, names[k], values[k])) {
      rollbackKeepingError(c, history);
      return 0;
    }
  }
  return commitOrUndo(c, history) ? 1 : 0;
}
void* getTree(Context* c, void* group) {
  QeDomNode* node = group ? dom(c)->nodeOfObject(c, group) : nullptr;
  return node ? dom(c)->ownerTree(c, node) : nullptr;
}
QeDomNode* getNode(Context* c, void* group) { return group ? dom(c)->nodeOfObject(c, group) : nullptr; }

}  // namespace

const QeLayoutGroupTable kLayoutGroupTable = {
    isLayer, getChildGroupCount, getChildGroupAt, getParentGroup, getIndexInParentGroup,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    getBox, setBox, nullptr, getTree, getNode,
};

}  // namespace doc::content
