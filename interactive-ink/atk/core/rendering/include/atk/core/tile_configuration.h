// Settings of the tiled offscreen cache of a page, and the tile positions it hands out.
#pragma once

#include <climits>
#include <cstdint>

#include "atk/core/geometry.h"

namespace atk::core {

struct TileConfiguration {
  uint32_t tileHeight = 1024;  // device pixels
  uint32_t tileWidth = 1024;
  uint32_t prefetchColumns = 0;  // drawn ahead left and right of the viewport
  uint32_t prefetchRows = 0;     // drawn ahead above and below
  bool originAnchored = true;    // nothing left of or above the page origin
  uint32_t tilesPerPass = 2;     // positions of one redraw batch, painted in parallel
  uint32_t maxTiles = 0;         // tile budget; 0: no tiles at all
  bool useBackBuffer = true;     // one offscreen sprite over the viewport
  bool extraFlag = false;        // kept and reported back, read by nothing

  // Page and selection images, thumbnails, and views whose host offers no offscreen surfaces: no tiles.
  static TileConfiguration makeDefault();
  static TileConfiguration forImageExport();
  // Diagram, drawing and math backends.
  static TileConfiguration forDrawingBackends();
  static TileConfiguration forTextBackend();
};

struct TilePosition {
  int32_t row = 0;
  int32_t column = 0;
  Extent extent = EXTENT_EMPTY;  // the part of the tile to draw, model units

  static const TilePosition BackBufferTile;
  bool isBackBuffer() const { return row == BackBufferTile.row && column == BackBufferTile.column; }
};

inline const TilePosition TilePosition::BackBufferTile{INT_MAX, INT_MAX, EXTENT_EMPTY};

}  // namespace atk::core
