// Timing of the preprocessing steps over 1000 strokes of 200 samples: the resampler, the extrema scale
// estimator, the normalizer, and text13 features joined two by two. Prints the median of several runs.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "preprocessing.h"
#include "qe/qe.h"

using namespace preprocessing;

namespace {

QeModuleContext* gContext = nullptr;
int32_t probe(const QeEngineCoreTable* core, _qeReference* engine, QeRegistrationFilter, void*) {
  gContext = core->getContext(engine, 0);
  return gContext != nullptr;
}
int32_t none(QeModuleContext*, QeDescriptorCallback, void*) { return 1; }
const QeModuleDescriptor kProbe = {QE_MODULE_MAGIC, "BenchProbe", QE_MODULE_VERSION, QE_MODULE_VERSION, none, nullptr,
                                   probe, {0, 0}};

// Handwriting-like strokes: a wave moving right, one stroke after another.
void makeInk(InkStrokes& ink) {
  freeInk(gContext, ink);
  std::vector<QeInkPoint> points(200);
  for (int s = 0; s < 1000; ++s) {
    for (int j = 0; j < 200; ++j)
      points[j] = {static_cast<float>(s * 30 + j * 0.15), static_cast<float>(10 * std::sin(j * 0.2 + s) + (s % 7))};
    if (!addStroke(gContext, ink, points.data(), 200)) std::abort();
  }
}

double medianMs(const std::function<void()>& prepare, const std::function<bool()>& run) {
  std::vector<double> times;
  for (int i = 0; i < 15; ++i) {
    prepare();
    const auto start = std::chrono::steady_clock::now();
    if (!run()) std::abort();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main() {
  const QeModuleDescriptor* modules[] = {&kProbe};
  QeEngineParameters parameters{nullptr, modules, 1, QE_ENGINE_NO_MODULE_SEARCH};
  _qeReference* engine = qeCreateEngine(QE_API_VERSION, &parameters);
  if (!engine) return 1;
  InkStrokes ink;
  Mapping mapping;
  SharedContext shared;
  Preprocessor resampler, extrema, normalizer;
  initPreprocessor(resampler, Kind::Resampler);
  resampler.resampling = 2;
  resampler.minResamplingCount = 3;
  initPreprocessor(extrema, Kind::ScalerGroupExtrema);
  extrema.quantil = 0.5f;
  initPreprocessor(normalizer, Kind::Normalizer);
  FeatureTensor tensor{};

  const double resample = medianMs(
      [&] {
        makeInk(ink);
        resetMapping(gContext, mapping, ink);
      },
      [&] { return process(gContext, resampler, ink, &mapping, shared) == 1; });
  const double scale = medianMs([&] { makeInk(ink); }, [&] { return process(gContext, extrema, ink, nullptr, shared) == 1; });
  shared = {true, 10};
  const double normalize =
      medianMs([&] { makeInk(ink); }, [&] { return process(gContext, normalizer, ink, nullptr, shared) == 1; });
  const double features = medianMs(
      [&] {
        makeInk(ink);
        freeTensor(gContext, &tensor);
      },
      [&] {
        return computeFeatures(gContext, ink, QE_FEATURE_TEXT13, &tensor) == 1 &&
               reshapeIntoFrames(gContext, &tensor, 2, getDimension(QE_FEATURE_TEXT13)) == 1;
      });
  std::printf("1000 strokes x 200 samples (median of 15 runs)\n");
  std::printf("  resampler (2, min 3) with mapping  %8.2f ms\n", resample);
  std::printf("  extrema scale estimator (0.5)      %8.2f ms\n", scale);
  std::printf("  normalizer                         %8.2f ms\n", normalize);
  std::printf("  text13 features, concat 2          %8.2f ms\n", features);
  freeTensor(gContext, &tensor);
  freeMapping(gContext, mapping);
  freePreprocessor(gContext, resampler);
  freePreprocessor(gContext, extrema);
  freeInk(gContext, ink);
  qeDestroyEngine(engine);
  return 0;
}
