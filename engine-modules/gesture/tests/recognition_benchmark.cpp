// Recognition speed: 1,000 gestures (250 zigzags, lines, circles and letter-like strokes) drawn as
// sample arrays through the sampler, recognizer, task and listener, decided at once, synced after each.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "qe/gesture.h"
#include "qe/ink.h"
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

void BM_Recognition(benchmark::State& state) {
  QeEngineParameters parameters{GESTURE_MODULE_DIR, nullptr, 0, 0};
  _qeReference* engine = qeCreateEngine(QE_API_VERSION, &parameters);
  if (!engine) {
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
  _qeReference* ink = qeCreateObject(engine, QE_Ink);
  const QeInkSamplerParameters samplerParameters{ink};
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
  for (_qeReference* r : {recognizer, sampler, format, ink, listener}) qeReleaseObject(engine, r);
  qeDestroyEngine(engine);
}
BENCHMARK(BM_Recognition)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
