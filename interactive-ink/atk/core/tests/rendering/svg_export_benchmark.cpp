// 1,000 strokes of 200 samples written as SVG path data, compact and plain, with the default (felt pen) brush
// and as centre lines. A program to run by hand.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "atk/core/svg_stroker.h"

namespace {

using namespace atk::core;

std::vector<Path> page() {
  std::vector<Path> strokes;
  for (int i = 0; i < 1000; ++i) {
    const float x0 = 5.0f + static_cast<float>((i * 37) % 120);
    const float y0 = 5.0f + static_cast<float>((i * 53) % 170);
    Path stroke;
    for (int s = 0; s < 200; ++s) {
      PointerInfo sample;
      sample.x = x0 + static_cast<float>(s) * 0.05f;
      sample.y = y0 + 2 * std::sin(static_cast<float>(s) * 0.1f);
      sample.timestamp = s * 8;
      if (s == 0)
        stroke.startAt(sample);
      else
        stroke.lineTo(sample);
    }
    strokes.push_back(stroke);
  }
  return strokes;
}

void ExportPage(benchmark::State& state, bool compact, const char* brush) {
  const std::vector<Path> strokes = page();
  velinor::ink::InkStyle style{};
  style.width = 0.5f;
  style.brush = brush;
  size_t bytes = 0;
  for (auto _ : state) {
    SVGStroker stroker{compact, false, 0, 0};
    std::string document = stroker.startSVG({0, 0, 140.4f, 187.2f});
    for (const Path& stroke : strokes) document += stroker.getSVGPath(stroke, style) + " fill=\"#000\"/>\n";
    document += stroker.endSVG();
    bytes = document.size();
    benchmark::DoNotOptimize(document);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void CompactFeltPen(benchmark::State& state) { ExportPage(state, true, "FeltPen"); }
void PlainFeltPen(benchmark::State& state) { ExportPage(state, false, "FeltPen"); }
void CompactPolyline(benchmark::State& state) { ExportPage(state, true, "Polyline"); }
void PlainPolyline(benchmark::State& state) { ExportPage(state, false, "Polyline"); }

}  // namespace

BENCHMARK(CompactFeltPen)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainFeltPen)->Unit(benchmark::kMillisecond);
BENCHMARK(CompactPolyline)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainPolyline)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
