// The geometry records of shape primitives, passed to and from the engine byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "velinor/ink/geometry.h"

namespace velinor::shape {

enum class ShapeDecorationType : int32_t { NONE = 0, ARROW_HEAD = 1 };

struct ShapeLineData {
  ink::Point p1;
  ink::Point p2;
};

struct ShapeDecoratedLineData {
  ShapeLineData line;
  ShapeDecorationType p1Decoration;
  ShapeDecorationType p2Decoration;
};

struct ShapeEllipticArcData {
  ink::Point center;
  float minorRadius;
  float majorRadius;
  float orientation;
  float startAngle;
  float sweepAngle;
};

struct ShapeDecoratedEllipticArcData {
  ShapeEllipticArcData arc;
  ShapeDecorationType firstDecoration;
  ShapeDecorationType lastDecoration;
};

// No pointers: the same layout on every ABI.
static_assert(sizeof(ShapeLineData) == 16 && sizeof(ShapeDecoratedLineData) == 24);
static_assert(sizeof(ShapeEllipticArcData) == 28 && sizeof(ShapeDecoratedEllipticArcData) == 36);
static_assert(offsetof(ShapeDecoratedLineData, p2Decoration) == 20);
static_assert(offsetof(ShapeEllipticArcData, majorRadius) == 12);
static_assert(offsetof(ShapeDecoratedEllipticArcData, lastDecoration) == 32);

}  // namespace velinor::shape
