// The direction-template matcher table and its lattice of direction states.
#include "direction_lattice.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

#include "direction_templates.h"

namespace gesture {
namespace {

using geometry::Point;

constexpr float kReference[10][2] = {{0, 0},  {0, 0},  {-1, 0}, {0, 1}, {1, 0}, {0, -1}, {-0.7071068f, 0.7071068f},
                                     {0.7071068f, 0.7071068f}, {0.7071068f, -0.7071068f}, {-0.7071068f, -0.7071068f}};

// Cost per unit length of moving from one state to the next.
constexpr float kTransition[10][10] = {
    {8, 99, 0, 0, 0, 0, 0, 0, 0, 0},         {99, 5, 99, 99, 99, 99, 99, 99, 99, 99},
    {99, 5, 0, 99, 99, 99, 99, 99, 99, 99},  {99, 5, 5, 0, 5, 99, 99, 99, 2, 2},
    {99, 5, 99, 99, 0, 99, 99, 99, 99, 99},  {99, 5, 5, 99, 5, 0, 5, 5, 99, 99},
    {99, 5, 99, 99, 99, 2, 0, 99, 99, 5},    {99, 5, 99, 99, 99, 2, 99, 0, 5, 99},
    {99, 5, 99, 5, 2, 99, 99, 99, 0, 99},    {99, 5, 2, 5, 99, 99, 99, 99, 99, 0}};

constexpr size_t kBeam = 50;

int32_t matchGeometry(Context*, int32_t mode, const Point* points, uint32_t pointCount,
                      const DirectionSegment* segments, uint32_t segmentCount, int32_t geometry) {
  if (!segments || segmentCount == 0 || segmentCount > 16) return 0;
  int32_t codes[16], first[16], last[16];
  for (uint32_t k = 0; k < segmentCount; ++k)
    codes[k] = segments[k].code, first[k] = segments[k].firstVertex, last[k] = segments[k].lastVertex;
  return directions::matchSegments(mode, points, pointCount, codes, first, last, segmentCount, geometry) ? 1 : 0;
}

void weighLattice(Context*, Lattice* lattice) {
  if (!lattice || lattice->empty()) return;
  LatticeColumn& last = lattice->back();
  const float c = last.cumulativeLength;
  for (LatticeHypothesis& h : last.hypotheses) h.weight = c > 0 ? std::exp(-h.totalCost / c) : 0.0f;
}

int32_t tracePath(Context*, const Lattice* lattice, std::vector<DirectionSegment>* out) {
  if (!lattice || !out) return 0;
  out->clear();
  if (lattice->empty() || lattice->back().hypotheses.empty()) return 1;
  try {
    // Walking back from the last column yields the runs already in reverse drawing order. Column k is the
    // piece from point k to point k + 1, so a run ends at the point after its last column: that way
    // consecutive runs share a vertex and the segment lengths span their whole pieces.
    int32_t column = static_cast<int32_t>(lattice->size()) - 1, index = 0;
    while (column >= 0 && index >= 0 && static_cast<size_t>(index) < (*lattice)[column].hypotheses.size()) {
      const LatticeHypothesis& h = (*lattice)[column].hypotheses[index];
      if (!out->empty() && out->back().code == h.state) out->back().firstVertex = column;
      else out->push_back({h.state, column, column + 1});
      index = h.parent;
      --column;
    }
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 1;
}

int32_t addLatticeColumn(Context*, Lattice* lattice, const Point* points, uint32_t pointCount, float step) {
  if (!lattice) return 0;
  const size_t k = lattice->size();
  try {
    LatticeColumn column;
    column.stepLength = step;
    column.cumulativeLength = step + (k ? lattice->back().cumulativeLength : 0.0f);
    const LatticeColumn* previous = k ? &lattice->back() : nullptr;
    float dx = 0, dy = 0;
    if (points && k + 1 < pointCount) dx = points[k + 1].x - points[k].x, dy = points[k + 1].y - points[k].y;
    auto emission = [&](int q) -> float {
      if (step <= 0) return 0;
      if (q < 2) return 3 * step;
      const float cosine = (dx * kReference[q][0] + dy * kReference[q][1]) / step;
      return step * std::min(std::log1p(std::exp(-50.0f * (cosine - 0.923879533f))), 10.0f);
    };
    const size_t parents = previous ? previous->hypotheses.size() : 1;
    column.hypotheses.reserve(parents * 10);
    for (size_t p = 0; p < parents; ++p)
      for (int q = 0; q < 10; ++q) {
        LatticeHypothesis h{q, static_cast<int32_t>(k), -1, 0, 0, 0};
        const float e = emission(q);
        if (!previous) {
          h.localCost = h.totalCost = e;
        } else {
          const LatticeHypothesis& parent = previous->hypotheses[p];
          h.parent = static_cast<int32_t>(p);
          const int from = parent.state;
          const bool impossible = (from == 1 && q != 1) || (q == 0 && from != 0);
          if (impossible || e == FLT_MAX) {
            h.localCost = h.totalCost = FLT_MAX;
          } else {
            h.localCost = step * kTransition[from][q] + e;
            h.totalCost = (parent.totalCost == FLT_MAX || h.localCost == FLT_MAX) ? FLT_MAX
                                                                                     : parent.totalCost + h.localCost;
          }
        }
        column.hypotheses.push_back(h);
      }
    if (column.hypotheses.size() >= 2) {
      std::stable_sort(column.hypotheses.begin(), column.hypotheses.end(),
                       [](const LatticeHypothesis& a, const LatticeHypothesis& b) { return a.totalCost < b.totalCost; });
      if (column.hypotheses.size() > kBeam) column.hypotheses.resize(kBeam);
    }
    lattice->push_back(std::move(column));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 1;
}

Context* passThrough(Context* context) { return context; }

}  // namespace

const DirectionMatcherTable kDirectionMatcher = {matchGeometry, weighLattice, tracePath, addLatticeColumn,
                                                 passThrough, passThrough};

}  // namespace gesture
