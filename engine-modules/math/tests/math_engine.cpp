#include "math_engine.h"

#include <dlfcn.h>

#include <map>

namespace mathtest {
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
const QeModuleDescriptor kProbe = {QE_MODULE_MAGIC, "MathTestProbe", QE_MODULE_VERSION, QE_MODULE_VERSION,
                                   enumerateNothing, nullptr,        registerProbe,     {0, 0}};

}  // namespace

QeModuleContext* probeContext(_qeReference* engine) {
  if (!contexts().count(engine) && !qeRegisterModule(engine, &kProbe, nullptr, nullptr)) return nullptr;
  return contexts()[engine];
}

const QeModuleDescriptor* moduleDescriptor(const char* library, const char* symbol) {
  const std::string path = std::string(MATH_MODULE_DIR) + "/" + library;
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  return handle ? static_cast<const QeModuleDescriptor*>(dlsym(handle, symbol)) : nullptr;
}

void MathEngineTest::SetUp() {
  const std::string folder = moduleFolder();
  QeEngineParameters parameters{folder.c_str(), nullptr, 0, 0};
  engine = qeCreateEngine(QE_API_VERSION, &parameters);
  ASSERT_NE(engine, nullptr) << qeGetErrorMessage(nullptr);
  context = probeContext(engine);
  ASSERT_NE(context, nullptr) << qeGetErrorMessage(engine);
  documents = api<QeIMathDocument>(QE_IMathDocument);
  terminals = api<QeIMathTerminalNode>(QE_IMathTerminalNode);
  nonTerminals = api<QeIMathNonTerminalNode>(QE_IMathNonTerminalNode);
  rules = api<QeIMathRuleNode>(QE_IMathRuleNode);
  ASSERT_TRUE(documents && terminals && nonTerminals && rules);
}

void MathEngineTest::TearDown() {
  for (_qeReference* r : owned) release(r);
  contexts().erase(engine);
  qeDestroyEngine(engine);
}

_qeReference* MathEngineTest::newDocument() {
  _qeReference* document = qeCreateObject(engine, QE_MathDocument);
  if (document) owned.push_back(document);
  return document;
}

bool MathEngineTest::addStroke(_qeReference* document, int n) {
  std::vector<float> x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    x[static_cast<size_t>(i)] = static_cast<float>(i);
    y[static_cast<size_t>(i)] = 1.0f;
  }
  return documents->addStroke(engine, document, x.data(), 4, y.data(), 4, n);
}

_qeReference* MathEngineTest::alphabetOf(std::vector<const char*> labels) {
  std::vector<QeTextBuffer> texts;
  for (const char* l : labels) {
    const auto n = static_cast<uint32_t>(std::strlen(l));
    texts.push_back({const_cast<char*>(l), n, n});
  }
  QeMathKnowledgeBlock block{};
  block.base.labels = texts.data();
  block.base.labelCount = static_cast<uint32_t>(texts.size());
  block.base.specialLabel = -1;
  _qeReference* made = qeCreateObjectEx(engine, QE_MathAlphabetKnowledge, &block, sizeof block);
  if (made) owned.push_back(made);
  return made;
}

_qeReference* MathEngineTest::inputCharacter(const char* label) {
  _qeReference* character = qeCreateObject(engine, QE_InputCharacter);
  if (!character) return nullptr;
  owned.push_back(character);
  if (*label) {
    const _qeString l = text(label);
    api<QeIInputCharacterPriv>(QE_IInputCharacterPriv)->addAlternate(engine, character, nullptr, &l, 1.0f);
  }
  return character;
}

}  // namespace mathtest
