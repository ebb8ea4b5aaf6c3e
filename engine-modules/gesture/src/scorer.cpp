// The geometric scorer: samples and statistics of one candidate, raw scores from the analysis routines,
// calibration, thresholds and probabilities.
#include "scorer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "analyzers.h"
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

void begin(Context* context, void* object) {
  ScorerState& s = stateOf(object);
  for (void* a : s.analyzers)
    if (a) analyzerMethods(a)->reset(context, a);
  s.active = true;
  s.points.clear();
  s.scaledPoints.clear();
  s.samples.clear();
  s.stats = {};
  s.resampledPoints.clear();
  s.resampledSamples.clear();
  s.resampledStats = {};
  s.coordinateStep = 1.0f;
  std::fill(std::begin(s.rawScore), std::end(s.rawScore), 0.0f);
  for (auto& pair : s.score) pair[0] = pair[1] = 0;
  std::fill(std::begin(s.features), std::end(s.features), 0.0f);
  s.scratchKind = 0;
}

void end(Context*, void* object) { stateOf(object).active = false; }

}  // namespace

// A new sample's step, lengths and direction against the previous one (a zero step keeps its direction).
void stepFrom(const GestureSample* previous, Point from, Point to, GestureSample& sample) {
  if (!previous) return;
  sample.dx = to.x - from.x;
  sample.dy = to.y - from.y;
  sample.length = std::sqrt(static_cast<double>(sample.dx) * sample.dx + static_cast<double>(sample.dy) * sample.dy);
  sample.cumulative = previous->cumulative + sample.length;
  if (sample.length > 0) {
    sample.directionX = sample.dx / sample.length;
    sample.directionY = sample.dy / sample.length;
    sample.angle = std::atan2(sample.directionY, sample.directionX);
  } else {
    sample.directionX = previous->directionX, sample.directionY = previous->directionY, sample.angle = previous->angle;
  }
}

namespace {

// The candidate again every 5 ms of its timeline, interpolated in time; a failed growth keeps what was made.
void resample(Context* context, ScorerState& s) {
  const size_t n = s.samples.size();
  if (n == 0) return;
  auto append = [&](Point p, const GestureSample& source, int64_t t) {
    GestureSample sample{source.pressure, t, t, 0, 0, 0, 0, 0, 0, 0, -1};
    if (!s.resampledSamples.empty())
      stepFrom(&s.resampledSamples.back(), s.resampledPoints.back(), p, sample);
    try {
      s.resampledPoints.push_back(p);
      s.resampledSamples.push_back(sample);
    } catch (const std::bad_alloc&) {
      s.resampledPoints.resize(s.resampledSamples.size());
      return false;
    }
    scoring::addToStatistics(s.resampledStats, p);
    for (void* a : s.analyzers)
      if (a && static_cast<Analyzer*>(a)->resampledInput) analyzerMethods(a)->pointAdded(context, a);
    return true;
  };
  if (n == 1) {
    append(s.points[0], s.samples[0], s.samples[0].timeline);
  } else {
    const int64_t first = s.samples.front().timeline, last = s.samples.back().timeline;
    size_t j = 0;
    for (int64_t i = 0;; ++i) {
      const int64_t t = first + 5000 * i;
      if (t > last) break;
      while (j < n && s.samples[j].timeline < t) ++j;
      if (j >= n) break;
      Point p = s.points[j];
      if (j > 0 && s.samples[j].timeline != s.samples[j - 1].timeline) {
        const float f = static_cast<float>(t - s.samples[j - 1].timeline) /
                        static_cast<float>(s.samples[j].timeline - s.samples[j - 1].timeline);
        p = {s.points[j - 1].x + f * (s.points[j].x - s.points[j - 1].x),
             s.points[j - 1].y + f * (s.points[j].y - s.points[j - 1].y)};
      }
      if (!append(p, s.samples[j], t)) break;
    }
  }
  scoring::finishStatistics(s.resampledStats, s.minExtent);
}

int32_t addPoint(Context* context, void* object, int64_t time, float x, float y, float pressure) {
  ScorerState& s = stateOf(object);
  if (!s.points.empty() && std::fabs(x - s.points.back().x) < 0.001f && std::fabs(y - s.points.back().y) < 0.001f) {
    s.samples.back().time = s.samples.back().timeline = time;
    return 1;
  }
  GestureSample sample{pressure, time, time, 0, 0, 0, 0, 0, 0, 0, -1};
  if (!s.samples.empty()) stepFrom(&s.samples.back(), s.points.back(), {x, y}, sample);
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
  for (void* a : s.analyzers)
    if (a && !static_cast<Analyzer*>(a)->resampledInput) analyzerMethods(a)->pointAdded(context, a);
  return 1;
}

bool enabled(const ScorerState& s, uint32_t type) { return s.typeEnabled[type]; }

// Analyses skipped for disabled gesture types; a skipped analyzer still reports its reset scores.
bool skipped(const ScorerState& s, int32_t slot) {
  switch (slot) {
    case 9: return !enabled(s, QE_GESTURE_TYPE_FREE_FORM) && !enabled(s, QE_GESTURE_TYPE_JUNCTION);
    case 8: return !enabled(s, QE_GESTURE_TYPE_ELLIPSE);
    case 7:
    case 12: return !enabled(s, QE_GESTURE_TYPE_SCRATCH_OUT);
    case 13: return !enabled(s, QE_GESTURE_TYPE_PARALLEL);
    case 14: return !enabled(s, QE_GESTURE_TYPE_LENGTH);
    case 15: return !enabled(s, QE_GESTURE_TYPE_PERP);
    case 16: return !enabled(s, QE_GESTURE_TYPE_ANGLE);
    default: return false;
  }
}

void scoreGeometries(Context* context, ScorerState& s) {
  for (int32_t k = 0; k < kAnalyzerSlots; ++k)
    if (s.analyzers[k] && !skipped(s, k)) analyzerMethods(s.analyzers[k])->analyze(context, s.analyzers[k], 0);
  for (void* a : s.analyzers) {
    if (!a) continue;
    uint32_t count = 0;
    const int32_t* list = analyzerMethods(a)->listGeometries(context, a, &count);
    for (uint32_t k = 0; k < count; ++k) {
      float v = 0;
      if (analyzerMethods(a)->getScore(context, a, list[k], &v) && v > s.rawScore[list[k]]) s.rawScore[list[k]] = v;
    }
  }
  // Features through the analyzers' own tables.
  auto table = [&](int32_t slot) -> const void* {
    return s.analyzers[slot] ? functionTable(context, kAnalyzerSlotTypes[slot]) : nullptr;
  };
  if (const auto* axis = static_cast<const AxisAnalyzerApi*>(table(3))) {
    Point centroid, start, end;
    axis->getCentroid(context, s.analyzers[3], &centroid);
    axis->getAxis(context, s.analyzers[3], &start, &end);
    s.features[0] = axis->getWidth(context, s.analyzers[3]);
  }
  const int32_t floatSlots[3] = {8, 13, 14};
  for (int32_t k = 0; k < 3; ++k)
    if (const auto* f = static_cast<const FloatAnalyzerApi*>(table(floatSlots[k])))
      s.features[k + 1] = f->get(context, s.analyzers[floatSlots[k]]);
  auto results = [&](int32_t slot) { return s.analyzers[slot] ? static_cast<Analyzer*>(s.analyzers[slot])->results : nullptr; };
  if (AnalyzerResults* r = results(7)) s.scratchKind = r->kind;
  // Each event labels the sample it sits on; a later event at the same point wins.
  const auto label = [&](int32_t slot, std::vector<GestureSample>& samples) {
    if (AnalyzerResults* r = results(slot))
      for (const events::StrokeEvent& e : r->events.events)
        if (e.pointIndex < samples.size()) samples[e.pointIndex].label = e.kind;
  };
  label(0, s.samples);
  label(1, s.resampledSamples);
}

int32_t analyze(Context* context, void* object) {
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
  if (s.analyzers[1]) resample(context, s);
  try {
    scoreGeometries(context, s);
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
// Slot 0 segments the points as received, slot 1 the resampled copy.
int32_t getSample(Context*, void* object, int32_t index, void* out, uint8_t resampled) {
  ScorerState& s = stateOf(object);
  const std::vector<GestureSample>& samples = resampled ? s.resampledSamples : s.samples;
  void* segmentation = s.analyzers[resampled ? 1 : 0];
  if (!segmentation || index < 0 || static_cast<size_t>(index) >= samples.size()) return 0;
  const events::StrokeEvents& e = static_cast<Analyzer*>(segmentation)->results->events;
  const size_t i = static_cast<size_t>(index);
  SampleDescriptor d{samples[i].label, {0, 0}, {0, 0}, 0};
  if (i < e.forward.size()) d.forward[0] = e.forward[i].x, d.forward[1] = e.forward[i].y;
  if (i < e.backward.size()) d.backward[0] = e.backward[i].x, d.backward[1] = e.backward[i].y;
  if (i < e.turning.size()) d.turning = e.turning[i];
  if (out) std::memcpy(out, &d, sizeof d);
  return 1;
}

// ---- the type

uint32_t scorerSize() { return sizeof(Scorer); }

void releaseAnalyzers(Context* context, ScorerState& s) {
  for (void*& a : s.analyzers) {
    if (a) services(context)->holds->releaseObject(context, a);
    a = nullptr;
  }
}

// Made in this order, each put in its run slot; a second stroke-event analyzer reads the resampled copy.
bool makeAnalyzers(Context* context, Scorer* scorer) {
  constexpr int32_t kOrder[] = {3341, 3353, 3342, 3343, 3347, 3348, 3349, 3350,
                                3351, 3352, 3355, 3356, 3357, 3358, 3359, 3354};
  ScorerState& s = *scorer->state;
  auto make = [&](int32_t id) -> void* {
    void* a = services(context)->types->createObjectWithParams(context, id, &scorer, sizeof scorer);
    return a ? services(context)->holds->retainObject(context, a) : nullptr;
  };
  for (int32_t id : kOrder) {
    int32_t slot = 0;
    while (kAnalyzerSlotTypes[slot] != id) ++slot;
    if (!(s.analyzers[slot] = make(id))) return false;
  }
  if (s.withResampling) {
    if (!(s.analyzers[1] = make(3359))) return false;
    kAnalyzerBaseApi.setResampledInput(context, s.analyzers[1], 1);
  }
  return true;
}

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
  if (!makeAnalyzers(context, scorer)) {
    releaseAnalyzers(context, *scorer->state);
    delete scorer->state;
    scorer->state = nullptr;
    destroyBase(context, object, QE_UserObjectBase);
    return 0;
  }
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
  if (scorer->state) releaseAnalyzers(context, *scorer->state);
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
