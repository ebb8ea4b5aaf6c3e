// AVL trees without parent links, shared by the module's ordered stores: a node has `left`, `right` and a
// `balance` (height of the right subtree minus that of the left). A walk keeps its path on the stack.
#pragma once

namespace ink {

template <typename Node>
struct AvlPath {
  static constexpr int kMax = 64;
  Node* nodes[kMax];
  bool right[kMax];  // the step taken from nodes[i]
  int depth = 0;

  bool push(Node* node, bool toRight) {
    if (depth == kMax) return false;
    nodes[depth] = node;
    right[depth++] = toRight;
    return true;
  }
};

template <typename Node>
Node** avlSlot(Node*& root, AvlPath<Node>& path, int i) {
  if (i == 0) return &root;
  return path.right[i - 1] ? &path.nodes[i - 1]->right : &path.nodes[i - 1]->left;
}

// Restores a node whose balance reached +2 or -2; answers the subtree's new root.
template <typename Node>
Node* avlRotate(Node* a) {
  const bool rightHeavy = a->balance == 2;
  Node*& inner = rightHeavy ? a->right : a->left;
  Node* b = inner;
  const int lean = rightHeavy ? 1 : -1;
  if (b->balance * lean >= 0) {  // single rotation
    inner = rightHeavy ? b->left : b->right;
    (rightHeavy ? b->left : b->right) = a;
    if (b->balance == 0) {
      a->balance = static_cast<decltype(a->balance)>(lean);
      b->balance = static_cast<decltype(b->balance)>(-lean);
    } else {
      a->balance = b->balance = 0;
    }
    return b;
  }
  Node* c = rightHeavy ? b->left : b->right;  // double rotation
  (rightHeavy ? b->left : b->right) = rightHeavy ? c->right : c->left;
  (rightHeavy ? c->right : c->left) = b;
  inner = rightHeavy ? c->left : c->right;
  (rightHeavy ? c->left : c->right) = a;
  a->balance = static_cast<decltype(a->balance)>(c->balance == lean ? -lean : 0);
  b->balance = static_cast<decltype(b->balance)>(c->balance == -lean ? lean : 0);
  c->balance = 0;
  return c;
}

// After a leaf was linked at the end of the path: balances up to the first node that absorbs the growth.
template <typename Node>
void avlInsertFixup(Node*& root, AvlPath<Node>& path) {
  for (int i = path.depth - 1; i >= 0; --i) {
    Node* node = path.nodes[i];
    node->balance = static_cast<decltype(node->balance)>(node->balance + (path.right[i] ? 1 : -1));
    if (node->balance == 0) return;
    if (node->balance == 2 || node->balance == -2) {
      *avlSlot(root, path, i) = avlRotate(node);
      return;
    }
  }
}

// Takes the target out of the tree; the path leads from the root to the target's parent. A target with
// two children is replaced by the nearest node on its heavier side (the node moves, keys are not copied).
template <typename Node>
void avlUnlink(Node*& root, AvlPath<Node>& path, Node* target) {
  const int targetDepth = path.depth;
  if (target->left && target->right) {
    const bool toRight = target->balance >= 0;
    path.push(target, toRight);
    Node* replacement = toRight ? target->right : target->left;
    while (toRight ? replacement->left : replacement->right) {
      path.push(replacement, !toRight);
      replacement = toRight ? replacement->left : replacement->right;
    }
    *avlSlot(root, path, path.depth) = toRight ? replacement->right : replacement->left;
    replacement->left = target->left;
    replacement->right = target->right;
    replacement->balance = target->balance;
    *avlSlot(root, path, targetDepth) = replacement;
    path.nodes[targetDepth] = replacement;
  } else {
    *avlSlot(root, path, path.depth) = target->left ? target->left : target->right;
  }
  for (int i = path.depth - 1; i >= 0; --i) {
    Node* node = path.nodes[i];
    node->balance = static_cast<decltype(node->balance)>(node->balance - (path.right[i] ? 1 : -1));
    if (node->balance == 1 || node->balance == -1) break;
    if (node->balance == 2 || node->balance == -2) {
      Node* top = avlRotate(node);
      *avlSlot(root, path, i) = top;
      if (top->balance != 0) break;
    }
  }
  target->left = target->right = nullptr;
}

}  // namespace ink
