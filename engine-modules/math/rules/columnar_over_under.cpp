// The columnar overscript and underscript builds: a part above or below a base inside a columnar
// operation (ordering 1), only where the input marks the request with the matching structure constraint.
#include <cfloat>

#include "../grammar/grammar.h"
#include "build_kit.h"

namespace math {
namespace {

int32_t build(bool over, Context* context, void* object, void* grammar, QeParseChart* chart,
              const QeParseRequest* request) {
  const auto* r = static_cast<const QeMathRule*>(object);
  const QeRecognitionInput* input = r->input;
  QeMathGrammar* g = static_cast<QeMathGrammar*>(grammar);
  if (!input || request->span < 0 || static_cast<uint32_t>(request->span) >= chart->spanCount) return 1;
  const QeSpanRecord whole = chart->spans[request->span];
  const int32_t L = whole.length, f = whole.orderingFirst[1];
  if (L < 2 || f < 0 || request->termConstraint >= 0 || request->structureConstraint == -1) return 1;
  if (request->structureConstraint >= 0) {
    const auto c = static_cast<uint32_t>(request->structureConstraint);
    if (c >= input->constraintCount || input->constraints[c].kind != (over ? 2 : 3)) return 1;
  }
  // The first part in ordering 1 is the attached part for the overscript, the base for the underscript.
  const bool baseTerminal = r->flags[0], attachedTerminal = r->flags[1];
  const bool firstTerminal = over ? attachedTerminal : baseTerminal;
  const bool secondTerminal = over ? baseTerminal : attachedTerminal;
  const int32_t m = input->maxElementsPerSymbol;
  const float s = request->scale;
  const Layout P(g);
  const int sideWeight = over ? 213 : 207, sideLimit = over ? 214 : 208, verticalWeight = over ? 215 : 209;
  const int overlapLimit = over ? 216 : 210, allowance = over ? 217 : 211;
  const uint64_t seed = over ? 901 * 1024 + 911 : 902 * 1024 + 911;
  auto element = [&](int32_t i) -> const QeRecognitionElement& { return input->elements[chart->order[f + i]]; };
  auto setOrdering = [&](int32_t span, int32_t at, int32_t length) {
    math::setOrdering(chart, span, 1, at, length);
  };
  auto rootBelow = [&](float value) { return math::rootBelow(chart, request, value); };

  ChartMark mark(chart);
  bool ok = true;
  do {
    // R0 the first part, left to right; Rk (k >= 1) the suffix from position k.
    const int32_t first = appendSpans(context, chart, L);
    if (first < 0) {
      ok = false;
      break;
    }
    fillSuffixes(chart, input, first, f, L, 1, 1);
    for (int32_t i = 0; i < L - 1 && ok; ++i) {
      if (firstTerminal && i + 1 > m) break;
      addMember(chart, first, chart->order[f + i], element(i).box);
      if (secondTerminal && L - 1 - i > m) continue;
      if (!element(i).canEndSymbol) continue;
      setOrdering(first, f, i + 1);
      const int32_t baseRec = over ? first + i + 1 : first, attachedRec = over ? first : first + i + 1;
      const QeBoundingBox B = chart->spans[baseRec].box, X = chart->spans[attachedRec].box;
      const float slack = over ? s * P[212] : 0.0f;
      if (!(B.minX <= X.maxX + slack && B.maxX >= X.minX - slack)) continue;
      const float o = over ? pos(X.maxY - B.minY) : pos(B.maxY - X.minY);
      if (o > s * P[overlapLimit]) continue;
      const float sL = pos(B.minX - X.minX), sR = pos(X.maxX - B.maxX);
      if (sL > s * P[sideLimit] || sR > s * P[sideLimit]) continue;
      const float distance = over ? B.minY - X.maxY : X.minY - B.maxY;
      const float w = std::max(o, distance - s * P[allowance]);
      const float c = ((sL + sR) * P[sideWeight] + w * P[verticalWeight]) / s;
      if (!(c < FLT_MAX)) continue;

      const int32_t baseList = getList(context, grammar, r->children[0], baseRec, request->listFloor, s);
      if (baseList == -1) {
        ok = false;
        break;
      }
      if (baseList <= request->listFloor) continue;
      if (rootBelow(c + chart->listEntries[chart->lists[baseList].firstEntry].cost)) continue;
      const int32_t attachedList = getList(context, grammar, r->children[1], attachedRec, request->listFloor, s);
      if (attachedList == -1) {
        ok = false;
        break;
      }
      if (attachedList <= request->listFloor) continue;

      const uint32_t attachedCount = chart->lists[attachedList].entryCount;
      for (uint32_t x = 0; x < attachedCount && ok; ++x) {
        const QeListEntry ae = chart->listEntries[chart->lists[attachedList].firstEntry + x];
        if (rootBelow(ae.cost + c)) break;
        const QeParseNode A = g->nodes.items[ae.node];
        const uint32_t baseCount = chart->lists[baseList].entryCount;
        for (uint32_t y = 0; y < baseCount; ++y) {
          const QeListEntry be = chart->listEntries[chart->lists[baseList].firstEntry + y];
          float t = c + ae.cost + be.cost;
          if (rootBelow(t)) break;
          const QeParseNode N = g->nodes.items[be.node];
          // A size factor of 0 compares nothing rather than dividing by zero.
          const float attachedSize = P[167] != 0 ? sizeOf(A) / P[167] : 0.0f;
          const float q = std::fabs((attachedSize - sizeOf(N)) / s);
          if (over && q > P[218]) continue;
          t += q * P[168];
          if (!keepable(chart, request, t)) continue;
          QeDerivationHeap& heap = chart->heaps[request->heap];
          QeDerivation* dv =
              insertPair(context, grammar, &heap, t, request->ruleTag, baseList, y, attachedList, x);
          if (!dv) {
            ok = false;
            break;
          }
          QeParseNode& n = clearNode(g, dv->node);
          takeBaseShape(n, N, N.metricsC, whole.box);
          n.adjacency = N.adjacency;
          n.hash = structureHash(seed, N, A);
          n.tokenCount = static_cast<uint16_t>(N.tokenCount + A.tokenCount + 5);
        }
      }
    }
  } while (false);
  mark.restore();
  return ok ? 1 : 0;
}

}  // namespace

int32_t buildColumnarOverUnder(Context* c, void* rule, void* grammar, QeParseChart* chart,
                               const QeParseRequest* request, bool over) {
  return build(over, c, rule, grammar, chart, request);
}

}  // namespace math
