// Geometry records of the ink interface and the engine's computations on them. The records are the
// engine's own (qe/ink.h): page millimetres, radians; a transform {a..f} maps (x, y) to
// (a·x + b·y + c, d·x + e·y + f), and A·B applies B first.
#pragma once

#include <cstdint>
#include <string>

#include "qe/ink.h"
#include "velinor/engine/expected.h"

namespace velinor::ink {

using Point = QeInkPoint;
using Rectangle = QeRectangle;
using Circle = QeCircle;
using Extent = _qeExtent;
using Transform = QeInkTransform;
using TransformDecomposition = QeTransformDecomposition;
using Measurement = QeMeasurement;
using CenterEllipticArc = QeCenterEllipticArc;
using EndpointEllipticArc = QeEndpointEllipticArc;
using LineSegment = QeLineSegment;
using Parallelogram = QeParallelogram;
using GlyphLines = QeGlyphLines;
using GlyphSlices = QeGlyphSlices;
using InkStyle = QeInkStyle;

static_assert(sizeof(Point) == 8 && sizeof(Rectangle) == 16 && sizeof(Circle) == 12 && sizeof(Extent) == 16);
static_assert(sizeof(Transform) == 24 && sizeof(TransformDecomposition) == 64 && sizeof(Measurement) == 96);

enum class TransformDecompositionFlag : uint32_t {
  TRANSLATE = 1,
  ROTATE = 2,
  SCALE = 4,
  SKEWX = 8,
  SKEWY = 16,
};
std::string to_string(TransformDecompositionFlag flag);

// Interface 3130, entries 0-7. Every method throws std::runtime_error without a configured context.
struct IGeometry {
  static engine::Expected<void> setIdentity_(Transform* transform);
  static engine::Expected<void> translate_(Transform* transform, float dx, float dy);
  static engine::Expected<void> scale_(Transform* transform, float sx, float sy);
  static engine::Expected<void> rotate_(Transform* transform, float angle, float cx, float cy);
  static engine::Expected<void> shearX_(Transform* transform, float angle, float y0);
  static engine::Expected<void> shearY_(Transform* transform, float angle, float x0);
  static engine::Expected<void> multiply_(Transform* transform, const Transform* other);
  static engine::Expected<void> invert_(Transform* transform);
};

// Interface 3130, entries 8-11.
struct IGeometryPriv {
  static engine::Expected<void> combine_(Transform* transform, const std::string& text);
  static engine::Expected<void> transformCenterEllipticArc_(const Transform* transform, const CenterEllipticArc* input,
                                                            CenterEllipticArc* output);
  static engine::Expected<void> decompose_(const Transform* transform, TransformDecomposition* decomposition);
  static engine::Expected<bool> isInvertible_(const Transform* transform);
};

// Interface 3135.
struct IMeasurement {
  static engine::Expected<void> parse_(Measurement* measurement, const std::string& text);
  static engine::Expected<bool> isCompatible_(const Measurement* a, const Measurement* b);
  static engine::Expected<void> convert_(const Measurement* a, const Measurement* b, double* result);
  static engine::Expected<void> add_(Measurement* a, const Measurement* b);
  static engine::Expected<void> subtract_(Measurement* a, const Measurement* b);
  static engine::Expected<void> multiply_(Measurement* a, const Measurement* b);
  static engine::Expected<void> divide_(Measurement* a, const Measurement* b);
};

}  // namespace velinor::ink
