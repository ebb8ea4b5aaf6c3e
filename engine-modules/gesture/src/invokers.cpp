// Invokers: how the module calls a client's listener (a user object with a registered table). Objects
// reach the client as temporary references made with flags 0 and released after the call, and the
// engine's error is the same after the call as before it.
#include "tables.h"

namespace gesture {
namespace {

class ClientCall {
 public:
  ClientCall(Context* context, void* client, int32_t interfaceId) : context_(context) {
    saved_ = errorCode(context);
    const QeClientServices* clients = qeClientServices(context);
    ok_ = client && clients->getClientBinding(context, client, &binding_) != 0;
    if (ok_) table_ = clients->getClientInterface(context, client, interfaceId);
    ok_ = ok_ && table_;
  }
  ~ClientCall() {
    for (int k = 0; k < count_; ++k) services(context_)->references->releaseReference(context_, references_[k], 0);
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

  // A temporary reference to an object argument; a failure skips the call.
  _qeReference* ref(void* object) {
    if (!ok_) return nullptr;
    _qeReference* reference = object ? services(context_)->references->newReference(context_, object, 0) : nullptr;
    if (!reference || count_ == kMax) {
      if (reference) services(context_)->references->releaseReference(context_, reference, 0);
      ok_ = false;
      return nullptr;
    }
    return references_[count_++] = reference;
  }

 private:
  static constexpr int kMax = 2;
  Context* context_;
  int32_t saved_ = 0;
  bool ok_ = false;
  QeClientBinding binding_{};
  const void* table_ = nullptr;
  _qeReference* references_[kMax] = {};
  int count_ = 0;
};

using GestureClient = QeIGestureListenerClient;
using SamplerClient = QeZOreSamplerListenerClient;

void gestureAdded(Context* context, void* listener, void* recognizer) {
  ClientCall c(context, listener, QE_IGestureListener);
  const GestureClient* t = c.table<GestureClient>();
  if (!t || !t->added) return;
  _qeReference* r = c.ref(recognizer);
  if (c.ok()) t->added(c.user(), c.self(), r);
}

void gestureRemoved(Context* context, void* listener, void* recognizer) {
  ClientCall c(context, listener, QE_IGestureListener);
  const GestureClient* t = c.table<GestureClient>();
  if (!t || !t->removed) return;
  _qeReference* r = c.ref(recognizer);
  if (c.ok()) t->removed(c.user(), c.self(), r);
}

int32_t gestureOnResults(Context* context, void* listener, void* recognizer, void* results) {
  ClientCall c(context, listener, QE_IGestureListener);
  const GestureClient* t = c.table<GestureClient>();
  if (!t || !t->onResults || !recognizer || !results) return -1;
  _qeReference* r = c.ref(results);
  return c.ok() ? t->onResults(c.user(), c.self(), r) : -1;
}

void gestureOnConfigured(Context* context, void* listener, void* recognizer, void* configuration) {
  ClientCall c(context, listener, QE_IGestureListener);
  const GestureClient* t = c.table<GestureClient>();
  if (!t || !t->onConfigured || !recognizer || !configuration) return;
  _qeReference* r = c.ref(configuration);
  if (c.ok()) t->onConfigured(c.user(), c.self(), r);
}

void gestureOnError(Context* context, void* listener, void* recognizer, int32_t code) {
  ClientCall c(context, listener, QE_IGestureListener);
  const GestureClient* t = c.table<GestureClient>();
  if (t && t->onError && recognizer) t->onError(c.user(), c.self(), code);
}

void samplerAdded(Context* context, void* listener, void* sampler) {
  ClientCall c(context, listener, QE_ZOreSamplerListener);
  const SamplerClient* t = c.table<SamplerClient>();
  if (!t || !t->added) return;
  _qeReference* r = c.ref(sampler);
  if (c.ok()) t->added(c.user(), c.self(), r);
}

void samplerRemoved(Context* context, void* listener, void* sampler) {
  ClientCall c(context, listener, QE_ZOreSamplerListener);
  const SamplerClient* t = c.table<SamplerClient>();
  if (!t || !t->removed) return;
  _qeReference* r = c.ref(sampler);
  if (c.ok()) t->removed(c.user(), c.self(), r);
}

void samplerOnSampleAdded(Context* context, void* listener, int32_t first, int32_t second) {
  ClientCall c(context, listener, QE_ZOreSamplerListener);
  const SamplerClient* t = c.table<SamplerClient>();
  if (t && t->onSampleAdded) t->onSampleAdded(c.user(), c.self(), first, second);
}

void samplerOnStrokeDone(Context* context, void* listener, int32_t index) {
  ClientCall c(context, listener, QE_ZOreSamplerListener);
  const SamplerClient* t = c.table<SamplerClient>();
  if (t && t->onStrokeDone) t->onStrokeDone(c.user(), c.self(), index);
}

void samplerOnStrokeDetached(Context* context, void* listener, int32_t index) {
  ClientCall c(context, listener, QE_ZOreSamplerListener);
  const SamplerClient* t = c.table<SamplerClient>();
  if (t && t->onStrokeDetached) t->onStrokeDetached(c.user(), c.self(), index);
}

}  // namespace

const QeGestureListenerInvokers kGestureListenerInvokers = {gestureAdded, gestureRemoved, gestureOnResults,
                                                            gestureOnConfigured, gestureOnError};
const QeSamplerListenerInvokers kSamplerListenerInvokers = {samplerAdded, samplerRemoved, samplerOnSampleAdded,
                                                            samplerOnStrokeDone, samplerOnStrokeDetached};

}  // namespace gesture
