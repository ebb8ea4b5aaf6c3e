// Direct least-squares ellipse fit on polyline moments, sweep and error pass.
#include "ellipse_fit.h"

#include <algorithm>
#include <cmath>

namespace gesture::ellipse {
namespace {

using geometry::Point;
constexpr double kPi = 3.14159265358979323846;

double wrapPi(double x) {
  double r = std::fmod(x + kPi, 2 * kPi) - kPi;
  if (r < -kPi) r += 2 * kPi;
  if (r >= kPi) r -= 2 * kPi;
  return r;
}
double wrapHalfPi(double x) {
  double r = std::fmod(x + kPi / 2, kPi) - kPi / 2;
  if (r < -kPi / 2) r += kPi;
  if (r >= kPi / 2) r -= kPi;
  return r;
}
double wrapTwoPi(double x) {
  double r = std::fmod(x + 2 * kPi, 2 * kPi);
  if (r < 0) r += 2 * kPi;
  if (r >= 2 * kPi) r -= 2 * kPi;
  return r;
}
double meanOf(double a, double b) {
  const double m = (a + b) / 2;
  return std::fabs(m - a) > kPi / 2 ? wrapPi(m + kPi) : m;
}
double angleOf(double ax, double ay, double bx, double by) { return std::atan2(by - ay, bx - ax); }
// The signed angle at b from (b - a) to (b - c).
double angleAtVertex(double ax, double ay, double bx, double by, double cx, double cy) {
  const double ux = bx - ax, uy = by - ay, wx = bx - cx, wy = by - cy;
  return std::atan2(ux * wy - uy * wx, ux * wx + uy * wy);
}

using M3 = double[3][3];

double det3(const M3& m) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

void inverse3(const M3& m, double det, M3& out) {
  out[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
  out[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
  out[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
  out[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
  out[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
  out[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
  out[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
  out[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
  out[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
}

struct Ellipse {
  double cx, cy, a, b, phi;
  void pointAt(double psi, double* x, double* y) const {
    const double tau = std::atan2(std::sin(psi) / b, std::cos(psi) / a);
    *x = cx + a * std::cos(tau) * std::cos(phi) - b * std::sin(tau) * std::sin(phi);
    *y = cy + a * std::cos(tau) * std::sin(phi) + b * std::sin(tau) * std::cos(phi);
  }
};

bool fit(const double* mo, Point origin, Ellipse* e) {
  // mo: 0 1, 1 u, 2 v, 3 u2, 4 v2, 5 uv, 6 u3, 7 u2v, 8 uv2, 9 v3, 10 u4, 11 u3v, 12 u2v2, 13 uv3, 14 v4
  const M3 s1 = {{mo[10], mo[11], mo[12]}, {mo[11], mo[12], mo[13]}, {mo[12], mo[13], mo[14]}};
  const M3 s2 = {{mo[6], mo[7], mo[3]}, {mo[7], mo[8], mo[5]}, {mo[8], mo[9], mo[4]}};
  const M3 s3 = {{mo[3], mo[5], mo[1]}, {mo[5], mo[4], mo[2]}, {mo[1], mo[2], mo[0]}};
  const double d3 = det3(s3);
  if (d3 == 0) return false;
  M3 s3i;
  inverse3(s3, d3, s3i);
  // K = S3^-1 S2^T; T = S1 - S2 K.
  M3 k{}, t{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int l = 0; l < 3; ++l) k[i][j] += s3i[i][l] * s2[j][l];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double v = 0;
      for (int l = 0; l < 3; ++l) v += s2[i][l] * k[l][j];
      t[i][j] = s1[i][j] - v;
    }
  const M3 m = {{t[2][0] / 2, t[2][1] / 2, t[2][2] / 2}, {-t[1][0], -t[1][1], -t[1][2]}, {t[0][0] / 2, t[0][1] / 2, t[0][2] / 2}};
  const double tr = (m[0][0] + m[1][1] + m[2][2]) / 3;
  const double minors = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) + (m[0][0] * m[2][2] - m[0][2] * m[2][0]) +
                        (m[1][1] * m[2][2] - m[1][2] * m[2][1]);
  const double p = tr * tr - minors / 3;
  if (p <= 0) return false;
  const double r = (2 * tr * tr * tr - minors * tr + det3(m)) / (2 * p * std::sqrt(p));
  if (r < -1 || r > 1) return false;
  for (int c = 0; c < 3; ++c) {
    const double lambda = tr + 2 * std::sqrt(p) * std::cos(std::acos(r) / 3 + 2 * kPi * c / 3);
    M3 rm;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) rm[i][j] = m[i][j] - (i == j ? lambda : 0);
    const double A = rm[0][1] * rm[1][2] - rm[0][2] * rm[1][1];
    const double B = rm[0][2] * rm[1][0] - rm[0][0] * rm[1][2];
    const double C = rm[0][0] * rm[1][1] - rm[0][1] * rm[1][0];
    const double disc = 4 * A * C - B * B;
    if (!(disc > 0)) continue;
    const double q[3] = {A, B, C};
    double lin[3] = {};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) lin[i] -= k[i][j] * q[j];
    const double D = lin[0], E = lin[1], F = lin[2];
    const double cu = (B * E - 2 * C * D) / disc, cv = (B * D - 2 * A * E) / disc;
    const double fc = A * cu * cu + B * cu * cv + C * cv * cv + D * cu + E * cv + F;
    const double Q = std::sqrt((A - C) * (A - C) + B * B);
    const double major2 = -2 * fc / (A + C - Q), minor2 = -2 * fc / (A + C + Q);
    if (!(major2 > 0) || !(minor2 > 0)) continue;
    if (major2 < minor2) return false;
    *e = {origin.x + cu, origin.y + cv, std::sqrt(major2), std::sqrt(minor2), std::atan2(-B, C - A) / 2};
    return true;
  }
  return false;
}

}  // namespace

float sizeFactor(float diag) {
  const double q = static_cast<double>(diag) * diag / 2000;
  return static_cast<float>(0.4 + 0.6 * q / (q + 1));
}

void EllipseFit::analyze(const Point* pts, uint32_t n, float diag) {
  valid = false;
  score = 0;
  turns = 0;
  for (double& m : moments) m = 0;
  if (n == 0) return;
  origin = pts[0];
  // Moments, exact for these degrees with three Gauss-Legendre nodes per segment.
  const double nodes[3] = {0.5 - 0.5 * std::sqrt(0.6), 0.5, 0.5 + 0.5 * std::sqrt(0.6)};
  const double weights[3] = {5.0 / 18, 8.0 / 18, 5.0 / 18};
  for (uint32_t s = 1; s < n; ++s) {
    const double pu = pts[s - 1].x - origin.x, pv = pts[s - 1].y - origin.y;
    const double qu = pts[s].x - origin.x, qv = pts[s].y - origin.y;
    const double l = std::hypot(qu - pu, qv - pv);
    for (int g = 0; g < 3; ++g) {
      const double u = pu + nodes[g] * (qu - pu), v = pv + nodes[g] * (qv - pv), w = l * weights[g];
      const double terms[15] = {1, u, v, u * u, v * v, u * v, u * u * u, u * u * v, u * v * v, v * v * v,
                                u * u * u * u, u * u * u * v, u * u * v * v, u * v * v * v, v * v * v * v};
      for (int i = 0; i < 15; ++i) moments[i] += w * terms[i];
    }
  }
  if (n < 3) return;
  Ellipse e;
  if (!fit(moments, origin, &e)) return;
  // Sweep around the centre.
  auto psiOf = [&](uint32_t i) { return wrapPi(angleOf(e.cx, e.cy, pts[i].x, pts[i].y) - e.phi); };
  double hi = psiOf(0), lo = hi, range = 0;
  uint32_t fullTurns = 0, negativeSteps = 0;
  constexpr double eps = 1e-11;
  for (uint32_t i = 1; i < n; ++i) {
    const double prev = psiOf(i - 1), cur = psiOf(i), delta = wrapPi(cur - prev);
    if (delta > 0) {
      const double g = wrapPi(hi - prev);
      if (g >= -eps && delta >= g - eps) {
        hi = cur;
        if (wrapTwoPi(hi - lo) < range) ++fullTurns;
      }
    } else if (delta < 0) {
      const double g = wrapPi(lo - prev);
      if (g <= eps && delta <= g + eps) {
        lo = cur;
        ++negativeSteps;
        if (wrapTwoPi(hi - lo) < range) ++fullTurns;
      }
    }
    range = wrapTwoPi(hi - lo);
  }
  const double sweep = range + 2 * kPi * fullTurns;
  const bool negative = negativeSteps >= n / 2;
  if (e.a / e.b > maxAxisRatio || sweep < minSweep || (maxSweep > 0 && sweep > maxSweep)) return;

  // Departure from the ellipse in position, direction and curvature.
  const double focal = std::sqrt(std::max(0.0, e.a * e.a - e.b * e.b));
  const double f1x = e.cx - focal * std::cos(e.phi), f1y = e.cy - focal * std::sin(e.phi);
  const double f2x = e.cx + focal * std::cos(e.phi), f2y = e.cy + focal * std::sin(e.phi);
  const double side = negative ? -kPi / 2 : kPi / 2;
  auto segLength = [&](uint32_t j) {
    return j + 1 < n ? std::hypot(pts[j + 1].x - pts[j].x, pts[j + 1].y - pts[j].y) : 0.0;
  };
  auto heading = [&](uint32_t j) {
    const uint32_t k = j + 1 < n ? j : n - 2;
    return angleOf(pts[k].x, pts[k].y, pts[k + 1].x, pts[k + 1].y);
  };
  auto onEllipse = [&](uint32_t j, double* x, double* y) {
    e.pointAt(angleOf(e.cx, e.cy, pts[j].x, pts[j].y) - e.phi, x, y);
  };
  double L = 0, D2 = 0, Dmax = 0, G = 0, W = 0, K = 0, Bk = 0, beta = 0;
  for (uint32_t j = 0; j < n; ++j) {
    const double lj = segLength(j), lprev = j > 0 ? segLength(j - 1) : 0.0, w = (lprev + lj) / 2;
    double ex, ey;
    onEllipse(j, &ex, &ey);
    const double tau = wrapPi(meanOf(angleOf(ex, ey, f1x, f1y), angleOf(ex, ey, f2x, f2y)) + side);
    L += lj;
    const double d2 = (pts[j].x - ex) * (pts[j].x - ex) + (pts[j].y - ey) * (pts[j].y - ey);
    D2 += w * d2;
    Dmax = std::max(Dmax, d2);
    if (j >= 1) {
      const double c = wrapHalfPi(tau - heading(j - 1)) / (kPi / 2);
      G += lprev * c * c / 2;
    }
    if (j + 1 < n) {
      const double c = wrapHalfPi(tau - heading(j)) / (kPi / 2);
      G += lj * c * c / 2;
    }
    if (j > 0 && j + 1 < n) {
      const double kappa = wrapPi(heading(j) - heading(j - 1) - kPi);
      double px, py, qx, qy;
      onEllipse(j - 1, &px, &py);
      onEllipse(j + 1, &qx, &qy);
      const double alpha = angleAtVertex(px, py, ex, ey, qx, qy);
      double c = wrapHalfPi(alpha - kappa) / (kPi / 2);
      if (kappa * alpha < 0) c *= 1.5;
      W += w;
      K += w * c * c;
    }
    if (j + 1 < n) {
      const double delta = angleAtVertex(pts[j].x, pts[j].y, e.cx, e.cy, pts[j + 1].x, pts[j + 1].y);
      if ((delta < 0 && !negative) || (delta > 0 && negative)) {
        Bk += lj;
        beta += std::fabs(delta);
      }
    }
  }
  if (!(L > 0) || !(diag > 0) || !(W > 0)) return;
  const double t1 = 1.2 * std::sqrt(D2 / L) / diag, t2 = 1.2 * std::sqrt(Dmax) / diag;
  const double t3 = std::sqrt(K / W) / 3, t4 = 0.5 * std::sqrt(G / L);
  double err = 0.85 * (std::sqrt((t1 * t1 + t2 * t2 + t3 * t3 + t4 * t4) / 4) + std::max({t1, t2, t3, t4}));
  if (Bk > 15) {
    const double f = ((Bk - 15) / L + beta / sweep) / 2 + 1.1;
    err *= f * f;
  }
  err *= sizeFactor(diag);
  turns = static_cast<float>(sweep / (2 * kPi));
  if (err < perfectError) {
    score = 1;
    valid = true;
  } else if (err < rejectError) {
    const double x = (rejectError - err) / (rejectError - perfectError);
    score = static_cast<float>(1 / (std::exp(-4 * (2 * x - 1)) + 1));
    valid = score > 0;
  }
}

}  // namespace gesture::ellipse
