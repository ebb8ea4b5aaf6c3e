// Sets apart the strokes of a batch that pile up on crowded places: a grid over the batch counts the boxes
// covering each cell, a two-threshold hysteresis marks crowded regions, and strokes through them are excluded.
#pragma once

#include <concepts>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <utility>
#include <vector>

#include "atk/core/geometry.h"
#include "atk/core/pending_stroke.h"

namespace atk::core {

class Layout;
class Selection;

class HeatMapCleaning {
 public:
  using Cell = std::pair<uint16_t, uint16_t>;  // column, row
  using CellFunction = std::function<bool(uint16_t column, uint16_t row)>;
  static constexpr uint16_t kNoCell = 65535;
  static constexpr uint64_t kCellCap = 10000000;

  explicit HeatMapCleaning(const std::vector<std::shared_ptr<PendingStroke>>& batch);
  // The selection's stroke items (3264) only, numbered from 1, as pen strokes of pointer 1. A template so
  // that a braced list ({} included) still means a batch.
  template <typename S>
    requires std::same_as<S, Selection>
  explicit HeatMapCleaning(const S& selection) : HeatMapCleaning(strokeItemsOf(selection)) {}
  HeatMapCleaning(const HeatMapCleaning&) = delete;
  HeatMapCleaning& operator=(const HeatMapCleaning&) = delete;

  void initHeatMap();
  void areaProcess(const Extent& area, const CellFunction& f) const;
  void preciseProcess(const std::shared_ptr<PendingStroke>& stroke, const CellFunction& f) const;
  void updateHeatMap(const Extent& area);
  void constructHeatMap();
  // The page content under the map counts once, then each stroke of the batch once.
  void constructHeatMap(const Layout& layout);
  int getMaxValue(const Extent& area) const;
  void filterOverlappingStrokes(int threshold);
  void hysteresisFiltering(int high, int low);
  std::ostream& streamHeatMap(int threshold, std::ostream& stream) const;
  void printHeatMap(int threshold) const;

  uint16_t& at(uint16_t column, uint16_t row) { return heatMap[column + static_cast<size_t>(row) * width]; }
  uint16_t at(uint16_t column, uint16_t row) const { return heatMap[column + static_cast<size_t>(row) * width]; }

  std::set<Cell> seeds;
  std::vector<std::shared_ptr<PendingStroke>> strokes;
  std::vector<std::shared_ptr<PendingStroke>> keptStrokes;
  std::vector<std::shared_ptr<PendingStroke>> excludedStrokes;
  uint16_t width = 0;
  uint16_t height = 0;
  std::unique_ptr<uint16_t[]> heatMap;
  std::unique_ptr<Extent> extent;

 private:
  static std::vector<std::shared_ptr<PendingStroke>> strokeItemsOf(const Selection& selection);
  float columnOf(float x) const;
  float rowOf(float y) const;
  // Whether any cell that the walk visits is marked.
  bool touches(const std::vector<bool>& visited, const std::shared_ptr<PendingStroke>& stroke) const;
};

}  // namespace atk::core
