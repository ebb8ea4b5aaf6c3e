// Field entries of the content processor: process and configure on the caller's thread, recognizer set-up
// and the recognition step on the worker, entry retirement.
#include <cstdio>
#include <string>

#include "content/change_set.h"
#include "module/tables.h"
#include "page/page.h"
#include "processor/processor.h"

namespace doc::processor {
namespace {

const char* nameOf(Context* c, const QeDomNode* node) {
  return node && services(c)->dom->nodeType(c, node) == QE_DOM_ELEMENT_NODE ? services(c)->dom->nodeName(c, node)
                                                                           : nullptr;
}

const QeContentFieldImpl* fieldTable(Context* c, void* field) {
  return static_cast<const QeContentFieldImpl*>(implementation(c, field, QE_IContentFieldPriv));
}

bool kindOf(Context* c, void* field, int32_t* kind) {
  const QeContentFieldImpl* t = fieldTable(c, field);
  return t && t->getType && t->getType(c, field, kind) && *kind >= kText && *kind <= kDrawing;
}

const char* idOf(Context* c, const QeDomNode* element) {
  QeDomNode* a = services(c)->dom->getAttributeNode(c, element, "id");
  const char* text = a ? services(c)->dom->nodeText(c, a) : nullptr;
  return text ? text : "";
}

// The field's key: its id, behind its area's id and "/" inside an active area.
std::string keyOf(Context* c, const Located& at) {
  std::string key = at.area ? std::string(idOf(c, at.area)) + "/" : std::string();
  return key + idOf(c, at.field);
}

// The query that finds the field again from the page tree's document node; ids are quoted as literals.
bool pathOf(Context* c, const Located& at, std::string& out) {
  auto literal = [&](const char* value, std::string& quoted) {
    const int32_t n = services(c)->dom->quoteLiteral(c, value, nullptr, 0);
    if (n < 0) return false;
    quoted.assign(static_cast<size_t>(n) + 1, '\0');
    services(c)->dom->quoteLiteral(c, value, quoted.data(), n + 1);
    quoted.resize(static_cast<size_t>(n));
    return true;
  };
  std::string field, area;
  if (!literal(idOf(c, at.field), field)) return false;
  out = "./page/content/";
  if (at.area) {
    if (!literal(idOf(c, at.area), area)) return false;
    out += "activeArea[@id=" + area + "]/";
  }
  out += std::string(nameOf(c, at.field)) + "[@id=" + field + "]";
  return true;
}

uint32_t configurationHash(const QeContentFieldConfiguration& conf) {
  if ((!conf.bundle || !*conf.bundle) && (!conf.name || !*conf.name) && (!conf.text || !*conf.text)) return 0;
  uint32_t h = 2166136261u;
  for (const char* part : {conf.bundle, conf.name, conf.text}) {
    for (const char* s = part ? part : ""; *s; ++s) h = (h ^ static_cast<unsigned char>(*s)) * 16777619u;
    h = (h ^ 0xFFu) * 16777619u;  // keeps ("ab", "") apart from ("a", "b")
  }
  return h;
}

int32_t recognizerType(int32_t kind) {
  switch (kind) {
    case kText: return 304;
    case kShape: return 4002;
    case kMath: return 5003;
    case kAnalyzer: return 2000;
    case kMusic: return 9003;
    default: return -1;
  }
}

// Sets handed out name the processor as source and target (both held). The entry's own two sets name
// nothing: they live in the processor, and holding it would keep it alive for good.
void* newChangeSet(Context* c, Processor* p, const Entry* e, uint32_t flags, bool handedOut = true) {
  const QePageChangeSetParameters block = {handedOut ? p : nullptr, flags};
  void* set = services(c)->types->createObjectWithParams(c, QE_PageChangeSet, &block, sizeof block);
  if (!set) return nullptr;
  hold(c, set);
  auto* s = static_cast<changeset::ChangeSet*>(set);
  s->label = duplicateText(c, e->path);
  s->stamp = e->created;
  if (!s->label || (handedOut && !static_cast<const changeset::Methods*>(s->header.methods)->setTarget(c, set, p))) {
    drop(c, set);
    return nullptr;
  }
  return set;
}

Entry* lookup(Context* c, Processor* p, uintptr_t page, const char* key) {
  for (uint32_t k = 0; k < p->entries.count; ++k) {
    Entry* e = p->entries.data[k];
    if (e->pageIdentity == page && sameText(e->key, key)) return e;
  }
  (void)c;
  return nullptr;
}

void* entryPage(Processor* p, const Entry* e) {
  for (uint32_t k = 0; k < p->pages.count; ++k)
    if (p->pages.data[k].identity == e->pageIdentity) return p->pages.data[k].page;
  return nullptr;
}

}  // namespace

bool locate(Context* c, QeDomNode* field, Located* out) {
  *out = Located{};
  const QeDomServices* dom = services(c)->dom;
  if (!nameOf(c, field)) return false;
  QeDomNode* parent = dom->parent(c, field);
  if (sameText(nameOf(c, parent), "activeArea")) {
    out->area = parent;
    parent = dom->parent(c, parent);
  }
  if (!sameText(nameOf(c, parent), "content")) return false;
  QeDomNode* page = dom->parent(c, parent);
  if (!sameText(nameOf(c, page), "page")) return false;
  out->field = field;
  out->content = parent;
  out->page = page;
  return true;
}

bool isPending(const Entry* e) {
  if (__atomic_load_n(&e->canceled, __ATOMIC_ACQUIRE)) return false;
  return e->applied != e->requests || e->stale || e->fresh;
}

Entry* findEntry(Context* c, Processor* p, void* fieldObject) {
  QeDomNode* node = services(c)->dom->nodeOfObject(c, fieldObject);
  Located at;
  if (!node || !locate(c, node, &at)) return nullptr;
  void* page = pageOfField(c, fieldObject);
  return page ? lookup(c, p, pageIdentity(page), keyOf(c, at).c_str()) : nullptr;
}

void freeEntry(Context* c, Processor*, Entry* e) {
  if (!e) return;
  release(c, e->key);
  release(c, e->path);
  drop(c, e->field);
  drop(c, e->current);
  drop(c, e->next);
  drop(c, e->recognizer);
  release(c, e);
}

void retire(Context* c, Processor* p, Entry* e) {
  qeThreadServices(c)->compareAndSwap(&e->canceled, 0, 1);
  for (uint32_t k = 0; k < p->entries.count; ++k) {
    if (p->entries.data[k] != e) continue;
    for (uint32_t j = k + 1; j < p->entries.count; ++j) p->entries.data[j - 1] = p->entries.data[j];
    --p->entries.count;
    break;
  }
  // A page followed for its entries alone is let go with its last one.
  bool others = false;
  for (uint32_t k = 0; k < p->entries.count; ++k) others = others || p->entries.data[k]->pageIdentity == e->pageIdentity;
  for (uint32_t k = 0; !others && k < p->pages.count; ++k) {
    MonitoredPage& m = p->pages.data[k];
    if (m.identity != e->pageIdentity || m.explicitly) continue;
    void* page = m.page;
    page::methodsOf(page)->removeListener(c, page, p);
    break;
  }
  const Message m = request(c, kFreeEntry, e, reinterpret_cast<uintptr_t>(e));
  // Without a worker to free it (a stopped processor), the entry goes now.
  if (stoppingFlag(c, p) || !postRequest(p, m)) freeEntry(c, p, e);
}

namespace {

bool idle(const Entry* e) { return e->applied == e->requests && !e->stale && !e->fresh; }

// Entries unused for longer than the idle time-out, with nothing pending, go (fresh ones stay).
void retireIdle(Context* c, Processor* p, const Entry* requested) {
  const int64_t at = now(c);
  for (uint32_t k = p->entries.count; k-- > 0;) {
    Entry* e = p->entries.data[k];
    if (e != requested && e->lastUse && at - e->lastUse > p->idleTimeout && idle(e)) retire(c, p, e);
  }
}

// One retirement toward a limit: the least recently used entry (of the kind, for the text limit), taken
// only when idle. False when nothing could go.
bool retireOne(Context* c, Processor* p, const Entry* requested, bool textOnly) {
  Entry* pick = nullptr;
  for (uint32_t k = 0; k < p->entries.count; ++k) {
    Entry* e = p->entries.data[k];
    if (e == requested || e->fresh || (textOnly && e->kind != kText) || !e->lastUse) continue;
    if (!pick || (e->lastUse < pick->lastUse && idle(e))) pick = e;
  }
  if (!pick || !idle(pick)) return false;
  retire(c, p, pick);
  return true;
}

// Loaded entries, the requested one counted as loaded; retires idle ones past the limits. False when the
// requested entry, not loaded yet, would still exceed them.
bool withinLimits(Context* c, Processor* p, const Entry* requested) {
  auto loaded = [&](bool textOnly) {
    int32_t n = 0;
    for (uint32_t k = 0; k < p->entries.count; ++k) {
      const Entry* e = p->entries.data[k];
      if ((!e->fresh || e == requested) && (!textOnly || e->kind == kText)) ++n;
    }
    return n;
  };
  if (requested->kind == kText)
    while (loaded(true) > p->maxTextFields && retireOne(c, p, requested, true)) {
    }
  while (loaded(false) > p->maxFields && retireOne(c, p, requested, false)) {
  }
  if (!requested->fresh) return true;
  return loaded(false) <= p->maxFields && (requested->kind != kText || loaded(true) <= p->maxTextFields);
}

}  // namespace

int32_t process(Context* c, void* object, void* field, int32_t action, int32_t configureOnly) {
  Processor* p = self(object);
  QeDomNode* node = services(c)->dom->nodeOfObject(c, field);
  Located at;
  if (!node || !locate(c, node, &at)) {
    report(c, QE_INVALID_STATE);
    return 0;
  }
  int32_t kind = -1;
  if (!kindOf(c, field, &kind)) {
    report(c, QE_INVALID_STATE);
    return 0;
  }
  if (kind == kDrawing) return 1;
  if (action != QE_CONTENT_PROCESSOR_RECOGNIZE && !(action == QE_CONTENT_PROCESSOR_RECOGNIZE_THEN_BEAUTIFY && kind == kShape)) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  void* page = pageOfField(c, field);
  if (!page) {
    report(c, QE_INVALID_STATE);
    return 0;
  }
  std::lock_guard<std::recursive_mutex> lock(*p->stateLock);
  if (stoppingFlag(c, p) || cancelFlag(c, p)) {
    services(c)->memory->reportError(c, QE_INVALID_STATE,
                                     "Cannot start process: Content Processor is stopping or canceling");
    return 0;
  }
  // Canceled and failed entries start afresh.
  for (uint32_t k = p->entries.count; k-- > 0;) {
    Entry* e = p->entries.data[k];
    if (qeThreadServices(c)->compareAndSwap(&e->canceled, 1, 0)) retire(c, p, e);
  }
  const std::string key = keyOf(c, at);
  Entry* e = lookup(c, p, pageIdentity(page), key.c_str());
  if (!e) {
    std::string path;
    e = static_cast<Entry*>(allocate(c, sizeof(Entry)));
    if (!e) return 0;
    e->pageIdentity = pageIdentity(page);
    e->kind = kind;
    e->created = now(c);
    e->configurationHash = UINT32_MAX;
    e->applied = e->taken = e->requests = -1;
    e->previousAction = -1;
    e->fresh = 1;
    bool ok = pathOf(c, at, path) && (e->key = duplicateText(c, key.c_str())) && (e->path = duplicateText(c, path.c_str()));
    if (ok) ok = (e->field = hold(c, field)) != nullptr;
    if (ok) ok = (e->current = newChangeSet(c, p, e, changeset::kOwnsChanges, false)) &&
                (e->next = newChangeSet(c, p, e, changeset::kOwnsChanges, false));
    if (ok) ok = push(c, p->entries, e);
    if (!ok) {
      freeEntry(c, p, e);
      return 0;
    }
    if (!monitor(c, p, page, false)) {
      retire(c, p, e);
      return 0;
    }
  }
  e->lastUse = now(c);
  retireIdle(c, p, e);
  if (!withinLimits(c, p, e)) {
    // Not loaded: the listeners get a set that asks for processing later, through the worker.
    void* later = newChangeSet(c, p, e, changeset::kProcessRequired);
    if (!later) return 0;
    if (!postRequest(p, request(c, kResult, e, reinterpret_cast<uintptr_t>(later)))) {
      drop(c, later);
      return 0;
    }
    return 1;
  }
  Message m = request(c, kProcess, e, static_cast<uintptr_t>(action));
  m.configureOnly = configureOnly ? 1 : 0;
  // A request that cannot be started leaves the entry as it was: a field must not stay pending for a
  // request that was never posted.
  const int64_t requests = e->requests;
  const uint8_t fresh = e->fresh;
  const int32_t previous = e->previousAction;
  auto undo = [&] {
    e->requests = requests;
    e->fresh = fresh;
    e->previousAction = previous;
    // A new entry counts as pending until loaded: one that could not start is dropped at the next request.
    if (fresh) qeThreadServices(c)->compareAndSwap(&e->canceled, 0, 1);
    return 0;
  };
  if (e->fresh) {
    e->fresh = 0;
    if (!configureOnly) e->requests = 0;
    m.stamp = -1;
  } else {
    // A configure-only request delivers no result: counting it would leave the field pending for good.
    if (!configureOnly) ++e->requests;
    e->previousAction = action;
    m.stamp = e->applied;
  }
  if (!configureOnly && !e->startSent && !sendStart(c, p, page, node, e, true)) return undo();
  if (!postRequest(p, m)) {
    undo();
    if (e->startSent) sendEnd(c, p, page, node, e, true, true);
    return 0;
  }
  return 1;
}

int32_t refreshResources(Context* c, void* object, void* field) {
  Processor* p = self(object);
  QeDomNode* node = services(c)->dom->nodeOfObject(c, field);
  Located at;
  int32_t kind = -1;
  if (!node || !locate(c, node, &at) || !kindOf(c, field, &kind)) {
    report(c, QE_INVALID_STATE);
    return 0;
  }
  if (kind == kDrawing) return 1;
  std::lock_guard<std::recursive_mutex> lock(*p->stateLock);
  if (stoppingFlag(c, p)) {
    report(c, QE_INVALID_STATE);
    return 0;
  }
  Entry* e = findEntry(c, p, field);
  if (!e) return 1;
  return postRequest(p, request(c, kDropRecognizers, e, reinterpret_cast<uintptr_t>(e))) ? 1 : 0;
}

namespace {

bool canceled(Context* c, Processor* p, Entry* e) {
  return cancelFlag(c, p) || __atomic_load_n(&e->canceled, __ATOMIC_ACQUIRE);
}

// The recognizer of the field's kind, made on first use. No recognizer type is a failure of the request:
// the listeners hear the error and the end, never a result.
bool setUp(Context* c, Processor* p, Entry* e, void* page) {
  if (e->recognizer) return true;
  const int32_t type = recognizerType(e->kind);
  const QeTypeDescriptor* descriptor = type >= 0 ? services(c)->types->lookupType(c, type) : nullptr;
  void* recognizer = descriptor ? services(c)->types->createObject(c, type) : nullptr;
  if (recognizer) hold(c, recognizer);
  if (!recognizer || !implementation(c, recognizer, QE_IContentFieldProcessor)) {
    drop(c, recognizer);
    char text[96];
    std::snprintf(text, sizeof text, "; no recognizer can process fields of type %d here", static_cast<int>(e->kind));
    services(c)->memory->reportError(c, QE_NO_SUCH_TYPE, nullptr);
    appendError(c, p, text);
    return false;
  }
  if (canceled(c, p, e)) {
    drop(c, recognizer);
    return false;
  }
  notify(c, p, [&](void* l, const QeContentProcessorListenerImpl* t) {
    if (t->onRecognizerCreated) t->onRecognizerCreated(c, l, page, e->field, recognizer);
  });
  QeContentFieldConfiguration conf{};
  const QeContentFieldImpl* ft = fieldTable(c, e->field);
  if (!ft || !ft->getConfiguration || !ft->getConfiguration(c, e->field, &conf) ||
      (!(conf.bundle && conf.name) && !conf.text)) {
    appendError(c, p, "Missing both configuration bundle and configuration script.\n");
    drop(c, recognizer);
    return false;
  }
  bool configured = true;
  notify(c, p, [&](void* l, const QeContentProcessorListenerImpl* t) {
    if (configured && t->onConfigured && !t->onConfigured(c, l, page, e->field, nullptr)) configured = false;
  });
  if (!configured) {
    drop(c, recognizer);
    return false;
  }
  e->recognizer = recognizer;
  return true;
}

int32_t progress(uint32_t done, uint32_t total, void* user) {
  auto** pair = static_cast<void**>(user);
  Processor* p = self(pair[0]);
  auto* e = static_cast<Entry*>(pair[1]);
  Context* c = p->context;
  if (canceled(c, p, e)) return 0;
  const float value = total ? static_cast<float>(done) / static_cast<float>(total) : 1.0f;
  void* page = entryPage(p, e);
  notify(c, p, [&](void* l, const QeContentProcessorListenerImpl* t) {
    if (t->onProgress) t->onProgress(c, l, page, e->field, value);
  });
  return 1;
}

void fail(Context* c, Processor* p, Entry* e, void* page) {
  int32_t code = errorCode(c);
  if (!code) code = QE_INTERNAL_ERROR;
  std::lock_guard<std::recursive_mutex> lock(*p->stateLock);
  qeThreadServices(c)->compareAndSwap(&e->canceled, 0, 1);
  QeDomNode* node = services(c)->dom->nodeOfObject(c, e->field);
  if (node && page) {
    push(c, p->notifying, node);
    notify(c, p, [&](void* l, const QeContentProcessorListenerImpl* t) {
      if (t->onError) t->onError(c, l, page, e->field, code, p->errorText ? p->errorText : "");
    });
    --p->notifying.count;
    sendEnd(c, p, page, node, e, true, true);
  }
  release(c, p->errorText);
  p->errorText = nullptr;
}

}  // namespace

void handleProcess(Context* c, Processor* p, const Message& m) {
  auto* e = reinterpret_cast<Entry*>(m.entry);
  clearError(c);
  if (canceled(c, p, e)) {
    qeThreadServices(c)->compareAndSwap(&e->canceled, 0, 1);
    drop(c, m.changeSet);
    return;
  }
  drop(c, m.changeSet);
  void* page = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(*p->stateLock);
    page = hold(c, entryPage(p, e));
  }
  QeContentFieldConfiguration conf{};
  const QeContentFieldImpl* ft = fieldTable(c, e->field);
  const uint32_t hash = ft && ft->getConfiguration && ft->getConfiguration(c, e->field, &conf) ? configurationHash(conf) : 0;
  clearError(c);
  if (hash != e->configurationHash || m.configureOnly) {
    drop(c, e->recognizer);
    e->recognizer = nullptr;
    e->configurationHash = hash;
  }
  bool ok = setUp(c, p, e, page);
  if (ok && canceled(c, p, e)) {
    drop(c, page);
    return;
  }
  if (ok && !m.configureOnly) {
    void* result = newChangeSet(c, p, e, changeset::kOwnsChanges);
    const auto* run = static_cast<const QeContentFieldProcessorImpl*>(
        implementation(c, e->recognizer, QE_IContentFieldProcessor));
    void* ink = page ? page::methodsOf(page)->getInk(c, page) : nullptr;
    void* const record[5] = {e->field, ink, nullptr, nullptr, nullptr};
    void* user[2] = {p, e};
    ok = result && run && run->process(c, e->recognizer, record, progress, user);
    if (ok && !canceled(c, p, e) && !stoppingFlag(c, p)) {
      notify(c, p, [&](void* l, const QeContentProcessorListenerImpl* t) {
        if (t->onResultAvailable) t->onResultAvailable(c, l, page, e->field, result);
      });
    }
    drop(c, result);
  }
  if (!ok && !canceled(c, p, e)) fail(c, p, e, page);
  drop(c, page);
}

void handleResult(Context* c, Processor* p, const Message& m) {
  auto* e = reinterpret_cast<Entry*>(m.entry);
  void* result = reinterpret_cast<void*>(m.argument);
  if (!canceled(c, p, e)) {
    void* page = nullptr;
    {
      std::lock_guard<std::recursive_mutex> lock(*p->stateLock);
      page = hold(c, entryPage(p, e));
    }
    notify(c, p, [&](void* l, const QeContentProcessorListenerImpl* t) {
      if (t->onResultAvailable) t->onResultAvailable(c, l, page, e->field, result);
    });
    drop(c, page);
  } else {
    qeThreadServices(c)->compareAndSwap(&e->canceled, 0, 1);
  }
  drop(c, result);
}

}  // namespace doc::processor
