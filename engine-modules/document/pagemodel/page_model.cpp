// The page model (QE_PageModel): the page's two listener lists under one recursive lock, shared with the
// document pages over the page. Registration calls onListenerAdded with the lock held; a failed
// registration leaves no entry behind.
#include <initializer_list>

#include "module/tables.h"
#include "page/page.h"

namespace doc::page {
namespace {

PageModel* modelOf(void* model) { return static_cast<PageModel*>(model); }

bool grow(Context* c, ListenerList& list) {
  if (list.count < list.capacity) return true;
  const double wanted = static_cast<double>(list.capacity) * 1.5;
  uint32_t capacity = static_cast<uint32_t>(wanted);
  if (capacity < list.count + 1) capacity = list.count + 1;
  void* grown = services(c)->memory->reallocateArray(c, list.items, sizeof(ListenerEntry), capacity);
  if (!grown) return false;
  list.items = static_cast<ListenerEntry*>(grown);
  list.capacity = capacity;
  return true;
}

int32_t find(const ListenerList& list, void* listener) {
  for (uint32_t k = 0; k < list.count; ++k)
    if (list.items[k].object == listener) return static_cast<int32_t>(k);
  return -1;
}

void removeAt(Context* c, ListenerList& list, uint32_t index) {
  if (list.items[index].strong) drop(c, list.items[index].object);
  for (uint32_t k = index + 1; k < list.count; ++k) list.items[k - 1] = list.items[k];
  --list.count;
}

bool append(Context* c, ListenerList& list, void* listener, int32_t strong, const void* table) {
  if (!grow(c, list)) return false;
  if (strong && !hold(c, listener)) return false;
  list.items[list.count++] = ListenerEntry{listener, static_cast<uint8_t>(strong ? 1 : 0), table};
  return true;
}

class Locked {
 public:
  Locked(Context* c, void* model) : c_(c), model_(model) { lockModel(c, model); }
  ~Locked() { unlockModel(c_, model_); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  Context* c_;
  void* model_;
};

}  // namespace

void lockModel(Context* c, void* model) {
  if (model) services(c)->locks->acquireLock(&modelOf(model)->lock);
}
void unlockModel(Context* c, void* model) {
  if (model) services(c)->locks->releaseLock(&modelOf(model)->lock);
}

int32_t addListener(Context* c, void* model, ListenerList& update, ListenerList& direct, void* owner, void* listener,
                    int32_t strong) {
  const auto* u = static_cast<const QePageUpdateListenerImpl*>(implementation(c, listener, QE_IPageUpdateListener));
  const auto* d =
      static_cast<const QePageDirectUpdateListenerImpl*>(implementation(c, listener, QE_IPageDirectUpdateListener));
  if (!u && !d) {
    services(c)->memory->reportError(c, QE_INVALID_OBJECT, "object is not a page listener");
    return 0;
  }
  Locked locked(c, model);
  if (find(update, listener) >= 0 || find(direct, listener) >= 0) {
    services(c)->memory->reportError(c, QE_INVALID_STATE, "object is already registered");
    return 0;
  }
  if (u && !append(c, update, listener, strong, u)) return 0;
  if (d && !append(c, direct, listener, strong, d)) {
    // No half registration: the update entry made by this call goes again.
    if (u) removeAt(c, update, update.count - 1);
    return 0;
  }
  if (u && u->onListenerAdded) u->onListenerAdded(c, listener, owner);
  if (d && d->onListenerAdded) d->onListenerAdded(c, listener, owner);
  return 1;
}

int32_t removeListener(Context* c, void* model, ListenerList& update, ListenerList& direct, void* owner, void* listener,
                       bool tellDirect) {
  if (!implementation(c, listener, QE_IPageUpdateListener) && !implementation(c, listener, QE_IPageDirectUpdateListener)) {
    services(c)->memory->reportError(c, QE_INVALID_OBJECT, "object is not a page listener");
    return 0;
  }
  Locked locked(c, model);
  bool found = false;
  for (ListenerList* list : {&update, &direct}) {
    const int32_t at = find(*list, listener);
    if (at < 0) continue;
    found = true;
    const ListenerEntry entry = list->items[at];
    // Kept alive for the call when the entry held its reference (never taken on a listener that is
    // going away: a document page removes itself while it is destroyed).
    if (entry.strong) hold(c, listener);
    if (list == &update) {
      const auto* u = static_cast<const QePageUpdateListenerImpl*>(entry.table);
      if (u->onListenerRemoved) u->onListenerRemoved(c, listener, owner);
    } else if (tellDirect) {
      const auto* d = static_cast<const QePageDirectUpdateListenerImpl*>(entry.table);
      if (d->onListenerRemoved) d->onListenerRemoved(c, listener, owner);
    }
    const int32_t now = find(*list, listener);
    if (now >= 0) removeAt(c, *list, static_cast<uint32_t>(now));
    if (entry.strong) drop(c, listener);
  }
  if (!found) {
    services(c)->memory->reportError(c, QE_INVALID_STATE, "object is not a listener on this page");
    return 0;
  }
  return 1;
}

void clearList(Context* c, ListenerList& list) {
  for (uint32_t k = 0; k < list.count; ++k)
    if (list.items[k].strong) drop(c, list.items[k].object);
  release(c, list.items);
  list = ListenerList{};
}

void moveLists(void* from, void* to) {
  if (!from || !to) return;
  PageModel* a = modelOf(from);
  PageModel* b = modelOf(to);
  b->update = a->update;
  b->direct = a->direct;
  a->update = ListenerList{};
  a->direct = ListenerList{};
}

int32_t modelAddListener(Context* c, void* model, void* listener, int32_t strong) {
  if (!model) {
    report(c, QE_INVALID_STATE);
    return 0;
  }
  PageModel* m = modelOf(model);
  return addListener(c, model, m->update, m->direct, m->page, listener, strong);
}
int32_t modelRemoveListener(Context* c, void* model, void* listener) {
  PageModel* m = modelOf(model);
  return removeListener(c, model, m->update, m->direct, m->page, listener);
}

namespace {

void destroy(Context* c, void* object) {
  PageModel* m = modelOf(object);
  clearList(c, m->update);
  clearList(c, m->direct);
  if (m->lock.impl) services(c)->locks->destroyLock(&m->lock);
  destroyBase(c, object, QE_UserObjectBase);
}

int32_t constructWithParams(Context* c, void* object, const void* parameters, int32_t byteSize) {
  if (byteSize != static_cast<int32_t>(sizeof(QePageModelParameters)) || !parameters) {
    report(c, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  if (!constructBase(c, object, QE_UserObjectBase)) return 0;
  PageModel* m = modelOf(object);
  m->page = static_cast<const QePageModelParameters*>(parameters)->page;
  m->update = m->direct = ListenerList{};
  m->lock.impl = nullptr;
  if (!services(c)->locks->initLock(&m->lock)) {
    destroyBase(c, object, QE_UserObjectBase);
    report(c, QE_OUT_OF_MEMORY);
    return 0;
  }
  return 1;
}

uint32_t instanceSize() { return sizeof(PageModel); }
const QeMethodTableHeader kMethods = {destroy, &kDescriptors[98]};
const QeConstructorTable kConstructors = {nullptr, nullptr, constructWithParams, nullptr};

}  // namespace
}  // namespace doc::page

namespace doc {
const QeClassRecord kPageModelClass = {page::instanceSize, &page::kMethods, &page::kConstructors, nullptr, nullptr,
                                       nullptr};
}  // namespace doc
