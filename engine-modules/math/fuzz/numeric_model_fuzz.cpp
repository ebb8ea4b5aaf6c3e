// Hostile stored numeric models: the input's first byte picks a version from 256 to 264, the rest is the body,
// loaded in the private context where the element stage keeps the model's types; what loads is stored again
// and released, without crashing or leaking.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "qe/math.h"

namespace {

QeModuleContext* gContext = nullptr;
QeModuleContext* gOwn = nullptr;
int32_t enumerateNothing(QeModuleContext*, QeDescriptorCallback, void*) { return 1; }
int32_t registerProbe(const QeEngineCoreTable* core, _qeReference* engine, QeRegistrationFilter, void*) {
  gContext = core->getContext(engine, 0);
  return 1;
}
const QeModuleDescriptor kProbe = {QE_MODULE_MAGIC, "MathModelFuzzProbe", QE_MODULE_VERSION, QE_MODULE_VERSION,
                                   enumerateNothing, nullptr,             registerProbe,     {0, 0}};

void setUp() {
  QeEngineParameters parameters{MATH_MODULE_DIR, nullptr, 0, 0};
  _qeReference* engine = qeCreateEngine(QE_API_VERSION, &parameters);
  if (!engine || !qeRegisterModule(engine, &kProbe, nullptr, nullptr)) std::abort();
  const QeServiceDirectory* s = qeServices(gContext);
  const auto* stage =
      static_cast<const QeMathElementStageFunctions*>(s->types->getFunctionTable(gContext, QE_MathElementStage));
  gOwn = stage ? s->engine->createPrivateContext(gContext) : nullptr;
  if (!gOwn) std::abort();
  for (uint32_t i = 0; i < stage->privateTypeCount; ++i)
    if (!s->types->registerType(gOwn, stage->privateTypes[i])) std::abort();
}

void word(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (setUp(), true);
  (void)ready;
  if (size < 1) return 0;
  std::vector<uint8_t> bytes = {'Q', 'E', 'S', 'O'};
  word(bytes, 1);
  word(bytes, QE_MathNumericModel);
  word(bytes, 256u + data[0] % 9u);
  word(bytes, static_cast<uint32_t>(size - 1));
  bytes.insert(bytes.end(), data + 1, data + size);
  const QeStoredObjectServices* stored = qeServices(gOwn)->stored;
  void* object = stored->loadFromMemory(gOwn, bytes.data(), static_cast<uint32_t>(bytes.size()));
  if (object) {
    uint32_t n = 0;
    unsigned char* again = stored->storeToMemory(gOwn, object, &n);
    if (again) qeServices(gOwn)->memory->freeMemory(gOwn, again);
    qeServices(gOwn)->holds->releaseObject(gOwn, object);
  }
  return 0;
}
