// The page ink as the math module reaches it: the page that owns a field's tree, the ink's published tag
// words, and the published table of interval operations.
#pragma once

#include "qe/dom.h"
#include "qe/history.h"
#include "qe/ink.h"
#include "tables.h"

namespace math {

// The ink of the page that owns the tree of `node`; INVALID_STATE (unless an error is set) without one.
void* pageInkOf(Context* c, const QeDomNode* node);

// A word of the ink object's method table, in its published form.
template <typename F>
F inkWord(const void* ink, QeInkMethodWord word) {
  const void* const* words = static_cast<const void* const*>(static_cast<const QeObjectHeader*>(ink)->methods);
  return reinterpret_cast<F>(const_cast<void*>(words[word]));
}
// The tag's ink as a segment, borrowed; null for an unknown tag.
inline void* tagSegment(Context* c, void* ink, int64_t tag) {
  return inkWord<QeInkGetTagSegmentFn>(ink, QE_INK_WORD_GET_TAG_SEGMENT)(c, ink, tag);
}
// The interval operations of the ink module, null when no ink module is loaded.
inline const QeInkIntervalsOperations* intervalOps(Context* c) {
  return static_cast<const QeInkIntervalsOperations*>(services(c)->types->getFunctionTable(c, QE_InkIntervals));
}
inline const QeInkIntervalsMethods* intervalsMethods(const void* intervals) {
  return static_cast<const QeInkIntervalsMethods*>(static_cast<const QeObjectHeader*>(intervals)->methods);
}

// A modification of the page: a transaction of the page history (the parent of the tree's own), which covers
// the tree and the ink.
struct PageModification {
  Context* c;
  void* history = nullptr;
  explicit PageModification(Context* context, const QeDomNode* node) : c(context) {
    void* tree = services(c)->dom->ownerTree(c, node);
    void* own = tree ? services(c)->history->historyOf(c, tree) : nullptr;
    void* parent = own ? services(c)->history->parentOf(c, own) : nullptr;
    history = parent ? parent : own;
    if (history && !services(c)->history->beginTransaction(c, history)) history = nullptr;
  }
  bool open() const { return history != nullptr; }
  int32_t end(bool ok) {
    if (!history) return 0;
    // A commit that cannot be recorded leaves the transaction open: undo it rather than leave it so.
    if (ok && services(c)->history->commitTransaction(c, history, 0, 0)) return 1;
    const int32_t saved = services(c)->memory->exchangeError(c, 0);
    services(c)->history->rollbackTransaction(c, history);
    services(c)->memory->exchangeError(c, saved);
    return 0;
  }
};

}  // namespace math
