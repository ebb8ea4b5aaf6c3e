// Listeners of an ink: registration, removal, the notification bracket that queues listener changes made
// while a notification runs, and the broadcasts.
#include "ink_object.h"
#include "tables.h"

namespace ink {
namespace {

const QeLockServices* locks(Context* context) { return services(context)->locks; }

int32_t indexIn(const ListenerEntry* entries, uint32_t count, const void* listener) {
  for (uint32_t k = 0; k < count; ++k)
    if (entries[k].listener == listener) return static_cast<int32_t>(k);
  return -1;
}

void eraseAt(ListenerEntry* entries, uint32_t& count, uint32_t index) {
  std::memmove(entries + index, entries + index + 1, sizeof(ListenerEntry) * (count - index - 1));
  --count;
}

bool isChangeLog(Context* context, const void* listener) { return typeOf(context, listener) == QE_InkChangeLog; }

// The change log follows the registered listener of its type, with a hold of the ink's own.
void setChangeLog(Context* context, Ink* ink, void* changeLog) {
  void* previous = ink->changeLog;
  ink->changeLog = hold(context, changeLog);
  drop(context, previous);
}

void detach(Context* context, Ink* ink, const ListenerEntry& entry) {
  if (entry.table && entry.table->detached) entry.table->detached(context, entry.listener, ink);
}

bool appendEntry(Context* context, ListenerEntry*& array, uint32_t& count, uint32_t& capacity,
                 const ListenerEntry& entry) {
  if (!growArray(context, array, capacity, count + 1)) return false;
  array[count++] = entry;
  return true;
}

// Inserted after the entries of equal or lower priority.
bool insertSorted(Context* context, Ink* ink, const ListenerEntry& entry) {
  uint32_t at = 0;
  while (at < ink->listenerCount && ink->listeners[at].priority <= entry.priority) ++at;
  if (!growArray(context, ink->listeners, ink->listenerCapacity, ink->listenerCount + 1)) return false;
  std::memmove(ink->listeners + at + 1, ink->listeners + at, sizeof(ListenerEntry) * (ink->listenerCount - at));
  ink->listeners[at] = entry;
  ++ink->listenerCount;
  return true;
}

int32_t insertChangeListener(Context* context, Ink* ink, void* listener, const ChangeListenerTable* table,
                             int32_t priority, uint8_t owned) {
  const bool notifying = ink->notifyDepth > 0;
  if (indexIn(ink->listeners, ink->listenerCount, listener) >= 0 ||
      (notifying && indexIn(ink->pendingListeners, ink->pendingCount, listener) >= 0)) {
    report(context, QE_INVALID_STATE);
    return 0;
  }
  ListenerEntry entry = {priority, owned, 0, listener, table};
  if (owned && !hold(context, listener)) return 0;
  const bool stored = notifying ? appendEntry(context, ink->pendingListeners, ink->pendingCount,
                                              ink->pendingCapacity, entry)
                                : insertSorted(context, ink, entry);
  if (!stored) {
    if (owned) drop(context, listener);
    return 0;
  }
  if (!notifying && isChangeLog(context, listener)) setChangeLog(context, ink, listener);
  if (table->attached) table->attached(context, listener, ink);
  return 1;
}

// Update listeners are served by the ink's update hub, made with the first of them.
int32_t addUpdateListener(Context* context, Ink* ink, void* listener, int32_t priority, uint8_t owned) {
  auto* hub = static_cast<IndexQuery*>(Ink_findListenerOfType(context, ink, QE_InkIndexQuery));
  if (!hub) {
    hub = static_cast<IndexQuery*>(services(context)->types->createObject(context, QE_InkIndexQuery));
    if (!hub) return 0;
    // Held across the insertion: a failed insertion lets go of its own hold, which would free the hub.
    hold(context, hub);
    const ChangeListenerTable* table = changeListenerTable(context, hub);
    const bool inserted = table && insertChangeListener(context, ink, hub, table, priority, 1);
    drop(context, hub);
    if (!inserted) return 0;
  }
  if (methodsOf<IndexQueryMethods>(hub)->addClient(context, hub, listener, owned)) return 1;
  // A notifier left without clients goes again.
  if (hub->clientCount == 0) {
    const int32_t saved = services(context)->memory->exchangeError(context, 0);
    Ink_removeChangeListener(context, ink, hub);
    services(context)->memory->reportError(context, saved, nullptr);
  }
  return 0;
}

}  // namespace

const ChangeListenerTable* changeListenerTable(Context* context, void* object) {
  const void* own = implementation(context, object, QE_ZOreChangeListener);
  if (own && own != QE_INTERFACE_API_TABLE) return static_cast<const ChangeListenerTable*>(own);
  if (!isA(context, object, QE_UserObject)) return nullptr;
  const int32_t saved = services(context)->memory->exchangeError(context, 0);
  const void* client = qeClientServices(context)->getClientInterface(context, object, QE_ZOreChangeListener);
  services(context)->memory->exchangeError(context, saved);
  const QeTypeDescriptor* d = services(context)->types->lookupType(context, QE_ZOreChangeListener);
  return client && d ? static_cast<const ChangeListenerTable*>(d->invokerTable) : nullptr;
}

const UpdateListenerTable* updateListenerTable(Context* context, void* object) {
  const void* own = implementation(context, object, QE_ZOreUpdateListener);
  if (own && own != QE_INTERFACE_API_TABLE) return static_cast<const UpdateListenerTable*>(own);
  if (!isA(context, object, QE_UserObject)) return nullptr;
  const int32_t saved = services(context)->memory->exchangeError(context, 0);
  const void* client = qeClientServices(context)->getClientInterface(context, object, QE_ZOreUpdateListener);
  services(context)->memory->exchangeError(context, saved);
  const QeTypeDescriptor* d = services(context)->types->lookupType(context, QE_ZOreUpdateListener);
  return client && d ? static_cast<const UpdateListenerTable*>(d->invokerTable) : nullptr;
}

int32_t Ink_addListenerImpl(Context* context, Ink* ink, void* listener, int32_t priority, uint8_t owned) {
  locks(context)->acquireLock(&ink->lock);
  const ChangeListenerTable* change = changeListenerTable(context, listener);
  const UpdateListenerTable* update = updateListenerTable(context, listener);
  int32_t result = 1;
  if (!change && !update) {
    report(context, QE_INVALID_OBJECT);
    result = 0;
  }
  if (result && change) result = insertChangeListener(context, ink, listener, change, priority, owned);
  if (result && update) result = addUpdateListener(context, ink, listener, priority, owned);
  locks(context)->releaseLock(&ink->lock);
  return result;
}

int32_t Ink_removeChangeListener(Context* context, Ink* ink, void* listener) {
  if (ink->notifyDepth > 0) {
    const int32_t pending = indexIn(ink->pendingListeners, ink->pendingCount, listener);
    if (pending >= 0) {
      const ListenerEntry entry = ink->pendingListeners[pending];
      eraseAt(ink->pendingListeners, ink->pendingCount, static_cast<uint32_t>(pending));
      detach(context, ink, entry);
      if (entry.owned) drop(context, entry.listener);
      return 1;
    }
    const int32_t at = indexIn(ink->listeners, ink->listenerCount, listener);
    if (at < 0 || ink->listeners[at].removed) {
      report(context, QE_INVALID_STATE);
      return 0;
    }
    if (!appendEntry(context, ink->removedListeners, ink->removedCount, ink->removedCapacity, ink->listeners[at]))
      return 0;
    ink->listeners[at].removed = 1;
    return 1;
  }
  const int32_t at = indexIn(ink->listeners, ink->listenerCount, listener);
  if (at < 0) {
    report(context, QE_INVALID_STATE);
    return 0;
  }
  const ListenerEntry entry = ink->listeners[at];
  eraseAt(ink->listeners, ink->listenerCount, static_cast<uint32_t>(at));
  if (isChangeLog(context, listener)) setChangeLog(context, ink, nullptr);
  detach(context, ink, entry);
  if (entry.owned) drop(context, entry.listener);
  return 1;
}

int32_t Ink_removeListenerImpl(Context* context, Ink* ink, void* listener) {
  const ChangeListenerTable* change = changeListenerTable(context, listener);
  const UpdateListenerTable* update = updateListenerTable(context, listener);
  locks(context)->acquireLock(&ink->lock);
  int32_t result = change ? Ink_removeChangeListener(context, ink, listener) : 1;
  if (!update) {
    locks(context)->releaseLock(&ink->lock);
    if (!change) report(context, QE_INVALID_OBJECT);
    return change ? result : 0;
  }
  auto* hub = static_cast<IndexQuery*>(Ink_findListenerOfType(context, ink, QE_InkIndexQuery));
  if (!hub) {
    locks(context)->releaseLock(&ink->lock);
    report(context, QE_INVALID_STATE);
    return 0;
  }
  if (result) {
    result = methodsOf<IndexQueryMethods>(hub)->removeClient(context, hub, listener);
    if (result && hub->clientCount == 0) result = Ink_removeChangeListener(context, ink, hub);
  }
  locks(context)->releaseLock(&ink->lock);
  return result;
}

void* Ink_findListenerOfType(Context* context, Ink* ink, int32_t typeId) {
  for (uint32_t k = 0; k < ink->listenerCount; ++k)
    if (typeOf(context, ink->listeners[k].listener) == typeId) return ink->listeners[k].listener;
  for (uint32_t k = 0; k < ink->pendingCount; ++k)
    if (typeOf(context, ink->pendingListeners[k].listener) == typeId) return ink->pendingListeners[k].listener;
  return nullptr;
}

void Ink_beginNotification(Context* context, Ink* ink) {
  locks(context)->acquireLock(&ink->lock);
  ++ink->notifyDepth;
}

int32_t Ink_endNotification(Context* context, Ink* ink) {
  if (--ink->notifyDepth > 0) {
    locks(context)->releaseLock(&ink->lock);
    return 1;
  }
  for (uint32_t q = 0; q < ink->removedCount; ++q) {
    const int32_t at = indexIn(ink->listeners, ink->listenerCount, ink->removedListeners[q].listener);
    if (at < 0) continue;
    const ListenerEntry entry = ink->listeners[at];
    eraseAt(ink->listeners, ink->listenerCount, static_cast<uint32_t>(at));
    if (entry.owned) {
      detach(context, ink, entry);
      if (isChangeLog(context, entry.listener)) setChangeLog(context, ink, nullptr);
      drop(context, entry.listener);
    }
  }
  ink->removedCount = 0;
  // Additions were counted and attached when queued; a failed growth here drops the addition.
  for (uint32_t q = 0; q < ink->pendingCount; ++q) {
    const ListenerEntry entry = ink->pendingListeners[q];
    if (!insertSorted(context, ink, entry)) {
      detach(context, ink, entry);
      if (entry.owned) drop(context, entry.listener);
      continue;
    }
    if (isChangeLog(context, entry.listener)) setChangeLog(context, ink, entry.listener);
  }
  ink->pendingCount = 0;
  locks(context)->releaseLock(&ink->lock);
  return 1;
}

int32_t Ink_notifyReset(Context* context, Ink* ink) {
  Ink_beginNotification(context, ink);
  for (uint32_t k = 0; k < ink->listenerCount; ++k) {
    const ListenerEntry& entry = ink->listeners[k];
    if (!entry.removed && entry.table->reset) entry.table->reset(context, entry.listener, ink);
  }
  return Ink_endNotification(context, ink);
}

int32_t Ink_notifyValue(Context* context, Ink* ink, int32_t value) {
  Ink_beginNotification(context, ink);
  for (uint32_t k = 0; k < ink->listenerCount; ++k) {
    const ListenerEntry& entry = ink->listeners[k];
    if (!entry.removed && entry.table->value) entry.table->value(context, entry.listener, ink, value);
  }
  return Ink_endNotification(context, ink);
}

void Ink_detachAllListeners(Context* context, Ink* ink) {
  locks(context)->acquireLock(&ink->lock);
  struct Array {
    ListenerEntry*& entries;
    uint32_t& count;
    uint32_t& capacity;
  } arrays[] = {{ink->listeners, ink->listenerCount, ink->listenerCapacity},
                {ink->pendingListeners, ink->pendingCount, ink->pendingCapacity},
                {ink->removedListeners, ink->removedCount, ink->removedCapacity}};
  // Queued removals are copies of entries still in `listeners`: they are detached and dropped there, once.
  arrays[2].count = 0;
  for (Array& array : arrays) {
    for (uint32_t k = array.count; k-- > 0;) {
      const ListenerEntry entry = array.entries[k];
      detach(context, ink, entry);
      if (entry.owned) drop(context, entry.listener);
    }
    release(context, array.entries);
    array.entries = nullptr;
    array.count = array.capacity = 0;
  }
  locks(context)->releaseLock(&ink->lock);
}

}  // namespace ink
