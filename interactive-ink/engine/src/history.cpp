#include "velinor/engine/history.h"

#include <algorithm>

#include "detail.h"
#include "velinor/engine/binding.h"

namespace velinor::engine {

namespace {

InterfaceSlot<QeIVersionable> versionableApi{QE_IVersionable};
InterfaceSlot<QeIHistoryManager> historyApi{QE_IHistoryManager};

template <typename Kind, typename Function, typename... Arguments>
ResultOf<Kind> history(const ManagedObject& self, const char* method, Function QeIHistoryManager::*word,
                       Arguments... arguments) {
  return call<Kind>(historyApi, method, word, self.reference(), arguments...);
}

// Words whose value the engine writes through their last argument.
template <typename V, typename Function, typename... Arguments>
Expected<V> written(const ManagedObject& self, const char* method, Function QeIHistoryManager::*word,
                    Arguments... arguments) {
  V value{};
  Expected<void> done = history<Action>(self, method, word, arguments..., &value);
  if (!done.valid) return Expected<V>::fromErrorCode(done.engineError);
  return success<V>(value);
}

}  // namespace

std::string to_string(HistoryFlag flag) {
  switch (flag) {
    case HistoryFlag::NONE: return "HistoryFlag::NONE";
    case HistoryFlag::GHOST: return "HistoryFlag::GHOST";
  }
  return detail::kUnnamedValue;
}

std::string to_string(HistoryDirection direction) {
  switch (direction) {
    case HistoryDirection::UNDO: return "HistoryDirection::UNDO";
    case HistoryDirection::REDO: return "HistoryDirection::REDO";
  }
  return detail::kUnnamedValue;
}

// ---- IVersionable

Expected<HistoryManager> IVersionable::getHistoryManager_() const {
  return call<Neighbour<HistoryManager>>(versionableApi, "getHistoryManager_", &QeIVersionable::getHistoryManager,
                                         reference());
}
Expected<void> IVersionable::lock_() const {
  return call<Action>(versionableApi, "lock_", &QeIVersionable::lock, reference());
}
void IVersionable::lock() const { lock_().get(); }
Expected<void> IVersionable::unlock_() const {
  return call<Action>(versionableApi, "unlock_", &QeIVersionable::unlock, reference());
}
Expected<bool> IVersionable::isLocked_() const {
  return call<Truth>(versionableApi, "isLocked_", &QeIVersionable::isLocked, reference());
}

// ---- HistoryManager

Expected<bool> HistoryManager::canUndo_() const { return history<Truth>(*this, "canUndo_", &QeIHistoryManager::canUndo); }
Expected<void> HistoryManager::undo_() const { return history<Action>(*this, "undo_", &QeIHistoryManager::undo); }
Expected<bool> HistoryManager::canRedo_() const { return history<Truth>(*this, "canRedo_", &QeIHistoryManager::canRedo); }
Expected<void> HistoryManager::redo_() const { return history<Action>(*this, "redo_", &QeIHistoryManager::redo); }
Expected<void> HistoryManager::startTransaction_() const {
  return history<Action>(*this, "startTransaction_", &QeIHistoryManager::startTransaction);
}
Expected<void> HistoryManager::commit_() const { return history<Action>(*this, "commit_", &QeIHistoryManager::commit); }
Expected<void> HistoryManager::rollback_() const {
  return history<Action>(*this, "rollback_", &QeIHistoryManager::rollback);
}
Expected<int32_t> HistoryManager::getUndoStackDepth_() const {
  return history<Count<>>(*this, "getUndoStackDepth_", &QeIHistoryManager::getUndoStackDepth);
}
Expected<int32_t> HistoryManager::getMaximumUndoStackDepth_() const {
  return history<Count<>>(*this, "getMaximumUndoStackDepth_", &QeIHistoryManager::getMaximumUndoStackDepth);
}
Expected<void> HistoryManager::setMaximumUndoStackDepth_(int32_t depth) const {
  return history<Action>(*this, "setMaximumUndoStackDepth_", &QeIHistoryManager::setMaximumUndoStackDepth, depth);
}
Expected<float> HistoryManager::getAutoPurgeFactor_() const {
  return history<Real>(*this, "getAutoPurgeFactor_", &QeIHistoryManager::getAutoPurgeFactor);
}
Expected<void> HistoryManager::setAutoPurgeFactor_(float factor) const {
  return history<Action>(*this, "setAutoPurgeFactor_", &QeIHistoryManager::setAutoPurgeFactor, factor);
}
Expected<void> HistoryManager::preventUndo_() const {
  return history<Action>(*this, "preventUndo_", &QeIHistoryManager::preventUndo);
}
Expected<void> HistoryManager::commitAsGhost_() const {
  return history<Action>(*this, "commitAsGhost_", &QeIHistoryManager::commitAsGhost);
}

// ---- IHistoryManagerPriv

Expected<void> IHistoryManagerPriv::commitEx_(uint32_t flags, uint16_t tag) const {
  return history<Action>(*this, "commitEx_", &QeIHistoryManager::commitEx, flags, static_cast<uint32_t>(tag));
}
Expected<int32_t> IHistoryManagerPriv::getUndoInfo_(HistoryCommitInfo* infos, int32_t capacity) const {
  return history<Count<>>(*this, "getUndoInfo_", &QeIHistoryManager::getUndoInfo, infos, capacity);
}
Expected<int32_t> IHistoryManagerPriv::getRedoInfo_(HistoryCommitInfo* infos, int32_t capacity) const {
  return history<Count<>>(*this, "getRedoInfo_", &QeIHistoryManager::getRedoInfo, infos, capacity);
}
Expected<int32_t> IHistoryManagerPriv::getOperationCount_() const {
  return history<Count<>>(*this, "getOperationCount_", &QeIHistoryManager::getOperationCount);
}
Expected<int32_t> IHistoryManagerPriv::getRedoStackDepth_() const {
  return history<Count<>>(*this, "getRedoStackDepth_", &QeIHistoryManager::getRedoStackDepth);
}
Expected<uint32_t> IHistoryManagerPriv::getCommitIdAt_(int32_t index) const {
  return written<uint32_t>(*this, "getCommitIdAt_", &QeIHistoryManager::getCommitIdAt, index);
}
Expected<int32_t> IHistoryManagerPriv::getTransactionDepth_() const {
  return history<Count<>>(*this, "getTransactionDepth_", &QeIHistoryManager::getTransactionDepth);
}
Expected<uint32_t> IHistoryManagerPriv::getTransactionCommitId_(int32_t level) const {
  return written<uint32_t>(*this, "getTransactionCommitId_", &QeIHistoryManager::getTransactionCommitId, level);
}
Expected<void> IHistoryManagerPriv::setTransactionUserData_(int32_t level, void* data) const {
  return history<Action>(*this, "setTransactionUserData_", &QeIHistoryManager::setTransactionUserData, level, data);
}
Expected<void*> IHistoryManagerPriv::getTransactionUserData_(int32_t level) const {
  return written<void*>(*this, "getTransactionUserData_", &QeIHistoryManager::getTransactionUserData, level);
}
Expected<void> IHistoryManagerPriv::setCommitFlags_(uint32_t flags, uint32_t mask) const {
  return history<Action>(*this, "setCommitFlags_", &QeIHistoryManager::setCommitFlags, flags, mask);
}

std::vector<HistoryCommitInfo> getCommitInfos(const IHistoryManagerPriv& history, HistoryDirection direction) {
  const bool undo = direction == HistoryDirection::UNDO;
  auto read = [&](HistoryCommitInfo* infos, int32_t capacity) {
    return undo ? history.getUndoInfo_(infos, capacity) : history.getRedoInfo_(infos, capacity);
  };
  const int32_t count = read(nullptr, 0).get();
  std::vector<HistoryCommitInfo> infos(static_cast<size_t>(count), HistoryCommitInfo{});
  // The stack may have changed between the calls: keep what the second one filled.
  if (count > 0) infos.resize(static_cast<size_t>(std::min(count, read(infos.data(), count).get())));
  return infos;
}

}  // namespace velinor::engine
