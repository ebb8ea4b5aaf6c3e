// Carries of a columnar operation: every derivation of the child over the whole span, made smaller and
// moved down (carry down) or up (carry up).
#include <cfloat>

#include "../grammar/grammar.h"
#include "build_kit.h"

namespace math {

int32_t buildCarry(Context* context, void* object, void* grammar, QeParseChart* chart, const QeParseRequest* request,
                   bool up) {
  const auto* r = static_cast<const QeMathRule*>(object);
  QeMathGrammar* g = static_cast<QeMathGrammar*>(grammar);
  const int32_t list = getList(context, grammar, r->children[0], request->span, request->listFloor, request->scale);
  if (list == -1) return 0;
  if (list < 0) return 1;
  const Layout P(g);
  const float k = P[167], d = up ? P[219] : P[220];
  const uint32_t count = chart->lists[list].entryCount;
  for (uint32_t i = 0; i < count; ++i) {
    const QeListEntry e = chart->listEntries[chart->lists[list].firstEntry + i];
    if (!keepable(chart, request, e.cost)) continue;
    QeDerivationHeap& heap = chart->heaps[request->heap];
    QeDerivation* dv = insertDerivation(context, grammar, &heap, e.cost, -1);
    if (!dv) return 0;
    dv->label = static_cast<int16_t>(e.label);
    dv->ruleTag = request->ruleTag;
    dv->childCount = 1;
    dv->childLists[0] = list;
    dv->childRanks[0] = static_cast<uint8_t>(i);
    const QeParseNode N = g->nodes.items[e.node];
    QeParseNode& n = clearNode(g, dv->node);
    n.firstIndex = N.firstIndex;
    n.lastIndex = N.lastIndex;
    std::memcpy(n.anchorX, N.anchorX, sizeof n.anchorX);
    std::memcpy(n.extent, N.extent, sizeof n.extent);
    n.adjacency = N.adjacency;
    n.sizeStats[0] = N.sizeStats[0] * k;
    n.sizeStats[1] = N.sizeStats[1] * k * k;
    n.sizeStats[2] = N.sizeStats[2] * k;
    n.sizeStats[3] = N.sizeStats[3] * k * k;
    auto shift = [&](float* to, const float* from) {
      to[0] = from[0];
      to[1] = from[1];
      to[2] = from[2] + d;
      to[3] = from[2] - (from[2] - from[3]) * k + d;
    };
    shift(n.metricsA, N.metricsA);
    shift(n.metricsB, N.metricsB);
    shift(n.metricsC, N.metricsC);
    uint64_t hash = concatHash(up ? 922 : 921, 911, 1);
    hash = concatHash(hash, N.hash, N.tokenCount);
    n.hash = concatHash(hash, 912, 1);
    n.tokenCount = static_cast<uint16_t>(N.tokenCount + 3);
  }
  return 1;
}

}  // namespace math
