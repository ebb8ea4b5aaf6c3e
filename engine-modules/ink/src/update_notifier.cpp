// The ink's update notifier (QE_InkIndexQuery, 3158): gathers the fine-grained change notifications of one
// operation (or change group, or history transaction) into one update per batch for its clients: the area
// the changed strokes cover before and after, and the merged tag changes.
#include "ink_object.h"
#include "ink_store.h"
#include "intervals.h"
#include "tables.h"

namespace ink {
namespace {

constexpr int32_t kIdle = -1;
constexpr int32_t kGroupBatch = 11;
constexpr _qeExtent kEmptyExtent = {kFloatMax, kFloatMax, -kFloatMax, -kFloatMax};

UpdateNotifier* notifierOf(void* object) { return static_cast<UpdateNotifier*>(object); }

void begin(UpdateNotifier* n, int32_t kind) {
  if (n->batchKind != kIdle) return;
  n->batchKind = kind;
  n->extent = kEmptyExtent;
  n->tagCount = 0;
}

// A record that cannot be stored is dropped; the batch goes on.
void appendTag(Context* context, UpdateNotifier* n, int64_t id, int32_t change, uint32_t flags) {
  const int32_t saved = errorCode(context);
  if (!growArray(context, n->tags, n->tagCapacity, n->tagCount + 1)) {
    services(context)->memory->reportError(context, saved, nullptr);
    return;
  }
  n->tags[n->tagCount++] = {id, change, flags};
}

void widenByPoint(_qeExtent& e, const QeInkPoint& p) {
  if (p.x <= e.xMin) e.xMin = p.x;
  if (p.x > e.xMax) e.xMax = p.x;
  if (p.y <= e.yMin) e.yMin = p.y;
  if (p.y > e.yMax) e.yMax = p.y;
}

void widenByStroke(Context* context, UpdateNotifier* n, void* object) {
  void* item = object ? itemOf(context, object) : nullptr;
  if (!item) item = object;
  const auto* stroke = item ? static_cast<const StrokeImpl*>(implementation(context, item, QE_ZOreStroke)) : nullptr;
  if (!stroke) return;
  const uint32_t count = stroke->getSampleCount(context, item);
  if (stroke->isPointArrayCompatible(context, item)) {
    const QeInkPoint* points = stroke->getPointArray(context, item);
    if (points) {
      for (uint32_t k = 0; k < count; ++k) widenByPoint(n->extent, points[k]);
      return;
    }
  }
  QeInkPoint batch[20];
  for (uint32_t first = 0; first < count; first += 20) {
    const uint32_t take = count - first < 20 ? count - first : 20;
    if (!stroke->getPoints(context, item, first, take, batch)) return;
    for (uint32_t k = 0; k < take; ++k) widenByPoint(n->extent, batch[k]);
  }
}

// Intervals of the ink: each slice's item as the ink shows it (a view made for the call when needed).
void widenByIntervals(Context* context, UpdateNotifier* n, void* intervals) {
  Ink* ink = static_cast<Ink*>(n->ink);
  const InkSegment* ranges = nullptr;
  uint32_t count = 0;
  methodsOf<IntervalsMethods>(intervals)->getSegments(context, intervals, &ranges, &count);
  if (!ink || !ranges || !count) return;
  const int32_t saved = errorCode(context);
  StrokeSlices slices{};
  if (appendStrokeSlices(context, ranges, count, &slices)) {
    for (uint32_t k = 0; k < slices.count; ++k) {
      uint8_t created = 0;
      void* item = Ink_getItemForRange(context, ink, &slices.slices[k], &created, nullptr);
      if (!item) continue;
      widenByStroke(context, n, item);
      if (created) services(context)->types->discardObject(context, item);
    }
  }
  release(context, slices.slices);
  services(context)->memory->reportError(context, saved, nullptr);
}

void widenBySet(Context* context, UpdateNotifier* n, void* set) {
  if (!set) return;
  if (isA(context, set, QE_InkIntervals)) {
    widenByIntervals(context, n, set);
    return;
  }
  const auto* functions = static_cast<const StrokeSetImpl*>(implementation(context, set, QE_ZOreStrokeSet));
  if (!functions) return;
  const uint32_t count = functions->getCount(context, set);
  for (uint32_t k = 0; k < count; ++k) {
    uint8_t handedOver = 0;
    void* stroke = functions->getAt(context, set, k, &handedOver);
    if (!stroke) continue;
    widenByStroke(context, n, stroke);
    if (handedOver) services(context)->types->discardObject(context, stroke);
  }
}

// Tag records sorted by id; records of one id keep their event order (a tag deleted and added again under
// its id must not read as added-then-removed).
void sortTags(QeInkUpdateTagInfo* tags, uint32_t count) {
  for (uint32_t i = 1; i < count; ++i) {
    const QeInkUpdateTagInfo moving = tags[i];
    uint32_t j = i;
    while (j > 0 && tags[j - 1].tagId > moving.tagId) {
      tags[j] = tags[j - 1];
      --j;
    }
    tags[j] = moving;
  }
}

// Merges the records of each id into one; answers the merged count.
uint32_t mergeTags(QeInkUpdateTagInfo* tags, uint32_t count) {
  enum : int32_t { kAdded = 0, kModified = 1, kRemoved = 2 };
  uint32_t out = 0;
  for (uint32_t r = 0; r < count;) {
    // Fold the run of one id in event order; `present` tells whether the tag existed before the batch.
    const int64_t id = tags[r].tagId;
    int32_t first = tags[r].change;
    int32_t last = first;
    uint32_t flags = tags[r].flags;
    for (++r; r < count && tags[r].tagId == id; ++r) {
      last = tags[r].change;
      flags |= tags[r].flags;
    }
    const bool before = first != kAdded;  // modified or removed first: it existed
    const bool after = last != kRemoved;
    if (!before && !after) continue;  // added then removed
    QeInkUpdateTagInfo merged{id, kModified, flags};
    if (!before) merged = {id, kAdded, 0};
    else if (!after) merged = {id, kRemoved, 0};
    else if (first == kRemoved) merged.flags = 1;  // removed then added again: its content changed
    tags[out++] = merged;
  }
  return out;
}

struct Snapshot {
  UpdateNotifier::Client* entries = nullptr;
  uint32_t count = 0;
};

// The clients as they are now, each held for the walk, so that a callback may add or remove clients.
Snapshot snapshotClients(Context* context, UpdateNotifier* n) {
  Snapshot s;
  if (n->clientCount == 0) return s;
  const int32_t saved = errorCode(context);
  s.entries = static_cast<UpdateNotifier::Client*>(allocate(context, sizeof(UpdateNotifier::Client) * n->clientCount));
  if (!s.entries) {
    services(context)->memory->reportError(context, saved, nullptr);
    return s;
  }
  for (uint32_t k = 0; k < n->clientCount; ++k) {
    if (!n->clients[k].client || !n->clients[k].table) continue;
    s.entries[s.count] = n->clients[k];
    hold(context, s.entries[s.count].client);
    ++s.count;
  }
  return s;
}

void releaseSnapshot(Context* context, Snapshot& s) {
  for (uint32_t k = 0; k < s.count; ++k) drop(context, s.entries[k].client);
  release(context, s.entries);
  s = {};
}

// Calls `call(table, client)` for every client: from a snapshot, or, when none can be made, over the live
// entries by index.
template <typename Call>
void eachClient(Context* context, UpdateNotifier* n, Call call) {
  Snapshot s = snapshotClients(context, n);
  if (s.entries) {
    for (uint32_t k = 0; k < s.count; ++k) call(s.entries[k].table, s.entries[k].client);
    releaseSnapshot(context, s);
    return;
  }
  for (uint32_t k = 0; k < n->clientCount; ++k)
    if (n->clients[k].client && n->clients[k].table) call(n->clients[k].table, n->clients[k].client);
}

void flush(Context* context, UpdateNotifier* n, int32_t committed) {
  if (!committed) {
    n->batchKind = kIdle;
    return;
  }
  sortTags(n->tags, n->tagCount);
  n->tagCount = mergeTags(n->tags, n->tagCount);
  // Copies: a client may start another batch from its callback.
  const _qeExtent extent = n->extent;
  const uint32_t count = n->tagCount;
  void* ink = n->ink;
  n->batchKind = kIdle;
  QeInkUpdateTagInfo* tags = nullptr;
  if (count) {
    const int32_t saved = errorCode(context);
    tags = static_cast<QeInkUpdateTagInfo*>(allocate(context, sizeof(QeInkUpdateTagInfo) * count));
    if (tags)
      std::memcpy(tags, n->tags, sizeof(QeInkUpdateTagInfo) * count);
    else
      services(context)->memory->reportError(context, saved, nullptr);
  }
  const QeInkUpdateTagInfo* reported = tags ? tags : n->tags;
  eachClient(context, n, [&](const UpdateListenerTable* table, void* client) {
    table->onInkUpdate(context, client, ink, &extent, reported, static_cast<int32_t>(count));
  });
  release(context, tags);
}

void end(Context* context, UpdateNotifier* n, int32_t kind, int32_t committed) {
  if (n->batchKind == kind) flush(context, n, committed);
}

// ---- QE_ZOreChangeListener (3139)

void attached(Context* context, void* self, void* ink) {
  UpdateNotifier* n = notifierOf(self);
  if (n->ink && n->ink != ink) {
    Ink* previous = static_cast<Ink*>(n->ink);
    n->ink = nullptr;
    inkMethods(previous)->removeListener(context, previous, self);
  }
  eachClient(context, n, [&](const UpdateListenerTable* table, void* client) { table->slot0(context, client, ink); });
  n->ink = ink;
}

void detached(Context* context, void* self, void* ink) {
  UpdateNotifier* n = notifierOf(self);
  eachClient(context, n, [&](const UpdateListenerTable* table, void* client) { table->slot1(context, client, ink); });
  n->ink = nullptr;
}

void preAddStroke(Context* c, void* self, void*, void* item) {
  begin(notifierOf(self), 0);
  widenByStroke(c, notifierOf(self), item);
}
void postAddStroke(Context* c, void* self, void*, int32_t success, uint32_t, uint32_t) {
  end(c, notifierOf(self), 0, success);
}
void preAddNewStroke(Context*, void* self, void*, void*, const int64_t*, int32_t) { begin(notifierOf(self), 1); }
void postAddNewStroke(Context* c, void* self, void*, int32_t result, void*, const int64_t*, int32_t) {
  end(c, notifierOf(self), 1, result);
}
void preErase(Context* c, void* self, void*, void* segment) {
  begin(notifierOf(self), 4);
  widenBySet(c, notifierOf(self), segment);
}
void postErase(Context* c, void* self, void*, int32_t result, void*) { end(c, notifierOf(self), 4, result); }
void preChop(Context*, void* self, void*, void*) { begin(notifierOf(self), 2); }
void postChop(Context* c, void* self, void*, int32_t result, const void*, void* segment) {
  widenBySet(c, notifierOf(self), segment);
  end(c, notifierOf(self), 2, result);
}
void preTransform(Context* c, void* self, void*, void* segment, const double*) {
  begin(notifierOf(self), 3);
  widenBySet(c, notifierOf(self), segment);
}
void postTransform(Context* c, void* self, void*, int32_t success, void* segment, const double*) {
  widenBySet(c, notifierOf(self), segment);
  end(c, notifierOf(self), 3, success);
}
void preRemoveStroke(Context*, void* self, void*, uint32_t, uint32_t) { begin(notifierOf(self), 5); }
void postRemoveStroke(Context* c, void* self, void*, uint32_t flags, void* stroke) {
  widenByStroke(c, notifierOf(self), stroke);
  end(c, notifierOf(self), 5, flags != 0);
}
void preUnerase(Context*, void* self, void*, void*) { begin(notifierOf(self), 6); }
void postUnerase(Context* c, void* self, void*, int32_t result, void* segment) {
  widenBySet(c, notifierOf(self), segment);
  end(c, notifierOf(self), 6, result);
}
void preUnchop(Context* c, void* self, void*, const void*, void* segment) {
  begin(notifierOf(self), 7);
  widenBySet(c, notifierOf(self), segment);
}
void postUnchop(Context* c, void* self, void*, int32_t result, const void*, void*) {
  end(c, notifierOf(self), 7, result);
}
void preAddTag(Context*, void* self, void*, const char*, void*, void*, int32_t) { begin(notifierOf(self), 8); }
void postAddTag(Context* c, void* self, void*, int32_t success, int64_t id, const void*, uint8_t, uint8_t) {
  appendTag(c, notifierOf(self), id, 0, 0);
  end(c, notifierOf(self), 8, success);
}
void preUpdateTag(Context* c, void* self, void*, int64_t id, const void*, void*, int32_t flags) {
  begin(notifierOf(self), 9);
  appendTag(c, notifierOf(self), id, 1, static_cast<uint32_t>(flags));
}
void postUpdateTag(Context* c, void* self, void*, int32_t result, int64_t, const void*, void*, uint8_t, int32_t) {
  end(c, notifierOf(self), 9, result);
}
void preDeleteTag(Context*, void* self, void*, int64_t, const void*) { begin(notifierOf(self), 10); }
void postDeleteTag(Context* c, void* self, void*, int32_t result, int64_t id, const char*, void*, void*, int32_t) {
  appendTag(c, notifierOf(self), id, 2, 0);
  end(c, notifierOf(self), 10, result);
}
void beginGroup(Context*, void* self, void*) { begin(notifierOf(self), kGroupBatch); }
void endGroup(Context* c, void* self, void*, int32_t success) { end(c, notifierOf(self), kGroupBatch, success); }

constexpr ChangeListenerTable makeListenerTable() {
  ChangeListenerTable t{};
  t.attached = attached;
  t.detached = detached;
  t.preAddStroke = preAddStroke;
  t.postAddStroke = postAddStroke;
  t.preAddNewStroke = preAddNewStroke;
  t.postAddNewStroke = postAddNewStroke;
  t.preErase = preErase;
  t.postErase = postErase;
  t.preChop = preChop;
  t.postChop = postChop;
  t.preTransform = preTransform;
  t.postTransform = postTransform;
  t.preRemoveStroke = preRemoveStroke;
  t.postRemoveStroke = postRemoveStroke;
  t.preUnerase = preUnerase;
  t.postUnerase = postUnerase;
  t.preUnchop = preUnchop;
  t.postUnchop = postUnchop;
  t.preAddTag = preAddTag;
  t.postAddTag = postAddTag;
  t.preUpdateTag = preUpdateTag;
  t.postUpdateTag = postUpdateTag;
  t.preDeleteTag = preDeleteTag;
  t.postDeleteTag = postDeleteTag;
  t.reset = beginGroup;
  t.value = endGroup;
  return t;
}
const ChangeListenerTable kListener = makeListenerTable();

// ---- QE_ITransactionListener (63): a history transaction is one batch.

void transactionBegin(Context*, void* self) { begin(notifierOf(self), kGroupBatch); }
// The core ends every transaction with `quiet` 0; a quiet end reports nothing.
void transactionEnd(Context* c, void* self, int32_t quiet) { end(c, notifierOf(self), kGroupBatch, quiet == 0); }
void transactionCommitted(Context* c, void* self) { end(c, notifierOf(self), kGroupBatch, 1); }
void nothing(Context*, void*) {}
const QeTransactionListener kTransactionListener = {transactionBegin, transactionEnd, transactionCommitted,
                                                    transactionBegin, transactionCommitted, nothing, nothing};

// ---- object

int32_t addClient(Context* context, UpdateNotifier* n, void* client, uint8_t owned) {
  for (uint32_t k = 0; k < n->clientCount; ++k)
    if (n->clients[k].client == client) {
      report(context, QE_INVALID_STATE);
      return 0;
    }
  const UpdateListenerTable* table = updateListenerTable(context, client);
  if (!table) {
    report(context, QE_INVALID_OBJECT);
    return 0;
  }
  if (!growArray(context, n->clients, n->clientCapacity, n->clientCount + 1)) return 0;
  if (owned && !hold(context, client)) return 0;
  n->clients[n->clientCount++] = {owned, client, table};
  if (n->ink) table->slot0(context, client, n->ink);
  return 1;
}

int32_t removeClient(Context* context, UpdateNotifier* n, void* client) {
  for (uint32_t k = 0; k < n->clientCount; ++k) {
    if (n->clients[k].client != client) continue;
    const UpdateNotifier::Client entry = n->clients[k];
    if (n->ink) entry.table->slot1(context, client, n->ink);
    std::memmove(n->clients + k, n->clients + k + 1, sizeof *n->clients * (n->clientCount - k - 1));
    --n->clientCount;
    if (entry.owned) drop(context, client);
    return 1;
  }
  report(context, QE_INVALID_STATE);
  return 0;
}

int32_t construct(Context* context, void* object) {
  if (!constructBase(context, object, QE_UserObjectBase)) return 0;
  UpdateNotifier* n = notifierOf(object);
  n->ink = nullptr;
  n->clients = nullptr;
  n->clientCount = n->clientCapacity = 0;
  n->batchKind = kIdle;
  n->extent = kEmptyExtent;
  n->tags = nullptr;
  n->tagCount = n->tagCapacity = 0;
  return 1;
}

void destroy(Context* context, void* object) {
  UpdateNotifier* n = notifierOf(object);
  if (n->ink) {
    Ink* ink = static_cast<Ink*>(n->ink);
    n->ink = nullptr;
    Ink_removeChangeListener(context, ink, object);
  }
  for (uint32_t k = 0; k < n->clientCount; ++k)
    if (n->clients[k].owned) drop(context, n->clients[k].client);
  release(context, n->clients);
  release(context, n->tags);
  n->clients = nullptr;
  n->tags = nullptr;
  destroyBase(context, object, QE_UserObjectBase);
}

const void* interfaceOf(Context*, int32_t id) {
  if (id == QE_ZOreChangeListener) return &kListener;
  if (id == QE_ITransactionListener) return &kTransactionListener;
  return nullptr;
}
uint32_t size() { return sizeof(UpdateNotifier); }
const QeConstructorTable kConstructors = {construct, nullptr, nullptr, nullptr};
const UpdateNotifierMethods kMethods = {destroy, descriptorAt(kIndexQueryIndex), addClient, removeClient};

}  // namespace

const QeClassRecord kIndexQueryClass = {size, &kMethods, &kConstructors, interfaceOf, nullptr, nullptr};

}  // namespace ink
