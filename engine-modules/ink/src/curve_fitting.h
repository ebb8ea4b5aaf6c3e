// Cubic Bézier fitting of sampled points within a tolerance (internal table 3183), appended to a path buffer.
#pragma once

#include "path_geometry.h"

namespace ink {

struct Vector2 {
  double x, y;
};
using TangentFn = Vector2 (*)(Context*, void* tangentContext, uint32_t index);

struct CurveFitter {
  const QeInkPoint* points;
  uint32_t pointCount;
  double* chordLengths;
  double* parameters;  // in one block with chordLengths
  PathBuffer* path;
  QeInkPoint* fittedPositions;  // optional
  void* tangentContext;
  TangentFn leftTangent;
  TangentFn rightTangent;
  TangentFn centerTangent;
};

struct CurveFitting {
  void (*setDefaultTangents)(Context*, CurveFitter*);
  int32_t (*prepare)(Context*, CurveFitter*, const QeInkPoint* points, uint32_t count, PathBuffer* path);
  void (*release)(Context*, CurveFitter*);
  int32_t (*fitRange)(Context*, CurveFitter*, uint32_t first, uint32_t last, double tolerance);
  int32_t (*fitPoints)(Context*, const QeInkPoint* points, uint32_t count, PathBuffer* path, double tolerance);
  int32_t (*fitRangeOnce)(Context*, CurveFitter*, uint32_t first, uint32_t last, double tolerance);
  int32_t (*fitPointsOnce)(Context*, const QeInkPoint* points, uint32_t count, PathBuffer* path, double tolerance);
};
extern const CurveFitting kCurveFitting;

}  // namespace ink
