// Content field operations of the drawing field class (QE_IContentFieldPriv): its ink ("input", an ink tag
// named "INPUT"), and clearing its ink and results.
#include <cstring>
#include <string>
#include <vector>

#include "content/content.h"
#include "module/ink_calls.h"
#include "module/tables.h"
#include "page/page.h"
#include "qe/ink.h"

namespace doc::content {
namespace {

const QeDomServices* dom(Context* c) { return services(c)->dom; }

QeDomNode* nodeOf(Context* c, void* field) { return field ? dom(c)->nodeOfObject(c, field) : nullptr; }
bool named(Context* c, const QeDomNode* node, const char* name) {
  return node && dom(c)->nodeType(c, node) == QE_DOM_ELEMENT_NODE && sameText(dom(c)->nodeName(c, node), name);
}
// The page that owns the field's tree and its ink (borrowed), or false.
bool pageOf(Context* c, QeDomNode* node, void** page, void** ink) {
  void* tree = node ? dom(c)->ownerTree(c, node) : nullptr;
  *page = tree ? dom(c)->getOwner(c, tree) : nullptr;
  if (!isA(c, *page, QE_Page)) {
    report(c, QE_INVALID_STATE);
    return false;
  }
  *ink = page::methodsOf(*page)->getInk(c, *page);
  return *ink != nullptr;
}

// A tag attribute as a 64-bit id whatever its stored kind; -1 for none.
int64_t tagOf(Context* c, const QeDomNode* element) {
  return element ? dom(c)->getInt64Attribute(c, element, "tag", -1) : -1;
}
void* tagSegment(Context* c, void* ink, int64_t tag) { return inkTagSegment(c, ink, tag); }
int32_t deleteTag(Context* c, void* ink, int64_t tag) { return inkDeleteTag(c, ink, tag); }

// The ink selection of the items argument: a page selection's, or an ink selection of the page's ink.
void* itemsSelection(Context* c, void* items, void* ink) {
  void* selection = nullptr;
  if (isA(c, items, QE_PageSelection))
    selection = static_cast<const QePageSelectionMethods*>(static_cast<const QeObjectHeader*>(items)->methods)
                    ->getInkSelection(c, items);
  else if (isA(c, items, QE_InkSelection))
    selection = items;
  if (!selection) {
    report(c, QE_INVALID_OBJECT);
    return nullptr;
  }
  if (static_cast<const QeInkIntervalsMethods*>(static_cast<const QeObjectHeader*>(selection)->methods)
          ->getInk(c, selection) != ink) {
    report(c, QE_INVALID_ARGUMENT);
    return nullptr;
  }
  return selection;
}

// A work selection over the ink (held), or null.
void* newSelection(Context* c, void* ink) {
  const QeInkSelectionModuleParameters block{ink, nullptr};
  return hold(c, services(c)->types->createObjectWithParams(c, QE_InkSelection, &block, static_cast<int32_t>(sizeof block)));
}
const QeInkSelectionMethods* selectionMethods(void* selection) {
  return static_cast<const QeInkSelectionMethods*>(static_cast<const QeObjectHeader*>(selection)->methods);
}

// The ink module's tag entries take references; the tag's content becomes the intervals.
bool updateTag(Context* c, void* ink, int64_t tag, void* intervals) {
  const auto* api = static_cast<const QeZOrePrivApi*>(services(c)->types->getFunctionTable(c, QE_ZOrePriv));
  _qeReference* inkRef = api ? services(c)->references->newReference(c, ink, 0) : nullptr;
  _qeReference* content = inkRef ? services(c)->references->newReference(c, intervals, 0) : nullptr;
  const int32_t ok = content ? api->updateTag(c->engine, inkRef, tag, content, nullptr) : 0;
  const int32_t code = services(c)->memory->exchangeError(c, 0);
  if (content) services(c)->references->releaseReference(c, content, 0);
  if (inkRef) services(c)->references->releaseReference(c, inkRef, 0);
  services(c)->memory->exchangeError(c, code);
  return ok != 0;
}
int64_t addInputTag(Context* c, void* ink, void* intervals) {
  const auto* api = static_cast<const QeZOrePrivApi*>(services(c)->types->getFunctionTable(c, QE_ZOrePriv));
  _qeReference* inkRef = api ? services(c)->references->newReference(c, ink, 0) : nullptr;
  _qeReference* content = inkRef ? services(c)->references->newReference(c, intervals, 0) : nullptr;
  const _qeString name{"INPUT", 5};
  const int64_t tag = content ? api->addTag(c->engine, inkRef, nullptr, &name, content, nullptr) : -1;
  const int32_t code = services(c)->memory->exchangeError(c, 0);
  if (content) services(c)->references->releaseReference(c, content, 0);
  if (inkRef) services(c)->references->releaseReference(c, inkRef, 0);
  services(c)->memory->exchangeError(c, code);
  return tag;
}

// ---- words

int32_t getType(Context* c, void* field, int32_t* type) {
  if (!type) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  if (!nodeOf(c, field)) return 0;
  *type = QE_CONTENT_FIELD_DRAWING;
  return 1;
}

int32_t getId(Context* c, void* field, QeTextBuffer* id) {
  QeDomNode* node = nodeOf(c, field);
  if (!node || !id) {
    if (node) report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  std::string path;
  QeDomNode* parent = dom(c)->parent(c, node);
  QeDomNode* area = named(c, parent, "activeArea") ? dom(c)->getAttributeNode(c, parent, "id") : nullptr;
  if (area && dom(c)->nodeText(c, area)) path = std::string(dom(c)->nodeText(c, area)) + "/";
  QeDomNode* own = dom(c)->getAttributeNode(c, node, "id");
  if (own && dom(c)->nodeText(c, own)) path += dom(c)->nodeText(c, own);
  const uint32_t need = static_cast<uint32_t>(path.size()) + 1;
  if (id->capacity < need) {
    void* grown = services(c)->memory->reallocateArray(c, id->data, 1, need);
    if (!grown) return 0;
    id->data = static_cast<char*>(grown);
    id->capacity = need;
  }
  std::memcpy(id->data, path.c_str(), need);
  id->length = need - 1;
  return 1;
}

// Ink in or out of the field's input tag.
int32_t changeItems(Context* c, void* field, void* items, bool add) {
  QeDomNode* node = nodeOf(c, field);
  void* page = nullptr;
  void* ink = nullptr;
  if (!node || !pageOf(c, node, &page, &ink)) return 0;
  void* selection = itemsSelection(c, items, ink);
  if (!selection) return 0;
  void* history = pageHistory(c, node);
  if (!history || !services(c)->history->beginTransaction(c, history)) return 0;
  QeDomNode* input = dom(c)->getOrCreateChild(c, node, "input", 1);
  const int64_t tag = tagOf(c, input);
  void* segment = tagSegment(c, ink, tag);
  bool ok = input != nullptr;
  if (ok && segment) {
    void* work = newSelection(c, ink);
    ok = work && selectionMethods(work)->selectIntervals(c, work, segment, QE_SELECT_SET) &&
         selectionMethods(work)->selectIntervals(c, work, selection, add ? QE_SELECT_UNION : QE_SELECT_DIFFERENCE) &&
         updateTag(c, ink, tag, work);
    drop(c, work);
  } else if (ok && add) {
    const int64_t made = addInputTag(c, ink, selection);
    ok = made >= 0 && dom(c)->setInt64Attribute(c, input, "tag", made);
  }
  if (ok && !add) page::methodsOf(page)->noteFieldResultChange(c, page, node);
  if (!ok) {
    rollbackKeepingError(c, history);
    return 0;
  }
  return commitOrUndo(c, history) ? 1 : 0;
}
int32_t addItems(Context* c, void* field, void* items) { return changeItems(c, field, items, true); }
int32_t removeItems(Context* c, void* field, void* items, int32_t) { return changeItems(c, field, items, false); }

void* getResult(Context* c, void*) {
  report(c, QE_INVALID_STATE);
  return nullptr;
}
int32_t noConfiguration(Context* c, void*, QeContentFieldConfiguration*) {
  report(c, QE_INVALID_OPERATION);
  return 0;
}
int32_t noSetConfiguration(Context* c, void*, const QeContentFieldConfiguration*) {
  report(c, QE_INVALID_OPERATION);
  return 0;
}

// The ink tags named below an element (its own "tag" too when asked).
void tagsBelow(Context* c, QeDomNode* element, bool own, std::vector<int64_t>& out) {
  if (own && dom(c)->getAttributeNode(c, element, "tag")) out.push_back(tagOf(c, element));
  for (QeDomNode* n = dom(c)->firstChild(c, element); n; n = dom(c)->nextSibling(c, n)) {
    if (dom(c)->nodeType(c, n) != QE_DOM_ELEMENT_NODE) continue;
    tagsBelow(c, n, true, out);
  }
}

// Results lose their contents; `input` too (its tag emptied) unless only the result goes.
int32_t clearField(Context* c, void* field, bool input) {
  QeDomNode* node = nodeOf(c, field);
  void* page = nullptr;
  void* ink = nullptr;
  if (!node || !pageOf(c, node, &page, &ink)) return 0;
  void* history = pageHistory(c, node);
  if (!history || !services(c)->history->beginTransaction(c, history)) return 0;
  bool ok = true;
  bool deleting = true;
  // Collected first, changed afterwards.
  std::vector<QeDomNode*> children;
  for (QeDomNode* n = dom(c)->firstChild(c, node); n; n = dom(c)->nextSibling(c, n))
    if (dom(c)->nodeType(c, n) == QE_DOM_ELEMENT_NODE) children.push_back(n);
  for (QeDomNode* child : children) {
    if (!ok) break;
    if (named(c, child, "conf") || named(c, child, "guides")) continue;
    if (named(c, child, "input")) {
      const int64_t tag = tagOf(c, child);
      if (!input || !tagSegment(c, ink, tag)) continue;
      void* empty = newSelection(c, ink);
      ok = empty && updateTag(c, ink, tag, empty);
      drop(c, empty);
      continue;
    }
    const bool structure = named(c, child, "textStructure");
    std::vector<int64_t> tags;
    tagsBelow(c, child, structure, tags);
    for (int64_t tag : tags)
      if (deleting && tag >= 0 && tagSegment(c, ink, tag) && !deleteTag(c, ink, tag)) deleting = ok = false;
    std::vector<QeDomNode*> below;
    for (QeDomNode* n = dom(c)->firstChild(c, child); n; n = dom(c)->nextSibling(c, n)) below.push_back(n);
    for (QeDomNode* n : below) dom(c)->freeNode(c, n);
    std::vector<std::string> names;
    for (int32_t k = 0, count = dom(c)->attributeCount(c, child); k < count; ++k) {
      const char* name = dom(c)->nodeName(c, dom(c)->attributeAt(c, child, k));
      if (name && !(structure && std::strcmp(name, "migrate") == 0)) names.emplace_back(name);
    }
    for (const std::string& name : names) ok = ok && dom(c)->removeAttribute(c, child, name.c_str());
  }
  if (!ok) {
    rollbackKeepingError(c, history);
    return 0;
  }
  return commitOrUndo(c, history) ? 1 : 0;
}
int32_t clear(Context* c, void* field) { return clearField(c, field, true); }
int32_t clearResult(Context* c, void* field) { return clearField(c, field, false); }

}  // namespace

int32_t selectFieldsInput(Context* c, void* area, void* inkSelection, int32_t modifier) {
  QeDomNode* node = nodeOf(c, area);
  void* page = nullptr;
  void* ink = nullptr;
  if (!node || !pageOf(c, node, &page, &ink)) return 0;
  if (!isA(c, inkSelection, QE_InkSelection)) {
    report(c, QE_INVALID_OBJECT);
    return 0;
  }
  static const char* const kFields[] = {"textField",     "shapeField", "mathField",
                                        "analyzerField", "musicField", "drawingField"};
  void* collected = nullptr;
  bool ok = true;
  for (QeDomNode* field = dom(c)->firstChild(c, node); ok && field; field = dom(c)->nextSibling(c, field)) {
    bool isField = false;
    for (const char* name : kFields) isField = isField || named(c, field, name);
    QeDomNode* input = isField ? dom(c)->firstChildElement(c, field, "input") : nullptr;
    void* segment = tagSegment(c, ink, tagOf(c, input));
    if (!segment) continue;
    if (!collected && !(collected = newSelection(c, ink))) return 0;
    ok = selectionMethods(collected)->selectIntervals(c, collected, segment, QE_SELECT_UNION) != 0;
  }
  // Nothing collected: the selection stays as it is.
  const int32_t result =
      !ok ? 0 : collected ? selectionMethods(inkSelection)->selectIntervals(c, inkSelection, collected, static_cast<uint32_t>(modifier)) : 1;
  drop(c, collected);
  return result;
}

const QeContentFieldImpl kDrawingFieldTable = {
    getType, getId, clear, addItems, removeItems, getResult, {}, noSetConfiguration, noConfiguration, {}, clearResult,
};

}  // namespace doc::content
