// An engine whose module context lends the preprocessing its memory and error reports.
#pragma once

#include <gtest/gtest.h>

#include "qe/alloc_seam.h"
#include "qe/module.h"
#include "qe/qe.h"

namespace pretest {

inline QeModuleContext*& probedContext() {
  static QeModuleContext* context = nullptr;
  return context;
}
inline int32_t probe(const QeEngineCoreTable* core, _qeReference* engine, QeRegistrationFilter, void*) {
  probedContext() = core->getContext(engine, 0);
  return probedContext() != nullptr;
}
inline int32_t noDescriptors(QeModuleContext*, QeDescriptorCallback, void*) { return 1; }
inline const QeModuleDescriptor kProbe = {QE_MODULE_MAGIC, "PreprocessingProbe", QE_MODULE_VERSION, QE_MODULE_VERSION,
                                          noDescriptors, nullptr, probe, {0, 0}};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QeModuleDescriptor* modules[] = {&kProbe};
    QeEngineParameters parameters{nullptr, modules, 1, QE_ENGINE_NO_MODULE_SEARCH};
    engine = qeCreateEngine(QE_API_VERSION, &parameters);
    ASSERT_NE(engine, nullptr) << qeGetErrorMessage(nullptr);
    context = probedContext();
  }
  void TearDown() override {
    qeAllocSeamDisarm();
    qeDestroyEngine(engine);
  }
  _qeReference* engine = nullptr;
  QeModuleContext* context = nullptr;
};

}  // namespace pretest
