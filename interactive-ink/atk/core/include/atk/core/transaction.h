// One user action's edits as one step of the engine's undo history: a scoped, nestable transaction that
// holds the model lock of what it edits. A transaction still open when destroyed is rolled back.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "velinor/engine/history.h"

namespace atk::core {

class Document;
class Page;
class Content;
class Layout;

// The engine's model lock on a versionable object, held from construction to destruction. The page,
// content, layout and document forms also keep the kit document alive while the lock is held.
class ModelLock {
 public:
  explicit ModelLock(const velinor::engine::IVersionable& versionable);
  explicit ModelLock(const Page& page);
  explicit ModelLock(const Content& content);
  explicit ModelLock(const Layout& layout);
  explicit ModelLock(std::shared_ptr<Document> document);
  ModelLock(const ModelLock&) = delete;
  ModelLock& operator=(const ModelLock&) = delete;
  // Never throws: a failed unlock is dropped.
  ~ModelLock();

  const velinor::engine::IVersionable& object() const { return mVersionable; }
  // Whether a lock of this thread (a `ModelLock`, or a `Transaction`'s) holds this engine object.
  static bool heldByThisThread(const velinor::engine::ManagedObject& object);

 private:
  void acquire();

  velinor::engine::IVersionable mVersionable;
  std::shared_ptr<Document> mOwnerDocument;
};

class Transaction {
 public:
  // 0: or the tags, refusing two different non-zero ones; 1: or them; 2: replace.
  enum TagMode { MERGE_NO_CONFLICT = 0, MERGE = 1, REPLACE = 2 };
  using CommitCallback = std::function<void(Transaction*, bool ghost)>;
  using Callback = std::function<void(Transaction*)>;

  // Locks the object, opens a transaction in its history; throws the engine's error (or the tag conflict)
  // after closing what it opened.
  Transaction(const velinor::engine::IVersionable& versionable, uint16_t tag = 0, TagMode mode = MERGE_NO_CONFLICT);
  // On the engine page of a page, its layout or its content.
  explicit Transaction(const Page& page, uint16_t tag = 0, TagMode mode = MERGE_NO_CONFLICT);
  explicit Transaction(const Layout& layout, uint16_t tag = 0, TagMode mode = MERGE_NO_CONFLICT);
  explicit Transaction(const Content& content, uint16_t tag = 0, TagMode mode = MERGE_NO_CONFLICT);
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  // Rolls back an open transaction; never throws.
  ~Transaction();

  void commit();
  void commitAsGhost();
  void rollback();
  void addOnCommitCallback(CommitCallback callback) { commitCallbacks_.push_back(std::move(callback)); }
  void addOnRollbackCallback(Callback callback) { rollbackCallbacks_.push_back(std::move(callback)); }
  void addOnDestroyCallback(Callback callback) { destroyCallbacks_.push_back(std::move(callback)); }
  Transaction* getParentTransaction() const;
  Transaction* getTopLevelTransaction() const;
  uint32_t getCommitId() const;
  Transaction* updateTopLevelTransactionTag(uint16_t tag, TagMode mode);
  uint16_t tag() const { return tag_; }

 private:
  void start(TagMode mode);
  void commitWith(uint32_t flags, bool ghost);
  velinor::engine::IHistoryManagerPriv priv() const { return velinor::engine::IHistoryManagerPriv(history_); }

  std::unique_ptr<ModelLock> lock_;
  velinor::engine::HistoryManager history_;
  uint16_t tag_ = 0;
  bool committed_ = false;
  bool rolledBack_ = false;
  int depthIndex_ = 0;
  std::vector<CommitCallback> commitCallbacks_;
  std::vector<Callback> rollbackCallbacks_;
  std::vector<Callback> destroyCallbacks_;
};

}  // namespace atk::core
