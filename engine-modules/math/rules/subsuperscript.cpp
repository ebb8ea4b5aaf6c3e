// The subsuperscript build: an upper script, a base and a lower script in ordering 1 (top to bottom), the
// scripts scored with the subscript and the superscript tests together.
#include <cfloat>

#include "../grammar/grammar.h"
#include "build_kit.h"

namespace math {
namespace {

// Keeps boxes[0 .. count) sorted by minX; an equal minX goes after the ones already there.
void insertSorted(QeBoundingBox* boxes, uint32_t count, const QeBoundingBox& box) {
  uint32_t at = count;
  while (at > 0 && boxes[at - 1].minX > box.minX) {
    boxes[at] = boxes[at - 1];
    --at;
  }
  boxes[at] = box;
}

// The largest horizontal gap inside sorted boxes: a box's minX against the largest maxX before it.
float innerGap(const QeBoundingBox* boxes, uint32_t count) {
  float gap = 0, maxX = -FLT_MAX;
  for (uint32_t b = 0; b < count; ++b) {
    if (b > 0) gap = std::max(gap, boxes[b].minX - maxX);
    maxX = std::max(maxX, boxes[b].maxX);
  }
  return gap;
}

}  // namespace

int32_t buildSubsuperscript(Context* context, void* object, void* grammar, QeParseChart* chart,
                            const QeParseRequest* request) {
  const auto* r = static_cast<const QeMathRule*>(object);
  const QeRecognitionInput* input = r->input;
  QeMathGrammar* g = static_cast<QeMathGrammar*>(grammar);
  if (!input || request->span < 0 || static_cast<uint32_t>(request->span) >= chart->spanCount) return 1;
  const QeSpanRecord whole = chart->spans[request->span];
  const int32_t L = whole.length, f = whole.orderingFirst[1];
  if (L < 3 || f < 0 || request->termConstraint >= 0) return 1;
  const bool baseTerminal = r->flags[0], lowerTerminal = r->flags[1], upperTerminal = r->flags[2];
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
    // Record 0 the upper script, 1 the base, k >= 2 the suffix of positions k .. L-1 (built backwards).
    const int32_t first = appendSpans(context, chart, L);
    if (first < 0) {
      ok = false;
      break;
    }
    const int32_t upperRec = first, baseRec = first + 1;
    auto suffixRec = [&](int32_t position) { return first + position; };
    fillSuffixes(chart, input, first, f, L, 2, 1);
    const int32_t imax = upperTerminal ? std::min(L - 2, mx) : L - 2;
    const uint32_t upperBoxes = chart->boxCount;
    const uint32_t lowerBoxes = upperBoxes + static_cast<uint32_t>(std::max(imax, 0));
    if (!grow(context, chart->boxList, chart->boxCapacity, uint64_t{lowerBoxes} + static_cast<uint32_t>(L - 2))) {
      ok = false;
      break;
    }
    chart->boxCount = lowerBoxes + static_cast<uint32_t>(L - 2);
    for (int32_t i = 0; i + 1 <= imax && ok; ++i) {
      addMember(chart, upperRec, chart->order[f + i], element(i).box);
      insertSorted(chart->boxList + upperBoxes, static_cast<uint32_t>(i), element(i).box);
      const int32_t low = lowerTerminal ? std::max(L - 1 - mx, i + 1) : i + 1;
      const int32_t high = baseTerminal ? std::min(i + 1 + mx, L - 1) : L - 1;
      if (!(low < high) || !element(i).canEndSymbol) continue;
      setOrdering(upperRec, f, i + 1);
      const float gu = pos(innerGap(chart->boxList + upperBoxes, static_cast<uint32_t>(i + 1)) - s * P[59]);
      if (gu > s * P[61]) continue;
      std::memset(chart->memberBits + chart->spans[baseRec].memberOffset, 0, chart->memberWords * sizeof(uint32_t));
      chart->spans[baseRec].box = {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
      for (int32_t j = i + 1; j < high && ok; ++j) {
        addMember(chart, baseRec, chart->order[f + j], element(j).box);
        if (j < low || !element(j).canEndSymbol) continue;
        setOrdering(baseRec, f + i + 1, j - i);
        // The lower script's boxes, sorted by minX.
        QeBoundingBox* lowerSorted = chart->boxList + lowerBoxes;
        uint32_t lowerCount = 0;
        for (int32_t p = j + 1; p < L; ++p) insertSorted(lowerSorted, lowerCount++, element(p).box);
        const int32_t lowerRec = suffixRec(j + 1);
        const QeBoundingBox U = chart->spans[upperRec].box, M = chart->spans[baseRec].box,
                            D = chart->spans[lowerRec].box;
        const float hd = pos(M.maxX - D.minX), vd = pos(M.minY - D.minY), dd = pos(M.maxY - D.maxY - s * P[36]);
        if (hd > s * P[41] || vd > s * P[42] || dd > s * P[43]) continue;
        const float hu = pos(M.maxX - U.minX), vu = pos(U.minY - M.minY), du = pos(U.maxY - M.maxY);
        if (hu > s * P[55] || vu > s * P[56] || du > s * P[57]) continue;
        const float w = pos(U.maxY - D.minY + s * P[63]);
        if (w > s * P[67]) continue;
        const float G = std::max({pos(innerGap(lowerSorted, lowerCount) - s * P[59]), (D.minX - M.maxX) - s * P[59], gu});
        if (G > s * P[61]) continue;
        const float A = (M.maxX - M.minX) * (M.maxY - M.minY);
        const float rd = A > 0 ? pos(M.maxY - D.minY) * pos(M.maxX - D.minX) / A : FLT_MAX;
        const float ru = A > 0 ? pos(U.maxY - M.minY) * pos(M.maxX - U.minX) / A : FLT_MAX;
        if (rd > P[44] || ru > P[62]) continue;
        const float o = pos(M.maxX - std::max(U.minX, D.minX));
        if (o > s * P[66]) continue;
        const float xd = pos(0.5f * (pos(D.minX - M.maxX) - s)), xu = pos(0.5f * (pos(U.minX - M.maxX) - s));
        const float c = (vd * P[38] + hd * P[37] + dd * P[39] + xd + hu * P[51] + vu * P[52] + du * P[53] + G * P[60] +
                         w * P[65] + o * P[64] + xu) /
                            s +
                        rd * P[40] + ru * P[54];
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

        const uint32_t baseCount = chart->lists[baseList].entryCount;
        for (uint32_t x = 0; x < baseCount && ok; ++x) {
          const QeListEntry be = chart->listEntries[chart->lists[baseList].firstEntry + x];
          if (rootBelow(be.cost + c + floorCost)) break;
          const QeParseNode N = g->nodes.items[be.node];
          const float tb = be.cost + c + pos(levelUnder(N.metricsB, P[34]) - D.minY) * P[35] / s +
                           pos(U.maxY - levelOver(N.metricsB, P[49])) * P[50] / s;
          const uint32_t lowerEntries = chart->lists[lowerList].entryCount;
          for (uint32_t y = 0; y < lowerEntries && ok; ++y) {
            const QeListEntry le = chart->listEntries[chart->lists[lowerList].firstEntry + y];
            if (rootBelow(tb + le.cost + floorCost)) break;
            const QeParseNode ND = g->nodes.items[le.node];
            const float* b = N.metricsB;
            const float* a = ND.metricsA;
            const float e1 = std::fabs((b[1] - a[1]) / s - (b[2] - a[2] - P[32]));
            const float e2 = std::fabs((b[0] - a[0]) / s - (b[3] - a[2] - P[32] + (a[2] - a[3]) * P[31]));
            float td = tb + le.cost + (e1 + e2) * P[33];
            if (ND.extraFlags & 1) td += P[45];
            const QeTransitionModel* tm = r->transitionModel;
            const uint32_t row = attachRow(tm, N.lastIndex);
            if (tm)
              td += attachCost(tm, tm->lowerAttachMatrix, row, ND.firstIndex) +
                    transitionCost(tm, ND.lastIndex, tm->lowerEndColumn);
            const bool lowerAdjacent = (ND.adjacency & 0x400) || ((N.adjacency & 0x80) && (ND.adjacency & 0x40));
            const uint32_t upperEntries = chart->lists[upperList].entryCount;
            for (uint32_t z = 0; z < upperEntries; ++z) {
              const QeListEntry ue = chart->listEntries[chart->lists[upperList].firstEntry + z];
              const QeParseNode NU = g->nodes.items[ue.node];
              const bool upperAdjacent = (NU.adjacency & 0x400) || ((N.adjacency & 2) && (NU.adjacency & 1));
              if (!((N.adjacency & 0x800) || (lowerAdjacent && upperAdjacent))) continue;
              if ((ND.adjacency & 8) || (NU.adjacency & 8)) continue;
              if (rootBelow(td + ue.cost + floorCost)) break;
              const float* cc = N.metricsC;
              const float* au = NU.metricsA;
              const float u1 = std::fabs((cc[1] - au[1]) / s - (cc[2] - au[2] + P[47]));
              const float u2 = std::fabs((cc[0] - au[0]) / s - (P[47] + cc[3] - au[2] + (au[2] - au[3]) * P[46]));
              float t = td + ue.cost + (u1 + u2) * P[48];
              if (NU.extraFlags & 1) t += P[58];
              if (tm)
                t += attachCost(tm, tm->attachMatrix, row, NU.firstIndex) +
                     transitionCost(tm, NU.lastIndex, tm->endColumn);
              if (!keepable(chart, request, t)) continue;
              QeDerivationHeap& heap = chart->heaps[request->heap];
              QeDerivation* dv = insertTriple(context, grammar, &heap, t, request->ruleTag,
                  baseList, x, lowerList, y, upperList, z);
              if (!dv) {
                ok = false;
                break;
              }
              QeParseNode& n = clearNode(g, dv->node);
              std::memcpy(n.sizeStats, N.sizeStats, sizeof n.sizeStats);
              std::memcpy(n.metricsA, N.metricsA, sizeof n.metricsA);
              std::memcpy(n.metricsB, N.metricsB, sizeof n.metricsB);
              std::memcpy(n.metricsC, NU.metricsC, sizeof n.metricsC);
              n.anchorX[0] = whole.box.minX;
              n.anchorX[1] = N.anchorX[1];
              n.markFlags = N.markFlags;
              n.extent[0] = n.extent[2] = whole.box.minX;
              n.extent[1] = n.extent[3] = whole.box.maxX;
              n.extraFlags = N.extraFlags & 0xCC00u;
              n.adjacency = N.adjacency & ~(0x80u | 0x02u);
              const Indices ix = baseIndices(tm, false, be.label, N, tm ? tm->stackLabelIndex : nullptr, row);
              n.firstIndex = ix.first;
              n.lastIndex = ix.last;
              n.tokenCount = static_cast<uint16_t>(N.tokenCount + ND.tokenCount + NU.tokenCount + 7);
              n.hash = structureHash(941967, N, ND, NU);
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
