#include "gesture_engine.h"

#include <cstring>
#include <map>

#include "qe/ink.h"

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

_qeReference* makeStrokeFormat(_qeReference* engine, std::initializer_list<const char*> channels) {
  const auto* builders =
      static_cast<const QeZOreStrokeFormatBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeFormatBuilder));
  _qeReference* builder = builders ? qeCreateObject(engine, QE_InkStrokeFormatBuilder) : nullptr;
  if (!builder) return nullptr;
  for (const char* channel : channels) {
    const _qeString name{channel, static_cast<int32_t>(std::strlen(channel))};
    if (!builders->addChannel(engine, builder, nullptr, &name)) {
      qeReleaseObject(engine, builder);
      return nullptr;
    }
  }
  _qeReference* format = builders->createStrokeFormat(engine, builder);
  qeReleaseObject(engine, builder);
  return format;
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
