// Change records: what a tree did below an anchor, kept by child positions so that it applies to another
// tree whose anchor has the same shape.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>

#include "kernel/alloc_seam.h"
#include "dom_types.h"

namespace qecore::dom {

namespace {

// A node as data: what an inserted subtree was when it went in. The nodes below it are kept flat, in
// document order, each with the index of its parent there (-1: this node), so that neither copying, building
// nor freeing a deep subtree recurses per level.
struct CopyNode;
struct Copy {
  uint32_t type = 0;
  std::string name;
  std::string text;
  QeDomValue value{};
  std::vector<Copy> attributes;
  std::vector<CopyNode> below;
};
struct CopyNode {
  Copy node;  // without `below`
  int32_t parent;
};

struct Step {
  enum Kind { Insert, Remove, SetAttribute, RemoveAttribute } kind;
  std::vector<int32_t> path;  // Insert: the parent; Remove: the node; attributes: the element
  int32_t index = 0;          // Insert: the position among the parent's children
  Copy node;                  // Insert: the subtree; Remove: its name; attributes: the attribute
};

Copy copyOne(const Node* node) {
  Copy c;
  c.type = node->type;
  c.name = node->name ? node->name : "";
  c.text = node->text;
  c.value = node->value;
  for (const Node* a : node->attributes) c.attributes.push_back(copyOne(a));
  return c;
}

Copy copyOf(const Node* root, bool deep) {
  Copy c = copyOne(root);
  if (!deep) return c;
  std::vector<int32_t> parents;  // index in `below` of each open level's node, -1 for the root
  parents.push_back(-1);
  const Node* node = root->first;
  while (node) {
    c.below.push_back({copyOne(node), parents.back()});
    if (node->first) {
      parents.push_back(static_cast<int32_t>(c.below.size() - 1));
      node = node->first;
      continue;
    }
    while (node != root && !node->next) {
      node = node->parent;
      parents.pop_back();
    }
    node = node == root ? nullptr : node->next;
  }
  return c;
}

int32_t positionOf(const Node* node) {
  int32_t index = 0;
  for (const Node* n = node->parent ? node->parent->first : nullptr; n && n != node; n = n->next) ++index;
  return index;
}

// Child positions from the anchor to the node; false when the node is not below the anchor (or is it).
bool pathFrom(const Node* anchor, const Node* node, std::vector<int32_t>& path) {
  path.clear();
  for (const Node* n = node; n; n = n->parent) {
    if (n == anchor) {
      std::reverse(path.begin(), path.end());
      return true;
    }
    path.push_back(positionOf(n));
  }
  return false;
}

Node* follow(Node* anchor, const std::vector<int32_t>& path) {
  Node* n = anchor;
  for (int32_t index : path) {
    n = n->first;
    for (int32_t i = 0; n && i < index; ++i) n = n->next;
    if (!n) return nullptr;
  }
  return n;
}

}  // namespace

struct ChangeSteps {
  Node* anchor;  // compared, never read: the anchor may go while the record lives
  bool recording = true;
  std::vector<Step> steps;
};

namespace {

void capture(Tree& tree, const Node* near, const std::function<void(ChangeSteps&, std::vector<int32_t>&)>& add) {
  for (TreeLog* log : tree.captures) {
    ChangeSteps& record = *log->steps;
    std::vector<int32_t> path;
    if (record.recording && pathFrom(record.anchor, near, path)) add(record, path);
  }
}

// The id a recorded "tag" value stands for in the target.
void mapTag(QeDomValue& value, std::string& text, const QeDomIdMap* map) {
  if (!map || !map->pairs) return;
  int64_t id;
  if (value.valueType == QE_DOM_VALUE_INT64) {
    id = value.value.int64Value;
  } else if (value.valueType == QE_DOM_VALUE_TEXT) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (ec != std::errc() || end != text.data() + text.size()) return;
  } else {
    return;
  }
  for (uint32_t i = 0; i < map->count; ++i)
    if (map->pairs[i].recorded == id) {
      value.valueType = QE_DOM_VALUE_INT64;
      value.value.int64Value = map->pairs[i].current;
      return;
    }
}

bool setFromCopy(Engine& engine, Node* element, const Copy& attribute, const QeDomIdMap* map) {
  QeDomValue value = attribute.value;
  std::string text = attribute.text;
  if (attribute.name == "tag") mapTag(value, text, map);
  return setAttribute(engine, element, attribute.name, value, text);
}

// One detached node with its attributes, or null (reported).
Node* buildOne(Engine& engine, Tree& tree, const Copy& c, const QeDomIdMap* map) {
  Node* node = newNode(tree, c.type, c.name);
  if (!node) return nullptr;
  node->text = c.text;
  bool ok = true;
  for (const Copy& a : c.attributes) ok = ok && setFromCopy(engine, node, a, map);
  if (!ok) deleteSubtree(tree, node);
  return ok ? node : nullptr;
}

// Detached nodes of the tree made from a copy, or null (reported).
Node* build(Engine& engine, Tree& tree, const Copy& c, const QeDomIdMap* map) {
  Node* root = buildOne(engine, tree, c, map);
  if (!root) return nullptr;
  std::vector<Node*> built;
  built.reserve(c.below.size());
  for (const CopyNode& entry : c.below) {
    Node* node = buildOne(engine, tree, entry.node, map);
    Node* parent = entry.parent < 0 ? root : built[static_cast<size_t>(entry.parent)];
    if (!node || !insert(engine, parent, node, nullptr)) {
      if (node) deleteSubtree(tree, node);
      deleteSubtree(tree, root);
      return nullptr;
    }
    built.push_back(node);
  }
  return root;
}

// One step at the anchor; `fits` false when it finds no place (nothing is done then).
bool applyStep(Engine& engine, Tree& tree, Node* anchor, const Step& step, const QeDomIdMap* map, bool& fits) {
  Node* target = follow(anchor, step.path);
  fits = false;
  switch (step.kind) {
    case Step::Insert: {
      if (!target || (target->type != QE_DOM_ELEMENT_NODE && target->type != QE_DOM_DOCUMENT_NODE)) return true;
      Node* before = target->first;
      for (int32_t i = 0; before && i < step.index; ++i) before = before->next;
      if (!before && step.index > 0 && follow(target, {step.index - 1}) == nullptr) return true;
      fits = true;
      Node* node = build(engine, tree, step.node, map);
      return node && insert(engine, target, node, before);
    }
    case Step::Remove:
      if (!target || target == anchor || target->type != step.node.type ||
          step.node.name != (target->name ? target->name : ""))
        return true;
      fits = true;
      return detach(engine, target);
    case Step::SetAttribute:
    case Step::RemoveAttribute:
      if (!target || target->type != QE_DOM_ELEMENT_NODE) return true;
      fits = true;
      return step.kind == Step::SetAttribute ? setFromCopy(engine, target, step.node, map)
                                             : removeAttribute(engine, target, intern(tree, step.node.name));
  }
  return true;
}

bool applyAll(Engine& engine, Tree& tree, Node* anchor, const ChangeSteps& record, const QeDomIdMap* map,
              bool& fits) {
  for (const Step& step : record.steps) {
    if (!applyStep(engine, tree, anchor, step, map, fits)) return false;
    if (!fits) return true;
  }
  fits = true;
  return true;
}

}  // namespace

void captureInsert(Tree& tree, Node* node) {
  if (tree.captures.empty()) return;
  capture(tree, node->parent, [&](ChangeSteps& record, std::vector<int32_t>& path) {
    record.steps.push_back({Step::Insert, std::move(path), positionOf(node), copyOf(node, true)});
  });
}

void captureRemove(Tree& tree, Node* node) {
  if (tree.captures.empty()) return;
  capture(tree, node, [&](ChangeSteps& record, std::vector<int32_t>& path) {
    if (!path.empty()) record.steps.push_back({Step::Remove, std::move(path), 0, copyOf(node, false)});
  });
}

void captureAttribute(Tree& tree, Node* element, Node* attribute, bool removed) {
  if (tree.captures.empty()) return;
  capture(tree, element, [&](ChangeSteps& record, std::vector<int32_t>& path) {
    record.steps.push_back(
        {removed ? Step::RemoveAttribute : Step::SetAttribute, std::move(path), 0, copyOf(attribute, false)});
  });
}

void forgetSteps(TreeLog* log) {
  if (!log->steps) return;
  if (Tree* tree = log->tree)
    tree->captures.erase(std::remove(tree->captures.begin(), tree->captures.end(), log), tree->captures.end());
  delete log->steps;
  log->steps = nullptr;
  log->tree = nullptr;
}

void stopCaptures(Tree& tree) {
  for (TreeLog* log : tree.captures) {
    log->steps->recording = false;
    log->tree = nullptr;
  }
  tree.captures.clear();
}

namespace {

Engine& engineOf(QeModuleContext* c) { return *Engine::fromContext(c); }

ChangeSteps* stepsOf(QeModuleContext* c, void* change) {
  ObjectRecord* record = ObjectRecord::of(change);
  auto* log = record && isA(record->type, QE_DomTreeHistory) ? static_cast<TreeLog*>(change) : nullptr;
  if (!log || !log->steps) {
    setError(&engineOf(c), QE_INVALID_OBJECT, "target is not a qeDomTreeHistory change record");
    return nullptr;
  }
  return log->steps;
}

// The tree and the anchor element of a call, checked.
Tree* anchorIn(QeModuleContext* c, void* tree, Node* anchor) {
  Tree* t = c ? treeOfObject(c, tree) : nullptr;
  if (!t) return nullptr;
  if (!owns(*t, anchor) || anchor->type != QE_DOM_ELEMENT_NODE) {
    setError(&engineOf(c), QE_INVALID_ARGUMENT, "the anchor is not an element of this tree");
    return nullptr;
  }
  return t;
}

}  // namespace

void* recordChange(QeModuleContext* c, void* tree, Node* anchor) {
  Tree* t = anchorIn(c, tree, anchor);
  if (!t) return nullptr;
  auto* steps = new (qecore::seamed) ChangeSteps{anchor, true, {}};
  ObjectRecord* record =
      steps ? createObject(engineOf(c), QE_DomTreeHistory, Construction::Default, nullptr, 0, nullptr) : nullptr;
  if (!record) {
    if (!steps) setError(&engineOf(c), QE_OUT_OF_MEMORY, "cannot allocate a change record");
    delete steps;
    return nullptr;
  }
  retain(record);
  auto* log = static_cast<TreeLog*>(record->instance());
  log->steps = steps;
  log->tree = t;
  t->captures.push_back(log);
  return log;
}

int32_t endChange(QeModuleContext* c, void* change) {
  ChangeSteps* steps = c ? stepsOf(c, change) : nullptr;
  if (!steps) return 0;
  auto* log = static_cast<TreeLog*>(change);
  if (Tree* tree = log->tree)
    tree->captures.erase(std::remove(tree->captures.begin(), tree->captures.end(), log), tree->captures.end());
  log->tree = nullptr;
  steps->recording = false;
  return 1;
}

int32_t canApplyChange(QeModuleContext* c, void* tree, Node* anchor, void* change, uint8_t* answer) {
  Tree* t = anchorIn(c, tree, anchor);
  ChangeSteps* steps = t ? stepsOf(c, change) : nullptr;
  if (!steps || !answer) {
    if (steps) setError(&engineOf(c), QE_INVALID_ARGUMENT, "no place for the answer");
    return 0;
  }
  // Tried on a detached copy that nobody hears of and no history keeps.
  Node* copy = importNode(*t, anchor, true);
  if (!copy) return 0;
  const bool replaying = t->replaying, quiet = t->quiet;
  const uint64_t changes = t->changes;
  t->replaying = t->quiet = true;
  bool fits = false;
  const bool ok = applyAll(engineOf(c), *t, copy, *steps, nullptr, fits);
  t->replaying = replaying;
  t->quiet = quiet;
  t->changes = changes;
  deleteSubtree(*t, copy);
  if (!ok) return 0;
  *answer = fits ? 1 : 0;
  return 1;
}

int32_t applyChange(QeModuleContext* c, void* tree, Node* anchor, void* change, const QeDomIdMap* map) {
  Tree* t = anchorIn(c, tree, anchor);
  ChangeSteps* steps = t ? stepsOf(c, change) : nullptr;
  if (!steps) return 0;
  bool fits = false;
  if (!applyAll(engineOf(c), *t, anchor, *steps, map, fits)) return 0;
  if (!fits) {
    setError(&engineOf(c), QE_INVALID_STATE, "the change does not apply at this anchor");
    return 0;
  }
  return 1;
}

}  // namespace qecore::dom
