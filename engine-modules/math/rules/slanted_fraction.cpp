// The slanted fraction: numerator, slash and denominator one after another in ordering 2; its node hashes
// like the fraction's.
#include <cfloat>
#include <vector>

#include "../grammar/grammar.h"
#include "build_kit.h"

namespace math {
int32_t buildSlantedFraction(Context* context, void* object, void* grammar, QeParseChart* chart,
                             const QeParseRequest* request) {
  const auto* r = static_cast<const QeMathRule*>(object);
  const QeRecognitionInput* input = r->input;
  QeMathGrammar* g = static_cast<QeMathGrammar*>(grammar);
  if (!input || request->span < 0 || static_cast<uint32_t>(request->span) >= chart->spanCount) return 1;
  const QeSpanRecord whole = chart->spans[request->span];
  const int32_t n = whole.length, f = whole.orderingFirst[2], f4 = whole.orderingFirst[4];
  if (n < 3 || f < 0 || f4 < 0 || request->termConstraint >= 0) return 1;
  const int32_t sc = request->structureConstraint;
  if (sc == -1) return 1;
  if (sc >= 0 && (static_cast<uint32_t>(sc) >= input->constraintCount || input->constraints[sc].kind != 4)) return 1;
  const bool slashTerminal = r->flags[0], numeratorTerminal = r->flags[1], denominatorTerminal = r->flags[2];
  const int32_t m = input->maxElementsPerSymbol;
  const float s = request->scale;
  const Layout P(g);
  const float floorCost = r->transitionModel ? r->transitionFloor : 0.0f;
  auto element = [&](int32_t i) -> const QeRecognitionElement& { return input->elements[chart->order[f + i]]; };
  auto rootBelow = [&](float value) { return math::rootBelow(chart, request, value); };
  auto setOrdering = [&](int32_t span, int32_t at, int32_t length) {
    math::setOrdering(chart, span, 2, at, length);
  };

  // 4. The widest horizontal gap between the span's elements, in ordering 4.
  float W = 0, reach = -FLT_MAX;
  for (int32_t i = 0; i < n; ++i) {
    const QeBoundingBox& b = input->elements[chart->order[f4 + i]].box;
    if (i > 0) W = std::max(W, pos(b.minX - reach));
    reach = std::max(reach, b.maxX);
  }
  if (W > 2 * s) return 1;
  const float q = W / s >= 0.6f ? (W / s - 0.6f) * 0.5f : 0.0f;
  const int32_t ymax = numeratorTerminal ? std::min(n - 2, m) : n - 2;
  if (ymax <= 0) return 1;

  ChartMark mark(chart);
  bool ok = true;
  do {
    // Record 0 the numerator, 1 the slash, k >= 2 the suffix of positions k .. n-1.
    const int32_t first = appendSpans(context, chart, n);
    if (first < 0) {
      ok = false;
      break;
    }
    fillSuffixes(chart, input, first, f, n, 2, 2);
    const int32_t numRec = first, slashRec = first + 1;
    for (int32_t y = 1; y <= ymax && ok; ++y) {
      addMember(chart, numRec, chart->order[f + y - 1], element(y - 1).box);
      const int32_t lo = denominatorTerminal ? std::max(y, n - 1 - m) : y;
      const int32_t hi = slashTerminal ? std::min(y + m, n - 1) : n - 1;
      if (!(lo < hi) || !element(y - 1).canEndSymbol) continue;
      setOrdering(numRec, f, y);
      std::memset(chart->memberBits + chart->spans[slashRec].memberOffset, 0, chart->memberWords * sizeof(uint32_t));
      chart->spans[slashRec].box = {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
      for (int32_t j = y; j < hi && ok; ++j) {
        addMember(chart, slashRec, chart->order[f + j], element(j).box);
        if (j < lo || !element(j).canEndSymbol) continue;
        setOrdering(slashRec, f + y, j - y + 1);
        const int32_t denRec = first + j + 1;
        const QeBoundingBox N = chart->spans[numRec].box, L = chart->spans[slashRec].box, D = chart->spans[denRec].box;
        const float a = (pos(N.maxX - L.maxX) + pos(L.minX - D.minX)) / s;
        if (a > 0.25f) continue;
        const float v = (pos(L.minY - N.maxY) + pos(D.minY - L.maxY)) / s;
        if (v > 0.5f) continue;
        const float gcost =
            5 * a + 0.2f * (pos((L.maxX - N.maxX) / s - 1.5f) + pos((D.minX - L.minX) / s - 1.5f)) + 2 * v + q;

        const int32_t slashList = getList(context, grammar, r->children[0], slashRec, request->listFloor, s);
        if (slashList == -1) {
          ok = false;
          break;
        }
        if (slashList <= request->listFloor) continue;
        const float bestSlash = chart->listEntries[chart->lists[slashList].firstEntry].cost;
        if (rootBelow(bestSlash + gcost + floorCost)) continue;
        const int32_t numList = getList(context, grammar, r->children[1], numRec, request->listFloor, s);
        if (numList == -1) {
          ok = false;
          break;
        }
        if (numList <= request->listFloor) continue;
        if (rootBelow(bestSlash + chart->listEntries[chart->lists[numList].firstEntry].cost + gcost + floorCost)) continue;
        const int32_t denList = getList(context, grammar, r->children[2], denRec, request->listFloor, s);
        if (denList == -1) {
          ok = false;
          break;
        }
        if (denList <= request->listFloor) continue;

        const uint32_t numCount = chart->lists[numList].entryCount;
        for (uint32_t x = 0; x < numCount && ok; ++x) {
          const QeListEntry ne = chart->listEntries[chart->lists[numList].firstEntry + x];
          if (rootBelow(ne.cost + gcost + floorCost)) break;
          const QeParseNode NN = g->nodes.items[ne.node];
          const uint32_t slashCount = chart->lists[slashList].entryCount;
          for (uint32_t w = 0; w < slashCount && ok; ++w) {
            const QeListEntry se = chart->listEntries[chart->lists[slashList].firstEntry + w];
            if (rootBelow(ne.cost + se.cost + gcost + floorCost)) continue;
            const QeParseNode NS = g->nodes.items[se.node];
            const uint32_t denCount = chart->lists[denList].entryCount;
            for (uint32_t z = 0; z < denCount; ++z) {
              const QeListEntry de = chart->listEntries[chart->lists[denList].firstEntry + z];
              if (rootBelow(ne.cost + se.cost + de.cost + gcost + floorCost)) break;
              const QeParseNode ND = g->nodes.items[de.node];
              const float* p = NN.metricsB;
              const float* d = ND.metricsA;
              float e = ((p[1] - d[1]) / s - (p[2] - d[2] - 3)) + ((p[0] - d[0]) / s - (p[3] - d[3] - 3));
              if (e < 0) e = 0;
              else if (request->listFloor != -3 && e > 4.8f) continue;
              // A size ratio over a zero weight adds nothing rather than NaN.
              const float rn = NN.sizeStats[1] != 0 ? NN.sizeStats[0] / NN.sizeStats[1] : 0;
              const float rd = ND.sizeStats[1] != 0 ? ND.sizeStats[0] / ND.sizeStats[1] : 0;
              const float z2 = std::fabs((rn - rd) / s);
              float t = ne.cost + se.cost + de.cost + gcost + 0.2f * e + 0.8f * z2;
              if ((NN.extraFlags & 1) || (ND.extraFlags & 1)) t += P[116];
              if (const QeTransitionModel* tm = r->transitionModel)
                t += transitionCost(tm, tm->numeratorContext, NN.firstIndex) +
                     transitionCost(tm, NN.lastIndex, tm->numeratorContext) +
                     transitionCost(tm, tm->denominatorContext, ND.firstIndex) +
                     transitionCost(tm, ND.lastIndex, tm->denominatorContext);
              if (!keepable(chart, request, t)) continue;
              QeDerivationHeap& heap = chart->heaps[request->heap];
              QeDerivation* dv = insertTriple(context, grammar, &heap, t, request->ruleTag,
                  slashList, w, numList, x, denList, z);
              if (!dv) {
                ok = false;
                break;
              }
              QeParseNode& nn = clearNode(g, dv->node);
              for (int k = 0; k < 4; ++k) nn.sizeStats[k] = NN.sizeStats[k] + ND.sizeStats[k];
              const float b = NN.metricsA[2] - 1.2f;
              const float ma[4] = {NN.metricsA[0], NN.metricsA[1], b, b + (NN.metricsA[3] - NN.metricsA[2]) * 0.45f};
              const float c = ND.metricsB[2];
              const float mb[4] = {ND.metricsB[0], ND.metricsB[1], c, c + (ND.metricsB[3] - c) * 0.45f};
              std::memcpy(nn.metricsA, ma, sizeof ma);
              std::memcpy(nn.metricsB, mb, sizeof mb);
              nn.anchorX[0] = whole.box.minX;
              nn.anchorX[1] = ND.anchorX[1];
              std::memcpy(nn.metricsC, NN.metricsC, sizeof nn.metricsC);
              nn.extent[0] = nn.extent[2] = whole.box.minX;
              nn.extent[1] = nn.extent[3] = whole.box.maxX;
              nn.extraFlags = NS.extraFlags & 0xC00;
              nn.markFlags = NS.markFlags;
              nn.adjacency = NS.adjacency;
              nn.firstIndex = NN.firstIndex;
              nn.lastIndex = ND.lastIndex;
              nn.tokenCount = static_cast<uint16_t>(NN.tokenCount + ND.tokenCount + 5);
              nn.hash = structureHash(922511, NN, ND);
            }
          }
        }
      }
    }
  } while (false);
  mark.restore();
  return ok ? 1 : 0;
}

}  // namespace math
