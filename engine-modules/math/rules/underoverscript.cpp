// The underoverscript build, and with a bar as base the fraction: an upper script, a base and a lower script
// in ordering 1 (top to bottom).
#include <cfloat>
#include <vector>

#include "../grammar/grammar.h"
#include "build_kit.h"

namespace math {
int32_t buildUnderoverscript(Context* context, void* object, void* grammar, QeParseChart* chart,
                             const QeParseRequest* request) {
  const auto* r = static_cast<const QeMathRule*>(object);
  const QeRecognitionInput* input = r->input;
  QeMathGrammar* g = static_cast<QeMathGrammar*>(grammar);
  if (!input || request->span < 0 || static_cast<uint32_t>(request->span) >= chart->spanCount) return 1;
  const QeSpanRecord whole = chart->spans[request->span];
  const int32_t L = whole.length, f = whole.orderingFirst[1];
  if (L < 3 || f < 0 || request->termConstraint >= 0) return 1;
  if (request->structureConstraint >= 0) {
    const auto c = static_cast<uint32_t>(request->structureConstraint);
    if (c >= input->constraintCount || input->constraints[c].kind != 4) return 1;
  }
  const bool baseTerminal = r->flags[0], lowerTerminal = r->flags[1], upperTerminal = r->flags[2], bar = r->flags[3];
  const int32_t mx = input->maxElementsPerSymbol;
  const float s = request->scale;
  const Layout P(g);
  const float floorCost = r->transitionModel ? r->transitionFloor : 0.0f;
  auto element = [&](int32_t i) -> const QeRecognitionElement& { return input->elements[chart->order[f + i]]; };
  auto setOrdering = [&](int32_t span, int32_t at, int32_t length) {
    math::setOrdering(chart, span, 1, at, length);
  };
  auto rootBelow = [&](float value) { return math::rootBelow(chart, request, value); };

  ChartMark mark(chart);
  bool ok = true;
  do {
    // Record 0 the upper script, 1 the base, k >= 2 the suffix of positions k .. L-1 (built backwards): the
    // lower script starts at position 2 at the earliest.
    const int32_t first = appendSpans(context, chart, L);
    if (first < 0) {
      ok = false;
      break;
    }
    const int32_t upperRec = first, baseRec = first + 1;
    auto suffixRec = [&](int32_t position) { return first + position; };  // positions 2 .. L-1
    fillSuffixes(chart, input, first, f, L, 2, 1);
    const uint32_t boxBase = chart->boxCount;
    if (bar && !grow(context, chart->boxList, chart->boxCapacity, uint64_t{boxBase} + static_cast<uint32_t>(mx))) {
      ok = false;
      break;
    }
    const int32_t jmax = upperTerminal ? std::min(L - 2, mx) : L - 2;
    for (int32_t j = 1; j <= jmax && ok; ++j) {
      addMember(chart, upperRec, chart->order[f + j - 1], element(j - 1).box);
      setOrdering(upperRec, f, j);
      const int32_t last = lowerTerminal ? std::max(L - 1 - mx, j) : j;
      const int32_t v = baseTerminal ? std::min(j + mx, L - 1) : L - 1;
      if (!element(j - 1).canEndSymbol || !(last < v)) continue;
      // The base grows from position j.
      std::memset(chart->memberBits + chart->spans[baseRec].memberOffset, 0, chart->memberWords * sizeof(uint32_t));
      chart->spans[baseRec].box = {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
      uint32_t sorted = 0;
      float verticalGaps = 0;
      for (int32_t m = j; m < v && ok; ++m) {
        addMember(chart, baseRec, chart->order[f + m], element(m).box);
        setOrdering(baseRec, f + j, m - j + 1);
        if (bar) {
          if (static_cast<int32_t>(sorted) >= mx) break;
          QeBoundingBox* boxes = chart->boxList + boxBase;
          uint32_t at = sorted;
          while (at > 0 && boxes[at - 1].minX > element(m).box.minX) {
            boxes[at] = boxes[at - 1];
            --at;
          }
          boxes[at] = element(m).box;
          ++sorted;
          chart->boxCount = boxBase + sorted;
          if (m > j) verticalGaps += pos(element(m).box.minY - element(m - 1).box.maxY);
        }
        if (m < last || !element(m).canEndSymbol) continue;
        const int32_t lowerRec = suffixRec(m + 1);
        const QeBoundingBox U = chart->spans[upperRec].box, M = chart->spans[baseRec].box,
                            D = chart->spans[lowerRec].box;
        const float n = 3.25f * std::max({M.minY - U.maxY - 2 * s, D.minY - M.maxY - 2 * s, 0.0f});
        float c = 0, ca = 0, cb = 0;
        if (bar) {
          float gaps = verticalGaps, maxX = -FLT_MAX;
          const QeBoundingBox* boxes = chart->boxList + boxBase;
          for (uint32_t b = 0; b < sorted; ++b) {
            if (b > 0) gaps += pos(boxes[b].minX - maxX);
            maxX = std::max(maxX, boxes[b].maxX);
          }
          if (gaps > s * P[108]) continue;
          if (M.minX > U.maxX || M.maxX < U.minX || M.minX > D.maxX || M.maxX < D.minX) continue;
          const float allowance = s * P[102];
          const float o1 = pos(M.minX - U.minX - allowance), o2 = pos(U.maxX - M.maxX - allowance);
          const float o3 = pos(M.minX - D.minX - allowance), o4 = pos(D.maxX - M.maxX - allowance);
          if (o1 > s * P[106] || o2 > s * P[106] || o3 > s * P[106] || o4 > s * P[106]) continue;
          const float w1 = pos(U.maxY - M.minY), w2 = pos(M.maxY - D.minY);
          if (w1 > s * P[107] || w2 > s * P[107]) continue;
          float side = 0;
          for (int32_t p = m + 1; p < L; ++p) {
            const QeBoundingBox& e = element(p).box;
            if (e.maxX < M.minX || e.minX > M.maxX) side = std::max(side, M.maxY - e.minY);
          }
          c = ((w1 + w2) * P[104] + (o1 + o2) * P[103] + 5 * side + n + gaps * P[105]) / s;
          const float h = o3 + o4, W = M.maxX - M.minX;
          c += h < W ? 0.1f * h / s : (P[103] * (h - W) + 0.1f * W) / s;
        } else {
          const float centre = (M.minY + M.maxY) / 2;
          if (centre < U.maxY || centre > D.minY) continue;
          const float a = pos(M.minX - U.maxX), b = pos(M.minX - D.maxX);
          if (a > s * P[99] || b > s * P[99]) continue;
          const float ru = pos(U.maxY - (M.maxY * P[95] + M.minY * (1 - P[95])));
          const float rd = pos(M.maxY * (1 - P[95]) + M.minY * P[95] - D.minY);
          if (ru > s * P[100] || rd > s * P[100]) continue;
          const float t1 = pos(U.minY - M.minY), t2 = pos(M.maxY - D.maxY);
          if (t1 > s * P[101] || t2 > s * P[101]) continue;
          ca = ((ru + rd) * P[97] + (a + b) * P[96] + (t1 + t2) * P[98]) / s;
          cb = (pos(U.maxY - M.minY) * P[113] + (a + pos(U.minX - M.maxX)) * P[112] + n + pos(M.maxY - D.minY) * P[110] +
                (b + pos(D.minX - M.maxX)) * P[109]) /
               s;
          c = ca <= cb ? ca : cb;
        }
        if (!(c < FLT_MAX)) continue;

        const int32_t baseList = getList(context, grammar, r->children[0], baseRec, request->listFloor, s);
        if (baseList == -1) {
          ok = false;
          break;
        }
        if (baseList <= request->listFloor) continue;
        const float bestBase = chart->listEntries[chart->lists[baseList].firstEntry].cost;
        if (rootBelow(c + bestBase + floorCost)) continue;
        const int32_t upperList = getList(context, grammar, r->children[2], upperRec, request->listFloor, s);
        if (upperList == -1) {
          ok = false;
          break;
        }
        if (upperList <= request->listFloor) continue;
        if (rootBelow(c + bestBase + chart->listEntries[chart->lists[upperList].firstEntry].cost + floorCost)) continue;
        const int32_t lowerList = getList(context, grammar, r->children[1], lowerRec, request->listFloor, s);
        if (lowerList == -1) {
          ok = false;
          break;
        }
        if (lowerList <= request->listFloor) continue;

        const uint32_t upperCount = chart->lists[upperList].entryCount;
        for (uint32_t x = 0; x < upperCount && ok; ++x) {
          const QeListEntry ue = chart->listEntries[chart->lists[upperList].firstEntry + x];
          if (rootBelow(ue.cost + c + floorCost)) break;
          const uint32_t baseCount = chart->lists[baseList].entryCount;
          for (uint32_t y = 0; y < baseCount && ok; ++y) {
            const QeListEntry be = chart->listEntries[chart->lists[baseList].firstEntry + y];
            if (rootBelow(ue.cost + be.cost + c + floorCost)) break;
            const QeParseNode B = g->nodes.items[be.node];
            const float mode = bar ? c : (B.extraFlags & 4) ? ca : cb;
            const uint32_t lowerCount = chart->lists[lowerList].entryCount;
            for (uint32_t z = 0; z < lowerCount; ++z) {
              const QeListEntry le = chart->listEntries[chart->lists[lowerList].firstEntry + z];
              float t = ue.cost + be.cost + mode + le.cost;
              if (rootBelow(t + floorCost)) break;
              const QeParseNode Up = g->nodes.items[ue.node], Lo = g->nodes.items[le.node];
              // Size ratios over zero weights add nothing rather than NaN.
              const float ur = Up.sizeStats[1] != 0 ? Up.sizeStats[0] / Up.sizeStats[1] : 0;
              const float lr = Lo.sizeStats[1] != 0 ? Lo.sizeStats[0] / Lo.sizeStats[1] : 0;
              t += std::fabs(ur - lr) / s * P[115];
              if ((Up.extraFlags & 1) || (Lo.extraFlags & 1)) t += P[116];
              const QeTransitionModel* tm = r->transitionModel;
              const uint32_t row = bar ? 0xFFFF : attachRow(tm, B.lastIndex);
              if (tm && bar) {
                t += transitionCost(tm, tm->barRow, Up.firstIndex) + transitionCost(tm, Up.lastIndex, tm->barRow) +
                     transitionCost(tm, tm->lowerBarRow, Lo.firstIndex) +
                     transitionCost(tm, Lo.lastIndex, tm->lowerBarRow);
              } else if (tm) {
                t += attachCost(tm, tm->lowerAttachMatrix, row, Lo.firstIndex) +
                     transitionCost(tm, Lo.lastIndex, tm->lowerEndColumn) +
                     attachCost(tm, tm->attachMatrix, row, Up.firstIndex) +
                     transitionCost(tm, Up.lastIndex, tm->endColumn);
              }
              if (!keepable(chart, request, t)) continue;
              QeDerivationHeap& heap = chart->heaps[request->heap];
              QeDerivation* d = insertTriple(context, grammar, &heap, t, request->ruleTag,
                  baseList, y, bar ? upperList : lowerList, bar ? x : z, bar ? lowerList : upperList, bar ? z : x);
              if (!d) {
                ok = false;
                break;
              }
              QeParseNode& nn = clearNode(g, d->node);
              for (int k = 0; k < 4; ++k) nn.sizeStats[k] = Up.sizeStats[k] + Lo.sizeStats[k];
              const float centre = (M.minY + M.maxY) / 2;
              const float weight = Up.sizeStats[1] + Lo.sizeStats[1];
              const float h = weight != 0 ? (Up.sizeStats[0] + Lo.sizeStats[0]) / weight : 0;
              const float metrics[4] = {centre - h / 2, centre + h / 2, 0, -1.0f};
              std::memcpy(nn.metricsA, metrics, sizeof metrics);
              std::memcpy(nn.metricsB, metrics, sizeof metrics);
              nn.anchorX[0] = whole.box.minX;
              nn.anchorX[1] = B.anchorX[1];
              std::memcpy(nn.metricsC, B.metricsC, sizeof nn.metricsC);
              nn.markFlags = B.markFlags;
              nn.adjacency = B.adjacency;
              nn.extent[0] = nn.extent[2] = whole.box.minX;
              nn.extent[1] = nn.extent[3] = whole.box.maxX;
              const Indices ix = baseIndices(tm, bar, be.label, B, tm ? tm->stackLabelIndex : nullptr, row);
              nn.firstIndex = ix.first;
              nn.lastIndex = ix.last;
              if (bar) {
                nn.extraFlags = 0;
                g->nodes.items[be.node].extraFlags = 0;
                nn.hash = structureHash(922511, Up, Lo);
                nn.tokenCount = static_cast<uint16_t>(Up.tokenCount + Lo.tokenCount + 5);
              } else {
                nn.extraFlags = B.extraFlags & 0xCC00;
                nn.hash = structureHash(942991, B, Lo, Up);
                nn.tokenCount = static_cast<uint16_t>(B.tokenCount + Lo.tokenCount + Up.tokenCount + 7);
              }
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
