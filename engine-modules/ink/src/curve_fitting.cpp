// Least-squares cubic fitting with reparameterisation by bisection, split at the point of largest error.
#include "curve_fitting.h"

#include "tables.h"

namespace ink {
namespace {

struct Cubic {
  Vector2 p[4];
};

Vector2 at(const CurveFitter* f, uint32_t i) { return {f->points[i].x, f->points[i].y}; }
Vector2 sub(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
Vector2 add(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
Vector2 scale(Vector2 a, double k) { return {a.x * k, a.y * k}; }
double dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
double length(Vector2 a) { return std::sqrt(dot(a, a)); }
// t scaled to length k; a zero tangent stays zero.
Vector2 along(Vector2 t, double k) {
  const double l = length(t);
  return l > 0 ? scale(t, k / l) : Vector2{0, 0};
}

Vector2 defaultLeft(Context*, void* context, uint32_t i) {
  const auto* f = static_cast<const CurveFitter*>(context);
  const Vector2 d = sub(at(f, i + 1), at(f, i));
  const double l = f->chordLengths[i + 1] - f->chordLengths[i];
  return l > 0 ? scale(d, 1 / l) : d;
}
Vector2 defaultRight(Context*, void* context, uint32_t i) {
  const auto* f = static_cast<const CurveFitter*>(context);
  const Vector2 d = sub(at(f, i - 1), at(f, i));
  const double l = f->chordLengths[i] - f->chordLengths[i - 1];
  return l > 0 ? scale(d, 1 / l) : d;
}
Vector2 defaultCenter(Context*, void* context, uint32_t i) {
  const auto* f = static_cast<const CurveFitter*>(context);
  const Vector2 v = scale(add(sub(at(f, i - 1), at(f, i)), sub(at(f, i), at(f, i + 1))), 0.5);
  const double l = length(v);
  return l != 0 ? scale(v, 1 / l) : v;
}

void setDefaultTangents(Context*, CurveFitter* f) {
  f->tangentContext = f;
  f->leftTangent = defaultLeft;
  f->rightTangent = defaultRight;
  f->centerTangent = defaultCenter;
}

int32_t prepare(Context* context, CurveFitter* f, const QeInkPoint* points, uint32_t count, PathBuffer* path) {
  f->points = points;
  f->pointCount = count;
  f->path = path;
  f->fittedPositions = nullptr;
  f->chordLengths = f->parameters = nullptr;
  setDefaultTangents(context, f);
  const uint32_t n = count ? count : 1;
  auto* block = static_cast<double*>(services(context)->memory->allocateArray(context, sizeof(double), 2 * n));
  if (!block) return 0;
  f->chordLengths = block;
  f->parameters = block + n;
  if (count) f->chordLengths[0] = 0;
  for (uint32_t i = 1; i < count; ++i) {
    const float dx = points[i].x - points[i - 1].x, dy = points[i].y - points[i - 1].y;
    f->chordLengths[i] = f->chordLengths[i - 1] + std::hypot(static_cast<double>(dx), static_cast<double>(dy));
  }
  return 1;
}

void releaseFitter(Context* context, CurveFitter* f) {
  release(context, f->chordLengths);
  f->chordLengths = f->parameters = nullptr;
}

Vector2 bezier(const Cubic& c, double u) {
  const double s = 1 - u, b0 = s * s * s, b1 = 3 * u * s * s, b2 = 3 * u * u * s, b3 = u * u * u;
  return {b0 * c.p[0].x + b1 * c.p[1].x + b2 * c.p[2].x + b3 * c.p[3].x,
          b0 * c.p[0].y + b1 * c.p[1].y + b2 * c.p[2].y + b3 * c.p[3].y};
}

bool degenerate(double l) { return std::fabs(l) <= std::fmax(std::fabs(l) * 4.440892098500626e-16, 2.220446049250313e-16); }

void uniform(CurveFitter* f, uint32_t first, uint32_t last) {
  for (uint32_t i = first + 1; i < last; ++i) f->parameters[i] = (i - first) * (1.0 / (last - first));
}

void chordParameters(CurveFitter* f, uint32_t first, uint32_t last) {
  f->parameters[first] = 0;
  const double l = f->chordLengths[last] - f->chordLengths[first];
  if (degenerate(l))
    uniform(f, first, last);
  else
    for (uint32_t i = first + 1; i < last; ++i)
      f->parameters[i] = f->parameters[i - 1] + (f->chordLengths[i] - f->chordLengths[i - 1]) / l;
  f->parameters[last] = 1;
}

Cubic generate(const CurveFitter* f, uint32_t first, uint32_t last, Vector2 t1, Vector2 t2) {
  Cubic c;
  c.p[0] = at(f, first);
  c.p[3] = at(f, last);
  double c11 = 0, c12 = 0, c22 = 0, x1 = 0, x2 = 0;
  for (uint32_t i = first; i <= last; ++i) {
    const double u = f->parameters[i], s = 1 - u;
    const double b0 = s * s * s, b1 = 3 * u * s * s, b2 = 3 * u * u * s, b3 = u * u * u;
    const Vector2 a1 = along(t1, b1), a2 = along(t2, b2);
    const Vector2 r = sub(at(f, i), add(add(scale(c.p[0], b0), scale(c.p[0], b1)), add(scale(c.p[3], b2), scale(c.p[3], b3))));
    c11 += dot(a1, a1);
    c12 += dot(a1, a2);
    c22 += dot(a2, a2);
    x1 += dot(r, a1);
    x2 += dot(r, a2);
  }
  const double det = c11 * c22 - c12 * c12;
  double left = det != 0 ? (x1 * c22 - x2 * c12) / det : 0;
  double right = det != 0 ? (c11 * x2 - c12 * x1) / det : 0;
  const double chord = length(sub(c.p[3], c.p[0]));
  if (left < 1e-6 * chord || right < 1e-6 * chord) left = right = chord / 3;
  c.p[1] = add(c.p[0], along(t1, left));
  c.p[2] = add(c.p[3], along(t2, right));
  return c;
}

void reparameterise(CurveFitter* f, const Cubic& c, uint32_t first, uint32_t last) {
  f->parameters[first] = 0;
  f->parameters[last] = 1;
  if (degenerate(f->chordLengths[last] - f->chordLengths[first])) {
    uniform(f, first, last);
    return;
  }
  for (uint32_t i = first + 1; i < last; ++i) {
    const Vector2 p = at(f, i);
    Cubic q = c;
    double lo = 0, hi = 1;
    for (int k = 0; k < 10; ++k) {
      const auto mid = [](Vector2 a, Vector2 b) { return scale(add(a, b), 0.5); };
      const Vector2 ab = mid(q.p[0], q.p[1]), bc = mid(q.p[1], q.p[2]), cd = mid(q.p[2], q.p[3]);
      const Vector2 abc = mid(ab, bc), bcd = mid(bc, cd), m = mid(abc, bcd);
      const Cubic left = {{q.p[0], ab, abc, m}}, right = {{m, bcd, cd, q.p[3]}};
      const Vector2 d0 = sub(left.p[0], p), d3 = sub(right.p[3], p);
      if (dot(d0, d0) < dot(d3, d3)) {
        q = left;
        hi = (lo + hi) / 2;
      } else {
        q = right;
        lo = (lo + hi) / 2;
      }
    }
    f->parameters[i] = (lo + hi) / 2;
  }
}

// Largest squared distance of an interior point from the curve; a later point wins a tie.
double maximumError(const CurveFitter* f, const Cubic& c, uint32_t first, uint32_t last, uint32_t* split) {
  double worst = 0;
  for (uint32_t i = first + 1; i < last; ++i) {
    const Vector2 d = sub(bezier(c, f->parameters[i]), at(f, i));
    const double e = dot(d, d);
    if (e >= worst || std::isnan(e)) {
      worst = e;
      *split = i;
    }
  }
  return worst;
}

uint32_t commandSize(unsigned char tag) {
  switch (tag) {
    case 'A':
    case 'C': return 3;
    case 'Q':
    case 'S': return 2;
    default: return 1;
  }
}

int32_t emit(Context* context, CurveFitter* f, uint32_t first, uint32_t last, const Cubic& c) {
  if (f->fittedPositions)
    for (uint32_t i = first; i <= last; ++i) {
      const Vector2 p = bezier(c, f->parameters[i]);
      f->fittedPositions[i] = {static_cast<float>(p.x), static_cast<float>(p.y)};
    }
  PathBuffer* path = f->path;
  uint32_t offset = 0;
  if (path->subpathCount && path->subpathEnds[path->subpathCount - 1] > 0) {
    const uint32_t end = path->subpathEnds[path->subpathCount - 1];
    uint32_t commands = 0;
    for (uint32_t i = 0; i < end; i += commandSize(path->tags[i])) ++commands;
    offset = commands - 1;
  }
  for (uint32_t i = first; i <= last; ++i) f->parameters[i] += offset;
  const PathCommandSink& sink = paths(context)->pathBuffer->commands;
  if (!path->subpathCount &&
      !sink.moveTo(context, path, static_cast<float>(c.p[0].x), static_cast<float>(c.p[0].y)))
    return 0;
  return sink.cubicTo(context, path, static_cast<float>(c.p[1].x), static_cast<float>(c.p[1].y),
                      static_cast<float>(c.p[2].x), static_cast<float>(c.p[2].y), static_cast<float>(c.p[3].x),
                      static_cast<float>(c.p[3].y));
}

struct Range {
  uint32_t first, last;
  Vector2 t1, t2;
};

// Ranges wait on a work stack, first halves first, so long runs of points do not deepen the call stack.
int32_t fit(Context* context, CurveFitter* f, uint32_t first, uint32_t last, double tolerance, bool once) {
  if (first >= last || last >= f->pointCount) return 0;
  const double e = tolerance * tolerance;
  Range* stack = nullptr;
  uint32_t depth = 0, capacity = 0;
  auto push = [&](const Range& r) {
    if (!growArray(context, stack, capacity, depth + 1)) return false;
    stack[depth++] = r;
    return true;
  };
  int32_t ok = push({first, last, f->leftTangent(context, f->tangentContext, first),
                     f->rightTangent(context, f->tangentContext, last)});
  while (ok && depth) {
    const Range r = stack[--depth];
    if (r.last - r.first == 1) {
      f->parameters[r.first] = 0;
      f->parameters[r.last] = 1;
      const double third = (f->chordLengths[r.last] - f->chordLengths[r.first]) / 3;
      Cubic c;
      c.p[0] = at(f, r.first);
      c.p[3] = at(f, r.last);
      c.p[1] = add(c.p[0], along(r.t1, third));
      c.p[2] = add(c.p[3], along(r.t2, third));
      ok = emit(context, f, r.first, r.last, c);
      continue;
    }
    chordParameters(f, r.first, r.last);
    Cubic c = generate(f, r.first, r.last, r.t1, r.t2);
    if (once) {
      ok = emit(context, f, r.first, r.last, c);
      continue;
    }
    reparameterise(f, c, r.first, r.last);
    uint32_t split = r.first + 1;
    double worst = maximumError(f, c, r.first, r.last, &split);
    if (!std::isfinite(worst) || worst < e) {
      ok = emit(context, f, r.first, r.last, c);
      continue;
    }
    bool done = false;
    if (worst < e * e)
      for (int k = 0; k < 4 && !done; ++k) {
        c = generate(f, r.first, r.last, r.t1, r.t2);
        reparameterise(f, c, r.first, r.last);
        uint32_t ignored = split;
        worst = maximumError(f, c, r.first, r.last, &ignored);
        done = worst < e;
      }
    if (done) {
      ok = emit(context, f, r.first, r.last, c);
      continue;
    }
    const Vector2 centre = f->centerTangent(context, f->tangentContext, split);
    ok = push({split, r.last, scale(centre, -1), r.t2}) && push({r.first, split, r.t1, centre});
  }
  release(context, stack);
  return ok;
}

int32_t fitRange(Context* c, CurveFitter* f, uint32_t first, uint32_t last, double tolerance) {
  return fit(c, f, first, last, tolerance, false);
}
int32_t fitRangeOnce(Context* c, CurveFitter* f, uint32_t first, uint32_t last, double tolerance) {
  return fit(c, f, first, last, tolerance, true);
}
int32_t fitAll(Context* c, const QeInkPoint* points, uint32_t count, PathBuffer* path, double tolerance, bool once) {
  CurveFitter f;
  if (!prepare(c, &f, points, count, path)) return 0;
  const int32_t ok = count ? fit(c, &f, 0, count - 1, tolerance, once) : 0;
  releaseFitter(c, &f);
  return ok;
}
int32_t fitPoints(Context* c, const QeInkPoint* p, uint32_t n, PathBuffer* path, double tolerance) {
  return fitAll(c, p, n, path, tolerance, false);
}
int32_t fitPointsOnce(Context* c, const QeInkPoint* p, uint32_t n, PathBuffer* path, double tolerance) {
  return fitAll(c, p, n, path, tolerance, true);
}

}  // namespace

const CurveFitting kCurveFitting = {setDefaultTangents, prepare,      releaseFitter, fitRange,
                                    fitPoints,          fitRangeOnce, fitPointsOnce};

}  // namespace ink
