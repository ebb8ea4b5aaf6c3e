// Recorded changes of a page (a page change set) replayed onto the page from a start version, step by
// step while each step's version follows on from the last one applied.
#include <string>

#include "content/change_set.h"
#include "page/page.h"
#include "page/page_edit.h"

namespace doc::page {
namespace {

int32_t keepFirst(Context*, QeDomNode* node, void* user) {
  auto* found = static_cast<std::pair<int32_t, QeDomNode*>*>(user);
  if (found->first++ == 0) found->second = node;
  return 1;
}

// The version a step leads to: its two producer words, the first the low half.
int64_t leadsTo(const changeset::Entry& e) { return static_cast<int64_t>(static_cast<uint64_t>(e.b) << 32 | e.a); }

enum class Walk { kDone, kStopped, kFailed };

// One step: asks first, then applies. An ink change is the ink's change log, which carries no changes of
// its own that this ink could replay: such a step is reported as not applicable (the caller processes
// again) instead of being half applied.
Walk step(Context* c, void* tree, QeDomNode* anchor, const changeset::Entry& e) {
  if (e.inkChange) return Walk::kStopped;
  if (e.domChange1) {
    uint8_t fits = 0;
    if (!services(c)->dom->canApplyChange(c, tree, anchor, e.domChange1, &fits)) return Walk::kFailed;
    if (!fits) return Walk::kStopped;
    if (!services(c)->dom->applyChange(c, tree, anchor, e.domChange1, nullptr)) return Walk::kFailed;
  }
  return Walk::kDone;
}

}  // namespace

int32_t applyChangeSet(Context* c, void* page, int64_t start, void* changeSet, uint8_t* incomplete,
                       uint8_t* remapped) {
  void* tree = nullptr;
  if (!changeSet || !methodsOf(page)->ensureLoaded(c, page, nullptr, &tree)) return 0;
  const auto* set = static_cast<const changeset::ChangeSet*>(changeSet);
  if (incomplete) *incomplete = 0;
  if (remapped) *remapped = 0;
  // The label is a finished query: '%' in its literals must not reach the query template as a directive.
  std::string query;
  for (const char* q = set->label ? set->label : ""; *q; ++q) query += *q == '%' ? "%%" : std::string(1, *q);
  std::pair<int32_t, QeDomNode*> found{0, nullptr};
  if (query.empty() || services(c)->dom->forEachMatch(c, tree, nullptr, keepFirst, &found, query.c_str()) < 0 ||
      found.first != 1)
    return 0;
  PageEdit edit(c, page, 1);
  if (!edit.open()) {
    edit.close(false);
    return 0;
  }
  int64_t current = start;
  bool matched = false, older = false, failed = false, partial = false;
  uint32_t k = 0;
  for (; k < set->count; ++k) {
    const changeset::Entry& e = set->entries[k];
    const auto version = static_cast<int64_t>(e.version);
    if (version != current) {
      if (matched || version > current) {
        partial = true;
        break;
      }
      // A step from before the start: passed over, but one that changed something leaves the rest unsafe.
      if (e.domChange1 || e.inkChange) older = true;
      continue;
    }
    if (older) {
      partial = true;
      break;
    }
    const Walk w = step(c, tree, found.second, e);
    if (w == Walk::kFailed) {
      failed = partial = true;
      break;
    }
    if (w == Walk::kStopped) {
      partial = true;
      break;
    }
    matched = true;
    current = leadsTo(e);
  }
  if (k == set->count) partial = older;
  if (incomplete) *incomplete = partial ? 1 : 0;
  return edit.close(!failed) ? 1 : 0;
}

}  // namespace doc::page
