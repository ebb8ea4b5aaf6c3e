// Hostile stored resources: the input is the body of a stored knowledge (first byte even; the second picks
// a version from 256 to 265), of a segmentation stage (first byte 3 modulo 4; version 256 or 257) or of
// quantized tables (other odd first bytes), loaded through the core's stored objects; what loads is stored
// again and released, without crashing or leaking.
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
const QeModuleDescriptor kProbe = {QE_MODULE_MAGIC, "MathResourceFuzzProbe", QE_MODULE_VERSION, QE_MODULE_VERSION,
                                   enumerateNothing, nullptr,                registerProbe,     {0, 0}};

_qeReference* engine() {
  static _qeReference* e = [] {
    QeEngineParameters parameters{MATH_MODULE_DIR, nullptr, 0, 0};
    _qeReference* created = qeCreateEngine(QE_API_VERSION, &parameters);
    if (!created || !qeRegisterModule(created, &kProbe, nullptr, nullptr)) std::abort();
    return created;
  }();
  return e;
}

void word(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engine();
  if (size < 2) return 0;
  const bool knowledge = (data[0] & 1) == 0, segmentation = (data[0] & 3) == 3;
  const uint32_t type = knowledge ? QE_MathAlphabetKnowledge
                        : segmentation ? QE_MathSegmentationStage
                                       : QE_MathQuantizedTables;
  const uint32_t version = knowledge ? 256u + data[1] % 10u : segmentation ? 256u + data[1] % 2u : 256u;
  std::vector<uint8_t> bytes = {'Q', 'E', 'S', 'O'};
  word(bytes, 1);
  word(bytes, type);
  word(bytes, version);
  word(bytes, static_cast<uint32_t>(size - 2));
  bytes.insert(bytes.end(), data + 2, data + size);
  const QeStoredObjectServices* stored = qeServices(gContext)->stored;
  void* object = stored->loadFromMemory(gContext, bytes.data(), static_cast<uint32_t>(bytes.size()));
  if (object) {
    uint32_t n = 0;
    unsigned char* again = stored->storeToMemory(gContext, object, &n);
    if (again) qeServices(gContext)->memory->freeMemory(gContext, again);
    qeServices(gContext)->holds->releaseObject(gContext, object);
  }
  return 0;
}
