// The geometric scorer: samples and statistics of one candidate, raw scores from the analysis routines,
// calibration, thresholds and probabilities.
#include "scorer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "direction_templates.h"
#include "ellipse_fit.h"
#include "hull_axis.h"
#include "marks.h"
#include "pigtail.h"
#include "polyline_fit.h"
#include "scratch.h"
#include "shape_scores.h"
#include "stroke_events.h"
#include "tables.h"

namespace gesture {
namespace {

using geometry::Point;

ScorerState& stateOf(void* object) { return *static_cast<Scorer*>(object)->state; }

void updateThresholds(ScorerState& s) {
  for (uint32_t g = 0; g < QE_GESTURE_GEOMETRY_COUNT; ++g)
    s.threshold[g] = scoring::thresholdFor(s.sensitivity[g], s.thresholdFloor);
}

void setDefaults(ScorerState& s) {
  std::fill(std::begin(s.typeEnabled), std::end(s.typeEnabled), true);
  std::fill(std::begin(s.sensitivity), std::end(s.sensitivity), 1.0f);
  updateThresholds(s);
  setIdentity(s.transform);
  setIdentity(s.inverseTransform);
}

// ---- the function table

void begin(Context*, void* object) {
  ScorerState& s = stateOf(object);
  s.active = true;
  s.points.clear();
  s.scaledPoints.clear();
  s.samples.clear();
  s.stats = {};
  s.coordinateStep = 1.0f;
  std::fill(std::begin(s.rawScore), std::end(s.rawScore), 0.0f);
  for (auto& pair : s.score) pair[0] = pair[1] = 0;
  std::fill(std::begin(s.features), std::end(s.features), 0.0f);
  s.scratchKind = 0;
}

void end(Context*, void* object) { stateOf(object).active = false; }

int32_t addPoint(Context*, void* object, int64_t time, float x, float y, float pressure) {
  ScorerState& s = stateOf(object);
  if (!s.points.empty() && std::fabs(x - s.points.back().x) < 0.001f && std::fabs(y - s.points.back().y) < 0.001f) {
    s.samples.back().time = s.samples.back().timeline = time;
    return 1;
  }
  GestureSample sample{pressure, time, time, 0, 0, 0, 0, 0, 0, 0, -1};
  if (!s.samples.empty()) {
    const GestureSample& previous = s.samples.back();
    sample.dx = x - s.points.back().x;
    sample.dy = y - s.points.back().y;
    sample.length = std::sqrt(static_cast<double>(sample.dx) * sample.dx + static_cast<double>(sample.dy) * sample.dy);
    sample.cumulative = previous.cumulative + sample.length;
    if (sample.length > 0) {
      sample.directionX = sample.dx / sample.length;
      sample.directionY = sample.dy / sample.length;
      sample.angle = std::atan2(sample.directionY, sample.directionX);
    } else {
      sample.directionX = previous.directionX, sample.directionY = previous.directionY, sample.angle = previous.angle;
    }
  }
  const size_t before = s.points.size();
  try {
    s.points.push_back({x, y});
    s.scaledPoints.push_back({static_cast<float>(x * s.scaleX), static_cast<float>(y * s.scaleY)});
    s.samples.push_back(sample);
  } catch (const std::bad_alloc&) {
    s.points.resize(before);
    s.scaledPoints.resize(std::min(before, s.scaledPoints.size()));
    s.samples.resize(std::min(before, s.samples.size()));
    return 0;
  }
  scoring::addToStatistics(s.stats, {x, y});
  return 1;
}

bool enabled(const ScorerState& s, uint32_t type) { return s.typeEnabled[type]; }

// Raw scores of every geometry; an analysis skipped for a disabled type keeps its reset score 0.
void scoreGeometries(ScorerState& s) {
  float* raw = s.rawScore;
  const uint32_t n = static_cast<uint32_t>(s.points.size());
  raw[QE_GESTURE_GEOMETRY_UNDEFINED] = s.undefinedScore;
  if (n == 0) return;
  const Point* p = s.points.data();
  std::vector<double> cumulative(n);
  std::vector<int64_t> times(n);
  for (uint32_t k = 0; k < n; ++k) cumulative[k] = s.samples[k].cumulative, times[k] = s.samples[k].time;
  const geometry::Box& box = s.stats.box;
  const float diagonal = s.stats.diagonal;

  polyline::Fits fits;
  fits.analyze(p, n, n, static_cast<float>(cumulative[n - 1]), s.coordinateStep, std::max(0.2f, diagonal));
  directions::scoreFits(fits, raw);

  if (enabled(s, QE_GESTURE_TYPE_SCRATCH_OUT) && n >= 3) {
    events::StrokeEvents ev;
    events::analyze(p, times.data(), n, ev);
    scratch::ScratchAnalysis sa;
    const float perimeter = hull::convexHull(p, n).perimeter;
    sa.analyze(p, cumulative.data(), n, ev, perimeter, s.scratchOption != 0, s.calibrate);
    if (sa.kind != 0) raw[QE_GESTURE_GEOMETRY_SCRATCH] = sa.score;
    s.scratchKind = sa.kind;
  }
  if (enabled(s, QE_GESTURE_TYPE_ELLIPSE) && n >= 3) {
    ellipse::EllipseFit fit;
    fit.analyze(p, n, diagonal);
    if (fit.valid) raw[QE_GESTURE_GEOMETRY_ELLIPSE] = fit.score * ellipse::sizeFactor(diagonal);
  }
  if (enabled(s, QE_GESTURE_TYPE_FREE_FORM) || enabled(s, QE_GESTURE_TYPE_JUNCTION))
    raw[QE_GESTURE_GEOMETRY_FREE_FORM] = shapes::freeFormScore(p, cumulative.data(), n);
  const pigtail::Scores curl = pigtail::analyze(p, n, box);
  raw[QE_GESTURE_GEOMETRY_PIGTAIL] = curl.pigtail;
  raw[QE_GESTURE_GEOMETRY_BOTTOM_ARC] = curl.arc;
  raw[QE_GESTURE_GEOMETRY_POINT] =
      shapes::pointTest(n, times[n - 1] - times[0], box, s.transform.m, s.tapMaxDuration, s.tapMaxSize).score();
  const Point* mm = s.scaledPoints.data();
  if (enabled(s, QE_GESTURE_TYPE_PARALLEL)) raw[QE_GESTURE_GEOMETRY_ARROW] = marks::arrowScore(mm, n, &s.features[2]);
  if (enabled(s, QE_GESTURE_TYPE_LENGTH)) raw[QE_GESTURE_GEOMETRY_LENGTH] = marks::tickScore(mm, n, &s.features[3]);
  if (enabled(s, QE_GESTURE_TYPE_PERP)) raw[QE_GESTURE_GEOMETRY_PERP] = marks::rightAngleScore(mm, n);
  if (enabled(s, QE_GESTURE_TYPE_ANGLE)) raw[QE_GESTURE_GEOMETRY_ANGLE] = marks::angleScore(mm, n);
}

int32_t analyze(Context*, void* object) {
  ScorerState& s = stateOf(object);
  scoring::finishStatistics(s.stats, s.minExtent);
  s.active = false;
  s.coordinateStep = scoring::coordinateStep(s.points.data(), static_cast<uint32_t>(s.points.size()));
  if (s.samples.size() >= 2) {
    std::vector<int64_t> timeline(s.samples.size());
    for (size_t k = 0; k < timeline.size(); ++k) timeline[k] = s.samples[k].timeline;
    scoring::respaceTimeline(timeline.data(), static_cast<uint32_t>(timeline.size()));
    for (size_t k = 0; k < timeline.size(); ++k) s.samples[k].timeline = timeline[k];
  }
  try {
    scoreGeometries(s);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  scoring::scoreAll(s.rawScore, s.threshold, s.calibrate, s.applyThresholds, s.score);
  return 1;
}

int32_t getTapFactor(Context*, void* object, float* out) {
  const ScorerState& s = stateOf(object);
  const uint32_t n = static_cast<uint32_t>(s.points.size());
  float factor = 0;
  if (n) {
    const shapes::PointTest t = shapes::pointTest(n, s.samples.back().time - s.samples.front().time, s.stats.box,
                                                  s.transform.m, s.tapMaxDuration, s.tapMaxSize);
    factor = t.valid ? t.sizeOk : 0.0f;
  }
  if (out) *out = factor > 0 ? factor : 0.0f;
  return factor > 0;
}

void setSensitivity(Context*, void* object, int32_t geometry, float value) {
  ScorerState& s = stateOf(object);
  if (geometry < 0 || geometry >= QE_GESTURE_GEOMETRY_COUNT) return;
  s.sensitivity[geometry] = value;
  s.threshold[geometry] = scoring::thresholdFor(value, s.thresholdFloor);
}
void setScale(Context*, void* object, double x, double y) { stateOf(object).scaleX = x, stateOf(object).scaleY = y; }
float getUndefinedScore(Context*, void* object) { return stateOf(object).undefinedScore; }
void setUndefinedScore(Context*, void* object, float v) { stateOf(object).undefinedScore = v; }
float getThresholdFloor(Context*, void* object) { return stateOf(object).thresholdFloor; }
void setThresholdFloor(Context*, void* object, float v) {
  stateOf(object).thresholdFloor = v;
  updateThresholds(stateOf(object));
}
uint8_t getScratchOption(Context*, void* object) { return stateOf(object).scratchOption; }
void setScratchOption(Context*, void* object, uint8_t v) { stateOf(object).scratchOption = v; }
void setScoreOptions(Context*, void* object, uint8_t calibrate, uint8_t applyThresholds) {
  stateOf(object).calibrate = calibrate != 0, stateOf(object).applyThresholds = applyThresholds != 0;
}
float getMinExtent(Context*, void* object) { return stateOf(object).minExtent; }
void setMinExtent(Context*, void* object, float v) { stateOf(object).minExtent = v; }
int32_t getTapMaxDuration(Context*, void* object) { return stateOf(object).tapMaxDuration; }
void setTapMaxDuration(Context*, void* object, int32_t v) { stateOf(object).tapMaxDuration = v; }
float getTapMaxSize(Context*, void* object) { return stateOf(object).tapMaxSize; }
void setTapMaxSize(Context*, void* object, float v) { stateOf(object).tapMaxSize = v; }
const Transform* getTransform(Context*, void* object) { return &stateOf(object).transform; }
const Transform* getInverseTransform(Context*, void* object) { return &stateOf(object).inverseTransform; }
void setTransform(Context*, void* object, const Transform* t, const Transform* inverse) {
  ScorerState& s = stateOf(object);
  if (!t) {
    setIdentity(s.transform);
    setIdentity(s.inverseTransform);
    return;
  }
  s.transform = *t;
  if (inverse) {
    s.inverseTransform = *inverse;
    return;
  }
  s.inverseTransform = *t;
  if (!invertTransform(s.inverseTransform)) setIdentity(s.inverseTransform);
}
// The segmentation's labels come from stroke-event analyzer objects, which this scorer does not make.
int32_t getSample(Context*, void*, int32_t, void*, uint8_t) { return 0; }

// ---- the type

uint32_t scorerSize() { return sizeof(Scorer); }

int32_t construct(Context* context, void* object, bool withResampling) {
  if (!constructBase(context, object, QE_UserObjectBase)) return 0;
  Scorer* scorer = static_cast<Scorer*>(object);
  scorer->state = new (std::nothrow) ScorerState;
  if (!scorer->state) {
    report(context, QE_OUT_OF_MEMORY);
    destroyBase(context, object, QE_UserObjectBase);
    return 0;
  }
  setDefaults(*scorer->state);
  scorer->state->withResampling = withResampling;
  return 1;
}
int32_t constructPlain(Context* context, void* object) { return construct(context, object, false); }
int32_t constructWithBlock(Context* context, void* object, const void* block, int32_t byteSize) {
  if (byteSize != 1 || !block) {
    report(context, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  return construct(context, object, *static_cast<const uint8_t*>(block) != 0);
}

void destroy(Context* context, void* object) {
  Scorer* scorer = static_cast<Scorer*>(object);
  delete scorer->state;
  scorer->state = nullptr;
  destroyBase(context, object, QE_UserObjectBase);
}

const QeMethodTableHeader kMethods = {destroy, &kDescriptors[kScorerIndex]};
const QeConstructorTable kConstructors = {constructPlain, nullptr, constructWithBlock, nullptr};

}  // namespace

const ScorerApi kScorerApi = {begin,
                              analyze,
                              end,
                              addPoint,
                              getTapFactor,
                              setSensitivity,
                              setScale,
                              getUndefinedScore,
                              setUndefinedScore,
                              getThresholdFloor,
                              setThresholdFloor,
                              getScratchOption,
                              setScratchOption,
                              setScoreOptions,
                              getMinExtent,
                              setMinExtent,
                              getTapMaxDuration,
                              setTapMaxDuration,
                              getTapMaxSize,
                              setTapMaxSize,
                              getTransform,
                              getInverseTransform,
                              setTransform,
                              getSample};
const QeClassRecord kScorerClass = {scorerSize, &kMethods, &kConstructors, nullptr, nullptr, nullptr};

}  // namespace gesture
