#include "ink_engine.h"

#include <map>

namespace inktest {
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
const QeModuleDescriptor kProbe = {QE_MODULE_MAGIC, "InkTestProbe", QE_MODULE_VERSION, QE_MODULE_VERSION,
                                   enumerateNothing, nullptr,       registerProbe,     {0, 0}};

}  // namespace

QeModuleContext* probeContext(_qeReference* engine) {
  if (!contexts().count(engine) && !qeRegisterModule(engine, &kProbe, nullptr, nullptr)) return nullptr;
  return contexts()[engine];
}

void InkEngineTest::SetUp() {
  QeEngineParameters parameters{INK_MODULE_DIR, nullptr, 0, 0};
  engine = qeCreateEngine(QE_API_VERSION, &parameters);
  ASSERT_NE(engine, nullptr) << qeGetErrorMessage(nullptr);
  context = probeContext(engine);
  ASSERT_NE(context, nullptr) << message();
}

void InkEngineTest::TearDown() {
  contexts().erase(engine);
  qeDestroyEngine(engine);
}

_qeReference* InkEngineTest::makeFormat(std::initializer_list<const char*> channels,
                                        std::initializer_list<std::pair<const char*, const char*>> units,
                                        float rate) const {
  const auto* builderApi = api<QeZOreStrokeFormatBuilderApi>(QE_ZOreStrokeFormatBuilder);
  _qeReference* builder = qeCreateObject(engine, QE_InkStrokeFormatBuilder);
  if (!builder) return nullptr;
  bool ok = true;
  for (const char* channel : channels) {
    const _qeString name = text(channel);
    ok = ok && builderApi->addChannel(engine, builder, nullptr, &name);
  }
  for (const auto& [channel, unit] : units) {
    const _qeString name = text(channel), value = text(unit);
    ok = ok && builderApi->setChannelUnit(engine, builder, nullptr, &name, &value);
  }
  if (rate > 0) ok = ok && builderApi->setSampleRate(engine, builder, rate, true);
  _qeReference* format = ok ? builderApi->createStrokeFormat(engine, builder) : nullptr;
  const int32_t code = qeGetError(engine);
  qeReleaseObject(engine, builder);
  if (!format) qeSetError(engine, code);
  return format;
}

_qeReference* InkEngineTest::makeBuilder(_qeReference* format) const {
  const QeInkStrokeBuilderParameters parameters{format};
  return qeCreateObjectEx(engine, QE_InkStrokeBuilder, &parameters, sizeof parameters);
}

}  // namespace inktest
