#include "gesture_engine.h"

#include <map>

namespace gesturetest {
namespace {

std::map<_qeReference*, QeModuleContext*>& contexts() {
  static std::map<_qeReference*, QeModuleContext*> map;
  return map;
}

int32_t enumerateNothing(QeModuleContext*, QeDescriptorCallback, void*) { return 1; }
int32_t registerProbe(const QeEngineCoreTable* core, _qeReference* engine, QeRegistrationFilter, void*) {
  contexts()[engine] = core->getContext(engine, 0);
  return 1;
}
const QeModuleDescriptor kProbe = {QE_MODULE_MAGIC, "GestureTestProbe", QE_MODULE_VERSION, QE_MODULE_VERSION,
                                   enumerateNothing, nullptr,           registerProbe,     {0, 0}};

}  // namespace

QeModuleContext* probeContext(_qeReference* engine) {
  if (!contexts().count(engine) && !qeRegisterModule(engine, &kProbe, nullptr, nullptr)) return nullptr;
  return contexts()[engine];
}

void GestureEngineTest::SetUp() {
  QeEngineParameters parameters{GESTURE_MODULE_DIR, nullptr, 0, 0};
  engine = qeCreateEngine(QE_API_VERSION, &parameters);
  ASSERT_NE(engine, nullptr) << qeGetErrorMessage(nullptr);
  context = probeContext(engine);
  ASSERT_NE(context, nullptr) << qeGetErrorMessage(engine);
}

void GestureEngineTest::TearDown() {
  contexts().erase(engine);
  qeDestroyEngine(engine);
}

}  // namespace gesturetest
