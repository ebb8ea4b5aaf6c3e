// Grid heaps of the table scoring (see grid_heap.h).
#include "grid_heap.h"

#include <cfloat>
#include <utility>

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
  if (heap->count >= heap->capacity - 1) {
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

}  // namespace math
