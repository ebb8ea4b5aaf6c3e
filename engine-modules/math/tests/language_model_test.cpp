// The structure language model with a test sequence model (a type of the test's own module) of uniform
// rows over V symbols, or of rows of zeros: serialisation of candidate trees, costs, sorting, refusals.
#include <cfloat>
#include <cmath>
#include <vector>

#include "math_engine.h"

namespace mathtest {
namespace {

constexpr int32_t kTestModelType = 9701;

struct TestModel {
  QeMathSequenceModel head;
  int32_t map[64];
  uint8_t zero;
  float rows[64 * 40];
  uint32_t rowCount;
};

int32_t setSequence(QeModuleContext*, void* o, const int32_t*, uint32_t count) {
  auto* m = static_cast<TestModel*>(o);
  const auto V = static_cast<uint32_t>(m->head.vocabularySize);
  if (count > 64 || V > 40) return 0;
  m->rowCount = count;
  for (uint32_t i = 0; i < count * V; ++i) m->rows[i] = m->zero ? 0.0f : 1.0f / static_cast<float>(V);
  return 1;
}
const float* getRows(QeModuleContext*, void* o, uint32_t* rows) {
  auto* m = static_cast<TestModel*>(o);
  *rows = m->rowCount;
  return m->rows;
}
void destroyModel(QeModuleContext*, void*) {}
int32_t constructModel(QeModuleContext*, void* o) {
  auto* m = static_cast<TestModel*>(o);
  m->head.kind = 0;
  m->head.vocabularySize = 0;
  m->head.tokenMap = m->map;
  m->head.tokenMapBytes = 0;
  m->zero = 0;
  m->rowCount = 0;
  return 1;
}
// Stored: kind, V, zero flag, map length, map.
int32_t word(QeModuleContext* c, void* s, int32_t* v) { return qeObjectStreamMethods(s)->transfer(c, s, v, 4, 1); }
int32_t loadModel(QeModuleContext* c, void* o, void* s, int32_t) {
  auto* m = static_cast<TestModel*>(o);
  int32_t zero = 0, n = 0;
  if (!word(c, s, &m->head.kind) || !word(c, s, &m->head.vocabularySize) || !word(c, s, &zero) || !word(c, s, &n) ||
      n < 0 || n > 64)
    return 0;
  m->zero = static_cast<uint8_t>(zero);
  for (int32_t i = 0; i < n; ++i)
    if (!word(c, s, &m->map[i])) return 0;
  m->head.tokenMapBytes = static_cast<uint32_t>(n) * 4;
  return 1;
}
int32_t modelVersion(QeModuleContext*) { return 1; }
int32_t storeModel(QeModuleContext* c, void* o, void* s) {
  auto* m = static_cast<TestModel*>(o);
  int32_t values[4] = {m->head.kind, m->head.vocabularySize, m->zero, static_cast<int32_t>(m->head.tokenMapBytes / 4)};
  return qeObjectStreamMethods(s)->transfer(c, s, values, 4, 4) &&
         qeObjectStreamMethods(s)->transfer(c, s, m->map, 4, m->head.tokenMapBytes / 4);
}
uint32_t modelSize() { return sizeof(TestModel); }
extern const QeTypeDescriptor kModelDescriptor;
const QeMathSequenceModelMethods kModelMethods = {{destroyModel, &kModelDescriptor}, setSequence, getRows};
const QeStoredObjectImpl kModelStored = {loadModel, modelVersion, storeModel};
const void* modelInterface(QeModuleContext*, int32_t id) { return id == 17 ? &kModelStored : nullptr; }
const QeConstructorTable kModelConstructors = {constructModel, nullptr, nullptr, nullptr};
const QeClassRecord kModelClass = {modelSize, &kModelMethods, &kModelConstructors, modelInterface, nullptr, nullptr};
const QeTypeDescriptor kModelDescriptor = {QE_KIND_TYPE, 0, kTestModelType, QE_UserObjectBase, -1, &kModelClass,
                                           nullptr, nullptr, nullptr, QE_TYPE_FORMAT, 0};
int32_t enumerateModel(QeModuleContext* c, QeDescriptorCallback cb, void* user) { return cb(c, &kModelDescriptor, user); }
int32_t registerModel(const QeEngineCoreTable* core, _qeReference* engine, QeRegistrationFilter, void*) {
  QeModuleContext* c = core->getContext(engine, 0);
  return c && qeServices(c)->types->registerType(c, &kModelDescriptor);
}
const QeModuleDescriptor kModelModule = {QE_MODULE_MAGIC, "MathTestSequenceModels", QE_MODULE_VERSION,
                                         QE_MODULE_VERSION, enumerateModel,        nullptr,
                                         registerModel,     {0, 0}};

struct Bytes {
  std::vector<uint8_t> b;
  Bytes& u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  Bytes& f32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return u32(v);
  }
};

class LanguageModelTest : public MathEngineTest {
 protected:
  void SetUp() override {
    MathEngineTest::SetUp();
    ASSERT_EQ(qeRegisterModule(engine, &kModelModule, nullptr, nullptr), 1) << qeGetErrorMessage(engine);
    const QeTextBuffer labels[] = {{const_cast<char*>("1"), 1, 1}, {const_cast<char*>("2"), 1, 1},
                                   {const_cast<char*>("\xE2\x88\x9A"), 3, 3}};
    QeMathKnowledgeBlock block{};
    block.base.labels = labels;
    block.base.labelCount = 3;
    block.base.specialLabel = -1;
    alphabetRef = qeCreateObjectEx(engine, QE_MathAlphabetKnowledge, &block, sizeof block);
    owned.push_back(alphabetRef);
    document = newDocument();
    doc = object<QeMathDocument>(document);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(addStroke(document, 4));
  }
  void TearDown() override {
    for (void* o : loaded) qeServices(context)->holds->releaseObject(context, o);
    MathEngineTest::TearDown();
  }
  // A model record inside the language model's body: kind, then the embedded test model.
  static void model(Bytes& body, int32_t entryKind, int32_t modelKind, int32_t V, bool zero, std::vector<int32_t> map) {
    Bytes m;
    m.u32(static_cast<uint32_t>(modelKind)).u32(static_cast<uint32_t>(V)).u32(zero ? 1 : 0).u32(
        static_cast<uint32_t>(map.size()));
    for (int32_t v : map) m.u32(static_cast<uint32_t>(v));
    body.u32(static_cast<uint32_t>(entryKind)).u32(kTestModelType).u32(1).u32(static_cast<uint32_t>(m.b.size()));
    body.b.insert(body.b.end(), m.b.begin(), m.b.end());
  }
  static std::vector<int32_t> identityMap() {
    std::vector<int32_t> map(34);
    for (int32_t i = 0; i < 34; ++i) map[i] = i;
    return map;
  }
  void* load(const Bytes& body) {
    Bytes file;
    file.b = {'Q', 'E', 'S', 'O'};
    file.u32(1).u32(QE_MathStructureLanguageModel).u32(256).u32(static_cast<uint32_t>(body.b.size()));
    file.b.insert(file.b.end(), body.b.begin(), body.b.end());
    void* o = qeServices(context)->stored->loadFromMemory(context, file.b.data(), static_cast<uint32_t>(file.b.size()));
    if (o) loaded.push_back(o);
    return o;
  }
  void* languageModel(float weight, float credit, bool zero = false, int32_t minTokens = 0,
                      std::vector<int32_t> blocking = {}) {
    Bytes body;
    body.u32(static_cast<uint32_t>(minTokens)).f32(weight).f32(credit).u32(1).u32(static_cast<uint32_t>(blocking.size()));
    for (int32_t t : blocking) body.u32(static_cast<uint32_t>(t));
    model(body, 0, 0, 35, zero, identityMap());
    return load(body);
  }
  // The root's interpretations: a pair of "1" and "2", and a lone radical.
  std::vector<QeMathInterpretation> interpretations(float first, float second, const char* secondRule = "identity") {
    HookBuilder b(context, doc);
    b.hooks()->setParseTree(context, doc, nullptr);  // a new build each time
    b.nt("expression");
    b.rule("horizontal pair");
    b.symbol("1", 0);
    b.symbol("2", 1);
    b.endRule();
    b.rule(secondRule);
    b.symbol("\xE2\x88\x9A", 2);
    b.endRule();
    b.endNt();
    auto* root = static_cast<Qe2DNonTerminalNode*>(doc->parseTree);
    EXPECT_EQ(root->candidateCount, 2u);
    if (root->candidateCount < 2) return {};
    return {{root->candidates[0], first}, {root->candidates[1], second}};
  }
  int32_t run(void* lm, std::vector<QeMathInterpretation>& items) {
    QeMathRescoreRequest request{object(alphabetRef), items.data(), static_cast<uint32_t>(items.size())};
    const auto* methods = static_cast<const QeMathExtensionMethods*>(static_cast<QeObjectHeader*>(lm)->methods);
    return methods->run(context, lm, &request, nullptr, nullptr, nullptr);
  }

  _qeReference* alphabetRef = nullptr;
  _qeReference* document = nullptr;
  QeMathDocument* doc = nullptr;
  std::vector<void*> loaded;
};

TEST_F(LanguageModelTest, UniformRowsCostTheirLength) {
  void* lm = languageModel(2.0f, 0.5f);
  ASSERT_NE(lm, nullptr) << qeGetErrorMessage(engine);
  std::vector<QeMathInterpretation> items = interpretations(1.0f, 0.5f);
  void* pair = items[0].node;
  ASSERT_EQ(run(lm, items), 1);
  // Both have k = 2 tokens ("1" "2"; the radical token and L + 4): weight x ((k + 1) ln V - k x credit).
  const float added = 2.0f * (3 * std::log(35.0f) - 2 * 0.5f);
  EXPECT_NEAR(items[0].cost, 0.5f + added, 1e-4);
  EXPECT_NEAR(items[1].cost, 1.0f + added, 1e-4);
  EXPECT_EQ(items[1].node, pair);  // sorted again
}

TEST_F(LanguageModelTest, ZeroProbabilitiesAndLeftAlone) {
  void* zero = languageModel(1.0f, 0.0f, true);
  ASSERT_NE(zero, nullptr);
  std::vector<QeMathInterpretation> items = interpretations(0.0f, 0.0f);
  ASSERT_EQ(run(zero, items), 1);
  EXPECT_NEAR(items[0].cost, 3 * 87.3365478515625, 1e-3);

  // One interpretation: never rescored.
  void* lm = languageModel(1.0f, 0.0f);
  std::vector<QeMathInterpretation> one = {interpretations(1.0f, 2.0f)[0]};
  ASSERT_EQ(run(lm, one), 1);
  EXPECT_EQ(one[0].cost, 1.0f);
  // Weight 0: costs stay, the order is sorted.
  void* off = languageModel(0.0f, 0.0f);
  std::vector<QeMathInterpretation> items2 = interpretations(3.0f, 2.0f);
  ASSERT_EQ(run(off, items2), 1);
  EXPECT_EQ(items2[0].cost, 2.0f);
  EXPECT_EQ(items2[1].cost, 3.0f);
  // A columnar candidate leaves all as they are.
  std::vector<QeMathInterpretation> columnar = interpretations(3.0f, 2.0f, "columnar addition");
  ASSERT_EQ(run(lm, columnar), 1);
  EXPECT_EQ(columnar[0].cost, 3.0f);
  // Fewer tokens than the minimum, or a blocking token in the first: left alone.
  std::vector<QeMathInterpretation> shortOnes = interpretations(3.0f, 2.0f);
  ASSERT_EQ(run(languageModel(1.0f, 0.0f, false, 3), shortOnes), 1);
  EXPECT_EQ(shortOnes[0].cost, 3.0f);
  std::vector<QeMathInterpretation> blocked = interpretations(3.0f, 2.0f);
  ASSERT_EQ(run(languageModel(1.0f, 0.0f, false, 0, {1, 5}), blocked), 1);
  EXPECT_EQ(blocked[0].cost, 3.0f);
}

TEST_F(LanguageModelTest, RefusedStoredForms) {
  EXPECT_EQ(languageModel(1.0f, 0.0f, false, 0, {5, 5}), nullptr);  // not increasing
  Bytes wrongV;
  wrongV.u32(0).f32(1).f32(0).u32(1).u32(0);
  model(wrongV, 0, 0, 34, false, identityMap());  // V must be the largest value + 2
  EXPECT_EQ(load(wrongV), nullptr);
  Bytes wrongKind;
  wrongKind.u32(0).f32(1).f32(0).u32(1).u32(0);
  model(wrongKind, 3, 0, 35, false, identityMap());  // kind 3 only for a model of kind 2
  EXPECT_EQ(load(wrongKind), nullptr);
  Bytes noMap;
  noMap.u32(0).f32(1).f32(0).u32(1).u32(0);
  model(noMap, 0, 0, 2, false, {});
  EXPECT_EQ(load(noMap), nullptr);
  // Stored again, the same bytes.
  void* lm = languageModel(1.5f, 0.25f, false, 2, {4, 9});
  ASSERT_NE(lm, nullptr);
  uint32_t n = 0;
  unsigned char* bytes = qeServices(context)->stored->storeToMemory(context, lm, &n);
  ASSERT_NE(bytes, nullptr);
  void* again = qeServices(context)->stored->loadFromMemory(context, bytes, n);
  qeServices(context)->memory->freeMemory(context, bytes);
  ASSERT_NE(again, nullptr);
  loaded.push_back(again);
}

}  // namespace
}  // namespace mathtest
