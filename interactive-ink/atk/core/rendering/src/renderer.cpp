#include "atk/core/renderer.h"

#include <cmath>

#include "atk/core/transaction.h"

namespace atk::core {

Renderer::Renderer(const Layout& layout, std::shared_ptr<ProcessMonitor> processMonitor,
                   TileConfiguration configuration)
    : captureView_(std::make_shared<CaptureView>()),
      renderPad_(std::make_shared<RenderPad>(layout, captureView_, processMonitor, configuration)),
      processMonitor_(std::move(processMonitor)) {}

void Renderer::view(std::shared_ptr<PageView> pageView, std::shared_ptr<ViewTransform> viewTransform,
                    const std::string& name) {
  // Animations stay on only while a view is attached to a pad that already animates.
  renderPad_->useAnimations(renderPad_->animator() && pageView);
  renderPad_->init(pageView, viewTransform, name);
  {
    Layout layout = renderPad_->layout();
    ModelLock lock(layout);
    if (pageView)
      layout.addInkListener(captureView_);
    else
      layout.removeInkListener(captureView_);
  }
  captureView_->view(std::move(pageView), std::move(viewTransform));
}

void Renderer::setViewport(const Extent& viewport, std::shared_ptr<ViewTransform> viewTransform, bool keepClipBounds) {
  if (!keepClipBounds && captureView_)
    captureView_->clipBounds = {viewport.xmin + 1, viewport.ymin + 1, viewport.xmax - 1, viewport.ymax - 1};
  renderPad_->setViewport(viewport, std::move(viewTransform), keepClipBounds);
}

void Renderer::draw(const Extent& extent, InvalidateType type, void* context) {
  if (type & InvalidateContent) renderPad_->drawExtent(extent, type, context, false);
}

void Renderer::drawSync(const Extent& extent, InvalidateType type, void* context) {
  if (type & InvalidateContent) renderPad_->drawExtent(extent, type, context, true);
}

void Renderer::drawWithoutOffscreenRendering(const Extent& extent, InvalidateType type, void* context) {
  if (type & InvalidateContent) renderPad_->drawExtentWithoutOffscreenRendering(extent, type, context);
}

void Renderer::pauseRendering(bool pauseTiles) {
  if (renderPad_) renderPad_->pauseRendering(pauseTiles);
}

void Renderer::resumeRendering() {
  if (renderPad_) renderPad_->resumeRendering();
}

void Renderer::restrictToLayers(const std::vector<std::string>& layers) {
  if (renderPad_) renderPad_->restrictToLayers(layers);
}

void Renderer::recreateDrawingSurfaces() { renderPad_->modified(renderPad_->layout(), EXTENT_PLANE); }

void Renderer::addCaptureStroke(std::shared_ptr<PendingStroke> stroke) {
  const Extent changed = captureView_->addCaptureStroke(std::move(stroke));
  if (const auto page = renderPad_->pageView()) page->invalidate(changed, InvalidateCapture);
}

void Renderer::pendingStrokeAssigned(std::shared_ptr<PendingStroke> stroke, const Extent& extent) {
  if (stroke) captureView_->pendingStrokeAssigned(std::move(stroke), extent);
}

uint32_t Renderer::addTemporaries(const std::vector<velinor::document::LayoutItem>& items, const Extent& extent,
                                  const Transform& transform, int order, float alpha, bool useSprite,
                                  float styleScale, bool clipped, bool viewScaled) {
  const Extent b = captureView_->clipBounds;
  auto axisValid = [](float lo, float hi) { return hi > lo || std::fabs(hi - lo) < geom::EPSILON; };
  if (axisValid(b.xmin, b.xmax) && axisValid(b.ymin, b.ymax)) {
    if (3 * (b.xmax - b.xmin) < extent.xmax - extent.xmin)
      useSprite = false;
    else if (3 * (b.ymax - b.ymin) < extent.ymax - extent.ymin)
      useSprite = false;
  }
  return renderPad_->addTemporaries(items, transform, extent, order, alpha, styleScale, clipped, useSprite,
                                    viewScaled);
}

uint32_t Renderer::addTemporary(const velinor::document::LayoutItem& item, const Transform& transform, int order,
                                float alpha, float styleScale, bool clipped, bool viewScaled) {
  const velinor::ink::Extent e = item.getExtent_().get();
  return addTemporaries({item}, Extent{e.xMin, e.yMin, e.xMax, e.yMax}, transform, order, alpha, false, styleScale,
                        clipped, viewScaled);
}

RenderingUpdateSession::RenderingUpdateSession(std::shared_ptr<Renderer> renderer) : renderer_(std::move(renderer)) {
  if (renderer_ && renderer_->renderPad()) renderer_->renderPad()->beginTemporariesUpdate();
}

RenderingUpdateSession::~RenderingUpdateSession() {
  if (!renderer_ || !renderer_->renderPad()) return;
  try {
    renderer_->renderPad()->endTemporariesUpdate(false);
  } catch (...) {
    // The page's lock state could not be read: close the update here rather than leave it open.
    try {
      renderer_->renderPad()->endTemporariesUpdate_(renderer_->view());
    } catch (...) {
    }
  }
}

}  // namespace atk::core
