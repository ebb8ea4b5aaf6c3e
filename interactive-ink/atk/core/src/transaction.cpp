#include "atk/core/transaction.h"

#include <iostream>
#include <stdexcept>

#include "atk/core/logger.h"
#include "velinor/engine/error.h"

namespace atk::core {

using velinor::engine::EngineError;

Transaction::Transaction(const velinor::engine::IVersionable& versionable, uint16_t tag, TagMode mode)
    : lock_(std::make_unique<ModelLock>(versionable)), history_(versionable.getHistoryManager_().get()), tag_(tag) {
  start(mode);
}

void Transaction::start(TagMode mode) {
  history_.startTransaction_().get();
  // Once the engine transaction is open, a failure closes it before the exception leaves.
  try {
    depthIndex_ = priv().getTransactionDepth_().get() - 1;
    priv().setTransactionUserData_(depthIndex_, this).get();
    updateTopLevelTransactionTag(tag_, mode);
  } catch (...) {
    (void)history_.rollback_();
    throw;
  }
}

Transaction* Transaction::getParentTransaction() const {
  if (depthIndex_ == 0) return nullptr;
  return static_cast<Transaction*>(priv().getTransactionUserData_(depthIndex_ - 1).get());
}

Transaction* Transaction::getTopLevelTransaction() const {
  return static_cast<Transaction*>(priv().getTransactionUserData_(0).get());
}

uint32_t Transaction::getCommitId() const { return priv().getTransactionCommitId_(depthIndex_).get(); }

Transaction* Transaction::updateTopLevelTransactionTag(uint16_t a, TagMode mode) {
  Transaction* top = this;
  uint16_t b = 0;
  if (mode != REPLACE) {
    top = getTopLevelTransaction();
    b = top ? top->tag_ : 0;
    if (mode == MERGE_NO_CONFLICT && a != 0 && b != 0 && a != b)
      throw std::runtime_error("not allowed to replace an existing tag");
  }
  tag_ = static_cast<uint16_t>(a | b);
  if (tag_ != b) {
    top = getTopLevelTransaction();
    if (top) top->tag_ = tag_;
  }
  return top;
}

void Transaction::commitWith(uint32_t flags, bool ghost) {
  priv().commitEx_(flags, tag_).get();
  committed_ = true;
  for (const auto& callback : commitCallbacks_) callback(this, ghost);
}

void Transaction::commit() { commitWith(static_cast<uint32_t>(velinor::engine::HistoryFlag::NONE), false); }
void Transaction::commitAsGhost() { commitWith(static_cast<uint32_t>(velinor::engine::HistoryFlag::GHOST), true); }

void Transaction::rollback() {
  if (Transaction* parent = getParentTransaction()) updateTopLevelTransactionTag(parent->tag_, REPLACE);
  if (committed_ || rolledBack_) return;
  history_.rollback_().get();
  rolledBack_ = true;
  for (const auto& callback : rollbackCallbacks_) callback(this);
}

// Every exception is caught here: a destructor that ends the process would lose the user's document.
Transaction::~Transaction() {
  if (!committed_ && !rolledBack_) {
    MessageSink(1, 1, "", __func__) << "rolled back at destruction";
    try {
      if (Transaction* parent = getParentTransaction()) updateTopLevelTransactionTag(parent->tag_, REPLACE);
      history_.rollback_().get();
    } catch (const EngineError& error) {
      std::cout << error.what();
      std::cout.flush();
    } catch (...) {
    }
    for (const auto& callback : rollbackCallbacks_) {
      try {
        callback(this);
      } catch (...) {
      }
    }
  }
  lock_.reset();
  for (const auto& callback : destroyCallbacks_) {
    try {
      callback(this);
    } catch (...) {
    }
  }
}

}  // namespace atk::core
