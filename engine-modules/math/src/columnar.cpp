// Columnar operation layout (5096): after a recognition run, every columnar operation of the document's
// tree is cut into cells, rows and runs, the runs are aligned into columns by the positions of their ink,
// and every node of the operation gets its cell range.
#include <algorithm>

#include "tables.h"

namespace math {
namespace {

constexpr int kMaxDepth = 512;
constexpr QeBoundingBox kEmptyBox = {kLargestFloat, kLargestFloat, -kLargestFloat, -kLargestFloat};
constexpr QeCellRange kUnset = {-1, -1, -1, -1};

struct Cell {
  QeBoundingBox box;
  void* node;
  uint8_t isHorizontalLine, isVerticalLine, isRightParenthesis;
  int32_t row, run, column;
  void* separator;
};
struct Run {
  int32_t first, end, row;
};
struct Column {
  QeBoundingBox* boxes;
  uint32_t count, capacity;
  QeBoundingBox reference;
};
template <typename T>
struct List {
  T* items;
  uint32_t count, capacity;
};

struct Layout {
  QeObjectHeader header;
  List<int32_t> nextFree;
  List<void*> operations;
  List<Cell> cells;
  List<int32_t> unused;
  List<Run> runs;
  List<Column> columns;
  int32_t rowCount;
};

template <typename T>
bool push(Context* context, List<T>& list, const T& item) {
  if (!grow(context, list.items, list.capacity, uint64_t{list.count} + 1)) return false;
  list.items[list.count++] = item;
  return true;
}

void emptyLists(Context* context, Layout* layout) {
  for (uint32_t i = 0; i < layout->columns.count; ++i) release(context, layout->columns.items[i].boxes);
  layout->columns.count = 0;
  layout->nextFree.count = layout->operations.count = layout->cells.count = layout->runs.count = 0;
  layout->unused.count = 0;
  layout->rowCount = 0;
}

float centre(const QeBoundingBox& b) { return (b.minX + b.maxX) * 0.5f; }

// Cell ranges of the math node kinds.
QeCellRange* rangeOf(Context* context, void* node) {
  if (isA(context, node, QE_MathTerminalNode)) return &static_cast<QeMathTerminalNode*>(node)->cells;
  if (isA(context, node, QE_MathNonTerminalNode)) return &static_cast<QeMathNonTerminalNode*>(node)->cells;
  if (isA(context, node, QE_MathRuleNode)) return &static_cast<QeMathRuleNode*>(node)->cells;
  return nullptr;
}
void fillUnset(QeCellRange& range, const QeCellRange& from) {
  if (range.columnStart == -1) range.columnStart = from.columnStart;
  if (range.columnStop == -1) range.columnStop = from.columnStop;
  if (range.rowStart == -1) range.rowStart = from.rowStart;
  if (range.rowStop == -1) range.rowStop = from.rowStop;
}

Qe2DRuleNode* asRule(void* node) { return static_cast<Qe2DRuleNode*>(node); }
const char* ruleName(void* node) { return textOf(asRule(node)->name); }
void* child(void* rule, uint32_t i) { return i < asRule(rule)->childCount ? asRule(rule)->children[i] : nullptr; }
void* selectedOf(void* node) {
  auto* n = static_cast<Qe2DNonTerminalNode*>(node);
  return n->selected >= 0 && static_cast<uint32_t>(n->selected) < n->candidateCount ? n->candidates[n->selected]
                                                                                     : nullptr;
}
const char* terminalName(void* node) { return textOf(static_cast<Qe2DTerminalNode*>(node)->name); }
const char* selectedLabel(void* node) {
  auto* t = static_cast<Qe2DTerminalNode*>(node);
  return t->selected >= 0 && static_cast<uint32_t>(t->selected) < t->candidateCount
             ? textOf(t->candidates[t->selected].label)
             : "";
}

struct Run_ {
  Context* context;
  Layout* layout;
  const QeMathRecognitionContext* recognition;
  float reference;
  int32_t row = 0, run = 0;

  // ---- collecting

  bool collectOperations(void* node, int depth) {
    if (!node || depth > kMaxDepth) return depth <= kMaxDepth;
    if (isNonTerminal(context, node)) {
      auto* n = static_cast<Qe2DNonTerminalNode*>(node);
      for (uint32_t i = 0; i < n->candidateCount; ++i)
        if (!collectOperations(n->candidates[i], depth + 1)) return false;
      return true;
    }
    if (!isRule(context, node)) return true;
    if (startsWith(ruleName(node), "columnar")) {
      if (!push(context, layout->operations, node)) return false;
      return collectOperations(child(node, 0), depth + 1);
    }
    for (uint32_t i = 0; i < asRule(node)->childCount; ++i)
      if (!collectOperations(child(node, i), depth + 1)) return false;
    return true;
  }

  bool inkBox(void* node, QeBoundingBox& out) {
    const QeInputRangeList& ranges = static_cast<Qe2DTerminalNode*>(node)->ranges;
    auto storedBox = [&](int32_t component, QeBoundingBox& box) {
      if (component < 0 || static_cast<uint32_t>(component) >= recognition->componentCount) return false;
      box = recognition->componentBoxes[component];
      return true;
    };
    auto strokeOf = [&](int32_t component) {
      return component >= 0 && static_cast<uint32_t>(component) < recognition->componentCount
                 ? recognition->componentStrokes[component]
                 : -2;
    };
    if (ranges.count == 1 && strokeOf(ranges.data[0].component) == -1)
      return storedBox(ranges.data[0].component, out);
    out = kEmptyBox;
    for (uint32_t i = 0; i < ranges.count; ++i) {
      const QeInputRange& r = ranges.data[i];
      const int32_t stroke = strokeOf(r.component);
      QeBoundingBox part{};
      if (stroke == -1) {
        if (!storedBox(r.component, part)) return false;
      } else {
        if (stroke < 0 || stroke >= recognition->strokes->strokeCount) return false;
        const Qe2DPoint* first = strokeFirstPoint(context, recognition->strokes, stroke);
        const Qe2DPoint* end = strokePointOffset(context, recognition->strokes, stroke);
        const int64_t count = end - first;
        int64_t a = saturateToInt32(std::round(r.first)), b = saturateToInt32(std::round(r.last));
        a = std::clamp<int64_t>(a, 0, count);
        b = std::clamp<int64_t>(b + 1, a, count);
        pointRangeBox(context, recognition->strokes, first + a, first + b, &part);
      }
      unionBox(context, &out, &part);
    }
    return true;
  }

  bool makeCell(void* node) {
    const char* label = selectedLabel(node);
    const char* name = terminalName(node);
    static const char* const kOperators[] = {"-", "+", "\xC3\x97", "|", ")", "(", ":", "=", "/", "\\"};
    const bool separator = sameName(label, ".") || sameName(label, ",");
    bool isOperator = false;
    for (const char* op : kOperators) isOperator = isOperator || sameName(label, op);
    if (separator) {
      Cell* last = layout->cells.count ? &layout->cells.items[layout->cells.count - 1] : nullptr;
      if (last && last->run >= run) last->separator = node;
      return true;
    }
    Cell cell{};
    cell.node = node;
    cell.row = row;
    cell.run = run;
    cell.column = -1;
    if (!inkBox(node, cell.box)) return false;
    if (!isOperator) {
      const float least = 2.0f * 0.1f * reference;
      if (cell.box.maxX - cell.box.minX < least) {
        const float c = centre(cell.box);
        cell.box.minX = c - least * 0.5f;
        cell.box.maxX = c + least * 0.5f;
      }
      return push(context, layout->cells, cell);
    }
    cell.isHorizontalLine = sameName(name, "horizontal line");
    cell.isVerticalLine = sameName(name, "vertical line");
    cell.isRightParenthesis = sameName(name, "right parenthesis");
    if (!push(context, layout->cells, cell)) return false;
    ++run;
    if (cell.isHorizontalLine) --row;  // a bar belongs to the row below it
    return true;
  }

  bool collectCells(void* node, int depth) {
    for (; node; ++depth) {
      if (depth > kMaxDepth) return false;
      if (isNonTerminal(context, node)) {
        node = selectedOf(node);
        continue;
      }
      if (isTerminal(context, node)) return makeCell(node);
      if (!isRule(context, node)) return false;
      const char* name = ruleName(node);
      if (sameName(name, "vertical pair")) {
        if (!collectCells(child(node, 0), depth + 1)) return false;
        ++row, ++run;
        node = child(node, 1);
      } else if (sameName(name, "horizontal pair english division")) {
        row = 1;
        if (!collectCells(child(node, 0), depth + 1)) return false;
        row = 0, ++run;
        node = child(node, 1);
      } else if (sameName(name, "horizontal pair french division")) {
        if (!collectCells(child(node, 0), depth + 1)) return false;
        void* down = child(node, 1);
        for (int guard = 0; down && guard < kMaxDepth; ++guard) {
          if (isNonTerminal(context, down)) {
            down = selectedOf(down);
          } else if (isRule(context, down) &&
                     (sameName(ruleName(down), "vertical pair") || sameName(ruleName(down), "identity"))) {
            down = child(down, 0);
          } else {
            break;
          }
        }
        row = down && isTerminal(context, down) && sameName(terminalName(down), "horizontal line") ? 1 : 0;
        ++run;
        node = child(node, 1);
      } else if (sameName(name, "presuperscript") || sameName(name, "superscript") ||
                 sameName(name, "presubscript") || sameName(name, "subscript") || sameName(name, "underscript") ||
                 sameName(name, "overscript") || sameName(name, "overlap")) {
        node = child(node, 0);
      } else if (sameName(name, "horizontal pair") || sameName(name, "identity")) {
        for (uint32_t i = 0; i < asRule(node)->childCount; ++i)
          if (!collectCells(child(node, i), depth + 1)) return false;
        return true;
      } else if (sameName(name, "carry down") || sameName(name, "carry up") || sameName(name, "cell")) {
        const bool ok = collectCells(child(node, 0), depth + 1);
        ++run;
        return ok;
      } else {
        return false;
      }
    }
    return true;
  }

  // ---- ranges

  bool assignRanges(void* node, QeCellRange given, int depth) {
    if (!node) return true;
    if (depth > kMaxDepth) return false;
    if (isTerminal(context, node)) {
      if (QeCellRange* own = rangeOf(context, node)) fillUnset(*own, given);
      return true;
    }
    if (isNonTerminal(context, node)) {
      if (QeCellRange* own = rangeOf(context, node)) fillUnset(*own, given);
      return assignRanges(selectedOf(node), given, depth + 1);
    }
    if (!isRule(context, node)) return true;
    QeCellRange* own = rangeOf(context, node);
    if (!own) return true;
    if (sameName(ruleName(node), "cell")) *own = given;
    QeCellRange pass = *own;
    if (isA(context, node, QE_MathTableNode)) {
      auto* table = static_cast<QeMathTableNode*>(node);
      if (table->columnCount == 0) table->columnCount = own->columnStop + 1;
      if (table->rowCount == 0) table->rowCount = own->rowStop + 1;
      pass = {0, table->columnCount - 1, 0, table->rowCount - 1};
    }
    for (uint32_t i = 0; i < asRule(node)->childCount; ++i)
      if (!assignRanges(child(node, i), pass, depth + 1)) return false;
    return true;
  }

  static void merge(QeCellRange& out, const QeCellRange& in) {
    auto low = [](int32_t& a, int32_t b) {
      if (b != -1 && (a == -1 || b < a)) a = b;
    };
    auto high = [](int32_t& a, int32_t b) {
      if (b != -1 && (a == -1 || b > a)) a = b;
    };
    low(out.columnStart, in.columnStart);
    high(out.columnStop, in.columnStop);
    low(out.rowStart, in.rowStart);
    high(out.rowStop, in.rowStop);
  }

  bool gatherRanges(void* node, QeCellRange& out, int depth) {
    if (!node) return true;
    if (depth > kMaxDepth) return false;
    QeCellRange* own = rangeOf(context, node);
    if (!own) return true;
    if (isTerminal(context, node)) {
      out = *own;
      return true;
    }
    if (isNonTerminal(context, node)) {
      if (!gatherRanges(selectedOf(node), out, depth + 1)) return false;
      fillUnset(*own, out);
      out = *own;
      return true;
    }
    for (uint32_t i = 0; i < asRule(node)->childCount; ++i) {
      QeCellRange part = kUnset;
      if (!gatherRanges(child(node, i), part, depth + 1)) return false;
      merge(out, part);
    }
    if (isA(context, node, QE_MathTableNode)) {
      auto* table = static_cast<QeMathTableNode*>(node);
      if (table->rowCount == 0) table->rowCount = out.rowStop + 1;
      if (table->columnCount == 0) table->columnCount = out.columnStop + 1;
    }
    fillUnset(*own, out);
    out = *own;
    return true;
  }

  bool spreadRanges(void* node, QeCellRange range, int depth) {
    if (!node) return true;
    if (depth > kMaxDepth) return false;
    QeCellRange* own = rangeOf(context, node);
    if (!own) return true;
    if (isTerminal(context, node)) {
      fillUnset(*own, range);
      return true;
    }
    if (isNonTerminal(context, node)) {
      fillUnset(*own, range);
      return spreadRanges(selectedOf(node), *own, depth + 1);
    }
    QeCellRange pass = range;
    if (isA(context, node, QE_MathTableNode)) {
      auto* table = static_cast<QeMathTableNode*>(node);
      if (table->columnCount == 0) table->columnCount = range.columnStop + 1;
      if (table->rowCount == 0) table->rowCount = range.rowStop + 1;
      pass = {0, table->columnCount - 1, 0, table->rowCount - 1};
    }
    for (uint32_t i = 0; i < asRule(node)->childCount; ++i)
      if (!spreadRanges(child(node, i), pass, depth + 1)) return false;
    return true;
  }

  // ---- rows and columns

  bool isLineRun(const Run& r) const {
    const Cell& c = layout->cells.items[r.first];
    return c.isHorizontalLine || c.isVerticalLine;
  }

  bool connectRows() {
    const uint32_t rows = static_cast<uint32_t>(layout->rowCount);
    List<int32_t> seen{};
    List<float> lastMax{};
    struct Free {
      Context* c;
      List<int32_t>& a;
      List<float>& b;
      ~Free() {
        release(c, a.items);
        release(c, b.items);
      }
    } freeing{context, seen, lastMax};
    if (!grow(context, seen.items, seen.capacity, rows) || !grow(context, lastMax.items, lastMax.capacity, rows))
      return false;
    std::fill(seen.items, seen.items + rows, 0);
    std::fill(lastMax.items, lastMax.items + rows, 0.0f);
    Run* runs = layout->runs.items;
    const uint32_t n = layout->runs.count;
    auto firstMinX = [&](const Run& r) { return layout->cells.items[r.first].box.minX; };
    auto adjacentAccepts = [&](const Run& r) {
      for (int32_t adjacent : {r.row - 1, r.row + 1})
        if (adjacent >= 0 && adjacent < layout->rowCount && seen.items[adjacent] &&
            firstMinX(r) < lastMax.items[adjacent])
          return true;
      return false;
    };
    auto mark = [&](const Run& r) {
      seen.items[r.row] = 1;
      lastMax.items[r.row] = layout->cells.items[r.end - 1].box.maxX;
    };
    bool first = true;
    for (uint32_t i = 0; i < n; ++i) {
      if (isLineRun(runs[i])) continue;
      if (first || seen.items[runs[i].row] || adjacentAccepts(runs[i])) {
        first = false;
        mark(runs[i]);
        continue;
      }
      uint32_t j = i + 1;
      while (j < n && (isLineRun(runs[j]) || !adjacentAccepts(runs[j]))) ++j;
      if (j == n) {
        mark(runs[i]);
        continue;
      }
      const Run moved = runs[j];
      std::memmove(runs + i + 1, runs + i, sizeof(Run) * (j - i));
      runs[i] = moved;
      --i;  // the moved run is examined next
    }
    return true;
  }

  bool openOrAppend(int32_t column, const QeBoundingBox& box) {
    List<Column>& columns = layout->columns;
    if (static_cast<uint32_t>(column) == columns.count) {
      Column fresh{nullptr, 0, 0, box};
      if (!push(context, columns, fresh)) return false;
    }
    Column& c = columns.items[column];
    if (!grow(context, c.boxes, c.capacity, uint64_t{c.count} + 1)) return false;
    c.boxes[c.count++] = box;
    return true;
  }

  float nearestCentre(const Column& column, float x) const {
    float best = centre(column.boxes[0]);
    for (uint32_t i = 1; i < column.count; ++i)
      if (std::fabs(centre(column.boxes[i]) - x) < std::fabs(best - x)) best = centre(column.boxes[i]);
    return best;
  }

  bool assignColumns() {
    for (uint32_t r = 0; r < layout->runs.count; ++r) {
      const Run& run_ = layout->runs.items[r];
      if (isLineRun(run_)) continue;
      const int32_t s = run_.first, e = run_.end;
      const int32_t n = static_cast<int32_t>(layout->columns.count);
      const Column* columns = layout->columns.items;
      int32_t best = n;
      float bestCost = 0;
      bool any = false;
      for (int32_t c = layout->nextFree.items[run_.row]; c <= n; ++c) {
        float cost = 0;
        if (n == 0) {
          cost = 0;
        } else if (c < n) {
          float sum = 0;
          int32_t k = 0;
          for (; s + k < e && c + k < n; ++k)
            sum += std::fabs(centre(layout->cells.items[s + k].box) - nearestCentre(columns[c + k], centre(layout->cells.items[s + k].box))) /
                   reference;
          cost = sum / static_cast<float>(k);
        } else {
          const float last = centre(columns[n - 1].reference);
          const float pitch = n >= 2 ? (last - centre(columns[0].reference)) / static_cast<float>(n - 1)
                                     : columns[0].reference.maxX - columns[0].reference.minX;
          cost = std::fabs(centre(layout->cells.items[s].box) - (last + pitch)) / reference;
        }
        if (!any || cost < bestCost) best = c, bestCost = cost, any = true;
      }
      layout->nextFree.items[run_.row] = best + (e - s);
      for (int32_t k = 0; k < e - s; ++k) {
        Cell& cell = layout->cells.items[s + k];
        cell.column = best + k;
        if (!openOrAppend(cell.column, cell.box)) return false;
      }
    }
    return true;
  }

  void writeCells() {
    const int32_t n = static_cast<int32_t>(layout->columns.count);
    const Column* columns = layout->columns.items;
    for (uint32_t i = 0; i < layout->cells.count; ++i) {
      const Cell& cell = layout->cells.items[i];
      QeCellRange* range = rangeOf(context, cell.node);
      if (!range) continue;
      if (range->rowStart == -1) range->rowStart = cell.row;
      if (range->rowStop == -1) range->rowStop = cell.row;
      int32_t start = cell.column, stop = cell.column;
      const float x0 = cell.box.minX, x1 = cell.box.maxX;
      if (cell.isVerticalLine) {
        int32_t bestB = 0;
        float bestCost = 0;
        for (int32_t b = 0; b <= n && n > 0; ++b) {
          float cost;
          if (b == 0)
            cost = std::max(0.0f, x1 - columns[0].reference.minX);
          else if (b < n)
            cost = std::max(0.0f, columns[b - 1].reference.maxX - x0) + std::max(0.0f, x1 - columns[b].reference.minX);
          else
            cost = std::max(0.0f, columns[n - 1].reference.maxX - x0);
          if (b == 0 || cost < bestCost) bestB = b, bestCost = cost;
        }
        start = stop = bestB;
      } else if (cell.isHorizontalLine && n > 0) {
        auto shrunk = [&](int32_t c) {
          QeBoundingBox b = columns[c].reference;
          const float cut = 0.2f * (b.maxX - b.minX);
          b.minX += cut;
          b.maxX -= cut;
          return b;
        };
        start = n - 1;
        for (int32_t c = 0; c < n; ++c)
          if (shrunk(c).maxX > x0) {
            start = c;
            break;
          }
        stop = 0;
        for (int32_t c = n - 1; c >= 0; --c)
          if (shrunk(c).minX < x1) {
            stop = c;
            break;
          }
        if (stop < start) {
          const float middle = (x0 + x1) * 0.5f;
          int32_t nearest = 0;
          for (int32_t c = 1; c < n; ++c)
            if (std::fabs(centre(columns[c].reference) - middle) < std::fabs(centre(columns[nearest].reference) - middle))
              nearest = c;
          start = stop = nearest;
        }
      }
      if (range->columnStart == -1) range->columnStart = start;
      if (range->columnStop == -1) range->columnStop = stop;
      if (cell.isVerticalLine) range->rowStop = std::max(range->rowStart, range->rowStop);
      if (cell.separator && !cell.isVerticalLine && !cell.isHorizontalLine)
        if (QeCellRange* own = rangeOf(context, cell.separator)) fillUnset(*own, *range);
    }
  }

  bool divisionBars() {
    const Cell *vertical = nullptr, *parenthesis = nullptr;
    QeCellRange* bar = nullptr;
    for (uint32_t i = 0; i < layout->cells.count; ++i) {
      const Cell& cell = layout->cells.items[i];
      if (cell.isVerticalLine) {
        if (vertical) return false;
        vertical = &cell;
      }
      if (cell.isRightParenthesis) {
        if (parenthesis) return false;
        parenthesis = &cell;
      }
      if (cell.isHorizontalLine) {
        QeCellRange* range = rangeOf(context, cell.node);
        if (range && range->rowStart == 1 && (!bar || range->columnStart > bar->columnStart)) bar = range;
      }
    }
    if (!bar) return true;
    if (vertical) {
      const QeCellRange* v = rangeOf(context, vertical->node);
      bar->columnStart = v->columnStart;
      bar->columnStop = std::max(bar->columnStop, v->columnStop);
    } else if (parenthesis) {
      bar->columnStart = rangeOf(context, parenthesis->node)->columnStart;
    }
    return true;
  }

  bool layOut(void* operation) {
    row = run = 0;
    void* body = child(operation, 0);
    if (!assignRanges(body, kUnset, 0)) return false;
    if (!collectCells(body, 0)) return false;
    int32_t rows = 0, runStart = 0;
    for (uint32_t i = 0; i < layout->cells.count; ++i) {
      const Cell& cell = layout->cells.items[i];
      // Rows come from the structure: one above the first is not a layout this pass knows.
      if (cell.row < 0) return false;
      rows = std::max(rows, cell.row + 1);
      if (i + 1 == layout->cells.count || layout->cells.items[i + 1].run > cell.run) {
        if (!push(context, layout->runs, Run{runStart, static_cast<int32_t>(i) + 1, cell.row})) return false;
        runStart = static_cast<int32_t>(i) + 1;
      }
    }
    layout->rowCount = rows;
    if (!grow(context, layout->nextFree.items, layout->nextFree.capacity, static_cast<uint32_t>(rows))) return false;
    std::fill(layout->nextFree.items, layout->nextFree.items + rows, 0);
    layout->nextFree.count = static_cast<uint32_t>(rows);
    const Cell* cells = layout->cells.items;
    std::sort(layout->runs.items, layout->runs.items + layout->runs.count,
              [&](const Run& a, const Run& b) { return cells[a.first].box.minX < cells[b.first].box.minX; });
    if (!connectRows() || !assignColumns()) return false;
    writeCells();
    QeCellRange gathered = kUnset;
    if (!gatherRanges(operation, gathered, 0) || !spreadRanges(operation, gathered, 0)) return false;
    return divisionBars();
  }
};

int32_t run(Context* context, void* object, void*, void*, void* document, const QeMathRecognitionContext* recognition) {
  auto* layout = static_cast<Layout*>(object);
  emptyLists(context, layout);
  void* root = document ? documentBase(context)->getParseTree(context, document) : nullptr;
  Run_ pass{context, layout, recognition, recognition && recognition->referenceSize > 0 ? recognition->referenceSize : 1.0f};
  if (!pass.collectOperations(root, 0)) return 0;
  if (!layout->operations.count) return 1;
  if (!recognition) return 0;
  const uint32_t count = layout->operations.count;
  for (uint32_t i = 0; i < count; ++i) {
    void* operation = layout->operations.items[i];
    const bool ok = pass.layOut(operation);
    // The next operation starts from empty lists; the list of operations stays.
    for (uint32_t c = 0; c < layout->columns.count; ++c) release(context, layout->columns.items[c].boxes);
    layout->columns.count = layout->cells.count = layout->runs.count = layout->nextFree.count = 0;
    layout->rowCount = 0;
    if (!ok) {
      emptyLists(context, layout);
      return 0;
    }
  }
  emptyLists(context, layout);
  return 1;
}

int32_t load(Context*, void*, void*, int32_t) { return 1; }
int32_t version(Context*) { return 256; }
int32_t store(Context*, void*, void*) { return 1; }

void destroy(Context* context, void* object) {
  auto* layout = static_cast<Layout*>(object);
  emptyLists(context, layout);
  release(context, layout->nextFree.items);
  release(context, layout->operations.items);
  release(context, layout->cells.items);
  release(context, layout->unused.items);
  release(context, layout->runs.items);
  release(context, layout->columns.items);
  std::memset(reinterpret_cast<char*>(layout) + sizeof(QeObjectHeader), 0, sizeof(Layout) - sizeof(QeObjectHeader));
  destroyBase(context, object, QE_PlainObjectBase);
}

int32_t construct(Context* context, void* object) { return constructBase(context, object, QE_PlainObjectBase) ? 1 : 0; }
int32_t copy(Context* context, void* object, const void*) { return construct(context, object); }
uint32_t size() { return sizeof(Layout); }

const QeMathExtensionMethods kMethods = {
    {destroy, &kDescriptors[kColumnarLayoutIndex]}, nullptr, run, {load, version, store}};
const void* getInterface(Context*, int32_t id) { return id == QE_ISerializable ? &kMethods.serializable : nullptr; }
const QeConstructorTable kConstructors = {construct, copy, nullptr, nullptr};

}  // namespace

const QeClassRecord kColumnarLayoutClass = {size, &kMethods, &kConstructors, getInterface, nullptr, nullptr};

}  // namespace math
