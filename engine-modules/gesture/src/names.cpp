// Printed names of the gesture enumerations and the target-kind names.
#include "names.h"

#include "tables.h"

namespace gesture {
namespace {

constexpr const char* kUnknown = "????";

constexpr const char* kKindNames[QE_GESTURE_TARGET_KIND_COUNT] = {
    "TEXT", "WORD", "CHAR", "SHAPE", "PRIMITIVE", "MATH_SYMBOL", "MATH_NODE", "MUSIC_ELEMENT"};

constexpr const char* kGeometryNames[QE_GESTURE_GEOMETRY_COUNT] = {
    "QE_GESTURE_GEOMETRY_UNDEFINED",      "QE_GESTURE_GEOMETRY_LEFT",       "QE_GESTURE_GEOMETRY_RIGHT",
    "QE_GESTURE_GEOMETRY_UP",             "QE_GESTURE_GEOMETRY_DOWN",       "QE_GESTURE_GEOMETRY_SLASH",
    "QE_GESTURE_GEOMETRY_BACKSLASH",      "QE_GESTURE_GEOMETRY_DOWN_THEN_LEFT",
    "QE_GESTURE_GEOMETRY_DOWN_THEN_RIGHT", "QE_GESTURE_GEOMETRY_V_TO_RIGHT", "QE_GESTURE_GEOMETRY_V_TO_LEFT",
    "QE_GESTURE_GEOMETRY_CROSS",          "QE_GESTURE_GEOMETRY_SCRATCH",    "QE_GESTURE_GEOMETRY_ELLIPSE",
    "QE_GESTURE_GEOMETRY_FREE_FORM",      "QE_GESTURE_GEOMETRY_PIGTAIL",    "QE_GESTURE_GEOMETRY_BOTTOM_ARC",
    "QE_GESTURE_GEOMETRY_POINT",          "QE_GESTURE_GEOMETRY_ARROW",      "QE_GESTURE_GEOMETRY_LENGTH",
    "QE_GESTURE_GEOMETRY_PERP",           "QE_GESTURE_GEOMETRY_ANGLE"};

constexpr const char* kTypeNames[QE_GESTURE_TYPE_COUNT] = {
    "QE_GESTURE_TYPE_NONE",          "QE_GESTURE_TYPE_SCRATCH_OUT",      "QE_GESTURE_TYPE_STRIKE_THROUGH",
    "QE_GESTURE_TYPE_DOUBLE_STRIKE_THROUGH", "QE_GESTURE_TYPE_CROSS_OUT", "QE_GESTURE_TYPE_PIGTAIL_OUT",
    "QE_GESTURE_TYPE_ELLIPSE",       "QE_GESTURE_TYPE_FREE_FORM",        "QE_GESTURE_TYPE_UNDERLINE",
    "QE_GESTURE_TYPE_DOUBLE_UNDERLINE", "QE_GESTURE_TYPE_I_BEAM",        "QE_GESTURE_TYPE_V_INSERT",
    "QE_GESTURE_TYPE_RETURN",        "QE_GESTURE_TYPE_ARC_JOIN",         "QE_GESTURE_TYPE_TAP",
    "QE_GESTURE_TYPE_DOUBLE_TAP",    "QE_GESTURE_TYPE_LONG_PRESS",       "QE_GESTURE_TYPE_OVERWRITE_STROKES",
    "QE_GESTURE_TYPE_INSERT_STROKES", "QE_GESTURE_TYPE_PARALLEL",        "QE_GESTURE_TYPE_LENGTH",
    "QE_GESTURE_TYPE_PERP",          "QE_GESTURE_TYPE_JUNCTION",         "QE_GESTURE_TYPE_ANGLE"};

constexpr const char* kIntentNames[QE_GESTURE_INTENT_COUNT] = {
    "QE_GESTURE_INTENT_ADD",    "QE_GESTURE_INTENT_ERASE",    "QE_GESTURE_INTENT_SELECT",
    "QE_GESTURE_INTENT_INSERT", "QE_GESTURE_INTENT_JOIN",     "QE_GESTURE_INTENT_DECORATE",
    "QE_GESTURE_INTENT_TAP"};

constexpr const char* kNNClassNames[QE_GESTURE_NN_CLASS_COUNT] = {
    "QE_GESTURE_NN_CLASS_TYPE_ELLIPSE_GEOMETRY_ELLIPSE",
    "QE_GESTURE_NN_CLASS_TYPE_I_BEAM_GEOMETRY_DOWN",
    "QE_GESTURE_NN_CLASS_TYPE_I_BEAM_GEOMETRY_UP",
    "QE_GESTURE_NN_CLASS_TYPE_NONE_GEOMETRY_UNDEFINED",
    "QE_GESTURE_NN_CLASS_TYPE_SCRATCH_OUT_GEOMETRY_SCRATCH",
    "QE_GESTURE_NN_CLASS_TYPE_STRIKE_THROUGH_GEOMETRY_RIGHT",
    "QE_GESTURE_NN_CLASS_TYPE_UNDERLINE_GEOMETRY_RIGHT"};

template <uint32_t N>
const char* nameIn(const char* const (&names)[N], uint32_t value) {
  return value < N ? names[value] : kUnknown;
}

template <uint32_t N>
int32_t findName(Context* context, const char* const (&names)[N], const char* name) {
  if (!name) return -1;
  for (uint32_t k = 0; k < N; ++k)
    if (sameText(context, names[k], name)) return static_cast<int32_t>(k);
  return -1;
}

const char* kindName(Context*, int32_t kind) {
  return kind >= 0 && kind < QE_GESTURE_TARGET_KIND_COUNT ? kKindNames[kind] : nullptr;
}
int32_t kindFromName(Context* context, const char* name) { return findName(context, kKindNames, name); }
int32_t isKindName(Context* context, const char* name) { return kindFromName(context, name) >= 0; }
int32_t isTextKind(Context*, int32_t kind) { return static_cast<uint32_t>(kind) < 3; }
int32_t isShapeKind(Context*, int32_t kind) { return kind == 3 || kind == 4; }
int32_t isMathKind(Context*, int32_t kind) { return kind == 5 || kind == 6; }
int32_t isMusicKind(Context*, int32_t kind) { return kind == 7; }

const char* intentName(Context*, uint32_t value) { return nameIn(kIntentNames, value); }
const char* typeName(Context*, uint32_t value) { return nameIn(kTypeNames, value); }
const char* geometryName(Context*, uint32_t value) { return nameIn(kGeometryNames, value); }
const char* nnClassName(Context*, uint32_t value) { return nameIn(kNNClassNames, value); }
int32_t nnClassFromName(Context* context, const char* name) { return findName(context, kNNClassNames, name); }

}  // namespace

const EnumNames kEnumNames = {kindName,
                              kindFromName,
                              isKindName,
                              isTextKind,
                              isShapeKind,
                              isMathKind,
                              isMusicKind,
                              isSpaceGlyph,
                              areAllSpaceGlyphs,
                              isTypesetSelection,
                              {},
                              glyphShare,
                              nullptr,
                              earliestTimestamp,
                              latestTimestamp,
                              coverageOfItem,
                              coverageOfStrokes,
                              intervalsExtent,
                              boxCoversItem,
                              intentName,
                              typeName,
                              geometryName,
                              nnClassName,
                              nnClassFromName};

}  // namespace gesture
