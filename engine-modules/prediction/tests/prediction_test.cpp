// The prediction module as the core loads it, with the fixture "Text" module linked into the test.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "predictor.h"
#include "qe/alloc_walk.h"
#include "text_fixture.h"

using namespace textfixture;

namespace {

QeModuleContext*& probedContext() {
  static QeModuleContext* context = nullptr;
  return context;
}
int32_t probe(const QeEngineCoreTable* core, _qeReference* engine, QeRegistrationFilter, void*) {
  probedContext() = core->getContext(engine, 0);
  return probedContext() != nullptr;
}
int32_t none(QeModuleContext*, QeDescriptorCallback, void*) { return 1; }
const QeModuleDescriptor kProbe = {QE_MODULE_MAGIC, "PredictionProbe", QE_MODULE_VERSION, QE_MODULE_VERSION, none,
                                   nullptr, probe, {0, 0}};

struct Reported {
  std::vector<std::string> texts;
  std::vector<int> marks;
  int answer = 1;  // what the callback answers
  int calls = 0;
};
int32_t collect(QeModuleContext*, const QeTextCandidate* c, void* user, const QePredictionReport*) {
  auto* r = static_cast<Reported*>(user);
  ++r->calls;
  r->texts.push_back(chainText(*c));
  r->marks.push_back(c->completion);
  return r->answer;
}

class PredictionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QeModuleDescriptor* modules[] = {&kProbe, &kTextModule};
    QeEngineParameters parameters{PREDICTION_MODULE_DIR, modules, 2, 0};
    engine = qeCreateEngine(QE_API_VERSION, &parameters);
    ASSERT_NE(engine, nullptr) << qeGetErrorMessage(nullptr);
    context = probedContext();
    functions = static_cast<const QePredictorFunctions*>(qeServices(context)->types->getFunctionTable(context, QE_Predictor));
    ASSERT_NE(functions, nullptr) << "the module registered with its dependency present";
  }
  void TearDown() override {
    qeAllocSeamDisarm();
    qeDestroyEngine(engine);
  }
  QePredictor* newPredictor() {
    void* p = qeServices(context)->types->createObject(context, QE_Predictor);
    if (p) qeServices(context)->holds->retainObject(context, p);
    return static_cast<QePredictor*>(p);
  }
  void drop(QePredictor* p) { qeServices(context)->holds->releaseObject(context, p); }
  Reported predict(QePredictor* p, Recognition& r, int answer = 1, int32_t* result = nullptr) {
    Reported out;
    out.answer = answer;
    const int32_t got = functions->predict(context, p, &r.text, nullptr, 0, collect, &out);
    if (result) *result = got;
    return out;
  }

  _qeReference* engine = nullptr;
  QeModuleContext* context = nullptr;
  const QePredictorFunctions* functions = nullptr;
};

TEST(PredictionModule, DescriptorNamesTheModuleAndItsDependencies) {
  EXPECT_EQ(VelinorPrediction.magic, 0xB3C762DEu);
  EXPECT_STREQ(VelinorPrediction.name, "Prediction");
  EXPECT_EQ(VelinorPrediction.version, 0x08090000u);
  EXPECT_EQ(VelinorPrediction.version2, 0x08090000u);
  ASSERT_NE(VelinorPrediction.dependencies, nullptr);
  EXPECT_STREQ(VelinorPrediction.dependencies->name, "Engine");
  ASSERT_NE(VelinorPrediction.dependencies->next, nullptr);
  EXPECT_STREQ(VelinorPrediction.dependencies->next->name, "Text");
  EXPECT_EQ(VelinorPrediction.dependencies->next->version, 0x08090000u);
  EXPECT_EQ(VelinorPrediction.dependencies->next->next, nullptr);
}

TEST(PredictionModule, WithoutTextTheModuleIsLeftOutAndTheEngineStarts) {
  const QeModuleDescriptor* modules[] = {&kProbe};
  QeEngineParameters parameters{PREDICTION_MODULE_DIR, modules, 1, 0};
  _qeReference* engine = qeCreateEngine(QE_API_VERSION, &parameters);
  ASSERT_NE(engine, nullptr) << qeGetErrorMessage(nullptr);
  EXPECT_EQ(qeServices(probedContext())->types->lookupType(probedContext(), QE_Predictor), nullptr);
  qeDestroyEngine(engine);
}

const QeTypeDescriptor* skipBoth(QeModuleContext*, const QeTypeDescriptor*, int32_t, void*) { return nullptr; }

TEST_F(PredictionTest, AFilterRefusingBothDescriptorsRegistersNothingAndAnswersOne) {
  // Through the module's own entry with a core table that gives this engine's context.
  static QeEngineCoreTable core{};
  core.getContext = [](_qeReference*, int32_t) { return probedContext(); };
  int enumerated = 0;
  VelinorPrediction.enumerateDescriptors(
      context,
      [](QeModuleContext*, const QeTypeDescriptor*, void* user) {
        ++*static_cast<int*>(user);
        return 1;
      },
      &enumerated);
  EXPECT_EQ(enumerated, 2);
  EXPECT_EQ(VelinorPrediction.registerModule(&core, engine, skipBoth, nullptr), 1);
}

TEST_F(PredictionTest, PropertiesHaveTheirDefaultsAndLimits) {
  QePredictor* p = newPredictor();
  ASSERT_NE(p, nullptr);
  _qeReference* handle = qeServices(context)->references->newReference(context, p, 0);
  int32_t value = -1;
  uint8_t flag = 9;
  EXPECT_TRUE(qeGetProperty(engine, handle, QE_PREDICTOR_PROPERTY_COMPLETION_LIMIT, &value, 4));
  EXPECT_EQ(value, 2);
  EXPECT_TRUE(qeGetProperty(engine, handle, QE_PREDICTOR_PROPERTY_PREDICTION_LIMIT, &value, 4));
  EXPECT_EQ(value, 2);
  EXPECT_TRUE(qeGetProperty(engine, handle, QE_PREDICTOR_PROPERTY_PREDICT_AFTER_COMPLETIONS, &flag, 1));
  EXPECT_EQ(flag, 0);

  for (int32_t key : {QE_PREDICTOR_PROPERTY_COMPLETION_LIMIT, QE_PREDICTOR_PROPERTY_PREDICTION_LIMIT}) {
    int32_t twenty = 20, bad = 21, negative = -1;
    EXPECT_TRUE(qeSetProperty(engine, handle, key, &twenty, 4));
    EXPECT_FALSE(qeSetProperty(engine, handle, key, &bad, 4));
    EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT);
    EXPECT_FALSE(qeSetProperty(engine, handle, key, &negative, 4));
    EXPECT_TRUE(qeGetProperty(engine, handle, key, &value, 4));
    EXPECT_EQ(value, 20) << "a refused value leaves the field";
    EXPECT_TRUE(qeSetProperty(engine, handle, key, nullptr, 0));
    EXPECT_TRUE(qeGetProperty(engine, handle, key, &value, 4));
    EXPECT_EQ(value, 2) << "no value restores the default";
  }
  uint8_t on = 1;
  EXPECT_TRUE(qeSetProperty(engine, handle, QE_PREDICTOR_PROPERTY_PREDICT_AFTER_COMPLETIONS, &on, 1));
  EXPECT_TRUE(qeSetProperty(engine, handle, QE_PREDICTOR_PROPERTY_PREDICT_AFTER_COMPLETIONS, nullptr, 0));
  EXPECT_TRUE(qeGetProperty(engine, handle, QE_PREDICTOR_PROPERTY_PREDICT_AFTER_COMPLETIONS, &flag, 1));
  EXPECT_EQ(flag, 0);
  EXPECT_FALSE(qeGetProperty(engine, handle, 0x17700003, &value, 4));

  const auto* record = qeServices(context)->types->lookupType(context, QE_Predictor)->classRecord;
  const QePropertyDescriptor* row = reinterpret_cast<const QePropertyDescriptor*>(1);
  void* holder = nullptr;
  EXPECT_EQ(record->getProperty(context, p, 0x17700003, &row, &holder), 0);
  EXPECT_EQ(row, nullptr);
  qeServices(context)->references->releaseReference(context, handle, 0);
  drop(p);
}

TEST(LabelStore, ChildrenStayBalancedAndBlocksHold204Nodes) {
  const QeModuleDescriptor* modules[] = {&kProbe};
  QeEngineParameters parameters{nullptr, modules, 1, QE_ENGINE_NO_MODULE_SEARCH};
  _qeReference* engine = qeCreateEngine(QE_API_VERSION, &parameters);
  ASSERT_NE(engine, nullptr);
  QeModuleContext* c = probedContext();
  QeLabelStore store{};
  QeLabelNode* parent = prediction::findOrInsert(c, &store, nullptr, 100);
  ASSERT_NE(parent, nullptr);
  QeLabelNode* three = prediction::findOrInsert(c, &store, parent, 3);
  prediction::findOrInsert(c, &store, parent, 2);
  prediction::findOrInsert(c, &store, parent, 1);
  ASSERT_NE(parent->children, nullptr);
  EXPECT_EQ(parent->children->label, 2);
  EXPECT_EQ(parent->children->left->label, 1);
  EXPECT_EQ(parent->children->right->label, 3);
  EXPECT_EQ(prediction::findOrInsert(c, &store, parent, 3), three) << "the same label gives the same node";
  // Many labels under one parent: an ordered, balanced tree.
  for (uint16_t l = 4; l < 203; ++l) ASSERT_NE(prediction::findOrInsert(c, &store, parent, l), nullptr);
  EXPECT_EQ(store.blockCount, 1u);
  EXPECT_EQ(store.blocks[0].used, 203u);
  prediction::findOrInsert(c, &store, parent, 203);
  EXPECT_EQ(store.blockCount, 1u) << "the 204th node fills the first block";
  prediction::findOrInsert(c, &store, parent, 204);
  EXPECT_EQ(store.blockCount, 2u) << "the 205th node opens a second block";
  std::function<int(const QeLabelNode*, uint16_t, uint16_t)> check = [&](const QeLabelNode* n, uint16_t lo,
                                                                           uint16_t hi) -> int {
    if (!n) return 0;
    EXPECT_TRUE(n->label >= lo && n->label <= hi);
    const int l = check(n->left, lo, n->label), r = check(n->right, n->label, hi);
    EXPECT_EQ(n->balance, r - l);
    EXPECT_LE(std::abs(r - l), 1);
    return 1 + std::max(l, r);
  };
  check(parent->children, 0, 0xFFFF);
  // Chains longer than 32 labels are not normalised.
  QeLabelNode* node = nullptr;
  for (int i = 0; i < 33; ++i) node = prediction::findOrInsert(c, &store, node, 7);
  QeTextContext text{};
  text.labels = &store;
  EXPECT_EQ(prediction::normalizeChain(c, &text, node, nullptr), nullptr);
  prediction::freeLabelStore(c, &store);
  qeDestroyEngine(engine);
}

TEST(SearchParts, SuccessorHeapKeepsTheTenCheapest) {
  const int32_t costs[] = {12, 1, 11, 2, 10, 3, 9, 4, 8, 5, 7, 6, QE_PREDICTION_NO_COST};
  int32_t kept[10];
  ASSERT_EQ(prediction::keepCheapestSuccessors(costs, 13, kept), 10u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(kept[i], i + 1);
}

TEST(SearchParts, PackedArraysAndNodeRanges) {
  // Width 5: values 1..6 packed; a value crosses the first word boundary.
  uint32_t words[2 + 2] = {6, 5, 0, 0};
  uint64_t bits = 0;
  for (uint32_t i = 0; i < 6; ++i) bits |= uint64_t{i + 1} << (5 * i);
  words[2] = static_cast<uint32_t>(bits);
  words[3] = static_cast<uint32_t>(bits >> 32);
  const auto* array = reinterpret_cast<const QePackedArray*>(words);
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(prediction::packedValue(array, i), i + 1);
  EXPECT_EQ(prediction::packedValue(array, 6), 0u) << "past the end";
  // A skip array of zero steps or one that runs off its end stops the walk.
  uint32_t w[3] = {2, 8, 0x0504};
  uint32_t zeroSkips[3] = {2, 8, 0x0000};
  uint32_t longSkips[3] = {2, 8, 0x0901};
  QeTextLexicon lexicon{1, 12, 0, 0, reinterpret_cast<const QePackedArray*>(w),
                        reinterpret_cast<const QePackedArray*>(zeroSkips)};
  uint32_t first = 0, end = 0;
  ASSERT_TRUE(prediction::nodeRange(lexicon, 0, &first, &end));
  EXPECT_EQ(first, 4u);
  EXPECT_EQ(end, 5u);
  lexicon.skips = reinterpret_cast<const QePackedArray*>(longSkips);
  ASSERT_TRUE(prediction::nodeRange(lexicon, 0, &first, &end));
  EXPECT_EQ(end, 5u);
  EXPECT_FALSE(prediction::nodeRange(lexicon, 2, &first, &end)) << "a node outside the arrays";
  uint32_t badWidth[3] = {2, 40, 0};
  lexicon.words = reinterpret_cast<const QePackedArray*>(badWidth);
  EXPECT_FALSE(prediction::nodeRange(lexicon, 0, &first, &end)) << "widths outside 1-32";
}

TEST(SearchParts, PunctuationSet) {
  for (const char* t : {"!", ",", "\xE2\x80\xA6", "\xF0\x9F\x98\x8A", "\xE0\xAE\xB0\xE0\xAF\x8D", "\xEF\xBF\xA2"})
    EXPECT_TRUE(prediction::isPunctuation(t)) << t;
  for (const char* t : {"a", "$", "\xE0\xAE\xB0", "", "..", "\xF0\x9F\x98\x80"}) EXPECT_FALSE(prediction::isPunctuation(t)) << t;
}

TEST_F(PredictionTest, BothLimitsZeroAnswerOneAndCallNothing) {
  QePredictor* p = newPredictor();
  p->completionLimit = p->predictionLimit = 0;
  Recognition r(context, "th");
  int32_t result = 0;
  const Reported out = predict(p, r, 1, &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(out.calls, 0);
  EXPECT_EQ(p->currentContext, nullptr) << "the context was not even looked at";
  drop(p);
}

TEST_F(PredictionTest, ALatticeWithoutCandidatesReportsNothing) {
  QePredictor* p = newPredictor();
  Recognition r(context, "th", QE_PREDICTION_NO_COST);
  int32_t result = 0;
  EXPECT_EQ(predict(p, r, 1, &result).calls, 0);
  EXPECT_EQ(result, 1);
  drop(p);
}

TEST_F(PredictionTest, CompletionsInCostOrderThenPredictions) {
  QePredictor* p = newPredictor();
  p->predictAfterCompletions = 1;
  Recognition r(context, "th");
  int32_t result = 0;
  const Reported out = predict(p, r, 1, &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(out.texts, (std::vector<std::string>{"the", "then", "the then", "the tea"}));
  EXPECT_EQ(p->predictionLimit, 2);

  // Without predictions after completions, completions only; a limit of 3 takes the third by rank.
  p->predictAfterCompletions = 0;
  p->completionLimit = 3;
  EXPECT_EQ(predict(p, r).texts, (std::vector<std::string>{"the", "then", "they"}));
  drop(p);
}

TEST_F(PredictionTest, PredictionsThatArePunctuationDigitsOrDotsAreNeverReported) {
  QePredictor* p = newPredictor();
  p->predictAfterCompletions = 1;
  p->completionLimit = 1;
  p->predictionLimit = 20;
  Recognition r(context, "th");
  r.continuations = {{kThe, kComma, 1},  {kThe, kEllipsis, 2}, {kThe, kSmile, 3}, {kThe, kSeven, 4},
                     {kThe, kEquals, 5}, {kThe, kDots, 6},     {kThe, kTo, 7}};
  EXPECT_EQ(predict(p, r).texts, (std::vector<std::string>{"the", "the to"}));
  drop(p);
}

TEST_F(PredictionTest, ACallbackAnsweringZeroStopsTheSearchAndTheLimitStays) {
  QePredictor* p = newPredictor();
  Recognition r(context, "th");
  int32_t result = 1;
  const Reported out = predict(p, r, 0, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(out.calls, 1);
  EXPECT_EQ(p->predictionLimit, 2);
  drop(p);
}

TEST_F(PredictionTest, ANewContextReleasesTheCachedScorerStates) {
  QePredictor* p = newPredictor();
  Recognition first(context, "th");
  predict(p, first);
  EXPECT_EQ(first.released, 0);
  Recognition second(context, "to");
  EXPECT_EQ(predict(p, second).texts.front(), "to");
  EXPECT_EQ(first.released, 1);
  drop(p);
  EXPECT_EQ(second.released, 1) << "destruction forgets too";
}

TEST_F(PredictionTest, MergingDropsDuplicatesAndKeepsTheBetterScore) {
  const auto* internal = static_cast<const QeIPredictorInternal*>(
      qeServices(context)->types->getFunctionTable(context, QE_IPredictorInternal));
  ASSERT_NE(internal, nullptr);
  QeTextLexiconItem items[2] = {};
  items[0].wordId = items[1].wordId = 7;
  QeTextLexiconStore store{items, 2};
  QeTextLexiconNode a{&store, 0, {}, nullptr}, b{&store, 1, {}, nullptr};
  const auto* methods = qeServices(context)->types->getMethodTable(context, QE_TextScoredCandidate);
  QeTextScoredCandidate entries[2] = {};
  entries[0].header.methods = entries[1].header.methods = methods;
  entries[0].score = 0.5f;
  entries[0].chain = &a;
  entries[1].score = 0.25f;
  entries[1].chain = &b;
  QeTextScoredList list{2, entries};
  destroyedScored() = 0;
  EXPECT_EQ(internal->mergeCandidates(context, &list, 1), 1);
  EXPECT_EQ(list.count, 1);
  EXPECT_EQ(list.entries[0].score, 0.25f);
  EXPECT_EQ(destroyedScored(), 1);

  QeTextScoredList one{1, entries};
  EXPECT_EQ(internal->mergeCandidates(context, &one, 1), 1);
  EXPECT_EQ(one.count, 1);
  QeTextScoredList empty{0, entries};
  EXPECT_EQ(internal->mergeCandidates(context, &empty, 0), 1);

  // Unfiltered: items flagged with bits 7 and 8 go.
  items[0].flags = 0x180;
  QeTextScoredCandidate flagged[1] = {};
  flagged[0].header.methods = methods;
  flagged[0].chain = &a;
  QeTextScoredList dropped{1, flagged};
  EXPECT_EQ(internal->mergeCandidates(context, &dropped, 0), 1);
  EXPECT_EQ(dropped.count, 0);
}

TEST_F(PredictionTest, EveryAllocationFailureEndsTheSearchCleanly) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  QePredictor* p = nullptr;
  Recognition* r = nullptr;
  Reported out;
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] {
        p = newPredictor();
        p->predictAfterCompletions = 1;
        r = new Recognition(context, "th");
        r->text.flags = QE_TEXT_WORK_MEMORY;
        out = Reported{};
      },
      [&] { return functions->predict(context, p, &r->text, nullptr, 0, collect, &out) == 1; },
      [&](bool ok, uint64_t failAt) {
        if (failAt == 0) EXPECT_TRUE(ok);
        else EXPECT_FALSE(ok) << failAt;
        EXPECT_EQ(p->predictionLimit, 2) << failAt;
        drop(p);
        delete r;
      });
  EXPECT_GT(walk.allocations, 0u);
  EXPECT_EQ(walk.failedRuns, walk.allocations);
}

TEST_F(PredictionTest, EqualCostsPutTheWordEndFirstAndTheLimitCountsCompletions) {
  QePredictor* p = newPredictor();
  Recognition to(context, "to");
  to.equalCosts = true;
  const Reported out = predict(p, to);
  ASSERT_EQ(out.texts.size(), 3u);
  EXPECT_EQ(out.texts[0], "to");
  EXPECT_EQ(out.marks, (std::vector<int>{0, 1, 1})) << "the word end before the completions of equal cost";

  Recognition th(context, "th");
  th.equalCosts = true;
  EXPECT_EQ(predict(p, th).texts.size(), 2u) << "three or more equal completions: the limit of 2 holds";
  drop(p);
}

TEST_F(PredictionTest, ALexiconArrayOfAnUnreadableWidthFailsTheSearch) {
  QePredictor* p = newPredictor();
  Recognition r(context, "th");
  r.wordsArray[1] = 40;  // the width byte of the word array
  int32_t result = 1;
  EXPECT_EQ(predict(p, r, 1, &result).calls, 0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT);
  EXPECT_EQ(p->predictionLimit, 2);
  drop(p);
}

}  // namespace
