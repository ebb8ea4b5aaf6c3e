// An engine with the test module linked in, and no module search.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "qe/module.h"
#include "test_module.h"

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testmodule::destroyLog().clear();
    const QeModuleDescriptor* modules[] = {&testmodule::descriptor};
    QeEngineParameters parameters{nullptr, modules, 1, QE_ENGINE_NO_MODULE_SEARCH};
    engine = qeCreateEngine(QE_API_VERSION, &parameters);
    ASSERT_NE(engine, nullptr) << qeGetErrorMessage(nullptr);
  }
  void TearDown() override { qeDestroyEngine(engine); }

  int32_t error() const { return qeGetError(engine); }
  std::string message() const { return qeGetErrorMessage(engine); }

  _qeReference* engine = nullptr;
};
