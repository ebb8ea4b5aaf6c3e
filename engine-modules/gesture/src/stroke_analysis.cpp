#include "stroke_analysis.h"

#include <algorithm>
#include <cmath>

#include "hull_axis.h"
#include "polyline_fit.h"
#include "scoring.h"
#include "scratch.h"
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
                   StrokeGeometry& out) {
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

  // The free simplification of the polyline fits, and its concave hull.
  polyline::Fits fits;
  const float step = scoring::coordinateStep(points, n);
  fits.analyze(points, n, n, static_cast<float>(cumulative[n - 1]), step, std::max(0.2f, diagonal));
  out.polyline = fits.fits[6].points;
  if (typeEnabledAnywhere(s, QE_GESTURE_TYPE_SCRATCH_OUT))
    out.concaveHull = hull::concaveHull(out.polyline.data(), static_cast<uint32_t>(out.polyline.size()));

  // Zigzag hulls of a back-and-forth scratch.
  if (typeEnabledAnywhere(s, QE_GESTURE_TYPE_SCRATCH_OUT) && n >= 3) {
    events::StrokeEvents ev;
    events::analyze(points, times, n, ev);
    scratch::ScratchAnalysis sa;
    const bool scratchOption = s.typeEnabled[QE_GESTURE_CONTEXT_TEXT][QE_GESTURE_TYPE_OVERWRITE_STROKES] ||
                               s.typeEnabled[QE_GESTURE_CONTEXT_MATH][QE_GESTURE_TYPE_OVERWRITE_STROKES];
    sa.analyze(points, cumulative.data(), n, ev, hull.perimeter, scratchOption, true);
    out.zigzag = sa.kind == 1;
    if (out.zigzag) out.zigzagHulls = std::move(sa.hulls);
  }
}

}  // namespace gesture::analysis
