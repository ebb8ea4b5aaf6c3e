// The horizontal pair's build: a left and a right part on one line, scored by how their vertical metrics
// line up and how far they overlap; one derivation per token sequence.
#include <cfloat>

#include "../grammar/grammar.h"
#include "build_kit.h"

namespace math {
int32_t buildHorizontalPair(Context* context, void* object, void* grammar, QeParseChart* chart,
                            const QeParseRequest* request) {
  const auto* r = static_cast<const QeMathRule*>(object);
  const QeRecognitionInput* input = r->input;
  QeMathGrammar* g = static_cast<QeMathGrammar*>(grammar);
  if (!input || request->span < 0 || static_cast<uint32_t>(request->span) >= chart->spanCount) return 1;
  const QeSpanRecord whole = chart->spans[request->span];
  const int32_t L = whole.length, f = whole.orderingFirst[0];
  const bool firstTerminal = r->flags[0], secondTerminal = r->flags[1], tableRow = r->flags[2];
  if (L < 2 || f < 0 || request->termConstraint >= 0) return 1;
  if (request->structureConstraint >= 0) {
    const auto c = static_cast<uint32_t>(request->structureConstraint);
    if (!tableRow || c >= input->constraintCount || input->constraints[c].kind != 6) return 1;
  }
  const Layout P(g);
  const int32_t m = input->maxElementsPerSymbol;
  const float s = request->scale;
  const float floorCost = r->transitionModel ? r->transitionFloor : 0.0f;
  auto element = [&](int32_t i) -> const QeRecognitionElement& { return input->elements[chart->order[f + i]]; };

  ChartMark mark(chart);
  bool ok = true;
  do {
    // Right-part edges: F(k), the second-smallest left edge of the symbols in positions k .. L-1.
    uint32_t gapBase = 0;
    if (!rightPartEdges(context, chart, input, f, L, gapBase)) {
      ok = false;
      break;
    }
    // Nested requests grow the scratch array again: its values are reached by index, never kept as a pointer.
    auto F = [&](int32_t k) -> float& { return chart->gapValues[gapBase + static_cast<uint32_t>(k)]; };
    // Records: R0 the left part, then the suffixes R1 .. R(L-1), built right to left.
    const int32_t left = appendSpan(context, chart, f, 0);
    if (left < 0) {
      ok = false;
      break;
    }
    // The suffix of position k is appended (L - k)-th after R0.
    for (int32_t k = L - 1; k >= 1 && ok; --k) {
      const int32_t rec = appendSpan(context, chart, f + k, L - k);
      if (rec < 0) ok = false;
      else {
        if (k < L - 1) copyMembers(chart, rec, rec - 1);
        addMember(chart, rec, chart->order[f + k], element(k).box);
      }
    }
    if (!ok) break;
    auto suffixRecord = [&](int32_t k) { return left + (L - k); };

    const int32_t maxLeft = firstTerminal ? std::min(L - 1, m) : L - 1;
    float E1 = -FLT_MAX, E2 = -FLT_MAX, current = -FLT_MAX;
    int32_t leftSymbols = 0;
    for (int32_t i = 0; i + 1 <= maxLeft && ok; ++i) {
      addMember(chart, left, chart->order[f + i], element(i).box);
      chart->spans[left].length = i + 1;
      current = std::max(current, element(i).box.maxX);
      if (element(i).canEndSymbol) {
        ++leftSymbols;
        if (current > E1) {
          E2 = E1;
          E1 = current;
        } else if (current > E2) {
          E2 = current;
        }
        current = -FLT_MAX;
      }
      if (secondTerminal && i < std::max(L - 1 - m, 0)) continue;
      if (!element(i).canEndSymbol) continue;
      const int32_t right = suffixRecord(i + 1);
      const QeBoundingBox Lb = chart->spans[left].box, Rb = chart->spans[right].box;
      const float o = pos(Lb.maxX - Rb.minX);
      if (!(o <= s * P[3])) continue;
      float v = 0;
      if (request->listFloor != -3) {
        const bool hasA = leftSymbols >= 2 && E2 != -FLT_MAX;
        const bool hasB = F(i + 1) != FLT_MAX;
        const float A = hasA ? E2 - Rb.minX : 0, B = hasB ? E1 - F(i + 1) : 0;
        const int32_t limit = P.integer(5);
        const bool bigLeft = i + 1 > limit, bigRight = L - i - 1 > limit;
        if (bigLeft && bigRight) v = hasA && hasB ? std::min(A, B) : hasA ? A : hasB ? B : 0;
        else if (bigRight) v = hasB ? B : 0;
        else if (bigLeft) v = hasA ? A : 0;
        if (!(v <= s * P[4])) continue;
      }
      const float gcost = (P[2] * v + P[1] * o) / s;

      const int32_t leftList = getList(context, grammar, r->children[0], left, request->listFloor, s);
      if (leftList == -1) {
        ok = false;
        break;
      }
      if (leftList <= request->listFloor) continue;
      float best = FLT_MAX;
      {
        const QeDerivationHeap& h = chart->heaps[request->heap];
        for (uint32_t d = 1; d <= h.count; ++d) best = std::min(best, h.items[d].cost);
      }
      const float bestLeft = chart->listEntries[chart->lists[leftList].firstEntry].cost;
      if (exceeds(chart, request, gcost + bestLeft + floorCost, best)) continue;
      const int32_t rightList = getList(context, grammar, r->children[1], right, request->listFloor, s);
      if (rightList == -1) {
        ok = false;
        break;
      }
      if (rightList <= request->listFloor) continue;

      const uint32_t leftCount = chart->lists[leftList].entryCount;
      for (uint32_t x = 0; x < leftCount && ok; ++x) {
        const QeListEntry le = chart->listEntries[chart->lists[leftList].firstEntry + x];
        const float c1 = le.cost + gcost;
        if (exceeds(chart, request, c1 + floorCost, best)) break;
        const uint32_t rightCount = chart->lists[rightList].entryCount;
        for (uint32_t y = 0; y < rightCount; ++y) {
          const QeListEntry re = chart->listEntries[chart->lists[rightList].firstEntry + y];
          if (x + y > chart->rankSumLimit) continue;
          const QeParseNode A = g->nodes.items[le.node], B = g->nodes.items[re.node];
          if (!adjacent(A, B, 0x8, 0x4)) continue;
          float c = c1 + re.cost;
          if (exceeds(chart, request, c + floorCost, best)) break;
          const float* a = A.metricsB;
          const float* b = B.metricsA;
          const float d1 = (a[1] - b[1]) / s - (a[2] - b[2]);
          const float d0 = (a[0] - b[0]) / s - (a[3] - b[3]);
          c += P[0] * (std::fabs(d1) + std::fabs(d0));
          if (request->listFloor != -3 && !tableRow && A.anchorX[1] != FLT_MAX) {
            const bool shape = (A.extraFlags & 0x8000) && (B.extraFlags & 0x4000);
            if (a[2] != 0 && b[2] == 0) {
              if (shape) c += 0.1f * std::fabs((a[0] - b[1]) / s - (a[3] - b[2]));
            } else if (a[2] == 0 && b[2] != 0) {
              if (shape) c += 0.5f * std::fabs((a[1] - b[0]) / s - (a[2] - b[3]));
            } else if (a[2] == 0 && b[2] == 0) {
              const float h = (Rb.minX - A.anchorX[1]) / s;
              if (shape && h < 2.0f && (d1 > 0.75f * (a[1] - a[0]) / s || d1 < -0.75f * (b[1] - b[0]) / s)) continue;
              c += 0.4f * std::fabs(d1) / (h >= 0 ? h + 1 : 1);
            }
            if (((A.extraFlags & 0x40000) || (B.extraFlags & 0x20000)) && (a[0] - b[1] > 0 || b[0] - a[1] > 0))
              c += 3 * pos(Lb.maxX - Rb.minX) / s;
          }
          c += transitionCost(r->transitionModel, A.lastIndex, B.firstIndex);
          uint32_t marks = std::min<uint32_t>((A.markFlags >> 1) + (B.markFlags >> 1), 127);
          if ((A.markFlags | B.markFlags) & 1) {
            c += 2.0f * static_cast<float>(marks) * P[164];
            marks = 0;
          }
          if (!keepable(chart, request, c)) continue;
          const uint64_t hash = concatHash(A.hash, B.hash, B.tokenCount);
          bool kept = false;
          QeDerivation* d = insertByHash(context, grammar, &chart->heaps[request->heap], c, hash, &kept);
          if (kept) continue;
          if (!d) {
            ok = false;
            break;
          }
          d->label = -1;
          d->ruleTag = request->ruleTag;
          d->childCount = 2;
          d->childLists[0] = leftList;
          d->childLists[1] = rightList;
          d->childRanks[0] = static_cast<uint8_t>(x);
          d->childRanks[1] = static_cast<uint8_t>(y);
          QeParseNode& n = clearNode(g, d->node);
          n.extraFlags = (A.extraFlags & 0x25B00) | (B.extraFlags & 0x4A700);
          n.firstIndex = A.firstIndex;
          n.lastIndex = B.lastIndex;
          for (int k = 0; k < 4; ++k) n.sizeStats[k] = A.sizeStats[k] + B.sizeStats[k];
          std::memcpy(n.metricsA, A.metricsA, sizeof n.metricsA);
          std::memcpy(n.metricsB, B.metricsB, sizeof n.metricsB);
          std::memcpy(n.anchorX, B.anchorX, sizeof n.anchorX);
          std::memcpy(n.metricsC, B.metricsC, sizeof n.metricsC);
          const QeBoundingBox sb = chart->spans[request->span].box;
          n.extent[0] = n.extent[2] = sb.minX;
          n.extent[1] = n.extent[3] = sb.maxX;
          n.markFlags = static_cast<uint8_t>(((A.markFlags | B.markFlags) & 1) | (marks << 1));
          n.adjacency = (B.adjacency & 0x8AA) | (A.adjacency & 0x455);
          n.hash = hash;
          n.tokenCount = static_cast<uint16_t>(A.tokenCount + B.tokenCount);
        }
      }
    }
  } while (false);
  mark.restore();
  return ok ? 1 : 0;
}

}  // namespace math
