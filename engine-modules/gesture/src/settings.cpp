// The recognizer settings object (3304): enabled rows, sensitivities, delays, tap rules and analysis
// parameters, with the default rules of which entries are on and which a caller may change.
#include "settings.h"

#include "stored.h"

#include "tables.h"

namespace gesture {
namespace {

using Fields = QeGestureSettingsFields;

constexpr uint32_t kContexts = QE_GESTURE_CONTEXT_COUNT;
constexpr uint32_t kIntents = QE_GESTURE_INTENT_COUNT;
constexpr uint32_t kTypes = QE_GESTURE_TYPE_COUNT;

// Rule of one entry: on or off, and whether a caller may change it.
enum Rule : uint8_t { OffFixed = 0, On = 1, Off = 2, OnFixed = 3 };
constexpr bool ruleEnabled(Rule r) { return r == On || r == OnFixed; }
constexpr bool ruleFixed(Rule r) { return r == OnFixed || r == OffFixed; }

constexpr Rule F = OffFixed, Y = On, N = Off, A = OnFixed;

//                                         ADD ERASE SELECT INSERT JOIN DECORATE TAP
constexpr Rule kIntentRules[kContexts][kIntents] = {{A, Y, F, F, F, F, F},   // INK
                                                    {A, Y, Y, Y, Y, Y, Y},   // TEXT
                                                    {A, Y, Y, F, F, F, Y},   // SHAPE
                                                    {A, Y, Y, F, F, F, Y},   // MATH
                                                    {A, Y, Y, F, F, F, Y},   // MUSIC
                                                    {A, N, F, F, F, F, F}};  // DRAWING

// Types 0-23: NONE, SCRATCH_OUT, STRIKE_THROUGH, DOUBLE_STRIKE_THROUGH, CROSS_OUT, PIGTAIL_OUT, ELLIPSE,
// FREE_FORM, UNDERLINE, DOUBLE_UNDERLINE, I_BEAM, V_INSERT, RETURN, ARC_JOIN, TAP, DOUBLE_TAP, LONG_PRESS,
// OVERWRITE_STROKES, INSERT_STROKES, PARALLEL, LENGTH, PERP, JUNCTION, ANGLE.
constexpr Rule kTypeRules[kContexts][kTypes] = {
    {A, Y, F, F, F, F, F, F, F, F, F, F, F, F, F, F, F, F, F, F, F, F, F, F},  // INK
    {A, Y, Y, Y, Y, Y, Y, Y, Y, Y, Y, Y, Y, Y, Y, Y, Y, N, N, F, F, F, F, F},  // TEXT
    {A, Y, Y, Y, Y, F, Y, Y, F, F, F, F, F, F, Y, Y, Y, F, F, Y, Y, Y, Y, Y},  // SHAPE
    {A, Y, Y, Y, Y, Y, Y, Y, F, F, F, F, F, F, Y, Y, Y, N, N, F, F, F, F, F},  // MATH
    {A, Y, Y, Y, Y, Y, Y, Y, F, F, F, F, F, F, Y, Y, Y, N, N, F, F, F, F, F},  // MUSIC
    {A, N, F, F, F, F, F, F, F, F, F, F, F, F, F, F, F, F, F, F, F, F, F, F}}; // DRAWING

constexpr float kAnalysisDefaults[QE_GESTURE_ANALYSIS_PARAMETER_COUNT] = {
    0.6f, 0.3f, 0.7f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.25f, 0.1f, 0.6f, 0.6f, 0.2f, 0.8f, 0.7f, 0.5f, 0.2f,
    0.8f, 0.8f, 0.5f, 0.8f, 0.8f, 0.6f, 0.8f, 0.8f, 0.6f, 0.8f, 0.6f, 0.8f, 0.6f, 0.5f, 0.5f, 0.5f,
    // 34 to 53
    2.0f, 1.0f, 0.5f, 0.5f, -1.0f, 0.5f, 0.5f, 0.0f, 0.75f, 0.2f, 0.8f, 0.7f, 0.65f, 0.7f, 0.35f, 0.7f, 0.7f, 0.5f,
    0.5f, 0.2f};

template <uint32_t Columns>
void fillRows(const Rule (&rules)[kContexts][Columns], uint32_t first, uint32_t last, uint8_t (*enabled)[Columns],
              uint8_t (*fixed)[Columns]) {
  for (uint32_t c = first; c <= last; ++c)
    for (uint32_t k = 0; k < Columns; ++k) {
      if (enabled) enabled[c][k] = ruleEnabled(rules[c][k]);
      if (fixed) fixed[c][k] = ruleFixed(rules[c][k]);
    }
}

int32_t defaultRules(Context*, uint32_t gestureContext, uint8_t enabledIntents[][kIntents],
                     uint8_t fixedIntents[][kIntents], uint8_t enabledTypes[][kTypes], uint8_t fixedTypes[][kTypes]) {
  uint32_t first = 0, last = kContexts - 1;
  if (gestureContext != QE_GESTURE_ALL) {
    if (gestureContext >= kContexts) return 0;
    first = last = gestureContext;
  }
  fillRows<kIntents>(kIntentRules, first, last, enabledIntents, fixedIntents);
  fillRows<kTypes>(kTypeRules, first, last, enabledTypes, fixedTypes);
  return 1;
}

void resetFields(Fields& f) {
  std::memset(&f, 0, sizeof f);
  fillRows<kIntents>(kIntentRules, 0, kContexts - 1, f.intentEnabled, nullptr);
  fillRows<kTypes>(kTypeRules, 0, kContexts - 1, f.typeEnabled, nullptr);
  for (float& s : f.detectionSensitivity) s = 1.0f;
  // Below any calibrated score: these two geometries are off until a caller raises them.
  f.detectionSensitivity[QE_GESTURE_GEOMETRY_DOWN_THEN_RIGHT] = 0.0f;
  f.detectionSensitivity[QE_GESTURE_GEOMETRY_V_TO_LEFT] = 0.0f;
  f.gestureDecisionDelay = 500;
  f.eraseGestureDelay = 1000;
  f.tapContextGestureDelay = 1000;
  f.tapGestureDelay = 300;
  f.longPressGestureDelay = 1000;
  f.tapSpacing = 10.0f;
  f.tapRadius = 10.0f;
  f.option116 = 1;
  f.undefinedGeometryScore = 0.5f;
  f.option107 = 0.2f;
  f.addStrokesCooldownGestureDecisionDelay = 750;
  f.option115 = 5;
  std::memcpy(f.analysisParameter, kAnalysisDefaults, sizeof kAnalysisDefaults);
}

void reset(Context*, QeGestureSettings* settings) { resetFields(settings->fields); }

void copy(Context*, QeGestureSettings* destination, const QeGestureSettings* source) {
  if (destination != source) std::memcpy(&destination->fields, &source->fields, sizeof destination->fields);
}

// ---- type

uint32_t settingsSize() { return sizeof(QeGestureSettings); }

int32_t construct(Context* context, void* object) {
  if (!constructBase(context, object, QE_UserObjectBase)) return 0;
  resetFields(static_cast<QeGestureSettings*>(object)->fields);
  return 1;
}

int32_t constructWithParams(Context* context, void* object, const void*, int32_t byteSize) {
  if (byteSize != 0) {
    report(context, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  return construct(context, object);
}

int32_t copyConstruct(Context* context, void* object, const void* source) {
  if (!copyBase(context, object, source, QE_UserObjectBase)) return 0;
  copy(context, static_cast<QeGestureSettings*>(object), static_cast<const QeGestureSettings*>(source));
  return 1;
}

void destroy(Context* context, void* object) { destroyBase(context, object, QE_UserObjectBase); }

const void* settingsInterface(Context*, int32_t id) { return id == QE_IStoredObject ? &kSettingsStoredObject : nullptr; }

const QeConstructorTable kConstructors = {construct, copyConstruct, constructWithParams, nullptr};
const QeMethodTableHeader kMethods = {destroy, descriptorAt(kSettingsIndex)};

}  // namespace

const QeGestureSettingsFunctions kSettingsFunctions = {reset, copy, defaultRules};
const QeClassRecord kSettingsClass = {settingsSize, &kMethods, &kConstructors, settingsInterface, nullptr, nullptr};

}  // namespace gesture
