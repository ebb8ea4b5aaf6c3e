// The prescripts: a script written lower left of its base (ordering 3) or upper left of it (ordering 2), the
// upper one with the radical geometry for the index of a root.
#include <cfloat>

#include "../grammar/grammar.h"
#include "build_kit.h"

namespace math {
// One walk serves both: the script leads in its ordering and every split from the left is tried; the upper
// form differs in its geometry, the base's attachment level and the fit of the script's metrics.
int32_t buildPrescript(Context* context, void* object, void* grammar, QeParseChart* chart,
                       const QeParseRequest* request, bool upper) {
  const auto* r = static_cast<const QeMathRule*>(object);
  const QeRecognitionInput* input = r->input;
  QeMathGrammar* g = static_cast<QeMathGrammar*>(grammar);
  if (!input || request->span < 0 || static_cast<uint32_t>(request->span) >= chart->spanCount) return 1;
  const QeSpanRecord whole = chart->spans[request->span];
  const int32_t ordering = upper ? 2 : 3;
  const int32_t n = whole.length, f = whole.orderingFirst[ordering];
  if (n < 2 || f < 0 || request->termConstraint >= 0) return 1;
  const int32_t m = input->maxElementsPerSymbol;
  const int32_t lim = r->flags[1] ? std::min(n - 1, m) : n - 1;
  const int32_t lo = r->flags[0] ? std::max(0, n - 1 - m) : 0;
  const float s = request->scale;
  const Layout P(g);
  const float floorCost = r->transitionModel ? r->transitionFloor : 0.0f;
  auto element = [&](int32_t i) -> const QeRecognitionElement& { return input->elements[chart->order[f + i]]; };
  auto rootBelow = [&](float value) { return math::rootBelow(chart, request, value); };
  auto setOrdering = [&](int32_t span, int32_t at, int32_t length) {
    math::setOrdering(chart, span, ordering, at, length);
  };

  ChartMark mark(chart);
  bool ok = true;
  do {
    const int32_t first = appendSpans(context, chart, n);
    if (first < 0) {
      ok = false;
      break;
    }
    const uint32_t boxBase = chart->boxCount;
    if (lim > 0 && !grow(context, chart->boxList, chart->boxCapacity, uint64_t{boxBase} + static_cast<uint32_t>(lim))) {
      ok = false;
      break;
    }
    fillSuffixes(chart, input, first, f, n, 1, ordering);
    uint32_t sorted = 0;
    for (int32_t j = 0; j < lim && ok; ++j) {
      addMember(chart, first, chart->order[f + j], element(j).box);
      QeBoundingBox* boxes = chart->boxList + boxBase;
      uint32_t at = sorted;
      while (at > 0 && boxes[at - 1].minX > element(j).box.minX) {
        boxes[at] = boxes[at - 1];
        --at;
      }
      boxes[at] = element(j).box;
      chart->boxCount = boxBase + ++sorted;
      if (j < lo || !element(j).canEndSymbol) continue;
      setOrdering(first, f, j + 1);
      const int32_t baseRec = first + j + 1;
      const QeBoundingBox Pb = chart->spans[first].box, B = chart->spans[baseRec].box;
      const float h = pos(Pb.maxX - B.minX);
      const float v = upper ? pos(Pb.minY - B.minY) : pos(B.minY - Pb.minY);
      const float d = upper ? pos(Pb.maxY - (B.minY + B.maxY) / 2) : pos(B.maxY - Pb.maxY - s * P[36]);
      if (upper ? (h > s * P[86] || v > s * P[87] || d > s * P[88]) : (h > s * P[41] || v > s * P[42] || d > s * P[43]))
        continue;
      float q = 0, reach = -FLT_MAX;
      const QeBoundingBox* list = chart->boxList + boxBase;
      for (uint32_t k = 0; k < sorted; ++k) {
        if (k > 0) q = std::max(q, list[k].minX - reach);
        reach = std::max(reach, list[k].maxX);
      }
      const float G = pos(std::max(q, B.minX - Pb.maxX) - s * P[80]);
      if (G > s * P[82]) continue;
      const float A = (B.maxX - B.minX) * (B.maxY - B.minY);
      const float ratio = A > 0 ? pos(upper ? Pb.maxY - B.minY : B.maxY - Pb.minY) * pos(B.minX - Pb.maxX) / A : FLT_MAX;
      if (ratio > (upper ? P[62] : P[44])) continue;
      // gR: the radical geometry (upper form only), gP: the plain one; the lower form has only gP.
      float gR, gP;
      if (upper) {
        gR = gP = (v * P[84] + h * P[83] + d * P[85] + G * P[81]) / s;
        if (!r->flags[2]) {
          if (h > s * P[76] || v > s * P[77] || d > s * P[78]) continue;
          gP = (G * P[81] + v * P[74] + h * P[73] + d * P[75]) / s + ratio * P[54];
        }
      } else {
        gR = gP = (v * P[38] + h * P[37] + d * P[39] + G * P[81]) / s + ratio * P[40];
      }
      const float gcost = std::min(gR, gP);
      const int32_t baseList = getList(context, grammar, r->children[0], baseRec, request->listFloor, s);
      if (baseList == -1) {
        ok = false;
        break;
      }
      if (baseList <= request->listFloor) continue;
      if (rootBelow(gcost + chart->listEntries[chart->lists[baseList].firstEntry].cost + floorCost)) continue;
      const int32_t scriptList = getList(context, grammar, r->children[1], first, request->listFloor, s);
      if (scriptList == -1) {
        ok = false;
        break;
      }
      if (scriptList <= request->listFloor) continue;
      const uint32_t baseCount = chart->lists[baseList].entryCount;
      for (uint32_t x = 0; x < baseCount && ok; ++x) {
        const QeListEntry be = chart->listEntries[chart->lists[baseList].firstEntry + x];
        const QeParseNode NB = g->nodes.items[be.node];
        // A square-root base is charged the radical geometry.
        const float gb = (NB.extraFlags & 0x10) ? gR : gP;
        if (rootBelow(be.cost + gb + floorCost)) break;
        const float* t = upper ? NB.metricsA : NB.metricsB;
        const float y = upper ? levelOver(t, P[71]) : levelUnder(t, P[34]);
        const float a = be.cost + gb + (upper ? pos(Pb.maxY - y) * P[72] : pos(y - Pb.minY) * P[35]) / s;
        const uint32_t scriptCount = chart->lists[scriptList].entryCount;
        for (uint32_t z = 0; z < scriptCount; ++z) {
          const QeListEntry pe = chart->listEntries[chart->lists[scriptList].firstEntry + z];
          const QeParseNode NP = g->nodes.items[pe.node];
          const uint32_t leftBit = upper ? 0x01u : 0x40u;
          if (!adjacent(NP, NB, upper ? 0x02u : 0x80u, leftBit)) continue;
          float cost = a + pe.cost;
          if (rootBelow(cost + floorCost)) break;
          float e1, e2;
          if (upper) {
            const float* l = NP.metricsB;
            e1 = std::fabs((t[1] - l[1]) / s - (t[2] - l[2] + P[69]));
            e2 = std::fabs((t[0] - l[0]) / s - (P[69] + (t[3] - l[2]) + (l[2] - l[3]) * P[68]));
          } else {
            const float* l = NP.metricsA;
            e1 = std::fabs((t[1] - l[1]) / s - (t[2] - l[2] - P[32]));
            e2 = std::fabs((t[0] - l[0]) / s - (t[3] - l[2] - P[32] + (l[2] - l[3]) * P[31]));
          }
          cost += (e1 + e2) * (upper ? P[70] : P[33]);
          if (NP.extraFlags & 1) cost += upper ? P[79] : P[45];
          if (const QeTransitionModel* tm = r->transitionModel) {
            // The base's first character carries the script; without a row, its last one does.
            uint32_t row = attachRow(tm, NB.firstIndex);
            if (row == 0xFFFF) row = attachRow(tm, NB.lastIndex);
            cost += attachCost(tm, upper ? tm->attachMatrix : tm->preAttachMatrix, row, NP.firstIndex);
          }
          if (!keepable(chart, request, cost)) continue;
          QeDerivationHeap& heap = chart->heaps[request->heap];
          QeDerivation* dv =
              insertPair(context, grammar, &heap, cost, request->ruleTag, baseList, x, scriptList, z);
          if (!dv) {
            ok = false;
            break;
          }
          QeParseNode& nn = adoptNode(g, dv->node, NB);
          spanAcross(nn, whole.box);
          nn.extraFlags = NB.extraFlags & (upper ? 0xCD00 : 0xCE00);
          nn.adjacency = NB.adjacency & ~leftBit;
          nn.tokenCount = static_cast<uint16_t>(NB.tokenCount + NP.tokenCount + 5);
          nn.hash = structureHash(upper ? 936847 : 937871, NB, NP);
        }
      }
    }
  } while (false);
  mark.restore();
  return ok ? 1 : 0;
}

int32_t buildPresubscript(Context* context, void* object, void* grammar, QeParseChart* chart,
                          const QeParseRequest* request) {
  return buildPrescript(context, object, grammar, chart, request, false);
}

int32_t buildPresuperscript(Context* context, void* object, void* grammar, QeParseChart* chart,
                            const QeParseRequest* request) {
  return buildPrescript(context, object, grammar, chart, request, true);
}

}  // namespace math
