// The candidate search: start entries from the lattice, completions of the word being written and
// predictions of the words that follow, kept in bounded heaps, merged, filtered and reported.
#include <algorithm>
#include <vector>

#include "predictor.h"

namespace prediction {
namespace {

constexpr int32_t kNoCost = QE_PREDICTION_NO_COST;
constexpr uint32_t kStartRoom = 10, kSuccessorRoom = 10, kCandidateRoom = 50, kSlicesPerBlock = 20;
constexpr uint64_t kUnset = ~uint64_t{0};
constexpr uint32_t kMaxLatticeEntries = 4096;  // the lattice ends with a no-cost entry; a bound all the same
constexpr int32_t kMaxLabels = 64;

// Special label slots.
enum { kDot, kCaret, kTilde, kSlash, kBackslash, kEquals, kZero, kNine, kUUmlaut, kV };
const char* const kSpecialTexts[QE_PREDICTOR_SPECIAL_LABELS] = {".", "^", "~", "/", "\\", "=", "0", "9", "\xC3\xBC", "v"};

// ---- punctuation set (sorted by bytes)

const char* const kPunctuation[] = {
    "!", "\"", "#", "'", "(", ")", ",", "-", ".", "/", ":", ";", "<", ">", "?", "@", "[", "]", "_", "{", "}",
    "\xC2\xA1", "\xC2\xAB", "\xC2\xAD", "\xC2\xBB", "\xC2\xBF", "\xCD\xBE", "\xD5\x9B", "\xD5\x9C", "\xD5\x9D",
    "\xD5\x9E", "\xD6\x89", "\xD8\x8C", "\xD8\x9B", "\xD8\x9E", "\xD8\x9F", "\xD9\xAB", "\xDB\x94",
    "\xE0\xA5\xA4", "\xE0\xA5\xA5", "\xE0\xAE\xB0\xE0\xAF\x8D", "\xE1\x83\xBB", "\xE2\x80\x99", "\xE2\x80\x9D",
    "\xE2\x80\x9E", "\xE2\x80\xA6", "\xE2\x80\xBB", "\xE2\x88\x88", "\xE2\x88\x8B", "\xE2\x88\x98",
    "\xE2\x88\xA9", "\xE2\x88\xAA", "\xE2\x89\xA1", "\xE2\x89\xA4", "\xE2\x89\xA5", "\xE2\x8A\x82",
    "\xE2\x8A\x83", "\xE2\x98\xB9", "\xE2\x98\xBA", "\xE2\x99\xA1", "\xE2\x9A\xA0\xEF\xB8\x8F", "\xE2\x9D\xA4",
    "\xE3\x80\x81", "\xE3\x80\x82", "\xE3\x80\x88", "\xE3\x80\x89", "\xE3\x80\x8A", "\xE3\x80\x8B",
    "\xE3\x80\x8C", "\xE3\x80\x8D", "\xE3\x80\x90", "\xE3\x80\x91", "\xE3\x80\x94", "\xE3\x80\x95",
    "\xE3\x80\x96", "\xE3\x80\x97", "\xE3\x83\xBB", "\xEF\xBC\x81", "\xEF\xBC\x82", "\xEF\xBC\x83",
    "\xEF\xBC\x87", "\xEF\xBC\x88", "\xEF\xBC\x89", "\xEF\xBC\x8C", "\xEF\xBC\x8D", "\xEF\xBC\x8E",
    "\xEF\xBC\x9A", "\xEF\xBC\x9B", "\xEF\xBC\x9C", "\xEF\xBC\x9E", "\xEF\xBC\x9F", "\xEF\xBC\xA0",
    "\xEF\xBC\xBB", "\xEF\xBC\xBD", "\xEF\xBC\xBF", "\xEF\xBD\x80", "\xEF\xBD\x9B", "\xEF\xBD\x9D",
    "\xEF\xBD\x9F", "\xEF\xBD\xA0", "\xEF\xBF\xA2", "\xF0\x9F\x92\x93", "\xF0\x9F\x92\x94", "\xF0\x9F\x92\x95",
    "\xF0\x9F\x92\x98", "\xF0\x9F\x92\x99", "\xF0\x9F\x98\x81", "\xF0\x9F\x98\x83", "\xF0\x9F\x98\x84",
    "\xF0\x9F\x98\x89", "\xF0\x9F\x98\x8A", "\xF0\x9F\x98\x8D", "\xF0\x9F\x98\x90", "\xF0\x9F\x98\x92",
    "\xF0\x9F\x98\x93", "\xF0\x9F\x98\x9C", "\xF0\x9F\x98\x9E", "\xF0\x9F\x98\xA0", "\xF0\x9F\x98\xA9",
    "\xF0\x9F\x98\xAD"};
static_assert(sizeof kPunctuation / sizeof kPunctuation[0] == 120, "120 punctuation strings");

// ---- bounded heaps

// Positions from 1; the most expensive kept entry at the root.
struct CandidateHeap {
  QeTextCandidate* items = nullptr;  // room + 1, position 0 the sentinel
  uint32_t count = 0;
  uint32_t room = 0;

  void siftUp(uint32_t i) {
    while (i > 1 && items[i / 2].cost < items[i].cost) {
      std::swap(items[i / 2], items[i]);
      i /= 2;
    }
  }
  void siftDown(uint32_t i) {
    for (;;) {
      uint32_t c = 2 * i;
      if (c > count) return;
      if (c + 1 <= count && items[c + 1].cost > items[c].cost) ++c;
      if (!(items[i].cost < items[c].cost)) return;
      std::swap(items[i], items[c]);
      i = c;
    }
  }
  // Answers the slot the offered entry went to, or null when it was not taken.
  QeTextCandidate* offer(const QeTextCandidate& entry) {
    if (entry.cost >= kNoCost) return nullptr;
    if (count == room) {
      if (!(entry.cost < items[1].cost)) return nullptr;
      items[1] = items[count--];
      siftDown(1);
    }
    items[++count] = entry;
    siftUp(count);
    return &items[count];  // position may move on the next offer; callers fill fields before
  }
};

struct StartEntry {
  int32_t cost;
  const QeTextLatticeEntry* entry;
  int32_t score;
};

struct Successor {
  int32_t cost;
  uint32_t node;
  uint32_t value;
  uint16_t a, b;
};

// Positions from 0, room fixed.
struct SuccessorHeap {
  Successor items[kSuccessorRoom];
  uint32_t count = 0;

  void siftUp(uint32_t i) {
    while (i > 0 && items[(i - 1) / 2].cost < items[i].cost) {
      std::swap(items[(i - 1) / 2], items[i]);
      i = (i - 1) / 2;
    }
  }
  void siftDown(uint32_t i) {
    for (;;) {
      uint32_t c = 2 * i + 1;
      if (c >= count) return;
      if (c + 1 < count && items[c + 1].cost >= items[c].cost) ++c;
      if (!(items[i].cost < items[c].cost)) return;
      std::swap(items[i], items[c]);
      i = c;
    }
  }
};

int32_t collectSuccessor(void* heap, int32_t cost, uint32_t node, uint32_t value, uint16_t a, uint16_t b) {
  auto& h = *static_cast<SuccessorHeap*>(heap);
  if (cost >= kNoCost) return 1;
  const Successor s{cost, node, value, a, b};
  if (h.count == kSuccessorRoom) {
    if (cost < h.items[0].cost) {
      h.items[0] = s;
      h.siftDown(0);
    }
    return 1;
  }
  h.items[h.count++] = s;
  h.siftUp(h.count - 1);
  return 1;
}

// Start entries kept in a 1-based heap of 10.
struct StartHeap {
  StartEntry items[kStartRoom + 1];
  uint32_t count = 0;
  void offer(const StartEntry& e) {
    if (count == kStartRoom) {
      if (!(e.cost < items[1].cost)) return;
      items[1] = items[count--];
      for (uint32_t i = 1;;) {
        uint32_t c = 2 * i;
        if (c > count) break;
        if (c + 1 <= count && items[c + 1].cost > items[c].cost) ++c;
        if (!(items[i].cost < items[c].cost)) break;
        std::swap(items[i], items[c]);
        i = c;
      }
    }
    items[++count] = e;
    for (uint32_t i = count; i > 1 && items[i / 2].cost < items[i].cost; i /= 2) std::swap(items[i / 2], items[i]);
  }
};

// ---- the search's state

struct Search {
  Context* context;
  QePredictor* p;
  QeTextContext* text;
  uint8_t mode;
  int32_t savedPredictionLimit;
  bool raised = false;
  bool failed = false;
  CandidateHeap completions, predictions;

  const QeTextLexicon* lexicon(uint8_t number) const {
    return number && number <= text->lexiconCount ? &text->lexicons[number - 1] : nullptr;
  }
  bool marked(const QeTextCandidate& c) const { return (c.flags & 4) != 0; }
};

bool allocateHeap(Context* context, CandidateHeap& heap, uint32_t room) {
  heap.items = static_cast<QeTextCandidate*>(allocate(context, sizeof(QeTextCandidate), room + 1));
  if (!heap.items) return false;
  std::memset(heap.items, 0, sizeof(QeTextCandidate) * (room + 1));
  heap.items[0].cost = kNoCost;
  heap.room = room;
  heap.count = 0;
  return true;
}

void freePool(Context* context, QeSlicePool& pool) {
  for (uint32_t i = 0; i < pool.blockCount; ++i) release(context, pool.blocks[i]);
  release(context, pool.blocks);
  pool = QeSlicePool{};
}

// A cleared scratch slice (500 bytes, then the cost) from the pool's blocks of 20.
uint8_t* newSlice(Context* context, QeSlicePool& pool, int32_t cost) {
  constexpr uint32_t kSlice = QE_PREDICTOR_SCRATCH_BYTES + sizeof(int32_t);
  if (pool.blockCount == 0 || pool.usedInCurrent == kSlicesPerBlock) {
    if (pool.blockCount == pool.capacity) {
      uint32_t capacity = static_cast<uint32_t>(pool.capacity * 1.5);
      if (capacity < pool.blockCount + 1) capacity = pool.blockCount + 1;
      auto* table = static_cast<void**>(
          services(context)->memory->reallocateArray(context, pool.blocks, sizeof(void*), capacity));
      if (!table) return nullptr;
      pool.blocks = table;
      pool.capacity = capacity;
    }
    void* block = allocate(context, kSlice, kSlicesPerBlock);
    if (!block) return nullptr;
    pool.blocks[pool.blockCount++] = block;
    pool.usedInCurrent = 0;
  }
  uint8_t* slice = static_cast<uint8_t*>(pool.blocks[pool.blockCount - 1]) + kSlice * pool.usedInCurrent++;
  std::memset(slice, 0, QE_PREDICTOR_SCRATCH_BYTES);
  std::memcpy(slice + QE_PREDICTOR_SCRATCH_BYTES, &cost, sizeof cost);
  return slice;
}

uintptr_t scorerState(Search& s, uint8_t lexicon) {
  QePredictor* p = s.p;
  if (!p->cacheReleasers[lexicon] && !p->cacheValues[lexicon] && s.text->ops->scorerState) {
    QePredictorCacheReleaser releaser = nullptr;
    p->cacheValues[lexicon] = s.text->ops->scorerState(s.context, s.text, lexicon, &releaser);
    p->cacheReleasers[lexicon] = releaser;
  }
  return p->cacheValues[lexicon];
}

// The interned labels of a word below base; null when unknown or out of memory.
QeLabelNode* wordChain(Search& s, QeLabelNode* base, uint8_t lexicon, int32_t wordId, bool endMark) {
  uint16_t labels[kMaxLabels + 1];
  int32_t at = 0;
  if (endMark) labels[at++] = QE_LABEL_WORD_END;
  const int32_t n = s.text->ops->wordLabels ? s.text->ops->wordLabels(s.context, s.text, lexicon, wordId, labels + at,
                                                                      kMaxLabels)
                                            : -1;
  if (n <= 0 || n > kMaxLabels) return nullptr;
  QeLabelNode* chain = appendLabels(s.context, s.text->labels, base, labels, at + n);
  if (!chain) s.failed = true;  // out of memory: the search fails
  return chain;
}

// Gives a candidate its position, chain and completion cost (step 12); false removes it.
bool complete(Search& s, QeTextCandidate& c) {
  if (c.position != kUnset) return true;
  const QeTextLexicon* lexicon = s.lexicon(c.lexicon);
  if (!lexicon) return false;
  QeWorkEntry* entries = s.p->workEntries;
  int32_t count = 0;
  if (lexicon->hasScorer && s.text->ops->propose) {
    const uint32_t room = s.p->workEntryCapacity - 1;
    count = s.text->ops->propose(s.context, s.text, scorerState(s, c.lexicon), &c, entries + 1, room);
    if (count < 0) return false;
    if (static_cast<uint32_t>(count) > room) count = static_cast<int32_t>(room);
  }
  s.p->workEntryCount = static_cast<uint32_t>(count);
  int32_t chosen = -1;
  for (int32_t i = 1; i <= count; ++i) {
    const QeWorkEntry& e = entries[i];
    if (c.completion == 0 && static_cast<int32_t>(e.data[4]) != c.alternateWordId) {
      if (static_cast<int32_t>(e.data[4]) != -1 && c.alternateWordId == -1) c.alternateWordId = -2;
      continue;
    }
    if (chosen < 0 || e.cost < entries[chosen].cost) chosen = i;
  }
  if (chosen > 0) {
    const QeWorkEntry& e = entries[chosen];
    c.cost += e.cost - c.completionCost;
    c.completionCost = e.cost;
    std::memcpy(c.data, e.data, sizeof c.data);
    if (c.scratch && e.scratch) std::memcpy(c.scratch, e.scratch, QE_PREDICTOR_SCRATCH_BYTES);
  } else if (c.completion == 0 || !lexicon->hasScorer) {
    std::memset(c.data, 0, sizeof c.data);
  } else {
    return false;  // the scorer proposed nothing for this word
  }
  if (c.cost >= kNoCost) return false;
  c.position = static_cast<uint32_t>(c.wordId);
  c.chain = wordChain(s, nullptr, c.lexicon, c.wordId, false);
  c.stop = nullptr;
  if (!c.chain) return false;
  return c.chain->label != s.text->boundaryLabel;
}

bool byCostThenMark(const QeTextCandidate& a, const QeTextCandidate& b) {
  if (a.cost != b.cost) return a.cost < b.cost;
  return a.completion < b.completion;
}

// Sorts the heap's candidates into positions 1..count.
void sortHeap(CandidateHeap& h) { std::stable_sort(h.items + 1, h.items + 1 + h.count, byCostThenMark); }

void compactHeap(CandidateHeap& h) {
  uint32_t kept = 0;
  for (uint32_t i = 1; i <= h.count; ++i)
    if (h.items[i].cost < kNoCost) h.items[++kept] = h.items[i];
  h.count = kept;
}

void renormalize(Search& s, QeTextCandidate& c) {
  if (!s.p->normalizeLabels) return;
  if (QeLabelNode* n = normalizeChain(s.context, s.text, c.chain, c.stop)) {
    c.chain = n;
    c.stop = nullptr;
  }  // a chain too long to normalise keeps its own labels
}

// Filters of a prediction's last labels (step 17); true removes it.
bool filtered(Search& s, const QeTextCandidate& c) {
  uint16_t labels[kMaxLabels];
  int32_t n = 0;
  for (const QeLabelNode* node = c.chain; node && node != c.stop && n < kMaxLabels; node = node->parent)
    labels[n++] = node->label;  // last label first
  if (n <= 1) return false;
  const uint16_t last = labels[0];
  if (n == 2 || labels[1] == QE_LABEL_WORD_END) {
    const char* text = s.text->ops->textOf ? s.text->ops->textOf(s.context, s.text, last) : nullptr;
    if (text && isPunctuation(text)) return true;
  }
  const uint16_t* special = s.p->specialLabels;
  for (int k : {kCaret, kTilde, kSlash, kBackslash, kEquals})
    if (special[k] != QE_LABEL_NONE && last == special[k]) return true;
  if (special[kZero] != QE_LABEL_NONE && special[kNine] != QE_LABEL_NONE && last >= special[kZero] &&
      last <= special[kNine])
    return true;
  if (n >= 3 && special[kDot] != QE_LABEL_NONE && labels[0] == special[kDot] && labels[1] == special[kDot] &&
      labels[2] == special[kDot])
    return true;
  return false;
}

int32_t run(Search& s, QePredictionCallback callback, void* user) {
  Context* context = s.context;
  QePredictor* p = s.p;
  QeTextContext* text = s.text;
  const QeTextContextOps* ops = text->ops;

  // 2. Context and position.
  if (text != p->currentContext) {
    forget(context, p);
    p->currentContext = text;
  }
  p->workMemoryEnabled = (text->flags & QE_TEXT_WORK_MEMORY) ? 1 : 0;
  p->position = text->characterCount - 1;
  p->normalizeLabels = 0;
  p->restrictToMarked = 0;
  if (text->flags & QE_TEXT_LAST_PENDING) {
    p->position = text->characterCount - 2;
    p->normalizeLabels = (text->pendingAttribute >> 10) & 1;
    p->restrictToMarked = (text->pendingAttribute & 2) ? ((text->flags & QE_TEXT_MARKED_ONLY) ? 1 : 0) : 0;
  }
  p->alternateScoring = (text->flags & QE_TEXT_SCORING) ? 1 : 0;

  // 3-4. Alphabet, special labels, resource.
  p->alphabet = text->alphabet;
  p->alphabetSize = text->labelCount;
  for (int i = 0; i < QE_PREDICTOR_SPECIAL_LABELS; ++i)
    p->specialLabels[i] = ops->labelOf ? ops->labelOf(context, text, kSpecialTexts[i]) : QE_LABEL_NONE;
  p->resource = text->resource;

  // 5. Scratch blocks of the work entries, once.
  if (p->workMemoryEnabled && !p->workEntries[0].scratch) {
    auto* block = static_cast<uint8_t*>(allocate(context, QE_PREDICTOR_SCRATCH_BYTES, QE_PREDICTOR_WORK_ENTRIES));
    if (!block) return 0;
    for (uint32_t i = 0; i < QE_PREDICTOR_WORK_ENTRIES; ++i)
      p->workEntries[i].scratch = block + i * QE_PREDICTOR_SCRATCH_BYTES;
  }

  // 6. Symbol filter, once per context.
  if (!p->symbolFilter && text->symbolSubset && ops->fillSymbolSet && text->labelCount) {
    const uint32_t bytes = (text->labelCount + 7u) / 8u;
    auto* bits = static_cast<uint8_t*>(allocate(context, 1, bytes));
    if (!bits) return 0;
    std::memset(bits, 0, bytes);
    auto* filter = static_cast<uint8_t*>(allocate(context, 1, text->labelCount));
    if (!filter || !ops->fillSymbolSet(context, text, bits, bytes)) {
      release(context, bits);
      release(context, filter);
      return 0;
    }
    for (uint32_t l = 0; l < text->labelCount; ++l) filter[l] = (bits[l / 8] >> (l % 8)) & 1 ? 3 : 0;
    release(context, bits);
    p->symbolFilter = filter;
  }
  if (p->symbolFilter && ops->setSymbolFilter) ops->setSymbolFilter(context, text, p->symbolFilter);

  // 7. Start entries.
  StartHeap starts;
  const QeTextLatticeEntry* lattice = ops->latticeAt ? ops->latticeAt(context, text, p->position) : nullptr;
  const QeTextLatticeEntry* bestPredictable = nullptr;
  for (uint32_t i = 0; lattice && i < kMaxLatticeEntries && lattice[i].cost < kNoCost; ++i) {
    const QeTextLatticeEntry& e = lattice[i];
    const QeTextLexicon* lex = s.lexicon(e.lexicon);
    uint32_t first = 0, end = 0;
    if (!lex || (p->restrictToMarked && !(e.flags6 & 1)) || (lex->kind & 0x1E) != 12) continue;
    // Packed arrays of a width outside 1-32 cannot be read: the search fails.
    if (!lex->words || !lex->skips || lex->words->width < 1 || lex->words->width > 32 || lex->skips->width < 1 ||
        lex->skips->width > 32) {
      report(context, QE_INVALID_ARGUMENT, "a lexicon array has a width outside 1 to 32");
      return 0;
    }
    if (!nodeRange(*lex, e.node, &first, &end)) continue;
    if ((e.flags5 & 2) && (!bestPredictable || e.cost < bestPredictable->cost)) bestPredictable = &e;
    const int32_t score = ops->contextScore ? ops->contextScore(context, text, &e) : 0;
    starts.offer({e.cost, &e, score});
  }
  if (p->predictionLimit != 0 && bestPredictable && starts.count) {
    bool any = false;
    for (uint32_t i = 1; i <= starts.count; ++i) any = any || (starts.items[i].entry->flags5 & 2);
    if (!any) starts.items[1] = {bestPredictable->cost, bestPredictable, 0};
  }
  if (starts.count == 0) return 1;

  // 8-10. Expansion into completions and word ends.
  if (!allocateHeap(context, s.completions, kCandidateRoom) || !allocateHeap(context, s.predictions, kCandidateRoom))
    return 0;
  std::stable_sort(starts.items + 1, starts.items + 1 + starts.count,
                   [](const StartEntry& a, const StartEntry& b) { return a.entry->lexicon < b.entry->lexicon; });
  QeTextCandidate bestWordEnd{};
  bestWordEnd.cost = kNoCost;
  for (uint32_t si = 1; si <= starts.count; ++si) {
    const StartEntry& start = starts.items[si];
    const QeTextLatticeEntry& e = *start.entry;
    const QeTextLexicon& lex = *s.lexicon(e.lexicon);
    SuccessorHeap successors;
    if ((text->flags & QE_TEXT_DIRECT) || !ops->successors) {
      collectSuccessor(&successors, 0, e.node, 0, 0, 0);
    } else {
      scorerState(s, e.lexicon);
      if (!ops->successors(context, text, e.lexicon, e.node, collectSuccessor, &successors)) return 0;
    }
    for (uint32_t k = 0; k < successors.count; ++k) {
      const Successor& succ = successors.items[k];
      uint32_t first = 0, end = 0;
      if (!nodeRange(lex, succ.node, &first, &end)) continue;
      end = std::min(end, first + kCandidateRoom);
      const bool wordEnd = ops->endsWord && ops->endsWord(context, text, e.lexicon, succ.node);
      for (uint32_t w = first; w < end; ++w) {
        QeTextCandidate c{};
        c.completion = (wordEnd && w == first) ? 0 : 1;
        if (c.completion == 0 && (p->predictionLimit == 0 || e.labelData == text->boundaryLabel)) continue;
        const int64_t cost = int64_t{start.cost} + succ.cost;
        c.cost = cost >= kNoCost ? kNoCost : static_cast<int32_t>(cost);
        c.lexicon = e.lexicon;
        c.flags = static_cast<uint8_t>((e.flags6 & 1) ? 4 : 0);
        c.lattice = &e;
        c.wordId = static_cast<int32_t>(w);
        c.alternateWordId = -1;
        c.position = kUnset;
        c.node = succ.node;
        c.result = -1;
        if (c.cost >= kNoCost) continue;
        if (c.completion == 0 && c.cost < bestWordEnd.cost) bestWordEnd = c;
        if (p->workMemoryEnabled) {
          c.scratch = newSlice(context, p->expansionLists[0], c.cost);
          if (!c.scratch) return 0;
        }
        s.completions.offer(c);
      }
    }
  }
  // 11. A word end takes the root when only completions were kept.
  if (p->predictionLimit != 0 && bestWordEnd.cost < kNoCost && s.completions.count) {
    bool allCompletions = true;
    for (uint32_t i = 1; i <= s.completions.count; ++i) allCompletions = allCompletions && s.completions.items[i].completion;
    if (allCompletions) s.completions.items[1] = bestWordEnd;
  }

  // 12. Completion requests.
  for (uint32_t i = 1; i <= s.completions.count; ++i) {
    QeTextCandidate& c = s.completions.items[i];
    if (p->workMemoryEnabled && c.scratch && c.lattice && c.lattice->mark) std::memset(c.scratch, 0, QE_PREDICTOR_SCRATCH_BYTES);
    if (!complete(s, c)) c.cost = kNoCost;
  }

  if (s.failed) return 0;

  // 13. Order and exact duplicates.
  sortHeap(s.completions);
  for (uint32_t i = 2; i <= s.completions.count; ++i)
    for (uint32_t k = 1; k < i; ++k)
      if (s.completions.items[i].wordId == s.completions.items[k].wordId &&
          s.completions.items[i].lexicon == s.completions.items[k].lexicon) {
        s.completions.items[i].cost = kNoCost;
        break;
      }
  compactHeap(s.completions);

  // 14. Limits on completions.
  int32_t keptCompletions = 0, keptWordEnds = 0, wordEndRoom = text->baseCount;
  for (uint32_t i = 1; i <= s.completions.count; ++i) {
    QeTextCandidate& c = s.completions.items[i];
    c.result = -1;
    renormalize(s, c);
    bool asWordEnd = c.completion == 0;
    for (uint32_t k = 1; k < i; ++k) {
      const QeTextCandidate& earlier = s.completions.items[k];
      if (earlier.cost >= kNoCost || !equivalent(context, text, c, earlier)) continue;
      if (c.completion == 1 || ((c.position >> 32) & 0xFF) == ((earlier.position >> 32) & 0xFF)) {
        c.cost = kNoCost;
      } else {
        ++wordEndRoom;
        asWordEnd = true;
      }
      break;
    }
    if (c.cost >= kNoCost) continue;
    bool keep;
    if (!asWordEnd) {
      keep = s.marked(c) || keptCompletions < p->completionLimit;
      if (keep && (text->flags & QE_TEXT_STRICT))
        keep = (text->flags & QE_TEXT_STRICT_ALLOWED) && c.alternateWordId < 0;
      if (keep && !s.marked(c)) ++keptCompletions;
    } else {
      keep = (p->predictionLimit != 0 || s.marked(c)) && keptWordEnds < wordEndRoom;
      if (keep) ++keptWordEnds;
    }
    if (!keep || c.position == kUnset) {
      c.cost = kNoCost;
      continue;
    }
    if (c.lattice && c.lattice->mark && c.alternateWordId == -1) c.alternateWordId = c.wordId;
  }
  compactHeap(s.completions);

  // 15. Predictions.
  for (uint32_t i = 1; i <= s.completions.count; ++i) {
    const QeTextCandidate& seed = s.completions.items[i];
    if (seed.position == kUnset || !(seed.completion == 0 || s.marked(seed) || p->predictAfterCompletions)) continue;
    if (p->completionLimit != 0 && s.marked(seed) && !s.raised) {
      s.raised = true;
      p->predictionLimit += p->completionLimit;
    }
    if (p->predictionLimit == 0) continue;
    const QeTextLexicon* lex = s.lexicon(seed.lexicon);
    uint32_t node = 0;
    if (!ops->continuation || !ops->continuation(context, text, &seed, &node)) continue;
    if ((text->flags & QE_TEXT_DIRECT) || !lex || !lex->hasScorer || lex->depth < 2 || !ops->continuations) continue;
    int32_t triples[kCandidateRoom][3];
    const int32_t n = ops->continuations(context, text, scorerState(s, seed.lexicon), seed.lexicon, node, triples,
                                         kCandidateRoom);
    for (int32_t t = 0; t < n && t < static_cast<int32_t>(kCandidateRoom); ++t) {
      const int64_t cost = int64_t{seed.cost} + triples[t][2];
      if (cost >= kNoCost || triples[t][2] < 0) continue;
      QeTextCandidate c = seed;
      c.cost = static_cast<int32_t>(cost);
      c.wordId = triples[t][0];
      c.alternateWordId = triples[t][1];
      c.continuation[0] = node;
      c.continuation[1] = static_cast<uint32_t>(seed.wordId);
      c.position = kUnset;
      s.predictions.offer(c);
    }
  }

  // 16. Order, duplicates and limits of predictions.
  sortHeap(s.predictions);
  for (uint32_t i = 2; i <= s.predictions.count; ++i)
    for (uint32_t k = 1; k < i; ++k) {
      const QeTextCandidate& a = s.predictions.items[i];
      const QeTextCandidate& b = s.predictions.items[k];
      if (a.wordId == b.wordId && a.continuation[0] == b.continuation[0] && a.continuation[1] == b.continuation[1]) {
        s.predictions.items[i].cost = kNoCost;
        break;
      }
    }
  compactHeap(s.predictions);
  int32_t countedPredictions = 0, countedMarked = 0;
  for (uint32_t i = 1; i <= s.predictions.count; ++i) {
    QeTextCandidate& c = s.predictions.items[i];
    c.result = -1;
    if ((!s.marked(c) || s.mode) && c.alternateWordId >= 0) c.wordId = c.alternateWordId;
    if (s.marked(c) && !s.mode ? countedMarked >= p->completionLimit : countedPredictions >= p->predictionLimit) {
      c.cost = kNoCost;
      continue;
    }
    // The seed's chain, the word-end label, then the predicted word.
    const QeTextCandidate* seed = nullptr;
    for (uint32_t k = 1; k <= s.completions.count && !seed; ++k)
      if (static_cast<uint32_t>(s.completions.items[k].wordId) == c.continuation[1]) seed = &s.completions.items[k];
    QeLabelNode* chain = seed ? wordChain(s, seed->chain, c.lexicon, c.wordId, true) : nullptr;
    if (!chain) {
      c.cost = kNoCost;
      continue;
    }
    c.chain = chain;
    c.stop = seed->stop;
    c.position = static_cast<uint32_t>(c.wordId);
    renormalize(s, c);
    // 17. Filters.
    bool drop = filtered(s, c);
    for (uint32_t k = 1; k < i && !drop; ++k)
      drop = s.predictions.items[k].cost < kNoCost && equivalent(context, text, c, s.predictions.items[k]);
    if (drop) {
      c.cost = kNoCost;
      continue;
    }
    if (s.marked(c) && !s.mode)
      ++countedMarked;
    else
      ++countedPredictions;
  }
  compactHeap(s.predictions);
  if (s.failed) return 0;

  // 18. Report.
  QePredictionReport report{p->alphabet, p->alphabetSize, text, p->resource, p->position, 1.0f};
  for (CandidateHeap* h : {&s.completions, &s.predictions})
    for (uint32_t i = 1; i <= h->count; ++i)
      if (!callback || !callback(context, &h->items[i], user, &report)) return 0;
  return 1;
}

int32_t predict(Context* context, QePredictor* p, QeTextContext* text, void*, uint8_t mode,
                QePredictionCallback callback, void* user) {
  if (!p || !text || !text->ops) {
    report(context, QE_INVALID_ARGUMENT, "predict needs a predictor and a recognition context");
    return 0;
  }
  // 1. A fresh expansion; nothing to do without limits.
  freePool(context, p->expansionLists[0]);
  freePool(context, p->expansionLists[1]);
  if (p->completionLimit == 0 && p->predictionLimit == 0) return 1;
  Search s{context, p, text, mode, p->predictionLimit, false, false, {}, {}};
  const int32_t result = run(s, callback, user);
  // 19. Clean up on every path.
  release(context, s.completions.items);
  release(context, s.predictions.items);
  freePool(context, p->expansionLists[0]);
  freePool(context, p->expansionLists[1]);
  p->predictionLimit = s.savedPredictionLimit;
  return result;
}

}  // namespace

uint32_t packedValue(const QePackedArray* array, uint32_t index) {
  if (!array || index >= array->count || array->width == 0 || array->width > 32) return 0;
  const uint32_t w = array->width;
  const uint64_t bit = uint64_t{index} * w;
  const uint32_t word = static_cast<uint32_t>(bit / 32), shift = static_cast<uint32_t>(bit % 32);
  uint64_t value = array->words[word] >> shift;
  if (shift + w > 32) value |= uint64_t{array->words[word + 1]} << (32 - shift);
  return static_cast<uint32_t>(w == 32 ? value : value & ((uint64_t{1} << w) - 1));
}

bool nodeRange(const QeTextLexicon& lexicon, uint32_t node, uint32_t* first, uint32_t* end) {
  const QePackedArray* W = lexicon.words;
  const QePackedArray* S = lexicon.skips;
  if (!W || !S || W->width == 0 || W->width > 32 || S->width == 0 || S->width > 32 || node >= W->count ||
      node >= S->count)
    return false;
  uint32_t m = node;
  // The walk stops at the end of the skip array and on a zero step.
  while (m + 1 < S->count && m + 1 < W->count) {
    const uint32_t step = packedValue(S, m + 1);
    if (step == 0 || step < packedValue(S, m)) break;
    if (step > S->count - m) break;
    m += step;
  }
  *first = packedValue(W, node);
  const uint32_t last = packedValue(W, m);
  if (last < *first) return false;
  *end = last + 1;
  return true;
}

bool isPunctuation(const char* text) {
  const char* const* begin = kPunctuation;
  const char* const* end = kPunctuation + sizeof kPunctuation / sizeof kPunctuation[0];
  auto less = [](const char* a, const char* b) {
    return std::strcmp(a, b) < 0;  // byte order: strcmp compares as unsigned char
  };
  const char* const* at = std::lower_bound(begin, end, text, less);
  return at != end && std::strcmp(*at, text) == 0;
}

uint32_t keepCheapestSuccessors(const int32_t* costs, uint32_t count, int32_t* kept) {
  SuccessorHeap heap;
  for (uint32_t i = 0; i < count; ++i) collectSuccessor(&heap, costs[i], i, 0, 0, 0);
  for (uint32_t i = 0; i < heap.count; ++i) kept[i] = heap.items[i].cost;
  std::sort(kept, kept + heap.count);
  return heap.count;
}

const QePredictorFunctions kPredictorFunctions = {predict, forget};

}  // namespace prediction
