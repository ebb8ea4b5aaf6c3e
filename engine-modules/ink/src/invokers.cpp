// Invokers: how the module calls a client's implementation of a client interface (a user object with a
// registered table). Objects reach the client as temporary references, intervals as references to copies,
// and the engine's error is the same after the call as before it.
#include "ink_object.h"
#include "tables.h"

namespace ink {
namespace {

class ClientCall {
 public:
  ClientCall(Context* context, void* client, int32_t interfaceId) : context_(context) {
    saved_ = errorCode(context);
    const QeClientServices* clients = qeClientServices(context);
    ok_ = clients->getClientBinding(context, client, &binding_) != 0;
    if (ok_) table_ = clients->getClientInterface(context, client, interfaceId);
    ok_ = ok_ && table_;
  }
  ~ClientCall() {
    for (int k = 0; k < referenceCount_; ++k)
      services(context_)->references->releaseReference(context_, references_[k], 0);
    for (int k = 0; k < copyCount_; ++k) drop(context_, copies_[k]);
    services(context_)->memory->reportError(context_, saved_, nullptr);
  }
  ClientCall(const ClientCall&) = delete;
  ClientCall& operator=(const ClientCall&) = delete;

  template <typename Table>
  const Table* table() const {
    return ok_ ? static_cast<const Table*>(table_) : nullptr;
  }
  void* user() const { return binding_.userParam; }
  _qeReference* self() const { return binding_.userObject; }
  bool ok() const { return ok_; }

  // A temporary reference to an object argument (0 for none, or when it cannot be made).
  _qeReference* ref(void* object) {
    if (!object || !ok_) return nullptr;
    _qeReference* reference = services(context_)->references->newReference(context_, object, 0);
    if (!reference || referenceCount_ == kMax) {
      if (reference) services(context_)->references->releaseReference(context_, reference, 0);
      return nullptr;
    }
    return references_[referenceCount_++] = reference;
  }
  // A reference to a copy of an intervals argument (0 when none can be made).
  _qeReference* copy(void* intervals) {
    if (!intervals || !ok_) return nullptr;
    void* clone = hold(context_, services(context_)->objects->cloneObject(context_, intervals));
    if (!clone || copyCount_ == kMax) {
      drop(context_, clone);
      return nullptr;
    }
    copies_[copyCount_++] = clone;
    return ref(clone);
  }

 private:
  static constexpr int kMax = 4;
  Context* context_;
  int32_t saved_ = 0;
  bool ok_ = false;
  QeClientBinding binding_{};
  const void* table_ = nullptr;
  _qeReference* references_[kMax] = {};
  int referenceCount_ = 0;
  void* copies_[kMax] = {};
  int copyCount_ = 0;
};

using Client = QeZOreChangeListenerClient;

// Runs the client's slot when it has one. An argument that could not be converted reaches it as none: the
// listener is told of the change all the same.
template <auto Slot, typename... Args>
void call(ClientCall& c, Args... args) {
  const Client* t = c.table<Client>();
  if (t && t->*Slot) (t->*Slot)(c.user(), c.self(), args...);
}
// Whether the client implements the slot: arguments are converted only for a call that will be made.
template <auto Slot>
bool has(const ClientCall& c) {
  const Client* t = c.table<Client>();
  return t && t->*Slot;
}

template <auto Slot>
void plain(Context* context, void* client, void* ink) {
  ClientCall c(context, client, QE_ZOreChangeListener);
  if (!has<Slot>(c)) return;
  _qeReference* i = c.ref(ink);
  call<Slot>(c, i);
}

void slot2(Context* context, void* client, void* ink, void* item) {
  ClientCall c(context, client, QE_ZOreChangeListener);
  if (!has<&Client::onPreAddStroke>(c)) return;
  _qeReference* i = c.ref(ink);
  _qeReference* s = c.ref(item);
  call<&Client::onPreAddStroke>(c, i, s);
}
void slot3(Context* context, void* client, void* ink, int32_t success, uint32_t rawIndex, uint32_t itemIndex) {
  ClientCall c(context, client, QE_ZOreChangeListener);
  if (!has<&Client::onPostAddStroke>(c)) return;
  _qeReference* i = c.ref(ink);
  call<&Client::onPostAddStroke>(c, i, success != 0, rawIndex, itemIndex);
}
void slot4(Context* context, void* client, void* ink, void* item, const int64_t* ids, int32_t count) {
  ClientCall c(context, client, QE_ZOreChangeListener);
  if (!has<&Client::onPreAddNewStroke>(c)) return;
  _qeReference* i = c.ref(ink);
  _qeReference* s = c.ref(item);
  call<&Client::onPreAddNewStroke>(c, i, s, ids, count);
}
void slot5(Context* context, void* client, void* ink, int32_t result, void* item, const int64_t* ids, int32_t count) {
  ClientCall c(context, client, QE_ZOreChangeListener);
  if (!has<&Client::onPostAddNewStroke>(c)) return;
  _qeReference* i = c.ref(ink);
  _qeReference* s = c.ref(item);
  call<&Client::onPostAddNewStroke>(c, i, result, s, ids, count);
}

template <auto Slot>
void intervals(Context* context, void* client, void* ink, void* intervals) {
  ClientCall c(context, client, QE_ZOreChangeListener);
  if (!has<Slot>(c)) return;
  _qeReference* i = c.ref(ink);
  _qeReference* copy = c.copy(intervals);
  call<Slot>(c, i, copy);
}
template <auto Slot>
void resultIntervals(Context* context, void* client, void* ink, int32_t result, void* intervals) {
  ClientCall c(context, client, QE_ZOreChangeListener);
  if (!has<Slot>(c)) return;
  _qeReference* i = c.ref(ink);
  _qeReference* copy = c.copy(intervals);
  call<Slot>(c, i, result, copy);
}
void slot9(Context* context, void* client, void* ink, int32_t result, const void*, void* intervals) {
  resultIntervals<&Client::onPostChop>(context, client, ink, result, intervals);
}

void narrow(const double* transform, float* out) {
  for (int k = 0; k < 6; ++k) out[k] = transform ? static_cast<float>(transform[k]) : 0.0f;
}
void slot10(Context* context, void* client, void* ink, void* intervals, const double* transform) {
  ClientCall c(context, client, QE_ZOreChangeListener);
  if (!has<&Client::onPreTransform>(c)) return;
  float narrowed[6];
  narrow(transform, narrowed);
  _qeReference* i = c.ref(ink);
  _qeReference* copy = c.copy(intervals);
  call<&Client::onPreTransform>(c, i, copy, static_cast<const float*>(narrowed));
}
void slot11(Context* context, void* client, void* ink, int32_t success, void* intervals, const double* transform) {
  ClientCall c(context, client, QE_ZOreChangeListener);
  if (!has<&Client::onPostTransform>(c)) return;
  float narrowed[6];
  narrow(transform, narrowed);
  _qeReference* i = c.ref(ink);
  _qeReference* copy = c.copy(intervals);
  call<&Client::onPostTransform>(c, i, success, copy, static_cast<const float*>(narrowed));
}
void slot12(Context* context, void* client, void* ink, uint32_t rawIndex, uint32_t firstItem) {
  ClientCall c(context, client, QE_ZOreChangeListener);
  if (!has<&Client::onPreRemoveStroke>(c)) return;
  _qeReference* i = c.ref(ink);
  call<&Client::onPreRemoveStroke>(c, i, rawIndex, firstItem);
}
void slot13(Context* context, void* client, void* ink, uint32_t flags, void* stroke) {
  ClientCall c(context, client, QE_ZOreChangeListener);
  if (!has<&Client::onPostRemoveStroke>(c)) return;
  _qeReference* i = c.ref(ink);
  _qeReference* s = stroke && (flags & 1) ? c.ref(stroke) : nullptr;
  call<&Client::onPostRemoveStroke>(c, i, flags, s);
}
void slot16(Context* context, void* client, void* ink, const void*, void* intervals) {
  ::ink::intervals<&Client::onPreUnchop>(context, client, ink, intervals);
}
void slot17(Context* context, void* client, void* ink, int32_t result, const void*, void* intervals) {
  resultIntervals<&Client::onPostUnchop>(context, client, ink, result, intervals);
}

_qeString nameString(const char* name) { return {name, -1}; }

void slot18(Context* context, void* client, void* ink, const char* name, void* intervals, void*, int32_t) {
  ClientCall c(context, client, QE_ZOreChangeListener);
  if (!has<&Client::onPreAddTag>(c)) return;
  const _qeString text = nameString(name);
  _qeReference* i = c.ref(ink);
  _qeReference* copy = c.copy(intervals);
  call<&Client::onPreAddTag>(c, i, &text, copy);
}
void slot19(Context* context, void* client, void* ink, int32_t success, int64_t tagId, const void*, uint8_t inserted,
            uint8_t kept) {
  ClientCall c(context, client, QE_ZOreChangeListener);
  if (!has<&Client::onPostAddTag>(c)) return;
  _qeReference* i = c.ref(ink);
  call<&Client::onPostAddTag>(c, i, success, tagId, inserted, kept);
}
void slot20(Context* context, void* client, void* ink, int64_t tagId, const void*, void* intervals, int32_t mode) {
  ClientCall c(context, client, QE_ZOreChangeListener);
  if (!has<&Client::onPreUpdateTag>(c)) return;
  _qeReference* i = c.ref(ink);
  _qeReference* copy = c.copy(intervals);
  call<&Client::onPreUpdateTag>(c, i, tagId, copy, mode);
}
void slot21(Context* context, void* client, void* ink, int32_t result, int64_t tagId, const void*, void* previous,
            uint8_t kept, int32_t) {
  ClientCall c(context, client, QE_ZOreChangeListener);
  if (!has<&Client::onPostUpdateTag>(c)) return;
  _qeReference* i = c.ref(ink);
  _qeReference* copy = c.copy(previous);
  call<&Client::onPostUpdateTag>(c, i, result, tagId, copy, kept);
}
void slot22(Context* context, void* client, void* ink, int64_t tagId, const void*) {
  ClientCall c(context, client, QE_ZOreChangeListener);
  if (!has<&Client::onPreDeleteTag>(c)) return;
  _qeReference* i = c.ref(ink);
  call<&Client::onPreDeleteTag>(c, i, tagId);
}
void slot23(Context* context, void* client, void* ink, int32_t result, int64_t, const char* name, void* intervals,
            void*, int32_t) {
  ClientCall c(context, client, QE_ZOreChangeListener);
  if (!has<&Client::onPostDeleteTag>(c)) return;
  const _qeString text = nameString(name);
  _qeReference* i = c.ref(ink);
  _qeReference* copy = c.copy(intervals);
  call<&Client::onPostDeleteTag>(c, i, result, &text, copy);
}
void slot25(Context* context, void* client, void* ink, int32_t value) {
  ClientCall c(context, client, QE_ZOreChangeListener);
  if (!has<&Client::onValue>(c)) return;
  _qeReference* i = c.ref(ink);
  call<&Client::onValue>(c, i, value);
}

// ---- QE_ZOreUpdateListener (3132)

using Update = QeZOreUpdateListenerClient;
template <auto Slot>
void updatePlain(Context* context, void* client, void* ink) {
  ClientCall c(context, client, QE_ZOreUpdateListener);
  const Update* t = c.table<Update>();
  if (t && t->*Slot) (t->*Slot)(c.user(), c.self(), c.ref(ink));
}
void onInkUpdate(Context* context, void* client, void* ink, const _qeExtent* extent, const void* tags, int32_t count) {
  ClientCall c(context, client, QE_ZOreUpdateListener);
  const Update* t = c.table<Update>();
  if (t && t->onInkUpdate)
    t->onInkUpdate(c.user(), c.self(), c.ref(ink), extent, static_cast<const QeInkUpdateTagInfo*>(tags), count);
}

// ---- QE_QorviClientCallback (3137): the provider comes last

using Callback = QeQorviClientCallbackClient;
int32_t initValue(Context* context, void* value, void* provider) {
  ClientCall c(context, provider, QE_QorviClientCallback);
  const Callback* t = c.table<Callback>();
  if (!t) return 0;
  return t->initValue ? t->initValue(c.user(), c.self(), value) : 1;
}
void releaseValue(Context* context, void* value, void* provider) {
  ClientCall c(context, provider, QE_QorviClientCallback);
  const Callback* t = c.table<Callback>();
  if (t && t->releaseValue) t->releaseValue(c.user(), c.self(), value);
}
void* storeInk(Context* context, void* store) {
  return methodsOf<DerivedPropertiesMethods>(store)->getInk(context, static_cast<DerivedProperties*>(store));
}
int32_t computeStroke(Context* context, void* item, void* value, void* store, void* provider) {
  ClientCall c(context, provider, QE_QorviClientCallback);
  const Callback* t = c.table<Callback>();
  if (!t || !t->computeStrokeProperty) return 0;
  _qeReference* i = c.ref(storeInk(context, store));
  _qeReference* s = c.ref(item);
  // Nothing to compute from without the objects.
  return c.ok() && i && s ? t->computeStrokeProperty(c.user(), c.self(), i, s, value) : 0;
}
int32_t computeTag(Context* context, void* intervals, void* value, int64_t tagId, void* store, void* provider) {
  ClientCall c(context, provider, QE_QorviClientCallback);
  const Callback* t = c.table<Callback>();
  if (!t || !t->computeTagProperty) return 0;
  _qeReference* i = c.ref(storeInk(context, store));
  _qeReference* s = c.ref(intervals);
  return c.ok() && i && s ? t->computeTagProperty(c.user(), c.self(), i, s, tagId, value) : 0;
}

using SelectionClient = QeISelectionChangeListenerClient;
template <void (*SelectionClient::*Slot)(void*, _qeReference*, _qeReference*)>
void selectionPlain(Context* context, void* listener, void* selection) {
  ClientCall c(context, listener, QE_ISelectionChangeListener);
  const SelectionClient* t = c.table<SelectionClient>();
  if (!t || !(t->*Slot)) return;
  _qeReference* s = c.ref(selection);
  if (c.ok()) (t->*Slot)(c.user(), c.self(), s);
}
void selectionChanged(Context* context, void* listener, void* selection, uint32_t flags) {
  ClientCall c(context, listener, QE_ISelectionChangeListener);
  const SelectionClient* t = c.table<SelectionClient>();
  if (!t || !t->onSelectionChanged) return;
  _qeReference* s = c.ref(selection);
  if (c.ok()) t->onSelectionChanged(c.user(), c.self(), s, flags);
}

}  // namespace

const SelectionListenerTable kSelectionListenerInvokers = {
    selectionPlain<&SelectionClient::onSelectionListenerAdded>, selectionPlain<&SelectionClient::onSelectionListenerRemoved>,
    selectionChanged, nullptr};

// 26 invokers, then 8 empty slots: slots 26-33 have no client form.
const ChangeListenerTable kChangeListenerInvokers = {
    plain<&Client::onAttached>,
    plain<&Client::onDetached>,
    slot2,
    slot3,
    slot4,
    slot5,
    intervals<&Client::onPreErase>,
    resultIntervals<&Client::onPostErase>,
    intervals<&Client::onPreChop>,
    slot9,
    slot10,
    slot11,
    slot12,
    slot13,
    intervals<&Client::onPreUnerase>,
    resultIntervals<&Client::onPostUnerase>,
    slot16,
    slot17,
    slot18,
    slot19,
    slot20,
    slot21,
    slot22,
    slot23,
    plain<&Client::onReset>,
    slot25,
    {},
};

const UpdateListenerTable kUpdateListenerInvokers = {updatePlain<&Update::slot0>, updatePlain<&Update::slot1>,
                                                     onInkUpdate};

const ClientCallbackTable kClientCallbackInvokers = {initValue, releaseValue, computeStroke, computeTag};

}  // namespace ink
