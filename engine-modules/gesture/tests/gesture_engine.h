// An engine that loads the built ink and gesture libraries from their folder, with a probe module that
// lends the tests the engine's module context (to reach the module's internal tables).
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "qe/gesture.h"
#include "qe/module.h"

namespace gesturetest {

QeModuleContext* probeContext(_qeReference* engine);

// A stroke format of the channels named (X, Y, T by default), made through the format builder's C API.
_qeReference* makeStrokeFormat(_qeReference* engine, std::initializer_list<const char*> channels = {"X", "Y", "T"});

class GestureEngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  int32_t error() const { return qeGetError(engine); }
  template <typename Table>
  const Table* functions(int32_t typeId) const {
    return static_cast<const Table*>(qeServices(context)->types->getFunctionTable(context, typeId));
  }
  template <typename T = void>
  T* object(_qeReference* reference) const {
    return static_cast<T*>(qeServices(context)->references->resolveReference(context, reference));
  }

  _qeReference* engine = nullptr;
  QeModuleContext* context = nullptr;
};

}  // namespace gesturetest
