// Ink selections over the real engine core and the built ink module.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ink_tables.h"
#include "velinor/engine/user_object.h"
#include "velinor/ink/ink.h"
#include "velinor/ink/selection.h"
#include "velinor/ink/stroke.h"

namespace {

using namespace velinor::ink;
using velinor::engine::EngineObject;
using velinor::engine::Expected;

class Selections : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(context->raw_engine(), nullptr);
    InkStrokeFormatBuilder builder;
    for (const char* name : {"X", "Y", "F", "T"}) builder.addChannel_(name).get();
    format = builder.createStrokeFormat_().get();
    ZOrePriv(ink).registerInkStrokeFormat_(format).get();
    for (float y : {0.0f, 10.0f}) {
      InkStrokeBuilder pen(format);
      for (int i = 0; i < 5; ++i) pen.addSample("FFFJ", double(i), double(y), 0.5, 100LL + i);
      ink.addStroke_(pen.createStroke_().get()).get();
    }
    first = ink.getStrokeAt_(0).get();
    second = ink.getStrokeAt_(1).get();
  }
  // The strokes the selection's intervals reach (segments do not answer the stroke set yet).
  static int strokes(const InkSelection& selection) {
    int reached = 0;
    const int count = selection.getIntervalCount_().get();
    for (int i = 0; i < count; ++i) {
      const InkInterval interval = selection.getIntervalAt_(i).get();
      reached += interval.lastStroke - interval.firstStroke + 1;
    }
    return reached;
  }

  std::shared_ptr<velinor::engine::Context> context = ink_tables::context();
  InkStrokeFormat format;
  Ink ink;
  InkStroke first, second;
};

TEST_F(Selections, ModifiersCombineStrokes) {
  const InkSelection selection(ink);
  EXPECT_TRUE(selection.isEmpty_().get());
  struct Step {
    const InkStroke* stroke;
    SelectionModifier modifier;
    int strokes;
    bool empty;
  };
  const Step steps[] = {
      {&first, SelectionModifier::SET, 1, false},
      {&second, SelectionModifier::UNION, 2, false},
      {&second, SelectionModifier::INTERSECTION, 1, false},
      {&second, SelectionModifier::DIFFERENCE, 0, true},
  };
  for (const Step& step : steps) {
    ASSERT_TRUE(selection.selectStroke_(*step.stroke, step.modifier).valid) << to_string(step.modifier);
    EXPECT_EQ(strokes(selection), step.strokes) << to_string(step.modifier);
    EXPECT_EQ(selection.isEmpty_().get(), step.empty) << to_string(step.modifier);
  }
  ASSERT_TRUE(selection.selectStroke_(first, SelectionModifier::SET).valid);
  ASSERT_TRUE(selection.selectStroke_(second, SelectionModifier::UNION).valid);
  ASSERT_TRUE(selection.selectStroke_(second, SelectionModifier::INTERSECTION).valid);
  EXPECT_EQ(selection.getIntervalAt_(0).get().firstStroke, 1);  // stroke 2 stays
  EXPECT_EQ(selection.getInk_().get(), ink);
  selection.selectAll();
  EXPECT_EQ(strokes(selection), 2);
  ASSERT_TRUE(selection.selectNone_().valid);
  EXPECT_TRUE(selection.isEmpty_().get());
}

TEST_F(Selections, CombineAndCompare) {
  const InkSelection a(ink), b(ink);
  a.selectStroke_(first, SelectionModifier::SET).get();
  b.selectStroke_(second, SelectionModifier::SET).get();
  const EngineObject other = velinor::engine::acquire<EngineObject>(b.reference());
  EXPECT_FALSE(ISelectionPriv(a).intersects_(other).get());
  ASSERT_TRUE(a.combine_(other, SelectionModifier::UNION).valid);
  EXPECT_EQ(strokes(a), 2);
  EXPECT_TRUE(ISelectionPriv(a).intersects_(other).get());
  EXPECT_FALSE(ISelectionPriv(a).equals_(other).get());
  const InkSelection copy(ink);
  copy.selectIntervals(a, SelectionModifier::SET);
  EXPECT_TRUE(ISelectionPriv(copy).equals_(velinor::engine::acquire<EngineObject>(a.reference())).get());
}

TEST_F(Selections, RefusalsLeaveTheSelectionAlone) {
  const InkSelection selection(ink);
  selection.selectStroke_(first, SelectionModifier::SET).get();

  const Ink otherInk;
  ZOrePriv(otherInk).registerInkStrokeFormat_(format).get();
  InkStrokeBuilder pen(format);
  pen.addSample("FFFJ", 1.0, 1.0, 0.5, 1LL);
  pen.addSample("FFFJ", 2.0, 2.0, 0.5, 2LL);
  otherInk.addStroke_(pen.createStroke_().get()).get();
  const InkSelection foreign(otherInk);
  foreign.selectAll();
  const Expected<void> refused = selection.selectIntervals_(foreign, SelectionModifier::UNION);
  EXPECT_EQ(refused.engineError.code, QE_INVALID_ARGUMENT);
  EXPECT_EQ(refused.engineError.message.rfind("INVALID_ARGUMENT: selectIntervals_: ", 0), 0u);
  EXPECT_EQ(selection.getIntervalCount_().get(), 1);
  EXPECT_EQ(selection.getIntervalAt_(0).get().firstStroke, 0);

  const Expected<void> badText = selection.parse_("<0:0,1:2]", SelectionModifier::SET);
  EXPECT_EQ(badText.engineError.message.rfind("INVALID_ARGUMENT: parse_: Parsing interval string", 0), 0u)
      << badText.engineError.message;
  EXPECT_EQ(selection.getIntervalCount_().get(), 1);
  ASSERT_TRUE(selection.parse_("[1:0,1:4]", SelectionModifier::SET).valid);
  EXPECT_EQ(selection.getIntervalAt_(0).get().firstStroke, 1);
}

// Adjustments and change listeners: the module may not answer them yet; then the binding reports its refusal.
TEST_F(Selections, StrokeBoundariesAndListeners) {
  const InkSelection selection(ink);
  ASSERT_TRUE(selection.parse_("[0:1,0:2]", SelectionModifier::SET).valid);
  const Expected<void> adjusted = selection.adjustToStrokeBoundaries_(0);
  if (adjusted.valid) {
    const InkInterval whole = selection.getIntervalAt_(0).get();
    EXPECT_EQ(whole.firstPoint, 0.0f);
    EXPECT_EQ(whole.lastPoint, 4.0f);
  } else {
    EXPECT_EQ(adjusted.engineError.message.rfind("INVALID_OPERATION: adjustToStrokeBoundaries_", 0), 0u);
  }

  int heard = 0;
  static const void* const table[] = {nullptr, nullptr,
                                      reinterpret_cast<const void*>(+[](void* user, _qeReference*, _qeReference*) {
                                        ++*static_cast<int*>(user);
                                      })};
  const velinor::engine::UserObject listener(&heard, nullptr);
  listener.registerInterface_(QE_ISelectionChangeListener, table).get();
  const Expected<void> added = selection.addChangeListener_(listener);
  if (added.valid) {
    selection.selectStroke_(second, SelectionModifier::UNION).get();
    selection.selectNone_().get();
    EXPECT_EQ(heard, 2);
    EXPECT_TRUE(selection.removeChangeListener_(listener).valid);
  } else {
    EXPECT_EQ(added.engineError.message.rfind("INVALID_OPERATION: addChangeListener_", 0), 0u);
  }
}

TEST_F(Selections, RawStrokesAsASelection) {
  const Expected<InkSelection> raw = ink.getRawStrokes_<InkSelection>();
  ASSERT_TRUE(raw.valid);
  EXPECT_EQ(raw.value.getStrokeCount_().get(), 2);
}

TEST(InkPrinters, SelectionEnumerations) {
  const char* const fallback = "Failure is not an option, yet here we are.";
  const std::pair<int32_t, const char*> modifiers[] = {{0, "SelectionModifier::SET"},
                                                       {1, "SelectionModifier::UNION"},
                                                       {2, "SelectionModifier::INTERSECTION"},
                                                       {3, "SelectionModifier::DIFFERENCE"},
                                                       {4, fallback}};
  for (const auto& [value, text] : modifiers) EXPECT_EQ(to_string(static_cast<SelectionModifier>(value)), text);
  const std::pair<int32_t, const char*> modes[] = {
      {0, "GeometricSelectionMode::EXACT"}, {1, "GeometricSelectionMode::INTERSECTION"}, {2, fallback}};
  for (const auto& [value, text] : modes) EXPECT_EQ(to_string(static_cast<GeometricSelectionMode>(value)), text);
}

}  // namespace
