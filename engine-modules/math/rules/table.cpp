// The table rule's build: the span is parsed once as rows of cells, the cells are put into columns by their
// horizontal extents, the grid of rows x columns is scored, neighbouring columns with too narrow a gap are
// merged, and the merged grid is scored again; its best grids go into the request's heap.
#include <vector>

#include "../grammar/grammar.h"
#include "build_kit.h"
#include "grid_heap.h"
#include "table_kit.h"

namespace math {

namespace {

constexpr uint32_t kMaxGrid = 255;  // positions, rows and groups are numbered in one byte

const Qe2DGrammarFunctions* baseFunctions(Context* context) {
  return static_cast<const Qe2DGrammarFunctions*>(services(context)->types->getFunctionTable(context, QE_2DGrammar));
}

// The name of the rule that made a list entry: null for a character of a label list or anything without a name.
bool ruleNamePrefixed(Context* context, void* rule, const char* prefix) {
  if (!rule || !services(context)->objects->isInstanceOf(context, rule, QE_2DRule)) return false;
  const QeTextBuffer& name = static_cast<const Qe2DRule*>(rule)->name;
  return namePrefixed(textOf(name), name.length, prefix);
}

// Walks the derivation (list, rank) down through the rules named by the prefixes; every other derivation is
// one item, appended as (list, rank). False when the grammar cannot say how an entry was derived.
bool collectItems(Context* context, void* grammar, int32_t list, uint8_t rank, const char* const* prefixes,
                  std::vector<std::pair<int32_t, uint8_t>>& out, int depth = 0) {
  if (depth > 512) {
    report(context, QE_LIMIT_EXCEEDED);
    return false;
  }
  void* rule = nullptr;
  int32_t lists[QE_DERIVATION_MAX_CHILDREN];
  uint8_t ranks[QE_DERIVATION_MAX_CHILDREN];
  const auto* functions = baseFunctions(context);
  if (!functions || !functions->getEntryDerivation) return false;
  const int32_t n =
      functions->getEntryDerivation(context, grammar, list, rank, &rule, lists, ranks, QE_DERIVATION_MAX_CHILDREN);
  if (n < 0) return false;
  bool descend = false;
  for (const char* const* p = prefixes; *p && !descend; ++p) descend = ruleNamePrefixed(context, rule, *p);
  if (!descend || n == 0) {
    out.push_back({list, rank});
    return true;
  }
  for (int32_t k = 0; k < n && k < static_cast<int32_t>(QE_DERIVATION_MAX_CHILDREN); ++k)
    if (!collectItems(context, grammar, lists[k], ranks[k], prefixes, out, depth + 1)) return false;
  return true;
}

constexpr const char* kCellPrefixes[] = {"horizontal", "identity", nullptr};
constexpr const char* kRowPrefixes[] = {"vertical", "identity", "table", nullptr};

// A column while the rows are swept into columns: its members, box, element count and x-edges.
struct Column {
  std::vector<uint32_t> members;
  QeBoundingBox box{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
  int32_t length = 0;
  float left = FLT_MAX, right = -FLT_MAX;
  bool tookCell = false;
  float lastLeft = FLT_MAX, lastRight = -FLT_MAX;  // of the last previous column taken
};

void widenBox(QeBoundingBox& b, const QeBoundingBox& o) {
  b.minX = std::min(b.minX, o.minX);
  b.minY = std::min(b.minY, o.minY);
  b.maxX = std::max(b.maxX, o.maxX);
  b.maxY = std::max(b.maxY, o.maxY);
}

void addWords(std::vector<uint32_t>& to, const uint32_t* from) {
  for (size_t w = 0; w < to.size(); ++w) to[w] |= from[w];
}

}  // namespace

int32_t scoreGrid(Context* context, int32_t cellSymbol, const QeTransitionModel* model, void* grammar, float scale,
                  QeParseChart* chart, int32_t first, uint32_t groups, uint32_t step, uint32_t rows, int32_t listFloor,
                  GridCells& out, uint32_t mapStart) {
  QeMathGrammar* g = static_cast<QeMathGrammar*>(grammar);
  out.count = 0;
  for (uint32_t i = 0; i < rows; ++i)
    for (uint32_t k = 0; k < groups; ++k) {
      const int32_t rec = first + static_cast<int32_t>(i * step + k);
      const uint32_t at = mapStart + i * step + k;
      if (chart->spans[rec].length < 1) {
        chart->groupIndices[at] = -1;
        continue;
      }
      // More positions than a byte numbers give no table.
      if (out.count == kMaxGrid) return -2;
      const int32_t list = getList(context, grammar, cellSymbol, rec, listFloor, scale);
      if (list == -1) return -1;
      if (list <= listFloor || list < 0) return -2;
      const uint32_t j = out.count++;
      chart->groupIndices[at] = static_cast<int32_t>(j);
      out.lists[j] = list;
      out.rows[j] = static_cast<uint8_t>(i);
      out.columns[j] = static_cast<uint8_t>(k);
      const QeListHeader h = chart->lists[list];
      for (uint32_t e = 0; e < h.entryCount; ++e) {
        QeParseNode* node = poolNode(g, chart->listEntries[h.firstEntry + e].node);
        if (!node) continue;
        node->cellColumn = static_cast<uint8_t>(k);
        node->cellRow = static_cast<uint8_t>(i);
      }
    }
  if (out.count == 0) return -2;

  // One heap per position; new slots of the array get their entry blocks at once.
  const uint32_t heap0 = chart->gridHeapCount;
  const uint64_t need = uint64_t{heap0} + out.count;
  if (need > chart->gridHeapCapacity) {
    const uint32_t old = chart->gridHeapCapacity;
    if (!grow(context, chart->gridHeaps, chart->gridHeapCapacity, need)) return -1;
    for (uint32_t i = old; i < chart->gridHeapCapacity; ++i) chart->gridHeaps[i] = {};
  }
  const uint32_t slots = std::min<uint32_t>(chart->rankSumLimit, 254) + 1;
  for (uint32_t i = heap0; i < heap0 + out.count; ++i) {
    QeGridHeap& h = chart->gridHeaps[i];
    if (h.capacity < slots && !grow(context, h.entries, h.capacity, slots)) return -1;
    h.entries[0] = {FLT_MAX, 255, 0, {0, 0}};
    h.count = 0;
  }
  chart->gridHeapCount = heap0 + out.count;

  std::vector<GridPosition> positions(out.count);
  for (uint32_t j = 0; j < out.count; ++j) {
    const QeListHeader h = chart->lists[out.lists[j]];
    positions[j] = {chart->listEntries + h.firstEntry, h.entryCount, out.rows[j], out.columns[j]};
  }
  GridScoring scoring{Layout(g)[0], scale, model, listFloor, rows, g->nodes.items,
                      [&](uint32_t row, uint32_t column) { return chart->spans[first + row * step + column].box.minX; }};
  scorePositions(chart->gridHeaps + heap0, positions.data(), out.count, scoring);
  return static_cast<int32_t>(heap0);
}

int32_t buildTable(Context* context, void* object, void* grammar, QeParseChart* chart, const QeParseRequest* request) {
  const auto* r = static_cast<const QeMathRule*>(object);
  const QeRecognitionInput* input = r->input;
  QeMathGrammar* g = static_cast<QeMathGrammar*>(grammar);
  if (!input || request->span < 0 || static_cast<uint32_t>(request->span) >= chart->spanCount) return 1;
  if (request->termConstraint >= 0) return 1;
  const QeSpanRecord whole = chart->spans[request->span];
  const int32_t L = whole.length, f4 = whole.orderingFirst[4];
  if (L < 1 || f4 < 0) return 1;
  const Layout P(g);
  const float s = request->scale;
  const uint32_t words = chart->memberWords;
  const int32_t cellSymbol = r->children[0], rowsSymbol = r->children[1];
  // The input carries no join marking here: every span is "not admitted" and has no table parts.

  ChartMark mark(chart);
  const uint32_t heapsAtEntry = chart->gridHeapCount;
  auto finish = [&](int32_t result) {
    mark.restore();
    chart->gridHeapCount = heapsAtEntry;
    return result;
  };
  auto memberSetOf = [&](int32_t list) { return chart->listMemberBits + chart->lists[list].baseWords[1]; };

  // Rows.
  const int32_t R = getList(context, grammar, rowsSymbol, request->span, request->listFloor, s);
  if (R == -1) return finish(0);
  if (R <= request->listFloor || R < 0) return finish(1);
  std::vector<std::pair<int32_t, uint8_t>> rowItems;
  if (!collectItems(context, grammar, R, 0, kRowPrefixes, rowItems)) return finish(0);
  const uint32_t n = static_cast<uint32_t>(rowItems.size());
  if (n == 0 || n > kMaxGrid) return finish(1);

  // Cells of every row, and the largest marked gap between neighbouring cells.
  std::vector<std::vector<std::pair<int32_t, uint8_t>>> cells(n);
  float Gm = -FLT_MAX;
  for (uint32_t row = 0; row < n; ++row) {
    if (!collectItems(context, grammar, rowItems[row].first, rowItems[row].second, kCellPrefixes, cells[row]))
      return finish(0);
    for (size_t j = 1; j < cells[row].size(); ++j) {
      const auto [la, ra] = cells[row][j - 1];
      const auto [lb, rb] = cells[row][j];
      const QeParseNode* a = poolNode(g, chart->listEntries[chart->lists[la].firstEntry + ra].node);
      const QeParseNode* b = poolNode(g, chart->listEntries[chart->lists[lb].firstEntry + rb].node);
      if (!a || !b || !((a->extraFlags & 0x400) || (b->extraFlags & 0x800))) continue;
      QeBoundingBox ba, bb;
      membersBox(&ba, memberSetOf(la), words, input->elements, input->elementCount);
      membersBox(&bb, memberSetOf(lb), words, input->elements, input->elementCount);
      Gm = std::max(Gm, bb.minX - ba.maxX);
    }
  }
  const bool oneRow = n == 1;
  const float A0 = s * (oneRow ? P[161] : P[156]);
  const float markFactor = oneRow ? P[162] : P[159];
  const float M = (Gm == -FLT_MAX || !(markFactor > 0)) ? -FLT_MAX : Gm * markFactor;

  // Columns: each row's cells are swept into the columns of the rows before by their left edges.
  const float w = s * P[166];
  std::vector<Column> columns;
  for (uint32_t row = 0; row < n; ++row) {
    std::vector<Column> items;
    for (const auto& [list, rank] : cells[row]) {
      (void)rank;
      Column c;
      c.members.assign(memberSetOf(list), memberSetOf(list) + words);
      c.length = static_cast<int32_t>(membersBox(&c.box, c.members.data(), words, input->elements, input->elementCount));
      c.left = c.box.minX;
      c.right = c.box.maxX;
      if (c.right - c.left < w) {
        const float centre = (c.left + c.right) * 0.5f;
        c.left = centre - w * 0.5f;
        c.right = centre + w * 0.5f;
      }
      c.box.minX = c.left;
      c.box.maxX = c.right;
      items.push_back(std::move(c));
    }
    std::vector<Column> made;
    size_t i = 0, j = 0;
    float E = -FLT_MAX;
    Column current;
    current.members.assign(words, 0);
    auto nextIsPrevious = [&] { return i < columns.size() && (j == items.size() || columns[i].left < items[j].left); };
    while (i < columns.size() || j < items.size()) {
      const bool previous = nextIsPrevious();
      const Column& item = previous ? columns[i++] : items[j++];
      addWords(current.members, item.members.data());
      widenBox(current.box, item.box);
      current.length += item.length;
      if (previous) {
        current.lastLeft = item.left;
        current.lastRight = item.right;
      } else {
        current.left = std::min(current.left, item.left);
        current.right = std::max(current.right, item.right);
        current.tookCell = true;
      }
      E = std::max(E, item.right);
      const bool left = i < columns.size() || j < items.size();
      const float nextLeft = !left ? 0.0f : nextIsPrevious() ? columns[i].left : items[j].left;
      if (!left || nextLeft > E) {
        if (!current.tookCell) {
          current.left = current.lastLeft;
          current.right = current.lastRight;
        }
        current.tookCell = false;
        made.push_back(std::move(current));
        current = Column{};
        current.members.assign(words, 0);
      }
    }
    columns = std::move(made);
  }
  const uint32_t C = static_cast<uint32_t>(columns.size());
  if (C == 0 || C > kMaxGrid) return finish(1);

  // Column records, then the grid records (row r, column c) at G + r x C + c and the grid map.
  const int32_t firstColumn = appendSpans(context, chart, static_cast<int32_t>(C));
  if (firstColumn < 0) return finish(0);
  for (uint32_t c = 0; c < C; ++c) {
    QeSpanRecord& rec = chart->spans[firstColumn + static_cast<int32_t>(c)];
    std::memcpy(chart->memberBits + rec.memberOffset, columns[c].members.data(), words * sizeof(uint32_t));
    rec.box = columns[c].box;
    rec.length = columns[c].length;
  }
  const int32_t G = appendSpans(context, chart, static_cast<int32_t>(n * C));
  if (G < 0) return finish(0);
  auto gridRecord = [&](uint32_t row, uint32_t column) -> QeSpanRecord& {
    return chart->spans[G + static_cast<int32_t>(row * C + column)];
  };
  auto fillFromMembers = [&](QeSpanRecord& rec) {
    rec.length = static_cast<int32_t>(
        membersBox(&rec.box, chart->memberBits + rec.memberOffset, words, input->elements, input->elementCount));
  };
  for (uint32_t row = 0; row < n; ++row) {
    const uint32_t* rowMembers = memberSetOf(rowItems[row].first);
    for (uint32_t c = 0; c < C; ++c) {
      QeSpanRecord& rec = gridRecord(row, c);
      const uint32_t* columnMembers = chart->memberBits + chart->spans[firstColumn + static_cast<int32_t>(c)].memberOffset;
      for (uint32_t word = 0; word < words; ++word)
        chart->memberBits[rec.memberOffset + word] = rowMembers[word] & columnMembers[word];
      fillFromMembers(rec);
    }
  }
  const uint32_t mapStart = chart->groupCount;
  if (!grow(context, chart->groupIndices, chart->groupCapacity, uint64_t{mapStart} + n * C)) return finish(0);
  chart->groupCount = mapStart + n * C;

  // First scoring: one chosen entry per non-empty cell of the unmerged grid.
  GridCells scored;
  const int32_t first =
      scoreGrid(context, cellSymbol, r->transitionModel, grammar, s, chart, G, C, C, n, request->listFloor, scored, mapStart);
  if (first == -1) return finish(0);
  if (first < 0 || chart->gridHeaps[first + static_cast<int32_t>(scored.count) - 1].count == 0) return finish(1);
  uint8_t chosen[kMaxGrid];
  traceBack(chart->gridHeaps, chosen, static_cast<uint32_t>(first), scored.count, 0);
  // The chosen node of cell (row, column) of the unmerged grid, or null for an empty cell.
  std::vector<const QeParseNode*> chosenNode(n * C, nullptr);
  for (uint32_t p = 0; p < scored.count; ++p) {
    const QeListHeader h = chart->lists[scored.lists[p]];
    chosenNode[scored.rows[p] * C + scored.columns[p]] = poolNode(g, chart->listEntries[h.firstEntry + chosen[p]].node);
  }

  // Column groups: a column joins the group before it when its gap to it is too narrow in the rows nearest to
  // each other.
  float Ge = -FLT_MAX;
  float rightmost = -FLT_MAX;
  for (int32_t i = 0; i < L; ++i) {
    const QeBoundingBox& b = input->elements[chart->order[f4 + i]].box;
    if (i > 0) Ge = std::max(Ge, b.minX - rightmost);
    rightmost = std::max(rightmost, b.maxX);
  }
  const float A = std::max(A0, std::min(s * P[157], Ge) * P[158]);
  const float T = std::max(A, std::min(M, A * (oneRow ? P[163] : P[160])));
  auto buildGridSpans = [&](uint32_t target, int32_t sourceA, uint32_t sourceB) {
    for (uint32_t row = 0; row < n; ++row) {
      QeSpanRecord& to = gridRecord(row, target);
      std::vector<uint32_t> set(words, 0);
      if (sourceA >= 0) addWords(set, chart->memberBits + gridRecord(row, static_cast<uint32_t>(sourceA)).memberOffset);
      addWords(set, chart->memberBits + gridRecord(row, sourceB).memberOffset);
      std::memcpy(chart->memberBits + to.memberOffset, set.data(), words * sizeof(uint32_t));
      fillFromMembers(to);
    }
  };
  auto separatorColumn = [&](uint32_t c) { return chart->spans[firstColumn + static_cast<int32_t>(c)].separator != 0; };
  uint32_t group = 0;
  std::vector<uint32_t> groupColumn(n, 0);  // per row, the latest column of the group with a cell there
  for (uint32_t c = 1; c < C; ++c) {
    bool join = false;
    if (!separatorColumn(c - 1) && !separatorColumn(c)) {
      int32_t a = -1, b = -1;
      int32_t nearest = INT32_MAX;
      float sum = 0;
      uint32_t count = 0;
      for (uint32_t row = 0; row < n; ++row) {
        if (gridRecord(row, group).length > 0) a = static_cast<int32_t>(row);
        if (gridRecord(row, c).length > 0) b = static_cast<int32_t>(row);
        if (a < 0 || b < 0) continue;
        float d = gridRecord(static_cast<uint32_t>(b), c).box.minX - gridRecord(static_cast<uint32_t>(a), group).box.maxX;
        if (oneRow && gridRecord(row, group).length > 0 && gridRecord(row, c).length > 0) {
          const QeParseNode* left = chosenNode[row * C + groupColumn[row]];
          const QeParseNode* right = chosenNode[row * C + c];
          if (left && right && (left->extraFlags & 0x2000) && (right->extraFlags & 0x1000)) d += s * P[165];
        }
        const int32_t distance = std::abs(a - b);
        if (distance < nearest) {
          nearest = distance;
          sum = d;
          count = 1;
        } else if (distance == nearest) {
          sum += d;
          ++count;
        }
      }
      join = nearest == 0 && count > 0 && T > sum / static_cast<float>(count);
    }
    if (join) {
      buildGridSpans(group, static_cast<int32_t>(group), c);
    } else {
      ++group;
      buildGridSpans(group, -1, c);
    }
    for (uint32_t row = 0; row < n; ++row)
      if (chosenNode[row * C + c]) groupColumn[row] = c;
  }
  const uint32_t groups = C < 2 ? 1 : group + 1;

  // Second scoring over the merged grid.
  GridCells grid;
  const int32_t second =
      scoreGrid(context, cellSymbol, r->transitionModel, grammar, s, chart, G, groups, C, n, request->listFloor, grid, mapStart);
  if (second == -1) return finish(0);
  if (second < 0 || grid.count < 2) return finish(1);

  const float offset = oneRow ? -P[164] : P[164];
  bool ok = true;
  for (uint32_t k = 0; ok && k < chart->gridHeaps[second + static_cast<int32_t>(grid.count) - 1].count; ++k) {
    uint8_t picks[kMaxGrid];
    const float scoredCost = traceBack(chart->gridHeaps, picks, static_cast<uint32_t>(second), grid.count, k);
    const float cost = scoredCost + offset;
    if (!keepable(chart, request, cost)) continue;
    QeDerivation* d = insertDerivation(context, grammar, &chart->heaps[request->heap], cost, -1);
    if (!d) {
      ok = false;
      break;
    }
    d->label = -1;
    d->ruleTag = request->ruleTag;  // whole: its low byte alone could name another rule
    d->childCount = static_cast<uint8_t>(grid.count);
    std::vector<const QeParseNode*> nodes(grid.count);
    for (uint32_t p = 0; p < grid.count; ++p) {
      d->childLists[p] = grid.lists[p];
      d->childRanks[p] = picks[p];
      d->childRows[p] = grid.rows[p];
      d->childColumns[p] = grid.columns[p];
    }
    const int32_t nodeIndex = d->node;
    // The nodes of the picks, read after the insertion (the pool does not move while nothing is added).
    for (uint32_t p = 0; p < grid.count; ++p)
      nodes[p] = poolNode(g, chart->listEntries[chart->lists[grid.lists[p]].firstEntry + picks[p]].node);
    // FL / FR: smallest and largest group of row 0; LL / LR: of row n - 1 (the later of equal groups).
    int32_t FL = -1, FR = -1, LL = -1, LR = -1;
    const uint8_t lastRow = grid.rows[grid.count - 1];
    for (uint32_t p = 0; p < grid.count; ++p) {
      const auto i = static_cast<int32_t>(p);
      if (grid.rows[p] == grid.rows[0]) {
        if (FL < 0 || grid.columns[p] < grid.columns[FL]) FL = i;
        if (FR < 0 || grid.columns[p] >= grid.columns[FR]) FR = i;
      }
      if (grid.rows[p] == lastRow) {
        if (LL < 0 || grid.columns[p] < grid.columns[LL]) LL = i;
        if (LR < 0 || grid.columns[p] >= grid.columns[LR]) LR = i;
      }
    }
    float S0 = 0, S1 = 0;
    uint32_t flags = 0x10000;
    uint64_t hash = concatHash(910, 911, 1);
    uint32_t tokens = 2;
    int32_t rowSeen = -1;
    uint8_t previousGroup = 0;
    for (uint32_t p = 0; p < grid.count; ++p) {
      const QeParseNode& x = *nodes[p];
      S0 += x.sizeStats[0] + x.sizeStats[2];
      S1 += x.sizeStats[1] + x.sizeStats[3];
      if (grid.rows[p] == grid.rows[0]) flags |= x.extraFlags & 0x200;
      if (grid.rows[p] == lastRow) flags |= x.extraFlags & 0x100;
      if (grid.rows[p] != rowSeen) {
        rowSeen = grid.rows[p];
        previousGroup = 0;
        hash = concatHash(hash, 908, 1);
        ++tokens;
      }
      for (uint32_t m = previousGroup; m < grid.columns[p]; ++m) {
        hash = concatHash(hash, 909, 1);
        ++tokens;
      }
      previousGroup = grid.columns[p];
      hash = concatHash(hash, x.hash, x.tokenCount);
      tokens += x.tokenCount;
    }
    hash = concatHash(hash, 912, 1);
    ++tokens;
    const QeParseNode fl = *nodes[FL], fr = *nodes[FR], ll = *nodes[LL], lr = *nodes[LR];
    QeParseNode& node = clearNode(g, nodeIndex);
    node.sizeStats[0] = node.sizeStats[2] = S0;
    node.sizeStats[1] = node.sizeStats[3] = S1;
    if (oneRow) {
      std::memcpy(node.metricsA, ll.metricsA, sizeof node.metricsA);
      node.metricsB[0] = ll.metricsB[0];
      node.metricsB[1] = ll.metricsB[1];
      node.metricsB[2] = lr.metricsB[2];
      node.metricsB[3] = lr.metricsB[3];
    } else {
      const float a0 = ll.metricsA[0], a1 = ll.metricsA[1], b0 = ll.metricsB[0], b1 = ll.metricsB[1];
      const float metricsA[4] = {a0, a1, (a1 - a0) / (2 * s), (a0 - a1) / (2 * s)};
      const float metricsB[4] = {b0, b1, (b1 - b0) / (2 * s), (b0 - b1) / (2 * s)};
      std::memcpy(node.metricsA, metricsA, sizeof metricsA);
      std::memcpy(node.metricsB, metricsB, sizeof metricsB);
    }
    node.anchorX[0] = whole.box.minX;
    node.anchorX[1] = FLT_MAX;
    std::memcpy(node.metricsC, fr.metricsC, sizeof node.metricsC);
    node.extent[0] = fl.extent[0];
    node.extent[1] = fr.extent[1];
    node.extent[2] = ll.extent[2];
    node.extent[3] = lr.extent[3];
    node.extraFlags = flags;
    node.firstIndex = r->transitionModel ? fl.firstIndex : 0xFFFF;
    node.lastIndex = r->transitionModel ? lr.lastIndex : 0xFFFF;
    node.markFlags = oneRow ? 2 : 1;
    node.adjacency = 0xC00;
    node.hash = hash;
    node.tokenCount = static_cast<uint16_t>(std::min<uint32_t>(tokens, 0xFFFF));
  }
  return finish(ok ? 1 : 0);
}

}  // namespace math
