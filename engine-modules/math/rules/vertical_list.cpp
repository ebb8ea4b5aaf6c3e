// The vertical list's build: a request with a term constraint, or a span with no line break taken, passes the
// pair symbol's derivations through; otherwise the line breaks are looked for by the vertical jumps between
// consecutive symbols, and the first line is put above the rest.
#include <vector>

#include "../grammar/grammar.h"
#include "build_kit.h"

namespace math {
namespace {

float centreY(const QeBoundingBox& b) { return (b.minY + b.maxY) / 2; }
float overlapX(const QeBoundingBox& a, const QeBoundingBox& b) {
  return std::min(a.maxX, b.maxX) - std::max(a.minX, b.minX);
}

struct ListBuild {
  Context* c;
  const QeMathRule* r;
  void* grammar;
  QeMathGrammar* g;
  QeParseChart* chart;
  const QeParseRequest* request;
  Layout P;

  // Every entry of the upper list above every entry of the lower list.
  bool combine(int32_t upper, int32_t lower, const QeBoundingBox& span) {
    const QeListHeader hu = chart->lists[upper], hl = chart->lists[lower];
    for (uint32_t i = 0; i < hu.entryCount; ++i) {
      for (uint32_t j = 0; j < hl.entryCount; ++j) {
        const QeListEntry& eu = chart->listEntries[hu.firstEntry + i];
        const QeListEntry& el = chart->listEntries[hl.firstEntry + j];
        const float cost = eu.cost + el.cost;
        if (!keepable(chart, request, cost)) continue;
        QeDerivation* d =
            insertPair(c, grammar, &chart->heaps[request->heap], cost, request->ruleTag, upper, i, lower, j);
        if (!d) return false;
        const QeParseNode u = g->nodes.items[eu.node], l = g->nodes.items[el.node];
        const uint32_t adjacency = g->nodes.items[d->node].adjacency;
        QeParseNode& n = clearNode(g, d->node);
        n.sizeStats[0] = u.sizeStats[0];
        n.sizeStats[1] = u.sizeStats[1];
        n.sizeStats[2] = l.sizeStats[2];
        n.sizeStats[3] = l.sizeStats[3];
        const float centre = (span.minY + span.maxY) / 2;
        const float weight = u.sizeStats[3] + l.sizeStats[1];
        const float h = weight != 0 ? (u.sizeStats[2] + l.sizeStats[0]) / weight : 0.0f;  // no sizes: height 0
        const float metrics[4] = {centre - h / 2, centre + h / 2, 0.0f, -1.0f};
        std::memcpy(n.metricsA, metrics, sizeof metrics);
        std::memcpy(n.metricsB, metrics, sizeof metrics);
        std::memcpy(n.metricsC, u.metricsC, sizeof n.metricsC);
        n.extent[0] = u.extent[0];
        n.extent[1] = u.extent[1];
        n.extent[2] = l.extent[2];
        n.extent[3] = l.extent[3];
        n.anchorX[0] = span.minX;
        n.anchorX[1] = FLT_MAX;
        n.extraFlags = (l.extraFlags & 0x100) | (u.extraFlags & 0x200);
        n.adjacency = 0x30 | (adjacency & 0xC00);
        n.firstIndex = r->transitionModel ? u.firstIndex : 0xFFFF;
        n.lastIndex = r->transitionModel ? l.lastIndex : 0xFFFF;
        n.tokenCount = static_cast<uint16_t>(u.tokenCount + l.tokenCount + 1);
        n.hash = concatHash(concatHash(u.hash, 908, 1), l.hash, l.tokenCount);
      }
    }
    return true;
  }
};

}  // namespace

int32_t buildVerticalList(Context* context, void* object, void* grammar, QeParseChart* chart,
                          const QeParseRequest* request) {
  const auto* r = static_cast<const QeMathRule*>(object);
  const int32_t listSymbol = r->children[0], pairSymbol = r->children[1];
  const QeRecognitionInput* input = r->input;
  if (request->termConstraint >= 0 || !input || request->span < 0 ||
      static_cast<uint32_t>(request->span) >= chart->spanCount)
    return passThrough(context, pairSymbol, grammar, chart, request);
  const QeSpanRecord whole = chart->spans[request->span];
  const int32_t L = whole.length, f = whole.orderingFirst[1];
  const float s = request->scale;
  if (L < 2 || f < 0 || !(s > 0)) return passThrough(context, pairSymbol, grammar, chart, request);
  auto* g = static_cast<QeMathGrammar*>(grammar);
  ListBuild b{context, r, grammar, g, chart, request, Layout(g)};
  const Layout& P = b.P;

  // Symbols: runs of positions, each ending at an element that may end a symbol (the last always does).
  std::vector<int32_t> symbolOf(static_cast<size_t>(L)), lastOf;
  std::vector<QeBoundingBox> boxes;
  for (int32_t p = 0; p < L; ++p) {
    const QeRecognitionElement& e = input->elements[chart->order[f + p]];
    if (lastOf.empty() || lastOf.back() >= 0) {
      boxes.push_back({FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX});
      lastOf.push_back(-1);
    }
    QeBoundingBox& box = boxes.back();
    box = {std::min(box.minX, e.box.minX), std::min(box.minY, e.box.minY), std::max(box.maxX, e.box.maxX),
           std::max(box.maxY, e.box.maxY)};
    symbolOf[static_cast<size_t>(p)] = static_cast<int32_t>(boxes.size() - 1);
    if (e.canEndSymbol || p == L - 1) lastOf.back() = p;
  }
  const int32_t N = static_cast<int32_t>(boxes.size());
  auto endId = [&](int32_t k) { return chart->order[f + lastOf[static_cast<size_t>(k)]]; };

  // Flat symbols mark the symbols stacked with them.
  std::vector<uint8_t> marked(static_cast<size_t>(N), 0);
  for (int32_t k = 0; k < N; ++k) {
    const QeBoundingBox& flat = boxes[static_cast<size_t>(k)];
    const float w = flat.maxX - flat.minX, h = flat.maxY - flat.minY;
    if (!(w > s * P[145]) || !(h / w < P[144])) continue;
    auto over = [&](int32_t o) {
      const QeBoundingBox& other = boxes[static_cast<size_t>(o)];
      return overlapX(flat, other) >= P[153] * (other.maxX - other.minX);
    };
    int32_t above = -1, below = -1;
    float gapAbove = FLT_MAX, gapBelow = FLT_MAX;
    for (int32_t o = 0; o < k; ++o)
      if (over(o) && flat.minY - boxes[static_cast<size_t>(o)].maxY < gapAbove) {
        gapAbove = flat.minY - boxes[static_cast<size_t>(o)].maxY;
        above = o;
      }
    if (above >= 0 && gapAbove < 0) continue;
    for (int32_t o = k + 1; o < N; ++o)
      if (over(o) && boxes[static_cast<size_t>(o)].minY - flat.maxY < gapBelow) {
        gapBelow = boxes[static_cast<size_t>(o)].minY - flat.maxY;
        below = o;
      }
    const float close = s * (P[142] + P[147]);
    if (above >= 0 && gapAbove < close)
      for (int32_t o = above; o < k; ++o) marked[static_cast<size_t>(o)] = 1;
    if (below >= 0 && gapBelow < close)
      for (int32_t o = k; o < below; ++o) marked[static_cast<size_t>(o)] = 1;
  }

  // Lines: m(k) the symbol ending at the smallest element id from k to the end of k's line (the later on
  // equal ids), e(k) that id.
  std::vector<int32_t> m(static_cast<size_t>(N)), e(static_cast<size_t>(N));
  for (int32_t k = N - 1; k >= 0; --k) {
    m[static_cast<size_t>(k)] = k;
    e[static_cast<size_t>(k)] = endId(k);
    const bool sameLine = k + 1 < N && !(centreY(boxes[static_cast<size_t>(k + 1)]) -
                                             centreY(boxes[static_cast<size_t>(k)]) > s * P[143]);
    if (sameLine && e[static_cast<size_t>(k + 1)] <= e[static_cast<size_t>(k)]) {
      m[static_cast<size_t>(k)] = m[static_cast<size_t>(k + 1)];
      e[static_cast<size_t>(k)] = e[static_cast<size_t>(k + 1)];
    }
  }

  const ChartMark mark(chart);
  const int32_t base = appendSpans(context, chart, L);
  if (base < 0) {
    mark.restore();
    return 0;
  }
  fillSuffixes(chart, input, base, f, L, 1, 1);
  const int32_t first = base;  // the first line, grown along the scan
  int32_t result = -1;         // -1: go on
  float bestJump = -FLT_MAX, largestGap = -FLT_MAX, previousJump = 0;
  int32_t jumpBreak = -1, gapBreak = -1, reference = 0, referenceId = 0;
  auto request2 = [&](int32_t symbol, int32_t record) {
    return getList(context, grammar, symbol, record, request->listFloor, s);
  };
  // Both parts requested and combined; false when the break is passed over, result set when it is taken.
  // With `check`, a part whose first entries hold stacked content needs the larger gap.
  auto tryBreak = [&](int32_t upperSymbol, int32_t upperRecord, int32_t lowerRecord, const QeBoundingBox& span,
                      float G, bool check) {
    const int32_t up = request2(upperSymbol, upperRecord);
    const int32_t low = up == -1 ? -1 : request2(listSymbol, lowerRecord);
    if (up == -1 || low == -1) {
      result = 0;
      return true;
    }
    if (up <= request->listFloor || low <= request->listFloor || up < 0 || low < 0) return false;
    if (check) {
      const int32_t inspected = P.integer(146);
      bool stacked = false;
      for (uint32_t j = 0; j < chart->lists[up].entryCount && static_cast<int32_t>(j) < inspected; ++j)
        stacked = stacked || (g->nodes.items[chart->listEntries[chart->lists[up].firstEntry + j].node].extraFlags & 0x100);
      for (uint32_t j = 0; j < chart->lists[low].entryCount && static_cast<int32_t>(j) < inspected; ++j)
        stacked = stacked || (g->nodes.items[chart->listEntries[chart->lists[low].firstEntry + j].node].extraFlags & 0x200);
      if (stacked && P[142] + P[147] > G) return false;
    }
    result = b.combine(up, low, span) ? 1 : 0;
    return true;
  };

  QeSpanRecord& line = chart->spans[first];
  std::memset(chart->memberBits + line.memberOffset, 0, chart->memberWords * sizeof(uint32_t));
  line.box = {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
  for (int32_t i = 0; i <= L - 2 && result < 0; ++i) {
    const int32_t element = chart->order[f + i];
    addMember(chart, first, element, input->elements[element].box);
    setOrdering(chart, first, 1, f, i + 1);
    const int32_t k = symbolOf[static_cast<size_t>(i)];
    if (lastOf[static_cast<size_t>(k)] != i || k + 1 >= N) continue;
    const QeBoundingBox& A = boxes[static_cast<size_t>(k)];
    const QeBoundingBox& B = boxes[static_cast<size_t>(k + 1)];
    const float J = (centreY(B) - centreY(A)) / s;
    if (J > bestJump && 8 < i && i < L - 10) {
      bestJump = J;
      jumpBreak = i;
    }
    const QeBoundingBox upper = chart->spans[first].box, rest = chart->spans[base + i + 1].box;
    if (!r->flags[0]) {
      const float o = overlapX(upper, rest);
      const float narrower = std::min(upper.maxX - upper.minX, rest.maxX - rest.minX);
      if (o < 0 || (o < s * P[155] && o < P[154] * narrower)) {
        previousJump = J;
        continue;
      }
    }
    if (previousJump > P[143] || endId(k) > referenceId) {
      reference = k;
      referenceId = endId(k);
    }
    previousJump = J;
    if (!(J > P[143])) continue;
    // The smallest vertical gap between a symbol of the first line and one of the rest above one another.
    float G = FLT_MAX;
    for (int32_t a = 0; a <= k; ++a)
      for (int32_t c = k + 1; c < N; ++c)
        if (overlapX(boxes[static_cast<size_t>(a)], boxes[static_cast<size_t>(c)]) >= -s * P[140])
          G = std::min(G, (boxes[static_cast<size_t>(c)].minY - boxes[static_cast<size_t>(a)].maxY) / s);
    const bool isMarked = marked[static_cast<size_t>(k)] != 0;
    const int32_t margin = P.integer(149);
    if (margin - 2 < i && i < L - margin) {
      const float counted = isMarked ? G - P[147] : G;
      if (counted > largestGap) {
        largestGap = counted;
        gapBreak = i;
      }
    }
    float T = P[142];
    if (isMarked) {
      T = P[142] + P[147];
    } else if (boxes[static_cast<size_t>(reference)].minX >= boxes[static_cast<size_t>(m[static_cast<size_t>(k + 1)])].maxX &&
               referenceId <= e[static_cast<size_t>(k + 1)]) {
      T = P[141];
    }
    const int32_t immediate = P.integer(150);
    if (!(T < G) || !(immediate - 2 < i && i < L - immediate)) continue;
    float allowance = P[148];
    if (A.maxY - A.minY > s * P[152]) allowance = std::max(0.0f, allowance - static_cast<float>(i + 1) * P[151]);
    tryBreak(allowance < largestGap ? listSymbol : pairSymbol, first, base + i + 1, whole.box, G, true);
  }

  if (result < 0) {
    const QeBoundingBox span = whole.box;
    float allowance = P[148];
    if (span.maxY - span.minY > s * P[148])
      allowance = std::max(0.0f, allowance - static_cast<float>(L) * P[151]);
    int32_t at = -1;
    if (gapBreak >= 0 && allowance < largestGap) {
      at = gapBreak;
    } else if ((request->listFloor == -4 && jumpBreak >= 0 && bestJump > 0.3f) ||
               (request->listFloor == -5 && jumpBreak >= 0 && bestJump > 0.1f)) {
      at = jumpBreak;
    }
    if (at >= 0) {
      // The first line up to the break, in a record of its own.
      const int32_t upper = appendSpan(context, chart, -1, 0);
      if (upper < 0) {
        result = 0;
      } else {
        for (int32_t p = 0; p <= at; ++p) {
          const int32_t element = chart->order[f + p];
          addMember(chart, upper, element, input->elements[element].box);
        }
        setOrdering(chart, upper, 1, f, at + 1);
        if (!tryBreak(listSymbol, upper, base + at + 1, span, 0, false)) result = 1;
      }
    }
  }
  mark.restore();
  if (result < 0) return passThrough(context, pairSymbol, grammar, chart, request);
  return result;
}

}  // namespace math
