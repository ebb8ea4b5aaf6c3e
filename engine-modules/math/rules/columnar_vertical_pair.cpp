// The columnar vertical pair's build: two rows of a columnar operation, the upper one written above the
// lower one (ordering 1), scored by their overlap, the top's compactness, and row alignment or sizes.
#include <cfloat>

#include "../grammar/grammar.h"
#include "build_kit.h"

namespace math {
int32_t buildColumnarVerticalPair(Context* context, void* object, void* grammar, QeParseChart* chart,
                                  const QeParseRequest* request) {
  const auto* r = static_cast<const QeMathRule*>(object);
  const QeRecognitionInput* input = r->input;
  QeMathGrammar* g = static_cast<QeMathGrammar*>(grammar);
  if (!input || request->span < 0 || static_cast<uint32_t>(request->span) >= chart->spanCount) return 1;
  const QeSpanRecord whole = chart->spans[request->span];
  const int32_t n = whole.length, f = whole.orderingFirst[1];
  if (n < 2 || f < 0 || request->termConstraint >= 0 || request->structureConstraint >= 0) return 1;
  const bool topTerminal = r->flags[0], bottomTerminal = r->flags[1], alt = r->flags[2], ignoreLeft = r->flags[3];
  const int32_t m = input->maxElementsPerSymbol;
  const int32_t lim = topTerminal ? std::min(n - 1, m) : n - 1;
  if (lim <= 0) return 1;
  const int32_t lo = bottomTerminal ? std::max(0, n - 1 - m) : 0;
  const float s = request->scale;
  const Layout P(g);
  auto element = [&](int32_t i) -> const QeRecognitionElement& { return input->elements[chart->order[f + i]]; };
  auto setOrdering = [&](int32_t span, int32_t at, int32_t length) {
    math::setOrdering(chart, span, 1, at, length);
  };
  auto rootBelow = [&](float value) { return math::rootBelow(chart, request, value); };

  ChartMark mark(chart);
  bool ok = true, failed = false;
  do {
    const int32_t first = appendSpans(context, chart, n);
    if (first < 0) {
      ok = false;
      break;
    }
    const uint32_t boxBase = chart->boxCount;
    if (topTerminal) {
      if (!grow(context, chart->boxList, chart->boxCapacity, uint64_t{boxBase} + static_cast<uint32_t>(m))) {
        ok = false;
        break;
      }
      chart->boxCount = boxBase + static_cast<uint32_t>(m);
    }
    fillSuffixes(chart, input, first, f, n, 1, 1);
    uint32_t sorted = 0;
    QeBoundingBox pending = {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    float previousBottom = -FLT_MAX, gaps = 0;
    for (int32_t i = 1; i <= lim && ok; ++i) {
      const QeRecognitionElement& e = element(i - 1);
      addMember(chart, first, chart->order[f + i - 1], e.box);
      if (topTerminal) {
        if (e.canEndSymbol) {
          QeBoundingBox* boxes = chart->boxList + boxBase;
          uint32_t at = sorted;
          while (at > 0 && boxes[at - 1].minX > e.box.minX) {
            boxes[at] = boxes[at - 1];
            --at;
          }
          boxes[at] = e.box;
          ++sorted;
          if (previousBottom != -FLT_MAX) gaps += pos(pending.minY - previousBottom);
          previousBottom = pending.maxY;
          pending = {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
        } else {
          pending.minX = std::min(pending.minX, e.box.minX);
          pending.minY = std::min(pending.minY, e.box.minY);
          pending.maxX = std::max(pending.maxX, e.box.maxX);
          pending.maxY = std::max(pending.maxY, e.box.maxY);
        }
      }
      if (i - 1 < lo) continue;
      setOrdering(first, f, i);
      const int32_t bottomRec = first + i;
      const QeBoundingBox T = chart->spans[first].box, B = chart->spans[bottomRec].box;
      const float o = pos(T.maxY - B.minY + s * P[alt ? 181 : 180]);
      if (o > s * P[183]) continue;
      float spread = 0;
      if (topTerminal && sorted >= 1) {
        const QeBoundingBox* boxes = chart->boxList + boxBase;
        float w = 0, maxX = boxes[0].maxX;
        for (uint32_t k = 1; k < sorted; ++k) {
          w += std::fabs(boxes[k].minX - maxX);
          maxX = std::max(maxX, boxes[k].maxX);
        }
        spread = w + gaps;
        if (spread > s * P[185]) continue;
      }
      const float c = (P[184] * spread + P[182] * o) / s;

      const int32_t topList = getList(context, grammar, r->children[0], first, request->listFloor, s);
      if (topList == -1) {
        ok = false;
        break;
      }
      if (topList <= request->listFloor) continue;
      if (rootBelow(c + chart->listEntries[chart->lists[topList].firstEntry].cost)) continue;
      const int32_t bottomList = getList(context, grammar, r->children[1], bottomRec, request->listFloor, s);
      if (bottomList == -1) {
        ok = false;
        break;
      }
      if (bottomList <= request->listFloor) continue;

      const uint32_t topCount = chart->lists[topList].entryCount;
      for (uint32_t x = 0; x < topCount; ++x) {
        const QeListEntry te = chart->listEntries[chart->lists[topList].firstEntry + x];
        if (rootBelow(te.cost + c)) break;
        const QeParseNode NT = g->nodes.items[te.node];
        const uint32_t bottomCount = chart->lists[bottomList].entryCount;
        for (uint32_t y = 0; y < bottomCount; ++y) {
          const QeListEntry be = chart->listEntries[chart->lists[bottomList].firstEntry + y];
          const QeParseNode NB = g->nodes.items[be.node];
          if (!(NT.extraFlags & 0x88) && !(NB.extraFlags & 0x88) &&
              (T.maxY > (B.minY + B.maxY) / 2 || B.minY < (T.minY + T.maxY) / 2))
            continue;
          float t = te.cost + be.cost + c;
          if (rootBelow(t)) break;
          if (NT.extraFlags & 0x88) {
            const float d1 = ignoreLeft ? 0.0f : pos(NT.extent[2] - NB.extent[0] - s * P[177]);
            const float d2 = pos(NB.extent[1] - NT.extent[3] - s * P[177]);
            if (d1 + d2 > s * P[179]) continue;
            t += (d1 + d2) * P[178] / s;
          } else if (!(NB.extraFlags & 0x48)) {
            // Zero weights compare nothing rather than dividing by zero.
            const float top = NT.sizeStats[3] != 0 ? NT.sizeStats[2] / NT.sizeStats[3] : 0.0f;
            const float bottom = NB.sizeStats[1] != 0 ? NB.sizeStats[0] / NB.sizeStats[1] : 0.0f;
            const float q = std::fabs((top - bottom) / s);
            if (q > P[186]) continue;
            t += q * P[168] * std::max(NT.sizeStats[1], NT.sizeStats[3]) * 0.25f;
          }
          if (NB.extraFlags & 0x88) {
            const float e1 = pos(NB.extent[0] - NT.extent[2] - s * P[177]);
            const float e2 = pos(NT.extent[3] - NB.extent[1] - s * P[177]);
            if (e1 + e2 > s * P[179]) continue;
            t += (e1 + e2) * P[178] / s;
          }
          if (!keepable(chart, request, t)) continue;
          QeDerivationHeap& heap = chart->heaps[request->heap];
          QeDerivation* d = insertPair(context, grammar, &heap, t, request->ruleTag,
              topList, x, bottomList, y);
          if (!d) {
            failed = true;
            break;
          }
          QeParseNode& nn = clearNode(g, d->node);
          const QeParseNode& firstPair = (NT.extraFlags & 0x08) ? NB : NT;
          const QeParseNode& secondPair = (NB.extraFlags & 0x08) ? NT : NB;
          nn.sizeStats[0] = firstPair.sizeStats[0];
          nn.sizeStats[1] = firstPair.sizeStats[1];
          nn.sizeStats[2] = secondPair.sizeStats[2];
          nn.sizeStats[3] = secondPair.sizeStats[3];
          const float mid = (whole.box.minY + whole.box.maxY) / 2;
          const float weight = NT.sizeStats[3] + NB.sizeStats[3];
          const float h = weight != 0 ? 0.5f * (NT.sizeStats[2] + NB.sizeStats[0]) / weight : 0.0f;
          const float metrics[4] = {mid - h, mid + h, 0.0f, -1.0f};
          std::memcpy(nn.metricsA, metrics, sizeof metrics);
          std::memcpy(nn.metricsB, metrics, sizeof metrics);
          nn.anchorX[0] = whole.box.minX;
          nn.anchorX[1] = NB.anchorX[1];
          std::memcpy(nn.metricsC, NT.metricsC, sizeof nn.metricsC);
          nn.extent[0] = NT.extent[0];
          nn.extent[1] = NT.extent[1];
          nn.extent[2] = NB.extent[2];
          nn.extent[3] = NB.extent[3];
          nn.extraFlags = ((NT.extraFlags & 0x48) ? 0x40u : 0u) | ((NB.extraFlags & 0x88) ? 0x80u : 0u);
          nn.firstIndex = NT.firstIndex;
          nn.lastIndex = NB.lastIndex;
          nn.adjacency = 0x30;
          nn.tokenCount = static_cast<uint16_t>(NT.tokenCount + NB.tokenCount + 1);
          nn.hash = combineHash(NT.hash, NB.hash, NB.tokenCount);
        }
      }
    }
  } while (false);
  mark.restore();
  return ok && !failed ? 1 : 0;
}

}  // namespace math
