// The table scoring's heaps of partial grids (bounded offers, the walk back, the final sort) and the table
// build's chart-free pieces (member boxes, rule-name prefixes).
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "grid_heap.h"
#include "table_kit.h"

namespace {

struct Heap {
  std::vector<QeGridEntry> slots;
  QeGridHeap heap{};
  explicit Heap(uint32_t keeps) : slots(keeps + 1) {
    slots[0].cost = FLT_MAX;
    heap = {slots.data(), 0, keeps + 1};
  }
  std::vector<float> costs() const {
    std::vector<float> out;
    for (uint32_t i = 1; i <= heap.count; ++i) out.push_back(slots[i].cost);
    return out;
  }
};

QeGridEntry at(float cost, uint8_t back, uint8_t entry) { return {cost, back, entry, {0, 0}}; }

TEST(GridHeapTest, BoundedOffersKeepTheCheapest) {
  Heap h(3);
  EXPECT_TRUE(math::gridOffer(&h.heap, at(5, 255, 0)));
  EXPECT_TRUE(math::gridOffer(&h.heap, at(1, 255, 1)));
  EXPECT_TRUE(math::gridOffer(&h.heap, at(3, 255, 2)));
  EXPECT_EQ(h.slots[1].cost, 5.0f);  // the worst kept at the root
  // Full: the root's cost itself, or more, is not taken; less replaces the worst.
  EXPECT_FALSE(math::gridOffer(&h.heap, at(5, 255, 3)));
  EXPECT_FALSE(math::gridOffer(&h.heap, at(6, 255, 3)));
  EXPECT_TRUE(math::gridOffer(&h.heap, at(4, 255, 4)));
  EXPECT_EQ(h.heap.count, 3u);
  EXPECT_EQ(h.slots[1].cost, 4.0f);
  // The largest float and NaN never enter, even a heap with room.
  Heap room(3);
  EXPECT_FALSE(math::gridOffer(&room.heap, at(FLT_MAX, 255, 0)));
  EXPECT_FALSE(math::gridOffer(&room.heap, at(std::nanf(""), 255, 0)));
  EXPECT_EQ(room.heap.count, 0u);

  // A larger block still keeps at most 254 (a choice is one byte, 255 means none).
  Heap big(300);
  for (int i = 0; i < 300; ++i) math::gridOffer(&big.heap, at(static_cast<float>(300 - i), 255, 0));
  EXPECT_EQ(big.heap.count, 254u);
  EXPECT_EQ(big.slots[1].cost, 254.0f);

  math::sortCostPairs(&h.heap, 1, static_cast<int32_t>(h.heap.count));
  EXPECT_EQ(h.costs(), (std::vector<float>{1, 3, 4}));
  EXPECT_EQ(h.slots[1].entry, 1);  // entries move whole
  EXPECT_EQ(h.slots[3].entry, 4);
}

TEST(GridHeapTest, SortCostPairs) {
  struct Case {
    const char* name;
    std::vector<float> in, out;
  };
  const Case cases[] = {
      {"one entry", {7}, {7}},
      {"equal costs", {2, 2, 1, 2}, {1, 2, 2, 2}},
      {"descending", {9, 8, 7, 6, 5, 4, 3, 2, 1}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Heap h(static_cast<uint32_t>(c.in.size()));
    for (size_t i = 0; i < c.in.size(); ++i) h.slots[i + 1] = at(c.in[i], 255, static_cast<uint8_t>(i));
    h.heap.count = static_cast<uint32_t>(c.in.size());
    math::sortCostPairs(&h.heap, 1, static_cast<int32_t>(h.heap.count));
    EXPECT_EQ(h.costs(), c.out);
    EXPECT_EQ(h.slots[0].cost, FLT_MAX);  // the sentinel stays
  }
}

TEST(GridHeapTest, TraceBackFollowsTheChoices) {
  std::vector<Heap> owned;
  owned.reserve(3);
  owned.emplace_back(4);
  owned.emplace_back(4);
  owned.emplace_back(4);
  owned[0].slots[1] = at(1, 255, 7), owned[0].slots[2] = at(2, 255, 4), owned[0].heap.count = 2;
  owned[1].slots[1] = at(3, 2, 0), owned[1].slots[2] = at(4, 1, 5), owned[1].heap.count = 2;
  owned[2].slots[1] = at(6, 2, 9), owned[2].heap.count = 1;
  std::vector<QeGridHeap> heaps{owned[0].heap, owned[1].heap, owned[2].heap};
  uint8_t labels[3] = {};
  EXPECT_EQ(math::traceBack(heaps.data(), labels, 0, 3, 0), 6.0f);
  EXPECT_EQ(std::vector<int>(labels, labels + 3), (std::vector<int>{7, 5, 9}));
  // The walk from the second heap alone: its slot 1 goes back to slot 2 of the first.
  EXPECT_EQ(math::traceBack(heaps.data(), labels, 0, 2, 0), 3.0f);
  EXPECT_EQ(std::vector<int>(labels, labels + 2), (std::vector<int>{4, 0}));
  // A slot past the final heap, or a choice pointing past the previous one, answers the largest float.
  EXPECT_EQ(math::traceBack(heaps.data(), labels, 0, 3, 1), FLT_MAX);
  owned[2].slots[1].back = 3;
  EXPECT_EQ(math::traceBack(heaps.data(), labels, 0, 3, 0), FLT_MAX);
}

// Two cells of one entry each unless said: node 0 (left / upper), node 1 (right / lower).
struct Grid {
  QeParseNode nodes[3] = {};
  QeListEntry left[2] = {}, right[2] = {};
  std::vector<Heap> owned;
  std::vector<QeGridHeap> heaps;
  math::GridScoring scoring{1.0f, 10.0f, nullptr, -2, 1, nodes, [](uint32_t, uint32_t) { return 15.0f; }};
  Grid() {
    left[0] = {1.0f, 0, 0, 0, {0, 0}};
    right[0] = {2.0f, 1, 1, 0, {0, 0}};
    right[1] = {FLT_MAX, 2, 2, 0, {0, 0}};
    const float b[4] = {0, 10, 0, 0}, a[4] = {2, 12, 0, 0};
    std::memcpy(nodes[0].metricsB, b, sizeof b);
    std::memcpy(nodes[1].metricsA, a, sizeof a);
    nodes[0].anchorX[1] = 10;
    nodes[0].adjacency = 0x800;
    owned.reserve(2);
    owned.emplace_back(4);
    owned.emplace_back(4);
  }
  // The best grid's cost, and how many grids the last position kept.
  std::pair<float, uint32_t> score(uint8_t rightRow) {
    const math::GridPosition positions[2] = {{left, 1, 0, 0}, {right, 2, rightRow, static_cast<uint8_t>(1 - rightRow)}};
    heaps = {owned[0].heap, owned[1].heap};
    math::scorePositions(heaps.data(), positions, 2, scoring);
    if (heaps[1].count == 0) return {FLT_MAX, 0};
    uint8_t labels[2] = {};
    return {math::traceBack(heaps.data(), labels, 0, 2, 0), heaps[1].count};
  }
};

TEST(GridScoringTest, RowsAlignmentAndTransitions) {
  {
    SCOPED_TRACE("one row: alignment 0.4 and the one-row term 0.4 x 0.2 / 1.5; +FLT_MAX never enters");
    Grid g;
    const auto [cost, kept] = g.score(0);
    EXPECT_NEAR(cost, 3.0f + 0.4f + 0.4f * 0.2f / 1.5f, 1e-5);
    EXPECT_EQ(kept, 1u);
  }
  {
    SCOPED_TRACE("list floor -3: the alignment only");
    Grid g;
    g.scoring.listFloor = -3;
    EXPECT_NEAR(g.score(0).first, 3.4f, 1e-5);
  }
  {
    SCOPED_TRACE("several rows, same row: the alignment only");
    Grid g;
    g.scoring.rows = 2;
    EXPECT_NEAR(g.score(0).first, 3.4f, 1e-5);
  }
  {
    SCOPED_TRACE("neighbours that cannot stand side by side are dropped; rows always combine");
    Grid g;
    g.nodes[0].adjacency = 0;
    EXPECT_EQ(g.score(0).second, 0u);
    g.scoring.rows = 2;
    EXPECT_NEAR(g.score(1).first, 3.0f, 1e-5);
  }
  {
    SCOPED_TRACE("a transition from the left node's last index to the right node's first");
    Grid g;
    const uint8_t matrix[4] = {0, 0, 6, 0};
    QeTransitionModel model{};
    model.offset = 0.5f;
    model.weight = 0.25f;
    model.matrix = matrix;
    model.size = 2;
    g.scoring.model = &model;
    g.scoring.rows = 2;
    g.nodes[0].lastIndex = 1;
    g.nodes[1].firstIndex = 0;
    EXPECT_NEAR(g.score(1).first, 3.0f + 0.5f + 1.5f, 1e-5);
  }
}

TEST(TableKitTest, MembersBox) {
  QeRecognitionElement elements[40] = {};
  for (uint32_t i = 0; i < 40; ++i)
    elements[i] = {1, {static_cast<float>(i), 0, static_cast<float>(i) + 1, static_cast<float>(i % 3)}};
  QeBoundingBox box{};
  const uint32_t none[2] = {0, 0};
  EXPECT_EQ(math::membersBox(&box, none, 2, elements, 40), 0u);
  EXPECT_EQ(box.minX, FLT_MAX);
  EXPECT_EQ(box.maxX, -FLT_MAX);
  // Elements 1, 4 and 33 (bit 1 of the second word).
  const uint32_t some[2] = {0x12u, 0x2u};
  EXPECT_EQ(math::membersBox(&box, some, 2, elements, 40), 3u);
  EXPECT_EQ(box.minX, 1.0f);
  EXPECT_EQ(box.maxX, 34.0f);
  EXPECT_EQ(box.maxY, 1.0f);
  // A bit past the elements is no element.
  EXPECT_EQ(math::membersBox(&box, some, 2, elements, 33), 2u);
  EXPECT_EQ(box.maxX, 5.0f);
}

TEST(TableKitTest, RuleNamePrefixes) {
  struct Case {
    const char* name;
    const char* prefix;
    bool matches;
  };
  const Case cases[] = {
      {"horizontal pair", "horizontal", true},
      {"horizontal pair french division", "horizontal", true},
      {"horizon", "horizontal", false},
      {"identity", "identity", true},
      {"vertical list", "vertical", true},
      {"table", "vertical", false},
      {"", "table", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(math::namePrefixed(c.name, std::strlen(c.name), c.prefix), c.matches);
  }
  // The name's length counts, not a terminating byte.
  EXPECT_FALSE(math::namePrefixed("horizontal", 7, "horizontal"));
}

}  // namespace
