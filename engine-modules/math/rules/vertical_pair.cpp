// The vertical pair: a top part above a bottom part, one pass in ordering 1 and, when that pass went through
// all its splits, a second in ordering 18 (writing order) for a bottom written left of the top's end.
#include <cfloat>

#include "../grammar/grammar.h"
#include "build_kit.h"

namespace math {
namespace {

struct Pass {
  Context* context;
  const QeMathRule* r;
  QeMathGrammar* g;
  void* grammar;
  QeParseChart* chart;
  const QeParseRequest* request;
  const QeRecognitionInput* input;
  QeSpanRecord whole;
  Layout P;
  float floorCost;

  bool rootBelow(float value) const {
    const QeDerivationHeap& h = chart->heaps[request->heap];
    return heapFull(h) && h.items[1].cost < value;
  }

  bool combine(int32_t topList, int32_t bottomList, float gcost) {
    const float W = request->scale;
    const uint32_t topCount = chart->lists[topList].entryCount;
    for (uint32_t i = 0; i < topCount; ++i) {
      const QeListEntry te = chart->listEntries[chart->lists[topList].firstEntry + i];
      const QeParseNode T = g->nodes.items[te.node];
      const float c1 = te.cost + ((T.extraFlags & 0x8) ? P[124] : 0.0f);
      if (rootBelow(c1 + gcost + floorCost)) break;
      const uint32_t bottomCount = chart->lists[bottomList].entryCount;
      for (uint32_t j = 0; j < bottomCount; ++j) {
        const QeListEntry be = chart->listEntries[chart->lists[bottomList].firstEntry + j];
        const QeParseNode B = g->nodes.items[be.node];
        const float wT = T.extent[3] - T.extent[2], wB = B.extent[1] - B.extent[0];
        const float o = std::min(T.extent[3], B.extent[1]) - std::max(T.extent[2], B.extent[0]);
        const float n = std::min(wT, wB);
        const float reference = W * P[125];
        const float F = std::max(P[126], std::min(1.0f, reference > 0 ? std::max(wT, wB) / reference : 1.0f));
        const float softened = n + W * P[122];
        const float U = softened != 0 ? (n - o) / softened : 0.0f;
        float cost = c1 + be.cost + gcost * F + U * P[123] + ((B.extraFlags & 0x8) ? P[124] : 0.0f);
        if (rootBelow(cost + floorCost)) break;
        cost += transitionCost(r->transitionModel, T.lastIndex, B.firstIndex);
        if (!keepable(chart, request, cost)) continue;
        QeDerivationHeap& heap = chart->heaps[request->heap];
        QeDerivation* d = insertPair(context, grammar, &heap, cost, request->ruleTag, topList, i, bottomList, j);
        if (!d) return false;
        QeParseNode& nn = g->nodes.items[d->node];
        const uint8_t refs = nn.refCount;
        const uint32_t adjacency = nn.adjacency;
        std::memset(&nn, 0, sizeof nn);
        nn.refCount = refs;
        const float c = (whole.box.minY + whole.box.maxY) / 2;
        const float weight = T.sizeStats[3] + B.sizeStats[1];
        const float s = weight != 0 ? (T.sizeStats[2] + B.sizeStats[0]) / weight * 0.5f : 0.0f;
        nn.sizeStats[0] = T.sizeStats[0];
        nn.sizeStats[1] = T.sizeStats[1];
        nn.sizeStats[2] = B.sizeStats[2];
        nn.sizeStats[3] = B.sizeStats[3];
        const float metrics[4] = {c - s, c + s, 0, -1.0f};
        std::memcpy(nn.metricsA, metrics, sizeof metrics);
        std::memcpy(nn.metricsB, metrics, sizeof metrics);
        nn.anchorX[0] = whole.box.minX;
        nn.anchorX[1] = FLT_MAX;
        std::memcpy(nn.metricsC, T.metricsC, sizeof nn.metricsC);
        nn.extent[0] = T.extent[0];
        nn.extent[1] = T.extent[1];
        nn.extent[2] = B.extent[2];
        nn.extent[3] = B.extent[3];
        nn.extraFlags = (B.extraFlags & 0x100) | (T.extraFlags & 0x200);
        nn.adjacency = (adjacency & 0xC00) | 0x30;
        nn.firstIndex = r->transitionModel ? T.firstIndex : 0xFFFF;
        nn.lastIndex = r->transitionModel ? B.lastIndex : 0xFFFF;
        nn.tokenCount = static_cast<uint16_t>(T.tokenCount + B.tokenCount + 1);
        nn.hash = combineHash(T.hash, B.hash, B.tokenCount);
      }
    }
    return true;
  }

  // One pass in ordering k; false on failure, *complete when every split was gone through.
  bool run(int k, bool* complete) {
    *complete = false;
    const int32_t L = whole.length, f = whole.orderingFirst[k];
    if (f < 0) return true;
    const float W = request->scale;
    const int32_t m = input->maxElementsPerSymbol, t = L - 1;
    const int32_t maxTop = r->flags[0] ? std::min(t, m) : t;
    const int32_t minSplit = r->flags[1] ? std::max(0, t - m) : 0;
    auto element = [&](int32_t i) -> const QeRecognitionElement& { return input->elements[chart->order[f + i]]; };
    ChartMark mark(chart);
    bool ok = true;
    do {
      const int32_t first = appendSpans(context, chart, L);
      if (first < 0) {
        ok = false;
        break;
      }
      // Record p (p >= 1) is the suffix from position p; record 0 the top.
      fillSuffixes(chart, input, first, f, L, 1, k);
      // Element groups: a running box closed after each element that may end a symbol.
      const uint32_t boxBase = chart->boxCount, groupBase = chart->groupCount;
      if (!grow(context, chart->boxList, chart->boxCapacity, uint64_t{boxBase} + static_cast<uint32_t>(L)) ||
          !grow(context, chart->groupIndices, chart->groupCapacity, uint64_t{groupBase} + static_cast<uint32_t>(L))) {
        ok = false;
        break;
      }
      QeBoundingBox running{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
      uint32_t groups = 0;
      for (int32_t p = 0; p < L; ++p) {
        chart->groupIndices[groupBase + static_cast<uint32_t>(p)] = static_cast<int32_t>(groups);
        const QeBoundingBox& b = element(p).box;
        running = {std::min(running.minX, b.minX), std::min(running.minY, b.minY), std::max(running.maxX, b.maxX),
                   std::max(running.maxY, b.maxY)};
        if (element(p).canEndSymbol) {
          chart->boxList[boxBase + groups++] = running;
          running = {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
        }
      }
      if (running.minX != FLT_MAX) chart->boxList[boxBase + groups++] = running;
      chart->boxCount = boxBase + groups;
      chart->groupCount = groupBase + static_cast<uint32_t>(L);
      auto group = [&](int32_t p) {
        return chart->boxList[boxBase + static_cast<uint32_t>(chart->groupIndices[groupBase + static_cast<uint32_t>(p)])];
      };
      const int32_t top = first;
      for (int32_t S = 1; S <= maxTop && ok; ++S) {
        addMember(chart, top, chart->order[f + S - 1], element(S - 1).box);
        if (S - 1 < minSplit || !element(S - 1).canEndSymbol) continue;
        chart->spans[top].orderingFirst[0] = -1;
        chart->spans[top].orderingFirst[k] = f;
        chart->spans[top].length = S;
        const int32_t bottom = first + S;
        const QeBoundingBox gT = group(S - 1), gB = group(S);
        if (k == 18 && !(gT.minX >= gB.maxX)) continue;
        if (((gB.minY + gB.maxY) / 2 - (gT.minY + gT.maxY) / 2) / W < P[121]) continue;
        const QeBoundingBox T = chart->spans[top].box, B = chart->spans[bottom].box;
        if (T.minY > B.minY || T.maxY > B.maxY) continue;
        float horizontal = 0;
        if (!r->flags[2]) {
          const float o = std::min(T.maxX, B.maxX) - std::max(T.minX, B.minX);
          const float n = std::min(T.maxX - T.minX, B.maxX - B.minX);
          if (o < 0) {
            horizontal = P[128];
          } else {
            const float vanish = W * P[155];
            const float e = vanish > 0 ? std::max(0.0f, (vanish - o) / vanish) : 0.0f;
            const float soft = n + W * P[127];
            const float rr = soft != 0 ? 1 - (W * P[127] + o) / soft : 0.0f;
            horizontal = P[128] * std::min(e, rr);
          }
        }
        const float d = T.maxY - B.minY, x = (d - W * P[118]) / W;
        const float vertical = d < W * P[118] ? std::max(0.0f, P[117] + x * P[119]) : P[117] + x * P[120];
        const float gcost = horizontal + vertical;
        const int32_t topList = getList(context, grammar, r->children[0], top, request->listFloor, W);
        if (topList == -1) {
          ok = false;
          break;
        }
        if (topList <= request->listFloor) continue;
        if (rootBelow(gcost + chart->listEntries[chart->lists[topList].firstEntry].cost + floorCost)) continue;
        const int32_t bottomList = getList(context, grammar, r->children[1], bottom, request->listFloor, W);
        if (bottomList == -1) {
          ok = false;
          break;
        }
        if (bottomList <= request->listFloor) continue;
        if (!combine(topList, bottomList, gcost)) ok = false;
      }
      *complete = ok;
    } while (false);
    mark.restore();
    return ok;
  }
};

}  // namespace

int32_t buildVerticalPair(Context* context, void* object, void* grammar, QeParseChart* chart,
                          const QeParseRequest* request) {
  const auto* r = static_cast<const QeMathRule*>(object);
  if (!r->input || request->span < 0 || static_cast<uint32_t>(request->span) >= chart->spanCount) return 1;
  const QeSpanRecord whole = chart->spans[request->span];
  if (whole.length < 2 || request->termConstraint >= 0) return 1;
  QeMathGrammar* g = static_cast<QeMathGrammar*>(grammar);
  Pass pass{context, r, g, grammar, chart, request, r->input, whole, Layout(g),
            r->transitionModel ? r->transitionFloor : 0.0f};
  bool complete = false;
  if (!pass.run(1, &complete)) return 0;
  if (complete && !pass.run(18, &complete)) return 0;
  return 1;
}

}  // namespace math
