#include "atk/core/pen.h"

#include "atk/core/logger.h"
#include "atk/core/renderer.h"
#include "atk/core/transaction.h"

namespace atk::core {

Pen::Pen(const Layout& layout, bool withSampler, std::shared_ptr<ViewTransform> viewTransform,
         std::shared_ptr<Renderer> renderer, std::shared_ptr<Scheduler> scheduler)
    : Tool(layout, std::move(viewTransform), std::move(renderer)) {
  scheduler_ = std::move(scheduler);
  if (withSampler)
    setInkSampler(std::make_shared<InkSampler>(layout, velinor::gesture::InkSamplerFittingMode::NO_FITTING));
}

Pen::Pen(const Layout& layout, std::shared_ptr<ViewTransform> viewTransform, std::shared_ptr<Renderer> renderer,
         std::shared_ptr<Scheduler> scheduler)
    : Pen(layout, true, std::move(viewTransform), std::move(renderer), std::move(scheduler)) {}

Pen::~Pen() {
  if (renderer_ && inkSampler_) inkSampler_->removeListener(renderer_->captureView());
}

void Pen::setInkSampler(std::shared_ptr<InkSampler> sampler) {
  inkSampler_ = std::move(sampler);
  if (renderer_ && inkSampler_) {
    renderer_->addInkSampler(inkSampler_);
    inkSampler_->addListener(renderer_->captureView());
  }
}

void Pen::setRenderer(std::shared_ptr<Renderer> renderer) {
  // The old renderer keeps the sampler registered: a renderer offers no removal of one.
  if (renderer_ && inkSampler_) inkSampler_->removeListener(renderer_->captureView());
  Tool::setRenderer(std::move(renderer));
  if (renderer_ && inkSampler_) {
    renderer_->addInkSampler(inkSampler_);
    inkSampler_->addListener(renderer_->captureView());
  }
}

bool Pen::penDown(const PointerInfo& sample) {
  std::lock_guard<std::recursive_mutex> lock(toolMutex_);
  const PointerInfo at = transform_input_point(sample);
  Tool::penDown(at);
  velinor::ink::InkStyle scaled = style();
  scaled.width *= scale_;
  const int id = inkSampler_->penDown(at, styleSelector(), overrideStyle(), scaled);
  penDownStrokeId(id);
  inkSampler_->setStrokeLayer(static_cast<unsigned>(id), restrictedLayer());
  return true;
}

bool Pen::penMove(const PointerInfo& sample) {
  std::lock_guard<std::recursive_mutex> lock(toolMutex_);
  const PointerInfo at = transform_input_point(sample);
  inkSampler_->penMove(at);
  Tool::penMove(at);
  return true;
}

bool Pen::penMove(const std::vector<PointerInfo>& samples) {
  if (samples.empty()) return false;
  std::lock_guard<std::recursive_mutex> lock(toolMutex_);
  for (const PointerInfo& sample : samples) Pen::penMove(sample);
  return true;
}

int Pen::preProcessUp(const PointerInfo& sample) {
  std::lock_guard<std::recursive_mutex> lock(toolMutex_);
  Tool::penUp(sample);
  return inkSampler_->penUp(sample);
}

bool Pen::penUp(const PointerInfo& sample) {
  std::lock_guard<std::recursive_mutex> lock(toolMutex_);
  const int id = preProcessUp(transform_input_point(sample));
  const auto stroke = inkSampler_->detachStrokeAt(id);
  inkSampler_->clearStrokes();
  if (renderer_ && stroke) renderer_->delayedRemoveCaptureStroke(stroke);
  if (stroke) write(stroke);
  return true;
}

bool Pen::penAbort() {
  std::lock_guard<std::recursive_mutex> lock(toolMutex_);
  Tool::penAbort();
  penAbortStrokeId(inkSampler_->penAbort());
  return true;
}

void Pen::write(std::shared_ptr<PendingStroke> stroke) const {
  const std::string layer = restrictedLayer_;
  const Page page = layout_.page();
  auto task = [page, layer, stroke] {
    try {
      ModelLock lock(page);
      Layout layout = page.layout();
      layout.addStroke(stroke->stroke, stroke->styleClasses, stroke->style, layer);
    } catch (const std::exception& error) {
      // Dropped: the pen has already returned; the stroke is not written.
      Logger::gbl_logger().sync_output(1, Logger::ALL_CATEGORIES, std::string("Pen: stroke not written: ") + error.what());
    }
  };
  if (scheduler_)
    scheduler_->add(task, Scheduler::Clock::now());
  else
    task();
}

}  // namespace atk::core
