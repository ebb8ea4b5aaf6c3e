// Upgrade of page trees written in older page formats (1 to 4) to the current one, in place, when a
// page binds. Failures end the upgrade with 0 and leave the steps done so far in the tree.
#include <cstring>
#include <vector>

#include "content/page_migration.h"
#include "module/tables.h"
#include "package/document.h"

namespace doc::pageschema {
namespace {

const QeDomServices* dom(Context* c) { return services(c)->dom; }

bool is(Context* c, const QeDomNode* node, const char* name) {
  if (dom(c)->nodeType(c, node) != QE_DOM_ELEMENT_NODE) return false;
  const char* own = dom(c)->nodeName(c, node);
  return own && std::strcmp(own, name) == 0;
}

// Elements cannot change their name: a new element takes the attributes and children and the old one's
// place. The old one goes.
QeDomNode* renameElement(Context* c, void* tree, QeDomNode* old, const char* name) {
  QeDomNode* renamed = dom(c)->createElement(c, tree, name);
  if (!renamed) return nullptr;
  const int32_t count = dom(c)->attributeCount(c, old);
  for (int32_t k = 0; k < count; ++k) {
    const char* attribute = dom(c)->nodeName(c, dom(c)->attributeAt(c, old, k));
    const QeDomValue* value = attribute ? dom(c)->getAttribute(c, old, attribute) : nullptr;
    if (!value || !dom(c)->setAttribute(c, renamed, attribute, value)) {
      dom(c)->freeNode(c, renamed);
      return nullptr;
    }
  }
  QeDomNode* parent = dom(c)->parent(c, old);
  QeDomNode* next = dom(c)->nextSibling(c, old);
  // Detached first so that identifiers are never in the tree twice.
  if (!parent || !dom(c)->detach(c, old)) {
    dom(c)->freeNode(c, renamed);
    return nullptr;
  }
  bool ok = next ? dom(c)->insertBefore(c, next, renamed) : dom(c)->appendChild(c, parent, renamed);
  while (ok) {
    QeDomNode* child = dom(c)->firstChild(c, old);
    if (!child) break;
    ok = dom(c)->detach(c, child) && dom(c)->appendChild(c, renamed, child);
  }
  if (!ok) return nullptr;
  dom(c)->freeNode(c, old);
  return renamed;
}

// Step A: equation fields become math fields.
struct Rename {
  const char* from;
  const char* to;
};
constexpr Rename kMathNames[] = {
    {"equationField", "mathField"},
    {"equationResult", "mathResult"},
    {"equationNonTerminalNode", "mathNonTerminalNode"},
    {"equationRuleNode", "mathRuleNode"},
    {"equationTerminalNode", "mathTerminalNode"},
    {"equationTableNode", "mathTableNode"},
    {"equationBorderNode", "mathBorderNode"},
    {"equationCellNode", "mathCellNode"},
};

const char* mathNameFor(Context* c, const QeDomNode* node) {
  if (dom(c)->nodeType(c, node) != QE_DOM_ELEMENT_NODE) return nullptr;
  const char* name = dom(c)->nodeName(c, node);
  for (const Rename& r : kMathNames)
    if (name && std::strcmp(name, r.from) == 0) return r.to;
  return nullptr;
}

// Renames the element and, depth first, every element below it that bears an old name.
bool renameMathSubtree(Context* c, void* tree, QeDomNode* element) {
  if (const char* to = mathNameFor(c, element)) {
    element = renameElement(c, tree, element, to);
    if (!element) return false;
  }
  for (QeDomNode* child = dom(c)->firstChild(c, element); child;) {
    QeDomNode* next = dom(c)->nextSibling(c, child);
    if (dom(c)->nodeType(c, child) == QE_DOM_ELEMENT_NODE && !renameMathSubtree(c, tree, child)) return false;
    child = next;
  }
  return true;
}

bool equationFieldsToMath(Context* c, void* tree, QeDomNode* content) {
  for (QeDomNode* child = dom(c)->firstChild(c, content); child;) {
    QeDomNode* next = dom(c)->nextSibling(c, child);
    if (is(c, child, "equationField") && !renameMathSubtree(c, tree, child)) return false;
    child = next;
  }
  return true;
}

// Every element below `from` (depth first, document order) named `name`.
void collect(Context* c, QeDomNode* from, const char* name, std::vector<QeDomNode*>& out) {
  for (QeDomNode* child = dom(c)->firstChild(c, from); child; child = dom(c)->nextSibling(c, child)) {
    if (dom(c)->nodeType(c, child) != QE_DOM_ELEMENT_NODE) continue;
    if (is(c, child, name)) out.push_back(child);
    collect(c, child, name, out);
  }
}

// Step E: the objects of the page's layout are recorded in the document.
bool recordObjects(Context* c, QeDomNode* root, void* document, const char* id) {
  std::vector<QeDomNode*> objects;
  QeDomNode* layout = dom(c)->firstChildElement(c, root, "layout");
  QeDomNode* layers = layout ? dom(c)->firstChildElement(c, layout, "layers") : nullptr;
  for (QeDomNode* layer = layers ? dom(c)->firstChild(c, layers) : nullptr; layer; layer = dom(c)->nextSibling(c, layer))
    if (is(c, layer, "layer")) collect(c, layer, "object", objects);
  std::vector<const char*> urls;
  for (QeDomNode* object : objects) {
    QeDomNode* url = dom(c)->getAttributeNode(c, object, "url");
    const char* text = url ? dom(c)->nodeText(c, url) : nullptr;
    if (text) urls.push_back(text);
  }
  clearError(c);
  if (urls.empty() || !document) return true;
  auto* d = static_cast<document::Document*>(document);
  const auto* m = static_cast<const document::DocumentMethods*>(static_cast<const QeObjectHeader*>(document)->methods);
  return m->setPageObjectReferences(c, d, id, urls.data(), static_cast<int32_t>(urls.size())) != 0;
}

// Step F, for text structures: fields with a result get an empty structure to be built later, and the
// items take their common name.
bool migrateTextStructures(Context* c, void* tree, QeDomNode* content) {
  std::vector<QeDomNode*> fields;
  collect(c, content, "textField", fields);
  for (QeDomNode* field : fields) {
    if (!dom(c)->firstChildElement(c, field, "textResult") || dom(c)->firstChildElement(c, field, "textStructure"))
      continue;
    QeDomNode* structure = dom(c)->createElement(c, tree, "textStructure");
    if (!structure || !dom(c)->setInt64Attribute(c, structure, "migrate", 1) ||
        !dom(c)->appendChild(c, field, structure))
      return false;
  }
  struct Item {
    const char* name;
    int64_t type;
  };
  static constexpr Item kItems[] = {{"textItem", 1}, {"listItem", 2}, {"divItem", 3}};
  for (QeDomNode* field : fields) {
    for (QeDomNode* structure = dom(c)->firstChild(c, field); structure; structure = dom(c)->nextSibling(c, structure)) {
      if (!is(c, structure, "textStructure")) continue;
      for (QeDomNode* item = dom(c)->firstChild(c, structure); item;) {
        QeDomNode* next = dom(c)->nextSibling(c, item);
        for (const Item& kind : kItems) {
          if (!is(c, item, kind.name)) continue;
          if (!dom(c)->setInt64Attribute(c, item, "type", kind.type) || !renameElement(c, tree, item, "item"))
            return false;
          break;
        }
        item = next;
      }
    }
  }
  return true;
}

bool recordVersion(Context* c, QeDomNode* root, void* document, const char* id) {
  if (document) {
    auto* d = static_cast<document::Document*>(document);
    const auto* m = static_cast<const document::DocumentMethods*>(static_cast<const QeObjectHeader*>(document)->methods);
    if (!m->setPageRelationVersion(c, d, id, QE_PAGE_FORMAT_VERSION)) return false;
  }
  return dom(c)->setInt64Attribute(c, root, "version", QE_PAGE_FORMAT_VERSION) != 0;
}

}  // namespace

int32_t migratePage(Context* c, QeDomNode* root, void* tree, void*, void* document, const char* id, int64_t version) {
  QeDomNode* content = dom(c)->firstChildElement(c, root, "content");
  if (!content) return 0;
  if (version <= 1 && !equationFieldsToMath(c, tree, content)) return 0;
  if (version <= 3 && !recordObjects(c, root, document, id)) return 0;
  if (!migrateTextStructures(c, tree, content)) return 0;
  return recordVersion(c, root, document, id) ? 1 : 0;
}

}  // namespace doc::pageschema
