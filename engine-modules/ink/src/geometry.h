// Transform and curve geometry of the ink module: the working forms and the two internal tables
// (QE_ITransformGeometry 3140, QE_ICurveGeometry 3141).
#pragma once

#include "context.h"

namespace ink {

// x' = a·x + b·y + c, y' = d·x + e·y + f.
struct TransformMatrix {
  double a, b, c, d, e, f;
};

enum TransformDecompositionFlag : uint32_t {
  kDecomposeTranslate = 1,
  kDecomposeRotate = 2,
  kDecomposeScale = 4,
  kDecomposeSkewX = 8,
  kDecomposeSkewY = 16,
};

struct TransformDecompositionData {
  double tx, ty, rotate, sx, sy, skewX, skewY;
};

struct CenterEllipticArc {
  float cx, cy, rx, ry, phi, startAngle, sweepAngle;
};

struct Bounds {
  float minX, minY, maxX, maxY;
};

struct PointArray {
  QeInkPoint* points;
  uint32_t count;
  uint32_t capacity;
};

struct Circle {
  float cx, cy, r;
};

struct MatrixDecomposition2 {
  double angleU, sigma1, sigma2;
  int32_t sign1, sign2;
  double angleV;
};

using M = TransformMatrix;
struct TransformGeometry {
  void (*setIdentity)(Context*, M*);                                                   // 0
  void (*assign)(Context*, M*, const M*);                                              // 1
  void (*copyTo)(Context*, const M*, M*);                                              // 2
  void (*multiply)(Context*, M*, const M*);                                            // 3
  int32_t (*invert)(Context*, M*);                                                     // 4
  void (*invertGeneral)(Context*, M*);                                                 // 5
  void (*mapPointsStrided)(Context*, const M*, const float* xIn, uint32_t xInStride, const float* yIn,
                           uint32_t yInStride, float* xOut, uint32_t xOutStride, float* yOut, uint32_t yOutStride,
                           uint32_t count);                                            // 6
  void (*mapPoints)(Context*, const M*, const float* in, float* out, uint32_t count);  // 7
  void (*multiplyCoefficients)(Context*, M*, double, double, double, double, double, double);  // 8
  void (*translate)(Context*, M*, double tx, double ty);                               // 9
  void (*scale)(Context*, M*, double sx, double sy);                                   // 10
  void (*rotateCosSin)(Context*, M*, double cosine, double sine, double x0, double y0);  // 11
  void (*rotateCosSinInverse)(Context*, M*, double cosine, double sine, double x0, double y0);  // 12
  void (*skewXTangent)(Context*, M*, double t, double x0, double y0);                  // 13
  void (*skewYTangent)(Context*, M*, double t, double x0, double y0);                  // 14
  void (*rotate)(Context*, M*, double angle, double x0, double y0);                    // 15
  void (*rotateInverse)(Context*, M*, double angle, double x0, double y0);             // 16
  void (*skewX)(Context*, M*, double angle, double x0, double y0);                     // 17
  void (*skewY)(Context*, M*, double angle, double x0, double y0);                     // 18
  int32_t (*parseTransformList)(Context*, M*, const char* text, const char* end);     // 19
  int32_t (*decompose)(Context*, const M*, TransformDecompositionData*, uint32_t* flags, uint8_t preferSecond);
  void (*compose)(Context*, M*, const TransformDecompositionData*, uint32_t flags);     // 21
  void (*multiplyComposed)(Context*, M*, const TransformDecompositionData*, uint32_t flags);
  void (*composeInverse)(Context*, M*, const TransformDecompositionData*, uint32_t flags);
  void (*multiplyComposedInverse)(Context*, M*, const TransformDecompositionData*, uint32_t flags);
  int32_t (*transformCenterEllipticArc)(Context*, const M*, const CenterEllipticArc*, CenterEllipticArc*);  // 25
  int32_t (*equals)(Context*, const M*, const M*);                                     // 26
  int32_t (*decompositionsEqual)(Context*, const TransformDecompositionData*, uint32_t,
                                 const TransformDecompositionData*, uint32_t);         // 27
  int32_t (*isValid)(Context*, const M*);                                              // 28
  int32_t (*sanitize)(Context*, M*);                                                   // 29
  int32_t (*isInverseValid)(Context*, const M*);                                       // 30
};
extern const TransformGeometry kTransformGeometryTable;

struct CurveGeometry {
  void (*boundsOfPoints)(Context*, const QeInkPoint*, uint32_t, Bounds*);              // 0
  void (*extendBoundsWithPoints)(Context*, const QeInkPoint*, uint32_t, Bounds*);      // 1
  void (*boundsOfPolylineRange)(Context*, const QeInkPoint*, uint32_t first, uint32_t last, Bounds*, float tStart,
                                float tEnd);                                           // 2
  void (*extendBoundsWithPolylineRange)(Context*, const QeInkPoint*, uint32_t first, uint32_t last, Bounds*,
                                        float tStart, float tEnd);                     // 3
  int32_t (*convexHull)(Context*, const QeInkPoint*, uint32_t, PointArray*);           // 4
  int32_t (*clearMoments)(Context*, int32_t order, double*, double*, double*, double*, double*);  // 5
  void (*pointMoments)(Context*, const QeInkPoint*, uint32_t, int32_t order, double*, double*, double*, double*,
                       double*);                                                       // 6
  void (*polylineMoments)(Context*, const QeInkPoint*, uint32_t, int32_t order, double*, double*, double*, double*,
                          double*);                                                    // 7
  int32_t (*intersectLines)(Context*, double* x, double* y, double, double, double, double, double, double, double,
                            double);                                                   // 8
  int32_t (*intersectLinesF)(Context*, QeInkPoint*, float, float, float, float, float, float, float, float);  // 9
  int32_t (*intersectSegments)(Context*, double* x, double* y, double, double, double, double, double, double,
                               double, double);                                        // 10
  int32_t (*intersectSegmentsF)(Context*, QeInkPoint*, float, float, float, float, float, float, float, float);
  int32_t (*segmentCrossesPolygon)(Context*, const QeInkPoint*, const QeInkPoint*, const QeInkPoint*, uint32_t);
  int32_t (*intersectSegmentWithPolygon)(Context*, const QeInkPoint*, const QeInkPoint*, const QeInkPoint*,
                                         uint32_t, PointArray*);                       // 13
  int32_t (*pointInPolygon)(Context*, const QeInkPoint*, const QeInkPoint*, uint32_t, uint8_t* onBoundary);
  float (*polygonArea)(Context*, const QeInkPoint*, uint32_t);                         // 15
  int32_t (*intersectSegmentWithCircle)(Context*, const QeInkPoint*, const QeInkPoint*, const Circle*,
                                        QeInkPoint out[2]);                            // 16
  int32_t (*pointInCircle)(Context*, const QeInkPoint*, const Circle*);                // 17
  float (*polylineLength)(Context*, const QeInkPoint*, uint32_t);                      // 18
  float (*polylineRangeLength)(Context*, const QeInkPoint*, uint32_t first, uint32_t last, float tStart,
                               float tEnd);                                            // 19
  float (*squaredDistance)(Context*, const QeInkPoint*, const QeInkPoint*);            // 20
  float (*squaredDistanceToLine)(Context*, const QeInkPoint*, const QeInkPoint*, const QeInkPoint*);
  float (*squaredDistanceToSegment)(Context*, const QeInkPoint*, const QeInkPoint*, const QeInkPoint*);
  float (*squaredDistanceToPolyline)(Context*, const QeInkPoint*, const QeInkPoint*, uint32_t);
  float (*squaredDistanceToPolygon)(Context*, const QeInkPoint*, const QeInkPoint*, uint32_t);
  int32_t (*decomposeMatrix2)(Context*, double a, double b, double c, double d, MatrixDecomposition2*);  // 25
};
extern const CurveGeometry kCurveGeometryTable;

// The module's own code calls its geometry directly; the tables are what it publishes.
inline const TransformGeometry* transforms(Context*) { return &kTransformGeometryTable; }
inline const CurveGeometry* curves(Context*) { return &kCurveGeometryTable; }

int32_t parseTransformList(Context* context, TransformMatrix* m, const char* text, const char* end);

}  // namespace ink
