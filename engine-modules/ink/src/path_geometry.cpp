// Path and polyline buffers, shapes as path commands, the SVG command and flattening adapters, bounds and the
// point at a path parameter.
#include "path_geometry.h"

#include "ink_object.h"
#include "tables.h"

namespace ink {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
// Quadratic and arc pieces deeper than this count as flat, so that a huge radius cannot subdivide without end.
constexpr int kMaxCurveDepth = 14;
constexpr int kMaxCubicDepth = 10;

// ---- buffers

template <typename T>
bool growTo(Context* context, T*& array, uint32_t capacity, uint32_t needed, uint32_t* grown) {
  if (needed <= capacity) {
    *grown = capacity;
    return true;
  }
  uint64_t size = uint64_t{capacity} + capacity / 2;
  if (size < needed) size = needed;
  if (size > 0xFFFFFFFFu / sizeof(T)) return false;
  void* block = services(context)->memory->reallocateArray(context, array, sizeof(T), static_cast<uint32_t>(size));
  if (!block) return false;
  array = static_cast<T*>(block);
  *grown = static_cast<uint32_t>(size);
  return true;
}

uint32_t pathEnd(const PathBuffer* b) { return b->subpathCount ? b->subpathEnds[b->subpathCount - 1] : 0; }
uint32_t polyEnd(const PolylineBuffer* b) { return b->subpathCount ? b->subpathEnds[b->subpathCount - 1] : 0; }

bool pathRoom(Context* context, PathBuffer* b, uint32_t more) {
  const uint64_t needed = uint64_t{pathEnd(b)} + more;
  if (needed > 0xFFFFFFFFu) return false;
  uint32_t tagCapacity, pointCapacity;
  if (!growTo(context, b->tags, b->pointCapacity, static_cast<uint32_t>(needed), &tagCapacity)) return false;
  if (!growTo(context, b->points, b->pointCapacity, static_cast<uint32_t>(needed), &pointCapacity)) return false;
  b->pointCapacity = pointCapacity;
  return true;
}
bool polyRoom(Context* context, PolylineBuffer* b, uint32_t more) {
  const uint64_t needed = uint64_t{polyEnd(b)} + more;
  return needed <= 0xFFFFFFFFu &&
         growTo(context, b->points, b->pointCapacity, static_cast<uint32_t>(needed), &b->pointCapacity);
}
template <typename Buffer>
bool subpathRoom(Context* context, Buffer* b, uint32_t more) {
  const uint64_t needed = uint64_t{b->subpathCount} + more;
  return needed <= 0xFFFFFFFFu &&
         growTo(context, b->subpathEnds, b->subpathCapacity, static_cast<uint32_t>(needed), &b->subpathCapacity);
}

PathBuffer* path(void* b) { return static_cast<PathBuffer*>(b); }
PolylineBuffer* poly(void* b) { return static_cast<PolylineBuffer*>(b); }

int32_t pathInit(Context*, void* b) {
  *path(b) = {};
  return 1;
}
int32_t pathFree(Context* context, void* b) {
  release(context, path(b)->tags);
  release(context, path(b)->points);
  release(context, path(b)->subpathEnds);
  *path(b) = {};
  return 1;
}
int32_t pathClear(Context*, void* b) {
  path(b)->subpathCount = 0;
  return 1;
}
int32_t pathReserve(Context* context, void* b, uint32_t subpaths, uint32_t points) {
  return subpathRoom(context, path(b), subpaths) && pathRoom(context, path(b), points);
}
int32_t pathBegin(Context* context, void* b) {
  PathBuffer* p = path(b);
  if (!subpathRoom(context, p, 1)) return 0;
  p->subpathEnds[p->subpathCount] = pathEnd(p);
  ++p->subpathCount;
  return 1;
}
// Stores points with their tags in the current subpath; all or nothing.
bool pathStore(Context* context, PathBuffer* p, const char* tags, const QeInkPoint* points, uint32_t n) {
  if (!p->subpathCount || !pathRoom(context, p, n)) return false;
  uint32_t& end = p->subpathEnds[p->subpathCount - 1];
  for (uint32_t i = 0; i < n; ++i) {
    p->tags[end + i] = static_cast<unsigned char>(tags[i]);
    p->points[end + i] = points[i];
  }
  end += n;
  return true;
}
unsigned char lastTag(const PathBuffer* p) {
  const uint32_t end = pathEnd(p);
  return end ? p->tags[end - 1] : 0;
}
int32_t pathExtend(Context* context, void* b, uint32_t n) {
  PathBuffer* p = path(b);
  if (n > 65535 || !p->subpathCount || !pathRoom(context, p, n)) return 0;
  uint32_t& end = p->subpathEnds[p->subpathCount - 1];
  const uint32_t first = p->subpathCount > 1 ? p->subpathEnds[p->subpathCount - 2] : 0;
  for (uint32_t i = 0; i < n; ++i) {
    p->tags[end + i] = end + i == first ? 'M' : 'L';
    p->points[end + i] = {0, 0};
  }
  end += n;
  return 1;
}
int32_t pathAddPoint(Context* context, void* b, float x, float y) {
  PathBuffer* p = path(b);
  if (!p->subpathCount) return 0;
  const uint32_t first = p->subpathCount > 1 ? p->subpathEnds[p->subpathCount - 2] : 0;
  const QeInkPoint point = {x, y};
  return pathStore(context, p, pathEnd(p) == first ? "M" : "L", &point, 1);
}
int32_t pathMoveTo(Context* context, void* b, float x, float y) {
  const QeInkPoint point = {x, y};
  const uint32_t subpaths = path(b)->subpathCount;
  if (!pathBegin(context, b)) return 0;
  if (pathStore(context, path(b), "M", &point, 1)) return 1;
  path(b)->subpathCount = subpaths;
  return 0;
}
int32_t pathLineTo(Context* context, void* b, int32_t, float x, float y, float) {
  const QeInkPoint point = {x, y};
  return pathStore(context, path(b), "L", &point, 1);
}
int32_t pathCubicTo(Context* context, void* b, float c1x, float c1y, float c2x, float c2y, float x, float y) {
  const QeInkPoint points[3] = {{c1x, c1y}, {c2x, c2y}, {x, y}};
  return pathStore(context, path(b), "C.:", points, 3);
}
int32_t pathSmoothCubicTo(Context* context, void* b, float c2x, float c2y, float x, float y) {
  const unsigned char last = lastTag(path(b));
  const char tags[2] = {'S', last == ':' || last == '+' || last == '-' ? '+' : '-'};
  const QeInkPoint points[2] = {{c2x, c2y}, {x, y}};
  return pathStore(context, path(b), tags, points, 2);
}
int32_t pathQuadTo(Context* context, void* b, float cx, float cy, float x, float y) {
  const QeInkPoint points[2] = {{cx, cy}, {x, y}};
  return pathStore(context, path(b), "Qd", points, 2);
}
int32_t pathSmoothQuadTo(Context* context, void* b, float x, float y) {
  const unsigned char last = lastTag(path(b));
  const char tag = last == 'd' || last == 't' || last == 'p' || last == 'P' || last == 'T' ? 'T' : 'P';
  const QeInkPoint point = {x, y};
  return pathStore(context, path(b), &tag, &point, 1);
}
int32_t pathArcTo(Context* context, void* b, int32_t largeArc, int32_t sweep, float rx, float ry, float phi, float x,
                  float y) {
  const char tags[3] = {'A', largeArc ? 'O' : 'o', sweep ? ')' : '('};
  const QeInkPoint points[3] = {{rx, ry}, {phi, 0}, {x, y}};
  return pathStore(context, path(b), tags, points, 3);
}
int32_t pathClose(Context* context, void* b) {
  const QeInkPoint point = {0, 0};
  return pathStore(context, path(b), "Z", &point, 1);
}

const BufferOps kPathBufferOps = {
    pathInit,
    pathFree,
    pathClear,
    pathReserve,
    pathBegin,
    pathExtend,
    pathAddPoint,
    {pathMoveTo, pathLineTo, pathCubicTo, pathSmoothCubicTo, pathQuadTo, pathSmoothQuadTo, pathArcTo, pathClose},
};

int32_t polyInit(Context*, void* b) {
  *poly(b) = {};
  return 1;
}
int32_t polyFree(Context* context, void* b) {
  release(context, poly(b)->points);
  release(context, poly(b)->subpathEnds);
  *poly(b) = {};
  return 1;
}
int32_t polyClear(Context*, void* b) {
  poly(b)->subpathCount = 0;
  return 1;
}
int32_t polyReserve(Context* context, void* b, uint32_t subpaths, uint32_t points) {
  return subpathRoom(context, poly(b), subpaths) && polyRoom(context, poly(b), points);
}
int32_t polyBegin(Context* context, void* b) {
  PolylineBuffer* p = poly(b);
  if (!subpathRoom(context, p, 1)) return 0;
  p->subpathEnds[p->subpathCount] = polyEnd(p);
  ++p->subpathCount;
  return 1;
}
int32_t polyExtend(Context* context, void* b, uint32_t n) {
  PolylineBuffer* p = poly(b);
  if (n > 65535 || !p->subpathCount || !polyRoom(context, p, n)) return 0;
  uint32_t& end = p->subpathEnds[p->subpathCount - 1];
  for (uint32_t i = 0; i < n; ++i) p->points[end + i] = {0, 0};
  end += n;
  return 1;
}
int32_t polyAddPoint(Context* context, void* b, float x, float y) {
  PolylineBuffer* p = poly(b);
  if (!p->subpathCount || !polyRoom(context, p, 1)) return 0;
  p->points[p->subpathEnds[p->subpathCount - 1]++] = {x, y};
  return 1;
}
int32_t polyMoveTo(Context* context, void* b, float x, float y) {
  const uint32_t subpaths = poly(b)->subpathCount;
  if (!polyBegin(context, b)) return 0;
  if (polyAddPoint(context, b, x, y)) return 1;
  poly(b)->subpathCount = subpaths;
  return 0;
}
int32_t polyLineTo(Context* context, void* b, int32_t, float x, float y, float) { return polyAddPoint(context, b, x, y); }

const BufferOps kPolylineBufferOps = {
    polyInit,    polyFree,     polyClear, polyReserve,
    polyBegin,   polyExtend,   polyAddPoint,
    {polyMoveTo, polyLineTo, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

// ---- shapes as commands

int32_t moveTo(Context* c, const PathCommandSink* s, void* u, float x, float y) {
  return s->moveTo && s->moveTo(c, u, x, y);
}
int32_t lineTo(Context* c, const PathCommandSink* s, void* u, float x, float y) {
  return s->lineTo && s->lineTo(c, u, -1, x, y, 0);
}
int32_t arcTo(Context* c, const PathCommandSink* s, void* u, int32_t large, int32_t sweep, float rx, float ry, float phi,
              float x, float y) {
  return s->arcTo && s->arcTo(c, u, large, sweep, rx, ry, phi, x, y);
}
int32_t closePath(Context* c, const PathCommandSink* s, void* u) { return s->closePath && s->closePath(c, u); }

int32_t emitPath(Context* c, const void* shape, const PathCommandSink* s, void* u) {
  const auto* p = static_cast<const PathBuffer*>(shape);
  const uint32_t end = pathEnd(p);
  const QeInkPoint* q = p->points;
  for (uint32_t i = 0; i < end;) {
    const unsigned char tag = p->tags[i];
    auto has = [&](uint32_t n) { return i + n <= end; };
    int32_t ok = 0;
    switch (tag) {
      case 'M': ok = moveTo(c, s, u, q[i].x, q[i].y), i += 1; break;
      case 'L': ok = lineTo(c, s, u, q[i].x, q[i].y), i += 1; break;
      case 'C':
        if (!has(3)) return 0;
        ok = s->cubicTo && s->cubicTo(c, u, q[i].x, q[i].y, q[i + 1].x, q[i + 1].y, q[i + 2].x, q[i + 2].y);
        i += 3;
        break;
      case 'S':
        if (!has(2)) return 0;
        ok = s->smoothCubicTo && s->smoothCubicTo(c, u, q[i].x, q[i].y, q[i + 1].x, q[i + 1].y);
        i += 2;
        break;
      case 'Q':
        if (!has(2)) return 0;
        ok = s->quadTo && s->quadTo(c, u, q[i].x, q[i].y, q[i + 1].x, q[i + 1].y);
        i += 2;
        break;
      case 'P':
      case 'T': ok = s->smoothQuadTo && s->smoothQuadTo(c, u, q[i].x, q[i].y), i += 1; break;
      case 'A':
        if (!has(3)) return 0;
        ok = arcTo(c, s, u, p->tags[i + 1] == 'O', p->tags[i + 2] == ')', q[i].x, q[i].y, q[i + 1].x, q[i + 2].x,
                   q[i + 2].y);
        i += 3;
        break;
      case 'Z': ok = closePath(c, s, u), i += 1; break;
      default: return 0;
    }
    if (!ok) return 0;
  }
  return 1;
}

int32_t emitPolyline(Context* c, const void* shape, const PathCommandSink* s, void* u) {
  const auto* p = static_cast<const PolylineBuffer*>(shape);
  uint32_t start = 0;
  for (uint32_t k = 0; k < p->subpathCount; ++k) {
    const uint32_t end = p->subpathEnds[k];
    for (uint32_t i = start; i < end; ++i)
      if (!(i == start ? moveTo(c, s, u, p->points[i].x, p->points[i].y) : lineTo(c, s, u, p->points[i].x, p->points[i].y)))
        return 0;
    start = end;
  }
  return 1;
}

int32_t emitLine(Context* c, const void* shape, const PathCommandSink* s, void* u) {
  const auto* l = static_cast<const LineSegmentRecord*>(shape);
  return moveTo(c, s, u, l->x0, l->y0) && lineTo(c, s, u, l->x1, l->y1);
}
int32_t emitCubic(Context* c, const void* shape, const PathCommandSink* s, void* u) {
  const auto* q = static_cast<const CubicRecord*>(shape);
  return moveTo(c, s, u, q->x0, q->y0) && s->cubicTo && s->cubicTo(c, u, q->c1x, q->c1y, q->c2x, q->c2y, q->x1, q->y1);
}
int32_t emitQuad(Context* c, const void* shape, const PathCommandSink* s, void* u) {
  const auto* q = static_cast<const QuadRecord*>(shape);
  return moveTo(c, s, u, q->x0, q->y0) && s->quadTo && s->quadTo(c, u, q->cx, q->cy, q->x1, q->y1);
}
int32_t emitEndpointArc(Context* c, const void* shape, const PathCommandSink* s, void* u) {
  const auto* a = static_cast<const EndpointArcRecord*>(shape);
  return moveTo(c, s, u, a->x0, a->y0) && arcTo(c, s, u, a->largeArc, a->sweep, a->rx, a->ry, a->phi, a->x1, a->y1);
}
EndpointArcRecord endpointOf(const CenterEllipticArc& a) {
  double x0, y0, x1, y1;
  pointOnArc(a, a.startAngle, &x0, &y0);
  pointOnArc(a, static_cast<double>(a.startAngle) + a.sweepAngle, &x1, &y1);
  return {static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1), static_cast<float>(y1), a.rx, a.ry,
          a.phi, std::fabs(static_cast<double>(a.sweepAngle)) > kPi ? 1 : 0, a.sweepAngle >= 0 ? 1 : 0};
}
int32_t emitCentreArc(Context* c, const void* shape, const PathCommandSink* s, void* u) {
  const EndpointArcRecord e = endpointOf(*static_cast<const CenterEllipticArc*>(shape));
  return emitEndpointArc(c, &e, s, u);
}
int32_t emitBox(Context* c, const void* shape, const PathCommandSink* s, void* u) {
  const auto* b = static_cast<const BoxRecord*>(shape);
  return moveTo(c, s, u, b->x, b->y) && lineTo(c, s, u, b->x + b->width, b->y) &&
         lineTo(c, s, u, b->x + b->width, b->y + b->height) && lineTo(c, s, u, b->x, b->y + b->height) &&
         closePath(c, s, u);
}
int32_t emitEllipse(Context* c, const void* shape, const PathCommandSink* s, void* u) {
  const auto* e = static_cast<const EllipseRecord*>(shape);
  return moveTo(c, s, u, e->cx + e->rx, e->cy) && arcTo(c, s, u, 0, 1, e->rx, e->ry, 0, e->cx + e->rx, e->cy) &&
         closePath(c, s, u);
}
int32_t emitCircle(Context* c, const void* shape, const PathCommandSink* s, void* u) {
  const auto* k = static_cast<const Circle*>(shape);
  const EllipseRecord e = {k->cx, k->cy, k->r, k->r};
  return emitEllipse(c, &e, s, u);
}
int32_t emitCornerBox(Context* c, const void* shape, const PathCommandSink* s, void* u) {
  const auto* b = static_cast<const CornerBoxRecord*>(shape);
  float rx = b->rx > 0 ? b->rx : b->ry, ry = b->ry > 0 ? b->ry : b->rx;
  if (rx <= 0 || ry <= 0) {
    const BoxRecord box = {b->x, b->y, b->width, b->height};
    return emitBox(c, &box, s, u);
  }
  const float x = b->x, y = b->y, w = b->width, h = b->height, hw = w / 2, hh = h / 2;
  if (rx >= hw && ry >= hh) {
    const EllipseRecord e = {x + hw, y + hh, hw, hh};
    return emitEllipse(c, &e, s, u);
  }
  if (rx >= hw)
    return moveTo(c, s, u, x, y + ry) && arcTo(c, s, u, 0, 1, hw, ry, 0, x + w, y + ry) &&
           lineTo(c, s, u, x + w, y + h - ry) && arcTo(c, s, u, 0, 1, hw, ry, 0, x, y + h - ry) && closePath(c, s, u);
  if (ry >= hh)
    return moveTo(c, s, u, x + w - rx, y) && arcTo(c, s, u, 0, 1, rx, hh, 0, x + w - rx, y + h) &&
           lineTo(c, s, u, x + rx, y + h) && arcTo(c, s, u, 0, 1, rx, hh, 0, x + rx, y) && closePath(c, s, u);
  return moveTo(c, s, u, x + w - rx, y) && arcTo(c, s, u, 0, 1, rx, ry, 0, x + w, y + ry) &&
         lineTo(c, s, u, x + w, y + h - ry) && arcTo(c, s, u, 0, 1, rx, ry, 0, x + w - rx, y + h) &&
         lineTo(c, s, u, x + rx, y + h) && arcTo(c, s, u, 0, 1, rx, ry, 0, x, y + h - ry) &&
         lineTo(c, s, u, x, y + ry) && arcTo(c, s, u, 0, 1, rx, ry, 0, x + rx, y) && closePath(c, s, u);
}

// ---- bounds

constexpr Bounds kEmptyBounds = {kFloatMax, kFloatMax, -kFloatMax, -kFloatMax};
void widen(Bounds* b, float x, float y) {
  if (x < b->minX) b->minX = x;
  if (x > b->maxX) b->maxX = x;
  if (y < b->minY) b->minY = y;
  if (y > b->maxY) b->maxY = y;
}
void widenX(Bounds* b, float x) {
  if (x < b->minX) b->minX = x;
  if (x > b->maxX) b->maxX = x;
}
void widenY(Bounds* b, float y) {
  if (y < b->minY) b->minY = y;
  if (y > b->maxY) b->maxY = y;
}

// Extremes of one axis of a cubic strictly inside (0, 1), in floats.
template <typename Widen>
void cubicAxis(float p0, float c1, float c2, float p3, Widen widenAxis) {
  const float lo = std::fmin(p0, p3), hi = std::fmax(p0, p3);
  if (c1 >= lo && c1 <= hi && c2 >= lo && c2 <= hi) return;
  const float a = p3 - p0 - 3 * (c2 - c1), b = (c2 - c1) - (c1 - p0), c = c1 - p0;
  auto at = [&](float t) {
    if (t > 0 && t < 1) widenAxis(p0 + 3 * c * t + 3 * b * t * t + a * t * t * t);
  };
  if (a == 0) {
    if (b != 0) at(-c / (2 * b));
    return;
  }
  const float disc = b * b - a * c;
  if (disc == 0) {
    at(-b / a);
  } else if (disc > 0) {
    const float root = static_cast<float>(std::sqrt(static_cast<double>(disc)));
    at((-b + root) / a);
    at((-b - root) / a);
  }
}
template <typename Widen>
void quadAxis(float p0, float c, float p1, Widen widenAxis) {
  const float lo = std::fmin(p0, p1), hi = std::fmax(p0, p1);
  if (c >= lo && c <= hi) return;
  const float d = p0 - 2 * c + p1;
  if (d == 0) return;
  const float t = (p0 - c) / d;
  if (t > 0 && t < 1) widenAxis((1 - t) * (1 - t) * p0 + 2 * t * (1 - t) * c + t * t * p1);
}

void cubicBounds(const CubicRecord& q, Bounds* b) {
  widen(b, q.x0, q.y0);
  widen(b, q.x1, q.y1);
  cubicAxis(q.x0, q.c1x, q.c2x, q.x1, [&](float v) { widenX(b, v); });
  cubicAxis(q.y0, q.c1y, q.c2y, q.y1, [&](float v) { widenY(b, v); });
}
void quadBounds(const QuadRecord& q, Bounds* b) {
  widen(b, q.x0, q.y0);
  widen(b, q.x1, q.y1);
  quadAxis(q.x0, q.cx, q.x1, [&](float v) { widenX(b, v); });
  quadAxis(q.y0, q.cy, q.y1, [&](float v) { widenY(b, v); });
}

// Arc bounds: the end points and the axis extremes that the sweep passes.
void arcBounds(const CenterEllipticArc& a, const EndpointArcRecord* ends, Bounds* b) {
  const double phi = a.phi, rx = a.rx, ry = a.ry;
  double xa, ya;
  if (phi == 0) {
    xa = 0;
    ya = kPi / 2;
  } else {
    xa = -std::atan2(ry * std::tan(phi), rx);
    ya = std::atan2(ry, rx * std::tan(phi));
  }
  const double extremes[4] = {xa, kPi + xa, ya, kPi + ya};
  const double t1 = a.startAngle, t2 = t1 + a.sweepAngle;
  const double lo = std::fmin(t1, t2), hi = std::fmax(t1, t2);
  bool counts[4];
  int counted = 0;
  for (int i = 0; i < 4; ++i) {
    double e = extremes[i];
    if (e < lo)
      e += kTwoPi;
    else if (e > hi)
      e -= kTwoPi;
    counts[i] = e >= lo && e <= hi;
    counted += counts[i];
  }
  if (counted == 4) {
    const double c = std::cos(phi), s = std::sin(phi);
    const double hx = std::sqrt(rx * rx * c * c + ry * ry * s * s), hy = std::sqrt(rx * rx * s * s + ry * ry * c * c);
    widen(b, static_cast<float>(a.cx - hx), static_cast<float>(a.cy - hy));
    widen(b, static_cast<float>(a.cx + hx), static_cast<float>(a.cy + hy));
    return;
  }
  if (ends) {
    widen(b, ends->x0, ends->y0);
    widen(b, ends->x1, ends->y1);
  } else {
    double x, y;
    pointOnArc(a, t1, &x, &y);
    widen(b, static_cast<float>(x), static_cast<float>(y));
    pointOnArc(a, t2, &x, &y);
    widen(b, static_cast<float>(x), static_cast<float>(y));
  }
  for (int i = 0; i < 4; ++i) {
    if (!counts[i]) continue;
    double x, y;
    pointOnArc(a, extremes[i], &x, &y);
    if (i < 2)
      widenX(b, static_cast<float>(x));
    else
      widenY(b, static_cast<float>(y));
  }
}

struct BoundsSinkState {
  Bounds* out;
  uint8_t first;
};
BoundsSinkState* bss(void* u) { return static_cast<BoundsSinkState*>(u); }
int32_t boundsMove(Context*, void* u, float, float) {
  bss(u)->first = 1;
  return 1;
}
int32_t boundsLine(Context*, void* u, const LineSegmentRecord* l) {
  if (bss(u)->first) widen(bss(u)->out, l->x0, l->y0);
  widen(bss(u)->out, l->x1, l->y1);
  bss(u)->first = 0;
  return 1;
}
int32_t boundsCubic(Context*, void* u, const CubicRecord* q) {
  cubicBounds(*q, bss(u)->out);
  bss(u)->first = 0;
  return 1;
}
int32_t boundsQuad(Context*, void* u, const QuadRecord* q) {
  quadBounds(*q, bss(u)->out);
  bss(u)->first = 0;
  return 1;
}
int32_t boundsArc(Context*, void* u, const EndpointArcRecord* e) {
  CenterEllipticArc a;
  endpointToCentre(*e, &a);
  arcBounds(a, e, bss(u)->out);
  bss(u)->first = 0;
  return 1;
}
int32_t boundsCentreArc(Context*, void* u, const CenterEllipticArc* a) {
  arcBounds(*a, nullptr, bss(u)->out);
  bss(u)->first = 0;
  return 1;
}
const SegmentSink kBoundsSink = {boundsMove, boundsLine, boundsCubic, boundsQuad, boundsArc, boundsCentreArc};

extern const PathCommandSink kSvgAdapter;

void boundsOfPath(Context* c, const void* shape, Bounds* out) {
  *out = kEmptyBounds;
  BoundsSinkState state = {out, 0};
  SvgCommandAdapter adapter = {&kBoundsSink, &state, 0, {0, 0}, {0, 0}, {}, {}};
  emitPath(c, shape, &kSvgAdapter, &adapter);
}
void boundsOfPolyline(Context* c, const void* shape, Bounds* out) {
  const auto* p = static_cast<const PolylineBuffer*>(shape);
  curves(c)->boundsOfPoints(c, p->points, polyEnd(p), out);
}
void boundsOfLine(Context*, const void* shape, Bounds* out) {
  const auto* l = static_cast<const LineSegmentRecord*>(shape);
  *out = {std::fmin(l->x0, l->x1), std::fmin(l->y0, l->y1), std::fmax(l->x0, l->x1), std::fmax(l->y0, l->y1)};
}
void boundsOfCubic(Context*, const void* shape, Bounds* out) {
  *out = kEmptyBounds;
  cubicBounds(*static_cast<const CubicRecord*>(shape), out);
}
void boundsOfQuad(Context*, const void* shape, Bounds* out) {
  *out = kEmptyBounds;
  quadBounds(*static_cast<const QuadRecord*>(shape), out);
}
void boundsOfEndpointArc(Context*, const void* shape, Bounds* out) {
  *out = kEmptyBounds;
  const auto* e = static_cast<const EndpointArcRecord*>(shape);
  CenterEllipticArc a;
  endpointToCentre(*e, &a);
  arcBounds(a, e, out);
}
void boundsOfCentreArc(Context*, const void* shape, Bounds* out) {
  *out = kEmptyBounds;
  arcBounds(*static_cast<const CenterEllipticArc*>(shape), nullptr, out);
}
void boundsOfBox(Context*, const void* shape, Bounds* out) {
  const auto* b = static_cast<const BoxRecord*>(shape);
  *out = {b->x, b->y, b->x + b->width, b->y + b->height};
}
void boundsOfCornerBox(Context*, const void* shape, Bounds* out) {
  const auto* b = static_cast<const CornerBoxRecord*>(shape);
  *out = {b->x, b->y, b->x + b->width, b->y + b->height};
}
void boundsOfCircle(Context*, const void* shape, Bounds* out) {
  const auto* k = static_cast<const Circle*>(shape);
  *out = {k->cx - k->r, k->cy - k->r, k->cx + k->r, k->cy + k->r};
}
void boundsOfEllipse(Context*, const void* shape, Bounds* out) {
  const auto* e = static_cast<const EllipseRecord*>(shape);
  *out = {e->cx - e->rx, e->cy - e->ry, e->cx + e->rx, e->cy + e->ry};
}

const ShapeOps kPathShape = {emitPath, boundsOfPath};
const ShapeOps kPolylineShape = {emitPolyline, boundsOfPolyline};
const ShapeOps kLineShape = {emitLine, boundsOfLine};
const ShapeOps kCubicShape = {emitCubic, boundsOfCubic};
const ShapeOps kQuadShape = {emitQuad, boundsOfQuad};
const ShapeOps kEndpointArcShape = {emitEndpointArc, boundsOfEndpointArc};
const ShapeOps kCentreArcShape = {emitCentreArc, boundsOfCentreArc};
const ShapeOps kBoxShape = {emitBox, boundsOfBox};
const ShapeOps kCornerBoxShape = {emitCornerBox, boundsOfCornerBox};
const ShapeOps kCircleShape = {emitCircle, boundsOfCircle};
const ShapeOps kEllipseShape = {emitEllipse, boundsOfEllipse};

// ---- SVG command adapter: commands become segments

SvgCommandAdapter* svg(void* u) { return static_cast<SvgCommandAdapter*>(u); }
int32_t svgMove(Context* c, void* u, float x, float y) {
  SvgCommandAdapter* a = svg(u);
  a->start = a->current = {x, y};
  a->lastKind = 1;
  return a->sink->moveTo ? a->sink->moveTo(c, a->user, x, y) : 1;
}
int32_t svgLine(Context* c, void* u, int32_t, float x, float y, float) {
  SvgCommandAdapter* a = svg(u);
  const LineSegmentRecord l = {a->current.x, a->current.y, x, y};
  a->current = {x, y};
  a->lastKind = 2;
  return a->sink->line(c, a->user, &l);
}
int32_t svgCubic(Context* c, void* u, float c1x, float c1y, float c2x, float c2y, float x, float y) {
  SvgCommandAdapter* a = svg(u);
  a->cubic = {a->current.x, a->current.y, x, y, c1x, c1y, c2x, c2y};
  a->current = {x, y};
  a->lastKind = 3;
  return a->sink->cubic(c, a->user, &a->cubic);
}
int32_t svgSmoothCubic(Context* c, void* u, float c2x, float c2y, float x, float y) {
  SvgCommandAdapter* a = svg(u);
  float c1x = a->current.x, c1y = a->current.y;
  if (a->lastKind == 3) {
    c1x = 2 * a->current.x - a->cubic.c2x;
    c1y = 2 * a->current.y - a->cubic.c2y;
  }
  return svgCubic(c, u, c1x, c1y, c2x, c2y, x, y);
}
int32_t svgQuad(Context* c, void* u, float cx, float cy, float x, float y) {
  SvgCommandAdapter* a = svg(u);
  a->quad = {a->current.x, a->current.y, x, y, cx, cy};
  a->current = {x, y};
  a->lastKind = 4;
  return a->sink->quad(c, a->user, &a->quad);
}
int32_t svgSmoothQuad(Context* c, void* u, float x, float y) {
  SvgCommandAdapter* a = svg(u);
  float cx = a->current.x, cy = a->current.y;
  if (a->lastKind == 4) {
    cx = 2 * a->current.x - a->quad.cx;
    cy = 2 * a->current.y - a->quad.cy;
  }
  return svgQuad(c, u, cx, cy, x, y);
}
int32_t svgArc(Context* c, void* u, int32_t large, int32_t sweep, float rx, float ry, float phi, float x, float y) {
  SvgCommandAdapter* a = svg(u);
  const EndpointArcRecord e = {a->current.x, a->current.y, x, y, rx, ry, phi, large, sweep};
  a->current = {x, y};
  a->lastKind = 5;
  return a->sink->arc(c, a->user, &e);
}
int32_t svgClose(Context* c, void* u) {
  SvgCommandAdapter* a = svg(u);
  const LineSegmentRecord l = {a->current.x, a->current.y, a->start.x, a->start.y};
  a->current = a->start;
  a->lastKind = 1;
  return a->sink->line(c, a->user, &l);
}
const PathCommandSink kSvgAdapter = {svgMove, svgLine, svgCubic, svgSmoothCubic, svgQuad, svgSmoothQuad, svgArc, svgClose};

// ---- flattening adapter: segments become commands, curves the downstream does not take become lines

FlatteningAdapter* flat(void* u) { return static_cast<FlatteningAdapter*>(u); }

bool flatEnough(Context* c, const FlatteningAdapter* a, QeInkPoint p, QeInkPoint from, QeInkPoint to) {
  return curves(c)->squaredDistanceToSegment(c, &p, &from, &to) < a->tolerance;
}
// A flat piece sends its end: inside the curve with the fraction at which it ends, at the end as the next index.
int32_t sendPieceEnd(Context* c, FlatteningAdapter* a, QeInkPoint p, double t, bool last) {
  return last ? a->sink->lineTo(c, a->user, a->counter + 1, p.x, p.y, 0)
              : a->sink->lineTo(c, a->user, a->counter, p.x, p.y, static_cast<float>(t));
}

int32_t flattenCubic(Context* c, FlatteningAdapter* a, const QeInkPoint q[4], double t0, double t1, int depth,
                     bool last) {
  if (depth > kMaxCubicDepth ||
      (flatEnough(c, a, q[1], q[0], q[3]) && flatEnough(c, a, q[2], q[0], q[3])))
    return sendPieceEnd(c, a, q[3], t1, last);
  auto mid = [](QeInkPoint u, QeInkPoint v) { return QeInkPoint{(u.x + v.x) / 2, (u.y + v.y) / 2}; };
  const QeInkPoint ab = mid(q[0], q[1]), bc = mid(q[1], q[2]), cd = mid(q[2], q[3]);
  const QeInkPoint abc = mid(ab, bc), bcd = mid(bc, cd), m = mid(abc, bcd);
  const QeInkPoint left[4] = {q[0], ab, abc, m}, right[4] = {m, bcd, cd, q[3]};
  const double tm = (t0 + t1) / 2;
  return flattenCubic(c, a, left, t0, tm, depth + 1, false) && flattenCubic(c, a, right, tm, t1, depth + 1, last);
}
int32_t flattenQuad(Context* c, FlatteningAdapter* a, const QeInkPoint q[3], double t0, double t1, int depth,
                    bool last) {
  if (depth > kMaxCurveDepth || flatEnough(c, a, q[1], q[0], q[2])) return sendPieceEnd(c, a, q[2], t1, last);
  auto mid = [](QeInkPoint u, QeInkPoint v) { return QeInkPoint{(u.x + v.x) / 2, (u.y + v.y) / 2}; };
  const QeInkPoint ab = mid(q[0], q[1]), bc = mid(q[1], q[2]), m = mid(ab, bc);
  const QeInkPoint left[3] = {q[0], ab, m}, right[3] = {m, bc, q[2]};
  const double tm = (t0 + t1) / 2;
  return flattenQuad(c, a, left, t0, tm, depth + 1, false) && flattenQuad(c, a, right, tm, t1, depth + 1, last);
}
QeInkPoint arcAt(const CenterEllipticArc& arc, double angle) {
  double x, y;
  pointOnArc(arc, angle, &x, &y);
  return {static_cast<float>(x), static_cast<float>(y)};
}
int32_t flattenArc(Context* c, FlatteningAdapter* a, const CenterEllipticArc& arc, double t0, double t1, int depth,
                   bool last) {
  const double start = arc.startAngle, sweep = arc.sweepAngle;
  const QeInkPoint from = arcAt(arc, start + sweep * t0), to = arcAt(arc, start + sweep * t1);
  const double tm = (t0 + t1) / 2;
  if (depth > kMaxCurveDepth || flatEnough(c, a, arcAt(arc, start + sweep * tm), from, to))
    return sendPieceEnd(c, a, last ? arcAt(arc, start + sweep) : to, t1, last);
  return flattenArc(c, a, arc, t0, tm, depth + 1, false) && flattenArc(c, a, arc, tm, t1, depth + 1, last);
}

// The first segment after a move opens the downstream's subpath at its start.
int32_t opening(Context* c, FlatteningAdapter* a, float x, float y) {
  return a->lastKind != 0 || (a->sink->moveTo && a->sink->moveTo(c, a->user, x, y));
}
int32_t finishSegment(FlatteningAdapter* a, QeInkPoint end, int32_t kind, int32_t result) {
  a->last = end;
  a->lastKind = kind;
  ++a->counter;
  return result;
}

int32_t flatMove(Context*, void* u, float, float) {
  flat(u)->lastKind = 0;
  flat(u)->counter = 0;
  return 1;
}
int32_t flatLine(Context* c, void* u, const LineSegmentRecord* l) {
  FlatteningAdapter* a = flat(u);
  if (!opening(c, a, l->x0, l->y0)) return 0;
  return finishSegment(a, {l->x1, l->y1}, 1, a->sink->lineTo(c, a->user, a->counter + 1, l->x1, l->y1, 0));
}
int32_t flatCubic(Context* c, void* u, const CubicRecord* q) {
  FlatteningAdapter* a = flat(u);
  if (!opening(c, a, q->x0, q->y0)) return 0;
  int32_t ok;
  const bool smooth = a->lastKind == 2 && q->c1x == (a->cubic.x1 - a->cubic.c2x) + a->last.x &&
                      q->c1y == (a->cubic.y1 - a->cubic.c2y) + a->last.y;
  if (smooth && a->sink->smoothCubicTo) {
    ok = a->sink->smoothCubicTo(c, a->user, q->c2x, q->c2y, q->x1, q->y1);
  } else if (a->sink->cubicTo) {
    ok = a->sink->cubicTo(c, a->user, q->c1x, q->c1y, q->c2x, q->c2y, q->x1, q->y1);
  } else {
    const QeInkPoint points[4] = {{q->x0, q->y0}, {q->c1x, q->c1y}, {q->c2x, q->c2y}, {q->x1, q->y1}};
    ok = flattenCubic(c, a, points, 0, 1, 0, true);
  }
  a->cubic = *q;
  return finishSegment(a, {q->x1, q->y1}, 2, ok);
}
int32_t flatQuad(Context* c, void* u, const QuadRecord* q) {
  FlatteningAdapter* a = flat(u);
  if (!opening(c, a, q->x0, q->y0)) return 0;
  int32_t ok;
  const bool smooth = a->lastKind == 3 && q->cx == (a->quad.x1 - a->quad.cx) + a->last.x &&
                      q->cy == (a->quad.y1 - a->quad.cy) + a->last.y;
  if (smooth && a->sink->smoothQuadTo) {
    ok = a->sink->smoothQuadTo(c, a->user, q->x1, q->y1);
  } else if (a->sink->quadTo) {
    ok = a->sink->quadTo(c, a->user, q->cx, q->cy, q->x1, q->y1);
  } else {
    const QeInkPoint points[3] = {{q->x0, q->y0}, {q->cx, q->cy}, {q->x1, q->y1}};
    ok = flattenQuad(c, a, points, 0, 1, 0, true);
  }
  a->quad = *q;
  return finishSegment(a, {q->x1, q->y1}, 3, ok);
}
int32_t flatCentreArc(Context* c, void* u, const CenterEllipticArc* arc) {
  FlatteningAdapter* a = flat(u);
  const EndpointArcRecord e = endpointOf(*arc);
  if (!opening(c, a, e.x0, e.y0)) return 0;
  const int32_t ok = a->sink->arcTo ? a->sink->arcTo(c, a->user, e.largeArc, e.sweep, e.rx, e.ry, e.phi, e.x1, e.y1)
                                    : flattenArc(c, a, *arc, 0, 1, 0, true);
  return finishSegment(a, {e.x1, e.y1}, 1, ok);
}
int32_t flatArc(Context* c, void* u, const EndpointArcRecord* e) {
  FlatteningAdapter* a = flat(u);
  if (!opening(c, a, e->x0, e->y0)) return 0;
  int32_t ok;
  if (a->sink->arcTo) {
    ok = a->sink->arcTo(c, a->user, e->largeArc, e->sweep, e->rx, e->ry, e->phi, e->x1, e->y1);
  } else {
    CenterEllipticArc arc;
    endpointToCentre(*e, &arc);
    ok = flattenArc(c, a, arc, 0, 1, 0, true);
  }
  return finishSegment(a, {e->x1, e->y1}, 1, ok);
}
const SegmentSink kFlatteningAdapter = {flatMove, flatLine, flatCubic, flatQuad, flatArc, flatCentreArc};

// ---- the point at a path parameter: each segment takes one unit of the parameter

struct ParameterState {
  float t;
  uint8_t found;
  QeInkPoint point;
};
ParameterState* ps(void* u) { return static_cast<ParameterState*>(u); }
int32_t take(void* u, QeInkPoint p) {
  ps(u)->point = p;
  ps(u)->found = 1;
  return 0;  // stops the replay
}
int32_t paramMove(Context*, void*, float, float) { return 1; }
int32_t paramLine(Context*, void* u, const LineSegmentRecord* l) {
  const float t = ps(u)->t;
  if (t > 1) return ps(u)->t -= 1, 1;
  return take(u, {l->x0 + (l->x1 - l->x0) * t, l->y0 + (l->y1 - l->y0) * t});
}
int32_t paramCubic(Context*, void* u, const CubicRecord* q) {
  const float t = ps(u)->t;
  if (t > 1) return ps(u)->t -= 1, 1;
  const float s = 1 - t, b0 = s * s * s, b1 = 3 * t * s * s, b2 = 3 * t * t * s, b3 = t * t * t;
  return take(u, {b0 * q->x0 + b1 * q->c1x + b2 * q->c2x + b3 * q->x1, b0 * q->y0 + b1 * q->c1y + b2 * q->c2y + b3 * q->y1});
}
int32_t paramQuad(Context*, void* u, const QuadRecord* q) {
  const float t = ps(u)->t;
  if (t > 1) return ps(u)->t -= 1, 1;
  const float s = 1 - t;
  return take(u, {s * s * q->x0 + 2 * t * s * q->cx + t * t * q->x1, s * s * q->y0 + 2 * t * s * q->cy + t * t * q->y1});
}
int32_t paramCentreArc(Context*, void* u, const CenterEllipticArc* a) {
  const float t = ps(u)->t;
  if (t > 1) return ps(u)->t -= 1, 1;
  return take(u, arcAt(*a, static_cast<double>(a->startAngle) + static_cast<double>(t) * a->sweepAngle));
}
int32_t paramArc(Context* c, void* u, const EndpointArcRecord* e) {
  CenterEllipticArc a;
  endpointToCentre(*e, &a);
  return paramCentreArc(c, u, &a);
}
const SegmentSink kParameterSink = {paramMove, paramLine, paramCubic, paramQuad, paramArc, paramCentreArc};

QeInkPoint pointAtPathParameter(Context* c, const PathBuffer* p, uint8_t* found, float t) {
  ParameterState state = {t, 0, {NAN, NAN}};
  SvgCommandAdapter adapter = {&kParameterSink, &state, 0, {0, 0}, {0, 0}, {}, {}};
  emitPath(c, p, &kSvgAdapter, &adapter);
  if (found) *found = state.found;
  return state.found ? state.point : QeInkPoint{NAN, NAN};
}

// ---- a polyline of the strokes of a stroke set, one subpath per stroke

int32_t polylineFromStrokeSet(Context* c, PolylineBuffer* out, void* set) {
  const auto* strokes = static_cast<const StrokeSetImpl*>(implementation(c, set, QE_ZOreStrokeSet));
  if (!strokes) return 0;
  const uint32_t count = strokes->getCount(c, set);
  if (!polyReserve(c, out, count, 0)) return 0;
  QeInkPoint* scratch = nullptr;
  uint32_t capacity = 0;
  int32_t ok = 1;
  for (uint32_t i = 0; ok && i < count; ++i) {
    uint8_t created = 0;
    void* item = strokes->getAt(c, set, i, &created);
    if (!item) {
      ok = 0;
      break;
    }
    const StrokeImpl& s = itemMethods(item)->stroke;
    const uint32_t n = s.getSampleCount(c, item);
    const QeInkPoint* points = s.isPointArrayCompatible(c, item) ? s.getPointArray(c, item) : nullptr;
    if (!points && n) {
      uint32_t grown;
      ok = growTo(c, scratch, capacity, n, &grown) && s.getPoints(c, item, 0, n, scratch);
      capacity = grown;
      points = scratch;
    }
    ok = ok && polyBegin(c, out) && polyReserve(c, out, 0, n);
    for (uint32_t k = 0; ok && k < n; ++k) ok = polyAddPoint(c, out, points[k].x, points[k].y);
    if (created) services(c)->types->discardObject(c, item);
  }
  release(c, scratch);
  return ok;
}

// ---- an ink of one "X", "Y" stroke per subpath of a polyline

void* inkFromPolyline(Context* c, const PolylineBuffer* p) {
  auto* format = static_cast<StrokeFormat*>(hold(c, makeXYFormat(c, nullptr)));
  if (!format) return nullptr;
  void* builder = hold(c, services(c)->types->createObjectWithArgument(c, QE_InkStrokeBuilder, format));
  drop(c, format);
  const QeInkModuleParameters parameters = {nullptr, 0};
  void* ink = builder ? services(c)->types->createObjectWithParams(c, QE_Ink, &parameters, sizeof parameters) : nullptr;
  if (!ink) {
    drop(c, builder);
    return nullptr;
  }
  const auto* b = methodsOf<StrokeBuilderMethods>(builder);
  uint32_t start = 0;
  for (uint32_t k = 0; k < p->subpathCount; ++k) {
    const uint32_t end = p->subpathEnds[k];
    bool ok = true;
    for (uint32_t i = start; ok && i < end; ++i) ok = b->addSampleA_f(c, builder, &p->points[i].x, 2) != 0;
    start = end;
    if (!ok) break;
    if (!b->getSampleCount(c, builder)) continue;  // an empty subpath makes no stroke
    void* stroke = b->createStroke(c, builder, 0, nullptr);
    b->clear(c, builder);
    if (!stroke) break;
    if (!inkMethods(static_cast<Ink*>(ink))->restoreStrokes(c, static_cast<Ink*>(ink), k, stroke)) {
      if (!services(c)->holds->getHoldCount(c, stroke)) services(c)->types->discardObject(c, stroke);
      break;
    }
  }
  drop(c, builder);
  return ink;
}

}  // namespace

void pointOnArc(const CenterEllipticArc& a, double angle, double* x, double* y) {
  const double c = std::cos(static_cast<double>(a.phi)), s = std::sin(static_cast<double>(a.phi));
  const double ct = std::cos(angle), st = std::sin(angle);
  *x = a.cx + a.rx * c * ct - a.ry * s * st;
  *y = a.cy + a.rx * s * ct + a.ry * c * st;
}

void endpointToCentre(const EndpointArcRecord& in, CenterEllipticArc* out) {
  const double phi = in.phi, c = std::cos(phi), s = std::sin(phi);
  double rx = in.rx, ry = in.ry;
  const double dx = (static_cast<double>(in.x0) - in.x1) / 2, dy = (static_cast<double>(in.y0) - in.y1) / 2;
  const double xp = c * dx + s * dy, yp = -s * dx + c * dy;
  const double lambda = xp * xp / (rx * rx) + yp * yp / (ry * ry);
  if (lambda > 1) {
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  }
  out->rx = static_cast<float>(rx);
  out->ry = static_cast<float>(ry);
  out->phi = in.phi;
  if (xp * xp < 1.1920928955078125e-7 && yp * yp < 1.1920928955078125e-7) {
    out->cx = static_cast<float>(in.x0 - c * rx);
    out->cy = static_cast<float>(in.y0 - s * rx);
    out->startAngle = 0;
    out->sweepAngle = 6.2831855f;
    return;
  }
  const double num = rx * rx * ry * ry - rx * rx * yp * yp - ry * ry * xp * xp;
  const double den = rx * rx * yp * yp + ry * ry * xp * xp;
  double k = std::sqrt(std::fmax(0.0, num / den));
  if ((in.largeArc != 0) == (in.sweep != 0)) k = -k;
  const double cxp = k * rx * yp / ry, cyp = -k * ry * xp / rx;
  out->cx = static_cast<float>(c * cxp - s * cyp + (static_cast<double>(in.x0) + in.x1) / 2);
  out->cy = static_cast<float>(s * cxp + c * cyp + (static_cast<double>(in.y0) + in.y1) / 2);
  const double t1 = std::atan2((yp - cyp) / ry, (xp - cxp) / rx);
  double dt = std::atan2((-yp - cyp) / ry, (-xp - cxp) / rx) - t1;
  if (in.sweep && dt < 0) dt += kTwoPi;
  if (!in.sweep && dt > 0) dt -= kTwoPi;
  out->startAngle = static_cast<float>(t1);
  out->sweepAngle = static_cast<float>(dt);
}

const GeometryBase kGeometryBase = {
    &kPathBufferOps,  &kPolylineBufferOps, &kPathShape,        &kPolylineShape, &kLineShape,
    &kCubicShape,     &kQuadShape,         &kEndpointArcShape, &kCentreArcShape, &kBoxShape,
    &kCornerBoxShape, &kCircleShape,       &kEllipseShape,     &kSvgAdapter,    &kFlatteningAdapter,
    pointAtPathParameter, polylineFromStrokeSet, inkFromPolyline,
};

}  // namespace ink
