// Hostile stored forms: the first byte picks the object (settings or knowledge) and the stored version,
// the rest is the stored body. Loading must refuse or succeed without crashing or leaking, and an
// object that loaded must store again.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "qe/gesture.h"
#include "qe/module.h"

namespace {

QeModuleContext* gContext = nullptr;
int32_t enumerateNothing(QeModuleContext*, QeDescriptorCallback, void*) { return 1; }
int32_t registerProbe(const QeEngineCoreTable* core, _qeReference* engine, QeRegistrationFilter, void*) {
  gContext = core->getContext(engine, 0);
  return 1;
}
const QeModuleDescriptor kProbe = {QE_MODULE_MAGIC, "GestureFuzzProbe", QE_MODULE_VERSION, QE_MODULE_VERSION,
                                   enumerateNothing, nullptr,           registerProbe,     {0, 0}};

_qeReference* engine() {
  static _qeReference* e = [] {
    QeEngineParameters parameters{GESTURE_MODULE_DIR, nullptr, 0, 0};
    _qeReference* created = qeCreateEngine(QE_API_VERSION, &parameters);
    if (!created || !qeRegisterModule(created, &kProbe, nullptr, nullptr)) std::abort();
    return created;
  }();
  return e;
}

// An object stream of the core's shape over a byte buffer.
struct Stream {
  QeObjectHeader header;
  std::vector<unsigned char>* bytes;
  size_t at;
  bool reading;
};
Stream* of(void* s) { return static_cast<Stream*>(s); }
int32_t transfer(QeModuleContext*, void* raw, void* elements, uint32_t size, uint32_t count) {
  Stream* s = of(raw);
  const size_t n = size_t{size} * count;
  if (!s->reading) {
    const auto* p = static_cast<const unsigned char*>(elements);
    s->bytes->insert(s->bytes->end(), p, p + n);
    return 1;
  }
  if (s->bytes->size() - s->at < n) return 0;
  std::memcpy(elements, s->bytes->data() + s->at, n);
  s->at += n;
  return 1;
}
uint32_t padding(QeModuleContext*, void*) { return 0; }
int32_t skipPadding(QeModuleContext*, void*) { return 1; }
int32_t isReading(QeModuleContext*, void* s) { return of(s)->reading; }
uint64_t remaining(QeModuleContext*, void* s) { return of(s)->reading ? of(s)->bytes->size() - of(s)->at : 0; }
int32_t storeObject(QeModuleContext* c, void* s, void* object) {
  unsigned char none = 0;
  return object ? 0 : transfer(c, s, &none, 1, 1);
}
void* loadObject(QeModuleContext* c, void* s, int32_t* ok) {
  unsigned char marker = 1;
  *ok = transfer(c, s, &marker, 1, 1) && marker == 0;
  return nullptr;
}
const QeObjectStreamMethods kStream = {{nullptr, nullptr}, {nullptr, nullptr}, transfer,  padding,   skipPadding,
                                       isReading,          remaining,          storeObject, loadObject};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  _qeReference* e = engine();
  if (size < 1) return 0;
  const bool knowledge = data[0] & 0x80;
  const int32_t type = knowledge ? QE_GestureType3305 : QE_GestureType3304;
  const int32_t version = knowledge ? 260 : 256 + (data[0] & 0x07);
  const QeServiceDirectory* services = qeServices(gContext);
  void* object = services->holds->holdNewObject(gContext, services->types->createObject(gContext, type));
  if (!object) return 0;
  const auto* stored =
      static_cast<const QeStoredObjectImpl*>(services->objects->queryInterface(gContext, object, QE_IStoredObject));
  std::vector<unsigned char> body(data + 1, data + size);
  Stream in{{&kStream, 0}, &body, 0, true};
  if (stored && stored->load(gContext, object, &in, version)) {
    std::vector<unsigned char> again;
    Stream out{{&kStream, 0}, &again, 0, false};
    if (!stored->store(gContext, object, &out)) std::abort();
  }
  services->holds->releaseObject(gContext, object);
  qeSetError(e, 0);
  return 0;
}
