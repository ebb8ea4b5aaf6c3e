// Every allocation of the module's main operations failed once: the operation fails with
// OUT_OF_MEMORY, nothing leaks (LeakSanitizer) and what existed before is unchanged.
#include <string>

#include <vector>

#include "gesture_engine.h"
#include "network_input.h"
#include "qe/ink.h"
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
  const gesture::NetworkInputParameters networkInput{nullptr, nullptr};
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
                        {"knowledge", QE_GestureType3305, nullptr, 0, false},
                        {"scorer and its analyzers", QE_GestureSettings, nullptr, 0, false},
                        {"network input", QE_GestureType3371, &networkInput, sizeof networkInput, false}};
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

// A zigzag over a word recognised and delivered, with any one allocation failing, on the client's
// thread or the worker's: nothing crashes or leaks, and the next stroke is recognised again.
int32_t countResults(void* user, _qeReference*, _qeReference*) {
  ++*static_cast<int*>(user);
  return 0;
}
const QeIGestureListenerClient kCounting = {nullptr, nullptr, countResults, nullptr, nullptr};

TEST_F(AllocWalkTest, RecognisingAStrokeWithAnyAllocationFailing) {
  const auto* api = static_cast<const QeZOreSamplerPriv*>(qeGetInterface(engine, QE_ZOreSamplerPriv));
  const auto* recognizers =
      static_cast<const QeIGestureRecognizerPriv*>(qeGetInterface(engine, QE_IGestureRecognizerPriv));
  const auto* builderApi =
      static_cast<const QeZOreStrokeFormatBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeFormatBuilder));
  const auto* strokeBuilders = static_cast<const QeZOreStrokeBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeBuilder));
  const auto* inks = static_cast<const QeZOrePrivApi*>(qeGetInterface(engine, QE_ZOrePriv));
  const auto* userObjects = static_cast<const QeIUserObjectPriv*>(qeGetInterface(engine, QE_IUserObjectPriv));
  _qeReference* builder = qeCreateObject(engine, QE_InkStrokeFormatBuilder);
  for (const char* channel : {"X", "Y", "T"}) {
    const _qeString name{channel, 1};
    ASSERT_TRUE(builderApi->addChannel(engine, builder, nullptr, &name));
  }
  _qeReference* format = builderApi->createStrokeFormat(engine, builder);
  qeReleaseObject(engine, builder);
  _qeReference* ink = qeCreateObject(engine, QE_Ink);
  {
    const QeInkStrokeBuilderParameters parameters{format};
    _qeReference* word = qeCreateObjectEx(engine, QE_InkStrokeBuilder, &parameters, sizeof parameters);
    for (int k = 0; k < 20; ++k) strokeBuilders->addSampleXYT(engine, word, static_cast<float>(k), 2, k);
    _qeReference* stroke = strokeBuilders->createStroke(engine, word);
    ASSERT_TRUE(inks->addStroke(engine, ink, stroke));
    qeReleaseObject(engine, stroke);
    qeReleaseObject(engine, word);
  }
  int delivered = 0;
  QeUserObjectParameters user{&delivered, nullptr};
  _qeReference* listener = qeCreateObjectEx(engine, QE_UserObject, &user, sizeof user);
  ASSERT_EQ(userObjects->registerInterface(engine, listener, QE_IGestureListener, &kCounting), 1);
  // Back and forth over the word.
  std::vector<float> zigzag;
  for (int piece = 0; piece < 8; ++piece)
    for (int k = 0; k < 8; ++k) {
      const float t = static_cast<float>(k) / 7.0f;
      const float x = piece % 2 ? 22 - 24 * t : -2 + 24 * t;
      zigzag.insert(zigzag.end(), {x, -2 + (static_cast<float>(piece) + t) * 1.25f, 0});
    }
  float clock = 1000;
  _qeReference* sampler = nullptr;
  auto draw = [&] {
    const int32_t n = static_cast<int32_t>(zigzag.size() / 3);
    bool ok = true;
    for (int32_t k = 0; k < n; ++k) {
      float* v = &zigzag[static_cast<size_t>(3 * k)];
      v[2] = clock;
      clock += 10;
      ok = (k == 0 ? api->pointerDownA_f(engine, sampler, 1, 2, v, 3)
            : k + 1 == n ? api->pointerUpA_f(engine, sampler, 1, 2, v, 3)
                         : api->pointerMoveA_f(engine, sampler, 1, 2, v, 3)) &&
           ok;
      if (!ok) break;
    }
    clock += 500;
    return ok;
  };
  _qeReference* recognizer = nullptr;
  const int32_t noDelay = 0;
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] {
        const QeInkSamplerParameters onInk{ink};
        sampler = qeCreateObjectEx(engine, QE_InkSampler, &onInk, sizeof onInk);
        api->registerDevice(engine, sampler, 1, QE_GESTURE_DEVICE_DIGITAL_PEN, format);
        api->registerPointer(engine, sampler, 1, 2, QE_GESTURE_POINTER_PEN);
        recognizer = qeCreateObject(engine, QE_GestureRecognizer);
        recognizers->setHandler(engine, recognizer, listener);
        qeSetProperty(engine, recognizer, QE_GESTURE_PROPERTY_DECISION_DELAY, &noDelay, sizeof noDelay);
        api->setHandler(engine, sampler, recognizer);
        delivered = 0;
      },
      [&] {
        const bool drawn = draw();
        if (!drawn) api->pointerCancel(engine, sampler, 1, 2);
        return recognizers->sync(engine, recognizer) == 1 && drawn && delivered == 1;
      },
      [&](bool ok, uint64_t failAt) {
        if (failAt == 0) {
          EXPECT_TRUE(ok);
        }
        // Unarmed again: the next stroke is recognised.
        const int before = delivered;
        EXPECT_TRUE(draw()) << failAt;
        EXPECT_EQ(recognizers->sync(engine, recognizer), 1) << failAt;
        EXPECT_EQ(delivered, before + 1) << failAt;
        api->setHandler(engine, sampler, nullptr);
        qeReleaseObject(engine, sampler);
        qeReleaseObject(engine, recognizer);
        sampler = recognizer = nullptr;
      });
  EXPECT_GT(walk.allocations, 0u);
  for (_qeReference* r : {listener, ink, format}) qeReleaseObject(engine, r);
}

}  // namespace
}  // namespace gesturetest
