// Change sets coming back to the content processor that made them: the field they name is found again
// and the set is applied to it, unless newer input has overtaken it.
#include <string>

#include "content/change_set.h"
#include "module/tables.h"
#include "page/page.h"
#include "processor/processor.h"

namespace doc::processor {
namespace {

// The stamp a record leads to: its two producer words, the first the low half.
int64_t stampOf(const changeset::Entry& entry) { return static_cast<int64_t>(static_cast<uint64_t>(entry.b) << 32 | entry.a); }

// Page word 33: replays a change set from a start version; the out bytes tell a partial application and
// input that changed under it. Null while the page does not offer it.
using ApplyChangeSet = int32_t (*)(Context*, void* page, int64_t start, void* changeSet, uint8_t* partial,
                                   uint8_t* changedInput);
ApplyChangeSet pageApplication(void* page) {
  return reinterpret_cast<ApplyChangeSet>(const_cast<void*>(page::methodsOf(page)->associationWords29to35[33 - 29]));
}

int32_t collect(Context*, QeDomNode* node, void* user) {
  auto* found = static_cast<std::pair<int32_t, QeDomNode*>*>(user);
  if (found->first++ == 0) found->second = node;
  return 1;
}

}  // namespace

int32_t applyPatch(Context* c, void* object, void* changeSet) {
  Processor* p = self(object);
  std::lock_guard<std::recursive_mutex> lock(*p->stateLock);
  if (stoppingFlag(c, p)) {
    services(c)->memory->reportError(c, QE_INVALID_STATE, "Cannot apply patch while canceling");
    return -1;
  }
  if (cancelFlag(c, p)) return 1;
  if (onWorker(p)) {
    report(c, QE_NOT_PERMITTED_FROM_THIS_THREAD);
    return -1;
  }
  auto* s = static_cast<changeset::ChangeSet*>(changeSet);
  // The entry the set was made for: same field path and the same entry life (its creation time).
  Entry* named = nullptr;
  for (uint32_t k = 0; k < p->entries.count && !named; ++k)
    if (sameText(p->entries.data[k]->path, s->label)) named = p->entries.data[k];
  if (!named || named->created != s->stamp) return 0;
  void* page = nullptr;
  for (uint32_t k = 0; k < p->pages.count; ++k)
    if (p->pages.data[k].identity == named->pageIdentity) page = p->pages.data[k].page;
  void* ink = nullptr;
  void* tree = nullptr;
  if (!page || !page::methodsOf(page)->ensureLoaded(c, page, &ink, &tree)) return -1;
  // The path is a finished query: its literal texts may hold '%', which the query template would read.
  std::string query;
  for (const char* q = s->label; *q; ++q) query += *q == '%' ? "%%" : std::string(1, *q);
  std::pair<int32_t, QeDomNode*> found{0, nullptr};
  if (services(c)->dom->forEachMatch(c, tree, nullptr, collect, &found, query.c_str()) < 0) return -1;
  if (found.first != 1) {
    report(c, QE_INVALID_STATE);
    return -1;
  }
  Entry* e = named;
  e->lastUse = now(c);
  p->patching = found.second;
  const int64_t before = e->applied;
  const bool hadRecords = s->count > 0;
  const int64_t lastStamp = hadRecords ? stampOf(s->entries[s->count - 1]) : -1;
  int32_t answer = 0;
  bool applied = true;
  if (!hadRecords) {
    answer = 0;
  } else if (s->count == 1 && !s->entries[0].domChange1 && !s->entries[0].domChange2 && !s->entries[0].inkChange) {
    // One record that carries nothing counts as applied in full.
    e->stale = 0;
    if (lastStamp > e->applied) e->applied = lastStamp;
  } else if (ApplyChangeSet applyChangeSet = pageApplication(page)) {
    uint8_t partial = 0, changedInput = 0;
    if (!applyChangeSet(c, page, e->applied, changeSet, &partial, &changedInput)) {
      answer = -1;
      applied = false;
    } else {
      if (!partial || s->count > 1)
        if (lastStamp > e->applied) e->applied = lastStamp;
      e->stale = partial ? 1 : 0;
      answer = partial ? 1 : 0;
      if (changedInput && e->applied != e->requests) {
        e->applied = e->requests;
        e->stale = 1;
      }
    }
  } else {
    // Writing recorded changes into the page is the page's application, which this page does not offer.
    services(c)->memory->reportError(c, QE_INVALID_OPERATION, "the page cannot apply recorded changes yet");
    answer = -1;
    applied = false;
  }
  if (applied && hadRecords) {
    const auto* methods = static_cast<const changeset::Methods*>(s->header.methods);
    if (!methods->discardUpTo(c, changeSet, UINT32_MAX, UINT32_MAX)) answer = -1;
  }
  p->patching = nullptr;
  if (applied && answer >= 0) {
    if (hadRecords && lastStamp >= before && !sendEnd(c, p, page, found.second, e, true, true)) answer = -1;
  }
  return answer;
}

}  // namespace doc::processor
