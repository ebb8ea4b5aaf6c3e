#include "velinor/ink/geometry.h"

#include "../detail.h"
#include "velinor/engine/binding.h"

namespace velinor::ink {

using engine::Action;
using engine::call_static;
using engine::Expected;
using engine::InterfaceSlot;
using engine::Truth;

namespace {
InterfaceSlot<QeIGeometryApi> geometryApi{QE_IGeometry};
InterfaceSlot<QeIGeometryApi> geometryPrivApi{QE_IGeometry};
InterfaceSlot<QeIMeasurementApi> measurementApi{QE_IMeasurement};
}  // namespace

std::string to_string(TransformDecompositionFlag flag) {
  switch (flag) {
    case TransformDecompositionFlag::TRANSLATE: return "TransformDecompositionFlag::TRANSLATE";
    case TransformDecompositionFlag::ROTATE: return "TransformDecompositionFlag::ROTATE";
    case TransformDecompositionFlag::SCALE: return "TransformDecompositionFlag::SCALE";
    case TransformDecompositionFlag::SKEWX: return "TransformDecompositionFlag::SKEWX";
    case TransformDecompositionFlag::SKEWY: return "TransformDecompositionFlag::SKEWY";
  }
  return engine::detail::kUnnamedValue;
}

Expected<void> IGeometry::setIdentity_(Transform* transform) {
  return call_static<Action>(geometryApi, "setIdentity_", &QeIGeometryApi::setIdentity, transform);
}
Expected<void> IGeometry::translate_(Transform* transform, float dx, float dy) {
  return call_static<Action>(geometryApi, "translate_", &QeIGeometryApi::translate, transform, dx, dy);
}
Expected<void> IGeometry::scale_(Transform* transform, float sx, float sy) {
  return call_static<Action>(geometryApi, "scale_", &QeIGeometryApi::scale, transform, sx, sy);
}
Expected<void> IGeometry::rotate_(Transform* transform, float angle, float cx, float cy) {
  return call_static<Action>(geometryApi, "rotate_", &QeIGeometryApi::rotate, transform, angle, cx, cy);
}
Expected<void> IGeometry::shearX_(Transform* transform, float angle, float y0) {
  return call_static<Action>(geometryApi, "shearX_", &QeIGeometryApi::shearX, transform, angle, y0);
}
Expected<void> IGeometry::shearY_(Transform* transform, float angle, float x0) {
  return call_static<Action>(geometryApi, "shearY_", &QeIGeometryApi::shearY, transform, angle, x0);
}
Expected<void> IGeometry::multiply_(Transform* transform, const Transform* other) {
  return call_static<Action>(geometryApi, "multiply_", &QeIGeometryApi::multiply, transform, other);
}
Expected<void> IGeometry::invert_(Transform* transform) {
  return call_static<Action>(geometryApi, "invert_", &QeIGeometryApi::invert, transform);
}

Expected<void> IGeometryPriv::combine_(Transform* transform, const std::string& text) {
  const _qeString record = engine::detail::engine_text(text);
  return call_static<Action>(geometryPrivApi, "combine_", &QeIGeometryApi::combine, transform,
                             static_cast<_qeReference*>(nullptr), &record);
}
Expected<void> IGeometryPriv::transformCenterEllipticArc_(const Transform* transform, const CenterEllipticArc* input,
                                                          CenterEllipticArc* output) {
  return call_static<Action>(geometryPrivApi, "transformCenterEllipticArc_",
                             &QeIGeometryApi::transformCenterEllipticArc, transform, input, output);
}
Expected<void> IGeometryPriv::decompose_(const Transform* transform, TransformDecomposition* decomposition) {
  return call_static<Action>(geometryPrivApi, "decompose_", &QeIGeometryApi::decompose, transform, decomposition);
}
Expected<bool> IGeometryPriv::isInvertible_(const Transform* transform) {
  return call_static<Truth>(geometryPrivApi, "isInvertible_", &QeIGeometryApi::isInvertible, transform);
}

Expected<void> IMeasurement::parse_(Measurement* measurement, const std::string& text) {
  const _qeString record = engine::detail::engine_text(text);
  return call_static<Action>(measurementApi, "parse_", &QeIMeasurementApi::parse, measurement,
                             static_cast<_qeReference*>(nullptr), &record);
}
Expected<bool> IMeasurement::isCompatible_(const Measurement* a, const Measurement* b) {
  return call_static<Truth>(measurementApi, "isCompatible_", &QeIMeasurementApi::isCompatible, a, b);
}
Expected<void> IMeasurement::convert_(const Measurement* a, const Measurement* b, double* result) {
  return call_static<Action>(measurementApi, "convert_", &QeIMeasurementApi::convert, a, b, result);
}
Expected<void> IMeasurement::add_(Measurement* a, const Measurement* b) {
  return call_static<Action>(measurementApi, "add_", &QeIMeasurementApi::add, a, b);
}
Expected<void> IMeasurement::subtract_(Measurement* a, const Measurement* b) {
  return call_static<Action>(measurementApi, "subtract_", &QeIMeasurementApi::subtract, a, b);
}
Expected<void> IMeasurement::multiply_(Measurement* a, const Measurement* b) {
  return call_static<Action>(measurementApi, "multiply_", &QeIMeasurementApi::multiply, a, b);
}
Expected<void> IMeasurement::divide_(Measurement* a, const Measurement* b) {
  return call_static<Action>(measurementApi, "divide_", &QeIMeasurementApi::divide, a, b);
}

}  // namespace velinor::ink
