#include "velinor/gesture/sampler.h"

#include "../detail.h"
#include "velinor/engine/binding.h"
#include "velinor/engine/error.h"

namespace velinor::gesture {

using namespace velinor::engine;

namespace {

InterfaceSlot<QeZOreSamplerPriv> samplerApi{QE_ZOreSamplerPriv};
InterfaceSlot<QeZOreStrokeSetApi> strokeSetApi{QE_ZOreStrokeSet};
InterfaceSlot<QeZOreSamplerPriv> privApi{QE_ZOreSamplerPriv};

template <typename E>
Expected<E> as_enum(const Expected<int32_t>& value) {
  if (!value.valid) return Expected<E>::fromErrorCode(value.engineError);
  return success<E>(static_cast<E>(value.value));
}

}  // namespace

const char* to_string(DeviceType type) {
  switch (type) {
    case DeviceType::UNKNOWN: return "DeviceType::UNKNOWN";
    case DeviceType::MOUSE: return "DeviceType::MOUSE";
    case DeviceType::TOUCH_SCREEN: return "DeviceType::TOUCH_SCREEN";
    case DeviceType::GRAPHICS_TABLET: return "DeviceType::GRAPHICS_TABLET";
    case DeviceType::DIGITAL_PEN: return "DeviceType::DIGITAL_PEN";
  }
  return engine::detail::kUnnamedValue;
}
const char* to_string(PointerType type) {
  switch (type) {
    case PointerType::UNKNOWN: return "PointerType::UNKNOWN";
    case PointerType::CURSOR: return "PointerType::CURSOR";
    case PointerType::PEN: return "PointerType::PEN";
    case PointerType::ERASER: return "PointerType::ERASER";
    case PointerType::TOUCH: return "PointerType::TOUCH";
  }
  return engine::detail::kUnnamedValue;
}
const char* to_string(InkSamplerFittingMode mode) {
  switch (mode) {
    case InkSamplerFittingMode::NO_FITTING: return "InkSamplerFittingMode::NO_FITTING";
    case InkSamplerFittingMode::FITTING: return "InkSamplerFittingMode::FITTING";
    case InkSamplerFittingMode::INCREMENTAL_INVALIDATE_NO_FITTING:
      return "InkSamplerFittingMode::INCREMENTAL_INVALIDATE_NO_FITTING";
  }
  return engine::detail::kUnnamedValue;
}

InkSampler::InkSampler(const ManagedObject& target)
    : ManagedObject(adopt_reference,
                    create_object("InkSampler", QE_InkSampler, QeInkSamplerParameters{target.reference()})) {}

Expected<int> InkSampler::getStrokeCount_() const {
  return call<Count<int>>(strokeSetApi, "getStrokeCount_", &QeZOreStrokeSetApi::getStrokeCount, reference());
}
Expected<ink::InkStroke> InkSampler::getStrokeAt_(int index) const {
  return call<Neighbour<ink::InkStroke>>(strokeSetApi, "getStrokeAt_", &QeZOreStrokeSetApi::getStrokeAt, reference(),
                                         index);
}
ink::InkStroke InkSampler::getStrokeAt(int index) const { return getStrokeAt_(index).get(); }

Expected<void> InkSampler::addListener_(const UserObject& listener) const {
  return call<Action>(samplerApi, "addListener_", &QeZOreSamplerPriv::addListener, reference(), listener.reference());
}
Expected<void> InkSampler::removeListener_(const UserObject& listener) const {
  return call<Action>(samplerApi, "removeListener_", &QeZOreSamplerPriv::removeListener, reference(),
                      listener.reference());
}
Expected<void> InkSampler::setHandler_(const GestureRecognizer& handler) const {
  return call<Action>(samplerApi, "setHandler_", &QeZOreSamplerPriv::setHandler, reference(), handler.reference());
}
Expected<bool> InkSampler::isDeviceRegistered_(long long deviceId) const {
  return call<Truth>(samplerApi, "isDeviceRegistered_", &QeZOreSamplerPriv::isDeviceRegistered, reference(),
                     static_cast<int64_t>(deviceId));
}
Expected<void> InkSampler::registerDevice_(long long deviceId, DeviceType type, const ink::InkStrokeFormat& format) const {
  return call<Action>(samplerApi, "registerDevice_", &QeZOreSamplerPriv::registerDevice, reference(),
                      static_cast<int64_t>(deviceId), static_cast<int32_t>(type), format.reference());
}
Expected<bool> InkSampler::isPointerRegistered_(long long deviceId, long long pointerId) const {
  return call<Truth>(samplerApi, "isPointerRegistered_", &QeZOreSamplerPriv::isPointerRegistered, reference(),
                     static_cast<int64_t>(deviceId), static_cast<int64_t>(pointerId));
}
Expected<void> InkSampler::registerPointer_(long long deviceId, long long pointerId, PointerType type) const {
  return call<Action>(samplerApi, "registerPointer_", &QeZOreSamplerPriv::registerPointer, reference(),
                      static_cast<int64_t>(deviceId), static_cast<int64_t>(pointerId), static_cast<int32_t>(type));
}

// The variadic forms start a list and hand it to the V_ forms; the table entry takes the list as it is.
#define QVR_POINTER_EVENT(Name, Entry, EntryA)                                                                     \
  Expected<void> InkSampler::Name##V_(long long deviceId, long long pointerId, const char* format,                 \
                                       va_list values) const {                                                     \
    va_list copy;                                                                                                  \
    va_copy(copy, values);                                                                                         \
    Expected<void> done = call<Action>(samplerApi, #Name "V_", &QeZOreSamplerPriv::Entry, reference(),            \
                                       static_cast<int64_t>(deviceId), static_cast<int64_t>(pointerId), format,    \
                                       copy);                                                                      \
    va_end(copy);                                                                                                  \
    return done;                                                                                                   \
  }                                                                                                                \
  Expected<void> InkSampler::Name##_(long long deviceId, long long pointerId, const char* format, ...) const {     \
    va_list values;                                                                                                \
    va_start(values, format);                                                                                      \
    Expected<void> done = call<Action>(samplerApi, #Name "_", &QeZOreSamplerPriv::Entry, reference(),             \
                                       static_cast<int64_t>(deviceId), static_cast<int64_t>(pointerId), format,    \
                                       values);                                                                    \
    va_end(values);                                                                                                \
    return done;                                                                                                   \
  }                                                                                                                \
  void InkSampler::Name(long long deviceId, long long pointerId, const char* format, ...) const {                  \
    va_list values;                                                                                                \
    va_start(values, format);                                                                                      \
    Expected<void> done = Name##V_(deviceId, pointerId, format, values);                                           \
    va_end(values);                                                                                                \
    done.get();                                                                                                    \
  }                                                                                                                \
  Expected<void> InkSampler::Name##A_f_(long long deviceId, long long pointerId, const float* values, int count)   \
      const {                                                                                                      \
    return call<Action>(samplerApi, #Name "A_f_", &QeZOreSamplerPriv::EntryA, reference(),                        \
                        static_cast<int64_t>(deviceId), static_cast<int64_t>(pointerId), values,                   \
                        static_cast<int32_t>(count));                                                              \
  }
QVR_POINTER_EVENT(pointerDown, pointerDown, pointerDownA_f)
QVR_POINTER_EVENT(pointerMove, pointerMove, pointerMoveA_f)
QVR_POINTER_EVENT(pointerUp, pointerUp, pointerUpA_f)
#undef QVR_POINTER_EVENT

Expected<void> InkSampler::pointerCancel_(long long deviceId, long long pointerId) const {
  return call<Action>(samplerApi, "pointerCancel_", &QeZOreSamplerPriv::pointerCancel, reference(),
                      static_cast<int64_t>(deviceId), static_cast<int64_t>(pointerId));
}
Expected<void> InkSampler::clearStrokes_() const {
  return call<Action>(samplerApi, "clearStrokes_", &QeZOreSamplerPriv::clearStrokes, reference());
}
Expected<ink::InkStroke> InkSampler::detachStrokeAt_(int index) const {
  return call<Created<ink::InkStroke>>(samplerApi, "detachStrokeAt_", &QeZOreSamplerPriv::detachStrokeAt, reference(),
                                       static_cast<int32_t>(index));
}

ink::Transform InkSampler::getViewTransform() const {
  ink::Transform t{};
  _qeReference* engine = Context::raw_engine();
  if (!qeGetProperty(engine, reference(), QE_INK_SAMPLER_PROPERTY_VIEW_TRANSFORM, &t, sizeof t))
    throw EngineError(qeGetError(engine));
  return t;
}
void InkSampler::setViewTransform(ink::Transform transform) const {
  _qeReference* engine = Context::raw_engine();
  if (!qeSetProperty(engine, reference(), QE_INK_SAMPLER_PROPERTY_VIEW_TRANSFORM, &transform, sizeof transform))
    throw EngineError(qeGetError(engine));
}
float InkSampler::getPenWidth() const {
  float width = 0;
  _qeReference* engine = Context::raw_engine();
  if (!qeGetProperty(engine, reference(), QE_INK_SAMPLER_PROPERTY_PEN_WIDTH, &width, sizeof width))
    throw EngineError(qeGetError(engine));
  return width;
}
void InkSampler::setPenWidth(float width) const {
  _qeReference* engine = Context::raw_engine();
  if (!qeSetProperty(engine, reference(), QE_INK_SAMPLER_PROPERTY_PEN_WIDTH, &width, sizeof width))
    throw EngineError(qeGetError(engine));
}

// The caller's string is the first buffer; a longer text takes a second call.
Expected<void> ZOreSamplerPriv::hitActiveArea_(const ink::Point* point, std::string& id) const {
  std::string text = id;
  if (text.size() < static_cast<size_t>(engine::detail::kFirstTextTry)) text.resize(engine::detail::kFirstTextTry);
  const float xy[2] = {point ? point->x : 0.0f, point ? point->y : 0.0f};
  const float* at = point ? xy : nullptr;
  _qeString out{text.data(), static_cast<int32_t>(text.size())};
  Expected<void> done = call<Action>(privApi, "hitActiveArea_", &QeZOreSamplerPriv::hitActiveArea, reference(), at,
                                     &out);
  if (!done.valid) return done;
  if (out.byteCount > static_cast<int32_t>(text.size())) {
    text.resize(static_cast<size_t>(out.byteCount));
    out = _qeString{text.data(), static_cast<int32_t>(text.size())};
    done = call<Action>(privApi, "hitActiveArea_", &QeZOreSamplerPriv::hitActiveArea, reference(), at, &out);
    if (!done.valid) return done;
  }
  text.resize(static_cast<size_t>(out.byteCount < 0 ? 0 : out.byteCount));
  id = std::move(text);
  return done;
}
Expected<ink::InkStrokeFormat> ZOreSamplerPriv::getStrokeFormat_(long long deviceId) const {
  return call<Created<ink::InkStrokeFormat>>(privApi, "getStrokeFormat_", &QeZOreSamplerPriv::getStrokeFormat,
                                             reference(), static_cast<int64_t>(deviceId));
}
Expected<void> ZOreSamplerPriv::isEmpty_(bool* empty) const {
  int32_t answer = 0;
  Expected<void> done = call<Action>(privApi, "isEmpty_", &QeZOreSamplerPriv::isEmpty, reference(),
                                     empty ? &answer : nullptr);
  if (done.valid && empty) *empty = answer != 0;
  return done;
}
Expected<DeviceType> ZOreSamplerPriv::getDeviceType_(long long deviceId) const {
  return as_enum<DeviceType>(call_out<int32_t>(privApi, "getDeviceType_", &QeZOreSamplerPriv::getDeviceType,
                                               reference(), static_cast<int64_t>(deviceId)));
}
Expected<PointerType> ZOreSamplerPriv::getPointerType_(long long deviceId, long long pointerId) const {
  return as_enum<PointerType>(call_out<int32_t>(privApi, "getPointerType_", &QeZOreSamplerPriv::getPointerType,
                                                reference(), static_cast<int64_t>(deviceId),
                                                static_cast<int64_t>(pointerId)));
}

}  // namespace velinor::gesture
