// Stroke capture through the sampler's C API on a real ink, with a recognizer double (a type of a test
// module that implements the recognizer's internal interface) and client listeners.
#include <cstring>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "gesture_engine.h"
#include "recognizer.h"
#include "sampler.h"

namespace gesturetest {
namespace {

constexpr int32_t kDoubleType = 60001;

// What the recognizer double heard, in order.
struct Heard {
  std::vector<std::string> calls;
  int32_t blocked = 0;
  // Set: each started / sample call asks the sampler from another thread, which needs its strokes lock
  // (a lock still held by the caller would keep that thread waiting).
  std::function<void()> probe;
};
Heard* heard = nullptr;

void say(const std::string& call) {
  if (heard) heard->calls.push_back(call);
}

int32_t dAttach(QeModuleContext*, void*, void*) { return say("attach"), 1; }
void dDetach(QeModuleContext*, void*, void*) { say("detach"); }
void dChanged(QeModuleContext*, void*, void*, int32_t) {}
void probeFromAnotherThread() {
  if (!heard || !heard->probe) return;
  std::thread other(heard->probe);
  other.join();
}
void dStarted(QeModuleContext*, void*, int64_t device, int64_t pointer, uint32_t index, int64_t) {
  probeFromAnotherThread();
  say("started " + std::to_string(device) + "/" + std::to_string(pointer) + " #" + std::to_string(index));
}
void dEnded(QeModuleContext*, void*, int64_t time) { say(time == 0 ? "ended at 0" : "ended"); }
void dCanceled(QeModuleContext*, void*, void* pending) { say(pending ? "canceled" : "canceled(null)"); }
void dSample(QeModuleContext*, void*, int64_t, float x, float y, float) {
  probeFromAnotherThread();
  say("sample " + std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)));
}
int32_t dBlocked(QeModuleContext*, void*) { return heard ? heard->blocked : 0; }
const gesture::RecognizerInternal kDoubleTable = {dAttach, dDetach, dChanged, dStarted,
                                                  dEnded,  dCanceled, dSample, dBlocked};

uint32_t doubleSize() { return sizeof(QeObjectHeader); }
int32_t doubleConstruct(QeModuleContext* context, void* object) {
  const QeConstructorTable* base = qeServices(context)->types->getConstructorTable(context, QE_UserObjectBase);
  return base->construct(context, object);
}
void doubleDestroy(QeModuleContext* context, void* object) {
  const auto* base = static_cast<const QeMethodTableHeader*>(
      qeServices(context)->types->getMethodTable(context, QE_UserObjectBase));
  base->destroy(context, object);
}
const void* doubleInterface(QeModuleContext*, int32_t id) {
  return id == QE_IGestureRecognizerInternal ? &kDoubleTable : nullptr;
}
extern const QeTypeDescriptor kDoubleDescriptor;
const QeMethodTableHeader kDoubleMethods = {doubleDestroy, &kDoubleDescriptor};
const QeConstructorTable kDoubleConstructors = {doubleConstruct, nullptr, nullptr, nullptr};
const QeClassRecord kDoubleClass = {doubleSize, &kDoubleMethods, &kDoubleConstructors, doubleInterface, nullptr, nullptr};
const QeTypeDescriptor kDoubleDescriptor = {QE_KIND_TYPE, 0, kDoubleType, QE_UserObjectBase, -1, &kDoubleClass,
                                            nullptr, nullptr, nullptr, QE_TYPE_FORMAT, 0};
int32_t enumerateDouble(QeModuleContext* context, QeDescriptorCallback callback, void* user) {
  return callback(context, &kDoubleDescriptor, user);
}
int32_t registerDouble(const QeEngineCoreTable* core, _qeReference* engine, QeRegistrationFilter, void*) {
  QeModuleContext* context = core->getContext(engine, 0);
  return qeServices(context)->types->registerType(context, &kDoubleDescriptor);
}
const QeModuleDescriptor kDoubleModule = {QE_MODULE_MAGIC, "GestureTestDoubles", QE_MODULE_VERSION, QE_MODULE_VERSION,
                                          enumerateDouble, nullptr,             registerDouble,    {0, 0}};

// Listener calls, in order.
std::vector<std::string>* listened = nullptr;
void lSample(void*, _qeReference*, int32_t stroke, int32_t sample) {
  listened->push_back("sample " + std::to_string(stroke) + ":" + std::to_string(sample));
}
void lDone(void*, _qeReference*, int32_t stroke) { listened->push_back("done " + std::to_string(stroke)); }
void lDetached(void*, _qeReference*, int32_t stroke) { listened->push_back("detached " + std::to_string(stroke)); }
const QeZOreSamplerListenerClient kListener = {nullptr, nullptr, lSample, lDone, lDetached};

_qeString text(const char* bytes) { return {bytes, static_cast<int32_t>(std::strlen(bytes))}; }

class CaptureTest : public GestureEngineTest {
 protected:
  void SetUp() override {
    GestureEngineTest::SetUp();
    heard = &recognizerHeard;
    listened = &listenerCalls;
    ASSERT_EQ(qeRegisterModule(engine, &kDoubleModule, nullptr, nullptr), 1) << qeGetErrorMessage(engine);
    api = static_cast<const QeZOreSamplerPriv*>(qeGetInterface(engine, QE_ZOreSamplerPriv));
    strokes = static_cast<const QeZOreStrokeApi*>(qeGetInterface(engine, QE_ZOreStroke));
    ASSERT_TRUE(api && strokes);
    ink = qeCreateObject(engine, QE_Ink);
    const QeInkSamplerParameters parameters{ink};
    sampler = qeCreateObjectEx(engine, QE_InkSampler, &parameters, sizeof parameters);
    ASSERT_NE(sampler, nullptr) << qeGetErrorMessage(engine);
    QeUserObjectParameters user{nullptr, nullptr};
    listener = qeCreateObjectEx(engine, QE_UserObject, &user, sizeof user);
    const auto* userObjects = static_cast<const QeIUserObjectPriv*>(qeGetInterface(engine, QE_IUserObjectPriv));
    ASSERT_EQ(userObjects->registerInterface(engine, listener, QE_ZOreSamplerListener, &kListener), 1);
    ASSERT_EQ(api->addListener(engine, sampler, listener), 1);
  }
  void TearDown() override {
    for (_qeReference* r : {sampler, ink, format, recognizer, listener})
      if (r) qeReleaseObject(engine, r);
    heard = nullptr;
    listened = nullptr;
    GestureEngineTest::TearDown();
  }
  void pen(std::initializer_list<const char*> channels) {
    const auto* builderApi =
        static_cast<const QeZOreStrokeFormatBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeFormatBuilder));
    _qeReference* builder = qeCreateObject(engine, QE_InkStrokeFormatBuilder);
    for (const char* channel : channels) {
      const _qeString name = text(channel);
      ASSERT_TRUE(builderApi->addChannel(engine, builder, nullptr, &name)) << channel;
    }
    format = builderApi->createStrokeFormat(engine, builder);
    qeReleaseObject(engine, builder);
    ASSERT_NE(format, nullptr);
    ASSERT_EQ(api->registerDevice(engine, sampler, 1, QE_GESTURE_DEVICE_DIGITAL_PEN, format), 1);
    ASSERT_EQ(api->registerPointer(engine, sampler, 1, 2, QE_GESTURE_POINTER_PEN), 1);
  }
  void attachDouble() {
    recognizer = qeCreateObject(engine, kDoubleType);
    ASSERT_NE(recognizer, nullptr) << qeGetErrorMessage(engine);
    ASSERT_EQ(api->setHandler(engine, sampler, recognizer), 1);
  }
  void autoTimestamp(bool on) {
    const unsigned char flag = on;
    ASSERT_TRUE(qeSetProperty(engine, sampler, QE_INK_SAMPLER_PROPERTY_AUTO_TIMESTAMP, &flag, 1));
  }
  // One stroke of n samples (x = 10 * k, y = k, t = 100 * k) through down, moves and up.
  void stroke(int n, int32_t start = 0) {
    for (int k = 0; k < n; ++k) {
      const float v[3] = {10.0f * (start + k), static_cast<float>(start + k), 100.0f * k};
      const int32_t ok = k == 0       ? api->pointerDownA_f(engine, sampler, 1, 2, v, 3)
                         : k == n - 1 ? api->pointerUpA_f(engine, sampler, 1, 2, v, 3)
                                      : api->pointerMoveA_f(engine, sampler, 1, 2, v, 3);
      ASSERT_EQ(ok, 1) << k << " " << qeGetErrorMessage(engine);
    }
  }
  std::vector<float> channel(_qeReference* stroke, int32_t c) {
    const int32_t n = strokes->getSampleCount(engine, stroke);
    std::vector<float> values(static_cast<size_t>(n > 0 ? n : 0));
    if (n > 0) {
      EXPECT_TRUE(strokes->getValuesAsFloat(engine, stroke, c, 0, n, values.data(), sizeof(float)));
    }
    return values;
  }
  int32_t empty() {
    int32_t e = -1;
    api->isEmpty(engine, sampler, &e);
    return e;
  }

  Heard recognizerHeard;
  std::vector<std::string> listenerCalls;
  const QeZOreSamplerPriv* api = nullptr;
  const QeZOreStrokeApi* strokes = nullptr;
  _qeReference* ink = nullptr;
  _qeReference* sampler = nullptr;
  _qeReference* format = nullptr;
  _qeReference* recognizer = nullptr;
  _qeReference* listener = nullptr;
};

using Calls = std::vector<std::string>;

TEST_F(CaptureTest, SamplesWithoutTheirTimeNeedAutoTimestamp) {
  pen({"X", "Y", "F", "T"});
  const float v[3] = {1, 2, 0.5f};
  qeSetError(engine, QE_NO_ERROR);
  EXPECT_EQ(api->pointerDownA_f(engine, sampler, 1, 2, v, 3), 0);
  EXPECT_EQ(error(), QE_NO_ERROR);
  EXPECT_EQ(empty(), 1);
  EXPECT_EQ(api->pointerDownVarArgs(engine, sampler, 1, 2, "FFF", 1.0, 2.0, 0.5), 0);
  autoTimestamp(true);
  EXPECT_EQ(api->pointerDownVarArgs(engine, sampler, 1, 2, "FFF", 1.0, 2.0, 0.5), 1) << qeGetErrorMessage(engine);
  EXPECT_EQ(api->pointerUpA_f(engine, sampler, 1, 2, nullptr, 0), 1);
  EXPECT_EQ(listenerCalls, (Calls{"sample 0:0", "done 0"}));
}

TEST_F(CaptureTest, EventSequencesAsTheListenerAndTheRecognizerHearThem) {
  pen({"X", "Y", "T"});
  autoTimestamp(true);
  attachDouble();
  const float a[2] = {5, 6}, b[2] = {7, 8};
  // Down then up without values: one sample, strokeEnded at 0.
  ASSERT_EQ(api->pointerDownA_f(engine, sampler, 1, 2, a, 2), 1);
  EXPECT_EQ(api->pointerDownA_f(engine, sampler, 1, 2, a, 2), 0);  // a second down
  EXPECT_EQ(error(), QE_INVALID_STATE);
  ASSERT_EQ(api->pointerUpA_f(engine, sampler, 1, 2, nullptr, 0), 1);
  // Cancel: the pending index is told detached and used again by the next down.
  ASSERT_EQ(api->pointerDownA_f(engine, sampler, 1, 2, b, 2), 1);
  ASSERT_EQ(api->pointerCancel(engine, sampler, 1, 2), 1);
  ASSERT_EQ(api->pointerDownA_f(engine, sampler, 1, 2, b, 2), 1);
  ASSERT_EQ(api->pointerMoveA_f(engine, sampler, 1, 2, a, 2), 1);
  ASSERT_EQ(api->pointerUpA_f(engine, sampler, 1, 2, b, 2), 1);
  EXPECT_EQ(recognizerHeard.calls,
            (Calls{"attach", "started 1/2 #0", "sample 5,6", "ended at 0", "started 1/2 #1", "sample 7,8", "canceled",
                   "started 1/2 #1", "sample 7,8", "sample 5,6", "sample 7,8", "ended"}));
  EXPECT_EQ(listenerCalls, (Calls{"sample 0:0", "done 0", "sample 1:0", "detached 1", "sample 1:0", "sample 1:1",
                                  "sample 1:2", "done 1"}));
  // The first sample's time is 0 past the stroke's start: its time is the stroke's time stamp.
  _qeReference* first = api->detachStrokeAt(engine, sampler, 0);
  ASSERT_NE(first, nullptr) << qeGetErrorMessage(engine);
  EXPECT_EQ(channel(first, 2), (std::vector<float>{static_cast<float>(strokes->getTimestamp(engine, first))}));
  qeReleaseObject(engine, first);

  // A recognizer that refuses the calling thread refuses the event before anything else.
  recognizerHeard.blocked = 1;
  EXPECT_EQ(api->pointerDownA_f(engine, sampler, 1, 2, a, 2), 0);
  EXPECT_EQ(error(), QE_NOT_PERMITTED_FROM_THIS_THREAD);
  EXPECT_EQ(api->pointerDownA_f(engine, sampler, 9, 9, a, 2), 0);
  EXPECT_EQ(error(), QE_NOT_PERMITTED_FROM_THIS_THREAD);
}

TEST_F(CaptureTest, TheRecognizerHearsOfStartsAndSamplesAfterTheStrokesLockIsReleased) {
  pen({"X", "Y", "T"});
  attachDouble();
  int probes = 0;
  recognizerHeard.probe = [&] {
    int32_t e = -1;
    EXPECT_EQ(api->isEmpty(engine, sampler, &e), 1);
    ++probes;
  };
  stroke(3);
  EXPECT_EQ(probes, 4);  // started, then three samples
  recognizerHeard.probe = nullptr;
}

TEST_F(CaptureTest, RemovingStrokesMovesTheFirstIndex) {
  pen({"X", "Y", "T"});
  stroke(3);
  stroke(3);
  stroke(3);
  // Without a handler the indices start again at 0 once every stroke is gone.
  for (int k = 0; k < 3; ++k) {
    _qeReference* s = api->detachStrokeAt(engine, sampler, k);
    ASSERT_NE(s, nullptr) << k;
    qeReleaseObject(engine, s);
  }
  EXPECT_EQ(empty(), 1);
  stroke(2);
  EXPECT_EQ(listenerCalls.back(), "done 0");

  // With a handler the first index only grows; an emptied slot cannot be detached twice.
  attachDouble();
  stroke(2);
  stroke(2);
  _qeReference* s = api->detachStrokeAt(engine, sampler, 2);
  qeReleaseObject(engine, s);
  EXPECT_EQ(api->detachStrokeAt(engine, sampler, 2), nullptr);
  EXPECT_EQ(error(), QE_INVALID_STATE);
  for (int32_t k : {0, 1}) qeReleaseObject(engine, api->detachStrokeAt(engine, sampler, k));
  EXPECT_EQ(empty(), 1);
  EXPECT_EQ(api->detachStrokeAt(engine, sampler, 0), nullptr);  // below the first index: gone
  EXPECT_EQ(error(), QE_INVALID_STATE);
  EXPECT_EQ(api->detachStrokeAt(engine, sampler, 3), nullptr);
  EXPECT_EQ(error(), QE_INDEX_OUT_OF_BOUNDS);
  stroke(2);
  EXPECT_EQ(listenerCalls.back(), "done 3");
  EXPECT_EQ(empty(), 0);
}

// The stroke being drawn knows its millimetres per unit from the pen format's X and Y units.
TEST_F(CaptureTest, MillimetreScalesFollowTheUnitsOfThePendingStroke) {
  const auto* builderApi =
      static_cast<const QeZOreStrokeFormatBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeFormatBuilder));
  struct Case {
    const char* x;
    const char* y;
    double scaleX, scaleY;
  } cases[] = {{"cm", "cm", 10.0, 10.0}, {"in", "in", 25.4, 25.4}, {"mm", "mm", 1.0, 1.0}, {"", "", 1.0, 1.0},
               {"s", "s", 1.0, 1.0}};
  int64_t device = 10;
  for (const Case& c : cases) {
    _qeReference* builder = qeCreateObject(engine, QE_InkStrokeFormatBuilder);
    for (const char* channel : {"X", "Y", "T"}) {
      const _qeString name = text(channel);
      ASSERT_TRUE(builderApi->addChannel(engine, builder, nullptr, &name));
    }
    const _qeString x = text("X"), y = text("Y"), ux = text(c.x), uy = text(c.y);
    if (*c.x) builderApi->setChannelUnit(engine, builder, nullptr, &x, &ux);
    if (*c.y) builderApi->setChannelUnit(engine, builder, nullptr, &y, &uy);
    _qeReference* unitFormat = builderApi->createStrokeFormat(engine, builder);
    qeReleaseObject(engine, builder);
    ASSERT_NE(unitFormat, nullptr) << c.x << " " << c.y;
    ++device;
    ASSERT_EQ(api->registerDevice(engine, sampler, device, QE_GESTURE_DEVICE_DIGITAL_PEN, unitFormat), 1);
    ASSERT_EQ(api->registerPointer(engine, sampler, device, 2, QE_GESTURE_POINTER_PEN), 1);
    const float v[3] = {1, 2, 0};
    ASSERT_EQ(api->pointerDownA_f(engine, sampler, device, 2, v, 3), 1);
    const auto* s = object<gesture::Sampler>(sampler);
    EXPECT_NEAR(s->mmScaleX, c.scaleX, 1e-9) << c.x;
    EXPECT_NEAR(s->mmScaleY, c.scaleY, 1e-9) << c.y;
    ASSERT_EQ(api->pointerCancel(engine, sampler, device, 2), 1);
    EXPECT_EQ(s->mmScaleX, 1.0) << "back to 1 once the stroke is gone";
    qeReleaseObject(engine, unitFormat);
  }
}

TEST_F(CaptureTest, EndToEndThreeStrokesComeBackWithExactlyTheirSamples) {
  pen({"X", "Y", "T"});
  const int lengths[3] = {9, 12, 15};
  int start = 0;
  for (int n : lengths) {
    stroke(n, start);
    start += n;
  }
  start = 0;
  for (int k = 0; k < 3; ++k) {
    _qeReference* s = api->detachStrokeAt(engine, sampler, k);
    ASSERT_NE(s, nullptr) << qeGetErrorMessage(engine);
    std::vector<float> xs, ys, ts;
    for (int i = 0; i < lengths[k]; ++i) {
      xs.push_back(10.0f * (start + i));
      ys.push_back(static_cast<float>(start + i));
      ts.push_back(100.0f * i);
    }
    EXPECT_EQ(channel(s, 0), xs) << k;
    EXPECT_EQ(channel(s, 1), ys) << k;
    EXPECT_EQ(channel(s, 2), ts) << k;
    start += lengths[k];
    qeReleaseObject(engine, s);
  }
  EXPECT_EQ(empty(), 1);
}

}  // namespace
}  // namespace gesturetest
