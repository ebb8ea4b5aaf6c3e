// Rewrite passes of a parse tree before clients see it: tables get their cells and borders, carries and
// partial fractions become scripts and fractions, helper rules of one child collapse, nested vertical
// lists flatten. The passes work in place; a failing pass releases only what it made and did not attach.
#include "tables.h"

namespace math {
namespace {

constexpr int kMaxDepth = 512;

Qe2DRuleNode* asRule(void* node) { return static_cast<Qe2DRuleNode*>(node); }
Qe2DNonTerminalNode* asNt(void* node) { return static_cast<Qe2DNonTerminalNode*>(node); }
const char* ruleName(void* node) { return textOf(asRule(node)->name); }

bool tooDeep(Context* context, int depth) {
  if (depth <= kMaxDepth) return false;
  report(context, QE_LIMIT_EXCEEDED);
  return true;
}

// {rowStart, rowStop, columnStart, columnStop} of a terminal, non-terminal or rule node.
QeMathCellData gridPosition(Context* context, void* node) {
  QeCellRange cells{-1, -1, -1, -1};
  if (isA(context, node, QE_MathTerminalNode))
    cells = static_cast<QeMathTerminalNode*>(node)->cells;
  else if (isA(context, node, QE_MathNonTerminalNode))
    cells = static_cast<QeMathNonTerminalNode*>(node)->cells;
  else if (isA(context, node, QE_MathRuleNode))
    cells = static_cast<QeMathRuleNode*>(node)->cells;
  return {cells.rowStart, cells.rowStop, cells.columnStart, cells.columnStop};
}

void* selectedCandidate(void* node) {
  Qe2DNonTerminalNode* n = asNt(node);
  return n->selected >= 0 && static_cast<uint32_t>(n->selected) < n->candidateCount ? n->candidates[n->selected]
                                                                                     : nullptr;
}

bool isLine(Context* context, void* node, const char* name) {
  return node && isTerminal(context, node) && sameName(textOf(static_cast<Qe2DTerminalNode*>(node)->name), name);
}

// Appends the input ranges of a terminal or non-terminal (a rule: of its children) to both lists.
bool collectRanges(Context* context, void* node, QeInputRangeList& a, QeInputRangeList& b, int depth = 0) {
  if (!node) return true;
  if (tooDeep(context, depth)) return false;
  const QeInputRangeList *first = nullptr, *second = nullptr;
  if (isTerminal(context, node)) {
    first = &static_cast<Qe2DTerminalNode*>(node)->ranges;
    second = &static_cast<Qe2DTerminalNode*>(node)->secondRanges;
  } else if (isNonTerminal(context, node)) {
    first = &asNt(node)->ranges;
    second = &asNt(node)->secondRanges;
  } else if (isRule(context, node)) {
    for (uint32_t i = 0; i < asRule(node)->childCount; ++i)
      if (!collectRanges(context, asRule(node)->children[i], a, b, depth + 1)) return false;
    return true;
  } else {
    return true;
  }
  for (uint32_t i = 0; i < first->count; ++i)
    if (!appendRange(context, a, first->data[i])) return false;
  for (uint32_t i = 0; i < second->count; ++i)
    if (!appendRange(context, b, second->data[i])) return false;
  return true;
}

struct Ranges {
  Context* context;
  QeInputRangeList a{}, b{};
  ~Ranges() {
    release(context, a.data);
    release(context, b.data);
  }
};

// A non-terminal (a cell or border by name) over the ranges of the given nodes, held for the caller.
void* createNonTerminal(Context* context, const char* name, void* const* nodes, uint32_t count) {
  Ranges ranges{context};
  for (uint32_t i = 0; i < count; ++i)
    if (!collectRanges(context, nodes[i], ranges.a, ranges.b)) return nullptr;
  const QeNameDescriptor descriptor = {name, static_cast<int32_t>(std::strlen(name)), 0};
  const QeNodeParameters block = {&descriptor, 0, &ranges.a, &ranges.b};
  const int32_t type = sameName(name, "cell") ? QE_MathCellNode : sameName(name, "border") ? QE_MathBorderNode
                                                                                           : QE_MathNonTerminalNode;
  return createHeld(context, type, &block, sizeof block);
}

// Adds a held child under a parent, taking its hold: a rule under a rule goes in an "inserted non
// terminal", a non-rule under a non-terminal under an "identity" rule. On failure the child is released.
bool attach(Context* context, void* parent, void* child) {
  if (!child) return false;
  if (isRule(context, parent)) {
    if (isRule(context, child)) {
      void* inserted = createNonTerminal(context, "inserted non terminal", &child, 1);
      if (!inserted || !ntBase(context)->addCandidate(context, inserted, child)) {
        drop(context, inserted);
        drop(context, child);
        return false;
      }
      child = inserted;
    }
    if (ruleBase(context)->addChild(context, parent, child)) return true;
  } else if (isNonTerminal(context, parent)) {
    if (!isRule(context, child)) {
      void* identity = createRuleNode(context, "identity");
      if (!identity || !ruleBase(context)->addChild(context, identity, child)) {
        drop(context, identity);
        drop(context, child);
        return false;
      }
      child = identity;
    }
    if (ntBase(context)->addCandidate(context, parent, child)) return true;
  }
  drop(context, child);
  return false;
}

// ---- work list: the document's node stack, empty once a build is complete

struct WorkList {
  Context* context;
  QeMathDocument* document;
  void clear() { document->stackCount = 0; }
  bool push(void* node) {
    if (!grow(context, document->stack, document->stackCapacity, uint64_t{document->stackCount} + 1)) return false;
    document->stack[document->stackCount++] = node;
    return true;
  }
  uint32_t count() const { return document->stackCount; }
  void* at(uint32_t i) const { return document->stack[i]; }
};

bool isStructural(const char* name) {
  return sameName(name, "vertical pair") || sameName(name, "horizontal pair") ||
         sameName(name, "horizontal pair french division") || sameName(name, "horizontal pair english division") ||
         sameName(name, "identity") || sameName(name, "cell");
}

bool collectRowItems(Context* context, WorkList& list, void* node, int32_t currentRow, int32_t row, int depth) {
  if (!node) return true;
  if (tooDeep(context, depth)) return false;
  if (isTerminal(context, node)) {
    if (gridPosition(context, node).rowStart == row && !isLine(context, node, "horizontal line") &&
        !isLine(context, node, "vertical line"))
      return list.push(node);
    return true;
  }
  if (isA(context, node, QE_MathCellNode)) return currentRow == row ? list.push(node) : true;
  if (isNonTerminal(context, node))
    return collectRowItems(context, list, selectedCandidate(node), gridPosition(context, node).rowStart, row, depth + 1);
  if (isRule(context, node)) {
    if (!isStructural(ruleName(node))) return currentRow == row ? list.push(node) : true;
    for (uint32_t i = 0; i < asRule(node)->childCount; ++i)
      if (!collectRowItems(context, list, asRule(node)->children[i], currentRow, row, depth + 1)) return false;
  }
  return true;
}

bool collectLines(Context* context, WorkList& list, void* node, int32_t orientation, int depth) {
  if (!node) return true;
  if (orientation != 0 && orientation != 1) return false;
  if (tooDeep(context, depth)) return false;
  if (isTerminal(context, node))
    return isLine(context, node, orientation == 0 ? "horizontal line" : "vertical line") ? list.push(node) : true;
  if (isNonTerminal(context, node)) return collectLines(context, list, selectedCandidate(node), orientation, depth + 1);
  if (isRule(context, node) && isStructural(ruleName(node)))
    for (uint32_t i = 0; i < asRule(node)->childCount; ++i)
      if (!collectLines(context, list, asRule(node)->children[i], orientation, depth + 1)) return false;
  return true;
}

bool gridBefore(Context* context, void* a, void* b) {
  const QeMathCellData pa = gridPosition(context, a), pb = gridPosition(context, b);
  return pa.rowStart != pb.rowStart ? pa.rowStart < pb.rowStart : pa.columnStart < pb.columnStart;
}

// Quicksort by (rowStart, columnStart), the middle element as pivot.
void sortByGrid(Context* context, void** items, int32_t low, int32_t high) {
  while (low < high) {
    void* pivot = items[low + (high - low) / 2];
    int32_t i = low, j = high;
    while (i <= j) {
      while (gridBefore(context, items[i], pivot)) ++i;
      while (gridBefore(context, pivot, items[j])) --j;
      if (i <= j) {
        void* t = items[i];
        items[i++] = items[j];
        items[j--] = t;
      }
    }
    // Recurse into the smaller side, loop on the larger: the depth stays logarithmic.
    if (j - low < high - i) {
      sortByGrid(context, items, low, j);
      low = i;
    } else {
      sortByGrid(context, items, i, high);
      high = j;
    }
  }
}

bool addBorders(Context* context, WorkList& list, void* table, void* body, int32_t orientation) {
  list.clear();
  if (!collectLines(context, list, body, orientation, 0)) return false;
  if (list.count() >= 2) sortByGrid(context, list.document->stack, 0, static_cast<int32_t>(list.count()) - 1);
  for (uint32_t i = 0; i < list.count(); ++i) {
    void* line = list.at(i);
    const QeMathCellData p = gridPosition(context, line);
    const int32_t data[4] = {orientation, orientation == 0 ? p.rowStart : p.columnStart,
                             orientation == 0 ? p.columnStart : p.rowStart,
                             orientation == 0 ? p.columnStop : p.rowStop};
    void* border = createNonTerminal(context, "border", &line, 1);
    if (!border) return false;
    std::memcpy(static_cast<QeMathCellNode*>(border)->data, data, sizeof data);
    if (!attach(context, border, hold(context, line)) || !ruleBase(context)->addChild(context, table, border)) {
      drop(context, border);
      return false;
    }
  }
  return true;
}

void setCellData(void* cell, int32_t columnStart, int32_t columnStop, int32_t rowStart, int32_t rowStop) {
  int32_t* data = static_cast<QeMathCellNode*>(cell)->data;
  data[0] = columnStart;
  data[1] = columnStop;
  data[2] = rowStart;
  data[3] = rowStop;
}

// One cell of a ruled table from a group of items of one row.
bool buildCell(Context* context, void* table, void* const* items, uint32_t count, int32_t row) {
  void* cell = createNonTerminal(context, "cell", items, count);
  if (!cell) return false;
  int32_t columnStop = gridPosition(context, items[0]).columnStop;
  for (uint32_t i = 1; i < count; ++i)
    if (gridPosition(context, items[i]).columnStop > columnStop) columnStop = gridPosition(context, items[i]).columnStop;
  setCellData(cell, gridPosition(context, items[0]).columnStart, columnStop, row, row);
  bool ok = true;
  if (count == 1) {
    ok = attach(context, cell, hold(context, items[0]));
  } else {
    void* left = hold(context, items[0]);
    for (uint32_t i = 1; ok && i < count; ++i) {
      void* pair = createRuleNode(context, "horizontal pair");
      if (!pair) {
        ok = false;
        break;
      }
      void* parts[2] = {left, items[i]};
      const bool leftIn = attach(context, pair, left);  // takes the left part, or lets it go
      left = nullptr;
      if (!leftIn || !attach(context, pair, hold(context, items[i]))) {
        drop(context, pair);
        ok = false;
        break;
      }
      if (i + 1 == count) {
        ok = attach(context, cell, pair);
        break;
      }
      // While items remain, the pair is the left part of the next one.
      left = createNonTerminal(context, "cell horizontal pair", parts, 2);
      if (!left || !attach(context, left, pair)) {
        if (!left) drop(context, pair);
        drop(context, left);
        left = nullptr;
        ok = false;
      }
    }
    drop(context, left);
  }
  if (ok && ruleBase(context)->addChild(context, table, cell)) return true;
  drop(context, cell);
  return false;
}

bool buildRuledTable(Context* context, WorkList& list, void* table) {
  Qe2DRuleNode* t = asRule(table);
  void* body = t->childCount ? hold(context, t->children[0]) : nullptr;
  if (!body) return false;
  ruleBase(context)->removeAllChildren(context, table);
  bool ok = addBorders(context, list, table, body, 0) && addBorders(context, list, table, body, 1);
  const int32_t rows = static_cast<QeMathTableNode*>(table)->rowCount;
  for (int32_t r = 0; ok && r < rows; ++r) {
    list.clear();
    ok = collectRowItems(context, list, body, gridPosition(context, body).rowStart, r, 0);
    uint32_t start = 0;
    while (ok && start < list.count()) {
      const int32_t column = gridPosition(context, list.at(start)).columnStart;
      uint32_t end = start + 1;
      while (end < list.count() && gridPosition(context, list.at(end)).columnStart == column) ++end;
      ok = buildCell(context, table, list.document->stack + start, end - start, r);
      start = end;
    }
  }
  list.clear();
  drop(context, body);
  return ok;
}

bool wrapCells(Context* context, void* table, void* node, int depth) {
  if (!node) return true;
  if (tooDeep(context, depth)) return false;
  if (isNonTerminal(context, node)) return wrapCells(context, table, selectedCandidate(node), depth + 1);
  if (!isRule(context, node)) return true;
  if (!sameName(ruleName(node), "cell")) {
    for (uint32_t i = 0; i < asRule(node)->childCount; ++i)
      if (!wrapCells(context, table, asRule(node)->children[i], depth + 1)) return false;
    return true;
  }
  void* cell = createNonTerminal(context, "cell", &node, 1);
  if (!cell) return false;
  const QeMathCellData p = gridPosition(context, node);
  setCellData(cell, p.columnStart, p.columnStop, p.rowStart, p.rowStop);
  void* first = asRule(node)->childCount ? asRule(node)->children[0] : nullptr;
  void* identity = first ? createRuleNode(context, "identity") : nullptr;
  const bool ok = identity && attach(context, identity, hold(context, first)) && attach(context, cell, identity) &&
                  ruleBase(context)->addChild(context, table, cell);
  if (!ok) drop(context, cell);
  return ok;
}

bool buildColumnarTable(Context* context, void* table) {
  Qe2DRuleNode* t = asRule(table);
  if (t->childCount == 1) {
    void* child = hold(context, t->children[0]);
    if (!child) return false;
    ruleBase(context)->removeAllChildren(context, table);
    const bool ok = wrapCells(context, table, child, 0);
    drop(context, child);
    return ok;
  }
  for (uint32_t i = 0; i < t->childCount; ++i) {
    void* child = t->children[i];
    if (!child) continue;  // refused below: a table child must be a cell or a border
    void* cell = createNonTerminal(context, "cell", &child, 1);
    if (!cell) return false;
    const QeMathCellData p = gridPosition(context, child);
    setCellData(cell, p.columnStart, p.columnStop, p.rowStart, p.rowStop);
    if (!attach(context, cell, hold(context, child)) ||
        !ruleBase(context)->setChildAt(context, table, static_cast<int32_t>(i), cell)) {
      drop(context, cell);
      return false;
    }
  }
  return true;
}

bool recountTable(Context* context, void* table) {
  Qe2DRuleNode* t = asRule(table);
  int32_t rows = -1, columns = -1;
  for (uint32_t i = 0; i < t->childCount; ++i) {
    void* child = t->children[i];
    int32_t row, column;
    if (isA(context, child, QE_MathCellNode)) {
      const int32_t* d = static_cast<QeMathCellNode*>(child)->data;
      row = d[3];
      column = d[1];
    } else if (isA(context, child, QE_MathBorderNode)) {
      const int32_t* d = static_cast<QeMathCellNode*>(child)->data;
      row = d[0] == 0 ? d[1] - 1 : d[3];
      column = d[0] == 0 ? d[3] : d[1] - 1;
    } else {
      return false;
    }
    if (row > rows) rows = row;
    if (column > columns) columns = column;
  }
  static_cast<QeMathTableNode*>(table)->rowCount = t->childCount ? rows + 1 : 0;
  static_cast<QeMathTableNode*>(table)->columnCount = t->childCount ? columns + 1 : 0;
  return true;
}

// Visits every candidate and child depth first; `atRule` runs before the rule's children are visited.
template <typename AtRule>
bool visitRules(Context* context, void* node, AtRule&& atRule, int depth) {
  if (!node) return true;
  if (tooDeep(context, depth)) return false;
  if (isNonTerminal(context, node)) {
    for (uint32_t i = 0; i < asNt(node)->candidateCount; ++i)
      if (!visitRules(context, asNt(node)->candidates[i], atRule, depth + 1)) return false;
  } else if (isRule(context, node)) {
    if (!atRule(node)) return false;
    for (uint32_t i = 0; i < asRule(node)->childCount; ++i)
      if (!visitRules(context, asRule(node)->children[i], atRule, depth + 1)) return false;
  }
  return true;
}

bool buildTables(Context* context, WorkList& list, void* root) {
  return visitRules(
      context, root,
      [&](void* node) {
        if (!isA(context, node, QE_MathTableNode)) return true;
        const bool built = sameName(ruleName(node), "table") ? buildRuledTable(context, list, node)
                                                              : buildColumnarTable(context, node);
        return built && recountTable(context, node);
      },
      0);
}

// Children (absent, former first child) under a new name.
bool makeScript(Context* context, void* node, const char* name) {
  void* first = asRule(node)->childCount ? hold(context, asRule(node)->children[0]) : nullptr;
  const Qe2DRuleMethods* base = ruleBase(context);
  if (!base->setName(context, node, name, static_cast<int32_t>(std::strlen(name)))) {
    drop(context, first);
    return false;
  }
  base->removeAllChildren(context, node);
  if (!base->addChild(context, node, nullptr) || !base->addChild(context, node, first)) {
    drop(context, first);
    return false;
  }
  return true;
}

bool rewriteCarries(Context* context, void* root) {
  return visitRules(
      context, root,
      [&](void* node) {
        if (sameName(ruleName(node), "carry up")) return makeScript(context, node, "overscript");
        if (sameName(ruleName(node), "carry down")) return makeScript(context, node, "underscript");
        return true;
      },
      0);
}

bool completePartialFractions(Context* context, void* root) {
  const Qe2DRuleMethods* base = ruleBase(context);
  return visitRules(
      context, root,
      [&](void* node) {
        const bool numerator = sameName(ruleName(node), "partial fraction numerator");
        const bool denominator = sameName(ruleName(node), "partial fraction denominator");
        if (!numerator && !denominator) return true;
        if (!base->setName(context, node, "fraction", 8)) return false;
        if (numerator) return base->addChild(context, node, nullptr) != 0;
        // (bar, denominator) -> (bar, absent, denominator)
        Qe2DRuleNode* r = asRule(node);
        if (r->childCount < 2) return base->addChild(context, node, nullptr) && base->addChild(context, node, nullptr);
        if (!base->addChild(context, node, r->children[1])) return false;
        r->children[1] = nullptr;
        return true;
      },
      0);
}

bool collapseChain(Context* context, void* node, void* parent, const char* name, int32_t index, int depth) {
  if (tooDeep(context, depth)) return false;
  for (;;) {
    while (node && isNonTerminal(context, node)) {
      parent = node;
      index = asNt(node)->selected;
      node = selectedCandidate(node);
    }
    if (!node || !isRule(context, node)) return true;
    Qe2DRuleNode* rule = asRule(node);
    if (!sameName(textOf(rule->name), name) || rule->childCount != 1 || isA(context, parent, QE_MathCellNode) ||
        isA(context, parent, QE_MathBorderNode))
      break;
    const float score = rule->score;
    void* child = rule->children[0];
    void* replacement = child && isNonTerminal(context, child) ? selectedCandidate(child) : nullptr;
    if (!replacement) return false;
    Qe2DNonTerminalNode* p = asNt(parent);
    if (index < 0 || static_cast<uint32_t>(index) >= p->candidateCount) return false;
    p->candidates[index] = hold(context, replacement);
    drop(context, node);
    if (isRule(context, replacement)) {
      asRule(replacement)->score = score;
    } else if (isTerminal(context, replacement)) {
      auto* t = static_cast<Qe2DTerminalNode*>(replacement);
      if (t->selected >= 0 && static_cast<uint32_t>(t->selected) < t->candidateCount)
        t->candidates[t->selected].score2 = score;
    }
    node = replacement;
  }
  for (uint32_t i = 0; i < asRule(node)->childCount; ++i) {
    void* child = asRule(node)->children[i];
    if (child && !collapseChain(context, child, parent, name, index, depth + 1)) return false;
  }
  return true;
}

bool collapseRule(Context* context, void* root, const char* name) {
  Qe2DNonTerminalNode* r = asNt(root);
  for (uint32_t i = 0; i < r->candidateCount; ++i) {
    if (!r->candidates[i] || !collapseChain(context, r->candidates[i], root, name, static_cast<int32_t>(i), 0))
      return false;
  }
  return true;
}

bool collectVerticalRows(Context* context, WorkList& list, void* node, int depth) {
  if (!node) return true;
  if (tooDeep(context, depth)) return false;
  if (isTerminal(context, node)) return list.push(node);
  if (isNonTerminal(context, node)) {
    void* candidate = selectedCandidate(node);
    if (candidate && isRule(context, candidate) && startsWith(ruleName(candidate), "vertical"))
      return collectVerticalRows(context, list, candidate, depth + 1);
    return list.push(node);
  }
  if (isRule(context, node) && startsWith(ruleName(node), "vertical"))
    for (uint32_t i = 0; i < asRule(node)->childCount; ++i)
      if (!collectVerticalRows(context, list, asRule(node)->children[i], depth + 1)) return false;
  return true;
}

bool flattenVerticalLists(Context* context, WorkList& list, void* root) {
  const Qe2DRuleMethods* base = ruleBase(context);
  return visitRules(
      context, root,
      [&](void* node) {
        if (!sameName(ruleName(node), "vertical list")) return true;
        list.clear();
        if (!collectVerticalRows(context, list, node, 0)) return false;
        const uint32_t count = list.count();
        for (uint32_t i = 0; i < count; ++i) hold(context, list.at(i));
        // The rows stay held by the work list while the children are replaced.
        Qe2DRuleNode* r = asRule(node);
        if (!grow(context, r->children, r->childCapacity, count)) {
          for (uint32_t i = 0; i < count; ++i) drop(context, list.at(i));
          return false;
        }
        base->removeAllChildren(context, node);
        for (uint32_t i = 0; i < count; ++i) base->addChild(context, node, list.at(i));
        list.clear();
        return true;
      },
      0);
}

}  // namespace

int32_t rewriteParseTree(Context* context, void* document, void* tree) {
  if (!tree || !isNonTerminal(context, tree)) return 1;
  WorkList list{context, static_cast<QeMathDocument*>(document)};
  const bool ok = buildTables(context, list, tree) && rewriteCarries(context, tree) &&
                  completePartialFractions(context, tree) && collapseRule(context, tree, "identity list") &&
                  collapseRule(context, tree, "identity vertical pair") && flattenVerticalLists(context, list, tree) &&
                  collapseRule(context, tree, "vertical list");
  list.clear();
  return ok ? 1 : 0;
}

}  // namespace math
