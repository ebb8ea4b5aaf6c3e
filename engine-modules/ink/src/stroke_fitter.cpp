// The stroke fitter: a stroke builder whose strokes lie on cubic curves fitted to the samples, with their times
// moved onto a regular grid. It keeps the samples as added in a raw builder and writes the fitted values into a
// second builder; the work that depends only on earlier samples is kept between calls.
#include "api.h"
#include "curve_fitting.h"

namespace ink {
namespace {

template <typename T>
struct Array {
  T* data;
  uint32_t count;
  uint32_t capacity;
};
template <typename T>
bool resize(Context* context, Array<T>& a, uint32_t n) {
  if (!growArray(context, a.data, a.capacity, n)) return false;
  a.count = n;
  return true;
}
template <typename T>
void freeArray(Context* context, Array<T>& a) {
  release(context, a.data);
  a = {};
}

constexpr uint32_t kClosed = 0x80000000u;
struct TimeRun {
  uint32_t first;  // bit 31: closed
  int32_t gap;
  int64_t deltaSum;
  int64_t timeSum;
};
struct TimeSegment {
  uint32_t first;
  uint32_t firstRun;
  int64_t base;
};

struct StrokeFitter {
  StrokeBuilder base;
  const StrokeImpl* builderStrokeTable;
  double maxPointDisplacement;
  double tangentBlendCosine;
  void* rawBuilder;     // held
  void* fittedBuilder;  // held
  uint32_t timeChannel;
  Array<TimeRun> timeRuns;
  Array<TimeSegment> timeSegments;
  int64_t originTime;
  int64_t previousRelativeTime;
  int32_t scaledPeriod;
  int32_t timeFactor;
  uint32_t analysedCount;
  double period;
  Array<double> arcLengths;
  Array<double> curveParameters;
  PathBuffer path;
  Array<QeInkPoint> fittedPoints;
  _qeExtent extent;
  uint32_t extentCount;
  uint32_t timesWrittenCount;
  uint32_t fittedCount;
  Array<QeInkPoint> forwardTangents;
  Array<QeInkPoint> backwardTangents;
  uint8_t hasSourceAttributes;
  uint8_t hasSourceTransform;
  QeInkItemRange sourceAttributes;
  double sourceTransform[6];
};

constexpr _qeExtent kEmptyExtent = {kFloatMax, kFloatMax, -kFloatMax, -kFloatMax};
constexpr double kDefaultDisplacement = 1.0;

StrokeFitter* fitterOf(void* o) { return static_cast<StrokeFitter*>(o); }
const StrokeFitter* fitterOf(const void* o) { return static_cast<const StrokeFitter*>(o); }
const StrokeBuilderMethods* builder(const void* b) { return methodsOf<StrokeBuilderMethods>(b); }
uint32_t rawCount(Context* c, const StrokeFitter* f) { return builder(f->rawBuilder)->getSampleCount(c, f->rawBuilder); }
const StrokeFormat* formatOf(const StrokeFitter* f) { return static_cast<const StrokeBuilder*>(f->rawBuilder)->format; }

bool rawPoints(Context* c, const StrokeFitter* f, uint32_t first, uint32_t n, QeInkPoint* out) {
  return f->builderStrokeTable->getPoints(c, f->rawBuilder, first, n, out) != 0;
}

// ---- step 1: times, their runs and the regular grid they are moved onto

bool pushRun(Context* c, StrokeFitter* f, const TimeRun& run) {
  if (!resize(c, f->timeRuns, f->timeRuns.count + 1)) return false;
  f->timeRuns.data[f->timeRuns.count - 1] = run;
  return true;
}
uint32_t runFirst(const TimeRun& r) { return r.first & ~kClosed; }
bool closed(const TimeRun& r) { return (r.first & kClosed) != 0; }
uint32_t nextFirst(const StrokeFitter* f, uint32_t run) {
  return run + 1 < f->timeRuns.count ? runFirst(f->timeRuns.data[run + 1]) : f->analysedCount;
}

bool estimate(Context* c, StrokeFitter* f) {
  int64_t deltas = 0, steps = 0;
  for (uint32_t i = 0; i < f->timeRuns.count; ++i) {
    const TimeRun& r = f->timeRuns.data[i];
    if (closed(r)) continue;
    deltas += r.deltaSum;
    steps += int64_t{nextFirst(f, i)} - runFirst(r) - 1;
  }
  f->scaledPeriod = steps ? saturate<int32_t>(static_cast<double>(int64_t{f->timeFactor} * deltas / steps)) : 0;
  f->timeSegments.count = 0;
  for (uint32_t i = 0; i < f->timeRuns.count;) {
    const TimeRun& r = f->timeRuns.data[i];
    if (closed(r)) {
      i += i + 1 < f->timeRuns.count && f->timeRuns.data[i + 1].gap == 0 ? 2 : 1;
      continue;
    }
    if (!resize(c, f->timeSegments, f->timeSegments.count + 1)) return false;
    f->timeSegments.data[f->timeSegments.count - 1] = {runFirst(r), i, 0};
    ++i;
  }
  for (uint32_t s = 0; s < f->timeSegments.count; ++s) {
    TimeSegment& seg = f->timeSegments.data[s];
    const uint32_t endRun = s + 1 < f->timeSegments.count ? f->timeSegments.data[s + 1].firstRun : f->timeRuns.count;
    int64_t st = 0, si = 0, sn = 0;
    for (uint32_t i = seg.firstRun; i < endRun; ++i) {
      const TimeRun& r = f->timeRuns.data[i];
      if (closed(r)) continue;
      st += r.timeSum;
      for (uint32_t m = runFirst(r); m < nextFirst(f, i); ++m) {
        si += int64_t{m} - seg.first;
        ++sn;
      }
    }
    if (!sn) return false;
    seg.base = (int64_t{f->timeFactor} * st - int64_t{f->scaledPeriod} * si) / sn;
  }
  return true;
}

bool analyseTimes(Context* c, StrokeFitter* f, uint32_t n) {
  if (f->analysedCount >= n) return true;
  const StrokeFormat* format = formatOf(f);
  const int32_t u = format->timeFactor;
  const int64_t t10 = 10000 / u, t50 = 50000 / u;
  int64_t times[20];
  uint32_t loaded = 0, loadedFirst = 0;
  auto timeAt = [&](uint32_t j) {
    if (j < loadedFirst || j >= loadedFirst + loaded) {
      loadedFirst = j;
      loaded = n - j < 20 ? n - j : 20;
      f->builderStrokeTable->getValuesAsInt64(c, f->rawBuilder, f->timeChannel, j, loaded, times, sizeof(int64_t));
    }
    return times[j - loadedFirst];
  };
  uint32_t j = f->analysedCount;
  if (j == 0) {
    if (!pushRun(c, f, {0, 0, 0, 0})) return false;
    f->timeFactor = u;
    f->originTime = timeAt(0);
    f->previousRelativeTime = 0;
    f->analysedCount = j = 1;
  }
  for (; j < n; ++j) {
    const int64_t rel = timeAt(j) - f->originTime;
    const int32_t step = static_cast<int32_t>(static_cast<uint32_t>(rel) - static_cast<uint32_t>(f->previousRelativeTime));
    const int64_t a = step < 0 ? -int64_t{step} : step;
    TimeRun* cur = &f->timeRuns.data[f->timeRuns.count - 1];
    if (cur->gap > 0 && cur->deltaSum < 2 && runFirst(*cur) + static_cast<uint32_t>(cur->gap / t10) < j)
      cur->first |= kClosed;
    bool ok = true;
    if (a > t50)
      ok = pushRun(c, f, {j, step, 0, rel});
    else if (closed(*cur) && a > 1)
      ok = pushRun(c, f, {j - 1, 0, step, f->previousRelativeTime + rel});
    else {
      cur->deltaSum += step;
      cur->timeSum += rel;
    }
    if (!ok) {
      f->analysedCount = j;
      return false;
    }
    f->previousRelativeTime = rel;
  }
  f->analysedCount = n;
  bool ok = true;
  if (f->analysedCount > 1) ok = estimate(c, f);
  f->period = f->scaledPeriod > 0 ? static_cast<double>(f->scaledPeriod) / f->timeFactor : 10.0;
  return ok;
}

// ---- step 2: arc lengths and the area the stroke may take

bool measure(Context* c, StrokeFitter* f, uint32_t n) {
  if (n == f->extentCount) return true;
  if (!analyseTimes(c, f, n)) return false;
  const uint32_t from = f->extentCount ? f->extentCount - 1 : 0;
  if (!resize(c, f->arcLengths, n)) return false;
  f->arcLengths.data[0] = 0;
  const float d = static_cast<float>(f->maxPointDisplacement);
  QeInkPoint batch[20];
  QeInkPoint previous{};
  for (uint32_t first = from; first < n; first += 20) {
    const uint32_t count = n - first < 20 ? n - first : 20;
    if (!rawPoints(c, f, first, count, batch)) return false;
    for (uint32_t k = 0; k < count; ++k) {
      const uint32_t m = first + k;
      const QeInkPoint p = batch[k];
      if (m > from)
        f->arcLengths.data[m] = f->arcLengths.data[m - 1] + std::hypot(static_cast<double>(p.x) - previous.x,
                                                                       static_cast<double>(p.y) - previous.y);
      previous = p;
      if (m < f->extentCount) continue;
      _qeExtent& e = f->extent;
      if (p.x - d <= e.xMin) e.xMin = p.x - d;
      if (p.y - d <= e.yMin) e.yMin = p.y - d;
      if (p.x + d > e.xMax) e.xMax = p.x + d;
      if (p.y + d > e.yMax) e.yMax = p.y + d;
    }
  }
  f->extentCount = n;
  return true;
}

// ---- step 3: tangents from weighted mean displacements

bool updateTangents(Context* c, StrokeFitter* f, uint32_t n) {
  const uint32_t m0 = f->backwardTangents.count;
  if (n == m0) return true;
  if (!resize(c, f->forwardTangents, n) || !resize(c, f->backwardTangents, n)) {
    f->forwardTangents.count = f->backwardTangents.count = m0 < n ? m0 : n;
    return false;
  }
  if (n == 1) {
    f->forwardTangents.data[0] = f->backwardTangents.data[0] = {0, 0};
    return true;
  }
  const double tau = f->period;
  const int64_t k1 = static_cast<int64_t>(1.5 / tau);
  int64_t w = static_cast<int64_t>(60.0 / tau);
  if (w < 1) w = 1;
  const uint32_t window = w > 0xFFFFFFF ? 0xFFFFFFFu : static_cast<uint32_t>(w);
  auto weight = [&](uint32_t k) { return int64_t{k} <= k1 ? 10.0 : 15.0 / (k * tau); };
  const uint32_t s = m0 > window ? m0 - window : 0;
  auto* p = static_cast<QeInkPoint*>(services(c)->memory->allocateArray(c, sizeof(QeInkPoint), n - s));
  if (!p || !rawPoints(c, f, s, n - s, p)) {
    release(c, p);
    f->forwardTangents.count = f->backwardTangents.count = m0;
    return false;
  }
  auto pt = [&](uint32_t i) { return p[i - s]; };
  for (uint32_t i = s; i + 1 < n; ++i) {
    double sx = 0, sy = 0, sw = 0;
    const uint32_t last = n - 1 - i < window ? n - 1 - i : window;
    for (uint32_t k = 1; k <= last; ++k) {
      const double wk = weight(k);
      sx += wk * (static_cast<double>(pt(i + k).x) - pt(i).x);
      sy += wk * (static_cast<double>(pt(i + k).y) - pt(i).y);
      sw += wk;
    }
    f->forwardTangents.data[i] = {static_cast<float>(sx / sw), static_cast<float>(sy / sw)};
  }
  f->forwardTangents.data[n - 1] = f->forwardTangents.data[n - 2];
  for (uint32_t i = m0 > 1 ? m0 : 1; i < n; ++i) {
    double sx = 0, sy = 0, sw = 0;
    const uint32_t last = i < window ? i : window;
    for (uint32_t k = 1; k <= last; ++k) {
      const double wk = weight(k);
      sx += wk * (static_cast<double>(pt(i - k).x) - pt(i).x);
      sy += wk * (static_cast<double>(pt(i - k).y) - pt(i).y);
      sw += wk;
    }
    f->backwardTangents.data[i] = {static_cast<float>(sx / sw), static_cast<float>(sy / sw)};
  }
  if (m0 == 0) f->backwardTangents.data[0] = f->backwardTangents.data[1];
  release(c, p);
  return true;
}

// ---- step 4: the tangents the curve fitting asks for

Vector2 unit(Vector2 v) {
  const double l = std::sqrt(v.x * v.x + v.y * v.y);
  return l != 0 ? Vector2{v.x / l, v.y / l} : v;
}
Vector2 vec(QeInkPoint p) { return {p.x, p.y}; }
Vector2 blended(const StrokeFitter* f, Vector2 t, Vector2 other) {
  const Vector2 b = unit({-other.x, -other.y});
  if (b.x * t.x + b.y * t.y > f->tangentBlendCosine) return unit({(b.x + t.x) / 2, (b.y + t.y) / 2});
  return t;
}
Vector2 startTangent(Context*, void* context, uint32_t i) {
  const auto* f = static_cast<const StrokeFitter*>(context);
  const Vector2 t = unit(vec(f->forwardTangents.data[i]));
  return i < f->forwardTangents.count ? blended(f, t, vec(f->backwardTangents.data[i])) : t;
}
Vector2 endTangent(Context*, void* context, uint32_t i) {
  const auto* f = static_cast<const StrokeFitter*>(context);
  const Vector2 t = unit(vec(f->backwardTangents.data[i]));
  return i < f->forwardTangents.count ? blended(f, t, vec(f->forwardTangents.data[i])) : t;
}
Vector2 centreTangent(Context*, void* context, uint32_t i) {
  const auto* f = static_cast<const StrokeFitter*>(context);
  const QeInkPoint b = f->backwardTangents.data[i], w = f->forwardTangents.data[i];
  return unit({(static_cast<double>(b.x) - w.x) * 0.5, (static_cast<double>(b.y) - w.y) * 0.5});
}

// ---- step 5: the fit of the whole stroke

bool fitStep(Context* c, StrokeFitter* f) {
  const uint32_t n = rawCount(c, f);
  if (n <= f->fittedCount) return true;
  auto done = [&](bool ok) {
    f->fittedCount = n;
    return ok;
  };
  if (!measure(c, f, n) || !updateTangents(c, f, n)) return done(false);
  if (n <= 1) return done(true);
  auto* points = static_cast<QeInkPoint*>(services(c)->memory->allocateArray(c, sizeof(QeInkPoint), n));
  if (!points) return done(false);
  bool ok = rawPoints(c, f, 0, n, points) && resize(c, f->curveParameters, n) && resize(c, f->fittedPoints, n);
  if (ok) {
    paths(c)->pathBuffer->clear(c, &f->path);
    CurveFitter fitter = {points,          n,      f->arcLengths.data, f->curveParameters.data, &f->path,
                          f->fittedPoints.data, f, startTangent,       endTangent,             centreTangent};
    ok = kCurveFitting.fitRange(c, &fitter, 0, n - 1, f->maxPointDisplacement) != 0;
  }
  release(c, points);
  return done(ok);
}

// ---- builder operations

StrokeFormat* fitterGetFormat(Context*, const void* o, uint8_t* owned) {
  if (owned) *owned = 1;
  return static_cast<const StrokeBuilder*>(fitterOf(o)->rawBuilder)->format;
}

void fitterClear(Context* c, void* o) {
  StrokeFitter* f = fitterOf(o);
  builder(f->rawBuilder)->clear(c, f->rawBuilder);
  builder(f->fittedBuilder)->clear(c, f->fittedBuilder);
  f->timesWrittenCount = f->fittedCount = f->extentCount = f->analysedCount = 0;
  f->timeRuns.count = f->timeSegments.count = f->arcLengths.count = f->curveParameters.count = 0;
  f->fittedPoints.count = f->forwardTangents.count = f->backwardTangents.count = 0;
  f->scaledPeriod = 0;
  f->timeFactor = 1000;
  f->originTime = f->previousRelativeTime = 0;
  f->period = 0.0;
  paths(c)->pathBuffer->clear(c, &f->path);
  f->extent = kEmptyExtent;
  // A stroke derived later must not take the range of a stroke synced before.
  f->hasSourceAttributes = f->hasSourceTransform = 0;
}

int32_t fitterAddSampleV(Context* c, void* o, const char* types, va_list values) {
  StrokeFitter* f = fitterOf(o);
  va_list copy;
  va_copy(copy, values);
  const int32_t raw = builder(f->rawBuilder)->addSampleV(c, f->rawBuilder, types, values);
  const int32_t fitted = raw ? builder(f->fittedBuilder)->addSampleV(c, f->fittedBuilder, types, copy) : 0;
  va_end(copy);
  return fitted;
}
int32_t fitterAddSample(Context* c, void* o, const char* types, ...) {
  va_list values;
  va_start(values, types);
  const int32_t result = fitterAddSampleV(c, o, types, values);
  va_end(values);
  return result;
}
int32_t fitterAddSampleA_f(Context* c, void* o, const float* values, uint32_t count) {
  StrokeFitter* f = fitterOf(o);
  return builder(f->rawBuilder)->addSampleA_f(c, f->rawBuilder, values, count) &&
                 builder(f->fittedBuilder)->addSampleA_f(c, f->fittedBuilder, values, count)
             ? 1
             : 0;
}
int32_t fitterAppendSample(Context* c, void* o, const SampleBlock* source, uint32_t index) {
  StrokeFitter* f = fitterOf(o);
  return builder(f->rawBuilder)->appendSample(c, f->rawBuilder, source, index) &&
                 builder(f->fittedBuilder)->appendSample(c, f->fittedBuilder, source, index)
             ? 1
             : 0;
}
uint32_t fitterCount(Context* c, const void* o) { return rawCount(c, fitterOf(o)); }
int32_t fitterUnitOfKind(Context* c, const void* o, uint32_t kind, QeMeasurement* out) {
  const void* raw = fitterOf(o)->rawBuilder;
  return builder(raw)->getUnitOfKind(c, raw, kind, out);
}

// Fitted values are the fitter's own to write.
int32_t refuseValues(Context* c, void*, uint32_t, uint32_t, uint32_t, const void*, uint32_t) {
  report(c, QE_INVALID_OPERATION);
  return 0;
}

void retime(Context* c, StrokeFitter* f, uint32_t n) {
  if (!f->timeSegments.count) return;
  auto* fitted = static_cast<StrokeBuilder*>(f->fittedBuilder);
  const int64_t tf = f->timeFactor;
  int64_t time0 = 0;
  uint32_t seg = 0;
  for (uint32_t k = 0; k < n; ++k) {
    while (seg + 1 < f->timeSegments.count && f->timeSegments.data[seg + 1].first <= k) ++seg;
    const TimeSegment& s = f->timeSegments.data[seg];
    const int64_t d = s.base + (int64_t{k} - s.first) * f->scaledPeriod;
    const int64_t q = d / tf, r = d - q * tf;
    const int64_t time = f->originTime + q + (r >= tf / 2 ? 1 : 0);
    if (k == 0) {
      time0 = time;
      fitted->startTimestamp = time * tf;
    }
    const int32_t value = saturate<int32_t>(static_cast<double>(time - time0));
    builder(fitted)->setValuesFromInt32(c, fitted, f->timeChannel, k, 1, &value, sizeof value);
  }
}

void* fitterCreateStroke(Context* c, void* o, int32_t, void*) {
  StrokeFitter* f = fitterOf(o);
  const uint32_t n = rawCount(c, f);
  const bool fitted = fitStep(c, f);
  if (n > 1 && n > f->timesWrittenCount && fitted) {
    const StrokeFormat* format = formatOf(f);
    uint32_t x, y;
    if (formatMethods(format)->lookupChannelByKind(c, format, QE_CHANNEL_X, &x) &&
        formatMethods(format)->lookupChannelByKind(c, format, QE_CHANNEL_Y, &y)) {
      builder(f->fittedBuilder)->setValuesFromFloat(c, f->fittedBuilder, x, 0, n, &f->fittedPoints.data[0].x, 8);
      builder(f->fittedBuilder)->setValuesFromFloat(c, f->fittedBuilder, y, 0, n, &f->fittedPoints.data[0].y, 8);
    }
    retime(c, f, n);
    f->timesWrittenCount = n;
  }
  void* item = builder(f->fittedBuilder)->createStroke(c, f->fittedBuilder, 0, nullptr);
  if (!item || !f->hasSourceAttributes) return item;
  void* derived = items(c)->deriveItem(c, item, &f->sourceAttributes, f->hasSourceTransform ? f->sourceTransform : nullptr);
  if (!derived) services(c)->types->discardObject(c, item);
  return derived;
}

int32_t fitterExtent(Context* c, const void* o, _qeExtent* out) {
  auto* f = const_cast<StrokeFitter*>(fitterOf(o));
  if (!measure(c, f, rawCount(c, f))) return 0;
  const bool ok = fitStep(c, f);
  *out = f->extent;
  return ok ? 1 : 0;
}

const StrokeBuilderMethods* builderMethods(Context* c) {
  return static_cast<const StrokeBuilderMethods*>(services(c)->types->getMethodTable(c, QE_InkStrokeBuilder));
}

void fitterDestroy(Context* c, void* o) {
  StrokeFitter* f = fitterOf(o);
  drop(c, f->rawBuilder);
  drop(c, f->fittedBuilder);
  f->rawBuilder = f->fittedBuilder = nullptr;
  freeArray(c, f->timeRuns);
  freeArray(c, f->timeSegments);
  freeArray(c, f->arcLengths);
  freeArray(c, f->curveParameters);
  freeArray(c, f->fittedPoints);
  freeArray(c, f->forwardTangents);
  freeArray(c, f->backwardTangents);
  paths(c)->pathBuffer->free(c, &f->path);
  builderMethods(c)->destroy(c, o);
}

const StrokeBuilderMethods kFitterMethods = {
    fitterDestroy,     descriptorAt(kStrokeFitterIndex),
    fitterGetFormat,   fitterClear,
    fitterAddSample,   fitterAddSampleV,
    fitterAddSampleA_f, fitterAppendSample,
    fitterCount,       fitterUnitOfKind,
    fitterCreateStroke, refuseValues,
    refuseValues,      refuseValues,
    refuseValues,      fitterExtent,
};

const StrokeBuilderImpl kFitterBuilderImpl = {fitterClear, fitterAddSample, fitterAddSampleV, fitterAddSampleA_f,
                                              fitterCreateStroke, fitterExtent};

// Read as a stroke, a fitter shows its samples as added.
const void* rawOf(const void* o) { return fitterOf(o)->rawBuilder; }
const StrokeImpl kFitterStroke = {
    [](Context* c, const void* o, uint8_t* owned) -> void* { return fitterGetFormat(c, o, owned); },
    [](Context*, const void* o) { return static_cast<const StrokeBuilder*>(rawOf(o))->startTimestamp; },
    [](Context*, const void*) { return 1; },
    [](Context*, const void*) { return 1; },
    [](Context*, const void*) { return 1; },
    [](Context*, const void*) { return 1; },
    fitterCount,
    [](Context*, const void*) { return 0; },
    [](Context*, const void*) -> const QeInkPoint* { return nullptr; },
    [](Context* c, const void* o, uint32_t first, uint32_t n, QeInkPoint* out) {
      return fitterOf(o)->builderStrokeTable->getPoints(c, rawOf(o), first, n, out);
    },
    [](Context*, const void*, uint32_t) { return 0; },
    [](Context*, const void*, uint32_t) -> const float* { return nullptr; },
    [](Context* c, const void* o, uint32_t ch, uint32_t first, uint32_t n, float* out, uint32_t stride) {
      return fitterOf(o)->builderStrokeTable->getValuesAsFloat(c, rawOf(o), ch, first, n, out, stride);
    },
    [](Context*, const void*, uint32_t) { return 0; },
    [](Context*, const void*, uint32_t) -> const int32_t* { return nullptr; },
    [](Context* c, const void* o, uint32_t ch, uint32_t first, uint32_t n, int32_t* out, uint32_t stride) {
      return fitterOf(o)->builderStrokeTable->getValuesAsInt32(c, rawOf(o), ch, first, n, out, stride);
    },
    [](Context*, const void*, uint32_t) { return 0; },
    [](Context*, const void*, uint32_t) -> const int64_t* { return nullptr; },
    [](Context* c, const void* o, uint32_t ch, uint32_t first, uint32_t n, int64_t* out, uint32_t stride) {
      return fitterOf(o)->builderStrokeTable->getValuesAsInt64(c, rawOf(o), ch, first, n, out, stride);
    },
};

const void* fitterInterface(Context*, int32_t id) {
  if (id == QE_ZOreStrokeBuilder) return &kFitterBuilderImpl;
  if (id == QE_ZOreStroke) return &kFitterStroke;
  return nullptr;
}

// ---- the tolerance as a property

constexpr int32_t kDisplacementKey = QE_StrokeFitter << 16;
int32_t readDisplacement(Context*, void* holder, void* buffer) {
  std::memcpy(buffer, &fitterOf(holder)->maxPointDisplacement, sizeof(double));
  return 1;
}
int32_t writeDisplacement(Context*, void* holder, const void* buffer) {
  double v = kDefaultDisplacement;
  if (buffer) std::memcpy(&v, buffer, sizeof v);
  fitterOf(holder)->maxPointDisplacement = v;
  return 1;
}
const QePropertyDescriptor kDisplacement = {kDisplacementKey, 8, readDisplacement, writeDisplacement, 1};
int32_t fitterProperty(Context*, void* object, int32_t key, const QePropertyDescriptor** descriptor, void** holder) {
  if (key != kDisplacementKey) return 0;
  *descriptor = &kDisplacement;
  *holder = object;
  return 1;
}

// ---- construction: the builder part first, then the fitter's own

void* innerBuilder(Context* c, StrokeFormat* format) {
  return hold(c, services(c)->types->createObjectWithArgument(c, QE_InkStrokeBuilder, format));
}

bool initFitter(Context* c, StrokeFitter* f) {
  std::memset(reinterpret_cast<unsigned char*>(f) + sizeof(StrokeBuilder), 0, sizeof(StrokeFitter) - sizeof(StrokeBuilder));
  StrokeFormat* format = f->base.format;
  f->maxPointDisplacement = kDefaultDisplacement;
  f->tangentBlendCosine = -0.5;
  f->timeFactor = 1000;
  f->extent = kEmptyExtent;
  paths(c)->pathBuffer->init(c, &f->path);
  uint32_t t;
  // Times are read in whole microseconds up to units of ten milliseconds: the thresholds divide by them.
  if (!formatMethods(format)->lookupChannelByKind(c, format, QE_CHANNEL_T, &t) || format->timeFactor <= 0 ||
      format->timeFactor > 10000) {
    report(c, QE_INVALID_ARGUMENT);
    return false;
  }
  f->timeChannel = t;
  f->rawBuilder = innerBuilder(c, format);
  f->fittedBuilder = f->rawBuilder ? innerBuilder(c, format) : nullptr;
  if (!f->fittedBuilder) return false;
  f->builderStrokeTable = static_cast<const StrokeImpl*>(implementation(c, f->rawBuilder, QE_ZOreStroke));
  return f->builderStrokeTable != nullptr;
}

template <typename Construct>
int32_t constructFitter(Context* c, void* o, Construct base) {
  if (!base()) return 0;
  if (initFitter(c, fitterOf(o))) return 1;
  fitterDestroy(c, o);
  return 0;
}
int32_t fitterConstruct(Context* c, void* o, const void* parameters, int32_t size) {
  const QeConstructorTable* b = services(c)->types->getConstructorTable(c, QE_InkStrokeBuilder);
  return constructFitter(c, o, [&] { return b && b->constructWithParams(c, o, parameters, size); });
}
int32_t fitterConstructWithFormat(Context* c, void* o, void* format) {
  const QeConstructorTable* b = services(c)->types->getConstructorTable(c, QE_InkStrokeBuilder);
  return constructFitter(c, o, [&] { return b && b->constructWithArgument(c, o, format); });
}

uint32_t fitterSize() { return sizeof(StrokeFitter); }
const QeConstructorTable kFitterConstructors = {nullptr, nullptr, fitterConstruct, fitterConstructWithFormat};

// ---- QE_IStrokeFitter

// The item a caller's stroke or stroke builder stands for; a builder's current stroke is made for the call.
void* itemOfStroke(Context* c, void* object, bool* made) {
  *made = false;
  if (void* item = itemOf(c, object)) return item;
  const auto* b = static_cast<const StrokeBuilderImpl*>(implementation(c, object, QE_ZOreStrokeBuilder));
  if (!b) {
    report(c, QE_INVALID_OBJECT);
    return nullptr;
  }
  void* item = b->createStroke(c, object, 0, nullptr);
  *made = item != nullptr;
  if (item && !isA(c, item, QE_InkItem)) {
    services(c)->types->discardObject(c, item);
    report(c, QE_INVALID_OBJECT);
    return nullptr;
  }
  return item;
}

// Feeds the fitter the samples of the item's source beyond those it has.
int32_t feed(Context* c, StrokeFitter* f, void* item) {
  void* source = itemMethods(item)->getSourceItem(c, item);
  const SampleBlock* block = itemMethods(source)->getSampleBlock(c, source);
  const uint32_t n = itemMethods(source)->stroke.getSampleCount(c, source);
  if (!block) {
    report(c, QE_INVALID_OBJECT);
    return 0;
  }
  for (uint32_t i = rawCount(c, f); i < n; ++i) {
    if (i == 0) {
      const int64_t start = itemMethods(source)->stroke.getTimestamp(c, source);
      static_cast<StrokeBuilder*>(f->rawBuilder)->startTimestamp = start;
      static_cast<StrokeBuilder*>(f->fittedBuilder)->startTimestamp = start;
    }
    if (!fitterAppendSample(c, f, block, i)) return 0;
  }
  if (source != item) {
    f->hasSourceAttributes = 1;
    f->sourceAttributes = {0, 0xFFFFFFFFu, 0, 0, 1, 1};
    itemMethods(item)->mapRangeToSource(c, item, &f->sourceAttributes);
    const double* transform = itemMethods(item)->getTransform(c, item);
    f->hasSourceTransform = transform != nullptr;
    if (transform) std::memcpy(f->sourceTransform, transform, sizeof f->sourceTransform);
  }
  return 1;
}

int32_t apiSync(_qeReference* engine, _qeReference* fitter, _qeReference* stroke) {
  Context* c = entryContext(engine);
  if (!c) return 0;
  void* object = services(c)->references->resolveReference(c, fitter);
  void* other = object ? services(c)->references->resolveReference(c, stroke) : nullptr;
  if (!other) return 0;
  if (!isA(c, object, QE_StrokeFitter)) {
    report(c, QE_INVALID_OBJECT);
    return 0;
  }
  StrokeFitter* f = fitterOf(object);
  bool made;
  void* item = itemOfStroke(c, other, &made);
  if (!item) return 0;
  const auto* format = static_cast<const StrokeFormat*>(itemMethods(item)->stroke.getFormat(c, item, nullptr));
  const StrokeFormat* own = formatOf(f);
  int32_t ok = format == own || formatMethods(own)->equals(c, own, format);
  if (!ok)
    report(c, QE_INVALID_OBJECT);
  else
    ok = feed(c, f, item);
  if (made) services(c)->types->discardObject(c, item);
  return ok;
}

_qeReference* apiFit(_qeReference* engine, _qeReference* stroke) {
  Context* c = entryContext(engine);
  if (!c) return nullptr;
  void* other = services(c)->references->resolveReference(c, stroke);
  if (!other) return nullptr;
  bool made;
  void* item = itemOfStroke(c, other, &made);
  if (!item) return nullptr;
  void* format = itemMethods(item)->stroke.getFormat(c, item, nullptr);
  void* object = hold(c, services(c)->types->createObjectWithArgument(c, QE_StrokeFitter, format));
  void* fitted = nullptr;
  if (object && feed(c, fitterOf(object), item)) fitted = fitterCreateStroke(c, object, 0, nullptr);
  drop(c, object);
  if (made) services(c)->types->discardObject(c, item);
  if (!fitted) return nullptr;
  const QeInkStrokeParameters parameters = {fitted};
  void* wrapped = services(c)->types->createObjectWithParams(c, QE_InkStroke, &parameters, sizeof parameters);
  if (!wrapped) {
    services(c)->types->discardObject(c, fitted);
    return nullptr;
  }
  return handOut(c, wrapped);
}

}  // namespace

const QeIStrokeFitterApi kStrokeFitterApi = {apiSync, apiFit};
const QeClassRecord kStrokeFitterClass = {fitterSize,      &kFitterMethods, &kFitterConstructors,
                                          fitterInterface, fitterProperty,  nullptr};

}  // namespace ink
