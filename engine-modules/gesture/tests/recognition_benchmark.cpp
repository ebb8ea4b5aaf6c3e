// Recognition speed: 1,000 gestures (250 zigzags, lines, circles and letter-like strokes) drawn as
// sample arrays through the sampler, recognizer, task and listener, decided at once, synced after each.
// On an ink the geometric task runs; over the page double (a page of its own test module, on an engine
// made on a folder holding only the ink and gesture libraries) the knowledge-driven task runs with a
// stand-in network.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "pagedouble/page_double.h"
#include "qe/gesture.h"
#include "qe/ink.h"
#include "qe/input.h"
#include "qe/network.h"
#include "qe/qe.h"

namespace {

using Points = std::vector<std::pair<float, float>>;

Points line(float x0, float y0, float x1, float y1, int n) {
  Points p;
  for (int k = 0; k < n; ++k) {
    const float t = static_cast<float>(k) / static_cast<float>(n - 1);
    p.push_back({x0 + (x1 - x0) * t, y0 + (y1 - y0) * t});
  }
  return p;
}
Points zigzag(float x, float y) {
  Points p;
  for (int k = 0; k < 8; ++k) {
    const float from = k % 2 ? x + 24 : x, to = k % 2 ? x : x + 24;
    Points piece = line(from, y + k, to, y + k + 1, 8);
    p.insert(p.end(), piece.begin() + (k ? 1 : 0), piece.end());
  }
  return p;
}
Points circle(float x, float y) {
  Points p;
  for (int k = 0; k <= 48; ++k) {
    const float a = 6.2831855f * static_cast<float>(k) / 48.0f;
    p.push_back({x + 10 * std::cos(a), y + 10 * std::sin(a)});
  }
  return p;
}
Points letter(float x, float y) {
  Points p;
  for (int k = 0; k < 40; ++k) {
    const float t = static_cast<float>(k) / 39.0f;
    p.push_back({x + 6 * t, y + 2 * std::sin(t * 6.2831855f)});
  }
  return p;
}

int32_t onResults(void* user, _qeReference*, _qeReference*) {
  ++*static_cast<int64_t*>(user);
  return 0;
}
const QeIGestureListenerClient kListener = {nullptr, nullptr, onResults, nullptr, nullptr};

QeModuleContext* gContext = nullptr;
int32_t enumerateNothing(QeModuleContext*, QeDescriptorCallback, void*) { return 1; }
int32_t registerProbe(const QeEngineCoreTable* core, _qeReference* engine, QeRegistrationFilter, void*) {
  gContext = core->getContext(engine, 0);
  return 1;
}
const QeModuleDescriptor kProbe = {QE_MODULE_MAGIC, "BenchmarkProbe", QE_MODULE_VERSION, QE_MODULE_VERSION,
                                   enumerateNothing, nullptr,         registerProbe,     {0, 0}};

// A knowledge over a network of the default frame size (26) with small fixed weights.
_qeReference* makeKnowledge(_qeReference* engine) {
  constexpr int32_t inputs = 26, outputs = 7;
  std::vector<float> weights(inputs * outputs), biases(outputs, 0.0f);
  for (size_t k = 0; k < weights.size(); ++k) weights[k] = static_cast<float>((k * 37) % 11) / 50.0f - 0.1f;
  const QeNetworkParameters n{inputs, outputs, weights.data(), biases.data(), nullptr, nullptr, 1};
  void* network = qeServices(gContext)->types->createObjectWithParams(gContext, QE_Network, &n, sizeof n);
  if (!network) return nullptr;
  qeServices(gContext)->holds->holdNewObject(gContext, network);
  static const char* const names[outputs] = {
      "QE_GESTURE_NN_CLASS_TYPE_ELLIPSE_GEOMETRY_ELLIPSE",      "QE_GESTURE_NN_CLASS_TYPE_I_BEAM_GEOMETRY_DOWN",
      "QE_GESTURE_NN_CLASS_TYPE_I_BEAM_GEOMETRY_UP",            "QE_GESTURE_NN_CLASS_TYPE_NONE_GEOMETRY_UNDEFINED",
      "QE_GESTURE_NN_CLASS_TYPE_SCRATCH_OUT_GEOMETRY_SCRATCH", "QE_GESTURE_NN_CLASS_TYPE_STRIKE_THROUGH_GEOMETRY_RIGHT",
      "QE_GESTURE_NN_CLASS_TYPE_UNDERLINE_GEOMETRY_RIGHT"};
  QeGestureLabel labels[outputs];
  for (int k = 0; k < outputs; ++k) labels[k] = {names[k], static_cast<int32_t>(std::strlen(names[k]))};
  QeGestureKnowledgeParameters k{};
  k.featureConfig.perSegment = 1;
  k.featureConfig.reserved1 = -1;
  k.labels = labels;
  k.labelCount = outputs;
  k.network = network;
  _qeReference* knowledge = qeCreateObjectEx(engine, QE_GestureType3305, &k, sizeof k);
  qeServices(gContext)->holds->releaseObject(gContext, network);
  return knowledge;
}

void run(benchmark::State& state, bool onPage) {
  std::filesystem::path folder;
  std::string path = GESTURE_MODULE_DIR;
  if (onPage) {
    char pattern[] = "/tmp/gesture-bench-XXXXXX";
    if (!mkdtemp(pattern)) {
      state.SkipWithError("no folder");
      return;
    }
    folder = pattern;
    for (const char* library : {GESTURE_LIBRARY, INK_LIBRARY})
      std::filesystem::create_symlink(library, folder / std::filesystem::path(library).filename());
    path = folder.string();
  }
  QeEngineParameters parameters{path.c_str(), nullptr, 0, 0};
  _qeReference* engine = qeCreateEngine(QE_API_VERSION, &parameters);
  if (!engine || !qeRegisterModule(engine, &kProbe, nullptr, nullptr) ||
      (onPage && !pagedouble::registerPageDouble(engine))) {
    state.SkipWithError("no engine");
    return;
  }
  const auto* samplers = static_cast<const QeZOreSamplerPriv*>(qeGetInterface(engine, QE_ZOreSamplerPriv));
  const auto* recognizers =
      static_cast<const QeIGestureRecognizerPriv*>(qeGetInterface(engine, QE_IGestureRecognizerPriv));
  const auto* userObjects = static_cast<const QeIUserObjectPriv*>(qeGetInterface(engine, QE_IUserObjectPriv));
  const auto* formatBuilders =
      static_cast<const QeZOreStrokeFormatBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeFormatBuilder));
  int64_t delivered = 0;
  QeUserObjectParameters user{&delivered, nullptr};
  _qeReference* listener = qeCreateObjectEx(engine, QE_UserObject, &user, sizeof user);
  userObjects->registerInterface(engine, listener, QE_IGestureListener, &kListener);
  _qeReference *target = nullptr, *document = nullptr, *knowledge = nullptr;
  if (onPage) {
    const pagedouble::DocumentBlock d{nullptr, 1};
    document = qeCreateObjectEx(engine, QE_Document, &d, sizeof d);
    const pagedouble::PageBlock p{qeServices(gContext)->references->resolveReference(gContext, document), "p1",
                                  nullptr, nullptr};
    target = qeCreateObjectEx(engine, QE_Page, &p, sizeof p);
  } else {
    target = qeCreateObject(engine, QE_Ink);
  }
  const QeInkSamplerParameters samplerParameters{target};
  _qeReference* sampler = qeCreateObjectEx(engine, QE_InkSampler, &samplerParameters, sizeof samplerParameters);
  _qeReference* builder = qeCreateObject(engine, QE_InkStrokeFormatBuilder);
  for (const char* channel : {"X", "Y", "T"}) {
    const _qeString name{channel, 1};
    formatBuilders->addChannel(engine, builder, nullptr, &name);
  }
  _qeReference* format = formatBuilders->createStrokeFormat(engine, builder);
  qeReleaseObject(engine, builder);
  samplers->registerDevice(engine, sampler, 1, QE_GESTURE_DEVICE_DIGITAL_PEN, format);
  samplers->registerPointer(engine, sampler, 1, 2, QE_GESTURE_POINTER_PEN);
  _qeReference* recognizer = qeCreateObject(engine, QE_GestureRecognizer);
  recognizers->setHandler(engine, recognizer, listener);
  if (onPage) {
    knowledge = makeKnowledge(engine);
    const auto* attach = static_cast<const QeIAttachTarget*>(qeGetInterface(engine, QE_IAttachTarget));
    if (!knowledge || !attach->attach(engine, recognizer, knowledge)) {
      state.SkipWithError("no knowledge");
      return;
    }
  }
  const int32_t delay = 0;
  qeSetProperty(engine, recognizer, QE_GESTURE_PROPERTY_DECISION_DELAY, &delay, sizeof delay);
  if (!samplers->setHandler(engine, sampler, recognizer)) {
    state.SkipWithError("no recognition task");
    return;
  }
  std::vector<Points> gestures;
  for (int k = 0; k < 250; ++k) {
    const float x = static_cast<float>(k % 10) * 40, y = static_cast<float>(k / 10) * 20;
    gestures.push_back(zigzag(x, y));
    gestures.push_back(line(x + 30, y, x, y, 30));
    gestures.push_back(circle(x, y));
    gestures.push_back(letter(x, y));
  }
  float clock = 0;
  for (auto _ : state) {
    for (const Points& g : gestures) {
      for (size_t k = 0; k < g.size(); ++k) {
        const float v[3] = {g[k].first, g[k].second, clock};
        clock += 10;
        if (k == 0) samplers->pointerDownA_f(engine, sampler, 1, 2, v, 3);
        else if (k + 1 == g.size()) samplers->pointerUpA_f(engine, sampler, 1, 2, v, 3);
        else samplers->pointerMoveA_f(engine, sampler, 1, 2, v, 3);
      }
      clock += 500;
      recognizers->sync(engine, recognizer);
    }
  }
  state.counters["gestures_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(gestures.size()),
                         benchmark::Counter::kIsRate);
  state.counters["delivered"] = static_cast<double>(delivered);
  samplers->setHandler(engine, sampler, nullptr);
  for (_qeReference* r : {recognizer, knowledge, sampler, format, target, document, listener})
    if (r) qeReleaseObject(engine, r);
  qeDestroyEngine(engine);
  if (onPage) std::filesystem::remove_all(folder);
}

void BM_Recognition(benchmark::State& state) { run(state, false); }
void BM_RecognitionOnPage(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_Recognition)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RecognitionOnPage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
