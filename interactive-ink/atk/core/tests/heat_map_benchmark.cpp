// Heat-map cleaning of 1000 strokes on a grid at the 10,000,000-cell cap: construction, counting and the
// hysteresis. A program to run by hand, not a test.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "atk/core/heat_map_cleaning.h"
#include "velinor/engine/context.h"
#include "velinor/ink/stroke.h"

namespace {

using namespace atk::core;

std::vector<std::shared_ptr<PendingStroke>> batch() {
  velinor::ink::InkStrokeFormatBuilder builder;
  for (const char* name : {"X", "Y", "F", "T"}) builder.addChannel_(name).get();
  const velinor::ink::InkStrokeFormat format = builder.createStrokeFormat_().get();
  std::vector<std::shared_ptr<PendingStroke>> strokes;
  // Small strokes spread over a wide page push the grid to the cap; a crowded corner gives the hysteresis work.
  for (int i = 0; i < 1000; ++i) {
    velinor::ink::InkStrokeBuilder pen(format);
    const float x0 = i < 400 ? 10.0f + 0.1f * (i % 3) : static_cast<float>((i * 37) % 2000);
    const float y0 = i < 400 ? 10.0f + 0.1f * (i % 2) : static_cast<float>((i * 53) % 1000);
    auto stroke = std::make_shared<PendingStroke>();
    stroke->extent = {x0, y0, x0 + 0.4f, y0 + 0.2f};
    for (int s = 0; s < 50; ++s) pen.addSample("FFFJ", x0 + s * 0.008, y0 + 0.2 * std::fabs(std::sin(s * 0.3)), 0.5, 1LL * s);
    stroke->stroke = pen.createStroke_().get();
    strokes.push_back(stroke);
  }
  return strokes;
}

void HeatMapCleaningAtTheCap(benchmark::State& state) {
  QeEngineParameters parameters{INK_MODULE_DIR, nullptr, 0, 0};
  auto context = velinor::engine::Context::instance(qeCreateEngine(QE_API_VERSION, &parameters), true);
  const auto strokes = batch();
  size_t cells = 0, excluded = 0;
  for (auto _ : state) {
    HeatMapCleaning map(strokes);
    map.constructHeatMap();
    map.hysteresisFiltering(30, 10);
    cells = static_cast<size_t>(map.width) * map.height;
    excluded = map.excludedStrokes.size();
    benchmark::DoNotOptimize(excluded);
  }
  state.counters["cells"] = static_cast<double>(cells);
  state.counters["excluded"] = static_cast<double>(excluded);
}
BENCHMARK(HeatMapCleaningAtTheCap)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
