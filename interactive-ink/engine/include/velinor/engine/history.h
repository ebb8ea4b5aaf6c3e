// History and versioning: the edit lock and history manager of versionable engine objects, and the
// history manager's transactions and undo and redo stacks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qe/history.h"
#include "velinor/engine/expected.h"
#include "velinor/engine/managed_object.h"

namespace velinor::engine {

// One entry of the undo or redo stack, as the engine fills it (12 bytes).
using HistoryCommitInfo = QeHistoryCommitInfo;

enum class HistoryFlag : uint32_t { NONE = 0, GHOST = 1 };
enum class HistoryDirection : uint32_t { UNDO = 0, REDO = 1 };

std::string to_string(HistoryFlag flag);
std::string to_string(HistoryDirection direction);

class HistoryManager;

// Any versionable engine object (interface 168).
class IVersionable : public ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  IVersionable() noexcept = default;
  explicit IVersionable(const ManagedObject& object) : ManagedObject(object) {}

  // A valid null handle when the object has no history.
  Expected<HistoryManager> getHistoryManager_() const;
  // The engine's model lock: recursive, across threads. Pair each lock with an unlock on this object.
  Expected<void> lock_() const;
  void lock() const;
  Expected<void> unlock_() const;
  Expected<bool> isLocked_() const;
};

// Words 0-13 of interface 167.
class HistoryManager : public ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  HistoryManager() noexcept = default;
  explicit HistoryManager(const ManagedObject& object) : ManagedObject(object) {}

  Expected<bool> canUndo_() const;
  Expected<void> undo_() const;
  Expected<bool> canRedo_() const;
  Expected<void> redo_() const;
  Expected<void> startTransaction_() const;
  Expected<void> commit_() const;
  Expected<void> rollback_() const;
  Expected<int32_t> getUndoStackDepth_() const;
  Expected<int32_t> getMaximumUndoStackDepth_() const;
  Expected<void> setMaximumUndoStackDepth_(int32_t depth) const;
  Expected<float> getAutoPurgeFactor_() const;
  Expected<void> setAutoPurgeFactor_(float factor) const;
  Expected<void> preventUndo_() const;
  Expected<void> commitAsGhost_() const;
};

// The same words through an interface view.
class IHistoryManager : public HistoryManager {
 public:
  using HistoryManager::HistoryManager;
  IHistoryManager() noexcept = default;
};

// Words 14-24 of interface 167.
class IHistoryManagerPriv : public ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  IHistoryManagerPriv() noexcept = default;
  explicit IHistoryManagerPriv(const ManagedObject& object) : ManagedObject(object) {}

  Expected<void> commitEx_(uint32_t flags, uint16_t tag) const;
  // With a null array and capacity 0: the number of entries, nothing written.
  Expected<int32_t> getUndoInfo_(HistoryCommitInfo* infos, int32_t capacity) const;
  Expected<int32_t> getRedoInfo_(HistoryCommitInfo* infos, int32_t capacity) const;
  Expected<int32_t> getOperationCount_() const;
  Expected<int32_t> getRedoStackDepth_() const;
  Expected<uint32_t> getCommitIdAt_(int32_t index) const;
  Expected<int32_t> getTransactionDepth_() const;
  Expected<uint32_t> getTransactionCommitId_(int32_t level) const;
  Expected<void> setTransactionUserData_(int32_t level, void* data) const;
  Expected<void*> getTransactionUserData_(int32_t level) const;
  Expected<void> setCommitFlags_(uint32_t flags, uint32_t mask) const;
};

// The whole undo (or redo) stack, oldest first: a count, then the entries. An empty stack takes one
// engine call. Failures throw the call's EngineError.
std::vector<HistoryCommitInfo> getCommitInfos(const IHistoryManagerPriv& history, HistoryDirection direction);

}  // namespace velinor::engine
