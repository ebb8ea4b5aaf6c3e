// The grammar's part of a recognition: preparation (label masks, transition model, layout parameters), the
// pool of parse nodes that derivations share, leaf nodes, start transition costs and the result-tree nodes.
#include "grammar.h"

namespace math::hooks {
namespace {

QeMathGrammar* self(void* object) { return static_cast<QeMathGrammar*>(object); }
const Qe2DGrammarMethods* base(Context* context) { return methodsOfType<Qe2DGrammarMethods>(context, QE_2DGrammar); }

bool zeroedMask(Context* context, QeMathByteArray& mask, uint32_t count) {
  mask.count = 0;
  if (!grow(context, mask.items, mask.capacity, count)) return false;
  if (count) std::memset(mask.items, 0, count);
  mask.count = count;
  return true;
}

void markTrie(QeMathByteArray& mask, const QeMathLabelNode* nodes, uint32_t count, uint32_t depth) {
  if (depth > 255) return;
  for (uint32_t i = 0; i < count; ++i) {
    const auto index = static_cast<uint16_t>(nodes[i].charIndex);
    if (index != 0xFFFF && index < mask.count) mask.items[index] = 1;
    markTrie(mask, nodes[i].children, nodes[i].childCount, depth + 1);
  }
}

QeParseNode* nodeAt(QeMathGrammar* g, int32_t node) {
  return node >= 0 && static_cast<uint32_t>(node) < g->nodes.count ? &g->nodes.items[node] : nullptr;
}

// The model's cost cell, or null when either index is outside its matrix.
const uint8_t* transitionCell(const QeTransitionModel* model, uint32_t row, uint32_t column) {
  if (!model || !model->matrix || row == 0xFFFF || column == 0xFFFF || row >= model->size || column >= model->size)
    return nullptr;
  return model->matrix + size_t{row} * model->size + column;
}

bool sameName(const QeNameDescriptor* name, const char* literal) {
  if (!name || !name->characters) return false;
  const size_t n = std::strlen(literal);
  const size_t length = name->length < 0 ? std::strlen(name->characters) : static_cast<size_t>(name->length);
  return length == n && std::memcmp(name->characters, literal, n) == 0;
}

QeCellRange* cellsOf(Context* context, void* node) {
  if (isA(context, node, QE_MathTerminalNode)) return &static_cast<QeMathTerminalNode*>(node)->cells;
  if (isA(context, node, QE_MathNonTerminalNode)) return &static_cast<QeMathNonTerminalNode*>(node)->cells;
  if (isA(context, node, QE_MathRuleNode)) return &static_cast<QeMathRuleNode*>(node)->cells;
  return nullptr;
}

}  // namespace

int32_t prepare(Context* context, void* grammar, void* const* recognitionContext, void* sink,
                const Qe2DRestrictionList* restriction) {
  QeMathGrammar* g = self(grammar);
  const auto* record = reinterpret_cast<const QeMathPrepareContext*>(recognitionContext);
  void* alphabet = record ? record->alphabet : nullptr;
  if (!alphabet) {
    report(context, QE_INVALID_ARGUMENT);
    return 0;
  }
  const auto* letters = methodsOf<Qe2DAlphabetMethods>(alphabet);
  const int32_t labels = letters->getLabelCount(context, alphabet);
  // Label indices are 16 bits with 0xFFFF for none.
  if (labels < 0 || labels >= 0xFFFF) {
    report(context, QE_LIMIT_EXCEEDED);
    return 0;
  }
  const auto count = static_cast<uint32_t>(labels);
  g->layoutParameters = &record->layout;
  g->transitionModel = record->transitionModel;
  if (!zeroedMask(context, g->labelMask, count)) return 0;
  if (!base(context)->prepare(context, grammar, recognitionContext, sink, restriction)) return 0;

  const Qe2DGrammar& b = g->base;
  for (uint32_t s = 0; s < b.symbolCount; ++s)
    for (uint32_t r = 0; r < b.symbols[s].ruleCount; ++r) {
      void* rule = b.symbols[s].rules[r];
      if (isA(context, rule, QE_2DTerminalLabels)) {
        const auto* list = static_cast<const Qe2DTerminalLabels*>(rule);
        for (uint32_t i = 0; list->indices && i < list->count; ++i)
          if (list->indices[i] != 0xFFFF && list->indices[i] < count) g->labelMask.items[list->indices[i]] = 1;
      } else if (isA(context, rule, QE_MathTerminalSymbolRule)) {
        const auto* trie = static_cast<const QeMathTerminalSymbolRule*>(rule);
        markTrie(g->labelMask, trie->roots, trie->rootCount, 1);
      }
      if (g->transitionModel && isA(context, rule, QE_2DRule) && !isA(context, rule, QE_2DIdentityRule)) {
        const auto* methods = methodsOf<QeMathRuleMethods>(rule);
        if (methods->setTransitionModel && !methods->setTransitionModel(context, rule, g->transitionModel)) return 0;
      }
    }

  if (restriction) {
    if (!zeroedMask(context, g->restrictionMask, count)) return 0;
    for (uint32_t i = 0; restriction->entries && i < restriction->count; ++i) {
      const QeNameDescriptor& entry = restriction->entries[i];
      const int32_t length = entry.length < 0 && entry.characters ? static_cast<int32_t>(std::strlen(entry.characters))
                                                                  : entry.length;
      const int32_t index = letters->indexOfLabel(context, alphabet, entry.characters, length);
      if (index >= 0 && static_cast<uint32_t>(index) < count) g->restrictionMask.items[index] = 1;
    }
    for (uint32_t i = 0; i < count; ++i)
      if (!g->restrictionMask.items[i]) g->labelMask.items[i] = 0;
  }
  if (!sink) return 1;
  const Qe2DLabelMask mask = {g->labelMask.items, g->labelMask.count, g->labelMask.capacity};
  return methodsOf<Qe2DLabelSinkMethods>(sink)->takeLabelMask(context, sink, &mask);
}

// A new input (nothing processed yet) starts with an empty node pool.
int32_t beginInput(Context* context, void* grammar, void* chart, void* input) {
  QeMathGrammar* g = self(grammar);
  const QeRecognitionInput* recognition = static_cast<const QeRecognitionInput*>(input);
  if (!recognition || (recognition->processedStrokes == 0 && recognition->processedCharacters == 0)) {
    release(context, g->nodes.items);
    g->nodes = {};
  }
  return base(context)->beginInput(context, grammar, chart, input);
}

int32_t getDerivationList(Context* context, void* grammar, int32_t symbol, int32_t span, int32_t listFloor,
                          float scale) {
  const auto* b = base(context);
  if (!b->getDerivationList) {
    report(context, QE_INVALID_OPERATION);
    return -1;
  }
  return b->getDerivationList(context, grammar, symbol, span, listFloor, scale);
}

int32_t newNode(Context* context, void* grammar) {
  QeParseNodeStore& nodes = self(grammar)->nodes;
  if (!grow(context, nodes.items, nodes.capacity, uint64_t{nodes.count} + 1)) return -1;
  QeParseNode& node = nodes.items[nodes.count];
  std::memset(&node, 0, sizeof node);
  node.refCount = 1;
  return static_cast<int32_t>(nodes.count++);
}

// Counts are 8 bits: a hold more than 255 fails instead of wrapping to a free node.
int32_t acquireNode(Context* context, void* grammar, int32_t index) {
  QeParseNode* node = nodeAt(self(grammar), index);
  if (!node) return 0;
  if (node->refCount == 255) {
    report(context, QE_LIMIT_EXCEEDED);
    return 0;
  }
  ++node->refCount;
  return 1;
}

void releaseNode(Context*, void* grammar, int32_t index) {
  QeParseNode* node = nodeAt(self(grammar), index);
  if (node && node->refCount) --node->refCount;
}

int32_t reuseNode(Context* context, void* grammar, int32_t index) {
  QeParseNode* node = nodeAt(self(grammar), index);
  if (!node) return -1;
  if (node->refCount <= 1) return index;
  const int32_t fresh = newNode(context, grammar);
  // The pool may have moved; the old node gives up the hold only when the new one exists.
  if (fresh >= 0) --self(grammar)->nodes.items[index].refCount;
  return fresh;
}

int32_t compactNodes(Context* context, void* grammar, QeInt32Array* map, uint8_t* removed) {
  QeParseNodeStore& nodes = self(grammar)->nodes;
  if (removed) *removed = 0;
  if (!map) return 0;
  if (!grow(context, map->items, map->capacity, nodes.count)) return 0;
  map->count = nodes.count;
  uint32_t next = 0;
  for (uint32_t i = 0; i < nodes.count; ++i) {
    if (!nodes.items[i].refCount) {
      map->items[i] = -1;
      continue;
    }
    map->items[i] = static_cast<int32_t>(next);
    if (next != i) nodes.items[next] = nodes.items[i];
    ++next;
  }
  if (removed) *removed = next < nodes.count ? 1 : 0;
  nodes.count = next;
  return 1;
}

void initLeafNode(Context*, void* grammar, int32_t index, const QeBoundingBox* box, int32_t label,
                  uint32_t extraFlags, const float* metrics, uint32_t adjacency) {
  QeMathGrammar* g = self(grammar);
  QeParseNode* node = nodeAt(g, index);
  if (!node || !box || !metrics) return;
  const float h = box->maxY - box->minY;
  const float a = metrics[0], b = metrics[1];
  const float stats[4] = {h * b, b * b, h * b, b * b};
  const float vertical[4] = {box->minY, box->maxY, a, a - b};
  std::memcpy(node->sizeStats, stats, sizeof stats);
  std::memcpy(node->metricsA, vertical, sizeof vertical);
  std::memcpy(node->metricsB, vertical, sizeof vertical);
  std::memcpy(node->metricsC, vertical, sizeof vertical);
  node->anchorX[0] = box->minX;
  node->anchorX[1] = box->maxX;
  node->extent[0] = node->extent[2] = box->minX;
  node->extent[1] = node->extent[3] = box->maxX;
  node->extraFlags = extraFlags;
  const QeTransitionModel* model = g->transitionModel;
  uint16_t modelIndex = 0xFFFF;
  if (model && model->characterIndex && label >= 0 && static_cast<uint32_t>(label) < model->alphabetSize)
    modelIndex = model->characterIndex[label];
  node->firstIndex = node->lastIndex = modelIndex;
  node->markFlags = 0;
  node->adjacency = adjacency;
  node->hash = static_cast<uint64_t>(static_cast<int64_t>(label) + 1);
  node->tokenCount = 1;
}

void addStartTransitionCosts(Context*, void* grammar, int32_t symbol, QeListEntry* entries, uint32_t count) {
  QeMathGrammar* g = self(grammar);
  const QeTransitionModel* model = g->transitionModel;
  const Qe2DGrammarSymbol* s = grammarSymbol(grammar, symbol);
  if (!model || !s || !entries) return;
  for (uint32_t i = 0; i < count; ++i) {
    QeListEntry& entry = entries[i];
    const int32_t position = entry.baseWords[0];
    if (position >= 0 && static_cast<uint32_t>(position) < s->ruleCount) {
      const auto* rule = static_cast<const Qe2DRule*>(s->rules[position]);
      const QeNameDescriptor name = {rule->name.data, static_cast<int32_t>(rule->name.length), 0};
      if (sameName(&name, "columnar operation")) continue;
    }
    const QeParseNode* node = nodeAt(g, entry.node);
    const uint8_t* cell = node ? transitionCell(model, model->startRow, node->firstIndex) : nullptr;
    if (cell) entry.cost += model->offset + model->weight * static_cast<float>(*cell);
  }
}

void* createTerminalNode(Context* context, void*, const QeNodeParameters* record) {
  return record ? services(context)->types->createObjectWithParams(context, QE_MathTerminalNode, record, sizeof *record)
                : nullptr;
}

void* createNonTerminalNode(Context* context, void*, const QeNodeParameters* record) {
  return record ? services(context)->types->createObjectWithParams(context, QE_MathNonTerminalNode, record,
                                                                   sizeof *record)
                : nullptr;
}

void* createRuleNode(Context* context, void*, const QeRuleNodeParameters* record) {
  if (!record) return nullptr;
  static const char* const kTableRules[] = {
      "columnar addition",       "columnar subtraction",     "columnar multiplication",
      "columnar division french", "columnar division english", "columnar division dutch",
      "columnar division indian", "columnar division german",  "table"};
  int32_t type = QE_MathRuleNode;
  for (const char* name : kTableRules)
    if (sameName(record->name, name)) type = QE_MathTableNode;
  return services(context)->types->createObjectWithParams(context, type, record, sizeof *record);
}

void setCellSpanFromRule(Context* context, void*, void* rule, void* node) {
  QeCellRange* cells = node ? cellsOf(context, node) : nullptr;
  if (!cells) return;
  if (isA(context, rule, QE_MathCellRule)) {
    const auto* r = static_cast<const QeMathRule*>(rule);
    *cells = {r->bounds[2], r->bounds[3], r->bounds[0], r->bounds[1]};
  } else {
    *cells = {-1, -1, -1, -1};
  }
}

void setCellPosition(Context* context, void*, void* node, int32_t column, int32_t row) {
  QeCellRange* cells = node ? cellsOf(context, node) : nullptr;
  if (cells) *cells = {column, column, row, row};
}

int32_t findDerivationByHash(Context*, void* grammar, const QeDerivationHeap* heap, uint64_t hash) {
  QeMathGrammar* g = self(grammar);
  if (!heap || !heap->items) return -1;
  for (uint32_t i = 1; i <= heap->count && i < heap->capacity; ++i) {
    const QeParseNode* node = nodeAt(g, heap->items[i].node);
    if (node && node->hash == hash) return static_cast<int32_t>(i);
  }
  return -1;
}

}  // namespace math::hooks
