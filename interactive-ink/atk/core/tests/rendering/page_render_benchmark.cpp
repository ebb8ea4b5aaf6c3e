// 1,000 strokes of 200 samples drawn whole into a 1404 × 1872 image by the test render target. The page
// model's painting waits for the selection painter, so what is timed here is the capture layer's full draw
// (every stroke held after the pen, as before the model takes them over). A program to run by hand.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "atk/core/capture_view.h"
#include "test_page_view.h"
#include "velinor/engine/context.h"
#include "velinor/ink/stroke.h"

namespace {

using namespace atk::core;

std::vector<std::shared_ptr<PendingStroke>> page(CaptureView& capture) {
  velinor::ink::InkStrokeFormatBuilder builder;
  for (const char* name : {"X", "Y", "F", "T"}) builder.addChannel_(name).get();
  const velinor::ink::InkStrokeFormat format = builder.createStrokeFormat_().get();
  std::vector<std::shared_ptr<PendingStroke>> strokes;
  for (int i = 0; i < 1000; ++i) {
    velinor::ink::InkStrokeBuilder pen(format);
    const float x0 = 5.0f + static_cast<float>((i * 37) % 120);
    const float y0 = 5.0f + static_cast<float>((i * 53) % 170);
    auto stroke = std::make_shared<PendingStroke>();
    stroke->extent = EXTENT_EMPTY;
    for (int s = 0; s < 200; ++s) {
      const float x = x0 + s * 0.05f;
      const float y = y0 + 2 * std::sin(s * 0.1f);
      pen.addSample("FFFJ", double(x), double(y), 0.5, 1LL * s);
      stroke->extent.add({x - 0.3f, y - 0.3f, x + 0.3f, y + 0.3f});
    }
    stroke->stroke = pen.createStroke_().get();
    stroke->inkStyle.color = 0x000000FF;
    stroke->inkStyle.width = 0.5f;
    stroke->inkStyle.brush = "Pen";
    stroke->width = 0.5f;
    stroke->renderingId = capture.allocateRenderingId();
    capture.delayedRemoveCaptureStroke(stroke);
    strokes.push_back(stroke);
  }
  return strokes;
}

void CaptureLayerFullDraw(benchmark::State& state) {
  QeEngineParameters parameters{INK_MODULE_DIR, nullptr, 0, 0};
  auto context = velinor::engine::Context::instance(qeCreateEngine(QE_API_VERSION, &parameters), true);
  auto view = std::make_shared<ViewTransform>(254, 254);  // 10 pixels per millimetre
  auto target = std::make_shared<test_support::TestPageView>(1404, 1872, view);
  auto capture = std::make_shared<CaptureView>();
  capture->view(target, view);
  const auto strokes = page(*capture);
  const Extent whole{0, 0, 140.4f, 187.2f};
  for (auto _ : state) {
    target->capture.fill(Qt::white);
    target->clearCalls();
    auto canvas = target->captureCanvas();
    capture->draw(whole, canvas.get());
  }
  state.counters["strokes"] = static_cast<double>(strokes.size());
}
BENCHMARK(CaptureLayerFullDraw)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
