// Hostile stored label tries: the input is read as a terminal symbol rule's stored form; a rule that loads is
// stored again and copied, without crashing or leaking.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "qe/math.h"

namespace {

QeModuleContext* gContext = nullptr;
int32_t enumerateNothing(QeModuleContext*, QeDescriptorCallback, void*) { return 1; }
int32_t registerProbe(const QeEngineCoreTable* core, _qeReference* engine, QeRegistrationFilter, void*) {
  gContext = core->getContext(engine, 0);
  return 1;
}
const QeModuleDescriptor kProbe = {QE_MODULE_MAGIC, "MathTrieFuzzProbe", QE_MODULE_VERSION, QE_MODULE_VERSION,
                                   enumerateNothing, nullptr,            registerProbe,     {0, 0}};

_qeReference* engine() {
  static _qeReference* e = [] {
    QeEngineParameters parameters{MATH_MODULE_DIR, nullptr, 0, 0};
    _qeReference* created = qeCreateEngine(QE_API_VERSION, &parameters);
    if (!created || !qeRegisterModule(created, &kProbe, nullptr, nullptr)) std::abort();
    return created;
  }();
  return e;
}

struct Stream {
  QeObjectHeader header;
  const uint8_t* data;
  size_t size, at;
  std::vector<uint8_t>* out;
};
int32_t move(QeModuleContext*, void* object, void* elements, uint32_t size, uint32_t count) {
  auto* s = static_cast<Stream*>(object);
  const size_t n = size_t{size} * count;
  if (s->out) {
    s->out->insert(s->out->end(), static_cast<uint8_t*>(elements), static_cast<uint8_t*>(elements) + n);
    return 1;
  }
  if (n > s->size - s->at) return 0;
  std::memcpy(elements, s->data + s->at, n);
  s->at += n;
  return 1;
}
const QeMathStreamMethods kMethods = {{nullptr, nullptr}, {nullptr, nullptr}, move};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  _qeReference* e = engine();
  _qeReference* rule = qeCreateObject(e, QE_MathTerminalSymbolRule);
  if (!rule) return 0;
  void* object = qeServices(gContext)->references->resolveReference(gContext, rule);
  const auto* methods = static_cast<const QeMathRuleMethods*>(static_cast<QeObjectHeader*>(object)->methods);
  Stream in{{&kMethods, 0}, data, size, 0, nullptr};
  if (methods->load(gContext, object, &in, 256)) {
    std::vector<uint8_t> bytes;
    Stream out{{&kMethods, 0}, nullptr, 0, 0, &bytes};
    methods->store(gContext, object, &out);
    _qeReference* copy = qeCloneObject(e, rule);
    if (copy) qeReleaseObject(e, copy);
  }
  qeReleaseObject(e, rule);
  return 0;
}
