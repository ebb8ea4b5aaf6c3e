// The table scoring's heaps of partial grids: bounded offers, the walk back and the final sort.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "grid_heap.h"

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

}  // namespace
