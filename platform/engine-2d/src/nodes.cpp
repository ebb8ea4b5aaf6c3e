// Parse-tree node bases: non-terminals (8002) hold rule candidates, rule nodes (8003) hold children,
// terminals (8004) hold label candidates with their characters; scratch-outs (8010) hold two range lists.
#include "common.h"

namespace twod {
namespace {

bool nameFrom(Context* context, QeTextBuffer& name, const QeNameDescriptor* descriptor) {
  name = {};
  const int32_t length = descriptor && descriptor->characters && descriptor->length > 0 ? descriptor->length : 0;
  return appendText(context, name, length ? descriptor->characters : nullptr, static_cast<uint32_t>(length));
}

// ---- non-terminal

Qe2DNonTerminalNode* nt(void* node) { return static_cast<Qe2DNonTerminalNode*>(node); }

void ntFree(Context* context, Qe2DNonTerminalNode* n) {
  freeText(context, n->name);
  freeRanges(context, n->ranges);
  freeRanges(context, n->secondRanges);
  for (uint32_t i = 0; i < n->candidateCount; ++i) drop(context, n->candidates[i]);
  release(context, n->candidates);
  n->candidates = nullptr;
  n->candidateCount = n->candidateCapacity = 0;
}

void ntDestroy(Context* context, void* node) {
  ntFree(context, nt(node));
  destroyBase(context, node, QE_UserObjectBase);
}

int32_t ntConstruct(Context* context, void* node, const void* parameters, int32_t size) {
  if (size != static_cast<int32_t>(sizeof(QeNodeParameters)) || !parameters) return 0;
  if (!constructBase(context, node, QE_UserObjectBase)) return 0;
  const auto* block = static_cast<const QeNodeParameters*>(parameters);
  Qe2DNonTerminalNode* n = nt(node);
  n->selected = -1;
  if (nameFrom(context, n->name, block->name) && copyRanges(context, n->ranges, block->ranges) &&
      copyRanges(context, n->secondRanges, block->secondRanges))
    return 1;
  ntDestroy(context, node);
  return 0;
}

int32_t ntCopy(Context* context, void* node, const void* source) {
  if (!constructBase(context, node, QE_UserObjectBase)) return 0;
  Qe2DNonTerminalNode* n = nt(node);
  const auto* s = static_cast<const Qe2DNonTerminalNode*>(source);
  n->selected = s->selected;
  n->flags = s->flags;
  n->structureState = s->structureState;
  bool ok = copyText(context, n->name, s->name) && copyRanges(context, n->ranges, &s->ranges) &&
            copyRanges(context, n->secondRanges, &s->secondRanges) &&
            grow(context, n->candidates, n->candidateCapacity, s->candidateCount);
  for (uint32_t i = 0; ok && i < s->candidateCount; ++i) {
    void* copy = cloneHeld(context, s->candidates[i]);
    if (copy) n->candidates[n->candidateCount++] = copy;
    ok = copy != nullptr;
  }
  if (ok) return 1;
  ntDestroy(context, node);
  return 0;
}

const char* ntName(Context*, void* node) { return textOf(nt(node)->name); }
int32_t ntRangeCount(Context*, void* node) { return static_cast<int32_t>(nt(node)->ranges.count); }
int32_t ntRangeAt(Context*, void* node, int32_t index, QeInputRange* out) { return rangeAt(nt(node)->ranges, index, out); }
int32_t ntCandidateCount(Context*, void* node) { return static_cast<int32_t>(nt(node)->candidateCount); }
void* ntCandidateAt(Context*, void* node, int32_t index) {
  Qe2DNonTerminalNode* n = nt(node);
  return index >= 0 && static_cast<uint32_t>(index) < n->candidateCount ? n->candidates[index] : nullptr;
}
int32_t ntSelected(Context*, void* node) { return nt(node)->selected; }
int32_t ntSetSelected(Context* context, void* node, int32_t index) {
  if (index < -1 || index >= static_cast<int32_t>(nt(node)->candidateCount)) {
    report(context, QE_INDEX_OUT_OF_BOUNDS);
    return 0;
  }
  nt(node)->selected = index;
  return 1;
}
int32_t ntFlags(Context*, void* node) { return nt(node)->flags; }
// The first candidate becomes the selected one.
int32_t ntAddCandidate(Context* context, void* node, void* rule) {
  Qe2DNonTerminalNode* n = nt(node);
  if (!rule || !grow(context, n->candidates, n->candidateCapacity, uint64_t{n->candidateCount} + 1)) return 0;
  n->candidates[n->candidateCount++] = rule;
  if (n->selected < 0) n->selected = 0;
  return 1;
}
int32_t ntSetFlags(Context*, void* node, int32_t flags) {
  nt(node)->flags = static_cast<uint8_t>(flags);
  return 1;
}
int32_t ntRemoveAll(Context* context, void* node) {
  Qe2DNonTerminalNode* n = nt(node);
  for (uint32_t i = 0; i < n->candidateCount; ++i) drop(context, n->candidates[i]);
  n->candidateCount = 0;
  n->selected = -1;
  return 1;
}

// ---- rule

Qe2DRuleNode* rn(void* node) { return static_cast<Qe2DRuleNode*>(node); }

void ruleDestroy(Context* context, void* node) {
  Qe2DRuleNode* r = rn(node);
  freeText(context, r->name);
  for (uint32_t i = 0; i < r->childCount; ++i) drop(context, r->children[i]);
  release(context, r->children);
  r->children = nullptr;
  r->childCount = r->childCapacity = 0;
  destroyBase(context, node, QE_UserObjectBase);
}

int32_t ruleConstruct(Context* context, void* node, const void* parameters, int32_t size) {
  if (size != static_cast<int32_t>(sizeof(QeRuleNodeParameters)) || !parameters) return 0;
  if (!constructBase(context, node, QE_UserObjectBase)) return 0;
  if (nameFrom(context, rn(node)->name, static_cast<const QeRuleNodeParameters*>(parameters)->name)) return 1;
  ruleDestroy(context, node);
  return 0;
}

int32_t ruleCopy(Context* context, void* node, const void* source) {
  if (!constructBase(context, node, QE_UserObjectBase)) return 0;
  Qe2DRuleNode* r = rn(node);
  const auto* s = static_cast<const Qe2DRuleNode*>(source);
  r->score = s->score;
  r->structureState = s->structureState;
  bool ok = copyText(context, r->name, s->name) && grow(context, r->children, r->childCapacity, s->childCount);
  for (uint32_t i = 0; ok && i < s->childCount; ++i) {
    void* copy = s->children[i] ? cloneHeld(context, s->children[i]) : nullptr;
    ok = !s->children[i] || copy;
    if (ok) r->children[r->childCount++] = copy;
  }
  if (ok) return 1;
  ruleDestroy(context, node);
  return 0;
}

const char* ruleName(Context*, void* node) { return textOf(rn(node)->name); }
int32_t ruleChildCount(Context*, void* node) { return static_cast<int32_t>(rn(node)->childCount); }
void* ruleChildAt(Context*, void* node, int32_t index) {
  Qe2DRuleNode* r = rn(node);
  return index >= 0 && static_cast<uint32_t>(index) < r->childCount ? r->children[index] : nullptr;
}
int32_t ruleSetChildAt(Context* context, void* node, int32_t index, void* child) {
  Qe2DRuleNode* r = rn(node);
  if (index < 0 || static_cast<uint32_t>(index) >= r->childCount) {
    report(context, QE_INDEX_OUT_OF_BOUNDS);
    return 0;
  }
  void* old = r->children[index];
  r->children[index] = child;
  drop(context, old);
  return 1;
}
int32_t ruleRemoveChildAt(Context* context, void* node, int32_t index) {
  Qe2DRuleNode* r = rn(node);
  if (index < 0 || static_cast<uint32_t>(index) >= r->childCount) {
    report(context, QE_INDEX_OUT_OF_BOUNDS);
    return 0;
  }
  void* old = r->children[index];
  std::memmove(r->children + index, r->children + index + 1, sizeof(void*) * (r->childCount - index - 1));
  --r->childCount;
  drop(context, old);
  return 1;
}
// A null child stands for an absent part.
int32_t ruleAddChild(Context* context, void* node, void* child) {
  Qe2DRuleNode* r = rn(node);
  if (!grow(context, r->children, r->childCapacity, uint64_t{r->childCount} + 1)) return 0;
  r->children[r->childCount++] = child;
  return 1;
}
int32_t ruleRemoveAll(Context* context, void* node) {
  Qe2DRuleNode* r = rn(node);
  for (uint32_t i = 0; i < r->childCount; ++i) drop(context, r->children[i]);
  r->childCount = 0;
  return 1;
}
int32_t ruleSetName(Context* context, void* node, const char* text, int32_t length) {
  QeTextBuffer name{};
  if (length < 0) length = text ? static_cast<int32_t>(std::strlen(text)) : 0;
  if (!appendText(context, name, text, static_cast<uint32_t>(length))) return 0;
  freeText(context, rn(node)->name);
  rn(node)->name = name;
  return 1;
}

// ---- terminal

Qe2DTerminalNode* tn(void* node) { return static_cast<Qe2DTerminalNode*>(node); }

void freeCandidate(Context* context, Qe2DCandidate& candidate) {
  freeText(context, candidate.label);
  for (uint32_t i = 0; i < candidate.characterCount; ++i) {
    freeText(context, candidate.characters[i].label);
    freeRanges(context, candidate.characters[i].ranges);
  }
  release(context, candidate.characters);
  candidate = {};
}

void terminalDestroy(Context* context, void* node) {
  Qe2DTerminalNode* t = tn(node);
  freeText(context, t->name);
  freeRanges(context, t->ranges);
  freeRanges(context, t->secondRanges);
  for (uint32_t i = 0; i < t->candidateCount; ++i) freeCandidate(context, t->candidates[i]);
  release(context, t->candidates);
  t->candidates = nullptr;
  t->candidateCount = t->candidateCapacity = 0;
  destroyBase(context, node, QE_UserObjectBase);
}

int32_t terminalConstruct(Context* context, void* node, const void* parameters, int32_t size) {
  if (size != static_cast<int32_t>(sizeof(QeNodeParameters)) || !parameters) return 0;
  if (!constructBase(context, node, QE_UserObjectBase)) return 0;
  const auto* block = static_cast<const QeNodeParameters*>(parameters);
  Qe2DTerminalNode* t = tn(node);
  t->selected = block->reserved;
  if (nameFrom(context, t->name, block->name) && copyRanges(context, t->ranges, block->ranges) &&
      copyRanges(context, t->secondRanges, block->secondRanges))
    return 1;
  terminalDestroy(context, node);
  return 0;
}

bool copyCandidate(Context* context, Qe2DCandidate& to, const Qe2DCandidate& from) {
  to = {};
  to.score = from.score;
  to.score2 = from.score2;
  if (!copyText(context, to.label, from.label)) return false;
  if (!grow(context, to.characters, to.characterCapacity, from.characterCount)) return false;
  for (uint32_t i = 0; i < from.characterCount; ++i) {
    Qe2DCandidateCharacter& c = to.characters[i];
    c = from.characters[i];
    c.label = {};
    c.ranges = {};
    const bool ok = copyText(context, c.label, from.characters[i].label) &&
                    copyRanges(context, c.ranges, &from.characters[i].ranges);
    to.characterCount = i + 1;
    if (!ok) return false;
  }
  return true;
}

int32_t terminalCopy(Context* context, void* node, const void* source) {
  if (!constructBase(context, node, QE_UserObjectBase)) return 0;
  Qe2DTerminalNode* t = tn(node);
  const auto* s = static_cast<const Qe2DTerminalNode*>(source);
  t->selected = s->selected;
  t->flags = s->flags;
  t->structureState = s->structureState;
  bool ok = copyText(context, t->name, s->name) && copyRanges(context, t->ranges, &s->ranges) &&
            copyRanges(context, t->secondRanges, &s->secondRanges) &&
            grow(context, t->candidates, t->candidateCapacity, s->candidateCount);
  for (uint32_t i = 0; ok && i < s->candidateCount; ++i) {
    ok = copyCandidate(context, t->candidates[i], s->candidates[i]);
    t->candidateCount = i + 1;
  }
  if (ok) return 1;
  terminalDestroy(context, node);
  return 0;
}

const char* terminalName(Context*, void* node) { return textOf(tn(node)->name); }
int32_t terminalRangeCount(Context*, void* node) { return static_cast<int32_t>(tn(node)->ranges.count); }
int32_t terminalRangeAt(Context*, void* node, int32_t index, QeInputRange* out) {
  return rangeAt(tn(node)->ranges, index, out);
}
int32_t terminalCandidateCount(Context*, void* node) { return static_cast<int32_t>(tn(node)->candidateCount); }
const Qe2DCandidate* candidate(void* node, int32_t index) {
  Qe2DTerminalNode* t = tn(node);
  return index >= 0 && static_cast<uint32_t>(index) < t->candidateCount ? &t->candidates[index] : nullptr;
}
const char* terminalLabelAt(Context*, void* node, int32_t index) {
  const Qe2DCandidate* c = candidate(node, index);
  return c ? textOf(c->label) : nullptr;
}
float terminalScoreAt(Context*, void* node, int32_t index) {
  const Qe2DCandidate* c = candidate(node, index);
  return c ? c->score : -1.0f;
}
int32_t terminalSelected(Context*, void* node) { return tn(node)->selected; }
int32_t terminalSetSelected(Context* context, void* node, int32_t index) {
  if (index < -1 || index >= static_cast<int32_t>(tn(node)->candidateCount)) {
    report(context, QE_INDEX_OUT_OF_BOUNDS);
    return 0;
  }
  tn(node)->selected = index;
  return 1;
}
int32_t terminalFlags(Context*, void* node) { return tn(node)->flags; }
int32_t terminalSetFlags(Context*, void* node, int32_t flags) {
  tn(node)->flags = static_cast<uint8_t>(flags);
  return 1;
}

// ---- scratch-out

Qe2DScratchOut* so(void* node) { return static_cast<Qe2DScratchOut*>(node); }

void scratchDestroy(Context* context, void* node) {
  freeRanges(context, so(node)->ranges);
  freeRanges(context, so(node)->erased);
  destroyBase(context, node, QE_UserObjectBase);
}
int32_t scratchConstruct(Context* context, void* node, const void* parameters, int32_t size) {
  if (size != static_cast<int32_t>(sizeof(QeScratchOutParameters)) || !parameters) return 0;
  if (!constructBase(context, node, QE_UserObjectBase)) return 0;
  const auto* block = static_cast<const QeScratchOutParameters*>(parameters);
  if (copyRanges(context, so(node)->ranges, block->ranges) && copyRanges(context, so(node)->erased, block->erased))
    return 1;
  scratchDestroy(context, node);
  return 0;
}
int32_t scratchCopy(Context* context, void* node, const void* source) {
  if (!constructBase(context, node, QE_UserObjectBase)) return 0;
  const auto* s = static_cast<const Qe2DScratchOut*>(source);
  if (copyRanges(context, so(node)->ranges, &s->ranges) && copyRanges(context, so(node)->erased, &s->erased)) return 1;
  scratchDestroy(context, node);
  return 0;
}
int32_t scratchCount(Context*, void* node) { return static_cast<int32_t>(so(node)->ranges.count); }
int32_t scratchAt(Context*, void* node, int32_t index, QeInputRange* out) { return rangeAt(so(node)->ranges, index, out); }
int32_t erasedCount(Context*, void* node) { return static_cast<int32_t>(so(node)->erased.count); }
int32_t erasedAt(Context*, void* node, int32_t index, QeInputRange* out) { return rangeAt(so(node)->erased, index, out); }

uint32_t ntSize() { return sizeof(Qe2DNonTerminalNode); }
uint32_t ruleSize() { return sizeof(Qe2DRuleNode); }
uint32_t terminalSize() { return sizeof(Qe2DTerminalNode); }
uint32_t scratchSize() { return sizeof(Qe2DScratchOut); }

const QeConstructorTable kNtConstructors = {nullptr, ntCopy, ntConstruct, nullptr};
const QeConstructorTable kRuleConstructors = {nullptr, ruleCopy, ruleConstruct, nullptr};
const QeConstructorTable kTerminalConstructors = {nullptr, terminalCopy, terminalConstruct, nullptr};
const QeConstructorTable kScratchConstructors = {nullptr, scratchCopy, scratchConstruct, nullptr};

}  // namespace

const Qe2DNonTerminalMethods kNonTerminalMethods = {
    {ntDestroy, &kDescriptors[kNonTerminalIndex]},
    ntName, ntRangeCount, ntRangeAt, ntCandidateCount, ntCandidateAt, ntSelected, ntSetSelected, ntFlags,
    ntAddCandidate, ntSetFlags, ntRemoveAll,
};
const Qe2DRuleMethods kRuleMethods = {
    {ruleDestroy, &kDescriptors[kRuleIndex]},
    ruleName, ruleChildCount, ruleChildAt, ruleSetChildAt, ruleRemoveChildAt, ruleAddChild, ruleRemoveAll, ruleSetName,
};
const Qe2DTerminalMethods kTerminalMethods = {
    {terminalDestroy, &kDescriptors[kTerminalIndex]},
    terminalName, terminalRangeCount, terminalRangeAt, terminalCandidateCount, terminalLabelAt, terminalScoreAt,
    terminalSelected, terminalSetSelected, terminalFlags, terminalSetFlags,
};
const Qe2DScratchOutMethods kScratchOutMethods = {
    {scratchDestroy, &kDescriptors[kScratchOutIndex]}, scratchCount, scratchAt, erasedCount, erasedAt,
};

const QeClassRecord kNonTerminalClass = {ntSize, &kNonTerminalMethods, &kNtConstructors, nullptr, nullptr, nullptr};
const QeClassRecord kRuleClass = {ruleSize, &kRuleMethods, &kRuleConstructors, nullptr, nullptr, nullptr};
const QeClassRecord kTerminalClass = {terminalSize, &kTerminalMethods, &kTerminalConstructors, nullptr, nullptr, nullptr};
const QeClassRecord kScratchOutClass = {scratchSize, &kScratchOutMethods, &kScratchConstructors, nullptr, nullptr,
                                        nullptr};

}  // namespace twod
