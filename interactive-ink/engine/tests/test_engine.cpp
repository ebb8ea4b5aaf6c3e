#include "test_engine.h"

#include "probe_module.h"

namespace test_engine {

_qeReference* create() {
  static const QeModuleDescriptor* const modules[] = {&probe::kProbeModule};
  QeEngineParameters parameters{};
  parameters.linkedModules = modules;
  parameters.linkedModuleCount = 1;
  parameters.flags = QE_ENGINE_NO_MODULE_SEARCH;
  return qeCreateEngine(QE_API_VERSION, &parameters);
}

std::shared_ptr<velinor::engine::Context> context() { return velinor::engine::Context::instance(create(), true); }

}  // namespace test_engine
