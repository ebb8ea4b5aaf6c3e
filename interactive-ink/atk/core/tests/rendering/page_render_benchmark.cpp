// 1,000 strokes of 200 samples drawn whole into a 1404 × 1872 image by the test render target. The page
// model's painting waits for item style and stroke-item bindings, so the strokes are drawn by the capture
// layer (every stroke held after the pen, as before the model takes them over): once straight onto the image,
// and once through the backends' tiles (1024-pixel tiles, back buffer), where that same drawing paints the
// tiles and the tiles are copied to the screen. A program to run by hand.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <future>
#include <vector>

#include <unistd.h>

#include "atk/core/capture_view.h"
#include "atk/core/model/document.h"
#include "atk/core/renderer.h"
#include "atk/core/transaction.h"
#include "atk/core/tiles_manager.h"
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

// The tiles' redraw pass, as the render pad runs it, with the capture layer as the painter.
struct TiledPage {
  TiledPage() {
    capture->view(target, view);
    strokes = page(*capture);
    tiles = std::make_shared<TilesManager>(nullptr, Page(), [this](Page) { redraw(); },
                                           TileConfiguration::forDrawingBackends());
  }
  void redraw() {
    std::shared_ptr<CaptureView> none;
    for (auto batch = tiles->getAreasToRedraw(); !batch.positions.empty(); batch = tiles->getAreasToRedraw())
      for (const TilePosition& p : batch.positions) {
        auto tile = tiles->detachTile(none, p);
        if (tile && tile->sprite) {
          void* context = target->createDrawingContext(tile->sprite, p.extent, tiles->modelToViewTransform(), 0);
          if (context) {
            capture->draw(p.extent, context);
            target->releaseDrawingContext(tile->sprite, &context);
          }
        }
        tiles->reattachTile(tile, p);
      }
  }
  void copyToScreen() {
    auto canvas = target->contentCanvas();
    tiles->drawExtent(whole, InvalidateContent, canvas.get(), true);
  }
  std::shared_ptr<ViewTransform> view = std::make_shared<ViewTransform>(254, 254);
  std::shared_ptr<test_support::TestPageView> target = std::make_shared<test_support::TestPageView>(1404, 1872, view);
  std::shared_ptr<CaptureView> capture = std::make_shared<CaptureView>();
  std::vector<std::shared_ptr<PendingStroke>> strokes;
  std::shared_ptr<TilesManager> tiles;
  const Extent whole{0, 0, 140.4f, 187.2f};
};

std::shared_ptr<velinor::engine::Context> inkEngine() {
  QeEngineParameters parameters{INK_MODULE_DIR, nullptr, 0, 0};
  return velinor::engine::Context::instance(qeCreateEngine(QE_API_VERSION, &parameters), true);
}

// Binding the view and the viewport paints every visible tile; then the tiles reach the screen.
void TiledFirstFullDraw(benchmark::State& state) {
  auto context = inkEngine();
  TiledPage page;
  for (auto _ : state) {
    page.tiles->view(nullptr, nullptr);
    page.tiles->view(page.target, page.view);
    page.tiles->updateViewport(page.whole, page.view, false);
    page.copyToScreen();
  }
}
BENCHMARK(TiledFirstFullDraw)->Unit(benchmark::kMillisecond);

// One stroke's area changes: it is painted once into the back buffer, spread over its tiles, then copied.
void TiledRedrawAfterOneStroke(benchmark::State& state) {
  auto context = inkEngine();
  TiledPage page;
  page.tiles->view(page.target, page.view);
  page.tiles->updateViewport(page.whole, page.view, false);
  const Extent changed = page.strokes[500]->extent;
  for (auto _ : state) {
    page.tiles->invalidateExtent(changed);
    page.copyToScreen();
  }
}
BENCHMARK(TiledRedrawAfterOneStroke)->Unit(benchmark::kMillisecond);

// The page model itself: 1,000 strokes written into the document layer of a real page, drawn through
// `Renderer::draw` (no tiles), and through the backends' tiles (first full draw, redraw after one stroke).
struct ModelPage {
  explicit ModelPage(const TileConfiguration& configuration) {
    QeEngineParameters parameters{DOCUMENT_MODULE_DIR ":" INK_MODULE_DIR, nullptr, 0, 0};
    context = velinor::engine::Context::instance(qeCreateEngine(QE_API_VERSION, &parameters), true);
    folder = std::filesystem::temp_directory_path() / ("qvr-page-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    document = Document::open((folder / "b.qvn").string(), true);
    page = document->addPage();
    renderer = std::make_shared<Renderer>(page.layout(), nullptr, configuration);
    capture = std::make_shared<CaptureView>();
    for (const auto& stroke : ::page(*capture)) add(stroke);
  }
  ~ModelPage() {
    renderer.reset();
    document.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  void add(const std::shared_ptr<PendingStroke>& stroke) {
    ModelLock lock(page);
    Layout layout = page.layout();
    layout.addStroke(stroke->stroke, "", "color:#000000ff; -velinor-pen-width:0.5;", Layout::DOCUMENT_LAYER_NAME);
  }
  void attach() {
    renderer->view(target, view, folder.string());
    renderer->setViewport(whole, view, false);
    std::promise<void> done;
    renderer->renderPad()->viewportScheduler().add([&] { done.set_value(); }, Scheduler::Clock::now());
    done.get_future().wait();
  }
  void draw() {
    auto canvas = target->contentCanvas();
    renderer->draw(whole, InvalidateContent, canvas.get());
  }
  std::shared_ptr<velinor::engine::Context> context;
  std::filesystem::path folder;
  std::shared_ptr<Document> document;
  Page page;
  std::shared_ptr<Renderer> renderer;
  std::shared_ptr<CaptureView> capture;
  std::shared_ptr<ViewTransform> view = std::make_shared<ViewTransform>(254, 254);
  std::shared_ptr<test_support::TestPageView> target = std::make_shared<test_support::TestPageView>(1404, 1872, view);
  const Extent whole{0, 0, 140.4f, 187.2f};
};

void ModelFullDraw(benchmark::State& state) {
  ModelPage model(TileConfiguration::makeDefault());
  model.attach();
  for (auto _ : state) model.draw();
}
BENCHMARK(ModelFullDraw)->Unit(benchmark::kMillisecond);

void ModelTiledFirstFullDraw(benchmark::State& state) {
  ModelPage model(TileConfiguration::forDrawingBackends());
  for (auto _ : state) {
    model.renderer->view(nullptr, nullptr, "");
    model.attach();  // binds the view and paints the visible tiles (no worker: on this thread)
    model.draw();
  }
}
BENCHMARK(ModelTiledFirstFullDraw)->Unit(benchmark::kMillisecond);

void ModelTiledRedrawAfterOneStroke(benchmark::State& state) {
  ModelPage model(TileConfiguration::forDrawingBackends());
  model.attach();
  model.draw();
  auto extra = ::page(*model.capture);
  size_t next = 0;
  for (auto _ : state) {
    model.add(extra[next++ % extra.size()]);  // the change is redrawn into the tiles at once
    model.draw();
  }
}
BENCHMARK(ModelTiledRedrawAfterOneStroke)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
