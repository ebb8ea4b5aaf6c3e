// Calls from the module into a client's table of a listener interface: the client's binding words, object
// arguments as references and texts in the default charset, all released after the call; the engine's
// error is the same afterwards as before, whatever the client did.
#pragma once

#include <vector>

#include "interfaces/entry.h"
#include "qe/dom.h"

namespace doc::api {

class ClientCall {
 public:
  ClientCall(Context* c, void* client, int32_t interfaceId) : c_(c) {
    saved_ = services(c)->memory->exchangeError(c, 0);
    const QeClientServices* clients = qeClientServices(c);
    ok_ = clients->getClientBinding(c, client, &binding_) != 0;
    if (ok_) table_ = clients->getClientInterface(c, client, interfaceId);
    ok_ = ok_ && table_;
  }
  ~ClientCall() {
    for (int k = 0; k < count_; ++k) services(c_)->references->releaseReference(c_, references_[k], 0);
    for (char* text : texts_) release(c_, text);
    services(c_)->memory->exchangeError(c_, saved_);
  }
  ClientCall(const ClientCall&) = delete;
  ClientCall& operator=(const ClientCall&) = delete;

  template <typename Table>
  const Table* table() const {
    return ok_ ? static_cast<const Table*>(table_) : nullptr;
  }
  QeRef ref(void* object, bool adopt = false) {
    if (!ok_ || !object) return nullptr;
    QeRef r = services(c_)->references->newReference(c_, object, adopt ? QE_REFERENCE_ADOPT : 0);
    if (!r || count_ == kMax) {
      if (r) services(c_)->references->releaseReference(c_, r, 0);
      ok_ = false;
      return nullptr;
    }
    return references_[count_++] = r;
  }
  // A field element as a node handle.
  QeRef node(void* tree, QeDomNode* element) {
    if (!ok_) return nullptr;
    const QeDomNodeParameters block = {tree, element};
    void* object = services(c_)->types->createObjectWithParams(c_, QE_DomNode, &block, sizeof block);
    if (!object) {
      ok_ = false;
      return nullptr;
    }
    hold(c_, object);
    return ref(object, true);
  }
  // A text in the default charset, NUL after its bytes.
  bool text(const char* value, QeRef* charset, _qeString* out) {
    if (!ok_) return false;
    void* cs = defaultCharset(c_);
    *charset = ref(cs);
    const QeTextView view{value, QE_TEXT_ZERO_TERMINATED, 0};
    _qeString measure{nullptr, 0};
    if (!ok_ || !services(c_)->strings->exportString(c_, &view, cs, &measure, cs)) return ok_ = false;
    char* bytes = static_cast<char*>(allocate(c_, static_cast<uint32_t>(measure.byteCount) + 1));
    if (!bytes) return ok_ = false;
    texts_.push_back(bytes);
    out->bytes = bytes;
    out->byteCount = measure.byteCount;
    if (!services(c_)->strings->exportString(c_, &view, cs, out, cs)) return ok_ = false;
    bytes[measure.byteCount] = 0;
    return true;
  }
  void* user() const { return binding_.userParam; }
  QeRef self() const { return binding_.userObject; }
  bool ok() const { return ok_; }

 private:
  static constexpr int kMax = 4;
  Context* c_;
  int32_t saved_ = 0;
  bool ok_ = false;
  QeClientBinding binding_{};
  const void* table_ = nullptr;
  QeRef references_[kMax] = {};
  int count_ = 0;
  std::vector<char*> texts_;
};

}  // namespace doc::api
