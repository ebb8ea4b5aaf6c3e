// The subscript and superscript builds: a base, then a script lower right (ordering 2) or upper right
// (ordering 3) of it; one build with the vertical relation turned upside down for the superscript.
#include <cfloat>
#include <vector>

#include "../grammar/grammar.h"
#include "build_kit.h"

namespace math {
namespace {

struct Script {
  bool super;
  int ordering;
  // Parameter indices: slope, offset, alignment weight, level, level weight, overlap weight, top weight,
  // bottom weight, ratio weight, largest overlap, largest top, largest bottom, flag penalty, largest ratio.
  int slope, offset, align, level, levelWeight, overlapWeight, topWeight, bottomWeight, ratioWeight, maxOverlap,
      maxTop, maxBottom, flagPenalty, maxRatio;
  uint64_t seed;
};

constexpr Script kSubscript = {false, 2, 31, 32, 33, 34, 35, 37, 38, 39, 40, 41, 42, 43, 45, 44, 926607};
constexpr Script kSuperscript = {true, 3, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 62, 925583};

uint64_t scriptHash(uint64_t seed, const QeParseNode& base, const QeParseNode& script) {
  uint64_t h = concatHash(seed, base.hash, base.tokenCount);
  h = concatHash(h, 1823, 2);
  h = concatHash(h, script.hash, script.tokenCount);
  return concatHash(h, 912, 1);
}

int32_t buildScript(const Script& k, Context* context, void* object, void* grammar, QeParseChart* chart,
                    const QeParseRequest* request) {
  const auto* r = static_cast<const QeMathRule*>(object);
  const QeRecognitionInput* input = r->input;
  QeMathGrammar* g = static_cast<QeMathGrammar*>(grammar);
  if (!input || request->span < 0 || static_cast<uint32_t>(request->span) >= chart->spanCount) return 1;
  const QeSpanRecord whole = chart->spans[request->span];
  const int32_t L = whole.length, f = whole.orderingFirst[k.ordering];
  if (L < 2 || f < 0 || request->termConstraint >= 0) return 1;
  const bool firstTerminal = r->flags[0], secondTerminal = r->flags[1];
  const int32_t m = input->maxElementsPerSymbol;
  const float s = request->scale;
  const Layout P(g);
  const float floorCost = r->transitionModel ? r->transitionFloor : 0.0f;
  const int32_t u = secondTerminal ? std::max(0, L - 1 - m) : 0;
  auto element = [&](int32_t i) -> const QeRecognitionElement& { return input->elements[chart->order[f + i]]; };
  auto first = [&](int32_t span, int32_t at, int32_t length) {
    chart->spans[span].orderingFirst[0] = -1;
    chart->spans[span].orderingFirst[k.ordering] = at;
    chart->spans[span].length = length;
  };

  ChartMark mark(chart);
  bool ok = true;
  do {
    // Prefix records 0 .. L-2, then the script accumulator.
    int32_t base0 = -1;
    for (int32_t j = 0; j < L && ok; ++j) {
      const int32_t rec = appendSpan(context, chart, -1, 0);
      if (rec < 0) {
        ok = false;
        break;
      }
      if (j == 0) base0 = rec;
      if (j < L - 1) {
        if (j > 0) copyMembers(chart, rec, rec - 1);
        addMember(chart, rec, chart->order[f + j], element(j).box);
        first(rec, f, j + 1);
      }
    }
    if (!ok) break;
    const int32_t script = base0 + L - 1;
    const uint32_t boxBase = chart->boxCount;
    if (!grow(context, chart->boxList, chart->boxCapacity, uint64_t{boxBase} + static_cast<uint32_t>(L - 1 - u))) {
      ok = false;
      break;
    }
    uint32_t sorted = 0;
    for (int32_t i = L - 1; i >= u + 1 && ok; --i) {
      addMember(chart, script, chart->order[f + i], element(i).box);
      // The script's element boxes, sorted by minX (an equal minX goes after).
      QeBoundingBox* boxes = chart->boxList + boxBase;
      uint32_t at = sorted;
      while (at > 0 && boxes[at - 1].minX > element(i).box.minX) {
        boxes[at] = boxes[at - 1];
        --at;
      }
      boxes[at] = element(i).box;
      ++sorted;
      chart->boxCount = boxBase + sorted;
      if (firstTerminal && i > m) continue;
      if (!element(i - 1).canEndSymbol) continue;
      first(script, f + i, L - i);
      const int32_t base = base0 + i - 1;
      const QeBoundingBox B = chart->spans[base].box, T = chart->spans[script].box;
      const float h = pos(B.maxX - T.minX);
      const float v = k.super ? pos(T.minY - B.minY) : pos(B.minY - T.minY);
      const float d = k.super ? pos(T.maxY - B.maxY) : pos(B.maxY - T.maxY - s * P[36]);
      if (h > s * P[k.maxOverlap] || v > s * P[k.maxTop] || d > s * P[k.maxBottom]) continue;
      float inner = 0;
      float maxX = -FLT_MAX;
      const QeBoundingBox* boxes2 = chart->boxList + boxBase;
      for (uint32_t b = 0; b < sorted; ++b) {
        if (b > 0) inner = std::max(inner, boxes2[b].minX - maxX);
        maxX = std::max(maxX, boxes2[b].maxX);
      }
      const float G = pos(std::max(T.minX - B.maxX, inner) - s * P[59]);
      if (G > s * P[61]) continue;
      const float A = (B.maxX - B.minX) * (B.maxY - B.minY);
      const float ratio = A > 0 ? (k.super ? pos(T.maxY - B.minY) : pos(B.maxY - T.minY)) * h / A : FLT_MAX;
      if (ratio > P[k.maxRatio]) continue;
      const float excess = pos(T.minX - B.maxX) - s > 0 ? 0.5f * (pos(T.minX - B.maxX) - s) : 0.0f;
      const float c = (v * P[k.topWeight] + h * P[k.overlapWeight] + d * P[k.bottomWeight] + G * P[60] + excess) / s +
                      ratio * P[k.ratioWeight];
      if (!(c < FLT_MAX)) continue;

      const int32_t baseList = getList(context, grammar, r->children[0], base, request->listFloor, s);
      if (baseList == -1) {
        ok = false;
        break;
      }
      if (baseList <= request->listFloor) continue;
      {
        const QeDerivationHeap& heap = chart->heaps[request->heap];
        if (heapFull(heap) && heap.items[1].cost < c + chart->listEntries[chart->lists[baseList].firstEntry].cost + floorCost)
          continue;
      }
      const int32_t scriptList = getList(context, grammar, r->children[1], script, request->listFloor, s);
      if (scriptList == -1) {
        ok = false;
        break;
      }
      if (scriptList <= request->listFloor) continue;

      const uint32_t baseCount = chart->lists[baseList].entryCount;
      for (uint32_t x = 0; x < baseCount && ok; ++x) {
        const QeListEntry be = chart->listEntries[chart->lists[baseList].firstEntry + x];
        {
          const QeDerivationHeap& heap = chart->heaps[request->heap];
          if (heapFull(heap) && heap.items[1].cost < be.cost + c + floorCost) break;
        }
        const QeParseNode N1 = g->nodes.items[be.node];
        const float* b = N1.metricsB;
        const float q = P[k.level];
        const float y = k.super ? levelOver(b, q) : levelUnder(b, q);
        const float a = (k.super ? pos(T.maxY - y) : pos(y - T.minY)) * P[k.levelWeight] / s;
        const uint32_t scriptCount = chart->lists[scriptList].entryCount;
        for (uint32_t z = 0; z < scriptCount; ++z) {
          const QeListEntry se = chart->listEntries[chart->lists[scriptList].firstEntry + z];
          const QeParseNode N2 = g->nodes.items[se.node];
          const uint32_t right = k.super ? 2 : 0x80, left = k.super ? 1 : 0x40;
          if (!adjacent(N1, N2, right, left) || (N2.adjacency & 8)) continue;
          float t = be.cost + c + a + se.cost;
          {
            const QeDerivationHeap& heap = chart->heaps[request->heap];
            if (heapFull(heap) && heap.items[1].cost < t + floorCost) break;
          }
          const float* al = N2.metricsA;
          const float* ref = k.super ? N1.metricsC : N1.metricsB;
          float e1, e2;
          if (!k.super) {
            e1 = std::fabs((ref[1] - al[1]) / s - (ref[2] - al[2] - P[k.offset]));
            e2 = std::fabs((ref[0] - al[0]) / s - (ref[3] - al[2] - P[k.offset] + (al[2] - al[3]) * P[k.slope]));
          } else {
            e1 = std::fabs((ref[1] - al[1]) / s - (ref[2] - al[2] + P[k.offset]));
            e2 = std::fabs((ref[0] - al[0]) / s - (P[k.offset] + ref[3] - al[2] + (al[2] - al[3]) * P[k.slope]));
          }
          t += (e1 + e2) * P[k.align];
          if (N2.extraFlags & 1) t += P[k.flagPenalty];
          Indices ix;
          if (const QeTransitionModel* tm = r->transitionModel) {
            // The script hangs on the base's last character and ends its own run of characters.
            const uint32_t row = attachRow(tm, N1.lastIndex);
            t += attachCost(tm, k.super ? tm->attachMatrix : tm->lowerAttachMatrix, row, N2.firstIndex) +
                 transitionCost(tm, N2.lastIndex, k.super ? tm->endColumn : tm->lowerEndColumn);
            ix = baseIndices(tm, false, be.label, N1, k.super ? tm->labelIndex : tm->lowerLabelIndex, row);
          }
          if (!keepable(chart, request, t)) continue;
          QeDerivationHeap& heap = chart->heaps[request->heap];
          QeDerivation* dv =
              insertPair(context, grammar, &heap, t, request->ruleTag, baseList, x, scriptList, z);
          if (!dv) {
            ok = false;
            break;
          }
          QeParseNode& n = clearNode(g, dv->node);
          std::memcpy(n.sizeStats, N1.sizeStats, sizeof n.sizeStats);
          std::memcpy(n.metricsA, N1.metricsA, sizeof n.metricsA);
          std::memcpy(n.metricsB, N1.metricsB, sizeof n.metricsB);
          std::memcpy(n.metricsC, k.super ? N2.metricsC : N1.metricsC, sizeof n.metricsC);
          const QeBoundingBox sb = whole.box;
          n.anchorX[0] = sb.minX;
          n.anchorX[1] = N1.anchorX[1];
          n.markFlags = N1.markFlags;
          n.extent[0] = n.extent[2] = sb.minX;
          n.extent[1] = n.extent[3] = sb.maxX;
          n.extraFlags = N1.extraFlags & (k.super ? 0xCD00u : 0xCE00u);
          n.adjacency = N1.adjacency & ~(k.super ? 2u : 0x80u);
          n.firstIndex = ix.first;
          n.lastIndex = ix.last;
          n.tokenCount = static_cast<uint16_t>(N1.tokenCount + N2.tokenCount + 5);
          n.hash = scriptHash(k.seed, N1, N2);
        }
      }
    }
  } while (false);
  mark.restore();
  return ok ? 1 : 0;
}

}  // namespace

int32_t buildSubscript(Context* c, void* rule, void* grammar, QeParseChart* chart, const QeParseRequest* request) {
  return buildScript(kSubscript, c, rule, grammar, chart, request);
}
int32_t buildSuperscript(Context* c, void* rule, void* grammar, QeParseChart* chart, const QeParseRequest* request) {
  return buildScript(kSuperscript, c, rule, grammar, chart, request);
}

}  // namespace math
