// Pass-through builds: the cell rule's content, and the vertical list's lines when no break is taken; each
// derivation holds its node once more.
#include "../grammar/grammar.h"
#include "build_kit.h"

namespace math {

int32_t passThrough(Context* context, int32_t symbol, void* grammar, QeParseChart* chart,
                    const QeParseRequest* request) {
  const int32_t list = getList(context, grammar, symbol, request->span, request->listFloor, request->scale);
  if (list == -1) return 0;
  if (list < 0) return 1;
  const uint32_t count = chart->lists[list].entryCount;
  for (uint32_t j = 0; j < count; ++j) {
    const QeListEntry e = chart->listEntries[chart->lists[list].firstEntry + j];
    if (!(e.cost < FLT_MAX)) continue;
    QeDerivationHeap& heap = chart->heaps[request->heap];
    if (heapFull(heap)) {
      if (!(e.cost < heap.items[1].cost)) continue;
      hooks::releaseNode(context, grammar, heap.items[1].node);
      popDerivation(&heap);
    }
    if (!hooks::acquireNode(context, grammar, e.node)) return 0;
    QeDerivation* items = heap.items;
    uint32_t i = ++heap.count;
    while (i > 1 && items[i / 2].cost < e.cost) {
      items[i] = items[i / 2];
      i /= 2;
    }
    QeDerivation& d = items[i];
    std::memset(&d, 0, sizeof d);
    d.cost = e.cost;
    d.node = e.node;
    d.label = static_cast<int16_t>(e.label);
    d.ruleTag = request->ruleTag;
    d.childCount = 1;
    d.childLists[0] = list;
    d.childRanks[0] = static_cast<uint8_t>(j);
  }
  return 1;
}

int32_t buildCell(Context* context, void* object, void* grammar, QeParseChart* chart, const QeParseRequest* request) {
  return passThrough(context, static_cast<const QeMathRule*>(object)->children[0], grammar, chart, request);
}

}  // namespace math
