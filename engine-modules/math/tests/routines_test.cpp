// Shared routines: combining two candidate lists into a bounded heap.
#include <algorithm>
#include <vector>

#include "math_engine.h"
#include "tables.h"

namespace mathtest {
namespace {

class CombineTest : public MathEngineTest {
 protected:
  void TearDown() override {
    qeServices(context)->memory->freeMemory(context, store.items);
    MathEngineTest::TearDown();
  }
  // A list whose entries have the given costs, each over a fresh leaf node.
  QeCandidateList list(std::vector<QeListEntry>& entries, std::initializer_list<float> costs, int32_t id,
                       uint64_t hash = 7, uint16_t tokens = 1, float weight = 1) {
    for (float cost : costs) {
      const int32_t node = math::takeParseNode(context, &store);
      store.items[node].hash = hash;
      store.items[node].tokenCount = tokens;
      store.items[node].sizeStats[0] = store.items[node].sizeStats[2] = 10 * weight;
      store.items[node].sizeStats[1] = store.items[node].sizeStats[3] = weight;
      entries.push_back({cost, node, 0, 0, {0, 0}});
    }
    return {entries.data(), static_cast<uint32_t>(entries.size()), id};
  }
  QeParseNodeStore store{};
  const QeRuleBand band{{4, 6}, 0.5f};
};

TEST_F(CombineTest, ABoundedHeapKeepsTheCheapestSums) {
  std::vector<QeListEntry> a, b;
  a.reserve(3), b.reserve(3);
  const QeCandidateList left = list(a, {1, 2, 3}, 11), right = list(b, {10, 20, 30}, 12);
  std::vector<QeDerivation> items(4);
  items[0].cost = 3.4028235e38f;
  QeDerivationHeap heap{items.data(), 0, 4};
  ASSERT_EQ(math::combineRuleCandidates(context, 0, &store, &band, &heap, 77, &left, &right), 1);
  ASSERT_EQ(heap.count, 3u);
  std::vector<float> costs;
  for (uint32_t i = 1; i <= heap.count; ++i) costs.push_back(heap.items[i].cost);
  EXPECT_EQ(heap.items[1].cost, 13.0f);  // the worst kept is on top
  std::sort(costs.begin(), costs.end());
  EXPECT_EQ(costs, (std::vector<float>{11, 12, 13}));
  const QeDerivation& top = heap.items[1];
  EXPECT_EQ(top.label, -1);
  EXPECT_EQ(top.ruleTag, 77);
  EXPECT_EQ(top.childCount, 2);
  EXPECT_EQ(top.childLists[0], 11);
  EXPECT_EQ(top.childRanks[0], 2);
  EXPECT_EQ(top.childRanks[1], 0);
  const QeParseNode& n = store.items[top.node];
  EXPECT_EQ(n.tokenCount, 3);
  EXPECT_EQ(n.markers[0], 0xFFFF);
  EXPECT_EQ(n.adjacency, 0x30u);
  EXPECT_EQ(n.metricsA[0], 5.0f - 5.0f);  // centre 5, half height 0.5 x 20 / 2
  EXPECT_EQ(n.metricsA[1], 10.0f);
  EXPECT_EQ(n.metricsB[3], -1.0f);
  EXPECT_EQ(n.ruleValue, 0.5f);
  EXPECT_EQ(n.cost, 3.4028235e38f);
}

TEST_F(CombineTest, SumsReachingTheLargestFloatAreNeverPushed) {
  std::vector<QeListEntry> a, b;
  a.reserve(2), b.reserve(1);
  const QeCandidateList left = list(a, {3.4028235e38f, 3e38f}, 1), right = list(b, {1e38f}, 2);
  std::vector<QeDerivation> items(8);
  items[0].cost = 3.4028235e38f;
  QeDerivationHeap heap{items.data(), 0, 8};
  ASSERT_EQ(math::combineRuleCandidates(context, 1, &store, &band, &heap, 0, &left, &right), 1);
  EXPECT_EQ(heap.count, 0u);
}

TEST_F(CombineTest, OrderOfThePartsChangesTheHashAndWeightZeroGivesAFlatBand) {
  std::vector<QeListEntry> a, b;
  a.reserve(1), b.reserve(1);
  const QeCandidateList x = list(a, {1}, 1, 904, 1, 0), y = list(b, {1}, 2, 911, 1, 0);
  std::vector<QeDerivation> items(4);
  items[0].cost = 3.4028235e38f;
  QeDerivationHeap heap{items.data(), 0, 4};
  ASSERT_EQ(math::combineRuleCandidates(context, 1, &store, &band, &heap, 0, &x, &y), 1);
  ASSERT_EQ(math::combineRuleCandidates(context, 1, &store, &band, &heap, 0, &y, &x), 1);
  ASSERT_EQ(heap.count, 2u);
  const QeParseNode& first = store.items[heap.items[1].node];
  const QeParseNode& second = store.items[heap.items[2].node];
  EXPECT_NE(first.hash, second.hash);
  EXPECT_EQ(math::combineHash(904, 911, 1), ((904 * 1024 + 908) * 1024 + 911) % ((uint64_t{1} << 53) - 111));
  EXPECT_EQ(first.metricsA[0], 5.0f);  // no weight: height 0, not NaN
  EXPECT_EQ(first.metricsA[1], 5.0f);
}

}  // namespace
}  // namespace mathtest

namespace mathtest {
namespace {

// Input ranges of a component as ink ranges: one row per case.
TEST(MathRangeConversion, Cases) {
  struct Case {
    const char* what;
    QeMathInkComponent component;
    float s, e;
    int from[3], to[3];  // kind, point, fraction
  } cases[] = {
      {"one point: between offset and fraction", {4, 5, 2, 2, 0.25f, 0.75f, 0, 0, 0, 0}, 0, 1, {7, 2, 50}, {1, 2, 150}},
      {"start below 1 past the offset", {4, 5, 0, 4, 0.5f, 1, 0, 0, 0, 0}, 0.5f, 2, {3, 0, 150}, {5, 2, 0}},
      {"an end past the last point takes the fraction", {4, 5, 0, 2, 0, 0.5f, 0, 0, 0, 0}, 0, 3.5f, {7, 0, 0}, {5, 2, 150}},
      {"fraction 200 moves on", {4, 5, 0, 4, 0, 1, 1, 1, 0, 0}, 0, 1.998f, {3, 0, 0}, {5, 2, 0}},
      {"to the last point", {4, 3, 0, -1, 0, 1, 1, 1, 0, 0}, 0, 1.998f, {3, 0, 0}, {5, 2, 255}},
      {"exactly the last point", {4, 3, 0, -1, 0, 1, 1, 1, 0, 0}, 0, 2, {3, 0, 0}, {5, 2, 255}},
      {"a glyph's end at its last point", {4, 4, 1, 1, 0, 0, 1, 1, 1, 0}, 0, 0, {3, 1, 0}, {5, 3, 255}},
  };
  for (const Case& c : cases) {
    const math::InkRange r = math::convertRange(c.component, c.s, c.e);
    EXPECT_EQ(r.fromKind, c.from[0]) << c.what;
    EXPECT_EQ(r.fromPoint, c.from[1]) << c.what;
    EXPECT_EQ(r.fromFraction, c.from[2]) << c.what;
    EXPECT_EQ(r.toKind, c.to[0]) << c.what;
    EXPECT_EQ(r.toPoint, c.to[1]) << c.what;
    EXPECT_EQ(r.toFraction, c.to[2]) << c.what;
    EXPECT_EQ(r.fromStroke, 4u);
  }
}

}  // namespace
}  // namespace mathtest

namespace mathtest {
namespace {

TEST(DerivationHeap, PoppingTheRootKeepsTheOrder) {
  struct Case {
    std::vector<float> before, after;
  } cases[] = {
      {{9, 5, 7}, {7, 5}},
      {{9, 5, 5, 1}, {5, 1, 5}},  // equal children: the left one moves up
      {{4}, {}},
      {{8, 3}, {3}},
  };
  for (const Case& c : cases) {
    std::vector<QeDerivation> items(c.before.size() + 1);
    items[0].cost = 3.4028235e38f;
    for (size_t i = 0; i < c.before.size(); ++i) {
      items[i + 1].cost = c.before[i];
      items[i + 1].node = static_cast<int32_t>(i);
    }
    QeDerivationHeap heap{items.data(), static_cast<uint32_t>(c.before.size()), static_cast<uint32_t>(items.size())};
    math::popDerivation(&heap);
    ASSERT_EQ(heap.count, c.after.size());
    for (size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(items[i + 1].cost, c.after[i]) << i;
  }
  const uint32_t tokens[] = {904, 911};
  EXPECT_EQ(math::tokenHash(tokens, 2), 926607u);
}

}  // namespace
}  // namespace mathtest
