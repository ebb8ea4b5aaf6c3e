#include "model_engine.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <mutex>

#include "atk/core/model/layout.h"
#include "qe/history.h"
#include "velinor/ink/stroke.h"
#include "qe/module.h"
#include "qe/qe.h"
#include "real_function.h"

// Programs that need more modules name their folders, each after a ':'.
#ifndef EXTRA_MODULE_DIRS
#define EXTRA_MODULE_DIRS ""
#endif

namespace model_engine {

namespace {
std::shared_ptr<velinor::engine::Context> gKept;
std::atomic<int> gLockCalls{0};
std::atomic<int> gRefuse{0};
std::mutex gMutex;
const QeIVersionable* gReal = nullptr;
QeIVersionable gWrapped;

// The engine goes before the program's thread-local state, which the core's error records live in.
class ReleaseAtEnd : public ::testing::Environment {
 public:
  void TearDown() override { gKept.reset(); }
};
[[maybe_unused]] ::testing::Environment* const kReleaseAtEnd = ::testing::AddGlobalTestEnvironment(new ReleaseAtEnd);
}  // namespace

std::atomic<int>& lockCalls() { return gLockCalls; }
void refuseLocks(int n) { gRefuse.store(n); }

std::shared_ptr<velinor::engine::Context> context() {
  if (!gKept) {
    QeEngineParameters parameters{DOCUMENT_MODULE_DIR ":" INK_MODULE_DIR EXTRA_MODULE_DIRS, nullptr, 0, 0};
    gKept = velinor::engine::Context::instance(qeCreateEngine(QE_API_VERSION, &parameters), true);
  }
  return gKept;
}

const void* wrapped(int32_t interfaceId, const void* table) {
  if (!table || interfaceId != QE_IVersionable) return table;
  std::lock_guard<std::mutex> lock(gMutex);
  if (!gReal) {
    gReal = static_cast<const QeIVersionable*>(table);
    gWrapped = *gReal;
    gWrapped.lock = [](_qeReference* e, _qeReference* o) -> int32_t {
      gLockCalls.fetch_add(1);
      int refuse = gRefuse.load();
      while (refuse > 0) {
        if (gRefuse.compare_exchange_weak(refuse, refuse - 1)) {
          qeSetError(e, QE_INVALID_STATE);
          return 0;
        }
      }
      return gReal->lock(e, o);
    };
  }
  return &gWrapped;
}

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qorvi-model-XXXXXX").string();
  if (mkdtemp(pattern.data())) path = pattern;
}
TempFolder::~TempFolder() {
  std::error_code ignored;
  if (!path.empty()) std::filesystem::remove_all(path, ignored);
}

velinor::ink::InkStroke diagonalStroke(float x, float y) {
  velinor::ink::InkStrokeBuilder builder(atk::core::DocumentConfiguration::inkStrokeFormat());
  builder.addSample("FFFJ", double(x), double(y), 0.5, static_cast<long long>(10));
  builder.addSample("FFFJ", double(x) + 10.0, double(y) + 10.0, 0.5, static_cast<long long>(20));
  return builder.createStroke_().get();
}

atk::core::Selection placeStroke(atk::core::Layout& layout, float x, float y) {
  return layout.addStroke(diagonalStroke(x, y), "", atk::core::Layout::DOCUMENT_LAYER_NAME);
}

}  // namespace model_engine

extern "C" const void* qeGetInterface(_qeReference* engine, int32_t interfaceId) {
  static auto next = engine_calls::real<decltype(&qeGetInterface)>("qeGetInterface");
  return model_engine::wrapped(interfaceId, next(engine, interfaceId));
}
