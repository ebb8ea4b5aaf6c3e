// Network input frames over the classifier's rows. The stroke rows read from an analysis object and the
// page's context rows are looked up in the classifier on every call; while they are missing there, adding
// a candidate fails (0) rather than writing made-up values.
#include "network_input.h"

#include <algorithm>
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

int32_t addCandidate(Context* context, void* object, void* scorerObject, int32_t flag) {
  NetworkInputState& s = state(object);
  if (!scorerObject) return 0;
  const ScorerState& candidate = *static_cast<Scorer*>(scorerObject)->state;
  const uint32_t n = static_cast<uint32_t>(candidate.resampledSamples.size());
  if (n == 0 || candidate.resampledPoints.size() != n) return 0;
  const features::ClassifierTable* c = classifier(context);
  if (!c) return 0;
  // The pen-up bridge is made of rows of the same classifier entries; they are not there yet.
  if (!s.features.empty()) return 0;
  network::FrameConfig fc;
  fc.stepFrames = s.config.perSegment != 0;
  fc.penUpMode = s.config.reserved0;
  fc.penUpParameter = s.config.reserved1;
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
  // The page's scale and context rows come with page contexts; without a page the scale is fixed.
  if (self(object)->page) return 0;
  const float scale = network::frameScale({});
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
    if (!ok || !c->neutralContextFeatures(context, &s.config, out + stroke, size - stroke)) {
      s.features.resize(before);
      return 0;
    }
    out += size;
  }
  s.frameCount += static_cast<uint32_t>(pairs.size());
  (void)flag;  // handed to the page's rows only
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
