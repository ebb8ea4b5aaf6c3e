// The live ink layer of a page: draws the strokes the pen is writing on the capture layer, invalidates what
// each sample changes, and keeps a finished stroke until the model has drawn it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "atk/core/ink_sampler_listener.h"
#include "atk/core/model/layout.h"
#include "atk/core/page_view.h"
#include "atk/core/view_transform.h"
#include "velinor/ink/fitter.h"

namespace atk::core {

class CaptureView : public InkSamplerListener,
                    public PendingStrokeRenderingIdProvider,
                    public InkListener,
                    public std::enable_shared_from_this<CaptureView> {
 public:
  CaptureView() = default;
  ~CaptureView() override;
  CaptureView(const CaptureView&) = delete;
  CaptureView& operator=(const CaptureView&) = delete;

  using InkSamplerListener::onSampleAdded;
  using InkSamplerListener::onStrokeDone;
  void onSampleAdded(std::shared_ptr<PendingStroke> stroke, unsigned flags) override;
  void onStrokeDone(std::shared_ptr<PendingStroke> stroke, velinor::ink::InkStroke, velinor::ink::InkStroke) override;
  void onStrokeDetached(std::shared_ptr<PendingStroke> stroke, bool immediate) override;
  uint32_t nextRenderingId() const override;
  uint32_t allocateRenderingId() override;

  void modified(const Extent&, const std::vector<InkUpdate>&) override {}
  // The model added a stroke: its held copy is accepted.
  void onStrokeAdded(const velinor::ink::InkStroke& stroke) override;
  void onStrokeRemoved(const velinor::ink::InkStroke&) override {}
  void onGlyphAdded(const velinor::ink::Glyph&) override {}
  void onGlyphRemoved(const velinor::ink::Glyph&) override {}

  void view(std::shared_ptr<PageView> pageView, std::shared_ptr<ViewTransform> transform);
  void addInkSampler(std::shared_ptr<PendingStrokeSource> sampler);
  void setStrokeFitter(velinor::ink::StrokeFitter fitter);
  bool hasStrokeFitter() const;
  void setEnablePartialInvalidates(bool enabled) { partialInvalidates_ = enabled; }
  bool partialInvalidatesEnabled() const { return partialInvalidates_; }
  void setInvalidationExtentCoef(float coef) { invalidationExtentCoef_ = coef; }

  // The extent to invalidate for a newly started stroke.
  Extent addCaptureStroke(std::shared_ptr<PendingStroke> stroke);
  void updateCaptureStroke(std::shared_ptr<PendingStroke> stroke);
  // Has no observable effect.
  void pendingStrokeAssigned(std::shared_ptr<PendingStroke> stroke, const Extent& extent);
  // Whether it invalidated.
  bool removeCaptureStroke(uint32_t renderingId);
  void removeCaptureStroke(std::shared_ptr<PendingStroke> stroke);
  void delayedRemoveCaptureStroke(std::shared_ptr<PendingStroke> stroke);
  void clearCaptureStrokes();
  bool hasCaptureStrokes(bool samplersOnly) const;
  bool isUserWriting() const { return userWriting_; }
  // The accepted strokes the drawer of `area` takes over until it has drawn the model there.
  std::vector<std::shared_ptr<PendingStroke>> documentAreaBegin(const Extent& area);
  void draw(const Extent& area, void* context);
  velinor::ink::InkStroke getFittedStroke(velinor::ink::InkStroke stroke, long long renderingId, bool lock);

  Extent clipBounds = EXTENT_EMPTY;  // set by the renderer

 private:
  Extent differentialExtent(const std::shared_ptr<PendingStroke>& stroke, bool resetFitter);
  Extent grown(const Extent& extent, const PendingStroke& stroke) const;
  Extent clipped(const PendingStroke& stroke) const;

  mutable std::mutex captureMutex_;
  std::weak_ptr<PageView> pageView_;
  std::vector<std::weak_ptr<PendingStrokeSource>> samplers_;
  std::vector<std::shared_ptr<PendingStroke>> heldStrokes_;
  std::vector<std::weak_ptr<PendingStroke>> handedOutStrokes_;
  std::shared_ptr<ViewTransform> viewTransform_;
  std::atomic<uint32_t> renderingIdCounter_{0};
  velinor::ink::StrokeFitter strokeFitter_;
  int64_t fittedRenderingId_ = -1;
  bool partialInvalidates_ = false;
  float invalidationExtentCoef_ = 1.0f;
  std::atomic<bool> userWriting_{false};
};

}  // namespace atk::core
