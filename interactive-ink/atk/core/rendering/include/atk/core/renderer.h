// The rendering facade of one page layout: owns the capture view and the render pad, wires them, and forwards
// each drawing operation to the one concerned.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "atk/core/capture_view.h"
#include "atk/core/render_pad.h"

namespace atk::core {

class Renderer : public std::enable_shared_from_this<Renderer> {
 public:
  Renderer(const Layout& layout, std::shared_ptr<ProcessMonitor> processMonitor, TileConfiguration configuration);
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  Layout layout() const { return renderPad_->layout(); }
  std::shared_ptr<PageView> view() const { return renderPad_->pageView(); }
  std::shared_ptr<ViewTransform> viewTransform(bool platform) const { return renderPad_->viewTransform(platform); }
  const std::shared_ptr<CaptureView>& captureView() const { return captureView_; }
  const std::shared_ptr<RenderPad>& renderPad() const { return renderPad_; }

  // Attaches the view (a null page view detaches it).
  void view(std::shared_ptr<PageView> pageView, std::shared_ptr<ViewTransform> viewTransform,
            const std::string& name);
  // Unless `keepClipBounds`, the capture view clips to the viewport less 1 on every side.
  void setViewport(const Extent& viewport, std::shared_ptr<ViewTransform> viewTransform, bool keepClipBounds);

  // Content drawing happens only when the type holds the content layer.
  void draw(const Extent& extent, InvalidateType type, void* context);
  void drawSync(const Extent& extent, InvalidateType type, void* context);
  void drawWithoutOffscreenRendering(const Extent& extent, InvalidateType type, void* context);
  void drawCapture(const Extent& extent, void* context) { captureView_->draw(extent, context); }
  bool hasCaptureStrokes(bool samplersOnly) const { return captureView_->hasCaptureStrokes(samplersOnly); }
  bool isUserWriting() const { return captureView_->isUserWriting(); }
  Extent clampExtentToViewPort(const Extent& extent, float fraction, float margin) const {
    return renderPad_->clampExtentToViewPort(extent, fraction, margin);
  }
  void pauseRendering(bool pauseTiles);
  void resumeRendering();
  void restrictToLayers(const std::vector<std::string>& layers);
  void recreateDrawingSurfaces();

  void addInkSampler(std::shared_ptr<PendingStrokeSource> sampler) { captureView_->addInkSampler(std::move(sampler)); }
  void addCaptureStroke(std::shared_ptr<PendingStroke> stroke);
  void pendingStrokeAssigned(std::shared_ptr<PendingStroke> stroke, const Extent& extent);
  void updateCaptureStroke(std::shared_ptr<PendingStroke> stroke) { captureView_->updateCaptureStroke(std::move(stroke)); }
  void removeCaptureStroke(std::shared_ptr<PendingStroke> stroke) { captureView_->removeCaptureStroke(std::move(stroke)); }
  void delayedRemoveCaptureStroke(std::shared_ptr<PendingStroke> stroke) {
    captureView_->delayedRemoveCaptureStroke(std::move(stroke));
  }

  // A batch more than three times as wide or as tall as the visible area gets no sprite.
  uint32_t addTemporaries(const std::vector<velinor::document::LayoutItem>& items, const Extent& extent,
                          const Transform& transform, int order, float alpha, bool useSprite, float styleScale,
                          bool clipped, bool viewScaled);
  uint32_t addTemporary(const velinor::document::LayoutItem& item, const Transform& transform, int order, float alpha,
                        float styleScale, bool clipped, bool viewScaled);
  void updateTemporary(uint32_t id, float alpha) { renderPad_->updateTemporary(id, alpha); }
  void updateTemporary(uint32_t id, const Transform& transform) { renderPad_->updateTemporary(id, transform); }
  void updateTemporary(uint32_t id, const Transform& transform, int order, float alpha) {
    renderPad_->updateTemporary(id, transform, order, alpha);
  }
  void removeTemporary(uint32_t id) { renderPad_->removeTemporary(id); }
  void setTempClipArea(const Extent& extent) { renderPad_->setTemporariesClipArea(extent); }
  void applyAnimation(uint32_t id, std::shared_ptr<animation::Animation> animation) {
    renderPad_->applyAnimation(id, std::move(animation));
  }
  std::shared_ptr<Animator> animator() const { return renderPad_->animator(); }
  std::shared_ptr<TilesManager> tilesManager() const { return renderPad_->tilesManager(); }
  void useTiles(const TileConfiguration& configuration) { renderPad_->useTiles(configuration); }
  // Cut items are left out of the page painting until they are put back.
  void addToCutSelection(const Selection& selection) { renderPad_->hide(selection, false); }
  void removeFromCutSelection(const Selection& selection) { renderPad_->removeFromHideSelection(selection, false); }
  void useAnimations(bool on) { renderPad_->useAnimations(on); }
  void addAnimationBatch(const Selection& selection, std::shared_ptr<animation::Animation> animation) {
    renderPad_->addAnimationBatch(selection, std::move(animation));
  }
  void addAnimationBatch(const std::vector<velinor::document::LayoutItem>& items,
                         std::shared_ptr<animation::Animation> animation, bool hideItems) {
    renderPad_->addAnimationBatch(items, std::move(animation), hideItems);
  }

 private:
  std::shared_ptr<CaptureView> captureView_;
  std::shared_ptr<RenderPad> renderPad_;
  std::shared_ptr<ProcessMonitor> processMonitor_;
};

// Batches the temporary-item changes made while it lives into one update of the render pad.
class RenderingUpdateSession {
 public:
  explicit RenderingUpdateSession(std::shared_ptr<Renderer> renderer);
  ~RenderingUpdateSession();
  RenderingUpdateSession(const RenderingUpdateSession&) = delete;
  RenderingUpdateSession& operator=(const RenderingUpdateSession&) = delete;

 private:
  std::shared_ptr<Renderer> renderer_;
};

}  // namespace atk::core
