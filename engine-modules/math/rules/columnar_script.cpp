// The columnar script builds: a small part attached diagonally to a base inside a columnar operation,
// scored by geometry and by the sizes of the two parts (no transition model, adjacency or alignment).
#include <cfloat>

#include "../grammar/grammar.h"
#include "build_kit.h"

namespace math {
namespace {

enum class Vertical { kBelow, kAbove, kBelowCentre };

struct Member {
  int ordering;
  bool scriptFirst;       // the script comes first in the ordering
  bool super;             // the script rises (tests and ratio of the superscript kind)
  int overlapLimit, topLimit;
  Vertical second;        // the second vertical test
  int secondLimit;
  int gapAllowance, gapWeight, gapLimit, ratioLimit, distanceAllowance;
  int weightH, weightV, weightD, weightRatio;
  bool levelFromMetricsA, upperForm;
  int level, levelWeight;
  bool metricsCFromScript;
  uint32_t clearedAdjacency;
  uint64_t seed;          // the two marker tokens
};

constexpr Member kSubscript = {2,  false, false, 41,  42,   Vertical::kBelow, 43,  188, 189, 190, 44, 191,
                               37, 38,    39,    40,  false, true,            34,  187, false, 0x40, 926607};
constexpr Member kSuperscript = {3,  false, true, 55,  56,   Vertical::kAbove, 57,  193, 194, 195, 62, 196,
                                 51, 52,            53,   54,  false, false,           49,  192, true, 0x1, 925583};
constexpr Member kPresubscript = {3,  true, false, 41,  42,   Vertical::kBelow, 43,  198, 199, 200, 44, 201,
                                  37, 38,   39,    40,  false, true,            34,  197, false, 0x40, 937871};
constexpr Member kPresuperscript = {2,  true, true, 76,  77,  Vertical::kBelowCentre, 78,  203, 204, 205, 62, 206,
                                    73, 74,   75,   54,  true, false,                71,  202, false, 0x1, 936847};

// Height over weight; a zero weight gives 0 rather than NaN.

int32_t buildColumnarScript(const Member& k, Context* context, void* object, void* grammar, QeParseChart* chart,
                            const QeParseRequest* request) {
  const auto* r = static_cast<const QeMathRule*>(object);
  const QeRecognitionInput* input = r->input;
  QeMathGrammar* g = static_cast<QeMathGrammar*>(grammar);
  if (!input || request->span < 0 || static_cast<uint32_t>(request->span) >= chart->spanCount) return 1;
  const QeSpanRecord whole = chart->spans[request->span];
  const int32_t L = whole.length, f = whole.orderingFirst[k.ordering];
  if (L < 2 || f < 0 || request->termConstraint >= 0 || request->structureConstraint >= 0) return 1;
  const bool baseTerminal = r->flags[0], scriptTerminal = r->flags[1];
  const int32_t m = input->maxElementsPerSymbol;
  const float s = request->scale;
  const Layout P(g);
  auto element = [&](int32_t i) -> const QeRecognitionElement& { return input->elements[chart->order[f + i]]; };
  auto setOrdering = [&](int32_t span, int32_t at, int32_t length) {
    math::setOrdering(chart, span, k.ordering, at, length);
  };
  auto rootBelow = [&](float value) { return math::rootBelow(chart, request, value); };

  ChartMark mark(chart);
  bool ok = true;
  do {
    const int32_t first = appendSpans(context, chart, L);
    if (first < 0) {
      ok = false;
      break;
    }
    // Base first: prefixes at first + j (positions 0 .. j), the script at first + L - 1. Script first: the
    // script at first, suffixes at first + j (positions j .. L-1).
    const int32_t scriptRec = k.scriptFirst ? first : first + L - 1;
    if (k.scriptFirst) {
      fillSuffixes(chart, input, first, f, L, 1, k.ordering);
    } else {
      for (int32_t p = 0; p < L - 1; ++p) {
        if (p > 0) copyMembers(chart, first + p, first + p - 1);
        addMember(chart, first + p, chart->order[f + p], element(p).box);
        setOrdering(first + p, f, p + 1);
      }
    }
    const uint32_t boxBase = chart->boxCount;
    if (!grow(context, chart->boxList, chart->boxCapacity, uint64_t{boxBase} + static_cast<uint32_t>(L - 1))) {
      ok = false;
      break;
    }
    uint32_t sorted = 0;
    for (int32_t step = 0; step < L - 1 && ok; ++step) {
      // The script's newest element, and the split it makes.
      const int32_t i = k.scriptFirst ? step : L - 1 - step;
      const int32_t scriptSize = step + 1, baseSize = L - scriptSize;
      if (k.scriptFirst && scriptTerminal && scriptSize > m) break;  // the first part's limit ends the splits
      addMember(chart, scriptRec, chart->order[f + i], element(i).box);
      QeBoundingBox* boxes = chart->boxList + boxBase;
      uint32_t at = sorted;
      while (at > 0 && boxes[at - 1].minX > element(i).box.minX) {
        boxes[at] = boxes[at - 1];
        --at;
      }
      boxes[at] = element(i).box;
      ++sorted;
      chart->boxCount = boxBase + sorted;
      if (!k.scriptFirst && scriptTerminal && scriptSize > m) break;
      if (baseTerminal && baseSize > m) continue;
      const int32_t ender = k.scriptFirst ? i : i - 1;
      if (!element(ender).canEndSymbol) continue;
      setOrdering(scriptRec, k.scriptFirst ? f : f + i, scriptSize);
      const int32_t baseRec = k.scriptFirst ? first + i + 1 : first + i - 1;
      const QeBoundingBox B = chart->spans[baseRec].box, T = chart->spans[scriptRec].box;
      const QeBoundingBox& left = k.scriptFirst ? T : B;
      const QeBoundingBox& right = k.scriptFirst ? B : T;
      const float h = pos(left.maxX - right.minX);
      const float v = k.super ? pos(T.minY - B.minY) : pos(B.minY - T.minY);
      float d = 0;
      switch (k.second) {
        case Vertical::kBelow: d = pos(B.maxY - T.maxY - s * P[36]); break;
        case Vertical::kAbove: d = pos(T.maxY - B.maxY); break;
        case Vertical::kBelowCentre: d = pos(T.maxY - (B.minY + B.maxY) / 2); break;
      }
      if (h > s * P[k.overlapLimit] || v > s * P[k.topLimit] || d > s * P[k.secondLimit]) continue;
      float inner = 0, maxX = -FLT_MAX;
      for (uint32_t b = 0; b < sorted; ++b) {
        if (b > 0) inner = std::max(inner, boxes[b].minX - maxX);
        maxX = std::max(maxX, boxes[b].maxX);
      }
      const float G = pos(std::max(right.minX - left.maxX, inner) - s * P[k.gapAllowance]);
      if (G > s * P[k.gapLimit]) continue;
      const float A = (B.maxX - B.minX) * (B.maxY - B.minY);
      const float numerator = k.super ? pos(T.maxY - B.minY) : pos(B.maxY - T.minY);
      const float ratio = A > 0 ? numerator * h / A : FLT_MAX;
      if (ratio > P[k.ratioLimit]) continue;
      const float e = k.super ? pos(B.minY - T.maxY - s * P[k.distanceAllowance])
                              : pos(T.minY - B.maxY - s * P[k.distanceAllowance]);
      const float c = e / s + (h * P[k.weightH] + v * P[k.weightV] + d * P[k.weightD] + G * P[k.gapWeight]) / s +
                      ratio * P[k.weightRatio];
      if (!(c < FLT_MAX)) continue;

      const int32_t baseList = getList(context, grammar, r->children[0], baseRec, request->listFloor, s);
      if (baseList == -1) {
        ok = false;
        break;
      }
      if (baseList <= request->listFloor) continue;
      if (rootBelow(c + chart->listEntries[chart->lists[baseList].firstEntry].cost)) continue;
      const int32_t scriptList = getList(context, grammar, r->children[1], scriptRec, request->listFloor, s);
      if (scriptList == -1) {
        ok = false;
        break;
      }
      if (scriptList <= request->listFloor) continue;

      const uint32_t baseCount = chart->lists[baseList].entryCount;
      for (uint32_t x = 0; x < baseCount && ok; ++x) {
        const QeListEntry be = chart->listEntries[chart->lists[baseList].firstEntry + x];
        float c1 = be.cost + c;
        if (rootBelow(c1)) break;
        const QeParseNode N = g->nodes.items[be.node];
        const float* metrics = k.levelFromMetricsA ? N.metricsA : N.metricsB;
        const float y = k.upperForm ? levelUnder(metrics, P[k.level]) : columnLevelOver(metrics, P[k.level]);
        c1 += (k.upperForm ? pos(y - T.minY) : pos(T.maxY - y)) * P[k.levelWeight] / s;
        const uint32_t scriptCount = chart->lists[scriptList].entryCount;
        for (uint32_t z = 0; z < scriptCount; ++z) {
          const QeListEntry se = chart->listEntries[chart->lists[scriptList].firstEntry + z];
          float t = c1 + se.cost;
          if (rootBelow(t)) break;
          const QeParseNode S = g->nodes.items[se.node];
          // A size factor of 0 compares nothing rather than dividing by zero.
          const float scriptSize = P[167] != 0 ? sizeOf(S) / P[167] : 0.0f;
          t += P[168] * std::fabs((scriptSize - sizeOf(N)) / s);
          if (!keepable(chart, request, t)) continue;
          QeDerivationHeap& heap = chart->heaps[request->heap];
          QeDerivation* dv =
              insertPair(context, grammar, &heap, t, request->ruleTag, baseList, x, scriptList, z);
          if (!dv) {
            ok = false;
            break;
          }
          QeParseNode& n = clearNode(g, dv->node);
          takeBaseShape(n, N, k.metricsCFromScript ? S.metricsC : N.metricsC, whole.box);
          n.adjacency = N.adjacency & ~k.clearedAdjacency;
          n.hash = structureHash(k.seed, N, S);
          n.tokenCount = static_cast<uint16_t>(N.tokenCount + S.tokenCount + 5);
        }
      }
    }
  } while (false);
  mark.restore();
  return ok ? 1 : 0;
}

}  // namespace

int32_t buildColumnarScript(Context* c, void* rule, void* grammar, QeParseChart* chart, const QeParseRequest* request,
                            int32_t type) {
  switch (type) {
    case QE_MathColumnarSubscriptRule: return buildColumnarScript(kSubscript, c, rule, grammar, chart, request);
    case QE_MathColumnarSuperscriptRule: return buildColumnarScript(kSuperscript, c, rule, grammar, chart, request);
    case QE_MathColumnarPresubscriptRule: return buildColumnarScript(kPresubscript, c, rule, grammar, chart, request);
    case QE_MathColumnarPresuperscriptRule:
      return buildColumnarScript(kPresuperscript, c, rule, grammar, chart, request);
    default: return 1;
  }
}

}  // namespace math
