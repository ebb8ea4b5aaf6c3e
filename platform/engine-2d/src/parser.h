// The parse of one run: its elements, chart, memoised derivation lists and what each list entry was made of.
#pragma once

#include <vector>

#include "common.h"

namespace twod {

struct Element {
  int32_t component;
  int32_t character;  // typed character index, -1 for a stroke
  int32_t label;      // a typed character's alphabet index (0xFFFF none)
  std::vector<Qe2DPoint> points;
};

// How a list entry was derived: by a label list (its elements), or by a rule over child list entries.
struct EntryInfo {
  void* rule = nullptr;
  uint32_t position = 0;
  std::vector<int32_t> members;
  std::vector<std::pair<int32_t, uint8_t>> children;  // list id, rank
  std::vector<std::pair<uint8_t, uint8_t>> cells;     // a grid's positions: row, column group
};

struct Candidate {
  float cost = 0;
  int32_t node = -1;
  int32_t label = -1;
  EntryInfo info;
};

struct Memo {
  int32_t symbol;
  uint32_t offset;
  uint8_t state;  // 0 being derived (a request for it yields nothing), 1 done
  int32_t list;
};

struct Parse {
  Context* context = nullptr;
  Qe2DGrammar* grammar = nullptr;
  Qe2DKnowledge* knowledge = nullptr;
  QeRecognitionInput input{};
  QeParseChart chart{};
  std::vector<Element> elements;
  uint32_t heapCount = 0, heapCapacity = 0, heapSlots = 0;
  uint32_t listEntryCount = 0, listEntryCapacity = 0, listCount = 0, listCapacity = 0;
  uint32_t elementCapacity = 0, orderCapacity = 0, orderCount = 0;
  std::vector<Memo> memos;  // their member sets in chart.listMemberBits
  // The rules reported through the hooks, in the order their rule nodes were begun: the grammar's rule object
  // (null for the identity over a grid's positions) and a grid's positions (row, column group).
  std::vector<std::pair<void*, std::vector<std::pair<uint8_t, uint8_t>>>> reported;
  std::vector<EntryInfo> infos;
  int32_t termConstraint = -1, structureConstraint = -2;

  ~Parse();
  bool addSpan(const std::vector<int32_t>& members, int32_t* index);
  // A memo of the symbol over the member set at `set` (memberWords words); false when memory fails.
  bool addMemo(int32_t symbol, const uint32_t* set, uint8_t state, int32_t list);
  std::vector<int32_t> membersOf(int32_t span) const;
  bool ensureOrdering(int32_t span, int k);
  int32_t derivationList(int32_t symbol, int32_t span, int32_t listFloor, float scale);
  // The character candidates of any label over the span (the character model's list).
  int32_t characterList(int32_t span, int32_t listFloor);
  // The memo of (symbol, the span's member set): its index, and whether it was there already.
  size_t memoOf(int32_t symbol, int32_t span, int32_t none, bool* found);
  int32_t storeList(int32_t symbol, size_t memo, std::vector<Candidate>& found, int32_t none);
  bool characterEntries(int32_t span, const Qe2DTerminalLabels* labels, uint32_t position, std::vector<Candidate>& out);
  bool ruleEntries(int32_t span, void* rule, uint32_t position, int32_t listFloor, float scale,
                   std::vector<Candidate>& out);
};

int32_t parseFixture(Context* context, void* grammar, const Qe2DParseFixture* fixture, int32_t symbol,
                     Qe2DFixtureResult* out);

int32_t entryDerivation(Context* context, void* grammar, int32_t list, uint32_t rank, void** rule, int32_t* childLists,
                        uint8_t* childRanks, uint32_t capacity);

// The run of the recognizer base over a document.
int32_t runParse(Context* context, void* grammar, void* knowledge, void* document, Qe2DProgressFn progress, void* user);

}  // namespace twod
