// A stroke of 2000 samples fed to a stroke fitter 8 at a time, with the changed area asked after every batch
// and the fitted stroke made at the end: what a pen-driven host does while a long stroke is written.
#include <benchmark/benchmark.h>

#include <cmath>

#include "qe/ink.h"
#include "qe/module.h"

namespace {

void fitWhileWriting(benchmark::State& state) {
  QeEngineParameters parameters{INK_MODULE_DIR, nullptr, 0, 0};
  _qeReference* engine = qeCreateEngine(QE_API_VERSION, &parameters);
  if (!engine) {
    state.SkipWithError("no engine");
    return;
  }
  const auto* formatBuilders =
      static_cast<const QeZOreStrokeFormatBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeFormatBuilder));
  const auto* builders = static_cast<const QeZOreStrokeBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeBuilder));
  _qeReference* formatBuilder = qeCreateObject(engine, QE_InkStrokeFormatBuilder);
  const _qeString x = {"X", 1}, y = {"Y", 1}, t = {"T", 1}, ms = {"ms", 2};
  formatBuilders->addChannel(engine, formatBuilder, nullptr, &x);
  formatBuilders->addChannel(engine, formatBuilder, nullptr, &y);
  formatBuilders->addChannel(engine, formatBuilder, nullptr, &t);
  formatBuilders->setChannelUnit(engine, formatBuilder, nullptr, &t, &ms);
  _qeReference* format = formatBuilders->createStrokeFormat(engine, formatBuilder);
  qeReleaseObject(engine, formatBuilder);
  const QeInkStrokeBuilderParameters fitterParameters{format};
  for (auto _ : state) {
    _qeReference* fitter = qeCreateObjectEx(engine, QE_StrokeFitter, &fitterParameters, sizeof fitterParameters);
    if (!fitter) {
      state.SkipWithError("no fitter");
      break;
    }
    _qeExtent extent;
    for (int i = 0; i < 2000; ++i) {
      const float a = static_cast<float>(i) * 0.01f;
      builders->addSampleXYT(engine, fitter, 100 * std::cos(a) + a * 20, 100 * std::sin(3 * a), 5 * i);
      if (i % 8 == 7) builders->getDifferentialExtent(engine, fitter, &extent);
    }
    _qeReference* stroke = builders->createStroke(engine, fitter);
    benchmark::DoNotOptimize(stroke);
    if (stroke) qeReleaseObject(engine, stroke);
    qeReleaseObject(engine, fitter);
  }
  qeReleaseObject(engine, format);
  qeDestroyEngine(engine);
}
BENCHMARK(fitWhileWriting)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
