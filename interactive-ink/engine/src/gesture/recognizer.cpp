#include "velinor/gesture/recognizer.h"

#include "../detail.h"
#include "qe/input.h"
#include "velinor/engine/binding.h"
#include "velinor/engine/error.h"

namespace velinor::gesture {

using namespace velinor::engine;

namespace {

InterfaceSlot<QeIGestureRecognizerPriv> recognizerApi{QE_IGestureRecognizerPriv};
InterfaceSlot<QeIGestureRecognizerPriv> recognizerPrivApi{QE_IGestureRecognizerPriv};
InterfaceSlot<QeIAttachTarget> attachApi{QE_IAttachTarget};
InterfaceSlot<QeIGestureResultsPriv> resultsApi{QE_IGestureResultsPriv};
InterfaceSlot<QeIGestureResultsPriv> resultsPrivApi{QE_IGestureResultsPriv};
InterfaceSlot<QeIGestureResultPriv> resultApi{QE_IGestureResultPriv};
InterfaceSlot<QeIGestureResultPriv> resultPrivApi{QE_IGestureResultPriv};

constexpr _qeReference* kDefaultCharset = nullptr;

template <typename E>
Expected<E> as_enum(const Expected<int>& value) {
  if (!value.valid) return Expected<E>::fromErrorCode(value.engineError);
  return success<E>(static_cast<E>(value.value));
}
uint32_t word(int32_t value) { return static_cast<uint32_t>(value); }

// Names by value: a value past the table, negative or without a name is the fallback text.
template <size_t N>
const char* named(int32_t value, const char* const (&names)[N], const char* all) {
  if (value == kAll && all) return all;
  if (value >= 0 && static_cast<size_t>(value) < N) return names[value];
  return engine::detail::kUnnamedValue;
}

}  // namespace

const char* to_string(GestureIntent value) {
  static const char* const names[] = {"GestureIntent::ADD",    "GestureIntent::ERASE",    "GestureIntent::SELECT",
                                      "GestureIntent::INSERT", "GestureIntent::JOIN",     "GestureIntent::DECORATE",
                                      "GestureIntent::TAP"};
  return named(static_cast<int32_t>(value), names, "GestureIntent::ALL");
}
const char* to_string(GestureType value) {
  static const char* const names[] = {
      "GestureType::NONE",         "GestureType::SCRATCH_OUT",      "GestureType::STRIKE_THROUGH",
      "GestureType::DOUBLE_STRIKE_THROUGH", "GestureType::CROSS_OUT", "GestureType::PIGTAIL_OUT",
      "GestureType::ELLIPSE",      "GestureType::FREE_FORM",        "GestureType::UNDERLINE",
      "GestureType::DOUBLE_UNDERLINE", "GestureType::I_BEAM",       "GestureType::V_INSERT",
      "GestureType::RETURN",       "GestureType::ARC_JOIN",         "GestureType::TAP",
      "GestureType::DOUBLE_TAP",   "GestureType::LONG_PRESS",       "GestureType::OVERWRITE_STROKES",
      "GestureType::INSERT_STROKES"};
  return named(static_cast<int32_t>(value), names, "GestureType::ALL");
}
const char* to_string(GestureGeometry value) {
  static const char* const names[] = {
      "GestureGeometry::UNDEFINED",  "GestureGeometry::LEFT",           "GestureGeometry::RIGHT",
      "GestureGeometry::UP",         "GestureGeometry::DOWN",           "GestureGeometry::SLASH",
      "GestureGeometry::BACKSLASH",  "GestureGeometry::DOWN_THEN_LEFT", "GestureGeometry::DOWN_THEN_RIGHT",
      "GestureGeometry::V_TO_RIGHT", "GestureGeometry::V_TO_LEFT",      "GestureGeometry::CROSS",
      "GestureGeometry::SCRATCH",    "GestureGeometry::ELLIPSE",        "GestureGeometry::FREE_FORM",
      "GestureGeometry::PIGTAIL",    "GestureGeometry::BOTTOM_ARC",     "GestureGeometry::POINT"};
  return named(static_cast<int32_t>(value), names, "GestureGeometry::ALL");
}
const char* to_string(GestureContext value) {
  static const char* const names[] = {"GestureContext::INK",  "GestureContext::TEXT",  "GestureContext::SHAPE",
                                      "GestureContext::MATH", "GestureContext::MUSIC", "GestureContext::DRAWING"};
  return named(static_cast<int32_t>(value), names, "GestureContext::ALL");
}
const char* to_string(GestureNNClass value) {
  static const char* const names[] = {
      "GestureNNClass::ELLIPSE_GEOMETRY_ELLIPSE",      "GestureNNClass::I_BEAM_GEOMETRY_DOWN",
      "GestureNNClass::I_BEAM_GEOMETRY_UP",            "GestureNNClass::NONE_GEOMETRY_UNDEFINED",
      "GestureNNClass::SCRATCH_OUT_GEOMETRY_SCRATCH",  "GestureNNClass::STRIKE_THROUGH_GEOMETRY_RIGHT",
      "GestureNNClass::UNDERLINE_GEOMETRY_RIGHT"};
  return named(static_cast<int32_t>(value), names, nullptr);
}

// ---- recognizer

GestureRecognizer::GestureRecognizer()
    : ManagedObject(adopt_reference, create_object("GestureRecognizer", QE_GestureRecognizer)) {}

int GestureRecognizer::getGestureDecisionDelay() const {
  int32_t delay = 0;
  _qeReference* engine = Context::raw_engine();
  if (!qeGetProperty(engine, reference(), QE_GESTURE_PROPERTY_DECISION_DELAY, &delay, sizeof delay))
    throw EngineError(qeGetError(engine));
  return delay;
}
void GestureRecognizer::setGestureDecisionDelay(int delay) const {
  int32_t value = delay;
  _qeReference* engine = Context::raw_engine();
  if (!qeSetProperty(engine, reference(), QE_GESTURE_PROPERTY_DECISION_DELAY, &value, sizeof value))
    throw EngineError(qeGetError(engine));
}

Expected<void> GestureRecognizer::setHandler_(const ManagedObject& handler) const {
  return call<Action>(recognizerApi, "setHandler_", &QeIGestureRecognizerPriv::setHandler, reference(),
                      handler.reference());
}
Expected<void> GestureRecognizer::setDetectionSensitivity_(GestureGeometry geometry, float sensitivity) const {
  return call<Action>(recognizerApi, "setDetectionSensitivity_", &QeIGestureRecognizerPriv::setDetectionSensitivity,
                      reference(), word(static_cast<int32_t>(geometry)), sensitivity);
}
Expected<float> GestureRecognizer::getDetectionSensitivity_(GestureGeometry geometry) const {
  return call<Real>(recognizerApi, "getDetectionSensitivity_", &QeIGestureRecognizerPriv::getDetectionSensitivity,
                    reference(), word(static_cast<int32_t>(geometry)));
}
#define QVR_INTENT_CALL(Name, Entry, Kind, Enum)                                                                   \
  Expected<Kind::Value> GestureRecognizer::Name(Enum value, GestureContext context) const {                      \
    return call<Kind>(recognizerApi, #Name, &QeIGestureRecognizerPriv::Entry, reference(),                        \
                      word(static_cast<int32_t>(value)), word(static_cast<int32_t>(context)));                    \
  }
QVR_INTENT_CALL(enableIntent_, enableIntent, Action, GestureIntent)
QVR_INTENT_CALL(disableIntent_, disableIntent, Action, GestureIntent)
QVR_INTENT_CALL(isIntentEnabled_, isIntentEnabled, Truth, GestureIntent)
QVR_INTENT_CALL(enableType_, enableType, Action, GestureType)
QVR_INTENT_CALL(disableType_, disableType, Action, GestureType)
QVR_INTENT_CALL(isTypeEnabled_, isTypeEnabled, Truth, GestureType)
#undef QVR_INTENT_CALL

Expected<velinor::configurationmanager::ConfigurationManager> GestureRecognizer::getConfigurationManager_() const {
  return call<Created<velinor::configurationmanager::ConfigurationManager>>(
      recognizerApi, "getConfigurationManager_", &QeIGestureRecognizerPriv::getConfigurationManager, reference());
}
Expected<void> GestureRecognizer::setConfigurationManager_(
    const velinor::configurationmanager::ConfigurationManager& manager) const {
  return call<Action>(recognizerApi, "setConfigurationManager_", &QeIGestureRecognizerPriv::setConfigurationManager,
                      reference(), manager.reference());
}

Expected<void> GestureRecognizer::attach_(const ManagedObject& object) const {
  return call<Action>(attachApi, "attach_", &QeIAttachTarget::attach, reference(), object.reference());
}
Expected<void> GestureRecognizer::detach_(const ManagedObject& object) const {
  return call<Action>(attachApi, "detach_", &QeIAttachTarget::detach, reference(), object.reference());
}
Expected<int> GestureRecognizer::getAttachedCount_() const {
  return call<Count<int>>(attachApi, "getAttachedCount_", &QeIAttachTarget::getAttachedCount, reference());
}
Expected<EngineObject> GestureRecognizer::getAttachedAt_(int index) const {
  return call<Created<EngineObject>>(attachApi, "getAttachedAt_", &QeIAttachTarget::getAttachedAt, reference(),
                                     static_cast<int32_t>(index));
}

Expected<void> IGestureRecognizerPriv::timeOut_() const {
  return call<Action>(recognizerPrivApi, "timeOut_", &QeIGestureRecognizerPriv::timeOut, reference());
}
Expected<void> IGestureRecognizerPriv::sync_() const {
  return call<Action>(recognizerPrivApi, "sync_", &QeIGestureRecognizerPriv::sync, reference());
}
Expected<void> IGestureRecognizerPriv::enableDebugInfo_() const {
  return call<Action>(recognizerPrivApi, "enableDebugInfo_", &QeIGestureRecognizerPriv::enableDebugInfo, reference());
}
#define QVR_POINTS_CALL(Name, Entry)                                                                                \
  Expected<int> IGestureRecognizerPriv::Name(ink::Point* points) const {                                          \
    return call<Count<int>>(recognizerPrivApi, #Name, &QeIGestureRecognizerPriv::Entry, reference(),             \
                            reinterpret_cast<float*>(points));                                                    \
  }
QVR_POINTS_CALL(getDebugInfo_convexHull_, getDebugInfo_convexHull)
QVR_POINTS_CALL(getDebugInfo_concaveHull_, getDebugInfo_concaveHull)
QVR_POINTS_CALL(getDebugInfo_polyline_, getDebugInfo_polyline)
#undef QVR_POINTS_CALL
Expected<ink::Extent> IGestureRecognizerPriv::getDebugInfo_extent_() const {
  ink::Extent extent{};
  Expected<float*> done = call<Held<float*>>(recognizerPrivApi, "getDebugInfo_extent_",
                                             &QeIGestureRecognizerPriv::getDebugInfo_extent, reference(),
                                             reinterpret_cast<float*>(&extent));
  if (!done.valid) return Expected<ink::Extent>::fromErrorCode(done.engineError);
  return success<ink::Extent>(extent);
}
Expected<int> IGestureRecognizerPriv::getDebugInfo_zigzagHullsCount_() const {
  return call<Count<int>>(recognizerPrivApi, "getDebugInfo_zigzagHullsCount_",
                          &QeIGestureRecognizerPriv::getDebugInfo_zigzagHullsCount, reference());
}
Expected<int> IGestureRecognizerPriv::getDebugInfo_zigzagHull_(int index, ink::Point* points) const {
  return call<Count<int>>(recognizerPrivApi, "getDebugInfo_zigzagHull_",
                          &QeIGestureRecognizerPriv::getDebugInfo_zigzagHull, reference(), static_cast<int32_t>(index),
                          reinterpret_cast<float*>(points));
}

// ---- results

Expected<int> GestureResults::getCount_() const {
  return call<Count<int>>(resultsApi, "getCount_", &QeIGestureResultsPriv::getCount, reference());
}
Expected<GestureResult> GestureResults::getAt_(int index) const {
  return call<Created<GestureResult>>(resultsApi, "getAt_", &QeIGestureResultsPriv::getAt, reference(),
                                      static_cast<int32_t>(index));
}
Expected<GestureNNClass> IGestureResultsPriv::getBestNNClass_() const {
  return as_enum<GestureNNClass>(
      call<Count<int>>(resultsPrivApi, "getBestNNClass_", &QeIGestureResultsPriv::getBestNNClass, reference()));
}
Expected<float> IGestureResultsPriv::getBestNNScore_() const {
  return call<Real>(resultsPrivApi, "getBestNNScore_", &QeIGestureResultsPriv::getBestNNScore, reference());
}
Expected<int> IGestureResultsPriv::getConcaveHullPointCount_() const {
  return call<Count<int>>(resultsPrivApi, "getConcaveHullPointCount_",
                          &QeIGestureResultsPriv::getConcaveHullPointCount, reference());
}
int IGestureResultsPriv::getConcaveHullPointCount() const { return getConcaveHullPointCount_().get(); }
Expected<const ink::Point*> IGestureResultsPriv::getConcaveHullPointArray_() const {
  Expected<const float*> array = call<Held<const float*>>(
      resultsPrivApi, "getConcaveHullPointArray_", &QeIGestureResultsPriv::getConcaveHullPointArray, reference());
  if (!array.valid) return Expected<const ink::Point*>::fromErrorCode(array.engineError);
  return success<const ink::Point*>(reinterpret_cast<const ink::Point*>(array.value));
}

// ---- one result

Expected<GestureIntent> GestureResult::getIntent_() const {
  return as_enum<GestureIntent>(call<Count<int>>(resultApi, "getIntent_", &QeIGestureResultPriv::getIntent, reference()));
}
Expected<GestureType> GestureResult::getType_() const {
  return as_enum<GestureType>(call<Count<int>>(resultApi, "getType_", &QeIGestureResultPriv::getType, reference()));
}
Expected<GestureGeometry> GestureResult::getGeometry_() const {
  return as_enum<GestureGeometry>(
      call<Count<int>>(resultApi, "getGeometry_", &QeIGestureResultPriv::getGeometry, reference()));
}
Expected<float> GestureResult::getScore_() const {
  return call<Real>(resultApi, "getScore_", &QeIGestureResultPriv::getScore, reference());
}
_qeReference* GestureResult::selectionReference(int slot, const char* method, EngineError* error) const {
  using Entry = _qeReference* (*)(_qeReference*, _qeReference*);
  Entry QeIGestureResultPriv::*entry = slot == 4   ? &QeIGestureResultPriv::getSelection
                                       : slot == 5 ? &QeIGestureResultPriv::getBeforeSelection
                                                   : &QeIGestureResultPriv::getAfterSelection;
  Expected<EngineObject> found = call<Neighbour<EngineObject>>(resultApi, method, entry, reference());
  if (!found.valid) {
    *error = found.engineError;
    return nullptr;
  }
  // The handle passes to the caller's wrapper: one reference of its own.
  _qeReference* handle = found.value.reference();
  return handle ? acquire_reference(handle) : nullptr;
}
Expected<int> GestureResult::getFirstStroke_() const {
  return call<Count<int>>(resultApi, "getFirstStroke_", &QeIGestureResultPriv::getFirstStroke, reference());
}
Expected<int> GestureResult::getLastStroke_() const {
  return call<Count<int>>(resultApi, "getLastStroke_", &QeIGestureResultPriv::getLastStroke, reference());
}
Expected<ink::Point> GestureResult::getHotSpot_() const {
  ink::Point point{};
  Expected<void> done = call<Action>(resultApi, "getHotSpot_", &QeIGestureResultPriv::getHotSpot, reference(),
                                     reinterpret_cast<float*>(&point));
  if (!done.valid) return Expected<ink::Point>::fromErrorCode(done.engineError);
  return success<ink::Point>(point);
}
Expected<int64_t> GestureResult::getDeviceId_() const {
  return call_out<int64_t>(resultApi, "getDeviceId_", &QeIGestureResultPriv::getDeviceId, reference());
}
Expected<int64_t> GestureResult::getPointerId_() const {
  return call_out<int64_t>(resultApi, "getPointerId_", &QeIGestureResultPriv::getPointerId, reference());
}
Expected<ScorePair> IGestureResultPriv::getGeometryScore_() const {
  return call_out<ScorePair>(resultPrivApi, "getGeometryScore_", &QeIGestureResultPriv::getGeometryScore, reference());
}
Expected<ScorePair> IGestureResultPriv::getSelectionScore_() const {
  return call_out<ScorePair>(resultPrivApi, "getSelectionScore_", &QeIGestureResultPriv::getSelectionScore,
                             reference());
}
Expected<ScorePair> IGestureResultPriv::getCombinedScore_() const {
  return call_out<ScorePair>(resultPrivApi, "getCombinedScore_", &QeIGestureResultPriv::getCombinedScore, reference());
}
Expected<float> IGestureResultPriv::getLength_() const {
  return call_out<float>(resultPrivApi, "getLength_", &QeIGestureResultPriv::getLength, reference());
}
Expected<std::string> IGestureResultPriv::getActiveAreaId_() const {
  return call_text(resultPrivApi, "getActiveAreaId_", &QeIGestureResultPriv::getActiveAreaId, reference(),
                   kDefaultCharset);
}
Expected<GestureNNClass> IGestureResultPriv::getNNClass_() const {
  return as_enum<GestureNNClass>(
      call<Count<int>>(resultPrivApi, "getNNClass_", &QeIGestureResultPriv::getNNClass, reference()));
}
Expected<float> IGestureResultPriv::getNNScore_() const {
  return call<Real>(resultPrivApi, "getNNScore_", &QeIGestureResultPriv::getNNScore, reference());
}

}  // namespace velinor::gesture
