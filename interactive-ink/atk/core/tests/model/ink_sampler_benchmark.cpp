// 100 strokes of 200 samples through the kit sampler's penDown/penMove/penUp with one listener, on a real
// page: the time per sample. A program to run by hand, not a test.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "atk/core/ink_sampler.h"
#include "atk/core/model/document.h"
#include "qe/qe.h"
#include "velinor/engine/context.h"

namespace {

struct Counting : atk::core::InkSamplerListener {
  using InkSamplerListener::onSampleAdded;
  void onSampleAdded(std::shared_ptr<atk::core::PendingStroke>, unsigned) override { ++samples; }
  long samples = 0;
};

atk::core::PointerInfo at(float x, float y, long long t) {
  atk::core::PointerInfo info;
  info.x = x;
  info.y = y;
  info.pressure = 0.5f;
  info.timestamp = t;
  info.pointerType = atk::core::PointerType::Pen;
  return info;
}

}  // namespace

int main() {
  QeEngineParameters parameters{DOCUMENT_MODULE_DIR ":" INK_MODULE_DIR ":" GESTURE_MODULE_DIR, nullptr, 0, 0};
  auto context = velinor::engine::Context::instance(qeCreateEngine(QE_API_VERSION, &parameters), true);
  const auto folder = std::filesystem::temp_directory_path() / "ink_sampler_benchmark";
  std::filesystem::create_directories(folder);
  double perSample = 0;
  long received = 0;
  {
    auto document = atk::core::Document::open((folder / "bench.qvn").string(), true);
    atk::core::Page page = document->addPage();
    atk::core::InkSampler sampler(page.layout(), velinor::gesture::InkSamplerFittingMode::NO_FITTING);
    auto listener = std::make_shared<Counting>();
    sampler.addListener(listener);
    velinor::ink::InkStyle style{};
    style.color = 0x000000FF;
    style.width = 1;
    constexpr int kStrokes = 100, kSamples = 200;
    long long t = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int s = 0; s < kStrokes; ++s) {
      sampler.penDown(at(0, float(s), t++), "", "", style);
      for (int i = 1; i < kSamples - 1; ++i) sampler.penMove(at(float(i), float(s) + float(i % 7), t++));
      const int id = sampler.penUp(at(float(kSamples), float(s), t++));
      sampler.detachStrokeAt(id);
      sampler.clearStrokes();
    }
    const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
    perSample = elapsed.count() / (kStrokes * kSamples);
    received = listener->samples;
  }
  std::filesystem::remove_all(folder);
  std::printf("samples reported: %ld, per sample: %.2f us\n", received, perSample);
  context.reset();
  return 0;
}
