// 1000 strokes of 200 samples added to an ink through QE_ZOrePriv, then read back through QE_ZOreStroke.
#include <benchmark/benchmark.h>

#include <vector>

#include "qe/ink.h"
#include "qe/module.h"

namespace {

void addAndReadBack(benchmark::State& state) {
  QeEngineParameters parameters{INK_MODULE_DIR, nullptr, 0, 0};
  _qeReference* engine = qeCreateEngine(QE_API_VERSION, &parameters);
  if (!engine) {
    state.SkipWithError("no engine");
    return;
  }
  const auto* formatBuilders =
      static_cast<const QeZOreStrokeFormatBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeFormatBuilder));
  const auto* builders = static_cast<const QeZOreStrokeBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeBuilder));
  const auto* strokes = static_cast<const QeZOreStrokeApi*>(qeGetInterface(engine, QE_ZOreStroke));
  const auto* inks = static_cast<const QeZOrePrivApi*>(qeGetInterface(engine, QE_ZOrePriv));
  _qeReference* formatBuilder = qeCreateObject(engine, QE_InkStrokeFormatBuilder);
  const _qeString x = {"X", 1}, y = {"Y", 1};
  formatBuilders->addChannel(engine, formatBuilder, nullptr, &x);
  formatBuilders->addChannel(engine, formatBuilder, nullptr, &y);
  _qeReference* format = formatBuilders->createStrokeFormat(engine, formatBuilder);
  qeReleaseObject(engine, formatBuilder);
  const QeInkStrokeBuilderParameters builderParameters{format};
  std::vector<QeInkPoint> points(200);
  for (auto _ : state) {
    _qeReference* ink = qeCreateObject(engine, QE_Ink);
    std::vector<_qeReference*> added;
    for (int s = 0; s < 1000; ++s) {
      _qeReference* builder = qeCreateObjectEx(engine, QE_InkStrokeBuilder, &builderParameters, sizeof builderParameters);
      for (int i = 0; i < 200; ++i) builders->addSampleXY(engine, builder, static_cast<float>(i), static_cast<float>(s));
      _qeReference* stroke = builders->createStroke(engine, builder);
      qeReleaseObject(engine, builder);
      if (!inks->addStroke(engine, ink, stroke)) state.SkipWithError("addStroke failed");
      added.push_back(stroke);
    }
    double sum = 0;
    for (_qeReference* stroke : added) {
      strokes->getPoints(engine, stroke, 0, 200, points.data());
      sum += points[199].x;
      qeReleaseObject(engine, stroke);
    }
    benchmark::DoNotOptimize(sum);
    qeReleaseObject(engine, ink);
  }
  qeReleaseObject(engine, format);
  qeDestroyEngine(engine);
}
BENCHMARK(addAndReadBack)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
