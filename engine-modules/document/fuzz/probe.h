// The engine of the document module's fuzz targets: the built modules loaded from their folder, and a probe
// module that lends the target the engine's module context. Made once per process.
#pragma once

#include <cstdlib>

#include "qe/module.h"
#include "qe/qe.h"

namespace docfuzz {

inline QeModuleContext*& probeSlot() {
  static QeModuleContext* context = nullptr;
  return context;
}
inline int32_t enumerateNothing(QeModuleContext*, QeDescriptorCallback, void*) { return 1; }
inline int32_t registerProbe(const QeEngineCoreTable* core, _qeReference* engine, QeRegistrationFilter, void*) {
  probeSlot() = core->getContext(engine, 0);
  return 1;
}

inline QeModuleContext* context() {
  static const QeModuleDescriptor probe = {QE_MODULE_MAGIC, "DocumentFuzzProbe", QE_MODULE_VERSION, QE_MODULE_VERSION,
                                           enumerateNothing, nullptr,             registerProbe,     {0, 0}};
  static _qeReference* engine = [] {
    QeEngineParameters parameters{DOCUMENT_MODULE_DIR, nullptr, 0, 0};
    _qeReference* created = qeCreateEngine(QE_API_VERSION, &parameters);
    if (!created || !qeRegisterModule(created, &probe, nullptr, nullptr)) std::abort();
    return created;
  }();
  (void)engine;
  return probeSlot();
}

}  // namespace docfuzz
