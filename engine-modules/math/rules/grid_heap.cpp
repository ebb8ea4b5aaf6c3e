// Grid heaps of the table scoring (see grid_heap.h).
#include "grid_heap.h"

#include <cfloat>
#include <cmath>
#include <utility>

#include "build_kit.h"

namespace math {

namespace {

// The last entry takes slot 1 and sinks below every costlier child.
void dropWorst(QeGridHeap* heap) {
  QeGridEntry* e = heap->entries;
  e[1] = e[heap->count--];
  uint32_t i = 1;
  for (;;) {
    uint32_t child = 2 * i;
    if (child > heap->count) break;
    if (child + 1 <= heap->count && e[child + 1].cost > e[child].cost) ++child;
    if (!(e[child].cost > e[i].cost)) break;
    std::swap(e[child], e[i]);
    i = child;
  }
}

}  // namespace

bool gridOffer(QeGridHeap* heap, const QeGridEntry& entry) {
  // NaN is dropped like the largest float.
  if (!(entry.cost < FLT_MAX) || heap->capacity < 2) return false;
  QeGridEntry* e = heap->entries;
  // A choice is one byte and 255 means none: a heap keeps at most 254 whatever its capacity.
  const uint32_t keeps = heap->capacity - 1 < 254 ? heap->capacity - 1 : 254;
  if (heap->count >= keeps) {
    if (!(entry.cost < e[1].cost)) return false;
    dropWorst(heap);
  }
  uint32_t i = ++heap->count;
  e[i] = entry;
  // The sentinel in slot 0 stops the rise.
  while (i > 1 && e[i].cost > e[i / 2].cost) {
    std::swap(e[i], e[i / 2]);
    i /= 2;
  }
  return true;
}

float traceBack(const QeGridHeap* heaps, uint8_t* labels, uint32_t first, uint32_t count, uint32_t index) {
  if (count == 0) return FLT_MAX;
  const QeGridHeap* last = &heaps[first + count - 1];
  if (index + 1 > last->count) return FLT_MAX;
  QeGridEntry at = last->entries[index + 1];
  const float cost = at.cost;
  for (uint32_t p = count; p-- > 0;) {
    labels[p] = at.entry;
    if (p == 0) break;
    const QeGridHeap& previous = heaps[first + p - 1];
    if (at.back < 1 || at.back > previous.count) return FLT_MAX;
    at = previous.entries[at.back];
  }
  return cost;
}

void sortCostPairs(QeGridHeap* heap, int32_t lo, int32_t hi) {
  QeGridEntry* e = heap->entries;
  while (lo < hi) {
    const float pivot = e[(lo + hi) / 2].cost;
    int32_t i = lo, j = hi;
    while (i <= j) {
      while (e[i].cost < pivot) ++i;
      while (e[j].cost > pivot) --j;
      if (i <= j) std::swap(e[i++], e[j--]);
    }
    // The smaller side by recursion, the larger by the loop: the depth stays logarithmic.
    if (j - lo < hi - i) {
      sortCostPairs(heap, lo, j);
      lo = i;
    } else {
      sortCostPairs(heap, i, hi);
      hi = j;
    }
  }
}

namespace {

// The cost of choosing node B after node A of the same row: the alignment of their metrics and, in a table of
// one row, the terms that keep marked neighbours apart.
float sameRowCost(const QeParseNode& A, const QeParseNode& B, const GridPosition& b, const GridScoring& sc,
                  uint8_t rowOfA) {
  const float s = sc.scale;
  const float* mA = B.metricsA;
  const float* mB = A.metricsB;
  const float h = (mB[1] - mA[1]) / s - (mB[2] - mA[2]);
  const float q = (mB[0] - mA[0]) / s - (mB[3] - mA[3]);
  float e = sc.alignment * (std::fabs(h) + std::fabs(q));
  if (sc.rows != 1 || sc.listFloor == -3 || A.anchorX[1] == FLT_MAX) return e;
  const bool marked = (A.extraFlags & 0x8000) && (B.extraFlags & 0x4000);
  if (mA[2] == 0 && mB[2] == 0) {
    const float o = (sc.cellMinX(rowOfA, b.column) - A.anchorX[1]) / s;
    if (marked && o < 2 && (h > 0.75f * (mB[1] - mB[0]) / s || h < -0.75f * (mA[1] - mA[0]) / s)) e += 100000;
    e += o < 0 ? 0.4f * std::fabs(h) : 0.4f * std::fabs(h) / (o + 1);
  } else if (mB[2] != 0 && mA[2] == 0 && marked) {
    e += 0.1f * std::fabs((mB[0] - mA[1]) / s - mB[3]);
  } else if (mB[2] == 0 && mA[2] != 0 && marked) {
    e += 0.5f * std::fabs((mB[1] - mA[0]) / s + mA[3]);
  }
  return e;
}

}  // namespace

void scorePositions(QeGridHeap* heaps, const GridPosition* positions, uint32_t count, const GridScoring& sc) {
  if (count == 0) return;
  for (uint32_t p = 0; p < count; ++p) heaps[p].count = 0;
  const GridPosition& first = positions[0];
  for (uint32_t d = 0; d < first.count && d < 256; ++d)
    gridOffer(&heaps[0], {first.entries[d].cost, 255, static_cast<uint8_t>(d), {0, 0}});
  for (uint32_t t = 1; t < count; ++t) {
    const GridPosition& a = positions[t - 1];
    const GridPosition& b = positions[t];
    const QeGridHeap& previous = heaps[t - 1];
    for (uint32_t k = 1; k <= previous.count; ++k) {
      const QeGridEntry& pe = previous.entries[k];
      const QeParseNode& A = sc.nodes[a.entries[pe.entry].node];
      for (uint32_t d = 0; d < b.count && d < 256; ++d) {
        const QeParseNode& B = sc.nodes[b.entries[d].node];
        const float F = pe.cost, H = b.entries[d].cost;
        float e = (F == FLT_MAX || H == FLT_MAX) ? FLT_MAX : F + H;
        const bool sameRow = a.row == b.row;
        if (sameRow && e < FLT_MAX) e += sameRowCost(A, B, b, sc, a.row);
        if (e < FLT_MAX && sc.model) e += transitionCost(sc.model, A.lastIndex, B.firstIndex);
        // Neighbours in a row must be able to stand side by side; rows always combine.
        if (sameRow && !((A.adjacency & 0x800) || (B.adjacency & 0x400) || ((A.adjacency & 8) && (B.adjacency & 4))))
          continue;
        gridOffer(&heaps[t], {e, static_cast<uint8_t>(k), static_cast<uint8_t>(d), {0, 0}});
      }
    }
  }
  QeGridHeap& last = heaps[count - 1];
  if (last.count > 1) sortCostPairs(&last, 1, static_cast<int32_t>(last.count));
}

}  // namespace math
