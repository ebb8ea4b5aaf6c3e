#include "atk/core/heat_map_cleaning.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iostream>

#include "atk/core/model/selection.h"
#include "atk/core/numeric.h"
#include "velinor/document/primitive_items.h"
#include "velinor/engine/context.h"

namespace atk::core {

namespace {

constexpr uint16_t kMinimumSide = 25;
// The largest side: 65535 marks "no cell" in the walks.
constexpr uint32_t kMaximumSide = 65534;

bool ordered(float low, float high) { return low < high || std::fabs(high - low) < geom::EPSILON; }

float median(std::vector<float> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Cells along an axis: half a typical stroke each; 25 when the typical size is 0.
uint32_t side(float span, float typical) {
  if (!(typical > 0)) return kMinimumSide;
  const uint32_t cells = saturating<uint32_t>(span / typical * 2.0f);
  return std::clamp<uint32_t>(cells, kMinimumSide, kMaximumSide);
}

}  // namespace

HeatMapCleaning::HeatMapCleaning(const std::vector<std::shared_ptr<PendingStroke>>& batch)
    : strokes(batch), extent(std::make_unique<Extent>(Extent{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX})) {
  for (const auto& stroke : strokes) {
    extent->xmin = std::min(extent->xmin, stroke->extent.xmin);
    extent->ymin = std::min(extent->ymin, stroke->extent.ymin);
    extent->xmax = std::max(extent->xmax, stroke->extent.xmax);
    extent->ymax = std::max(extent->ymax, stroke->extent.ymax);
  }
  initHeatMap();
}

// The stroke items of a selection as pending strokes numbered 1, 2, 3 … in order.
std::vector<std::shared_ptr<PendingStroke>> HeatMapCleaning::strokeItemsOf(const Selection& selection) {
  constexpr int32_t kStrokeItem = 3264;
  std::vector<std::shared_ptr<PendingStroke>> batch;
  _qeReference* engine = velinor::engine::Context::raw_engine();
  for (const velinor::document::LayoutItem& item : selection.layoutItems()) {
    if (qeGetType(engine, item.reference()) != kStrokeItem) continue;
    const auto stroke = velinor::engine::acquire<velinor::document::LayoutItemStroke>(item.reference());
    const velinor::ink::Extent e = item.getExtent_().get();
    batch.push_back(std::make_shared<PendingStroke>(
        static_cast<int32_t>(batch.size() + 1), stroke.getInkStroke_().get(), std::string(), std::string(),
        velinor::ink::InkStyle{}, Extent{e.xMin, e.yMin, e.xMax, e.yMax}, PointerType::Pen, ButtonType::Undefined, 1,
        std::string()));
  }
  return batch;
}

void HeatMapCleaning::initHeatMap() {
  width = height = 0;
  heatMap.reset();
  if (strokes.empty()) return;
  std::vector<float> widths, heights;
  for (const auto& stroke : strokes) {
    widths.push_back(stroke->extent.xmax - stroke->extent.xmin);
    heights.push_back(stroke->extent.ymax - stroke->extent.ymin);
  }
  const float spanX = extent->xmax - extent->xmin, spanY = extent->ymax - extent->ymin;
  uint32_t columns = side(spanX, median(widths));
  uint32_t rows = side(spanY, median(heights));
  if (static_cast<uint64_t>(columns) * rows > kCellCap) {
    const float aspect = spanX / spanY;
    rows = saturating<uint32_t>(std::ceil(std::sqrt(static_cast<float>(kCellCap) / aspect)));
    columns = saturating<uint32_t>(std::ceil(static_cast<float>(rows) * aspect));
    rows = std::clamp<uint32_t>(rows, 1, kMaximumSide);
    columns = std::clamp<uint32_t>(columns, 1, kMaximumSide);
  }
  width = static_cast<uint16_t>(columns);
  height = static_cast<uint16_t>(rows);
  heatMap = std::make_unique<uint16_t[]>(static_cast<size_t>(width) * height);
}

float HeatMapCleaning::columnOf(float x) const {
  return static_cast<float>(width - 1) * (x - extent->xmin) / (extent->xmax - extent->xmin);
}
float HeatMapCleaning::rowOf(float y) const {
  return static_cast<float>(height - 1) * (y - extent->ymin) / (extent->ymax - extent->ymin);
}

void HeatMapCleaning::areaProcess(const Extent& area, const CellFunction& f) const {
  if (width == 0 || height == 0) return;
  if (!ordered(extent->xmin, extent->xmax) || !ordered(extent->ymin, extent->ymax)) return;
  if (area.xmax - area.xmin == 0 || area.ymax - area.ymin == 0) return;
  uint16_t c0 = 0, c1 = width - 1, r0 = 0, r1 = height - 1;
  if (ordered(area.xmin, area.xmax) && ordered(area.ymin, area.ymax)) {
    const auto cell = [](float coordinate) { return static_cast<uint16_t>(saturating<uint32_t>(coordinate)); };
    c0 = area.xmin > extent->xmin ? cell(std::floor(columnOf(area.xmin))) : 0;
    r0 = area.ymin > extent->ymin ? cell(std::floor(rowOf(area.ymin))) : 0;
    c1 = area.xmax > extent->xmin ? cell(std::ceil(columnOf(area.xmax))) : width - 1;
    r1 = area.ymax > extent->ymin ? cell(std::ceil(rowOf(area.ymax))) : height - 1;
    c0 = std::min<uint16_t>(c0, width - 1);
    c1 = std::min<uint16_t>(c1, width - 1);
    r0 = std::min<uint16_t>(r0, height - 1);
    r1 = std::min<uint16_t>(r1, height - 1);
  }
  if (c0 < c1 && r0 < r1) {
    for (uint16_t r = r0; r < r1; ++r)
      for (uint16_t c = c0; c < c1; ++c)
        if (!f(c, r)) return;
  } else if (r0 < r1) {
    for (uint16_t r = r0; r < r1; ++r)
      if (!f(c0, r)) return;
  } else if (c0 < c1) {
    for (uint16_t c = c0; c < c1; ++c)
      if (!f(c, r0)) return;
  } else {
    f(c0, r0);
  }
}

void HeatMapCleaning::preciseProcess(const std::shared_ptr<PendingStroke>& stroke, const CellFunction& f) const {
  const Extent& e = stroke->extent;
  const float c0 = std::floor(columnOf(e.xmin)), r0 = std::floor(rowOf(e.ymin));
  const float c1 = std::ceil(columnOf(e.xmax)), r1 = std::ceil(rowOf(e.ymax));
  if (!(c0 + 2 < c1) || !(r0 + 2 < r1)) {
    areaProcess(e, f);
    return;
  }
  const int count = stroke->stroke.getSampleCount_().get();
  std::vector<velinor::ink::Point> points(static_cast<size_t>(count));
  if (count > 0) stroke->stroke.getPoints_(0, count, points.data()).get();
  Cell last{kNoCell, kNoCell};
  for (const velinor::ink::Point& p : points) {
    // Samples outside the map have no cell.
    if (!(p.x >= extent->xmin && p.x <= extent->xmax && p.y >= extent->ymin && p.y <= extent->ymax)) continue;
    const Cell cell{static_cast<uint16_t>(std::min<uint32_t>(saturating<uint32_t>(columnOf(p.x)), width - 1u)),
                    static_cast<uint16_t>(std::min<uint32_t>(saturating<uint32_t>(rowOf(p.y)), height - 1u))};
    if (cell == last) continue;
    if (!f(cell.first, cell.second)) return;
    last = cell;
  }
}

void HeatMapCleaning::updateHeatMap(const Extent& area) {
  // Counters saturate: a crowded cell must never read empty.
  areaProcess(area, [this](uint16_t c, uint16_t r) {
    uint16_t& counter = at(c, r);
    if (counter < 65535) ++counter;
    return true;
  });
}

void HeatMapCleaning::constructHeatMap() {
  for (const auto& stroke : strokes) updateHeatMap(stroke->extent);
}

void HeatMapCleaning::constructHeatMap(const Layout& layout) {
  Selection content(layout);
  const Rectangle area = Rectangle::fromExtent(*extent);
  content.selectRectangle(&area, Selection::Mode::SET);
  for (const velinor::document::LayoutIterator it = content.items(); !it.isAtEnd_().get(); it.next_().get()) {
    const velinor::ink::Extent e = it.getExtent_().get();
    updateHeatMap(Extent{e.xMin, e.yMin, e.xMax, e.yMax});
  }
  constructHeatMap();
}

int HeatMapCleaning::getMaxValue(const Extent& area) const {
  int highest = 0;
  areaProcess(area, [&](uint16_t c, uint16_t r) {
    highest = std::max<int>(highest, at(c, r));
    return true;
  });
  return highest;
}

void HeatMapCleaning::filterOverlappingStrokes(int threshold) {
  keptStrokes.clear();
  excludedStrokes.clear();
  for (const auto& stroke : strokes)
    (getMaxValue(stroke->extent) > threshold ? excludedStrokes : keptStrokes).push_back(stroke);
}

bool HeatMapCleaning::touches(const std::vector<bool>& visited, const std::shared_ptr<PendingStroke>& stroke) const {
  bool found = false;
  const CellFunction note = [&](uint16_t c, uint16_t r) {
    found = visited[c + static_cast<size_t>(r) * width];
    return !found;
  };
  areaProcess(stroke->extent, note);
  if (!found) return false;
  found = false;
  preciseProcess(stroke, note);
  return found;
}

void HeatMapCleaning::hysteresisFiltering(int high, int low) {
  keptStrokes.clear();
  excludedStrokes.clear();
  seeds.clear();
  std::vector<bool> visited(static_cast<size_t>(width) * height, false);
  for (uint16_t r = 0; r < height; ++r)
    for (uint16_t c = 0; c < width; ++c)
      if (at(c, r) > high) seeds.insert({c, r});
  while (!seeds.empty()) {
    const Cell cell = *seeds.begin();
    seeds.erase(seeds.begin());
    const size_t index = cell.first + static_cast<size_t>(cell.second) * width;
    if (visited[index] || at(cell.first, cell.second) <= low) continue;
    visited[index] = true;
    for (int dc = -1; dc <= 1; ++dc)
      for (int dr = -1; dr <= 1; ++dr) {
        const int c = cell.first + dc, r = cell.second + dr;
        if ((dc == 0 && dr == 0) || c < 0 || r < 0 || c >= width || r >= height) continue;
        const auto column = static_cast<uint16_t>(c), row = static_cast<uint16_t>(r);
        if (!visited[c + static_cast<size_t>(r) * width] && at(column, row) > low) seeds.insert({column, row});
      }
  }
  for (const auto& stroke : strokes) (touches(visited, stroke) ? excludedStrokes : keptStrokes).push_back(stroke);
}

std::ostream& HeatMapCleaning::streamHeatMap(int threshold, std::ostream& stream) const {
  stream << "Threshold value: " << threshold << "\n";
  stream << "max value: " << getMaxValue(Extent{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX}) << "\n";
  if (width == 0) return stream;
  stream << "total strokes: " << strokes.size() << "\n";
  stream << "strokes keeped: " << keptStrokes.size() << "\n";
  stream << "excluded strokes: " << excludedStrokes.size() << "\n\n";
  const auto border = [&](unsigned char left, unsigned char right) {
    stream << static_cast<char>(left) << std::string(2 * static_cast<size_t>(width) + 2, static_cast<char>(196))
           << static_cast<char>(right) << "\n";
  };
  border(218, 191);
  const float t = static_cast<float>(threshold);
  for (uint16_t r = 0; r < height; ++r) {
    stream << static_cast<char>(179) << ' ';
    for (uint16_t c = 0; c < width; ++c) {
      const int v = at(c, r);
      const float value = static_cast<float>(v);
      const unsigned char shade = value > 1.2f * t ? 219 : v > threshold ? 178 : value > 0.8f * t ? 177
                                                                             : value > 0.6f * t ? 176 : ' ';
      stream << static_cast<char>(shade) << static_cast<char>(shade);
    }
    stream << ' ' << static_cast<char>(179) << "\n";
  }
  border(192, 217);
  return stream;
}

void HeatMapCleaning::printHeatMap(int threshold) const { streamHeatMap(threshold, std::cout); }

}  // namespace atk::core
