// The label store (label chains interned in a tree of nodes allocated in blocks, children kept as AVL
// trees), chain normalisation and comparison, and the merge of the text recognizer's scored candidates.
#include <algorithm>
#include <utility>

#include "predictor.h"

namespace prediction {
namespace {

constexpr int32_t kMaxChain = 32;

QeLabelNode* newNode(Context* context, QeLabelStore* store, QeLabelNode* parent, uint16_t label) {
  QeLabelBlock* block = nullptr;
  if (store->blockCount && store->current < store->blockCount &&
      store->blocks[store->current].used < QE_LABEL_BLOCK_NODES)
    block = &store->blocks[store->current];
  for (uint32_t i = store->blockCount; !block && i-- > 0;)
    if (store->blocks[i].used < QE_LABEL_BLOCK_NODES) {
      store->current = i;
      block = &store->blocks[i];
    }
  if (!block) {
    if (store->blockCount == store->capacity) {
      uint32_t capacity = static_cast<uint32_t>(store->capacity * 1.5);
      if (capacity < store->blockCount + 1) capacity = store->blockCount + 1;
      auto* table = static_cast<QeLabelBlock*>(
          services(context)->memory->reallocateArray(context, store->blocks, sizeof(QeLabelBlock), capacity));
      if (!table) return nullptr;
      store->blocks = table;
      store->capacity = capacity;
    }
    auto* nodes = static_cast<QeLabelNode*>(allocate(context, sizeof(QeLabelNode), QE_LABEL_BLOCK_NODES));
    if (!nodes) return nullptr;
    store->blocks[store->blockCount] = {nodes, 0};
    store->current = store->blockCount++;
    block = &store->blocks[store->current];
  }
  QeLabelNode* node = &block->nodes[block->used++];
  *node = QeLabelNode{parent, nullptr, nullptr, nullptr, label, 0, 0};
  return node;
}

QeLabelNode* rotateLeft(QeLabelNode* a) {
  QeLabelNode* b = a->right;
  a->right = b->left;
  b->left = a;
  return b;
}
QeLabelNode* rotateRight(QeLabelNode* a) {
  QeLabelNode* b = a->left;
  a->left = b->right;
  b->right = a;
  return b;
}

// AVL insertion below *root; answers the node of the label.
QeLabelNode* insertInTree(Context* context, QeLabelStore* store, QeLabelNode** root, QeLabelNode* parent,
                          uint16_t label) {
  if (!*root) return *root = newNode(context, store, parent, label);
  // Find the place, remembering the deepest unbalanced node and the link that leads to it.
  QeLabelNode** pivotLink = root;
  QeLabelNode* pivot = *root;
  for (QeLabelNode* n = *root;;) {
    if (label == n->label) return n;
    QeLabelNode** next = label < n->label ? &n->left : &n->right;
    if (!*next) {
      QeLabelNode* fresh = newNode(context, store, parent, label);
      if (!fresh) return nullptr;
      *next = fresh;
      // Balances from the pivot down to the new node.
      for (QeLabelNode* m = pivot; m != fresh;) {
        if (label < m->label) {
          --m->balance;
          m = m->left;
        } else {
          ++m->balance;
          m = m->right;
        }
      }
      if (pivot->balance == 2) {
        QeLabelNode* child = pivot->right;
        if (child->balance == 1) {
          pivot->balance = child->balance = 0;
          *pivotLink = rotateLeft(pivot);
        } else {
          QeLabelNode* grand = child->left;
          pivot->right = rotateRight(child);
          *pivotLink = rotateLeft(pivot);
          pivot->balance = grand->balance == 1 ? -1 : 0;
          child->balance = grand->balance == -1 ? 1 : 0;
          grand->balance = 0;
        }
      } else if (pivot->balance == -2) {
        QeLabelNode* child = pivot->left;
        if (child->balance == -1) {
          pivot->balance = child->balance = 0;
          *pivotLink = rotateRight(pivot);
        } else {
          QeLabelNode* grand = child->right;
          pivot->left = rotateLeft(child);
          *pivotLink = rotateRight(pivot);
          pivot->balance = grand->balance == -1 ? 1 : 0;
          child->balance = grand->balance == 1 ? -1 : 0;
          grand->balance = 0;
        }
      }
      return fresh;
    }
    if ((*next)->balance != 0) {
      pivotLink = next;
      pivot = *next;
    }
    n = *next;
  }
}

uint16_t mapped(Context* context, QeTextContext* text, uint16_t label) {
  if (!text || label >= text->labelCount || !text->ops->mapLabel) return label;
  uint16_t out[2] = {QE_LABEL_NONE, QE_LABEL_NONE};
  text->ops->mapLabel(context, text, label, out);
  if (out[0] != QE_LABEL_NONE) return out[0];
  if (out[1] != QE_LABEL_NONE) return out[1];
  return label;
}

}  // namespace

QeLabelNode* findOrInsert(Context* context, QeLabelStore* store, QeLabelNode* parent, uint16_t label) {
  if (!store) return nullptr;
  return insertInTree(context, store, parent ? &parent->children : &store->root, parent, label);
}

int32_t chainLabels(const QeLabelNode* last, const QeLabelNode* stop, uint16_t* out, int32_t room) {
  int32_t n = 0;
  for (const QeLabelNode* node = last; node && node != stop; node = node->parent) {
    if (n == room) return -1;
    out[n++] = node->label;
  }
  for (int32_t i = 0, j = n - 1; i < j; ++i, --j) std::swap(out[i], out[j]);
  return n;
}

QeLabelNode* normalizeChain(Context* context, QeTextContext* text, const QeLabelNode* last, const QeLabelNode* stop) {
  uint16_t labels[kMaxChain];
  const int32_t n = chainLabels(last, stop, labels, kMaxChain);
  if (n <= 0 || !text) return nullptr;
  QeLabelNode* node = nullptr;
  for (int32_t i = 0; i < n; ++i) {
    node = findOrInsert(context, text->labels, node, mapped(context, text, labels[i]));
    if (!node) return nullptr;
  }
  return node;
}

QeLabelNode* appendLabels(Context* context, QeLabelStore* store, QeLabelNode* base, const uint16_t* labels,
                          int32_t count) {
  QeLabelNode* node = base;
  for (int32_t i = 0; i < count; ++i)
    if (!(node = findOrInsert(context, store, node, labels[i]))) return nullptr;
  return node;
}

bool equivalent(Context* context, QeTextContext* text, const QeTextCandidate& a, const QeTextCandidate& b) {
  if (!a.chain || !b.chain || a.chain == a.stop || b.chain == b.stop) return false;
  const QeLabelNode* x = a.chain;
  const QeLabelNode* y = b.chain;
  for (; x != a.stop && y != b.stop; x = x->parent, y = y->parent)
    if (!x || !y || mapped(context, text, x->label) != mapped(context, text, y->label)) return false;
  if (x != a.stop || y != b.stop) return false;
  if (!a.lattice || !b.lattice) return a.lattice == b.lattice;
  const uint32_t n = std::min(a.lattice->labelCount, b.lattice->labelCount);
  for (uint32_t i = 0; i < n; ++i)
    if (mapped(context, text, a.lattice->labels[i]) != mapped(context, text, b.lattice->labels[i])) return false;
  return true;
}

void freeLabelStore(Context* context, QeLabelStore* store) {
  if (!store) return;
  for (uint32_t i = 0; i < store->blockCount; ++i) release(context, store->blocks[i].nodes);
  release(context, store->blocks);
  *store = QeLabelStore{};
}

// ---- merging the text recognizer's scored candidates

namespace {

void destroyScored(Context* context, QeTextScoredCandidate* entry) {
  const auto* methods = static_cast<const QeMethodTableHeader*>(
      services(context)->types->getMethodTable(context, QE_TextScoredCandidate));
  if (methods && methods->destroy) methods->destroy(context, entry);
  entry->chain = nullptr;
}

const QeTextLexiconItem* itemOf(const QeTextLexiconNode* node) {
  return node && node->store && node->item < node->store->count ? &node->store->items[node->item] : nullptr;
}

void compact(QeTextScoredList* list) {
  int16_t kept = 0;
  for (int16_t i = 0; i < list->count; ++i)
    if (list->entries[i].chain) {
      if (kept != i) std::memcpy(&list->entries[kept], &list->entries[i], sizeof(QeTextScoredCandidate));
      ++kept;
    }
  list->count = kept;
}

void sortByScore(QeTextScoredCandidate* e, int32_t low, int32_t high) {
  while (low < high) {
    const float pivot = e[low + (high - low) / 2].score;
    int32_t i = low, j = high;
    while (i <= j) {
      while (e[i].score < pivot) ++i;
      while (e[j].score > pivot) --j;
      if (i <= j) {
        QeTextScoredCandidate t;
        std::memcpy(&t, &e[i], sizeof t);
        std::memcpy(&e[i], &e[j], sizeof t);
        std::memcpy(&e[j], &t, sizeof t);
        ++i;
        --j;
      }
    }
    if (j - low < high - i) {
      sortByScore(e, low, j);
      low = i;
    } else {
      sortByScore(e, i, high);
      high = j;
    }
  }
}

bool itemsAgree(const QeTextLexiconItem* a, const QeTextLexiconItem* b) {
  return a && b && a->wordId == b->wordId && a->flags == b->flags && std::memcmp(a->rest, b->rest, sizeof a->rest) == 0;
}

int32_t mergeCandidates(Context* context, QeTextScoredList* list, int32_t filtered) {
  if (!list || list->count <= 0 || !list->entries) return 1;
  if (!filtered) {
    for (int16_t i = 0; i < list->count; ++i) {
      const QeTextLexiconNode* last = list->entries[i].chain;
      while (last && last->next) last = last->next;
      const QeTextLexiconItem* item = itemOf(last);
      if (item && (item->flags & 0x180) == 0x180) destroyScored(context, &list->entries[i]);
    }
    compact(list);
  }
  if (list->count < 2) return 1;
  sortByScore(list->entries, 0, list->count - 1);
  for (int16_t j = 1; j < list->count; ++j) {
    QeTextScoredCandidate& later = list->entries[j];
    for (int16_t k = 0; k < j && later.chain; ++k) {
      QeTextScoredCandidate& earlier = list->entries[k];
      if (!earlier.chain) continue;
      const QeTextLexiconNode* a = later.chain;
      const QeTextLexiconNode* b = earlier.chain;
      const QeTextLexiconNode* lastA = nullptr;
      QeTextLexiconNode* lastB = nullptr;
      while (a && b && a->store == b->store && itemsAgree(itemOf(a), itemOf(b))) {
        lastA = a;
        lastB = const_cast<QeTextLexiconNode*>(b);
        a = a->next;
        b = b->next;
      }
      if (a || b || !lastA || itemOf(lastA)->itemClass != itemOf(lastB)->itemClass) continue;
      if (later.score < earlier.score) lastB->item = lastA->item;
      const auto* methods = static_cast<const QeMethodTableHeader*>(later.header.methods);
      if (methods && methods->destroy) methods->destroy(context, &later);
      later.chain = nullptr;
    }
  }
  compact(list);
  for (int16_t j = static_cast<int16_t>(list->count - 1); j >= 1; --j) {
    const auto* methods = static_cast<const QeTextScoredCandidateMethods*>(
        services(context)->types->getMethodTable(context, QE_TextScoredCandidate));
    for (int16_t k = 0; k < j && list->entries[j].chain; ++k)
      if (list->entries[k].chain && methods && methods->supersedes &&
          methods->supersedes(context, &list->entries[j], &list->entries[k], list))
        destroyScored(context, &list->entries[j]);
  }
  compact(list);
  return 1;
}

}  // namespace

const QeIPredictorInternal kInternal = {mergeCandidates};

}  // namespace prediction
