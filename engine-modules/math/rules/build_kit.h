// What the rules' builds share: the layout parameters by index, span records and member sets of the chart,
// the heap's pruning tests, insertion and removal, adjacency and transitions.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "tables.h"

namespace math {

// The positive part of an excess: what goes beyond a limit, nothing when within.
inline float pos(float v) { return v > 0 ? v : 0; }

// A node's mean symbol size; nothing for a node without sizes.
inline float sizeOf(const QeParseNode& n) { return n.sizeStats[1] != 0 ? n.sizeStats[0] / n.sizeStats[1] : 0.0f; }

// The grammar's layout parameters; all zero when the grammar was not prepared with any.
struct Layout {
  const QeLayoutParameters* p;
  explicit Layout(const QeMathGrammar* g) : p(static_cast<const QeLayoutParameters*>(g->layoutParameters)) {}
  float operator[](int k) const { return p ? p->values[k] : 0.0f; }
  int32_t integer(int k) const {
    int32_t v = 0;
    if (p) std::memcpy(&v, &p->values[k], 4);
    return v;
  }
};

// The chart's used counts at a build's entry, given back when it ends.
struct ChartMark {
  QeParseChart* chart;
  uint32_t spans, members, marks, gaps, boxes, groups;
  explicit ChartMark(QeParseChart* c)
      : chart(c), spans(c->spanCount), members(c->memberBitsUsed), marks(c->markBitsUsed), gaps(c->gapCount),
        boxes(c->boxCount), groups(c->groupCount) {}
  void restore() const {
    chart->spanCount = spans;
    chart->memberBitsUsed = members;
    chart->markBitsUsed = marks;
    chart->gapCount = gaps;
    chart->boxCount = boxes;
    chart->groupCount = groups;
  }
};

// A new span record with an empty member set and box, in ordering 0 from `first`; its index or -1.
inline int32_t appendSpan(Context* context, QeParseChart* chart, int32_t first, int32_t length) {
  const uint32_t words = chart->memberWords;
  if (!grow(context, chart->spans, chart->spanCapacity, uint64_t{chart->spanCount} + 1) ||
      !grow(context, chart->memberBits, chart->memberBitsCapacity, uint64_t{chart->memberBitsUsed} + words))
    return -1;
  QeSpanRecord& span = chart->spans[chart->spanCount];
  span.memberOffset = static_cast<int32_t>(chart->memberBitsUsed);
  for (int32_t& o : span.orderingFirst) o = -1;
  span.orderingFirst[0] = first;
  span.length = length;
  span.box = {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
  span.separator = 0;
  std::memset(chart->memberBits + chart->memberBitsUsed, 0, words * sizeof(uint32_t));
  chart->memberBitsUsed += words;
  return static_cast<int32_t>(chart->spanCount++);
}

// `count` new empty span records in a row; the first one's index, or -1 when memory fails.
inline int32_t appendSpans(Context* context, QeParseChart* chart, int32_t count) {
  int32_t first = -1;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t rec = appendSpan(context, chart, -1, 0);
    if (rec < 0) return -1;
    if (k == 0) first = rec;
  }
  return first;
}

inline void addMember(QeParseChart* chart, int32_t span, int32_t element, const QeBoundingBox& box) {
  QeSpanRecord& s = chart->spans[span];
  chart->memberBits[s.memberOffset + (element >> 5)] |= 1u << (element & 31);
  s.box.minX = std::min(s.box.minX, box.minX);
  s.box.minY = std::min(s.box.minY, box.minY);
  s.box.maxX = std::max(s.box.maxX, box.maxX);
  s.box.maxY = std::max(s.box.maxY, box.maxY);
}

inline void copyMembers(QeParseChart* chart, int32_t to, int32_t from) {
  std::memcpy(chart->memberBits + chart->spans[to].memberOffset, chart->memberBits + chart->spans[from].memberOffset,
              chart->memberWords * sizeof(uint32_t));
  chart->spans[to].box = chart->spans[from].box;
}

// The span record covers `length` positions from `at` of one ordering only.
inline void setOrdering(QeParseChart* chart, int32_t span, int ordering, int32_t at, int32_t length) {
  QeSpanRecord& s = chart->spans[span];
  s.orderingFirst[0] = -1;
  s.orderingFirst[ordering] = at;
  s.length = length;
}

// Records first + p, for p from length-1 down to `from`, hold positions p .. length-1 of the ordering that
// starts at chart->order[at]; each is built from the next one.
inline void fillSuffixes(QeParseChart* chart, const QeRecognitionInput* input, int32_t first, int32_t at,
                         int32_t length, int32_t from, int ordering) {
  for (int32_t p = length - 1; p >= from; --p) {
    if (p < length - 1) copyMembers(chart, first + p, first + p + 1);
    const int32_t element = chart->order[at + p];
    addMember(chart, first + p, element, input->elements[element].box);
    setOrdering(chart, first + p, ordering, at + p, length - p);
  }
}

inline int32_t getList(Context* context, void* grammar, int32_t symbol, int32_t span, int32_t listFloor, float scale) {
  return methodsOf<Qe2DGrammarMethods>(grammar)->getDerivationList(context, grammar, symbol, span, listFloor, scale);
}

inline bool heapFull(const QeDerivationHeap& h) { return h.count + 1 >= h.capacity; }

// Pruning: a partial cost above the root of a full heap, or above the best derivation of the split.
inline bool exceeds(const QeParseChart* chart, const QeParseRequest* request, float value, float best) {
  const QeDerivationHeap& h = chart->heaps[request->heap];
  return (heapFull(h) && value > h.items[1].cost) || value > best;
}

// A cost the heap can take: finite, and below the root of a full heap. NaN never is.
inline bool keepable(const QeParseChart* chart, const QeParseRequest* request, float cost) {
  if (!(cost < FLT_MAX)) return false;
  const QeDerivationHeap& h = chart->heaps[request->heap];
  return !heapFull(h) || cost < h.items[1].cost;
}

inline bool adjacent(const QeParseNode& a, const QeParseNode& b, uint32_t right, uint32_t left) {
  return (a.adjacency & 0x800) || (b.adjacency & 0x400) || ((a.adjacency & right) && (b.adjacency & left));
}

// The level on a base's metrics (top, bottom, and the two reference lines) where a script attaches: below
// the base (its top must not rise above the level q) or above it (its bottom must not fall below q).
inline float levelUnder(const float* b, float q) {
  if (b[2] <= q) return b[1];
  if (q < b[3]) return (b[0] + b[1]) / 2;
  return std::max(b[0] + (q - b[3]) * (b[1] - b[0]) / (b[2] - b[3]), (b[0] + b[1]) / 2);
}
inline float levelOver(const float* b, float q) {
  if (b[3] >= q) return b[0];
  if (q >= b[2]) return (b[0] + b[1]) / 2;
  return std::min(b[0] + (q - b[3]) * (b[1] - b[0]) / (b[2] - b[3]), (b[0] + b[1]) / 2);
}
// The columnar rules' form of levelOver: a level that compares false both ways (NaN) gives the middle.
inline float columnLevelOver(const float* b, float q) {
  if (b[3] >= q) return b[0];
  if (q < b[2]) return std::min(b[0] + (q - b[3]) * (b[1] - b[0]) / (b[2] - b[3]), (b[0] + b[1]) / 2);
  return (b[0] + b[1]) / 2;
}

// A structure's hash: the seed, then its parts' hashes with a separator between them, then the end marker.
inline uint64_t structureHash(uint64_t seed, const QeParseNode& a, const QeParseNode& b) {
  uint64_t hash = concatHash(seed, a.hash, a.tokenCount);
  hash = concatHash(hash, 1823, 2);
  hash = concatHash(hash, b.hash, b.tokenCount);
  return concatHash(hash, 912, 1);
}
inline uint64_t structureHash(uint64_t seed, const QeParseNode& a, const QeParseNode& b, const QeParseNode& c) {
  uint64_t hash = concatHash(seed, a.hash, a.tokenCount);
  hash = concatHash(hash, 1823, 2);
  hash = concatHash(hash, b.hash, b.tokenCount);
  hash = concatHash(hash, 1823, 2);
  hash = concatHash(hash, c.hash, c.tokenCount);
  return concatHash(hash, 912, 1);
}

// A node over the whole span: anchored at its left edge, both extents across it.
inline void spanAcross(QeParseNode& node, const QeBoundingBox& box) {
  node.anchorX[0] = box.minX;
  node.extent[0] = node.extent[2] = box.minX;
  node.extent[1] = node.extent[3] = box.maxX;
}

// The full heap's root costs less than `value`: nothing of that cost can enter.
inline bool rootBelow(const QeParseChart* chart, const QeParseRequest* request, float value) {
  const QeDerivationHeap& h = chart->heaps[request->heap];
  return heapFull(h) && h.items[1].cost < value;
}

// offset + weight x matrix[r][c]; indices 0xFFFF or outside the matrix add nothing.
inline float transitionCost(const QeTransitionModel* model, uint32_t r, uint32_t c) {
  if (!model || !model->matrix || r == 0xFFFF || c == 0xFFFF || r >= model->size || c >= model->size) return 0.0f;
  return model->offset + model->weight * static_cast<float>(model->matrix[size_t{r} * model->size + c]);
}

// The attachment row of a model index: itself below directCount, else through rowMap; 0xFFFF for none.
inline uint32_t attachRow(const QeTransitionModel* model, uint32_t index) {
  if (!model || index == 0xFFFF) return 0xFFFF;
  if (index < model->directCount) return index;
  if (!model->rowMap || index >= model->size) return 0xFFFF;
  return model->rowMap[index];
}

// offset + weight x rows[row][c] over one of the attachment matrices; out of range adds nothing.
inline float attachCost(const QeTransitionModel* model, const uint8_t* rows, uint32_t row, uint32_t c) {
  if (!model || !rows || row >= model->attachRows || c == 0xFFFF || c >= model->size) return 0.0f;
  return model->offset + model->weight * static_cast<float>(rows[size_t{row} * model->size + c]);
}

// map[i] when the map has it, else 0xFFFF.
inline uint16_t mapEntry(const uint16_t* map, uint32_t i, uint32_t count) {
  return map && i < count ? map[i] : uint16_t{0xFFFF};
}

// The transition indices of a node built on a base: none without a model, the bar's over a bar, the base's
// own for an unlabelled base entry, else the base row's entry of the rule's label map.
struct Indices {
  uint16_t first = 0xFFFF, last = 0xFFFF;
};
inline Indices baseIndices(const QeTransitionModel* model, bool bar, uint16_t baseLabel, const QeParseNode& base,
                           const uint16_t* labels, uint32_t row) {
  if (!model) return {};
  if (bar) return {model->barIndex, model->barIndex};
  if (baseLabel == 0xFFFF) return {base.firstIndex, base.lastIndex};
  const uint16_t i = mapEntry(labels, row, model->attachRows);
  return {i, i};
}

// Removes the derivation at index d (1-based) and repairs the heap around it.
void removeAt(QeDerivationHeap* heap, uint32_t d);
// A new derivation of the cost at its place in the heap, with its node: `reused` when given, else the
// root's (a full heap gives up its root) or a new one; null when no node can be had.
QeDerivation* insertDerivation(Context* context, void* grammar, QeDerivationHeap* heap, float cost, int32_t reused);

// F(k) for k < L at gapValues[gapBase + k]: the second-smallest left edge of the symbols that may start in
// positions k .. L-1 of the ordering from chart->order[f] (F(0) the largest float). False when memory fails.
bool rightPartEdges(Context* context, QeParseChart* chart, const QeRecognitionInput* input, int32_t f, int32_t L,
                    uint32_t& gapBase);

// One derivation per token sequence: a derivation in the heap whose node has the same hash is replaced (its
// node reused) when it costs more; when it costs no more, nothing is inserted and *kept is set. Null with
// *kept clear when no node can be had.
QeDerivation* insertByHash(Context* context, void* grammar, QeDerivationHeap* heap, float cost, uint64_t hash,
                           bool* kept);
// The symbol's derivations over the request's span, each into the heap as a one-child derivation holding
// its node once more.
int32_t passThrough(Context* context, int32_t symbol, void* grammar, QeParseChart* chart, const QeParseRequest* request);
// A combination of two child lists at the given ranks, in the heap at its cost; null when no node can be had.
QeDerivation* insertPair(Context* context, void* grammar, QeDerivationHeap* heap, float cost, int32_t ruleTag,
                         int32_t firstList, uint32_t firstRank, int32_t secondList, uint32_t secondRank);
// The same for three child lists.
QeDerivation* insertTriple(Context* context, void* grammar, QeDerivationHeap* heap, float cost, int32_t ruleTag,
                           int32_t firstList, uint32_t firstRank, int32_t secondList, uint32_t secondRank,
                           int32_t thirdList, uint32_t thirdRank);

// A node of the pool, or null for an index outside it.
inline QeParseNode* poolNode(QeMathGrammar* g, int32_t node) {
  return node >= 0 && static_cast<uint32_t>(node) < g->nodes.count ? &g->nodes.items[node] : nullptr;
}

// The derivation's node becomes a copy of `from`, keeping its own reference count.
inline QeParseNode& adoptNode(QeMathGrammar* g, int32_t node, const QeParseNode& from) {
  QeParseNode& n = g->nodes.items[node];
  const uint8_t refs = n.refCount;
  n = from;
  n.refCount = refs;
  return n;
}

// The derivation's node, cleared but for its own reference count.
inline QeParseNode& clearNode(QeMathGrammar* g, int32_t node) {
  QeParseNode& n = g->nodes.items[node];
  const uint8_t refs = n.refCount;
  std::memset(&n, 0, sizeof n);
  n.refCount = refs;
  return n;
}

// A columnar structure's node takes its base's indices, sizes and metrics (metricsC from `metricsC`) and
// spreads across the whole span.
inline void takeBaseShape(QeParseNode& n, const QeParseNode& base, const float* metricsC, const QeBoundingBox& box) {
  n.firstIndex = base.firstIndex;
  n.lastIndex = base.lastIndex;
  std::memcpy(n.sizeStats, base.sizeStats, sizeof n.sizeStats);
  std::memcpy(n.metricsA, base.metricsA, sizeof n.metricsA);
  std::memcpy(n.metricsB, base.metricsB, sizeof n.metricsB);
  std::memcpy(n.metricsC, metricsC, sizeof n.metricsC);
  spanAcross(n, box);
  n.anchorX[1] = base.anchorX[1];
}

int32_t buildSubscript(Context* context, void* rule, void* grammar, QeParseChart* chart, const QeParseRequest* request);
int32_t buildSuperscript(Context* context, void* rule, void* grammar, QeParseChart* chart, const QeParseRequest* request);
int32_t buildSubsuperscript(Context* context, void* rule, void* grammar, QeParseChart* chart,
                            const QeParseRequest* request);
int32_t buildUnderoverscript(Context* context, void* rule, void* grammar, QeParseChart* chart,
                             const QeParseRequest* request);
int32_t buildSqrt(Context* context, void* rule, void* grammar, QeParseChart* chart, const QeParseRequest* request);
int32_t buildFence(Context* context, void* rule, void* grammar, QeParseChart* chart, const QeParseRequest* request);
int32_t bindFencePairs(Context* context, void* rule, void* alphabet);
int32_t buildSlantedFraction(Context* context, void* rule, void* grammar, QeParseChart* chart,
                             const QeParseRequest* request);
int32_t buildCarry(Context* context, void* rule, void* grammar, QeParseChart* chart, const QeParseRequest* request,
                   bool up);
int32_t buildOverlap(Context* context, void* rule, void* grammar, QeParseChart* chart, const QeParseRequest* request);
int32_t buildVerticalPair(Context* context, void* rule, void* grammar, QeParseChart* chart,
                          const QeParseRequest* request);
int32_t buildLeftFence(Context* context, void* rule, void* grammar, QeParseChart* chart,
                       const QeParseRequest* request);
int32_t buildUnderscript(Context* context, void* rule, void* grammar, QeParseChart* chart,
                         const QeParseRequest* request);
int32_t buildPresubscript(Context* context, void* rule, void* grammar, QeParseChart* chart,
                          const QeParseRequest* request);
int32_t buildPresuperscript(Context* context, void* rule, void* grammar, QeParseChart* chart,
                            const QeParseRequest* request);
int32_t buildOverscript(Context* context, void* rule, void* grammar, QeParseChart* chart,
                        const QeParseRequest* request);
int32_t buildVerticalList(Context* context, void* rule, void* grammar, QeParseChart* chart,
                          const QeParseRequest* request);
int32_t buildColumnarScript(Context* context, void* rule, void* grammar, QeParseChart* chart,
                            const QeParseRequest* request, int32_t type);
int32_t buildColumnarOverUnder(Context* context, void* rule, void* grammar, QeParseChart* chart,
                               const QeParseRequest* request, bool over);
int32_t buildColumnarHorizontalPair(Context* context, void* rule, void* grammar, QeParseChart* chart,
                                    const QeParseRequest* request);
int32_t buildColumnarVerticalPair(Context* context, void* rule, void* grammar, QeParseChart* chart,
                                  const QeParseRequest* request);
int32_t buildCell(Context* context, void* rule, void* grammar, QeParseChart* chart, const QeParseRequest* request);
// Scores the grid whose cell (i, k), i below rows and k below groups, is span record first + i x step + k: the
// positions' lists, rows and groups go to `out`, the grid map to groupIndices from mapStart. The index of
// position 0's heap in the chart's gridHeaps; -1 on failure; -2 when some cell has no derivation, there is no
// non-empty cell, or more than 255.
int32_t scoreGrid(Context* context, int32_t cellSymbol, const QeTransitionModel* model, void* grammar, float scale,
                  QeParseChart* chart, int32_t first, uint32_t groups, uint32_t step, uint32_t rows, int32_t listFloor,
                  struct GridCells& out, uint32_t mapStart);
int32_t buildTable(Context* context, void* rule, void* grammar, QeParseChart* chart, const QeParseRequest* request);
int32_t buildHorizontalPair(Context* context, void* rule, void* grammar, QeParseChart* chart,
                            const QeParseRequest* request);

}  // namespace math
