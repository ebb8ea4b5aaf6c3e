// Every allocation of the module's main operations failed once: the operation fails with
// OUT_OF_MEMORY, nothing leaks (LeakSanitizer) and what existed before is unchanged.
#include <string>

#include "gesture_engine.h"
#include "qe/alloc_walk.h"

namespace gesturetest {
namespace {

class AllocWalkTest : public GestureEngineTest {
 protected:
  void SetUp() override {
    GestureEngineTest::SetUp();
    if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  }
  void TearDown() override {
    qeAllocSeamDisarm();
    GestureEngineTest::TearDown();
  }
};

TEST_F(AllocWalkTest, CreatingRecognizersSamplersAndResultLists) {
  _qeReference* ink = qeCreateObject(engine, QE_Ink);
  ASSERT_NE(ink, nullptr);
  const QeInkSamplerParameters onInk{ink};
  // A new sampler reads the marks of its ink's tagged items as a listener would: a failure there skips
  // the mark and the sampler is made all the same.
  struct Case {
    const char* name;
    int32_t type;
    const void* block;
    int32_t size;
    bool mayOutliveFailures;
  };
  const Case cases[] = {{"recognizer", QE_GestureRecognizer, nullptr, 0, false},
                        {"sampler", QE_InkSampler, &onInk, sizeof onInk, true},
                        {"results", QE_GestureResults, nullptr, 0, false},
                        {"knowledge", QE_GestureType3305, nullptr, 0, false}};
  for (const Case& c : cases) {
    _qeReference* made = nullptr;
    const qe::AllocWalk walk = qe::walkAllocations(
        [&] { made = nullptr; },
        [&] {
          made = c.block ? qeCreateObjectEx(engine, c.type, c.block, c.size) : qeCreateObject(engine, c.type);
          return made != nullptr;
        },
        [&](bool ok, uint64_t failAt) {
          if (failAt == 0) {
            EXPECT_TRUE(ok) << c.name;
          } else if (!ok || !c.mayOutliveFailures) {
            EXPECT_FALSE(ok) << c.name << " " << failAt;
            EXPECT_EQ(error(), QE_OUT_OF_MEMORY) << c.name << " " << failAt;
          } else {
            EXPECT_EQ(error(), QE_NO_ERROR) << c.name << " " << failAt;
          }
          if (made) qeReleaseObject(engine, made);
        });
    EXPECT_GT(walk.allocations, 0u) << c.name;
    if (!c.mayOutliveFailures) {
      EXPECT_EQ(walk.failedRuns, walk.allocations) << c.name;
    }
  }
  qeReleaseObject(engine, ink);
}

TEST_F(AllocWalkTest, AStrokeFromDownToUp) {
  const auto* api = static_cast<const QeZOreSamplerPriv*>(qeGetInterface(engine, QE_ZOreSamplerPriv));
  const auto* builderApi =
      static_cast<const QeZOreStrokeFormatBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeFormatBuilder));
  _qeReference* builder = qeCreateObject(engine, QE_InkStrokeFormatBuilder);
  for (const char* channel : {"X", "Y", "T"}) {
    const _qeString name{channel, 1};
    ASSERT_TRUE(builderApi->addChannel(engine, builder, nullptr, &name));
  }
  _qeReference* format = builderApi->createStrokeFormat(engine, builder);
  qeReleaseObject(engine, builder);
  _qeReference* ink = qeCreateObject(engine, QE_Ink);
  const QeInkSamplerParameters onInk{ink};
  _qeReference* sampler = nullptr;
  const float a[3] = {1, 2, 0}, b[3] = {3, 4, 10};
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] {
        sampler = qeCreateObjectEx(engine, QE_InkSampler, &onInk, sizeof onInk);
        api->registerDevice(engine, sampler, 1, QE_GESTURE_DEVICE_DIGITAL_PEN, format);
        api->registerPointer(engine, sampler, 1, 2, QE_GESTURE_POINTER_PEN);
      },
      [&] {
        return api->pointerDownA_f(engine, sampler, 1, 2, a, 3) && api->pointerUpA_f(engine, sampler, 1, 2, b, 3);
      },
      [&](bool ok, uint64_t failAt) {
        int32_t empty = -1;
        api->isEmpty(engine, sampler, &empty);
        if (failAt == 0) {
          EXPECT_TRUE(ok);
          EXPECT_EQ(empty, 0);
        } else {
          EXPECT_FALSE(ok) << failAt;
          // Whatever failed, the sampler can still be cancelled or is idle, and goes without a leak.
          api->pointerCancel(engine, sampler, 1, 2);
          api->isEmpty(engine, sampler, &empty);
          EXPECT_EQ(empty, 1) << failAt;
        }
        qeReleaseObject(engine, sampler);
      });
  EXPECT_GT(walk.allocations, 0u);
  EXPECT_EQ(walk.failedRuns, walk.allocations);
  qeReleaseObject(engine, ink);
  qeReleaseObject(engine, format);
}

}  // namespace
}  // namespace gesturetest
