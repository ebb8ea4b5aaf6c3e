// Active areas (their own table) and gesture configurations of the content and its fields.
#include <cstdio>
#include <cstring>

#include "content/content.h"
#include "module/tables.h"

namespace doc::content {
namespace {

const QeDomServices* dom(Context* c) { return services(c)->dom; }

const char* const kFieldNames[] = {"textField", "shapeField", "mathField", "analyzerField", "musicField",
                                   "drawingField"};

QeDomNode* nodeOf(Context* c, void* target) { return target ? dom(c)->nodeOfObject(c, target) : nullptr; }

// An attribute as text: texts as stored, other values rendered into the buffer; null when absent.
const char* attributeText(Context* c, QeDomNode* e, const char* name, char* buffer) {
  QeDomNode* a = dom(c)->getAttributeNode(c, e, name);
  if (!a) {
    clearError(c);
    return nullptr;
  }
  const char* text = dom(c)->nodeText(c, a);
  if (!text) return nullptr;
  std::snprintf(buffer, 50, "%s", text);
  return buffer;
}

bool commitOrRollback(Context* c, void* history, bool ok) {
  if (!ok) {
    rollbackKeepingError(c, history);
    return false;
  }
  return commitOrUndo(c, history);
}

const char* getId(Context* c, void* area, char* buffer) {
  QeDomNode* node = nodeOf(c, area);
  return node && buffer ? attributeText(c, node, "id", buffer) : nullptr;
}
int32_t getIndex(Context* c, void* area) {
  QeDomNode* node = nodeOf(c, area);
  QeDomNode* parent = node ? dom(c)->parent(c, node) : nullptr;
  if (!parent || dom(c)->nodeType(c, parent) != QE_DOM_ELEMENT_NODE) return -1;
  int32_t index = 0;
  for (QeDomNode* n = dom(c)->firstChild(c, parent); n && n != node; n = dom(c)->nextSibling(c, n)) ++index;
  return index;
}
int32_t setIndex(Context* c, void* area, int32_t index) {
  QeDomNode* node = nodeOf(c, area);
  QeDomNode* parent = node ? dom(c)->parent(c, node) : nullptr;
  if (!parent) return 0;
  if (index < 0 || index >= dom(c)->countChildElements(c, parent, nullptr)) {
    report(c, QE_INDEX_OUT_OF_BOUNDS);
    return 0;
  }
  void* history = pageHistory(c, node);
  if (!history || !services(c)->history->beginTransaction(c, history)) return 0;
  bool ok = true;
  QeDomNode* first = dom(c)->firstChildElement(c, parent, nullptr);
  if (index == 0) {
    ok = first == node || (dom(c)->detach(c, node) && dom(c)->insertBefore(c, first, node));
  } else {
    bool passed = false;
    QeDomNode* at = first;
    for (int32_t k = 0; k < index; ++k) {
      if (at == node) passed = true;
      at = dom(c)->nextSibling(c, at);
      while (at && dom(c)->nodeType(c, at) != QE_DOM_ELEMENT_NODE) at = dom(c)->nextSibling(c, at);
    }
    if (at == node) passed = true;
    if (at && at != node)
      ok = dom(c)->detach(c, node) && (passed ? dom(c)->insertAfter(c, at, node) : dom(c)->insertBefore(c, at, node));
  }
  return commitOrRollback(c, history, ok) ? 1 : 0;
}
int32_t setExtent(Context* c, void* area, const QeExtent* e) {
  QeDomNode* node = nodeOf(c, area);
  if (!node) return 0;
  if (!e) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  void* history = pageHistory(c, node);
  if (!history || !services(c)->history->beginTransaction(c, history)) return 0;
  const bool ok = dom(c)->setFloatAttribute(c, node, "xmin", e->xmin) &&
                  dom(c)->setFloatAttribute(c, node, "ymin", e->ymin) &&
                  dom(c)->setFloatAttribute(c, node, "xmax", e->xmax) &&
                  dom(c)->setFloatAttribute(c, node, "ymax", e->ymax);
  return commitOrRollback(c, history, ok) ? 1 : 0;
}
int32_t getExtent(Context* c, void* area, QeExtent* e) {
  QeDomNode* node = nodeOf(c, area);
  if (!node) return 0;
  if (!e) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  e->xmin = static_cast<float>(dom(c)->getDoubleAttribute(c, node, "xmin", 0));
  e->ymin = static_cast<float>(dom(c)->getDoubleAttribute(c, node, "ymin", 0));
  e->xmax = static_cast<float>(dom(c)->getDoubleAttribute(c, node, "xmax", 0));
  e->ymax = static_cast<float>(dom(c)->getDoubleAttribute(c, node, "ymax", 0));
  clearError(c);
  return 1;
}
int32_t getFieldCount(Context* c, void* area, int32_t type) {
  QeDomNode* node = nodeOf(c, area);
  if (!node) return -1;
  if (type < 0 || type > 5) {
    report(c, QE_INVALID_ARGUMENT);
    return -1;
  }
  return dom(c)->countChildElements(c, node, kFieldNames[type]);
}
void* getFieldAt(Context* c, void* area, int32_t type, int32_t index) {
  QeDomNode* node = nodeOf(c, area);
  if (!node) return nullptr;
  if (type < 0 || type > 5) {
    report(c, QE_INVALID_ARGUMENT);
    return nullptr;
  }
  QeDomNode* field = index >= 0 ? dom(c)->childElementAt(c, node, kFieldNames[type], index) : nullptr;
  if (!field) {
    report(c, QE_INDEX_OUT_OF_BOUNDS);
    return nullptr;
  }
  return dom(c)->nodeObject(c, dom(c)->ownerTree(c, field), field);
}

QeDomNode* gestureTarget(Context* c, QeDomNode* content, const char* fieldId) {
  if (!fieldId) return content;
  QeDomNode* found = dom(c)->findByAttribute(c, content, "id", fieldId);
  if (!found) report(c, QE_INVALID_ARGUMENT);
  return found;
}
QeDomNode* firstText(Context* c, QeDomNode* e) {
  for (QeDomNode* n = dom(c)->firstChild(c, e); n; n = dom(c)->nextSibling(c, n))
    if (dom(c)->nodeType(c, n) == QE_DOM_TEXT_NODE) return n;
  return nullptr;
}

}  // namespace

int32_t setGestureConfiguration(Context* c, void* content, const char* fieldId, const QeGestureConfiguration* r) {
  QeDomNode* node = nodeOf(c, content);
  if (!node) return 0;
  if (!r) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  QeDomNode* target = gestureTarget(c, node, fieldId);
  if (!target) return 0;
  void* history = pageHistory(c, node);
  if (!history || !services(c)->history->beginTransaction(c, history)) return 0;
  QeDomNode* gesture = dom(c)->getOrCreateChild(c, target, "gesture", 1);
  QeDomNode* existing = gesture ? dom(c)->firstChildElement(c, gesture, "conf") : nullptr;
  QeDomNode* conf = existing ? existing : (gesture ? dom(c)->getOrCreateChild(c, gesture, "conf", 1) : nullptr);
  bool ok = conf != nullptr;
  if (ok && r->bundle)
    ok = dom(c)->setTextAttribute(c, conf, "bundle", r->bundle) &&
         dom(c)->setTextAttribute(c, conf, "name", r->name ? r->name : "");
  else if (ok && existing)
    ok = dom(c)->removeAttribute(c, conf, "bundle") && dom(c)->removeAttribute(c, conf, "name");
  QeDomNode* text = ok && existing ? firstText(c, conf) : nullptr;
  if (ok && text) {
    // Text nodes are replaced: the DOM has no way to change one's text.
    QeDomNode* replacement = r->value ? dom(c)->createText(c, dom(c)->ownerTree(c, conf), r->value) : nullptr;
    if (r->value) ok = replacement && dom(c)->insertBefore(c, text, replacement);
    if (ok) dom(c)->freeNode(c, text);
  } else if (ok && r->value) {
    QeDomNode* t = dom(c)->createText(c, dom(c)->ownerTree(c, conf), r->value);
    ok = t && dom(c)->appendChild(c, conf, t);
  }
  return commitOrRollback(c, history, ok) ? 1 : 0;
}

int32_t getGestureConfiguration(Context* c, void* content, const char* fieldId, QeGestureConfiguration* r) {
  QeDomNode* node = nodeOf(c, content);
  if (!node) return 0;
  if (!r) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  r->bundle = r->name = r->value = nullptr;
  QeDomNode* target = gestureTarget(c, node, fieldId);
  if (!target) return 0;
  QeDomNode* gesture = dom(c)->firstChildElement(c, target, "gesture");
  QeDomNode* conf = gesture ? dom(c)->firstChildElement(c, gesture, "conf") : nullptr;
  if (!conf) return 1;
  r->bundle = attributeText(c, conf, "bundle", r->buffers[0]);
  r->name = attributeText(c, conf, "name", r->buffers[1]);
  QeDomNode* text = firstText(c, conf);
  if (text) {
    std::snprintf(r->buffers[2], sizeof r->buffers[2], "%s", dom(c)->nodeText(c, text));
    r->value = r->buffers[2];
  }
  return 1;
}

const QeActiveAreaTable kActiveAreaTable = {getId, getIndex, setIndex, setExtent, getExtent, getFieldCount, getFieldAt,
                                            selectFieldsInput};

}  // namespace doc::content
