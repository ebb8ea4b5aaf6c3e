// History managers (QE_HistoryManager): nested transactions over the changes that history logs record,
// the undo and redo stacks, parent histories and transaction listeners.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "kernel/alloc_seam.h"
#include "history_core.h"
#include "kernel/builtin/builtin.h"

namespace qecore::history {

extern const QeTypeDescriptor kHistoryManagerDescriptor;

namespace {

Engine& engineOf(QeModuleContext* context) { return *Engine::fromContext(context); }

const QeHistoryLogMethods* methodsOf(ObjectRecord* log) {
  return static_cast<const QeHistoryLogMethods*>(static_cast<QeObjectHeader*>(log->instance())->methods);
}

void freeChange(QeModuleContext* context, ObjectRecord* log, QeHistoryChange* change) {
  const QeHistoryLogMethods* methods = methodsOf(log);
  for (QeHistoryAction* action = change->actions; action;) {
    QeHistoryAction* next = action->next;
    if (methods->freeAction) methods->freeAction(context, log->instance(), action);
    action = next;
  }
  std::free(change);
}

void freeCommit(QeModuleContext* context, Commit* commit);

void freeEntries(QeModuleContext* context, std::vector<Entry>& entries) {
  for (Entry& entry : entries) {
    if (entry.change) freeChange(context, entry.log, entry.change);
    if (entry.childCommit) freeCommit(context, entry.childCommit);
    release(entry.log);
    release(entry.child);
  }
  entries.clear();
}

void freeCommit(QeModuleContext* context, Commit* commit) {
  freeEntries(context, commit->entries);
  delete commit;
}

// Undoes (or redoes) entries in the order that reverses (or repeats) them; false when one refuses.
bool replay(QeModuleContext* context, std::vector<Entry>& entries, bool undoing) {
  bool ok = true;
  auto one = [&](Entry& entry) {
    if (entry.change) {
      const QeHistoryLogMethods* methods = methodsOf(entry.log);
      auto step = undoing ? methods->undoChange : methods->redoChange;
      if (step && !step(context, entry.log->instance(), &entry.change->kind)) ok = false;
    } else if (entry.childCommit) {
      if (!replay(context, entry.childCommit->entries, undoing)) ok = false;
    }
  };
  if (undoing)
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) one(*it);
  else
    for (Entry& entry : entries) one(entry);
  return ok;
}

std::vector<Listener> listenersOf(State& state) {
  std::lock_guard<std::mutex> lock(state.mutex);
  if (state.suspended) return {};
  return state.listeners;
}

template <typename Call>
void tell(State& state, Call call) {
  for (const Listener& listener : listenersOf(state)) call(listener);
}

void tellBegin(QeModuleContext* context, State& state) {
  tell(state, [&](const Listener& l) {
    if (l.table->beginTransaction) l.table->beginTransaction(context, l.object);
  });
}

void tellEnd(QeModuleContext* context, State& state, bool quiet) {
  tell(state, [&](const Listener& l) {
    if (quiet && l.table->endTransactionQuietly)
      l.table->endTransactionQuietly(context, l.object);
    else if (l.table->endTransaction)
      l.table->endTransaction(context, l.object, quiet ? 1 : 0);
  });
}

// Drops the oldest commits beyond the maximum depth; the purge factor drops a further share at once so
// that a full stack is not trimmed on every commit.
std::vector<Commit*> trimmed(State& state) {
  std::vector<Commit*> dropped;
  const auto max = static_cast<size_t>(std::max(state.maxDepth, 0));
  if (state.undo.size() <= max) return dropped;
  size_t keep = max;
  // The commit just made always stays undoable.
  if (state.purgeFactor > 0.0f)
    keep -= std::min(max - 1, static_cast<size_t>(std::floor(max * state.purgeFactor)));
  while (state.undo.size() > keep) {
    dropped.push_back(state.undo.front());
    state.undo.pop_front();
  }
  return dropped;
}

// Where a finished top-level commit goes: the parent's open transaction, or this history's undo stack.
bool handToParent(QeModuleContext* context, ObjectRecord* self, State& state, Commit* commit) {
  ObjectRecord* parent;
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    parent = state.parent;
  }
  if (!parent) return false;
  State* parentState = stateOf(parent->instance());
  std::lock_guard<std::mutex> lock(parentState->mutex);
  if (parentState->open.empty()) return false;
  retain(self);
  parentState->open.back().entries.push_back(Entry{nullptr, nullptr, self, commit});
  parentState->version.fetch_add(1);
  (void)context;
  return true;
}

void pushCommit(QeModuleContext* context, ObjectRecord* self, State& state, Commit* commit) {
  if (handToParent(context, self, state, commit)) return;
  std::vector<Commit*> dropped;
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    for (Commit* old : state.redo) dropped.push_back(old);
    state.redo.clear();
    if (state.maxDepth == 0) {
      dropped.push_back(commit);
    } else {
      state.undo.push_back(commit);
      for (Commit* old : trimmed(state)) dropped.push_back(old);
    }
  }
  for (Commit* old : dropped) freeCommit(context, old);
}

// ---- type 61

int32_t construct(QeModuleContext* context, void* object) {
  if (!baseConstruct(context, object)) return 0;
  auto* self = static_cast<HistoryObject*>(object);
  self->state = new (qecore::seamed) State;
  if (!self->state) {
    setError(&engineOf(context), QE_OUT_OF_MEMORY, "cannot allocate a history");
    return 0;
  }
  return 1;
}

// The document's block {0}: a one-byte record of options, none defined yet.
int32_t constructWithParams(QeModuleContext* context, void* object, const void* parameters, int32_t byteSize) {
  if (byteSize < 0 || byteSize > 4 || (byteSize > 0 && !parameters)) {
    setError(&engineOf(context), QE_NO_SUCH_CONSTRUCTOR, "a history takes a block of at most 4 bytes");
    return 0;
  }
  return construct(context, object);
}

void destroyHistory(QeModuleContext* context, void* object) {
  auto* self = static_cast<HistoryObject*>(object);
  State* state = self->state;
  if (state) {
    for (QeHistoryLog* log : state->logs) log->history = nullptr;
    for (Transaction& transaction : state->open) freeEntries(context, transaction.entries);
    for (Commit* commit : state->undo) freeCommit(context, commit);
    for (Commit* commit : state->redo) freeCommit(context, commit);
    ObjectRecord* record = ObjectRecord::of(object);
    if (state->parent) {
      State* parent = stateOf(state->parent->instance());
      std::lock_guard<std::mutex> lock(parent->mutex);
      std::erase(parent->children, record);
    }
    for (ObjectRecord* child : state->children) {
      State* childState = stateOf(child->instance());
      std::lock_guard<std::mutex> lock(childState->mutex);
      childState->parent = nullptr;
    }
    delete state;
    self->state = nullptr;
  }
  baseDestroy(context, object);
}

const QeConstructorTable kConstructors = {construct, nullptr, constructWithParams, nullptr};
const QeMethodTableHeader kMethods = {destroyHistory, &kHistoryManagerDescriptor};
uint32_t instanceSize() { return sizeof(HistoryObject); }

const void* getInterface(QeModuleContext*, int32_t interfaceId) {
  return interfaceId == QE_IHistoryManager ? QE_INTERFACE_API_TABLE : nullptr;
}

const QeClassRecord kClass = {instanceSize, &kMethods, &kConstructors, getInterface, nullptr, nullptr};

}  // namespace

State* stateOf(void* history) {
  ObjectRecord* record = ObjectRecord::of(history);
  if (!record || !isA(record->type, QE_HistoryManager)) {
    if (record) setError(record->engine, QE_INVALID_OBJECT, "target is not a qeHistoryManager");
    return nullptr;
  }
  return static_cast<HistoryObject*>(history)->state;
}

void* historyOfVersionable(Engine& engine, ObjectRecord* object) {
  if (isA(object->type, QE_HistoryManager)) return object->instance();
  const void* table = queryInterface(engine, object, QE_IVersionable);
  if (!table || table == QE_INTERFACE_API_TABLE) {
    setError(&engine, QE_NO_SUCH_INTERFACE, "target is not versionable");
    return nullptr;
  }
  void* found = static_cast<const QeVersionableImpl*>(table)->getHistory(&engine.context, object->instance());
  if (!found && errorCode(&engine) == 0) setError(&engine, QE_INVALID_STATE, "the object has no history");
  return found;
}

int32_t begin(QeModuleContext* context, void* history) {
  State* state = stateOf(history);
  if (!state) return 0;
  bool first;
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    first = state->open.empty();
    Transaction transaction;
    transaction.commitId = state->nextCommitId++;
    state->open.push_back(std::move(transaction));
  }
  if (first) tellBegin(context, *state);
  return 1;
}

int32_t commit(QeModuleContext* context, void* history, uint32_t flags, uint32_t tag) {
  State* state = stateOf(history);
  if (!state) return 0;
  if (tag > 0xFFFFu || flags > 0xFFFFu) {
    setError(&engineOf(context), QE_INVALID_ARGUMENT, "flags and tag are 16-bit values");
    return 0;
  }
  Commit* finished = nullptr;
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    if (state->open.empty()) {
      setError(&engineOf(context), QE_INVALID_STATE, "no transaction is open");
      return 0;
    }
    Transaction transaction = std::move(state->open.back());
    state->open.pop_back();
    if (!state->open.empty()) {
      // An inner commit folds into its parent transaction, which commits or rolls back all of it.
      auto& outer = state->open.back().entries;
      outer.insert(outer.end(), transaction.entries.begin(), transaction.entries.end());
      return 1;
    }
    if (!transaction.entries.empty()) {
      finished = new (qecore::seamed) Commit;
      if (!finished) {
        state->open.push_back(std::move(transaction));
        setError(&engineOf(context), QE_OUT_OF_MEMORY, "cannot record a commit");
        return 0;
      }
      finished->id = transaction.commitId;
      finished->flags = static_cast<uint16_t>(flags | transaction.flags);
      finished->tag = static_cast<uint16_t>(tag);
      finished->entries = std::move(transaction.entries);
    }
    state->version.fetch_add(1);
  }
  if (finished) pushCommit(context, ObjectRecord::of(history), *state, finished);
  tellEnd(context, *state, false);
  return 1;
}

int32_t rollback(QeModuleContext* context, void* history) {
  State* state = stateOf(history);
  if (!state) return 0;
  Transaction transaction;
  bool last;
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    if (state->open.empty()) {
      setError(&engineOf(context), QE_INVALID_STATE, "no transaction is open");
      return 0;
    }
    transaction = std::move(state->open.back());
    state->open.pop_back();
    last = state->open.empty();
  }
  const bool undone = replay(context, transaction.entries, true);
  freeEntries(context, transaction.entries);
  state->version.fetch_add(1);
  if (last) tellEnd(context, *state, false);
  if (!undone) {
    if (errorCode(&engineOf(context)) == 0)
      setError(&engineOf(context), QE_INTERNAL_ERROR, "a change of the transaction could not be undone");
    return 0;
  }
  return 1;
}

namespace {

int32_t step(QeModuleContext* context, void* history, bool undoing) {
  State* state = stateOf(history);
  if (!state) return 0;
  Commit* commit;
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    if (!state->open.empty()) {
      setError(&engineOf(context), QE_INVALID_STATE, "a transaction is open");
      return 0;
    }
    auto& from = undoing ? state->undo : state->redo;
    if (from.empty()) {
      setError(&engineOf(context), QE_INVALID_STATE, undoing ? "nothing to undo" : "nothing to redo");
      return 0;
    }
    commit = from.back();
    from.pop_back();
  }
  tellBegin(context, *state);
  const bool ok = replay(context, commit->entries, undoing);
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    (undoing ? state->redo : state->undo).push_back(commit);
    state->version.fetch_add(1);
  }
  tellEnd(context, *state, false);
  if (!ok && errorCode(&engineOf(context)) == 0)
    setError(&engineOf(context), QE_INTERNAL_ERROR, "a change could not be replayed");
  return ok ? 1 : 0;
}

}  // namespace

int32_t undo(QeModuleContext* context, void* history) { return step(context, history, true); }
int32_t redo(QeModuleContext* context, void* history) { return step(context, history, false); }

// Used by the log services (history_log.cpp).
int32_t recordChange(QeModuleContext* context, QeHistoryLog* log, QeHistoryChange* change, uint32_t flags) {
  State* state = stateOf(log->history);
  if (!state) return 0;
  ObjectRecord* logRecord = ObjectRecord::of(log);
  retain(logRecord);
  Entry entry{logRecord, change, nullptr, nullptr};
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->version.fetch_add(1);
    if (!state->open.empty()) {
      state->open.back().entries.push_back(entry);
      return 1;
    }
  }
  // Outside any transaction the change is a commit of its own.
  auto* single = new (qecore::seamed) Commit;
  if (!single) {
    release(logRecord);
    setError(&engineOf(context), QE_OUT_OF_MEMORY, "cannot record a commit");
    return 0;
  }
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    single->id = state->nextCommitId++;
  }
  single->flags = static_cast<uint16_t>(flags & 0xFFFFu);
  single->entries.push_back(entry);
  pushCommit(context, ObjectRecord::of(log->history), *state, single);
  return 1;
}

void trimUndo(QeModuleContext* context, State& state, size_t keep, bool clearRedo) {
  std::vector<Commit*> dropped;
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    while (state.undo.size() > keep) {
      dropped.push_back(state.undo.front());
      state.undo.pop_front();
    }
    if (clearRedo) {
      dropped.insert(dropped.end(), state.redo.begin(), state.redo.end());
      state.redo.clear();
    }
  }
  // Freed outside the lock: the logs' free functions may call back.
  for (Commit* commit : dropped) freeCommit(context, commit);
}

void tellGroup(QeModuleContext* context, void* history, bool beginning) {
  State* state = history ? stateOf(history) : nullptr;
  if (!state) return;
  tell(*state, [&](const Listener& l) {
    auto fn = beginning ? l.table->beginGroup : l.table->endGroup;
    if (fn) fn(context, l.object);
  });
}

void freeLoggedChange(QeModuleContext* context, void* log, QeHistoryChange* change) {
  freeChange(context, ObjectRecord::of(log), change);
}

const QeTypeDescriptor kHistoryManagerDescriptor = {
    QE_KIND_TYPE, 0, QE_HistoryManager, QE_UserObjectBase, -1, &kClass, nullptr, nullptr, nullptr, QE_TYPE_FORMAT,
    0};

}  // namespace qecore::history
