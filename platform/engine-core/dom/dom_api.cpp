// Interfaces 3030-3033 as clients call them.
#include <charconv>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "dom_types.h"
#include "kernel/builtin/builtin.h"
#include "kernel/entry.h"

namespace qecore::dom {
namespace {

// A query number as XPath's string() gives it, in every locale: integers without a point, NaN and the
// infinities by name, other numbers in their shortest form.
std::string numberText(double number) {
  if (std::isnan(number)) return "NaN";
  if (std::isinf(number)) return number > 0 ? "Infinity" : "-Infinity";
  char buffer[64];
  const double whole = std::trunc(number);
  std::to_chars_result done =
      whole == number && std::fabs(number) < 1e18
          ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(number))
          : std::to_chars(buffer, buffer + sizeof buffer, number);
  return std::string(buffer, done.ptr);
}

// A node's text as a number in every locale: the leading number of the trimmed text, NaN when none.
double textNumber(const std::string& text) {
  const char* begin = text.c_str();
  const char* end = begin + text.size();
  while (begin < end && (*begin == ' ' || *begin == '\t' || *begin == '\n' || *begin == '\r')) ++begin;
  if (begin < end && *begin == '+') ++begin;
  double number = 0;
  const std::from_chars_result read = std::from_chars(begin, end, number);
  return read.ec == std::errc() ? number : std::nan("");
}

}  // namespace

namespace {

std::string_view textOf(const _qeString* s) {
  return s && s->bytes && s->byteCount > 0 ? std::string_view(s->bytes, static_cast<size_t>(s->byteCount))
                                           : std::string_view();
}

// The text protocol: as much as fits, and the length needed written back.
int32_t giveText(Engine& engine, std::string_view text, _qeString* out) {
  if (!out || out->byteCount < 0 || (out->byteCount > 0 && !out->bytes)) {
    setError(&engine, QE_INVALID_USER_BUFFER, "no room for the text");
    return 0;
  }
  const size_t room = std::min(static_cast<size_t>(out->byteCount), text.size());
  if (room) std::memcpy(const_cast<char*>(out->bytes), text.data(), room);
  out->byteCount = static_cast<int32_t>(text.size());
  return 1;
}

struct TreeTarget {
  Engine* engine = nullptr;
  ObjectRecord* object = nullptr;
  Tree* tree = nullptr;
};

TreeTarget treeTarget(_qeReference* e, _qeReference* reference) {
  TreeTarget t;
  t.engine = enter(e);
  t.object = t.engine ? resolveAs(*t.engine, reference, QE_DomTree, "qeDomTree") : nullptr;
  t.tree = t.object ? treeOf(*t.engine, t.object) : nullptr;
  return t;
}

struct NodeTarget {
  Engine* engine = nullptr;
  NodeObject* object = nullptr;
  Tree* tree = nullptr;
  Node* node = nullptr;
};

NodeTarget nodeIn(Engine* engine, _qeReference* reference) {
  NodeTarget t;
  t.engine = engine;
  ObjectRecord* record = engine ? resolveAs(*engine, reference, QE_DomNode, "qeDomNode") : nullptr;
  if (!record) return t;
  t.object = static_cast<NodeObject*>(record->instance());
  t.tree = treeOf(*engine, t.object->tree);
  if (t.tree && !owns(*t.tree, t.object->node)) {
    setError(engine, QE_NO_SUCH_OBJECT, "the node was freed");
    t.tree = nullptr;
  }
  if (t.tree) t.node = t.object->node;
  return t;
}

NodeTarget nodeTarget(_qeReference* e, _qeReference* reference) { return nodeIn(enter(e), reference); }

// A new client reference to the node's handle.
_qeReference* nodeReference(Engine& engine, ObjectRecord* treeObject, Node* node) {
  if (!node) return nullptr;
  ObjectRecord* object = nodeObject(engine, treeObject, node);
  return object ? newReference(engine, object, true) : nullptr;
}

// ---- 3030

_qeReference* getRootNode(_qeReference* e, _qeReference* tree) {
  TreeTarget t = treeTarget(e, tree);
  if (!t.tree) return nullptr;
  for (Node* child = t.tree->document->first; child; child = child->next)
    if (child->type == QE_DOM_ELEMENT_NODE) return nodeReference(*t.engine, t.object, child);
  return nodeReference(*t.engine, t.object, t.tree->document);
}

_qeReference* createNode(_qeReference* e, _qeReference* tree, uint32_t type, const _qeString* name,
                         const _qeString* value) {
  TreeTarget t = treeTarget(e, tree);
  if (!t.tree) return nullptr;
  if (type != QE_DOM_TEXT_NODE && textOf(name).empty()) {
    setError(t.engine, QE_INVALID_ARGUMENT, "a node needs a name");
    return nullptr;
  }
  Node* node = newNode(*t.tree, type, type == QE_DOM_TEXT_NODE ? std::string_view() : textOf(name));
  if (!node) return nullptr;
  if (type == QE_DOM_TEXT_NODE) node->text = textOf(name);
  if (type == QE_DOM_ATTRIBUTE_NODE) {
    node->text = textOf(value);
    node->value.valueType = QE_DOM_VALUE_TEXT;
    node->value.value.text = node->text.c_str();
  }
  _qeReference* reference = nodeReference(*t.engine, t.object, node);
  if (!reference) deleteSubtree(*t.tree, node);
  return reference;
}

_qeReference* createElement(_qeReference* e, _qeReference* tree, _qeReference*, const _qeString* name) {
  return createNode(e, tree, QE_DOM_ELEMENT_NODE, name, nullptr);
}
_qeReference* createAttribute(_qeReference* e, _qeReference* tree, _qeReference*, const _qeString* name,
                              const _qeString* value) {
  return createNode(e, tree, QE_DOM_ATTRIBUTE_NODE, name, value);
}
_qeReference* createEmptyAttribute(_qeReference* e, _qeReference* tree, _qeReference*, const _qeString* name) {
  return createNode(e, tree, QE_DOM_ATTRIBUTE_NODE, name, nullptr);
}
_qeReference* createTextNode(_qeReference* e, _qeReference* tree, _qeReference*, const _qeString* text) {
  return createNode(e, tree, QE_DOM_TEXT_NODE, text, nullptr);
}

// Imports a node of any tree into this one.
_qeReference* cloneNode(_qeReference* e, _qeReference* tree, _qeReference* source, int32_t deep) {
  TreeTarget t = treeTarget(e, tree);
  NodeTarget s = t.tree ? nodeIn(t.engine, source) : NodeTarget{};
  if (!s.node) return nullptr;
  Node* copy = importNode(*t.tree, s.node, deep != 0);
  _qeReference* reference = copy ? nodeReference(*t.engine, t.object, copy) : nullptr;
  if (copy && !reference) deleteSubtree(*t.tree, copy);
  return reference;
}

_qeReference* parse(_qeReference* e, _qeReference* tree, _qeReference*, const _qeString* xml) {
  TreeTarget t = treeTarget(e, tree);
  if (!t.tree || !parseXml(*t.engine, *t.tree, textOf(xml))) return nullptr;
  return getRootNode(e, tree);
}

const QeIDomTree kTreeApi = {getRootNode,    createElement, createAttribute, createEmptyAttribute,
                             createTextNode, cloneNode,     parse};

// ---- 3031

_qeReference* getOwnerTree(_qeReference* e, _qeReference* node) {
  NodeTarget t = nodeTarget(e, node);
  return t.node ? newReference(*t.engine, t.tree->self, false) : nullptr;
}

int32_t getType(_qeReference* e, _qeReference* node) {
  NodeTarget t = nodeTarget(e, node);
  return t.node ? static_cast<int32_t>(t.node->type) : 0;
}

int32_t getName(_qeReference* e, _qeReference* node, _qeReference*, _qeString* out) {
  NodeTarget t = nodeTarget(e, node);
  if (!t.node) return 0;
  const char* name = t.node->type == QE_DOM_TEXT_NODE       ? "#text"
                     : t.node->type == QE_DOM_DOCUMENT_NODE ? "#document"
                                                            : t.node->name;
  return giveText(*t.engine, name, out);
}

int32_t getValue(_qeReference* e, _qeReference* node, _qeReference*, _qeString* out) {
  NodeTarget t = nodeTarget(e, node);
  if (!t.node) return 0;
  if (t.node->type == QE_DOM_ATTRIBUTE_NODE) return giveText(*t.engine, valueText(t.node), out);
  return giveText(*t.engine, t.node->type == QE_DOM_TEXT_NODE ? t.node->text : std::string_view(), out);
}

template <Node* Node::*link>
_qeReference* neighbour(_qeReference* e, _qeReference* node) {
  NodeTarget t = nodeTarget(e, node);
  if (!t.node) return nullptr;
  Node* found = t.node->*link;
  // An attribute's element is not its parent in the tree of children.
  if (t.node->type == QE_DOM_ATTRIBUTE_NODE && link != &Node::parent) found = nullptr;
  return found ? nodeReference(*t.engine, t.object->tree, found) : nullptr;
}

_qeReference* getAttributeNode(_qeReference* e, _qeReference* node, _qeReference*, const _qeString* name) {
  NodeTarget t = nodeTarget(e, node);
  if (!t.node) return nullptr;
  Node* found = findAttribute(t.node, textOf(name));
  return found ? nodeReference(*t.engine, t.object->tree, found) : nullptr;
}

enum class Place { Append, Prepend, After, Before };

template <Place place>
int32_t put(_qeReference* e, _qeReference* node, _qeReference* other) {
  Engine* engine = enter(e);
  NodeTarget t = nodeIn(engine, node);
  NodeTarget o = t.node ? nodeIn(engine, other) : NodeTarget{};
  if (!o.node) return 0;
  if (t.tree != o.tree) {
    setError(engine, QE_INVALID_ARGUMENT, "the node belongs to another tree");
    return 0;
  }
  switch (place) {
    case Place::Append: return insert(*engine, t.node, o.node, nullptr) ? 1 : 0;
    case Place::Prepend: return insert(*engine, t.node, o.node, t.node->first) ? 1 : 0;
    case Place::After:
    case Place::Before:
      if (!t.node->parent || t.node->type == QE_DOM_ATTRIBUTE_NODE) {
        setError(engine, QE_INVALID_OPERATION, "the node has no parent");
        return 0;
      }
      if (o.node == t.node) return 1;
      return insert(*engine, t.node->parent, o.node, place == Place::Before ? t.node : t.node->next) ? 1 : 0;
  }
  return 0;
}

int32_t addAttribute(_qeReference* e, _qeReference* node, _qeReference* attribute) {
  Engine* engine = enter(e);
  NodeTarget t = nodeIn(engine, node);
  NodeTarget a = t.node ? nodeIn(engine, attribute) : NodeTarget{};
  return a.node && addAttributeNode(*engine, t.node, a.node) ? 1 : 0;
}

int32_t removeNode(_qeReference* e, _qeReference* node) {
  NodeTarget t = nodeTarget(e, node);
  return t.node && detach(*t.engine, t.node) ? 1 : 0;
}

const QeIDomNode kNodeApi = {
    getOwnerTree,           getType,      getName,       getValue,
    neighbour<&Node::first>, neighbour<&Node::last>, neighbour<&Node::parent>, neighbour<&Node::next>,
    neighbour<&Node::prev>, getAttributeNode, put<Place::Append>, put<Place::Prepend>,
    put<Place::After>,      put<Place::Before>, addAttribute, removeNode,
};

// ---- 3032

// The tree, the object that new node handles hang on, and the context node of a query target.
bool queryTarget(Engine& engine, _qeReference* reference, Tree** tree, ObjectRecord** owner, Node** context) {
  ObjectRecord* record = resolve(engine, reference);
  if (!record) return false;
  if (isA(record->type, QE_DomNode)) {
    NodeTarget t = nodeIn(&engine, reference);
    if (!t.node) return false;
    *tree = t.tree;
    *owner = t.object->tree;
    *context = t.node;
    return true;
  }
  *tree = treeOf(engine, record);
  *owner = record;
  *context = *tree ? (*tree)->document : nullptr;
  return *tree != nullptr;
}

// The query filled from its template and run on the target: what both query entries start with.
struct RanQuery {
  Engine* engine = nullptr;
  Tree* tree = nullptr;
  ObjectRecord* owner = nullptr;
  QueryResult result;
};

bool runQuery(_qeReference* e, _qeReference* target, const char* format, va_list arguments, RanQuery& ran) {
  ran.engine = enter(e);
  Node* context;
  std::string query;
  return ran.engine && queryTarget(*ran.engine, target, &ran.tree, &ran.owner, &context) &&
         formatQuery(*ran.engine, format, arguments, query) &&
         evaluate(*ran.engine, *ran.tree, context, query, ran.result);
}

int32_t evaluateQueryV(_qeReference* e, _qeReference* target, QeQueryType type, QeQueryCallback callback, void* user,
                       const char* format, va_list arguments) {
  RanQuery ran;
  if (!runQuery(e, target, format, arguments, ran)) return -1;
  Engine* engine = ran.engine;
  ObjectRecord* owner = ran.owner;
  const QueryResult& result = ran.result;
  if (type < QE_QUERY_INT64 || type > QE_QUERY_NODE || (result.isNumber && type == QE_QUERY_NODE)) {
    setError(engine, QE_INVALID_ARGUMENT, "the query does not give values of type %d", static_cast<int>(type));
    return -1;
  }
  const int32_t count = result.isNumber ? 1 : static_cast<int32_t>(result.nodes.size());
  if (!callback) return count;
  int32_t stop = 0;
  for (int32_t i = 0; i < count && !stop; ++i) {
    QeQueryValue value{};
    std::string text;
    _qeReference* reference = nullptr;
    Node* node = result.isNumber ? nullptr : result.nodes[static_cast<size_t>(i)];
    if (node) {
      text = node->type == QE_DOM_ATTRIBUTE_NODE ? valueText(node) : node->type == QE_DOM_TEXT_NODE ? node->text : "";
      if (node->type == QE_DOM_ELEMENT_NODE)
        for (Node* c = node->first; c; c = c->next) text += c->type == QE_DOM_TEXT_NODE ? c->text : "";
    }
    const double number = node ? textNumber(text) : result.number;
    switch (type) {
      case QE_QUERY_INT64: value.int64Value = std::isfinite(number) ? saturatingInteger(number) : 0; break;
      case QE_QUERY_DOUBLE: value.doubleValue = number; break;
      case QE_QUERY_BOOLEAN: value.booleanValue = node ? 1 : number != 0; break;
      case QE_QUERY_STRING:
        if (!node) text = numberText(number);
        value.stringValue = text.c_str();
        break;
      case QE_QUERY_NODE:
        reference = nodeReference(*engine, owner, node);
        if (!reference) return -1;
        value.nodeValue = reference;
        break;
    }
    callback(e, i + 1 == count, type, value, user, &stop);
    if (reference) releaseReference(*engine, reference);
  }
  return count;
}

_qeReference* getQueryIteratorV(_qeReference* e, _qeReference* target, const char* format, va_list arguments) {
  RanQuery ran;
  if (!runQuery(e, target, format, arguments, ran)) return nullptr;
  Engine* engine = ran.engine;
  if (ran.result.isNumber) {
    setError(engine, QE_INVALID_ARGUMENT, "the query gives a number, not nodes");
    return nullptr;
  }
  IteratorSource source{ran.owner, std::move(ran.result.nodes), ran.tree->changes};
  ObjectRecord* iterator =
      createObject(*engine, QE_DomQueryIterator, Construction::WithArgument, nullptr, 0, &source);
  return iterator ? newReference(*engine, iterator, false) : nullptr;
}

const QeIDomQuery kQueryApi = {nullptr, evaluateQueryV, nullptr, getQueryIteratorV};

// ---- 3033

IteratorObject* iteratorTarget(_qeReference* e, _qeReference* reference, Engine** engine) {
  *engine = enter(e);
  ObjectRecord* record = *engine ? resolveAs(**engine, reference, QE_DomQueryIterator, "qeDomQueryIterator") : nullptr;
  return record ? static_cast<IteratorObject*>(record->instance()) : nullptr;
}

int32_t iteratorIsAtEnd(_qeReference* e, _qeReference* iterator) {
  Engine* engine;
  IteratorObject* it = iteratorTarget(e, iterator, &engine);
  if (!it || !iteratorValid(*engine, it)) return -1;
  return it->index >= it->nodes->size() ? 1 : 0;
}

int32_t iteratorNext(_qeReference* e, _qeReference* iterator) {
  Engine* engine;
  IteratorObject* it = iteratorTarget(e, iterator, &engine);
  if (!it || !iteratorValid(*engine, it)) return 0;
  if (it->index >= it->nodes->size()) {
    setError(engine, QE_INVALID_STATE, "the iterator is at its end");
    return 0;
  }
  ++it->index;
  return 1;
}

int32_t iteratorEquals(_qeReference* e, _qeReference* iterator, _qeReference* other) {
  Engine* engine;
  IteratorObject* a = iteratorTarget(e, iterator, &engine);
  ObjectRecord* b = a ? resolveAs(*engine, other, QE_DomQueryIterator, "qeDomQueryIterator") : nullptr;
  if (!b) return -1;
  auto* ib = static_cast<IteratorObject*>(b->instance());
  auto current = [](IteratorObject* it) { return it->index < it->nodes->size() ? (*it->nodes)[it->index] : nullptr; };
  return treeOf(*engine, a->tree) == treeOf(*engine, ib->tree) && current(a) == current(ib) ? 1 : 0;
}

_qeReference* iteratorGet(_qeReference* e, _qeReference* iterator) {
  Engine* engine;
  IteratorObject* it = iteratorTarget(e, iterator, &engine);
  if (!it || !iteratorValid(*engine, it)) return nullptr;
  if (it->index >= it->nodes->size()) {
    setError(engine, QE_INVALID_STATE, "the iterator is at its end");
    return nullptr;
  }
  return nodeReference(*engine, it->tree, (*it->nodes)[it->index]);
}

int32_t iteratorGetIndex(_qeReference* e, _qeReference* iterator) {
  Engine* engine;
  IteratorObject* it = iteratorTarget(e, iterator, &engine);
  if (!it || !iteratorValid(*engine, it)) return -1;
  return static_cast<int32_t>(it->index);
}

const QeIDomQueryIterator kIteratorApi = {iteratorIsAtEnd, iteratorNext, iteratorEquals, iteratorGet,
                                          iteratorGetIndex};

}  // namespace

extern const QeTypeDescriptor kTreeDescriptor, kTreeHandleDescriptor, kNodeDescriptor, kIteratorDescriptor,
    kTreeHistoryDescriptor, kSchemaBaseDescriptor, kSchemaExtensionDescriptor;

const QeTypeDescriptor kTreeApiDescriptor = {
    QE_KIND_PUBLIC_INTERFACE, 0, QE_IDomTree, -1, -1, nullptr, &kTreeApi, nullptr, nullptr, QE_TYPE_FORMAT, 0};
const QeTypeDescriptor kNodeApiDescriptor = {
    QE_KIND_PUBLIC_INTERFACE, 0, QE_IDomNode, -1, -1, nullptr, &kNodeApi, nullptr, nullptr, QE_TYPE_FORMAT, 0};
const QeTypeDescriptor kQueryApiDescriptor = {
    QE_KIND_PUBLIC_INTERFACE, 0, QE_IDomQuery, -1, -1, nullptr, &kQueryApi, nullptr, nullptr, QE_TYPE_FORMAT, 0};
const QeTypeDescriptor kIteratorApiDescriptor = {
    QE_KIND_PUBLIC_INTERFACE, 0, QE_IDomQueryIterator, -1, -1, nullptr, &kIteratorApi, nullptr, nullptr,
    QE_TYPE_FORMAT, 0};
const QeTypeDescriptor kTreeListenerDescriptor = {
    QE_KIND_INTERNAL_INTERFACE, 0, QE_IDomTreeListener, -1, -1, nullptr, nullptr, nullptr, nullptr, QE_TYPE_FORMAT, 0};

const QeTypeDescriptor* const kDomDescriptors[] = {
    &kTreeDescriptor,    &kTreeHandleDescriptor, &kNodeDescriptor,        &kIteratorDescriptor,
    &kTreeHistoryDescriptor, &kTreeApiDescriptor, &kNodeApiDescriptor,    &kQueryApiDescriptor,
    &kIteratorApiDescriptor, &kTreeListenerDescriptor, &kSchemaBaseDescriptor, &kSchemaExtensionDescriptor,
};
const size_t kDomDescriptorCount = sizeof kDomDescriptors / sizeof kDomDescriptors[0];

}  // namespace qecore::dom

namespace qecore {
const DescriptorList kDomDescriptors = {dom::kDomDescriptors, dom::kDomDescriptorCount};
}  // namespace qecore
