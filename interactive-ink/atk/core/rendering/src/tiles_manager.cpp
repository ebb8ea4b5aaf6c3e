#include "atk/core/tiles_manager.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

#include "atk/core/capture_view.h"
#include "atk/core/geom.h"
#include "atk/core/process_monitor.h"
#include "velinor/engine/error.h"

namespace atk::core {

namespace {

constexpr float kEps = geom::EPSILON;
constexpr float kPoolShare = 0.19999999f;

bool degenerate(const Extent& e) { return !(e.xmax - e.xmin >= kEps) || !(e.ymax - e.ymin >= kEps); }

bool meets(const Extent& a, const Extent& b) { return !degenerate(a.intersection(b)); }

// Apart by more than the tolerance on some side.
bool separated(const Extent& a, const Extent& b) {
  return a.xmin > b.xmax + kEps || b.xmin > a.xmax + kEps || a.ymin > b.ymax + kEps || b.ymin > a.ymax + kEps;
}

bool inverted(const Extent& e) { return e.xmin - e.xmax >= kEps || e.ymin - e.ymax >= kEps; }

int32_t floorIndex(float v) {
  const double f = std::floor(static_cast<double>(v));
  if (std::isnan(f)) return 0;
  if (f <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  if (f >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  return static_cast<int32_t>(f);
}

bool openSide(float v) { return !std::isfinite(v) || v == FLT_MAX || v == -FLT_MAX; }

bool near(float a, float b) { return std::fabs(a - b) < kEps; }

// Same span on one axis and touching on the other, or the same area.
bool joinable(const Extent& a, const Extent& b) {
  const bool sameX = near(a.xmin, b.xmin) && near(a.xmax, b.xmax);
  const bool sameY = near(a.ymin, b.ymin) && near(a.ymax, b.ymax);
  return (sameX && (near(b.ymin, a.ymax) || near(b.ymax, a.ymin))) ||
         (sameY && (near(b.xmin, a.xmax) || near(b.xmax, a.xmin))) || a.almostEquals(b, kEps);
}

Extent unionOf(Extent a, const Extent& b) { return a.add(b); }

Transform scaleOnly(const ViewTransform& view) {
  return Transform(view.pixelsPerMmX / view.scale, view.pixelsPerMmY / view.scale, -view.offset.x, -view.offset.y);
}

std::shared_ptr<Sprite> subSprite(const Sprite& sprite, const Extent& area) {
  auto part = std::make_shared<Sprite>(sprite);
  part->x += area.xmin - sprite.extent.xmin;
  part->y += area.ymin - sprite.extent.ymin;
  part->width = area.xmax - area.xmin;
  part->height = area.ymax - area.ymin;
  part->extent = area;
  return part;
}

bool samePlace(const TilePosition& a, const TilePosition& b) { return a.row == b.row && a.column == b.column; }

}  // namespace

std::shared_ptr<Scheduler> createScheduler(const std::shared_ptr<ProcessMonitor>& processMonitor) {
  if (!processMonitor) return nullptr;
  auto scheduler = std::make_shared<Scheduler>("TilesManager");
  processMonitor->addAsyncProcessor(scheduler);
  return scheduler;
}

TilesManager::TilesManager(const std::shared_ptr<ProcessMonitor>& monitor, Page page,
                           const std::function<void(Page)>& callback, const TileConfiguration& config)
    : redrawCallback(callback),
      page(std::move(page)),
      configuration(config),
      currentPrefetchColumns(config.prefetchColumns),
      currentPrefetchRows(config.prefetchRows),
      modelTileHeight(static_cast<float>(config.tileHeight)),
      modelTileWidth(static_cast<float>(config.tileWidth)),
      inverseTileHeight(1.0f / static_cast<float>(config.tileHeight)),
      inverseTileWidth(1.0f / static_cast<float>(config.tileWidth)),
      processMonitor(monitor),
      scheduler(createScheduler(monitor)) {
  if (configuration.originAnchored) configuration.prefetchColumns = 0;
  if (!monitor) configuration.tilesPerPass = 1;
}

void TilesManager::setModelToView(const Transform& transform) {
  modelToView = transform;
  viewToModel = transform.inverted();
  const Point size = viewToModel.map(static_cast<float>(configuration.tileWidth),
                                     static_cast<float>(configuration.tileHeight));
  modelTileWidth = size.x;
  modelTileHeight = size.y;
  inverseTileWidth = 1.0f / size.x;
  inverseTileHeight = 1.0f / size.y;
}

std::shared_ptr<PageView> TilesManager::pageView() const {
  std::lock_guard<std::mutex> lock(pageViewMutex);
  return weakPageView.lock();
}

TileConfiguration TilesManager::config() const {
  std::lock_guard<std::recursive_mutex> lock(geometryMutex);
  TileConfiguration copy = configuration;
  copy.prefetchColumns = currentPrefetchColumns;
  copy.prefetchRows = currentPrefetchRows;
  return copy;
}

Extent TilesManager::documentExtent() const {
  std::lock_guard<std::recursive_mutex> lock(geometryMutex);
  return documentArea;
}

Extent TilesManager::viewportExtent() const {
  std::lock_guard<std::recursive_mutex> lock(geometryMutex);
  return viewport;
}

Extent TilesManager::extendedViewportExtent() const {
  std::lock_guard<std::recursive_mutex> lock(geometryMutex);
  return extendedViewport;
}

Transform TilesManager::modelToViewTransform() const {
  std::lock_guard<std::mutex> lock(transformMutex);
  return modelToView;
}

float TilesManager::tilesViewScale() const {
  std::lock_guard<std::mutex> lock(transformMutex);
  return viewScale;
}

Extent TilesManager::tilesExtent() const {
  std::lock_guard<std::mutex> lock(tilesMutex);
  Extent all = EXTENT_EMPTY;
  for (const auto& [row, columns] : tiles)
    for (const auto& [column, tile] : columns)
      if (tile && tile->sprite) all.add(tile->sprite->extent);
  return all;
}

TilesManager::TileIndex TilesManager::toTileIndex(const Extent& extent) const {
  std::unique_lock<std::mutex> lock(transformMutex);
  return toTileIndex(extent, lock);
}

TilesManager::TileIndex TilesManager::toTileIndex(const Extent& e, std::unique_lock<std::mutex>&) const {
  TileIndex index{floorIndex(e.xmin * inverseTileWidth), floorIndex(e.xmax * inverseTileWidth),
                  floorIndex(e.ymin * inverseTileHeight), floorIndex(e.ymax * inverseTileHeight)};
  // Bounds are read without geometryMutex here: callers that change them hold it.
  const TileIndex bounds = tileIndexBounds;
  const auto limit = [](int32_t v, int32_t lo, int32_t hi) { return std::max(std::min(v, hi), lo); };
  index[0] = limit(index[0], bounds[0], bounds[1]);
  index[1] = limit(index[1], bounds[0], bounds[1]);
  index[2] = limit(index[2], bounds[2], bounds[3]);
  index[3] = limit(index[3], bounds[2], bounds[3]);
  return index;
}

Extent TilesManager::tileExtent(int32_t row, int32_t column) const {
  const auto w = static_cast<int64_t>(configuration.tileWidth), h = static_cast<int64_t>(configuration.tileHeight);
  const Extent pixels{static_cast<float>(column * w), static_cast<float>(row * h), static_cast<float>((column + 1) * w),
                      static_cast<float>((row + 1) * h)};
  std::lock_guard<std::mutex> lock(transformMutex);
  return mapped(pixels, viewToModel);
}

void TilesManager::refreshDocumentTiles() {
  std::lock_guard<std::recursive_mutex> lock(geometryMutex);
  const Extent& d = documentArea;
  if (openSide(d.xmin) || openSide(d.ymin) || openSide(d.xmax) || openSide(d.ymax)) {
    tileIndexBounds = {INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX};
    return;
  }
  float iw, ih;
  {
    std::lock_guard<std::mutex> transform(transformMutex);
    iw = inverseTileWidth;
    ih = inverseTileHeight;
  }
  tileIndexBounds = {floorIndex(d.xmin * iw), floorIndex(d.xmax * iw), floorIndex(d.ymin * ih),
                     floorIndex(d.ymax * ih)};
}

void TilesManager::refreshExtendedViewport() {
  std::lock_guard<std::recursive_mutex> lock(geometryMutex);
  Point margin;
  {
    std::lock_guard<std::mutex> transform(transformMutex);
    margin = viewToModel.map(static_cast<float>(configuration.tileWidth * currentPrefetchColumns),
                             static_cast<float>(configuration.tileHeight * currentPrefetchRows));
  }
  const float tx = viewportMotion.m02, ty = viewportMotion.m12;
  extendedViewport = {tx + (viewport.xmin - margin.x), ty + (viewport.ymin - margin.y),
                      tx + (viewport.xmax + margin.x), ty + (viewport.ymax + margin.y)};
  extendedViewport.xmin = std::max(extendedViewport.xmin, documentArea.xmin);
  extendedViewport.ymin = std::max(extendedViewport.ymin, documentArea.ymin);
  extendedViewport.xmax = std::min(extendedViewport.xmax, documentArea.xmax);
  extendedViewport.ymax = std::min(extendedViewport.ymax, documentArea.ymax);
}

void TilesManager::updatePrefetch(bool force) {
  std::lock_guard<std::recursive_mutex> lock(geometryMutex);
  // Tiles switched off (no budget) stay off: a width change must not bring a budget back.
  if (configuration.maxTiles == 0) return;
  const auto count = [](const TileIndex& i) {
    return static_cast<int64_t>(i[1] - i[0] + 1) * static_cast<int64_t>(i[3] - i[2] + 1);
  };
  TileIndex ev = toTileIndex(extendedViewport);
  const TileIndex vv = toTileIndex(viewport);
  const auto limit = static_cast<int64_t>(static_cast<float>(configuration.maxTiles) * 0.8f);
  const int64_t nv = count(vv) + 1;
  if (nv > limit) {
    configuration.maxTiles = static_cast<uint32_t>(static_cast<float>(nv) * 1.25f) + 1;
    extendedViewport = viewport;
    currentPrefetchColumns = 0;
    currentPrefetchRows = 0;
    return;
  }
  int64_t ne = count(ev);
  if (ne <= limit) {
    if (force) {
      refreshExtendedViewport();
      configuration.maxTiles = static_cast<uint32_t>(std::ceil(static_cast<double>(ne) * 1.25));
    }
    return;
  }
  const auto lowered = [](uint32_t value, int64_t by) {
    return by > static_cast<int64_t>(value) ? 0u : value - static_cast<uint32_t>(by);
  };
  const auto ceilDiv = [](int64_t a, int64_t b) { return b > 0 ? (a + b - 1) / b : a; };
  if (currentPrefetchColumns > 0) {
    currentPrefetchColumns = lowered(currentPrefetchColumns, ceilDiv(ne - limit, 2 * (ev[3] - ev[2] + 1)));
    refreshExtendedViewport();
    ev = toTileIndex(extendedViewport);
    ne = count(ev);
  }
  if (currentPrefetchRows > 0 && ne > limit) {
    currentPrefetchRows = lowered(currentPrefetchRows, ceilDiv(ne - limit, 2 * (ev[1] - ev[0] + 1)));
    refreshExtendedViewport();
  }
}

bool TilesManager::isInsideExtentededViewport(const Extent& e) const {
  std::lock_guard<std::recursive_mutex> lock(geometryMutex);
  Extent c = e.intersection(documentArea);
  if (configuration.originAnchored) {
    c.xmin = std::max(extendedViewport.xmin, 0.0f);
    c.ymin = std::max(extendedViewport.ymin, 0.0f);
  }
  if (degenerate(c)) return true;
  return c.xmin >= extendedViewport.xmin && c.ymin >= extendedViewport.ymin && c.xmax <= extendedViewport.xmax &&
         c.ymax <= extendedViewport.ymax;
}

std::vector<TilePosition> TilesManager::tilesInExtent(const Extent& e, float dx, float dy) const {
  std::vector<TilePosition> positions;
  if (e.empty() || !e.valid()) return positions;
  const TileIndex idx = toTileIndex(e);
  const auto visit = [&](int32_t row, int32_t column) {
    const Extent clipped = tileExtent(row, column).intersection(e);
    if (!degenerate(clipped)) positions.push_back({row, column, clipped});
  };
  // 64-bit counters: the index range may end at INT32_MAX.
  if (std::fabs(dx) > std::fabs(dy)) {
    for (int64_t k = 0; k <= int64_t{idx[1]} - idx[0]; ++k) {
      const auto column = static_cast<int32_t>(dx > 0 ? idx[1] - k : idx[0] + k);
      for (int64_t row = idx[2]; row <= idx[3]; ++row) visit(static_cast<int32_t>(row), column);
    }
  } else {
    for (int64_t k = 0; k <= int64_t{idx[3]} - idx[2]; ++k) {
      const auto row = static_cast<int32_t>(dy > 0 ? idx[3] - k : idx[2] + k);
      for (int64_t column = idx[0]; column <= idx[1]; ++column) visit(row, static_cast<int32_t>(column));
    }
  }
  return positions;
}

bool TilesManager::hasPendingRedraw(const Extent& e) const {
  if (degenerate(e)) return false;
  std::lock_guard<std::recursive_mutex> pending(pendingMutex);
  std::lock_guard<std::recursive_mutex> geometry(geometryMutex);
  const Extent c = e.intersection(viewport);
  if (degenerate(c)) return false;
  return std::any_of(pendingRedraws.begin(), pendingRedraws.end(), [&](const Extent& p) { return meets(p, c); });
}

size_t TilesManager::countUnloadedTile_(const TileIndex& idx) const {
  size_t unloaded = 0;
  for (int64_t row = idx[2]; row <= idx[3]; ++row)
    for (int64_t column = idx[0]; column <= idx[1]; ++column) {
      const auto r = tiles.find(static_cast<int32_t>(row));
      if (r == tiles.end()) {
        ++unloaded;
        continue;
      }
      const auto c = r->second.find(static_cast<int32_t>(column));
      if (c == r->second.end() || !c->second) ++unloaded;
    }
  return unloaded;
}

size_t TilesManager::countUnloadedTile(const Extent& e) const {
  const TileIndex idx = toTileIndex(e);
  std::lock_guard<std::mutex> lock(tilesMutex);
  return countUnloadedTile_(idx);
}

std::vector<TilePosition> TilesManager::getTilesToLoadInExtent_(const std::vector<TilePosition>& positions) const {
  std::vector<TilePosition> kept;
  for (const TilePosition& p : positions) {
    if (kept.size() >= configuration.tilesPerPass) break;
    const auto r = tiles.find(p.row);
    bool missing = r == tiles.end();
    if (!missing) {
      const auto c = r->second.find(p.column);
      missing = c == r->second.end() || !c->second || !c->second->validAreas.empty();
    }
    if (missing) kept.push_back({p.row, p.column, tileExtent(p.row, p.column)});
  }
  return kept;
}

std::vector<TilePosition> TilesManager::getTilesToLoadInExtent(const Extent& e, bool reverse) {
  float tx, ty;
  {
    std::lock_guard<std::recursive_mutex> lock(geometryMutex);
    tx = viewportMotion.m02;
    ty = viewportMotion.m12;
  }
  const auto positions = reverse ? tilesInExtent(e, -tx, -ty) : tilesInExtent(e, tx, ty);
  std::lock_guard<std::mutex> lock(tilesMutex);
  return getTilesToLoadInExtent_(positions);
}

void TilesManager::packRefreshNeeded() {
  std::lock_guard<std::recursive_mutex> lock(pendingMutex);
  for (size_t a = 0; a < pendingRedraws.size(); ++a) {
    for (size_t b = a + 1; b < pendingRedraws.size();) {
      if (joinable(pendingRedraws[a], pendingRedraws[b])) {
        pendingRedraws[a].add(pendingRedraws[b]);
        pendingRedraws.erase(pendingRedraws.begin() + static_cast<std::ptrdiff_t>(b));
      } else {
        ++b;
      }
    }
  }
}

std::vector<Extent> TilesManager::pendingAreas() const {
  std::lock_guard<std::recursive_mutex> lock(pendingMutex);
  return pendingRedraws;
}

void TilesManager::invalidateExtent(const Extent& e) {
  Extent bounds = EXTENT_EMPTY;
  {
    std::lock_guard<std::mutex> lock(tilesMutex);
    int32_t firstRow = INT32_MAX, lastRow = INT32_MIN, firstColumn = 10000, lastColumn = -10000;
    bool any = false;
    for (const auto& [row, columns] : tiles) {
      if (columns.empty()) continue;
      any = true;
      firstRow = std::min(firstRow, row);
      lastRow = std::max(lastRow, row);
      firstColumn = std::min(firstColumn, columns.begin()->first);
      lastColumn = std::max(lastColumn, columns.rbegin()->first);
    }
    if (!any) return;
    bounds = unionOf(tileExtent(firstRow, firstColumn), tileExtent(lastRow, lastColumn));
  }
  const Extent c = e.intersection(bounds);
  if (c.empty()) return;
  {
    std::lock_guard<std::recursive_mutex> lock(pendingMutex);
    pendingRedraws.push_back(c);
    packRefreshNeeded();
  }
  if (discardingTiles) return;
  bool withWorker;
  {
    std::lock_guard<std::mutex> lock(schedulerMutex);
    withWorker = scheduler != nullptr;
  }
  // Without a worker nothing would ever redraw the change: the pass runs here, as for a viewport update.
  if (!creationSuspended && withWorker)
    restartScheduler();
  else if (redrawCallback)
    redrawCallback(page);
}

std::vector<TilePosition> TilesManager::tilesWithRefreshNeeded(const Extent& e) {
  std::lock_guard<std::recursive_mutex> pending(pendingMutex);
  std::lock_guard<std::recursive_mutex> geometry(geometryMutex);
  packRefreshNeeded();
  std::vector<TilePosition> result;
  bool withBackBuffer;
  Extent backBufferExtent;
  {
    std::lock_guard<std::mutex> lock(backBufferMutex);
    withBackBuffer = backBuffer != nullptr;
    if (backBuffer) backBufferExtent = backBuffer->extent;
  }
  const float tx = viewportMotion.m02, ty = viewportMotion.m12;
  for (size_t i = 0; i < pendingRedraws.size();) {
    const Extent p = pendingRedraws[i];
    if (degenerate(p)) {
      ++i;
      continue;
    }
    const Extent c = p.intersection(e);
    if (c.empty()) {
      ++i;
      continue;
    }
    pendingRedraws.erase(pendingRedraws.begin() + static_cast<std::ptrdiff_t>(i));
    if (!c.almostEquals(p, kEps))
      for (const Extent& piece : p.subtract(e))
        if (!piece.empty()) pendingRedraws.push_back(piece);
    packRefreshNeeded();
    if (i > pendingRedraws.size()) i = pendingRedraws.size();
    if (withBackBuffer) {
      if (result.empty()) result.push_back(TilePosition::BackBufferTile);
      TilePosition& last = result.back();
      if (last.isBackBuffer()) {
        Extent snapped;
        {
          std::lock_guard<std::mutex> lock(transformMutex);
          Extent u = mapped(unionOf(last.extent, c), modelToView);
          u = {std::floor(u.xmin), std::floor(u.ymin), std::ceil(u.xmax), std::ceil(u.ymax)};
          snapped = mapped(u, viewToModel);
        }
        if (snapped.xmax - snapped.xmin <= backBufferExtent.xmax - backBufferExtent.xmin &&
            snapped.ymax - snapped.ymin <= backBufferExtent.ymax - backBufferExtent.ymin) {
          last.extent = snapped;
          continue;
        }
        if (!last.extent.empty()) {
          pendingRedraws.push_back(c);
          return result;
        }
        result.pop_back();
      }
    }
    const auto positions = tilesInExtent(c, tx, ty);
    for (size_t k = 0; k < positions.size(); ++k) {
      if (result.size() >= configuration.tilesPerPass) {
        for (size_t rest = k; rest < positions.size(); ++rest) pendingRedraws.push_back(positions[rest].extent);
        return result;
      }
      const auto same = std::find_if(result.begin(), result.end(),
                                     [&](const TilePosition& r) { return samePlace(r, positions[k]); });
      if (same != result.end())
        same->extent.add(positions[k].extent);
      else
        result.push_back(positions[k]);
    }
    if (result.size() >= configuration.tilesPerPass) return result;
  }
  return result;
}

std::vector<TilePosition> TilesManager::tilesWithRefreshNeeded_(const Extent& e) const {
  std::lock_guard<std::recursive_mutex> pending(pendingMutex);
  std::lock_guard<std::recursive_mutex> geometry(geometryMutex);
  std::vector<TilePosition> result;
  const Extent c = e.intersection(viewport);
  if (c.empty() || pendingRedraws.empty()) return result;
  for (const Extent& area : pendingRedraws) {
    if (!meets(area, c)) continue;
    for (const TilePosition& p : tilesInExtent(area.intersection(c), 0, 0))
      if (std::none_of(result.begin(), result.end(), [&](const TilePosition& r) { return samePlace(r, p); }))
        result.push_back(p);
  }
  return result;
}

bool TilesManager::keepMemoryUsageValid() {
  float iw, ih;
  {
    std::lock_guard<std::mutex> lock(transformMutex);
    iw = inverseTileWidth;
    ih = inverseTileHeight;
  }
  std::lock_guard<std::recursive_mutex> geometry(geometryMutex);
  std::lock_guard<std::mutex> lock(tilesMutex);
  size_t count = 0;
  for (const auto& [row, columns] : tiles)
    for (const auto& [column, tile] : columns)
      if (tile) ++count;
  const float budget = static_cast<float>(configuration.maxTiles) * 0.8f;
  bool evicted = false;
  if (static_cast<float>(count) > budget) {
    const auto centre = [](float lo, float hi) { return -lo == hi ? 0.0f : lo * 0.5f + hi * 0.5f; };
    const int64_t centreColumn = floorIndex(centre(viewport.xmin, viewport.xmax) * iw);
    const int64_t centreRow = floorIndex(centre(viewport.ymin, viewport.ymax) * ih);
    while (static_cast<float>(count) > budget) {
      std::shared_ptr<TileWithCaptureStrokes>* chosen = nullptr;
      int64_t farthest = -1;
      for (auto& [row, columns] : tiles)
        for (auto& [column, tile] : columns) {
          if (!tile || !tile->sprite || !separated(tile->sprite->extent, viewport)) continue;
          const int64_t distance = std::llabs(centreColumn - column) + std::llabs(centreRow - row);
          if (distance > farthest) {
            farthest = distance;
            chosen = &tile;
          }
        }
      if (!chosen || farthest < 1) break;
      spritePool.push_back((*chosen)->sprite);
      chosen->reset();
      --count;
      evicted = true;
    }
  }
  const auto view = pageView();
  while (!spritePool.empty() && configuration.maxTiles < spritePool.size() + count) {
    auto sprite = spritePool.front();
    spritePool.pop_front();
    if (view) view->releaseOffscreenRender(sprite);
  }
  return evicted;
}

void TilesManager::contentSizeChanged(const Extent& e) {
  std::lock_guard<std::recursive_mutex> geometry(geometryMutex);
  const bool grown =
      e.xmin <= documentArea.xmin && e.ymin <= documentArea.ymin && e.xmax >= documentArea.xmax && e.ymax >= documentArea.ymax;
  documentArea = e;
  refreshDocumentTiles();
  if (grown) return;
  std::lock_guard<std::mutex> lock(tilesMutex);
  for (auto& [row, columns] : tiles)
    for (auto& [column, tile] : columns)
      if (tile && tile->sprite && separated(tile->sprite->extent, e)) {
        spritePool.push_back(tile->sprite);
        tile.reset();
      }
}

TilesManager::AreasToRedraw TilesManager::getAreasToRedraw() {
  const bool evicted = keepMemoryUsageValid();
  AreasToRedraw result;
  {
    std::lock_guard<std::mutex> lock(schedulerMutex);
    if (!scheduler && processMonitor) return result;
  }
  if (creationSuspended || configuration.maxTiles == 0) return result;
  std::lock_guard<std::recursive_mutex> pending(pendingMutex);
  std::lock_guard<std::recursive_mutex> geometry(geometryMutex);
  if (inverted(viewport)) return result;
  const auto finish = [&](AreasToRedraw done) {
    std::lock_guard<std::mutex> lock(tilesMutex);
    if (loadingTiles.empty()) tilesChanged.notify_all();
    return done;
  };
  {
    std::lock_guard<std::mutex> lock(tilesMutex);
    loadingTiles.clear();
    while (!requestedTiles.empty() && loadingTiles.size() < configuration.tilesPerPass) {
      const TilePosition p = requestedTiles.back();
      requestedTiles.pop_back();
      const auto r = tiles.find(p.row);
      if (r != tiles.end()) {
        const auto c = r->second.find(p.column);
        if (c != r->second.end() && c->second) continue;
      }
      if (std::none_of(loadingTiles.begin(), loadingTiles.end(), [&](const TilePosition& l) { return samePlace(l, p); }))
        loadingTiles.push_back(p);
    }
    if (!loadingTiles.empty()) return {requestedTiles.empty(), loadingTiles};
  }
  const auto becomeLoading = [&](std::vector<TilePosition> positions) {
    std::lock_guard<std::mutex> lock(tilesMutex);
    loadingTiles = positions;
    return positions;
  };
  if (countUnloadedTile(extendedViewport) != 0) {
    auto positions = becomeLoading(getTilesToLoadInExtent(viewport, false));
    if (!positions.empty()) return {true, positions};
    {
      std::lock_guard<std::mutex> lock(tilesMutex);
      freeBackupTiles_();
    }
    if (std::fabs(viewportMotion.m02 - viewportMotion.m12) >= kEps) {
      positions = becomeLoading(getTilesToLoadInExtent(extendedViewport, true));
      if (!positions.empty()) return {false, positions};
    }
  }
  result.flushAfterBatch = !hasPendingRedraw(viewport);
  auto refresh = tilesWithRefreshNeeded(viewport);
  if (refresh.empty()) refresh = tilesWithRefreshNeeded(extendedViewport);
  if (!refresh.empty()) {
    result.positions = becomeLoading(refresh);
    return result;
  }
  if (!evicted) {
    auto positions = becomeLoading(getTilesToLoadInExtent(extendedViewport, false));
    if (!positions.empty()) return {false, positions};
  }
  return finish({});
}

void TilesManager::freeBackupTiles(const std::lock_guard<std::mutex>&) { freeBackupTiles_(); }

void TilesManager::freeBackupTiles_() {
  if (interimZoom) return;
  if (const auto view = pageView())
    for (const auto& tile : backupTiles)
      if (tile && tile->sprite) view->releaseOffscreenRender(tile->sprite);
  backupTiles.clear();
}

void TilesManager::runRedraw() {
  workerThread = std::this_thread::get_id();
  if (redrawCallback) redrawCallback(page);
}

void TilesManager::restartScheduler() {
  std::shared_ptr<Scheduler> worker;
  {
    std::lock_guard<std::mutex> lock(schedulerMutex);
    if (!processMonitor) return;
    if (!scheduler) scheduler = createScheduler(processMonitor);
    worker = scheduler;
  }
  if (worker) worker->cleanTasksAndRun([this] { runRedraw(); });
}

void TilesManager::shutdownScheduler() {
  std::shared_ptr<Scheduler> worker;
  {
    std::lock_guard<std::mutex> lock(schedulerMutex);
    worker = std::move(scheduler);
    scheduler = nullptr;
  }
  if (!worker) return;
  if (processMonitor) processMonitor->removeAsyncProcessor(worker);
  if (!onWorker()) {
    worker->shutdown(false);
    return;
  }
  // A worker cannot join itself: another thread stops it once the running pass is over.
  std::thread([last = std::move(worker)]() mutable {
    last->shutdown(false);
    last.reset();
  }).detach();
}

void TilesManager::cancelAllTileCreation(bool keepTiles) {
  creationSuspended = true;
  discardingTiles = !keepTiles;
  std::shared_ptr<Scheduler> worker;
  {
    std::lock_guard<std::mutex> lock(schedulerMutex);
    worker = scheduler;
  }
  if (!worker) return;
  std::unique_lock<std::mutex> lock(worker->mutex);
  worker->remove_all(lock);
  if (!onWorker()) worker->idleCondition.wait(lock, [&] { return worker->getState() == 1; });
}

void TilesManager::view(std::shared_ptr<PageView> newView, std::shared_ptr<ViewTransform> viewTransform) {
  if (newView == pageView() && newView) return;
  Transform t(1, 1, 0, 0);
  if (viewTransform) {
    ViewTransform copy(*viewTransform);
    copy.offset = {0, 0};
    t = scaleOnly(copy);
    std::lock_guard<std::mutex> lock(transformMutex);
    setModelToView(t);
  } else {
    std::lock_guard<std::mutex> lock(transformMutex);
    t = modelToView;
  }
  clear(newView, viewportExtent(), t);
  {
    std::lock_guard<std::mutex> lock(pageViewMutex);
    weakPageView = newView;
  }
  if (!newView) {
    shutdownScheduler();
    return;
  }
  std::lock_guard<std::mutex> lock(schedulerMutex);
  if (!scheduler) scheduler = createScheduler(processMonitor);
}

void TilesManager::updateViewport(const Extent& newViewport, std::shared_ptr<ViewTransform> viewTransform,
                                  bool interim) {
  if (!viewTransform) return;
  const Transform t = scaleOnly(*viewTransform);
  const float z = 1.0f / viewTransform->scale;
  const auto view = pageView();
  float storedScale;
  {
    std::lock_guard<std::mutex> lock(transformMutex);
    storedScale = viewScale;
  }
  bool scaleChanged = std::fabs(storedScale - z) >= kEps;
  if (!interim) {
    interimZoom = false;
  } else {
    interimZoom = scaleChanged;
    scaleChanged = false;
  }
  bool widthChanged;
  {
    std::lock_guard<std::recursive_mutex> geometry(geometryMutex);
    widthChanged =
        !interim && std::fabs((viewport.xmax - viewport.xmin) - (newViewport.xmax - newViewport.xmin)) >= kEps;
  }
  // No geometry lock from here to the motion: clearing and merging wait for the running pass, which takes it.
  if (!interim) {
    if (widthChanged || scaleChanged) clear(view, newViewport, t);
    std::lock_guard<std::mutex> lock(transformMutex);
    setModelToView(t);
    viewScale = z;
  } else if (z < storedScale * 0.5f) {
    Transform half = modelToViewTransform();
    for (float* m : {&half.m00, &half.m01, &half.m02, &half.m10, &half.m11, &half.m12}) *m *= 0.5f;
    cancelAllTileCreation(true);
    TileMap copy;
    {
      std::lock_guard<std::mutex> lock(tilesMutex);
      copy = tiles;
    }
    PatchOfMergedTiles patch = mergeTiles(copy, half);
    const bool applied = !patch.recycledSprites.empty() || !patch.tiles.empty();
    std::unique_lock<std::mutex> tilesLock(tilesMutex, std::defer_lock);
    if (applied) tilesLock.lock();
    {
      std::lock_guard<std::mutex> lock(transformMutex);
      setModelToView(half);
      viewScale = z;
    }
    if (applied) {
      tiles = std::move(patch.tiles);
      for (auto& sprite : patch.recycledSprites) spritePool.push_back(std::move(sprite));
      discardingTiles = false;
      creationSuspended = false;
    }
  }
  std::unique_lock<std::recursive_mutex> geometry(geometryMutex);
  if (interim) {
    viewportMotion = geom::solve(viewport, newViewport);
  } else {
    viewportMotion = Transform(1, 1, 0, 0);
  }
  const float w = newViewport.xmax - newViewport.xmin, h = newViewport.ymax - newViewport.ymin;
  const auto bound = [](float v, float size) { return v > 0 ? std::min(v, size) : -std::min(-v, size); };
  viewportMotion.m02 = bound(viewportMotion.m02, w);
  viewportMotion.m12 = bound(viewportMotion.m12, h);
  viewport = newViewport;
  refreshDocumentTiles();
  refreshExtendedViewport();
  if (configuration.originAnchored && extendedViewport.ymin < viewport.ymin && extendedViewport.ymin < 0)
    extendedViewport.ymin = std::max(viewport.ymin, 0.0f);
  if (widthChanged) updatePrefetch(false);
  geometry.unlock();
  std::shared_ptr<Scheduler> worker;
  {
    std::lock_guard<std::mutex> lock(schedulerMutex);
    worker = scheduler;
  }
  if (worker) {
    if (!creationSuspended) restartScheduler();
  } else if (redrawCallback) {
    redrawCallback(page);
  }
}

std::shared_ptr<Sprite> TilesManager::newSprite(const std::shared_ptr<PageView>& view, const Extent& extent,
                                                const Transform& transform) const {
  return view ? view->createOffscreenRender(extent, false, transform) : nullptr;
}

std::shared_ptr<Sprite> TilesManager::takePooled(const Extent& extent, const Transform& transform) {
  auto sprite = spritePool.front();
  spritePool.pop_front();
  const Extent origin = tileExtent(0, 0);
  sprite->x = origin.xmin;
  sprite->y = origin.ymin;
  sprite->width = origin.xmax - origin.xmin;
  sprite->height = origin.ymax - origin.ymin;
  sprite->extent = extent;
  sprite->transform = transform;
  return sprite;
}

bool TilesManager::drawSpriteOnto(const std::shared_ptr<PageView>& view, const std::shared_ptr<Sprite>& target,
                                  const std::shared_ptr<Sprite>& source, const Extent& area,
                                  const Transform& transform) const {
  void* context = view->createDrawingContext(target, area, transform, 0);
  if (!context) return false;
  view->startDraw(context);
  view->draw(source, Transform(1, 1, 0, 0), 1.0f, context);
  view->endDraw(context);
  view->releaseDrawingContext(target, &context);
  return true;
}

std::shared_ptr<Sprite> TilesManager::cloneTile_(const std::shared_ptr<TileWithCaptureStrokes>& tile,
                                                 const std::shared_ptr<PageView>& view) {
  if (!view || creationSuspended || !tile || !tile->sprite) return nullptr;
  const Transform t = modelToViewTransform();
  const Extent extent = tile->sprite->extent;
  std::shared_ptr<Sprite> copy;
  if (static_cast<float>(spritePool.size()) < static_cast<float>(configuration.maxTiles) * kPoolShare)
    copy = newSprite(view, extent, t);
  else
    copy = takePooled(extent, t);
  if (copy) drawSpriteOnto(view, copy, tile->sprite, extent, t);
  return copy;
}

std::shared_ptr<Sprite> TilesManager::cloneTile(std::shared_ptr<TileWithCaptureStrokes> tile) {
  const auto view = pageView();
  std::lock_guard<std::mutex> lock(tilesMutex);
  return cloneTile_(tile, view);
}

std::shared_ptr<TileWithCaptureStrokes> TilesManager::detachTile(std::shared_ptr<CaptureView>& captureView,
                                                                 const TilePosition& position) {
  const auto view = pageView();
  if (!view || creationSuspended) return nullptr;
  auto tile = std::make_shared<TileWithCaptureStrokes>();
  std::vector<std::shared_ptr<PendingStroke>> held;
  const Transform t = modelToViewTransform();
  bool poolWasUsed = false;
  {
    std::lock_guard<std::mutex> lock(tilesMutex);
    std::vector<std::shared_ptr<PendingStroke>> strokes;
    if (captureView) strokes = captureView->documentAreaBegin(position.extent);
    if (position.isBackBuffer()) {
      std::lock_guard<std::mutex> buffer(backBufferMutex);
      if (backBuffer) {
        backBufferBusy = true;
        tile->sprite = std::make_shared<Sprite>(*backBuffer);
      }
    }
    if (position.isBackBuffer()) {
      if (tile->sprite) {
        tile->sprite->extent = position.extent;
        tile->sprite->x = 0;
        tile->sprite->y = 0;
        tile->sprite->width = position.extent.xmax - position.extent.xmin;
        tile->sprite->height = position.extent.ymax - position.extent.ymin;
      }
      const TileIndex idx = toTileIndex(position.extent);
      for (int64_t column = idx[0]; column <= idx[1]; ++column)
        for (int64_t row = idx[2]; row <= idx[3]; ++row) {
          const auto r = tiles.find(static_cast<int32_t>(row));
          if (r == tiles.end()) continue;
          const auto c = r->second.find(static_cast<int32_t>(column));
          if (c != r->second.end() && c->second)
            held.insert(held.end(), c->second->captureStrokes.begin(), c->second->captureStrokes.end());
        }
    } else {
      std::shared_ptr<TileWithCaptureStrokes> existing;
      const auto r = tiles.find(position.row);
      if (r != tiles.end()) {
        const auto c = r->second.find(position.column);
        if (c != r->second.end()) existing = c->second;
      }
      if (existing) {
        held = existing->captureStrokes;
        tile->sprite = cloneTile_(existing, view);
      } else if (static_cast<float>(spritePool.size()) > static_cast<float>(configuration.maxTiles) * kPoolShare) {
        tile->sprite = takePooled(tileExtent(position.row, position.column), t);
      } else {
        tile->sprite = newSprite(view, tileExtent(position.row, position.column), t);
      }
    }
    if (tile->sprite)
      for (const auto& stroke : strokes) {
        if (!stroke) continue;
        const bool known = std::any_of(held.begin(), held.end(), [&](const std::shared_ptr<PendingStroke>& h) {
          return h && h->renderingId == stroke->renderingId;
        });
        if (!known) tile->captureStrokes.push_back(stroke);
      }
    poolWasUsed = !spritePool.empty();
  }
  if (!tile->sprite && !position.isBackBuffer()) {
    std::deque<std::shared_ptr<Sprite>> released;
    {
      std::lock_guard<std::mutex> lock(tilesMutex);
      released.swap(spritePool);
    }
    for (const auto& sprite : released) view->releaseOffscreenRender(sprite);
    if (poolWasUsed) tile->sprite = newSprite(view, tileExtent(position.row, position.column), t);
    if (!tile->sprite) outOfSprites(view);
  }
  return tile;
}

// No sprite can be made: the prefetch shrinks a tile per axis, and tiles go off once it is gone.
void TilesManager::outOfSprites(const std::shared_ptr<PageView>&) {
  {
    std::lock_guard<std::recursive_mutex> geometry(geometryMutex);
    if (configuration.prefetchColumns == 0 && configuration.prefetchRows == 0) {
      discardingTiles = true;
      creationSuspended = true;
      configuration.useBackBuffer = false;
      configuration.maxTiles = 0;
      configuration.tilesPerPass = 0;
    }
    if (currentPrefetchColumns > 0) --currentPrefetchColumns;
    if (currentPrefetchRows > 0) --currentPrefetchRows;
    configuration.prefetchColumns = currentPrefetchColumns;
    configuration.prefetchRows = currentPrefetchRows;
    if (currentPrefetchColumns > 0 || currentPrefetchRows > 0) updatePrefetch(true);
  }
  keepMemoryUsageValid();
}

void TilesManager::reattachTile(std::shared_ptr<TileWithCaptureStrokes> tile, const TilePosition& position) {
  if (!tile || !tile->sprite) {
    tilesChanged.notify_all();
    return;
  }
  const auto view = pageView();
  std::lock_guard<std::mutex> lock(tilesMutex);
  const auto releaseBackBuffer = [&] {
    {
      std::lock_guard<std::mutex> buffer(backBufferMutex);
      backBufferBusy = false;
    }
    backBufferReleased.notify_all();
  };
  if (discardingTiles) {
    if (!position.isBackBuffer()) spritePool.push_back(tile->sprite);
    Extent strokes = EXTENT_EMPTY;
    for (const auto& stroke : tile->captureStrokes)
      if (stroke) strokes.add(stroke->extent);
    if (view && view->hasCaptureLayer() && !strokes.empty()) view->invalidate(strokes, InvalidateCapture);
    tilesChanged.notify_all();
    if (position.isBackBuffer()) releaseBackBuffer();
    return;
  }
  const auto loading = std::find_if(loadingTiles.begin(), loadingTiles.end(),
                                    [&](const TilePosition& l) { return samePlace(l, position); });
  if (loading != loadingTiles.end()) loadingTiles.erase(loading);
  if (!position.isBackBuffer()) {
    auto& entry = tiles[position.row][position.column];
    const auto moveInto = [&](TileWithCaptureStrokes& target) {
      target.sprite = tile->sprite;
      target.validAreas.clear();
      target.invalidAreas.clear();
      target.captureStrokes.insert(target.captureStrokes.end(), tile->captureStrokes.begin(),
                                   tile->captureStrokes.end());
    };
    if (entry && entry->sprite) {
      spritePool.push_back(entry->sprite);
      moveInto(*entry);
      if (loadingTiles.empty()) tilesChanged.notify_all();
    } else if (position.extent.almostEquals(tileExtent(position.row, position.column), kEps)) {
      auto fresh = std::make_shared<TileWithCaptureStrokes>();
      moveInto(*fresh);
      entry = fresh;
      tilesChanged.notify_all();
    } else {
      spritePool.push_back(tile->sprite);
      entry = nullptr;
      tilesChanged.notify_all();
    }
    return;
  }
  {
    std::lock_guard<std::mutex> buffer(backBufferMutex);
    const Transform t = modelToViewTransform();
    const TileIndex idx = toTileIndex(position.extent);
    for (int64_t row = idx[2]; row <= idx[3]; ++row)
      for (int64_t column = idx[0]; column <= idx[1]; ++column) {
        const auto r = tiles.find(static_cast<int32_t>(row));
        if (r == tiles.end()) continue;
        const auto c = r->second.find(static_cast<int32_t>(column));
        if (c == r->second.end() || !c->second || !c->second->sprite) continue;
        TileWithCaptureStrokes& f = *c->second;
        const Extent clip = f.sprite->extent.intersection(position.extent);
        if (clip.empty()) continue;
        const auto s = cloneTile_(c->second, view);
        if (!s) continue;
        if (view && drawSpriteOnto(view, s, tile->sprite, clip, t))
          for (const auto& stroke : tile->captureStrokes) {
            if (!stroke || separated(stroke->extent, f.sprite->extent)) continue;
            const bool known = std::any_of(f.captureStrokes.begin(), f.captureStrokes.end(),
                                           [&](const auto& h) { return h && h->renderingId == stroke->renderingId; });
            if (!known) f.captureStrokes.push_back(stroke);
          }
        if (view) view->releaseOffscreenRender(f.sprite);
        f.sprite = s;
        f.validAreas.clear();
        f.invalidAreas.clear();
      }
    backBufferBusy = false;
  }
  backBufferReleased.notify_all();
  if (loadingTiles.empty()) tilesChanged.notify_all();
}

TileDrawResult TilesManager::drawExtent(const Extent& extent, InvalidateType, void* context, bool useBackupTiles) {
  TileDrawResult result;
  const auto view = pageView();
  if (!view) {
    result.uncoveredAreas.push_back(extent);
    return result;
  }
  if (useBackupTiles) drawInterrupted = true;
  std::lock_guard<std::recursive_mutex> geometry(geometryMutex);
  std::lock_guard<std::mutex> lock(tilesMutex);
  std::unique_lock<std::mutex> transform(transformMutex);
  if (useBackupTiles) drawInterrupted = false;
  if (!viewport.valid()) {
    result.uncoveredAreas.push_back(extent);
    return result;
  }
  const auto mergeUncovered = [&](const Extent& te) {
    for (Extent& area : result.uncoveredAreas)
      if (joinable(area, te)) {
        area.add(te);
        return;
      }
    result.uncoveredAreas.push_back(te);
  };
  const TileIndex idx = toTileIndex(extent, transform);
  for (int64_t row = idx[2]; row <= idx[3]; ++row)
    for (int64_t column = idx[0]; column <= idx[1]; ++column) {
      std::shared_ptr<TileWithCaptureStrokes> t;
      const auto r = tiles.find(static_cast<int32_t>(row));
      if (r != tiles.end()) {
        const auto c = r->second.find(static_cast<int32_t>(column));
        if (c != r->second.end()) t = c->second;
      }
      if (!drawInterrupted && t && t->sprite) {
        if (t->validAreas.empty()) {
          view->draw(t->sprite, Transform(1, 1, 0, 0), 1.0f, context);
        } else {
          for (const Extent& valid : t->validAreas)
            view->draw(subSprite(*t->sprite, valid), Transform(1, 1, 0, 0), 1.0f, context);
          for (const Extent& invalid : t->invalidAreas) {
            const Extent clipped = invalid.intersection(extent);
            if (!clipped.empty()) result.uncoveredAreas.push_back(clipped);
          }
        }
        for (auto& stroke : t->captureStrokes) {
          if (!stroke) continue;
          const Extent m = stroke->extent.intersection(t->sprite->extent).intersection(viewport);
          if (m.empty()) {
            stroke.reset();
          } else if (m.xmin >= extent.xmin && m.ymin >= extent.ymin && m.xmax <= extent.xmax &&
                     m.ymax <= extent.ymax) {
            result.captureRefreshArea.add(stroke->extent);
            stroke.reset();
          } else if (!stroke->extent.intersects(extent)) {
          } else {
            const auto pieces = stroke->extent.subtract(extent);
            Extent remaining = pieces[0];
            for (size_t k = 1; k < pieces.size(); ++k) {
              const Extent& p = pieces[k];
              if (p.empty()) continue;
              if (remaining.empty() || p.xmax - p.xmin > remaining.xmax - remaining.xmin ||
                  p.ymax - p.ymin > remaining.ymax - remaining.ymin)
                remaining = p;
            }
            if (remaining.empty()) {
              result.captureRefreshArea.add(stroke->extent);
              stroke.reset();
            } else {
              result.captureRefreshArea.add(m.intersection(extent));
              for (const Extent& p : pieces)
                if (!p.empty() && !p.almostEquals(remaining, kEps)) result.captureRefreshArea.add(p);
              result.captureRefreshArea.add(stroke->extent);
              stroke->extent = remaining;
            }
          }
        }
        continue;
      }
      const auto w = static_cast<int64_t>(configuration.tileWidth), h = static_cast<int64_t>(configuration.tileHeight);
      const Extent te = mapped(Extent{static_cast<float>(column * w), static_cast<float>(row * h),
                                      static_cast<float>((column + 1) * w), static_cast<float>((row + 1) * h)},
                               viewToModel);
      if (te.intersection(extent).empty()) continue;
      const TilePosition cell{static_cast<int32_t>(row), static_cast<int32_t>(column), te};
      const auto requested = std::find_if(requestedTiles.begin(), requestedTiles.end(),
                                          [&](const TilePosition& p) { return samePlace(p, cell); });
      if (requested != requestedTiles.end()) {
        requested->extent.add(te);
      } else if (std::none_of(loadingTiles.begin(), loadingTiles.end(),
                              [&](const TilePosition& p) { return samePlace(p, cell); }) &&
                 requestedTiles.size() < configuration.maxTiles && te.intersects(viewport) &&
                 std::fabs(viewportMotion.m02) < 1 && std::fabs(viewportMotion.m12) < 1) {
        requestedTiles.push_back(cell);
      }
      mergeUncovered(te);
    }
  if (useBackupTiles) {
    while (!result.uncoveredAreas.empty() && result.uncoveredAreas.size() <= 20) {
      const Extent area = result.uncoveredAreas.back();
      const Extent a = extent.intersection(area);
      if (a.empty()) {
        result.uncoveredAreas.pop_back();
        continue;
      }
      std::shared_ptr<TileWithCaptureStrokes> b;
      Extent i;
      for (const auto& backup : backupTiles) {
        if (!backup || !backup->sprite) continue;
        i = a.intersection(backup->sprite->extent);
        if (i.empty()) continue;
        if (backup->validAreas.empty() ||
            std::any_of(backup->validAreas.begin(), backup->validAreas.end(),
                        [&](const Extent& v) { return v.intersects(i); })) {
          b = backup;
          break;
        }
      }
      // The area is taken off whether or not a backup covers it: the walk must end.
      result.uncoveredAreas.pop_back();
      if (!b) continue;
      for (const Extent& piece : a.subtract(i))
        if (!piece.empty()) result.uncoveredAreas.push_back(piece);
      if (b->validAreas.empty()) {
        view->draw(subSprite(*b->sprite, a.intersection(b->sprite->extent)), Transform(1, 1, 0, 0), 1.0f, context);
      } else {
        for (const Extent& valid : b->validAreas) {
          const Extent part = a.intersection(valid);
          if (!part.empty()) view->draw(subSprite(*b->sprite, part), Transform(1, 1, 0, 0), 1.0f, context);
        }
        result.uncoveredAreas.insert(result.uncoveredAreas.end(), b->invalidAreas.begin(), b->invalidAreas.end());
      }
    }
  }
  return result;
}

PatchOfMergedTiles TilesManager::mergeTiles(TileMap& copy, const Transform& halfScale) const {
  PatchOfMergedTiles patch;
  const auto view = pageView();
  if (!view) return patch;
  const Point size = halfScale.inverted().map(static_cast<float>(configuration.tileWidth),
                                              static_cast<float>(configuration.tileHeight));
  const auto drawn = [&](int64_t row, int64_t column) -> std::shared_ptr<TileWithCaptureStrokes> {
    if (row < INT32_MIN || row > INT32_MAX || column < INT32_MIN || column > INT32_MAX) return nullptr;
    const auto r = copy.find(static_cast<int32_t>(row));
    if (r == copy.end()) return nullptr;
    const auto c = r->second.find(static_cast<int32_t>(column));
    return c != r->second.end() && c->second && c->second->sprite ? c->second : nullptr;
  };
  const auto half = [](int32_t v) { return static_cast<int32_t>(std::floor(v * 0.5)); };
  for (const auto& [row, columns] : copy)
    for (const auto& [column, unused] : columns) {
      const int32_t R = half(row), C = half(column);
      const int64_t r0 = int64_t{R} * 2, c0 = int64_t{C} * 2;
      const std::array<std::pair<int64_t, int64_t>, 4> cells{
          {{r0, c0}, {r0, c0 + 1}, {r0 + 1, c0}, {r0 + 1, c0 + 1}}};
      std::array<std::shared_ptr<TileWithCaptureStrokes>, 4> sources;
      bool any = false, all = true;
      for (size_t k = 0; k < 4; ++k) {
        sources[k] = drawn(cells[k].first, cells[k].second);
        any = any || sources[k];
        all = all && sources[k];
      }
      if (!any) continue;
      const Extent E{static_cast<float>(C) * size.x, static_cast<float>(R) * size.y, static_cast<float>(C + 1) * size.x,
                     static_cast<float>(R + 1) * size.y};
      auto merged = std::make_shared<TileWithCaptureStrokes>();
      if (!all)
        for (size_t k = 0; k < 4; ++k) {
          if (sources[k])
            merged->validAreas.push_back(sources[k]->sprite->extent);
          else
            merged->invalidAreas.push_back(
                tileExtent(static_cast<int32_t>(cells[k].first), static_cast<int32_t>(cells[k].second)));
        }
      merged->sprite = newSprite(view, E, halfScale);
      if (merged->sprite) {
        void* context = view->createDrawingContext(merged->sprite, E, halfScale, 0);
        if (context) {
          view->startDraw(context);
          for (const auto& source : sources)
            if (source) view->draw(source->sprite, Transform(1, 1, 0, 0), 1.0f, context);
          view->endDraw(context);
          view->releaseDrawingContext(merged->sprite, &context);
        }
      }
      patch.tiles[R][C] = merged;
      for (size_t k = 0; k < 4; ++k)
        if (sources[k]) {
          patch.recycledSprites.push_back(sources[k]->sprite);
          copy[static_cast<int32_t>(cells[k].first)][static_cast<int32_t>(cells[k].second)] = nullptr;
        }
    }
  return patch;
}

void TilesManager::keepPendingStroke(std::shared_ptr<PendingStroke> stroke) {
  if (!stroke) return;
  const TileIndex idx = toTileIndex(stroke->extent);
  std::lock_guard<std::mutex> lock(tilesMutex);
  for (int64_t column = idx[0]; column <= idx[1]; ++column)
    for (int64_t row = idx[2]; row <= idx[3]; ++row) {
      auto& entry = tiles[static_cast<int32_t>(row)][static_cast<int32_t>(column)];
      if (!entry) entry = std::make_shared<TileWithCaptureStrokes>();
      entry->captureStrokes.push_back(stroke);
    }
}

void TilesManager::clear(std::shared_ptr<PageView> newView) {
  clear(std::move(newView), viewportExtent(), modelToViewTransform());
}

void TilesManager::clear(std::shared_ptr<PageView> newView, const Extent& extent, const Transform& transform) {
  cancelAllTileCreation(false);
  {
    std::lock_guard<std::recursive_mutex> lock(pendingMutex);
    pendingRedraws.clear();
  }
  Extent kept;
  {
    std::lock_guard<std::recursive_mutex> lock(geometryMutex);
    kept = extendedViewport.empty() ? extent : extendedViewport;
  }
  const auto old = pageView();
  if (old) {
    std::unique_lock<std::mutex> buffer(backBufferMutex);
    backBufferReleased.wait(buffer, [&] { return !backBufferBusy; });
    if (backBuffer) old->releaseOffscreenRender(backBuffer);
    backBuffer = nullptr;
  }
  std::lock_guard<std::mutex> lock(tilesMutex);
  if (newView && newView == old) {
    for (auto& [row, columns] : tiles)
      for (auto& [column, tile] : columns)
        if (tile && tile->sprite && !separated(tile->sprite->extent, kept)) {
          backupTiles.push_back(tile);
          tile = nullptr;
        }
  } else {
    freeBackupTiles_();
  }
  if (old) {
    for (const auto& [row, columns] : tiles)
      for (const auto& [column, tile] : columns)
        if (tile && tile->sprite) old->releaseOffscreenRender(tile->sprite);
    for (const auto& sprite : spritePool) old->releaseOffscreenRender(sprite);
  }
  tiles.clear();
  spritePool.clear();
  requestedTiles.clear();
  if (newView) {
    if (configuration.useBackBuffer && extent.valid()) {
      std::lock_guard<std::mutex> buffer(backBufferMutex);
      backBuffer = newView->createOffscreenRender(extent, false, transform);
    }
    if (newView->hasCaptureLayer()) newView->invalidate(InvalidateCapture);
  }
  discardingTiles = false;
  creationSuspended = false;
  tilesChanged.notify_all();
}

void TilesManager::waitTiles(const Extent& extent, bool refreshToo, int depth) {
  if (!pageView()) return;
  Extent c;
  {
    std::lock_guard<std::recursive_mutex> lock(geometryMutex);
    c = extent.intersection(extendedViewport);
  }
  if (inverted(c)) return;
  const auto positions = tilesInExtent(c, 0, 0);
  std::vector<TilePosition> wanted;
  if (refreshToo) wanted = tilesWithRefreshNeeded_(c);
  bool done;
  {
    TilesLock lock(tilesMutex);
    if (discardingTiles) return;
    if (!refreshToo) wanted = getTilesToLoadInExtent_(positions);
    done = waitTiles_priv(c, wanted, lock);
  }
  if (!done && depth < 10) waitTiles(extent, refreshToo, depth + 1);
}

// One attempt; true when there is nothing (more) to wait for.
bool TilesManager::waitTiles_priv(const Extent& c, std::vector<TilePosition>& wanted, TilesLock& lock) {
  std::shared_ptr<Scheduler> worker;
  {
    std::lock_guard<std::mutex> guard(schedulerMutex);
    worker = scheduler;
  }
  if (!worker || onWorker()) return true;
  if (wanted.empty() && std::none_of(loadingTiles.begin(), loadingTiles.end(),
                                     [&](const TilePosition& p) { return p.extent.intersects(c); }))
    return true;
  if (page._page().isLocked_().get()) return true;  // an engine error is thrown as such
  for (const TilePosition& p : wanted) {
    const auto requested = std::find_if(requestedTiles.begin(), requestedTiles.end(),
                                        [&](const TilePosition& r) { return samePlace(r, p); });
    if (requested != requestedTiles.end()) {
      requested->extent.add(p.extent);
    } else if (std::any_of(loadingTiles.begin(), loadingTiles.end(),
                           [&](const TilePosition& l) { return samePlace(l, p); })) {
    } else if (!creationSuspended && !discardingTiles && p.extent.intersects(extendedViewportExtent())) {
      requestedTiles.push_back(p);
    } else {
      return true;
    }
  }
  if (!worker->cleanTasksAndRun([this] { runRedraw(); })) return true;
  // Steady clock: a step of the wall clock must not stretch the wait.
  return tilesChanged.wait_for(lock, tileWaitTimeout) == std::cv_status::timeout;
}

void TilesManager::drawMap(void* context) {
  const auto view = pageView();
  if (!view) return;
  const Extent shown = viewportExtent();
  const Extent ring = extendedViewportExtent();
  std::lock_guard<std::mutex> lock(tilesMutex);
  if (tiles.empty()) return;
  int32_t smallest = INT32_MAX, largest = INT32_MIN;
  for (const auto& [row, columns] : tiles)
    if (!columns.empty()) {
      smallest = std::min(smallest, columns.begin()->first);
      largest = std::max(largest, columns.rbegin()->first);
    }
  if (smallest > largest) return;
  const Extent bounds = unionOf(tileExtent(tiles.begin()->first, smallest), tileExtent(tiles.rbegin()->first, largest));
  // A box of the viewport's shape whose right edge is the grid's middle.
  const float height = bounds.ymax - bounds.ymin;
  const float viewHeight = shown.ymax - shown.ymin;
  const float width = height * (viewHeight != 0 ? (shown.xmax - shown.xmin) / viewHeight : 1.0f);
  const float right = (bounds.xmin + bounds.xmax) * 0.5f;
  const Transform m = geom::solve(Extent{right - width, bounds.ymin, right, bounds.ymax}, shown);
  velinor::ink::InkStyle style{};
  const auto rectangle = [&](const Extent& e, uint32_t colour, const char* fill) {
    style.color = colour;
    style.width = 0.5f;
    style.fillStyle = fill;
    view->styleChanged(style, context);
    view->draw(Rectangle::fromExtent(mapped(e, m)), context);
  };
  rectangle(bounds, 0x0000FF66u, "solid");
  style.color = 0x00FF0066u;
  view->styleChanged(style, context);
  for (const auto& [row, columns] : tiles)
    for (const auto& [column, tile] : columns) {
      if (tile && tile->sprite)
        view->draw(tile->sprite, m, 0.5f, context);
      else
        view->draw(Rectangle::fromExtent(mapped(tileExtent(row, column), m)), context);
    }
  rectangle(shown, 0xFF000066u, "None");
  rectangle(ring, 0x0000FF66u, "None");
}

TileMap TilesManager::tilesCopy() const {
  std::lock_guard<std::mutex> lock(tilesMutex);
  return tiles;
}

std::vector<TilePosition> TilesManager::requested() const {
  std::lock_guard<std::mutex> lock(tilesMutex);
  return requestedTiles;
}

size_t TilesManager::pooledSprites() const {
  std::lock_guard<std::mutex> lock(tilesMutex);
  return spritePool.size();
}

size_t TilesManager::backupTileCount() const {
  std::lock_guard<std::mutex> lock(tilesMutex);
  return backupTiles.size();
}

std::shared_ptr<Sprite> TilesManager::backBufferSprite() const {
  std::lock_guard<std::mutex> lock(backBufferMutex);
  return backBuffer;
}

}  // namespace atk::core
