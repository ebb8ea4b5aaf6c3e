// The drawing engine behind one renderer: view state, model-change invalidations, and the temporary groups
// drawn above the page, edited in nested updates and committed at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "atk/core/animation.h"
#include "atk/core/animator.h"
#include "atk/core/capture_view.h"
#include "atk/core/model/layout.h"
#include "atk/core/model/selection.h"
#include "atk/core/page_view.h"
#include "atk/core/painter.h"
#include "atk/core/pdf_renderer.h"
#include "atk/core/scheduler.h"
#include "atk/core/tile_configuration.h"
#include "atk/core/tiles_manager.h"
#include "atk/core/view_transform.h"
#include "velinor/document/items.h"

namespace atk::core {

class ProcessMonitor;

struct ViewContext {
  std::shared_ptr<PageView> pageView;
  Extent viewport = EXTENT_EMPTY;
  std::shared_ptr<ViewTransform> viewTransform;
};

// One temporary item: a layout item with its engine type and extent.
struct IdentifiableItem {
  virtual ~IdentifiableItem() = default;
  int32_t type = 0;
  std::string id;
  std::string name;
  Extent extent = EXTENT_EMPTY;
  bool viewScaled = false;
  velinor::document::LayoutItem layoutItem;
};

// An embedded object shown as a temporary: a fresh object item, drawn from its extracted image file.
struct IdentifiableObjectInfo : IdentifiableItem {
  std::string imagePath;
  velinor::document::LayoutItemObject object;
  velinor::ink::Transform objectTransform{};
};

struct TemporaryPadGroup {
  std::vector<std::shared_ptr<IdentifiableItem>> items;
  std::shared_ptr<Sprite> sprite;
  Transform transform{1, 1, 0, 0};
  Transform animationTransform{1, 1, 0, 0};
  Extent extent = EXTENT_EMPTY;
  int order = 0;
  float alpha = 1;
  float styleScale = 1;
  float spriteScaleX = 1;
  float spriteScaleY = 1;
  bool clipped = false;
  bool viewScaled = false;
  bool alphaAnimated = false;

  Transform drawingTransform() const;
  Extent groupExtent() const;
};

class RenderPad : public LayoutListener, public std::enable_shared_from_this<RenderPad> {
 public:
  static constexpr uint32_t NoGroup = 0xFFFFFFFFu;

  RenderPad(const Layout& layout, std::shared_ptr<CaptureView> captureView,
            std::shared_ptr<ProcessMonitor> processMonitor, const TileConfiguration& configuration);
  ~RenderPad() override;
  RenderPad(const RenderPad&) = delete;
  RenderPad& operator=(const RenderPad&) = delete;

  void init(std::shared_ptr<PageView> pageView, std::shared_ptr<ViewTransform> viewTransform,
            const std::string& extractionDirectory);
  void setViewport(const Extent& viewport, std::shared_ptr<ViewTransform> viewTransform, bool update);
  std::shared_ptr<ViewTransform> viewTransform(bool platform) const;
  ViewContext viewContext() const;
  std::shared_ptr<PageView> pageView() const;
  // A positive fraction widens the viewport by that share on every side; a positive margin narrows it.
  Extent clampExtentToViewPort(const Extent& extent, float fraction, float margin) const;
  float viewScale() const;
  const Layout& layout() const { return layout_; }

  void pauseRendering(bool pauseTiles);
  void resumeRendering();
  void modified(const Layout& layout, const Extent& extent, int flags) override;
  // Model changes, on the thread that changes the model.
  void modified(const Layout& layout, const Extent& extent) override;
  void postInvalidationOnUI(const Extent& extent);
  void drawExtent(const Extent& extent, InvalidateType type, void* context, bool synchronous);
  void drawExtentWithoutOffscreenRendering(const Extent& extent, InvalidateType type, void* context);
  void restrictToLayers(const std::vector<std::string>& layers) { layers_ = layers; }
  void clear();

  uint32_t addTemporaries(const std::vector<velinor::document::LayoutItem>& items, const Transform& transform,
                          const Extent& extent, int order, float alpha, float styleScale, bool clipped, bool useSprite,
                          bool viewScaled);
  void updateTemporary(uint32_t id, const Transform& transform);
  void updateTemporary(uint32_t id, float alpha);
  void updateTemporary(uint32_t id, const Transform& transform, int order, float alpha);
  void removeTemporary(uint32_t id);
  // The animator's animations are done: the frame loop stops; returns once "AnimatorInvalidations" is idle.
  void animationsEnded();
  void setTemporariesClipArea(const Extent& extent);
  void beginTemporariesUpdate();
  void endTemporariesUpdate(bool fromDrawing);
  void endTemporariesUpdate_(std::shared_ptr<PageView> pageView);
  // Items left out of the page painting while temporaries stand in for them: cut items, or (animated) the items
  // of animation batches. Both take effect at the commit of the update.
  void hide(const Selection& selection, bool animated);
  void removeFromHideSelection(const Selection& selection, bool animated);
  // Copies of the displayed hide selections.
  Selection cutSelection() const;
  Selection animatedSelection() const;
  // Creates a fresh tiles manager, or drops it when the configuration has no tile budget.
  void useTiles(const TileConfiguration& configuration);
  std::shared_ptr<TilesManager> tilesManager() const;
  // The tiles manager's redraw pass: batches of tiles painted from the model (several on threads of their own).
  void redrawTiles(Page page);
  void drawInTile(std::shared_ptr<TileWithCaptureStrokes> tile, const TilePosition& position,
                  std::shared_ptr<Painter> painter);
  // Blocks (bounded) until the tiles over the extent exist.
  void waitTiles(const Extent& extent);
  // A painter of the page content for the extent; null without a view, or while page painting is missing.
  std::shared_ptr<Painter> createPainter(const Selection& selection, const Extent& extent);
  // Creates (a fresh one) or drops the animator; the old one is shut down outside the lock.
  void useAnimations(bool on);
  std::shared_ptr<Animator> animator() const;
  // Without an animator the animation ends at once: its end callbacks hear 1. With one, the animation is
  // handed to it at the commit of the update.
  void applyAnimation(uint32_t id, std::shared_ptr<animation::Animation> animation);
  void addAnimationBatch(const Selection& selection, std::shared_ptr<animation::Animation> animation);
  void addAnimationBatch(const std::vector<velinor::document::LayoutItem>& items,
                         std::shared_ptr<animation::Animation> animation, bool hideItems);
  // One animator step on the displayed groups; the touched area widened by 5, empty when nothing moved.
  Extent applyAnimationBatch(const TemporariesAnimated& step);
  // Starts the frame loop on "AnimatorInvalidations" (60 frames a second) when a page view is attached.
  void animationsStarted();
  bool animating() const { return animating_; }

  void drawTemporaries(const Extent& extent, const ViewContext& viewContext, void* context);
  void drawGroup(const TemporaryPadGroup& group, const ViewContext& viewContext, void* context);
  void drawItem(const std::shared_ptr<IdentifiableItem>& item, Painter& painter, bool withStyle, float scale,
                float alpha);
  void updateSprite(TemporaryPadGroup& group, const ViewContext& viewContext, float sx, float sy);
  void refreshSpriteIfNeeded(TemporaryPadGroup& group, const ViewContext& viewContext, const Transform& transform);

  // The displayed groups in drawing order (for inspection).
  std::vector<uint32_t> drawOrder() const;
  // A copy of a displayed group; false when there is none with that id.
  bool displayedGroup(uint32_t id, TemporaryPadGroup& copy) const;
  Scheduler& invalidationScheduler() { return *invalidationScheduler_; }
  Scheduler& viewportScheduler() { return *viewportScheduler_; }
  std::shared_ptr<PdfRenderer> pdfRenderer() const { return pdfRenderer_; }

 private:
  std::shared_ptr<TilesManager> makeTilesManager(const std::shared_ptr<ProcessMonitor>& monitor,
                                                const TileConfiguration& configuration);
  void dropTilesManager();
  std::shared_ptr<ViewTransform> platformScaled(const ViewTransform& transform,
                                                const std::shared_ptr<PageView>& pageView) const;
  void commit(std::vector<std::shared_ptr<Sprite>>& released);
  template <typename Change>
  void editGroup(uint32_t id, Change change);
  std::shared_ptr<IdentifiableItem> makeIdentifiableItem(const velinor::document::LayoutItem& item, bool viewScaled);
  void queueCaptureInvalidation(const std::shared_ptr<PageView>& pageView, const Extent& extent);
  void frameLoop();
  // The animation step time: the next frame while the frame loop runs, else now.
  animation::TimePoint stepTime() const;
  void animateCommitted();
  // Brackets an edit in a temporaries update, closed also when the edit throws.
  template <typename Edit>
  void withinUpdate(Edit edit);
  template <typename Change>
  void editHideSelection(const Selection& selection, bool animated, Change change);
  void startBatch(const std::vector<velinor::document::LayoutItem>& items, const Extent& area,
                  const std::shared_ptr<animation::Animation>& animation);
  void hideWhileAnimated(const Selection& selection, const std::shared_ptr<animation::Animation>& animation);
  // Under updateMutex_: the pending hide selections start from the displayed ones once per update.
  void copyHideSelections();

  Layout layout_;
  std::shared_ptr<CaptureView> captureView_;
  std::weak_ptr<ProcessMonitor> processMonitor_;
  TileConfiguration configuration_;
  std::vector<std::string> layers_;
  std::string extractionDirectory_;
  std::shared_ptr<PdfRenderer> pdfRenderer_;

  mutable std::mutex viewMutex_;
  std::weak_ptr<PageView> pageView_;
  std::shared_ptr<ViewTransform> viewTransform_;
  Extent viewport_ = EXTENT_EMPTY;
  float viewScale_ = 1;  // 1 until the first viewport

  std::atomic<bool> paused_{false};
  bool tilesPaused_ = false;
  Extent pausedExtent_ = EXTENT_EMPTY;
  std::atomic<bool> animating_{false};
  // Set by tasks running on "AnimatorInvalidations", which must not wait for their own scheduler.
  std::atomic<std::thread::id> animationThread_{};
  std::mutex animationExtentMutex_;
  Extent animationExtent_ = EXTENT_EMPTY;
  std::mutex uiExtentMutex_;
  Extent uiInvalidationExtent_ = EXTENT_EMPTY;

  mutable std::mutex temporariesMutex_;
  std::map<uint32_t, TemporaryPadGroup> displayedGroups_;
  std::vector<uint32_t> drawOrder_;
  Extent clipArea_ = EXTENT_EMPTY;

  std::mutex updateMutex_;
  std::map<uint32_t, TemporaryPadGroup> workingGroups_;
  uint32_t lastTemporaryId_ = 0;
  std::vector<std::shared_ptr<Sprite>> spritesToRelease_;
  Extent pendingClipArea_ = EXTENT_EMPTY;
  std::atomic<int> updateDepth_{0};
  Extent dirtyExtent_ = EXTENT_EMPTY;
  Extent modelChangeExtent_ = EXTENT_EMPTY;
  std::atomic<bool> committed_{true};

  Selection cutSelection_;
  Selection pendingCutSelection_;
  Selection animatedSelection_;
  Selection pendingAnimatedSelection_;
  std::atomic<bool> hideSelectionsCopied_{false};
  std::atomic<bool> hideSelectionsChanged_{false};

  mutable std::mutex tilesManagerMutex_;
  std::shared_ptr<TilesManager> tilesManager_;
  std::mutex redrawMutex_;
  std::atomic<bool> redrawAborted_{false};
  std::map<std::string, std::string> extractedObjects_;

  mutable std::mutex animatorMutex_;
  std::shared_ptr<Animator> animator_;
  mutable std::mutex frameClockMutex_;
  animation::TimePoint nextFrameTime_{};
  // Animations waiting for the commit: (batch flag, ids). Guarded by updateMutex_.
  std::map<std::shared_ptr<animation::Animation>, std::pair<bool, std::set<uint32_t>>> pendingAnimations_;

  std::shared_ptr<Scheduler> invalidationScheduler_;
  std::shared_ptr<Scheduler> animationScheduler_;
  std::shared_ptr<Scheduler> viewportScheduler_;
};

}  // namespace atk::core
