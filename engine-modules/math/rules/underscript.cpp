// The underscript (and the partial fraction denominator under a bar): a base, then a script below it in
// ordering 1.
#include <cfloat>

#include "../grammar/grammar.h"
#include "build_kit.h"

namespace math {
int32_t buildUnderscript(Context* context, void* object, void* grammar, QeParseChart* chart,
                         const QeParseRequest* request) {
  const auto* r = static_cast<const QeMathRule*>(object);
  const QeRecognitionInput* input = r->input;
  QeMathGrammar* g = static_cast<QeMathGrammar*>(grammar);
  if (!input || request->span < 0 || static_cast<uint32_t>(request->span) >= chart->spanCount) return 1;
  const QeSpanRecord whole = chart->spans[request->span];
  const int32_t L = whole.length, f = whole.orderingFirst[1];
  if (L < 2 || f < 0 || request->termConstraint >= 0) return 1;
  if (request->structureConstraint >= 0) {
    const auto c = static_cast<uint32_t>(request->structureConstraint);
    if (c >= input->constraintCount || input->constraints[c].kind != 3) return 1;
  }
  const bool baseTerminal = r->flags[0], scriptTerminal = r->flags[1], bar = r->flags[2];
  const int32_t m = input->maxElementsPerSymbol;
  if (baseTerminal && m == 0) return 1;
  const float s = request->scale;
  const Layout P(g);
  const float floorCost = r->transitionModel ? r->transitionFloor : 0.0f;
  auto element = [&](int32_t i) -> const QeRecognitionElement& { return input->elements[chart->order[f + i]]; };
  auto rootBelow = [&](float value) { return math::rootBelow(chart, request, value); };
  auto setOrdering = [&](int32_t span, int32_t at, int32_t length) {
    math::setOrdering(chart, span, 1, at, length);
  };

  ChartMark mark(chart);
  bool ok = true;
  do {
    const int32_t first = appendSpans(context, chart, L);
    if (first < 0) {
      ok = false;
      break;
    }
    fillSuffixes(chart, input, first, f, L, 1, 1);
    const int32_t lower = scriptTerminal ? std::max(0, L - 1 - m) : 0;
    for (int32_t j = 0; j + 1 <= L - 1 && (!baseTerminal || j + 1 <= m) && ok; ++j) {
      addMember(chart, first, chart->order[f + j], element(j).box);
      if (j < lower || !element(j).canEndSymbol) continue;
      setOrdering(first, f, j + 1);
      const int32_t script = first + j + 1;
      const QeBoundingBox B = chart->spans[first].box, T = chart->spans[script].box;
      const float n = 3.25f * pos(T.minY - B.maxY - 2 * s);
      float c = 0, ca = 0, cb = 0;
      if (bar) {
        const float o1 = pos(B.minX - T.minX), o2 = pos(T.maxX - B.maxX), w = pos(B.maxY - T.minY);
        if (o1 > s * P[106] || o2 > s * P[106] || w > s * P[107]) continue;
        // Element sets above the bar are not part of our recognition input: no term for them.
        c = (n + w * P[104] + (o1 + o2) * P[103]) / s;
      } else {
        const float o = pos(B.minX - T.maxX);
        if (o > s * P[99]) continue;
        if ((B.minY + B.maxY) / 2 > T.minY) continue;
        const float u = pos(B.maxY * (1 - P[95]) + B.minY * P[95] - T.minY);
        const float b = pos(B.maxY - T.maxY);
        if (u > s * P[100] || b > s * P[101]) continue;
        const float w = pos(B.maxY - T.minY);
        ca = (u * P[97] + o * P[96] + b * P[98]) / s;
        cb = (w * P[110] + (o + pos(T.minX - B.maxX)) * P[109] + n) / s;
        c = std::min(ca, cb);
      }
      if (!(c < FLT_MAX)) continue;
      const int32_t baseList = getList(context, grammar, r->children[0], first, request->listFloor, s);
      if (baseList == -1) {
        ok = false;
        break;
      }
      if (baseList <= request->listFloor) continue;
      if (rootBelow(c + chart->listEntries[chart->lists[baseList].firstEntry].cost + floorCost)) continue;
      const int32_t scriptList = getList(context, grammar, r->children[1], script, request->listFloor, s);
      if (scriptList == -1) {
        ok = false;
        break;
      }
      if (scriptList <= request->listFloor) continue;
      const uint32_t scriptCount = chart->lists[scriptList].entryCount;
      for (uint32_t x = 0; x < scriptCount && ok; ++x) {
        const QeListEntry se = chart->listEntries[chart->lists[scriptList].firstEntry + x];
        if (rootBelow(se.cost + c + floorCost)) break;
        const QeParseNode N2 = g->nodes.items[se.node];
        const uint32_t baseCount = chart->lists[baseList].entryCount;
        for (uint32_t y = 0; y < baseCount; ++y) {
          const QeListEntry be = chart->listEntries[chart->lists[baseList].firstEntry + y];
          if (rootBelow(se.cost + be.cost + c + floorCost)) break;
          const QeParseNode N1 = g->nodes.items[be.node];
          float t = se.cost + be.cost + (bar ? c : (N1.extraFlags & 4) ? ca : cb);
          if (N1.extraFlags & 1) t += P[111];
          const QeTransitionModel* tm = r->transitionModel;
          const uint32_t row = bar ? 0xFFFF : attachRow(tm, N1.lastIndex);
          if (tm && bar) {
            t += transitionCost(tm, tm->lowerBarRow, N2.firstIndex);
          } else if (tm) {
            t += attachCost(tm, tm->lowerAttachMatrix, row, N2.firstIndex) +
                 transitionCost(tm, N2.lastIndex, tm->lowerEndColumn);
          }
          if (!keepable(chart, request, t)) continue;
          QeDerivationHeap& heap = chart->heaps[request->heap];
          QeDerivation* d =
              insertPair(context, grammar, &heap, t, request->ruleTag, baseList, y, scriptList, x);
          if (!d) {
            ok = false;
            break;
          }
          QeParseNode& nn = adoptNode(g, d->node, N1);
          nn.extraFlags = (N1.extraFlags & (bar ? 0x200u : 0xCE00u)) | (N2.extraFlags & 0x100u);
          spanAcross(nn, whole.box);
          const Indices ix = baseIndices(tm, bar, be.label, N1, tm ? tm->lowerLabelIndex : nullptr, row);
          nn.firstIndex = ix.first;
          nn.lastIndex = ix.last;
          nn.tokenCount = static_cast<uint16_t>(N1.tokenCount + N2.tokenCount + 5);
          nn.hash = structureHash(924559, N1, N2);
        }
      }
    }
  } while (false);
  mark.restore();
  return ok ? 1 : 0;
}

}  // namespace math
