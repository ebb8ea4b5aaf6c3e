// An engine that loads the built libVelinorInk from its folder, with a probe module that lends the tests
// the engine's module context (to reach objects behind references and the module's internal tables).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "qe/ink.h"
#include "qe/module.h"

namespace inktest {

// The probe module's registration keeps the context of the engine it registers with.
QeModuleContext* probeContext(_qeReference* engine);

// A text as callers pass it, without its terminating zero.
inline _qeString text(const char* bytes) { return {bytes, static_cast<int32_t>(std::char_traits<char>::length(bytes))}; }

class InkEngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  int32_t error() const { return qeGetError(engine); }
  std::string message() const { return qeGetErrorMessage(engine); }

  template <typename Api>
  const Api* api(int32_t interfaceId) const {
    return static_cast<const Api*>(qeGetInterface(engine, interfaceId));
  }
  // The object behind a reference.
  template <typename T = void>
  T* object(_qeReference* reference) const {
    return static_cast<T*>(qeServices(context)->references->resolveReference(context, reference));
  }

  // A format of the given channels (X, Y first unless said otherwise), with units per channel or null.
  _qeReference* makeFormat(std::initializer_list<const char*> channels,
                           std::initializer_list<std::pair<const char*, const char*>> units = {},
                           float rate = 0) const;
  _qeReference* makeBuilder(_qeReference* format) const;
  void release(_qeReference* reference) const {
    if (reference) qeReleaseObject(engine, reference);
  }

  _qeReference* engine = nullptr;
  QeModuleContext* context = nullptr;
};

}  // namespace inktest
