// The base of every pointer tool: the layout it edits, the view transform of its samples, the renderer of its
// feedback, its style, its layer, and the pen-down state that one lock serialises with its pointer events.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "atk/core/geometry.h"
#include "atk/core/model/layout.h"
#include "atk/core/pending_stroke.h"
#include "atk/core/scheduler.h"
#include "atk/core/view_transform.h"
#include "velinor/ink/style.h"

namespace atk::core {

class ProcessMonitor;
class Renderer;

class Tool {
 public:
  enum Kind : int32_t { None = 0, DrawPen = 1, Pen = 2, Selector = 3, Eraser = 4, Interaction = 5, Brush = 6, Custom = 7 };
  static const std::vector<std::string> ToolKindLabels;

  // Resolves the style of an empty class under the model lock: throws the engine's error as that does.
  Tool(const Layout& layout, std::shared_ptr<ViewTransform> viewTransform, std::shared_ptr<Renderer> renderer);
  virtual ~Tool();
  Tool(const Tool&) = delete;
  Tool& operator=(const Tool&) = delete;

  virtual Kind type() const = 0;
  virtual void setRenderer(std::shared_ptr<Renderer> renderer) { renderer_ = std::move(renderer); }
  virtual std::shared_ptr<Renderer> renderer() const { return renderer_; }
  virtual void setViewtransform(std::shared_ptr<ViewTransform> viewTransform) {
    viewTransform_ = std::move(viewTransform);
  }
  virtual std::shared_ptr<ViewTransform> viewTransform() const { return viewTransform_; }
  virtual void setLayout(Layout layout) { layout_ = std::move(layout); }
  virtual Layout layout() const { return layout_; }
  virtual const std::string& styleSelector() const { return styleSelector_; }
  virtual const std::string& overrideStyle() const { return overrideStyle_; }
  virtual std::string getDefaultStyleSelector() const { return ""; }
  // Both texts are kept even when resolving throws.
  virtual void setStyleSelector(const std::string& selector, const std::string& overrideStyle);
  virtual void setStyleSelector(const std::string& selector, const std::string& overrideStyle,
                                const velinor::ink::InkStyle& style);
  virtual velinor::ink::InkStyle style() const { return style_; }
  virtual bool penDown(const PointerInfo& sample);
  virtual bool penMove(const PointerInfo& sample);
  // False for an empty batch, which takes no lock.
  virtual bool penMove(const std::vector<PointerInfo>& samples);
  virtual bool penUp(const PointerInfo& sample);
  virtual void restrictToExtent(const Extent&) {}
  virtual bool penAbort();
  virtual void restrictToLayer(const std::string& layer) { restrictedLayer_ = layer; }
  virtual const std::string& restrictedLayer() const { return restrictedLayer_; }
  virtual bool isPenDown();
  virtual void setScale(float scale) { scale_ = scale; }
  virtual void setProcessMonitor(std::shared_ptr<ProcessMonitor> monitor);
  virtual std::shared_ptr<ProcessMonitor> processorMonitor() const { return processMonitor_; }
  virtual std::shared_ptr<Scheduler> scheduler() const { return scheduler_; }
  // Parallel arrays of one batch: every sample but the last says more follow. A count of 0 is false, a
  // negative one true with nothing moved.
  virtual bool penMove(int count, const float* x, const float* y, const float* f, const int64_t* t,
                       PointerType pointerType, ButtonType buttonType, int pointerId);

  // View coordinates to layout millimetres and back; without a view transform a sample passes unchanged.
  PointerInfo transform_input_point(const PointerInfo& sample) const;
  PointerInfo transform_output_point(const PointerInfo& sample) const;

  // A copy of the stroke whose ink went again through the stroker's preprocessing for its style.
  static std::shared_ptr<PendingStroke> smooth(const Layout& layout, std::shared_ptr<PendingStroke> stroke);

 protected:
  std::shared_ptr<ViewTransform> viewTransform_;
  std::shared_ptr<ProcessMonitor> processMonitor_;
  std::shared_ptr<Scheduler> scheduler_;
  std::recursive_mutex toolMutex_;
  Layout layout_;
  float scale_ = 1.0f;
  std::shared_ptr<Renderer> renderer_;
  std::string styleSelector_;
  std::string overrideStyle_;
  velinor::ink::InkStyle style_{};
  std::string restrictedLayer_;
  bool penIsDown_ = false;

 private:
  void resolveStyle(const std::string& selector, const std::string& overrideStyle);
  bool pointerUp();
};

}  // namespace atk::core
