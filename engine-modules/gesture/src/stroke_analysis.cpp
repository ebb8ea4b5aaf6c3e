#include "stroke_analysis.h"

#include <algorithm>
#include <cmath>

#include "direction_templates.h"
#include "ellipse_fit.h"
#include "hull_axis.h"
#include "polyline_fit.h"
#include "scoring.h"
#include "scratch.h"
#include "shape_scores.h"
#include "stroke_events.h"

namespace gesture::analysis {

using geometry::Point;

namespace {

bool typeEnabledAnywhere(const QeGestureSettingsFields& s, uint32_t type) {
  for (uint32_t c = 0; c < QE_GESTURE_CONTEXT_COUNT; ++c)
    if (s.typeEnabled[c][type]) return true;
  return false;
}

}  // namespace

void analyzeStroke(const Point* points, const int64_t* times, uint32_t n, const QeGestureSettingsFields& s,
                   const double* toMillimetres, StrokeGeometry& out) {
  out = StrokeGeometry{};
  if (n == 0) return;
  out.first = points[0];
  out.last = points[n - 1];
  out.extent = {points[0].x, points[0].y, points[0].x, points[0].y};
  std::vector<double> cumulative(n, 0.0);
  for (uint32_t k = 0; k < n; ++k) {
    out.extent.minX = std::min(out.extent.minX, points[k].x);
    out.extent.minY = std::min(out.extent.minY, points[k].y);
    out.extent.maxX = std::max(out.extent.maxX, points[k].x);
    out.extent.maxY = std::max(out.extent.maxY, points[k].y);
    if (k) cumulative[k] = cumulative[k - 1] + std::hypot(points[k].x - points[k - 1].x, points[k].y - points[k - 1].y);
  }
  out.hotSpot = {(out.extent.minX + out.extent.maxX) / 2, (out.extent.minY + out.extent.maxY) / 2};
  const float diagonal = std::hypot(out.extent.maxX - out.extent.minX, out.extent.maxY - out.extent.minY);

  const hull::ConvexHull hull = hull::convexHull(points, n);
  out.convexHull = hull.points;

  float* raw = out.raw;
  // Direction geometries from the polyline fits.
  polyline::Fits fits;
  const float step = scoring::coordinateStep(points, n);
  fits.analyze(points, n, n, static_cast<float>(cumulative[n - 1]), step, std::max(0.2f, diagonal));
  directions::scoreFits(fits, raw);
  out.polyline = fits.fits[6].points;
  if (typeEnabledAnywhere(s, QE_GESTURE_TYPE_SCRATCH_OUT))
    out.concaveHull = hull::concaveHull(out.polyline.data(), static_cast<uint32_t>(out.polyline.size()));

  // Closed shapes.
  if (n >= 3) {
    ellipse::EllipseFit fit;
    fit.analyze(points, n, diagonal);
    if (fit.valid) raw[QE_GESTURE_GEOMETRY_ELLIPSE] = fit.score * ellipse::sizeFactor(diagonal);
  }
  raw[QE_GESTURE_GEOMETRY_FREE_FORM] = shapes::freeFormScore(points, cumulative.data(), n);
  raw[QE_GESTURE_GEOMETRY_POINT] =
      shapes::pointTest(n, times[n - 1] - times[0], out.extent, toMillimetres, s.tapGestureDelay, s.tapSpacing).score();

  // Scratch: back-and-forth runs or loops.
  if (typeEnabledAnywhere(s, QE_GESTURE_TYPE_SCRATCH_OUT) && n >= 3) {
    events::StrokeEvents ev;
    events::analyze(points, times, n, ev);
    scratch::ScratchAnalysis sa;
    const bool scratchOption = s.typeEnabled[QE_GESTURE_CONTEXT_TEXT][QE_GESTURE_TYPE_OVERWRITE_STROKES] ||
                               s.typeEnabled[QE_GESTURE_CONTEXT_MATH][QE_GESTURE_TYPE_OVERWRITE_STROKES];
    sa.analyze(points, cumulative.data(), n, ev, hull.perimeter, scratchOption, true);
    if (sa.kind != 0) raw[QE_GESTURE_GEOMETRY_SCRATCH] = sa.score;
    out.zigzag = sa.kind == 1;
    if (out.zigzag) out.zigzagHulls = std::move(sa.hulls);
  }
  raw[QE_GESTURE_GEOMETRY_UNDEFINED] = s.undefinedGeometryScore;

  float thresholds[QE_GESTURE_GEOMETRY_COUNT];
  for (uint32_t g = 0; g < QE_GESTURE_GEOMETRY_COUNT; ++g)
    thresholds[g] = scoring::thresholdFor(s.detectionSensitivity[g], 0.3f);
  scoring::scoreAll(raw, thresholds, true, true, out.pairs);
}

}  // namespace gesture::analysis
