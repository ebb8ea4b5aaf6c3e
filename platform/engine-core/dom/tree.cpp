// Nodes of a tree and the edits on them. Each edit is told to the tree's listeners before and after, and
// recorded by the tree's history log so that undo, redo and rollback can reverse it.
#include <algorithm>
#include <charconv>
#include <new>

#include "kernel/alloc_seam.h"
#include "dom_core.h"

namespace qecore::dom {
namespace {

enum Op : uint16_t { kInsert = 1, kDetach, kAttributeAdd, kAttributeRemove, kAttributeSet };

struct Action {
  QeHistoryAction header;
  Node* node;
  Node* parent;
  Node* before;
  size_t index;
  QeDomValue oldValue;
  QeDomValue newValue;
  std::string oldText;
  std::string newText;
};


const QeHistoryServices& historyServices() { return *serviceDirectory()->history; }

bool recording(const Tree& tree) {
  return tree.log && !tree.replaying && static_cast<QeHistoryLog*>(tree.log->instance())->history;
}

void record(Engine& engine, Tree& tree, Action* action) {
  if (!recording(tree)) {
    delete action;
    return;
  }
  void* log = tree.log->instance();
  uint32_t* body = historyServices().openChange(&engine.context, log, 0);
  if (!body) {
    delete action;
    return;
  }
  qeHistoryChangeOf(body)->actions = &action->header;
  historyServices().commitChange(&engine.context, log, body, 0);
}

Action* newAction(Op op, Node* node) {
  auto* action = new (qecore::seamed) Action{};
  if (action) {
    action->header.kind = op;
    action->node = node;
  }
  return action;
}

void link(Node* parent, Node* node, Node* before) {
  node->parent = parent;
  node->next = before;
  node->prev = before ? before->prev : parent->last;
  (node->prev ? node->prev->next : parent->first) = node;
  (before ? before->prev : parent->last) = node;
}

void unlink(Node* node) {
  Node* parent = node->parent;
  (node->prev ? node->prev->next : parent->first) = node->next;
  (node->next ? node->next->prev : parent->last) = node->prev;
  node->parent = node->prev = node->next = nullptr;
}

void touch(Tree& tree) { ++tree.changes; }

}  // namespace

bool owns(const Tree& tree, const Node* node) {
  return node && tree.nodes.count(const_cast<Node*>(node)) && node->tree == &tree;
}

const char* intern(Tree& tree, std::string_view name) { return tree.atoms.emplace(name).first->c_str(); }

Node* newNode(Tree& tree, uint32_t type, std::string_view name) {
  auto* node = new (qecore::seamed) Node;
  if (!node) {
    setError(tree.engine, QE_OUT_OF_MEMORY, "cannot allocate a node");
    return nullptr;
  }
  node->type = type;
  node->tree = &tree;
  if (!name.empty()) node->name = intern(tree, name);
  tree.nodes.insert(node);
  return node;
}

Node* importNode(Tree& tree, const Node* source, bool deep) {
  Node* copy = newNode(tree, source->type, source->name ? source->name : "");
  if (!copy) return nullptr;
  copy->text = source->text;
  copy->value = source->value;
  if (copy->value.valueType == QE_DOM_VALUE_TEXT) copy->value.value.text = copy->text.c_str();
  for (const Node* attribute : source->attributes) {
    Node* a = importNode(tree, attribute, false);
    if (!a) return deleteSubtree(tree, copy), nullptr;
    a->parent = copy;
    copy->attributes.push_back(a);
  }
  if (deep)
    for (const Node* child = source->first; child; child = child->next) {
      Node* c = importNode(tree, child, true);
      if (!c) return deleteSubtree(tree, copy), nullptr;
      link(copy, c, nullptr);
    }
  return copy;
}

void deleteSubtree(Tree& tree, Node* node) {
  for (Node* child = node->first; child;) {
    Node* next = child->next;
    deleteSubtree(tree, child);
    child = next;
  }
  for (Node* attribute : node->attributes) {
    forgetHandle(tree, attribute);
    tree.nodes.erase(attribute);
    delete attribute;
  }
  forgetHandle(tree, node);
  tree.nodes.erase(node);
  delete node;
}

bool isAncestorOrSelf(const Node* ancestor, const Node* node) {
  for (const Node* n = node; n; n = n->parent)
    if (n == ancestor) return true;
  return false;
}

void notify(Tree& tree, const std::function<void(const ListenerEntry&)>& call) {
  std::vector<ListenerEntry> listeners;
  {
    std::lock_guard<std::mutex> lock(tree.listenersMutex);
    listeners = tree.listeners;
  }
  for (const ListenerEntry& entry : listeners) call(entry);
}

namespace {

// Calls entry `slot` of every listener table that has it.
template <typename Member, typename... Arguments>
void tell(Tree& tree, Member QeDomTreeListener::*slot, int32_t index, Arguments... arguments) {
  if (tree.quiet) return;
  Engine& engine = *tree.engine;
  notify(tree, [&](const ListenerEntry& entry) {
    if (index < entry.entries && entry.table->*slot) (entry.table->*slot)(&engine.context, entry.object, arguments...);
  });
}

bool linkRecorded(Engine& engine, Node* parent, Node* node, Node* before, bool recordIt) {
  Tree& tree = *parent->tree;
  tell(tree, &QeDomTreeListener::beforeInsert, 2, node);
  link(parent, node, before);
  touch(tree);
  if (recordIt) captureInsert(tree, node);
  if (recordIt)
    if (Action* action = newAction(kInsert, node)) {
      action->parent = parent;
      action->before = before;
      record(engine, tree, action);
    }
  tell(tree, &QeDomTreeListener::afterInsert, 3, 1, node);
  return true;
}

bool unlinkRecorded(Engine& engine, Node* node, bool recordIt) {
  Tree& tree = *node->tree;
  Node* parent = node->parent;
  Node* before = node->next;
  tell(tree, &QeDomTreeListener::beforeRemove, 4, node);
  if (recordIt) captureRemove(tree, node);
  unlink(node);
  touch(tree);
  if (recordIt)
    if (Action* action = newAction(kDetach, node)) {
      action->parent = parent;
      action->before = before;
      record(engine, tree, action);
    }
  tell(tree, &QeDomTreeListener::afterRemove, 5, 1, node);
  return true;
}

void store(Node* attribute, const QeDomValue& value, std::string_view text) {
  attribute->value = value;
  attribute->value.kind = 0;
  attribute->rendered.clear();
  if (value.valueType == QE_DOM_VALUE_TEXT) {
    attribute->text.assign(text);
    attribute->value.value.text = attribute->text.c_str();
  } else {
    attribute->text.clear();
  }
}

bool attachAttribute(Engine& engine, Node* element, Node* attribute, size_t index, bool recordIt) {
  Tree& tree = *element->tree;
  tell(tree, &QeDomTreeListener::beforeAddAttribute, 6, element, attribute);
  index = std::min(index, element->attributes.size());
  element->attributes.insert(element->attributes.begin() + static_cast<std::ptrdiff_t>(index), attribute);
  attribute->parent = element;
  touch(tree);
  if (recordIt) captureAttribute(tree, element, attribute, false);
  if (recordIt)
    if (Action* action = newAction(kAttributeAdd, attribute)) {
      action->parent = element;
      action->index = index;
      record(engine, tree, action);
    }
  tell(tree, &QeDomTreeListener::afterAddAttribute, 7, 1, element, attribute);
  return true;
}

bool detachAttribute(Engine& engine, Node* attribute, bool recordIt) {
  Tree& tree = *attribute->tree;
  Node* element = attribute->parent;
  tell(tree, &QeDomTreeListener::beforeRemoveAttribute, 10, attribute);
  auto it = std::find(element->attributes.begin(), element->attributes.end(), attribute);
  const auto index = static_cast<size_t>(it - element->attributes.begin());
  element->attributes.erase(it);
  attribute->parent = nullptr;
  touch(tree);
  if (recordIt) captureAttribute(tree, element, attribute, true);
  if (recordIt)
    if (Action* action = newAction(kAttributeRemove, attribute)) {
      action->parent = element;
      action->index = index;
      record(engine, tree, action);
    }
  tell(tree, &QeDomTreeListener::afterRemoveAttribute, 11, 1, attribute);
  return true;
}

bool changeAttribute(Engine& engine, Node* attribute, const QeDomValue& value, std::string_view text, bool recordIt) {
  Tree& tree = *attribute->tree;
  Node* element = attribute->parent;
  tell(tree, &QeDomTreeListener::beforeChangeAttribute, 8, element, attribute);
  Action* action = recordIt && recording(tree) ? newAction(kAttributeSet, attribute) : nullptr;
  if (action) {
    action->oldValue = attribute->value;
    action->oldText = attribute->text;
  }
  store(attribute, value, text);
  touch(tree);
  if (recordIt) captureAttribute(tree, element, attribute, false);
  if (action) {
    action->newValue = attribute->value;
    action->newText = attribute->text;
    record(engine, tree, action);
  }
  tell(tree, &QeDomTreeListener::afterChangeAttribute, 9, 1, element, attribute);
  return true;
}

}  // namespace

bool insert(Engine& engine, Node* parent, Node* node, Node* before) {
  if (!parent || !node || parent->tree != node->tree) {
    setError(&engine, QE_INVALID_ARGUMENT, "the node belongs to another tree");
    return false;
  }
  if ((parent->type != QE_DOM_ELEMENT_NODE && parent->type != QE_DOM_DOCUMENT_NODE) ||
      (node->type != QE_DOM_ELEMENT_NODE && node->type != QE_DOM_TEXT_NODE)) {
    setError(&engine, QE_INVALID_OPERATION, "a node of type %u cannot hold a node of type %u", parent->type,
             node->type);
    return false;
  }
  if (isAncestorOrSelf(node, parent)) {
    setError(&engine, QE_INVALID_OPERATION, "a node cannot be put below itself");
    return false;
  }
  if (before && before->parent != parent) {
    setError(&engine, QE_INVALID_ARGUMENT, "the reference node is not a child of the parent");
    return false;
  }
  if (before == node) return true;
  if (node->parent) unlinkRecorded(engine, node, true);
  return linkRecorded(engine, parent, node, before, true);
}

bool detach(Engine& engine, Node* node) {
  if (!node) return false;
  if (node->type == QE_DOM_ATTRIBUTE_NODE) return !node->parent || detachAttribute(engine, node, true);
  return !node->parent || unlinkRecorded(engine, node, true);
}

Node* findAttribute(const Node* element, std::string_view name) {
  if (!element) return nullptr;
  for (Node* attribute : element->attributes)
    if (name == attribute->name) return attribute;
  return nullptr;
}

bool setAttribute(Engine& engine, Node* element, std::string_view name, const QeDomValue& value,
                  std::string_view text) {
  if (!element || element->type != QE_DOM_ELEMENT_NODE) {
    setError(&engine, QE_INVALID_OPERATION, "only elements have attributes");
    return false;
  }
  if (name.empty()) {
    setError(&engine, QE_INVALID_ARGUMENT, "an attribute needs a name");
    return false;
  }
  if (Node* attribute = findAttribute(element, name)) return changeAttribute(engine, attribute, value, text, true);
  Node* attribute = newNode(*element->tree, QE_DOM_ATTRIBUTE_NODE, name);
  if (!attribute) return false;
  store(attribute, value, text);
  return attachAttribute(engine, element, attribute, element->attributes.size(), true);
}

bool addAttributeNode(Engine& engine, Node* element, Node* attribute) {
  if (!element || element->type != QE_DOM_ELEMENT_NODE || !attribute || attribute->type != QE_DOM_ATTRIBUTE_NODE ||
      element->tree != attribute->tree) {
    setError(&engine, QE_INVALID_ARGUMENT, "an attribute node of the same tree goes on an element");
    return false;
  }
  if (attribute->parent == element) return true;
  if (attribute->parent) detachAttribute(engine, attribute, true);
  if (Node* existing = findAttribute(element, attribute->name)) {
    const size_t index = static_cast<size_t>(
        std::find(element->attributes.begin(), element->attributes.end(), existing) - element->attributes.begin());
    detachAttribute(engine, existing, true);
    return attachAttribute(engine, element, attribute, index, true);
  }
  return attachAttribute(engine, element, attribute, element->attributes.size(), true);
}

bool removeAttribute(Engine& engine, Node* element, const char* name) {
  Node* attribute = findAttribute(element, name);
  return !attribute || detachAttribute(engine, attribute, true);
}

const char* valueText(Node* attribute) {
  const QeDomValue& v = attribute->value;
  char buffer[64];
  std::to_chars_result done{buffer, std::errc()};
  switch (v.valueType) {
    case QE_DOM_VALUE_TEXT: return attribute->text.c_str();
    case QE_DOM_VALUE_INT64: done = std::to_chars(buffer, buffer + sizeof buffer, v.value.int64Value); break;
    case QE_DOM_VALUE_INT32: done = std::to_chars(buffer, buffer + sizeof buffer, v.value.int32Value); break;
    case QE_DOM_VALUE_UINT32: done = std::to_chars(buffer, buffer + sizeof buffer, v.value.uint32Value); break;
    case QE_DOM_VALUE_UINT64: done = std::to_chars(buffer, buffer + sizeof buffer, v.value.uint64Value); break;
    case QE_DOM_VALUE_DOUBLE:
      done = std::to_chars(buffer, buffer + sizeof buffer, v.value.doubleValue, std::chars_format::general, 17);
      break;
    case QE_DOM_VALUE_FLOAT:
      done = std::to_chars(buffer, buffer + sizeof buffer, v.value.floatValue, std::chars_format::general, 9);
      break;
    case QE_DOM_VALUE_BOOL: return v.value.boolValue ? "true" : "false";
    default: return "";
  }
  attribute->rendered.assign(buffer, done.ptr);
  return attribute->rendered.c_str();
}

// ---- the tree history log (QE_DomTreeHistory)

extern const QeTypeDescriptor kTreeHistoryDescriptor;

namespace {

void freeAction(QeModuleContext*, void*, QeHistoryAction* action) { delete reinterpret_cast<Action*>(action); }

int32_t replayChange(QeModuleContext* context, void* log, uint32_t* body, bool undoing) {
  Tree* tree = static_cast<TreeLog*>(log)->tree;
  if (!tree) {
    setError(Engine::fromContext(context), QE_INVALID_STATE, "the tree of this history is gone");
    return 0;
  }
  Engine& engine = *Engine::fromContext(context);
  tree->replaying = true;
  for (QeHistoryAction* header = qeHistoryChangeOf(body)->actions; header; header = header->next) {
    auto* a = reinterpret_cast<Action*>(header);
    const bool putBack = (a->header.kind == kInsert) != undoing;  // redo an insert, undo a detach
    switch (a->header.kind) {
      case kInsert:
      case kDetach:
        if (putBack) {
          if (a->node->parent) unlinkRecorded(engine, a->node, false);
          linkRecorded(engine, a->parent, a->node, a->before && a->before->parent == a->parent ? a->before : nullptr,
                       false);
        } else if (a->node->parent) {
          unlinkRecorded(engine, a->node, false);
        }
        break;
      case kAttributeAdd:
      case kAttributeRemove:
        if ((a->header.kind == kAttributeAdd) != undoing)
          attachAttribute(engine, a->parent, a->node, a->index, false);
        else if (a->node->parent)
          detachAttribute(engine, a->node, false);
        break;
      case kAttributeSet:
        changeAttribute(engine, a->node, undoing ? a->oldValue : a->newValue, undoing ? a->oldText : a->newText,
                        false);
        break;
    }
  }
  tree->replaying = false;
  return 1;
}

int32_t undoChange(QeModuleContext* context, void* log, uint32_t* body) { return replayChange(context, log, body, true); }
int32_t redoChange(QeModuleContext* context, void* log, uint32_t* body) {
  return replayChange(context, log, body, false);
}

int32_t constructTreeLog(QeModuleContext* context, void* object) {
  const QeConstructorTable* base = serviceDirectory()->types->getConstructorTable(context, QE_HistoryLog);
  if (!base || !base->construct(context, object)) return 0;
  static_cast<TreeLog*>(object)->tree = nullptr;
  static_cast<TreeLog*>(object)->steps = nullptr;
  return 1;
}

void destroyTreeLog(QeModuleContext* context, void* object) {
  forgetSteps(static_cast<TreeLog*>(object));
  const auto* base = static_cast<const QeMethodTableHeader*>(serviceDirectory()->types->getMethodTable(context, QE_HistoryLog));
  if (base && base->destroy) base->destroy(context, object);
}

const QeConstructorTable kTreeLogConstructors = {constructTreeLog, nullptr, nullptr, nullptr};
const QeHistoryLogMethods kTreeLogMethods = {{destroyTreeLog, &kTreeHistoryDescriptor}, freeAction, undoChange,
                                             redoChange};
uint32_t treeLogSize() { return sizeof(TreeLog); }
const QeClassRecord kTreeLogClass = {treeLogSize, &kTreeLogMethods, &kTreeLogConstructors, nullptr, nullptr, nullptr};

}  // namespace

// Made by the tree itself: the tree sets the back pointer and clears it when it goes.
ObjectRecord* newTreeHistoryLog(Engine& engine, Tree& tree) {
  ObjectRecord* log = createObject(engine, QE_DomTreeHistory, Construction::Default, nullptr, 0, nullptr);
  if (!log) return nullptr;
  retain(log);
  static_cast<TreeLog*>(log->instance())->tree = &tree;
  return log;
}

void forgetTree(ObjectRecord* log) {
  if (log) static_cast<TreeLog*>(log->instance())->tree = nullptr;
}

const QeTypeDescriptor kTreeHistoryDescriptor = {
    QE_KIND_TYPE, 0, QE_DomTreeHistory, QE_HistoryLog, -1, &kTreeLogClass, nullptr, nullptr, nullptr, QE_TYPE_FORMAT,
    0};

}  // namespace qecore::dom
