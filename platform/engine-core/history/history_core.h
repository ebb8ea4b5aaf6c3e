// History managers inside the core: what the DOM and the service table reach without going through
// client references.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "kernel/core.h"
#include "qe/history.h"

namespace qecore::history {

struct Commit;

// One recorded change of a log, or a whole commit of a child history.
struct Entry {
  ObjectRecord* log = nullptr;  // held
  QeHistoryChange* change = nullptr;
  ObjectRecord* child = nullptr;  // held; the child history whose commit this is
  Commit* childCommit = nullptr;
};

struct Commit {
  uint32_t id = 0;
  uint16_t flags = 0;
  uint16_t tag = 0;
  std::vector<Entry> entries;
};

struct Transaction {
  uint32_t commitId = 0;
  void* userData = nullptr;
  uint32_t flags = 0;
  std::vector<Entry> entries;
};

struct Listener {
  void* object;
  const QeTransactionListener* table;
};

struct State {
  // The model lock that clients take through interface 168: recursive, across threads.
  std::recursive_mutex modelLock;
  std::atomic<std::thread::id> owner{};
  int32_t lockDepth = 0;  // changed by the owner only

  // Guards everything below; never held while a log or a listener runs.
  std::mutex mutex;
  std::vector<Transaction> open;
  std::deque<Commit*> undo;
  std::deque<Commit*> redo;
  int32_t maxDepth = 100;
  float purgeFactor = 0.0f;
  uint32_t nextCommitId = 1;
  // Not held either way: the parent's commits hold the child, so a held parent would make a cycle. A
  // dying parent unlinks its children; a dying child leaves its parent's list.
  ObjectRecord* parent = nullptr;
  std::vector<ObjectRecord*> children;
  std::vector<Listener> listeners;
  std::vector<QeHistoryLog*> logs;  // attached, not held
  bool suspended = false;
  std::atomic<uint64_t> version{1};
};

struct HistoryObject {
  QeObjectHeader header;
  State* state;
};

State* stateOf(void* history);  // null (reported) when the object is not a history manager
void* historyOfVersionable(Engine& engine, ObjectRecord* object);  // reported when there is none

int32_t begin(QeModuleContext* context, void* history);
int32_t commit(QeModuleContext* context, void* history, uint32_t flags, uint32_t tag);
int32_t rollback(QeModuleContext* context, void* history);
int32_t undo(QeModuleContext* context, void* history);
int32_t redo(QeModuleContext* context, void* history);

// For the log services: a recorded change into the log's history; groups told to its listeners.
int32_t recordChange(QeModuleContext* context, QeHistoryLog* log, QeHistoryChange* change, uint32_t flags);
void tellGroup(QeModuleContext* context, void* history, bool beginning);
// Frees the oldest undo commits beyond `keep`, and with `clearRedo` the whole redo stack.
void trimUndo(QeModuleContext* context, State& state, size_t keep, bool clearRedo);
void freeLoggedChange(QeModuleContext* context, void* log, QeHistoryChange* change);

extern const QeTypeDescriptor kHistoryManagerDescriptor;
extern const QeTypeDescriptor* const kHistoryDescriptors[];
extern const size_t kHistoryDescriptorCount;
extern const QeHistoryServices kServices;

}  // namespace qecore::history
