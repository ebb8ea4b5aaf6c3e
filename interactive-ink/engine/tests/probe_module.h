// A small engine module linked into the tests: a counted "probe" type with one interface of every result
// kind, so the binding helpers run against the real engine core.
#pragma once

#include <atomic>
#include <cstdint>

#include "qe/module.h"
#include "qe/qe.h"

namespace probe {

enum : int32_t {
  kProbeType = 7100,      // a counted object with a value, a text and a first child
  kProbeApi = 7101,       // ProbeApi, the interface the tests call
  kProbeListener = 7102,  // ProbeListener, implemented by the kit on a user object
  kUnregisteredApi = 7103,
};

// A probe with this value refuses to give or make children.
constexpr int32_t kSealed = 99;

// Parameter block of kProbeType.
struct ProbeParameters {
  int32_t value;
};

using ProbeStub = int32_t (*)(int32_t value, void* data);

struct ProbeApi {
  int32_t (*setValue)(_qeReference* engine, _qeReference* probe, int32_t value);  // negative: INVALID_ARGUMENT
  int32_t (*getValue)(_qeReference* engine, _qeReference* probe);
  int32_t (*isPositive)(_qeReference* engine, _qeReference* probe);
  _qeReference* (*getFirstChild)(_qeReference* engine, _qeReference* probe);
  int32_t (*setFirstChild)(_qeReference* engine, _qeReference* probe, _qeReference* child);
  _qeReference* (*createChild)(_qeReference* engine, _qeReference* probe);
  int32_t (*getText)(_qeReference* engine, _qeReference* probe, _qeReference* charset, _qeString* text);
  int32_t (*setText)(_qeReference* engine, _qeReference* probe, _qeReference* charset, const _qeString* text);
  // Reports `code` with the message "forced failure" and answers 0.
  int32_t (*fail)(_qeReference* engine, _qeReference* probe, int32_t code);
  // Answers stub(value, data), or 1 with a null stub.
  int32_t (*visit)(_qeReference* engine, _qeReference* probe, ProbeStub stub, void* data);
  // Answers onValue of the ProbeListener table registered on the user object.
  int32_t (*notify)(_qeReference* engine, _qeReference* probe, _qeReference* userObject, int32_t value);
};

struct ProbeListener {
  int32_t (*onValue)(_qeReference* engine, _qeReference* userObject, int32_t value);
};

extern const QeModuleDescriptor kProbeModule;

// Calls counted inside the module's own table functions.
struct Calls {
  std::atomic<int> getText{0};
  std::atomic<int> getFirstChild{0};
  std::atomic<int> destroyed{0};
};
Calls& calls();

}  // namespace probe
