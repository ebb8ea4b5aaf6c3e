// The left fence: an opening glyph followed by its content, with no closing glyph (ordering 0).
#include <cfloat>

#include "../grammar/grammar.h"
#include "build_kit.h"

namespace math {
int32_t buildLeftFence(Context* context, void* object, void* grammar, QeParseChart* chart,
                       const QeParseRequest* request) {
  const auto* r = static_cast<const QeMathRule*>(object);
  const QeRecognitionInput* input = r->input;
  QeMathGrammar* g = static_cast<QeMathGrammar*>(grammar);
  if (!input || request->span < 0 || static_cast<uint32_t>(request->span) >= chart->spanCount) return 1;
  const QeSpanRecord whole = chart->spans[request->span];
  const int32_t L = whole.length, f = whole.orderingFirst[0];
  if (L < 2 || f < 0 || request->termConstraint >= 0 || request->structureConstraint >= 0) return 1;
  const bool contentTerminal = r->flags[0], openTerminal = r->flags[1];
  const int32_t m = input->maxElementsPerSymbol;
  const float s = request->scale;
  const Layout P(g);
  const float floorCost = r->transitionModel ? r->transitionFloor : 0.0f;
  auto element = [&](int32_t i) -> const QeRecognitionElement& { return input->elements[chart->order[f + i]]; };
  auto rootBelow = [&](float value) { return math::rootBelow(chart, request, value); };

  ChartMark mark(chart);
  bool ok = true;
  do {
    const int32_t first = appendSpans(context, chart, L + 1);
    if (first < 0) {
      ok = false;
      break;
    }
    fillSuffixes(chart, input, first, f, L, 1, 0);
    const int32_t J = openTerminal ? std::min(L - 1, m) : L - 1;
    for (int32_t j = 1; j <= J && ok; ++j) {
      addMember(chart, first, chart->order[f + j - 1], element(j - 1).box);
      if (!element(j - 1).canEndSymbol || (contentTerminal && j - 1 < L - 1 - m)) continue;
      chart->spans[first].orderingFirst[0] = f;
      chart->spans[first].length = j;
      const int32_t contentRec = first + j;
      const QeBoundingBox O = chart->spans[first].box, C = chart->spans[contentRec].box;
      const float oO = pos(O.maxX - C.minX);
      if (oO > s * P[15]) continue;
      const float b = P[10];
      if (O.minY > (1 - b) * C.maxY + b * C.minY || O.maxY < (1 - b) * C.minY + b * C.maxY) continue;
      const float g1 = pos(O.minY - C.minY), g2 = pos(C.maxY - O.maxY);
      if (g1 > s * P[16] || g2 > s * P[16]) continue;
      const float gcost = (0.625f * (g1 + g2) + P[12] * oO) / s + P[11];
      const int32_t openList = getList(context, grammar, r->children[1], first, request->listFloor, s);
      if (openList == -1) {
        ok = false;
        break;
      }
      if (openList <= request->listFloor) continue;
      const int32_t contentList = getList(context, grammar, r->children[0], contentRec, request->listFloor, s);
      if (contentList == -1) {
        ok = false;
        break;
      }
      if (contentList <= request->listFloor) continue;
      if (rootBelow(gcost + chart->listEntries[chart->lists[openList].firstEntry].cost + floorCost)) continue;
      const uint32_t openCount = chart->lists[openList].entryCount;
      for (uint32_t x = 0; x < openCount && ok; ++x) {
        const QeListEntry oe = chart->listEntries[chart->lists[openList].firstEntry + x];
        const float a = oe.cost + gcost;
        if (rootBelow(a + floorCost)) break;
        const QeParseNode NO = g->nodes.items[oe.node];
        const uint32_t contentCount = chart->lists[contentList].entryCount;
        for (uint32_t z = 0; z < contentCount; ++z) {
          const QeListEntry ce = chart->listEntries[chart->lists[contentList].firstEntry + z];
          const QeParseNode NC = g->nodes.items[ce.node];
          if (!adjacent(NO, NC, 0x28, 0x14)) continue;
          const QeTransitionModel* model = r->transitionModel;
          uint16_t open = 0xFFFF;
          if (model && model->openIndex && oe.label < model->alphabetSize) open = model->openIndex[oe.label];
          const float t = a + ce.cost + transitionCost(model, open, NC.firstIndex);
          if (!keepable(chart, request, t)) continue;
          QeDerivationHeap& heap = chart->heaps[request->heap];
          QeDerivation* d =
              insertPair(context, grammar, &heap, t, request->ruleTag, contentList, z, openList, x);
          if (!d) {
            ok = false;
            break;
          }
          QeParseNode& nn = clearNode(g, d->node);
          nn.extraFlags = NC.extraFlags & 0xA700;
          nn.firstIndex = open;
          nn.lastIndex = NC.lastIndex;
          std::memcpy(nn.sizeStats, NC.sizeStats, sizeof nn.sizeStats);
          std::memcpy(nn.metricsA, NC.metricsA, sizeof nn.metricsA);
          std::memcpy(nn.metricsB, NC.metricsB, sizeof nn.metricsB);
          std::memcpy(nn.metricsC, NC.metricsC, sizeof nn.metricsC);
          nn.markFlags = NC.markFlags;
          nn.anchorX[0] = whole.box.minX;
          nn.anchorX[1] = NC.anchorX[1];
          nn.extent[0] = nn.extent[2] = whole.box.minX;
          nn.extent[1] = nn.extent[3] = whole.box.maxX;
          nn.adjacency = (NC.adjacency & 0x8AA) | (NO.adjacency & 0x455);
          uint64_t hash = concatHash(905, NO.hash, NO.tokenCount);
          hash = concatHash(hash, NC.hash, NC.tokenCount);
          hash = concatHash(hash, 906, 1);
          nn.hash = concatHash(hash, 907, 1);
          nn.tokenCount = static_cast<uint16_t>(NO.tokenCount + NC.tokenCount + 3);
        }
      }
    }
  } while (false);
  mark.restore();
  return ok ? 1 : 0;
}

}  // namespace math
