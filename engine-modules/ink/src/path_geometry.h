// Paths of the ink module (internal interface QE_IGeometryBase, 3142): path and polyline buffers, path commands in
// the manner of SVG path data, segments, the adapters between them, shapes that emit themselves as commands, and
// the point at a path parameter.
#pragma once

#include "geometry.h"

namespace ink {

struct LineSegmentRecord {
  float x0, y0, x1, y1;
};
struct CubicRecord {
  float x0, y0, x1, y1, c1x, c1y, c2x, c2y;  // the end point comes before the controls
};
struct QuadRecord {
  float x0, y0, x1, y1, cx, cy;
};
struct EndpointArcRecord {
  float x0, y0, x1, y1, rx, ry, phi;
  int32_t largeArc, sweep;
};
struct EllipseRecord {
  float cx, cy, rx, ry;
};
struct BoxRecord {
  float x, y, width, height;
};
struct CornerBoxRecord {
  float x, y, width, height, rx, ry;
};

// Commands; each answers nonzero to go on and 0 to stop. A null slot is a command the sink does not take.
struct PathCommandSink {
  int32_t (*moveTo)(Context*, void* user, float x, float y);
  int32_t (*lineTo)(Context*, void* user, int32_t sourceIndex, float x, float y, float t);
  int32_t (*cubicTo)(Context*, void* user, float c1x, float c1y, float c2x, float c2y, float x, float y);
  int32_t (*smoothCubicTo)(Context*, void* user, float c2x, float c2y, float x, float y);
  int32_t (*quadTo)(Context*, void* user, float cx, float cy, float x, float y);
  int32_t (*smoothQuadTo)(Context*, void* user, float x, float y);
  int32_t (*arcTo)(Context*, void* user, int32_t largeArc, int32_t sweep, float rx, float ry, float phi, float x,
                   float y);
  int32_t (*closePath)(Context*, void* user);
};

struct SegmentSink {
  int32_t (*moveTo)(Context*, void* user, float x, float y);
  int32_t (*line)(Context*, void* user, const LineSegmentRecord*);
  int32_t (*cubic)(Context*, void* user, const CubicRecord*);
  int32_t (*quad)(Context*, void* user, const QuadRecord*);
  int32_t (*arc)(Context*, void* user, const EndpointArcRecord*);
  int32_t (*centreArc)(Context*, void* user, const CenterEllipticArc*);
};

// Every stored point has a tag byte at the same index; subpath i spans [end(i - 1), end(i)).
struct PathBuffer {
  unsigned char* tags;
  QeInkPoint* points;
  uint32_t pointCapacity;
  uint32_t* subpathEnds;
  uint32_t subpathCount;
  uint32_t subpathCapacity;
};
struct PolylineBuffer {
  QeInkPoint* points;
  uint32_t pointCapacity;
  uint32_t* subpathEnds;
  uint32_t subpathCapacity;
  uint32_t subpathCount;
};

// The 15 buffer functions: 0 only when an allocation fails (or an append has no subpath to go to).
struct BufferOps {
  int32_t (*init)(Context*, void* buffer);
  int32_t (*free)(Context*, void* buffer);
  int32_t (*clear)(Context*, void* buffer);
  int32_t (*reserve)(Context*, void* buffer, uint32_t subpaths, uint32_t points);
  int32_t (*beginSubpath)(Context*, void* buffer);
  int32_t (*extend)(Context*, void* buffer, uint32_t n);  // at most 65535 points at a time
  int32_t (*addPoint)(Context*, void* buffer, float x, float y);
  PathCommandSink commands;  // the buffer as user
};

struct ShapeOps {
  int32_t (*emit)(Context*, const void* shape, const PathCommandSink* sink, void* user);
  void (*bounds)(Context*, const void* shape, Bounds* out);
};

struct SvgCommandAdapter {
  const SegmentSink* sink;
  void* user;
  int32_t lastKind;
  QeInkPoint start;
  QeInkPoint current;
  CubicRecord cubic;
  QuadRecord quad;
};

struct FlatteningAdapter {
  const PathCommandSink* sink;
  void* user;
  double tolerance;  // compared with squared distances
  int32_t lastKind;
  int32_t counter;
  QeInkPoint last;
  CubicRecord cubic;
  QuadRecord quad;
};

struct GeometryBase {
  const BufferOps* pathBuffer;
  const BufferOps* polylineBuffer;
  const ShapeOps* pathShape;
  const ShapeOps* polylineShape;
  const ShapeOps* line;
  const ShapeOps* cubic;
  const ShapeOps* quad;
  const ShapeOps* endpointArc;
  const ShapeOps* centreArc;
  const ShapeOps* box;
  const ShapeOps* cornerBox;
  const ShapeOps* circle;
  const ShapeOps* ellipse;
  const PathCommandSink* svgAdapter;     // user: SvgCommandAdapter
  const SegmentSink* flatteningAdapter;  // user: FlatteningAdapter
  QeInkPoint (*pointAtPathParameter)(Context*, const PathBuffer*, uint8_t* found, float t);
  int32_t (*polylineFromStrokeSet)(Context*, PolylineBuffer* out, void* strokeSet);
  void* (*inkFromPolyline)(Context*, const PolylineBuffer*);
};
extern const GeometryBase kGeometryBase;
inline const GeometryBase* paths(Context*) { return &kGeometryBase; }

// The centre form of an end-point arc; coincident end points make a full ellipse.
void endpointToCentre(const EndpointArcRecord& in, CenterEllipticArc* out);
// The point of a centre-form arc at angle `angle`, in doubles.
void pointOnArc(const CenterEllipticArc& arc, double angle, double* x, double* y);

}  // namespace ink
