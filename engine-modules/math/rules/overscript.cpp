// The overscript (and the partial fraction numerator over a bar): an over part, then its base below in
// ordering 1; a bar base (mode A), an accent (mode B) or any other over part (mode C).
#include <algorithm>
#include <cfloat>
#include <vector>

#include "../grammar/grammar.h"
#include "build_kit.h"

namespace math {
namespace {

template <typename Start, typename End>
float spread(std::vector<QeBoundingBox> boxes, Start start, End end) {
  std::stable_sort(boxes.begin(), boxes.end(), [&](const QeBoundingBox& a, const QeBoundingBox& b) { return start(a) < start(b); });
  float sum = 0, reach = -FLT_MAX;
  for (size_t i = 0; i < boxes.size(); ++i) {
    if (i > 0) sum += pos(start(boxes[i]) - reach);
    reach = std::max(reach, end(boxes[i]));
  }
  return sum;
}

}  // namespace

int32_t buildOverscript(Context* context, void* object, void* grammar, QeParseChart* chart,
                        const QeParseRequest* request) {
  const auto* r = static_cast<const QeMathRule*>(object);
  const QeRecognitionInput* input = r->input;
  QeMathGrammar* g = static_cast<QeMathGrammar*>(grammar);
  if (!input || request->span < 0 || static_cast<uint32_t>(request->span) >= chart->spanCount) return 1;
  const QeSpanRecord whole = chart->spans[request->span];
  const int32_t n = whole.length, f = whole.orderingFirst[1];
  if (n < 2 || f < 0 || request->termConstraint >= 0) return 1;
  const int32_t sc = request->structureConstraint;
  if (sc >= 0 && (static_cast<uint32_t>(sc) >= input->constraintCount || input->constraints[sc].kind != 2)) return 1;
  const bool bar = r->flags[2], accent = r->flags[3];
  const int32_t m = input->maxElementsPerSymbol;
  const int32_t lo = r->flags[0] ? std::max(0, n - 1 - m) : 0;
  const int32_t lim = r->flags[1] ? std::min(n - 1, m) : n - 1;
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
    const int32_t first = appendSpans(context, chart, n);
    if (first < 0) {
      ok = false;
      break;
    }
    fillSuffixes(chart, input, first, f, n, 1, 1);
    std::vector<QeBoundingBox> overBoxes;
    for (int32_t i = 0; i < lim && ok; ++i) {
      addMember(chart, first, chart->order[f + i], element(i).box);
      overBoxes.push_back(element(i).box);
      if (i < lo || !element(i).canEndSymbol) continue;
      setOrdering(first, f, i + 1);
      const int32_t baseRec = first + i + 1;
      const QeBoundingBox O = chart->spans[first].box, B = chart->spans[baseRec].box;
      const float gapExcess = pos(B.minY - O.maxY - 2 * s), ov = pos(O.maxY - B.minY);
      float gcost = 0, gS = 0, gC = 0, gD = 0;
      if (bar) {
        const float l = pos(B.minX - O.minX), rr = pos(O.maxX - B.maxX);
        if (!(B.minX <= O.maxX && B.maxX >= O.minX) || l > s * P[106] || rr > s * P[106] || ov > s * P[107]) continue;
        // Line candidates below the bar are not part of our recognition input: no term for them.
        gcost = (3.25f * gapExcess + ov * P[104] + (l + rr) * P[103]) / s;
      } else if (accent) {
        const float l = pos(O.minX - B.minX), rr = pos(B.maxX - O.maxX);
        if (!(B.minX <= O.maxX && B.maxX >= O.minX) || O.maxY > (B.minY + B.maxY) / 2 || l > s * P[92] ||
            rr > s * P[92] || ov > s * P[93])
          continue;
        float w = 0;
        if (overBoxes.size() >= 2)
          w = spread(overBoxes, [](const QeBoundingBox& b) { return b.minX; }, [](const QeBoundingBox& b) { return b.maxX; }) +
              spread(overBoxes, [](const QeBoundingBox& b) { return b.minY; }, [](const QeBoundingBox& b) { return b.maxY; });
        if (w > s * P[94]) continue;
        gcost = (ov * P[90] + (l + rr) * P[89] + 3.25f * gapExcess + w * P[91]) / s;
      } else {
        const float hg = pos(B.minX - O.maxX), lv = pos(O.maxY - (B.maxY * P[95] + B.minY * (1 - P[95])));
        const float tv = pos(O.minY - B.minY);
        if (O.maxY > (B.minY + B.maxY) / 2 || hg > s * P[99] || lv > s * P[100] || tv > s * P[101]) continue;
        gS = (lv * P[97] + hg * P[96] + tv * P[98]) / s;
        gC = (ov * P[90] + (pos(O.minX - B.minX) + pos(B.maxX - O.maxX)) * P[89]) / s;
        gD = (ov * P[113] + (hg + pos(O.minX - B.maxX)) * P[112] + 3.25f * gapExcess) / s;
        gcost = std::min({gS, gC, gD});
      }
      if (!(gcost < FLT_MAX)) continue;
      // The base first, except for accents (and bars carrying accents): then the over part first.
      const bool overFirst = accent;
      int32_t baseList = -1, overList = -1;
      for (int pass = 0; pass < 2 && ok; ++pass) {
        const bool wantOver = (pass == 0) == overFirst;
        const int32_t list = wantOver ? getList(context, grammar, r->children[1], first, request->listFloor, s)
                                      : getList(context, grammar, r->children[0], baseRec, request->listFloor, s);
        if (list == -1) {
          ok = false;
          break;
        }
        if (list <= request->listFloor) break;
        (wantOver ? overList : baseList) = list;
        if (pass == 0 && rootBelow(gcost + chart->listEntries[chart->lists[list].firstEntry].cost + floorCost)) break;
      }
      if (!ok) break;
      if (baseList < 0 || overList < 0) continue;
      const uint32_t overCount = chart->lists[overList].entryCount;
      for (uint32_t x = 0; x < overCount && ok; ++x) {
        const QeListEntry oe = chart->listEntries[chart->lists[overList].firstEntry + x];
        if (rootBelow(oe.cost + gcost + floorCost)) break;
        const QeParseNode NO = g->nodes.items[oe.node];
        const uint32_t baseCount = chart->lists[baseList].entryCount;
        for (uint32_t y = 0; y < baseCount; ++y) {
          const QeListEntry be = chart->listEntries[chart->lists[baseList].firstEntry + y];
          if (rootBelow(oe.cost + be.cost + gcost + floorCost)) break;
          const QeParseNode NB = g->nodes.items[be.node];
          float geometric = gcost;
          if (!bar && !accent) geometric = (NO.extraFlags & 0x02) ? gC : (NB.extraFlags & 0x04) ? gS : gD;
          float t = oe.cost + be.cost + geometric;
          if (NB.extraFlags & 0x01) t += P[114];
          // The new node's indices: a bar makes a fraction, a grouping over part a group, else the base's row.
          uint16_t fi = 0xFFFF, li = 0xFFFF;
          if (const QeTransitionModel* tm = r->transitionModel) {
            if (bar) {
              t += transitionCost(tm, tm->numeratorContext, NO.firstIndex);
              fi = li = tm->fractionIndex;
            } else if (NO.extraFlags & 0x02) {
              fi = mapEntry(tm->groupOpenIndex, oe.label, tm->alphabetSize);
              li = mapEntry(tm->groupCloseIndex, oe.label, tm->alphabetSize);
              t += transitionCost(tm, fi, NB.firstIndex) + transitionCost(tm, NB.lastIndex, li);
            } else {
              const uint32_t row = attachRow(tm, NB.lastIndex);
              t += attachCost(tm, tm->attachMatrix, row, NO.firstIndex) +
                   transitionCost(tm, NO.lastIndex, tm->endColumn);
              const Indices ix = baseIndices(tm, false, be.label, NB, tm->labelIndex, row);
              fi = ix.first;
              li = ix.last;
            }
          }
          if (!keepable(chart, request, t)) continue;
          QeDerivationHeap& heap = chart->heaps[request->heap];
          QeDerivation* d =
              insertPair(context, grammar, &heap, t, request->ruleTag, baseList, y, overList, x);
          if (!d) {
            ok = false;
            break;
          }
          QeParseNode& nn = adoptNode(g, d->node, NB);
          spanAcross(nn, whole.box);
          nn.extraFlags = (NB.extraFlags & (bar ? 0x100u : 0xCD00u)) | (NO.extraFlags & 0x200u);
          nn.firstIndex = fi;
          nn.lastIndex = li;
          nn.tokenCount = static_cast<uint16_t>(NB.tokenCount + NO.tokenCount + 5);
          nn.hash = structureHash(923535, NB, NO);
        }
      }
    }
  } while (false);
  mark.restore();
  return ok ? 1 : 0;
}

}  // namespace math
