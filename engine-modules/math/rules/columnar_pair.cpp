// The columnar horizontal pair's build: the horizontal pair's splits inside a columnar operation, with
// options for parts that are carries and for division layouts; no transition model, adjacency test or
// duplicate check.
#include <cfloat>

#include "../grammar/grammar.h"
#include "build_kit.h"

namespace math {
int32_t buildColumnarHorizontalPair(Context* context, void* object, void* grammar, QeParseChart* chart,
                                    const QeParseRequest* request) {
  const auto* r = static_cast<const QeMathRule*>(object);
  const QeRecognitionInput* input = r->input;
  QeMathGrammar* g = static_cast<QeMathGrammar*>(grammar);
  if (!input || request->span < 0 || static_cast<uint32_t>(request->span) >= chart->spanCount) return 1;
  const bool firstTerminal = r->flags[0], secondTerminal = r->flags[1];
  const bool leftBelow = r->flags[2], leftAbove = r->flags[3], rightBelow = r->flags[4], rightAbove = r->flags[5];
  const bool division = r->flags[6], rightListFirst = r->flags[7];
  const bool hasCarries = leftBelow || leftAbove || rightBelow || rightAbove;
  const bool leftIsCarry = leftBelow || leftAbove, rightIsCarry = rightBelow || rightAbove;
  const QeSpanRecord whole = chart->spans[request->span];
  const int ordering = division ? 17 : 0;
  const int32_t L = whole.length, f = whole.orderingFirst[ordering];
  if (L < 2 || f < 0 || request->termConstraint >= 0 || request->structureConstraint >= 0) return 1;
  const Layout P(g);
  const int32_t m = input->maxElementsPerSymbol;
  const float s = request->scale;
  auto element = [&](int32_t i) -> const QeRecognitionElement& { return input->elements[chart->order[f + i]]; };
  auto rootBelow = [&](float value) { return math::rootBelow(chart, request, value); };

  ChartMark mark(chart);
  bool ok = true;
  do {
    uint32_t gapBase = 0;
    if (!rightPartEdges(context, chart, input, f, L, gapBase)) {
      ok = false;
      break;
    }
    auto F = [&](int32_t k) -> float& { return chart->gapValues[gapBase + static_cast<uint32_t>(k)]; };
    auto setOrdering = [&](int32_t span, int32_t at, int32_t length) {
      chart->spans[span].orderingFirst[0] = -1;
      chart->spans[span].orderingFirst[ordering] = at;
      chart->spans[span].length = length;
    };
    const int32_t left = appendSpan(context, chart, -1, 0);
    if (left < 0) {
      ok = false;
      break;
    }
    for (int32_t k = L - 1; k >= 1 && ok; --k) {
      const int32_t rec = appendSpan(context, chart, -1, 0);
      if (rec < 0) ok = false;
      else {
        if (k < L - 1) copyMembers(chart, rec, rec - 1);
        addMember(chart, rec, chart->order[f + k], element(k).box);
        setOrdering(rec, f + k, L - k);
      }
    }
    if (!ok) break;
    auto suffixRecord = [&](int32_t k) { return left + (L - k); };

    const int32_t maxLeft = firstTerminal ? std::min(L - 1, m) : L - 1;
    float E1 = -FLT_MAX, E2 = -FLT_MAX, current = -FLT_MAX;
    int32_t leftSymbols = 0;
    for (int32_t i = 0; i + 1 <= maxLeft && ok; ++i) {
      addMember(chart, left, chart->order[f + i], element(i).box);
      setOrdering(left, f, i + 1);
      current = std::max(current, element(i).box.maxX);
      // A division splits inside symbols too: every element then counts as a left edge.
      const bool ends = element(i).canEndSymbol || division;
      if (ends) {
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
      if (!ends) continue;
      const int32_t right = suffixRecord(i + 1);
      const QeBoundingBox Lb = chart->spans[left].box, Rb = chart->spans[right].box;
      float gcost = 0;
      if (!division) {
        if (!(Lb.minX <= Rb.minX && Lb.maxX <= Rb.maxX)) continue;
        const float allowance = P[hasCarries ? 172 : 171], limit = P[hasCarries ? 176 : 175];
        const float weight = P[hasCarries ? 174 : 173];
        const float o = pos(Lb.maxX - Rb.minX + s * allowance);
        if (!(o <= s * limit)) continue;
        float v = 0;
        if (request->listFloor >= -2) {
          const bool hasA = leftSymbols >= 2 && E2 != -FLT_MAX;
          const bool hasB = F(i + 1) != FLT_MAX;
          const float A = hasA ? E2 - Rb.minX : 0, B = hasB ? E1 - F(i + 1) : 0;
          const int32_t big = P.integer(5);
          const bool bigLeft = i + 1 > big, bigRight = L - i - 1 > big;
          if (bigLeft && bigRight) v = hasA && hasB ? std::min(A, B) : hasA ? A : hasB ? B : 0;
          else if (bigRight) v = hasB ? B : 0;
          else if (bigLeft) v = hasA ? A : 0;
          if (!(v <= s * P[4])) continue;
        }
        gcost = (P[2] * v + weight * o) / s;
      }

      int32_t lists[2] = {-1, -1};  // left, right
      bool skip = false;
      for (int n = 0; n < 2 && ok && !skip; ++n) {
        const int side = (n == 0) == !rightListFirst ? 0 : 1;
        const int32_t id = getList(context, grammar, r->children[side], side == 0 ? left : right, request->listFloor, s);
        if (id == -1) {
          ok = false;
          break;
        }
        // A list without entries has nothing to combine (and no best cost to read).
        if (id <= request->listFloor || chart->lists[id].entryCount == 0) {
          skip = true;
          break;
        }
        lists[side] = id;
        if (n == 0 && rootBelow(gcost + chart->listEntries[chart->lists[id].firstEntry].cost)) skip = true;
      }
      if (!ok || skip) continue;
      const int32_t leftList = lists[0], rightList = lists[1];

      const uint32_t leftCount = chart->lists[leftList].entryCount;
      for (uint32_t x = 0; x < leftCount && ok; ++x) {
        const QeListEntry le = chart->listEntries[chart->lists[leftList].firstEntry + x];
        if (rootBelow(le.cost + gcost)) break;
        const QeParseNode A = g->nodes.items[le.node];
        const uint32_t rightCount = chart->lists[rightList].entryCount;
        for (uint32_t y = 0; y < rightCount; ++y) {
          const QeListEntry re = chart->listEntries[chart->lists[rightList].firstEntry + y];
          float t = le.cost + gcost + re.cost;
          if (rootBelow(t)) break;
          const QeParseNode B = g->nodes.items[re.node];
          const float* a = A.metricsB;
          const float* b = B.metricsA;
          if (!hasCarries && a[2] == b[2] && a[3] == b[3]) {
            const float c = (b[0] + b[1]) / 2;
            if (!(a[0] <= c && c <= a[1] && b[1] >= (a[0] + B.metricsB[1]) / 2 && b[0] <= (a[0] + a[1]) / 2)) continue;
          }
          const QeParseNode& ref = rightIsCarry ? A : B;
          const QeBoundingBox& refBox = rightIsCarry ? Rb : Lb;
          if (leftBelow || rightBelow) t += pos(levelUnder(ref.metricsB, P[34]) - refBox.minY) * P[197] / s;
          else if (leftAbove || rightAbove) t += pos(refBox.maxY - columnLevelOver(ref.metricsA, P[71])) * P[202] / s;
          if (hasCarries) t += P[168] * std::fabs((sizeOf(A) - sizeOf(B)) / s);
          if (A.extraFlags & 0x20) {
            t += 0.05f * std::fabs(a[0] + a[1] - b[0] - b[1]) / s + s * P[173] * pos(Lb.maxX - Rb.minX);
          } else if (!hasCarries && !division) {
            t += P[169] * (std::fabs((a[1] - b[1]) / s - (a[2] - b[2])) + std::fabs((a[0] - b[0]) / s - (a[3] - b[3])));
          }
          if (A.extraFlags & 0x8) t += pos((Lb.maxX - Lb.minX) - 2 * s) / s;
          if (!keepable(chart, request, t)) continue;
          QeDerivationHeap& heap = chart->heaps[request->heap];
          QeDerivation* d =
              insertPair(context, grammar, &heap, t, request->ruleTag, leftList, x, rightList, y);
          if (!d) {
            ok = false;
            break;
          }
          QeParseNode& n = clearNode(g, d->node);
          n.firstIndex = A.firstIndex;
          n.lastIndex = B.lastIndex;
          const bool countLeft = !(A.extraFlags & 0x20) && !leftIsCarry;
          for (int k = 0; k < 4; ++k)
            n.sizeStats[k] = (countLeft ? A.sizeStats[k] : 0.0f) + (rightIsCarry ? 0.0f : B.sizeStats[k]);
          std::memcpy(n.metricsA, (A.extraFlags & 1) ? B.metricsA : A.metricsA, sizeof n.metricsA);
          std::memcpy(n.metricsB, (B.extraFlags & 1) ? A.metricsB : B.metricsB, sizeof n.metricsB);
          n.anchorX[0] = (B.extraFlags & 1) ? A.anchorX[0] : B.anchorX[0];
          n.anchorX[1] = B.anchorX[1];
          std::memcpy(n.metricsC, B.metricsC, sizeof n.metricsC);
          n.extent[0] = n.extent[2] = whole.box.minX;
          n.extent[1] = n.extent[3] = whole.box.maxX;
          n.adjacency = (A.adjacency & 0x455) | (B.adjacency & 0x8AA);
          n.hash = concatHash(A.hash, B.hash, B.tokenCount);
          n.tokenCount = static_cast<uint16_t>(A.tokenCount + B.tokenCount);
        }
      }
    }
  } while (false);
  mark.restore();
  return ok ? 1 : 0;
}

}  // namespace math
