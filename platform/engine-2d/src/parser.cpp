// The stand-in's parse: one element per stroke or typed character, a character model over the knowledge's
// prototypes, derivation lists memoised by (symbol, member set), the rules' builds, and the best parse of
// the start symbol reported through the document's builder hooks.
#include <algorithm>
#include <string>
#include <cfloat>
#include <cmath>
#include <vector>

#include "common.h"
#include "parser.h"

namespace twod {
namespace {

constexpr uint32_t kHeapCapacity = 17;  // 16 derivations above the sentinel
constexpr uint32_t kListLimit = 16;
constexpr uint32_t kCharacterCandidates = 4;
constexpr int kResampled = 32;
// Cost of a unit of mean point distance (shapes are scaled into the unit box).
constexpr float kShapeWeight = 10.0f;

const Qe2DGrammarRecognitionMethods* grammarMethods(void* grammar) {
  return methodsOf<Qe2DGrammarRecognitionMethods>(grammar);
}

bool isIdentity(Context* c, void* rule) { return services(c)->objects->isInstanceOf(c, rule, QE_2DIdentityRule); }
bool isLabels(Context* c, void* rule) { return services(c)->objects->isInstanceOf(c, rule, QE_2DTerminalLabels); }
bool isRule(Context* c, void* rule) { return services(c)->objects->isInstanceOf(c, rule, QE_2DRule); }

QeBoundingBox emptyBox() { return {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX}; }
void widen(QeBoundingBox& b, const QeBoundingBox& o) {
  b.minX = std::min(b.minX, o.minX);
  b.minY = std::min(b.minY, o.minY);
  b.maxX = std::max(b.maxX, o.maxX);
  b.maxY = std::max(b.maxY, o.maxY);
}

// Points resampled to n along their path, then moved and scaled into the unit box (aspect kept).
std::vector<Qe2DPoint> normalised(const std::vector<std::vector<Qe2DPoint>>& strokes) {
  std::vector<Qe2DPoint> path;
  for (const auto& s : strokes) path.insert(path.end(), s.begin(), s.end());
  std::vector<Qe2DPoint> out;
  if (path.empty()) return out;
  double length = 0;
  for (size_t i = 1; i < path.size(); ++i) length += std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y);
  if (length <= 0 || path.size() == 1) {
    out.assign(kResampled, path[0]);
  } else {
    const double step = length / (kResampled - 1);
    out.push_back(path[0]);
    double walked = 0, next = step;
    for (size_t i = 1; i < path.size() && static_cast<int>(out.size()) < kResampled; ++i) {
      const double d = std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y);
      while (d > 0 && walked + d >= next && static_cast<int>(out.size()) < kResampled) {
        const double t = (next - walked) / d;
        out.push_back({static_cast<float>(path[i - 1].x + t * (path[i].x - path[i - 1].x)),
                       static_cast<float>(path[i - 1].y + t * (path[i].y - path[i - 1].y))});
        next += step;
      }
      walked += d;
    }
    while (static_cast<int>(out.size()) < kResampled) out.push_back(path.back());
  }
  QeBoundingBox box = emptyBox();
  for (const Qe2DPoint& p : out) widen(box, {p.x, p.y, p.x, p.y});
  const float size = std::max({box.maxX - box.minX, box.maxY - box.minY, 1e-6f});
  const float cx = (box.minX + box.maxX) / 2, cy = (box.minY + box.maxY) / 2;
  for (Qe2DPoint& p : out) p = {(p.x - cx) / size, (p.y - cy) / size};
  return out;
}

float meanDistance(const std::vector<Qe2DPoint>& a, const std::vector<Qe2DPoint>& b) {
  if (a.size() != b.size() || a.empty()) return FLT_MAX;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::hypot(a[i].x - b[i].x, a[i].y - b[i].y);
  return static_cast<float>(sum / static_cast<double>(a.size()));
}

}  // namespace

Parse::~Parse() {
  Context* c = context;
  release(c, chart.spans);
  release(c, chart.memberBits);
  release(c, chart.markBits);
  release(c, chart.order);
  for (uint32_t i = 0; i < heapSlots; ++i) release(c, chart.heaps[i].items);
  release(c, chart.heaps);
  release(c, chart.listEntries);
  release(c, chart.lists);
  release(c, chart.boxList);
  release(c, chart.gapValues);
  release(c, chart.groupIndices);
  release(c, chart.listMemberBits);
  // Every slot of the grid heap array has its block once the table scoring grew it (null until then).
  for (uint32_t i = 0; i < chart.gridHeapCapacity; ++i) release(c, chart.gridHeaps[i].entries);
  release(c, chart.gridHeaps);
  release(c, input.elements);
}

bool Parse::addSpan(const std::vector<int32_t>& members, int32_t* index) {
  const uint32_t words = chart.memberWords;
  if (!grow(context, chart.spans, chart.spanCapacity, uint64_t{chart.spanCount} + 1) ||
      !grow(context, chart.memberBits, chart.memberBitsCapacity, uint64_t{chart.memberBitsUsed} + words))
    return false;
  QeSpanRecord& span = chart.spans[chart.spanCount];
  span.memberOffset = static_cast<int32_t>(chart.memberBitsUsed);
  for (int32_t& o : span.orderingFirst) o = -1;
  std::memset(chart.memberBits + chart.memberBitsUsed, 0, words * 4);
  span.box = emptyBox();
  span.separator = 0;
  for (int32_t e : members) {
    chart.memberBits[chart.memberBitsUsed + (e >> 5)] |= 1u << (e & 31);
    widen(span.box, input.elements[e].box);
  }
  span.length = static_cast<int32_t>(members.size());
  chart.memberBitsUsed += words;
  *index = static_cast<int32_t>(chart.spanCount++);
  return true;
}

std::vector<int32_t> Parse::membersOf(int32_t span) const {
  std::vector<int32_t> out;
  const uint32_t* bits = chart.memberBits + chart.spans[span].memberOffset;
  for (uint32_t e = 0; e < input.elementCount; ++e)
    if (bits[e >> 5] & (1u << (e & 31))) out.push_back(static_cast<int32_t>(e));
  return out;
}

// Candidates of a label list over the span's elements: a typed character offers its own label at cost 0,
// ink the labels of the nearest prototypes.
bool Parse::characterEntries(int32_t span, const Qe2DTerminalLabels* labels, uint32_t position,
                             std::vector<Candidate>& out) {
  const std::vector<int32_t> members = membersOf(span);
  // The parse fixture has no character model: only its seeded lists give leaves.
  if (!knowledge || elements.empty()) return true;
  if (members.empty() || members.size() > input.maxElementsPerSymbol || !labels->indices) return true;
  std::vector<std::pair<float, int32_t>> scored;  // cost, label
  const Element& first = elements[members[0]];
  if (first.character >= 0) {
    if (members.size() != 1) return true;
    scored.push_back({0.0f, first.label});
  } else {
    std::vector<std::vector<Qe2DPoint>> strokes;
    for (int32_t m : members) {
      if (elements[m].character >= 0) return true;
      strokes.push_back(elements[m].points);
    }
    const std::vector<Qe2DPoint> ink = normalised(strokes);
    for (uint32_t p = 0; p < knowledge->prototypeCount; ++p) {
      const Qe2DPrototype& proto = knowledge->prototypes[p];
      std::vector<Qe2DPoint> points(proto.points, proto.points + proto.pointCount);
      const float d = kShapeWeight * meanDistance(ink, normalised({points}));
      bool found = false;
      for (auto& s : scored)
        if (s.second == proto.label) {
          s.first = std::min(s.first, d);
          found = true;
        }
      if (!found) scored.push_back({d, proto.label});
    }
  }
  std::sort(scored.begin(), scored.end());
  uint32_t kept = 0;
  const auto* methods = grammarMethods(grammar);
  for (const auto& [cost, label] : scored) {
    if (kept == kCharacterCandidates) break;
    bool listed = false;
    for (uint32_t i = 0; i < labels->count; ++i) listed = listed || labels->indices[i] == label;
    if (!listed || label < 0 || static_cast<uint32_t>(label) >= knowledge->labelCount) continue;
    const int32_t node = methods->newNode(context, grammar);
    if (node < 0) return false;
    const uint8_t sizeClass = knowledge->sizeClasses[2 * label];
    float metrics[2] = {0.0f, 1.0f};
    if (sizeClass != 0xFF && sizeClass < knowledge->sizeEntryCount) {
      metrics[0] = knowledge->sizeEntries[2 * sizeClass];
      metrics[1] = knowledge->sizeEntries[2 * sizeClass + 1];
    }
    methods->initLeafNode(context, grammar, node, &chart.spans[span].box, label, knowledge->labelFlags[label], metrics,
                          0xC00);
    Candidate c;
    c.cost = cost;
    c.node = node;
    c.label = label;
    c.info.rule = nullptr;
    c.info.position = position;
    c.info.members = members;
    out.push_back(c);
    ++kept;
  }
  return true;
}

// The span's elements in ordering k, appended to the chart's order when the span has none yet: 0 box centre
// x, 1 centre y, 2 x + y, 3 x - y, 4 min x, 18 element id (writing order); 17 and 19 as 0. Ties by id.
bool Parse::ensureOrdering(int32_t span, int k) {
  // A run is kept while it still holds exactly the span's members: rules grow their records in place, and
  // an ordering built for an earlier state of a record must not outlive it.
  const QeSpanRecord& record = chart.spans[span];
  if (record.orderingFirst[k] >= 0 && record.length >= 0 &&
      static_cast<uint64_t>(record.orderingFirst[k]) + static_cast<uint64_t>(record.length) <= orderCount) {
    const uint32_t* bits = chart.memberBits + record.memberOffset;
    uint32_t members = 0;
    for (uint32_t w = 0; w < chart.memberWords; ++w) members += static_cast<uint32_t>(__builtin_popcount(bits[w]));
    bool same = members == static_cast<uint32_t>(record.length);
    for (int32_t i = 0; same && i < record.length; ++i) {
      const int32_t e = chart.order[record.orderingFirst[k] + i];
      same = e >= 0 && static_cast<uint32_t>(e) < input.elementCount && (bits[e >> 5] & (1u << (e & 31)));
    }
    if (same) return true;
  }
  std::vector<int32_t> members = membersOf(span);
  auto key = [&](int32_t e) -> float {
    const QeBoundingBox& b = input.elements[e].box;
    const float cx = (b.minX + b.maxX) / 2, cy = (b.minY + b.maxY) / 2;
    switch (k) {
      case 1: return cy;
      case 2: return cx + cy;
      case 3: return cx - cy;
      case 4: return b.minX;
      case 18: return static_cast<float>(e);
      default: return cx;
    }
  };
  std::stable_sort(members.begin(), members.end(), [&](int32_t a, int32_t b) { return key(a) < key(b); });
  if (!grow(context, chart.order, orderCapacity, uint64_t{orderCount} + members.size())) return false;
  std::copy(members.begin(), members.end(), chart.order + orderCount);
  chart.spans[span].orderingFirst[k] = static_cast<int32_t>(orderCount);
  chart.spans[span].length = static_cast<int32_t>(members.size());
  orderCount += static_cast<uint32_t>(members.size());
  return true;
}

bool Parse::ruleEntries(int32_t span, void* rule, uint32_t position, int32_t listFloor, float scale,
                        std::vector<Candidate>& out) {
  const auto* protocol = methodsOf<Qe2DRuleProtocol>(rule);
  if (!protocol->build) return true;
  const uint32_t relations = protocol->relationFlags ? protocol->relationFlags(context, rule) : 0;
  for (int k = 0; k < 20; ++k)
    if ((relations & (1u << k)) && !ensureOrdering(span, k)) return false;
  if (heapCount == heapSlots) {
    if (!grow(context, chart.heaps, heapCapacity, uint64_t{heapSlots} + 1)) return false;
    QeDerivationHeap& slot = chart.heaps[heapSlots];
    slot = {};
    if (!grow(context, slot.items, slot.capacity, kHeapCapacity)) return false;
    ++heapSlots;
  }
  QeDerivationHeap& fresh = chart.heaps[heapCount];
  fresh.items[0].cost = FLT_MAX;
  fresh.count = 0;
  const uint32_t heap = heapCount++;
  const QeParseRequest request = {span,      static_cast<int32_t>(heap), static_cast<int32_t>(position), scale,
                                  listFloor, termConstraint,             structureConstraint};
  const int32_t ok = protocol->build(context, rule, grammar, &chart, &request);
  const QeDerivationHeap& h = chart.heaps[heap];
  for (uint32_t i = 1; i <= h.count; ++i) {
    const QeDerivation& d = h.items[i];
    Candidate c;
    c.cost = d.cost;
    c.node = d.node;
    c.label = d.label;
    c.info.rule = rule;
    c.info.position = position;
    bool grid = false;
    for (uint8_t k = 0; k < d.childCount; ++k) {
      c.info.children.push_back({d.childLists[k], d.childRanks[k]});
      grid = grid || d.childRows[k] || d.childColumns[k];
    }
    for (uint8_t k = 0; grid && k < d.childCount; ++k) c.info.cells.push_back({d.childRows[k], d.childColumns[k]});
    out.push_back(c);
  }
  // The heap's slot stays for the next request; its items are kept.
  chart.heaps[heap].count = 0;
  --heapCount;
  return ok != 0;
}

int32_t Parse::derivationList(int32_t symbol, int32_t span, int32_t listFloor, float scale) {
  const int32_t none = listFloor < -1 ? listFloor : -2;
  if (symbol < 0 || static_cast<uint32_t>(symbol) >= grammar->symbolCount || span < 0 ||
      static_cast<uint32_t>(span) >= chart.spanCount) {
    report(context, QE_INVALID_ARGUMENT);
    return -1;
  }
  bool known = false;
  const size_t memo = memoOf(symbol, span, none, &known);
  if (memo == SIZE_MAX) return -1;
  if (known) return memos[memo].state == 0 || memos[memo].list < 0 ? none : memos[memo].list;

  std::vector<Candidate> found;
  const Qe2DGrammarSymbol& s = grammar->symbols[symbol];
  const auto* methods = grammarMethods(grammar);
  for (uint32_t r = 0; r < s.ruleCount; ++r) {
    void* rule = s.rules[r];
    if (isLabels(context, rule)) {
      if (!characterEntries(span, static_cast<const Qe2DTerminalLabels*>(rule), r, found)) return -1;
    } else if (isIdentity(context, rule)) {
      const int32_t child = static_cast<const Qe2DIdentityRule*>(rule)->child;
      const int32_t list = derivationList(child, span, listFloor, scale);
      if (list == -1) return -1;
      if (list <= listFloor || list < 0) continue;
      const QeListHeader header = chart.lists[list];
      for (uint32_t j = 0; j < header.entryCount; ++j) {
        const QeListEntry& e = chart.listEntries[header.firstEntry + j];
        if (!methods->acquireNode(context, grammar, e.node)) return -1;
        Candidate c;
        c.cost = e.cost;
        c.node = e.node;
        c.label = static_cast<int16_t>(e.label);
        c.info.rule = rule;
        c.info.position = r;
        c.info.children.push_back({list, static_cast<uint8_t>(j)});
        found.push_back(c);
      }
    } else if (isRule(context, rule)) {
      if (!ruleEntries(span, rule, r, listFloor, scale, found)) return -1;
    }
  }
  return storeList(symbol, memo, found, none);
}

bool Parse::addMemo(int32_t symbol, const uint32_t* set, uint8_t state, int32_t list) {
  const uint32_t words = chart.memberWords;
  if (!grow(context, chart.listMemberBits, chart.listMemberBitsCapacity, uint64_t{chart.listMemberBitsUsed} + words))
    return false;
  std::memcpy(chart.listMemberBits + chart.listMemberBitsUsed, set, words * sizeof(uint32_t));
  memos.push_back({symbol, chart.listMemberBitsUsed, state, list});
  chart.listMemberBitsUsed += words;
  return true;
}

size_t Parse::memoOf(int32_t symbol, int32_t span, int32_t none, bool* found) {
  const uint32_t words = chart.memberWords;
  const uint32_t* set = chart.memberBits + chart.spans[span].memberOffset;
  for (size_t i = 0; i < memos.size(); ++i)
    if (memos[i].symbol == symbol && std::equal(set, set + words, chart.listMemberBits + memos[i].offset)) {
      *found = true;
      return i;  // "none" is the asking request's floor
    }
  *found = false;
  if (!addMemo(symbol, set, 0, none)) return SIZE_MAX;
  return memos.size() - 1;
}

int32_t Parse::characterList(int32_t span, int32_t listFloor) {
  const int32_t none = listFloor < -1 ? listFloor : -2;
  if (span < 0 || static_cast<uint32_t>(span) >= chart.spanCount) {
    report(context, QE_INVALID_ARGUMENT);
    return -1;
  }
  bool known = false;
  const size_t memo = memoOf(QE_2D_CHARACTER_LIST, span, none, &known);
  if (memo == SIZE_MAX) return -1;
  if (known) return memos[memo].state == 0 || memos[memo].list < 0 ? none : memos[memo].list;
  std::vector<Candidate> found;
  if (knowledge) {
    std::vector<uint16_t> every(knowledge->labelCount);
    for (uint32_t i = 0; i < knowledge->labelCount; ++i) every[i] = static_cast<uint16_t>(i);
    Qe2DTerminalLabels all{};
    all.count = knowledge->labelCount;
    all.indices = every.data();
    if (!characterEntries(span, &all, 0, found)) return -1;
  }
  return storeList(QE_2D_CHARACTER_LIST, memo, found, none);
}

int32_t Parse::storeList(int32_t symbol, size_t memo, std::vector<Candidate>& found, int32_t none) {
  const auto* methods = grammarMethods(grammar);
  std::stable_sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) { return a.cost < b.cost; });
  while (found.size() > kListLimit) {
    methods->releaseNode(context, grammar, found.back().node);
    found.pop_back();
  }
  if (found.empty()) {
    memos[memo].state = 1;
    return none;
  }
  const uint32_t first = listEntryCount;
  if (!grow(context, chart.listEntries, listEntryCapacity, uint64_t{listEntryCount} + found.size()) ||
      !grow(context, chart.lists, listCapacity, uint64_t{listCount} + 1))
    return -1;
  for (const Candidate& c : found) {
    QeListEntry& e = chart.listEntries[listEntryCount++];
    e.cost = c.cost;
    e.node = c.node;
    e.label = static_cast<uint16_t>(c.label);
    e.reserved = 0;
    e.baseWords[0] = static_cast<int32_t>(c.info.position);
    e.baseWords[1] = static_cast<int32_t>(infos.size());
    infos.push_back(c.info);
  }
  const int32_t list = static_cast<int32_t>(listCount++);
  chart.lists[list] = {{symbol, static_cast<int32_t>(memos[memo].offset)}, static_cast<uint32_t>(found.size()), first};
  memos[memo].state = 1;
  memos[memo].list = list;
  return list;
}

}  // namespace twod

namespace twod {
namespace {

constexpr int kMaxReportDepth = 512;

QeNameDescriptor describe(const QeTextBuffer& text) {
  return {textOf(text), static_cast<int32_t>(text.length), 0};
}

bool reportRule(Parse& p, void* document, const EntryInfo& info, int depth);

bool reportEntry(Parse& p, void* document, int32_t list, uint32_t rank, int depth) {
  if (depth > kMaxReportDepth) {
    report(p.context, QE_LIMIT_EXCEEDED);
    return false;
  }
  Context* c = p.context;
  const auto* hooks = methodsOf<Qe2DDocumentMethods>(document);
  const QeListHeader header = p.chart.lists[list];
  const QeListEntry entry = p.chart.listEntries[header.firstEntry + rank];
  const EntryInfo info = p.infos[static_cast<size_t>(entry.baseWords[1])];
  if (header.baseWords[0] < 0 || static_cast<uint32_t>(header.baseWords[0]) >= p.grammar->symbolCount) {
    report(c, QE_INVALID_STATE);  // a character list is reported by the terminal that holds it
    return false;
  }
  const Qe2DGrammarSymbol& symbol = p.grammar->symbols[header.baseWords[0]];
  const QeNameDescriptor name = describe(symbol.name);
  auto rangesOf = [&](const EntryInfo& of) {
    std::vector<QeInputRange> ranges;
    for (int32_t m : of.members) {
      const Element& e = p.elements[m];
      ranges.push_back({e.component, 0.0f, e.character >= 0 ? 3.0f : static_cast<float>(e.points.size() - 1)});
    }
    return ranges;
  };
  auto labelOf = [&](const QeListEntry& e) {
    const QeTextBuffer& text = p.knowledge->labels[e.label];
    return QeLabelText{textOf(text), static_cast<int32_t>(text.length)};
  };
  if (!info.rule) {
    if (!hooks->beginTerminal(c, document, &name, 0)) return false;
    const QeLabelText label = labelOf(entry);
    const std::vector<QeInputRange> ranges = rangesOf(info);
    const QeInputRangeSpan span = {ranges.data(), static_cast<int32_t>(ranges.size())};
    return hooks->addCandidate(c, document, &label, entry.cost, entry.cost) &&
           hooks->addCandidateCharacter(c, document, &label, &span, 0, 0) && hooks->endTerminal(c, document);
  }
  // A label of several characters (every child a character list): one terminal, a character per child.
  bool characters = !info.children.empty();
  for (const auto& [childList, childRank] : info.children)
    characters = characters && p.chart.lists[childList].baseWords[0] == QE_2D_CHARACTER_LIST;
  if (characters) {
    std::string word;
    std::vector<std::pair<QeListEntry, EntryInfo>> parts;
    for (const auto& [childList, childRank] : info.children) {
      const QeListEntry e = p.chart.listEntries[p.chart.lists[childList].firstEntry + childRank];
      parts.push_back({e, p.infos[static_cast<size_t>(e.baseWords[1])]});
      const QeLabelText l = labelOf(e);
      word.append(l.characters, static_cast<size_t>(l.length));
    }
    const QeLabelText whole = {word.c_str(), static_cast<int32_t>(word.size())};
    if (!hooks->beginTerminal(c, document, &name, 0) || !hooks->addCandidate(c, document, &whole, entry.cost, entry.cost))
      return false;
    for (const auto& [e, of] : parts) {
      const QeLabelText l = labelOf(e);
      const std::vector<QeInputRange> ranges = rangesOf(of);
      const QeInputRangeSpan span = {ranges.data(), static_cast<int32_t>(ranges.size())};
      if (!hooks->addCandidateCharacter(c, document, &l, &span, 0, 0)) return false;
    }
    return hooks->endTerminal(c, document) != 0;
  }
  return hooks->beginNonTerminal(c, document, &name) && reportRule(p, document, info, depth) &&
         hooks->endNonTerminal(c, document);
}

// A grid: a table rule of rows x groups over one non-terminal whose identity rule holds the positions.
bool reportGrid(Parse& p, void* document, const EntryInfo& info, int depth) {
  const auto* hooks = methodsOf<Qe2DDocumentMethods>(document);
  const QeNameDescriptor ruleName = describe(static_cast<const Qe2DRule*>(info.rule)->name);
  int32_t rows = 0, groups = 0;
  for (const auto& [row, column] : info.cells) {
    rows = std::max(rows, row + 1);
    groups = std::max(groups, column + 1);
  }
  static constexpr QeNameDescriptor kCells = {"table cells", 11, 0};
  static constexpr QeNameDescriptor kIdentity = {"identity", 8, 0};
  p.reported.push_back({info.rule, info.cells});
  if (!hooks->beginTableRule(p.context, document, &ruleName, rows, groups) ||
      !hooks->beginNonTerminal(p.context, document, &kCells))
    return false;
  p.reported.push_back({nullptr, {}});
  if (!hooks->beginRule(p.context, document, &kIdentity)) return false;
  for (const auto& [childList, childRank] : info.children)
    if (!reportEntry(p, document, childList, childRank, depth + 1)) return false;
  return hooks->endRule(p.context, document) && hooks->endNonTerminal(p.context, document) &&
         hooks->endTableRule(p.context, document);
}

bool reportRule(Parse& p, void* document, const EntryInfo& info, int depth) {
  if (!info.cells.empty()) return reportGrid(p, document, info, depth);
  const auto* hooks = methodsOf<Qe2DDocumentMethods>(document);
  const QeNameDescriptor ruleName = describe(static_cast<const Qe2DRule*>(info.rule)->name);
  p.reported.push_back({info.rule, {}});
  if (!hooks->beginRule(p.context, document, &ruleName)) return false;
  for (const auto& [childList, childRank] : info.children)
    if (!reportEntry(p, document, childList, childRank, depth + 1)) return false;
  return hooks->endRule(p.context, document) != 0;
}

constexpr uint32_t kInterpretations = 4;

// The root: a terminal's best entry, or a non-terminal holding the best entries as its interpretations.
bool reportRoot(Parse& p, void* document, int32_t list, std::vector<float>& costs) {
  const QeListHeader header = p.chart.lists[list];
  const Qe2DGrammarSymbol& symbol = p.grammar->symbols[header.baseWords[0]];
  if (symbol.kind == 0) {
    costs.push_back(p.chart.listEntries[header.firstEntry].cost);
    return reportEntry(p, document, list, 0, 0);
  }
  const auto* hooks = methodsOf<Qe2DDocumentMethods>(document);
  const QeNameDescriptor name = describe(symbol.name);
  if (!hooks->beginNonTerminal(p.context, document, &name)) return false;
  for (uint32_t k = 0; k < header.entryCount && k < kInterpretations; ++k) {
    const QeListEntry entry = p.chart.listEntries[header.firstEntry + k];
    const EntryInfo info = p.infos[static_cast<size_t>(entry.baseWords[1])];
    if (!info.rule) continue;
    if (!reportRule(p, document, info, 1)) return false;
    costs.push_back(entry.cost);
  }
  return hooks->endNonTerminal(p.context, document) != 0;
}

// Rule nodes of the built tree in the order they were begun (children after their parent).
void ruleNodes(Context* c, void* node, std::vector<void*>& out, int depth) {
  if (!node || depth > kMaxReportDepth) return;
  if (services(c)->objects->isInstanceOf(c, node, QE_2DNonTerminalNode)) {
    const auto* n = static_cast<const Qe2DNonTerminalNode*>(node);
    for (uint32_t i = 0; i < n->candidateCount; ++i) ruleNodes(c, n->candidates[i], out, depth + 1);
  } else if (services(c)->objects->isInstanceOf(c, node, QE_2DRuleNode)) {
    out.push_back(node);
    const auto* r = static_cast<const Qe2DRuleNode*>(node);
    for (uint32_t i = 0; i < r->childCount; ++i) ruleNodes(c, r->children[i], out, depth + 1);
  }
}

// Every node of a subtree takes the grid position.
void placeSubtree(Parse& p, void* node, int32_t column, int32_t row, int depth) {
  Context* c = p.context;
  if (!node || depth > kMaxReportDepth) return;
  grammarMethods(p.grammar)->setCellPosition(c, p.grammar, node, column, row);
  if (services(c)->objects->isInstanceOf(c, node, QE_2DNonTerminalNode)) {
    const auto* n = static_cast<const Qe2DNonTerminalNode*>(node);
    for (uint32_t i = 0; i < n->candidateCount; ++i) placeSubtree(p, n->candidates[i], column, row, depth + 1);
  } else if (services(c)->objects->isInstanceOf(c, node, QE_2DRuleNode)) {
    const auto* r = static_cast<const Qe2DRuleNode*>(node);
    for (uint32_t i = 0; i < r->childCount; ++i) placeSubtree(p, r->children[i], column, row, depth + 1);
  }
}

// Cell spans from the rules that made the rule nodes, then the grid positions of the tables' cells.
void placeCells(Parse& p, void* tree) {
  Context* c = p.context;
  std::vector<void*> nodes;
  ruleNodes(c, tree, nodes, 0);
  if (nodes.size() != p.reported.size()) return;  // not the tree that was reported
  const auto* methods = grammarMethods(p.grammar);
  for (size_t i = 0; i < nodes.size(); ++i)
    if (p.reported[i].first) methods->setCellSpanFromRule(c, p.grammar, p.reported[i].first, nodes[i]);
  for (size_t i = 0; i < nodes.size(); ++i) {
    const auto& cells = p.reported[i].second;
    if (cells.empty()) continue;
    const auto* table = static_cast<const Qe2DRuleNode*>(nodes[i]);
    const auto* body = table->childCount ? static_cast<const Qe2DNonTerminalNode*>(table->children[0]) : nullptr;
    const auto* identity = body && body->candidateCount ? static_cast<const Qe2DRuleNode*>(body->candidates[0]) : nullptr;
    if (!identity) continue;
    for (uint32_t k = 0; k < identity->childCount && k < cells.size(); ++k)
      placeSubtree(p, identity->children[k], cells[k].second, cells[k].first, 0);
  }
}

// The knowledge's extensions over the root's interpretations (which they may re-order; the first is then
// selected), then the analysis of the result.
bool finishResult(Parse& p, void* document, const std::vector<float>& costs) {
  Context* c = p.context;
  auto* doc = static_cast<Qe2DDocument*>(document);
  std::vector<int32_t> strokes(doc->componentCount, -1);
  std::vector<QeBoundingBox> boxes(doc->componentCount, emptyBox());
  for (uint32_t i = 0; i < doc->componentCount; ++i) {
    const Qe2DComponent& component = doc->components[i];
    if (component.characterIndex >= 0) {
      const Qe2DCharacter& ch = doc->characters[component.characterIndex];
      boxes[i] = {ch.x, ch.y, ch.x + ch.width, ch.y + ch.height};
    } else {
      strokes[i] = component.strokeIndex;
      const int32_t first = component.strokeIndex > 0 ? doc->strokes.strokeEnds[component.strokeIndex - 1] : 0;
      for (int32_t k = first; k < doc->strokes.strokeEnds[component.strokeIndex]; ++k)
        widen(boxes[i], {doc->strokes.points[k].x, doc->strokes.points[k].y, doc->strokes.points[k].x,
                         doc->strokes.points[k].y});
    }
  }
  const Qe2DRecognitionContext recognition = {&doc->strokes, strokes.data(), boxes.data(), doc->componentCount, 0.0f};
  std::vector<Qe2DInterpretation> items;
  auto* root = static_cast<Qe2DNonTerminalNode*>(doc->parseTree);
  const bool rooted = root && services(c)->objects->isInstanceOf(c, root, QE_2DNonTerminalNode) &&
                      root->candidateCount == costs.size();
  if (rooted)
    for (uint32_t i = 0; i < root->candidateCount; ++i) {
      items.push_back({root->candidates[i], costs[i]});
      static_cast<Qe2DRuleNode*>(root->candidates[i])->score = costs[i];
    }
  Qe2DRescoreRequest request = {p.knowledge, items.data(), static_cast<uint32_t>(items.size())};
  for (uint32_t k = 0; k < p.knowledge->componentCount; ++k) {
    void* extension = p.knowledge->components[k];
    if (!services(c)->objects->isInstanceOf(c, extension, QE_2DRecognitionExtension)) continue;
    if (!methodsOf<Qe2DExtensionMethods>(extension)->run(c, extension, &request, nullptr, document, &recognition))
      return false;
  }
  if (rooted) {
    for (uint32_t i = 0; i < items.size(); ++i) {
      root->candidates[i] = items[i].node;
      static_cast<Qe2DRuleNode*>(items[i].node)->score = items[i].cost;
    }
    root->selected = items.empty() ? -1 : 0;
  }
  const auto* hooks = methodsOf<Qe2DDocumentMethods>(document);
  return hooks->analyseResult(c, document, const_cast<Qe2DRecognitionContext*>(&recognition)) != 0;
}

bool collectElements(Parse& p, const Qe2DDocument* doc) {
  const auto* alphabet = methodsOf<Qe2DKnowledgeMethods>(p.knowledge);
  for (uint32_t i = 0; i < doc->componentCount; ++i) {
    if (!(doc->live.items && (i >> 5) < doc->live.count && (doc->live.items[i >> 5] & (1u << (i & 31))))) continue;
    const Qe2DComponent& component = doc->components[i];
    Element e{static_cast<int32_t>(i), component.characterIndex, 0xFFFF, {}};
    QeBoundingBox box = emptyBox();
    if (component.characterIndex >= 0) {
      const Qe2DCharacter& ch = doc->characters[component.characterIndex];
      e.label = alphabet->indexOfLabel(p.context, p.knowledge, textOf(ch.label), static_cast<int32_t>(ch.label.length));
      box = {ch.x, ch.y, ch.x + ch.width, ch.y + ch.height};
    } else {
      const int32_t stroke = component.strokeIndex;
      const int32_t first = stroke > 0 ? doc->strokes.strokeEnds[stroke - 1] : 0;
      const int32_t end = doc->strokes.strokeEnds[stroke];
      for (int32_t k = first; k < end; ++k) {
        const Qe2DPoint& pt = doc->strokes.points[k];
        e.points.push_back(pt);
        widen(box, {pt.x, pt.y, pt.x, pt.y});
      }
      if (e.points.empty()) continue;
    }
    if (!grow(p.context, p.input.elements, p.elementCapacity, uint64_t{p.input.elementCount} + 1)) return false;
    p.input.elements[p.input.elementCount++] = {1, box};
    p.elements.push_back(std::move(e));
  }
  return true;
}

}  // namespace

int32_t runParse(Context* context, void* grammarObject, void* knowledgeObject, void* document, Qe2DProgressFn progress,
                 void* user) {
  Parse p;
  p.context = context;
  p.grammar = static_cast<Qe2DGrammar*>(grammarObject);
  p.knowledge = static_cast<Qe2DKnowledge*>(knowledgeObject);
  if (p.grammar->startSymbol < 0) {
    report(context, QE_INVALID_STATE);
    return 0;
  }
  if (!collectElements(p, static_cast<const Qe2DDocument*>(document))) return 0;
  const uint32_t n = p.input.elementCount;
  if (progress && !progress(0, n, user)) return 0;
  if (n == 0) return 1;

  p.input.maxElementsPerSymbol = p.knowledge->maxElementsPerSymbol ? p.knowledge->maxElementsPerSymbol : 1;
  p.chart.memberWords = (n + 31) >> 5;
  p.chart.rankSumLimit = 2 * kListLimit;
  if (!grow(context, p.chart.order, p.orderCapacity, n)) return 0;
  p.orderCount = n;
  std::vector<int32_t> all(n);
  float heights = 0;
  for (uint32_t i = 0; i < n; ++i) {
    all[i] = static_cast<int32_t>(i);
    heights += p.input.elements[i].box.maxY - p.input.elements[i].box.minY;
  }
  // Writing order along x: box centres, ties by element id.
  std::vector<int32_t> order = all;
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    const QeBoundingBox& x = p.input.elements[a].box;
    const QeBoundingBox& y = p.input.elements[b].box;
    return (x.minX + x.maxX) < (y.minX + y.maxX);
  });
  std::copy(order.begin(), order.end(), p.chart.order);
  float scale = std::max(1.0f, heights / static_cast<float>(n));

  // The knowledge's input stages, in order; a scale they give replaces the mean height.
  const auto* doc = static_cast<const Qe2DDocument*>(document);
  std::vector<QeBoundingBox> typed;
  for (uint32_t i = 0; i < doc->componentCount; ++i) {
    const int32_t c = doc->components[i].characterIndex;
    if (c < 0 || !(doc->live.items && (i >> 5) < doc->live.count && (doc->live.items[i >> 5] & (1u << (i & 31)))))
      continue;
    const Qe2DCharacter& ch = doc->characters[c];
    typed.push_back({ch.x, ch.y, ch.x + ch.width, ch.y + ch.height});
  }
  p.input.strokes = &doc->strokes;
  p.input.typedBoxes = typed.data();
  p.input.typedCount = static_cast<uint32_t>(typed.size());
  // Stages may ask the character model for lists (segmentation): the parse answers them meanwhile. Their
  // lists and nodes go with the stages, since the grammar's new input empties the node pool.
  p.grammar->parse = &p;
  bool staged = true;
  for (uint32_t k = 0; staged && k < p.knowledge->componentCount; ++k) {
    void* stage = p.knowledge->components[k];
    if (!services(context)->objects->isInstanceOf(context, stage, QE_2DInputStage)) continue;
    const auto* stageMethods = methodsOf<Qe2DInputStageMethods>(stage);
    staged = (!stageMethods->bindAlphabet || stageMethods->bindAlphabet(context, stage, p.knowledge)) &&
             stageMethods->run(context, stage, p.grammar, &p.chart, p.knowledge, &p.input);
  }
  p.grammar->parse = nullptr;
  p.memos.clear();
  p.chart.listMemberBitsUsed = 0;
  p.infos.clear();
  p.listCount = p.listEntryCount = 0;
  p.input.segments = nullptr;
  p.input.segmentCount = 0;
  if (!staged) return 0;
  if (p.input.initialScale > 0) scale = p.input.initialScale;
  p.input.currentScale = scale;

  const auto* methods = grammarMethods(p.grammar);
  struct {
    void* words[11];
    float layout[226];
  } record{};
  record.words[2] = p.knowledge;
  if (p.knowledge->hasTransitionModel) record.words[10] = &p.knowledge->transitions;
  const void* layout = methodsOf<Qe2DKnowledgeMethods>(p.knowledge)->getLayoutParameters(context, p.knowledge);
  if (layout) std::memcpy(record.layout, layout, sizeof record.layout);
  if (!methods->base.prepare(context, p.grammar, record.words, nullptr, nullptr) ||
      !methods->base.beginInput(context, p.grammar, &p.chart, &p.input))
    return 0;
  for (uint32_t s = 0; s < p.grammar->symbolCount; ++s)
    for (uint32_t r = 0; r < p.grammar->symbols[s].ruleCount; ++r) {
      void* rule = p.grammar->symbols[s].rules[r];
      if (!isRule(context, rule) || isIdentity(context, rule)) continue;
      const auto* protocol = methodsOf<Qe2DRuleProtocol>(rule);
      if (protocol->setInput && !protocol->setInput(context, rule, &p.input)) return 0;
    }

  int32_t root = -1;
  if (!p.addSpan(all, &root)) return 0;
  p.chart.spans[root].orderingFirst[0] = 0;
  p.grammar->parse = &p;
  const int32_t list = p.derivationList(p.grammar->startSymbol, root, -2, scale);
  bool ok = list != -1;
  if (ok && list >= 0) {
    const Qe2DDocumentMethods* hooks = methodsOf<Qe2DDocumentMethods>(document);
    std::vector<float> costs;
    ok = hooks->resetBuild(context, document) && reportRoot(p, document, list, costs) &&
         kDocumentFunctions.adoptBuiltTree(context, document);
    if (ok) placeCells(p, static_cast<Qe2DDocument*>(document)->parseTree);
    ok = ok && finishResult(p, document, costs);
  }
  p.grammar->parse = nullptr;
  if (!ok) return 0;
  return progress && !progress(n, n, user) ? 0 : 1;
}

}  // namespace twod

namespace twod {

int32_t entryDerivation(Context* context, void* grammar, int32_t list, uint32_t rank, void** rule, int32_t* childLists,
                        uint8_t* childRanks, uint32_t capacity) {
  const Parse* p = grammar ? static_cast<const Parse*>(static_cast<Qe2DGrammar*>(grammar)->parse) : nullptr;
  if (!p || list < 0 || static_cast<uint32_t>(list) >= p->listCount || rank >= p->chart.lists[list].entryCount) {
    report(context, QE_INVALID_ARGUMENT);
    return -1;
  }
  const QeListEntry& entry = p->chart.listEntries[p->chart.lists[list].firstEntry + rank];
  const EntryInfo& info = p->infos[static_cast<size_t>(entry.baseWords[1])];
  if (rule) *rule = info.rule;
  for (uint32_t k = 0; k < info.children.size() && k < capacity; ++k) {
    if (childLists) childLists[k] = info.children[k].first;
    if (childRanks) childRanks[k] = info.children[k].second;
  }
  return static_cast<int32_t>(info.children.size());
}

// Seeds the memo with the fixture's lists, then derives the symbol over all elements.
int32_t parseFixture(Context* context, void* grammarObject, const Qe2DParseFixture* fixture, int32_t symbol,
                     Qe2DFixtureResult* out) {
  if (!fixture || !out || !fixture->elementCount || !fixture->alphabet) {
    report(context, QE_INVALID_ARGUMENT);
    return 0;
  }
  Parse p;
  p.context = context;
  p.grammar = static_cast<Qe2DGrammar*>(grammarObject);
  const uint32_t n = fixture->elementCount;
  if (!grow(context, p.input.elements, p.elementCapacity, n) || !grow(context, p.chart.order, p.orderCapacity, n))
    return 0;
  std::memcpy(p.input.elements, fixture->elements, n * sizeof(QeRecognitionElement));
  p.orderCount = n;
  p.input.elementCount = n;
  p.input.maxElementsPerSymbol = fixture->maxElementsPerSymbol;
  p.input.constraints = const_cast<QeStructureConstraint*>(fixture->constraints);
  p.input.constraintCount = fixture->constraintCount;
  p.input.termConstraints = fixture->termConstraints;
  p.input.termConstraintCount = fixture->termConstraintCount;
  p.termConstraint = fixture->termConstraint;
  p.structureConstraint = fixture->structureConstraint;
  p.chart.memberWords = (n + 31) >> 5;
  p.chart.rankSumLimit = fixture->rankSumLimit;
  std::vector<int32_t> all(n);
  for (uint32_t i = 0; i < n; ++i) all[i] = static_cast<int32_t>(i);
  std::vector<int32_t> order = all;
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    const QeBoundingBox& x = p.input.elements[a].box;
    const QeBoundingBox& y = p.input.elements[b].box;
    return (x.minX + x.maxX) < (y.minX + y.maxX);
  });
  std::copy(order.begin(), order.end(), p.chart.order);

  const auto* methods = grammarMethods(p.grammar);
  struct {
    void* words[11];
    float layout[226];
  } record{};
  record.words[2] = fixture->alphabet;
  record.words[10] = const_cast<QeTransitionModel*>(fixture->transitionModel);
  if (fixture->layout) std::memcpy(record.layout, fixture->layout, sizeof record.layout);
  if (!methods->base.prepare(context, p.grammar, record.words, nullptr, nullptr) ||
      !methods->base.beginInput(context, p.grammar, &p.chart, &p.input))
    return 0;
  for (uint32_t s = 0; s < p.grammar->symbolCount; ++s)
    for (uint32_t r = 0; r < p.grammar->symbols[s].ruleCount; ++r) {
      void* rule = p.grammar->symbols[s].rules[r];
      if (!isRule(context, rule) || isIdentity(context, rule)) continue;
      const auto* protocol = methodsOf<Qe2DRuleProtocol>(rule);
      if (protocol->setInput && !protocol->setInput(context, rule, &p.input)) return 0;
    }

  for (uint32_t l = 0; l < fixture->listCount; ++l) {
    const Qe2DFixtureList& seeded = fixture->lists[l];
    std::vector<int32_t> members(seeded.elements, seeded.elements + seeded.elementCount);
    int32_t span = -1;
    if (!p.addSpan(members, &span)) return 0;
    const QeBoundingBox box = p.chart.spans[span].box;
    const size_t memo = p.memos.size();
    if (!p.addMemo(seeded.symbol, p.chart.memberBits + p.chart.spans[span].memberOffset, 1, -2)) return 0;
    // A seeded list without entries is no list, as the parser itself answers.
    if (seeded.entryCount == 0) continue;
    if (!grow(context, p.chart.listEntries, p.listEntryCapacity, uint64_t{p.listEntryCount} + seeded.entryCount) ||
        !grow(context, p.chart.lists, p.listCapacity, uint64_t{p.listCount} + 1))
      return 0;
    const uint32_t first = p.listEntryCount;
    for (uint32_t e = 0; e < seeded.entryCount; ++e) {
      const Qe2DFixtureEntry& fe = seeded.entries[e];
      const int32_t node = methods->newNode(context, p.grammar);
      if (node < 0) return 0;
      const float metrics[2] = {fe.a, fe.b};
      methods->initLeafNode(context, p.grammar, node, &box, fe.label, fe.extraFlags, metrics, fe.adjacency);
      EntryInfo info;
      info.members = members;
      QeListEntry& entry = p.chart.listEntries[p.listEntryCount++];
      entry = {fe.cost, node, static_cast<uint16_t>(fe.label), 0, {0, static_cast<int32_t>(p.infos.size())}};
      p.infos.push_back(info);
    }
    p.chart.lists[p.listCount] = {{seeded.symbol, static_cast<int32_t>(p.memos[memo].offset)}, seeded.entryCount, first};
    p.memos[memo].list = static_cast<int32_t>(p.listCount++);
  }

  int32_t root = -1;
  if (!p.addSpan(all, &root)) return 0;
  p.chart.spans[root].orderingFirst[0] = 0;
  p.grammar->parse = &p;
  if (fixture->stage) {
    p.input.initialScale = p.input.currentScale = fixture->scale;
    const auto* stage = methodsOf<Qe2DInputStageMethods>(fixture->stage);
    out->stageResult = stage->run ? stage->run(context, fixture->stage, p.grammar, &p.chart, fixture->alphabet, &p.input) : 0;
    out->segmentCount = p.input.segmentCount;
    for (uint32_t i = 0; i < p.input.segmentCount && i < 16; ++i) out->segments[i] = p.input.segments[i];
  }
  out->spansBefore = p.chart.spanCount;
  out->membersBefore = p.chart.memberBitsUsed;
  const int32_t list = p.derivationList(symbol, root, fixture->listFloor, fixture->scale);
  out->spansAfter = p.chart.spanCount;
  out->membersAfter = p.chart.memberBitsUsed;
  p.grammar->parse = nullptr;
  if (list == -1) return 0;
  out->count = 0;
  if (list >= 0) {
    const QeListHeader h = p.chart.lists[list];
    for (uint32_t i = 0; i < h.entryCount && i < 16; ++i) out->entries[out->count++] = p.chart.listEntries[h.firstEntry + i];
  }
  return 1;
}

}  // namespace twod
