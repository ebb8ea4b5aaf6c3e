// The direction-template matcher table: template matching over direction segment lists, and a beam search
// over a lattice of direction states that segments a stroke into such lists.
#pragma once

#include <cstdint>
#include <vector>

#include "context.h"
#include "geometry.h"

namespace gesture {

// Codes: 0 start, 1 end, 2 left, 3 down, 4 right, 5 up, 6 down-left, 7 down-right, 8 up-right, 9 up-left.
struct DirectionSegment {
  int32_t code, firstVertex, lastVertex;
};

struct LatticeHypothesis {
  int32_t state, column, parent;
  float localCost, totalCost, weight;
};

struct LatticeColumn {
  std::vector<LatticeHypothesis> hypotheses;
  float stepLength = 0, cumulativeLength = 0;
};

using Lattice = std::vector<LatticeColumn>;

// Segment lists are in reverse drawing order (entry 0 is the last piece). A traced path's segment runs
// from the point of its first column to the point after its last column.
struct DirectionMatcherTable {
  // Mode 2 matches by the direction between the segment's vertices, any other mode by its code.
  int32_t (*matchGeometry)(Context*, int32_t mode, const geometry::Point* points, uint32_t pointCount,
                           const DirectionSegment* segments, uint32_t segmentCount, int32_t geometry);
  void (*weighLattice)(Context*, Lattice* lattice);
  int32_t (*tracePath)(Context*, const Lattice* lattice, std::vector<DirectionSegment>* out);
  int32_t (*addLatticeColumn)(Context*, Lattice* lattice, const geometry::Point* points, uint32_t pointCount,
                              float stepLength);
  Context* (*reserved5)(Context*);
  Context* (*reserved6)(Context*);
};

extern const DirectionMatcherTable kDirectionMatcher;

}  // namespace gesture
