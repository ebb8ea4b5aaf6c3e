#include "atk/core/tile_configuration.h"

namespace atk::core {

TileConfiguration TileConfiguration::makeDefault() { return {1024, 1024, 0, 0, true, 2, 0, true, false}; }
TileConfiguration TileConfiguration::forImageExport() { return {1024, 1024, 1, 1, false, 1, 50, true, false}; }
TileConfiguration TileConfiguration::forDrawingBackends() { return {1024, 1024, 1, 1, false, 2, 50, true, false}; }
TileConfiguration TileConfiguration::forTextBackend() { return {1024, 1024, 1, 5, true, 2, 50, true, false}; }

}  // namespace atk::core
