// The gesture ink sampler bindings over the real core with the built gesture and ink modules, on an ink.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "ink_tables.h"
#include "velinor/engine/error.h"
#include "velinor/gesture/sampler.h"
#include "velinor/ink/ink.h"

namespace {

using namespace velinor::gesture;
using velinor::engine::EngineError;
using velinor::engine::Expected;
using velinor::engine::UserObject;

template <typename T>
std::string failure(const Expected<T>& result) {
  return result.valid ? std::string("(valid)") : result.engineError.message;
}

std::atomic<int> gSamples{0}, gDone{0};
const QeZOreSamplerListenerClient kListener = {
    nullptr, nullptr, [](void*, _qeReference*, int32_t, int32_t) { gSamples.fetch_add(1); },
    [](void*, _qeReference*, int32_t) { gDone.fetch_add(1); }, nullptr};

class SamplerBindings : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(context->raw_engine(), nullptr); }
  static velinor::ink::InkStrokeFormat documentFormat() {
    velinor::ink::InkStrokeFormatBuilder builder;
    for (const char* name : {"X", "Y", "F", "T"}) builder.addChannel_(name).get();
    builder.setChannelUnit_("T", "ms").get();
    return builder.createStrokeFormat_().get();
  }
  std::shared_ptr<velinor::engine::Context> context = ink_tables::context();
};

TEST_F(SamplerBindings, DevicesAndPointers) {
  velinor::ink::Ink ink;
  InkSampler sampler(ink);
  ASSERT_TRUE(sampler.registerDevice_(1, DeviceType::UNKNOWN, documentFormat()).valid);
  EXPECT_TRUE(sampler.isDeviceRegistered_(1).get());
  const Expected<bool> before = sampler.isPointerRegistered_(1, 7);
  ASSERT_TRUE(before.valid) << failure(before);
  EXPECT_FALSE(before.value);
  ASSERT_TRUE(sampler.registerPointer_(1, 7, PointerType::TOUCH).valid);
  EXPECT_TRUE(sampler.isPointerRegistered_(1, 7).get());
  EXPECT_EQ(ZOreSamplerPriv(sampler).getPointerType_(1, 7).get(), PointerType::TOUCH);
  EXPECT_EQ(ZOreSamplerPriv(sampler).getDeviceType_(1).get(), DeviceType::UNKNOWN);
  const Expected<void> noDevice = sampler.registerPointer_(2, 7, PointerType::PEN);
  EXPECT_EQ(noDevice.engineError.code, QE_INVALID_ARGUMENT) << failure(noDevice);
  EXPECT_EQ(failure(noDevice).rfind("INVALID_ARGUMENT: registerPointer_", 0), 0u) << failure(noDevice);
}

TEST_F(SamplerBindings, SamplesBecomeStrokes) {
  velinor::ink::Ink ink;
  InkSampler sampler(ink);
  ASSERT_TRUE(sampler.registerDevice_(0, DeviceType::UNKNOWN, documentFormat()).valid);
  ASSERT_TRUE(sampler.registerPointer_(0, 0, PointerType::PEN).valid);
  UserObject listener(nullptr, nullptr);
  listener.registerInterface(QE_ZOreSamplerListener, &kListener);
  ASSERT_TRUE(sampler.addListener_(listener).valid);
  EXPECT_EQ(sampler.addListener_(listener).engineError.code, QE_INVALID_STATE) << "attached once";
  UserObject bare(nullptr, nullptr);
  EXPECT_EQ(sampler.addListener_(bare).engineError.code, QE_INVALID_OBJECT);

  const Expected<void> wrong = sampler.pointerDown_(0, 0, "F", 1.0);
  EXPECT_EQ(wrong.engineError.code, QE_INVALID_ARGUMENT);
  EXPECT_EQ(failure(wrong).rfind("INVALID_ARGUMENT: pointerDown_", 0), 0u) << failure(wrong);
  try {
    sampler.pointerMove(0, 0, "F", 1.0);
    ADD_FAILURE() << "no exception";
  } catch (const EngineError& error) {
    EXPECT_NE(std::string(error.what()).find("pointerMoveV_"), std::string::npos) << error.what();
  }
  gSamples = 0;
  gDone = 0;
  sampler.pointerDown(0, 0, "FFFJ", 1.0, 2.0, 0.5, static_cast<long long>(1000));
  sampler.pointerMove(0, 0, "FFFJ", 3.0, 4.0, 0.25, static_cast<long long>(1010));
  sampler.pointerUp(0, 0, "FFFJ", 5.0, 6.0, 0.75, static_cast<long long>(1020));
  EXPECT_EQ(gSamples.load(), 3);
  EXPECT_EQ(gDone.load(), 1);
  const Expected<int> count = sampler.getStrokeCount_();
  ASSERT_TRUE(count.valid) << failure(count);
  EXPECT_EQ(count.value, 1);
  EXPECT_EQ(sampler.getStrokeAt(0).getSampleCount_().get(), 3);
  const Expected<velinor::ink::InkStroke> past = sampler.getStrokeAt_(1);
  EXPECT_EQ(past.engineError.code, QE_INDEX_OUT_OF_BOUNDS) << failure(past);
  bool empty = true;
  ASSERT_TRUE(ZOreSamplerPriv(sampler).isEmpty_(&empty).valid);
  EXPECT_FALSE(empty);
  const Expected<velinor::ink::InkStroke> detached = sampler.detachStrokeAt_(0);
  ASSERT_TRUE(detached.valid) << failure(detached);
  const velinor::ink::InkStroke& stroke = detached.value;
  ASSERT_EQ(stroke.getSampleCount_().get(), 3);
  float x[3], f[3];
  ASSERT_TRUE(stroke.getValuesAsFloat_(0, 0, 3, x, 4).valid);
  ASSERT_TRUE(stroke.getValuesAsFloat_(2, 0, 3, f, 4).valid);
  EXPECT_EQ(std::vector<float>(x, x + 3), (std::vector<float>{1, 3, 5}));
  EXPECT_EQ(std::vector<float>(f, f + 3), (std::vector<float>{0.5f, 0.25f, 0.75f}));
  long long t[3];
  ASSERT_TRUE(stroke.getValuesAsInt64_(3, 0, 3, t, 8).valid);
  EXPECT_EQ(std::vector<long long>(t, t + 3), (std::vector<long long>{1000, 1010, 1020}));
  ASSERT_TRUE(ZOreSamplerPriv(sampler).isEmpty_(&empty).valid);
  EXPECT_TRUE(empty);
  EXPECT_TRUE(sampler.removeListener_(listener).valid);
}

TEST_F(SamplerBindings, Properties) {
  velinor::ink::Ink ink;
  InkSampler sampler(ink);
  const velinor::ink::Transform t{2, 0, 1, 0, 2, 3};
  sampler.setViewTransform(t);
  const velinor::ink::Transform back = sampler.getViewTransform();
  EXPECT_EQ(back.a, 2.0f);
  EXPECT_EQ(back.f, 3.0f);
  int32_t mode = 1;
  EXPECT_TRUE(qeSetProperty(context->raw_engine(), sampler.reference(), 0x0CE40066, &mode, 4));
  EXPECT_FALSE(qeSetProperty(context->raw_engine(), sampler.reference(), 0x0CE40066, &mode, 3));
  sampler.setPenWidth(2.5f);
  EXPECT_EQ(sampler.getPenWidth(), 2.5f);
}

TEST_F(SamplerBindings, RawStrokesOfAnInkAsASampler) {
  velinor::ink::Ink ink;
  const Expected<InkSampler> strokes = ink.getRawStrokes_<InkSampler>();
  ASSERT_TRUE(strokes.valid) << failure(strokes);
  EXPECT_NE(strokes.value.reference(), nullptr);
}

TEST_F(SamplerBindings, Printers) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {to_string(DeviceType::DIGITAL_PEN), "DeviceType::DIGITAL_PEN"},
      {to_string(DeviceType(5)), "Failure is not an option, yet here we are."},
      {to_string(PointerType::TOUCH), "PointerType::TOUCH"},
      {to_string(PointerType(-1)), "Failure is not an option, yet here we are."},
      {to_string(InkSamplerFittingMode::INCREMENTAL_INVALIDATE_NO_FITTING),
       "InkSamplerFittingMode::INCREMENTAL_INVALIDATE_NO_FITTING"},
      {to_string(InkSamplerFittingMode(3)), "Failure is not an option, yet here we are."},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.text, c.expected);
}

}  // namespace
