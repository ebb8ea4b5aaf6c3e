// Ordered key set: signed 64-bit keys in an AVL tree whose nodes are cells of a cell pool. No parent links:
// the path of a walk is kept on the stack.
#include "avl.h"
#include "records.h"

namespace ink {
namespace {

constexpr int kMaxPath = AvlPath<KeyNode>::kMax;

void initKeySet(Context*, KeySet* set, CellPool* pool) {
  set->root = nullptr;
  set->pool = pool;
  set->count = 0;
}

KeyNode* allocateKeyNode(Context* context, KeySet* set) {
  return static_cast<KeyNode*>(allocateCells(context, set->pool, 1));
}
void freeKeyNode(Context*, KeySet* set, KeyNode* node) { freeCells(set->pool, node, 1); }

// In order, reading the right child before the node's cell goes back to the pool.
void giveBack(Context* context, KeySet* set) {
  KeyNode* stack[kMaxPath];
  int depth = 0;
  KeyNode* node = set->root;
  while (node || depth) {
    while (node) {
      stack[depth++] = node;
      node = node->left;
    }
    node = stack[--depth];
    KeyNode* right = node->right;
    freeKeyNode(context, set, node);
    node = right;
  }
}

void releaseKeySetNodes(Context* context, KeySet* set, int32_t flag) {
  if (flag) giveBack(context, set);
}

int32_t clearKeySet(Context* context, KeySet* set) {
  giveBack(context, set);
  set->root = nullptr;
  set->count = 0;
  return 1;
}

KeyNode* findKey(Context*, const KeySet* set, int64_t key) {
  KeyNode* node = set->root;
  while (node && node->key != key) node = key < node->key ? node->left : node->right;
  return node;
}

KeyNode* insertKey(Context* context, KeySet* set, int64_t key, uint8_t* added) {
  if (added) *added = 0;
  AvlPath<KeyNode> path;
  for (KeyNode* node = set->root; node;) {
    if (node->key == key) return node;
    if (!path.push(node, key > node->key)) return nullptr;
    node = key > node->key ? node->right : node->left;
  }
  KeyNode* fresh = allocateKeyNode(context, set);
  if (!fresh) return nullptr;
  *fresh = {nullptr, nullptr, key, 0};
  *avlSlot(set->root, path, path.depth) = fresh;
  ++set->count;
  if (added) *added = 1;
  avlInsertFixup(set->root, path);
  return fresh;
}

KeyNode* removeKey(Context*, KeySet* set, int64_t key) {
  AvlPath<KeyNode> path;
  KeyNode* target = set->root;
  while (target && target->key != key) {
    if (!path.push(target, key > target->key)) return nullptr;
    target = key > target->key ? target->right : target->left;
  }
  if (!target) return nullptr;
  avlUnlink(set->root, path, target);
  --set->count;
  return target;
}

void pushLeft(KeySetCursor* cursor, KeyNode* node) {
  for (; node && cursor->depth < 31; node = node->left) cursor->nodes[++cursor->depth] = node;
}

KeyNode* firstKey(Context*, const KeySet* set, KeySetCursor* cursor) {
  cursor->depth = -1;
  pushLeft(cursor, set->root);
  return cursor->depth >= 0 ? cursor->nodes[cursor->depth] : nullptr;
}

KeyNode* nextKey(Context*, const KeySet*, KeySetCursor* cursor) {
  if (cursor->depth < 0) return nullptr;
  KeyNode* current = cursor->nodes[cursor->depth];
  if (current->right) {
    --cursor->depth;
    pushLeft(cursor, current->right);
  } else {
    --cursor->depth;
  }
  return cursor->depth >= 0 ? cursor->nodes[cursor->depth] : nullptr;
}

uint32_t countKeys(Context* context, const KeySet* set) {
  KeySetCursor cursor;
  uint32_t n = 0;
  for (KeyNode* node = firstKey(context, set, &cursor); node; node = nextKey(context, set, &cursor)) ++n;
  return n;
}

int32_t isKeySetEmpty(Context*, const KeySet* set) { return set->root == nullptr; }

int32_t addKeySet(Context* context, KeySet* destination, const KeySet* source) {
  KeySetCursor cursor;
  for (KeyNode* node = firstKey(context, source, &cursor); node; node = nextKey(context, source, &cursor))
    if (!insertKey(context, destination, node->key, nullptr)) return 0;
  return 1;
}

int32_t assignKeySet(Context* context, KeySet* destination, const KeySet* source) {
  if (destination == source) return 1;
  clearKeySet(context, destination);
  return addKeySet(context, destination, source);
}

int32_t intersectKeySets(Context* context, KeySet* destination, const KeySet* a, const KeySet* b) {
  clearKeySet(context, destination);
  KeySetCursor ca, cb;
  KeyNode* x = firstKey(context, a, &ca);
  KeyNode* y = firstKey(context, b, &cb);
  while (x && y) {
    if (x->key < y->key) {
      x = nextKey(context, a, &ca);
    } else if (y->key < x->key) {
      y = nextKey(context, b, &cb);
    } else {
      if (!insertKey(context, destination, x->key, nullptr)) return 0;
      x = nextKey(context, a, &ca);
      y = nextKey(context, b, &cb);
    }
  }
  return 1;
}

int32_t retainKeySet(Context* context, KeySet* destination, const KeySet* other) {
  KeySet copy;
  initKeySet(context, &copy, destination->pool);
  const int32_t ok =
      assignKeySet(context, &copy, destination) && intersectKeySets(context, destination, &copy, other);
  clearKeySet(context, &copy);
  return ok;
}

int32_t subtractKeySets(Context* context, KeySet* destination, const KeySet* a, const KeySet* b) {
  clearKeySet(context, destination);
  KeySetCursor cursor;
  for (KeyNode* node = firstKey(context, a, &cursor); node; node = nextKey(context, a, &cursor))
    if (!findKey(context, b, node->key) && !insertKey(context, destination, node->key, nullptr)) return 0;
  return 1;
}

}  // namespace

// The cursor keeps the nodes whose keys are still to come, as firstKey leaves it.
KeyNode* seekKey(Context*, const KeySet* set, int64_t key, KeySetCursor* cursor) {
  cursor->depth = -1;
  KeyNode* node = set->root;
  while (node && cursor->depth < 31) {
    if (key < node->key) {
      cursor->nodes[++cursor->depth] = node;
      node = node->left;
    } else if (key > node->key) {
      node = node->right;
    } else {
      cursor->nodes[++cursor->depth] = node;
      return node;
    }
  }
  return nullptr;
}

KeyNode* eraseAtCursor(Context* context, KeySet* set, KeySetCursor* cursor) {
  if (cursor->depth < 0) return nullptr;
  const int64_t key = cursor->nodes[cursor->depth]->key;
  KeyNode* next = nextKey(context, set, cursor);
  const bool hasNext = next != nullptr;
  const int64_t nextKeyValue = hasNext ? next->key : 0;
  if (KeyNode* removed = removeKey(context, set, key)) freeKeyNode(context, set, removed);
  if (hasNext) return seekKey(context, set, nextKeyValue, cursor);
  cursor->depth = -1;
  return nullptr;
}

const KeySetOps kKeySetOps = {
    initKeySet,   releaseKeySetNodes, allocateKeyNode, freeKeyNode,     clearKeySet,   assignKeySet,
    addKeySet,    intersectKeySets,   retainKeySet,    subtractKeySets, isKeySetEmpty, firstKey,
    nextKey,      countKeys,          insertKey,       removeKey,       findKey,
};

}  // namespace ink
