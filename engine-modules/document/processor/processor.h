// The content processor (QE_ContentProcessor): background recognition of a page content's fields, its
// field entries, the pages it follows and the listeners it tells.
#pragma once

#include <mutex>

#include "module/context.h"
#include "qe/dom.h"
#include "qe/threads.h"

namespace doc::processor {

template <typename T>
struct Array {
  T* data;
  uint32_t count;
  uint32_t capacity;
};

struct ListenerPair {
  void* object;  // held
  const QeContentProcessorListenerImpl* table;
};

enum FieldKind : int32_t { kText = 0, kShape = 1, kMath = 2, kAnalyzer = 3, kMusic = 4, kDrawing = 5 };

struct Entry {
  uintptr_t pageIdentity;
  char* key;
  void* field;  // the field's node handle, held
  char* path;   // the query that finds the field again
  int32_t kind;
  int64_t created;
  int64_t lastUse;
  uint32_t configurationHash;
  void* current;  // change sets, held
  void* next;
  int64_t applied;
  int64_t taken;
  int64_t requests;
  void* recognizer;  // held
  uint32_t canceled;
  uint32_t startSent;
  int32_t previousAction;
  uint8_t stale;
  uint8_t fresh;
  uint32_t historyVersion;
};

struct MonitoredPage {
  void* page;  // held
  uintptr_t identity;
  uint32_t state;  // 0 idle, 1 started
  uint8_t explicitly;
};

struct Processor {
  QeObjectHeader header;
  Context* context;  // the worker's
  uint8_t stopCancels;
  uint8_t checkTextStructure;
  std::mutex* listenerLock;
  int32_t notificationDepth;
  Array<ListenerPair> listeners;
  Array<ListenerPair> pendingAdditions;
  Array<ListenerPair> pendingRemovals;
  void* configurationManager;  // held
  void* userObject;            // held
  Array<Entry*> entries;
  QeMessageQueue* queue;
  uint32_t canceling;
  uint32_t stopping;
  QeDomNode* patching;
  uint32_t workerId;  // 0 before the worker runs
  QeThread* worker;
  std::recursive_mutex* stateLock;
  int32_t maxTextFields;
  int32_t maxFields;
  int64_t idleTimeout;
  Array<QeDomNode*> notifying;
  Array<MonitoredPage> pages;
  uint8_t pageBatchStarted;
  char* errorText;  // collected for the next error notification
};

enum MessageKind : uint32_t {
  kQuit = 0,
  kProcess = 2,
  kResult = 3,
  kFreeEntry = 4,
  kDropRecognizers = 5,
  kSync = 6,
  kCancel = 7
};

struct Message {
  uint32_t kind;
  uint32_t zero;
  int64_t posted;
  uintptr_t entry;  // all ones once taken into a batch
  uintptr_t argument;  // reply queue (sync, cancel), action (process), result object (result)
  void* changeSet;  // process: the input change set, owned
  int64_t stamp;
  uint8_t configureOnly;
};
constexpr uintptr_t kTaken = ~static_cast<uintptr_t>(0);

int64_t now(Context* c);
// A request stamped now, for an entry (or none) with its kind's argument.
inline Message request(Context* c, uint32_t kind, const void* entry, uintptr_t argument) {
  Message m{};
  m.kind = kind;
  m.posted = now(c);
  m.entry = reinterpret_cast<uintptr_t>(entry);
  m.argument = argument;
  return m;
}

inline Processor* self(void* object) { return static_cast<Processor*>(object); }

template <typename T>
bool push(Context* c, Array<T>& a, const T& value) {
  if (a.count == a.capacity) {
    uint32_t capacity = static_cast<uint32_t>(static_cast<double>(a.capacity) * 1.5);
    if (capacity < a.count + 1) capacity = a.count + 1;
    void* grown = services(c)->memory->reallocateArray(c, a.data, sizeof(T), capacity);
    if (!grown) return false;
    a.data = static_cast<T*>(grown);
    a.capacity = capacity;
  }
  a.data[a.count++] = value;
  return true;
}
template <typename T>
void freeArray(Context* c, Array<T>& a) {
  release(c, a.data);
  a = Array<T>{};
}

// Listener passes: begin, each registered listener's slot (skipping empty ones), end.
template <typename Call>
void notify(Context* c, Processor* p, Call call);
void beginNotification(Processor* p);
void endNotification(Context* c, Processor* p);

// ---- fields (fields.cpp)

struct Located {
  QeDomNode* field;
  QeDomNode* area;  // null outside an active area
  QeDomNode* content;
  QeDomNode* page;
};
bool locate(Context* c, QeDomNode* field, Located* out);
bool isPending(const Entry* e);
Entry* findEntry(Context* c, Processor* p, void* fieldObject);
int32_t process(Context* c, void* processor, void* field, int32_t action, int32_t configureOnly);
int32_t refreshResources(Context* c, void* processor, void* field);
void retire(Context* c, Processor* p, Entry* e);
void freeEntry(Context* c, Processor* p, Entry* e);
void handleProcess(Context* c, Processor* p, const Message& m);
void handleResult(Context* c, Processor* p, const Message& m);

// ---- pages and notifications (monitoring.cpp)

int32_t monitor(Context* c, Processor* p, void* page, bool explicitly);
int32_t monitorPage(Context* c, void* processor, void* page);
int32_t unMonitorPage(Context* c, void* processor, void* page);
int32_t isProcessPending(Context* c, void* processor, void* field, int32_t* answer);
int32_t isProcessPendingOnPage(Context* c, void* processor, void* page, int32_t* answer);
uintptr_t pageIdentity(void* page);
void* pageOfField(Context* c, void* fieldObject);
bool onStack(const Processor* p, const QeDomNode* field);
bool sendStart(Context* c, Processor* p, void* page, QeDomNode* field, Entry* e, bool activeAreaFlag);
bool sendEnd(Context* c, Processor* p, void* page, QeDomNode* field, Entry* e, bool activeAreaFlag, bool pageFlag);
void dropPages(Context* c, Processor* p);
extern const QePageUpdateListenerImpl kPageListener;

// The processor's method table (words after the header).
struct Methods {
  QeMethodTableHeader header;
  int32_t (*addListener)(Context*, void*, void*);  // 2
  int32_t (*removeListener)(Context*, void*, void*);
  void* (*getConfigurationManager)(Context*, void*);
  int32_t (*process)(Context*, void*, void*, int32_t, int32_t);  // 5
  int32_t (*isProcessPending)(Context*, void*, void*, int32_t*);
  int32_t (*isProcessPendingOnPage)(Context*, void*, void*, int32_t*);
  int32_t (*configure)(Context*, void*, void*, int32_t);
  int32_t (*monitorPage)(Context*, void*, void*);
  int32_t (*unMonitorPage)(Context*, void*, void*);  // 10
  int32_t (*sync)(Context*, void*);
  int32_t (*cancel)(Context*, void*);
  int32_t (*isCanceling)(Context*, void*);
  int32_t (*applyPatch)(Context*, void*, void*);  // 14
  void* (*createTypesetData)(Context*, void*, void*, void*, int32_t);
  int32_t (*applyTypeset)(Context*, void*, void*, int32_t, void*);
  int32_t (*refreshResources)(Context*, void*, void*);  // 17
};
QE_ASSERT_METHOD_SLOT(Methods, applyPatch, 12);
QE_ASSERT_METHOD_SLOT(Methods, refreshResources, 15);
inline const Methods* methodsOf(const void* processor) {
  return static_cast<const Methods*>(static_cast<const QeObjectHeader*>(processor)->methods);
}

bool onWorker(const Processor* p);
int32_t cancelFlag(Context* c, Processor* p);
int32_t stoppingFlag(Context* c, Processor* p);
bool postRequest(Processor* p, const Message& m);
int32_t applyPatch(Context* c, void* processor, void* changeSet);
void appendError(Context* c, Processor* p, const char* text);

template <typename Call>
void notify(Context* c, Processor* p, Call call) {
  beginNotification(p);
  for (uint32_t k = 0;; ++k) {
    p->listenerLock->lock();
    const bool more = k < p->listeners.count;
    const ListenerPair pair = more ? p->listeners.data[k] : ListenerPair{};
    p->listenerLock->unlock();
    if (!more) break;
    if (pair.table) call(pair.object, pair.table);
  }
  endNotification(c, p);
}

}  // namespace doc::processor
