// Every allocation of the page paths failed once: a sampler on a page that logs its strokes, and a
// recognizer with a knowledge classifying a stroke on it. Nothing crashes or leaks (LeakSanitizer), and a
// run that fails leaves the engine usable.
#include <cstring>

#include "page_engine.h"
#include "qe/alloc_walk.h"
#include "qe/input.h"
#include "qe/network.h"

namespace gesturetest {
namespace {

class PageAllocWalkTest : public PageEngineTest {
 protected:
  void SetUp() override {
    PageEngineTest::SetUp();
    if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  }
  void TearDown() override {
    qeAllocSeamDisarm();
    PageEngineTest::TearDown();
  }
};

TEST_F(PageAllocWalkTest, ALoggingSamplerWritesAStrokeAndGoes) {
  makePage(R"({"com.velinor.gesture.eventLogger.enabled": true})", "p1");
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] {},
      [&] {
        const QeInkSamplerParameters parameters{page};
        sampler = qeCreateObjectEx(engine, QE_InkSampler, &parameters, sizeof parameters);
        if (!sampler) return false;
        format = makeStrokeFormat(engine);
        bool ok = format && api->registerDevice(engine, sampler, 1, QE_GESTURE_DEVICE_DIGITAL_PEN, format) &&
                  api->registerPointer(engine, sampler, 1, 2, QE_GESTURE_POINTER_PEN);
        for (int k = 0; ok && k < 3; ++k) {
          const float v[3] = {10.0f * k, 5, 10.0f * k};
          ok = k == 0 ? api->pointerDownA_f(engine, sampler, 1, 2, v, 3)
               : k == 2 ? api->pointerUpA_f(engine, sampler, 1, 2, v, 3)
                        : api->pointerMoveA_f(engine, sampler, 1, 2, v, 3);
        }
        return ok;
      },
      [&](bool, uint64_t) {
        for (_qeReference** r : {&sampler, &format}) {
          if (*r) qeReleaseObject(engine, *r);
          *r = nullptr;
        }
      });
  EXPECT_GT(walk.allocations, 0u);
  EXPECT_FALSE(package().empty()) << "the clean run logged its stroke";
}

TEST_F(PageAllocWalkTest, AKnowledgeTaskClassifiesAStroke) {
  makePage(nullptr, "p1");
  const auto* recognizers = static_cast<const QeIGestureRecognizerPriv*>(qeGetInterface(engine, QE_IGestureRecognizerPriv));
  const auto* attach = static_cast<const QeIAttachTarget*>(qeGetInterface(engine, QE_IAttachTarget));
  const std::vector<float> weights(26 * 7, 0.0f), biases = {0, 0, 0, 0, 0, 3, 0};
  const QeNetworkParameters n{26, 7, weights.data(), biases.data(), nullptr, nullptr, 1};
  _qeReference* network = qeCreateObjectEx(engine, QE_Network, &n, sizeof n);
  ASSERT_NE(network, nullptr);
  QeGestureKnowledgeParameters k{};
  k.featureConfig.perSegment = 1;
  k.featureConfig.reserved1 = -1;
  k.network = object(network);
  _qeReference* knowledge = qeCreateObjectEx(engine, QE_GestureType3305, &k, sizeof k);
  ASSERT_NE(knowledge, nullptr);
  _qeReference* recognizer = nullptr;
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] {
        recognizer = qeCreateObject(engine, QE_GestureRecognizer);
        attach->attach(engine, recognizer, knowledge);
        const int32_t delay = QE_GESTURE_DECIDE_ON_TIME_OUT;
        qeSetProperty(engine, recognizer, QE_GESTURE_PROPERTY_DECISION_DELAY, &delay, sizeof delay);
        makeSampler(page);
      },
      [&] {
        if (!api->setHandler(engine, sampler, recognizer)) return false;
        bool ok = true;
        for (int j = 0; ok && j < 5; ++j) {
          const float v[3] = {10.0f * j, 30, 10.0f * j};
          ok = j == 0 ? api->pointerDownA_f(engine, sampler, 1, 2, v, 3)
               : j == 4 ? api->pointerUpA_f(engine, sampler, 1, 2, v, 3)
                        : api->pointerMoveA_f(engine, sampler, 1, 2, v, 3);
        }
        return ok && recognizers->timeOut(engine, recognizer) == 1;
      },
      [&](bool, uint64_t) {
        api->setHandler(engine, sampler, nullptr);
        for (_qeReference** r : {&sampler, &format, &recognizer}) {
          if (*r) qeReleaseObject(engine, *r);
          *r = nullptr;
        }
      });
  EXPECT_GT(walk.allocations, 0u);
  qeReleaseObject(engine, knowledge);
  qeReleaseObject(engine, network);
}

}  // namespace
}  // namespace gesturetest
