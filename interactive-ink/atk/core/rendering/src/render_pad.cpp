#include "atk/core/render_pad.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <stdexcept>
#include <optional>
#include <thread>

#include "atk/core/process_monitor.h"
#include "atk/core/settings.h"
#include "atk/core/transaction.h"
#include "qe/qe.h"
#include "atk/core/extracted_objects.h"
#include "atk/core/mime_type.h"
#include "velinor/document/decorations.h"
#include "velinor/document/detached_layout.h"
#include "velinor/document/primitive_items.h"
#include "velinor/engine/context.h"
#include "velinor/engine/error.h"

namespace atk::core {

namespace {

constexpr int64_t kCaptureRefreshDelayMs = 10;
constexpr std::chrono::nanoseconds kFramePeriod{16666666};

// Something was touched: not inverted (a flat extent counts).
bool touched(const Extent& e) { return e.xmin <= e.xmax && e.ymin <= e.ymax; }

bool unbounded(const Extent& e) {
  return e.xmin == -FLT_MAX || e.xmax == FLT_MAX || e.ymin == -FLT_MAX || e.ymax == FLT_MAX || std::isinf(e.xmin) ||
         std::isinf(e.xmax) || std::isinf(e.ymin) || std::isinf(e.ymax);
}

bool bounded(float v) { return std::isfinite(v) && v != FLT_MAX && v != -FLT_MAX; }

bool overlapsWithin(const Extent& e, const Extent& area) {
  auto atMost = [](float a, float b) { return a <= b || std::fabs(a - b) < geom::EPSILON; };
  return atMost(e.xmin, area.xmax) && atMost(area.xmin, e.xmax) && atMost(e.ymin, area.ymax) &&
         atMost(area.ymin, e.ymax);
}

Extent widened(const Extent& e, float by) { return {e.xmin - by, e.ymin - by, e.xmax + by, e.ymax + by}; }

Extent fromEngine(const velinor::ink::Extent& e) { return {e.xMin, e.yMin, e.xMax, e.yMax}; }

Extent mappedIfMoved(const Extent& e, const Transform& t) { return t.isIdentity() ? e : mapped(e, t); }

}  // namespace

Transform TemporaryPadGroup::drawingTransform() const { return transform * animationTransform; }

Extent TemporaryPadGroup::groupExtent() const { return mappedIfMoved(extent, drawingTransform()); }

RenderPad::RenderPad(const Layout& layout, std::shared_ptr<CaptureView> captureView,
                     std::shared_ptr<ProcessMonitor> processMonitor, const TileConfiguration& configuration)
    : layout_(layout),
      captureView_(std::move(captureView)),
      processMonitor_(processMonitor),
      configuration_(configuration),
      cutSelection_(layout),
      pendingCutSelection_(layout),
      animatedSelection_(layout),
      pendingAnimatedSelection_(layout),
      invalidationScheduler_(std::make_shared<Scheduler>("RenderPadInvalidations")),
      animationScheduler_(std::make_shared<Scheduler>("AnimatorInvalidations")),
      viewportScheduler_(std::make_shared<Scheduler>("RenderPadViewportUpdates")) {
  if (configuration.maxTiles != 0) tilesManager_ = makeTilesManager(processMonitor, configuration);
}

RenderPad::~RenderPad() {
  if (const auto tiles = tilesManager()) tiles->shutdownScheduler();
  // Unregisters the animator's worker from the monitor; the pad is no longer reachable from it.
  if (animator_) animator_->shutdown();
  animating_ = false;  // the frame loop leaves at its next frame
  invalidationScheduler_->shutdown(false);
  animationScheduler_->shutdown(false);
  const auto monitor = processMonitor_.lock();
  if (monitor) {
    monitor->removeAsyncProcessor(invalidationScheduler_);
    monitor->removeAsyncProcessor(animationScheduler_);
  }
  viewportScheduler_->shutdown(false);
  if (monitor) monitor->removeAsyncProcessor(viewportScheduler_);
}

std::shared_ptr<ViewTransform> RenderPad::platformScaled(const ViewTransform& transform,
                                                         const std::shared_ptr<PageView>& pageView) const {
  auto copy = std::make_shared<ViewTransform>(transform);
  copy->offset = {0, 0};
  copy->notify();
  const float platform = pageView ? pageView->plateformScale() : 1.0f;
  if (pageView && platform > 0) {
    const float scale = copy->scale / platform;
    if (Transform(copy->pixelsPerMmX / scale, copy->pixelsPerMmY / scale, 0, 0).invertible()) {
      copy->scale = scale;
      copy->notify();
    }
  }
  return copy;
}

void RenderPad::animationsEnded() {
  animating_ = false;
  if (animationThread_.load() == std::this_thread::get_id()) return;
  std::unique_lock<std::mutex> lock(animationScheduler_->mutex);
  animationScheduler_->idleCondition.wait(lock, [this] { return animationScheduler_->getState() == 1; });
}

void RenderPad::init(std::shared_ptr<PageView> pageView, std::shared_ptr<ViewTransform> viewTransform,
                     const std::string& extractionDirectory) {
  animating_ = false;
  {
    std::unique_lock<std::mutex> lock(animationScheduler_->mutex);
    animationScheduler_->remove_all(lock);
  }
  const auto previous = this->pageView();
  std::shared_ptr<ViewTransform> copy;
  if (viewTransform) copy = platformScaled(*viewTransform, pageView);
  if (pageView == previous) return;
  {
    std::lock_guard<std::mutex> lock(viewMutex_);
    viewTransform_ = copy;
  }
  if (previous) clear();
  if (const auto tiles = tilesManager()) tiles->view(pageView, viewTransform);
  pdfRenderer_ = std::make_shared<PdfRenderer>(extractionDirectory);
  {
    ModelLock lock(layout_);
    if (pageView)
      layout_.addLayoutListener(shared_from_this());
    else
      layout_.removeLayoutListener(shared_from_this());
  }
  {
    std::lock_guard<std::mutex> lock(viewMutex_);
    pageView_ = pageView;
  }
  extractionDirectory_ = extractionDirectory;
  extractedObjects_.clear();
  if (!pageView) return;
  {
    ModelLock lock(layout_);
    pageView->stylesheetChanged(layout_);
  }
  {
    const ViewContext context{pageView, viewContext().viewport, viewTransform};
    std::lock_guard<std::mutex> update(updateMutex_);
    std::lock_guard<std::mutex> lock(temporariesMutex_);
    for (auto& [id, group] : workingGroups_)
      if (!group.viewScaled) updateSprite(group, context, 1, 1);
  }
  pageView->invalidate(InvalidateAll);
}

void RenderPad::setViewport(const Extent& viewport, std::shared_ptr<ViewTransform> viewTransform, bool update) {
  std::shared_ptr<ViewTransform> copy;
  {
    std::lock_guard<std::mutex> lock(viewMutex_);
    const auto pageView = pageView_.lock();
    viewport_ = viewport;
    viewTransform_ = viewTransform ? platformScaled(*viewTransform, pageView) : nullptr;
    if (viewTransform) viewScale_ = viewTransform->scale;
    if (viewport.empty()) return;
    copy = viewTransform_;
  }
  const auto tiles = tilesManager();
  if (!tiles || !copy) return;
  // Only the latest viewport update waits.
  std::unique_lock<std::mutex> lock(viewportScheduler_->mutex);
  viewportScheduler_->remove_all(lock);
  lock.unlock();
  viewportScheduler_->add([tiles, viewport, copy, update] { tiles->updateViewport(viewport, copy, update); },
                          Scheduler::Clock::now());
}

std::shared_ptr<TilesManager> RenderPad::makeTilesManager(const std::shared_ptr<ProcessMonitor>& monitor,
                                                          const TileConfiguration& configuration) {
  // The pad outlives the tiles manager's passes: its destructor shuts the worker down first.
  RenderPad* pad = this;
  return std::make_shared<TilesManager>(monitor, layout_.page(), [pad](Page page) { pad->redrawTiles(page); },
                                        configuration);
}

std::shared_ptr<TilesManager> RenderPad::tilesManager() const {
  std::lock_guard<std::mutex> lock(tilesManagerMutex_);
  return tilesManager_;
}

void RenderPad::dropTilesManager() {
  std::shared_ptr<TilesManager> old;
  {
    std::lock_guard<std::mutex> lock(tilesManagerMutex_);
    old = std::move(tilesManager_);
    tilesManager_ = nullptr;
  }
  if (!old) return;
  old->clear(nullptr);
  old->shutdownScheduler();
}

void RenderPad::useTiles(const TileConfiguration& configuration) {
  dropTilesManager();
  if (configuration.maxTiles == 0) return;
  // A monitor that is gone leaves the pad without tiles.
  const auto monitor = processMonitor_.lock();
  if (!monitor) return;
  auto made = makeTilesManager(monitor, configuration);
  std::lock_guard<std::mutex> lock(tilesManagerMutex_);
  tilesManager_ = std::move(made);
}

std::shared_ptr<Painter> RenderPad::createPainter(const Selection& selection, const Extent& extent) {
  const ViewContext view = viewContext();
  if (!view.pageView || !view.viewTransform) return nullptr;
  auto painter = std::make_shared<PainterWithExtractedObjects>(extractedObjects_, pdfRenderer_, extractionDirectory_,
                                                               view.pageView, view.viewTransform, extent, nullptr);
  Selection s = selection.clone();
  s.setMode(Selection::GeometricMode::INTERSECTION);
  const Rectangle area = Rectangle::fromExtent(extent);
  s.selectRectangle(&area, Selection::Mode::INTERSECTION);
  if (!layers_.empty()) {
    const Selection all = s.clone();
    s.selectNone();
    for (const std::string& name : layers_) {
      Selection t = all.clone();
      t.selectLayer(name, Selection::Mode::INTERSECTION);
      s.combine(t, Selection::Mode::UNION);
    }
  }
  // Hidden items are never painted from the model.
  Selection hidden;
  {
    std::lock_guard<std::mutex> lock(temporariesMutex_);
    hidden = animatedSelection_.clone();
    hidden.combine(cutSelection_, Selection::Mode::UNION);
  }
  s.combine(hidden, Selection::Mode::DIFFERENCE);
  painter->prepare(s);
  return painter;
}

void RenderPad::waitTiles(const Extent& extent) {
  if (const auto tiles = tilesManager()) tiles->waitTiles(extent, false, 0);
}

void RenderPad::redrawTiles(Page page) {
  auto tiles = tilesManager();
  if (!tiles) return;
  std::unique_lock<std::mutex> redraw(redrawMutex_, std::try_to_lock);
  if (!redraw.owns_lock()) return;
  redrawAborted_ = false;
  Extent all = EXTENT_EMPTY;
  auto batch = tiles->getAreasToRedraw();
  while (!batch.positions.empty()) {
    if (redrawAborted_) break;
    for (const TilePosition& p : batch.positions) all.add(p.extent);
    std::vector<std::shared_ptr<Painter>> painters;
    std::vector<std::shared_ptr<TileWithCaptureStrokes>> detached;
    {
      ModelLock lock(page);
      Selection selection(page);
      selection.setMode(Selection::GeometricMode::INTERSECTION);
      const Rectangle area = Rectangle::fromExtent(all);
      selection.selectRectangle(&area, Selection::Mode::SET);
      for (const TilePosition& p : batch.positions) {
        auto painter = createPainter(selection, p.extent);
        if (!painter) break;
        painters.push_back(std::move(painter));
        detached.push_back(tiles->detachTile(captureView_, p));
      }
    }
    if (painters.size() < batch.positions.size()) break;
    if (batch.positions.size() == 1) {
      drawInTile(detached[0], batch.positions[0], painters[0]);
    } else {
      std::vector<std::thread> threads;
      for (size_t i = 0; i < batch.positions.size(); ++i)
        threads.emplace_back([this, i, &detached, &batch, &painters] {
          // The index may take the name past the 15 characters a thread name holds.
          setThreadName(("qorviRenderPad_" + std::to_string(i)).c_str());
          drawInTile(detached[i], batch.positions[i], painters[i]);
        });
      for (auto& thread : threads) thread.join();
    }
    if (batch.flushAfterBatch) {
      postInvalidationOnUI(all);
      all = EXTENT_EMPTY;
    }
    tiles = tilesManager();
    if (!tiles) break;
    batch = tiles->getAreasToRedraw();
  }
  redraw.unlock();
  if (touched(all)) postInvalidationOnUI(all);
}

void RenderPad::drawInTile(std::shared_ptr<TileWithCaptureStrokes> tile, const TilePosition& position,
                           std::shared_ptr<Painter> painter) {
  const auto view = pageView();
  if (!view || !tile || !tile->sprite || !painter) {
    redrawAborted_ = true;
    return;
  }
  void* context = view->createDrawingContext(tile->sprite, position.extent, tile->sprite->surfaceTransform, 0);
  if (context) {
    painter->paint(context, true);
    view->releaseDrawingContext(tile->sprite, &context);
  }
  if (const auto tiles = tilesManager()) tiles->reattachTile(tile, position);
}

std::shared_ptr<ViewTransform> RenderPad::viewTransform(bool platform) const {
  std::shared_ptr<ViewTransform> stored;
  {
    std::lock_guard<std::mutex> lock(viewMutex_);
    stored = viewTransform_;
  }
  if (!stored || !platform) return stored;
  const auto page = pageView();
  const float factor = page ? page->plateformScale() : 1.0f;
  auto copy = std::make_shared<ViewTransform>(*stored);
  const float scale = copy->scale * factor;
  if (Transform(copy->pixelsPerMmX / scale, copy->pixelsPerMmY / scale, 0, 0).invertible()) copy->scale = scale;
  return copy;
}

ViewContext RenderPad::viewContext() const {
  std::lock_guard<std::mutex> lock(viewMutex_);
  return {pageView_.lock(), viewport_, viewTransform_};
}

std::shared_ptr<PageView> RenderPad::pageView() const {
  std::lock_guard<std::mutex> lock(viewMutex_);
  return pageView_.lock();
}

float RenderPad::viewScale() const {
  std::lock_guard<std::mutex> lock(viewMutex_);
  return viewScale_;
}

Extent RenderPad::clampExtentToViewPort(const Extent& extent, float fraction, float margin) const {
  std::lock_guard<std::mutex> lock(viewMutex_);
  const Extent& v = viewport_;
  if (v.xmin - v.xmax > geom::EPSILON || v.ymin - v.ymax > geom::EPSILON) return extent;
  const float dx = margin - (v.xmax - v.xmin) * fraction;
  const float dy = margin - (v.ymax - v.ymin) * fraction;
  return {std::max(extent.xmin, v.xmin + dx), std::max(extent.ymin, v.ymin + dy), std::min(extent.xmax, v.xmax - dx),
          std::min(extent.ymax, v.ymax - dy)};
}

void RenderPad::pauseRendering(bool pauseTiles) {
  paused_ = true;
  animating_ = false;
  tilesPaused_ = tilesPaused_ || pauseTiles;
  if (pauseTiles)
    if (const auto tiles = tilesManager()) tiles->shutdownScheduler();
}

void RenderPad::resumeRendering() {
  paused_ = false;
  if (std::exchange(tilesPaused_, false))
    if (const auto tiles = tilesManager()) tiles->restartScheduler();
  Extent replay = EXTENT_EMPTY;
  {
    std::lock_guard<std::mutex> lock(updateMutex_);
    std::swap(replay, pausedExtent_);
  }
  if (touched(replay)) modified(layout_, replay);
}

void RenderPad::modified(const Layout&, const Extent&, int) {}

void RenderPad::modified(const Layout&, const Extent& changed) {
  const auto tiles = tilesManager();
  Extent extent = changed;
  if (unbounded(extent)) {
    if (!tiles) {
      if (const auto page = pageView()) page->invalidate(InvalidateContent);
      return;
    }
    extent = tiles->documentExtent();
    if (unbounded(extent)) extent = tiles->tilesExtent();
    if (extent.empty()) return;
  }
  {
    std::lock_guard<std::mutex> lock(updateMutex_);
    if (paused_) {
      pausedExtent_.add(extent);
      return;
    }
    if (updateDepth_ > 0) {
      modelChangeExtent_.add(extent);
      dirtyExtent_.add(extent);
      return;
    }
  }
  if (tiles)
    tiles->invalidateExtent(extent);
  else
    postInvalidationOnUI(extent);
}

void RenderPad::commit(std::vector<std::shared_ptr<Sprite>>& released) {
  std::lock_guard<std::mutex> lock(temporariesMutex_);
  committed_ = true;
  for (const auto& [id, shown] : displayedGroups_) {
    const auto working = workingGroups_.find(id);
    if (working == workingGroups_.end()) continue;
    working->second.animationTransform = shown.animationTransform;
    if (shown.alphaAnimated) {
      working->second.alpha = shown.alpha;
      working->second.alphaAnimated = true;
    }
  }
  displayedGroups_ = workingGroups_;
  drawOrder_.clear();
  for (const auto& [id, group] : displayedGroups_) drawOrder_.push_back(id);
  // Lower orders first; among equal orders the older group.
  std::stable_sort(drawOrder_.begin(), drawOrder_.end(), [this](uint32_t a, uint32_t b) {
    const int oa = displayedGroups_.at(a).order, ob = displayedGroups_.at(b).order;
    return oa != ob ? oa < ob : a < b;
  });
  clipArea_ = pendingClipArea_;
  if (hideSelectionsCopied_) {
    cutSelection_ = pendingCutSelection_;
    animatedSelection_ = pendingAnimatedSelection_;
  }
  {
    std::lock_guard<std::mutex> ui(uiExtentMutex_);
    uiInvalidationExtent_.add(widened(dirtyExtent_, 1));
  }
  released.swap(spritesToRelease_);
  spritesToRelease_.clear();
  dirtyExtent_ = EXTENT_EMPTY;
}

void RenderPad::postInvalidationOnUI(const Extent& extent) {
  if (updateDepth_ != 0) {
    std::lock_guard<std::mutex> lock(updateMutex_);
    dirtyExtent_.add(extent);
    return;
  }
  const auto page = pageView();
  std::vector<std::shared_ptr<Sprite>> released;
  Extent modelChange = EXTENT_EMPTY;
  bool committedNow = false;
  {
    // The hide selections are engine objects: the commit swaps them under the model lock.
    std::optional<ModelLock> model;
    if (hideSelectionsChanged_ || hideSelectionsCopied_) model.emplace(layout_);
    std::lock_guard<std::mutex> lock(updateMutex_);
    if (updateDepth_ != 0) {
      dirtyExtent_.add(extent);
      return;
    }
    if (touched(dirtyExtent_) || !pendingAnimations_.empty()) {
      animateCommitted();
      commit(released);
      committedNow = true;
    }
    // The update's model change: the tiles must redraw it.
    if (committedNow) modelChange = modelChangeExtent_;
    modelChangeExtent_ = EXTENT_EMPTY;
  }
  // The pad outlives its tasks: its destructor stops and joins the scheduler first.
  RenderPad* pad = this;
  std::weak_ptr<PageView> target = page;
  const auto tiles = tilesManager();
  invalidationScheduler_->add(
      [pad, target, extent, tiles, modelChange] {
        if (tiles && touched(modelChange)) {
          tiles->invalidateExtent(modelChange);
          tiles->waitTiles(modelChange, true, 0);
        }
        Extent taken = EXTENT_EMPTY;
        {
          std::lock_guard<std::mutex> lock(pad->uiExtentMutex_);
          pad->uiInvalidationExtent_.add(extent);
          std::swap(taken, pad->uiInvalidationExtent_);
        }
        const auto view = target.lock();
        if (!view || taken.empty()) return;
        if (!pad->animating_) {
          view->invalidate(taken, InvalidateContent);
        } else {
          std::lock_guard<std::mutex> lock(pad->animationExtentMutex_);
          pad->animationExtent_.add(taken);
        }
      },
      Scheduler::Clock::now());
  if (page)
    for (const auto& sprite : released) page->releaseOffscreenRender(sprite);
}

void RenderPad::queueCaptureInvalidation(const std::shared_ptr<PageView>& pageView, const Extent& extent) {
  const int64_t delay = invalidationScheduler_->delay > 0 ? invalidationScheduler_->delay : kCaptureRefreshDelayMs;
  std::weak_ptr<PageView> target = pageView;
  invalidationScheduler_->add(
      [target, extent] {
        if (const auto view = target.lock()) view->invalidate(extent, InvalidateCapture);
      },
      Scheduler::Clock::now() + std::chrono::milliseconds(delay));
}

void RenderPad::drawExtent(const Extent& extent, InvalidateType type, void* context, bool synchronous) {
  const auto tiles = tilesManager();
  if (!tiles) {
    drawExtentWithoutOffscreenRendering(extent, type, context);
    return;
  }
  const ViewContext view = viewContext();
  if (!view.pageView) return;
  const auto running = animator();
  bool stepDrawn = false;
  if (running) {
    std::lock_guard<std::mutex> lock(animationExtentMutex_);
    const TemporariesAnimated& step = running->prepareStep(stepTime());
    if (!step.ids.empty()) {
      animationExtent_.add(applyAnimationBatch(step));
      stepDrawn = true;
    }
  }
  view.pageView->startDraw(context);
  beginTemporariesUpdate();
  TileDrawResult result;
  try {
    result = tiles->drawExtent(extent, type, context, !synchronous);
    if (synchronous && !result.uncoveredAreas.empty()) {
      std::vector<std::pair<Extent, std::shared_ptr<Painter>>> uncovered;
      {
        ModelLock lock(layout_);
        for (const Extent& area : result.uncoveredAreas) {
          const Rectangle r = Rectangle::fromExtent(area.intersection(extent));
          if (!(r.width >= 0.001f && r.height >= 0.001f)) continue;
          Selection selection(layout_);
          selection.setMode(Selection::GeometricMode::INTERSECTION);
          selection.selectRectangle(&r, Selection::Mode::SET);
          uncovered.emplace_back(area, createPainter(selection, extent));
        }
      }
      for (const auto& [area, painter] : uncovered) {
        view.pageView->pushClip(area, context);
        if (painter) painter->paint(context, false);
        view.pageView->popClip(context);
      }
    }
    drawTemporaries(extent, view, context);
    view.pageView->endDraw(context);
  } catch (...) {
    endTemporariesUpdate(true);
    throw;
  }
  endTemporariesUpdate(true);
  if (stepDrawn) running->stepRendered(extent);
  if (view.pageView->hasCaptureLayer() && !result.captureRefreshArea.empty())
    queueCaptureInvalidation(view.pageView, result.captureRefreshArea);
}

void RenderPad::drawExtentWithoutOffscreenRendering(const Extent& extent, InvalidateType, void* context) {
  const ViewContext view = viewContext();
  if (!view.pageView) return;
  beginTemporariesUpdate();
  std::vector<std::shared_ptr<PendingStroke>> strokes;
  try {
    view.pageView->startDraw(context);
    const auto running = animator();
    if (running) applyAnimationBatch(running->prepareStep(stepTime()));
    std::shared_ptr<Painter> painter;
    {
      ModelLock lock(layout_);
      strokes = captureView_->documentAreaBegin(extent);
      Selection selection(layout_);
      selection.setMode(Selection::GeometricMode::INTERSECTION);
      const Rectangle area = Rectangle::fromExtent(extent);
      selection.selectRectangle(&area, Selection::Mode::SET);
      painter = createPainter(selection, extent);
      if (painter) painter->paint(context, false);
    }
    drawTemporaries(extent, view, context);
    if (running) running->stepRendered(extent);
    view.pageView->endDraw(context);
  } catch (...) {
    endTemporariesUpdate(true);
    throw;
  }
  endTemporariesUpdate(true);
  if (view.pageView->hasCaptureLayer() && !strokes.empty()) queueCaptureInvalidation(view.pageView, extent);
}

void RenderPad::clear() {
  const auto page = pageView();
  std::lock_guard<std::mutex> update(updateMutex_);
  std::lock_guard<std::mutex> lock(temporariesMutex_);
  if (page)
    for (const auto& [id, group] : workingGroups_)
      if (group.sprite) page->releaseOffscreenRender(group.sprite);
  displayedGroups_.clear();
  drawOrder_.clear();
  workingGroups_.clear();
}

void RenderPad::beginTemporariesUpdate() {
  std::lock_guard<std::mutex> lock(updateMutex_);
  if (updateDepth_ != 0) {
    ++updateDepth_;
    return;
  }
  if (committed_) {
    std::lock_guard<std::mutex> shown(temporariesMutex_);
    hideSelectionsChanged_ = false;
    hideSelectionsCopied_ = false;
    committed_ = false;
    workingGroups_ = displayedGroups_;
    dirtyExtent_ = EXTENT_EMPTY;
  }
  ++updateDepth_;
}

void RenderPad::endTemporariesUpdate(bool fromDrawing) {
  const auto page = pageView();
  if (!fromDrawing) {
    const bool locked = layout_.page()._page().isLocked_().get();
    if (!locked) {
      endTemporariesUpdate_(page);
      return;
    }
  }
  if (page && updateDepth_ == 1) {
    // The outermost end waits for the model to be released: it runs on the invalidation thread.
    invalidationScheduler_->add([this, page] { endTemporariesUpdate_(page); }, Scheduler::Clock::now());
    return;
  }
  endTemporariesUpdate_(page);
}

void RenderPad::endTemporariesUpdate_(std::shared_ptr<PageView> pageView) {
  Extent area = EXTENT_EMPTY;
  bool animationsPending = false;
  {
    std::lock_guard<std::mutex> lock(updateMutex_);
    if (--updateDepth_ < 0) {
      updateDepth_ = 0;
      return;
    }
    if (updateDepth_ == 0) area = dirtyExtent_;
    animationsPending = !pendingAnimations_.empty();
  }
  if (!animationsPending && (!pageView || !touched(area))) return;
  postInvalidationOnUI(area);
}

std::shared_ptr<IdentifiableItem> RenderPad::makeIdentifiableItem(const velinor::document::LayoutItem& item,
                                                                  bool viewScaled) {
  const int32_t type = qeGetType(velinor::engine::Context::raw_engine(), item.reference());
  if (type < 0) velinor::engine::throw_last_error();
  if (type == LayoutItemObjectType) {
    const velinor::document::LayoutItemObject source(velinor::engine::adopt_reference,
                                                     velinor::engine::acquire_reference(item.reference()));
    const velinor::document::LayoutItemObjectData data = source.getData_().get();
    const std::string url = data.url ? data.url : "";
    const std::string mimeType = data.mimeType ? data.mimeType : "";
    auto made = std::make_shared<IdentifiableObjectInfo>();
    made->type = type;
    made->imagePath = mimeType.find("image") != std::string::npos
                          ? extractImage(layout_, url, mimeType, extractionDirectory_, extractedObjects_)
                          : url;
    made->objectTransform = source.getTransform_().get();
    const velinor::ink::Rectangle rectangle{data.x, data.y, data.width, data.height};
    made->object = velinor::document::ILayoutItemFactory::createObject_(url, &rectangle, mimeType).get();
    made->extent = fromEngine(item.getExtent_().get());
    made->layoutItem = made->object;
    return made;
  }
  auto made = std::make_shared<IdentifiableItem>();
  made->type = type;
  made->extent = fromEngine(item.getExtent_().get());
  made->viewScaled = viewScaled;
  made->layoutItem = item;
  return made;
}

uint32_t RenderPad::addTemporaries(const std::vector<velinor::document::LayoutItem>& items, const Transform& transform,
                                   const Extent& extent, int order, float alpha, float styleScale, bool clipped,
                                   bool useSprite, bool viewScaled) {
  const ViewContext view = viewContext();
  beginTemporariesUpdate();
  uint32_t id = 0;
  try {
    std::lock_guard<std::mutex> lock(updateMutex_);
    id = ++lastTemporaryId_;
    if (id == NoGroup) id = ++lastTemporaryId_;
    TemporaryPadGroup group;
    group.transform = transform;
    group.extent = extent;
    group.order = order;
    group.alpha = alpha;
    group.styleScale = styleScale;
    group.clipped = clipped;
    group.viewScaled = viewScaled;
    for (const auto& item : items) group.items.push_back(makeIdentifiableItem(item, viewScaled));
    if (useSprite && !viewScaled && view.pageView && view.viewTransform) updateSprite(group, view, 1, 1);
    dirtyExtent_.add(group.groupExtent());
    workingGroups_[id] = std::move(group);
  } catch (...) {
    endTemporariesUpdate(false);
    throw;
  }
  endTemporariesUpdate(false);
  return id;
}

template <typename Change>
void RenderPad::editGroup(uint32_t id, Change change) {
  if (id == NoGroup) return;
  const ViewContext view = viewContext();
  beginTemporariesUpdate();
  try {
    std::lock_guard<std::mutex> lock(updateMutex_);
    const auto found = workingGroups_.find(id);
    if (found != workingGroups_.end()) change(found, view);
  } catch (...) {
    endTemporariesUpdate(false);
    throw;
  }
  endTemporariesUpdate(false);
}

void RenderPad::updateTemporary(uint32_t id, const Transform& transform) {
  editGroup(id, [&](auto found, const ViewContext& view) {
    TemporaryPadGroup& group = found->second;
    dirtyExtent_.add(group.groupExtent());
    group.transform = transform;
    dirtyExtent_.add(group.groupExtent());
    refreshSpriteIfNeeded(group, view, transform);
  });
}

void RenderPad::updateTemporary(uint32_t id, float alpha) {
  editGroup(id, [&](auto found, const ViewContext&) {
    TemporaryPadGroup& group = found->second;
    dirtyExtent_.add(group.groupExtent());
    group.alpha = alpha;
    dirtyExtent_.add(group.groupExtent());
  });
}

void RenderPad::updateTemporary(uint32_t id, const Transform& transform, int order, float alpha) {
  editGroup(id, [&](auto found, const ViewContext& view) {
    TemporaryPadGroup& group = found->second;
    dirtyExtent_.add(group.groupExtent());
    group.transform = transform;
    group.order = order;
    group.alpha = alpha;
    dirtyExtent_.add(group.groupExtent());
    refreshSpriteIfNeeded(group, view, transform);
  });
}

void RenderPad::removeTemporary(uint32_t id) {
  editGroup(id, [&](auto found, const ViewContext&) {
    dirtyExtent_.add(found->second.groupExtent());
    if (found->second.sprite) spritesToRelease_.push_back(found->second.sprite);
    workingGroups_.erase(found);
  });
}

void RenderPad::setTemporariesClipArea(const Extent& extent) {
  std::lock_guard<std::mutex> lock(updateMutex_);
  pendingClipArea_ = extent;
}

void RenderPad::copyHideSelections() {
  if (hideSelectionsCopied_) return;
  hideSelectionsCopied_ = true;
  pendingCutSelection_ = cutSelection_.clone();
  pendingAnimatedSelection_ = animatedSelection_.clone();
}

template <typename Edit>
void RenderPad::withinUpdate(Edit edit) {
  beginTemporariesUpdate();
  try {
    edit();
  } catch (...) {
    endTemporariesUpdate(false);
    throw;
  }
  endTemporariesUpdate(false);
}

template <typename Change>
void RenderPad::editHideSelection(const Selection& selection, bool animated, Change change) {
  if (selection.isEmpty()) return;
  withinUpdate([&] {
    std::lock_guard<std::mutex> lock(updateMutex_);
    copyHideSelections();
    Selection& target = animated ? pendingAnimatedSelection_ : pendingCutSelection_;
    // The change answers whether the selection changed, and whether that alone marks it changed.
    const auto [changed, markAlways] = change(target);
    if (!changed) return;
    if (markAlways) hideSelectionsChanged_ = true;
    Selection area = selection.clone();
    area.setMode(Selection::GeometricMode::INTERSECTION);
    const Extent extent = area.extent(Selection::ExtentPolicy::APPROXIMATE_STYLING);
    // A flat area (a straight stroke) is still an area: testing it with the tolerance never committed it.
    if (!touched(extent)) return;
    hideSelectionsChanged_ = true;
    dirtyExtent_.add(extent);  // the items are painted again, or no more
    modelChangeExtent_.add(extent);
  });
}

void RenderPad::hide(const Selection& selection, bool animated) {
  editHideSelection(selection, animated, [&](Selection& target) {
    const Selection before = target.clone();
    target.combine(selection, Selection::Mode::UNION);
    return std::pair{target != before, true};
  });
}

void RenderPad::removeFromHideSelection(const Selection& selection, bool animated) {
  editHideSelection(selection, animated, [&](Selection& target) {
    if (!target.intersects(selection)) return std::pair{false, false};
    target.combine(selection, Selection::Mode::DIFFERENCE);
    return std::pair{true, false};
  });
}

Selection RenderPad::cutSelection() const {
  std::lock_guard<std::mutex> lock(temporariesMutex_);
  return cutSelection_.clone();
}

Selection RenderPad::animatedSelection() const {
  std::lock_guard<std::mutex> lock(temporariesMutex_);
  return animatedSelection_.clone();
}

namespace {

void endAtOnce(const std::shared_ptr<animation::Animation>& animation) {
  if (!animation) return;
  for (const auto& callback : animation->endCallbacksCopy())
    if (callback) callback(1.0f);
}

}  // namespace

void RenderPad::useAnimations(bool on) {
  std::shared_ptr<Animator> old;
  {
    std::lock_guard<std::mutex> lock(animatorMutex_);
    auto made = on ? Animator::createAnimator(shared_from_this(), processMonitor_.lock()) : nullptr;
    old = std::exchange(animator_, std::move(made));
  }
  if (old) old->shutdown();
}

std::shared_ptr<Animator> RenderPad::animator() const {
  std::lock_guard<std::mutex> lock(animatorMutex_);
  return animator_;
}

void RenderPad::applyAnimation(uint32_t id, std::shared_ptr<animation::Animation> animation) {
  if (!animation) return;
  if (!animator()) {
    endAtOnce(animation);
    return;
  }
  beginTemporariesUpdate();
  {
    std::lock_guard<std::mutex> lock(updateMutex_);
    auto& entry = pendingAnimations_[animation];
    entry.first = false;
    entry.second.insert(id);
  }
  endTemporariesUpdate(false);
}

// The batch's items stand in for the selected ones until the animation ends: then they are painted again.
void RenderPad::hideWhileAnimated(const Selection& selection, const std::shared_ptr<animation::Animation>& animation) {
  hide(selection, true);
  std::weak_ptr<RenderPad> weakPad = weak_from_this();
  animation->addEndCallback([weakPad, selection](float) {
    const auto pad = weakPad.lock();
    if (!pad) return;
    ModelLock lock(pad->layout_);
    pad->removeFromHideSelection(selection, true);
  });
}

// One group of the items, animated from the commit on and removed at the end.
void RenderPad::startBatch(const std::vector<velinor::document::LayoutItem>& items, const Extent& area,
                           const std::shared_ptr<animation::Animation>& animation) {
  if (!area.valid()) {
    // Nothing to animate: it ends at once, so that whoever waits for its end hears it.
    endAtOnce(animation);
    return;
  }
  const uint32_t id = addTemporaries(items, Transform(1, 1, 0, 0), area, 0, 1, 1, true, true, false);
  std::lock_guard<std::mutex> lock(updateMutex_);
  auto& entry = pendingAnimations_[animation];
  entry.first = true;
  entry.second.insert(id);
}

void RenderPad::addAnimationBatch(const Selection& selection, std::shared_ptr<animation::Animation> animation) {
  if (!animation) return;
  if (!animator()) {
    endAtOnce(animation);
    return;
  }
  withinUpdate([&] {
    Selection area = selection.clone();
    area.setMode(Selection::GeometricMode::INTERSECTION);
    const Extent extent = area.extent(Selection::ExtentPolicy::APPROXIMATE_STYLING);
    const velinor::document::DetachedLayout detached(selection._selection(), false, true, false);
    std::vector<velinor::document::LayoutItem> items;
    const int count = detached.getItemCount_().get();
    for (int i = 0; i < count; ++i) items.push_back(detached.getItemAt_(i).get());
    if (extent.valid() && !selection.isEmpty()) hideWhileAnimated(selection, animation);
    startBatch(items, extent, animation);
  });
}

void RenderPad::addAnimationBatch(const std::vector<velinor::document::LayoutItem>& items,
                                  std::shared_ptr<animation::Animation> animation, bool hideItems) {
  if (!animation) return;
  if (!animator()) {
    endAtOnce(animation);
    return;
  }
  withinUpdate([&] {
    Extent area = EXTENT_EMPTY;
    if (hideItems) {
      ModelLock lock(layout_);
      Selection hidden(layout_);
      for (const auto& item : items) {
        area.add(fromEngine(item.getExtent_().get()));
        const auto group = item.getParentGroup_();
        if (group.valid && group.get().reference()) hidden.selectLayoutItem(item, Selection::Mode::UNION);
      }
      if (!hidden.isEmpty() && area.valid()) hideWhileAnimated(hidden, animation);
    } else {
      for (const auto& item : items) area.add(fromEngine(item.getExtent_().get()));
    }
    startBatch(items, area, animation);
  });
}

// Under updateMutex_, before the commit swaps the working copy in.
void RenderPad::animateCommitted() {
  const auto running = animator();
  if (!running) return;
  for (const auto& [animation, entry] : pendingAnimations_) {
    std::vector<unsigned> ids;
    std::vector<Extent> extents;
    for (const uint32_t id : entry.second) {
      const auto found = workingGroups_.find(id);
      if (found == workingGroups_.end()) continue;
      const Extent extent = found->second.groupExtent();
      ids.push_back(id);
      extents.push_back(extent);
      dirtyExtent_.add(extent);
    }
    running->animate(ids, extents, animation, entry.first);
  }
  pendingAnimations_.clear();
}

Extent RenderPad::applyAnimationBatch(const TemporariesAnimated& step) {
  Extent area = EXTENT_EMPTY;
  {
    std::lock_guard<std::mutex> lock(temporariesMutex_);
    if (!step.ids.empty()) animationsStarted();
    for (size_t i = 0; i < step.ids.size(); ++i) {
      if (step.ids[i] == NoGroup) continue;
      const auto found = displayedGroups_.find(step.ids[i]);
      if (found == displayedGroups_.end()) continue;
      TemporaryPadGroup& group = found->second;
      area.add(group.groupExtent());
      if (step.impacts[i] & animation::TransformImpact) group.animationTransform = step.transforms[i];
      if (step.impacts[i] & animation::AlphaImpact) {
        group.alphaAnimated = true;
        group.alpha = step.alphas[i];
      }
      area.add(group.groupExtent());
    }
  }
  return touched(area) ? widened(area, 5) : area;
}

void RenderPad::animationsStarted() {
  if (animating_ || !pageView()) return;
  if (animating_.exchange(true)) return;
  // The pad outlives the loop: its destructor clears `animating_` and joins the scheduler.
  RenderPad* pad = this;
  animationScheduler_->add([pad] { pad->frameLoop(); }, Scheduler::Clock::now());
}

void RenderPad::frameLoop() {
  animationThread_ = std::this_thread::get_id();
  const auto start = std::chrono::steady_clock::now();
  int64_t frame = 0;
  while (animating_) {
    animation::TimePoint wake;
    {
      std::lock_guard<std::mutex> lock(frameClockMutex_);
      const auto now = std::chrono::steady_clock::now();
      // Missed frames are skipped.
      while (now >= nextFrameTime_) nextFrameTime_ = start + ++frame * kFramePeriod;
      wake = nextFrameTime_;
    }
    std::this_thread::sleep_until(wake);
    const auto view = pageView();
    if (!view || !animating_) break;
    Extent taken = EXTENT_EMPTY;
    {
      std::lock_guard<std::mutex> lock(animationExtentMutex_);
      std::swap(taken, animationExtent_);
    }
    if (touched(taken))
      view->invalidate(taken, InvalidateContent);
    else
      view->invalidate(InvalidateContent);
  }
}

animation::TimePoint RenderPad::stepTime() const {
  const auto now = std::chrono::steady_clock::now();
  if (animationScheduler_->getState() == 1) return now;
  // Before the loop's first frame the stored time is stale (the clock's epoch at first): it would start
  // animations in the past and end them at the next step.
  std::lock_guard<std::mutex> lock(frameClockMutex_);
  return std::max(now, nextFrameTime_);
}

void RenderPad::drawTemporaries(const Extent& extent, const ViewContext& view, void* context) {
  std::lock_guard<std::mutex> lock(temporariesMutex_);
  view.pageView->setStretchedFontRenderingMode(true, context);
  const Extent& clip = clipArea_;
  const bool clipInUse = clip.valid() && !clip.empty() && bounded(clip.xmin) && bounded(clip.ymin) &&
                         bounded(clip.xmax) && bounded(clip.ymax);
  if (clipInUse && clip.intersects(extent)) {
    view.pageView->pushClip(clip, context);
    for (uint32_t id : drawOrder_) {
      const TemporaryPadGroup& group = displayedGroups_.at(id);
      if (group.items.empty() || !group.clipped) continue;
      if (mappedIfMoved(group.extent, group.drawingTransform()).intersects(extent)) drawGroup(group, view, context);
    }
    view.pageView->popClip(context);
  }
  for (uint32_t id : drawOrder_) {
    const TemporaryPadGroup& group = displayedGroups_.at(id);
    if (group.items.empty() || (clipInUse && group.clipped)) continue;
    if (overlapsWithin(mappedIfMoved(group.extent, group.drawingTransform()), extent))
      drawGroup(group, view, context);
  }
}

void RenderPad::drawGroup(const TemporaryPadGroup& group, const ViewContext& view, void* context) {
  const Transform t = group.drawingTransform();
  if (group.sprite) {
    view.pageView->draw(group.sprite, t, group.alpha, context);
    return;
  }
  Painter painter(view.pageView, view.viewTransform, view.viewport, context);
  painter.setCurrentTransform(t);
  for (const auto& item : group.items) drawItem(item, painter, true, group.styleScale, group.alpha);
}

namespace {

// A temporary's style at a size scale and an opacity factor: sizes scaled, the alpha bytes of the colour and the
// fill colour multiplied.
velinor::ink::InkStyle temporaryStyle(velinor::ink::InkStyle style, float scale, float alpha) {
  if (scale != 1) {
    for (float* size : {&style.fontSize, &style.fontLineHeight, &style.width, &style.textDecorationWidth,
                        &style.beginArrowSize, &style.endArrowSize})
      *size *= scale;
  }
  const auto faded = [alpha](uint32_t colour) {
    const float byte = static_cast<float>(colour & 0xFFu) / 255.0f * alpha * 255.0f;
    return (colour & ~0xFFu) | (static_cast<uint32_t>(std::max(0.0f, byte)) & 0xFFu);
  };
  style.color = faded(style.color);
  style.fillColor = faded(style.fillColor);
  return style;
}

}  // namespace

void RenderPad::drawItem(const std::shared_ptr<IdentifiableItem>& item, Painter& painter, bool withStyle, float scale,
                         float alpha) {
  if (item->viewScaled) scale *= viewScale();
  using namespace velinor::document;
  auto as = [&](auto typed) {
    using Typed = decltype(typed);
    return Typed(velinor::engine::adopt_reference, velinor::engine::acquire_reference(item->layoutItem.reference()));
  };
  // The item in its own style (when asked for), then its drawing call.
  const auto styled = [&](const auto& typed, auto draw) {
    if (withStyle) painter.styleChanged(temporaryStyle(typed.getStyle_().get(), scale, alpha), item->type);
    draw(typed);
  };
  switch (item->type) {
    case LayoutItemStrokeType: return styled(as(LayoutItemStroke()), [&](const auto& t) { painter.visitStroke(t); });
    case LayoutItemArcType: return styled(as(LayoutItemArc()), [&](const auto& t) { painter.visitArc(t); });
    case LayoutItemLineType: return styled(as(LayoutItemLine()), [&](const auto& t) { painter.drawLine(t, 1, 1); });
    case LayoutItemPointType: return styled(as(LayoutItemPoint()), [&](const auto& t) { painter.visitPoint(t); });
    case LayoutItemStringType: {
      const auto string = as(LayoutItemString());
      const int styles = string.getStyleCount_().get();
      if (withStyle && styles > 0) painter.styleChanged(string.getStyleAt_(styles - 1).get(), item->type);
      painter.visitString(string);
      return;
    }
    case LayoutItemDecorationType: {
      const auto decoration = as(LayoutItemDecoration());
      // A decoration whose style cannot be read is not drawn, and nothing is raised.
      const auto style = decoration.getStyle_();
      if (!style.valid) return;
      if (withStyle) painter.styleChanged(temporaryStyle(style.get(), scale, alpha), item->type);
      painter.visitDecoration(decoration);
      return;
    }
    case LayoutItemObjectType: {
      const auto* info = dynamic_cast<const IdentifiableObjectInfo*>(item.get());
      if (!info) return;
      const velinor::document::LayoutItemObjectData data = info->object.getData_().get();
      if (data.mimeType && std::string(data.mimeType) == getTypeName(MimeType::PDF)) return;
      if (const auto view = pageView()) view->loadImage(info->imagePath.c_str());
      // The object's own transform takes the place of the group's.
      const Transform saved = painter.getCurrentTransform();
      painter.setCurrentTransform(Transform(info->objectTransform));
      painter.visitObject(info->object, info->imagePath);
      painter.setCurrentTransform(saved);
      return;
    }
    case LayoutItemGuideType:
      // Guide items have no binding of their own yet.
      return;
    default: throw std::runtime_error("Something happened");
  }
}

void RenderPad::updateSprite(TemporaryPadGroup& group, const ViewContext& view, float sx, float sy) {
  if (!view.pageView || !view.viewTransform) return;
  const ViewTransform& v = *view.viewTransform;
  Transform s(v.pixelsPerMmX / v.scale, v.pixelsPerMmY / v.scale, -v.offset.x, -v.offset.y);
  s.scale(sx, sy);
  const float m = std::max(sx, sy);
  Extent p = mapped(group.extent, s);
  p = {std::floor(p.xmin) - 1, std::floor(p.ymin) - 1, std::ceil(p.xmax) + 1, std::ceil(p.ymax) + 1};
  const Extent area = mapped(p, s.inverted());
  auto sprite = view.pageView->createOffscreenRender(area, false, s);
  if (!sprite) return;
  void* dc = view.pageView->createDrawingContext(sprite, area, s, 0);
  if (!dc) return;
  view.pageView->startDraw(dc);
  view.pageView->setStretchedFontRenderingMode(true, dc);
  Painter painter(view.pageView, view.viewTransform, view.viewport, dc);
  for (const auto& item : group.items) drawItem(item, painter, true, group.styleScale / m, 1);
  view.pageView->endDraw(dc);
  view.pageView->releaseDrawingContext(sprite, &dc);
  if (group.sprite) spritesToRelease_.push_back(group.sprite);
  group.sprite = sprite;
  group.spriteScaleX = sx;
  group.spriteScaleY = sy;
}

void RenderPad::refreshSpriteIfNeeded(TemporaryPadGroup& group, const ViewContext& view, const Transform& transform) {
  if (!group.sprite) return;
  // A sprite follows a zoom only once it is off by more than a fifth.
  auto follow = [](float wanted, float rendered) {
    return (wanted / rendered > 1.2f || rendered / wanted > 1.2f) ? wanted : rendered;
  };
  const float x = follow(transform.m00, group.spriteScaleX);
  const float y = follow(transform.m11, group.spriteScaleY);
  if (x != group.spriteScaleX || y != group.spriteScaleY) updateSprite(group, view, x, y);
}

bool RenderPad::displayedGroup(uint32_t id, TemporaryPadGroup& copy) const {
  std::lock_guard<std::mutex> lock(temporariesMutex_);
  const auto found = displayedGroups_.find(id);
  if (found == displayedGroups_.end()) return false;
  copy = found->second;
  return true;
}

std::vector<uint32_t> RenderPad::drawOrder() const {
  std::lock_guard<std::mutex> lock(temporariesMutex_);
  return drawOrder_;
}

}  // namespace atk::core
