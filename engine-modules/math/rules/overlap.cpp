// The overlap: a second part written over the first (ordering 18), their boxes intersecting, scored by how
// far the second falls short of covering the first.
#include <cfloat>

#include "../grammar/grammar.h"
#include "build_kit.h"

namespace math {
int32_t buildOverlap(Context* context, void* object, void* grammar, QeParseChart* chart, const QeParseRequest* request) {
  const auto* r = static_cast<const QeMathRule*>(object);
  const QeRecognitionInput* input = r->input;
  QeMathGrammar* g = static_cast<QeMathGrammar*>(grammar);
  if (!input || request->span < 0 || static_cast<uint32_t>(request->span) >= chart->spanCount) return 1;
  const QeSpanRecord whole = chart->spans[request->span];
  const int32_t n = whole.length, f = whole.orderingFirst[18];
  if (n < 2 || f < 0 || request->termConstraint >= 0) return 1;
  const int32_t sc = request->structureConstraint;
  if (sc == -1) return 1;
  if (sc >= 0 && (static_cast<uint32_t>(sc) >= input->constraintCount || input->constraints[sc].kind != 8)) return 1;
  const int32_t m = input->maxElementsPerSymbol;
  const int32_t lim = r->flags[0] ? std::min(n - 1, m) : n - 1;
  if (lim <= 0) return 1;
  const int32_t lo = r->flags[1] ? std::max(0, n - 1 - m) : 0;
  const float s = request->scale;
  const Layout P(g);
  const float floorCost = r->transitionModel ? r->transitionFloor : 0.0f;
  auto element = [&](int32_t i) -> const QeRecognitionElement& { return input->elements[chart->order[f + i]]; };
  auto rootBelow = [&](float value) { return math::rootBelow(chart, request, value); };
  auto setOrdering = [&](int32_t span, int32_t at, int32_t length) {
    math::setOrdering(chart, span, 18, at, length);
  };
  auto clamp = [&](float v) { return std::max(std::min(v, s * P[224]), s * P[223]); };

  ChartMark mark(chart);
  bool ok = true;
  do {
    const int32_t first = appendSpans(context, chart, n);
    if (first < 0) {
      ok = false;
      break;
    }
    fillSuffixes(chart, input, first, f, n, 1, 18);
    const int32_t prefix = first;
    for (int32_t k = 1; k <= lim && ok; ++k) {
      addMember(chart, prefix, chart->order[f + k - 1], element(k - 1).box);
      if (k - 1 < lo || !element(k - 1).canEndSymbol) continue;
      setOrdering(prefix, f, k);
      const int32_t second = first + k;
      const QeBoundingBox F = chart->spans[prefix].box, U = chart->spans[second].box;
      if (!(U.minX <= F.maxX && U.maxX >= F.minX && U.minY <= F.maxY && U.maxY >= F.minY)) continue;
      const float wx = clamp((F.maxX - F.minX) / 2), wy = clamp((F.maxY - F.minY) / 2);
      // A normaliser that is not positive (limits of 0) leaves the misfit undefined: no overlap then.
      if (!(wx > 0) || !(wy > 0)) continue;
      const float hx = (pos(U.minX - F.minX) + pos(F.maxX - U.maxX)) / wx;
      const float hy = (pos(U.minY - F.minY) + pos(F.maxY - U.maxY)) / wy;
      const float misfit = std::max(hx, hy);
      if (misfit > P[222]) continue;
      const float gcost = misfit * P[221];
      const int32_t secondList = getList(context, grammar, r->children[1], second, request->listFloor, s);
      if (secondList == -1) {
        ok = false;
        break;
      }
      if (secondList <= request->listFloor) continue;
      if (rootBelow(gcost + chart->listEntries[chart->lists[secondList].firstEntry].cost + floorCost + P[225])) continue;
      const int32_t firstList = getList(context, grammar, r->children[0], prefix, request->listFloor, s);
      if (firstList == -1) {
        ok = false;
        break;
      }
      if (firstList <= request->listFloor) continue;
      const uint32_t firstCount = chart->lists[firstList].entryCount;
      for (uint32_t a = 0; a < firstCount && ok; ++a) {
        const QeListEntry ae = chart->listEntries[chart->lists[firstList].firstEntry + a];
        if (rootBelow(ae.cost + gcost + P[225])) break;
        const QeParseNode N1 = g->nodes.items[ae.node];
        const uint32_t secondCount = chart->lists[secondList].entryCount;
        for (uint32_t b = 0; b < secondCount; ++b) {
          const QeListEntry be = chart->listEntries[chart->lists[secondList].firstEntry + b];
          const float t = ae.cost + gcost + be.cost + P[225];
          if (rootBelow(t)) break;
          if (!keepable(chart, request, t)) continue;
          QeDerivationHeap& heap = chart->heaps[request->heap];
          QeDerivation* dv =
              insertPair(context, grammar, &heap, t, request->ruleTag, firstList, a, secondList, b);
          if (!dv) {
            ok = false;
            break;
          }
          const QeParseNode N2 = g->nodes.items[be.node];
          QeParseNode& nn = adoptNode(g, dv->node, N1);
          nn.extraFlags = N1.extraFlags & 0x300;
          spanAcross(nn, whole.box);
          nn.tokenCount = static_cast<uint16_t>(N1.tokenCount + N2.tokenCount + 5);
          nn.hash = structureHash(938895, N1, N2);
        }
      }
    }
  } while (false);
  mark.restore();
  return ok ? 1 : 0;
}

}  // namespace math
