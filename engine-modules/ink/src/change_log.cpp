// The ink's change log: turns the ink's change notifications into changes of the engine's history, each a
// list of actions that undo and redo replay. A failed event drops what it recorded; the ink's operation goes
// on regardless.
#include "change_log.h"
#include "tables.h"

namespace ink {
namespace {

constexpr uint32_t kActionsPerPage = 128;

ChangeLog* logOf(void* object) { return static_cast<ChangeLog*>(object); }
const QeHistoryServices* historyOf(Context* context) { return services(context)->history; }

// Recording never leaves an engine error behind: the ink's operation reports its own.
struct KeepError {
  Context* context;
  int32_t saved;
  explicit KeepError(Context* c) : context(c), saved(errorCode(c)) {}
  ~KeepError() { services(context)->memory->reportError(context, saved, nullptr); }
};

void freeAction(Context* context, void* object, QeHistoryAction* action) {
  if (!action) return;
  releaseActionPayload(context, reinterpret_cast<Action*>(action), nullptr);
  freeCells(&logOf(object)->pool, action, 1);
}

Action* newAction(Context* context, ChangeLog* log, uint16_t kind) {
  auto* action = static_cast<Action*>(allocateCells(context, &log->pool, 1));
  if (!action) return nullptr;
  initAction(action, kind);
  return action;
}

void releaseSnapshot(Context* context, ChangeLog* log) {
  for (uint32_t k = 0; k < log->snapshot.count; ++k) drop(context, log->snapshot.items[k]);
  release(context, log->snapshot.items);
  log->snapshot = {};
}

bool takeSnapshot(Context* context, ChangeLog* log, const Ink* ink) {
  releaseSnapshot(context, log);
  if (!ink->itemCount) return true;
  if (!growArray(context, log->snapshot.items, log->snapshot.capacity, ink->itemCount)) return false;
  for (uint32_t k = 0; k < ink->itemCount; ++k) log->snapshot.items[log->snapshot.count++] = hold(context, ink->items[k].item);
  return true;
}

// The transforms of the snapshot's items that the ink no longer has.
bool removedTransforms(Context* context, ChangeLog* log, const Ink* ink, Action* action) {
  uint32_t j = 0;
  for (uint32_t i = 0; i < log->snapshot.count; ++i) {
    void* item = log->snapshot.items[i];
    uint32_t at = j;
    while (at < ink->itemCount && ink->items[at].item != item) ++at;
    if (at < ink->itemCount) {
      j = at;
      continue;
    }
    const double* t = itemMethods(item)->getTransform(context, item);
    if (!t) continue;
    TransformEntry entry{static_cast<int32_t>(i), {}};
    std::memcpy(entry.matrix, t, sizeof entry.matrix);
    if (!pushItem(context, action->transforms, entry)) return false;
  }
  return true;
}

void tellParentBegin(Context* context, ChangeLog* log) {
  if (!log->base.parentLog) return;
  historyOf(context)->beginGroup(context, log->base.parentLog);
  ++log->parentGroups;
}

void tellParentEnd(Context* context, ChangeLog* log) {
  if (!log->base.parentLog || !log->parentGroups) return;
  --log->parentGroups;
  historyOf(context)->endGroup(context, log->base.parentLog, 0, 0);
}

void discardOpen(Context* context, ChangeLog* log) {
  if (log->openChange) historyOf(context)->discardChange(context, log, log->openChange);
  log->openChange = nullptr;
  log->openTail = nullptr;
}

// A failed event: its action goes; the open change goes with it unless it is a change set, which keeps what
// its earlier events recorded.
void abortEvent(Context* context, ChangeLog* log, Action* action) {
  if (action) freeAction(context, log, &action->header);
  if (log->openChange && *log->openChange == kChangeSet) return;
  discardOpen(context, log);
}

bool close(Context* context, ChangeLog* log, uint32_t kind) {
  if (!log->openChange || *log->openChange != kind) return true;
  uint32_t* body = log->openChange;
  log->openChange = nullptr;
  log->openTail = nullptr;
  // A commit that fails has freed the change.
  return historyOf(context)->commitChange(context, log, body, 0) != 0;
}

// Steps 1-5 of a pre event; `capture` fills the action. Answers the pushed action, or null.
template <typename Capture>
Action* pre(Context* context, void* self, uint32_t changeKind, uint16_t actionKind, Capture capture) {
  ChangeLog* log = logOf(self);
  if (!log->recording) return nullptr;
  KeepError keep(context);
  if (!log->openChange) {
    log->openChange = historyOf(context)->openChange(context, log, changeKind);
    if (!log->openChange) return nullptr;
  }
  Action* action = newAction(context, log, actionKind);
  if (!action) {
    abortEvent(context, log, nullptr);
    return nullptr;
  }
  if (!capture(action)) {
    abortEvent(context, log, action);
    return nullptr;
  }
  action->header.next = reinterpret_cast<QeHistoryAction*>(log->pending);
  log->pending = action;
  if (log->base.parentLog) {
    tellParentBegin(context, log);
    action->toldParent = 1;
  }
  return action;
}

// The post steps: the pending action of this event (if its pre was recorded) is completed and appended.
template <typename Capture>
void post(Context* context, void* self, uint32_t changeKind, uint16_t actionKind, int32_t success, Capture capture) {
  ChangeLog* log = logOf(self);
  if (!log->recording) return;
  Action* action = log->pending;
  if (!action || action->header.kind != actionKind) return;  // its pre was not recorded
  KeepError keep(context);
  log->pending = reinterpret_cast<Action*>(action->header.next);
  action->header.next = nullptr;
  const bool told = action->toldParent != 0;
  if (!log->openChange) {
    freeAction(context, log, &action->header);
  } else if (!success || !capture(action)) {
    abortEvent(context, log, action);
  } else {
    if (log->openTail)
      log->openTail->header.next = &action->header;
    else
      qeHistoryChangeOf(log->openChange)->actions = &action->header;
    log->openTail = action;
    if (!close(context, log, changeKind)) abortEvent(context, log, nullptr);
  }
  if (told) tellParentEnd(context, log);
}

void beginSet(Context* context, ChangeLog* log, bool tellParent) {
  if (!log->recording) return;
  KeepError keep(context);
  if (!log->openChange) log->openChange = historyOf(context)->openChange(context, log, kChangeSet);
  if (tellParent) tellParentBegin(context, log);
}

void endSet(Context* context, ChangeLog* log, int32_t success, bool tellParent) {
  if (!log->recording) return;
  KeepError keep(context);
  if (log->openChange) {
    if (!success)
      discardOpen(context, log);
    else if (!close(context, log, kChangeSet))
      discardOpen(context, log);
  }
  if (tellParent) tellParentEnd(context, log);
}

// ---- listener slots

void attached(Context* context, void* self, void* ink) {
  ChangeLog* log = logOf(self);
  if (log->ink && log->ink != ink) {
    Ink* previous = static_cast<Ink*>(log->ink);
    log->ink = nullptr;
    inkMethods(previous)->removeListener(context, previous, self);
  }
  log->ink = ink;
}
void detached(Context*, void* self, void*) { logOf(self)->ink = nullptr; }

void preAddStroke(Context* c, void* self, void*, void* item) {
  pre(c, self, kChangeAddStroke, kActionAddStroke, [&](Action* a) { return !item || (a->stroke = hold(c, item)); });
}
void postAddStroke(Context* c, void* self, void*, int32_t success, uint32_t rawIndex, uint32_t) {
  post(c, self, kChangeAddStroke, kActionAddStroke, success, [&](Action* a) {
    a->index = static_cast<int32_t>(rawIndex);
    return true;
  });
}
void preAddNewStroke(Context* c, void* self, void*, void*, const int64_t*, int32_t) { beginSet(c, logOf(self), false); }
void postAddNewStroke(Context* c, void* self, void*, int32_t result, void*, const int64_t*, int32_t) {
  endSet(c, logOf(self), result, false);
}

void preErase(Context* c, void* self, void* ink, void* segment) {
  pre(c, self, kChangeErase, kActionErase, [&](Action* a) {
    return (a->segment = inklessSegment(c, segment)) && takeSnapshot(c, logOf(self), static_cast<Ink*>(ink));
  });
}
// The ink calls its own log's post-erase through method slot 5, with the raw strokes the erase dropped.
void postEraseWithStrokes(Context* c, void* self, Ink* ink, int32_t success, void*, const DroppedStroke* removed,
                          uint32_t count) {
  ChangeLog* log = logOf(self);
  post(c, self, kChangeErase, kActionErase, success, [&](Action* a) {
    for (uint32_t k = 0; k < count; ++k) {
      if (!pushItem(c, a->strokes, removed[k])) return false;
      hold(c, removed[k].stroke);
    }
    return removedTransforms(c, log, ink, a);
  });
  if (log->recording) releaseSnapshot(c, log);
}

void preChop(Context* c, void* self, void* ink, void* segment) {
  pre(c, self, kChangeChop, kActionChop, [&](Action* a) {
    return (a->segment = inklessSegment(c, segment)) && takeSnapshot(c, logOf(self), static_cast<Ink*>(ink));
  });
}
void postChop(Context* c, void* self, void* ink, int32_t result, const void* cuts, void*) {
  ChangeLog* log = logOf(self);
  post(c, self, kChangeChop, kActionChop, result, [&](Action* a) {
    const auto* list = static_cast<const BoundList*>(cuts);
    for (uint32_t k = 0; list && k < list->count; ++k)
      if (!pushItem(c, a->positions, list->bounds[k])) return false;
    return removedTransforms(c, log, static_cast<Ink*>(ink), a);
  });
  if (log->recording) releaseSnapshot(c, log);
}

void preTransform(Context* c, void* self, void*, void*, const double*) {
  pre(c, self, kChangeTransform, kActionTransform, [](Action*) { return true; });
}
void postTransform(Context* c, void* self, void*, int32_t success, void* segment, const double* m) {
  post(c, self, kChangeTransform, kActionTransform, success, [&](Action* a) {
    std::memcpy(a->matrix, m, sizeof a->matrix);
    return (a->segment = inklessSegment(c, segment)) != nullptr;
  });
}

void preAddTag(Context* c, void* self, void*, const char* name, void* segment, void* data, int32_t category) {
  pre(c, self, kChangeAddTag, kActionAddTag, [&](Action* a) {
    a->category = category;
    a->nameOwned = 1;
    a->name = name ? duplicateText(c, name) : nullptr;
    if (data) a->data = hold(c, data);
    return (!name || a->name) && (!data || a->data) && (a->segment = inklessSegment(c, segment));
  });
}
void postAddTag(Context* c, void* self, void*, int32_t success, int64_t id, const void*, uint8_t, uint8_t) {
  post(c, self, kChangeAddTag, kActionAddTag, success, [&](Action* a) {
    a->id = id;
    return true;
  });
}

// Notices of a transform applied to a tag only (flags 2) are not recorded.
void preUpdateTag(Context* c, void* self, void*, int64_t id, const void* record, void* intervals, int32_t flags) {
  if (flags == 2) return;
  pre(c, self, kChangeUpdateTag, kActionUpdateTag, [&](Action* a) {
    a->id = id;
    a->flags = static_cast<uint32_t>(flags);
    void* data = record ? static_cast<const TagRecord*>(record)->data : nullptr;
    if (data && !(a->oldData = hold(c, data))) return false;
    return !((flags & 1) && intervals) || (a->newSegment = inklessSegment(c, intervals));
  });
}
void postUpdateTag(Context* c, void* self, void*, int32_t result, int64_t, const void* record, void* previous,
                   uint8_t, int32_t flags) {
  if (flags == 2) return;
  post(c, self, kChangeUpdateTag, kActionUpdateTag, result, [&](Action* a) {
    void* data = record ? static_cast<const TagRecord*>(record)->data : nullptr;
    if (data && !(a->newData = hold(c, data))) return false;
    return (a->oldSegment = inklessSegment(c, previous)) != nullptr;
  });
}

void preDeleteTag(Context* c, void* self, void*, int64_t id, const void*) {
  pre(c, self, kChangeDeleteTag, kActionDeleteTag, [&](Action* a) {
    a->id = id;
    return true;
  });
}
void postDeleteTag(Context* c, void* self, void*, int32_t result, int64_t, const char* name, void* segment, void* data,
                   int32_t category) {
  post(c, self, kChangeDeleteTag, kActionDeleteTag, result, [&](Action* a) {
    a->category = category;
    a->nameOwned = 1;
    a->name = name ? duplicateText(c, name) : nullptr;
    if (data) a->data = hold(c, data);
    return (!name || a->name) && (!data || a->data) && (a->segment = inklessSegment(c, segment));
  });
}

void beginGroup(Context* c, void* self, void*) { beginSet(c, logOf(self), true); }
void endGroup(Context* c, void* self, void*, int32_t success) { endSet(c, logOf(self), success, true); }

// Retaining and restoring: slots 26-29 receive the segment before, {result, segment} after.
struct OriginNotice {
  int32_t result;
  void* segment;
};
void preMoveToOrigins(Context* c, void* self, void*, const void* segment) {
  pre(c, self, kChangeMoveToOrigins, kActionMoveToOrigins,
      [&](Action* a) { return (a->segment = inklessSegment(c, const_cast<void*>(segment))) != nullptr; });
}
void postMoveToOrigins(Context* c, void* self, void*, const void* arguments) {
  const auto* notice = static_cast<const OriginNotice*>(arguments);
  post(c, self, kChangeMoveToOrigins, kActionMoveToOrigins, notice->result, [](Action*) { return true; });
}
void preRestoreFromOrigins(Context* c, void* self, void*, const void*) {
  pre(c, self, kChangeRestoreFromOrigins, kActionRestoreFromOrigins, [](Action*) { return true; });
}
void postRestoreFromOrigins(Context* c, void* self, void*, const void* arguments) {
  const auto* notice = static_cast<const OriginNotice*>(arguments);
  post(c, self, kChangeRestoreFromOrigins, kActionRestoreFromOrigins, notice->result,
       [&](Action* a) { return (a->segment = inklessSegment(c, notice->segment)) != nullptr; });
}

// Replacing a retained piece's item: slots 30 and 31 receive {success, interval, item}.
void preUpdateOrigin(Context* c, void* self, void*, const void* arguments) {
  const auto* notice = static_cast<const ReplaceNotice*>(arguments);
  pre(c, self, kChangeUpdateOrigin, kActionUpdateOrigin, [&](Action* a) {
    if (!notice->interval) return false;
    a->oldSegment = inklessSegmentOf(c, notice->interval, 1);
    a->oldStroke = notice->item ? hold(c, notice->item) : nullptr;
    return a->oldSegment && (!notice->item || a->oldStroke);
  });
}
void postUpdateOrigin(Context* c, void* self, void*, const void* arguments) {
  const auto* notice = static_cast<const ReplaceNotice*>(arguments);
  post(c, self, kChangeUpdateOrigin, kActionUpdateOrigin, notice->success, [&](Action* a) {
    if (!notice->interval) return false;
    a->newSegment = inklessSegmentOf(c, notice->interval, 1);
    a->newStroke = notice->item ? hold(c, notice->item) : nullptr;
    return a->newSegment && (!notice->item || a->newStroke);
  });
}
// Releasing retained ink: slot 32 receives the segment, slot 33 the pieces it gave up.
void preEraseOrigins(Context* c, void* self, void*, const void* segment) {
  pre(c, self, kChangeEraseOrigins, kActionEraseOrigins,
      [&](Action* a) { return (a->segment = inklessSegment(c, const_cast<void*>(segment))) != nullptr; });
}
void postEraseOrigins(Context* c, void* self, void*, const void* arguments) {
  const auto* pieces = static_cast<const DroppedStrokes*>(arguments);
  post(c, self, kChangeEraseOrigins, kActionEraseOrigins, 1, [&](Action* a) {
    for (uint32_t k = 0; pieces && k < pieces->count; ++k) {
      if (!pushItem(c, a->origins, pieces->entries[k])) return false;
      hold(c, pieces->entries[k].stroke);
    }
    return true;
  });
}

constexpr ChangeListenerTable makeListener() {
  ChangeListenerTable t{};
  t.attached = attached;
  t.detached = detached;
  t.preAddStroke = preAddStroke;
  t.postAddStroke = postAddStroke;
  t.preAddNewStroke = preAddNewStroke;
  t.postAddNewStroke = postAddNewStroke;
  t.preErase = preErase;
  t.postErase = nullptr;  // through method slot 5
  t.preChop = preChop;
  t.postChop = postChop;
  t.preTransform = preTransform;
  t.postTransform = postTransform;
  t.preAddTag = preAddTag;
  t.postAddTag = postAddTag;
  t.preUpdateTag = preUpdateTag;
  t.postUpdateTag = postUpdateTag;
  t.preDeleteTag = preDeleteTag;
  t.postDeleteTag = postDeleteTag;
  t.reset = beginGroup;
  t.value = endGroup;
  t.extra[0] = preMoveToOrigins;
  t.extra[1] = postMoveToOrigins;
  t.extra[2] = preRestoreFromOrigins;
  t.extra[3] = postRestoreFromOrigins;
  t.extra[4] = preUpdateOrigin;
  t.extra[5] = postUpdateOrigin;
  t.extra[6] = preEraseOrigins;
  t.extra[7] = postEraseOrigins;
  return t;
}

// ---- object

int32_t construct(Context* context, void* object) {
  if (!constructBase(context, object, QE_HistoryLogBase)) return 0;
  ChangeLog* log = logOf(object);
  log->ink = nullptr;
  log->recording = 1;
  log->openChange = nullptr;
  log->openTail = nullptr;
  log->snapshot = {};
  log->pending = nullptr;
  log->parentGroups = 0;
  initPool(&log->pool, sizeof(Action), kActionsPerPage);
  return 1;
}

void destroy(Context* context, void* object) {
  ChangeLog* log = logOf(object);
  if (log->ink) {
    Ink* ink = static_cast<Ink*>(log->ink);
    log->ink = nullptr;
    Ink_removeChangeListener(context, ink, object);
  }
  discardOpen(context, log);
  while (log->pending) {
    Action* action = log->pending;
    log->pending = reinterpret_cast<Action*>(action->header.next);
    freeAction(context, log, &action->header);
  }
  while (log->parentGroups) tellParentEnd(context, log);
  releaseSnapshot(context, log);
  // The base frees the history's changes of this log through freeAction: the pool must still be there.
  destroyBase(context, object, QE_HistoryLogBase);
  destroyPool(context, &log->pool);
}

void* getInk(Context*, ChangeLog* log) { return log->ink; }

const void* interfaceOf(Context*, int32_t id) {
  return id == QE_ZOreChangeListener ? &kChangeLogTable.listener : nullptr;
}
uint32_t size() { return sizeof(ChangeLog); }
const QeConstructorTable kConstructors = {construct, nullptr, nullptr, nullptr};
const ChangeLogMethods kMethods = {
    {{destroy, descriptorAt(kChangeLogIndex)}, freeAction, undoChange, redoChange}, nullptr, nullptr,
    postEraseWithStrokes};

}  // namespace

const ChangeLogFunctions kChangeLogTable = {
    appendAddTagAction, appendDeleteTagAction, appendSetNextTagIdAction, releaseActionPayload, getInk,
    createDiffChange,   checkChange,           applyChange,              replayActions,        createChangeSet,
    freeChange,         changesEqual,          dumpChange,               makeListener()};

const QeClassRecord kChangeLogClass = {size, &kMethods, &kConstructors, interfaceOf, nullptr, nullptr};

}  // namespace ink
