// The interval tree of the range index: an AVL tree by (start, end), each node one distinct interval with
// the list of segments that hold it, and the subtree's smallest start and largest end for pruning.
#include "range_index.h"

#include <algorithm>
#include <initializer_list>

namespace ink {

struct Cell {
  void* owner;
  Cell* next;
};

struct TreeNode {
  TreeNode* left;
  TreeNode* right;
  Bound start;
  Bound end;
  Bound minStart;
  Bound maxEnd;
  int32_t height;
  Cell* cells;
};

namespace {

int32_t heightOf(const TreeNode* n) { return n ? n->height : 0; }

void update(TreeNode* n) {
  n->height = 1 + std::max(heightOf(n->left), heightOf(n->right));
  n->minStart = n->start;
  n->maxEnd = n->end;
  for (const TreeNode* child : {n->left, n->right}) {
    if (!child) continue;
    n->minStart = std::min(n->minStart, child->minStart);
    n->maxEnd = std::max(n->maxEnd, child->maxEnd);
  }
}

TreeNode* rotateRight(TreeNode* n) {
  TreeNode* l = n->left;
  n->left = l->right;
  l->right = n;
  update(n);
  update(l);
  return l;
}
TreeNode* rotateLeft(TreeNode* n) {
  TreeNode* r = n->right;
  n->right = r->left;
  r->left = n;
  update(n);
  update(r);
  return r;
}

TreeNode* balance(TreeNode* n) {
  update(n);
  const int32_t factor = heightOf(n->left) - heightOf(n->right);
  if (factor > 1) {
    if (heightOf(n->left->left) < heightOf(n->left->right)) n->left = rotateLeft(n->left);
    return rotateRight(n);
  }
  if (factor < -1) {
    if (heightOf(n->right->right) < heightOf(n->right->left)) n->right = rotateRight(n->right);
    return rotateLeft(n);
  }
  return n;
}

bool lessThan(Bound s1, Bound e1, Bound s2, Bound e2) { return s1 < s2 || (s1 == s2 && e1 < e2); }

// Inserts the interval (or finds its node); `found` receives the node, null when memory failed.
TreeNode* insert(Context* context, TreeNode* n, Bound start, Bound end, TreeNode*& found, uint32_t& count) {
  if (!n) {
    auto* node = static_cast<TreeNode*>(allocate(context, sizeof(TreeNode)));
    if (!node) return nullptr;
    *node = {nullptr, nullptr, start, end, start, end, 1, nullptr};
    found = node;
    ++count;
    return node;
  }
  if (n->start == start && n->end == end) {
    found = n;
    return n;
  }
  if (lessThan(start, end, n->start, n->end)) {
    TreeNode* child = insert(context, n->left, start, end, found, count);
    if (!child) return n;
    n->left = child;
  } else {
    TreeNode* child = insert(context, n->right, start, end, found, count);
    if (!child) return n;
    n->right = child;
  }
  return balance(n);
}

TreeNode* detachSmallest(TreeNode* n, TreeNode*& smallest) {
  if (!n->left) {
    smallest = n;
    return n->right;
  }
  n->left = detachSmallest(n->left, smallest);
  return balance(n);
}

// Removes one cell of the owner from the interval's node, and the node when its list empties.
TreeNode* remove(Context* context, TreeNode* n, Bound start, Bound end, void* owner, uint32_t& count) {
  if (!n) return nullptr;
  if (n->start == start && n->end == end) {
    for (Cell** link = &n->cells; *link; link = &(*link)->next) {
      if ((*link)->owner != owner) continue;
      Cell* cell = *link;
      *link = cell->next;
      release(context, cell);
      break;
    }
    if (n->cells) return n;
    TreeNode* left = n->left;
    TreeNode* right = n->right;
    release(context, n);
    --count;
    if (!right) return left;
    TreeNode* smallest = nullptr;
    right = detachSmallest(right, smallest);
    smallest->left = left;
    smallest->right = right;
    return balance(smallest);
  }
  if (lessThan(start, end, n->start, n->end)) n->left = remove(context, n->left, start, end, owner, count);
  else n->right = remove(context, n->right, start, end, owner, count);
  return balance(n);
}

void freeNodes(Context* context, TreeNode* n) {
  if (!n) return;
  freeNodes(context, n->left);
  freeNodes(context, n->right);
  for (Cell* cell = n->cells; cell;) {
    Cell* next = cell->next;
    release(context, cell);
    cell = next;
  }
  release(context, n);
}

int32_t visitNodes(const TreeNode* n, Bound from, Bound to, int32_t (*visit)(void*, void*), void* user) {
  if (!n || n->maxEnd < from || to < n->minStart) return 1;
  if (n->start <= to && n->end >= from)
    for (const Cell* cell = n->cells; cell; cell = cell->next)
      if (!visit(user, cell->owner)) return 0;
  return visitNodes(n->left, from, to, visit, user) && visitNodes(n->right, from, to, visit, user);
}

}  // namespace

int32_t treeAdd(Context* context, IntervalTree* tree, const InkSegment* segments, uint32_t count, void* owner) {
  for (uint32_t i = 0; i < count; ++i) {
    TreeNode* node = nullptr;
    TreeNode* root = insert(context, tree->root, fromOf(segments[i]), toOf(segments[i]), node, tree->nodeCount);
    if (root) tree->root = root;
    auto* cell = node ? static_cast<Cell*>(allocate(context, sizeof(Cell))) : nullptr;
    if (!cell) {
      // Take back what this call added, so that a failed insertion leaves the tree as it was.
      if (node && !node->cells) tree->root = remove(context, tree->root, node->start, node->end, nullptr, tree->nodeCount);
      treeRemove(context, tree, segments, i, owner);
      return 0;
    }
    *cell = {owner, node->cells};
    node->cells = cell;
  }
  return 1;
}

void treeRemove(Context* context, IntervalTree* tree, const InkSegment* segments, uint32_t count, void* owner) {
  for (uint32_t i = 0; i < count; ++i)
    tree->root = remove(context, tree->root, fromOf(segments[i]), toOf(segments[i]), owner, tree->nodeCount);
}

void treeFree(Context* context, IntervalTree* tree) {
  freeNodes(context, tree->root);
  *tree = {};
}

int32_t treeVisit(const IntervalTree* tree, Bound from, Bound to, int32_t (*visit)(void*, void*), void* user) {
  return visitNodes(tree->root, from, to, visit, user);
}

}  // namespace ink
