// The math document (5000): the 2D document plus the builders' node stack and a cached, rewritten parse
// tree; its method slots 17-33 are the builder hooks through which a recognition run reports its tree.
#include "tables.h"

namespace math {

int32_t rewriteParseTree(Context* context, void* document, void* tree);  // rewrite.cpp

namespace {

QeMathDocument* doc(void* object) { return static_cast<QeMathDocument*>(object); }

void dropCache(Context* context, QeMathDocument* d) {
  drop(context, d->parseTree);
  d->parseTree = nullptr;
}

// ---- slots 1-15: the 2D document's, with the cache kept in step

int32_t doClear(Context* context, void* object) {
  QeMathDocument* d = doc(object);
  d->stackCount = 0;
  if (!d->base.resultCurrent) dropCache(context, d);
  return documentBase(context)->clear(context, object);
}
int32_t doAddStroke(Context* context, void* object, const float* x, int32_t xs, const float* y, int32_t ys, int32_t n) {
  return documentBase(context)->addStroke(context, object, x, xs, y, ys, n);
}
int32_t doAddCharacter(Context* context, void* object, const char* label, int32_t length, float x, float y, float w,
                       float h) {
  return documentBase(context)->addCharacter(context, object, label, length, x, y, w, h);
}
int32_t doDelete(Context* context, void* object, int32_t index) {
  return documentBase(context)->deleteComponentAt(context, object, index);
}
int32_t doUndelete(Context* context, void* object, int32_t index) {
  return documentBase(context)->undeleteComponentAt(context, object, index);
}

// The cached tree, else a rewritten clone of the 2D document's tree; the 2D tree itself is never changed.
void* doGetParseTree(Context* context, void* object) {
  QeMathDocument* d = doc(object);
  if (d->parseTree) return d->parseTree;
  void* own = documentBase(context)->getParseTree(context, object);
  if (!own) return nullptr;
  void* clone = cloneHeld(context, own);
  if (!clone) return nullptr;
  if (!methodsOf<Qe2DDocumentMethods>(object)->rewriteParseTree(context, object, clone)) {
    drop(context, clone);
    return nullptr;
  }
  d->parseTree = clone;
  return clone;
}
int32_t setParseTree(Context* context, void* object, void* tree) {
  dropCache(context, doc(object));
  doc(object)->parseTree = tree;
  return 1;
}
int32_t forward9(Context* context, void* object) { return documentBase(context)->getComponentCount(context, object); }
int32_t doScratchOutCount(Context* context, void* object) {
  return documentBase(context)->getScratchOutCount(context, object);
}
void* doScratchOutAt(Context* context, void* object, int32_t index) {
  return documentBase(context)->getScratchOutAt(context, object, index);
}
void* createScratchOut(Context* context, void*, const void* const* record) {
  const QeScratchOutParameters block = {static_cast<const QeInputRangeList*>(record ? record[0] : nullptr),
                                        static_cast<const QeInputRangeList*>(record ? record[1] : nullptr)};
  return services(context)->types->createObjectWithParams(context, QE_MathScratchOut, &block, sizeof block);
}
int32_t forward13(Context* context, void* object, void* node, uint32_t mask) {
  return documentBase(context)->reportSymbol(context, object, node, mask);
}
int32_t forward14(Context* context, void* object, void* node, int32_t code) {
  return documentBase(context)->reportCode(context, object, node, code);
}
int32_t forward15(Context* context, void* object) { return documentBase(context)->beginAnalysis(context, object); }

// ---- builder hooks

void* top(QeMathDocument* d) { return d->stackCount ? d->stack[d->stackCount - 1] : nullptr; }

bool push(Context* context, QeMathDocument* d, void* node) {
  if (!grow(context, d->stack, d->stackCapacity, uint64_t{d->stackCount} + 1)) return false;
  d->stack[d->stackCount++] = node;
  return true;
}

const char* nameOf(const QeNameDescriptor* name, QeTextBuffer& scratch, Context* context) {
  scratch = {};
  if (!name || !name->characters || name->length <= 0) return "";
  return appendText(context, scratch, name->characters, static_cast<uint32_t>(name->length)) ? scratch.data : nullptr;
}

// Places a new non-terminal, cell, border or terminal (held by `node`): the root when nothing is cached,
// else the last child of the rule node on top.
int32_t place(Context* context, QeMathDocument* d, void* node) {
  if (!node) return 0;
  if (!d->parseTree) {
    d->stackCount = 0;
    if (!push(context, d, node)) {
      drop(context, node);
      return 0;
    }
    d->parseTree = node;
    return 1;
  }
  void* parent = top(d);
  if (!parent || !isRule(context, parent) || !grow(context, d->stack, d->stackCapacity, uint64_t{d->stackCount} + 1) ||
      !ruleBase(context)->addChild(context, parent, node)) {
    drop(context, node);
    return 0;
  }
  d->stack[d->stackCount++] = node;
  return 1;
}

int32_t placeRule(Context* context, QeMathDocument* d, void* node) {
  if (!node) return 0;
  void* parent = top(d);
  if (!parent || !isNonTerminal(context, parent) ||
      !grow(context, d->stack, d->stackCapacity, uint64_t{d->stackCount} + 1) ||
      !ntBase(context)->addCandidate(context, parent, node)) {
    drop(context, node);
    return 0;
  }
  d->stack[d->stackCount++] = node;
  return 1;
}

void* createFromDescriptor(Context* context, int32_t type, const QeNameDescriptor* name, int32_t reserved) {
  if (type == QE_MathRuleNode || type == QE_MathTableNode) {
    const QeRuleNodeParameters block = {name, 0};
    return createHeld(context, type, &block, sizeof block);
  }
  const QeNodeParameters block = {name, reserved, nullptr, nullptr};
  return createHeld(context, type, &block, sizeof block);
}

int32_t beginRule(Context* context, void* object, const QeNameDescriptor* name) {
  return placeRule(context, doc(object), createFromDescriptor(context, QE_MathRuleNode, name, 0));
}
int32_t beginTableRule(Context* context, void* object, const QeNameDescriptor* name, int32_t rows, int32_t columns) {
  void* node = createFromDescriptor(context, QE_MathTableNode, name, 0);
  if (node) {
    static_cast<QeMathTableNode*>(node)->rowCount = rows;
    static_cast<QeMathTableNode*>(node)->columnCount = columns;
  }
  return placeRule(context, doc(object), node);
}
int32_t pop(Context*, void* object) {
  QeMathDocument* d = doc(object);
  if (!d->stackCount) return 0;
  --d->stackCount;
  return 1;
}
// Closing the root completes the tree: ranges and freeze flags.
int32_t popNode(Context* context, void* object) {
  QeMathDocument* d = doc(object);
  if (!d->stackCount) return 0;
  if (--d->stackCount) return 1;
  uint8_t flags = 0;
  return computeRangesAndFlags(context, object, d->parseTree, nullptr, &flags);
}
int32_t beginNonTerminal(Context* context, void* object, const QeNameDescriptor* name) {
  QeTextBuffer scratch;
  const char* text = nameOf(name, scratch, context);
  // The name could not be read: the hook fails rather than guess a plain non-terminal.
  if (!text) return 0;
  const int32_t type = sameName(text, "cell") ? QE_MathCellNode : sameName(text, "border") ? QE_MathBorderNode
                                                                                           : QE_MathNonTerminalNode;
  freeText(context, scratch);
  return place(context, doc(object), createFromDescriptor(context, type, name, 0));
}
int32_t placeWithData(Context* context, void* object, int32_t type, const QeNameDescriptor* name, const int32_t* data) {
  void* node = createFromDescriptor(context, type, name, 0);
  if (node) std::memcpy(static_cast<QeMathCellNode*>(node)->data, data, sizeof(int32_t) * 4);
  return place(context, doc(object), node);
}
int32_t beginCell(Context* context, void* object, const QeNameDescriptor* name, int32_t rowStart, int32_t rowStop,
                  int32_t columnStart, int32_t columnStop) {
  const int32_t data[4] = {columnStart, columnStop, rowStart, rowStop};
  return placeWithData(context, object, QE_MathCellNode, name, data);
}
int32_t beginBorder(Context* context, void* object, const QeNameDescriptor* name, int32_t type, int32_t position,
                    int32_t start, int32_t stop) {
  const int32_t data[4] = {type, position, start, stop};
  return placeWithData(context, object, QE_MathBorderNode, name, data);
}
int32_t beginTerminal(Context* context, void* object, const QeNameDescriptor* name, int32_t selected) {
  return place(context, doc(object), createFromDescriptor(context, QE_MathTerminalNode, name, selected));
}

Qe2DTerminalNode* topTerminal(Context* context, QeMathDocument* d) {
  void* node = top(d);
  return node && isTerminal(context, node) ? static_cast<Qe2DTerminalNode*>(node) : nullptr;
}

int32_t addCandidate(Context* context, void* object, const QeLabelText* label, float score, float score2) {
  Qe2DTerminalNode* t = topTerminal(context, doc(object));
  if (!t || !grow(context, t->candidates, t->candidateCapacity, uint64_t{t->candidateCount} + 1)) return 0;
  Qe2DCandidate candidate{};
  candidate.score = score;
  candidate.score2 = score2;
  const uint32_t length = label && label->length > 0 ? static_cast<uint32_t>(label->length) : 0;
  if (!appendText(context, candidate.label, label ? label->characters : nullptr, length)) return 0;
  t->candidates[t->candidateCount++] = candidate;
  return 1;
}

int32_t accept(Context*, void*) { return 1; }

int32_t addCandidateCharacter(Context* context, void* object, const QeLabelText* label, const QeInputRangeSpan* ranges,
                              uint8_t freezeState, uint8_t characterState) {
  QeMathDocument* d = doc(object);
  Qe2DTerminalNode* t = topTerminal(context, d);
  if (!t || !t->candidateCount) return 0;
  Qe2DCandidate& candidate = t->candidates[t->candidateCount - 1];
  if (!grow(context, candidate.characters, candidate.characterCapacity, uint64_t{candidate.characterCount} + 1))
    return 0;
  Qe2DCandidateCharacter character{};
  character.freezeState = freezeState;
  character.characterState = characterState;
  const uint32_t length = label && label->length > 0 ? static_cast<uint32_t>(label->length) : 0;
  if (!appendText(context, character.label, label ? label->characters : nullptr, length)) return 0;
  const int32_t count = ranges && ranges->count > 0 ? ranges->count : 0;
  if (count && !grow(context, character.ranges.data, character.ranges.capacity, static_cast<uint32_t>(count))) {
    freeText(context, character.label);
    return 0;
  }
  character.ranges.count = static_cast<uint32_t>(count);
  if (count) {
    if (ranges->data)
      std::memcpy(character.ranges.data, ranges->data, sizeof(QeInputRange) * count);
    else
      std::memset(character.ranges.data, 0, sizeof(QeInputRange) * count);
  }
  candidate.characters[candidate.characterCount++] = character;
  // Open ranges run to the end of their component.
  const Qe2DDocument& base = d->base;
  for (int32_t i = 0; i < count; ++i) {
    QeInputRange& range = character.ranges.data[i];
    if (range.last != kLargestFloat) continue;
    if (range.component < 0 || static_cast<uint32_t>(range.component) >= base.componentCount) return 0;
    const int32_t stroke = base.components[range.component].strokeIndex;
    if (stroke < 0) {
      range.last = 3.0f;
    } else {
      const int32_t end = base.strokes.strokeEnds[stroke];
      const int32_t start = stroke ? base.strokes.strokeEnds[stroke - 1] : 0;
      range.last = static_cast<float>(end - start - 1);
    }
  }
  return 1;
}

float topCandidateScore(Context* context, void* object) {
  void* node = top(doc(object));
  if (!node || !isTerminal(context, node)) return 0.0f;
  return methodsOf<Qe2DTerminalMethods>(node)->getCandidateScoreAt(context, node, 0);
}

int32_t resetBuild(Context* context, void* object) {
  QeMathDocument* d = doc(object);
  d->stackCount = 0;
  dropCache(context, d);
  return documentBase(context)->resetBuild(context, object);
}

// ---- construction

void destroy(Context* context, void* object) {
  QeMathDocument* d = doc(object);
  release(context, d->stack);
  d->stack = nullptr;
  d->stackCount = d->stackCapacity = 0;
  dropCache(context, d);
  destroyBase(context, object, QE_2DDocument);
}

int32_t construct(Context* context, void* object) {
  QeMathDocument* d = doc(object);
  d->stack = nullptr;
  d->stackCount = d->stackCapacity = 0;
  d->parseTree = nullptr;
  return constructBase(context, object, QE_2DDocument) ? 1 : 0;
}

int32_t copyConstruct(Context* context, void* object, const void* source) {
  QeMathDocument* d = doc(object);
  d->stack = nullptr;
  d->stackCount = d->stackCapacity = 0;
  d->parseTree = nullptr;
  if (!copyBase(context, object, source, QE_2DDocument)) return 0;
  const auto* s = static_cast<const QeMathDocument*>(source);
  if (s->parseTree && !(d->parseTree = cloneHeld(context, s->parseTree))) {
    destroy(context, object);
    return 0;
  }
  return 1;
}

// ---- interface 5100

int32_t hasParseTree(Context* context, void* object) {
  return doc(object)->parseTree || documentBase(context)->getParseTree(context, object) ? 1 : 0;
}
void* getParseTreeImpl(Context* context, void* object) {
  return methodsOf<Qe2DDocumentMethods>(object)->getParseTree(context, object);
}

const QeMathDocumentImpl kDocumentImpl = {
    doClear, doAddStroke, doAddCharacter, doDelete, doUndelete, hasParseTree, getParseTreeImpl, doScratchOutCount,
    doScratchOutAt,
};
const void* documentInterface(Context*, int32_t id) { return id == QE_IMathDocument ? &kDocumentImpl : nullptr; }

uint32_t instanceSize() { return sizeof(QeMathDocument); }
const QeConstructorTable kConstructors = {construct, copyConstruct, nullptr, nullptr};

const Qe2DDocumentMethods kMethods = {
    {destroy, descriptorAt(kDocumentIndex)},
    doClear,
    doAddStroke,
    doAddCharacter,
    doDelete,
    doUndelete,
    rewriteParseTree,
    doGetParseTree,
    setParseTree,
    forward9,
    doScratchOutCount,
    doScratchOutAt,
    createScratchOut,
    forward13,
    forward14,
    forward15,
    analyseResult,
    beginRule,
    pop,
    beginTableRule,
    pop,
    beginNonTerminal,
    popNode,
    beginCell,
    pop,
    beginBorder,
    pop,
    beginTerminal,
    popNode,
    addCandidate,
    accept,
    addCandidateCharacter,
    topCandidateScore,
    resetBuild,
};

}  // namespace

const QeClassRecord kDocumentClass = {instanceSize, &kMethods, &kConstructors, documentInterface, nullptr, nullptr};

}  // namespace math
