// The tool that writes ink: samples go to an ink sampler that the renderer's capture view shows live; at
// pen-up the finished stroke is written into the layout, on the tool's scheduler when it has one.
#pragma once

#include <memory>
#include <vector>

#include "atk/core/ink_sampler.h"
#include "atk/core/tool.h"

namespace atk::core {

class Pen : public Tool {
 public:
  Pen(const Layout& layout, bool withSampler, std::shared_ptr<ViewTransform> viewTransform,
      std::shared_ptr<Renderer> renderer, std::shared_ptr<Scheduler> scheduler);
  Pen(const Layout& layout, std::shared_ptr<ViewTransform> viewTransform, std::shared_ptr<Renderer> renderer,
      std::shared_ptr<Scheduler> scheduler);
  ~Pen() override;

  Kind type() const override { return DrawPen; }
  void setRenderer(std::shared_ptr<Renderer> renderer) override;
  bool penDown(const PointerInfo& sample) override;
  bool penMove(const PointerInfo& sample) override;
  bool penMove(const std::vector<PointerInfo>& samples) override;
  using Tool::penMove;
  bool penUp(const PointerInfo& sample) override;
  bool penAbort() override;
  // Hooks for derived tools.
  virtual void penDownStrokeId(int) {}
  virtual void penAbortStrokeId(int) {}
  // Ends the sampler's stroke; the id of the finished stroke.
  virtual int preProcessUp(const PointerInfo& sample);

  std::shared_ptr<InkSampler> inkSampler() const { return inkSampler_; }
  void setInkSampler(std::shared_ptr<InkSampler> sampler);
  // Writes from now on in the calling thread.
  void setImmediateMode() { scheduler_.reset(); }
  // Never throws: a stroke that cannot be written is dropped.
  void write(std::shared_ptr<PendingStroke> stroke) const;

 protected:
  std::shared_ptr<InkSampler> inkSampler_;
};

}  // namespace atk::core
