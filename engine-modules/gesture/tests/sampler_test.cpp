// The ink sampler on an ink through its C API: creation forms, devices and pointers, listeners, the
// recognizer as handler, properties and the stroke list.
#include <cstring>
#include <string>
#include <vector>

#include "gesture_engine.h"
#include "sampler.h"

namespace gesturetest {
namespace {

_qeString text(const char* bytes) { return {bytes, static_cast<int32_t>(std::strlen(bytes))}; }

struct Listener {
  std::vector<std::string> calls;
  _qeReference* userObject = nullptr;
};
void lAdded(void* user, _qeReference*, _qeReference* s) { static_cast<Listener*>(user)->calls.push_back(s ? "added" : "added(null)"); }
void lRemoved(void* user, _qeReference*, _qeReference* s) {
  static_cast<Listener*>(user)->calls.push_back(s ? "removed" : "removed(null)");
}
void lDetached(void* user, _qeReference*, int32_t index) {
  static_cast<Listener*>(user)->calls.push_back("detached " + std::to_string(index));
}
const QeZOreSamplerListenerClient kListenerTable = {lAdded, lRemoved, nullptr, nullptr, lDetached};

class SamplerTest : public GestureEngineTest {
 protected:
  void SetUp() override {
    GestureEngineTest::SetUp();
    api = static_cast<const QeZOreSamplerPriv*>(qeGetInterface(engine, QE_ZOreSamplerPriv));
    ASSERT_NE(api, nullptr) << qeGetErrorMessage(engine);
    ink = qeCreateObject(engine, QE_Ink);
    ASSERT_NE(ink, nullptr) << qeGetErrorMessage(engine);
    const QeInkSamplerParameters parameters{ink};
    sampler = qeCreateObjectEx(engine, QE_InkSampler, &parameters, sizeof parameters);
    ASSERT_NE(sampler, nullptr) << qeGetErrorMessage(engine);
  }
  void TearDown() override {
    for (_qeReference* r : {sampler, ink, xyt, xy}) release(r);
    for (Listener* l : listeners) {
      release(l->userObject);
      delete l;
    }
    GestureEngineTest::TearDown();
  }
  void release(_qeReference* r) {
    if (r) qeReleaseObject(engine, r);
  }
  _qeReference* format(std::initializer_list<const char*> channels) {
    const auto* builderApi =
        static_cast<const QeZOreStrokeFormatBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeFormatBuilder));
    _qeReference* builder = qeCreateObject(engine, QE_InkStrokeFormatBuilder);
    for (const char* channel : channels) {
      const _qeString name = text(channel);
      EXPECT_TRUE(builderApi->addChannel(engine, builder, nullptr, &name)) << channel;
    }
    _qeReference* made = builderApi->createStrokeFormat(engine, builder);
    qeReleaseObject(engine, builder);
    EXPECT_NE(made, nullptr) << qeGetErrorMessage(engine);
    return made;
  }
  Listener* makeListener() {
    auto* l = new Listener;
    QeUserObjectParameters parameters{l, nullptr};
    l->userObject = qeCreateObjectEx(engine, QE_UserObject, &parameters, sizeof parameters);
    const auto* userObjects = static_cast<const QeIUserObjectPriv*>(qeGetInterface(engine, QE_IUserObjectPriv));
    EXPECT_EQ(userObjects->registerInterface(engine, l->userObject, QE_ZOreSamplerListener, &kListenerTable), 1);
    listeners.push_back(l);
    return l;
  }
  gesture::Sampler* self() { return object<gesture::Sampler>(sampler); }

  const QeZOreSamplerPriv* api = nullptr;
  _qeReference* ink = nullptr;
  _qeReference* sampler = nullptr;
  _qeReference* xyt = nullptr;
  _qeReference* xy = nullptr;
  std::vector<Listener*> listeners;
};

TEST_F(SamplerTest, CreationFormsAreToldApartByTheirSize) {
  struct Case {
    const void* block;
    int32_t size;
    int32_t code;
  };
  const QeInkSamplerParameters byReference{ink};
  const QeInkSamplerObjectParameters byObject{object(ink), 0};
  _qeReference* settings = qeCreateObject(engine, QE_GestureType3304);
  const QeInkSamplerParameters wrongObject{settings};
  const int32_t odd[3] = {};
  const Case cases[] = {
      {&byReference, sizeof byReference, QE_NO_ERROR},
      {&byObject, sizeof byObject, QE_NO_ERROR},
      {odd, sizeof odd, QE_NO_SUCH_CONSTRUCTOR},
      {&wrongObject, sizeof wrongObject, QE_INVALID_OBJECT},
  };
  for (const Case& c : cases) {
    _qeReference* made = qeCreateObjectEx(engine, QE_InkSampler, c.block, c.size);
    EXPECT_EQ(made != nullptr, c.code == QE_NO_ERROR) << c.size;
    if (c.code != QE_NO_ERROR) {
      EXPECT_EQ(error(), c.code) << c.size;
    }
    release(made);
  }
  EXPECT_EQ(qeCreateObject(engine, QE_InkSampler), nullptr);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  release(settings);
}

TEST_F(SamplerTest, DevicesAndPointers) {
  xyt = format({"X", "Y", "T"});
  xy = format({"X", "Y"});
  ASSERT_TRUE(xyt && xy);
  EXPECT_EQ(api->registerDevice(engine, sampler, 1, QE_GESTURE_DEVICE_DIGITAL_PEN, xyt), 1) << qeGetErrorMessage(engine);
  EXPECT_EQ(api->registerDevice(engine, sampler, 1, QE_GESTURE_DEVICE_DIGITAL_PEN, xyt), 0);
  EXPECT_EQ(error(), QE_INVALID_STATE);
  EXPECT_EQ(api->registerDevice(engine, sampler, 2, QE_GESTURE_DEVICE_MOUSE, xy), 0);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  EXPECT_EQ(api->registerDevice(engine, sampler, 2, QE_GESTURE_DEVICE_MOUSE, ink), 0);
  EXPECT_EQ(error(), QE_INVALID_OPERATION);
  EXPECT_EQ(api->isDeviceRegistered(engine, sampler, 1), 1);
  EXPECT_EQ(api->isDeviceRegistered(engine, sampler, 2), 0);

  EXPECT_EQ(api->isPointerRegistered(engine, sampler, 2, 5), -1);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  EXPECT_EQ(api->registerPointer(engine, sampler, 2, 5, QE_GESTURE_POINTER_PEN), 0);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  EXPECT_EQ(api->registerPointer(engine, sampler, 1, 5, QE_GESTURE_POINTER_PEN), 1);
  EXPECT_EQ(api->registerPointer(engine, sampler, 1, 5, QE_GESTURE_POINTER_PEN), 0);
  EXPECT_EQ(error(), QE_INVALID_STATE);
  EXPECT_EQ(api->isPointerRegistered(engine, sampler, 1, 5), 1);
  EXPECT_EQ(api->isPointerRegistered(engine, sampler, 1, 6), 0);

  int32_t type = -1;
  EXPECT_EQ(api->getDeviceType(engine, sampler, 1, &type), 1);
  EXPECT_EQ(type, QE_GESTURE_DEVICE_DIGITAL_PEN);
  EXPECT_EQ(api->getDeviceType(engine, sampler, 1, nullptr), 0);
  EXPECT_EQ(error(), QE_INVALID_USER_BUFFER);
  EXPECT_EQ(api->getPointerType(engine, sampler, 1, 5, &type), 1);
  EXPECT_EQ(type, QE_GESTURE_POINTER_PEN);
  EXPECT_EQ(api->getPointerType(engine, sampler, 1, 6, &type), 0);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);

  _qeReference* known = api->getStrokeFormat(engine, sampler, 1);
  EXPECT_EQ(object(known), object(xyt));
  release(known);
  qeSetError(engine, QE_NO_ERROR);
  EXPECT_EQ(api->getStrokeFormat(engine, sampler, 9), nullptr);
  EXPECT_EQ(error(), QE_NO_ERROR);
}

TEST_F(SamplerTest, ListenersAreAddedOnceAndRemovedInOrder) {
  Listener* a = makeListener();
  Listener* b = makeListener();
  EXPECT_EQ(api->addListener(engine, sampler, a->userObject), 1);
  EXPECT_EQ(api->addListener(engine, sampler, a->userObject), 0);
  EXPECT_EQ(error(), QE_INVALID_STATE);
  EXPECT_EQ(api->removeListener(engine, sampler, b->userObject), 0);
  EXPECT_EQ(error(), QE_INVALID_STATE);
  EXPECT_EQ(api->addListener(engine, sampler, ink), 0);
  EXPECT_EQ(error(), QE_INVALID_OBJECT);
  EXPECT_EQ(api->addListener(engine, sampler, b->userObject), 1);
  EXPECT_EQ(api->removeListener(engine, sampler, a->userObject), 1);
  EXPECT_EQ(a->calls, (std::vector<std::string>{"added", "removed"}));
  ASSERT_EQ(self()->listenerCount, 1u);
  EXPECT_EQ(self()->listeners[0].listener, object(b->userObject));
  // A sampler that goes lets its listeners go (no handle to a dying sampler reaches them).
  release(sampler);
  sampler = nullptr;
  EXPECT_EQ(b->calls, (std::vector<std::string>{"added"}));
  EXPECT_EQ(qeServices(context)->holds->getHoldCount(context, object(b->userObject)) >> 16, 0u);
}

TEST_F(SamplerTest, HandlerIsTheRecognizerThatAcceptsTheSampler) {
  _qeReference* recognizer = qeCreateObject(engine, QE_GestureRecognizer);
  EXPECT_EQ(api->setHandler(engine, sampler, nullptr), 1);
  EXPECT_EQ(api->setHandler(engine, sampler, recognizer), 1) << qeGetErrorMessage(engine);
  EXPECT_EQ(self()->handler, object(recognizer));
  EXPECT_EQ(api->setHandler(engine, sampler, recognizer), 0);
  EXPECT_EQ(error(), QE_INVALID_STATE);
  EXPECT_EQ(api->clearStrokes(engine, sampler), 0);
  EXPECT_EQ(error(), QE_INVALID_STATE);
  EXPECT_EQ(api->setHandler(engine, sampler, ink), 0);
  EXPECT_EQ(error(), QE_INVALID_OBJECT);
  EXPECT_EQ(api->setHandler(engine, sampler, nullptr), 1);
  EXPECT_EQ(self()->handler, nullptr);
  EXPECT_EQ(api->clearStrokes(engine, sampler), 1);
  release(recognizer);
}

TEST_F(SamplerTest, PropertiesCheckTheirValues) {
  float width = 0.0f;
  EXPECT_FALSE(qeSetProperty(engine, sampler, QE_INK_SAMPLER_PROPERTY_PEN_WIDTH, &width, 4));
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  width = 2.5f;
  EXPECT_TRUE(qeSetProperty(engine, sampler, QE_INK_SAMPLER_PROPERTY_PEN_WIDTH, &width, 4));
  EXPECT_TRUE(qeSetProperty(engine, sampler, QE_INK_SAMPLER_PROPERTY_PEN_WIDTH, nullptr, 0));
  EXPECT_TRUE(qeGetProperty(engine, sampler, QE_INK_SAMPLER_PROPERTY_PEN_WIDTH, &width, 4));
  EXPECT_EQ(width, 1.0f);

  const float singular[6] = {1, 2, 0, 2, 4, 0};
  const float scaled[6] = {2, 0, 10, 0, 4, -8};
  float read[6];
  EXPECT_FALSE(qeSetProperty(engine, sampler, QE_INK_SAMPLER_PROPERTY_VIEW_TRANSFORM, singular, sizeof singular));
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  EXPECT_TRUE(qeGetProperty(engine, sampler, QE_INK_SAMPLER_PROPERTY_VIEW_TRANSFORM, read, sizeof read));
  EXPECT_EQ(read[0], 1.0f);
  EXPECT_EQ(read[1], 0.0f);
  EXPECT_TRUE(qeSetProperty(engine, sampler, QE_INK_SAMPLER_PROPERTY_VIEW_TRANSFORM, scaled, sizeof scaled));
  EXPECT_TRUE(qeGetProperty(engine, sampler, QE_INK_SAMPLER_PROPERTY_VIEW_TRANSFORM, read, sizeof read));
  EXPECT_EQ(std::memcmp(read, scaled, sizeof read), 0);
  const gesture::Transform& inverse = self()->inverseView;
  EXPECT_DOUBLE_EQ(inverse.m[0], 0.5);
  EXPECT_DOUBLE_EQ(inverse.m[2], -5.0);
  EXPECT_DOUBLE_EQ(inverse.m[4], 0.25);
  EXPECT_DOUBLE_EQ(inverse.m[5], 2.0);

  const unsigned char on = 1;
  EXPECT_FALSE(qeSetProperty(engine, sampler, QE_INK_SAMPLER_PROPERTY_EVENT_LOGGER_ENABLED, &on, 1));
  EXPECT_EQ(error(), QE_INVALID_STATE);
  unsigned char flag = 7;
  EXPECT_TRUE(qeGetProperty(engine, sampler, QE_INK_SAMPLER_PROPERTY_EVENT_LOGGER_ENABLED, &flag, 1));
  EXPECT_EQ(flag, 0);
  EXPECT_TRUE(qeSetProperty(engine, sampler, QE_INK_SAMPLER_PROPERTY_AUTO_TIMESTAMP, &on, 1));
  EXPECT_TRUE(qeGetProperty(engine, sampler, QE_INK_SAMPLER_PROPERTY_AUTO_TIMESTAMP, &flag, 1));
  EXPECT_EQ(flag, 1);
  const int32_t mode = QE_INK_SAMPLER_FITTING;
  int32_t readMode = -1;
  EXPECT_TRUE(qeSetProperty(engine, sampler, QE_INK_SAMPLER_PROPERTY_FITTING_MODE, &mode, 4));
  EXPECT_TRUE(qeGetProperty(engine, sampler, QE_INK_SAMPLER_PROPERTY_FITTING_MODE, &readMode, 4));
  EXPECT_EQ(readMode, mode);
}

TEST_F(SamplerTest, PointerEventsCheckTheirArgumentsAndTheCaptureState) {
  xyt = format({"X", "Y", "T"});
  ASSERT_EQ(api->registerDevice(engine, sampler, 1, QE_GESTURE_DEVICE_DIGITAL_PEN, xyt), 1);
  ASSERT_EQ(api->registerPointer(engine, sampler, 1, 5, QE_GESTURE_POINTER_PEN), 1);
  const float values[3] = {1, 2, 3};
  struct Case {
    const char* name;
    int32_t result;
    int32_t code;
  };
  const Case cases[] = {
      {"down, null values", api->pointerDownA_f(engine, sampler, 1, 5, nullptr, 3), QE_INVALID_USER_BUFFER},
      {"down, one value", api->pointerDownA_f(engine, sampler, 1, 5, values, 1), QE_INVALID_ARGUMENT},
      {"down, null signature", api->pointerDownVarArgs(engine, sampler, 1, 5, nullptr), QE_INVALID_USER_BUFFER},
      {"down, short signature", api->pointerDownVarArgs(engine, sampler, 1, 5, "F", 1.0), QE_INVALID_ARGUMENT},
      {"down, unknown pointer", api->pointerDownA_f(engine, sampler, 1, 6, values, 3), QE_INVALID_ARGUMENT},
      {"down, unknown device", api->pointerDownA_f(engine, sampler, 2, 5, values, 3), QE_INVALID_ARGUMENT},
      {"move, nothing pending", api->pointerMoveA_f(engine, sampler, 1, 5, values, 3), QE_INVALID_STATE},
      {"up, one value", api->pointerUpA_f(engine, sampler, 1, 5, values, 1), QE_INVALID_ARGUMENT},
      {"up, nothing pending", api->pointerUpA_f(engine, sampler, 1, 5, nullptr, 0), QE_INVALID_STATE},
      {"up, one-letter signature", api->pointerUpVarArgs(engine, sampler, 1, 5, "F", 1.0), QE_INVALID_ARGUMENT},
      {"cancel, nothing pending", api->pointerCancel(engine, sampler, 1, 5), QE_INVALID_STATE},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, 0) << c.name;
  // Codes are read in order: each call overwrote the last.
  EXPECT_EQ(api->pointerCancel(engine, sampler, 1, 5), 0);
  EXPECT_EQ(error(), QE_INVALID_STATE);
  EXPECT_EQ(api->pointerUpVarArgs(engine, sampler, 1, 5, "F", 1.0), 0);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  EXPECT_EQ(api->pointerDownVarArgs(engine, sampler, 1, 5, nullptr), 0);
  EXPECT_EQ(error(), QE_INVALID_USER_BUFFER);
  int32_t empty = 0;
  EXPECT_EQ(api->isEmpty(engine, sampler, &empty), 1);
  EXPECT_EQ(empty, 1);
  EXPECT_EQ(api->isEmpty(engine, sampler, nullptr), 0);
  EXPECT_EQ(error(), QE_INVALID_USER_BUFFER);
  EXPECT_EQ(api->detachStrokeAt(engine, sampler, -1), nullptr);
  EXPECT_EQ(error(), QE_INDEX_OUT_OF_BOUNDS);
  EXPECT_EQ(api->detachStrokeAt(engine, sampler, 0), nullptr);
  EXPECT_EQ(error(), QE_INDEX_OUT_OF_BOUNDS);
}

}  // namespace
}  // namespace gesturetest
