#include <gtest/gtest.h>

#include <QColor>

#include <future>
#include <set>
#include <thread>

#include "atk/core/capture_view.h"
#include "atk/core/process_monitor.h"
#include "atk/core/renderer.h"
#include "atk/core/tiles_manager.h"
#include "atk/core/transaction.h"
#include "pen_feed.h"
#include "renderer_fixture.h"

namespace {

using atk::core::Extent;
using atk::core::TileConfiguration;
using atk::core::TilePosition;
using atk::core::TilesManager;
using atk::core::Transform;
using test_support::TestPageView;

// Tiles of 100 pixels: 10 mm at 10 pixels per millimetre.
TileConfiguration smallTiles(uint32_t maxTiles, uint32_t prefetch, bool backBuffer) {
  TileConfiguration c = TileConfiguration::forDrawingBackends();
  c.tileWidth = 100;
  c.tileHeight = 100;
  c.maxTiles = maxTiles;
  c.prefetchColumns = prefetch;
  c.prefetchRows = prefetch;
  c.useBackBuffer = backBuffer;
  return c;
}

class Tiles : public test_support::Renderers {
 protected:
  // A manager without a process monitor: no worker, passes run on the caller's thread, one tile per batch.
  void make(const TileConfiguration& configuration, bool autoPaint = true) {
    paint = autoPaint;
    tiles = std::make_shared<TilesManager>(nullptr, page, [this](atk::core::Page) { redraw(); }, configuration);
  }
  // The render pad's pass, painting every tile handed out in one colour.
  void redraw() {
    if (!paint || redrawing) return;
    redrawing = true;
    for (auto batch = tiles->getAreasToRedraw(); !batch.positions.empty(); batch = tiles->getAreasToRedraw()) {
      for (const TilePosition& p : batch.positions) {
        auto tile = tiles->detachTile(captureView, p);
        if (tile && tile->sprite) fill(tile->sprite, p.extent, colour);
        tiles->reattachTile(tile, p);
      }
    }
    redrawing = false;
  }
  void fill(const std::shared_ptr<atk::core::Sprite>& sprite, const Extent& area, QColor c) {
    void* context = target->createDrawingContext(sprite, area, tiles->modelToViewTransform(), 0);
    ASSERT_NE(context, nullptr);
    auto* canvas = static_cast<test_support::Canvas*>(context);
    canvas->painter.fillRect(QRectF(area.xmin, area.ymin, area.xmax - area.xmin, area.ymax - area.ymin), c);
    target->releaseDrawingContext(sprite, &context);
  }
  void bind(const Extent& viewport) {
    tiles->view(target, viewTransform);
    tiles->updateViewport(viewport, viewTransform, false);
  }
  size_t loaded() const {
    size_t n = 0;
    for (const auto& [row, columns] : tiles->tilesCopy())
      for (const auto& [column, tile] : columns)
        if (tile) ++n;
    return n;
  }
  std::shared_ptr<atk::core::TileWithCaptureStrokes> at(int32_t row, int32_t column) const {
    const auto map = tiles->tilesCopy();
    const auto r = map.find(row);
    if (r == map.end()) return nullptr;
    const auto c = r->second.find(column);
    return c == r->second.end() ? nullptr : c->second;
  }
  // A whole cell given back with a sprite of its own.
  void place(int32_t row, int32_t column) {
    const Extent cell = tiles->tileExtent(row, column);
    auto tile = std::make_shared<atk::core::TileWithCaptureStrokes>();
    tile->sprite = target->createOffscreenRender(cell, false, tiles->modelToViewTransform());
    tiles->reattachTile(tile, {row, column, cell});
  }
  std::shared_ptr<TilesManager> tiles;
  std::shared_ptr<atk::core::CaptureView> captureView;
  QColor colour = Qt::red;
  bool paint = true;
  bool redrawing = false;
};

TEST_F(Tiles, TheGridStartsAtTheModelOrigin) {
  make(smallTiles(50, 0, false), false);
  viewTransform->offset = {-55, 33};  // wherever the view scrolls
  tiles->view(target, viewTransform);
  EXPECT_TRUE(tiles->documentExtent().strictlyEquals(atk::core::EXTENT_PLANE));
  EXPECT_TRUE(tiles->tileExtent(0, 0).almostEquals({0, 0, 10, 10}, 1e-4f));
  EXPECT_TRUE(tiles->tileExtent(-1, 2).almostEquals({20, -10, 30, 0}, 1e-4f));
  // An extent ending on a tile edge has the next column in its range, but no position there.
  const auto index = tiles->toTileIndex({0, 0, 20, 5});
  EXPECT_EQ(index, (TilesManager::TileIndex{0, 2, 0, 0}));
  const auto positions = tiles->tilesInExtent({0, 0, 20, 5}, 0, 0);
  ASSERT_EQ(positions.size(), 2u);
  EXPECT_EQ(positions[1].column, 1);
  EXPECT_TRUE(positions[1].extent.almostEquals({10, 0, 20, 5}, 1e-4f));
  // Motion to the right walks the columns from the last.
  const auto moving = tiles->tilesInExtent({0, 0, 25, 15}, 3, 1);
  ASSERT_EQ(moving.size(), 6u);
  EXPECT_EQ(moving[0].column, 2);
  EXPECT_EQ(moving[0].row, 0);
  EXPECT_EQ(moving[1].row, 1);
}

TEST_F(Tiles, NothingIsPlannedWithoutWorkToDo) {
  make(smallTiles(50, 0, false), false);
  EXPECT_TRUE(tiles->creationIsSuspended());  // no view yet
  EXPECT_TRUE(tiles->getAreasToRedraw().positions.empty());
  tiles->invalidateExtent({0, 0, 10, 10});  // no tile rows: not recorded
  EXPECT_TRUE(tiles->pendingAreas().empty());

  make(smallTiles(0, 0, false), false);
  bind({0, 0, 40, 30});
  EXPECT_TRUE(tiles->getAreasToRedraw().positions.empty());  // no budget

  make(smallTiles(50, 0, false), false);
  tiles->view(target, viewTransform);
  tiles->updateViewport({10, 10, 5, 5}, viewTransform, false);  // inverted
  EXPECT_TRUE(tiles->getAreasToRedraw().positions.empty());
  tiles->updateViewport({0, 0, 40, 30}, viewTransform, false);
  EXPECT_FALSE(tiles->getAreasToRedraw().positions.empty());
}

TEST_F(Tiles, TheVisibleTilesAreDrawnFirst) {
  make(smallTiles(50, 0, false));
  bind({0, 0, 40, 30});
  EXPECT_EQ(loaded(), 12u);  // 4 x 3 cells, each painted
  const auto tile = at(1, 2);
  ASSERT_TRUE(tile && tile->sprite);
  EXPECT_EQ(target->spriteImage(tile->sprite->surfaceId).pixelColor(50, 50), QColor(Qt::red));
  // Drawing copies the tiles; nothing is uncovered.
  auto context = target->contentCanvas();
  const auto result = tiles->drawExtent({0, 0, 40, 30}, atk::core::InvalidateContent, context.get(), true);
  EXPECT_TRUE(result.uncoveredAreas.empty());
  context.reset();
  EXPECT_EQ(target->content.pixelColor(205, 105), QColor(Qt::red));
}

TEST_F(Tiles, OnlyAWidthOrScaleChangeDropsTheTiles) {
  make(smallTiles(50, 0, false));
  bind({0, 0, 40, 30});
  ASSERT_EQ(loaded(), 12u);
  const auto before = tiles->config();
  paint = false;
  tiles->updateViewport({0, 0, 40, 25}, viewTransform, false);  // the height only
  EXPECT_EQ(loaded(), 12u);
  EXPECT_EQ(tiles->config().prefetchRows, before.prefetchRows);
  tiles->updateViewport({0, 0, 30, 25}, viewTransform, false);  // the width
  EXPECT_EQ(loaded(), 0u);
  paint = true;
  tiles->updateViewport({0, 0, 30, 25}, viewTransform, false);
  ASSERT_GT(loaded(), 0u);
  paint = false;
  viewTransform->scale = 2;
  tiles->updateViewport({0, 0, 30, 25}, viewTransform, false);  // the scale
  EXPECT_EQ(loaded(), 0u);
}

TEST_F(Tiles, ATooSmallBudgetGrowsAndDropsThePrefetch) {
  TileConfiguration c = smallTiles(50, 1, false);
  c.originAnchored = false;
  make(c, false);
  tiles->view(target, viewTransform);
  tiles->updateViewport({0.5f, 0.5f, 59.5f, 69.5f}, viewTransform, false);  // 6 x 7 cells
  EXPECT_EQ(tiles->config().maxTiles, 54u);
  EXPECT_EQ(tiles->config().prefetchColumns, 0u);
  EXPECT_EQ(tiles->config().prefetchRows, 0u);
}

TEST_F(Tiles, TheBudgetEvictsTheFarthestTileAwayFromTheView) {
  make(smallTiles(50, 0, false), false);
  bind({0.5f, 0.5f, 9.5f, 9.5f});  // inside cell (0, 0)
  for (int32_t row = 0; row < 7; ++row)
    for (int32_t column = 0; column < 6; ++column)
      if (row != 0 || column != 1) place(row, column);  // 41 tiles, (0, 1) left out
  ASSERT_EQ(loaded(), 41u);
  EXPECT_TRUE(tiles->keepMemoryUsageValid());
  EXPECT_EQ(loaded(), 40u);
  EXPECT_EQ(at(6, 5), nullptr);  // the farthest from the centre cell
  EXPECT_NE(at(0, 0), nullptr);
  EXPECT_EQ(tiles->pooledSprites(), 1u);
  EXPECT_FALSE(tiles->keepMemoryUsageValid());  // 40 is within 80 %
}

TEST_F(Tiles, WithoutAWorkerChangesAreRedrawnAtOnce) {
  make(smallTiles(50, 0, false));
  bind({0, 0, 40, 30});
  const auto tile = at(0, 1);
  ASSERT_TRUE(tile && tile->sprite);
  colour = Qt::blue;
  tiles->invalidateExtent({12, 2, 14, 4});
  EXPECT_TRUE(tiles->pendingAreas().empty());
  const auto image = target->spriteImage(at(0, 1)->sprite->surfaceId);
  EXPECT_EQ(image.pixelColor(30, 30), QColor(Qt::blue));  // (13, 3) mm in the cell
  EXPECT_EQ(image.pixelColor(80, 80), QColor(Qt::red));   // outside the change
}

TEST_F(Tiles, APendingAreaHalfInTheViewIsSplit) {
  make(smallTiles(100, 1, false));  // the ring's tiles reach past the view
  bind({0, 0, 40, 30});
  paint = false;
  tiles->invalidateExtent({35, 5, 45, 8});
  ASSERT_EQ(tiles->pendingAreas().size(), 1u);
  const auto positions = tiles->tilesWithRefreshNeeded({0, 0, 40, 30});
  ASSERT_EQ(positions.size(), 1u);
  EXPECT_TRUE(positions[0].extent.almostEquals({35, 5, 40, 8}, 1e-4f));
  const auto rest = tiles->pendingAreas();
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_TRUE(rest[0].almostEquals({40, 5, 45, 8}, 1e-4f));
  EXPECT_TRUE(tiles->tilesWithRefreshNeeded_({0, 0, 40, 30}).empty());
}

TEST_F(Tiles, BackBufferAreasJoinWhileTheyFit) {
  make(smallTiles(100, 1, true));
  bind({0, 0, 40, 30});
  ASSERT_NE(tiles->backBufferSprite(), nullptr);
  paint = false;
  tiles->invalidateExtent({1, 1, 2, 2});
  tiles->invalidateExtent({30, 20, 31, 21});
  auto positions = tiles->tilesWithRefreshNeeded({0, 0, 40, 30});
  ASSERT_EQ(positions.size(), 1u);
  EXPECT_TRUE(positions[0].isBackBuffer());
  EXPECT_TRUE(positions[0].extent.almostEquals({1, 1, 31, 21}, 1e-3f));
  // An area that would make the union outgrow the buffer stays pending.
  tiles->invalidateExtent({1, 1, 2, 2});
  tiles->invalidateExtent({45, 35, 46, 36});
  positions = tiles->tilesWithRefreshNeeded({-10, -10, 50, 50});
  ASSERT_EQ(positions.size(), 1u);
  EXPECT_TRUE(positions[0].extent.almostEquals({1, 1, 2, 2}, 1e-3f));
  EXPECT_EQ(tiles->pendingAreas().size(), 1u);
}

TEST_F(Tiles, DetachingNeedsAViewAndCreation) {
  make(smallTiles(50, 0, false), false);
  EXPECT_EQ(tiles->detachTile(captureView, {0, 0, {0, 0, 10, 10}}), nullptr);  // no view, suspended
  bind({0, 0, 40, 30});
  tiles->cancelAllTileCreation(true);
  EXPECT_EQ(tiles->detachTile(captureView, {0, 0, {0, 0, 10, 10}}), nullptr);
}

TEST_F(Tiles, ADetachedCellShowsItsOldPixelsAndCarriesOnlyNewStrokes) {
  attach();
  captureView = renderer->captureView();
  make(smallTiles(50, 0, false));
  bind({0, 0, 40, 30});
  const auto known = std::make_shared<atk::core::PendingStroke>();
  known->extent = {1, 1, 3, 3};
  known->renderingId = 4;
  tiles->keepPendingStroke(known);
  for (uint32_t id : {4u, 5u}) {
    auto accepted = std::make_shared<atk::core::PendingStroke>();
    accepted->extent = {1, 1, 3, 3};
    accepted->width = 1;
    accepted->renderingId = id;
    accepted->state = atk::core::PendingStrokeState::Added;
    renderer->delayedRemoveCaptureStroke(accepted);
  }
  const auto tile = tiles->detachTile(captureView, {0, 0, tiles->tileExtent(0, 0)});
  ASSERT_TRUE(tile && tile->sprite);
  EXPECT_EQ(target->spriteImage(tile->sprite->surfaceId).pixelColor(10, 10), QColor(Qt::red));
  ASSERT_EQ(tile->captureStrokes.size(), 1u);
  EXPECT_EQ(tile->captureStrokes[0]->renderingId, 5u);
  tiles->reattachTile(tile, {0, 0, tiles->tileExtent(0, 0)});
}

TEST_F(Tiles, ReattachingKeepsTheCellsTileAndPoolsItsOldSprite) {
  make(smallTiles(50, 0, false));
  bind({0, 0, 40, 30});
  const auto before = at(0, 0);
  const auto oldSprite = before->sprite;
  const size_t pooled = tiles->pooledSprites();
  place(0, 0);
  const auto after = at(0, 0);
  EXPECT_EQ(after, before);
  EXPECT_NE(after->sprite, oldSprite);
  EXPECT_EQ(tiles->pooledSprites(), pooled + 1);

  // A part of an empty cell is not kept.
  auto part = std::make_shared<atk::core::TileWithCaptureStrokes>();
  part->sprite = target->createOffscreenRender({50, 0, 55, 5}, false, tiles->modelToViewTransform());
  tiles->reattachTile(part, {0, 5, {50, 0, 55, 5}});
  EXPECT_EQ(at(0, 5), nullptr);
  EXPECT_EQ(tiles->pooledSprites(), pooled + 2);
}

TEST_F(Tiles, DiscardedTilesRefreshTheCaptureLayerOverTheirStrokes) {
  make(smallTiles(50, 0, false));
  bind({0, 0, 40, 30});
  auto tile = std::make_shared<atk::core::TileWithCaptureStrokes>();
  tile->sprite = target->createOffscreenRender({0, 0, 10, 10}, false, tiles->modelToViewTransform());
  auto stroke = std::make_shared<atk::core::PendingStroke>();
  stroke->extent = {2, 2, 4, 6};
  tile->captureStrokes.push_back(stroke);
  tiles->cancelAllTileCreation(false);
  target->takeInvalidations();
  tiles->reattachTile(tile, {0, 0, {0, 0, 10, 10}});
  const auto changes = target->takeInvalidations();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].type, 4u);
  EXPECT_TRUE(changes[0].extent.strictlyEquals({2, 2, 4, 6}));
}

TEST_F(Tiles, CopyingTilesLetsDrawnStrokesGo) {
  make(smallTiles(50, 0, false));
  bind({0, 0, 40, 30});
  auto inside = std::make_shared<atk::core::PendingStroke>();
  inside->extent = {1, 1, 3, 3};
  auto across = std::make_shared<atk::core::PendingStroke>();
  across->extent = {4, 1, 9, 2};
  tiles->keepPendingStroke(inside);
  tiles->keepPendingStroke(across);
  auto context = target->contentCanvas();
  const auto result = tiles->drawExtent({0, 0, 6, 6}, atk::core::InvalidateContent, context.get(), true);
  EXPECT_TRUE(result.captureRefreshArea.xmin <= 1 && result.captureRefreshArea.xmax >= 9);
  const auto held = at(0, 0)->captureStrokes;
  ASSERT_EQ(held.size(), 2u);
  EXPECT_EQ(held[0], nullptr);  // wholly drawn: let go
  ASSERT_NE(held[1], nullptr);  // drawn in part: held, cut to the rest
  EXPECT_TRUE(held[1]->extent.almostEquals({6, 1, 9, 2}, 1e-4f));
}

TEST_F(Tiles, MissingCellsInARowAreOneUncoveredAreaAndAreRequestedWhileStill) {
  make(smallTiles(50, 0, false), false);
  bind({0, 0, 40, 30});
  auto context = target->contentCanvas();
  auto result = tiles->drawExtent({0, 0, 20, 5}, atk::core::InvalidateContent, context.get(), false);
  ASSERT_EQ(result.uncoveredAreas.size(), 1u);
  EXPECT_TRUE(result.uncoveredAreas[0].almostEquals({0, 0, 20, 10}, 1e-4f));
  EXPECT_EQ(tiles->requested().size(), 2u);
  // Moving views request nothing.
  make(smallTiles(50, 0, false), false);
  tiles->view(target, viewTransform);
  tiles->updateViewport({0, 0, 40, 30}, viewTransform, false);
  tiles->updateViewport({5, 0, 45, 30}, viewTransform, true);
  result = tiles->drawExtent({10, 0, 20, 5}, atk::core::InvalidateContent, context.get(), false);
  EXPECT_EQ(result.uncoveredAreas.size(), 1u);
  EXPECT_TRUE(tiles->requested().empty());
}

TEST_F(Tiles, AnInterimZoomOutMergesFourCellsIntoOne) {
  make(smallTiles(50, 0, false));
  bind({0, 0, 20, 20});
  ASSERT_EQ(loaded(), 4u);
  paint = false;
  // The document shrinks past the second column: its tiles go; then it grows back.
  tiles->contentSizeChanged({0, 0, 9.9f, 20});
  EXPECT_EQ(loaded(), 2u);
  tiles->contentSizeChanged(atk::core::EXTENT_PLANE);
  place(0, 1);  // three of four: (1, 1) is missing
  target->clearCalls();
  viewTransform->scale = 2.5f;  // 1 / 2.5 < 1 / 2
  tiles->updateViewport({0, 0, 50, 50}, viewTransform, true);
  EXPECT_FLOAT_EQ(tiles->modelToViewTransform().m00, 5.0f);  // halved
  const auto merged = at(0, 0);
  ASSERT_TRUE(merged && merged->sprite);
  EXPECT_EQ(merged->validAreas.size(), 3u);
  ASSERT_EQ(merged->invalidAreas.size(), 1u);
  auto context = target->contentCanvas();
  target->clearCalls();
  const auto result = tiles->drawExtent({0, 0, 20, 20}, atk::core::InvalidateContent, context.get(), false);
  EXPECT_EQ(count("drawSprite"), 3u);
  ASSERT_EQ(result.uncoveredAreas.size(), 1u);
}

TEST_F(Tiles, ClearingWithTheSameViewKeepsBackups) {
  make(smallTiles(50, 0, false));
  bind({0, 0, 40, 30});
  ASSERT_EQ(loaded(), 12u);
  paint = false;
  tiles->clear(target);
  EXPECT_EQ(tiles->backupTileCount(), 12u);
  EXPECT_EQ(loaded(), 0u);
  // Drawing with backups covers the screen from them until new tiles come.
  auto context = target->contentCanvas();
  const auto result = tiles->drawExtent({0, 0, 40, 30}, atk::core::InvalidateContent, context.get(), true);
  EXPECT_TRUE(result.uncoveredAreas.empty());
  const auto other = std::make_shared<TestPageView>(400, 300, viewTransform);
  const size_t live = target->liveSprites();
  tiles->view(other, viewTransform);
  EXPECT_EQ(tiles->backupTileCount(), 0u);
  EXPECT_LT(target->liveSprites(), live);
}

TEST_F(Tiles, WaitingWithoutAWorkerReturnsAtOnce) {
  make(smallTiles(50, 0, false), false);
  bind({0, 0, 40, 30});
  tiles->waitTiles({0, 0, 40, 30}, false, 0);
  tiles->waitTiles({0, 0, 40, 30}, true, 0);
  EXPECT_EQ(loaded(), 0u);
}

TEST_F(Tiles, NoSpritesSwitchTheTilesOff) {
  make(smallTiles(50, 0, false), false);
  bind({0, 0, 40, 30});
  target->refuseSprites = true;
  const auto tile = tiles->detachTile(captureView, {0, 0, tiles->tileExtent(0, 0)});
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(tile->sprite, nullptr);
  EXPECT_EQ(tiles->config().maxTiles, 0u);
  EXPECT_TRUE(tiles->creationIsSuspended());
  // Off for good: a later width change brings no budget back.
  target->refuseSprites = false;
  tiles->updateViewport({0, 0, 20, 30}, viewTransform, false);
  EXPECT_EQ(tiles->config().maxTiles, 0u);
  EXPECT_TRUE(tiles->getAreasToRedraw().positions.empty());
}

}  // namespace

namespace {

class TiledPads : public test_support::Renderers {
 protected:
  void SetUp() override {
    Renderers::SetUp();
    renderer = std::make_shared<atk::core::Renderer>(page.layout(), nullptr,
                                                     atk::core::TileConfiguration::forDrawingBackends());
    pad = renderer->renderPad();
  }
  // Viewport updates reach the tiles on the pad's viewport thread.
  void viewportSettled() {
    std::promise<void> done;
    pad->viewportScheduler().add([&] { done.set_value(); }, atk::core::Scheduler::Clock::now());
    ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
  }
  std::shared_ptr<atk::core::RenderPad> pad;
};

TEST_F(TiledPads, TheBackendsPadOwnsATilesManagerThatFollowsTheView) {
  const auto tiles = renderer->tilesManager();
  ASSERT_NE(tiles, nullptr);
  EXPECT_EQ(tiles->config().maxTiles, 50u);
  EXPECT_EQ(tiles->config().tilesPerPass, 1u);  // no process monitor: no worker
  attach();
  viewportSettled();
  EXPECT_EQ(tiles->pageView(), target);
  EXPECT_TRUE(tiles->viewportExtent().strictlyEquals({0, 0, 40, 30}));
  EXPECT_NE(tiles->backBufferSprite(), nullptr);
  renderer->view(nullptr, nullptr, "");
  EXPECT_EQ(tiles->pageView(), nullptr);
  EXPECT_EQ(tiles->backBufferSprite(), nullptr);

  renderer->useTiles(atk::core::TileConfiguration::makeDefault());  // no budget: no tiles
  EXPECT_EQ(renderer->tilesManager(), nullptr);
  renderer->useTiles(atk::core::TileConfiguration::forDrawingBackends());  // no monitor: stays without
  EXPECT_EQ(renderer->tilesManager(), nullptr);
}

TEST_F(TiledPads, UncoveredAreasAreClippedOnlyForSynchronousDraws) {
  attach();
  auto tiles = renderer->tilesManager();
  viewportSettled();
  ASSERT_TRUE(tiles->viewportExtent().strictlyEquals({0, 0, 40, 30}));
  // Far from the view no tile exists: the draw finds only uncovered cells.
  const Extent away{400, 400, 440, 430};
  target->clearCalls();
  renderer->draw(away, atk::core::InvalidateContent, nullptr);
  EXPECT_EQ(count("pushClip"), 0u);
  EXPECT_EQ(count("startDraw"), 1u);
  target->clearCalls();
  renderer->drawSync(away, atk::core::InvalidateContent, nullptr);
  EXPECT_GE(count("pushClip"), 1u);
  EXPECT_EQ(count("pushClip"), count("popClip"));
}

}  // namespace

namespace {

// A manager with a real worker, watched by a process monitor.
class TilesWorker : public test_support::Renderers {
 protected:
  void make(std::function<void()> pass) {
    onPass = std::move(pass);
    TileConfiguration c = TileConfiguration::forDrawingBackends();
    c.tileWidth = 100;
    c.tileHeight = 100;
    tiles = std::make_shared<TilesManager>(monitor, page, [this](atk::core::Page) { onPass(); }, c);
  }
  void TearDown() override {
    if (tiles) tiles->shutdownScheduler();
  }
  std::shared_ptr<atk::core::ProcessMonitor> monitor = std::make_shared<atk::core::ProcessMonitor>();
  std::shared_ptr<TilesManager> tiles;
  std::function<void()> onPass;
};

TEST_F(TilesWorker, TheWorkerIsWatchedUntilItIsShutDown) {
  make([] {});
  const auto named = [&] {
    size_t n = 0;
    for (const auto& scheduler : monitor->getAsyncProcessors<atk::core::Scheduler>())
      if (scheduler->getName() == "TilesManager") ++n;
    return n;
  };
  EXPECT_EQ(named(), 1u);
  EXPECT_EQ(tiles->config().tilesPerPass, 2u);
  tiles->view(target, viewTransform);
  tiles->updateViewport({0, 0, 40, 30}, viewTransform, false);
  tiles->shutdownScheduler();
  EXPECT_EQ(named(), 0u);
  EXPECT_TRUE(tiles->getAreasToRedraw().positions.empty());  // the worker is gone
}

TEST_F(TilesWorker, WaitingOnTheWorkerReturnsAtOnce) {
  std::promise<void> waited;
  std::atomic<bool> once{false};
  make([&] {
    if (once.exchange(true)) return;
    tiles->waitTiles({0, 0, 40, 30}, false, 0);
    waited.set_value();
  });
  tiles->tileWaitTimeout = std::chrono::seconds(60);
  tiles->view(target, viewTransform);
  tiles->updateViewport({0, 0, 40, 30}, viewTransform, false);
  EXPECT_EQ(waited.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

TEST_F(TilesWorker, AWaitForTilesThatNeverComeEndsAfterItsAttempts) {
  std::atomic<int> passes{0};
  make([&] { ++passes; });  // hands nothing back
  tiles->tileWaitTimeout = std::chrono::milliseconds(5);
  tiles->view(target, viewTransform);
  tiles->updateViewport({0, 0, 40, 30}, viewTransform, false);
  tiles->waitTiles({0, 0, 40, 30}, false, 0);
  EXPECT_FALSE(tiles->requested().empty());  // asked for, never drawn
  // The worker did run (a loaded machine may get to it only after the wait gave up).
  for (int k = 0; k < 500 && passes.load() == 0; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GE(passes.load(), 1);
}

}  // namespace

namespace {

TEST_F(Tiles, TheMapShowsTheGridAndTheViewport) {
  make(smallTiles(50, 0, false));
  tiles->drawMap(nullptr);  // no view: nothing
  EXPECT_TRUE(target->calls().empty());
  bind({0, 0, 40, 30});
  ASSERT_EQ(loaded(), 12u);
  target->clearCalls();
  auto context = target->contentCanvas();
  tiles->drawMap(context.get());
  EXPECT_EQ(count("drawSprite"), 12u);
  EXPECT_EQ(count("drawRectangle"), 3u);  // the grid's bounds, the viewport, the ring: every cell is drawn
  const auto calls = target->callNames();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "styleChanged");
}

}  // namespace

namespace {

// The pen road through the backends' tiles (no worker here: passes run where they are asked for).
TEST_F(TiledPads, ModelChangesAreRedrawnIntoTilesAndCopied) {
  attach();
  viewportSettled();
  writeRedStroke();
  std::promise<void> done;
  pad->invalidationScheduler().add([&] { done.set_value(); }, atk::core::Scheduler::Clock::now());
  ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
  ASSERT_FALSE(renderer->tilesManager()->tilesExtent().empty());  // tiles were painted
  target->content.fill(Qt::white);
  {
    auto canvas = target->contentCanvas();
    renderer->draw({0, 0, 40, 30}, atk::core::InvalidateContent, canvas.get());
  }
  EXPECT_EQ(target->content.pixelColor(200, 100), QColor(Qt::red));
  EXPECT_EQ(target->content.pixelColor(200, 150), QColor(Qt::white));
}

}  // namespace
