// Interfaces 167 (history manager) and 168 (versionable objects) as clients call them.
#include <cmath>

#include "history_core.h"
#include "kernel/builtin/builtin.h"
#include "kernel/entry.h"

namespace qecore::history {
namespace {

// The history manager of a client reference, with the engine entered.
struct Target {
  Engine* engine = nullptr;
  void* history = nullptr;
  State* state = nullptr;
  explicit operator bool() const { return state != nullptr; }
};

Target target(_qeReference* engineHandle, _qeReference* reference) {
  Target t;
  t.engine = enter(engineHandle);
  ObjectRecord* record = t.engine ? resolveAs(*t.engine, reference, QE_HistoryManager, "qeHistoryManager") : nullptr;
  if (!record) return t;
  t.history = record->instance();
  t.state = stateOf(t.history);
  return t;
}

int32_t canUndo(_qeReference* e, _qeReference* h) {
  Target t = target(e, h);
  if (!t) return -1;
  std::lock_guard<std::mutex> lock(t.state->mutex);
  return t.state->open.empty() && !t.state->undo.empty() ? 1 : 0;
}

int32_t canRedo(_qeReference* e, _qeReference* h) {
  Target t = target(e, h);
  if (!t) return -1;
  std::lock_guard<std::mutex> lock(t.state->mutex);
  return t.state->open.empty() && !t.state->redo.empty() ? 1 : 0;
}

int32_t undoApi(_qeReference* e, _qeReference* h) {
  Target t = target(e, h);
  return t ? undo(&t.engine->context, t.history) : 0;
}

int32_t redoApi(_qeReference* e, _qeReference* h) {
  Target t = target(e, h);
  return t ? redo(&t.engine->context, t.history) : 0;
}

int32_t startTransaction(_qeReference* e, _qeReference* h) {
  Target t = target(e, h);
  return t ? begin(&t.engine->context, t.history) : 0;
}

int32_t commitEx(_qeReference* e, _qeReference* h, uint32_t flags, uint32_t tag) {
  Target t = target(e, h);
  return t ? commit(&t.engine->context, t.history, flags, tag) : 0;
}

int32_t commitPlain(_qeReference* e, _qeReference* h) { return commitEx(e, h, QE_HISTORY_FLAG_NONE, 0); }
int32_t commitAsGhost(_qeReference* e, _qeReference* h) { return commitEx(e, h, QE_HISTORY_FLAG_GHOST, 0); }

int32_t rollbackApi(_qeReference* e, _qeReference* h) {
  Target t = target(e, h);
  return t ? rollback(&t.engine->context, t.history) : 0;
}

template <typename Read>
int32_t read(_qeReference* e, _qeReference* h, Read reader) {
  Target t = target(e, h);
  if (!t) return -1;
  std::lock_guard<std::mutex> lock(t.state->mutex);
  return reader(*t.state);
}

int32_t getUndoStackDepth(_qeReference* e, _qeReference* h) {
  return read(e, h, [](State& s) { return static_cast<int32_t>(s.undo.size()); });
}
int32_t getRedoStackDepth(_qeReference* e, _qeReference* h) {
  return read(e, h, [](State& s) { return static_cast<int32_t>(s.redo.size()); });
}
int32_t getMaximumUndoStackDepth(_qeReference* e, _qeReference* h) {
  return read(e, h, [](State& s) { return s.maxDepth; });
}
int32_t getTransactionDepth(_qeReference* e, _qeReference* h) {
  return read(e, h, [](State& s) { return static_cast<int32_t>(s.open.size()); });
}
// The changes recorded so far by the open transactions.
int32_t getOperationCount(_qeReference* e, _qeReference* h) {
  return read(e, h, [](State& s) {
    size_t count = 0;
    for (const Transaction& transaction : s.open) count += transaction.entries.size();
    return static_cast<int32_t>(count);
  });
}

// Drops what a smaller depth no longer keeps, oldest first.
int32_t setMaximumUndoStackDepth(_qeReference* e, _qeReference* h, int32_t depth) {
  Target t = target(e, h);
  if (!t) return 0;
  if (depth < 0) {
    setError(t.engine, QE_INVALID_ARGUMENT, "the undo stack depth cannot be negative");
    return 0;
  }
  {
    std::lock_guard<std::mutex> lock(t.state->mutex);
    t.state->maxDepth = depth;
  }
  trimUndo(&t.engine->context, *t.state, static_cast<size_t>(depth), false);
  return 1;
}

float getAutoPurgeFactor(_qeReference* e, _qeReference* h) {
  Target t = target(e, h);
  if (!t) return -1.0f;
  std::lock_guard<std::mutex> lock(t.state->mutex);
  return t.state->purgeFactor;
}

int32_t setAutoPurgeFactor(_qeReference* e, _qeReference* h, float factor) {
  Target t = target(e, h);
  if (!t) return 0;
  if (!std::isfinite(factor) || factor < 0.0f || factor > 1.0f) {
    setError(t.engine, QE_INVALID_ARGUMENT, "the auto-purge factor lies between 0 and 1");
    return 0;
  }
  std::lock_guard<std::mutex> lock(t.state->mutex);
  t.state->purgeFactor = factor;
  return 1;
}

// Forgets both stacks: what was done so far can no longer be undone.
int32_t preventUndo(_qeReference* e, _qeReference* h) {
  Target t = target(e, h);
  if (!t) return 0;
  trimUndo(&t.engine->context, *t.state, 0, true);
  return 1;
}

int32_t info(_qeReference* e, _qeReference* h, QeHistoryCommitInfo* infos, int32_t capacity, bool undoStack) {
  Target t = target(e, h);
  if (!t) return -1;
  if (capacity < 0 || (capacity > 0 && !infos)) {
    setError(t.engine, QE_INVALID_USER_BUFFER, "no room for %d commit infos", capacity);
    return -1;
  }
  std::lock_guard<std::mutex> lock(t.state->mutex);
  const auto& stack = undoStack ? t.state->undo : t.state->redo;
  const auto count = static_cast<int32_t>(stack.size());
  // Oldest first, so the last undo entry is the most recent commit.
  for (int32_t i = 0; i < count && i < capacity; ++i) {
    const Commit* commit = stack[static_cast<size_t>(i)];
    infos[i] = QeHistoryCommitInfo{commit->id, commit->flags, commit->tag,
                                   static_cast<uint32_t>(commit->entries.size())};
  }
  return count;
}

int32_t getUndoInfo(_qeReference* e, _qeReference* h, QeHistoryCommitInfo* infos, int32_t capacity) {
  return info(e, h, infos, capacity, true);
}
int32_t getRedoInfo(_qeReference* e, _qeReference* h, QeHistoryCommitInfo* infos, int32_t capacity) {
  return info(e, h, infos, capacity, false);
}

int32_t getCommitIdAt(_qeReference* e, _qeReference* h, int32_t index, uint32_t* commitId) {
  Target t = target(e, h);
  if (!t) return 0;
  if (!commitId) {
    setError(t.engine, QE_INVALID_USER_BUFFER, "null result word");
    return 0;
  }
  std::lock_guard<std::mutex> lock(t.state->mutex);
  if (index < 0 || static_cast<size_t>(index) >= t.state->undo.size()) {
    setError(t.engine, QE_INDEX_OUT_OF_BOUNDS, "no commit at %d", index);
    return 0;
  }
  *commitId = t.state->undo[static_cast<size_t>(index)]->id;
  return 1;
}

// The open transaction at `level` (0: the outermost), or null (reported).
Transaction* level(Target& t, int32_t level) {
  if (level < 0 || static_cast<size_t>(level) >= t.state->open.size()) {
    setError(t.engine, QE_INDEX_OUT_OF_BOUNDS, "no transaction at level %d", level);
    return nullptr;
  }
  return &t.state->open[static_cast<size_t>(level)];
}

int32_t getTransactionCommitId(_qeReference* e, _qeReference* h, int32_t at, uint32_t* commitId) {
  Target t = target(e, h);
  if (!t) return 0;
  if (!commitId) {
    setError(t.engine, QE_INVALID_USER_BUFFER, "null result word");
    return 0;
  }
  std::lock_guard<std::mutex> lock(t.state->mutex);
  Transaction* transaction = level(t, at);
  if (!transaction) return 0;
  *commitId = transaction->commitId;
  return 1;
}

int32_t setTransactionUserData(_qeReference* e, _qeReference* h, int32_t at, void* data) {
  Target t = target(e, h);
  if (!t) return 0;
  std::lock_guard<std::mutex> lock(t.state->mutex);
  Transaction* transaction = level(t, at);
  if (!transaction) return 0;
  transaction->userData = data;
  return 1;
}

int32_t getTransactionUserData(_qeReference* e, _qeReference* h, int32_t at, void** data) {
  Target t = target(e, h);
  if (!t) return 0;
  if (!data) {
    setError(t.engine, QE_INVALID_USER_BUFFER, "null result pointer");
    return 0;
  }
  std::lock_guard<std::mutex> lock(t.state->mutex);
  Transaction* transaction = level(t, at);
  if (!transaction) return 0;
  *data = transaction->userData;
  return 1;
}

int32_t setCommitFlags(_qeReference* e, _qeReference* h, uint32_t flags, uint32_t mask) {
  Target t = target(e, h);
  if (!t) return 0;
  std::lock_guard<std::mutex> lock(t.state->mutex);
  if (t.state->open.empty()) {
    setError(t.engine, QE_INVALID_STATE, "no transaction is open");
    return 0;
  }
  uint32_t& current = t.state->open.back().flags;
  current = ((current & ~mask) | (flags & mask)) & 0xFFFFu;
  return 1;
}

const QeIHistoryManager kHistoryManagerApi = {
    canUndo,          undoApi,          canRedo,
    redoApi,          startTransaction, commitPlain,
    rollbackApi,      getUndoStackDepth, getMaximumUndoStackDepth,
    setMaximumUndoStackDepth, getAutoPurgeFactor, setAutoPurgeFactor,
    preventUndo,      commitAsGhost,    commitEx,
    getUndoInfo,      getRedoInfo,      getOperationCount,
    getRedoStackDepth, getCommitIdAt,   getTransactionDepth,
    getTransactionCommitId, setTransactionUserData, getTransactionUserData,
    setCommitFlags,
};

// ---- interface 168

State* versionable(_qeReference* engineHandle, _qeReference* reference, Engine** engine, void** history) {
  *engine = enter(engineHandle);
  ObjectRecord* record = *engine ? resolve(**engine, reference) : nullptr;
  *history = record ? historyOfVersionable(**engine, record) : nullptr;
  return *history ? stateOf(*history) : nullptr;
}

_qeReference* getHistoryManager(_qeReference* e, _qeReference* object) {
  Engine* engine;
  void* history;
  if (!versionable(e, object, &engine, &history)) return nullptr;
  return newReference(*engine, ObjectRecord::of(history), false);
}

int32_t lockApi(_qeReference* e, _qeReference* object) {
  Engine* engine;
  void* history;
  if (!versionable(e, object, &engine, &history)) return 0;
  kServices.lock(&engine->context, history);
  return 1;
}

int32_t unlockApi(_qeReference* e, _qeReference* object) {
  Engine* engine;
  void* history;
  State* state = versionable(e, object, &engine, &history);
  if (!state) return 0;
  if (state->owner.load() != std::this_thread::get_id()) {
    setError(engine, QE_INVALID_STATE, "the object is not locked by this thread");
    return 0;
  }
  kServices.unlock(&engine->context, history);
  return 1;
}

int32_t isLocked(_qeReference* e, _qeReference* object) {
  Engine* engine;
  void* history;
  State* state = versionable(e, object, &engine, &history);
  if (!state) return -1;
  return state->owner.load() != std::thread::id() ? 1 : 0;
}

const QeIVersionable kVersionableApi = {getHistoryManager, lockApi, unlockApi, isLocked};

}  // namespace

extern const QeTypeDescriptor kHistoryLogDescriptor;

const QeTypeDescriptor kHistoryManagerInterfaceDescriptor = {
    QE_KIND_PUBLIC_INTERFACE, 0, QE_IHistoryManager, -1, -1, nullptr, &kHistoryManagerApi, nullptr, nullptr,
    QE_TYPE_FORMAT, 0};
const QeTypeDescriptor kVersionableInterfaceDescriptor = {
    QE_KIND_PUBLIC_INTERFACE, 0, QE_IVersionable, -1, -1, nullptr, &kVersionableApi, nullptr, nullptr,
    QE_TYPE_FORMAT, 0};
const QeTypeDescriptor kTransactionListenerDescriptor = {
    QE_KIND_INTERNAL_INTERFACE, 0, QE_ITransactionListener, -1, -1, nullptr, nullptr, nullptr, nullptr,
    QE_TYPE_FORMAT, 0};

const QeTypeDescriptor* const kHistoryDescriptors[] = {
    &kHistoryManagerDescriptor,          &kHistoryLogDescriptor,          &kHistoryManagerInterfaceDescriptor,
    &kVersionableInterfaceDescriptor,    &kTransactionListenerDescriptor,
};
const size_t kHistoryDescriptorCount = sizeof kHistoryDescriptors / sizeof kHistoryDescriptors[0];

}  // namespace qecore::history
