// The analyzers: each wraps one analysis routine over its owner's candidate.
#include "analyzers.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstring>
#include <new>

#include "direction_templates.h"
#include "ellipse_fit.h"
#include "marks.h"
#include "pigtail.h"
#include "scorer.h"
#include "scratch.h"
#include "shape_scores.h"
#include "tables.h"

namespace gesture {
namespace {

using geometry::Point;

Analyzer* self(void* object) { return static_cast<Analyzer*>(object); }
AnalyzerResults& results(void* object) { return *self(object)->results; }
ScorerState& ownerState(void* object) { return *self(object)->owner->state; }
constexpr int kDescriptorOffset = 3328;  // descriptor index = id - 3328

// The analyzer in one of the owner's slots, when it was made.
AnalyzerResults* slot(void* object, int32_t index) {
  void* other = ownerState(object).analyzers[index];
  return other ? static_cast<Analyzer*>(other)->results : nullptr;
}

// ---- the geometries each type scores

constexpr int32_t kUndefined[] = {QE_GESTURE_GEOMETRY_UNDEFINED};
constexpr int32_t kDirections[] = {QE_GESTURE_GEOMETRY_LEFT,          QE_GESTURE_GEOMETRY_RIGHT,
                                   QE_GESTURE_GEOMETRY_UP,            QE_GESTURE_GEOMETRY_DOWN,
                                   QE_GESTURE_GEOMETRY_SLASH,         QE_GESTURE_GEOMETRY_BACKSLASH,
                                   QE_GESTURE_GEOMETRY_DOWN_THEN_LEFT, QE_GESTURE_GEOMETRY_DOWN_THEN_RIGHT,
                                   QE_GESTURE_GEOMETRY_CROSS,         QE_GESTURE_GEOMETRY_V_TO_LEFT,
                                   QE_GESTURE_GEOMETRY_V_TO_RIGHT};
constexpr int32_t kScratch[] = {QE_GESTURE_GEOMETRY_SCRATCH};
constexpr int32_t kEllipse[] = {QE_GESTURE_GEOMETRY_ELLIPSE};
constexpr int32_t kFreeForm[] = {QE_GESTURE_GEOMETRY_FREE_FORM};
constexpr int32_t kPigtail[] = {QE_GESTURE_GEOMETRY_PIGTAIL, QE_GESTURE_GEOMETRY_BOTTOM_ARC};
constexpr int32_t kPoint[] = {QE_GESTURE_GEOMETRY_POINT};
constexpr int32_t kArrow[] = {QE_GESTURE_GEOMETRY_ARROW};
constexpr int32_t kLength[] = {QE_GESTURE_GEOMETRY_LENGTH};
constexpr int32_t kPerp[] = {QE_GESTURE_GEOMETRY_PERP};
constexpr int32_t kAngle[] = {QE_GESTURE_GEOMETRY_ANGLE};

template <int32_t Id>
const int32_t* listGeometries(Context*, void*, uint32_t* count) {
  const int32_t* list = nullptr;
  uint32_t n = 0;
  auto take = [&](const auto& a) { list = a, n = static_cast<uint32_t>(std::size(a)); };
  switch (Id) {
    case 3343: take(kUndefined); break;
    case 3354:
    case 3345:
    case 3346: take(kDirections); break;
    case 3347: take(kScratch); break;
    case 3349: take(kEllipse); break;
    case 3350: take(kFreeForm); break;
    case 3348: take(kPigtail); break;
    case 3351: take(kPoint); break;
    case 3355: take(kArrow); break;
    case 3356: take(kLength); break;
    case 3357: take(kPerp); break;
    case 3358: take(kAngle); break;
    default: break;
  }
  if (count) *count = n;
  return list;
}

void reset(Context*, void* object) {
  AnalyzerResults& r = results(object);
  r.scores[0] = r.scores[1] = 0;
  r.direction = 0;
  r.turns = 0;
  r.loop = 0;
  r.kind = 0;
  r.zigzagHulls.clear();
  r.events = {};
  r.convex = {};
  r.concave.clear();
  r.axis = {};
  r.fits = {};
  std::fill(std::begin(r.directionScores), std::end(r.directionScores), 0.0f);
  r.lattice.clear();
}

// The lattice analyzer that follows the drawing adds a column for every piece it has not seen yet.
template <int32_t Id>
void pointAdded(Context* context, void* object) {
  if (Id != 3345) return;
  ScorerState& s = ownerState(object);
  AnalyzerResults& r = results(object);
  const uint32_t n = static_cast<uint32_t>(std::min(s.points.size(), s.samples.size()));
  while (n >= 2 && r.lattice.size() + 1 < n) {
    const size_t k = r.lattice.size();
    if (!kDirectionMatcher.addLatticeColumn(context, &r.lattice, s.points.data(), n,
                                            static_cast<float>(s.samples[k + 1].length)))
      return;
  }
}

// Scores the eleven direction geometries by the best path through the lattice.
void scoreLattice(Context* context, AnalyzerResults& r, int32_t mode, const Point* points, uint32_t count) {
  if (r.lattice.empty()) return;
  kDirectionMatcher.weighLattice(context, &r.lattice);
  std::vector<DirectionSegment> path;
  if (!kDirectionMatcher.tracePath(context, &r.lattice, &path) || path.empty()) return;
  const std::vector<LatticeHypothesis>& last = r.lattice.back().hypotheses;
  const float weight = last.empty() ? 0.0f : std::min(last[0].weight, 1.0f);
  for (size_t m = 0; m < std::size(kDirections); ++m) {
    r.directionScores[m] = 0;
    if (kDirectionMatcher.matchGeometry(context, mode, points, count, path.data(),
                                        static_cast<uint32_t>(path.size()), kDirections[m]))
      r.directionScores[m] = weight;
  }
}

template <int32_t Id>
int32_t getScore(Context*, void* object, int32_t geometry, float* out) {
  if (out) *out = 0;
  uint32_t n = 0;
  const int32_t* list = listGeometries<Id>(nullptr, object, &n);
  if (Id == 3354) {
    // The direction fits are scored together; the owner's copy of them is in the results' fits.
    float all[QE_GESTURE_GEOMETRY_COUNT] = {};
    directions::scoreFits(results(object).fits, all);
    for (uint32_t k = 0; k < n; ++k)
      if (list[k] == geometry) {
        if (out) *out = all[geometry];
        return 1;
      }
    return 0;
  }
  if (Id == 3345 || Id == 3346) {
    for (uint32_t k = 0; k < n; ++k)
      if (list[k] == geometry) {
        if (out) *out = results(object).directionScores[k];
        return 1;
      }
    return 0;
  }
  for (uint32_t k = 0; k < n && k < 2; ++k)
    if (list[k] == geometry) {
      if (out) *out = results(object).scores[k];
      return 1;
    }
  return 0;
}

template <int32_t Id>
void analyze(Context* context, void* object, int32_t) {
  ScorerState& s = ownerState(object);
  AnalyzerResults& r = results(object);
  // An analyzer fed by the resampled copy reads it instead of the points as received.
  const bool resampled = self(object)->resampledInput != 0;
  const std::vector<Point>& points = resampled ? s.resampledPoints : s.points;
  const std::vector<GestureSample>& samples = resampled ? s.resampledSamples : s.samples;
  const uint32_t n = static_cast<uint32_t>(std::min(points.size(), samples.size()));
  const Point* p = points.data();
  std::vector<double> cumulative(n);
  std::vector<int64_t> times(n);
  for (uint32_t k = 0; k < n; ++k) cumulative[k] = samples[k].cumulative, times[k] = samples[k].time;
  switch (Id) {
    case 3359:
      if (n) events::analyze(p, times.data(), n, r.events);
      break;
    case 3342:
      if (n) r.fits.analyze(p, n, n, static_cast<float>(cumulative[n - 1]), s.coordinateStep, std::max(0.2f, s.stats.diagonal));
      break;
    case 3352:
      // The moments of the whole polyline, then the axis through them.
      r.axis = {};
      for (uint32_t k = 1; k < n; ++k) r.axis.addSegment(p[k - 1], p[k]);
      r.axis.analyze(p, n);
      break;
    case 3341:
      r.convex = hull::convexHull(p, n);
      break;
    case 3343:
      r.scores[0] = s.undefinedScore;
      break;
    case 3354:
      if (AnalyzerResults* fits = slot(object, 2)) r.fits = fits->fits;
      break;
    case 3345:
      scoreLattice(context, r, 0, p, n);
      break;
    case 3346:
      // One column per piece of the free simplification.
      if (AnalyzerResults* fits = slot(object, 2)) {
        const std::vector<Point>& v = fits->fits.fits[6].points;
        const uint32_t count = static_cast<uint32_t>(v.size());
        r.lattice.clear();
        for (uint32_t k = 0; k + 1 < count; ++k)
          if (!kDirectionMatcher.addLatticeColumn(context, &r.lattice, v.data(), count,
                                                  std::hypot(v[k + 1].x - v[k].x, v[k + 1].y - v[k].y)))
            break;
        scoreLattice(context, r, 1, v.data(), count);
      }
      break;
    case 3347: {
      AnalyzerResults* ev = slot(object, 0);
      AnalyzerResults* convex = slot(object, 4);
      if (n < 3 || !ev || !convex) break;
      scratch::ScratchAnalysis sa;
      sa.analyze(p, cumulative.data(), n, ev->events, convex->convex.perimeter, s.scratchOption != 0, s.calibrate);
      r.kind = sa.kind;
      if (sa.kind != 0) r.scores[0] = sa.score;
      if (sa.kind == 1) r.zigzagHulls = std::move(sa.hulls);
      break;
    }
    case 3349:
      if (n >= 3) {
        ellipse::EllipseFit fit;
        fit.analyze(p, n, s.stats.diagonal);
        if (fit.valid) r.scores[0] = fit.score * ellipse::sizeFactor(s.stats.diagonal);
        r.turns = fit.turns;
      }
      break;
    case 3350:
      r.scores[0] = shapes::freeFormScore(p, cumulative.data(), n);
      break;
    case 3348: {
      const pigtail::Scores curl = pigtail::analyze(p, n, s.stats.box);
      r.scores[0] = curl.pigtail, r.scores[1] = curl.arc, r.loop = curl.loop;
      break;
    }
    case 3351:
      if (n)
        r.scores[0] = shapes::pointTest(n, times[n - 1] - times[0], s.stats.box, s.transform.m, s.tapMaxDuration,
                                        s.tapMaxSize)
                          .score();
      break;
    case 3353: {
      AnalyzerResults* fits = slot(object, 2);
      if (fits) r.concave = hull::concaveHull(fits->fits.fits[6].points.data(), static_cast<uint32_t>(fits->fits.fits[6].points.size()));
      break;
    }
    case 3355:
      r.scores[0] = marks::arrowScore(s.scaledPoints.data(), n, &r.direction);
      break;
    case 3356:
      r.scores[0] = marks::tickScore(s.scaledPoints.data(), n, &r.direction);
      break;
    case 3357:
      r.scores[0] = marks::rightAngleScore(s.scaledPoints.data(), n);
      break;
    case 3358:
      r.scores[0] = marks::angleScore(s.scaledPoints.data(), n);
      break;
    default:
      break;
  }
}

// ---- objects

uint32_t analyzerSize() { return sizeof(Analyzer); }

template <int32_t Id>
int32_t construct(Context* context, void* object, const void* block, int32_t byteSize) {
  if (byteSize != static_cast<int32_t>(sizeof(Scorer*)) || !block) {
    report(context, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  if (!constructBase(context, object, QE_ValueObjectBase)) return 0;
  Analyzer* a = self(object);
  std::memcpy(&a->owner, block, sizeof a->owner);
  a->resampledInput = 0;
  a->results = new (std::nothrow) AnalyzerResults;
  if (!a->results) {
    report(context, QE_OUT_OF_MEMORY);
    destroyBase(context, object, QE_ValueObjectBase);
    return 0;
  }
  return 1;
}

void destroyBaseAnalyzer(Context* context, void* object) { destroyBase(context, object, QE_ValueObjectBase); }

void destroyAnalyzer(Context* context, void* object) {
  delete self(object)->results;
  self(object)->results = nullptr;
  destroyBase(context, object, QE_GestureAnalyzer);
}

template <int32_t Id>
constexpr AnalyzerMethods methodsOf() {
  return {{destroyAnalyzer, &kDescriptors[Id - kDescriptorOffset]}, listGeometries<Id>, reset, analyze<Id>, pointAdded<Id>,
          getScore<Id>};
}

template <int32_t Id>
struct Type {
  static constexpr AnalyzerMethods methods = methodsOf<Id>();
  static constexpr QeConstructorTable constructors = {nullptr, nullptr, construct<Id>, nullptr};
  static constexpr QeClassRecord record = {analyzerSize, &methods, &constructors, nullptr, nullptr, nullptr};
};

const QeMethodTableHeader kBaseMethods = {destroyBaseAnalyzer, &kDescriptors[3340 - kDescriptorOffset]};

uint8_t getResampledInput(Context*, void* object) { return self(object)->resampledInput; }
void setResampledInput(Context*, void* object, uint8_t value) { self(object)->resampledInput = value ? 1 : 0; }

void getCentroid(Context*, void* object, Point* out) {
  if (out) *out = results(object).axis.centroid;
}
void getAxis(Context*, void* object, Point* start, Point* end) {
  if (start) *start = results(object).axis.axisStart;
  if (end) *end = results(object).axis.axisEnd;
}
float getWidth(Context*, void* object) { return results(object).axis.width; }
float getTurns(Context*, void* object) { return results(object).turns; }
float getLoopScore(Context*, void* object) { return results(object).loop; }
float getDirection(Context*, void* object) { return results(object).direction; }

}  // namespace

const AxisAnalyzerApi kAxisAnalyzerApi = {getCentroid, getAxis, getWidth};
const FloatAnalyzerApi kTurnsApi = {getTurns}, kLoopScoreApi = {getLoopScore}, kDirectionApi = {getDirection};
const AnalyzerBaseApi kAnalyzerBaseApi = {getResampledInput, setResampledInput};
const QeClassRecord kAnalyzerBaseClass = {analyzerSize, &kBaseMethods, nullptr, nullptr, nullptr, nullptr};

const QeClassRecord kAnalyzerClasses[20] = {
    {}, Type<3341>::record, Type<3342>::record, Type<3343>::record, {}, Type<3345>::record, Type<3346>::record,
    Type<3347>::record, Type<3348>::record, Type<3349>::record, Type<3350>::record, Type<3351>::record,
    Type<3352>::record, Type<3353>::record, Type<3354>::record, Type<3355>::record, Type<3356>::record,
    Type<3357>::record, Type<3358>::record, Type<3359>::record};

}  // namespace gesture
