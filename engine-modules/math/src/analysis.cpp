// Analysis of a recognition result: which components the expression leaves unused, which lines leftover
// ink touches, how unfrozen parts sit next to frozen ones (the frozen-context walk), and which items of
// stacked constructs around a partly frozen inner item are not frozen.
#include <algorithm>

#include "tables.h"

namespace math {
namespace {

constexpr int kMaxDepth = 512;
constexpr QeBoundingBox kEmptyBox = {kLargestFloat, kLargestFloat, -kLargestFloat, -kLargestFloat};

Qe2DRuleNode* asRule(void* node) { return static_cast<Qe2DRuleNode*>(node); }
Qe2DNonTerminalNode* asNt(void* node) { return static_cast<Qe2DNonTerminalNode*>(node); }
Qe2DTerminalNode* asTerminal(void* node) { return static_cast<Qe2DTerminalNode*>(node); }
void* child(void* rule, uint32_t i) { return i < asRule(rule)->childCount ? asRule(rule)->children[i] : nullptr; }
void* selectedOf(void* node) {
  Qe2DNonTerminalNode* n = asNt(node);
  return n->selected >= 0 && static_cast<uint32_t>(n->selected) < n->candidateCount ? n->candidates[n->selected]
                                                                                     : nullptr;
}
Qe2DCandidate* selectedCandidate(void* terminal) {
  Qe2DTerminalNode* t = asTerminal(terminal);
  return t->selected >= 0 && static_cast<uint32_t>(t->selected) < t->candidateCount ? &t->candidates[t->selected]
                                                                                    : nullptr;
}

bool tooDeep(Context* context, int depth) {
  if (depth <= kMaxDepth) return false;
  report(context, QE_LIMIT_EXCEEDED);
  return true;
}

// Freeze flags of any node (absent and rule nodes: none).
bool complete(Context* c, void* node) { return nodeFlags(c, node) & QE_FREEZE_COMPLETE; }
bool partly(Context* c, void* node) { return nodeFlags(c, node) & QE_FREEZE_PARTIAL; }
bool starts(Context* c, void* node) { return nodeFlags(c, node) & QE_FREEZE_STARTS; }
bool ends(Context* c, void* node) { return nodeFlags(c, node) & QE_FREEZE_ENDS; }

const QeInputRangeList* rangesOf(Context* c, void* node) {
  if (isTerminal(c, node)) return &asTerminal(node)->ranges;
  if (isNonTerminal(c, node)) return &asNt(node)->ranges;
  return nullptr;
}

// ---- bitsets: (count + 31) >> 5 words, which also holds for a document without components

struct Bitsets {
  Context* context;
  Qe2DDocument* document;
  uint32_t words() const { return (document->componentCount + 31) >> 5; }
  int32_t append() const {
    QeWordArray& a = document->bitsets;
    const uint32_t n = words();
    if (!grow(context, a.items, a.capacity, uint64_t{a.count} + n)) return -1;
    const int32_t start = static_cast<int32_t>(a.count);
    if (n) std::memset(a.items + a.count, 0, sizeof(uint32_t) * n);  // a document without components has none
    a.count += n;
    return start;
  }
  uint32_t* at(int32_t start) const { return document->bitsets.items + start; }
  bool valid(int32_t component) const {
    return component >= 0 && static_cast<uint32_t>(component) < document->componentCount;
  }
  void set(int32_t start, int32_t component) const {
    if (valid(component)) at(start)[component >> 5] |= 1u << (component & 31);
  }
  void clear(int32_t start, int32_t component) const {
    if (valid(component)) at(start)[component >> 5] &= ~(1u << (component & 31));
  }
  bool test(int32_t start, int32_t component) const {
    return valid(component) && (at(start)[component >> 5] >> (component & 31) & 1u);
  }
};

// Live components that no scratch-out names.
void availableComponents(Context* context, const Bitsets& b, int32_t start) {
  const Qe2DDocument* d = b.document;
  for (uint32_t c = 0; c < d->componentCount; ++c)
    if ((c >> 5) < d->live.count && (d->live.items[c >> 5] >> (c & 31) & 1u)) b.set(start, static_cast<int32_t>(c));
  for (uint32_t s = 0; s < d->scratchOutCount; ++s) {
    const auto* scratch = static_cast<const Qe2DScratchOut*>(d->scratchOuts[s]);
    for (const QeInputRangeList* list : {&scratch->ranges, &scratch->erased})
      for (uint32_t i = 0; i < list->count; ++i) b.clear(start, list->data[i].component);
  }
  (void)context;
}

bool componentBox(Context* context, const Qe2DDocument* d, int32_t component, QeBoundingBox* out) {
  if (component < 0 || static_cast<uint32_t>(component) >= d->componentCount) return false;
  const Qe2DComponent& c = d->components[component];
  if (c.strokeIndex < 0) {
    const Qe2DCharacter& ch = d->characters[c.characterIndex];
    *out = {ch.x, ch.y, ch.x + ch.width, ch.y + ch.height};
    return true;
  }
  pointRangeBox(context, &d->strokes, strokeFirstPoint(context, &d->strokes, c.strokeIndex),
                strokePointOffset(context, &d->strokes, c.strokeIndex), out);
  return true;
}

// ---- structure and fence states

bool propagateFenceState(Context* context, void* node, int mode, bool inherited, int depth) {
  if (!node) return true;
  if (tooDeep(context, depth)) return false;
  if (isTerminal(context, node)) {
    Qe2DCandidate* candidate = selectedCandidate(node);
    if (mode == 2 && candidate)
      for (uint32_t i = 0; i < candidate->characterCount; ++i)
        if (candidate->characters[i].characterState == 1) candidate->characters[i].characterState = 2;
    return true;
  }
  if (isNonTerminal(context, node)) {
    void* selected = selectedOf(node);
    return selected && propagateFenceState(context, selected, mode, inherited, depth + 1);
  }
  if (!isRule(context, node)) return true;
  const char* name = textOf(asRule(node)->name);
  if (sameName(name, "identity")) return propagateFenceState(context, child(node, 0), mode, inherited, depth + 1);
  if (sameName(name, "fence")) {
    void *content = child(node, 0), *opening = child(node, 1), *closing = child(node, 2);
    if (content && !complete(context, content) &&
        !propagateFenceState(context, content, mode, complete(context, opening) || complete(context, closing), depth + 1))
      return false;
    return propagateFenceState(context, opening, mode, false, depth + 1) &&
           propagateFenceState(context, closing, mode, false, depth + 1);
  }
  if (sameName(name, "left fence")) {
    void *content = child(node, 0), *opening = child(node, 1);
    if (content && !complete(context, content) &&
        !propagateFenceState(context, content, mode, complete(context, opening), depth + 1))
      return false;
    return propagateFenceState(context, opening, mode, false, depth + 1);
  }
  const int childMode = sameName(name, "table") && inherited ? 2 : mode;
  for (uint32_t i = 0; i < asRule(node)->childCount; ++i)
    if (!propagateFenceState(context, child(node, i), childMode, false, depth + 1)) return false;
  return true;
}

bool markCharacterStates(Context* context, void* node, uint8_t* out, int depth) {
  if (tooDeep(context, depth)) return false;
  uint8_t state = 1;
  if (isTerminal(context, node)) {
    if (const Qe2DCandidate* candidate = selectedCandidate(node))
      for (uint32_t i = 0; i < candidate->characterCount; ++i)
        if (candidate->characters[i].characterState == 0 || candidate->characters[i].characterState == 2) state = 2;
    asTerminal(node)->structureState = state;
  } else if (isNonTerminal(context, node)) {
    if (void* selected = selectedOf(node))
      if (!markCharacterStates(context, selected, &state, depth + 1)) return false;
    asNt(node)->structureState = state;
  } else if (isRule(context, node)) {
    for (uint32_t i = 0; i < asRule(node)->childCount; ++i) {
      uint8_t childState = 1;
      if (child(node, i) && !markCharacterStates(context, child(node, i), &childState, depth + 1)) return false;
      if (childState == 2) state = 2;
    }
    asRule(node)->structureState = state;
  }
  if (out) *out = state;
  return true;
}

bool dropUsedUnfrozen(Context* context, const Bitsets& b, int32_t start, void* node, int depth) {
  if (!node) return true;
  if (tooDeep(context, depth)) return false;
  if (isTerminal(context, node)) {
    if (const Qe2DCandidate* candidate = selectedCandidate(node))
      for (uint32_t i = 0; i < candidate->characterCount; ++i) {
        const Qe2DCandidateCharacter& ch = candidate->characters[i];
        if ((ch.freezeState & 1) == 0 && ch.characterState == 1)
          for (uint32_t r = 0; r < ch.ranges.count; ++r) b.clear(start, ch.ranges.data[r].component);
      }
    return true;
  }
  if (isNonTerminal(context, node)) return dropUsedUnfrozen(context, b, start, selectedOf(node), depth + 1);
  if (isRule(context, node))
    for (uint32_t i = 0; i < asRule(node)->childCount; ++i)
      if (!dropUsedUnfrozen(context, b, start, child(node, i), depth + 1)) return false;
  return true;
}

// Components of every input range below a node (a rule: of its children).
bool markRangeComponents(Context* context, const Bitsets& b, int32_t start, void* node, int depth) {
  if (!node) return true;
  if (tooDeep(context, depth)) return false;
  if (const QeInputRangeList* ranges = rangesOf(context, node)) {
    for (uint32_t i = 0; i < ranges->count; ++i) b.set(start, ranges->data[i].component);
    return true;
  }
  if (isRule(context, node))
    for (uint32_t i = 0; i < asRule(node)->childCount; ++i)
      if (!markRangeComponents(context, b, start, child(node, i), depth + 1)) return false;
  return true;
}

// ---- stacked constructs

bool isStacked(const char* name) {
  return sameName(name, "fraction") || sameName(name, "underoverscript") || sameName(name, "underscript") ||
         sameName(name, "overscript");
}

struct NodeList {
  void** items = nullptr;
  uint32_t count = 0, capacity = 0;
};

// Items of a stacked rule from top to bottom, through nested stacked rules and "identity".
bool collectItems(Context* context, void* node, NodeList& items, int depth) {
  if (!node) return true;
  if (tooDeep(context, depth)) return false;
  void* inner = node;
  while (inner && isNonTerminal(context, inner)) inner = selectedOf(inner);
  if (inner && isRule(context, inner)) {
    const char* name = textOf(asRule(inner)->name);
    if (sameName(name, "identity")) return collectItems(context, child(inner, 0), items, depth + 1);
    if (isStacked(name)) {
      const bool fraction = sameName(name, "fraction"), both = sameName(name, "underoverscript");
      const uint32_t order[3] = {fraction ? 1u : both ? 2u : sameName(name, "underscript") ? 0u : 1u,
                                 fraction ? 0u : both ? 0u : sameName(name, "underscript") ? 1u : 0u,
                                 fraction ? 2u : 1u};
      const uint32_t n = fraction || both ? 3 : 2;
      for (uint32_t i = 0; i < n; ++i)
        if (!collectItems(context, child(inner, order[i]), items, depth + 1)) return false;
      return true;
    }
  }
  if (!grow(context, items.items, items.capacity, uint64_t{items.count} + 1)) return false;
  items.items[items.count++] = node;
  return true;
}

bool markStackedUnfrozen(Context* context, const Bitsets& b, int32_t start, void* node, int depth) {
  if (!node) return true;
  if (tooDeep(context, depth)) return false;
  if (isNonTerminal(context, node)) {
    void* selected = selectedOf(node);
    return !selected || markStackedUnfrozen(context, b, start, selected, depth + 1);
  }
  if (!isRule(context, node)) return true;
  if (isStacked(textOf(asRule(node)->name))) {
    NodeList items;
    bool ok = collectItems(context, node, items, depth + 1);
    bool innerPartly = false;
    for (uint32_t i = 1; ok && i + 1 < items.count; ++i) innerPartly = innerPartly || partly(context, items.items[i]);
    for (uint32_t i = 0; ok && innerPartly && i < items.count; ++i)
      if (!complete(context, items.items[i])) ok = markRangeComponents(context, b, start, items.items[i], depth + 1);
    release(context, items.items);
    if (!ok) return false;
  }
  for (uint32_t i = 0; i < asRule(node)->childCount; ++i)
    if (!markStackedUnfrozen(context, b, start, child(node, i), depth + 1)) return false;
  return true;
}

// ---- the frozen-context walk

struct Walk {
  Context* context;
  void* document;
  const Qe2DDocumentMethods* methods;

  mutable bool failed = false;  // a report that could not be kept fails the walk

  Qe2DDocument* base() const { return static_cast<Qe2DDocument*>(document); }
  void code(void* node, int32_t value) const {
    if (!methods->reportCode(context, document, node, value)) failed = true;
  }

  bool collectVertical(void* node, NodeList& items, int depth) const {
    if (!node) return true;
    if (tooDeep(context, depth)) return false;
    if (isNonTerminal(context, node) && selectedOf(node)) {
      void* inner = selectedOf(node);
      if (isRule(context, inner)) {
        const char* name = textOf(asRule(inner)->name);
        if (sameName(name, "identity")) return collectVertical(child(inner, 0), items, depth + 1);
        if (sameName(name, "vertical pair") || sameName(name, "operation vertical pair"))
          return collectVertical(child(inner, 0), items, depth + 1) && collectVertical(child(inner, 1), items, depth + 1);
      }
    } else if (isRule(context, node)) {
      const char* name = textOf(asRule(node)->name);
      if (sameName(name, "identity")) return collectVertical(child(node, 0), items, depth + 1);
      if (sameName(name, "vertical pair") || sameName(name, "operation vertical pair"))
        return collectVertical(child(node, 0), items, depth + 1) && collectVertical(child(node, 1), items, depth + 1);
    }
    if (!grow(context, items.items, items.capacity, uint64_t{items.count} + 1)) return false;
    items.items[items.count++] = node;
    return true;
  }

  bool go(void* node, uint32_t mask, int depth) const {
    if (!node) return true;
    if (tooDeep(context, depth)) return false;
    if (isTerminal(context, node)) {
      if (asTerminal(node)->structureState == 1 && !partly(context, node))
        return methods->reportSymbol(context, document, node, mask) != 0;
      return true;
    }
    if (isNonTerminal(context, node)) return complete(context, node) || go(selectedOf(node), mask, depth + 1);
    if (!isRule(context, node)) return true;
    return rule(node, textOf(asRule(node)->name), mask, depth);
  }

  bool rule(void* node, const char* name, uint32_t mask, int depth) const {
    void *c0 = child(node, 0), *c1 = child(node, 1), *c2 = child(node, 2);
    auto done = [&](void* n, uint32_t m) { return go(n, m, depth + 1); };
    if (sameName(name, "identity")) return done(c0, mask);
    if (sameName(name, "horizontal pair"))
      return done(c0, (mask & 0x455) | (starts(context, c1) ? 0x800 : 0x8)) &&
             done(c1, (mask & 0x8AA) | (ends(context, c0) ? 0x400 : 0x4));
    if (sameName(name, "fence")) {
      const bool open = complete(context, c1), close = complete(context, c2), content = complete(context, c0);
      const uint32_t inner = open && close ? 0xC00 : open ? 0x428 : close ? 0x814 : 0x30;
      return done(c1, (mask & 0x455) | (content || close ? 0x28 : 0x20)) && done(c0, inner) &&
             done(c2, (mask & 0x8AA) | (open || content ? 0x14 : 0x10));
    }
    if (sameName(name, "left fence"))
      return done(c1, (mask & 0x455) | (complete(context, c0) ? 0x800 : 0x28)) &&
             done(c0, (mask & 0x8AA) | (complete(context, c1) ? 0x400 : 0x14));
    if (sameName(name, "fraction") || sameName(name, "slanted fraction")) {
      const bool bar = complete(context, c0);
      if (!bar) {
        const bool num = complete(context, c1), den = complete(context, c2);
        int32_t value = 0;
        if (!c1 && c2 && !den) value = 3;
        else if (!c2 && c1 && !num) value = 2;
        else if (c1 && c2) value = num && !den ? 3 : !num && den ? 2 : !num && !den ? 4 : 0;
        if (value) code(node, value);
      }
      return done(c0, mask) && done(c1, bar ? 0xC00 : 0) && done(c2, bar ? 0xC00 : 0);
    }
    if (sameName(name, "sqrt")) {
      if (!complete(context, c1) && !partly(context, c0)) code(node, 5);
      return done(c0, mask) && done(c1, complete(context, c0) ? mask & 0xCFF : 0);
    }
    if (sameName(name, "subscript"))
      return done(c0, mask | (starts(context, c1) ? 0x800 : 0x80)) && done(c1, ends(context, c0) ? 0xC00 : 0x40);
    if (sameName(name, "superscript"))
      return done(c0, mask | (starts(context, c1) ? 0x800 : 0x2)) && done(c1, ends(context, c0) ? 0xC00 : 0x1);
    if (sameName(name, "subsuperscript")) {
      const bool baseEnds = ends(context, c0);
      return done(c0, mask | (starts(context, c1) || starts(context, c2) ? 0x800 : 0x82)) &&
             done(c1, baseEnds ? 0xC00 : 0x40) && done(c2, baseEnds ? 0xC00 : 0x1);
    }
    if (sameName(name, "underscript") || sameName(name, "overscript")) {
      if (c0 && !complete(context, c0) && !complete(context, c1)) code(node, sameName(name, "underscript") ? 3 : 2);
      return done(c0, mask) && done(c1, complete(context, c0) ? 0xC00 : 0);
    }
    if (sameName(name, "underoverscript")) {
      const bool base = complete(context, c0);
      if (!base) {
        const bool under = complete(context, c1), over = complete(context, c2);
        if (!under && !over) code(node, 4);
        else if (!over) code(node, 2);
        else if (!under) code(node, 3);
      }
      return done(c0, mask) && done(c1, base ? 0xC00 : 0) && done(c2, base ? 0xC00 : 0);
    }
    if (sameName(name, "presuperscript"))
      return done(c0, mask | (starts(context, c1) ? 0x400 : 0x1)) && done(c1, starts(context, c0) ? 0xC00 : 0x2);
    if (sameName(name, "presubscript"))
      return done(c0, mask | (starts(context, c1) ? 0x400 : 0x40)) && done(c1, starts(context, c0) ? 0xC00 : 0x80);
    if (sameName(name, "vertical pair") || sameName(name, "operation vertical pair")) {
      NodeList items;
      bool ok = collectVertical(node, items, depth + 1);
      for (uint32_t i = 0; ok && i < items.count; ++i) {
        code(items.items[i], 9);
        ok = done(items.items[i], mask);
      }
      release(context, items.items);
      return ok;
    }
    if (sameName(name, "overlap")) return done(c0, mask) && done(c1, 0);
    if (sameName(name, "vertical list")) {
      for (uint32_t i = 0; i < asRule(node)->childCount; ++i) {
        code(child(node, i), 9);
        if (!done(child(node, i), mask)) return false;
      }
      return true;
    }
    if (sameName(name, "columnar")) {
      for (uint32_t i = 0; i < asRule(node)->childCount; ++i)
        if (!done(child(node, i), mask)) return false;
      return true;
    }
    if (sameName(name, "table")) return table(node, depth);
    return true;
  }

  bool cellData(void* node, QeMathCellData& out) const {
    if (!isA(context, node, QE_MathCellNode)) return false;
    return methodsOf<PlacedNodeMethods>(node)->getData(context, node, &out) != 0;
  }

  // Borders take part in the rows by the first row of their span and in no column.
  bool rowOf(void* node, int32_t& row) const {
    QeMathCellData data{};
    if (cellData(node, data)) {
      row = data.rowStart;
      return true;
    }
    int32_t last = -1;
    return isA(context, node, QE_MathBorderNode) && tableRowSpan(context, node, &row, &last);
  }

  bool table(void* node, int depth) const {
    Qe2DDocument* d = base();
    const auto* functions = static_cast<const Qe2DDocumentFunctions*>(
        services(context)->types->getFunctionTable(context, QE_2DDocument));
    code(node, 6);
    QeMathTableData counts{};
    if (!isA(context, node, QE_MathTableNode) ||
        !methodsOf<TableMethods>(node)->readData(context, node, &counts))
      return false;
    Qe2DRuleNode* r = asRule(node);
    const uint32_t c0 = d->columns.count;
    for (int32_t c = 0; c < counts.columnCount; ++c) {
      const int32_t entryCount = d->reportEntryCount;
      int32_t sum = 0;
      bool anyPartly = false;
      for (uint32_t i = 0; i < r->childCount; ++i) {
        QeMathCellData data{};
        if (isA(context, r->children[i], QE_MathBorderNode)) continue;
        if (!cellData(r->children[i], data)) return false;
        if (data.columnStart != c) continue;
        anyPartly = anyPartly || partly(context, r->children[i]);
        int32_t entries = 0, symbols = 0;
        functions->countCellEntries(context, document, r->children[i], &entries, &symbols);
        sum += symbols;
      }
      if (sum != 0) {
        const QeRecord20 record = {{entryCount, sum, anyPartly ? 11 : 10, 0, 0}};
        if (!appendZeroed20(context, &d->columns)) return false;
        d->columns.items[d->columns.count - 1] = record;
      }
    }
    if (d->constructs.count) {
      QeRecord20& own = d->constructs.items[d->constructs.count - 1];
      own.words[3] = d->columns.count > c0 ? static_cast<int32_t>(c0) : -1;
      own.words[4] = static_cast<int32_t>(d->columns.count - c0);
    }
    if (!methodsOf<TableMethods>(node)->readData(context, node, &counts)) return false;
    int32_t unfrozenRows = 0;
    for (int32_t row = 0; row < counts.rowCount; ++row) {
      const int32_t entryCount = d->reportEntryCount;
      int32_t sum = 0;
      bool allFrozen = true;
      for (uint32_t i = 0; i < r->childCount; ++i) {
        int32_t first = -1;
        if (!rowOf(r->children[i], first)) return false;
        if (first != row) continue;
        allFrozen = allFrozen && complete(context, r->children[i]);
        int32_t entries = 0, symbols = 0;
        functions->countCellEntries(context, document, r->children[i], &entries, &symbols);
        sum += symbols;
      }
      if (!appendZeroed20(context, &d->rows)) return false;
      d->rows.items[d->rows.count - 1] = {{entryCount, sum, 9, 0, 0}};
      if (!allFrozen) ++unfrozenRows;
    }
    const uint32_t S = unfrozenRows == 1 ? 0x10 : 0, E = unfrozenRows == 1 ? 0x20 : 0;
    bool startsRow = true;
    for (uint32_t i = 0; i < r->childCount; ++i) {
      int32_t first = -1, last = -1;
      if (!tableRowSpan(context, r->children[i], &first, &last)) return false;
      bool endsRow = i + 1 == r->childCount;
      if (!endsRow) {
        int32_t nextFirst = -1, nextLast = -1;
        if (!tableRowSpan(context, r->children[i + 1], &nextFirst, &nextLast)) return false;
        endsRow = nextFirst > last;
      }
      const uint32_t mask = (startsRow ? S : 0x4) | (endsRow ? E : 0x8);
      if (!go(r->children[i], mask, depth + 1)) return false;
      startsRow = endsRow;
    }
    return true;
  }
};

}  // namespace

int32_t walkFrozenContext(Context* context, void* document, void* node, uint32_t mask) {
  const Walk walk{context, document, methodsOf<Qe2DDocumentMethods>(document)};
  return walk.go(node, mask, 0) && !walk.failed ? 1 : 0;
}

int32_t analyseResult(Context* context, void* document, void*) {
  Qe2DDocument* d = static_cast<Qe2DDocument*>(document);
  const Qe2DDocumentMethods* own = methodsOf<Qe2DDocumentMethods>(document);
  documentBase(context)->beginAnalysis(context, document);
  void* root = own->getParseTree(context, document);
  // No result is nothing to analyse; a result whose rewritten copy could not be made is a failure.
  if (!root) return documentBase(context)->getParseTree(context, document) ? 0 : 1;
  d->resultCurrent = 1;
  const Bitsets b{context, d};
  const int32_t first = b.append(), second = b.append(), third = b.append();
  if (first < 0 || second < 0 || third < 0) return 0;
  d->bitsetStarts[0] = first, d->bitsetStarts[1] = second, d->bitsetStarts[2] = third;
  uint8_t state = 0;
  if (!propagateFenceState(context, root, 0, false, 0) || !markCharacterStates(context, root, &state, 0)) return 0;
  availableComponents(context, b, first);
  if (!dropUsedUnfrozen(context, b, first, root, 0)) return 0;

  // Leftover ink: available components the root does not cover.
  availableComponents(context, b, third);
  const QeInputRangeList* rootRanges = rangesOf(context, root);
  if (!rootRanges) return 0;
  for (uint32_t i = 0; i < rootRanges->count; ++i) b.clear(third, rootRanges->data[i].component);

  // Lines: the children of a "vertical list" at the top, else the root.
  void* top = root;
  for (int guard = 0; top && guard < kMaxDepth; ++guard) {
    if (isNonTerminal(context, top)) {
      top = selectedOf(top);
    } else if (isRule(context, top) && sameName(textOf(asRule(top)->name), "identity")) {
      top = child(top, 0);
    } else {
      break;
    }
  }
  const bool list = top && isRule(context, top) && sameName(textOf(asRule(top)->name), "vertical list");
  const uint32_t lineCount = list ? asRule(top)->childCount : 1;
  auto lineAt = [&](uint32_t i) { return list ? child(top, i) : root; };

  struct Scratch {
    Context* context;
    QeBoundingBox* lineBoxes = nullptr;
    QeBoundingBox* leftovers = nullptr;
    int32_t* leftoverComponents = nullptr;
    QeBoundingBox* segmentBoxes = nullptr;
    ~Scratch() {
      release(context, lineBoxes);
      release(context, leftovers);
      release(context, leftoverComponents);
      release(context, segmentBoxes);
    }
  } scratch{context};
  const QeMemoryServices* memory = services(context)->memory;
  uint32_t leftoverCount = 0;
  for (uint32_t c = 0; c < d->componentCount; ++c) leftoverCount += b.test(third, static_cast<int32_t>(c)) ? 1 : 0;
  scratch.lineBoxes = static_cast<QeBoundingBox*>(memory->allocateArray(context, sizeof(QeBoundingBox), lineCount + 1));
  scratch.leftovers =
      static_cast<QeBoundingBox*>(memory->allocateArray(context, sizeof(QeBoundingBox), leftoverCount + 1));
  scratch.leftoverComponents = static_cast<int32_t*>(memory->allocateArray(context, sizeof(int32_t), leftoverCount + 1));
  if (!scratch.lineBoxes || !scratch.leftovers || !scratch.leftoverComponents) return 0;
  for (uint32_t c = 0, k = 0; c < d->componentCount; ++c)
    if (b.test(third, static_cast<int32_t>(c))) {
      scratch.leftoverComponents[k] = static_cast<int32_t>(c);
      if (!componentBox(context, d, static_cast<int32_t>(c), &scratch.leftovers[k++])) return 0;
    }

  d->lineFlags.count = 0;
  for (uint32_t i = 0; i < lineCount; ++i) {
    void* line = lineAt(i);
    const QeInputRangeList* ranges = line ? rangesOf(context, line) : nullptr;
    if (!ranges) return 0;
    QeBoundingBox box = kEmptyBox;
    for (uint32_t r = 0; r < ranges->count; ++r) {
      QeBoundingBox part{};
      if (!componentBox(context, d, ranges->data[r].component, &part)) return 0;
      unionBox(context, &box, &part);
    }
    scratch.lineBoxes[i] = box;
  }
  if (!grow(context, d->lineFlags.items, d->lineFlags.capacity, lineCount)) return 0;
  for (uint32_t i = 0; i < lineCount; ++i)
    d->lineFlags.items[i] = scratch.lineBoxes[i].minY == kLargestFloat ? 3 : 0;
  d->lineFlags.count = lineCount;
  int32_t* flags = d->lineFlags.items;
  auto emptyLine = [&](uint32_t i) { return scratch.lineBoxes[i].minY == kLargestFloat; };

  for (uint32_t k = 0; k < leftoverCount; ++k) {
    const QeBoundingBox& left = scratch.leftovers[k];
    int32_t firstOverlap = -1, lastOverlap = -1, above = -1, below = -1;
    float aboveGap = 0, belowGap = 0;
    for (uint32_t i = 0; i < lineCount; ++i) {
      if (emptyLine(i)) continue;
      const QeBoundingBox& line = scratch.lineBoxes[i];
      if (left.minY <= line.maxY && line.minY <= left.maxY) {
        flags[i] = 1;
        if (firstOverlap < 0) firstOverlap = static_cast<int32_t>(i);
        lastOverlap = static_cast<int32_t>(i);
      } else if (line.maxY < left.minY) {
        const float gap = left.minY - line.maxY;
        if (above < 0 || gap < aboveGap) above = static_cast<int32_t>(i), aboveGap = gap;
      } else {
        const float gap = line.minY - left.maxY;
        if (below < 0 || gap < belowGap) below = static_cast<int32_t>(i), belowGap = gap;
      }
    }
    if (above >= 0 && (firstOverlap < 0 || left.minY < scratch.lineBoxes[firstOverlap].minY)) flags[above] = 1;
    if (below >= 0 && (lastOverlap < 0 || left.maxY > scratch.lineBoxes[lastOverlap].maxY)) flags[below] = 1;
  }
  for (uint32_t i = 0; i < lineCount; ++i)
    if (flags[i] == 0 && partly(context, lineAt(i))) flags[i] = 1;

  if (!d->noSegments) {
    const uint32_t firstSegment = d->segments.count;
    for (uint32_t i = 0; i < lineCount;) {
      if (flags[i] <= 0) {
        ++i;
        continue;
      }
      uint32_t end = i;
      while (end + 1 < lineCount && flags[end + 1] > 0) ++end;
      const int32_t bits = b.append();
      if (bits < 0 || !grow(context, d->segments.items, d->segments.capacity, uint64_t{d->segments.count} + 1))
        return 0;
      d->segments.items[d->segments.count++] = {{bits, static_cast<int32_t>(i), static_cast<int32_t>(end)}};
      for (uint32_t l = i; l <= end; ++l)
        if (!emptyLine(l) && !markRangeComponents(context, b, bits, lineAt(l), 0)) return 0;
      i = end + 1;
    }
    const uint32_t segmentCount = d->segments.count - firstSegment;
    if (segmentCount) {
      scratch.segmentBoxes =
          static_cast<QeBoundingBox*>(memory->allocateArray(context, sizeof(QeBoundingBox), segmentCount));
      if (!scratch.segmentBoxes) return 0;
      for (uint32_t s = 0; s < segmentCount; ++s) {
        const QeSegmentRecord& segment = d->segments.items[firstSegment + s];
        scratch.segmentBoxes[s] = kEmptyBox;
        for (int32_t l = segment.words[1]; l <= segment.words[2]; ++l)
          if (!emptyLine(static_cast<uint32_t>(l))) unionBox(context, &scratch.segmentBoxes[s], &scratch.lineBoxes[l]);
      }
      // Each leftover joins the nearest segment that has a box, the first on ties.
      for (uint32_t k = 0; k < leftoverCount; ++k) {
        const QeBoundingBox& left = scratch.leftovers[k];
        uint32_t chosen = 0;
        bool found = false;
        float best = 0;
        for (uint32_t s = 0; s < segmentCount; ++s) {
          const QeBoundingBox& box = scratch.segmentBoxes[s];
          if (box.minY == kLargestFloat) continue;
          const float measure = std::max(box.minY, left.maxY) - std::min(box.maxY, left.minY);
          if (!found || measure < best) chosen = s, best = measure, found = true;
        }
        b.set(d->segments.items[firstSegment + chosen].words[0], scratch.leftoverComponents[k]);
      }
    }
  }

  for (uint32_t i = 0; i < lineCount; ++i) {
    if (!own->reportCode(context, document, lineAt(i), 9)) return 0;
    if (!walkFrozenContext(context, document, lineAt(i), 0)) return 0;
  }
  return markStackedUnfrozen(context, b, second, root, 0) ? 1 : 0;
}

}  // namespace math
