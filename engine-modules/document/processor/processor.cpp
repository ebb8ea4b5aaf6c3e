// The content processor object: construction, properties, the worker thread and its request queue, the
// listener registry, stop, sync and cancel.
#include "processor/processor.h"

#include <new>
#include <vector>

#include "module/tables.h"

namespace doc::processor {
namespace {

constexpr uint32_t kQueueCapacity = 1000;

const QeThreadServices* threads(Context* c) { return qeThreadServices(c); }

bool swap(uint32_t* word, uint32_t expected, uint32_t desired, Context* c) {
  return threads(c)->compareAndSwap(word, expected, desired) != 0;
}
bool flag(Context* c, uint32_t* word) {
  // A swap with equal values reads the word atomically.
  return swap(word, 1, 1, c);
}

bool postMessage(Processor* p, const Message& m) { return p->queue && threads(p->context)->postMessage(p->queue, &m); }

// The engine's interface of objects that run a thread of their own.
constexpr int32_t kActiveObjectInterface = 6;

}  // namespace

int64_t now(Context* c) { return threads(c)->monotonicTime(); }

bool onWorker(const Processor* p) {
  const uint32_t worker = __atomic_load_n(&p->workerId, __ATOMIC_ACQUIRE);
  return worker != 0 && worker == qeThreadServices(p->context)->currentThreadId();
}

void appendError(Context* c, Processor* p, const char* text) {
  if (!text || !*text) return;
  const size_t had = p->errorText ? std::strlen(p->errorText) : 0, more = std::strlen(text);
  char* grown = static_cast<char*>(allocate(c, static_cast<uint32_t>(had + more + 1)));
  if (!grown) return;
  if (had) std::memcpy(grown, p->errorText, had);
  std::memcpy(grown + had, text, more + 1);
  release(c, p->errorText);
  p->errorText = grown;
}

// ---- listener registry

void beginNotification(Processor* p) {
  std::lock_guard<std::mutex> lock(*p->listenerLock);
  ++p->notificationDepth;
}

namespace {
int32_t indexOf(const Array<ListenerPair>& a, const void* object) {
  for (uint32_t k = 0; k < a.count; ++k)
    if (a.data[k].object == object) return static_cast<int32_t>(k);
  return -1;
}
void takeOut(Array<ListenerPair>& a, uint32_t index) {
  for (uint32_t k = index + 1; k < a.count; ++k) a.data[k - 1] = a.data[k];
  --a.count;
}
}  // namespace

void endNotification(Context* c, Processor* p) {
  Array<ListenerPair> released{};
  {
    std::lock_guard<std::mutex> lock(*p->listenerLock);
    if (--p->notificationDepth > 0) return;
    released = p->pendingRemovals;
    p->pendingRemovals = Array<ListenerPair>{};
    for (uint32_t k = 0; k < released.count; ++k) {
      const int32_t at = indexOf(p->listeners, released.data[k].object);
      if (at >= 0) takeOut(p->listeners, static_cast<uint32_t>(at));
    }
    for (uint32_t k = 0; k < p->pendingAdditions.count; ++k) {
      // Room was not reserved: a failed growth drops the addition (and its hold) rather than the registry.
      if (!push(c, p->listeners, p->pendingAdditions.data[k])) drop(c, p->pendingAdditions.data[k].object);
    }
    p->pendingAdditions.count = 0;
  }
  for (uint32_t k = 0; k < released.count; ++k) drop(c, released.data[k].object);
  freeArray(c, released);
}

namespace {

const QeContentProcessorListenerImpl* listenerTable(Context* c, void* listener) {
  return static_cast<const QeContentProcessorListenerImpl*>(implementation(c, listener, QE_IContentProcessorListener));
}

int32_t addListener(Context* c, void* object, void* listener) {
  Processor* p = self(object);
  const QeContentProcessorListenerImpl* table = listenerTable(c, listener);
  if (!table) {
    report(c, QE_INVALID_OBJECT);
    return 0;
  }
  {
    std::lock_guard<std::mutex> lock(*p->listenerLock);
    const bool registered = indexOf(p->listeners, listener) >= 0;
    if (p->notificationDepth == 0) {
      if (registered) {
        report(c, QE_INVALID_STATE);
        return 0;
      }
      if (!push(c, p->listeners, ListenerPair{listener, table})) return 0;
      hold(c, listener);
    } else {
      const int32_t removal = indexOf(p->pendingRemovals, listener);
      if (registered && removal >= 0) {
        drop(c, p->pendingRemovals.data[removal].object);
        takeOut(p->pendingRemovals, static_cast<uint32_t>(removal));
      } else if (registered || indexOf(p->pendingAdditions, listener) >= 0) {
        report(c, QE_INVALID_STATE);
        return 0;
      } else {
        if (!push(c, p->pendingAdditions, ListenerPair{listener, table})) return 0;
        hold(c, listener);
      }
    }
  }
  if (table->onAttached) table->onAttached(c, listener, object);
  return 1;
}

int32_t removeListener(Context* c, void* object, void* listener) {
  Processor* p = self(object);
  const QeContentProcessorListenerImpl* table = listenerTable(c, listener);
  if (!table) {
    report(c, QE_INVALID_OBJECT);
    return 0;
  }
  void* released = nullptr;
  {
    std::lock_guard<std::mutex> lock(*p->listenerLock);
    const int32_t at = indexOf(p->listeners, listener);
    const int32_t added = indexOf(p->pendingAdditions, listener);
    if (p->notificationDepth == 0) {
      if (at < 0) {
        report(c, QE_INVALID_STATE);
        return 0;
      }
      takeOut(p->listeners, static_cast<uint32_t>(at));
      released = listener;
    } else if (added >= 0) {
      takeOut(p->pendingAdditions, static_cast<uint32_t>(added));
      released = listener;
    } else if (at >= 0 && indexOf(p->pendingRemovals, listener) < 0) {
      // The pending removal keeps a hold of its own until the pass ends.
      if (!push(c, p->pendingRemovals, ListenerPair{listener, table})) return 0;
      hold(c, listener);
    } else {
      report(c, QE_INVALID_STATE);
      return 0;
    }
  }
  if (table->onDetached) table->onDetached(c, listener, object);
  drop(c, released);
  return 1;
}

void* getConfigurationManager(Context*, void* object) { return self(object)->configurationManager; }

// ---- worker

void reply(Processor* p, const Message& m, int64_t stamp) {
  auto* replies = reinterpret_cast<QeMessageQueue*>(m.argument);
  if (replies) threads(p->context)->postMessage(replies, &stamp);
}

void handle(Context* c, Processor* p, const Message& m) {
  switch (m.kind) {
    case kProcess: handleProcess(c, p, m); break;
    case kResult: handleResult(c, p, m); break;
    case kFreeEntry: {
      std::lock_guard<std::recursive_mutex> lock(*p->stateLock);
      freeEntry(c, p, reinterpret_cast<Entry*>(m.argument));
      break;
    }
    case kDropRecognizers: {
      std::lock_guard<std::recursive_mutex> lock(*p->stateLock);
      auto* e = reinterpret_cast<Entry*>(m.argument);
      drop(c, e->recognizer);
      e->recognizer = nullptr;
      break;
    }
    case kSync: reply(p, m, now(c)); break;
    case kCancel:
      // Three replies: the canceller takes the first, ends the entries, then takes the other two, so the
      // worker waits here until the cancel is through.
      for (int k = 0; k < 3; ++k) reply(p, m, now(c));
      break;
    default: break;
  }
}

// Workers whose processor went on their own thread: nobody waited for them then, so the next processor made
// or destroyed elsewhere does.
std::mutex gOrphanLock;
std::vector<QeThread*> gOrphans;

void orphan(QeThread* worker) {
  std::lock_guard<std::mutex> lock(gOrphanLock);
  gOrphans.push_back(worker);
}
void reapOrphans(Context* c) {
  std::vector<QeThread*> taken;
  {
    std::lock_guard<std::mutex> lock(gOrphanLock);
    const uint32_t me = threads(c)->currentThreadId();
    for (auto it = gOrphans.begin(); it != gOrphans.end();) {
      if (threads(c)->threadId(*it) == me) {
        ++it;
        continue;
      }
      taken.push_back(*it);
      it = gOrphans.erase(it);
    }
  }
  for (QeThread* t : taken) threads(c)->joinThread(c, t);
}

// The worker's own hold while it handles a message: when the message let every other hold go, the worker
// is the processor's last holder.
bool lastHolder(Context* c, void* object) {
  const uint32_t counts = services(c)->holds->getHoldCount(c, object);
  return (counts >> 16) <= 1 && (counts & 0xFFFFu) == 0;
}

void workerMain(void* argument) {
  Processor* p = self(argument);
  Context* c = p->context;
  __atomic_store_n(&p->workerId, threads(c)->currentThreadId(), __ATOMIC_RELEASE);
  auto* received = static_cast<Message*>(services(c)->memory->allocateArray(c, sizeof(Message), kQueueCapacity));
  auto* batch = static_cast<Message*>(services(c)->memory->allocateArray(c, sizeof(Message), kQueueCapacity));
  bool quit = !received || !batch;
  // Once the last holder, the worker handles what is left and then lets the processor go itself.
  bool last = false;
  while (!quit) {
    const int32_t n = threads(c)->receiveMessages(p->queue, received, kQueueCapacity, last ? 0 : QE_WAIT_FOREVER);
    if (n < 0 || (n == 0 && last)) break;
    uint32_t size = 0;
    for (int32_t k = 0; k < n; ++k) {
      if (received[k].entry == kTaken) continue;
      const Message first = received[k];
      batch[size++] = first;
      received[k].entry = kTaken;
      for (int32_t j = k + 1; j < n; ++j) {
        Message& later = received[j];
        if (later.entry == kTaken) continue;
        const bool same = later.kind == first.kind && later.entry == first.entry;
        if (same) {
          batch[size++] = later;
          later.entry = kTaken;
        } else if (later.kind == kSync || later.kind == kCancel) {
          break;
        }
      }
    }
    for (uint32_t k = 0; k < size && !quit; ++k) {
      if (batch[k].kind == kQuit) {
        quit = true;
        break;
      }
      // A result's change set holds the processor, so the processor is alive for sure while one is
      // handled; dropping the set may leave the worker's hold as the last one.
      const bool held = !last && batch[k].kind == kResult && hold(c, p);
      // Consecutive requests for one entry are recognised once, by the last of them.
      if (batch[k].kind == kProcess && batch[k].changeSet && k + 1 < size && batch[k + 1].kind == kProcess &&
          batch[k + 1].entry == batch[k].entry && batch[k + 1].argument == QE_CONTENT_PROCESSOR_RECOGNIZE &&
          batch[k + 1].configureOnly == batch[k].configureOnly) {
        drop(c, batch[k].changeSet);
      } else {
        handle(c, p, batch[k]);
      }
      if (held) {
        if (lastHolder(c, p))
          last = true;
        else
          drop(c, p);
      }
    }
  }
  release(c, received);
  release(c, batch);
  // The processor is destroyed here, on its own worker; nothing of it is read afterwards.
  if (last) drop(c, p);
}

// ---- stop, sync, cancel

void stop(Context* c, void* object) {
  Processor* p = self(object);
  {
    std::lock_guard<std::recursive_mutex> lock(*p->stateLock);
    if (!swap(&p->stopping, 0, 1, c)) return;
  }
  if (p->stopCancels) swap(&p->canceling, 0, 1, c);
  if (!p->worker) return;
  if (onWorker(p)) {
    // The worker cannot wait for itself: it ends right after this, and another thread joins it.
    orphan(p->worker);
    p->worker = nullptr;
    return;
  }
  postMessage(p, request(c, kQuit, nullptr, 0));
  threads(c)->joinThread(c, p->worker);
  p->worker = nullptr;
}

int32_t isWorkerThread(Context*, void* object) { return onWorker(self(object)) ? 1 : 0; }

int32_t sync(Context* c, void* object) {
  Processor* p = self(object);
  if (flag(c, &p->stopping) || flag(c, &p->canceling)) {
    report(c, QE_INVALID_STATE);
    return 0;
  }
  if (onWorker(p)) {
    // The worker would wait for itself.
    report(c, QE_NOT_PERMITTED_FROM_THIS_THREAD);
    return 0;
  }
  QeMessageQueue* replies = threads(c)->createQueue(c, sizeof(int64_t), 1);
  if (!replies) return 0;
  const Message m = request(c, kSync, nullptr, reinterpret_cast<uintptr_t>(replies));
  int64_t answer = 0;
  const bool ok = postMessage(p, m) && threads(c)->receiveMessages(replies, &answer, 1, QE_WAIT_FOREVER) == 1;
  threads(c)->destroyQueue(replies);
  return ok ? 1 : 0;
}

int32_t cancel(Context* c, void* object) {
  Processor* p = self(object);
  {
    std::lock_guard<std::recursive_mutex> lock(*p->stateLock);
    if (flag(c, &p->stopping)) {
      services(c)->memory->reportError(c, QE_INVALID_STATE, "Cancel called while destroying ContentProcessor");
      return 0;
    }
    if (!swap(&p->canceling, 0, 1, c)) return 1;
  }
  if (onWorker(p)) {
    swap(&p->canceling, 1, 0, c);
    report(c, QE_NOT_PERMITTED_FROM_THIS_THREAD);
    return 0;
  }
  QeMessageQueue* replies = threads(c)->createQueue(c, sizeof(int64_t), 1);
  if (!replies) {
    swap(&p->canceling, 1, 0, c);
    return 0;
  }
  const Message m = request(c, kCancel, nullptr, reinterpret_cast<uintptr_t>(replies));
  int64_t answer = 0;
  bool ok = postMessage(p, m) && threads(c)->receiveMessages(replies, &answer, 1, QE_WAIT_FOREVER) == 1;
  if (ok) {
    std::lock_guard<std::recursive_mutex> lock(*p->stateLock);
    for (uint32_t k = 0; k < p->entries.count; ++k) {
      Entry* e = p->entries.data[k];
      swap(&e->canceled, 0, 1, c);
      e->stale = 0;
      e->applied = e->requests;
      void* page = nullptr;
      for (uint32_t j = 0; j < p->pages.count; ++j)
        if (p->pages.data[j].identity == e->pageIdentity) page = p->pages.data[j].page;
      // Only fields whose start was told get an end: a failed request has already ended its field.
      QeDomNode* node = services(c)->dom->nodeOfObject(c, e->field);
      if (page && node && e->startSent && !sendEnd(c, p, page, node, e, true, true) &&
          errorCode(c) == QE_INVALID_ARGUMENT)
        clearError(c);
    }
  }
  swap(&p->canceling, 1, 0, c);
  if (ok) {
    ok = threads(c)->receiveMessages(replies, &answer, 1, QE_WAIT_FOREVER) == 1;
    ok = threads(c)->receiveMessages(replies, &answer, 1, QE_WAIT_FOREVER) == 1 && ok;
  }
  threads(c)->destroyQueue(replies);
  return ok ? 1 : 0;
}

int32_t isCanceling(Context* c, void* object) {
  Processor* p = self(object);
  std::lock_guard<std::recursive_mutex> lock(*p->stateLock);
  return flag(c, &p->canceling) ? 1 : 0;
}

int32_t configure(Context* c, void* object, void* field, int32_t action) {
  return process(c, object, field, action, 1);
}

// ---- user object host

int32_t bind(Context* c, void* object, void* user) {
  Processor* p = self(object);
  if (user && hold(c, user) != user) return 0;
  drop(c, p->userObject);
  p->userObject = user;
  return 1;
}
void* getBoundObject(Context*, void* object) { return self(object)->userObject; }

// ---- construction and destruction

void destroy(Context* c, void* object) {
  Processor* p = self(object);
  if (p->stateLock) stop(c, object);
  if (p->stateLock) unregisterPages(c, p);
  dropPages(c, p);
  freeArray(c, p->notifying);
  if (p->queue) threads(c)->destroyQueue(p->queue);
  p->queue = nullptr;
  for (uint32_t k = 0; k < p->entries.count; ++k) freeEntry(c, p, p->entries.data[k]);
  freeArray(c, p->entries);
  drop(c, p->userObject);
  drop(c, p->configurationManager);
  release(c, p->errorText);
  for (Array<ListenerPair>* a : {&p->listeners, &p->pendingAdditions, &p->pendingRemovals}) {
    for (uint32_t k = 0; k < a->count; ++k) drop(c, a->data[k].object);
    freeArray(c, *a);
  }
  delete p->stateLock;
  delete p->listenerLock;
  p->stateLock = nullptr;
  p->listenerLock = nullptr;
  p->userObject = p->configurationManager = nullptr;
  p->errorText = nullptr;
  destroyBase(c, object, QE_UserObjectBase);
  reapOrphans(c);
}

int32_t constructWithParams(Context* c, void* object, const void* parameters, int32_t byteSize) {
  reapOrphans(c);
  if (!beginConstruction<Processor, QeContentProcessorParameters>(c, object, parameters, byteSize, QE_UserObjectBase))
    return 0;
  Processor* p = self(object);
  const auto* block = static_cast<const QeContentProcessorParameters*>(parameters);
  p->context = c;
  bool ok = true;
  if (block->configurationManager) {
    void* manager = services(c)->references->resolveReference(c, block->configurationManager);
    ok = manager && isA(c, manager, QE_ConfigurationManager);
    if (manager && !ok) report(c, QE_INVALID_OBJECT);
    if (ok) p->configurationManager = hold(c, manager);
  } else {
    void* manager = services(c)->types->createObject(c, QE_ConfigurationManager);
    ok = manager != nullptr;
    if (ok) p->configurationManager = hold(c, manager);
  }
  if (ok) ok = (p->queue = threads(c)->createQueue(c, sizeof(Message), kQueueCapacity)) != nullptr;
  p->stopCancels = block->stopCancels;
  p->maxTextFields = 16;
  p->maxFields = 20;
  p->idleTimeout = 30000000;
  if (ok) {
    p->stateLock = new (std::nothrow) std::recursive_mutex;
    p->listenerLock = new (std::nothrow) std::mutex;
    ok = p->stateLock && p->listenerLock;
    if (!ok) report(c, QE_OUT_OF_MEMORY);
  }
  if (ok) {
    p->worker = threads(c)->startThread(c, "qeContentProc", workerMain, object);
    ok = p->worker != nullptr;
    // The worker stores the same id itself: both writes are atomic.
    if (ok) __atomic_store_n(&p->workerId, threads(c)->threadId(p->worker), __ATOMIC_RELEASE);
  }
  if (!ok) return failConstruction(c, object, destroy);
  return 1;
}

int32_t construct(Context* c, void* object) {
  const QeContentProcessorParameters none{};
  return constructWithParams(c, object, &none, sizeof none);
}

// ---- properties

int32_t getMaxFields(Context*, void* h, void* b) { std::memcpy(b, &self(h)->maxFields, 4); return 1; }
int32_t setMaxFields(Context*, void* h, const void* b) { std::memcpy(&self(h)->maxFields, b, 4); return 1; }
int32_t getMaxText(Context*, void* h, void* b) { std::memcpy(b, &self(h)->maxTextFields, 4); return 1; }
int32_t setMaxText(Context*, void* h, const void* b) { std::memcpy(&self(h)->maxTextFields, b, 4); return 1; }
int32_t getIdle(Context*, void* h, void* b) { std::memcpy(b, &self(h)->idleTimeout, 8); return 1; }
int32_t setIdle(Context*, void* h, const void* b) { std::memcpy(&self(h)->idleTimeout, b, 8); return 1; }
int32_t getCheck(Context*, void* h, void* b) { std::memcpy(b, &self(h)->checkTextStructure, 1); return 1; }
int32_t setCheck(Context*, void* h, const void* b) { std::memcpy(&self(h)->checkTextStructure, b, 1); return 1; }
int32_t getCount(Context*, void* h, void* b) {
  Processor* p = self(h);
  std::lock_guard<std::recursive_mutex> lock(*p->stateLock);
  const int32_t n = static_cast<int32_t>(p->entries.count);
  std::memcpy(b, &n, 4);
  return 1;
}

const QePropertyDescriptor kProperties[5] = {
    {QE_CONTENT_PROCESSOR_MAX_FIELDS, 4, getMaxFields, setMaxFields, 1},
    {QE_CONTENT_PROCESSOR_MAX_TEXT_FIELDS, 4, getMaxText, setMaxText, 1},
    {QE_CONTENT_PROCESSOR_IDLE_TIMEOUT, 8, getIdle, setIdle, 1},
    {QE_CONTENT_PROCESSOR_CHECK_TEXT_STRUCTURE, 1, getCheck, setCheck, 1},
    {QE_CONTENT_PROCESSOR_FIELD_COUNT, 4, getCount, nullptr, 1},
};

int32_t getProperty(Context*, void* object, int32_t key, const QePropertyDescriptor** descriptor, void** holder) {
  for (const QePropertyDescriptor& d : kProperties) {
    if (d.key != key) continue;
    *descriptor = &d;
    *holder = object;
    return 1;
  }
  return 0;
}

struct ActiveObjectTable {
  int32_t (*isWorkerThread)(Context*, void*);
  void (*stop)(Context*, void*);
};
const ActiveObjectTable kActiveObject = {isWorkerThread, stop};
struct HostTable {
  int32_t (*bind)(Context*, void*, void*);
  void* (*getBoundObject)(Context*, void*);
  const void* reserved;
};
const HostTable kHost = {bind, getBoundObject, nullptr};

const void* getInterface(Context*, int32_t id) {
  switch (id) {
    case QE_IUserObjectHost: return &kHost;
    case kActiveObjectInterface: return &kActiveObject;
    case QE_IPageUpdateListener: return &kPageListener;
    case QE_IContentProcessorPriv: return QE_INTERFACE_API_TABLE;
    default: return nullptr;
  }
}

uint32_t instanceSize() { return sizeof(Processor); }

}  // namespace

int32_t cancelFlag(Context* c, Processor* p) { return flag(c, &p->canceling) ? 1 : 0; }
int32_t stoppingFlag(Context* c, Processor* p) { return flag(c, &p->stopping) ? 1 : 0; }
bool postRequest(Processor* p, const Message& m) { return postMessage(p, m); }

const Methods kMethods = {{destroy, &kDescriptors[kContentProcessorIndex]},
                          addListener,
                          removeListener,
                          getConfigurationManager,
                          process,
                          isProcessPending,
                          isProcessPendingOnPage,
                          configure,
                          monitorPage,
                          unMonitorPage,
                          sync,
                          cancel,
                          isCanceling,
                          applyPatch,
                          createTypesetData,
                          applyTypeset,
                          refreshResources};
const QeConstructorTable kConstructors = {construct, nullptr, constructWithParams, nullptr};

}  // namespace doc::processor

namespace doc {
const QeClassRecord kContentProcessorClass = {processor::instanceSize, &processor::kMethods, &processor::kConstructors,
                                              processor::getInterface, processor::getProperty, nullptr};
}  // namespace doc
