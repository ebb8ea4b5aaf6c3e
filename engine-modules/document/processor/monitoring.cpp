// Pages the content processor follows, its page listener table, the start and end notifications of
// fields, active areas and pages, and the pending queries.
#include "module/tables.h"
#include "page/page.h"
#include "processor/processor.h"

namespace doc::processor {

uintptr_t pageIdentity(void* page) { return page ? reinterpret_cast<uintptr_t>(page::recordOf(page)) : 0; }

void* pageOfField(Context* c, void* fieldObject) {
  QeDomNode* node = services(c)->dom->nodeOfObject(c, fieldObject);
  void* tree = node ? services(c)->dom->ownerTree(c, node) : nullptr;
  void* page = tree ? services(c)->dom->getOwner(c, tree) : nullptr;
  return page && isA(c, page, QE_Page) ? page : nullptr;
}

bool onStack(const Processor* p, const QeDomNode* field) {
  for (uint32_t k = 0; k < p->notifying.count; ++k)
    if (p->notifying.data[k] == field) return true;
  return false;
}

namespace {

MonitoredPage* recordFor(Processor* p, uintptr_t identity) {
  for (uint32_t k = 0; k < p->pages.count; ++k)
    if (p->pages.data[k].identity == identity) return &p->pages.data[k];
  return nullptr;
}

bool swapState(Context* c, MonitoredPage* m, uint32_t from, uint32_t to) {
  return m && qeThreadServices(c)->compareAndSwap(&m->state, from, to);
}

QeDomNode* nodeOf(Context* c, const Entry* e) { return services(c)->dom->nodeOfObject(c, e->field); }

// Whether a field of the page (or of the area, when given) other than `except` is pending.
bool othersPending(Context* c, Processor* p, uintptr_t page, const QeDomNode* area, const QeDomNode* except) {
  for (uint32_t k = 0; k < p->entries.count; ++k) {
    const Entry* e = p->entries.data[k];
    if (e->pageIdentity != page || !isPending(e)) continue;
    QeDomNode* node = nodeOf(c, e);
    if (!node || node == except) continue;
    Located at;
    if (!locate(c, node, &at)) continue;
    if (area && at.area != area) continue;
    return true;
  }
  return false;
}

struct Objects {
  Context* c;
  void* field = nullptr;  // held
  void* area = nullptr;   // held
  ~Objects() {
    drop(c, field);
    drop(c, area);
  }
};

bool prepare(Context* c, Processor* p, QeDomNode* field, Entry* e, Objects& o, Located& at) {
  if (!push(c, p->notifying, field)) return false;
  void* tree = services(c)->dom->ownerTree(c, field);
  o.field = e ? hold(c, e->field) : services(c)->dom->nodeObject(c, tree, field);
  locate(c, field, &at);
  if (o.field && at.area) o.area = services(c)->dom->nodeObject(c, tree, at.area);
  if (!o.field || (at.area && !o.area)) {
    --p->notifying.count;
    return false;
  }
  return true;
}

}  // namespace

bool sendStart(Context* c, Processor* p, void* page, QeDomNode* field, Entry* e, bool activeAreaFlag) {
  Objects o{c};
  Located at;
  if (!prepare(c, p, field, e, o, at)) return false;
  const uintptr_t identity = pageIdentity(page);
  const bool areaBusy = at.area && othersPending(c, p, identity, at.area, field);
  if (e) {
    if (e->startSent == 1) {
      --p->notifying.count;
      return true;
    }
    e->startSent = 1;
  }
  MonitoredPage* m = recordFor(p, identity);
  const bool tryPage = areaBusy || (!p->pageBatchStarted && !othersPending(c, p, identity, nullptr, field));
  if (tryPage && swapState(c, m, 0, 1))
    notify(c, p, [&](void* l, const QeContentProcessorListenerImpl* t) {
      if (t->onPageProcessingStart) t->onPageProcessingStart(c, l, page);
    });
  if (o.area && !areaBusy && activeAreaFlag)
    notify(c, p, [&](void* l, const QeContentProcessorListenerImpl* t) {
      if (t->onActiveAreaProcessingStart) t->onActiveAreaProcessingStart(c, l, page, o.area);
    });
  notify(c, p, [&](void* l, const QeContentProcessorListenerImpl* t) {
    if (t->onFieldProcessingStart) t->onFieldProcessingStart(c, l, page, o.field);
  });
  --p->notifying.count;
  return true;
}

bool sendEnd(Context* c, Processor* p, void* page, QeDomNode* field, Entry* e, bool activeAreaFlag, bool pageFlag) {
  Objects o{c};
  Located at;
  if (!prepare(c, p, field, e, o, at)) return false;
  if (e) {
    if (!__atomic_load_n(&e->canceled, __ATOMIC_ACQUIRE) && e->startSent == 0) {
      --p->notifying.count;
      return true;
    }
    e->startSent = 0;
  }
  const uintptr_t identity = pageIdentity(page);
  notify(c, p, [&](void* l, const QeContentProcessorListenerImpl* t) {
    if (t->onFieldProcessingEnd) t->onFieldProcessingEnd(c, l, page, o.field);
  });
  if (o.area && activeAreaFlag && !othersPending(c, p, identity, at.area, field))
    notify(c, p, [&](void* l, const QeContentProcessorListenerImpl* t) {
      if (t->onActiveAreaProcessingEnd) t->onActiveAreaProcessingEnd(c, l, page, o.area);
    });
  if (pageFlag && !p->pageBatchStarted && !othersPending(c, p, identity, nullptr, nullptr) &&
      swapState(c, recordFor(p, identity), 1, 0))
    notify(c, p, [&](void* l, const QeContentProcessorListenerImpl* t) {
      if (t->onPageProcessingEnd) t->onPageProcessingEnd(c, l, page);
    });
  --p->notifying.count;
  return true;
}

int32_t monitor(Context* c, Processor* p, void* page, bool explicitly) {
  const uintptr_t identity = pageIdentity(page);
  if (MonitoredPage* m = recordFor(p, identity)) {
    if (explicitly) m->explicitly = 1;
    return 1;
  }
  if (!hold(c, page)) return 0;
  if (!push(c, p->pages, MonitoredPage{page, identity, 0, static_cast<uint8_t>(explicitly ? 1 : 0)})) {
    drop(c, page);
    return 0;
  }
  const int32_t ok = page::methodsOf(page)->addListener(c, page, p, 0);
  if (!ok) {
    // The page would never tell the record to go.
    if (MonitoredPage* m = recordFor(p, identity)) {
      *m = p->pages.data[--p->pages.count];
      drop(c, page);
    }
  }
  return ok;
}

int32_t monitorPage(Context* c, void* object, void* page) {
  Processor* p = self(object);
  std::lock_guard<std::recursive_mutex> lock(*p->stateLock);
  return monitor(c, p, page, true);
}

int32_t unMonitorPage(Context* c, void* object, void* page) {
  Processor* p = self(object);
  std::lock_guard<std::recursive_mutex> lock(*p->stateLock);
  const uintptr_t identity = pageIdentity(page);
  MonitoredPage* m = recordFor(p, identity);
  if (!m) return 1;
  for (uint32_t k = 0; k < p->entries.count; ++k) {
    Entry* e = p->entries.data[k];
    Located at;
    QeDomNode* node = nodeOf(c, e);
    if (e->pageIdentity == identity && node && locate(c, node, &at)) {
      m->explicitly = 0;
      return 1;
    }
  }
  void* monitored = m->page;
  return page::methodsOf(monitored)->removeListener(c, monitored, p);
}

void dropPages(Context* c, Processor* p) {
  Array<MonitoredPage> pages = p->pages;
  p->pages = Array<MonitoredPage>{};
  for (uint32_t k = 0; k < pages.count; ++k) {
    page::methodsOf(pages.data[k].page)->removeListener(c, pages.data[k].page, p);
    clearError(c);
    drop(c, pages.data[k].page);
  }
  freeArray(c, pages);
}

int32_t isProcessPending(Context* c, void* object, void* field, int32_t* answer) {
  Processor* p = self(object);
  QeDomNode* node = services(c)->dom->nodeOfObject(c, field);
  Located at;
  if (!node || !locate(c, node, &at)) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  std::lock_guard<std::recursive_mutex> lock(*p->stateLock);
  if (stoppingFlag(c, p)) {
    services(c)->memory->reportError(c, QE_INVALID_STATE,
                                     "Cannot provide processing state: content processor is stopping");
    return 0;
  }
  if (cancelFlag(c, p)) {
    *answer = 0;
    return 1;
  }
  const Entry* e = findEntry(c, p, field);
  *answer = e && isPending(e) ? 1 : 0;
  return 1;
}

int32_t isProcessPendingOnPage(Context* c, void* object, void* page, int32_t* answer) {
  Processor* p = self(object);
  std::lock_guard<std::recursive_mutex> lock(*p->stateLock);
  if (stoppingFlag(c, p)) {
    services(c)->memory->reportError(c, QE_INVALID_STATE, "Processing state requested while destroying ContentProcessor");
    return 0;
  }
  *answer = !cancelFlag(c, p) && othersPending(c, p, pageIdentity(page), nullptr, nullptr) ? 1 : 0;
  return 1;
}

namespace {

Processor* listening(void* listener) { return self(listener); }

void onAttached(Context*, void*, void*) {}

// The page lets the processor go: its record goes.
void onDetached(Context* c, void* listener, void* page) {
  Processor* p = listening(listener);
  void* released = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(*p->stateLock);
    const uintptr_t identity = pageIdentity(page);
    for (uint32_t k = 0; k < p->pages.count; ++k) {
      if (p->pages.data[k].identity != identity) continue;
      released = p->pages.data[k].page;
      for (uint32_t j = k + 1; j < p->pages.count; ++j) p->pages.data[j - 1] = p->pages.data[j];
      --p->pages.count;
      break;
    }
  }
  drop(c, released);
}

Entry* entryOfNode(Context* c, Processor* p, const QeDomNode* field) {
  for (uint32_t k = 0; k < p->entries.count; ++k)
    if (nodeOf(c, p->entries.data[k]) == field) return p->entries.data[k];
  return nullptr;
}

void onFieldRemoved(Context* c, void* listener, void* page, void*, QeDomNode* field, QeDomNode* parent) {
  Processor* p = listening(listener);
  if (field == p->patching) return;
  std::lock_guard<std::recursive_mutex> lock(*p->stateLock);
  if (cancelFlag(c, p)) return;
  Entry* e = entryOfNode(c, p, field);
  if (!e) return;
  const uintptr_t identity = pageIdentity(page);
  const bool busy = !__atomic_load_n(&e->canceled, __ATOMIC_ACQUIRE) && (e->applied != e->requests || e->stale);
  if (busy && !onStack(p, field) && push(c, p->notifying, field)) {
    e->startSent = 0;
    // The element has left its area: the area is the parent the page names.
    const bool inArea = parent && sameText(services(c)->dom->nodeName(c, parent), "activeArea");
    e->applied = e->requests;
    if (inArea && !othersPending(c, p, identity, parent, field)) {
      void* area = services(c)->dom->nodeObject(c, services(c)->dom->ownerTree(c, parent), parent);
      if (area)
        notify(c, p, [&](void* l, const QeContentProcessorListenerImpl* t) {
          if (t->onActiveAreaProcessingEnd) t->onActiveAreaProcessingEnd(c, l, page, area);
        });
      drop(c, area);
    }
    if (!othersPending(c, p, identity, nullptr, field) && swapState(c, recordFor(p, identity), 1, 0))
      notify(c, p, [&](void* l, const QeContentProcessorListenerImpl* t) {
        if (t->onPageProcessingEnd) t->onPageProcessingEnd(c, l, page);
      });
    --p->notifying.count;
  }
  retire(c, p, e);
}

void onInputChanged(Context* c, void* listener, void*, void*, QeDomNode* field) {
  Processor* p = listening(listener);
  if (field == p->patching) return;
  std::lock_guard<std::recursive_mutex> lock(*p->stateLock);
  if (cancelFlag(c, p)) return;
  Entry* e = entryOfNode(c, p, field);
  if (e && e->applied != e->requests) {
    e->applied = e->requests;
    e->stale = 1;
  }
}

// A field's result changed from outside (the page groups such changes per parent: the first of a group
// may start the area, the last may end it and the page). Changes of the processor's own patch are not
// told back.
void onChangedFromOutside(Context* c, void* listener, void* page, void*, QeDomNode* field, int32_t isLast,
                          int32_t isFirst) {
  Processor* p = listening(listener);
  if (field == p->patching) return;
  std::lock_guard<std::recursive_mutex> lock(*p->stateLock);
  if (cancelFlag(c, p)) return;
  Entry* e = entryOfNode(c, p, field);
  if (e) {
    if (e->applied != e->requests) {
      e->applied = e->requests;
      e->stale = 1;
    }
    if (__atomic_load_n(&e->canceled, __ATOMIC_ACQUIRE) || isPending(e) || onStack(p, field)) return;
    if (sendStart(c, p, page, field, e, true)) sendEnd(c, p, page, field, e, true, true);
    return;
  }
  if (onStack(p, field)) return;
  if (sendStart(c, p, page, field, nullptr, isFirst != 0)) sendEnd(c, p, page, field, nullptr, isLast != 0, isLast != 0);
}

void onBatchStarted(Context* c, void* listener, void* page, void*, int32_t removed, int32_t results, int32_t inputs) {
  Processor* p = listening(listener);
  std::lock_guard<std::recursive_mutex> lock(*p->stateLock);
  if (cancelFlag(c, p) || p->pageBatchStarted) return;
  const uintptr_t identity = pageIdentity(page);
  if (removed + results + inputs > 0 && !othersPending(c, p, identity, nullptr, nullptr) &&
      swapState(c, recordFor(p, identity), 0, 1))
    notify(c, p, [&](void* l, const QeContentProcessorListenerImpl* t) {
      if (t->onPageProcessingStart) t->onPageProcessingStart(c, l, page);
    });
  p->pageBatchStarted = 1;
}

void onBatchEnded(Context* c, void* listener, void* page, void*) {
  Processor* p = listening(listener);
  std::lock_guard<std::recursive_mutex> lock(*p->stateLock);
  if (cancelFlag(c, p) || !p->pageBatchStarted) return;
  p->pageBatchStarted = 0;
  const uintptr_t identity = pageIdentity(page);
  if (!othersPending(c, p, identity, nullptr, nullptr) && swapState(c, recordFor(p, identity), 1, 0))
    notify(c, p, [&](void* l, const QeContentProcessorListenerImpl* t) {
      if (t->onPageProcessingEnd) t->onPageProcessingEnd(c, l, page);
    });
}

}  // namespace

const QePageUpdateListenerImpl kPageListener = {onAttached, onDetached,     nullptr,        nullptr,
                                                nullptr,    nullptr,        onFieldRemoved, nullptr,
                                                onInputChanged, onChangedFromOutside, onBatchStarted, onBatchEnded};

}  // namespace doc::processor
