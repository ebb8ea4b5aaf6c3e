// The square root build: the radical from the front of ordering 4, grown by elements from the front of
// ordering 1, the rest of the span its content; how the radical encloses the content is scored.
#include <algorithm>
#include <cfloat>
#include <vector>

#include "../grammar/grammar.h"
#include "build_kit.h"

namespace math {
namespace {

// The sum of the gaps along boxes sorted by a key: each start past the largest end before it.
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

int32_t buildSqrt(Context* context, void* object, void* grammar, QeParseChart* chart, const QeParseRequest* request) {
  const auto* r = static_cast<const QeMathRule*>(object);
  const QeRecognitionInput* input = r->input;
  QeMathGrammar* g = static_cast<QeMathGrammar*>(grammar);
  if (!input || request->span < 0 || static_cast<uint32_t>(request->span) >= chart->spanCount) return 1;
  const QeSpanRecord whole = chart->spans[request->span];
  const int32_t n = whole.length, a4 = whole.orderingFirst[4], a1 = whole.orderingFirst[1];
  if (n < 2 || a4 < 0 || a1 < 0 || request->termConstraint >= 0) return 1;
  const int32_t sc = request->structureConstraint;
  if (sc == -1) return 1;
  if (sc >= 0 && (static_cast<uint32_t>(sc) >= input->constraintCount || input->constraints[sc].kind != 5)) return 1;
  const int32_t c = r->flags[0] ? std::min(n - 1, static_cast<int32_t>(input->maxElementsPerSymbol)) : n - 1;
  if (c <= 0) return 1;
  const float s = request->scale;
  const Layout P(g);
  const float floorCost = r->transitionModel ? r->transitionFloor : 0.0f;
  std::vector<int32_t> order4(chart->order + a4, chart->order + a4 + n), order1(chart->order + a1, chart->order + a1 + n);
  auto box = [&](int32_t e) { return input->elements[e].box; };
  auto rootBelow = [&](float value) { return math::rootBelow(chart, request, value); };

  ChartMark mark(chart);
  std::vector<std::vector<int32_t>> evaluated;
  bool ok = true;

  // Scores one radical set against the rest of the span; false only on failure.
  auto evaluate = [&](std::vector<int32_t> radical) -> int {  // 1 go on, 0 failed, 2 seen before
    std::sort(radical.begin(), radical.end());
    for (const auto& seen : evaluated)
      if (seen == radical) return 2;
    evaluated.push_back(radical);
    const int32_t radicalRec = appendSpan(context, chart, -1, static_cast<int32_t>(radical.size()));
    const int32_t contentRec = appendSpan(context, chart, -1, n - static_cast<int32_t>(radical.size()));
    if (radicalRec < 0 || contentRec < 0) return 0;
    chart->spans[radicalRec].orderingFirst[0] = chart->spans[contentRec].orderingFirst[0] = -1;
    std::vector<QeBoundingBox> radicalBoxes;
    for (int32_t e : order1) {
      const bool in = std::binary_search(radical.begin(), radical.end(), e);
      addMember(chart, in ? radicalRec : contentRec, e, box(e));
      if (in) radicalBoxes.push_back(box(e));
    }
    const QeBoundingBox R = chart->spans[radicalRec].box, C = chart->spans[contentRec].box;
    float w = 0;
    if (radicalBoxes.size() >= 2)
      w = spread(radicalBoxes, [](const QeBoundingBox& b) { return b.minX; }, [](const QeBoundingBox& b) { return b.maxX; }) +
          spread(radicalBoxes, [](const QeBoundingBox& b) { return b.minY; }, [](const QeBoundingBox& b) { return b.maxY; });
    if (w > s * P[30]) return 1;
    const float l = pos(s + R.minX - C.minX);
    if (l > s) return 1;
    const float o = pos(C.maxX - R.maxX), u = pos(R.minY - C.minY), d = pos(C.maxY - R.maxY);
    if (o > s * P[27] || u > s * P[28] || d > s * P[29]) return 1;
    const float gcost = (o * P[21] + l * P[20] + u * P[22] + d * P[23] + w * P[24]) / s;
    const int32_t radicalList = getList(context, grammar, r->children[0], radicalRec, request->listFloor, s);
    if (radicalList == -1) return 0;
    if (radicalList <= request->listFloor) return 1;
    if (rootBelow(gcost + chart->listEntries[chart->lists[radicalList].firstEntry].cost + floorCost)) return 1;
    const int32_t contentList = getList(context, grammar, r->children[1], contentRec, request->listFloor, s);
    if (contentList == -1) return 0;
    if (contentList <= request->listFloor) return 1;
    const uint32_t radicalCount = chart->lists[radicalList].entryCount;
    for (uint32_t x = 0; x < radicalCount; ++x) {
      const QeListEntry re = chart->listEntries[chart->lists[radicalList].firstEntry + x];
      if (rootBelow(re.cost + gcost + floorCost)) break;
      const QeParseNode NR = g->nodes.items[re.node];
      const uint32_t contentCount = chart->lists[contentList].entryCount;
      for (uint32_t y = 0; y < contentCount; ++y) {
        const QeListEntry ce = chart->listEntries[chart->lists[contentList].firstEntry + y];
        float t = re.cost + gcost + ce.cost;
        if (rootBelow(t + floorCost)) break;
        const QeParseNode NC = g->nodes.items[ce.node];
        t += pos(NC.anchorX[0] - R.maxX) * P[25] / s;
        const QeTransitionModel* tm = r->transitionModel;
        if (tm)
          t += transitionCost(tm, tm->radicalOpen, NC.firstIndex) + transitionCost(tm, NC.lastIndex, tm->radicalClose);
        if (!keepable(chart, request, t)) continue;
        QeDerivationHeap& heap = chart->heaps[request->heap];
        QeDerivation* dv = insertPair(context, grammar, &heap, t, request->ruleTag, radicalList, x, contentList, y);
        if (!dv) return 0;
        QeParseNode& nn = clearNode(g, dv->node);
        std::memcpy(nn.sizeStats, NC.sizeStats, sizeof nn.sizeStats);
        std::memcpy(nn.metricsA, NC.metricsA, sizeof nn.metricsA);
        std::memcpy(nn.metricsB, NC.metricsB, sizeof nn.metricsB);
        std::memcpy(nn.metricsC, NC.metricsC, sizeof nn.metricsC);
        nn.anchorX[0] = whole.box.minX;
        nn.anchorX[1] = NC.anchorX[1];
        nn.markFlags = NC.markFlags;
        nn.extent[0] = nn.extent[2] = whole.box.minX;
        nn.extent[1] = nn.extent[3] = whole.box.maxX;
        nn.adjacency = NR.adjacency;
        nn.extraFlags = 0x8010;
        nn.firstIndex = tm ? tm->radicalOpen : uint16_t{0xFFFF};
        nn.lastIndex = tm ? tm->radicalClose : uint16_t{0xFFFF};
        nn.tokenCount = static_cast<uint16_t>(NC.tokenCount + 3);
        nn.hash = concatHash(concatHash(935823, NC.hash, NC.tokenCount), 912, 1);
      }
    }
    return 1;
  };

  for (int32_t i = 0; i < c && ok; ++i) {
    if (!input->elements[order4[i]].canEndSymbol) continue;
    std::vector<int32_t> radical(order4.begin(), order4.begin() + i + 1);
    int result = evaluate(radical);
    if (result == 0) ok = false;
    for (int32_t m = 0; ok && result != 2 && m < n; ++m) {
      if (static_cast<int32_t>(radical.size()) >= c) break;
      const int32_t e = order1[m];
      if (std::find(radical.begin(), radical.end(), e) != radical.end()) continue;
      radical.push_back(e);
      if (!input->elements[e].canEndSymbol) continue;
      result = evaluate(radical);
      if (result == 0) ok = false;
    }
  }
  mark.restore();
  return ok ? 1 : 0;
}

}  // namespace math
