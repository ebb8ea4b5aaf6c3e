// Network input frames over the classifier's rows. The stroke rows read from an analysis object and the
// page's context rows are looked up in the classifier on every call; where a row cannot be made (a page
// context that asks for recognized content), adding a candidate fails (0) rather than writing made-up values.
#include "network_input.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "network_frames.h"
#include "stroke_features.h"
#include "tables.h"

namespace gesture {
namespace {

NetworkInput* self(void* object) { return static_cast<NetworkInput*>(object); }
NetworkInputState& state(void* object) { return *self(object)->state; }

QeGestureFeatureConfig defaults() {
  QeGestureFeatureConfig c{};
  c.perSegment = 1;
  c.reserved0 = 0;
  c.reserved1 = -1;
  return c;
}

const features::ClassifierTable* classifier(Context* context) {
  return static_cast<const features::ClassifierTable*>(functionTable(context, QE_IGestureClassifier));
}

int32_t strokeSize(Context* context, void* object) {
  const features::ClassifierTable* c = classifier(context);
  if (!c) return 0;
  const QeGestureFeatureConfig* config = &state(object).config;
  return config->perSegment ? c->segmentFeatureCount(context, config) : c->pointFeatureCount(context, config);
}

void* getPage(Context*, void* object) { return self(object)->page; }
const QeGestureFeatureConfig* getConfig(Context*, void* object) { return &state(object).config; }
void setConfig(Context*, void* object, const QeGestureFeatureConfig* config) {
  state(object).config = config ? *config : defaults();
}
int32_t getStrokeFeatureSize(Context* context, void* object) { return strokeSize(context, object); }
int32_t getFrameSize(Context* context, void* object) {
  const features::ClassifierTable* c = classifier(context);
  return c ? strokeSize(context, object) + c->contextFeatureCount(context, &state(object).config) : 0;
}
void clear(Context*, void* object) {
  state(object).features.clear();
  state(object).frameCount = 0;
}
uint32_t getFrameCount(Context*, void* object) { return state(object).frameCount; }
uint32_t getFeatureCount(Context*, void* object) { return static_cast<uint32_t>(state(object).features.size()); }
const float* getFeatures(Context*, void* object) { return state(object).features.data(); }

// Frames of the pen-up bridge from the previous candidate's end to this one's start, built from the
// bridge's own records with the classifier's row builders and a fixed scale.
bool addBridge(Context* context, NetworkInputState& s, const network::FrameConfig& fc, const ScorerState& candidate,
               void* page, int32_t flag) {
  const features::ClassifierTable* c = classifier(context);
  const int32_t stroke = fc.stepFrames ? c->segmentFeatureCount(context, &s.config) : c->pointFeatureCount(context, &s.config);
  const int32_t size = stroke + c->contextFeatureCount(context, &s.config);
  const geometry::Point from = s.storedPoint, to = candidate.resampledPoints[0];
  const int64_t fromTime = s.storedSample.time, toTime = candidate.resampledSamples[0].time;
  const uint32_t n = network::bridgeSize(fc, fromTime, toTime);
  const uint32_t frames = fc.stepFrames ? n - 1 : n;
  const size_t total = static_cast<size_t>(frames) * static_cast<size_t>(std::max(size, 0));
  if (total == 0) return true;
  std::vector<geometry::Point> points;
  std::vector<GestureSample> samples;
  std::vector<features::PointRecord> records;
  std::vector<features::PointRelation> relations;
  try {
    points.resize(n);
    samples.resize(n);
    records.resize(n);
    relations.resize(n);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const float stepX = (to.x - from.x) / static_cast<float>(n - 1), stepY = (to.y - from.y) / static_cast<float>(n - 1);
  const int64_t stepTime = (toTime - fromTime) / static_cast<int64_t>(n - 1);
  geometry::Box box{from.x, from.y, from.x, from.y};
  double sumX = 0, sumY = 0;
  for (uint32_t k = 0; k < n; ++k) {
    geometry::Point p = k == 0 ? from : geometry::Point{points[k - 1].x + stepX, points[k - 1].y + stepY};
    int64_t t = k == 0 ? fromTime : samples[k - 1].time + stepTime;
    if (k == n - 1) p = to, t = toTime;
    points[k] = p;
    samples[k] = GestureSample{s.storedSample.pressure, t, 0, 0, 0, 0, 0, 0, 0, 0, -1};
    stepFrom(k ? &samples[k - 1] : nullptr, k ? points[k - 1] : p, p, samples[k]);
    box = {std::min(box.minX, p.x), std::min(box.minY, p.y), std::max(box.maxX, p.x), std::max(box.maxY, p.y)};
    sumX += p.x, sumY += p.y;
  }
  const geometry::Point mean{static_cast<float>(sumX / n), static_cast<float>(sumY / n)};
  const float dx = to.x - from.x, dy = to.y - from.y, length = std::hypot(dx, dy);
  const float ux = length > 0 ? dx / length : 0.0f, uy = length > 0 ? dy / length : 0.0f;
  for (uint32_t k = 0; k < n; ++k) {
    const GestureSample& g = samples[k];
    records[k] = {g.pressure, g.time, g.time, g.dx, g.dy, g.length, g.cumulative, g.directionX, g.directionY, g.angle, -1};
    features::PointRelation& r = relations[k];
    const geometry::Point p = points[k];
    r.first[0] = p.x - points[0].x, r.first[1] = p.y - points[0].y;
    r.last[0] = p.x - points[n - 1].x, r.last[1] = p.y - points[n - 1].y;
    r.centre[0] = p.x - (box.minX + box.maxX) * 0.5f, r.centre[1] = p.y - (box.minY + box.maxY) * 0.5f;
    r.anchor[0] = p.x - mean.x, r.anchor[1] = p.y - mean.y;
    r.kind = -1;
    const float words[5] = {ux, uy, -ux, -uy, 0.0f};
    std::memcpy(r.aux, words, sizeof words);
  }
  const size_t before = s.features.size();
  try {
    if (s.features.capacity() < before + total)
      s.features.reserve(std::max(before + total, s.features.capacity() + s.features.capacity() / 2));
    s.features.resize(before + total);
  } catch (const std::bad_alloc&) {
    return false;
  }
  float* out = s.features.data() + before;
  for (uint32_t f = 0; f < frames; ++f, out += size) {
    // Step frames describe the step from point f to f + 1 of the bridge.
    const int32_t first = static_cast<int32_t>(f), last = static_cast<int32_t>(fc.stepFrames ? f + 1 : f);
    const int32_t ok =
        fc.stepFrames
            ? c->fillSegmentFeatures(10.0f, box.minX, box.minY, box.maxX, box.maxY, context, records.data(),
                                     relations.data() + first, nullptr, first, last, 0, &s.config, out, stroke)
            : c->fillPointFeatures(context, &records[f], &relations[f], nullptr, records[0].time, 0, &s.config, out,
                                   stroke);
    const float bounds[4] = {box.minX, box.minY, box.maxX, box.maxY};
    const int32_t contextOk =
        page ? c->computeContextFeatures(10.0f, context, page, points.data(), records.data(), bounds, n,
                                         static_cast<uint32_t>(first), static_cast<uint32_t>(last), flag, &s.config,
                                         out + stroke, size - stroke, 0)
             : c->neutralContextFeatures(context, &s.config, out + stroke, size - stroke);
    if (!ok || !contextOk) {
      s.features.resize(before);
      return false;
    }
  }
  s.frameCount += frames;
  return true;
}

int32_t addCandidate(Context* context, void* object, void* scorerObject, int32_t flag) {
  NetworkInputState& s = state(object);
  if (!scorerObject) return 0;
  const ScorerState& candidate = *static_cast<Scorer*>(scorerObject)->state;
  const uint32_t n = static_cast<uint32_t>(candidate.resampledSamples.size());
  if (n == 0 || candidate.resampledPoints.size() != n) return 0;
  const features::ClassifierTable* c = classifier(context);
  if (!c) return 0;
  network::FrameConfig fc;
  fc.stepFrames = s.config.perSegment != 0;
  fc.penUpMode = s.config.reserved0;
  fc.penUpParameter = s.config.reserved1;
  if (!s.features.empty() && !addBridge(context, s, fc, candidate, self(object)->page, flag)) return 0;
  std::vector<int64_t> times(n);
  std::vector<int32_t> labels(n);
  for (uint32_t k = 0; k < n; ++k) times[k] = candidate.resampledSamples[k].time, labels[k] = candidate.resampledSamples[k].label;
  const std::vector<uint32_t> selected = network::selectSamples(fc, times.data(), labels.data(), n);
  if (selected.empty()) return 0;
  const std::vector<std::pair<uint32_t, uint32_t>> pairs = network::framePairs(fc, selected, n);
  const int32_t stroke = strokeSize(context, object), size = getFrameSize(context, object);
  const size_t total = pairs.size() * static_cast<size_t>(std::max(size, 0));
  auto storeEnd = [&] {
    s.storedPoint = candidate.resampledPoints[n - 1];
    s.storedSample = candidate.resampledSamples[n - 1];
  };
  if (total == 0) {
    storeEnd();
    return 1;
  }
  void* page = self(object)->page;
  // With a page the scale is the median of the nearest text lines' spacings; without one it is fixed.
  std::vector<float> spacings;
  if (page) {
    for (const auto& [first, last] : pairs) {
      float values[4];
      if (!c->nearestTextItems(context, page, scorerObject, first, last, flag, &s.config, values)) return 0;
      try {
        spacings.insert(spacings.end(), values, values + 4);
      } catch (const std::bad_alloc&) {
        return 0;
      }
    }
  }
  const float scale = network::frameScale(std::move(spacings));
  if (!(fc.stepFrames ? c->segmentFeatures != nullptr : c->pointFeatures != nullptr)) return 0;
  const size_t before = s.features.size();
  try {
    if (s.features.capacity() < before + total)
      s.features.reserve(std::max(before + total, s.features.capacity() + s.features.capacity() / 2));
    s.features.resize(before + total);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  float* out = s.features.data() + before;
  for (const auto& [first, last] : pairs) {
    const int32_t ok = fc.stepFrames
                           ? c->segmentFeatures(context, scorerObject, first, last, 0, &s.config, out, stroke, scale)
                           : c->pointFeatures(context, scorerObject, first, 0, &s.config, out, stroke);
    const int32_t contextOk =
        !page ? c->neutralContextFeatures(context, &s.config, out + stroke, size - stroke)
        : fc.stepFrames
            ? c->contextFeaturesOfRange(context, page, scorerObject, first, last, flag, &s.config, out + stroke,
                                        size - stroke, 1000, scale)
            : c->contextFeaturesAtPoint(context, page, scorerObject, first, flag, &s.config, out + stroke, size - stroke);
    if (!ok || !contextOk) {
      s.features.resize(before);
      return 0;
    }
    out += size;
  }
  s.frameCount += static_cast<uint32_t>(pairs.size());
  storeEnd();
  return 1;
}

uint32_t inputSize() { return sizeof(NetworkInput); }

int32_t construct(Context* context, void* object, const void* block, int32_t byteSize) {
  // Failures here report nothing: the task that makes this object decides what to say.
  if (!block || byteSize != static_cast<int32_t>(sizeof(NetworkInputParameters))) return 0;
  NetworkInputParameters p;
  std::memcpy(&p, block, sizeof p);
  if (p.page && !isA(context, p.page, QE_Page)) return 0;
  if (p.page) services(context)->holds->retainObject(context, p.page);
  if (!constructBase(context, object, QE_UserObjectBase)) {
    if (p.page) services(context)->holds->releaseObject(context, p.page);
    return 0;
  }
  NetworkInput* input = self(object);
  input->page = p.page;
  input->state = new (std::nothrow) NetworkInputState;
  if (!input->state) {
    if (p.page) services(context)->holds->releaseObject(context, p.page);
    destroyBase(context, object, QE_UserObjectBase);
    return 0;
  }
  input->state->config = p.config ? *p.config : defaults();
  return 1;
}

void destroy(Context* context, void* object) {
  NetworkInput* input = self(object);
  delete input->state;
  input->state = nullptr;
  if (input->page) services(context)->holds->releaseObject(context, input->page);
  input->page = nullptr;
  destroyBase(context, object, QE_UserObjectBase);
}

const QeMethodTableHeader kMethods = {destroy, &kDescriptors[kNetworkInputIndex]};
const QeConstructorTable kConstructors = {nullptr, nullptr, construct, nullptr};

}  // namespace

const NetworkInputApi kNetworkInputApi = {getPage,     getConfig,     setConfig,       getFrameSize,         clear,
                                          addCandidate, getFrameCount, getFeatureCount, getStrokeFeatureSize, getFeatures};
const QeClassRecord kNetworkInputClass = {inputSize, &kMethods, &kConstructors, nullptr, nullptr, nullptr};

}  // namespace gesture
