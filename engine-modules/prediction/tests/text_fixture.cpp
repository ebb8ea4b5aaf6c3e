#include <array>

#include "text_fixture.h"

namespace textfixture {
namespace {

const char* const kWords[kWordCount] = {"tea", "that", "the",  "then", "there", "these", "they", "this", "to",
                                        "too", "top",  "two",  ",",    "\xE2\x80\xA6", "\xF0\x9F\x98\x8A", "7",
                                        "=",   "..."};
// Frequency ranks of the twelve words (1 = most frequent).
const int32_t kRank[12] = {12, 5, 1, 2, 6, 7, 3, 4, 8, 9, 11, 10};

// Labels: a-z 0-25, then the other texts.
const char* const kOtherLabels[] = {",", ".", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "=", "^",
                                    "\xE2\x80\xA6", "\xF0\x9F\x98\x8A", "~", "/", "\\"};
constexpr uint16_t kOtherCount = sizeof kOtherLabels / sizeof kOtherLabels[0];
constexpr uint16_t kLabelCount = 26 + kOtherCount;

uint16_t labelOf(QeModuleContext*, QeTextContext*, const char* text) {
  if (text[0] >= 'a' && text[0] <= 'z' && text[1] == 0) return static_cast<uint16_t>(text[0] - 'a');
  for (uint16_t i = 0; i < kOtherCount; ++i)
    if (std::string(kOtherLabels[i]) == text) return static_cast<uint16_t>(26 + i);
  return QE_LABEL_NONE;
}
const char* textOf(QeModuleContext*, QeTextContext*, uint16_t label) {
  static char letters[26][2];
  if (label < 26) {
    letters[label][0] = static_cast<char>('a' + label);
    return letters[label];
  }
  return label < kLabelCount ? kOtherLabels[label - 26] : nullptr;
}
void mapLabel(QeModuleContext*, QeTextContext*, uint16_t label, uint16_t out[2]) { out[0] = label, out[1] = QE_LABEL_NONE; }

// Label list of a text (UTF-8 of the label texts).
std::vector<uint16_t> labelsOf(const std::string& text) {
  std::vector<uint16_t> out;
  for (size_t at = 0; at < text.size();) {
    size_t best = 0;
    uint16_t label = QE_LABEL_NONE;
    for (uint16_t l = 0; l < kLabelCount; ++l) {
      const std::string t = textOf(nullptr, nullptr, l);
      if (t.size() > best && text.compare(at, t.size(), t) == 0) best = t.size(), label = l;
    }
    if (!best) return {};
    out.push_back(label);
    at += best;
  }
  return out;
}

Recognition& of(QeTextContext* text) { return *static_cast<Recognition*>(text->user); }

const QeTextLatticeEntry* latticeAt(QeModuleContext*, QeTextContext* text, int32_t position) {
  Recognition& r = of(text);
  return position == static_cast<int32_t>(r.writtenLabels.size()) - 1 ? r.lattice.data() : nullptr;
}

void releaseState(QeModuleContext*, uintptr_t state) {
  if (state) ++reinterpret_cast<Recognition*>(state)->released;
}
uintptr_t scorerState(QeModuleContext*, QeTextContext* text, uint8_t, QePredictorCacheReleaser* releaser) {
  *releaser = releaseState;
  return reinterpret_cast<uintptr_t>(&of(text));
}

int32_t successors(QeModuleContext*, QeTextContext* text, uint8_t, uint32_t node, QeSuccessorSink sink, void* heap) {
  Recognition& r = of(text);
  if (r.successorCosts.empty()) return sink(heap, 0, node, 0, 0, 0);
  for (int32_t cost : r.successorCosts) sink(heap, cost, node, 0, 0, 0);
  return 1;
}

int32_t endsWord(QeModuleContext*, QeTextContext* text, uint8_t, uint32_t) {
  const Recognition& r = of(text);
  std::string written;
  for (uint16_t l : r.writtenLabels) written += textOf(nullptr, nullptr, l);
  for (const char* w : kWords)
    if (written == w) return 1;
  return 0;
}

int32_t propose(QeModuleContext*, QeTextContext* text, uintptr_t, const QeTextCandidate* candidate, QeWorkEntry* entries,
                uint32_t room) {
  if (room < 1 || candidate->wordId < 0 || candidate->wordId >= 12) return 0;
  entries[0] = QeWorkEntry{};
  entries[0].cost = of(text).equalCosts ? 100 : kRank[candidate->wordId] * 100;
  entries[0].data[0] = static_cast<uint32_t>(candidate->wordId);
  entries[0].data[4] = static_cast<uint32_t>(-1);
  return 1;
}

int32_t wordLabels(QeModuleContext*, QeTextContext*, uint8_t, int32_t wordId, uint16_t* out, uint32_t room) {
  if (wordId < 0 || wordId >= kWordCount) return -1;
  const std::vector<uint16_t> labels = labelsOf(kWords[wordId]);
  if (labels.empty() || labels.size() > room) return -1;
  std::copy(labels.begin(), labels.end(), out);
  return static_cast<int32_t>(labels.size());
}

int32_t continuation(QeModuleContext*, QeTextContext*, const QeTextCandidate* candidate, uint32_t* node) {
  *node = static_cast<uint32_t>(candidate->wordId);
  return 1;
}

int32_t continuations(QeModuleContext*, QeTextContext* text, uintptr_t, uint8_t, uint32_t node, int32_t (*out)[3],
                      uint32_t room) {
  uint32_t n = 0;
  for (const auto& c : of(text).continuations)
    if (static_cast<uint32_t>(c[0]) == node && n < room) {
      out[n][0] = c[1];
      out[n][1] = -1;
      out[n][2] = c[2];
      ++n;
    }
  return static_cast<int32_t>(n);
}

const QeTextContextOps kOps = {labelOf,   textOf,     mapLabel,     latticeAt, nullptr,      nullptr,       nullptr,
                               scorerState, successors, endsWord, propose,   wordLabels, continuation, continuations};

// Lexicon nodes: three slots each {first word (skip 1), last word (skip 1), separator (skip 0)}.
uint32_t addNode(Recognition& r, uint32_t first, uint32_t last) {
  const uint32_t node = static_cast<uint32_t>(r.wordsArray.size());
  r.wordsArray.insert(r.wordsArray.end(), {first, last, 0});
  r.skipsArray.insert(r.skipsArray.end(), {1, 1, 0});
  return node;
}

std::vector<uint32_t> packed(const std::vector<uint32_t>& values) {
  // A header {count, width 8} then the values packed 8 bits each.
  std::vector<uint32_t> words(2 + (values.size() + 3) / 4 + 1, 0);
  words[0] = static_cast<uint32_t>(values.size());
  words[1] = 8;
  for (size_t i = 0; i < values.size(); ++i) words[2 + i / 4] |= (values[i] & 0xFF) << (8 * (i % 4));
  return words;
}

// ---- scored candidates (type 633)

uint32_t scoredSize() { return sizeof(QeTextScoredCandidate); }
int32_t scoredConstruct(QeModuleContext*, void*) { return 1; }
void scoredDestroy(QeModuleContext*, void*) { ++destroyedScored(); }
int32_t supersedes(QeModuleContext*, QeTextScoredCandidate*, QeTextScoredCandidate*, void*) { return 0; }
extern const QeTypeDescriptor kScoredDescriptor;
const QeTextScoredCandidateMethods kScoredMethods = {{scoredDestroy, &kScoredDescriptor}, {}, supersedes};
const QeConstructorTable kScoredConstructors = {scoredConstruct, nullptr, nullptr, nullptr};
const QeClassRecord kScoredClass = {scoredSize, &kScoredMethods, &kScoredConstructors, nullptr, nullptr, nullptr};
const QeTypeDescriptor kScoredDescriptor = {QE_KIND_TYPE, 0, QE_TextScoredCandidate, QE_UserObjectBase, -1,
                                            &kScoredClass, nullptr, nullptr, nullptr, QE_TYPE_FORMAT, 0};

int32_t enumerate(QeModuleContext* c, QeDescriptorCallback callback, void* user) {
  return callback(c, &kScoredDescriptor, user);
}
int32_t registerText(const QeEngineCoreTable* core, _qeReference* engine, QeRegistrationFilter, void*) {
  QeModuleContext* c = core->getContext(engine, 0);
  return c && qeServices(c)->types->registerType(c, &kScoredDescriptor);
}

}  // namespace

const QeModuleDescriptor kTextModule = {QE_MODULE_MAGIC, "Text", QE_MODULE_VERSION, QE_MODULE_VERSION, enumerate,
                                        nullptr, registerText, {0, 0}};

const char* wordText(int32_t word) { return word >= 0 && word < kWordCount ? kWords[word] : ""; }

int& destroyedScored() {
  static int count = 0;
  return count;
}

Recognition::Recognition(QeModuleContext* c, const std::string& written, int32_t firstCost) : context(c) {
  writtenLabels = labelsOf(written);
  // Words starting with the written prefix form one node of the lexicon.
  uint32_t first = UINT32_MAX, last = 0;
  for (uint32_t w = 0; w < 12; ++w)
    if (std::string(kWords[w]).rfind(written, 0) == 0) {
      first = std::min(first, w);
      last = std::max(last, w);
    }
  if (first == UINT32_MAX) first = last = 0;
  const uint32_t node = addNode(*this, first, last);
  addNode(*this, 0, 11);
  wordsArray = packed(wordsArray);
  skipsArray = packed(skipsArray);
  lexicon = {1, 12, 1, 2, reinterpret_cast<const QePackedArray*>(wordsArray.data()),
             reinterpret_cast<const QePackedArray*>(skipsArray.data())};
  text.ops = &kOps;
  text.characterCount = static_cast<int32_t>(writtenLabels.size());
  text.labelCount = kLabelCount;
  text.boundaryLabel = QE_LABEL_NONE;
  text.baseCount = 1;
  text.labels = &labels;
  text.lexicons = &lexicon;
  text.lexiconCount = 1;
  text.user = this;
  QeTextLatticeEntry entry{};
  entry.cost = firstCost;
  entry.lexicon = 1;
  entry.node = node;
  entry.labelData = writtenLabels.empty() ? 0 : writtenLabels.back();
  entry.labels = writtenLabels.data();
  entry.labelCount = static_cast<uint32_t>(writtenLabels.size());
  QeTextLatticeEntry end{};
  end.cost = QE_PREDICTION_NO_COST;
  lattice = {entry, end};
  continuations = {{kThe, kThen, 50}, {kThe, kTea, 80}, {kThis, kThe, 30}, {kThat, kThe, 40}};
}

Recognition::~Recognition() {
  if (labels.blocks) {
    for (uint32_t i = 0; i < labels.blockCount; ++i) qeServices(context)->memory->freeMemory(context, labels.blocks[i].nodes);
    qeServices(context)->memory->freeMemory(context, labels.blocks);
  }
}

std::string chainText(const QeTextCandidate& candidate) {
  std::vector<uint16_t> labels;
  for (const QeLabelNode* n = candidate.chain; n && n != candidate.stop; n = n->parent) labels.push_back(n->label);
  std::string out;
  for (auto it = labels.rbegin(); it != labels.rend(); ++it)
    out += *it == QE_LABEL_WORD_END ? " " : textOf(nullptr, nullptr, *it);
  return out;
}

}  // namespace textfixture
