// Operations of a "mathField" element (the content-field interface 3224): type, id, result and configuration
// work on the page DOM; clearing the result works on the page ink too, reached through the tree's owner.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "qe/dom.h"
#include "qe/history.h"
#include "qe/ink.h"
#include "tables.h"

namespace math {
namespace {

const QeDomServices* dom(Context* c) { return services(c)->dom; }
QeDomNode* elementOf(void* handle) { return static_cast<QeDomNode*>(static_cast<QeMathDomNodeObject*>(handle)->node); }
const char* anyAttribute(Context* c, const QeDomNode* element, const char* name) {
  const QeDomNode* attribute = dom(c)->getAttributeNode(c, element, name);
  return attribute ? dom(c)->nodeText(c, attribute) : nullptr;
}
bool named(Context* c, const QeDomNode* node, const char* name) {
  return node && dom(c)->nodeType(c, node) == QE_DOM_ELEMENT_NODE && sameName(dom(c)->nodeName(c, node), name);
}
QeDomNode* firstText(Context* c, const QeDomNode* element) {
  for (QeDomNode* child = dom(c)->firstChild(c, element); child; child = dom(c)->nextSibling(c, child))
    if (dom(c)->nodeType(c, child) == QE_DOM_TEXT_NODE) return child;
  return nullptr;
}

// A modification of the tree: its history's transaction, committed when every step succeeded.
struct Modification {
  Context* c;
  void* history = nullptr;
  explicit Modification(Context* context, const QeDomNode* node) : c(context) {
    void* tree = dom(c)->ownerTree(c, node);
    history = tree ? services(c)->history->historyOf(c, tree) : nullptr;
    if (history && !services(c)->history->beginTransaction(c, history)) history = nullptr;
  }
  bool open() const { return history != nullptr; }
  int32_t end(bool ok) {
    if (!history) return 0;
    if (ok) return services(c)->history->commitTransaction(c, history, 0, 0) ? 1 : 0;
    services(c)->history->rollbackTransaction(c, history);
    return 0;
  }
};

int32_t getType(Context*, void*, int32_t* type) {
  if (type) *type = QE_CONTENT_FIELD_MATH;
  return 1;
}

// The area's id, "/" and the field's, for a field inside an "activeArea"; numbers come as decimal text.
int32_t getId(Context* c, void* field, QeTextBuffer* out) {
  const QeDomNode* element = elementOf(field);
  const char* own = anyAttribute(c, element, "id");
  if (!own || !*own || !out) return 0;
  const QeDomNode* parent = dom(c)->parent(c, element);
  const char* area = named(c, parent, "activeArea") ? anyAttribute(c, parent, "id") : nullptr;
  if (area && *area && (!appendText(c, *out, area) || !appendText(c, *out, "/"))) return 0;
  return appendText(c, *out, own) ? 1 : 0;
}

void* getResult(Context* c, void* field) {
  QeDomNode* result = dom(c)->firstChildElement(c, elementOf(field), "mathResult");
  QeDomNode* root = result ? dom(c)->firstChildElement(c, result, "mathNonTerminalNode") : nullptr;
  if (!root && result) root = dom(c)->firstChildElement(c, result, "mathTerminalNode");
  return root ? dom(c)->nodeObject(c, dom(c)->ownerTree(c, root), root) : nullptr;
}

bool setText(Context* c, QeDomNode* conf, const char* text) {
  QeDomNode* old = firstText(c, conf);
  if (!text) {
    if (old) dom(c)->freeNode(c, old);
    return true;
  }
  QeDomNode* fresh = dom(c)->createText(c, dom(c)->ownerTree(c, conf), text);
  if (!fresh) return false;
  const bool placed = old ? dom(c)->insertBefore(c, old, fresh) : dom(c)->appendChild(c, conf, fresh);
  if (!placed) {
    dom(c)->freeNode(c, fresh);
    return false;
  }
  if (old) dom(c)->freeNode(c, old);
  return true;
}

int32_t setConfiguration(Context* c, void* field, const QeContentFieldConfiguration* configuration) {
  QeDomNode* element = elementOf(field);
  Modification modification(c, element);
  if (!modification.open() || !configuration) return modification.end(false);
  QeDomNode* conf = dom(c)->getOrCreateChild(c, element, "conf", 1);
  bool ok = conf != nullptr;
  if (ok && configuration->bundle) {
    ok = dom(c)->setTextAttribute(c, conf, "bundle", configuration->bundle) &&
         (!configuration->name || dom(c)->setTextAttribute(c, conf, "name", configuration->name));
  } else if (ok && dom(c)->getAttributeNode(c, conf, "bundle")) {
    ok = dom(c)->removeAttribute(c, conf, "bundle") && dom(c)->removeAttribute(c, conf, "name");
  }
  ok = ok && setText(c, conf, configuration->text);
  return modification.end(ok);
}

// ---- operations on the page ink

// The ink of the page that owns the field's tree (page method word 13 loads the page when needed).
void* pageInkOf(Context* c, const QeDomNode* field) {
  void* tree = dom(c)->ownerTree(c, field);
  void* page = tree ? dom(c)->getOwner(c, tree) : nullptr;
  if (!page || !services(c)->objects->isInstanceOf(c, page, QE_Page)) {
    if (!errorCode(c)) report(c, QE_INVALID_STATE);
    return nullptr;
  }
  const void* const* words = static_cast<const void* const*>(static_cast<const QeObjectHeader*>(page)->methods);
  auto getInk = reinterpret_cast<void* (*)(Context*, void*)>(const_cast<void*>(words[13]));
  return getInk ? getInk(c, page) : nullptr;
}
// Ink method word 26.
bool deleteInkTag(Context* c, void* ink, int64_t tag) {
  const void* const* words = static_cast<const void* const*>(static_cast<const QeObjectHeader*>(ink)->methods);
  auto deleteTag = reinterpret_cast<int32_t (*)(Context*, void*, int64_t)>(const_cast<void*>(words[26]));
  return deleteTag && deleteTag(c, ink, tag) != 0;
}

// Removes the ink tags named by "tag" attributes of the elements the query finds below `from`. Values that
// are not a whole decimal integer, and -1, name no tag.
bool removeTagsBelow(Context* c, void* ink, QeDomNode* from, const char* query) {
  struct Found {
    std::vector<int64_t> tags;
  } found;
  const int32_t matches = dom(c)->forEachMatch(
      c, dom(c)->ownerTree(c, from), from,
      [](Context* cc, QeDomNode* e, void* user) -> int32_t {
        const char* text = anyAttribute(cc, e, "tag");
        char* end = nullptr;
        const long long value = text && *text ? std::strtoll(text, &end, 10) : -1;
        if (end && *end == '\0' && value != -1) static_cast<Found*>(user)->tags.push_back(value);
        return 1;
      },
      &found, query);
  if (matches < 0) return false;
  for (int64_t tag : found.tags)
    if (!deleteInkTag(c, ink, tag)) return false;
  return true;
}
bool removeChildren(Context* c, QeDomNode* element, const char* keep) {
  for (QeDomNode* child = dom(c)->firstChild(c, element); child;) {
    QeDomNode* next = dom(c)->nextSibling(c, child);
    if (!keep || !named(c, child, keep)) dom(c)->freeNode(c, child);
    child = next;
  }
  return true;
}

// A modification of the page: the transaction of the history above the tree's (the page history, which
// takes in the ink's changes too), or of the tree's own when it has no parent.
struct PageModification {
  Context* c;
  void* history = nullptr;
  explicit PageModification(Context* context, const QeDomNode* node) : c(context) {
    void* tree = dom(c)->ownerTree(c, node);
    void* own = tree ? services(c)->history->historyOf(c, tree) : nullptr;
    void* parent = own ? services(c)->history->parentOf(c, own) : nullptr;
    history = parent ? parent : own;
    if (history && !services(c)->history->beginTransaction(c, history)) history = nullptr;
  }
  bool open() const { return history != nullptr; }
  int32_t end(bool ok) {
    if (!history) return 0;
    if (ok) return services(c)->history->commitTransaction(c, history, 0, 0) ? 1 : 0;
    services(c)->history->rollbackTransaction(c, history);
    return 0;
  }
};

// The result and the text structure go with their ink tags; "conf", "guides", "input" and the text
// structure's "migrate" children stay.
bool clearResultOf(Context* c, void* ink, QeDomNode* element) {
  for (QeDomNode* child = dom(c)->firstChild(c, element); child; child = dom(c)->nextSibling(c, child)) {
    if (dom(c)->nodeType(c, child) != QE_DOM_ELEMENT_NODE || named(c, child, "conf") || named(c, child, "guides") ||
        named(c, child, "input"))
      continue;
    if (named(c, child, "textStructure")) {
      const int64_t own = dom(c)->getInt64Attribute(c, child, "tag", -1);
      if (!removeTagsBelow(c, ink, child, ".//*[@tag]") || (own >= 0 && !deleteInkTag(c, ink, own)) ||
          !removeChildren(c, child, "migrate"))
        return false;
    } else if (!removeTagsBelow(c, ink, child, ".//*[@tag]") || !removeChildren(c, child, nullptr)) {
      return false;
    }
  }
  return true;
}

// Ink method word 27, mode 1: the tag's ink becomes the intervals'.
bool repointInkTag(Context* c, void* ink, int64_t tag, void* intervals) {
  const void* const* words = static_cast<const void* const*>(static_cast<const QeObjectHeader*>(ink)->methods);
  auto updateTag = reinterpret_cast<int32_t (*)(Context*, void*, int64_t, void*, uint8_t*, int32_t, void*, int32_t)>(
      const_cast<void*>(words[27]));
  uint8_t changed = 0;
  return updateTag && updateTag(c, ink, tag, intervals, &changed, 1, nullptr, 0) != 0;
}

// The input tag stays, over no ink.
int32_t clear(Context* c, void* field) {
  QeDomNode* element = elementOf(field);
  void* ink = pageInkOf(c, element);
  if (!ink) return 0;
  PageModification modification(c, element);
  if (!modification.open()) return 0;
  QeDomNode* input = dom(c)->firstChildElement(c, element, "input");
  const int64_t tag = input ? dom(c)->getInt64Attribute(c, input, "tag", -1) : -1;
  bool ok = true;
  if (tag >= 0) {
    const QeInkSegmentParameters none = {ink, nullptr, 0, 0};
    void* empty = createHeld(c, QE_InkSegment, &none, sizeof none);
    ok = empty && repointInkTag(c, ink, tag, empty);
    drop(c, empty);
  }
  return modification.end(ok && clearResultOf(c, ink, element));
}

int32_t clearResult(Context* c, void* field) {
  QeDomNode* element = elementOf(field);
  void* ink = pageInkOf(c, element);
  if (!ink) return 0;
  PageModification modification(c, element);
  if (!modification.open()) return 0;
  return modification.end(clearResultOf(c, ink, element));
}

// Text values point into the DOM; other values are formatted into the record's areas.
const char* valueOf(Context* c, const QeDomNode* element, const char* name, char* area) {
  const QeDomValue* value = dom(c)->getAttribute(c, element, name);
  if (!value) return nullptr;
  if (value->valueType == QE_DOM_VALUE_TEXT) return value->value.text;
  const char* text = anyAttribute(c, element, name);
  std::snprintf(area, 50, "%s", text ? text : "");
  return area;
}

int32_t getConfiguration(Context* c, void* field, QeContentFieldConfiguration* out) {
  if (!out) return 0;
  *out = QeContentFieldConfiguration{};
  const QeDomNode* conf = dom(c)->firstChildElement(c, elementOf(field), "conf");
  if (!conf) return 1;
  out->bundle = valueOf(c, conf, "bundle", out->numbers[0]);
  if (out->bundle) out->name = valueOf(c, conf, "name", out->numbers[1]);
  if (QeDomNode* text = firstText(c, conf)) out->text = dom(c)->nodeText(c, text);
  return 1;
}

}  // namespace

// Adding and removing items are not built yet.
const QeContentFieldImpl kContentFieldImpl = {
    getType, getId, clear, nullptr, nullptr, getResult, {nullptr, nullptr}, setConfiguration, getConfiguration,
    {nullptr, nullptr, nullptr, nullptr}, clearResult,
};

}  // namespace math
