#include "atk/core/tool.h"

#include "atk/core/ink_sampler.h"
#include "atk/core/model/utils.h"
#include "atk/core/process_monitor.h"
#include "atk/core/stroker.h"
#include "atk/core/transaction.h"
#include "velinor/document/layout_priv.h"

namespace atk::core {

namespace {
constexpr int kInkItemType = 3102;
}

const std::vector<std::string> Tool::ToolKindLabels = {"None",        "DrawPen", "Pen",   "Selector",
                                                       "Eraser",      "Interaction", "Brush", "Custom"};

Tool::Tool(const Layout& layout, std::shared_ptr<ViewTransform> viewTransform, std::shared_ptr<Renderer> renderer)
    : viewTransform_(std::move(viewTransform)),
      layout_(layout),
      renderer_(std::move(renderer)),
      restrictedLayer_(Layout::DOCUMENT_LAYER_NAME) {
  // The base's own resolution, not an override's.
  Tool::setStyleSelector("", "");
}

Tool::~Tool() = default;

void Tool::resolveStyle(const std::string& selector, const std::string& overrideStyle) {
  ModelLock lock(layout_);
  velinor::ink::InkStyle resolved{};
  velinor::document::ILayoutPriv(layout_._layout()).resolveStyle2_(kInkItemType, selector, overrideStyle, &resolved).get();
  style_ = resolved;
}

void Tool::setStyleSelector(const std::string& selector, const std::string& overrideStyle) {
  styleSelector_ = selector;
  overrideStyle_ = overrideStyle;
  resolveStyle(selector, overrideStyle);
}

void Tool::setStyleSelector(const std::string& selector, const std::string& overrideStyle,
                            const velinor::ink::InkStyle& style) {
  styleSelector_ = selector;
  overrideStyle_ = overrideStyle;
  style_ = style;
}

bool Tool::penDown(const PointerInfo&) {
  std::lock_guard<std::recursive_mutex> lock(toolMutex_);
  penIsDown_ = true;
  if (processMonitor_) processMonitor_->setPointerDown(true);
  return true;
}

bool Tool::penMove(const PointerInfo&) { return true; }

bool Tool::penMove(const std::vector<PointerInfo>& samples) {
  if (samples.empty()) return false;
  std::lock_guard<std::recursive_mutex> lock(toolMutex_);
  for (const PointerInfo& sample : samples) penMove(sample);
  return true;
}

bool Tool::pointerUp() {
  std::lock_guard<std::recursive_mutex> lock(toolMutex_);
  penIsDown_ = false;
  if (processMonitor_) processMonitor_->setPointerDown(false);
  return true;
}

bool Tool::penUp(const PointerInfo&) { return pointerUp(); }

bool Tool::penAbort() { return pointerUp(); }

bool Tool::isPenDown() {
  std::lock_guard<std::recursive_mutex> lock(toolMutex_);
  return penIsDown_;
}

void Tool::setProcessMonitor(std::shared_ptr<ProcessMonitor> monitor) {
  processMonitor_ = std::move(monitor);
  if (processMonitor_) processMonitor_->addAsyncProcessor(scheduler_);
}

bool Tool::penMove(int count, const float* x, const float* y, const float* f, const int64_t* t,
                   PointerType pointerType, ButtonType buttonType, int pointerId) {
  if (count == 0) return false;
  std::lock_guard<std::recursive_mutex> lock(toolMutex_);
  for (int i = 0; i < count; ++i) {
    const PointerInfoData data{t[i], f[i], pointerType, buttonType, pointerId, i + 1 < count ? 1u : 0u};
    penMove(PointerInfo({x[i], y[i]}, data));
  }
  return true;
}

PointerInfo Tool::transform_input_point(const PointerInfo& sample) const {
  if (!viewTransform_) return sample;
  const ViewTransform& v = *viewTransform_;
  PointerInfo mapped = sample;
  mapped.x = (sample.x + v.offset.x) / v.pixelsPerMmX * v.scale;
  mapped.y = (sample.y + v.offset.y) / v.pixelsPerMmY * v.scale;
  return mapped;
}

PointerInfo Tool::transform_output_point(const PointerInfo& sample) const {
  if (!viewTransform_) return sample;
  const ViewTransform& v = *viewTransform_;
  PointerInfo mapped = sample;
  mapped.x = sample.x * v.pixelsPerMmX / v.scale - v.offset.x;
  mapped.y = sample.y * v.pixelsPerMmY / v.scale - v.offset.y;
  return mapped;
}

std::shared_ptr<PendingStroke> Tool::smooth(const Layout& layout, std::shared_ptr<PendingStroke> stroke) {
  InkSampler sampler(layout, velinor::gesture::InkSamplerFittingMode::NO_FITTING);
  const Path path = Utils::extract_path(stroke->stroke, true);
  Path smoothed;
  Stroker::preprocessPath(path, stroke->inkStyle, smoothed);
  int index = -1;
  const size_t count = smoothed.size();
  for (size_t i = 0; i < count; ++i) {
    const PointerInfo point = smoothed.samples()[i];
    if (i == 0) sampler.penDown(point, stroke->styleClasses, stroke->style, stroke->inkStyle);
    index = i + 1 == count ? sampler.penUp(point) : sampler.penMove(point);
  }
  auto copy = std::make_shared<PendingStroke>(*stroke);
  // Nothing to detach at -1: the copy keeps the given ink.
  if (const auto detached = sampler.detachStrokeAt(index)) copy->stroke = detached->stroke;
  return copy;
}

}  // namespace atk::core
