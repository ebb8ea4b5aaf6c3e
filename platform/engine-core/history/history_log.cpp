// The base history log (QE_HistoryLog) that subtypes such as change logs derive from, and the history
// services of the service directory.
#include <algorithm>
#include <cstdlib>

#include "kernel/alloc_seam.h"
#include "history_core.h"
#include "kernel/builtin/builtin.h"

namespace qecore::history {

extern const QeTypeDescriptor kHistoryLogDescriptor;

namespace {

Engine& engineOf(QeModuleContext* context) { return *Engine::fromContext(context); }

QeHistoryLog* logOf(QeModuleContext* context, void* log) {
  ObjectRecord* record = ObjectRecord::of(log);
  if (!record || !isA(record->type, QE_HistoryLog)) {
    setError(&engineOf(context), QE_INVALID_OBJECT, "target is not a qeHistoryLog");
    return nullptr;
  }
  return static_cast<QeHistoryLog*>(log);
}

void detachFromHistory(QeHistoryLog* log) {
  if (!log->history) return;
  if (State* state = stateOf(log->history)) {
    std::lock_guard<std::mutex> lock(state->mutex);
    std::erase(state->logs, log);
  }
  log->history = nullptr;
}

int32_t constructLog(QeModuleContext* context, void* object) {
  if (!baseConstruct(context, object)) return 0;
  auto* log = static_cast<QeHistoryLog*>(object);
  log->parentLog = nullptr;
  log->history = nullptr;
  log->impl = nullptr;
  return 1;
}

int32_t constructLogWithParams(QeModuleContext* context, void* object, const void*, int32_t) {
  return constructLog(context, object);
}

// The history holds the log while it keeps changes of it, so a log being destroyed has none left there.
void destroyLog(QeModuleContext* context, void* object) {
  auto* log = static_cast<QeHistoryLog*>(object);
  detachFromHistory(log);
  if (log->parentLog) release(ObjectRecord::of(log->parentLog));
  log->parentLog = nullptr;
  baseDestroy(context, object);
}

const QeConstructorTable kLogConstructors = {constructLog, nullptr, constructLogWithParams, nullptr};
const QeHistoryLogMethods kLogMethods = {{destroyLog, &kHistoryLogDescriptor}, nullptr, nullptr, nullptr};
uint32_t logSize() { return sizeof(QeHistoryLog); }
const QeClassRecord kLogClass = {logSize, &kLogMethods, &kLogConstructors, nullptr, nullptr, nullptr};

// ---- services

uint32_t* openChange(QeModuleContext* context, void* log, uint32_t kind) {
  if (!context || !logOf(context, log)) return nullptr;
  auto* change = static_cast<QeHistoryChange*>(qecore::seamCalloc(1, sizeof(QeHistoryChange)));
  if (!change) {
    setError(&engineOf(context), QE_OUT_OF_MEMORY, "cannot open a change");
    return nullptr;
  }
  change->kind = kind;
  return &change->kind;
}

void discardChange(QeModuleContext* context, void* log, uint32_t* body) {
  if (!context || !body || !logOf(context, log)) return;
  freeLoggedChange(context, log, qeHistoryChangeOf(body));
}

int32_t commitChange(QeModuleContext* context, void* log, uint32_t* body, uint32_t flags) {
  if (!context || !body) return 0;
  QeHistoryLog* self = logOf(context, log);
  if (!self) return 0;
  QeHistoryChange* change = qeHistoryChangeOf(body);
  if (!self->history) {
    // Nothing keeps this log's history: the change is done with.
    freeLoggedChange(context, log, change);
    return 1;
  }
  if (!recordChange(context, self, change, flags)) {
    freeLoggedChange(context, log, change);
    return 0;
  }
  return 1;
}

void beginGroup(QeModuleContext* context, void* log) {
  QeHistoryLog* self = context ? logOf(context, log) : nullptr;
  if (!self) return;
  tellGroup(context, self->history, true);
  if (self->parentLog) beginGroup(context, self->parentLog);
}

void endGroup(QeModuleContext* context, void* log, int32_t reserved1, int32_t reserved2) {
  QeHistoryLog* self = context ? logOf(context, log) : nullptr;
  if (!self) return;
  tellGroup(context, self->history, false);
  if (self->parentLog) endGroup(context, self->parentLog, reserved1, reserved2);
}

int32_t attachLog(QeModuleContext* context, void* log, void* history) {
  QeHistoryLog* self = context ? logOf(context, log) : nullptr;
  if (!self) return 0;
  State* state = history ? stateOf(history) : nullptr;
  if (history && !state) return 0;
  detachFromHistory(self);
  if (state) {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->logs.push_back(self);
  }
  self->history = history;
  return 1;
}

int32_t setParent(QeModuleContext* context, void* history, void* parent) {
  if (!context) return 0;
  // A log's parent is another log; a history's parent another history.
  ObjectRecord* record = ObjectRecord::of(history);
  if (record && isA(record->type, QE_HistoryLog)) {
    auto* log = static_cast<QeHistoryLog*>(history);
    if (parent && !logOf(context, parent)) return 0;
    for (void* up = parent; up; up = static_cast<QeHistoryLog*>(up)->parentLog)
      if (up == history) {
        setError(&engineOf(context), QE_INVALID_ARGUMENT, "a log cannot be its own ancestor");
        return 0;
      }
    if (parent) retain(ObjectRecord::of(parent));
    if (log->parentLog) release(ObjectRecord::of(log->parentLog));
    log->parentLog = parent;
    return 1;
  }
  State* state = stateOf(history);
  if (!state || (parent && !stateOf(parent))) return 0;
  for (void* up = parent; up;) {
    if (up == history) {
      setError(&engineOf(context), QE_INVALID_ARGUMENT, "a history cannot be its own ancestor");
      return 0;
    }
    State* upState = stateOf(up);
    std::lock_guard<std::mutex> lock(upState->mutex);
    up = upState->parent ? upState->parent->instance() : nullptr;
  }
  ObjectRecord* self = ObjectRecord::of(history);
  ObjectRecord* previous;
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    previous = state->parent;
    state->parent = ObjectRecord::of(parent);
  }
  if (previous) {
    State* old = stateOf(previous->instance());
    std::lock_guard<std::mutex> lock(old->mutex);
    std::erase(old->children, self);
  }
  if (parent) {
    State* now = stateOf(parent);
    std::lock_guard<std::mutex> lock(now->mutex);
    now->children.push_back(self);
  }
  return 1;
}

int32_t setModel(QeModuleContext* context, void* history, void* listener, int32_t remove) {
  if (!context || !listener) return 0;
  State* state = stateOf(history);
  ObjectRecord* record = ObjectRecord::of(listener);
  if (!state || !record) return 0;
  std::lock_guard<std::mutex> lock(state->mutex);
  auto it = std::find_if(state->listeners.begin(), state->listeners.end(),
                         [&](const Listener& l) { return l.object == listener; });
  if (remove) {
    if (it == state->listeners.end()) {
      setError(&engineOf(context), QE_INVALID_STATE, "object is not a listener of this history");
      return 0;
    }
    state->listeners.erase(it);
    return 1;
  }
  if (it != state->listeners.end()) {
    setError(&engineOf(context), QE_INVALID_STATE, "object is already registered");
    return 0;
  }
  const void* table = queryInterface(engineOf(context), record, QE_ITransactionListener);
  if (!table || table == QE_INTERFACE_API_TABLE) {
    setError(&engineOf(context), QE_INVALID_OBJECT, "object is not a transaction listener");
    return 0;
  }
  state->listeners.push_back(Listener{listener, static_cast<const QeTransactionListener*>(table)});
  return 1;
}

uint64_t version(QeModuleContext* context, void* history) {
  State* state = context ? stateOf(history) : nullptr;
  return state ? state->version.load() : 0;
}

void lockHistory(QeModuleContext* context, void* history) {
  State* state = context ? stateOf(history) : nullptr;
  if (!state) return;
  state->modelLock.lock();
  state->owner.store(std::this_thread::get_id());
  ++state->lockDepth;
}

void unlockHistory(QeModuleContext* context, void* history) {
  State* state = context ? stateOf(history) : nullptr;
  if (!state || state->owner.load() != std::this_thread::get_id() || state->lockDepth == 0) return;
  if (--state->lockDepth == 0) state->owner.store(std::thread::id());
  state->modelLock.unlock();
}

int32_t beginTransaction(QeModuleContext* context, void* history) { return context ? begin(context, history) : 0; }

int32_t commitTransaction(QeModuleContext* context, void* history, uint32_t flags, uint32_t tag) {
  return context ? commit(context, history, flags, tag) : 0;
}

int32_t rollbackTransaction(QeModuleContext* context, void* history) {
  return context ? rollback(context, history) : 0;
}

void* historyOf(QeModuleContext* context, void* object) {
  ObjectRecord* record = context ? ObjectRecord::of(object) : nullptr;
  return record ? historyOfVersionable(engineOf(context), record) : nullptr;
}

void suspendListeners(QeModuleContext* context, void* history, int32_t suspend) {
  State* state = context ? stateOf(history) : nullptr;
  if (!state) return;
  std::vector<Listener> listeners;
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    listeners = state->listeners;
    if (suspend) state->suspended = true;
  }
  for (const Listener& l : listeners) {
    auto fn = suspend ? l.table->suspend : l.table->resume;
    if (fn) fn(context, l.object);
  }
  if (!suspend) {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->suspended = false;
  }
}

void* parentOf(QeModuleContext* context, void* history) {
  State* state = context ? stateOf(history) : nullptr;
  if (!state) return nullptr;
  std::lock_guard<std::mutex> lock(state->mutex);
  return state->parent ? state->parent->instance() : nullptr;
}

int32_t isBusy(QeModuleContext* context, void* history) {
  State* state = context ? stateOf(history) : nullptr;
  if (!state) return 0;
  // The model lock counts when another thread holds it.
  const std::thread::id owner = state->owner.load();
  if (owner != std::thread::id() && owner != std::this_thread::get_id()) return 1;
  std::lock_guard<std::mutex> lock(state->mutex);
  return state->open.empty() ? 0 : 1;
}

// The replacing history goes on counting from where the old one was, so that no saved version taken from
// the old one can match a version of the new one by chance.
int32_t handOver(QeModuleContext* context, void* from, void* to) {
  State* old = context ? stateOf(from) : nullptr;
  State* now = context ? stateOf(to) : nullptr;
  if (!old || !now) return 0;
  const uint64_t version = old->version.load();
  uint64_t current = now->version.load();
  while (current <= version && !now->version.compare_exchange_weak(current, version + 1)) {
  }
  return 1;
}

}  // namespace

const QeHistoryServices kServices = {
    openChange,    discardChange, commitChange,     beginGroup,        endGroup,
    attachLog,     setParent,     setModel,         version,           lockHistory,
    unlockHistory, beginTransaction, commitTransaction, rollbackTransaction, historyOf,
    suspendListeners, parentOf, isBusy, handOver,
};

const QeTypeDescriptor kHistoryLogDescriptor = {
    QE_KIND_ABSTRACT_TYPE, 0, QE_HistoryLog, QE_UserObjectBase, -1, &kLogClass, nullptr, nullptr, nullptr,
    QE_TYPE_FORMAT, 0};

}  // namespace qecore::history
