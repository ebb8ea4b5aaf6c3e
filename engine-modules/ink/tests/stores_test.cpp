// The module's small stores: the cell pool, the ordered key set and the ink's piece tree, on the memory of
// a real engine context.
#include <algorithm>
#include <functional>
#include <vector>

#include "ink_engine.h"
#include "ink_object.h"

namespace inktest {
namespace {

using ink::CellPool;
using ink::KeyNode;
using ink::KeySet;
using ink::KeySetCursor;

class StoresTest : public InkEngineTest {
 protected:
  void TearDown() override {
    ink::destroyPool(context, &pool);
    InkEngineTest::TearDown();
  }
  CellPool pool{};
};

// ---- cell pool

TEST_F(StoresTest, FreeingTheLastCellsLowersTheTop) {
  ink::initPool(&pool, 8, 16);
  void* a = ink::allocateCells(context, &pool, 1);
  void* b = ink::allocateCells(context, &pool, 3);
  ASSERT_TRUE(a && b);
  ink::freeCells(&pool, b, 3);
  EXPECT_EQ(pool.pages[0].top, 1);
  EXPECT_EQ(pool.freeCells, 0u);
  EXPECT_EQ(ink::allocateCells(context, &pool, 3), b);
}

TEST_F(StoresTest, RunsAreTakenExactlyOrSplitAtOnce) {
  ink::initPool(&pool, 8, 32);
  auto* base = static_cast<unsigned char*>(ink::allocateCells(context, &pool, 20));
  ASSERT_NE(base, nullptr);
  auto cell = [&](int k) { return base + 8 * k; };
  // Runs in list order 5, 3, 4 (the last freed run comes first): free 4, then 3, then 5.
  ink::freeCells(&pool, cell(13), 4);
  ink::freeCells(&pool, cell(8), 3);
  ink::freeCells(&pool, cell(0), 5);
  EXPECT_EQ(pool.freeCells, 12u);
  pool.pages[0].top = 32;  // no room at the top: requests must come from the runs
  EXPECT_EQ(ink::allocateCells(context, &pool, 3), cell(8)) << "the exact run";
  EXPECT_EQ(ink::allocateCells(context, &pool, 2), cell(0)) << "the first run of twice the size, split";
  EXPECT_EQ(pool.freeCells, 7u);
  EXPECT_EQ(ink::allocateCells(context, &pool, 3), cell(2)) << "what is left of that run";
  pool.pages[0].top = 20;
}

TEST_F(StoresTest, SingleCellsComeFromTheRunsOfAnotherPage) {
  ink::initPool(&pool, 8, 16);
  auto* first = static_cast<unsigned char*>(ink::allocateCells(context, &pool, 16));
  ASSERT_NE(ink::allocateCells(context, &pool, 16), nullptr);  // a second page, full, now the current one
  ASSERT_EQ(pool.pageCount, 2u);
  const uint32_t other = pool.currentPage == 0 ? 1 : 0;
  ASSERT_EQ(pool.pages[other].block, first);
  auto cell = [&](int k) { return first + 8 * k; };
  ink::freeCells(&pool, cell(2), 1);
  ink::freeCells(&pool, cell(5), 3);  // list: 5-7, then 2
  EXPECT_EQ(pool.pages[other].firstFree, 5);
  EXPECT_EQ(ink::allocateCells(context, &pool, 1), cell(5)) << "the first cell of the run of three";
  EXPECT_EQ(pool.currentPage, other);
  EXPECT_EQ(pool.pages[other].firstFree, 6) << "the head moves on by one";
  EXPECT_EQ(pool.pages[other].freeCount, 3);
  EXPECT_EQ(pool.freeCells, 3u);
}

TEST_F(StoresTest, AOneCellRunIsUnlinked) {
  ink::initPool(&pool, 8, 16);
  auto* first = static_cast<unsigned char*>(ink::allocateCells(context, &pool, 16));
  ASSERT_NE(ink::allocateCells(context, &pool, 16), nullptr);
  const uint32_t other = pool.currentPage == 0 ? 1 : 0;
  ink::freeCells(&pool, first + 8 * 2, 1);
  EXPECT_EQ(ink::allocateCells(context, &pool, 1), first + 8 * 2);
  EXPECT_EQ(pool.pages[other].firstFree, -1) << "it was the last run";
  EXPECT_EQ(pool.freeCells, 0u);
}

TEST_F(StoresTest, ARunWithoutLengthIsPassedOver) {
  ink::initPool(&pool, 8, 16);
  auto* first = static_cast<unsigned char*>(ink::allocateCells(context, &pool, 16));
  ASSERT_NE(ink::allocateCells(context, &pool, 16), nullptr);
  ink::freeCells(&pool, first + 8 * 9, 1);
  ink::freeCells(&pool, first + 8 * 2, 1);  // list: 2, then 9
  reinterpret_cast<int16_t*>(first + 8 * 2)[1] = 0;  // a run of length 0 whose last cell would be cell 1
  reinterpret_cast<int16_t*>(first + 8 * 1)[0] = 9;
  EXPECT_EQ(ink::allocateCells(context, &pool, 1), first + 8 * 9);
}

TEST_F(StoresTest, PagesGrowAndComeBackEmpty) {
  ink::initPool(&pool, 8, 4);
  std::vector<void*> cells;
  for (int k = 0; k < 5; ++k) cells.push_back(ink::allocateCells(context, &pool, 1));
  EXPECT_EQ(pool.pageCount, 2u);
  for (int k = 4; k >= 0; --k) ink::freeCells(&pool, cells[k], 1);
  for (uint32_t p = 0; p < pool.pageCount; ++p) EXPECT_EQ(pool.pages[p].top, 0);
  EXPECT_EQ(pool.freeCells, 0u);
  EXPECT_TRUE(std::is_sorted(pool.pages, pool.pages + pool.pageCount,
                             [](const ink::CellPage& a, const ink::CellPage& b) { return a.block < b.block; }));
}

TEST_F(StoresTest, CompactingAFullyFreedPageResetsIt) {
  ink::initPool(&pool, 8, 8);
  auto* base = static_cast<unsigned char*>(ink::allocateCells(context, &pool, 6));
  ink::freeCells(&pool, base, 2);
  ink::freeCells(&pool, base + 16, 2);
  ink::freeCells(&pool, base + 32, 2);  // at the top: lowers it to 4
  EXPECT_EQ(pool.pages[0].top, 4);
  ink::compactPage(&pool, 0);
  EXPECT_EQ(pool.pages[0].top, 0);
  EXPECT_EQ(pool.pages[0].freeCount, 0);
  EXPECT_EQ(pool.freeCells, 0u);
}

TEST_F(StoresTest, CompactingMergesTouchingRuns) {
  ink::initPool(&pool, 8, 16);
  auto* base = static_cast<unsigned char*>(ink::allocateCells(context, &pool, 10));
  ink::freeCells(&pool, base + 8 * 4, 2);
  ink::freeCells(&pool, base + 8 * 2, 2);
  ink::freeCells(&pool, base + 8 * 7, 1);
  ink::compactPage(&pool, 0);
  EXPECT_EQ(pool.pages[0].firstFree, 2);
  EXPECT_EQ(pool.pages[0].freeCount, 5);
  pool.pages[0].top = 16;
  EXPECT_EQ(ink::allocateCells(context, &pool, 4), base + 8 * 2) << "one run of 4 after merging";
  pool.pages[0].top = 10;
}

TEST_F(StoresTest, ResetKeepsAtMostNinePages) {
  ink::initPool(&pool, 8, 1);
  for (int k = 0; k < 9; ++k) ink::allocateCells(context, &pool, 1);
  ink::resetPool(context, &pool);
  EXPECT_EQ(pool.pageCount, 9u);
  EXPECT_EQ(pool.pages[3].top, 0);
  for (int k = 0; k < 10; ++k) ink::allocateCells(context, &pool, 1);
  EXPECT_EQ(pool.pageCount, 10u);
  ink::resetPool(context, &pool);
  EXPECT_EQ(pool.pageCount, 0u);
}

TEST_F(StoresTest, FreeingWhatThePoolNeverGaveChangesNothing) {
  ink::initPool(&pool, 8, 8);
  auto* base = static_cast<unsigned char*>(ink::allocateCells(context, &pool, 4));
  int outside = 0;
  ink::freeCells(&pool, &outside, 1);
  ink::freeCells(&pool, base + 3, 1);  // not on a cell boundary
  ink::freeCells(&pool, base + 8 * 6, 1);  // above the top
  EXPECT_EQ(pool.pages[0].top, 4);
  EXPECT_EQ(pool.freeCells, 0u);
}

// ---- ordered key set

class KeySetTest : public StoresTest {
 protected:
  void SetUp() override {
    StoresTest::SetUp();
    ink::initPool(&pool, sizeof(KeyNode), 4096 / sizeof(KeyNode));
    for (KeySet* set : {&a, &b, &c}) ops.initKeySet(context, set, &pool);
  }
  KeySet* fill(KeySet* set, std::initializer_list<int64_t> keys) {
    for (int64_t key : keys) ops.insertKey(context, set, key, nullptr);
    return set;
  }
  std::vector<int64_t> keys(const KeySet* set) {
    std::vector<int64_t> result;
    KeySetCursor cursor;
    for (KeyNode* n = ops.firstKey(context, set, &cursor); n; n = ops.nextKey(context, set, &cursor))
      result.push_back(n->key);
    return result;
  }
  const ink::KeySetOps& ops = ink::kKeySetOps;
  KeySet a{}, b{}, c{};
};

TEST_F(KeySetTest, InsertionKeepsKeysOnceInSignedOrder) {
  uint8_t added = 9;
  KeyNode* first = ops.insertKey(context, &a, 0, &added);
  EXPECT_EQ(added, 1);
  EXPECT_EQ(ops.insertKey(context, &a, 0, &added), first);
  EXPECT_EQ(added, 0);
  fill(&a, {-1, 5});
  EXPECT_EQ(keys(&a), (std::vector<int64_t>{-1, 0, 5}));
  EXPECT_EQ(a.count, 3u);
  EXPECT_EQ(ops.countKeys(context, &a), 3u);
}

TEST_F(KeySetTest, RotationsKeepTheTreeBalanced) {
  fill(&a, {1, 2, 3});
  EXPECT_EQ(a.root->key, 2);
  for (int64_t k = 4; k <= 1000; ++k) ops.insertKey(context, &a, k, nullptr);
  for (int64_t k = 1; k <= 1000; k += 3) ASSERT_NE(ops.removeKey(context, &a, k), nullptr);
  EXPECT_EQ(ops.removeKey(context, &a, 1), nullptr);
  std::vector<int64_t> expected;
  for (int64_t k = 1; k <= 1000; ++k)
    if ((k - 1) % 3) expected.push_back(k);
  EXPECT_EQ(keys(&a), expected);
  EXPECT_EQ(a.count, expected.size());
  std::function<int(const KeyNode*)> height = [&](const KeyNode* n) -> int {
    if (!n) return 0;
    const int l = height(n->left), r = height(n->right);
    EXPECT_EQ(n->balance, r - l);
    EXPECT_LE(std::abs(r - l), 1);
    return 1 + std::max(l, r);
  };
  EXPECT_LE(height(a.root), 14);
}

TEST_F(KeySetTest, SetOperations) {
  fill(&a, {1, 2, 3});
  fill(&b, {2});
  ASSERT_EQ(ops.subtractKeySets(context, &c, &a, &b), 1);
  EXPECT_EQ(keys(&c), (std::vector<int64_t>{1, 3}));
  ops.clearKeySet(context, &a);
  ops.clearKeySet(context, &b);
  fill(&a, {1, 3, 5});
  fill(&b, {2, 3, 5, 7});
  ASSERT_EQ(ops.intersectKeySets(context, &c, &a, &b), 1);
  EXPECT_EQ(keys(&c), (std::vector<int64_t>{3, 5}));
  ASSERT_EQ(ops.retainKeySet(context, &b, &a), 1);
  EXPECT_EQ(keys(&b), (std::vector<int64_t>{3, 5}));
  ASSERT_EQ(ops.addKeySet(context, &b, &a), 1);
  EXPECT_EQ(keys(&b), (std::vector<int64_t>{1, 3, 5}));
  EXPECT_EQ(ops.isKeySetEmpty(context, &a), 0);
  ops.clearKeySet(context, &a);
  EXPECT_EQ(ops.isKeySetEmpty(context, &a), 1);
  EXPECT_EQ(ops.countKeys(context, &a), 0u);
}

TEST_F(KeySetTest, ErasingAtTheCursorGoesOnInOrder) {
  for (int64_t k = 1; k <= 40; ++k) ops.insertKey(context, &a, k, nullptr);
  KeySetCursor cursor;
  std::vector<int64_t> seen;
  KeyNode* node = ops.firstKey(context, &a, &cursor);
  while (node) {
    seen.push_back(node->key);
    node = node->key % 2 ? ink::eraseAtCursor(context, &a, &cursor) : ops.nextKey(context, &a, &cursor);
  }
  std::vector<int64_t> all, even;
  for (int64_t k = 1; k <= 40; ++k) {
    all.push_back(k);
    if (k % 2 == 0) even.push_back(k);
  }
  EXPECT_EQ(seen, all);
  EXPECT_EQ(keys(&a), even);
}

// ---- piece tree

InkPosition at(uint32_t raw, uint16_t sample, uint8_t kind) { return {kind, 0, sample, raw}; }

TEST_F(StoresTest, TouchingPiecesOverlapAndIncreasingKeysStayBalanced) {
  ink::Ink ink{};
  uint8_t created = 0;
  const uint64_t from = ink::positionKey(at(0, 0, QE_INK_START_INCLUSIVE));
  const uint64_t to = ink::positionKey(at(0, 5, QE_INK_END_INCLUSIVE));
  ink::Piece* piece = ink::PieceTree_findOrInsert(context, &ink, from, to, &created);
  ASSERT_NE(piece, nullptr);
  EXPECT_EQ(created, 1);
  EXPECT_EQ(ink::PieceTree_findOrInsert(context, &ink, to, to + 100, &created), piece);
  EXPECT_EQ(created, 0);
  EXPECT_LT(ink::positionKey(at(0, 5, 7)), ink::positionKey(at(1, 0, 3))) << "raw strokes order first";
  EXPECT_LT(ink::positionKey(at(0, 5, 5)), ink::positionKey(at(0, 5, 7))) << "then kinds";

  for (uint32_t k = 1; k < 127; ++k) {
    const uint64_t start = ink::positionKey(at(k, 0, QE_INK_START_INCLUSIVE));
    ASSERT_NE(ink::PieceTree_findOrInsert(context, &ink, start, start + 1, &created), nullptr);
    EXPECT_EQ(created, 1);
  }
  EXPECT_EQ(ink.pieceTreeSize, 127u);
  std::function<int(const ink::Piece*)> height = [&](const ink::Piece* p) -> int {
    return p ? 1 + std::max(height(p->left), height(p->right)) : 0;
  };
  EXPECT_EQ(height(ink.pieceTree), 7) << "2^7 - 1 pieces in order";

  ink::Piece* removed = ink::PieceTree_remove(context, &ink, from, from);
  EXPECT_EQ(removed, piece);
  EXPECT_EQ(ink::PieceTree_remove(context, &ink, from, from), nullptr);
  EXPECT_EQ(ink.pieceTreeSize, 126u);
  qeServices(context)->memory->freeMemory(context, removed);
  while (ink::Piece* p = ink::PieceTree_remove(context, &ink, ink.pieceTree ? ink.pieceTree->from : 0,
                                               ink.pieceTree ? ink.pieceTree->to : 0))
    qeServices(context)->memory->freeMemory(context, p);
  EXPECT_EQ(ink.pieceTreeSize, 0u);
}

}  // namespace
}  // namespace inktest
