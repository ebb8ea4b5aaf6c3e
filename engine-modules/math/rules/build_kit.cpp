// Heap insertion and removal for the rules' builds.
#include "build_kit.h"

#include "../grammar/grammar.h"

namespace math {

void removeAt(QeDerivationHeap* heap, uint32_t d) {
  if (d < 1 || d > heap->count) return;
  QeDerivation* items = heap->items;
  const uint32_t last = heap->count--;
  if (d == last) return;
  items[d] = items[last];
  const uint32_t n = heap->count;
  while (d > 1 && items[d / 2].cost < items[d].cost) {
    std::swap(items[d / 2], items[d]);
    d /= 2;
  }
  for (;;) {
    uint32_t child = 2 * d;
    if (child > n) break;
    if (child + 1 <= n && items[child + 1].cost > items[child].cost) ++child;
    if (!(items[d].cost < items[child].cost)) break;
    std::swap(items[d], items[child]);
    d = child;
  }
}

QeDerivation* insertDerivation(Context* context, void* grammar, QeDerivationHeap* heap, float cost, int32_t reused) {
  int32_t node;
  if (reused >= 0) {
    node = hooks::reuseNode(context, grammar, reused);
  } else if (heapFull(*heap)) {
    const int32_t root = heap->items[1].node;
    popDerivation(heap);
    node = hooks::reuseNode(context, grammar, root);
  } else {
    node = hooks::newNode(context, grammar);
  }
  if (node < 0) return nullptr;
  QeDerivation* items = heap->items;
  uint32_t i = ++heap->count;
  while (i > 1 && items[i / 2].cost < cost) {
    items[i] = items[i / 2];
    i /= 2;
  }
  std::memset(&items[i], 0, sizeof items[i]);
  items[i].cost = cost;
  items[i].node = node;
  return &items[i];
}

QeDerivation* insertByHash(Context* context, void* grammar, QeDerivationHeap* heap, float cost, uint64_t hash,
                           bool* kept) {
  *kept = false;
  int32_t reused = -1;
  const int32_t same = hooks::findDerivationByHash(context, grammar, heap, hash);
  if (same > 0) {
    if (!(cost < heap->items[same].cost)) {
      *kept = true;
      return nullptr;
    }
    reused = heap->items[same].node;
    removeAt(heap, static_cast<uint32_t>(same));
  }
  return insertDerivation(context, grammar, heap, cost, reused);
}

QeDerivation* insertPair(Context* context, void* grammar, QeDerivationHeap* heap, float cost, int32_t ruleTag,
                         int32_t firstList, uint32_t firstRank, int32_t secondList, uint32_t secondRank) {
  QeDerivation* d = insertDerivation(context, grammar, heap, cost, -1);
  if (!d) return nullptr;
  d->label = -1;
  d->ruleTag = ruleTag;
  d->childCount = 2;
  d->childLists[0] = firstList;
  d->childLists[1] = secondList;
  d->childRanks[0] = static_cast<uint8_t>(firstRank);
  d->childRanks[1] = static_cast<uint8_t>(secondRank);
  return d;
}

QeDerivation* insertTriple(Context* context, void* grammar, QeDerivationHeap* heap, float cost, int32_t ruleTag,
                           int32_t firstList, uint32_t firstRank, int32_t secondList, uint32_t secondRank,
                           int32_t thirdList, uint32_t thirdRank) {
  QeDerivation* d = insertPair(context, grammar, heap, cost, ruleTag, firstList, firstRank, secondList, secondRank);
  if (!d) return nullptr;
  d->childCount = 3;
  d->childLists[2] = thirdList;
  d->childRanks[2] = static_cast<uint8_t>(thirdRank);
  return d;
}

namespace {

// The two smallest edges seen so far.
struct Edges {
  float smallest = FLT_MAX, second = FLT_MAX;
  void add(float e) {
    if (e < smallest) {
      second = smallest;
      smallest = e;
    } else if (e < second) {
      second = e;
    }
  }
};

}  // namespace

bool rightPartEdges(Context* context, QeParseChart* chart, const QeRecognitionInput* input, int32_t f, int32_t L,
                    uint32_t& gapBase) {
  if (!grow(context, chart->gapValues, chart->gapCapacity, uint64_t{chart->gapCount} + L)) return false;
  gapBase = chart->gapCount;
  chart->gapCount += static_cast<uint32_t>(L);
  auto element = [&](int32_t i) -> const QeRecognitionElement& { return input->elements[chart->order[f + i]]; };
  float* F = chart->gapValues + gapBase;
  Edges edges;
  F[0] = FLT_MAX;
  for (int32_t k = L - 1; k >= 1; --k) {
    if (element(k).canEndSymbol) {
      float edge = element(k).box.minX;
      for (int32_t j = k - 1; j >= 0 && !element(j).canEndSymbol; --j) edge = std::min(edge, element(j).box.minX);
      edges.add(edge);
    }
    F[k] = edges.second;
  }
  return true;
}

}  // namespace math
