// The gesture module's ink sampler: devices and pointers feed it samples, from which it builds the strokes
// being written; listeners hear of samples, finished and detached strokes; a gesture recognizer can judge them.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

#include "qe/gesture.h"
#include "velinor/engine/expected.h"
#include "velinor/engine/managed_object.h"
#include "velinor/engine/user_object.h"
#include "velinor/gesture/recognizer.h"
#include "velinor/ink/geometry.h"
#include "velinor/ink/ink.h"
#include "velinor/ink/stroke.h"

namespace velinor::gesture {

enum class DeviceType : int32_t { UNKNOWN = 0, MOUSE = 1, TOUCH_SCREEN = 2, GRAPHICS_TABLET = 3, DIGITAL_PEN = 4 };
enum class PointerType : int32_t { UNKNOWN = 0, CURSOR = 1, PEN = 2, ERASER = 3, TOUCH = 4 };
enum class InkSamplerFittingMode : int32_t { NO_FITTING = 0, FITTING = 1, INCREMENTAL_INVALIDATE_NO_FITTING = 2 };
const char* to_string(DeviceType type);
const char* to_string(PointerType type);
const char* to_string(InkSamplerFittingMode mode);

// QE_InkSampler (3300).
class InkSampler : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  InkSampler() noexcept = default;
  // A sampler on a page or an ink; throws "<CODE>: InkSampler: <text>" when the engine refuses.
  explicit InkSampler(const engine::ManagedObject& target);

  // QE_ZOreStrokeSet (3128).
  engine::Expected<int> getStrokeCount_() const;
  // A null answer without an error is an empty stroke.
  engine::Expected<ink::InkStroke> getStrokeAt_(int index) const;
  ink::InkStroke getStrokeAt(int index) const;

  // QE_ZOreSamplerPriv (3320), entries 0-18.
  engine::Expected<void> addListener_(const engine::UserObject& listener) const;
  engine::Expected<void> removeListener_(const engine::UserObject& listener) const;
  engine::Expected<void> setHandler_(const GestureRecognizer& handler) const;
  engine::Expected<bool> isDeviceRegistered_(long long deviceId) const;
  engine::Expected<void> registerDevice_(long long deviceId, DeviceType type, const ink::InkStrokeFormat& format) const;
  engine::Expected<bool> isPointerRegistered_(long long deviceId, long long pointerId) const;
  engine::Expected<void> registerPointer_(long long deviceId, long long pointerId, PointerType type) const;
  // Values follow the format: "F" a double, "J" a 64-bit integer.
  engine::Expected<void> pointerDown_(long long deviceId, long long pointerId, const char* format, ...) const;
  engine::Expected<void> pointerDownV_(long long deviceId, long long pointerId, const char* format,
                                       va_list values) const;
  engine::Expected<void> pointerDownA_f_(long long deviceId, long long pointerId, const float* values,
                                         int count) const;
  engine::Expected<void> pointerMove_(long long deviceId, long long pointerId, const char* format, ...) const;
  engine::Expected<void> pointerMoveV_(long long deviceId, long long pointerId, const char* format,
                                       va_list values) const;
  engine::Expected<void> pointerMoveA_f_(long long deviceId, long long pointerId, const float* values,
                                         int count) const;
  engine::Expected<void> pointerUp_(long long deviceId, long long pointerId, const char* format, ...) const;
  engine::Expected<void> pointerUpV_(long long deviceId, long long pointerId, const char* format,
                                     va_list values) const;
  engine::Expected<void> pointerUpA_f_(long long deviceId, long long pointerId, const float* values, int count) const;
  // Throw the error of the V_ forms.
  void pointerDown(long long deviceId, long long pointerId, const char* format, ...) const;
  void pointerMove(long long deviceId, long long pointerId, const char* format, ...) const;
  void pointerUp(long long deviceId, long long pointerId, const char* format, ...) const;
  engine::Expected<void> pointerCancel_(long long deviceId, long long pointerId) const;
  engine::Expected<void> clearStrokes_() const;
  engine::Expected<ink::InkStroke> detachStrokeAt_(int index) const;

  // Properties; a refusal throws the engine's code alone.
  ink::Transform getViewTransform() const;
  void setViewTransform(ink::Transform transform) const;
  float getPenWidth() const;
  void setPenWidth(float width) const;
};

// Entries 19-23 of QE_ZOreSamplerPriv.
class ZOreSamplerPriv : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  ZOreSamplerPriv() noexcept = default;
  explicit ZOreSamplerPriv(const ManagedObject& object)
      : ManagedObject(engine::adopt_reference, engine::acquire_reference(object.reference())) {}

  engine::Expected<void> hitActiveArea_(const ink::Point* point, std::string& id) const;
  engine::Expected<ink::InkStrokeFormat> getStrokeFormat_(long long deviceId) const;
  engine::Expected<void> isEmpty_(bool* empty) const;
  engine::Expected<DeviceType> getDeviceType_(long long deviceId) const;
  engine::Expected<PointerType> getPointerType_(long long deviceId, long long pointerId) const;
};

}  // namespace velinor::gesture

// The ink's raw strokes may be read as a sampler (the stroke-set reads it offers).
namespace velinor::engine {
template <>
struct stroke_trait<gesture::InkSampler> : std::true_type {};
}  // namespace velinor::engine
namespace velinor::ink::detail {
template <>
constexpr const char* raw_strokes_name<gesture::InkSampler>() {
  return "getRawStrokes_<velinor::gesture::InkSampler>";
}
}  // namespace velinor::ink::detail
