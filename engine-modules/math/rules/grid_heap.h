// The bounded heaps of partial grids that the table scoring keeps per grid position, the walk back from a
// final grid to every position's choice, and the sort of the final heap.
#pragma once

#include <cstdint>

#include "qe/2d.h"

namespace math {

// Offers an entry: a cost not below the largest float is dropped; a full heap takes it only when it costs
// less than its worst entry, which then leaves. True when the entry was taken.
bool gridOffer(QeGridHeap* heap, const QeGridEntry& entry);

// For the grid ending with slot index + 1 of heap first + count - 1: labels[p] = the chosen entry of every
// position p below count; answers that final entry's cost. A `back` outside the previous heap ends the walk
// and answers the largest float.
float traceBack(const QeGridHeap* heaps, uint8_t* labels, uint32_t first, uint32_t count, uint32_t index);

// Sorts slots lo .. hi of the heap by ascending cost (entries move whole).
void sortCostPairs(QeGridHeap* heap, int32_t lo, int32_t hi);

}  // namespace math
