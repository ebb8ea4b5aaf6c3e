// Printed names of the gesture enumerations and the target kinds, through the module's table.
#include "gesture_engine.h"
#include "names.h"

namespace gesturetest {
namespace {

using NamesTest = GestureEngineTest;

TEST_F(NamesTest, EveryEnumerationPrintsItsNamesAndQuestionMarksPastItsEnd) {
  const auto* names = functions<gesture::EnumNames>(QE_IGestureEnumNames);
  ASSERT_NE(names, nullptr);
  struct Case {
    const char* (*fn)(QeModuleContext*, uint32_t);
    uint32_t value;
    const char* expected;
  };
  const Case cases[] = {
      {names->geometryName, 0, "QE_GESTURE_GEOMETRY_UNDEFINED"},
      {names->geometryName, 9, "QE_GESTURE_GEOMETRY_V_TO_RIGHT"},
      {names->geometryName, 21, "QE_GESTURE_GEOMETRY_ANGLE"},
      {names->geometryName, 22, "????"},
      {names->typeName, 23, "QE_GESTURE_TYPE_ANGLE"},
      {names->typeName, 17, "QE_GESTURE_TYPE_OVERWRITE_STROKES"},
      {names->typeName, 24, "????"},
      {names->intentName, 6, "QE_GESTURE_INTENT_TAP"},
      {names->intentName, 7, "????"},
      {names->intentName, 0xFFFFFFFFu, "????"},
      {names->nnClassName, 6, "QE_GESTURE_NN_CLASS_TYPE_UNDERLINE_GEOMETRY_RIGHT"},
      {names->nnClassName, 7, "????"},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.fn(context, c.value), c.expected) << c.value;
}

TEST_F(NamesTest, KindsAreFoundByExactTextAndGroupedInFamilies) {
  const auto* names = functions<gesture::EnumNames>(QE_IGestureEnumNames);
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(names->kindFromName(context, "MATH_NODE"), 6);
  EXPECT_EQ(names->kindFromName(context, "TEXT"), 0);
  EXPECT_EQ(names->kindFromName(context, "text"), -1);
  EXPECT_EQ(names->kindFromName(context, nullptr), -1);
  EXPECT_TRUE(names->isKindName(context, "MUSIC_ELEMENT"));
  EXPECT_FALSE(names->isKindName(context, "MUSIC"));
  EXPECT_STREQ(names->kindName(context, 7), "MUSIC_ELEMENT");
  EXPECT_EQ(names->kindName(context, 8), nullptr);
  EXPECT_EQ(names->kindName(context, -1), nullptr);
  const int32_t text[] = {1, 1, 1, 0, 0, 0, 0, 0}, shape[] = {0, 0, 0, 1, 1, 0, 0, 0};
  const int32_t math[] = {0, 0, 0, 0, 0, 1, 1, 0}, music[] = {0, 0, 0, 0, 0, 0, 0, 1};
  for (int32_t kind = 0; kind < 8; ++kind) {
    EXPECT_EQ(names->isTextKind(context, kind), text[kind]) << kind;
    EXPECT_EQ(names->isShapeKind(context, kind), shape[kind]) << kind;
    EXPECT_EQ(names->isMathKind(context, kind), math[kind]) << kind;
    EXPECT_EQ(names->isMusicKind(context, kind), music[kind]) << kind;
  }
  EXPECT_EQ(names->isTextKind(context, -1), 0);
  EXPECT_EQ(names->nnClassFromName(context, "QE_GESTURE_NN_CLASS_TYPE_I_BEAM_GEOMETRY_UP"), 2);
  EXPECT_EQ(names->nnClassFromName(context, "QE_GESTURE_NN_CLASS_TYPE_I_BEAM"), -1);
}

}  // namespace
}  // namespace gesturetest
