// The pending stroke: the builder it wraps per fitting mode, and reads from another thread while
// samples are added.
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "gesture_engine.h"
#include "pending.h"

namespace gesturetest {
namespace {

class PendingTest : public GestureEngineTest {
 protected:
  void SetUp() override {
    GestureEngineTest::SetUp();
    const auto* builderApi =
        static_cast<const QeZOreStrokeFormatBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeFormatBuilder));
    _qeReference* builder = qeCreateObject(engine, QE_InkStrokeFormatBuilder);
    for (const char* channel : {"X", "Y", "T"}) {
      const _qeString name{channel, 1};
      ASSERT_TRUE(builderApi->addChannel(engine, builder, nullptr, &name));
    }
    format = builderApi->createStrokeFormat(engine, builder);
    qeReleaseObject(engine, builder);
    ASSERT_NE(format, nullptr);
  }
  void TearDown() override {
    qeReleaseObject(engine, format);
    GestureEngineTest::TearDown();
  }
  gesture::PendingStroke* make(int32_t mode) {
    const gesture::PendingParameters block{object(format), mode};
    void* made = qeServices(context)->types->createObjectWithParams(context, QE_StrokeAnalysis, &block, sizeof block);
    return static_cast<gesture::PendingStroke*>(
        made ? qeServices(context)->holds->retainObject(context, made) : nullptr);
  }
  void release(void* pending) { qeServices(context)->holds->releaseObject(context, pending); }

  _qeReference* format = nullptr;
};

TEST_F(PendingTest, FittingModesMakeFittersOnlyTheLastIncremental) {
  struct Case {
    int32_t mode;
    int32_t innerType;
    uint8_t incremental;
  };
  const Case cases[] = {{QE_INK_SAMPLER_NO_FITTING, QE_InkStrokeBuilder, 0},
                        {QE_INK_SAMPLER_FITTING, QE_StrokeFitter, 0},
                        {QE_INK_SAMPLER_INCREMENTAL_INVALIDATE_NO_FITTING, QE_StrokeFitter, 1}};
  for (const Case& c : cases) {
    gesture::PendingStroke* p = make(c.mode);
    ASSERT_NE(p, nullptr) << c.mode << " " << qeGetErrorMessage(engine);
    EXPECT_EQ(qeServices(context)->objects->getType(context, p->inner), c.innerType) << c.mode;
    EXPECT_EQ(p->incremental, c.incremental) << c.mode;
    release(p);
  }
  const int32_t small = 0;
  EXPECT_EQ(qeServices(context)->types->createObjectWithParams(context, QE_StrokeAnalysis, &small, sizeof small),
            nullptr);
  const gesture::PendingParameters noFormat{nullptr, 0};
  EXPECT_EQ(qeServices(context)->types->createObjectWithParams(context, QE_StrokeAnalysis, &noFormat, sizeof noFormat),
            nullptr);
}

// Sanitizer build: the reader sees, each time, a prefix of the samples written so far.
TEST_F(PendingTest, AReaderOnAnotherThreadAlwaysSeesAConsistentPrefix) {
  gesture::PendingStroke* p = make(QE_INK_SAMPLER_NO_FITTING);
  ASSERT_NE(p, nullptr);
  const auto* stroke = static_cast<const gesture::StrokeReadSlots*>(
      qeServices(context)->objects->queryInterface(context, p, QE_ZOreStroke));
  ASSERT_NE(stroke, nullptr);
  constexpr int kSamples = 5000;
  std::atomic<bool> done{false};
  std::atomic<int> bad{0}, reads{0};
  std::thread reader([&] {
    std::vector<float> xs;
    while (!done.load()) {
      const uint32_t n = stroke->getSampleCount(context, p);
      xs.assign(n, -1.0f);
      if (n && !stroke->getValuesAsFloat(context, p, 0, 0, n, xs.data(), sizeof(float))) ++bad;
      for (uint32_t i = 0; i < n; ++i)
        if (xs[i] != static_cast<float>(i)) ++bad;
      ++reads;
    }
  });
  while (reads.load() == 0) std::this_thread::yield();  // the reader is running
  for (int k = 0; k < kSamples; ++k) {
    const float v[3] = {static_cast<float>(k), 1.0f, static_cast<float>(k)};
    ASSERT_EQ(gesture::pendingMethods(p)->addSampleA_f(context, p, v, 3), 1) << k;
  }
  done = true;
  reader.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_GT(reads.load(), 0);
  EXPECT_EQ(stroke->getSampleCount(context, p), static_cast<uint32_t>(kSamples));
  release(p);
}

}  // namespace
}  // namespace gesturetest
