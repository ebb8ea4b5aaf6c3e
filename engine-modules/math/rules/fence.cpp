// The fence: an opening glyph, a content and a closing glyph in ordering 0, the pair checked against the
// table of partners bound to the alphabet.
#include <cfloat>

#include "../grammar/grammar.h"
#include "build_kit.h"

namespace math {
namespace {

struct Partners {
  const char* open;
  const char* close[3];  // primary, then secondary partners; null for none
};

const Partners kPartners[] = {
    {"(", {")", "]", nullptr}},
    {"[", {"]", "[", ")"}},
    {"]", {nullptr, "]", "["}},
    {"{", {"}", nullptr, nullptr}},
    {"|", {"|", "\xE2\x9F\xA9", nullptr}},
    {"\xE2\x88\xA5", {"\xE2\x88\xA5", nullptr, nullptr}},
    {"\xE2\x9F\xA8", {"\xE2\x9F\xA9", nullptr, nullptr}},
    {"\xE2\x9F\xA6", {"\xE2\x9F\xA7", nullptr, nullptr}},
    {"\xE2\x8C\x88", {"\xE2\x8C\x89", nullptr, nullptr}},
    {"\xE2\x8C\x8A", {"\xE2\x8C\x8B", nullptr, nullptr}},
};

}  // namespace

int32_t bindFencePairs(Context* context, void* object, void* alphabet) {
  auto* r = static_cast<QeMathRule*>(object);
  const auto* letters = methodsOf<Qe2DAlphabetMethods>(alphabet);
  const int32_t n = letters->getLabelCount(context, alphabet);
  if (n < 0) return 0;
  const uint64_t entries = uint64_t{static_cast<uint32_t>(n)} * 3;
  if (!grow(context, r->fencePairs, r->fencePairCapacity, entries)) return 0;
  r->fencePairCount = static_cast<uint32_t>(entries);
  for (uint32_t i = 0; i < r->fencePairCount; ++i) r->fencePairs[i] = -1;
  auto index = [&](const char* label) {
    return letters->indexOfLabel(context, alphabet, label, static_cast<int32_t>(std::strlen(label)));
  };
  for (const Partners& p : kPartners) {
    const int32_t open = index(p.open);
    if (open < 0 || open >= n) continue;
    for (int i = 0; i < 3; ++i) {
      if (!p.close[i]) continue;
      const int32_t close = index(p.close[i]);
      if (close >= 0 && close < n && close < 0x7FFF) r->fencePairs[3 * open + i] = static_cast<int16_t>(close);
    }
  }
  return 1;
}

int32_t buildFence(Context* context, void* object, void* grammar, QeParseChart* chart, const QeParseRequest* request) {
  const auto* r = static_cast<const QeMathRule*>(object);
  const QeRecognitionInput* input = r->input;
  QeMathGrammar* g = static_cast<QeMathGrammar*>(grammar);
  if (!input || request->span < 0 || static_cast<uint32_t>(request->span) >= chart->spanCount) return 1;
  const QeSpanRecord whole = chart->spans[request->span];
  const int32_t L = whole.length, f = whole.orderingFirst[0];
  if (L < 3 || f < 0 || request->termConstraint >= 0 || request->structureConstraint >= 0) return 1;
  const bool contentTerminal = r->flags[0], openTerminal = r->flags[1], closeTerminal = r->flags[2];
  const int32_t m = input->maxElementsPerSymbol;
  const float s = request->scale;
  const Layout P(g);
  const float floorCost = r->transitionModel ? r->transitionFloor : 0.0f;
  auto element = [&](int32_t i) -> const QeRecognitionElement& { return input->elements[chart->order[f + i]]; };
  auto rootBelow = [&](float value) { return math::rootBelow(chart, request, value); };
  // The partner slot of a closing label for an opening label; -1 when they do not pair. Labels outside the
  // table find no partner.
  auto partner = [&](uint32_t open, uint32_t close) -> int {
    if (!r->fencePairs || uint64_t{open} * 3 + 2 >= r->fencePairCount) return -1;
    for (int i = 0; i < 3; ++i)
      if (r->fencePairs[3 * open + i] >= 0 && static_cast<uint32_t>(r->fencePairs[3 * open + i]) == close) return i;
    return -1;
  };

  ChartMark mark(chart);
  bool ok = true;
  do {
    const int32_t first = appendSpans(context, chart, L);
    if (first < 0) {
      ok = false;
      break;
    }
    const int32_t openRec = first, contentRec = first + 1;
    fillSuffixes(chart, input, first, f, L, 2, 0);
    const int32_t J = openTerminal ? std::min(L - 2, m) : L - 2;
    for (int32_t j = 1; j <= J && ok; ++j) {
      addMember(chart, openRec, chart->order[f + j - 1], element(j - 1).box);
      const int32_t kLow = closeTerminal ? std::max(j, L - 1 - m) : j;
      const int32_t kEnd = contentTerminal ? std::min(j + m, L - 1) : L - 1;
      if (!(kLow < kEnd) || !element(j - 1).canEndSymbol) continue;
      chart->spans[openRec].orderingFirst[0] = f;
      chart->spans[openRec].length = j;
      std::memset(chart->memberBits + chart->spans[contentRec].memberOffset, 0, chart->memberWords * sizeof(uint32_t));
      chart->spans[contentRec].box = {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
      for (int32_t k = j; k < kEnd && ok; ++k) {
        addMember(chart, contentRec, chart->order[f + k], element(k).box);
        if (k < kLow || !element(k).canEndSymbol) continue;
        chart->spans[contentRec].orderingFirst[0] = f + j;
        chart->spans[contentRec].length = k - j + 1;
        const int32_t closeRec = first + k + 1;
        const QeBoundingBox O = chart->spans[openRec].box, C = chart->spans[contentRec].box, X = chart->spans[closeRec].box;
        const float oO = pos(O.maxX - C.minX), oX = pos(C.maxX - X.minX);
        const float hO = pos(O.minX - C.minX), hX = pos(C.maxX - X.maxX);
        if (oO > s * P[15] || oX > s * P[15] || hO > s * P[17] || hX > s * P[17]) continue;
        const float b = P[10];
        const float lo = (1 - b) * C.maxY + b * C.minY, hi = (1 - b) * C.minY + b * C.maxY;
        if (O.minY > lo || X.minY > lo || O.maxY < hi || X.maxY < hi) continue;
        const float gaps[4] = {pos(O.minY - C.minY), pos(C.maxY - O.maxY), pos(X.minY - C.minY), pos(C.maxY - X.maxY)};
        bool within = true;
        for (float gap : gaps) within = within && gap <= s * P[16];
        if (!within) continue;
        const float gcost = (0.625f * (gaps[0] + gaps[1] + gaps[2] + gaps[3]) + P[12] * (oO + oX) + P[14] * (hO + hX)) / s;

        const int32_t openList = getList(context, grammar, r->children[1], openRec, request->listFloor, s);
        if (openList == -1) {
          ok = false;
          break;
        }
        if (openList <= request->listFloor) continue;
        const float bestOpen = chart->listEntries[chart->lists[openList].firstEntry].cost;
        if (rootBelow(bestOpen + P[11] + gcost + floorCost)) continue;
        const int32_t closeList = getList(context, grammar, r->children[2], closeRec, request->listFloor, s);
        if (closeList == -1) {
          ok = false;
          break;
        }
        if (closeList <= request->listFloor) continue;
        if (rootBelow(bestOpen + P[11] + gcost + floorCost + chart->listEntries[chart->lists[closeList].firstEntry].cost))
          continue;
        const int32_t contentList = getList(context, grammar, r->children[0], contentRec, request->listFloor, s);
        if (contentList == -1) {
          ok = false;
          break;
        }
        if (contentList <= request->listFloor) continue;

        const uint32_t openCount = chart->lists[openList].entryCount;
        for (uint32_t x = 0; x < openCount && ok; ++x) {
          const QeListEntry oe = chart->listEntries[chart->lists[openList].firstEntry + x];
          const float a = oe.cost + P[11] + gcost;
          if (rootBelow(a + floorCost)) break;
          const uint32_t closeCount = chart->lists[closeList].entryCount;
          for (uint32_t y = 0; y < closeCount && ok; ++y) {
            const QeListEntry xe = chart->listEntries[chart->lists[closeList].firstEntry + y];
            const int slot = partner(oe.label, xe.label);
            if (slot < 0) continue;
            const float penalty = slot == 0 ? 0.0f : P[18];
            if (rootBelow(a + xe.cost + penalty + floorCost)) break;
            const QeParseNode NO = g->nodes.items[oe.node], NX = g->nodes.items[xe.node];
            const uint32_t contentCount = chart->lists[contentList].entryCount;
            for (uint32_t z = 0; z < contentCount; ++z) {
              const QeListEntry ce = chart->listEntries[chart->lists[contentList].firstEntry + z];
              const QeParseNode NC = g->nodes.items[ce.node];
              if (!adjacent(NO, NC, 0x28, 0x14) || !adjacent(NC, NX, 0x28, 0x14)) continue;
              float t = a + xe.cost + penalty + ce.cost;
              if (penalty > 0 && (NC.extraFlags & 0x10000)) t += P[19];
              if (rootBelow(t + floorCost)) break;
              const QeTransitionModel* model = r->transitionModel;
              uint16_t open = 0xFFFF, close = 0xFFFF;
              if (model && model->openIndex && oe.label < model->alphabetSize) open = model->openIndex[oe.label];
              if (model && model->closeIndex && xe.label < model->alphabetSize) close = model->closeIndex[xe.label];
              t += transitionCost(model, open, NC.firstIndex) + transitionCost(model, NC.lastIndex, close);
              if (!keepable(chart, request, t)) continue;
              QeDerivationHeap& heap = chart->heaps[request->heap];
              QeDerivation* d = insertTriple(context, grammar, &heap, t, request->ruleTag,
                  contentList, z, openList, x, closeList, y);
              if (!d) {
                ok = false;
                break;
              }
              QeParseNode& nn = clearNode(g, d->node);
              nn.extraFlags = NC.extraFlags & 0x300;
              nn.firstIndex = open;
              nn.lastIndex = close;
              std::memcpy(nn.sizeStats, NC.sizeStats, sizeof nn.sizeStats);
              std::memcpy(nn.metricsA, NC.metricsA, sizeof nn.metricsA);
              std::memcpy(nn.metricsB, NC.metricsB, sizeof nn.metricsB);
              std::memcpy(nn.metricsC, NC.metricsC, sizeof nn.metricsC);
              nn.markFlags = NC.markFlags;
              nn.anchorX[0] = whole.box.minX;
              nn.anchorX[1] = whole.box.maxX;
              nn.extent[0] = nn.extent[2] = whole.box.minX;
              nn.extent[1] = nn.extent[3] = whole.box.maxX;
              nn.adjacency = (NX.adjacency & 0x8AA) | (NO.adjacency & 0x455);
              uint64_t hash = concatHash(905, NO.hash, NO.tokenCount);
              hash = concatHash(hash, NC.hash, NC.tokenCount);
              hash = concatHash(hash, 906, 1);
              nn.hash = concatHash(hash, NX.hash, NX.tokenCount);
              nn.tokenCount = static_cast<uint16_t>(NO.tokenCount + NC.tokenCount + NX.tokenCount + 2);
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
