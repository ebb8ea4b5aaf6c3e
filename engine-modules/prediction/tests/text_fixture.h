// A small "Text" module for the prediction tests: a 12-word lexicon (the, then, they, this, that, there,
// these, to, too, two, top, tea; the scorer's cost is rank x 100), a few punctuation and digit "words"
// for the filters, and a small continuation table. It stands in for the text recognizer, which is not
// part of this system.
#pragma once

#include <string>
#include <vector>

#include "qe/prediction.h"

namespace textfixture {

// The descriptor of the module "Text" (linked into the test).
extern const QeModuleDescriptor kTextModule;

// Word ids: the lexicon's words in byte order, then the extra words.
enum Word { kTea, kThat, kThe, kThen, kThere, kThese, kThey, kThis, kTo, kToo, kTop, kTwo, kComma, kEllipsis,
            kSmile, kSeven, kEquals, kDots, kWordCount };
const char* wordText(int32_t word);

// A recognition context over what was written; the lattice at its last position names the lexicon node of
// the written prefix (cost `firstCost`).
struct Recognition {
  QeTextContext text{};
  QeLabelStore labels{};
  QeTextLexicon lexicon{};
  std::vector<QeTextLatticeEntry> lattice;
  std::vector<uint16_t> writtenLabels;
  std::vector<uint32_t> wordsArray, skipsArray;
  // Successors offered for the written node: costs (each to that node); empty: the node itself at 0.
  std::vector<int32_t> successorCosts;
  // Continuations after a word: {after, word, cost}.
  std::vector<std::array<int32_t, 3>> continuations;
  int released = 0;  // scorer states released
  bool equalCosts = false;  // the scorer gives every word the cost 100

  Recognition(QeModuleContext* context, const std::string& written, int32_t firstCost = 0);
  ~Recognition();
  QeModuleContext* context;
};

// The text of a candidate's chain ("the", or "the then" with a space for the word-end label).
std::string chainText(const QeTextCandidate& candidate);

// Scored candidates of type 633: destroyed entries are counted.
int& destroyedScored();

}  // namespace textfixture
