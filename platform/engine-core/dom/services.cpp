// The DOM services of the service directory, for modules.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "kernel/alloc_seam.h"
#include "dom_types.h"

namespace qecore::dom {
namespace {

Engine& engineOf(QeModuleContext* c) { return *Engine::fromContext(c); }

Tree* treeFor(QeModuleContext* c, void* tree) { return c ? treeOfObject(c, tree) : nullptr; }

// A node given by a module: it must still belong to its tree.
Node* checked(QeModuleContext* c, const Node* node) {
  if (!c || !node) return nullptr;
  if (!node->tree || !owns(*node->tree, node)) {
    setError(&engineOf(c), QE_INVALID_OBJECT, "not a node of a live tree");
    return nullptr;
  }
  return const_cast<Node*>(node);
}

const char* internName(QeModuleContext* c, void* tree, const char* name) {
  Tree* t = treeFor(c, tree);
  return t && name ? intern(*t, name) : nullptr;
}
Node* documentNode(QeModuleContext* c, void* tree) {
  Tree* t = treeFor(c, tree);
  return t ? t->document : nullptr;
}
Node* createElement(QeModuleContext* c, void* tree, const char* name) {
  Tree* t = treeFor(c, tree);
  if (!t || !name || !*name) {
    if (t) setError(&engineOf(c), QE_INVALID_ARGUMENT, "an element needs a name");
    return nullptr;
  }
  return newNode(*t, QE_DOM_ELEMENT_NODE, name);
}
Node* createText(QeModuleContext* c, void* tree, const char* text) {
  Tree* t = treeFor(c, tree);
  Node* node = t ? newNode(*t, QE_DOM_TEXT_NODE, "") : nullptr;
  if (node && text) node->text = text;
  return node;
}
Node* importService(QeModuleContext* c, void* tree, const Node* node, int32_t deep) {
  Tree* t = treeFor(c, tree);
  Node* source = t ? checked(c, node) : nullptr;
  return source ? importNode(*t, source, deep != 0) : nullptr;
}
int32_t appendChild(QeModuleContext* c, Node* parent, Node* child) {
  return checked(c, parent) && checked(c, child) && insert(engineOf(c), parent, child, nullptr) ? 1 : 0;
}
int32_t prependChild(QeModuleContext* c, Node* parent, Node* child) {
  return checked(c, parent) && checked(c, child) && insert(engineOf(c), parent, child, parent->first) ? 1 : 0;
}
int32_t insertBefore(QeModuleContext* c, Node* reference, Node* node) {
  if (!checked(c, reference) || !checked(c, node)) return 0;
  if (!reference->parent) {
    setError(&engineOf(c), QE_INVALID_OPERATION, "the reference node has no parent");
    return 0;
  }
  return insert(engineOf(c), reference->parent, node, reference) ? 1 : 0;
}
int32_t insertAfter(QeModuleContext* c, Node* reference, Node* node) {
  if (!checked(c, reference) || !checked(c, node)) return 0;
  if (!reference->parent) {
    setError(&engineOf(c), QE_INVALID_OPERATION, "the reference node has no parent");
    return 0;
  }
  return insert(engineOf(c), reference->parent, node, reference->next == node ? node : reference->next) ? 1 : 0;
}
int32_t detachService(QeModuleContext* c, Node* node) { return checked(c, node) && detach(engineOf(c), node) ? 1 : 0; }

// With a history the subtree stays until the tree goes: undo may put it back.
void freeNode(QeModuleContext* c, Node* node) {
  if (!checked(c, node) || node->type == QE_DOM_DOCUMENT_NODE) return;
  Tree& tree = *node->tree;
  notify(tree, [&](const ListenerEntry& l) {
    if (l.entries > 14 && l.table->beforeDestroy) l.table->beforeDestroy(c, l.object, node);
  });
  detach(engineOf(c), node);
  if (!tree.log) deleteSubtree(tree, node);
  notify(tree, [&](const ListenerEntry& l) {
    if (l.entries > 15 && l.table->afterDestroy) l.table->afterDestroy(c, l.object);
  });
}
int32_t nodeType(QeModuleContext* c, const Node* node) {
  Node* n = checked(c, node);
  return n ? static_cast<int32_t>(n->type) : 0;
}
const char* nodeName(QeModuleContext* c, const Node* node) {
  Node* n = checked(c, node);
  return n ? n->name : nullptr;
}
const char* nodeText(QeModuleContext* c, const Node* node) {
  Node* n = checked(c, node);
  if (!n) return nullptr;
  return n->type == QE_DOM_ATTRIBUTE_NODE ? valueText(n) : n->text.c_str();
}
Node* parent(QeModuleContext* c, const Node* node) {
  Node* n = checked(c, node);
  return n ? n->parent : nullptr;
}
Node* firstChild(QeModuleContext* c, const Node* node) {
  Node* n = checked(c, node);
  return n ? n->first : nullptr;
}
Node* nextSibling(QeModuleContext* c, const Node* node) {
  Node* n = checked(c, node);
  return n ? n->next : nullptr;
}
bool named(const Node* n, const char* name) {
  return n->type == QE_DOM_ELEMENT_NODE && (!name || std::strcmp(n->name, name) == 0);
}
Node* childElementAt(QeModuleContext* c, const Node* parentNode, const char* name, int32_t index) {
  Node* p = checked(c, parentNode);
  if (!p) return nullptr;
  for (Node* n = p->first; n; n = n->next)
    if (named(n, name) && index-- == 0) return n;
  return nullptr;
}
Node* firstChildElement(QeModuleContext* c, const Node* parentNode, const char* name) {
  return childElementAt(c, parentNode, name, 0);
}
int32_t countChildElements(QeModuleContext* c, const Node* parentNode, const char* name) {
  Node* p = checked(c, parentNode);
  if (!p) return -1;
  int32_t count = 0;
  for (Node* n = p->first; n; n = n->next) count += named(n, name) ? 1 : 0;
  return count;
}
Node* getOrCreateChild(QeModuleContext* c, Node* parentNode, const char* name, int32_t create) {
  if (Node* found = firstChildElement(c, parentNode, name)) return found;
  if (!create || !checked(c, parentNode)) return nullptr;
  Node* child = createElement(c, parentNode->tree->self->instance(), name);
  if (child && !insert(engineOf(c), parentNode, child, nullptr)) {
    deleteSubtree(*parentNode->tree, child);
    return nullptr;
  }
  return child;
}
// Document order without recursion: trees built through the interfaces have no depth limit.
Node* findIn(Node* root, const char* name, const char* value) {
  for (Node* n = root; n;) {
    if (n->type == QE_DOM_ELEMENT_NODE)
      if (Node* a = findAttribute(n, name); a && std::strcmp(valueText(a), value) == 0) return n;
    if (n->first) {
      n = n->first;
      continue;
    }
    while (n != root && !n->next) n = n->parent;
    n = n == root ? nullptr : n->next;
  }
  return nullptr;
}
Node* findByAttribute(QeModuleContext* c, const Node* from, const char* name, const char* value) {
  Node* n = checked(c, from);
  return n && name && value ? findIn(n, name, value) : nullptr;
}
const QeDomValue* getAttribute(QeModuleContext* c, const Node* element, const char* name) {
  Node* n = checked(c, element);
  Node* a = n && name ? findAttribute(n, name) : nullptr;
  return a ? &a->value : nullptr;
}
Node* getAttributeNode(QeModuleContext* c, const Node* element, const char* name) {
  Node* n = checked(c, element);
  return n && name ? findAttribute(n, name) : nullptr;
}
int32_t attributeCount(QeModuleContext* c, const Node* element) {
  Node* n = checked(c, element);
  return n ? static_cast<int32_t>(n->attributes.size()) : -1;
}
Node* attributeAt(QeModuleContext* c, const Node* element, int32_t index) {
  Node* n = checked(c, element);
  if (!n) return nullptr;
  if (index < 0 || static_cast<size_t>(index) >= n->attributes.size()) {
    setError(&engineOf(c), QE_INDEX_OUT_OF_BOUNDS, "no attribute at %d", index);
    return nullptr;
  }
  return n->attributes[static_cast<size_t>(index)];
}
int32_t setAttributeService(QeModuleContext* c, Node* element, const char* name, const QeDomValue* value) {
  if (!checked(c, element) || !name || !value) return 0;
  const char* text = value->valueType == QE_DOM_VALUE_TEXT && value->value.text ? value->value.text : "";
  return setAttribute(engineOf(c), element, name, *value, text) ? 1 : 0;
}
int32_t setTextAttribute(QeModuleContext* c, Node* element, const char* name, const char* text) {
  QeDomValue v{0, QE_DOM_VALUE_TEXT, {}};
  v.value.text = text ? text : "";
  return setAttributeService(c, element, name, &v);
}
int32_t setInt64Attribute(QeModuleContext* c, Node* element, const char* name, int64_t value) {
  QeDomValue v{0, QE_DOM_VALUE_INT64, {}};
  v.value.int64Value = value;
  return setAttributeService(c, element, name, &v);
}
int32_t setDoubleAttribute(QeModuleContext* c, Node* element, const char* name, double value) {
  QeDomValue v{0, QE_DOM_VALUE_DOUBLE, {}};
  v.value.doubleValue = value;
  return setAttributeService(c, element, name, &v);
}
int32_t setFloatAttribute(QeModuleContext* c, Node* element, const char* name, float value) {
  QeDomValue v{0, QE_DOM_VALUE_FLOAT, {}};
  v.value.floatValue = value;
  return setAttributeService(c, element, name, &v);
}
int32_t setBoolAttribute(QeModuleContext* c, Node* element, const char* name, int32_t value) {
  QeDomValue v{0, QE_DOM_VALUE_BOOL, {}};
  v.value.boolValue = value ? 1 : 0;
  return setAttributeService(c, element, name, &v);
}
// The value as a double and whether it converts.
bool numeric(QeModuleContext* c, const Node* element, const char* name, double& out, int64_t* whole) {
  const QeDomValue* v = getAttribute(c, element, name);
  if (!v) return false;
  switch (v->valueType) {
    case QE_DOM_VALUE_INT64: out = static_cast<double>(v->value.int64Value); if (whole) *whole = v->value.int64Value; return true;
    case QE_DOM_VALUE_INT32: out = v->value.int32Value; if (whole) *whole = v->value.int32Value; return true;
    case QE_DOM_VALUE_UINT32: out = v->value.uint32Value; if (whole) *whole = v->value.uint32Value; return true;
    case QE_DOM_VALUE_UINT64: out = static_cast<double>(v->value.uint64Value); if (whole) *whole = static_cast<int64_t>(v->value.uint64Value); return true;
    case QE_DOM_VALUE_DOUBLE: out = v->value.doubleValue; break;
    case QE_DOM_VALUE_FLOAT: out = v->value.floatValue; break;
    case QE_DOM_VALUE_BOOL: out = v->value.boolValue; if (whole) *whole = v->value.boolValue; return true;
    case QE_DOM_VALUE_TEXT: {
      const char* text = v->value.text;
      const char* end = text + std::strlen(text);
      if (whole) {
        int64_t parsed;
        auto [p, ec] = std::from_chars(text, end, parsed);
        if (ec == std::errc() && p == end && p != text) {
          *whole = parsed;
          out = static_cast<double>(parsed);
          return true;
        }
      }
      auto [p, ec] = std::from_chars(text, end, out);
      if (ec != std::errc() || p != end || p == text) return false;
      break;
    }
    default: return false;
  }
  if (whole) {
    if (!std::isfinite(out) || out != std::trunc(out) || std::fabs(out) >= 9.2e18) return false;
    *whole = static_cast<int64_t>(out);
  }
  return true;
}
int64_t getInt64Attribute(QeModuleContext* c, const Node* element, const char* name, int64_t fallback) {
  double d;
  int64_t w;
  return numeric(c, element, name, d, &w) ? w : fallback;
}
double getDoubleAttribute(QeModuleContext* c, const Node* element, const char* name, double fallback) {
  double d;
  return numeric(c, element, name, d, nullptr) ? d : fallback;
}
int32_t getBoolAttribute(QeModuleContext* c, const Node* element, const char* name, int32_t fallback) {
  const QeDomValue* v = getAttribute(c, element, name);
  if (v && v->valueType == QE_DOM_VALUE_TEXT) {
    if (std::strcmp(v->value.text, "true") == 0) return 1;
    if (std::strcmp(v->value.text, "false") == 0) return 0;
  }
  double d;
  return numeric(c, element, name, d, nullptr) ? d != 0 : fallback;
}
int32_t removeAttributeService(QeModuleContext* c, Node* element, const char* name) {
  return checked(c, element) && name && removeAttribute(engineOf(c), element, name) ? 1 : 0;
}
int32_t forEachMatchV(QeModuleContext* c, void* tree, const Node* contextNode, QeDomVisitor visitor, void* user,
                      const char* format, va_list arguments) {
  Tree* t = treeFor(c, tree);
  if (!t || (contextNode && !checked(c, contextNode))) return -1;
  std::string query;
  QueryResult result;
  if (!formatQuery(engineOf(c), format, arguments, query) || !evaluate(engineOf(c), *t, contextNode, query, result))
    return -1;
  if (result.isNumber) return static_cast<int32_t>(result.number);
  for (Node* node : result.nodes)
    if (visitor && !visitor(c, node, user)) break;
  return static_cast<int32_t>(result.nodes.size());
}
int32_t forEachMatch(QeModuleContext* c, void* tree, const Node* contextNode, QeDomVisitor visitor, void* user,
                     const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int32_t result = forEachMatchV(c, tree, contextNode, visitor, user, format, arguments);
  va_end(arguments);
  return result;
}
int32_t addListener(QeModuleContext* c, void* tree, void* listener, const QeDomTreeListener* table, int32_t entries) {
  Tree* t = treeFor(c, tree);
  if (!t) return 0;
  if (!listener || !table || entries <= 0 || entries > QE_DOM_TREE_LISTENER_ENTRIES) {
    setError(&engineOf(c), QE_INVALID_ARGUMENT, "a listener needs an object and a table of 1 to 16 entries");
    return 0;
  }
  {
    std::lock_guard<std::mutex> lock(t->listenersMutex);
    for (const ListenerEntry& e : t->listeners)
      if (e.object == listener) {
        setError(&engineOf(c), QE_INVALID_STATE, "object is already registered");
        return 0;
      }
    t->listeners.push_back(ListenerEntry{listener, table, entries});
  }
  if (table->attachTree) table->attachTree(c, listener, tree);
  return 1;
}
int32_t removeListener(QeModuleContext* c, void* tree, void* listener) {
  Tree* t = treeFor(c, tree);
  if (!t) return 0;
  ListenerEntry removed{};
  {
    std::lock_guard<std::mutex> lock(t->listenersMutex);
    auto it = std::find_if(t->listeners.begin(), t->listeners.end(),
                           [&](const ListenerEntry& e) { return e.object == listener; });
    if (it == t->listeners.end()) {
      setError(&engineOf(c), QE_INVALID_STATE, "object is not a listener of this tree");
      return 0;
    }
    removed = *it;
    t->listeners.erase(it);
  }
  if (removed.entries > 1 && removed.table->detachTree) removed.table->detachTree(c, listener);
  return 1;
}
int32_t registerIterator(QeModuleContext* c, void* tree, void* iterator) {
  ObjectRecord* record = c ? ObjectRecord::of(iterator) : nullptr;
  const void* table = record ? queryInterface(engineOf(c), record, QE_IDomTreeListener) : nullptr;
  if (!table || table == QE_INTERFACE_API_TABLE) {
    if (c) setError(&engineOf(c), QE_INVALID_OBJECT, "the iterator does not listen to trees");
    return 0;
  }
  return addListener(c, tree, iterator, static_cast<const QeDomTreeListener*>(table), 5);
}
void unregisterIterator(QeModuleContext* c, void* tree, void* iterator) {
  if (c) {
    const int32_t saved = errorCode(&engineOf(c));
    if (!removeListener(c, tree, iterator) && saved == 0) clearError(&engineOf(c));
  }
}
int32_t parseService(QeModuleContext* c, void* tree, const char* xml, uint32_t length) {
  Tree* t = treeFor(c, tree);
  return t && xml && parseXml(engineOf(c), *t, std::string_view(xml, length)) ? 1 : 0;
}
char* writeService(QeModuleContext* c, void* tree, const Node* node, uint32_t* length) {
  Tree* t = treeFor(c, tree);
  if (!t || (node && !checked(c, node))) return nullptr;
  size_t size = 0;
  char* out = writeXmlText(node ? node : t->document, size);
  if (!out) {
    setError(&engineOf(c), QE_OUT_OF_MEMORY, "no memory for the XML text");
    return nullptr;
  }
  if (length) *length = static_cast<uint32_t>(size);
  return out;
}
}  // namespace

bool writeTreeXml(QeModuleContext* c, void* tree, const XmlPieceFn& put) {
  Tree* t = treeFor(c, tree);
  if (!t) return false;
  bool outOfMemory = false;
  if (writeXmlPieces(t->document, put, outOfMemory)) return true;
  if (outOfMemory) setError(&engineOf(c), QE_OUT_OF_MEMORY, "no memory for the XML text");
  return false;
}

namespace {

int32_t quoteService(QeModuleContext* c, const char* value, char* buffer, int32_t capacity) {
  if (!c || !value) return -1;
  const std::string quoted = quoteLiteral(value);
  if (buffer && capacity > 0) {
    const size_t n = std::min(quoted.size(), static_cast<size_t>(capacity - 1));
    std::memcpy(buffer, quoted.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<int32_t>(quoted.size());
}
int32_t setHistory(QeModuleContext* c, void* tree, void* history) {
  Tree* t = treeFor(c, tree);
  if (!t) return 0;
  if (history && !isA(ObjectRecord::of(history) ? ObjectRecord::of(history)->type : nullptr, QE_HistoryManager)) {
    setError(&engineOf(c), QE_INVALID_OBJECT, "target is not a qeHistoryManager");
    return 0;
  }
  if (!t->log && !(t->log = newTreeHistoryLog(engineOf(c), *t))) return 0;
  if (!serviceDirectory()->history->attachLog(c, t->log->instance(), history)) return 0;
  ObjectRecord* previous = t->history;
  t->history = ObjectRecord::of(history);
  retain(t->history);
  release(previous);
  return 1;
}
void* ownerTree(QeModuleContext* c, const Node* node) {
  Node* n = checked(c, node);
  return n ? n->tree->self->instance() : nullptr;
}
int32_t setOwnerService(QeModuleContext* c, void* tree, void* owner) {
  Tree* t = treeFor(c, tree);
  if (!t) return 0;
  t->owner = owner ? ObjectRecord::of(owner) : nullptr;
  return 1;
}
void* getOwnerService(QeModuleContext* c, void* tree) {
  Tree* t = treeFor(c, tree);
  return t && t->owner ? t->owner->instance() : nullptr;
}
void* nodeObjectService(QeModuleContext* c, void* tree, Node* node) {
  Tree* t = treeFor(c, tree);
  if (!t || !checked(c, node)) return nullptr;
  if (node->tree != t) {
    setError(&engineOf(c), QE_INVALID_ARGUMENT, "the node belongs to another tree");
    return nullptr;
  }
  ObjectRecord* object = nodeObject(engineOf(c), ObjectRecord::of(tree), node);
  return object ? object->instance() : nullptr;
}
// The query iterator part of a module type derived from 3022: the matches of `query` below the context
// node, taken now; like every query iterator it ends its use once the tree changes.
int32_t constructIterator(QeModuleContext* c, void* object, void* tree, const Node* contextNode, const char* query,
                          bool lasting) {
  Tree* t = treeFor(c, tree);
  if (!t || !object || !query) {
    if (c && !errorCode(&engineOf(c))) setError(&engineOf(c), QE_INVALID_ARGUMENT, nullptr);
    return 0;
  }
  const Node* from = contextNode ? checked(c, contextNode) : t->document;
  if (!from) return 0;
  QueryResult result;
  if (!evaluate(engineOf(c), *t, from, query, result)) return 0;
  if (result.isNumber) {
    setError(&engineOf(c), QE_INVALID_ARGUMENT, "the query gives a number, not nodes");
    return 0;
  }
  IteratorSource source{ObjectRecord::of(tree), std::move(result.nodes), lasting ? kLastingIterator : t->changes};
  const QeConstructorTable* constructors = kQueryIteratorConstructors();
  return constructors->constructWithArgument(c, object, &source);
}
int32_t constructQueryIteratorService(QeModuleContext* c, void* object, void* tree, const Node* contextNode,
                                      const char* query) {
  return constructIterator(c, object, tree, contextNode, query, false);
}
// The same, but the matches stay usable across edits; a match that left the document reads as the end.
int32_t constructLastingQueryIteratorService(QeModuleContext* c, void* object, void* tree, const Node* contextNode,
                                             const char* query) {
  return constructIterator(c, object, tree, contextNode, query, true);
}
// The current match of a query iterator: null at its end (no error) or once the tree changed (reported).
Node* queryIteratorCurrentService(QeModuleContext* c, void* iterator) {
  ObjectRecord* record = c && iterator ? ObjectRecord::of(iterator) : nullptr;
  if (!record || !isA(record->type, QE_DomQueryIterator)) {
    if (c) setError(&engineOf(c), QE_INVALID_OBJECT, "target is not a qeDomQueryIterator");
    return nullptr;
  }
  auto* self = static_cast<IteratorObject*>(iterator);
  if (!iteratorValid(engineOf(c), self)) return nullptr;
  return self->index < self->nodes->size() ? (*self->nodes)[self->index] : nullptr;
}

// The node a node handle stands for (null, reported, for any other object).
QeDomNode* nodeOfObjectService(QeModuleContext* c, const void* object) {
  ObjectRecord* record = c && object ? ObjectRecord::of(const_cast<void*>(object)) : nullptr;
  if (!record || !isA(record->type, QE_DomNode)) {
    if (c) setError(&engineOf(c), QE_INVALID_OBJECT, nullptr);
    return nullptr;
  }
  return static_cast<const NodeObject*>(object)->node;
}
const QeDomElementClass* elementClassService(QeModuleContext* c, const Node* element, void** schema) {
  Node* n = checked(c, element);
  const ElementClass found = n ? elementClass(engineOf(c), n) : ElementClass{};
  if (schema) *schema = found.schema ? found.schema->instance() : nullptr;
  return found.cls;
}
int32_t isIdentifierService(QeModuleContext* c, const Node* attribute) {
  Node* n = checked(c, attribute);
  return n && isIdentifier(engineOf(c), n) ? 1 : 0;
}

}  // namespace

const QeDomServices kServices = {
    internName,        documentNode,     createElement,     createText,         importService,
    appendChild,       prependChild,     insertBefore,      insertAfter,        detachService,
    freeNode,          nodeType,         nodeName,          nodeText,           parent,
    firstChild,        nextSibling,      firstChildElement, childElementAt,     countChildElements,
    getOrCreateChild,  findByAttribute,  getAttribute,      getAttributeNode,   attributeCount,
    attributeAt,       setAttributeService, setTextAttribute, setInt64Attribute, setDoubleAttribute,
    setFloatAttribute, setBoolAttribute, getInt64Attribute, getDoubleAttribute, getBoolAttribute,
    removeAttributeService, forEachMatch, forEachMatchV,    addListener,        removeListener,
    registerIterator,  unregisterIterator, parseService,    writeService,       quoteService,
    setHistory,        ownerTree,        nodeObjectService, elementClassService, isIdentifierService,
    recordChange,      endChange,        canApplyChange,    applyChange,       nodeOfObjectService,
    constructQueryIteratorService, queryIteratorCurrentService, constructLastingQueryIteratorService,
    setOwnerService,   getOwnerService,
};

}  // namespace qecore::dom
