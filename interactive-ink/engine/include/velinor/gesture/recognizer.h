// The gesture module's recognizer and its results: what a handler hears when the recognizer has decided.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "qe/gesture.h"
#include "velinor/engine/configuration_manager.h"
#include "velinor/engine/expected.h"
#include "velinor/engine/managed_object.h"
#include "velinor/engine/selection_trait.h"
#include "velinor/ink/geometry.h"
#include "velinor/ink/selection.h"

namespace velinor::engine {
template <>
struct selection_trait<EngineObject> {
  static constexpr bool value = true;
  static constexpr const char* name = "velinor::engine::EngineObject";
};
template <>
struct selection_trait<ink::InkSelection> {
  static constexpr bool value = true;
  static constexpr const char* name = "velinor::ink::InkSelection";
};
}  // namespace velinor::engine

namespace velinor::gesture {

constexpr int32_t kAll = 0x7FFFFFFE;
enum class GestureIntent : int32_t { ADD = 0, ERASE = 1, SELECT = 2, INSERT = 3, JOIN = 4, DECORATE = 5, TAP = 6, ALL = kAll };
enum class GestureType : int32_t {
  NONE = 0, SCRATCH_OUT = 1, STRIKE_THROUGH = 2, DOUBLE_STRIKE_THROUGH = 3, CROSS_OUT = 4, PIGTAIL_OUT = 5,
  ELLIPSE = 6, FREE_FORM = 7, UNDERLINE = 8, DOUBLE_UNDERLINE = 9, I_BEAM = 10, V_INSERT = 11, RETURN = 12,
  ARC_JOIN = 13, TAP = 14, DOUBLE_TAP = 15, LONG_PRESS = 16, OVERWRITE_STROKES = 17, INSERT_STROKES = 18, ALL = kAll
};
enum class GestureGeometry : int32_t {
  UNDEFINED = 0, LEFT = 1, RIGHT = 2, UP = 3, DOWN = 4, SLASH = 5, BACKSLASH = 6, DOWN_THEN_LEFT = 7,
  DOWN_THEN_RIGHT = 8, V_TO_RIGHT = 9, V_TO_LEFT = 10, CROSS = 11, SCRATCH = 12, ELLIPSE = 13, FREE_FORM = 14,
  PIGTAIL = 15, BOTTOM_ARC = 16, POINT = 17, ALL = kAll
};
enum class GestureContext : int32_t { INK = 0, TEXT = 1, SHAPE = 2, MATH = 3, MUSIC = 4, DRAWING = 5, ALL = kAll };
enum class GestureNNClass : int32_t {
  ELLIPSE_GEOMETRY_ELLIPSE = 0, I_BEAM_GEOMETRY_DOWN = 1, I_BEAM_GEOMETRY_UP = 2, NONE_GEOMETRY_UNDEFINED = 3,
  SCRATCH_OUT_GEOMETRY_SCRATCH = 4, STRIKE_THROUGH_GEOMETRY_RIGHT = 5, UNDERLINE_GEOMETRY_RIGHT = 6
};
const char* to_string(GestureIntent value);
const char* to_string(GestureType value);
const char* to_string(GestureGeometry value);
const char* to_string(GestureContext value);
const char* to_string(GestureNNClass value);

using ScorePair = QeGestureScorePair;

// Interface 3322, entries 11-19.
class IGestureRecognizerPriv : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  IGestureRecognizerPriv() noexcept = default;
  explicit IGestureRecognizerPriv(const ManagedObject& object)
      : ManagedObject(engine::adopt_reference, engine::acquire_reference(object.reference())) {}

  engine::Expected<void> timeOut_() const;
  engine::Expected<void> sync_() const;
  engine::Expected<void> enableDebugInfo_() const;
  // With a null buffer: the count, nothing written; else all the points (the caller sized the buffer).
  engine::Expected<int> getDebugInfo_convexHull_(ink::Point* points) const;
  engine::Expected<int> getDebugInfo_concaveHull_(ink::Point* points) const;
  engine::Expected<int> getDebugInfo_polyline_(ink::Point* points) const;
  engine::Expected<ink::Extent> getDebugInfo_extent_() const;
  engine::Expected<int> getDebugInfo_zigzagHullsCount_() const;
  engine::Expected<int> getDebugInfo_zigzagHull_(int index, ink::Point* points) const;
};

// QE_GestureRecognizer (3301).
class GestureRecognizer : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  // A new recognizer; throws "<CODE>: GestureRecognizer: <text>" when the engine refuses.
  GestureRecognizer();

  // Property 0x0CE50000; a refusal throws the engine's code alone.
  int getGestureDecisionDelay() const;
  void setGestureDecisionDelay(int delay) const;

  engine::Expected<void> setHandler_(const engine::ManagedObject& handler) const;
  engine::Expected<void> setDetectionSensitivity_(GestureGeometry geometry, float sensitivity) const;
  engine::Expected<float> getDetectionSensitivity_(GestureGeometry geometry) const;
  engine::Expected<void> enableIntent_(GestureIntent intent, GestureContext context) const;
  engine::Expected<void> disableIntent_(GestureIntent intent, GestureContext context) const;
  engine::Expected<bool> isIntentEnabled_(GestureIntent intent, GestureContext context) const;
  engine::Expected<void> enableType_(GestureType type, GestureContext context) const;
  engine::Expected<void> disableType_(GestureType type, GestureContext context) const;
  engine::Expected<bool> isTypeEnabled_(GestureType type, GestureContext context) const;
  engine::Expected<velinor::configurationmanager::ConfigurationManager> getConfigurationManager_() const;
  engine::Expected<void> setConfigurationManager_(const velinor::configurationmanager::ConfigurationManager& manager) const;

  // QE_IAttachTarget (152).
  engine::Expected<void> attach_(const engine::ManagedObject& object) const;
  engine::Expected<void> detach_(const engine::ManagedObject& object) const;
  engine::Expected<int> getAttachedCount_() const;
  engine::Expected<engine::EngineObject> getAttachedAt_(int index) const;
};

class GestureResult;

// Interface 3323, entries 2-5.
class IGestureResultsPriv : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  IGestureResultsPriv() noexcept = default;
  explicit IGestureResultsPriv(const ManagedObject& object)
      : ManagedObject(engine::adopt_reference, engine::acquire_reference(object.reference())) {}

  engine::Expected<GestureNNClass> getBestNNClass_() const;
  engine::Expected<float> getBestNNScore_() const;
  engine::Expected<int> getConcaveHullPointCount_() const;
  int getConcaveHullPointCount() const;
  // Owned by the results object; asked for only when the count is above 0.
  engine::Expected<const ink::Point*> getConcaveHullPointArray_() const;
};

// QE_GestureResults (3302).
class GestureResults : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  GestureResults() noexcept = default;

  engine::Expected<int> getCount_() const;
  engine::Expected<GestureResult> getAt_(int index) const;
};

// Interface 3324, entries 12-18.
class IGestureResultPriv : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  IGestureResultPriv() noexcept = default;
  explicit IGestureResultPriv(const ManagedObject& object)
      : ManagedObject(engine::adopt_reference, engine::acquire_reference(object.reference())) {}

  engine::Expected<ScorePair> getGeometryScore_() const;
  engine::Expected<ScorePair> getSelectionScore_() const;
  engine::Expected<ScorePair> getCombinedScore_() const;
  engine::Expected<float> getLength_() const;
  engine::Expected<std::string> getActiveAreaId_() const;
  engine::Expected<GestureNNClass> getNNClass_() const;
  engine::Expected<float> getNNScore_() const;
};

// QE_GestureResult (3303).
class GestureResult : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  GestureResult() noexcept = default;

  engine::Expected<GestureIntent> getIntent_() const;
  engine::Expected<GestureType> getType_() const;
  engine::Expected<GestureGeometry> getGeometry_() const;
  engine::Expected<float> getScore_() const;
  // A result without such a selection gives an empty T.
  template <typename T>
  engine::Expected<T> getSelection_() const;
  template <typename T>
  engine::Expected<T> getBeforeSelection_() const;
  template <typename T>
  engine::Expected<T> getAfterSelection_() const;
  template <typename T>
  T getSelection() const { return getSelection_<T>().get(); }
  template <typename T>
  T getBeforeSelection() const { return getBeforeSelection_<T>().get(); }
  template <typename T>
  T getAfterSelection() const { return getAfterSelection_<T>().get(); }
  engine::Expected<int> getFirstStroke_() const;
  engine::Expected<int> getLastStroke_() const;
  engine::Expected<ink::Point> getHotSpot_() const;
  engine::Expected<int64_t> getDeviceId_() const;
  engine::Expected<int64_t> getPointerId_() const;

 private:
  // Slot 4, 5 or 6 of 3324, wrapped as T.
  template <typename T>
  engine::Expected<T> selection(int slot, const char* method) const;
  _qeReference* selectionReference(int slot, const char* method, engine::EngineError* error) const;
};

template <typename T>
engine::Expected<T> GestureResult::selection(int slot, const char* method) const {
  static_assert(engine::selection_trait<T>::value, "a selection binding class");
  engine::EngineError error(0);
  _qeReference* reference = selectionReference(slot, method, &error);
  if (error.code != 0) return engine::Expected<T>::fromErrorCode(error);
  return engine::success<T>(engine::adopt_reference, reference);
}
template <typename T>
engine::Expected<T> GestureResult::getSelection_() const {
  static const std::string name = std::string("getSelection_<") + engine::selection_trait<T>::name + ">";
  return selection<T>(4, name.c_str());
}
template <typename T>
engine::Expected<T> GestureResult::getBeforeSelection_() const {
  static const std::string name = std::string("getBeforeSelection_<") + engine::selection_trait<T>::name + ">";
  return selection<T>(5, name.c_str());
}
template <typename T>
engine::Expected<T> GestureResult::getAfterSelection_() const {
  static const std::string name = std::string("getAfterSelection_<") + engine::selection_trait<T>::name + ">";
  return selection<T>(6, name.c_str());
}

}  // namespace velinor::gesture
