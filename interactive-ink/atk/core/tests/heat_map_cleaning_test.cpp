#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "atk/core/heat_map_cleaning.h"
#include "ink_tables.h"
#include "velinor/ink/stroke.h"

namespace {

using namespace atk::core;
using Cells = std::vector<HeatMapCleaning::Cell>;

class HeatMap : public ::testing::Test {
 protected:
  void SetUp() override {
    velinor::ink::InkStrokeFormatBuilder builder;
    for (const char* name : {"X", "Y", "F", "T"}) builder.addChannel_(name).get();
    format = builder.createStrokeFormat_().get();
  }
  // A stroke of the ink module through the points, with their box as its extent.
  std::shared_ptr<PendingStroke> stroke(std::vector<Point> points) const {
    velinor::ink::InkStrokeBuilder pen(format);
    auto pending = std::make_shared<PendingStroke>();
    pending->extent = {points[0].x, points[0].y, points[0].x, points[0].y};
    long long t = 0;
    for (const Point& p : points) {
      pen.addSample("FFFJ", double(p.x), double(p.y), 0.5, t++);
      pending->extent.xmin = std::min(pending->extent.xmin, p.x);
      pending->extent.ymin = std::min(pending->extent.ymin, p.y);
      pending->extent.xmax = std::max(pending->extent.xmax, p.x);
      pending->extent.ymax = std::max(pending->extent.ymax, p.y);
    }
    pending->stroke = pen.createStroke_().get();
    return pending;
  }
  // A box-only stroke (the walks read samples only of long strokes).
  static std::shared_ptr<PendingStroke> box(Extent extent) {
    auto pending = std::make_shared<PendingStroke>();
    pending->extent = extent;
    return pending;
  }
  static Cells visited(const HeatMapCleaning& map, const Extent& area) {
    Cells cells;
    map.areaProcess(area, [&](uint16_t c, uint16_t r) {
      cells.push_back({c, r});
      return true;
    });
    return cells;
  }

  std::shared_ptr<velinor::engine::Context> context = ink_tables::context();
  velinor::ink::InkStrokeFormat format;
};

TEST_F(HeatMap, GridSizes) {
  struct Case {
    const char* name;
    std::vector<std::shared_ptr<PendingStroke>> strokes;
    uint16_t width, height;
  };
  const Case cases[] = {
      {"medians 4 x 2 over 200 x 100", {box({0, 0, 4, 2}), box({196, 98, 200, 100}), box({50, 50, 54, 52})}, 100, 100},
      {"small far strokes", {box({0, 0, 1, 1}), box({5, 5, 6, 6}), box({9, 9, 10, 10})}, 25, 25},
      {"aspect 4 over the cap", {box({0, 0, 0.001f, 0.001f}), box({3999.999f, 999, 4000, 1000})}, 6328, 1582},
      {"median width 0", {box({0, 0, 0, 2}), box({100, 0, 100, 4}), box({50, 0, 50, 3})}, 25, 25},
  };
  for (const Case& c : cases) {
    const HeatMapCleaning map(c.strokes);
    EXPECT_EQ(map.width, c.width) << c.name;
    EXPECT_EQ(map.height, c.height) << c.name;
  }
  const HeatMapCleaning none(std::vector<std::shared_ptr<PendingStroke>>{});
  EXPECT_EQ(none.width, 0);
  EXPECT_EQ(none.getMaxValue({0, 0, 1, 1}), 0);
}

TEST_F(HeatMap, AreaWalks) {
  const HeatMapCleaning map({box({0, 0, 24, 24})});
  ASSERT_EQ(map.width, 25);
  EXPECT_EQ(visited(map, {2.5f, 3.2f, 5.5f, 4.0f}), (Cells{{2, 3}, {3, 3}, {4, 3}, {5, 3}}));
  EXPECT_EQ(visited(map, {24, 24, 24.5f, 24.5f}), (Cells{{24, 24}}));
  EXPECT_TRUE(visited(map, {3, 0, 3, 10}).empty());
  EXPECT_EQ(visited(map, {10, 10, 5, 5}).size(), 24u * 24u);  // inverted: all but the last column and row
}

TEST_F(HeatMap, ZeroWidthAreasAddNoHeatAndCountersSaturate) {
  HeatMapCleaning map({box({0, 0, 24, 24})});
  map.updateHeatMap({3, 0, 3, 10});
  EXPECT_EQ(map.getMaxValue({0, 0, 24, 24}), 0);
  for (int i = 0; i < 65540; ++i) map.updateHeatMap({1, 1, 1.5f, 1.5f});
  EXPECT_EQ(map.at(1, 1), 65535);
}

TEST_F(HeatMap, HysteresisJoinsNeighboursAndExcludesStrokesThroughThem) {
  const auto frame = stroke({{0, 0}, {24, 24}});
  const auto besideSeed = stroke({{6, 12}, {8, 20}});
  const auto diagonal = stroke({{8, 4}, {10, 12}});
  const auto unjoined = stroke({{12, 10}, {14, 14}});
  const auto aside = stroke({{20, 0}, {22, 5}});
  HeatMapCleaning map({frame, besideSeed, diagonal, unjoined, aside});
  ASSERT_EQ(map.width, 25);
  ASSERT_EQ(map.height, 25);
  map.at(5, 15) = 31, map.at(6, 15) = 11;  // side by side
  map.at(7, 7) = 31, map.at(8, 8) = 11;    // corner to corner
  map.at(12, 12) = 11;                     // above low, reached from no seed
  map.hysteresisFiltering(30, 10);
  using Strokes = std::vector<std::shared_ptr<PendingStroke>>;
  EXPECT_EQ(map.excludedStrokes, (Strokes{besideSeed, diagonal}));
  EXPECT_EQ(map.keptStrokes, (Strokes{frame, unjoined, aside}));

  map.filterOverlappingStrokes(30);
  EXPECT_EQ(map.excludedStrokes, (Strokes{frame}));  // its box holds the seeds
}

TEST_F(HeatMap, Picture) {
  HeatMapCleaning map({box({0, 0, 2, 2}), box({0, 0, 0.1f, 0.1f}), box({1.9f, 1.9f, 2, 2})});
  map.width = 3;  // a narrow picture of the same counters
  map.height = 1;
  std::ostringstream text;
  map.streamHeatMap(10, text);
  const std::string picture = text.str();
  const std::string top = std::string(1, char(218)) + std::string(8, char(196)) + std::string(1, char(191)) + "\n";
  const std::string bottom = std::string(1, char(192)) + std::string(8, char(196)) + std::string(1, char(217)) + "\n";
  EXPECT_NE(picture.find("Threshold value: 10\n"), std::string::npos);
  EXPECT_NE(picture.find("total strokes: 3\n"), std::string::npos);
  EXPECT_NE(picture.find(top), std::string::npos);
  EXPECT_NE(picture.find(bottom), std::string::npos);
  EXPECT_NE(picture.find(std::string(1, char(179)) + std::string(8, ' ') + char(179)), std::string::npos);
}

}  // namespace

namespace {

// A stroke whose samples leave its declared box: the samples outside the map have no cell.
TEST_F(HeatMap, SamplesOutsideTheMapAreSkipped) {
  auto wild = stroke({{0, 0}, {12, 12}, {500, -300}, {24, 24}});
  wild->extent = {0, 0, 24, 24};
  HeatMapCleaning map({wild});
  ASSERT_EQ(map.width, 25);
  Cells cells;
  map.preciseProcess(wild, [&](uint16_t c, uint16_t r) {
    cells.push_back({c, r});
    return true;
  });
  EXPECT_EQ(cells, (Cells{{0, 0}, {12, 12}, {24, 24}}));
}

}  // namespace
