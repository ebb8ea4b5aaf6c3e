// The recognizer settings object: defaults, creation forms, copy, reset and the default rules.
#include <cstring>

#include "gesture_engine.h"

namespace gesturetest {
namespace {

class SettingsTest : public GestureEngineTest {
 protected:
  void SetUp() override {
    GestureEngineTest::SetUp();
    fns = functions<QeGestureSettingsFunctions>(QE_GestureType3304);
    ASSERT_NE(fns, nullptr);
  }
  _qeReference* create() {
    _qeReference* reference = qeCreateObject(engine, QE_GestureType3304);
    EXPECT_NE(reference, nullptr) << qeGetErrorMessage(engine);
    return reference;
  }
  QeGestureSettings* settings(_qeReference* reference) { return object<QeGestureSettings>(reference); }

  const QeGestureSettingsFunctions* fns = nullptr;
};

TEST_F(SettingsTest, NewObjectHoldsTheDefaults) {
  _qeReference* reference = create();
  const QeGestureSettingsFields& f = settings(reference)->fields;
  for (uint32_t g = 0; g < QE_GESTURE_GEOMETRY_COUNT; ++g) {
    const bool off = g == QE_GESTURE_GEOMETRY_DOWN_THEN_RIGHT || g == QE_GESTURE_GEOMETRY_V_TO_LEFT;
    EXPECT_EQ(f.detectionSensitivity[g], off ? 0.0f : 1.0f) << g;
  }
  const int32_t delays[] = {f.gestureDecisionDelay,    f.gestureFastDecisionDelay, f.overwriteAndInsertGestureDecisionDelay,
                            f.tapGestureDecisionDelay, f.eraseGestureDecisionDelay, f.eraseGestureDelay,
                            f.tapContextGestureDelay,  f.tapGestureDelay,          f.longPressGestureDelay};
  const int32_t expectedDelays[] = {500, 0, 0, 0, 0, 1000, 1000, 300, 1000};
  for (int k = 0; k < 9; ++k) EXPECT_EQ(delays[k], expectedDelays[k]) << k;
  EXPECT_EQ(f.tapSpacing, 10.0f);
  EXPECT_EQ(f.tapRadius, 10.0f);
  const uint8_t bools[] = {f.tapWithoutContext, f.doubleTapWithoutContext, f.longPressWithoutContext, f.option112,
                           f.unselectedShapes,  f.option116,               f.option120,               f.tapOnWord};
  const uint8_t expectedBools[] = {0, 0, 0, 0, 0, 1, 0, 0};
  EXPECT_EQ(std::memcmp(bools, expectedBools, sizeof bools), 0);
  EXPECT_EQ(f.undefinedGeometryScore, 0.5f);
  EXPECT_EQ(f.option107, 0.2f);
  EXPECT_EQ(f.addStrokesCooldownGestureDecisionDelay, 750);
  EXPECT_EQ(f.option115, 5);
  EXPECT_EQ(f.analysisParameter[0], 0.6f);
  EXPECT_EQ(f.analysisParameter[9], 0.25f);
  EXPECT_EQ(f.analysisParameter[33], 0.5f);
  EXPECT_EQ(f.analysisParameter[34], 2.0f);
  EXPECT_EQ(f.analysisParameter[38], -1.0f);
  EXPECT_EQ(f.analysisParameter[41], 0.0f);
  EXPECT_EQ(f.analysisParameter[53], 0.2f);
  // Enabled rows are those of the default rules.
  QeGestureSettingsFields rules{};
  ASSERT_TRUE(fns->defaultRules(context, QE_GESTURE_ALL, rules.intentEnabled, nullptr, rules.typeEnabled, nullptr));
  EXPECT_EQ(std::memcmp(f.intentEnabled, rules.intentEnabled, sizeof rules.intentEnabled), 0);
  EXPECT_EQ(std::memcmp(f.typeEnabled, rules.typeEnabled, sizeof rules.typeEnabled), 0);
  qeReleaseObject(engine, reference);
}

TEST_F(SettingsTest, ParameterBlockHasNoConstructor) {
  const int32_t block[2] = {1, 2};
  EXPECT_EQ(qeCreateObjectEx(engine, QE_GestureType3304, block, sizeof block), nullptr);
  EXPECT_EQ(error(), QE_NO_SUCH_CONSTRUCTOR);
}

TEST_F(SettingsTest, CopyOntoItselfChangesNothingAndResetRestoresTheDefaults) {
  _qeReference* a = create();
  _qeReference* b = create();
  QeGestureSettings* sa = settings(a);
  QeGestureSettings* sb = settings(b);
  sa->fields.tapRadius = 3.5f;
  sa->fields.typeEnabled[1][5] = 0;
  sa->fields.analysisParameter[40] = 7.0f;
  const QeGestureSettingsFields before = sa->fields;
  fns->copy(context, sa, sa);
  EXPECT_EQ(std::memcmp(&sa->fields, &before, sizeof before), 0);
  fns->copy(context, sb, sa);
  EXPECT_EQ(std::memcmp(&sb->fields, &before, sizeof before), 0);
  fns->reset(context, sb);
  _qeReference* fresh = create();
  EXPECT_EQ(std::memcmp(&sb->fields, &settings(fresh)->fields, sizeof before), 0);
  qeReleaseObject(engine, fresh);
  // A clone through the core copies every field.
  _qeReference* clone = qeCloneObject(engine, a);
  ASSERT_NE(clone, nullptr) << qeGetErrorMessage(engine);
  EXPECT_EQ(std::memcmp(&settings(clone)->fields, &before, sizeof before), 0);
  qeReleaseObject(engine, clone);
  qeReleaseObject(engine, a);
  qeReleaseObject(engine, b);
}

// Rows as texts: one letter per entry, A on and fixed, Y on, N off (changeable), - off and fixed.
struct RuleCase {
  uint32_t context;
  const char* intents;
  const char* types;
};

TEST_F(SettingsTest, DefaultRulesPerContext) {
  const RuleCase cases[] = {
      {QE_GESTURE_CONTEXT_INK, "AY-----", "AY----------------------"},
      {QE_GESTURE_CONTEXT_TEXT, "AYYYYYY", "AYYYYYYYYYYYYYYYYNN-----"},
      {QE_GESTURE_CONTEXT_SHAPE, "AYY---Y", "AYYYY-YY------YYY--YYYYY"},
      {QE_GESTURE_CONTEXT_MATH, "AYY---Y", "AYYYYYYY------YYYNN-----"},
      {QE_GESTURE_CONTEXT_MUSIC, "AYY---Y", "AYYYYYYY------YYYNN-----"},
      {QE_GESTURE_CONTEXT_DRAWING, "AN-----", "AN----------------------"},
  };
  auto letter = [](uint8_t enabled, uint8_t fixed) { return enabled ? (fixed ? 'A' : 'Y') : (fixed ? '-' : 'N'); };
  QeGestureSettingsFields all{}, allFixed{};
  ASSERT_TRUE(fns->defaultRules(context, QE_GESTURE_ALL, all.intentEnabled, allFixed.intentEnabled, all.typeEnabled,
                                allFixed.typeEnabled));
  for (const RuleCase& c : cases) {
    QeGestureSettingsFields on{}, fixed{};
    ASSERT_TRUE(fns->defaultRules(context, c.context, on.intentEnabled, fixed.intentEnabled, on.typeEnabled,
                                  fixed.typeEnabled));
    std::string intents, types, allIntents, allTypes;
    for (int k = 0; k < QE_GESTURE_INTENT_COUNT; ++k) {
      intents += letter(on.intentEnabled[c.context][k], fixed.intentEnabled[c.context][k]);
      allIntents += letter(all.intentEnabled[c.context][k], allFixed.intentEnabled[c.context][k]);
    }
    for (int k = 0; k < QE_GESTURE_TYPE_COUNT; ++k) {
      types += letter(on.typeEnabled[c.context][k], fixed.typeEnabled[c.context][k]);
      allTypes += letter(all.typeEnabled[c.context][k], allFixed.typeEnabled[c.context][k]);
    }
    EXPECT_EQ(intents, c.intents) << c.context;
    EXPECT_EQ(types, c.types) << c.context;
    EXPECT_EQ(allIntents, c.intents) << c.context;
    EXPECT_EQ(allTypes, c.types) << c.context;
  }
  // Either output may be null; an unknown context fills nothing.
  QeGestureSettingsFields fixedOnly{};
  EXPECT_TRUE(fns->defaultRules(context, QE_GESTURE_CONTEXT_INK, nullptr, fixedOnly.intentEnabled, nullptr, nullptr));
  EXPECT_EQ(fixedOnly.intentEnabled[0][1], 0);
  EXPECT_EQ(fixedOnly.intentEnabled[0][0], 1);
  EXPECT_FALSE(fns->defaultRules(context, 6, nullptr, nullptr, nullptr, nullptr));
}

}  // namespace
}  // namespace gesturetest
