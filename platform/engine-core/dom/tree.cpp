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

// False when the history could not take the record: the caller undoes its edit.
bool record(Engine& engine, Tree& tree, Action* action) {
  if (!recording(tree)) {
    delete action;
    return true;
  }
  void* log = tree.log->instance();
  uint32_t* body = historyServices().openChange(&engine.context, log, 0);
  if (!body) {
    delete action;
    if (!errorCode(&engine)) setError(&engine, QE_OUT_OF_MEMORY, "cannot record an edit of the tree");
    return false;
  }
  qeHistoryChangeOf(body)->actions = &action->header;
  // A change that cannot be committed is freed with its actions.
  if (historyServices().commitChange(&engine.context, log, body, 0)) return true;
  if (!errorCode(&engine)) setError(&engine, QE_OUT_OF_MEMORY, "cannot record an edit of the tree");
  return false;
}

Action* newAction(Op op, Node* node) {
  auto* action = new (qecore::seamed) Action{};
  if (action) {
    action->header.kind = op;
    action->node = node;
  }
  return action;
}

// The undo record of an edit is made before the edit, so that an edit that cannot be recorded is not made.
bool prepareAction(Engine& engine, Tree& tree, bool recordIt, Op op, Node* node, Action*& action) {
  action = nullptr;
  if (!recordIt || !recording(tree)) return true;
  action = newAction(op, node);
  if (!action) setError(&engine, QE_OUT_OF_MEMORY, "cannot record an edit of the tree");
  return action != nullptr;
}

}  // namespace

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

namespace {

void touch(Tree& tree) { ++tree.changes; }

}  // namespace

bool owns(const Tree& tree, const Node* node) {
  if (!node) return false;
  const auto address = reinterpret_cast<uintptr_t>(node);
  for (const Tree::Slab& slab : tree.slabs) {
    const auto base = reinterpret_cast<uintptr_t>(slab.slots);
    if (address < base || address >= base + slab.used * sizeof(Node)) continue;
    return (address - base) % sizeof(Node) == 0 && node->live && node->tree == &tree;
  }
  return false;
}

// Most names are met before: look them up without making a set node.
const char* intern(Tree& tree, std::string_view name) {
  std::string key(name);
  auto found = tree.atoms.find(key);
  if (found == tree.atoms.end()) found = tree.atoms.insert(std::move(key)).first;
  return found->c_str();
}

Node* newNode(Tree& tree, uint32_t type, std::string_view name) {
  void* slot = nullptr;
  if (!tree.freeNodes.empty()) {
    slot = tree.freeNodes.back();
    tree.freeNodes.pop_back();
  } else {
    if (tree.slabs.empty() || tree.slabs.back().used == tree.slabs.back().capacity) {
      // Slabs grow with the tree: small trees stay small, large ones make few heap calls.
      const size_t capacity = tree.slabs.empty() ? 16 : std::min<size_t>(tree.slabs.back().capacity * 2, 4096);
      auto* slots = static_cast<Node*>(qecore::seamMalloc(capacity * sizeof(Node)));
      if (!slots) {
        setError(tree.engine, QE_OUT_OF_MEMORY, "cannot allocate a node");
        return nullptr;
      }
      tree.slabs.push_back({slots, capacity, 0});
    }
    Tree::Slab& slab = tree.slabs.back();
    slot = slab.slots + slab.used++;
  }
  auto* node = new (slot) Node;
  node->type = type;
  node->tree = &tree;
  if (!name.empty()) node->name = intern(tree, name);
  return node;
}

void freeNode(Tree& tree, Node* node) {
  node->~Node();
  node->live = false;  // read by owns() through the slot, which stays the tree's
  node->tree = nullptr;
  tree.freeNodes.push_back(node);
}

void freeAllNodes(Tree& tree) {
  for (Tree::Slab& slab : tree.slabs) {
    for (size_t i = 0; i < slab.used; ++i)
      if (slab.slots[i].live) slab.slots[i].~Node();
    std::free(slab.slots);
  }
  tree.slabs.clear();
  tree.freeNodes.clear();
}

namespace {

// One node and its attributes, unlinked.
Node* importOne(Tree& tree, const Node* source) {
  Node* copy = newNode(tree, source->type, source->name ? source->name : "");
  if (!copy) return nullptr;
  copy->text = source->text;
  copy->value = source->value;
  if (copy->value.valueType == QE_DOM_VALUE_TEXT) copy->value.value.text = copy->text.c_str();
  for (const Node* attribute : source->attributes) {
    Node* a = importOne(tree, attribute);
    if (!a) return deleteSubtree(tree, copy), nullptr;
    a->parent = copy;
    copy->attributes.push_back(a);
  }
  return copy;
}

}  // namespace

// Deep copies walk the source in document order without recursion.
Node* importNode(Tree& tree, const Node* source, bool deep) {
  Node* root = importOne(tree, source);
  if (!root || !deep) return root;
  const Node* from = source->first;
  Node* into = root;
  while (from) {
    Node* copy = importOne(tree, from);
    if (!copy) return deleteSubtree(tree, root), nullptr;
    link(into, copy, nullptr);
    if (from->first) {
      from = from->first;
      into = copy;
      continue;
    }
    while (from != source && !from->next) {
      from = from->parent;
      into = into->parent;
    }
    if (from == source) break;
    from = from->next;
  }
  return root;
}

// Post-order without recursion: trees built through the interfaces may be deeper than any stack.
void deleteSubtree(Tree& tree, Node* root) {
  Node* node = root;
  while (node->first) node = node->first;
  for (;;) {
    Node* following = nullptr;
    if (node != root) {
      following = node->next;
      if (following) {
        while (following->first) following = following->first;
      } else {
        following = node->parent;
      }
    }
    for (Node* attribute : node->attributes) {
      forgetHandle(tree, attribute);
      freeNode(tree, attribute);
    }
    forgetHandle(tree, node);
    freeNode(tree, node);
    if (!following) return;
    node = following;
  }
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
  Action* action;
  if (!prepareAction(engine, tree, recordIt, kInsert, node, action)) return false;
  tell(tree, &QeDomTreeListener::beforeInsert, 2, node);
  link(parent, node, before);
  touch(tree);
  if (recordIt) captureInsert(tree, node);
  if (action) {
    action->parent = parent;
    action->before = before;
    if (!record(engine, tree, action)) {
      unlink(node);
      touch(tree);
      tell(tree, &QeDomTreeListener::afterInsert, 3, 0, node);
      return false;
    }
  }
  tell(tree, &QeDomTreeListener::afterInsert, 3, 1, node);
  return true;
}

bool unlinkRecorded(Engine& engine, Node* node, bool recordIt) {
  Tree& tree = *node->tree;
  Node* parent = node->parent;
  Node* before = node->next;
  Action* action;
  if (!prepareAction(engine, tree, recordIt, kDetach, node, action)) return false;
  tell(tree, &QeDomTreeListener::beforeRemove, 4, node);
  if (recordIt) captureRemove(tree, node);
  unlink(node);
  touch(tree);
  if (action) {
    action->parent = parent;
    action->before = before;
    if (!record(engine, tree, action)) {
      link(parent, node, before);
      touch(tree);
      tell(tree, &QeDomTreeListener::afterRemove, 5, 0, node);
      return false;
    }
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
  Action* action;
  if (!prepareAction(engine, tree, recordIt, kAttributeAdd, attribute, action)) return false;
  tell(tree, &QeDomTreeListener::beforeAddAttribute, 6, element, attribute);
  index = std::min(index, element->attributes.size());
  element->attributes.insert(element->attributes.begin() + static_cast<std::ptrdiff_t>(index), attribute);
  attribute->parent = element;
  touch(tree);
  if (recordIt) captureAttribute(tree, element, attribute, false);
  if (action) {
    action->parent = element;
    action->index = index;
    if (!record(engine, tree, action)) {
      element->attributes.erase(element->attributes.begin() + static_cast<std::ptrdiff_t>(index));
      attribute->parent = nullptr;
      touch(tree);
      tell(tree, &QeDomTreeListener::afterAddAttribute, 7, 0, element, attribute);
      return false;
    }
  }
  tell(tree, &QeDomTreeListener::afterAddAttribute, 7, 1, element, attribute);
  return true;
}

bool detachAttribute(Engine& engine, Node* attribute, bool recordIt) {
  Tree& tree = *attribute->tree;
  Node* element = attribute->parent;
  Action* action;
  if (!prepareAction(engine, tree, recordIt, kAttributeRemove, attribute, action)) return false;
  tell(tree, &QeDomTreeListener::beforeRemoveAttribute, 10, attribute);
  auto it = std::find(element->attributes.begin(), element->attributes.end(), attribute);
  const auto index = static_cast<size_t>(it - element->attributes.begin());
  element->attributes.erase(it);
  attribute->parent = nullptr;
  touch(tree);
  if (recordIt) captureAttribute(tree, element, attribute, true);
  if (action) {
    action->parent = element;
    action->index = index;
    if (!record(engine, tree, action)) {
      element->attributes.insert(element->attributes.begin() + static_cast<std::ptrdiff_t>(index), attribute);
      attribute->parent = element;
      touch(tree);
      tell(tree, &QeDomTreeListener::afterRemoveAttribute, 11, 0, attribute);
      return false;
    }
  }
  tell(tree, &QeDomTreeListener::afterRemoveAttribute, 11, 1, attribute);
  return true;
}

bool changeAttribute(Engine& engine, Node* attribute, const QeDomValue& value, std::string_view text, bool recordIt) {
  Tree& tree = *attribute->tree;
  Node* element = attribute->parent;
  Action* action;
  if (!prepareAction(engine, tree, recordIt, kAttributeSet, attribute, action)) return false;
  tell(tree, &QeDomTreeListener::beforeChangeAttribute, 8, element, attribute);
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
    const QeDomValue oldValue = action->oldValue;
    const std::string oldText = action->oldText;
    if (!record(engine, tree, action)) {
      store(attribute, oldValue, oldText);
      touch(tree);
      tell(tree, &QeDomTreeListener::afterChangeAttribute, 9, 0, element, attribute);
      return false;
    }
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
