// The gesture recognizer bindings over the real core with the built gesture and ink modules.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "ink_tables.h"
#include "velinor/engine/error.h"
#include "velinor/engine/user_object.h"
#include "velinor/gesture/recognizer.h"
#include "velinor/gesture/sampler.h"
#include "velinor/ink/ink.h"

namespace {

using namespace velinor::gesture;
using velinor::engine::EngineError;
using velinor::engine::EngineObject;
using velinor::engine::Expected;
using velinor::engine::UserObject;

template <typename T>
std::string failure(const Expected<T>& result) {
  return result.valid ? std::string("(valid)") : result.engineError.message;
}

std::atomic<int> gDecisions{0};
_qeReference* gLastResults = nullptr;
const QeIGestureListenerClient kHandler = {
    nullptr, nullptr,
    [](void*, _qeReference*, _qeReference* results) -> int32_t {
      gDecisions.fetch_add(1);
      if (gLastResults) qeReleaseObject(velinor::engine::Context::raw_engine(), gLastResults);
      gLastResults = qeAcquireObject(velinor::engine::Context::raw_engine(), results);
      return 0;
    },
    nullptr, nullptr};

class RecognizerBindings : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(context->raw_engine(), nullptr); }
  void TearDown() override {
    if (gLastResults) qeReleaseObject(context->raw_engine(), gLastResults);
    gLastResults = nullptr;
  }
  std::shared_ptr<velinor::engine::Context> context = ink_tables::context();
};

TEST_F(RecognizerBindings, SettingsAndTheirRefusals) {
  GestureRecognizer recognizer;
  const Expected<float> all = recognizer.getDetectionSensitivity_(GestureGeometry::ALL);
  EXPECT_EQ(all.engineError.code, QE_INVALID_ARGUMENT) << failure(all);
  EXPECT_EQ(failure(all).rfind("INVALID_ARGUMENT: getDetectionSensitivity_", 0), 0u) << failure(all);
  EXPECT_TRUE(recognizer.setDetectionSensitivity_(GestureGeometry::ALL, 0.5f).valid);
  EXPECT_EQ(recognizer.getDetectionSensitivity_(GestureGeometry::LEFT).get(), 0.5f);
  EXPECT_EQ(recognizer.setDetectionSensitivity_(GestureGeometry::LEFT, 1.5f).engineError.code, QE_INVALID_ARGUMENT);

  ASSERT_TRUE(recognizer.disableIntent_(GestureIntent::ALL, GestureContext::ALL).valid);
  EXPECT_FALSE(recognizer.isIntentEnabled_(GestureIntent::TAP, GestureContext::TEXT).get());
  ASSERT_TRUE(recognizer.enableIntent_(GestureIntent::TAP, GestureContext::ALL).valid);
  EXPECT_TRUE(recognizer.isIntentEnabled_(GestureIntent::TAP, GestureContext::TEXT).get());
  ASSERT_TRUE(recognizer.disableType_(GestureType::ALL, GestureContext::ALL).valid);
  ASSERT_TRUE(recognizer.enableType_(GestureType::UNDERLINE, GestureContext::TEXT).valid);
  EXPECT_TRUE(recognizer.isTypeEnabled_(GestureType::UNDERLINE, GestureContext::TEXT).get());
  EXPECT_FALSE(recognizer.isTypeEnabled_(GestureType::CROSS_OUT, GestureContext::TEXT).get());
  EXPECT_EQ(recognizer.isTypeEnabled_(GestureType(40), GestureContext::INK).engineError.code, QE_INVALID_ARGUMENT);

  recognizer.setGestureDecisionDelay(200);
  EXPECT_EQ(recognizer.getGestureDecisionDelay(), 200);
  try {
    recognizer.setGestureDecisionDelay(-5);
    ADD_FAILURE() << "no exception";
  } catch (const EngineError& error) {
    EXPECT_EQ(error.code, QE_INVALID_ARGUMENT);
    EXPECT_STREQ(error.what(), "INVALID_ARGUMENT") << "the code alone";
  }
  UserObject bare(nullptr, nullptr);
  EXPECT_EQ(recognizer.setHandler_(bare).engineError.code, QE_INVALID_OBJECT);
  EXPECT_TRUE(recognizer.setHandler_(EngineObject()).valid) << "no handler";
  const Expected<int> hull = IGestureRecognizerPriv(recognizer).getDebugInfo_convexHull_(nullptr);
  EXPECT_EQ(hull.engineError.code, QE_INVALID_STATE) << "no debug information yet";
}

TEST_F(RecognizerBindings, DecisionsReachTheHandler) {
  velinor::ink::Ink ink;
  InkSampler sampler(ink);
  velinor::ink::InkStrokeFormatBuilder formats;
  for (const char* name : {"X", "Y", "F", "T"}) formats.addChannel_(name).get();
  formats.setChannelUnit_("T", "ms").get();
  ASSERT_TRUE(sampler.registerDevice_(0, DeviceType::UNKNOWN, formats.createStrokeFormat_().get()).valid);
  ASSERT_TRUE(sampler.registerPointer_(0, 0, PointerType::PEN).valid);
  GestureRecognizer recognizer;
  UserObject handler(nullptr, nullptr);
  handler.registerInterface(QE_IGestureListener, &kHandler);
  ASSERT_TRUE(recognizer.setHandler_(handler).valid);
  ASSERT_TRUE(IGestureRecognizerPriv(recognizer).enableDebugInfo_().valid);
  const Expected<void> handled = sampler.setHandler_(recognizer);
  ASSERT_TRUE(handled.valid) << failure(handled) << " code " << handled.engineError.code;
  gDecisions = 0;
  long long t = 1000;
  sampler.pointerDown(0, 0, "FFFJ", 10.0, 10.0, 0.5, t);
  for (int i = 1; i <= 20; ++i) sampler.pointerMove(0, 0, "FFFJ", 10.0 + i, 10.0, 0.5, t + 10 * i);
  sampler.pointerUp(0, 0, "FFFJ", 31.0, 10.0, 0.5, t + 220);
  ASSERT_TRUE(IGestureRecognizerPriv(recognizer).sync_().valid);
  if (gDecisions.load() == 0) {
    ASSERT_TRUE(IGestureRecognizerPriv(recognizer).timeOut_().valid);
  }
  ASSERT_TRUE(IGestureRecognizerPriv(recognizer).sync_().valid);
  ASSERT_GE(gDecisions.load(), 1) << "the handler heard the decision";
  ASSERT_NE(gLastResults, nullptr);
  GestureResults results(velinor::engine::adopt_reference, qeAcquireObject(context->raw_engine(), gLastResults));
  const int count = results.getCount_().get();
  if (count > 0) {
    GestureResult result = results.getAt_(0).get();
    EXPECT_NE(to_string(result.getIntent_().get()), std::string());
    const Expected<EngineObject> asObject = result.getSelection_<EngineObject>();
    const Expected<velinor::ink::InkSelection> asInk = result.getSelection_<velinor::ink::InkSelection>();
    ASSERT_TRUE(asObject.valid && asInk.valid);
    if (asObject.value.reference() && asInk.value.reference()) {
      EXPECT_TRUE(qeIsSame(context->raw_engine(), asObject.value.reference(), asInk.value.reference()));
    }
    EXPECT_NO_THROW((void)result.getAfterSelection<EngineObject>());
  }
  const Expected<int> points = IGestureRecognizerPriv(recognizer).getDebugInfo_convexHull_(nullptr);
  if (points.valid) {
    EXPECT_GE(points.value, 0);
  }
}

TEST_F(RecognizerBindings, ScriptedAnswers) {
  GestureRecognizer recognizer;
  ink_tables::scriptSensitivity(true, -1.0f);
  const Expected<float> refused = recognizer.getDetectionSensitivity_(GestureGeometry::LEFT);
  ink_tables::scriptSensitivity(false, 0);
  EXPECT_FALSE(refused.valid) << "-1.0 is the failure answer";
  for (int32_t answer : {1, 2, 5}) {
    ink_tables::scriptIntentAnswer(true, answer);
    const Expected<bool> enabled = recognizer.isIntentEnabled_(GestureIntent::TAP, GestureContext::INK);
    EXPECT_TRUE(enabled.valid && enabled.value) << answer;
  }
  ink_tables::scriptIntentAnswer(true, 0);
  EXPECT_FALSE(recognizer.isIntentEnabled_(GestureIntent::TAP, GestureContext::INK).get());
  ink_tables::scriptIntentAnswer(true, -1);
  EXPECT_FALSE(recognizer.isIntentEnabled_(GestureIntent::TAP, GestureContext::INK).valid);
  ink_tables::scriptIntentAnswer(false, 0);

  // Any handle will do: the scripted entry does not look at it.
  const IGestureResultPriv result(recognizer);
  for (size_t length : {32u, 33u}) {
    const std::string id(length, 'a');
    ink_tables::scriptActiveAreaId(true, id.c_str());
    const int before = ink_tables::counts().activeAreaId.load();
    EXPECT_EQ(result.getActiveAreaId_().get(), id);
    EXPECT_EQ(ink_tables::counts().activeAreaId.load() - before, length == 32 ? 1 : 2) << length;
  }
  ink_tables::scriptActiveAreaId(false, nullptr);
}

TEST_F(RecognizerBindings, Printers) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {to_string(GestureIntent::ALL), "GestureIntent::ALL"},
      {to_string(GestureIntent(7)), "Failure is not an option, yet here we are."},
      {to_string(GestureIntent(-1)), "Failure is not an option, yet here we are."},
      {to_string(GestureNNClass(0x7FFFFFFE)), "Failure is not an option, yet here we are."},
      {to_string(GestureNNClass::STRIKE_THROUGH_GEOMETRY_RIGHT), "GestureNNClass::STRIKE_THROUGH_GEOMETRY_RIGHT"},
      {to_string(GestureType(19)), "Failure is not an option, yet here we are."},
      {to_string(GestureType::OVERWRITE_STROKES), "GestureType::OVERWRITE_STROKES"},
      {to_string(GestureGeometry::DOWN_THEN_LEFT), "GestureGeometry::DOWN_THEN_LEFT"},
      {to_string(GestureContext::DRAWING), "GestureContext::DRAWING"},
      {to_string(GestureContext::ALL), "GestureContext::ALL"},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.text, c.expected);
}

}  // namespace
