/* History and versioning: history managers (type 61) with nested transactions, undo and redo; the base
 * history log (type 112) that records changes for them; the versionable lock (interface 168); transaction
 * listeners (interface 63).
 *
 * A versionable type answers QE_IVersionable with a QeVersionableImpl of its own, whose first entry gives
 * its history manager: the manager is also the object's version and its model lock. */
#ifndef QE_HISTORY_H
#define QE_HISTORY_H

#include "qe/module.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  QE_HistoryManager = 61,
  QE_ITransactionListener = 63,
  QE_HistoryLog = 112,
};

enum { QE_HISTORY_FLAG_NONE = 0, QE_HISTORY_FLAG_GHOST = 1 };

/* One entry of the undo or redo stack. Holds no pointer: 12 bytes on every ABI. */
typedef struct QeHistoryCommitInfo {
  uint32_t commitId;
  uint16_t flags;
  uint16_t tag;
  uint32_t reserved; /* the number of changes in the commit */
} QeHistoryCommitInfo;
QE_STATIC_ASSERT(sizeof(QeHistoryCommitInfo) == 12, "a commit info is 12 bytes");

/* QE_IHistoryManager (167), as clients call it. */
typedef struct QeIHistoryManager {
  int32_t (*canUndo)(_qeReference* engine, _qeReference* history);
  int32_t (*undo)(_qeReference* engine, _qeReference* history);
  int32_t (*canRedo)(_qeReference* engine, _qeReference* history);
  int32_t (*redo)(_qeReference* engine, _qeReference* history);
  int32_t (*startTransaction)(_qeReference* engine, _qeReference* history);
  int32_t (*commit)(_qeReference* engine, _qeReference* history);
  int32_t (*rollback)(_qeReference* engine, _qeReference* history);
  int32_t (*getUndoStackDepth)(_qeReference* engine, _qeReference* history);
  int32_t (*getMaximumUndoStackDepth)(_qeReference* engine, _qeReference* history);
  int32_t (*setMaximumUndoStackDepth)(_qeReference* engine, _qeReference* history, int32_t depth);
  float (*getAutoPurgeFactor)(_qeReference* engine, _qeReference* history);
  int32_t (*setAutoPurgeFactor)(_qeReference* engine, _qeReference* history, float factor);
  int32_t (*preventUndo)(_qeReference* engine, _qeReference* history);
  int32_t (*commitAsGhost)(_qeReference* engine, _qeReference* history);
  int32_t (*commitEx)(_qeReference* engine, _qeReference* history, uint32_t flags, uint32_t tag);
  int32_t (*getUndoInfo)(_qeReference* engine, _qeReference* history, QeHistoryCommitInfo* infos, int32_t capacity);
  int32_t (*getRedoInfo)(_qeReference* engine, _qeReference* history, QeHistoryCommitInfo* infos, int32_t capacity);
  int32_t (*getOperationCount)(_qeReference* engine, _qeReference* history);
  int32_t (*getRedoStackDepth)(_qeReference* engine, _qeReference* history);
  int32_t (*getCommitIdAt)(_qeReference* engine, _qeReference* history, int32_t index, uint32_t* commitId);
  int32_t (*getTransactionDepth)(_qeReference* engine, _qeReference* history);
  int32_t (*getTransactionCommitId)(_qeReference* engine, _qeReference* history, int32_t level, uint32_t* commitId);
  int32_t (*setTransactionUserData)(_qeReference* engine, _qeReference* history, int32_t level, void* data);
  int32_t (*getTransactionUserData)(_qeReference* engine, _qeReference* history, int32_t level, void** data);
  /* The flags of the innermost open transaction's commit become (old & ~mask) | (flags & mask). */
  int32_t (*setCommitFlags)(_qeReference* engine, _qeReference* history, uint32_t flags, uint32_t mask);
} QeIHistoryManager;

/* QE_IVersionable (168), as clients call it. */
typedef struct QeIVersionable {
  _qeReference* (*getHistoryManager)(_qeReference* engine, _qeReference* object);
  int32_t (*lock)(_qeReference* engine, _qeReference* object);
  int32_t (*unlock)(_qeReference* engine, _qeReference* object);
  int32_t (*isLocked)(_qeReference* engine, _qeReference* object);
} QeIVersionable;

/* What a versionable type answers for QE_IVersionable: its history manager (not held for the caller). */
typedef struct QeVersionableImpl {
  void* (*getHistory)(QeModuleContext* context, void* object);
} QeVersionableImpl;

/* QE_ITransactionListener (63): a listener's own table. Entries may be null. */
typedef struct QeTransactionListener {
  void (*beginTransaction)(QeModuleContext* context, void* listener);
  void (*endTransaction)(QeModuleContext* context, void* listener, int32_t quiet);
  void (*endTransactionQuietly)(QeModuleContext* context, void* listener);
  void (*beginGroup)(QeModuleContext* context, void* listener);
  void (*endGroup)(QeModuleContext* context, void* listener);
  void (*suspend)(QeModuleContext* context, void* listener);
  void (*resume)(QeModuleContext* context, void* listener);
} QeTransactionListener;

/* ---- The base history log (type 112) --------------------------------------------------------------- */

/* An elementary edit; a subtype's payload follows the header. */
typedef struct QeHistoryAction {
  uint16_t kind;
  struct QeHistoryAction* next;
} QeHistoryAction;

/* A change: services and the log's methods work with its body, a pointer to `kind`. */
typedef struct QeHistoryChange {
  uintptr_t owner;
  uint32_t kind;
  QeHistoryAction* actions;
  struct QeHistoryChange* next;
} QeHistoryChange;

static inline QeHistoryChange* qeHistoryChangeOf(uint32_t* body) {
  return (QeHistoryChange*)(void*)((char*)body - offsetof(QeHistoryChange, kind));
}

/* The base log's fields; a subtype's fields follow. `parentLog` is told of every recorded group. */
typedef struct QeHistoryLog {
  QeObjectHeader header;
  void* parentLog;
  void* history; /* the manager that receives the commits; null records nothing */
  void* impl;    /* the core's */
} QeHistoryLog;

/* Method table of a history log subtype, after destroy and the descriptor. */
typedef struct QeHistoryLogMethods {
  QeMethodTableHeader header;
  void (*freeAction)(QeModuleContext* context, void* log, QeHistoryAction* action);
  int32_t (*undoChange)(QeModuleContext* context, void* log, uint32_t* body);
  int32_t (*redoChange)(QeModuleContext* context, void* log, uint32_t* body);
} QeHistoryLogMethods;

/* Slot 22 of the service directory. Every entry takes the context first; failures are reported. */
typedef struct QeHistoryServices {
  /* The base log's services. */
  uint32_t* (*openChange)(QeModuleContext* context, void* log, uint32_t kind);
  void (*discardChange)(QeModuleContext* context, void* log, uint32_t* body);
  /* Hands the change to the log's history: into the open transaction, or as a commit of its own. */
  int32_t (*commitChange)(QeModuleContext* context, void* log, uint32_t* body, uint32_t flags);
  void (*beginGroup)(QeModuleContext* context, void* log);
  void (*endGroup)(QeModuleContext* context, void* log, int32_t reserved1, int32_t reserved2);
  /* Records the log's changes into `history` (null: records nothing). */
  int32_t (*attachLog)(QeModuleContext* context, void* log, void* history);
  /* Histories. A child's top-level commits go into its parent's open transaction when it has one. */
  int32_t (*setParent)(QeModuleContext* context, void* history, void* parent);
  /* Adds (or, with `remove`, removes) a transaction listener; the listener is not held. */
  int32_t (*setModel)(QeModuleContext* context, void* history, void* listener, int32_t remove);
  /* Changes on every modification. */
  uint64_t (*version)(QeModuleContext* context, void* history);
  /* The model lock: recursive, across threads. */
  void (*lock)(QeModuleContext* context, void* history);
  void (*unlock)(QeModuleContext* context, void* history);
  int32_t (*beginTransaction)(QeModuleContext* context, void* history);
  /* Answers the commit's result. */
  int32_t (*commitTransaction)(QeModuleContext* context, void* history, uint32_t flags, uint32_t tag);
  /* Undoes what the transaction recorded. */
  int32_t (*rollbackTransaction)(QeModuleContext* context, void* history);
  /* The history of a versionable object (interface 168), or null (reported). */
  void* (*historyOf)(QeModuleContext* context, void* object);
  void (*suspendListeners)(QeModuleContext* context, void* history, int32_t suspend);
  /* The parent history, or null (not held). */
  void* (*parentOf)(QeModuleContext* context, void* history);
  /* In use: nonzero while a transaction is open or another thread holds the model lock. */
  int32_t (*isBusy)(QeModuleContext* context, void* history);
  /* A history that replaces another goes on from the other's version (its version becomes larger). */
  int32_t (*handOver)(QeModuleContext* context, void* from, void* to);
} QeHistoryServices;

#ifdef __cplusplus
}
#endif

#endif
