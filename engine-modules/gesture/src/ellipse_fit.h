// The ELLIPSE score as a routine: polyline moments, a direct least-squares conic fit, the sweep around
// the fitted centre and the departure of the stroke from the ellipse.
#pragma once

#include <cstdint>

#include "geometry.h"

namespace gesture::ellipse {

struct EllipseFit {
  // Integrals along the polyline (u, v relative to the first point) of 1, u, v, u2, v2, uv, u3, u2v, uv2,
  // v3, u4, u3v, u2v2, uv3, v4.
  double moments[15] = {};
  geometry::Point origin{};
  float maxAxisRatio = 8.0f, maxSweep = 0.0f, minSweep = 5.759587f, perfectError = 0.02f, rejectError = 0.25f;
  bool valid = false;
  float score = 0, turns = 0;

  // diag: the diagonal of the candidate's box.
  void analyze(const geometry::Point* points, uint32_t n, float diag);
};

// 0.4 for a tiny candidate up to 1 for a large one; 0.7 at diag^2 = 2000.
float sizeFactor(float diag);

}  // namespace gesture::ellipse
