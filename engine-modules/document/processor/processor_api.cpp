// QE_IContentProcessorPriv (3237), the processor's function interface, and the invokers through which the
// processor reaches a client's QE_IContentProcessorListener (3238) table.
#include "interfaces/client_call.h"
#include "processor/processor.h"

namespace doc {
namespace {

using namespace api;
using processor::Methods;

struct Target {
  Context* c = nullptr;
  void* processor = nullptr;
  const Methods* m = nullptr;
};

bool enter(QeRef engine, QeRef reference, Target& t) {
  t.c = entryContext(engine);
  if (!t.c) return false;
  t.processor = reference ? services(t.c)->references->resolveReference(t.c, reference) : nullptr;
  if (!t.processor) {
    if (!reference) report(t.c, QE_INVALID_USER_BUFFER);
    return false;
  }
  if (!isA(t.c, t.processor, QE_ContentProcessor)) {
    services(t.c)->memory->reportError(t.c, QE_INVALID_OPERATION, "target is not a qeContentProcessor");
    return false;
  }
  t.m = processor::methodsOf(t.processor);
  return true;
}

// A further reference argument: resolved, and of the kind the entry wants (INVALID_OBJECT otherwise).
void* argument(Target& t, QeRef reference, int32_t kind) {
  if (!reference) {
    report(t.c, QE_INVALID_USER_BUFFER);
    return nullptr;
  }
  void* object = services(t.c)->references->resolveReference(t.c, reference);
  if (!object) return nullptr;
  const bool fits = kind == QE_DomNode ? isA(t.c, object, QE_DomNode) && implementation(t.c, object, QE_IContentFieldPriv)
                                       : kind < 0 || isA(t.c, object, kind);
  if (!fits) {
    report(t.c, QE_INVALID_OBJECT);
    return nullptr;
  }
  return object;
}

int32_t addListener(QeRef e, QeRef p, QeRef listener) {
  Target t;
  if (!enter(e, p, t)) return 0;
  void* l = argument(t, listener, -1);
  return l ? t.m->addListener(t.c, t.processor, l) : 0;
}
int32_t removeListener(QeRef e, QeRef p, QeRef listener) {
  Target t;
  if (!enter(e, p, t)) return 0;
  void* l = argument(t, listener, -1);
  return l ? t.m->removeListener(t.c, t.processor, l) : 0;
}
QeRef getConfigurationManager(QeRef e, QeRef p) {
  Target t;
  if (!enter(e, p, t)) return nullptr;
  void* manager = t.m->getConfigurationManager(t.c, t.processor);
  return manager ? services(t.c)->references->newReference(t.c, manager, 0) : nullptr;
}
int32_t process(QeRef e, QeRef p, QeRef field, int32_t action) {
  Target t;
  if (!enter(e, p, t)) return 0;
  void* f = argument(t, field, QE_DomNode);
  return f ? t.m->process(t.c, t.processor, f, action, 0) : 0;
}
int32_t configure(QeRef e, QeRef p, QeRef field, int32_t action) {
  Target t;
  if (!enter(e, p, t)) return 0;
  void* f = argument(t, field, QE_DomNode);
  return f ? t.m->configure(t.c, t.processor, f, action) : 0;
}
int32_t sync(QeRef e, QeRef p) {
  Target t;
  return enter(e, p, t) ? t.m->sync(t.c, t.processor) : 0;
}
int32_t cancel(QeRef e, QeRef p) {
  Target t;
  return enter(e, p, t) ? t.m->cancel(t.c, t.processor) : 0;
}
int32_t isCanceling(QeRef e, QeRef p) {
  Target t;
  return enter(e, p, t) ? t.m->isCanceling(t.c, t.processor) : -1;
}
int32_t isProcessPending(QeRef e, QeRef p, QeRef field) {
  Target t;
  if (!enter(e, p, t)) return -1;
  void* f = argument(t, field, QE_DomNode);
  int32_t answer = 0;
  return f && t.m->isProcessPending(t.c, t.processor, f, &answer) ? answer : -1;
}
int32_t isProcessPendingOnPage(QeRef e, QeRef p, QeRef page) {
  Target t;
  if (!enter(e, p, t)) return -1;
  void* pg = argument(t, page, QE_Page);
  int32_t answer = 0;
  return pg && t.m->isProcessPendingOnPage(t.c, t.processor, pg, &answer) ? answer : -1;
}
int32_t monitorPage(QeRef e, QeRef p, QeRef page) {
  Target t;
  if (!enter(e, p, t)) return 0;
  void* pg = argument(t, page, QE_Page);
  return pg ? t.m->monitorPage(t.c, t.processor, pg) : 0;
}
int32_t unMonitorPage(QeRef e, QeRef p, QeRef page) {
  Target t;
  if (!enter(e, p, t)) return 0;
  void* pg = argument(t, page, QE_Page);
  return pg ? t.m->unMonitorPage(t.c, t.processor, pg) : 0;
}
int32_t refreshResources(QeRef e, QeRef p, QeRef field) {
  Target t;
  if (!enter(e, p, t)) return 0;
  void* f = argument(t, field, QE_DomNode);
  return f ? t.m->refreshResources(t.c, t.processor, f) : 0;
}

// ---- invokers

using Client = QeIContentProcessorListener;
#define CLIENT_ARGS call.user(), call.self()

template <typename Slot, typename Invoke>
void invoke(Context* c, void* listener, Slot Client::*slot, Invoke body) {
  ClientCall call(c, listener, QE_IContentProcessorListener);
  const Client* t = call.table<Client>();
  if (!t || !(t->*slot)) return;
  body(call, t->*slot);
}

void onAttached(Context* c, void* l, void* processor) {
  invoke(c, l, &Client::onAttached, [&](ClientCall& call, auto fn) {
    QeRef p = call.ref(processor);
    if (call.ok()) fn(CLIENT_ARGS, p);
  });
}
void onDetached(Context* c, void* l, void* processor) {
  invoke(c, l, &Client::onDetached, [&](ClientCall& call, auto fn) {
    QeRef p = call.ref(processor);
    if (call.ok()) fn(CLIENT_ARGS, p);
  });
}
void onRecognizerCreated(Context* c, void* l, void* page, void* field, void* recognizer) {
  invoke(c, l, &Client::onRecognizerCreated, [&](ClientCall& call, auto fn) {
    QeRef p = call.ref(page), f = call.ref(field), r = call.ref(recognizer);
    if (call.ok()) fn(CLIENT_ARGS, p, f, r);
  });
}
// A listener without the slot, or one that cannot be reached, does not fail the configuration.
int32_t onConfigured(Context* c, void* l, void* page, void* field, void* configurer) {
  int32_t answer = 1;
  invoke(c, l, &Client::onConfigured, [&](ClientCall& call, auto fn) {
    QeRef p = call.ref(page), f = call.ref(field), k = configurer ? call.ref(configurer) : nullptr;
    if (call.ok()) answer = fn(CLIENT_ARGS, p, f, k);
  });
  return answer;
}
void onProgress(Context* c, void* l, void* page, void* field, float progress) {
  invoke(c, l, &Client::onProgress, [&](ClientCall& call, auto fn) {
    QeRef p = call.ref(page), f = call.ref(field);
    if (call.ok()) fn(CLIENT_ARGS, p, f, progress);
  });
}
void onResultAvailable(Context* c, void* l, void* page, void* field, void* result) {
  invoke(c, l, &Client::onResultAvailable, [&](ClientCall& call, auto fn) {
    QeRef p = call.ref(page), f = call.ref(field), r = result ? call.ref(result) : nullptr;
    if (call.ok()) fn(CLIENT_ARGS, p, f, r);
  });
}
// Both error slots when both are there, the plain one first; the text goes in the default charset.
void onError(Context* c, void* l, void* page, void* field, int32_t code, const char* text) {
  invoke(c, l, &Client::onError, [&](ClientCall& call, auto fn) {
    QeRef p = call.ref(page), f = call.ref(field);
    if (call.ok()) fn(CLIENT_ARGS, p, f, code);
  });
  invoke(c, l, &Client::onErrorEx, [&](ClientCall& call, auto fn) {
    QeRef p = call.ref(page), f = call.ref(field), cs = nullptr;
    _qeString message{nullptr, 0};
    if (call.text(text ? text : "", &cs, &message) && call.ok()) fn(CLIENT_ARGS, p, f, code, cs, message.bytes);
  });
}
void onFieldStart(Context* c, void* l, void* page, void* field) {
  invoke(c, l, &Client::onFieldProcessingStart, [&](ClientCall& call, auto fn) {
    QeRef p = call.ref(page), f = call.ref(field);
    if (call.ok()) fn(CLIENT_ARGS, p, f);
  });
}
void onAreaStart(Context* c, void* l, void* page, void* area) {
  invoke(c, l, &Client::onActiveAreaProcessingStart, [&](ClientCall& call, auto fn) {
    QeRef p = call.ref(page), a = call.ref(area);
    if (call.ok()) fn(CLIENT_ARGS, p, a);
  });
}
void onPageStart(Context* c, void* l, void* page) {
  invoke(c, l, &Client::onPageProcessingStart, [&](ClientCall& call, auto fn) {
    QeRef p = call.ref(page);
    if (call.ok()) fn(CLIENT_ARGS, p);
  });
}
void onFieldEnd(Context* c, void* l, void* page, void* field) {
  invoke(c, l, &Client::onFieldProcessingEnd, [&](ClientCall& call, auto fn) {
    QeRef p = call.ref(page), f = call.ref(field);
    if (call.ok()) fn(CLIENT_ARGS, p, f);
  });
}
void onAreaEnd(Context* c, void* l, void* page, void* area) {
  invoke(c, l, &Client::onActiveAreaProcessingEnd, [&](ClientCall& call, auto fn) {
    QeRef p = call.ref(page), a = call.ref(area);
    if (call.ok()) fn(CLIENT_ARGS, p, a);
  });
}
void onPageEnd(Context* c, void* l, void* page) {
  invoke(c, l, &Client::onPageProcessingEnd, [&](ClientCall& call, auto fn) {
    QeRef p = call.ref(page);
    if (call.ok()) fn(CLIENT_ARGS, p);
  });
}
#undef CLIENT_ARGS

}  // namespace

const QeIContentProcessorPriv kContentProcessorApi = {
    addListener,      removeListener, getConfigurationManager, process,     sync,          cancel,          isCanceling,
    isProcessPending, isProcessPendingOnPage, configure,       monitorPage, unMonitorPage, refreshResources};
const QeContentProcessorListenerImpl kContentProcessorInvokers = {
    onAttached,  onDetached,   onRecognizerCreated, onConfigured, onProgress, onResultAvailable, onError,
    onFieldStart, onAreaStart, onPageStart,         onFieldEnd,   onAreaEnd,  onPageEnd};

}  // namespace doc
