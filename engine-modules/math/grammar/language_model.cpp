// The structure language model (5112): each interpretation of a result as a token sequence (labels and
// structure tokens), scored by the sequence models and added to its cost; the interpretations sorted again.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "../src/stream.h"
#include "grammar.h"

namespace math {
namespace {

struct Entry {
  int32_t kind;
  void* model;  // held
  const int32_t* map;
  uint32_t mapLength;
  float share;
};

struct LanguageModel {
  QeObjectHeader header;
  int32_t minTokens;
  float weight;
  float credit;
  int32_t modelCount;
  int32_t* blocking;
  uint32_t blockingCount;
  Entry* entries;
  uint32_t entryCount;
  uint32_t entryCapacity;
  uint8_t enabled;
};

LanguageModel* self(void* o) { return static_cast<LanguageModel*>(o); }

void freeAll(Context* context, LanguageModel* lm) {
  for (uint32_t i = 0; i < lm->entryCount; ++i) drop(context, lm->entries[i].model);
  release(context, lm->entries);
  release(context, lm->blocking);
  lm->entries = nullptr;
  lm->blocking = nullptr;
  lm->entryCount = lm->entryCapacity = lm->blockingCount = 0;
}

void clear(LanguageModel* lm) {
  lm->minTokens = 0, lm->weight = 0, lm->credit = 0, lm->modelCount = 0;
  lm->blocking = nullptr, lm->blockingCount = 0;
  lm->entries = nullptr, lm->entryCount = lm->entryCapacity = 0;
  lm->enabled = 1;
}

void destroy(Context* context, void* object) {
  freeAll(context, self(object));
  destroyBase(context, object, QE_PlainObjectBase);
}

int32_t construct(Context* context, void* object) {
  clear(self(object));
  return constructBase(context, object, QE_PlainObjectBase) ? 1 : 0;
}

int32_t copy(Context* context, void* object, const void* source) {
  if (!construct(context, object)) return 0;
  LanguageModel* lm = self(object);
  const auto* from = static_cast<const LanguageModel*>(source);
  lm->minTokens = from->minTokens, lm->weight = from->weight, lm->credit = from->credit;
  lm->modelCount = from->modelCount;
  uint32_t capacity = 0;
  bool ok = !from->blockingCount || grow(context, lm->blocking, capacity, from->blockingCount);
  if (ok && from->blockingCount) std::memcpy(lm->blocking, from->blocking, 4u * from->blockingCount);
  if (ok) lm->blockingCount = from->blockingCount;
  ok = ok && grow(context, lm->entries, lm->entryCapacity, from->entryCount);
  for (uint32_t i = 0; ok && i < from->entryCount; ++i) {
    lm->entries[i] = from->entries[i];
    lm->entries[i].model = hold(context, from->entries[i].model);
    lm->entryCount = i + 1;
  }
  if (ok) return 1;
  destroy(context, object);
  return 0;
}

// ---- stored form

int32_t load(Context* context, void* object, void* s, int32_t) {
  LanguageModel* lm = self(object);
  freeAll(context, lm);
  uint32_t minTokens = 0, models = 0, blocking = 0;
  if (!stream::readU32(context, s, &minTokens) || !stream::readF32(context, s, &lm->weight) ||
      !stream::readF32(context, s, &lm->credit) || !stream::readU32(context, s, &models) ||
      !stream::readU32(context, s, &blocking) || models > 0x7FFFFFFF || blocking > 0x7FFFFFFF)
    return 0;
  lm->minTokens = static_cast<int32_t>(minTokens);
  lm->modelCount = static_cast<int32_t>(models);
  uint32_t capacity = 0;
  for (uint32_t i = 0; i < blocking; ++i) {
    uint32_t v = 0;
    if (!stream::readU32(context, s, &v) || !grow(context, lm->blocking, capacity, uint64_t{lm->blockingCount} + 1))
      return 0;
    // Strictly increasing, so that membership is a search.
    if (lm->blockingCount && static_cast<int32_t>(v) <= lm->blocking[lm->blockingCount - 1]) {
      report(context, QE_INVALID_ARGUMENT);
      return 0;
    }
    lm->blocking[lm->blockingCount++] = static_cast<int32_t>(v);
  }
  int32_t vocabulary = -1;
  uint32_t mapLength = 0;
  for (uint32_t i = 0; i < models; ++i) {
    uint32_t kind = 0;
    if (!stream::readU32(context, s, &kind)) return 0;
    int32_t ok = 0;
    void* model = qeObjectStreamMethods(s)->loadObject(context, s, &ok);
    if (!ok || !model) {
      drop(context, model);
      if (ok) report(context, QE_INVALID_ARGUMENT);
      return 0;
    }
    if (!grow(context, lm->entries, lm->entryCapacity, uint64_t{lm->entryCount} + 1)) {
      drop(context, model);
      return 0;
    }
    const auto* m = static_cast<const QeMathSequenceModel*>(model);
    Entry& e = lm->entries[lm->entryCount++];
    e = {static_cast<int32_t>(kind), model, m->tokenMap, m->tokenMapBytes / 4, 0};
    // The entry's kind 3 exactly when the model's own kind is 2; a whole, non-empty map from 0 to V - 2.
    const bool kindAgrees = (kind == 3) == (m->kind == 2);
    bool mapOk = m->tokenMap && m->tokenMapBytes && m->tokenMapBytes % 4 == 0;
    int32_t smallest = INT32_MAX, largest = INT32_MIN;
    for (uint32_t k = 0; mapOk && k < e.mapLength; ++k) {
      smallest = std::min(smallest, e.map[k]);
      largest = std::max(largest, e.map[k]);
    }
    mapOk = mapOk && smallest == 0 && largest < INT32_MAX - 2 && m->vocabularySize == largest + 2;
    if (!kindAgrees || !mapOk || (vocabulary >= 0 && (vocabulary != m->vocabularySize || mapLength != e.mapLength))) {
      report(context, QE_INVALID_ARGUMENT);
      return 0;
    }
    vocabulary = m->vocabularySize;
    mapLength = e.mapLength;
    uint32_t last = 0;
    for (uint32_t k = 0; k < e.mapLength; ++k) last += e.map[k] == largest ? 1u : 0u;
    e.share = 1.0f / static_cast<float>(last);
  }
  return 1;
}

int32_t store(Context* context, void* object, void* s) {
  LanguageModel* lm = self(object);
  if (!stream::writeU32(context, s, static_cast<uint32_t>(lm->minTokens)) || !stream::writeF32(context, s, lm->weight) ||
      !stream::writeF32(context, s, lm->credit) || !stream::writeU32(context, s, lm->entryCount) ||
      !stream::writeU32(context, s, lm->blockingCount))
    return 0;
  for (uint32_t i = 0; i < lm->blockingCount; ++i)
    if (!stream::writeU32(context, s, static_cast<uint32_t>(lm->blocking[i]))) return 0;
  for (uint32_t i = 0; i < lm->entryCount; ++i)
    if (!stream::writeU32(context, s, static_cast<uint32_t>(lm->entries[i].kind)) ||
        !qeObjectStreamMethods(s)->storeObject(context, s, lm->entries[i].model))
      return 0;
  return 1;
}

int32_t version(Context*) { return 256; }

// ---- serialisation of a candidate tree

struct Serializer {
  Context* context;
  void* alphabet;
  int32_t labels;   // L
  int32_t special;  // S, -1 none
  int32_t radical;  // the radical token
  std::vector<int32_t> tokens;
  bool columnar = false;
  bool failed = false;

  int32_t structure(int k) const { return labels - 1 + k; }
  void label(const char* text, uint32_t length) {
    const int32_t l = methodsOf<Qe2DAlphabetMethods>(alphabet)->indexOfLabel(context, alphabet, text,
                                                                              static_cast<int32_t>(length));
    if (l < 0 || l >= labels) {
      failed = true;  // a label the alphabet lacks has no token
      return;
    }
    const int32_t token = special >= 0 && l >= special ? l - 1 : l;
    if (token < 0) {
      failed = true;
      return;
    }
    tokens.push_back(token);
  }
  void node(void* n, int flag, int depth) {
    if (!n || failed) return;
    if (depth > 512) {
      failed = true;
      return;
    }
    if (isA(context, n, QE_2DTerminalNode)) {
      const auto* t = static_cast<const Qe2DTerminalNode*>(n);
      if (t->selected < 0 || static_cast<uint32_t>(t->selected) >= t->candidateCount) return;
      const Qe2DCandidate& c = t->candidates[t->selected];
      if (c.characterCount) {
        for (uint32_t i = 0; i < c.characterCount; ++i) label(textOf(c.characters[i].label), c.characters[i].label.length);
      } else {
        label(textOf(c.label), c.label.length);
      }
      if (c.label.length == 3 && std::memcmp(c.label.data, "\xE2\x88\x9A", 3) == 0) tokens.push_back(structure(5));
    } else if (isA(context, n, QE_2DNonTerminalNode)) {
      const auto* nt = static_cast<const Qe2DNonTerminalNode*>(n);
      if (nt->selected >= 0 && static_cast<uint32_t>(nt->selected) < nt->candidateCount)
        node(nt->candidates[nt->selected], flag, depth + 1);
    } else if (isA(context, n, QE_2DRuleNode)) {
      rule(static_cast<const Qe2DRuleNode*>(n), flag, depth);
    }
  }
  void child(const Qe2DRuleNode* r, uint32_t i, int flag, int depth) {
    if (i < r->childCount) node(r->children[i], flag, depth + 1);
  }
  void rule(const Qe2DRuleNode* r, int flag, int depth) {
    const char* name = textOf(r->name);
    auto is = [&](const char* n) { return std::strcmp(name, n) == 0; };
    auto seq = [&](std::initializer_list<int> parts) {
      // Non-negative: a structure token; -1 - i: child i.
      for (int p : parts) {
        if (p >= 0) tokens.push_back(structure(p));
        else child(r, static_cast<uint32_t>(-1 - p), 0, depth);
      }
    };
    constexpr int C0 = -1, C1 = -2, C2 = -3;
    if (is("sqrt")) {
      tokens.push_back(radical);
      child(r, 1, 0, depth);
      tokens.push_back(structure(5));
    } else if (is("subscript")) seq({C0, 8, C1, 9});
    else if (is("superscript")) seq({C0, 6, C1, 7});
    else if (is("presubscript")) seq({C0, 23, C1, 24});
    else if (is("presuperscript")) seq({C0, 25, C1, 26});
    else if (is("overscript")) seq({16, C0, 17, C1, 18});
    else if (is("underscript")) seq({13, C0, 14, C1, 15});
    else if (is("overlap")) seq({29, C0, 30, C1, 31});
    else if (is("subsuperscript")) seq({C0, 10, C1, 11, C2, 12});
    else if (is("underoverscript")) seq({19, C0, 20, C1, 21, C2, 22});
    else if (is("fraction") || is("slanted fraction")) seq({2, C1, 3, C2, 4});
    else if (is("partial fraction numerator")) seq({2, C1, 3, 4});
    else if (is("partial fraction denominator")) seq({2, 3, C1, 4});
    else if (is("fence")) seq({C1, C0, C2});
    else if (is("left fence")) seq({C1, C0});
    else if (is("table")) table(r, depth);
    else if (startsWith(name, "vertical")) {
      if (r->childCount < 2) {
        child(r, 0, flag ? 0 : 1, depth);
      } else {
        if (flag == 0) tokens.push_back(structure(27));
        child(r, 0, flag ? 0 : 1, depth);
        tokens.push_back(structure(0));
        child(r, 1, flag ? 0 : 1, depth);
        if (flag == 0) tokens.push_back(structure(28));
      }
    } else if (startsWith(name, "identity")) {
      child(r, 0, flag, depth);
    } else if (startsWith(name, "columnar")) {
      columnar = true;
    } else {
      for (uint32_t i = 0; i < r->childCount; ++i) child(r, i, 0, depth);
    }
  }
  void table(const Qe2DRuleNode* r, int depth) {
    tokens.push_back(structure(27));
    int32_t column = 0, row = 0;
    for (uint32_t i = 0; i < r->childCount; ++i) {
      void* cell = r->children[i];
      if (!cell) continue;
      int32_t columnStart = 0, columnStop = 0, rowStart = 0, rowStop = 0;
      if (isA(context, cell, QE_MathCellNode)) {
        const auto* c = static_cast<const QeMathCellNode*>(cell);
        columnStart = c->data[0], columnStop = c->data[1], rowStart = c->data[2], rowStop = c->data[3];
      }
      if (columnStart > column) {
        tokens.push_back(structure(0));
        column = columnStop;
        row = 0;
      }
      for (int32_t k = row; k < rowStart && k - row < 256; ++k) tokens.push_back(structure(1));
      node(cell, 0, depth + 1);
      row = rowStop;
    }
    tokens.push_back(structure(28));
  }
};

// ---- run

float* interpretationCost(Context* context, QeMathInterpretation& i) { return &i.cost; }

int32_t run(Context* context, void* object, void* requestRecord, void*, void*, const QeMathRecognitionContext*) {
  LanguageModel* lm = self(object);
  auto* request = static_cast<QeMathRescoreRequest*>(requestRecord);
  if (!lm->enabled || !request || request->count < 2 || !request->alphabet) return 1;
  void* alphabet = request->alphabet;
  const auto* letters = methodsOf<Qe2DAlphabetMethods>(alphabet);
  const int32_t L = letters->getLabelCount(context, alphabet);
  const int32_t radicalLabel = letters->indexOfLabel(context, alphabet, "\xE2\x88\x9A", 3);
  if (radicalLabel < 0 || radicalLabel >= L) {
    report(context, QE_INVALID_STATE);
    return 0;
  }
  int32_t special = -1;
  if (isA(context, alphabet, QE_2DAlphabetKnowledge)) {
    const int32_t s = static_cast<const Qe2DKnowledge*>(alphabet)->specialLabel;
    special = s >= 0 && s < 0xFFFF ? s : -1;
  }
  for (uint32_t e = 0; e < lm->entryCount; ++e)
    if (static_cast<int64_t>(lm->entries[e].mapLength) != static_cast<int64_t>(L) + 31) {
      report(context, QE_INVALID_STATE);
      return 0;
    }
  const int32_t radical = special >= 0 && radicalLabel >= special ? radicalLabel - 1 : radicalLabel;
  if (radical < 0) {
    report(context, QE_INVALID_STATE);
    return 0;
  }

  std::vector<std::vector<int32_t>> sequences;
  for (uint32_t i = 0; i < request->count; ++i) {
    Serializer s{context, alphabet, L, special, radical, {}};
    s.node(request->items[i].node, 0, 0);
    // A label without a token leaves the interpretations as they are.
    if (s.failed || s.columnar || static_cast<int64_t>(s.tokens.size()) < lm->minTokens) return 1;
    if (i == 0)
      for (int32_t t : s.tokens)
        if (std::binary_search(lm->blocking, lm->blocking + lm->blockingCount, t)) return 1;
    sequences.push_back(std::move(s.tokens));
  }

  // Every cost is computed and checked before any is added.
  std::vector<float> costs(request->count, 0.0f);
  if (lm->weight > 0) {
    if (!lm->entryCount) {
      report(context, QE_INVALID_STATE);
      return 0;
    }
    for (uint32_t i = 0; i < request->count; ++i) {
      const std::vector<int32_t>& tokens = sequences[i];
      const auto k = static_cast<uint32_t>(tokens.size());
      double sum = 0;
      for (uint32_t e = 0; e < lm->entryCount; ++e) {
        const Entry& entry = lm->entries[e];
        if (entry.kind == 3) {
          report(context, QE_INVALID_STATE);
          return 0;
        }
        const auto* model = static_cast<const QeMathSequenceModel*>(entry.model);
        const int32_t V = model->vocabularySize, F = V - 2;
        std::vector<int32_t> symbols{V - 1};
        for (uint32_t t = 0; t < k; ++t) {
          const int32_t token = tokens[entry.kind == 2 ? k - 1 - t : t];
          symbols.push_back(token >= 0 && static_cast<uint32_t>(token) < entry.mapLength ? entry.map[token] : F);
        }
        symbols.push_back(V - 1);
        const auto* methods = methodsOf<QeMathSequenceModelMethods>(entry.model);
        uint32_t rows = 0;
        if (!methods->setSequence(context, entry.model, symbols.data(), k + 1)) return 0;
        const float* p = methods->getRows(context, entry.model, &rows);
        if (!p || rows != k + 1) {
          report(context, QE_INVALID_STATE);
          return 0;
        }
        for (uint32_t l = 0; l <= k; ++l) {
          const int32_t next = symbols[l + 1];
          float probability = next >= 0 && next < V ? p[size_t{l} * static_cast<uint32_t>(V) + static_cast<uint32_t>(next)] : 0;
          if (next == F) probability *= entry.share;
          sum += probability < 1.1754943508222875e-38f || std::isnan(probability) ? 87.3365478515625
                                                                                  : -std::log(static_cast<double>(probability));
        }
      }
      costs[i] = static_cast<float>((sum / lm->entryCount - k * static_cast<double>(lm->credit)) * lm->weight);
    }
  }
  for (uint32_t i = 0; i < request->count; ++i) {
    const float total = request->items[i].cost + costs[i];
    // NaN is dropped like a cost that is not below the largest float.
    if (!(total < FLT_MAX)) {
      report(context, QE_INVALID_STATE);
      return 0;
    }
  }
  for (uint32_t i = 0; i < request->count; ++i) *interpretationCost(context, request->items[i]) += costs[i];
  std::stable_sort(request->items, request->items + request->count,
                   [](const QeMathInterpretation& a, const QeMathInterpretation& b) { return a.cost < b.cost; });
  return 1;
}

uint32_t size() { return sizeof(LanguageModel); }
const QeMathExtensionMethods kMethods = {
    {destroy, &kDescriptors[kLanguageModelIndex]}, nullptr, run, {load, version, store}};
const QeConstructorTable kConstructors = {construct, copy, nullptr, nullptr};
const void* getInterface(Context*, int32_t id) { return id == QE_ISerializable ? &kMethods.serializable : nullptr; }

}  // namespace

const QeClassRecord kLanguageModelClass = {size, &kMethods, &kConstructors, getInterface, nullptr, nullptr};

}  // namespace math
