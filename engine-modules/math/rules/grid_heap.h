// The bounded heaps of partial grids that the table scoring keeps per grid position, the walk back from a
// final grid to every position's choice, and the sort of the final heap.
#pragma once

#include <cstdint>
#include <functional>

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

// One grid position: its cell's derivation list (entries and the node pool they name) and its row.
struct GridPosition {
  const QeListEntry* entries;
  uint32_t count;
  uint8_t row;
  uint8_t column;
};

// What the scoring reads besides the positions: layout parameter [0] (the alignment weight), the scale, the
// transition model (may be null), the list floor, the grid's row count, and the box minX of cell (row, column).
struct GridScoring {
  float alignment;
  float scale;
  const QeTransitionModel* model;
  int32_t listFloor;
  uint32_t rows;
  const QeParseNode* nodes;
  std::function<float(uint32_t row, uint32_t column)> cellMinX;
};

// The positions of a scored grid: each one's list id, row and column group (at most 255 positions).
struct GridCells {
  int32_t lists[255];
  uint8_t rows[255];
  uint8_t columns[255];
  uint32_t count = 0;
};

// The N-best programme over the positions in order: heap p (counts reset here) keeps the cheapest partial
// grids ending at position p; the last heap is left sorted by ascending cost. List entries past 255 are not
// offered (a choice is one byte).
void scorePositions(QeGridHeap* heaps, const GridPosition* positions, uint32_t count, const GridScoring& scoring);

}  // namespace math
