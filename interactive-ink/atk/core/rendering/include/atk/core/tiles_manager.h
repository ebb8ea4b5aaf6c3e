// The tiled offscreen cache of one page: a grid of sprites anchored at the page origin, following the viewport
// within a tile budget, redrawn in order of priority on its worker ("TilesManager") and copied to the screen.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "atk/core/model/page.h"
#include "atk/core/page_state_listener.h"
#include "atk/core/page_view.h"
#include "atk/core/pending_stroke.h"
#include "atk/core/scheduler.h"
#include "atk/core/tile_configuration.h"
#include "atk/core/transform.h"
#include "atk/core/view_transform.h"

namespace atk::core {

class CaptureView;
class ProcessMonitor;

// A painted piece of the page; it keeps capture strokes alive until its pixels reached the screen.
struct TileWithCaptureStrokes {
  std::shared_ptr<Sprite> sprite;
  std::vector<std::shared_ptr<PendingStroke>> captureStrokes;
  std::vector<Extent> validAreas;  // empty: the whole sprite is valid
  std::vector<Extent> invalidAreas;
};

using TileMap = std::map<int32_t, std::map<int32_t, std::shared_ptr<TileWithCaptureStrokes>>>;

struct PatchOfMergedTiles {
  std::vector<std::shared_ptr<Sprite>> recycledSprites;
  TileMap tiles;
};

struct TileDrawResult {
  Extent captureRefreshArea = EXTENT_EMPTY;
  std::vector<Extent> uncoveredAreas;
};

// A null monitor gives a null scheduler (the redraw pass then runs on the caller's thread).
std::shared_ptr<Scheduler> createScheduler(const std::shared_ptr<ProcessMonitor>& processMonitor);

class TilesManager : public PageStateListener {
 public:
  struct AreasToRedraw {
    bool flushAfterBatch = false;
    std::vector<TilePosition> positions;
  };
  using TileIndex = std::array<int32_t, 4>;  // first column, last column, first row, last row

  TilesManager(const std::shared_ptr<ProcessMonitor>& processMonitor, Page page,
               const std::function<void(Page)>& redrawCallback, const TileConfiguration& configuration);
  ~TilesManager() override = default;
  TilesManager(const TilesManager&) = delete;
  TilesManager& operator=(const TilesManager&) = delete;

  void pageStateChanged(bool, bool, bool) override {}
  void contentSizeChanged(const Extent& extent) override;
  void initViewportRequested(float, float, float) override {}
  void updateViewportRequested(float, float, float) override {}

  void view(std::shared_ptr<PageView> pageView, std::shared_ptr<ViewTransform> viewTransform);
  void updateViewport(const Extent& viewport, std::shared_ptr<ViewTransform> viewTransform, bool interim);
  std::shared_ptr<PageView> pageView() const;

  TileConfiguration config() const;
  Extent documentExtent() const;
  Extent tilesExtent() const;
  Extent viewportExtent() const;
  Extent extendedViewportExtent() const;
  Transform modelToViewTransform() const;
  float tilesViewScale() const;
  TileIndex toTileIndex(const Extent& extent) const;
  TileIndex toTileIndex(const Extent& extent, std::unique_lock<std::mutex>& transformLock) const;
  Extent tileExtent(int32_t row, int32_t column) const;
  bool isInsideExtentededViewport(const Extent& extent) const;
  std::vector<TilePosition> tilesInExtent(const Extent& extent, float dx, float dy) const;
  bool hasPendingRedraw(const Extent& extent) const;
  size_t countUnloadedTile(const Extent& extent) const;

  AreasToRedraw getAreasToRedraw();
  std::vector<TilePosition> getTilesToLoadInExtent(const Extent& extent, bool reverse);
  std::vector<TilePosition> tilesWithRefreshNeeded(const Extent& extent);
  std::vector<TilePosition> tilesWithRefreshNeeded_(const Extent& extent) const;
  void invalidateExtent(const Extent& extent);
  bool keepMemoryUsageValid();
  std::vector<Extent> pendingAreas() const;

  void restartScheduler();
  void shutdownScheduler();
  void cancelAllTileCreation(bool keepTiles);

  std::shared_ptr<TileWithCaptureStrokes> detachTile(std::shared_ptr<CaptureView>& captureView,
                                                     const TilePosition& position);
  void reattachTile(std::shared_ptr<TileWithCaptureStrokes> tile, const TilePosition& position);
  std::shared_ptr<Sprite> cloneTile(std::shared_ptr<TileWithCaptureStrokes> tile);
  TileDrawResult drawExtent(const Extent& extent, InvalidateType type, void* context, bool useBackupTiles);
  PatchOfMergedTiles mergeTiles(TileMap& tiles, const Transform& halfScale) const;
  void keepPendingStroke(std::shared_ptr<PendingStroke> stroke);
  void clear(std::shared_ptr<PageView> pageView, const Extent& extent, const Transform& transform);
  void clear(std::shared_ptr<PageView> pageView);
  void waitTiles(const Extent& extent, bool refreshToo, int depth);
  // A debug overview of the grid, the viewport and the prefetch ring, scaled into the viewport.
  void drawMap(void* context);

  // Inspection: a copy of the grid, the requested positions and the pool size.
  TileMap tilesCopy() const;
  std::vector<TilePosition> requested() const;
  size_t pooledSprites() const;
  size_t backupTileCount() const;
  std::shared_ptr<Sprite> backBufferSprite() const;
  bool creationIsSuspended() const { return creationSuspended; }
  bool discarding() const { return discardingTiles; }

  // The bound of one wait attempt; tests shorten it.
  std::chrono::nanoseconds tileWaitTimeout{2'000'000'000};

  std::atomic<bool> drawInterrupted{false};

 private:
  using TilesLock = std::unique_lock<std::mutex>;
  void setModelToView(const Transform& transform);  // under transformMutex
  void refreshDocumentTiles();
  void refreshExtendedViewport();
  void updatePrefetch(bool force);
  void packRefreshNeeded();
  std::vector<TilePosition> getTilesToLoadInExtent_(const std::vector<TilePosition>& positions) const;
  size_t countUnloadedTile_(const TileIndex& index) const;
  void freeBackupTiles(const std::lock_guard<std::mutex>& tilesLock);
  void freeBackupTiles_();
  void runRedraw();
  std::shared_ptr<Sprite> newSprite(const std::shared_ptr<PageView>& pageView, const Extent& extent,
                                    const Transform& transform) const;
  std::shared_ptr<Sprite> takePooled(const Extent& extent, const Transform& transform);  // under tilesMutex
  std::shared_ptr<Sprite> cloneTile_(const std::shared_ptr<TileWithCaptureStrokes>& tile,
                                     const std::shared_ptr<PageView>& pageView);  // under tilesMutex
  bool drawSpriteOnto(const std::shared_ptr<PageView>& pageView, const std::shared_ptr<Sprite>& target,
                      const std::shared_ptr<Sprite>& source, const Extent& area, const Transform& transform) const;
  void outOfSprites(const std::shared_ptr<PageView>& pageView);
  bool waitTiles_priv(const Extent& extent, std::vector<TilePosition>& wanted, TilesLock& lock);
  bool onWorker() const { return workerThread.load() == std::this_thread::get_id(); }

  std::function<void(Page)> redrawCallback;
  Page page;
  TileConfiguration configuration;
  Extent viewport = EXTENT_EMPTY;
  Extent extendedViewport = EXTENT_EMPTY;
  Extent documentArea = EXTENT_PLANE;
  TileIndex tileIndexBounds{INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX};
  uint32_t currentPrefetchColumns = 0;
  uint32_t currentPrefetchRows = 0;
  float modelTileHeight = 0;
  float modelTileWidth = 0;
  float inverseTileHeight = 0;
  float inverseTileWidth = 0;
  Transform modelToView{1, 1, 0, 0};
  Transform viewToModel{1, 1, 0, 0};
  float viewScale = 1;
  std::weak_ptr<PageView> weakPageView;
  Transform viewportMotion{1, 1, 0, 0};
  std::vector<Extent> pendingRedraws;
  std::deque<std::shared_ptr<Sprite>> spritePool;
  std::atomic<bool> discardingTiles{true};
  std::atomic<bool> creationSuspended{true};
  std::atomic<bool> interimZoom{false};
  TileMap tiles;
  std::vector<std::shared_ptr<TileWithCaptureStrokes>> backupTiles;
  std::vector<TilePosition> requestedTiles;
  std::vector<TilePosition> loadingTiles;
  std::shared_ptr<Sprite> backBuffer;
  bool backBufferBusy = false;
  std::shared_ptr<ProcessMonitor> processMonitor;
  std::shared_ptr<Scheduler> scheduler;
  std::atomic<std::thread::id> workerThread{};

  mutable std::mutex schedulerMutex;
  mutable std::recursive_mutex geometryMutex;
  mutable std::recursive_mutex pendingMutex;
  mutable std::mutex backBufferMutex;
  std::condition_variable backBufferReleased;
  mutable std::mutex transformMutex;
  mutable std::mutex tilesMutex;
  mutable std::mutex pageViewMutex;
  mutable std::condition_variable tilesChanged;
};

}  // namespace atk::core
