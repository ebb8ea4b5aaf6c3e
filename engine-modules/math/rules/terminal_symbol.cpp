// The terminal symbol rule (5035): the multi-character labels of a terminal as a trie of characters. It
// owns the trie it is made with; copies and loads build their own.
#include <utility>
#include <vector>

#include "../grammar/grammar.h"
#include "build_kit.h"

namespace math {

void freeLabelNodes(Context* context, QeMathLabelNode* nodes, uint32_t count) {
  if (!nodes) return;
  for (uint32_t i = 0; i < count; ++i) {
    freeLabelNodes(context, nodes[i].children, nodes[i].childCount);
    release(context, nodes[i].text);
  }
  release(context, nodes);
}

namespace {

QeMathTerminalSymbolRule* self(void* object) { return static_cast<QeMathTerminalSymbolRule*>(object); }

// Labels have at most 255 characters, so no trie is deeper; stored ones deeper are refused.
constexpr uint32_t kMaxDepth = 255;

void clearFields(QeMathTerminalSymbolRule* r) {
  r->maxLabelLength = 0;
  r->roots = nullptr;
  r->rootCount = r->rootCapacity = 0;
  r->characterModel = nullptr;
  r->transitionModel = nullptr;
  r->transitionFloor = 0;
  r->input = nullptr;
}

void freeTrie(Context* context, QeMathTerminalSymbolRule* r) {
  freeLabelNodes(context, r->roots, r->rootCount);
  r->roots = nullptr;
  r->rootCount = r->rootCapacity = 0;
}

void destroy(Context* context, void* object) {
  freeTrie(context, self(object));
  destroyBase(context, object, QE_2DRule);
}

int32_t construct(Context* context, void* object) {
  clearFields(self(object));
  if (constructBase(context, object, QE_2DRule)) return 1;
  destroy(context, object);
  return 0;
}

bool copyNodes(Context* context, QeMathLabelNode*& to, uint32_t& count, uint32_t& capacity,
               const QeMathLabelNode* from, uint32_t n, uint32_t depth) {
  if (depth > kMaxDepth) {
    report(context, QE_LIMIT_EXCEEDED);
    return false;
  }
  if (!n) return true;
  if (!grow(context, to, capacity, n)) return false;
  for (uint32_t i = 0; i < n; ++i) {
    QeMathLabelNode& node = to[count];
    node = from[i];
    node.text = nullptr;
    node.textCapacity = 0;
    node.children = nullptr;
    node.childCount = node.childCapacity = 0;
    ++count;
    QeTextBuffer text{};
    if (!appendText(context, text, from[i].text, static_cast<uint32_t>(from[i].textLength))) return false;
    node.text = text.data;
    node.textCapacity = text.capacity;
    if (!copyNodes(context, node.children, node.childCount, node.childCapacity, from[i].children, from[i].childCount,
                   depth + 1))
      return false;
  }
  return true;
}

int32_t copy(Context* context, void* object, const void* source) {
  QeMathTerminalSymbolRule* r = self(object);
  const auto* s = static_cast<const QeMathTerminalSymbolRule*>(source);
  clearFields(r);
  if (!copyBase(context, object, source, QE_2DRule)) {
    destroy(context, object);
    return 0;
  }
  r->maxLabelLength = s->maxLabelLength;
  if (copyNodes(context, r->roots, r->rootCount, r->rootCapacity, s->roots, s->rootCount, 1)) return 1;
  destroy(context, object);
  return 0;
}

// The block passes its root list to the rule once the rule is built.
int32_t constructWith(Context* context, void* object, const void* parameters, int32_t size) {
  if (size != static_cast<int32_t>(sizeof(QeMathTerminalSymbolRuleBlock)) || !parameters) return 0;
  if (!construct(context, object)) return 0;
  const auto* block = static_cast<const QeMathTerminalSymbolRuleBlock*>(parameters);
  QeMathTerminalSymbolRule* r = self(object);
  r->roots = block->roots;
  r->rootCount = block->rootCount;
  r->rootCapacity = block->rootCapacity;
  r->maxLabelLength = static_cast<uint8_t>(block->maxLabelLength & 0xFFu);
  return 1;
}

bool bindNodes(Context* context, QeMathLabelNode* nodes, uint32_t count, void* alphabet, uint32_t depth) {
  if (depth > kMaxDepth) return false;
  const auto* letters = methodsOf<Qe2DAlphabetMethods>(alphabet);
  for (uint32_t i = 0; i < count; ++i) {
    QeMathLabelNode& node = nodes[i];
    const int32_t index = letters->indexOfLabel(context, alphabet, node.text ? node.text : "", node.textLength);
    node.charIndex = index >= 0 && index < 0xFFFF ? static_cast<int16_t>(static_cast<uint16_t>(index)) : int16_t{-1};
    if (!bindNodes(context, node.children, node.childCount, alphabet, depth + 1)) return false;
  }
  return true;
}

// Every character of the trie learns its alphabet index (-1 when the alphabet lacks it).
int32_t bindAlphabet(Context* context, void* object, void* alphabet) {
  if (!alphabet) return 0;
  QeMathTerminalSymbolRule* r = self(object);
  return bindNodes(context, r->roots, r->rootCount, alphabet, 1) ? 1 : 0;
}

int32_t setCharacterModel(Context*, void* object, void* model) {
  self(object)->characterModel = model;
  return 1;
}
int32_t setTransitionModel(Context*, void* object, const QeTransitionModel* model) {
  self(object)->transitionModel = model;
  self(object)->transitionFloor = model ? model->offset : 0.0f;
  return 1;
}
int32_t setInput(Context*, void* object, const QeRecognitionInput* input) {
  self(object)->input = input;
  return 1;
}
uint32_t relationFlags(Context*, void*) { return 0x80000; }

// ---- the search: the span cut into consecutive characters along the trie

// A partial label: the trie node it matches next, its cost and children, and the running combination of the
// characters matched so far.
struct LabelState {
  const QeMathLabelNode* node;
  float cost;
  bool empty;  // nothing matched yet
  std::vector<std::pair<int32_t, uint8_t>> children;
  QeParseNode shape;
};

struct Search {
  Context* c;
  QeMathTerminalSymbolRule* r;
  void* grammar;
  QeMathGrammar* g;
  QeParseChart* chart;
  const QeParseRequest* request;
  const QeRecognitionInput* input;
  const Qe2DCharacterModelFunctions* model;
  Layout L;
  float s;
  int32_t n, f, m;      // span length, its first position in ordering 19, elements per symbol
  int32_t charBase;     // a character record per depth
  int32_t suffixBase;   // suffixBase + j holds positions j .. n-1
  bool ok = true;

  const QeBoundingBox& box(int32_t record) const { return chart->spans[record].box; }
  void clearRecord(int32_t record) {
    QeSpanRecord& rec = chart->spans[record];
    std::memset(chart->memberBits + rec.memberOffset, 0, chart->memberWords * sizeof(uint32_t));
    rec.box = {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
  }
  int32_t characterList(int32_t record) {
    return model->getCharacterList(c, r->characterModel, grammar, chart, request->scale, record, request->listFloor, 0);
  }
  // The first two entries of the list per trie character: (rank, entry); a label outside finds none.
  int slots(int32_t list, const QeMathLabelNode* node, std::pair<uint32_t, const QeListEntry*> out[2]) const {
    if (node->charIndex < 0) return 0;
    const QeListHeader& h = chart->lists[list];
    int found = 0;
    for (uint32_t k = 0; k < h.entryCount && found < 2; ++k) {
      const QeListEntry& e = chart->listEntries[h.firstEntry + k];
      if (e.label == static_cast<uint16_t>(node->charIndex)) out[found++] = {k, &e};
    }
    return found;
  }
  float alignment(const LabelState& st, const QeParseNode& u) const {
    const float* t = st.shape.metricsB;
    const float e1 = (t[1] - u.metricsA[1]) / s - (t[2] - u.metricsA[2]);
    const float e2 = (t[0] - u.metricsB[0]) / s - (t[3] - u.metricsA[3]);
    return (std::fabs(e1) + std::fabs(e2)) * L[6];
  }
  // The state extended by a character (list, rank, node u) at the given cost.
  LabelState extend(const LabelState& st, int32_t list, uint32_t rank, const QeParseNode& u, float cost) const {
    LabelState next = st;
    next.cost = cost;
    next.children.push_back({list, static_cast<uint8_t>(rank)});
    QeParseNode& z = next.shape;
    if (st.empty) {
      z = u;
      z.extraFlags = u.extraFlags & 0xC000;
    } else {
      for (int k = 0; k < 4; ++k) z.sizeStats[k] += u.sizeStats[k];
      std::memcpy(z.metricsB, u.metricsB, sizeof z.metricsB);
      std::memcpy(z.metricsC, u.metricsC, sizeof z.metricsC);
      z.anchorX[0] = std::min(z.anchorX[0], u.anchorX[0]);
      z.anchorX[1] = u.anchorX[1];
      z.extent[0] = std::min(z.extent[0], u.extent[0]);
      z.extent[2] = std::min(z.extent[2], u.extent[2]);
      z.extent[1] = std::max(z.extent[1], u.extent[1]);
      z.extent[3] = std::max(z.extent[3], u.extent[3]);
      z.extraFlags = (z.extraFlags & 0x4000) | (u.extraFlags & 0x8000);
      z.lastIndex = u.lastIndex;
      z.adjacency = (z.adjacency & 0x455) | (u.adjacency & 0x8AA);
      z.hash = concatHash(z.hash, u.hash, u.tokenCount);
      z.tokenCount = static_cast<uint16_t>(z.tokenCount + u.tokenCount);
    }
    next.empty = false;
    return next;
  }

  // The last character takes every element from position i on.
  void complete(const std::vector<std::pair<LabelState, const QeMathLabelNode*>>& finals, int32_t i) {
    const int32_t list = characterList(suffixBase + i);
    if (list == -1) {
      ok = false;
      return;
    }
    if (list < 0 || list <= request->listFloor) return;
    for (const auto& [st, node] : finals) {
      std::pair<uint32_t, const QeListEntry*> found[2];
      const int count = slots(list, node, found);
      for (int k = 0; k < count && ok; ++k) {
        const QeParseNode u = g->nodes.items[found[k].second->node];
        const float t = st.cost + found[k].second->cost + L[7] + alignment(st, u) +
                        transitionCost(r->transitionModel, st.shape.lastIndex, u.firstIndex);
        if (!keepable(chart, request, t) || st.children.size() + 1 > QE_DERIVATION_MAX_CHILDREN) continue;
        LabelState done = extend(st, list, found[k].first, u, t);
        bool kept = false;
        QeDerivation* d = insertByHash(c, grammar, &chart->heaps[request->heap], t, done.shape.hash, &kept);
        if (kept) continue;
        if (!d) {
          ok = false;
          return;
        }
        d->label = -1;
        d->ruleTag = request->ruleTag;
        d->childCount = static_cast<uint8_t>(done.children.size());
        for (size_t j = 0; j < done.children.size(); ++j) {
          d->childLists[j] = done.children[j].first;
          d->childRanks[j] = done.children[j].second;
        }
        QeParseNode& z = adoptNode(g, d->node, done.shape);
        z.extraFlags |= 0x400;
        z.markFlags = 0;
      }
    }
  }

  // The characters at depth d start at position a; r is the most characters that may still follow.
  void search(int32_t d, int32_t a, const std::vector<LabelState>& states, int32_t remaining) {
    if (d >= r->maxLabelLength) return;
    const int32_t record = charBase + d;
    clearRecord(record);
    const int32_t last = std::min(n - 1, a + m);
    for (int32_t i = a + 1; i <= last && ok; ++i) {
      const int32_t element = chart->order[f + i - 1];
      addMember(chart, record, element, input->elements[element].box);
      if (i - 1 < n - 1 - remaining * m) continue;
      setOrdering(chart, record, 19, f + a, i - a);
      const QeBoundingBox C = box(record), F = box(suffixBase + i);
      const float K = std::max(C.maxX - F.minX, 0.0f) / s;
      if (K > L[9] || std::max(F.minX - C.maxX, 0.0f) / s > (d == 0 ? 1.0f : 2.0f)) continue;
      const int32_t list = characterList(record);
      if (list == -1) {
        ok = false;
        return;
      }
      if (list < 0 || list <= request->listFloor) continue;
      const QeListHeader& h = chart->lists[list];
      if (h.entryCount == 0 ||
          rootBelow(chart, request, chart->listEntries[h.firstEntry].cost + L[7] + L[8] * K + r->transitionFloor))
        continue;
      std::vector<LabelState> next;
      std::vector<std::pair<LabelState, const QeMathLabelNode*>> finals;
      int32_t nextRemaining = 0;
      for (const LabelState& st : states) {
        std::pair<uint32_t, const QeListEntry*> found[2];
        const int count = slots(list, st.node, found);
        for (int k = 0; k < count; ++k) {
          const QeParseNode& u = g->nodes.items[found[k].second->node];
          const float cc = found[k].second->cost;
          const float cost = st.empty ? L[8] * K + cc
                                      : st.cost + cc + L[7] + L[8] * K + alignment(st, u) +
                                            transitionCost(r->transitionModel, st.shape.lastIndex, u.firstIndex);
          if (!(cost < FLT_MAX)) continue;
          const LabelState grown = extend(st, list, found[k].first, u, cost);
          for (uint32_t j = 0; j < st.node->childCount; ++j) {
            const QeMathLabelNode* child = &st.node->children[j];
            if (child->childCount) {
              LabelState onward = grown;
              onward.node = child;
              next.push_back(onward);
              nextRemaining = std::max<int32_t>(nextRemaining, child->maxRemaining);
            }
            if (child->mayEnd) finals.push_back({grown, child});
          }
        }
      }
      if (!finals.empty()) complete(finals, i);
      if (ok && !next.empty()) search(d + 1, i, next, nextRemaining);
    }
  }
};

int32_t build(Context* context, void* object, void* grammar, QeParseChart* chart, const QeParseRequest* request) {
  QeMathTerminalSymbolRule* r = self(object);
  const QeRecognitionInput* input = r->input;
  if (!input || !r->rootCount || request->span < 0 || static_cast<uint32_t>(request->span) >= chart->spanCount) return 1;
  const QeSpanRecord whole = chart->spans[request->span];
  const int32_t n = whole.length, f = whole.orderingFirst[19];
  // Only unconstrained requests search; the exact path of an input's term constraint needs the recogniser's
  // constraints, which this input does not carry.
  if (n < 2 || f < 0 || !(request->scale > 0) || request->structureConstraint >= 0 || request->termConstraint != -1)
    return 1;
  const auto* model = static_cast<const Qe2DCharacterModelFunctions*>(
      services(context)->types->getFunctionTable(context, QE_2DAlphabetKnowledge));
  if (!model || !model->getCharacterList || !r->characterModel) return 1;
  auto* g = static_cast<QeMathGrammar*>(grammar);
  const ChartMark mark(chart);
  const int32_t depths = r->maxLabelLength > 0 ? r->maxLabelLength : 1;
  const int32_t charBase = appendSpans(context, chart, depths);
  const int32_t suffixBase = charBase >= 0 ? appendSpans(context, chart, n) : -1;
  if (suffixBase < 0) {
    mark.restore();
    return 0;
  }
  fillSuffixes(chart, input, suffixBase, f, n, 1, 19);
  Search search{context, r, grammar, g, chart, request, input, model, Layout(g), request->scale, n, f,
                input->maxElementsPerSymbol, charBase, suffixBase};
  std::vector<LabelState> roots;
  for (uint32_t k = 0; k < r->rootCount; ++k) roots.push_back({&r->roots[k], 0.0f, true, {}, QeParseNode{}});
  search.search(0, 0, roots, r->maxLabelLength);
  mark.restore();
  return search.ok ? 1 : 0;
}

// ---- stored form: the longest label length, then the root list; a list is its count and its nodes, a node
// its text length, text, end flag, remaining length and children.

bool transfer(Context* context, void* stream, void* bytes, uint32_t count) {
  return !count || methodsOf<QeMathStreamMethods>(stream)->transfer(context, stream, bytes, 1, count) != 0;
}

bool writeWord(Context* context, void* stream, uint32_t v) {
  uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                  static_cast<uint8_t>(v >> 24)};
  return transfer(context, stream, b, 4);
}
bool readWord(Context* context, void* stream, uint32_t* v) {
  uint8_t b[4];
  if (!transfer(context, stream, b, 4)) return false;
  *v = b[0] | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
  return true;
}

bool storeNodes(Context* context, void* stream, const QeMathLabelNode* nodes, uint32_t count, uint32_t depth) {
  if (depth > kMaxDepth) return false;
  if (!writeWord(context, stream, count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const QeMathLabelNode& n = nodes[i];
    uint8_t flags[2] = {n.mayEnd, n.maxRemaining};
    if (!writeWord(context, stream, static_cast<uint32_t>(n.textLength)) ||
        !transfer(context, stream, n.text, static_cast<uint32_t>(n.textLength)) || !transfer(context, stream, flags, 2) ||
        !storeNodes(context, stream, n.children, n.childCount, depth + 1))
      return false;
  }
  return true;
}

// Counts and lengths are read before anything is allocated for them, and grown only as bytes arrive, so
// that a short stream cannot ask for a large block.
bool loadNodes(Context* context, void* stream, QeMathLabelNode*& nodes, uint32_t& count, uint32_t& capacity,
               uint32_t depth) {
  if (depth > kMaxDepth) {
    report(context, QE_LIMIT_EXCEEDED);
    return false;
  }
  uint32_t n = 0;
  if (!readWord(context, stream, &n) || n > 0x7FFFFFFFu) return false;
  for (uint32_t i = 0; i < n; ++i) {
    if (!grow(context, nodes, capacity, uint64_t{count} + 1)) return false;
    QeMathLabelNode& node = nodes[count++];
    node = {};
    node.charIndex = -1;
    uint32_t length = 0;
    if (!readWord(context, stream, &length) || length > 0x7FFFFFFEu) return false;
    QeTextBuffer text{};
    uint32_t left = length;
    bool ok = appendText(context, text, nullptr, 0);
    while (ok && left) {
      const uint32_t chunk = left < 256 ? left : 256;
      const uint32_t at = text.length;
      ok = appendText(context, text, nullptr, chunk) && transfer(context, stream, text.data + at, chunk);
      left -= chunk;
    }
    node.text = text.data;
    node.textLength = static_cast<int32_t>(text.length);
    node.textCapacity = text.capacity;
    if (!ok) return false;
    uint8_t flags[2];
    if (!transfer(context, stream, flags, 2)) return false;
    node.mayEnd = flags[0];
    node.maxRemaining = flags[1];
    if (!loadNodes(context, stream, node.children, node.childCount, node.childCapacity, depth + 1)) return false;
  }
  return true;
}

int32_t store(Context* context, void* object, void* stream) {
  if (!stream) return 0;
  QeMathTerminalSymbolRule* r = self(object);
  uint8_t longest = r->maxLabelLength;
  return transfer(context, stream, &longest, 1) && storeNodes(context, stream, r->roots, r->rootCount, 1) ? 1 : 0;
}

// A failed read keeps what was read so far.
int32_t load(Context* context, void* object, void* stream, int32_t) {
  if (!stream) return 0;
  QeMathTerminalSymbolRule* r = self(object);
  freeTrie(context, r);
  uint8_t longest = 0;
  if (!transfer(context, stream, &longest, 1)) return 0;
  r->maxLabelLength = longest;
  return loadNodes(context, stream, r->roots, r->rootCount, r->rootCapacity, 1) ? 1 : 0;
}

int32_t storageVersion() { return 256; }

uint32_t size() { return sizeof(QeMathTerminalSymbolRule); }
const QeConstructorTable kConstructors = {construct, copy, constructWith, nullptr};
const QeMathRuleMethods kMethods = {{destroy, descriptorAt(kTerminalSymbolRuleIndex)},
                                    bindAlphabet,
                                    setCharacterModel,
                                    setTransitionModel,
                                    setInput,
                                    relationFlags,
                                    build,
                                    load,
                                    storageVersion,
                                    store};

}  // namespace

const QeClassRecord kTerminalSymbolRuleClass = {size, &kMethods, &kConstructors, nullptr, nullptr, nullptr};

}  // namespace math
