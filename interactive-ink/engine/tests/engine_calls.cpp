#include "engine_calls.h"

#include <array>
#include <mutex>
#include <unordered_map>

#include "qe/qe.h"
#include "real_function.h"

namespace engine_calls {

Counts& counts() {
  static Counts c;
  return c;
}

namespace {

std::mutex gInterfaceMutex;
std::unordered_map<int32_t, int>& interfaceCalls() {
  static std::unordered_map<int32_t, int> calls;
  return calls;
}

}  // namespace

int getInterfaceFor(int32_t interfaceId) {
  std::lock_guard<std::mutex> lock(gInterfaceMutex);
  return interfaceCalls()[interfaceId];
}

}  // namespace engine_calls

using engine_calls::counts;

// Forwards one engine function, counting it in `total` and, when given, in its own counter.
#define FORWARD(name, counter, ...)                                 \
  static auto next = engine_calls::real<decltype(&name)>(#name);   \
  counts().total.fetch_add(1);                                      \
  counter;                                                          \
  return next(__VA_ARGS__)

extern "C" {

const void* qeGetInterface(_qeReference* engine, int32_t interfaceId) {
  {
    std::lock_guard<std::mutex> lock(engine_calls::gInterfaceMutex);
    ++engine_calls::interfaceCalls()[interfaceId];
  }
  FORWARD(qeGetInterface, counts().getInterface.fetch_add(1), engine, interfaceId);
}

_qeReference* qeAcquireObject(_qeReference* engine, _qeReference* object) {
  FORWARD(qeAcquireObject, counts().acquire.fetch_add(1), engine, object);
}

bool qeReleaseObject(_qeReference* engine, _qeReference* object) {
  FORWARD(qeReleaseObject, counts().release.fetch_add(1), engine, object);
}

void qeDestroyEngine(_qeReference* engine) {
  FORWARD(qeDestroyEngine, counts().destroyEngine.fetch_add(1), engine);
}

int32_t qeGetError(_qeReference* engine) { FORWARD(qeGetError, counts().getError.fetch_add(1), engine); }

const char* qeGetErrorMessage(_qeReference* engine) { FORWARD(qeGetErrorMessage, (void)0, engine); }

int32_t qeIsSame(_qeReference* engine, _qeReference* first, _qeReference* second) {
  FORWARD(qeIsSame, (void)0, engine, first, second);
}

int32_t qeGetType(_qeReference* engine, _qeReference* object) { FORWARD(qeGetType, (void)0, engine, object); }

_qeReference* qeCreateObject(_qeReference* engine, int32_t typeId) { FORWARD(qeCreateObject, (void)0, engine, typeId); }

_qeReference* qeCreateObjectEx(_qeReference* engine, int32_t typeId, const void* parameters, int32_t byteSize) {
  FORWARD(qeCreateObjectEx, (void)0, engine, typeId, parameters, byteSize);
}

}  // extern "C"
