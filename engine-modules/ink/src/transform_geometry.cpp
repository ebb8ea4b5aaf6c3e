// QE_ITransformGeometry (3140): affine transforms in the working form (six doubles).
#include <cmath>

#include "geometry.h"

namespace ink {
namespace {

constexpr double kEpsilon = 1.1920928955078125e-7;  // 2^-23
constexpr double kScaleTolerance = 2.384185791015625e-7;
constexpr double kLimit = 1e20;
constexpr double kPi = 3.14159265358979323846;

void setIdentity(Context*, M* m) { *m = {1, 0, 0, 0, 1, 0}; }
void assign(Context*, M* to, const M* from) { *to = *from; }
void copyTo(Context*, const M* from, M* to) { *to = *from; }

// m := m·n, n acting first.
void multiply(Context*, M* m, const M* n) {
  const M r = {m->a * n->a + m->b * n->d,         m->a * n->b + m->b * n->e, m->a * n->c + m->b * n->f + m->c,
               m->d * n->a + m->e * n->d,         m->d * n->b + m->e * n->e, m->d * n->c + m->e * n->f + m->f};
  *m = r;
}

// The determinant is compared with the magnitude of the linear coefficients, so that a singular
// matrix whose coefficients cancel out is never divided by.
bool invertible(const M* m) {
  const double det = m->a * m->e - m->b * m->d;
  const double scale = (std::fabs(m->a) + std::fabs(m->b) + std::fabs(m->d) + std::fabs(m->e)) / 4;
  return std::fabs(det) >= 1e-10 * scale && det != 0;
}

int32_t invert(Context*, M* m) {
  if (!invertible(m)) return 0;
  const double inv = 1 / (m->a * m->e - m->b * m->d);
  const M r = {m->e * inv, -m->b * inv, (m->b * m->f - m->c * m->e) * inv,
               -m->d * inv, m->a * inv, -(m->a * m->f - m->c * m->d) * inv};
  *m = r;
  return 1;
}

// 3x3 inverse by LU decomposition with partial pivoting, no test.
void invertGeneral(Context*, M* m) {
  double lu[3][3] = {{m->a, m->b, m->c}, {m->d, m->e, m->f}, {0, 0, 1}};
  int pivot[3] = {0, 1, 2};
  for (int k = 0; k < 3; ++k) {
    int best = k;
    for (int i = k + 1; i < 3; ++i)
      if (std::fabs(lu[i][k]) > std::fabs(lu[best][k])) best = i;
    if (best != k) {
      for (int j = 0; j < 3; ++j) std::swap(lu[k][j], lu[best][j]);
      std::swap(pivot[k], pivot[best]);
    }
    for (int i = k + 1; i < 3; ++i) {
      lu[i][k] /= lu[k][k];
      for (int j = k + 1; j < 3; ++j) lu[i][j] -= lu[i][k] * lu[k][j];
    }
  }
  double inverse[3][3];
  for (int column = 0; column < 3; ++column) {
    double x[3];
    for (int i = 0; i < 3; ++i) {
      x[i] = pivot[i] == column ? 1 : 0;
      for (int j = 0; j < i; ++j) x[i] -= lu[i][j] * x[j];
    }
    for (int i = 2; i >= 0; --i) {
      for (int j = i + 1; j < 3; ++j) x[i] -= lu[i][j] * x[j];
      x[i] /= lu[i][i];
    }
    for (int i = 0; i < 3; ++i) inverse[i][column] = x[i];
  }
  *m = {inverse[0][0], inverse[0][1], inverse[0][2], inverse[1][0], inverse[1][1], inverse[1][2]};
}

void mapPointsStrided(Context*, const M* m, const float* xIn, uint32_t xInStride, const float* yIn,
                      uint32_t yInStride, float* xOut, uint32_t xOutStride, float* yOut, uint32_t yOutStride,
                      uint32_t count) {
  auto at = [](const float* base, uint32_t stride, uint32_t i) {
    return reinterpret_cast<const float*>(reinterpret_cast<const unsigned char*>(base) + size_t{stride} * i);
  };
  auto out = [](float* base, uint32_t stride, uint32_t i) {
    return reinterpret_cast<float*>(reinterpret_cast<unsigned char*>(base) + size_t{stride} * i);
  };
  for (uint32_t i = 0; i < count; ++i) {
    const double x = *at(xIn, xInStride, i), y = *at(yIn, yInStride, i);
    *out(xOut, xOutStride, i) = static_cast<float>(m->a * x + m->b * y + m->c);
    *out(yOut, yOutStride, i) = static_cast<float>(m->d * x + m->e * y + m->f);
  }
}

void mapPoints(Context* context, const M* m, const float* in, float* output, uint32_t count) {
  mapPointsStrided(context, m, in, 8, in + 1, 8, output, 8, output + 1, 8, count);
}

void multiplyCoefficients(Context* context, M* m, double a, double b, double c, double d, double e, double f) {
  const M n = {a, b, c, d, e, f};
  multiply(context, m, &n);
}
void translate(Context* context, M* m, double tx, double ty) { multiplyCoefficients(context, m, 1, 0, tx, 0, 1, ty); }
void scale(Context* context, M* m, double sx, double sy) { multiplyCoefficients(context, m, sx, 0, 0, 0, sy, 0); }
void rotateCosSin(Context* context, M* m, double c, double s, double x0, double y0) {
  multiplyCoefficients(context, m, c, -s, x0 - c * x0 + s * y0, s, c, y0 - s * x0 - c * y0);
}
// Reserved slot: the rotation the other way round.
void rotateCosSinInverse(Context* context, M* m, double c, double s, double x0, double y0) {
  rotateCosSin(context, m, c, -s, x0, y0);
}
void skewXTangent(Context* context, M* m, double t, double, double y0) {
  multiplyCoefficients(context, m, 1, t, -t * y0, 0, 1, 0);
}
void skewYTangent(Context* context, M* m, double t, double x0, double) {
  multiplyCoefficients(context, m, 1, 0, 0, t, 1, -t * x0);
}
void rotate(Context* context, M* m, double angle, double x0, double y0) {
  rotateCosSin(context, m, std::cos(angle), std::sin(angle), x0, y0);
}
void rotateInverse(Context* context, M* m, double angle, double x0, double y0) {
  rotateCosSinInverse(context, m, std::cos(angle), std::sin(angle), x0, y0);
}
void skewX(Context* context, M* m, double angle, double x0, double y0) { skewXTangent(context, m, std::tan(angle), x0, y0); }
void skewY(Context* context, M* m, double angle, double x0, double y0) { skewYTangent(context, m, std::tan(angle), x0, y0); }

bool scaleIsOne(double v) {
  const double narrowed = static_cast<float>(v);
  return std::fabs(narrowed - 1) <= kScaleTolerance * std::fmax(std::fabs(narrowed), 1);
}

int32_t decompose(Context*, const M* m, TransformDecompositionData* out, uint32_t* flags, uint8_t preferSecond) {
  const double det = m->a * m->e - m->d * m->b;
  if (std::fabs(det) < 1e-10) return 0;
  TransformDecompositionData d = {m->c, m->f, 0, 1, 1, 0, 0};
  const bool secondColumn = preferSecond ? !(m->b == 0 && m->e == 0) : (m->a == 0 && m->d == 0);
  if (!secondColumn) {
    const double r = std::sqrt(m->a * m->a + m->d * m->d);
    d.rotate = std::atan2(m->d, m->a);
    d.sx = r;
    d.sy = det / r;
    d.skewX = std::atan2(m->a * m->b + m->d * m->e, r * r);
  } else {
    const double s = std::sqrt(m->b * m->b + m->e * m->e);
    d.rotate = std::atan2(-m->e, -m->b) + kPi / 2;
    d.sy = s;
    d.sx = det / s;
    d.skewY = std::atan2(m->a * m->b + m->d * m->e, s * s);
  }
  uint32_t f = 0;
  if (std::fabs(d.tx) >= kEpsilon || std::fabs(d.ty) >= kEpsilon) f |= kDecomposeTranslate;
  if (std::fabs(d.rotate) >= kEpsilon) f |= kDecomposeRotate;
  if (!(scaleIsOne(d.sx) && scaleIsOne(d.sy))) f |= kDecomposeScale;
  if (std::fabs(d.skewX) >= kEpsilon) f |= kDecomposeSkewX;
  if (std::fabs(d.skewY) >= kEpsilon) f |= kDecomposeSkewY;
  *out = d;
  *flags = f;
  return 1;
}

void compose(Context*, M* m, const TransformDecompositionData* d, uint32_t flags) {
  double co = 1, si = 0;
  if (flags & kDecomposeRotate) co = std::cos(d->rotate), si = std::sin(d->rotate);
  const double sx = flags & kDecomposeScale ? d->sx : 1, sy = flags & kDecomposeScale ? d->sy : 1;
  M r = {co * sx, -si * sy, 0, si * sx, co * sy, 0};
  if (flags & kDecomposeTranslate) r.c = d->tx, r.f = d->ty;
  if (flags & kDecomposeSkewX) {
    const double t = std::tan(d->skewX);
    r.b += t * r.a;
    r.e += t * r.d;
  } else if (flags & kDecomposeSkewY) {
    const double t = std::tan(d->skewY);
    r.a += t * r.b;
    r.d += t * r.e;
  }
  *m = r;
}

void multiplyComposed(Context* context, M* m, const TransformDecompositionData* d, uint32_t flags) {
  M n;
  compose(context, &n, d, flags);
  multiply(context, m, &n);
}

// (T·R·S·K)^-1 = K^-1·S^-1·R^-1·T^-1 in closed form.
void composeInverse(Context* context, M* m, const TransformDecompositionData* d, uint32_t flags) {
  setIdentity(context, m);
  if (flags & kDecomposeSkewX) skewXTangent(context, m, std::tan(-d->skewX), 0, 0);
  else if (flags & kDecomposeSkewY) skewYTangent(context, m, std::tan(-d->skewY), 0, 0);
  if (flags & kDecomposeScale) scale(context, m, 1 / d->sx, 1 / d->sy);
  if (flags & kDecomposeRotate) rotate(context, m, -d->rotate, 0, 0);
  if (flags & kDecomposeTranslate) translate(context, m, -d->tx, -d->ty);
}

void multiplyComposedInverse(Context* context, M* m, const TransformDecompositionData* d, uint32_t flags) {
  M n;
  composeInverse(context, &n, d, flags);
  multiply(context, m, &n);
}

bool agree(double x, double y) { return std::fabs(x - y) <= std::fmax(1e-9 * std::fmax(std::fabs(x), std::fabs(y)), 1e-10); }

int32_t equals(Context*, const M* x, const M* y) {
  if (!x || !y) return !x && !y;
  return agree(x->a, y->a) && agree(x->b, y->b) && agree(x->c, y->c) && agree(x->d, y->d) && agree(x->e, y->e) &&
         agree(x->f, y->f);
}

TransformDecompositionData withIdentities(const TransformDecompositionData* d, uint32_t flags) {
  TransformDecompositionData r = *d;
  if (!(flags & kDecomposeTranslate)) r.tx = r.ty = 0;
  if (!(flags & kDecomposeRotate)) r.rotate = 0;
  if (!(flags & kDecomposeScale)) r.sx = r.sy = 1;
  if (!(flags & kDecomposeSkewX)) r.skewX = 0;
  if (!(flags & kDecomposeSkewY)) r.skewY = 0;
  return r;
}

int32_t decompositionsEqual(Context*, const TransformDecompositionData* d1, uint32_t f1,
                            const TransformDecompositionData* d2, uint32_t f2) {
  const TransformDecompositionData x = withIdentities(d1, f1), y = withIdentities(d2, f2);
  return agree(x.tx, y.tx) && agree(x.ty, y.ty) && agree(x.rotate, y.rotate) && agree(x.sx, y.sx) &&
         agree(x.sy, y.sy) && agree(x.skewX, y.skewX) && agree(x.skewY, y.skewY);
}

int32_t isValid(Context*, const M* m) {
  return isFinite(m->a) && isFinite(m->b) && isFinite(m->c) && isFinite(m->d) && isFinite(m->e) && isFinite(m->f) &&
         invertible(m);
}

bool inRange(double v) { return isFinite(v) && v >= -kLimit && v <= kLimit; }

int32_t sanitize(Context* context, M* m) {
  TransformDecompositionData d;
  uint32_t flags = 0;
  if (!decompose(context, m, &d, &flags, 0)) return 0;
  if ((flags & (kDecomposeRotate | kDecomposeSkewX | kDecomposeSkewY)) &&
      !(inRange(d.rotate) && inRange(d.skewX) && inRange(d.skewY)))
    return 0;
  bool repaired = false;
  if (flags & kDecomposeTranslate) {
    if (!inRange(d.tx)) d.tx = 0, repaired = true;
    if (!inRange(d.ty)) d.ty = 0, repaired = true;
  }
  if (flags & kDecomposeScale) {
    if (!inRange(d.sx)) d.sx = 1, repaired = true;
    if (!inRange(d.sy)) d.sy = 1, repaired = true;
  }
  if (repaired) compose(context, m, &d, flags);
  return 1;
}

int32_t isInverseValid(Context* context, const M* m) {
  M inverse = *m;
  if (!invert(context, &inverse)) return 0;
  return isFinite(inverse.a) && isFinite(inverse.b) && isFinite(inverse.c) && isFinite(inverse.d) &&
         isFinite(inverse.e) && isFinite(inverse.f) && invertible(&inverse);
}

int32_t transformCenterEllipticArc(Context* context, const M* m, const CenterEllipticArc* in, CenterEllipticArc* out) {
  const double cp = std::cos(in->phi), sp = std::sin(in->phi);
  const double rx = in->rx, ry = in->ry;
  MatrixDecomposition2 n;
  curves(context)->decomposeMatrix2(context, m->a * rx * cp + m->b * rx * sp, m->b * ry * cp - m->a * ry * sp,
                                    m->d * rx * cp + m->e * rx * sp, m->e * ry * cp - m->d * ry * sp, &n);
  const double rx2 = n.sigma1, ry2 = n.sigma2, phi2 = n.angleU;
  auto pointAt = [&](double t) {
    const double x = rx * std::cos(t), y = ry * std::sin(t);
    const double px = in->cx + cp * x - sp * y, py = in->cy + sp * x + cp * y;
    return QeInkPoint{static_cast<float>(m->a * px + m->b * py + m->c), static_cast<float>(m->d * px + m->e * py + m->f)};
  };
  const double start = in->startAngle, sweepAngle = in->sweepAngle;
  const bool largeArc = std::fabs(sweepAngle) > kPi;
  bool sweep = sweepAngle >= 0;
  if (n.sign1 != n.sign2) sweep = !sweep;
  const QeInkPoint p1 = pointAt(start), p2 = pointAt(start + sweepAngle);
  float centre[2] = {in->cx, in->cy};
  mapPoints(context, m, centre, centre, 1);
  out->cx = centre[0];
  out->cy = centre[1];
  out->rx = static_cast<float>(rx2);
  out->ry = static_cast<float>(ry2);
  out->phi = static_cast<float>(phi2);
  const double c2 = std::cos(-phi2), s2 = std::sin(-phi2);
  const double hx = (double{p1.x} - p2.x) / 2, hy = (double{p1.y} - p2.y) / 2;
  const double x1 = c2 * hx - s2 * hy, y1 = s2 * hx + c2 * hy;
  double rxa = rx2, rya = ry2;
  const double lambda = x1 * x1 / (rxa * rxa) + y1 * y1 / (rya * rya);
  if (lambda > 1) rxa *= std::sqrt(lambda), rya *= std::sqrt(lambda);
  if (x1 * x1 < kEpsilon && y1 * y1 < kEpsilon) {
    out->startAngle = 0;
    out->sweepAngle = static_cast<float>(2 * kPi);
    return 1;
  }
  const double numerator = rxa * rxa * rya * rya - rxa * rxa * y1 * y1 - rya * rya * x1 * x1;
  const double denominator = rxa * rxa * y1 * y1 + rya * rya * x1 * x1;
  double k = numerator / denominator > 0 ? std::sqrt(numerator / denominator) : 0;
  if (largeArc == sweep) k = -k;
  const double ccx = k * rxa * y1 / rya, ccy = -k * rya * x1 / rxa;
  const double startAngle = std::atan2((y1 - ccy) / rya, (x1 - ccx) / rxa);
  double delta = std::atan2((-y1 - ccy) / rya, (-x1 - ccx) / rxa) - startAngle;
  if (sweep && delta < 0) delta += 2 * kPi;
  if (!sweep && delta > 0) delta -= 2 * kPi;
  out->startAngle = static_cast<float>(startAngle);
  out->sweepAngle = static_cast<float>(delta);
  return 1;
}

}  // namespace

const TransformGeometry kTransformGeometryTable = {
    setIdentity,        assign,        copyTo,       multiply,       invert,
    invertGeneral,      mapPointsStrided, mapPoints, multiplyCoefficients, translate,
    scale,              rotateCosSin,  rotateCosSinInverse, skewXTangent, skewYTangent,
    rotate,             rotateInverse, skewX,        skewY,          parseTransformList,
    decompose,          compose,       multiplyComposed, composeInverse, multiplyComposedInverse,
    transformCenterEllipticArc, equals, decompositionsEqual, isValid, sanitize,
    isInverseValid,
};

}  // namespace ink
