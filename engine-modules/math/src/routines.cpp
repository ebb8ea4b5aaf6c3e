// Routines the rules and the grammar share: the best-first combination of two candidate lists into a
// bounded heap, node records, and the grammar's work record.
#include "qe/ink.h"
#include "tables.h"

namespace math {
namespace {

constexpr uint64_t kHashPrime = (uint64_t{1} << 53) - 111;

// a x 1024 mod P for a below P: the product stays below 2^63.
uint64_t timesKilo(uint64_t a) { return (a * 1024) % kHashPrime; }

void siftDown(QeDerivationHeap* heap, uint32_t at) {
  QeDerivation* items = heap->items;
  for (;;) {
    const uint32_t left = 2 * at, right = left + 1;
    if (left > heap->count) return;
    // Equal children: the left one moves up.
    const uint32_t larger = right <= heap->count && items[right].cost > items[left].cost ? right : left;
    if (!(items[larger].cost > items[at].cost)) return;
    const QeDerivation t = items[at];
    items[at] = items[larger];
    items[larger] = t;
    at = larger;
  }
}

}  // namespace

int32_t takeParseNode(Context* context, QeParseNodeStore* store) {
  if (!grow(context, store->items, store->capacity, uint64_t{store->count} + 1)) return -1;
  store->items[store->count] = QeParseNode{};
  store->items[store->count].cost = kLargestFloat;
  return static_cast<int32_t>(store->count++);
}

int32_t reuseParseNode(Context*, QeParseNodeStore* store, int32_t index) {
  return index >= 0 && static_cast<uint32_t>(index) < store->count ? index : -1;
}

void popDerivation(QeDerivationHeap* heap) {
  if (!heap->count) return;
  heap->items[1] = heap->items[heap->count--];
  siftDown(heap, 1);
}

uint64_t tokenHash(const uint32_t* tokens, uint32_t count) {
  uint64_t h = 0;
  for (uint32_t i = 0; i < count; ++i) h = (timesKilo(h) + tokens[i] % kHashPrime) % kHashPrime;
  return h;
}

uint64_t concatHash(uint64_t left, uint64_t right, uint32_t rightTokens) {
  uint64_t g = left % kHashPrime;
  for (uint32_t i = 0; i < rightTokens; ++i) g = timesKilo(g);
  return (g + right % kHashPrime) % kHashPrime;
}

uint64_t combineHash(uint64_t left, uint64_t right, uint32_t rightTokens) {
  uint64_t g = (timesKilo(left % kHashPrime) + 908) % kHashPrime;
  for (uint32_t i = 0; i < rightTokens; ++i) g = timesKilo(g);
  return (g + right % kHashPrime) % kHashPrime;
}

// Every pair (i, j) of the two lists, cheapest sums kept in the heap; a node record is had before the
// element goes in, so a failure leaves the heap as it was.
int32_t combineRuleCandidates(Context* context, int32_t keepMarkers, QeParseNodeStore* store, const QeRuleBand* band,
                              QeDerivationHeap* heap, int32_t ruleTag, const QeCandidateList* left,
                              const QeCandidateList* right) {
  for (uint32_t i = 0; i < left->count; ++i) {
    for (uint32_t j = 0; j < right->count; ++j) {
      const float cost = left->entries[i].cost + right->entries[j].cost;
      if (!(cost < kLargestFloat)) continue;
      int32_t node = -1;
      if (heap->capacity == heap->count + 1) {
        if (!(cost < heap->items[1].cost)) continue;
        node = reuseParseNode(context, store, heap->items[1].node);
        popDerivation(heap);
      }
      if (node < 0) node = takeParseNode(context, store);
      if (node < 0) return 0;

      uint32_t at = ++heap->count;
      while (at > 1 && cost > heap->items[at / 2].cost) {
        heap->items[at] = heap->items[at / 2];
        at /= 2;
      }
      QeDerivation& d = heap->items[at];
      d.cost = cost;
      d.node = node;
      d.label = -1;
      d.ruleTag = ruleTag;
      d.childCount = 2;
      d.childLists[0] = left->listId;
      d.childLists[1] = right->listId;
      d.childRanks[0] = static_cast<uint8_t>(i);
      d.childRanks[1] = static_cast<uint8_t>(j);

      const QeParseNode& l = store->items[left->entries[i].node];
      const QeParseNode& r = store->items[right->entries[j].node];
      QeParseNode& n = store->items[node];
      n.combineFlags = (r.combineFlags & 0x100) | (l.combineFlags & 0x200);
      n.markers[0] = keepMarkers ? l.markers[0] : 0xFFFF;
      n.markers[1] = keepMarkers ? r.markers[1] : 0xFFFF;
      n.sizeStats[0] = l.sizeStats[0];
      n.sizeStats[1] = l.sizeStats[1];
      n.sizeStats[2] = r.sizeStats[2];
      n.sizeStats[3] = r.sizeStats[3];
      const float centre = (band->band[0] + band->band[1]) / 2;
      const float weight = l.sizeStats[3] + r.sizeStats[1];
      // A weight sum of 0 gives a band of height 0.
      const float half = weight != 0 ? 0.5f * (l.sizeStats[2] + r.sizeStats[0]) / weight : 0.0f;
      const float metrics[4] = {centre - half, centre + half, 0.0f, -1.0f};
      std::memcpy(n.metricsA, metrics, sizeof metrics);
      std::memcpy(n.metricsB, metrics, sizeof metrics);
      n.ruleValue = band->ruleValue;
      std::memcpy(n.shape, l.shape, sizeof n.shape);
      n.rightWords[0] = r.rightWords[0];
      n.rightWords[1] = r.rightWords[1];
      n.leftWord = l.leftWord;
      n.cost = kLargestFloat;
      n.cleared = 0;
      n.adjacency = (n.adjacency & 0xC00) | 0x30;
      n.tokenCount = static_cast<uint16_t>(l.tokenCount + r.tokenCount + 1);
      n.hash = combineHash(l.hash, r.hash, r.tokenCount);
    }
  }
  return 1;
}

namespace {

struct Cursor {
  int32_t point;
  int32_t fraction;  // 1/200 steps, 255 at the end of the stroke
};

// floor(position), floor(0.5 + 200 x the rest), saturating; 200 moves on to the next point.
Cursor cursorAt(double position, int32_t lastIndex) {
  Cursor c{saturateToInt32(std::floor(position)), 0};
  c.fraction = saturateToInt32(std::floor(0.5 + 200.0 * (position - c.point)));
  if (c.fraction >= 200) {
    ++c.point;
    c.fraction = 0;
  }
  if (c.point >= lastIndex && c.fraction == 0) {
    c.point = lastIndex;
    c.fraction = 255;
  }
  return c;
}

uint16_t pointWord(int32_t point) { return static_cast<uint16_t>(point < 0 ? 0 : point > 0xFFFF ? 0xFFFF : point); }

}  // namespace

InkRange convertRange(const QeMathInkComponent& component, float s, float e) {
  const double f = component.firstPoint, n = component.pointCount;
  const double l = component.lastPoint == -1 ? n - 1 : component.lastPoint;
  const double a = component.startOffset, b = component.endFraction;
  double start, end;
  if (f == l) {
    start = l + a + (b - a) * s;
    end = l + a + (b - a) * e;
  } else {
    start = s < 1 ? f + a + s * (1 - a) : f + s;
    end = e < 1 ? f + a + e * (1 - a) : f + e;
    if (end > l) end = l + (f + e - l) * b;
  }
  const int32_t lastIndex = component.pointCount - 1;
  const Cursor from = cursorAt(start, lastIndex);
  Cursor to = cursorAt(end, lastIndex);
  uint8_t toKind = QE_INK_END_INCLUSIVE;
  if (!component.endsInside && to.point == static_cast<int32_t>(l) &&
      to.fraction == saturateToInt32(std::floor(0.5 + 200.0 * b)))
    toKind = QE_INK_END_EXCLUSIVE;
  if (component.isGlyph && from.point == to.point && from.fraction == 0 && to.fraction == 0)
    to = {lastIndex, 255};
  return {static_cast<uint8_t>(component.startsInside || s != 0 ? QE_INK_START_INCLUSIVE : QE_INK_START_EXCLUSIVE),
          static_cast<uint8_t>(from.fraction),
          pointWord(from.point),
          component.stroke,
          toKind,
          static_cast<uint8_t>(to.fraction),
          pointWord(to.point),
          component.stroke};
}

void initWorkRecord(Context* context, void** record) {
  record[0] = context;
  for (int i = 1; i < 16; ++i) record[i] = nullptr;
}

}  // namespace math
