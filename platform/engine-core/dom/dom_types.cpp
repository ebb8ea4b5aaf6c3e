// The DOM's engine types: trees (3020), tree handles (3055), node handles (3021) and query iterators (3022).
#include <new>

#include "kernel/alloc_seam.h"
#include "dom_core.h"
#include "kernel/builtin/builtin.h"
#include "dom_types.h"

namespace qecore::dom {

extern const QeTypeDescriptor kTreeDescriptor, kTreeHandleDescriptor, kNodeDescriptor, kIteratorDescriptor;

namespace {

Engine& engineOf(QeModuleContext* context) { return *Engine::fromContext(context); }

// ---- trees

void destroyTree(QeModuleContext* context, void* object);

int32_t constructTree(QeModuleContext* context, void* object, uint32_t flags) {
  if (!baseConstruct(context, object)) return 0;
  Engine& engine = engineOf(context);
  auto* self = static_cast<TreeObject*>(object);
  auto* tree = new (qecore::seamed) Tree;
  if (!tree) {
    setError(&engine, QE_OUT_OF_MEMORY, "cannot allocate a tree");
    return 0;
  }
  tree->engine = &engine;
  tree->self = ObjectRecord::of(object);
  tree->document = newNode(*tree, QE_DOM_DOCUMENT_NODE, "");
  self->tree = tree;
  bool ok = tree->document != nullptr;
  if (ok && (flags & QE_DOM_TREE_WITH_HISTORY)) {
    ObjectRecord* history = createObject(engine, QE_HistoryManager, Construction::Default, nullptr, 0, nullptr);
    ok = history != nullptr;
    if (ok) {
      retain(history);
      tree->history = history;
      tree->log = newTreeHistoryLog(engine, *tree);
      ok = tree->log &&
           serviceDirectory()->history->attachLog(context, tree->log->instance(), history->instance());
    }
  }
  if (!ok) {
    // A failed constructor undoes its own work.
    const int32_t code = errorCode(&engine);
    destroyTree(context, object);
    if (code) setError(&engine, code);
  }
  return ok ? 1 : 0;
}

void destroyTree(QeModuleContext* context, void* object) {
  auto* self = static_cast<TreeObject*>(object);
  if (Tree* tree = self->tree) {
    std::vector<ListenerEntry> listeners;
    {
      std::lock_guard<std::mutex> lock(tree->listenersMutex);
      listeners.swap(tree->listeners);
    }
    for (const ListenerEntry& entry : listeners)
      if (entry.entries > 1 && entry.table->detachTree) entry.table->detachTree(context, entry.object);
    releaseSchemas(*tree);
    stopCaptures(*tree);
    forgetTree(tree->log);
    release(tree->log);
    release(tree->history);
    freeAllNodes(*tree);
    delete tree;
    self->tree = nullptr;
  }
  baseDestroy(context, object);
}

int32_t treeDefault(QeModuleContext* context, void* object) {
  return constructTree(context, object, QE_DOM_TREE_WITH_HISTORY);
}

int32_t treeWithParams(QeModuleContext* context, void* object, const void* parameters, int32_t byteSize) {
  if (byteSize != static_cast<int32_t>(sizeof(QeDomTreeParameters)) || !parameters) {
    setError(&engineOf(context), QE_NO_SUCH_CONSTRUCTOR, "a tree takes a block of %zu bytes",
             sizeof(QeDomTreeParameters));
    return 0;
  }
  return constructTree(context, object, static_cast<const QeDomTreeParameters*>(parameters)->flags);
}

void* treeHistory(QeModuleContext*, void* object) {
  Tree* tree = static_cast<TreeObject*>(object)->tree;
  return tree && tree->history ? tree->history->instance() : nullptr;
}

const QeVersionableImpl kTreeVersionable = {treeHistory};

const void* treeInterface(QeModuleContext*, int32_t id) {
  switch (id) {
    case QE_IDomTree:
    case QE_IDomQuery:
    case QE_IUserObjectHost: return QE_INTERFACE_API_TABLE;
    case QE_IVersionable: return &kTreeVersionable;
    default: return nullptr;
  }
}

const QeConstructorTable kTreeConstructors = {treeDefault, nullptr, treeWithParams, nullptr};
const QeMethodTableHeader kTreeMethods = {destroyTree, &kTreeDescriptor};
uint32_t treeSize() { return sizeof(TreeObject); }
const QeClassRecord kTreeClass = {treeSize, &kTreeMethods, &kTreeConstructors, treeInterface, nullptr, nullptr};

// ---- tree handles: a tree seen on behalf of an owner (a document page)

int32_t handleWithParams(QeModuleContext* context, void* object, const void* parameters, int32_t byteSize) {
  if (byteSize != static_cast<int32_t>(sizeof(QeDomTreeHandleParameters)) || !parameters) {
    setError(&engineOf(context), QE_NO_SUCH_CONSTRUCTOR, "a tree handle takes a block of %zu bytes",
             sizeof(QeDomTreeHandleParameters));
    return 0;
  }
  const auto* block = static_cast<const QeDomTreeHandleParameters*>(parameters);
  if (!treeOfObject(context, block->tree)) return 0;
  if (!baseConstruct(context, object)) return 0;
  auto* self = static_cast<TreeHandleObject*>(object);
  self->tree = ObjectRecord::of(block->tree);
  self->owner = ObjectRecord::of(block->owner);
  retain(self->tree);
  retain(self->owner);
  return 1;
}

void destroyHandle(QeModuleContext* context, void* object) {
  auto* self = static_cast<TreeHandleObject*>(object);
  release(self->tree);
  release(self->owner);
  baseDestroy(context, object);
}

const QeConstructorTable kHandleConstructors = {nullptr, nullptr, handleWithParams, nullptr};
const QeMethodTableHeader kHandleMethods = {destroyHandle, &kTreeHandleDescriptor};
uint32_t handleSize() { return sizeof(TreeHandleObject); }
const QeClassRecord kHandleClass = {handleSize, &kHandleMethods, &kHandleConstructors, nullptr, nullptr, nullptr};

// ---- node handles

int32_t nodeWithParams(QeModuleContext* context, void* object, const void* parameters, int32_t byteSize) {
  if (byteSize != static_cast<int32_t>(sizeof(QeDomNodeParameters)) || !parameters) {
    setError(&engineOf(context), QE_NO_SUCH_CONSTRUCTOR, "a node takes a block of %zu bytes",
             sizeof(QeDomNodeParameters));
    return 0;
  }
  const auto* block = static_cast<const QeDomNodeParameters*>(parameters);
  Tree* tree = treeOfObject(context, block->tree);
  if (!tree) return 0;
  auto* node = static_cast<Node*>(block->node);
  if (!owns(*tree, node)) {
    setError(&engineOf(context), QE_INVALID_ARGUMENT, "the node is not a node of this tree");
    return 0;
  }
  if (!baseConstruct(context, object)) return 0;
  auto* self = static_cast<NodeObject*>(object);
  self->tree = ObjectRecord::of(block->tree);
  self->node = node;
  retain(self->tree);
  {
    std::lock_guard<std::mutex> lock(tree->handlesMutex);
    ObjectRecord*& live = tree->handles[node];
    if (!live || live->counts.load() == 0) live = ObjectRecord::of(object);
  }
  return 1;
}

void destroyNode(QeModuleContext* context, void* object) {
  auto* self = static_cast<NodeObject*>(object);
  // The handle holds its tree, so the tree is still there.
  if (Tree* tree = treeOf(engineOf(context), self->tree); tree && self->node) {
    std::lock_guard<std::mutex> lock(tree->handlesMutex);
    auto it = tree->handles.find(self->node);
    if (it != tree->handles.end() && it->second == ObjectRecord::of(object)) tree->handles.erase(it);
  }
  release(self->tree);
  baseDestroy(context, object);
}

// A hold on an object that is not already on its way out.
bool holdIfAlive(ObjectRecord* object) {
  uint64_t counts = object->counts.load();
  while (counts != 0)
    if (object->counts.compare_exchange_weak(counts, counts + (uint64_t{1} << 32))) return true;
  return false;
}

const void* nodeInterface(QeModuleContext*, int32_t id) {
  return id == QE_IDomNode || id == QE_IDomQuery ? QE_INTERFACE_API_TABLE : nullptr;
}

// An element stands for the engine type of its class, when its schema gives one.
int32_t nodeReportedType(QeModuleContext* context, void* object) {
  auto* self = static_cast<NodeObject*>(object);
  Tree* tree = self->node ? treeOf(engineOf(context), self->tree) : nullptr;
  return tree && owns(*tree, self->node) ? elementType(engineOf(context), self->node) : -1;
}

const QeConstructorTable kNodeConstructors = {nullptr, nullptr, nodeWithParams, nullptr};
const QeMethodTableHeader kNodeMethods = {destroyNode, &kNodeDescriptor};
uint32_t nodeSize() { return sizeof(NodeObject); }
const QeClassRecord kNodeClass = {nodeSize, &kNodeMethods, &kNodeConstructors, nodeInterface, nullptr,
                                  nodeReportedType};

// ---- query iterators: the matches of one query, invalid once the tree changes

int32_t iteratorWithArgument(QeModuleContext* context, void* object, void* argument) {
  if (!baseConstruct(context, object)) return 0;
  auto* self = static_cast<IteratorObject*>(object);
  auto* source = static_cast<IteratorSource*>(argument);
  self->tree = source->treeObject;
  retain(self->tree);
  self->nodes = new (qecore::seamed) std::vector<Node*>(std::move(source->nodes));
  self->index = 0;
  self->changes = source->changes;
  if (!self->nodes) {
    setError(&engineOf(context), QE_OUT_OF_MEMORY, "cannot allocate a query iterator");
    release(self->tree);
    return 0;
  }
  return 1;
}

void destroyIterator(QeModuleContext* context, void* object) {
  auto* self = static_cast<IteratorObject*>(object);
  delete self->nodes;
  release(self->tree);
  baseDestroy(context, object);
}

int32_t iteratorIsAtEnd(QeModuleContext* context, void* object) {
  auto* self = static_cast<IteratorObject*>(object);
  return iteratorValid(engineOf(context), self) ? (self->index >= self->nodes->size() ? 1 : 0) : -1;
}

int32_t iteratorNext(QeModuleContext* context, void* object) {
  auto* self = static_cast<IteratorObject*>(object);
  if (!iteratorValid(engineOf(context), self)) return 0;
  if (self->index >= self->nodes->size()) {
    setError(&engineOf(context), QE_INVALID_STATE, "the iterator is at its end");
    return 0;
  }
  ++self->index;
  return 1;
}

int32_t iteratorEquals(QeModuleContext* context, void* object, void* other) {
  ObjectRecord* record = ObjectRecord::of(other);
  if (!record || !isA(record->type, QE_DomQueryIterator)) {
    setError(&engineOf(context), QE_INVALID_OBJECT, "target is not a qeDomQueryIterator");
    return -1;
  }
  auto* a = static_cast<IteratorObject*>(object);
  auto* b = static_cast<IteratorObject*>(other);
  auto current = [](IteratorObject* it) { return it->index < it->nodes->size() ? (*it->nodes)[it->index] : nullptr; };
  return treeOf(engineOf(context), a->tree) == treeOf(engineOf(context), b->tree) && current(a) == current(b) ? 1 : 0;
}

const QeIteratorImpl kIteratorImpl = {iteratorIsAtEnd, iteratorNext, iteratorEquals};

const void* iteratorInterface(QeModuleContext*, int32_t id) {
  if (id == QE_IIterator) return &kIteratorImpl;
  return id == QE_IDomQueryIterator ? QE_INTERFACE_API_TABLE : nullptr;
}

const QeConstructorTable kIteratorConstructors = {nullptr, nullptr, nullptr, iteratorWithArgument};
const QeMethodTableHeader kIteratorMethods = {destroyIterator, &kIteratorDescriptor};
uint32_t iteratorSize() { return sizeof(IteratorObject); }
const QeClassRecord kIteratorClass = {iteratorSize,        &kIteratorMethods, &kIteratorConstructors,
                                      iteratorInterface, nullptr,           nullptr};

}  // namespace

const QeConstructorTable* kQueryIteratorConstructors() { return &kIteratorConstructors; }
static_assert(sizeof(IteratorObject) <= sizeof(QeDomQueryIteratorPart), "module subtypes put their fields after it");

bool iteratorValid(Engine& engine, IteratorObject* iterator) {
  Tree* tree = treeOf(engine, iterator->tree);
  if (!tree) return false;
  if (iterator->changes == kLastingIterator) {
    // Its matches outlive edits; one that has left the document ends the walk (a node parked for undo is
    // still owned but has no way up to the document node).
    if (iterator->index < iterator->nodes->size()) {
      const Node* node = (*iterator->nodes)[iterator->index];
      bool attached = owns(*tree, node);
      if (attached) {
        while (node && node != tree->document) node = node->parent;
        attached = node != nullptr;
      }
      if (!attached) iterator->index = iterator->nodes->size();
    }
    return true;
  }
  if (tree->changes != iterator->changes) {
    setError(&engine, QE_INVALID_STATE, "the tree changed since the query");
    return false;
  }
  return true;
}

ObjectRecord* nodeObject(Engine& engine, ObjectRecord* treeObject, Node* node) {
  Tree* tree = treeOf(engine, treeObject);
  if (!tree) return nullptr;
  {
    std::lock_guard<std::mutex> lock(tree->handlesMutex);
    auto it = tree->handles.find(node);
    if (it != tree->handles.end() && holdIfAlive(it->second)) return it->second;
  }
  QeDomNodeParameters block{treeObject->instance(), node};
  ObjectRecord* object = createObject(engine, QE_DomNode, Construction::WithParams, &block, sizeof block, nullptr);
  retain(object);
  return object;
}

void forgetHandle(Tree& tree, Node* node) {
  std::lock_guard<std::mutex> lock(tree.handlesMutex);
  auto it = tree.handles.find(node);
  if (it == tree.handles.end()) return;
  static_cast<NodeObject*>(it->second->instance())->node = nullptr;
  tree.handles.erase(it);
}

Tree* treeOf(Engine& engine, ObjectRecord* object) {
  if (!object) return nullptr;
  if (isA(object->type, QE_DomTree)) return static_cast<TreeObject*>(object->instance())->tree;
  if (isA(object->type, QE_DomTreeHandle))
    return treeOf(engine, static_cast<TreeHandleObject*>(object->instance())->tree);
  if (isA(object->type, QE_DomNode)) return treeOf(engine, static_cast<NodeObject*>(object->instance())->tree);
  setError(&engine, QE_INVALID_OBJECT, "target is not a qeDomTree");
  return nullptr;
}

Tree* treeOfObject(QeModuleContext* context, void* object) {
  ObjectRecord* record = ObjectRecord::of(object);
  if (!record) {
    setError(&engineOf(context), QE_INVALID_OBJECT, "target is not a qeDomTree");
    return nullptr;
  }
  return treeOf(engineOf(context), record);
}

const QeTypeDescriptor kTreeDescriptor = {
    QE_KIND_TYPE, 0, QE_DomTree, QE_UserObjectBase, -1, &kTreeClass, nullptr, nullptr, nullptr, QE_TYPE_FORMAT, 0};
const QeTypeDescriptor kTreeHandleDescriptor = {
    QE_KIND_TYPE, 0, QE_DomTreeHandle, QE_UserObjectBase, -1, &kHandleClass, nullptr, nullptr, nullptr,
    QE_TYPE_FORMAT, 0};
const QeTypeDescriptor kNodeDescriptor = {
    QE_KIND_TYPE, 0, QE_DomNode, QE_UserObjectBase, -1, &kNodeClass, nullptr, nullptr, nullptr, QE_TYPE_FORMAT, 0};
const QeTypeDescriptor kIteratorDescriptor = {
    QE_KIND_TYPE, 0, QE_DomQueryIterator, QE_IteratorBase, -1, &kIteratorClass, nullptr, nullptr, nullptr,
    QE_TYPE_FORMAT, 0};

}  // namespace qecore::dom
